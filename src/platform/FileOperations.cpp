#include "FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOperations {
namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// rename(2) that refuses to replace. Falls back to link + unlink on file systems that do not know
// RENAME_NOREPLACE, and, where hard links are not supported either, to a checked rename.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST || errno == EXDEV || errno == ENOENT || errno == EACCES)
        return errno;
    struct stat target;
    if (::lstat(to.constData(), &target) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int syncFolderOf(const QByteArray &path)
{
    const QByteArray folder = native(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Copies `from` into a new file `to` (which must not exist), durably, keeping permission bits and
// times. On failure the partial copy is removed.
int copyNew(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat info;
    if (::fstat(in, &info) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            written += put;
        }
        if (error)
            break;
    }
    if (!error) {
        ::fchmod(out, info.st_mode & 07777);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out, times);
        if (::fsync(out) != 0)
            error = errno;
    }
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(to.constData());
    return error;
}

int moveAcrossFileSystems(const QByteArray &from, const QByteArray &to)
{
    // Copy under a temporary name beside the target, then give it the target's name without
    // replacing anything: the target never exists half-written.
    const QByteArray temporary = to + ".orlenta-move-" + QByteArray::number(::getpid());
    if (const int error = copyNew(from, temporary))
        return error;
    if (const int error = renameNoReplace(temporary, to)) {
        ::unlink(temporary.constData());
        return error;
    }
    syncFolderOf(to);
    if (::unlink(from.constData()) != 0) {
        // The copy is complete; leave one file, not two.
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString describeError(int errorNumber, const QString &path)
{
    switch (errorNumber) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("\"%1\" already exists.").arg(path);
    case ENOENT:
        return QStringLiteral("\"%1\" does not exist (it may have been moved or deleted).").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied for \"%1\".").arg(path);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full: \"%1\" could not be written.").arg(path);
    case EFBIG:
        return QStringLiteral("\"%1\" would become larger than allowed.").arg(path);
    case EROFS:
        return QStringLiteral("\"%1\" is on a read-only file system.").arg(path);
    case ENAMETOOLONG:
        return QStringLiteral("The name \"%1\" is too long.").arg(path);
    default:
        return QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

bool createFolderPath(const QString &folder, QStringList &created, QString *error)
{
    // Up to the first folder that exists, then down again creating each missing one.
    QStringList missing;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info;
    while (::stat(native(path).constData(), &info) != 0) {
        if (errno != ENOENT)
            return fail(
                error, QStringLiteral("Cannot create the folder \"%1\": %2").arg(folder, describeError(errno, path)));
        missing.prepend(path);
        path = QFileInfo(path).path();
    }
    if (!S_ISDIR(info.st_mode))
        return fail(error,
            QStringLiteral("Cannot create the folder \"%1\": \"%2\" is a file, not a folder.").arg(folder, path));
    for (const QString &step : std::as_const(missing)) {
        if (::mkdir(native(step).constData(), 0777) == 0) {
            created.append(step);
            continue;
        }
        // Made by someone else meanwhile: just as good.
        const int result = errno;
        if (result == EEXIST && ::stat(native(step).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return fail(
            error, QStringLiteral("Cannot create the folder \"%1\": %2").arg(folder, describeError(result, step)));
    }
    return true;
}

void removeCreatedFolders(const QStringList &created)
{
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        if (::rmdir(native(*it).constData()) != 0)
            return;
}

bool renameWithoutReplacing(const QString &from, const QString &to, QString *error)
{
    if (from == to)
        return true;
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    struct stat sourceInfo;
    if (::lstat(source.constData(), &sourceInfo) != 0)
        return fail(error, describeError(errno, from));

    struct stat targetInfo;
    if (::lstat(target.constData(), &targetInfo) == 0) {
        if (!sameFile(sourceInfo, targetInfo))
            return fail(error, QStringLiteral("Cannot rename \"%1\": %2").arg(from, describeError(EEXIST, to)));
        // The same file under another spelling: step aside to a free name, then to the target.
        const QByteArray step = source + ".orlenta-rename-" + QByteArray::number(::getpid());
        if (const int result = renameNoReplace(source, step))
            return fail(error, describeError(result, from));
        if (const int result = renameNoReplace(step, target)) {
            // Still there under the target name: a second hard link, not another spelling. The
            // file already has the target name, so the step name can simply go.
            struct stat stillThere;
            if (result == EEXIST && ::lstat(target.constData(), &stillThere) == 0 && sameFile(sourceInfo, stillThere)) {
                ::unlink(step.constData());
                return true;
            }
            ::rename(step.constData(), source.constData());
            return fail(error, QStringLiteral("Cannot rename \"%1\": %2").arg(from, describeError(result, to)));
        }
        return true;
    }

    int result = renameNoReplace(source, target);
    if (result == EXDEV)
        result = moveAcrossFileSystems(source, target);
    if (result == 0)
        return true;
    return fail(error,
        QStringLiteral("Cannot rename \"%1\": %2").arg(from, describeError(result, result == ENOENT ? from : to)));
}

} // namespace FileOperations
