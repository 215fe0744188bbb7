#include "SymbolicLink.h"

#include "FileFinder.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int MaxLinksInARow = 40;

QString systemError(int errorNumber)
{
    return QStringLiteral("the link cannot be followed (%1)").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

bool sameFile(const QByteArray &a, const QByteArray &b)
{
    struct stat first, second;
    return ::stat(a.constData(), &first) == 0 && ::stat(b.constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace

TLinkTarget ResolveSymbolicLink(const QString &linkPath)
{
    QByteArray current = QFile::encodeName(linkPath);
    std::array<char, PATH_MAX> buffer;
    for (int links = 0;; ++links) {
        const ssize_t length = ::readlink(current.constData(), buffer.data(), buffer.size());
        if (length < 0) {
            // EINVAL: `current` is no link, so it is the file the chain leads to.
            if (errno == EINVAL)
                break;
            return {QString(), systemError(errno)};
        }
        if (size_t(length) == buffer.size())
            return {QString(), systemError(ENAMETOOLONG)};
        if (links == MaxLinksInARow)
            return {QString(), systemError(ELOOP)};
        const QByteArray target(buffer.data(), length);
        current = target.startsWith('/') ? target : current.left(current.lastIndexOf('/') + 1) + target;
    }
    // The target's name must lead back to its bytes, or it could be neither read nor renamed.
    const QString path = QFile::decodeName(current);
    if (QFile::encodeName(path) != current)
        return {QString(),
            QStringLiteral("it links to %1, whose name is not valid UTF-8, so it was left alone; give that file a "
                           "UTF-8 name to work on it")
                .arg(ShownFileName(current))};
    // "b/../a/x.mp3" reads "a/x.mp3" unless "b" is itself a link elsewhere: then ".." leads out of
    // where the link points, and only the path as written names the right file.
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned != path && sameFile(current, QFile::encodeName(cleaned)))
        return {cleaned, QString()};
    return {path, QString()};
}
