#pragma once

// Helpers for the tests that make a save fail half-way (a file-size limit, a folder without write
// permission, a kill during a rewrite): every writer must leave the old file or the complete new
// one, and no temporary file.

#include <QDir>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace WriteFailureSupport {

// The temporary files a save left in `folder`.
inline QStringList leftovers(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString &n) { return !n.contains(".tmp"); });
    return names;
}

// Runs `body` in a child process and returns its exit status (or -signal).
template <typename Body>
int inChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Starts `save` in a child process and kills it after `delayMs` milliseconds.
template <typename Save>
void killDuring(Save save, int delayMs)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(save() ? 0 : 1);
    }
    ::usleep(useconds_t(delayMs * 1000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace WriteFailureSupport
