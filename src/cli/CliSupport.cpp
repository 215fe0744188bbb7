/*
 * Provides one lazily created stream each for standard output and standard error, shared by all
 * verbs, along with a terminal width probe, file checks, the failure list and a progress bar. The
 * bar draws on standard error with carriage returns so each update overwrites the previous one,
 * and it wipes itself when destroyed.
 */
#include "CliSupport.h"

#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Cli {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

void printError(const QString &message)
{
    // Flushing pending output first keeps the error after text already written when both streams
    // go to the same place.
    out().flush();
    err() << "orlenta-cli: " << message << Qt::endl;
}

int consoleWidth()
{
    winsize size {};
    // Falls back to 80 columns when standard output is not a terminal, the size query fails or it
    // reports zero columns.
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::optional<QString> whyNotReadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("is a directory, not an audio file");
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    if (!info.isReadable())
        return QStringLiteral("cannot be read: permission denied");
    return std::nullopt;
}

std::optional<QString> whyNotWritable(const QString &path)
{
    if (auto reason = whyNotReadable(path))
        return reason;
    if (!QFileInfo(path).isWritable())
        return QStringLiteral("cannot be written: permission denied");
    return std::nullopt;
}

void FailureList::add(const QString &file, const QString &reason)
{
    m_failures.append({file, reason});
    printError(file + QStringLiteral(": ") + reason);
}

int FailureList::finish(qsizetype fileCount)
{
    if (m_failures.isEmpty())
        return 0;
    // With a single file, the message add already printed is enough, and only the exit status is
    // returned.
    if (fileCount > 1) {
        // A file can fail in several ways at once; it counts once.
        QSet<QString> failedFiles;
        for (const auto &failure : std::as_const(m_failures))
            failedFiles.insert(failure.first);
        err() << failedFiles.size() << " of " << fileCount << " files failed:\n";
        for (const auto &[file, reason] : m_failures)
            err() << "  " << file << ": " << reason << '\n';
        err().flush();
    }
    return 1;
}

} // namespace Cli

namespace Cli {

ProgressBar::ProgressBar(const QString &label)
    : m_label(label)
    , m_enabled(isatty(STDERR_FILENO))
{ }

ProgressBar::~ProgressBar()
{
    if (m_drawn) {
        // Overwrites the drawn bar with spaces one column short of the width, then returns the
        // cursor to the line start.
        err() << '\r' << QString(consoleWidth() - 1, u' ') << '\r';
        err().flush();
    }
}

void ProgressBar::operator()(int current, int max, const QString &fileName)
{
    if (!m_enabled || max <= 0)
        return;
    constexpr int barWidth = 30;
    // Computed in 64 bits so current times 30 cannot overflow. For example, 7 of 20 files gives
    // 7*30/20 = 10 hash marks.
    const int filled = int(qint64(current) * barWidth / max);
    QString line = QStringLiteral("%1 [%2%3] %4/%5 %6")
                       .arg(m_label, QString(filled, u'#'), QString(barWidth - filled, u' '))
                       .arg(current)
                       .arg(max)
                       .arg(fileName.section(u'/', -1));
    const int width = consoleWidth() - 1;
    // Cut and padded to one column less than the width, so a longer earlier line is fully covered
    // and the terminal does not wrap.
    line = line.left(width).leftJustified(width, u' ');
    err() << '\r' << line;
    err().flush();
    m_drawn = true;
}

} // namespace Cli
