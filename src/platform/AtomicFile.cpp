#include "AtomicFile.h"

#include "FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace AtomicFile {
namespace {

// The folder part of a native path ("." for a bare name) and its last component.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Follows symbolic links to the file that is to be replaced; it need not exist yet (a link to a
// file not written so far). Returns 0 or an errno value.
int resolveLinks(QByteArray &path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode))
            return 0;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    return ELOOP;
}

int writeAll(int fd, QByteArrayView data)
{
    const char *bytes = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, bytes, size_t(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return ENOSPC;
        bytes += put;
        left -= put;
    }
    return 0;
}

// The temporary file: removed again unless it has been renamed into place.
class Replacement
{
public:
    ~Replacement()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    int create(const QByteArray &target)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName(target);
            // 0666 less the umask, as for any new file; an existing file's bits are set later.
            m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_fd; }

    // Makes the content durable, then gives it the target's name.
    int commit(const QByteArray &target)
    {
        if (::fdatasync(m_fd) != 0)
            return errno;
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            return errno;
        if (::rename(m_name.constData(), target.constData()) != 0)
            return errno;
        m_name.clear();
        // The rename becomes durable with the folder. The new content is in place whatever this
        // says, so a failure here is no failure of the write.
        const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return 0;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

bool fail(QString *error, int errorNumber, const QString &path)
{
    if (error)
        *error = FileOperations::describeError(errorNumber, path);
    return false;
}

} // namespace

QByteArray temporaryName(const QByteArray &target)
{
    // A shortened name is cut at a character boundary so that a left-over file (after a crash)
    // reads properly.
    QByteArray base = nameOf(target);
    if (base.size() > 200) {
        qsizetype cut = 200;
        while (cut > 0 && (uchar(base.at(cut)) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut);
    }
    const QByteArray suffix = QByteArray::number(QRandomGenerator::global()->generate(), 16);
    return folderOf(target) + "/." + base + '.' + suffix + ".tmp";
}

bool write(const QString &path, QByteArrayView data, QString *error)
{
    if (path.isEmpty())
        return fail(error, ENOENT, path);
    QByteArray target = QFile::encodeName(path);
    if (const int result = resolveLinks(target))
        return fail(error, result, path);

    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return fail(error, errno, path);
    // A file the user made read-only stays as it is, although the folder would allow the rename.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(error, errno, path);

    Replacement replacement;
    if (const int result = replacement.create(target))
        return fail(error, result, path);
    if (exists) {
        // Only root may give the file away; others keep at most the group. A refusal is no
        // failure: the replacement then belongs to whoever writes it, as any new file would.
        [[maybe_unused]] const bool owned = ::fchown(replacement.fd(), existing.st_uid, existing.st_gid) == 0;
        // After fchown, which may clear the set-user-ID and set-group-ID bits.
        if (::fchmod(replacement.fd(), existing.st_mode & 07777) != 0)
            return fail(error, errno, path);
    }
    if (const int result = writeAll(replacement.fd(), data))
        return fail(error, result, path);
    if (const int result = replacement.commit(target))
        return fail(error, result, path);
    return true;
}

namespace {

constexpr qint64 CopyChunk = 1 << 20;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new file in `folder` that replaces `target` once it is complete. It is created without a name
// where the file system allows (a crash then leaves nothing behind) and only gets a temporary
// name for the moment of the rename.
class StreamedReplacement
{
public:
    explicit StreamedReplacement(const QString &target)
        : m_target(QFile::encodeName(target))
        , m_folder(QFile::encodeName(QFileInfo(target).absolutePath()))
    { }
    ~StreamedReplacement()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_tempName.isEmpty())
            ::unlink(m_tempName.constData());
    }

    bool open(mode_t mode)
    {
#ifdef O_TMPFILE
        m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
#endif
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_tempName = temporaryName(m_target);
            m_fd = ::open(m_tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST) {
                m_tempName.clear();
                return false;
            }
        }
        if (m_fd < 0)
            m_tempName.clear();
        return m_fd >= 0;
    }
    int fd() const
    {
        return m_fd;
    }

    // Makes the content durable and puts it in the target's place.
    bool commit()
    {
        if (::fdatasync(m_fd) != 0)
            return false;
        if (m_tempName.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            for (int attempt = 0; attempt < 100 && m_tempName.isEmpty(); ++attempt) {
                const QByteArray name = temporaryName(m_target);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                    m_tempName = name;
                else if (errno != EEXIST)
                    return false;
            }
            if (m_tempName.isEmpty())
                return false;
        }
        if (::close(std::exchange(m_fd, -1)) != 0)
            return false;
        if (::rename(m_tempName.constData(), m_target.constData()) != 0)
            return false;
        m_tempName.clear();
        // The rename itself becomes durable with the folder.
        const int folder = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return true;
    }

private:
    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_tempName;
    int m_fd = -1;
};

// Copies `length` bytes (negative: all) of `original` from `offset` to `fd`.
bool copyRange(QFile &original, qint64 offset, qint64 length, int fd, QString &reason)
{
    if (!original.seek(offset)) {
        reason = original.errorString();
        return false;
    }
    qint64 left = length < 0 ? std::numeric_limits<qint64>::max() : length;
    while (left > 0) {
        const QByteArray chunk = original.read(std::min(left, CopyChunk));
        if (chunk.isEmpty()) {
            if (original.error() != QFileDevice::NoError) {
                reason = original.errorString();
                return false;
            }
            if (length >= 0) {
                reason = QStringLiteral("the file ended early");
                return false;
            }
            break;
        }
        if (const int result = writeAll(fd, chunk)) {
            reason = systemError(result);
            return false;
        }
        left -= chunk.size();
    }
    return true;
}

} // namespace

bool rewrite(QFile &original, const std::vector<Piece> &pieces, QString &reason)
{
    auto fail = [&reason](const QString &why) {
        reason = why;
        return false;
    };
    // A link is followed: its target gets the new content and the link stays a link.
    const QString target = QFileInfo(original.fileName()).canonicalFilePath();
    if (target.isEmpty())
        return fail(QStringLiteral("the file no longer exists"));
    struct stat status
    {
    };
    if (::fstat(original.handle(), &status) != 0)
        return fail(systemError(errno));

    StreamedReplacement copy(target);
    if (!copy.open(status.st_mode & 07777))
        return fail(QStringLiteral("cannot create a temporary file in its folder: ") + systemError(errno));
    // The new file keeps the original's permission bits and, where allowed, its owner.
    [[maybe_unused]] const bool owned = ::fchown(copy.fd(), status.st_uid, status.st_gid) == 0;
    if (::fchmod(copy.fd(), status.st_mode & 07777) != 0)
        return fail(systemError(errno));
    for (const Piece &piece : pieces) {
        if (piece.offset < 0) {
            if (const int result = writeAll(copy.fd(), piece.bytes))
                return fail(systemError(result));
        } else if (!copyRange(original, piece.offset, piece.length, copy.fd(), reason)) {
            return false;
        }
    }
    if (!copy.commit())
        return fail(systemError(errno));
    return true;
}

} // namespace AtomicFile
