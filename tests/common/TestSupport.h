#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

// Helpers shared by the test programs.
namespace TestSupport {

// The shared corpus of real audio files, or nothing when this checkout has none (a user's clone).
// Tests that need it call GTEST_SKIP() with a message when it is absent.
std::optional<QString> corpusDir();

// The orlenta-cli program of this build.
QString cliPath();

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Writes a file named by its bytes, for names no QString can stand for (not UTF-8).
void writeNativeFile(const QByteArray &nativePath, const QByteArray &bytes);
// Removes a folder tree by its bytes when it goes out of scope: QTemporaryDir cannot remove names
// that are not UTF-8.
struct NativeTreeRemover
{
    QByteArray nativePath;
    ~NativeTreeRemover();
};

// Every file under the corpus, sorted, excluding the catalogue.
QStringList corpusFiles();

// What a run of orlenta-cli printed and returned.
struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};
CliRun runCli(const QStringList &arguments);

// Runs `body` in a forked child (for limits and identities the test itself must not take on) and
// returns its exit status, or minus the signal that ended it.
template <typename Body>
int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The temporary files (".tmp" in the name) that a save left in `folder`.
QStringList temporaryLeftovers(const QString &folder);

} // namespace TestSupport
