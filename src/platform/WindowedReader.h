#pragma once

#include <QByteArray>

#include <optional>

class QIODevice;

// Reads at given offsets of a device, for a writer that walks a file's structure before it changes
// it. The size is asked for once, and each read is served from a window read ahead in one go, so a
// walk over many small headers costs a few system calls instead of a seek, a size query and a read
// for each. The window goes stale once the device is written: read first, then write.
class WindowedReader
{
public:
    explicit WindowedReader(QIODevice &device, qint64 windowSize = DefaultWindow);

    QIODevice &device() const { return m_device; }
    qint64 size() const { return m_size; }
    // The `count` bytes at `offset`, or nothing when they are not all in the device.
    std::optional<QByteArray> read(qint64 offset, qint64 count);

    static constexpr qint64 DefaultWindow = 16 * 1024;

private:
    QIODevice &m_device;
    qint64 m_size;
    qint64 m_windowSize;
    qint64 m_windowStart = 0;
    QByteArray m_window;
};
