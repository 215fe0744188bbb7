/*
 * Implements a read-only QIODevice over a raw POSIX descriptor. open() does the only fstat and
 * caches the first HeadSize bytes. Every file read goes through readAt()'s pread at an explicit
 * offset, so the descriptor's own position is never used. readData first asks peek(), which serves
 * the head buffer or the single prefetch window, and reads the file only for what neither holds.
 * Each prefetch() that must read replaces the window.
 */
#include "ReadOnlyFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::ReadOnlyFile(const QString &fileName)
    : m_fileName(fileName)
{ }

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

bool ReadOnlyFile::open()
{
    // Reopening closes first, which drops the head and window of the earlier open.
    close();
    const QByteArray native = QFile::encodeName(m_fileName);
    if (native.isEmpty()) {
        setErrorString(QStringLiteral("No file name given"));
        return false;
    }
    int fd = -1;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A directory opens and passes fstat, so EISDIR is set by hand. Otherwise the errno of the
        // failed open or fstat is reported.
        const int error = fd >= 0 && S_ISDIR(st.st_mode) ? EISDIR : errno;
        if (fd >= 0)
            ::close(fd);
        setErrorString(QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    m_fd = fd;
    m_size = st.st_size;
    m_identity = {quint64(st.st_dev), quint64(st.st_ino)};
    // Unbuffered, so QIODevice keeps no read buffer of its own and every read reaches readData.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const qint64 head = std::min(m_size, HeadSize);
    // A short head read sets m_headSize to 0, so peek never serves a partial head. A 100-byte file
    // reads all 100 bytes and caches them.
    m_headSize = readAt(m_head.data(), head, 0) == head ? head : 0;
    m_windowSize = 0;
    return true;
}

void ReadOnlyFile::close()
{
    if (m_fd < 0)
        return;
    QIODevice::close();
    ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_headSize = 0;
    m_windowSize = 0;
}

bool ReadOnlyFile::seek(qint64 position)
{
    // Only the device's own position moves; readData reads at it.
    return position >= 0 && QIODevice::seek(position);
}

QByteArrayView ReadOnlyFile::peek(qint64 offset, qint64 count) const
{
    if (offset < 0 || count < 0)
        return {};
    // A range that straddles the head and the window is found in neither and yields the empty
    // view.
    if (offset + count <= m_headSize)
        return QByteArrayView(m_head.data() + offset, count);
    if (offset >= m_windowStart && offset + count <= m_windowStart + m_windowSize)
        return QByteArrayView(m_window.data() + (offset - m_windowStart), count);
    return {};
}

bool ReadOnlyFile::prefetch(qint64 offset, qint64 count, qint64 window, qint64 lookBack)
{
    // Clipped to the file's end first, so a request at or past the end counts as done.
    count = std::min(count, m_size - offset);
    if (offset < 0 || count <= 0 || peek(offset, count).size() == count)
        return true;
    const qint64 start = std::max<qint64>(offset - lookBack, 0);
    // Example: offset 5000, count 100, window 1024, lookBack 200 gives start 4800 and length
    // max(1024, 300) = 1024, cut at the file's end. Anything longer than WindowSize fails and
    // keeps the old window.
    const qint64 length = std::min(std::max(window, offset + count - start), m_size - start);
    if (length > WindowSize)
        return false;
    const qint64 got = readAt(m_window.data(), length, start);
    m_windowStart = start;
    // A failed read (-1) leaves an empty window. A short read keeps what arrived but reports
    // false.
    m_windowSize = std::max<qint64>(got, 0);
    return got == length;
}

QString ReadOnlyFile::fileNameOf(const QIODevice &device)
{
    if (const auto *file = dynamic_cast<const ReadOnlyFile *>(&device))
        return file->fileName();
    if (const auto *file = qobject_cast<const QFile *>(&device))
        return file->fileName();
    return {};
}

qint64 ReadOnlyFile::readData(char *data, qint64 maxSize)
{
    const qint64 position = pos();
    const qint64 count = std::min(maxSize, m_size - position);
    if (count <= 0)
        return 0;
    if (const QByteArrayView inMemory = peek(position, count); inMemory.size() == count) {
        std::memcpy(data, inMemory.data(), size_t(count));
        return count;
    }
    // The range starts in the head but runs past it. If the file read for the rest fails, the head
    // part is still returned.
    if (position < m_headSize) {
        // From the head, and what lies beyond it from the file.
        const qint64 fromHead = m_headSize - position;
        std::memcpy(data, m_head.data() + position, size_t(fromHead));
        const qint64 rest = readAt(data + fromHead, count - fromHead, position + fromHead);
        return rest < 0 ? fromHead : fromHead + rest;
    }
    return readAt(data, count, position);
}

qint64 ReadOnlyFile::readAt(char *data, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, data + done, size_t(length - done), off_t(offset + done));
        // End of file: fewer bytes than asked are returned.
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are returned rather than an error. Only a failure before the
            // first byte sets the error string and returns -1.
            if (done > 0)
                break;
            setErrorString(QString::fromLocal8Bit(strerror(errno)));
            return -1;
        }
        done += got;
    }
    return done;
}
