#include "CliSupport.h"

#include <QFileInfo>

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
    out().flush();
    err() << "orlenta-cli: " << message << Qt::endl;
}

int consoleWidth()
{
    winsize size {};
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
    if (fileCount > 1) {
        err() << m_failures.size() << " of " << fileCount << " files failed:\n";
        for (const auto &[file, reason] : m_failures)
            err() << "  " << file << ": " << reason << '\n';
        err().flush();
    }
    return 1;
}

} // namespace Cli
