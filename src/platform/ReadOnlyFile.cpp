#include "ReadOnlyFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

bool ReadOnlyFile::open()
{
    if (!QFile::open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    m_size = QFile::size();
    QByteArray head(std::min(m_size, HeadSize), Qt::Uninitialized);
    if (readData(head.data(), head.size()) == head.size())
        m_head = head;
    return true;
}

bool ReadOnlyFile::seek(qint64 position)
{
    // Only the device's own position moves; readData reads at it.
    return position >= 0 && QIODevice::seek(position);
}

qint64 ReadOnlyFile::readData(char *data, qint64 maxSize)
{
    const qint64 position = pos();
    if (position + maxSize <= m_head.size()) {
        std::memcpy(data, m_head.constData() + position, size_t(maxSize));
        return maxSize;
    }
    for (;;) {
        const ssize_t got = ::pread(handle(), data, size_t(maxSize), off_t(pos()));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            setErrorString(QString::fromLocal8Bit(strerror(errno)));
            return -1;
        }
    }
}
