/*
 * Serves reads at given offsets of a device from one cached window. A read inside the window is a
 * copy, a read larger than the window goes straight to the device, and any other miss refills the
 * window starting at the requested offset.
 */
#include "WindowedReader.h"

#include <QIODevice>

WindowedReader::WindowedReader(QIODevice &device, qint64 windowSize)
    : m_device(device)
    , m_size(device.size())
    , m_windowSize(windowSize)
{ }

std::optional<QByteArray> WindowedReader::read(qint64 offset, qint64 count)
{
    // The comparison is written as count > m_size - offset so that offset + count cannot overflow.
    if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
        return std::nullopt;
    const qint64 windowEnd = m_windowStart + m_window.size();
    if (offset >= m_windowStart && offset + count <= windowEnd)
        return m_window.mid(offset - m_windowStart, count);
    // Larger pieces (a comment block of megabytes) are read as they are, past the window.
    if (count > m_windowSize) {
        if (!m_device.seek(offset))
            return std::nullopt;
        QByteArray bytes = m_device.read(count);
        return bytes.size() == count ? std::optional(bytes) : std::nullopt;
    }
    if (!m_device.seek(offset))
        return std::nullopt;
    // The window is refilled from offset: with a 16 KiB window and a 10000-byte device, read(100,
    // 8) loads bytes 100 to 9999.
    QByteArray window = m_device.read(std::min(m_windowSize, m_size - offset));
    // On a short read the old window is kept unchanged.
    if (window.size() < count)
        return std::nullopt;
    m_windowStart = offset;
    m_window = std::move(window);
    return m_window.first(count);
}
