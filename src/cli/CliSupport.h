#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <utility>

// Shared plumbing of the command-line verbs: output streams, file checks and the failure summary.
namespace Cli {

QTextStream &out();
QTextStream &err();

// Prints "orlenta-cli: message" on standard error.
void printError(const QString &message);

// Width of the terminal on standard output, 80 when it is not a terminal.
int consoleWidth();

// Why `path` cannot be read as an audio file, or nothing when it can.
std::optional<QString> whyNotReadable(const QString &path);
// Why `path` cannot be changed in place, or nothing when it can.
std::optional<QString> whyNotWritable(const QString &path);

// Collects per-file failures (several for one file when it failed in several ways); a run goes on
// after a failing file and lists them at the end.
class FailureList
{
public:
    void add(const QString &file, const QString &reason);
    bool isEmpty() const { return m_failures.isEmpty(); }
    // Prints the failures (each at once and again in a summary when there were several files)
    // and returns the exit status: 0 when all went well, 1 otherwise.
    int finish(qsizetype fileCount);

private:
    QList<std::pair<QString, QString>> m_failures;
};

// Exit status of a command line that could not be understood.
inline constexpr int UsageError = 2;

} // namespace Cli

namespace Cli {

// Progress of a long run on standard error: a bar when standard error is a terminal, nothing
// otherwise (so logs and pipes stay clean).
class ProgressBar
{
public:
    explicit ProgressBar(const QString &label);
    ~ProgressBar();
    void operator()(int current, int max, const QString &fileName);

private:
    QString m_label;
    bool m_enabled;
    bool m_drawn = false;
};

} // namespace Cli
