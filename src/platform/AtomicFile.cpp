#include "AtomicFile.h"

#include "FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

constexpr qint64 CopyChunk = 1 << 20;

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

StreamedReplacement::StreamedReplacement(const QString &target)
    : m_shownTarget(target)
{ }

StreamedReplacement::~StreamedReplacement()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempName.isEmpty())
        ::unlink(m_tempName.constData());
}

bool StreamedReplacement::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

bool StreamedReplacement::failWithErrno()
{
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
}

bool StreamedReplacement::open()
{
    const QString canonical = QFileInfo(m_shownTarget).canonicalFilePath();
    if (canonical.isEmpty())
        return fail(QStringLiteral("the file no longer exists"));
    m_target = QFile::encodeName(canonical);
    struct stat status
    {
    };
    if (::stat(m_target.constData(), &status) != 0)
        return failWithErrno();
    const mode_t mode = status.st_mode & 07777;
    auto cannotCreate = [this] {
        return fail(QStringLiteral("cannot create a temporary file in its folder: ")
            + QString::fromLocal8Bit(std::strerror(errno)));
    };
#ifdef O_TMPFILE
    m_fd = ::open(folderOf(m_target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return cannotCreate();
#endif
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray name = temporaryName(m_target);
        m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0)
            m_tempName = name;
        else if (errno != EEXIST)
            return cannotCreate();
    }
    if (m_fd < 0)
        return cannotCreate();
    // Only root may give the file away: otherwise it belongs to whoever saves it, as with any editor.
    [[maybe_unused]] const bool owned = ::fchown(m_fd, status.st_uid, status.st_gid) == 0;
    // After fchown, which may clear the set-user-ID and set-group-ID bits.
    if (::fchmod(m_fd, mode) != 0)
        return failWithErrno();
    return true;
}

bool StreamedReplacement::append(QByteArrayView bytes)
{
    if (const int result = writeAll(m_fd, bytes)) {
        errno = result;
        return failWithErrno();
    }
    return true;
}

bool StreamedReplacement::copy(QIODevice &source, qint64 from, qint64 length)
{
    if (!source.seek(from))
        return fail(source.errorString());
    while (length > 0) {
        const QByteArray chunk = source.read(std::min(length, CopyChunk));
        if (chunk.isEmpty())
            return fail(source.atEnd() ? QStringLiteral("the file ended early") : source.errorString());
        if (!append(chunk))
            return false;
        length -= chunk.size();
    }
    return true;
}

bool StreamedReplacement::commit()
{
    if (::fdatasync(m_fd) != 0)
        return failWithErrno();
    if (m_tempName.isEmpty()) {
        // A file without a name gets one only for the moment of the rename.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        for (int attempt = 0; attempt < 100 && m_tempName.isEmpty(); ++attempt) {
            const QByteArray name = temporaryName(m_target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                m_tempName = name;
            else if (errno != EEXIST)
                return failWithErrno();
        }
        if (m_tempName.isEmpty())
            return failWithErrno();
    }
    if (::close(std::exchange(m_fd, -1)) != 0)
        return failWithErrno();
    if (::rename(m_tempName.constData(), m_target.constData()) != 0)
        return failWithErrno();
    m_tempName.clear();
    // The rename itself becomes durable with the folder.
    const int folder = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool rewrite(QFile &original, const std::vector<Piece> &pieces, QString &reason)
{
    StreamedReplacement copy(original.fileName());
    bool ok = copy.open();
    for (auto piece = pieces.begin(); ok && piece != pieces.end(); ++piece) {
        if (piece->offset < 0)
            ok = copy.append(piece->bytes);
        else
            ok = copy.copy(
                original, piece->offset, piece->length < 0 ? original.size() - piece->offset : piece->length);
    }
    if (ok && copy.commit())
        return true;
    reason = copy.error();
    return false;
}

} // namespace AtomicFile
