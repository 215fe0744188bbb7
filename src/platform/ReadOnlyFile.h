#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <array>
#include <utility>

// A file opened once for reading by several readers in turn. The readers ask for exactly the bytes
// they need and jump around the file, so it reads unbuffered with pread(2) at the current position:
// a seek costs no system call and no read-ahead is copied for nothing. Every reader looks at the
// first bytes, so those are read once at open and served from memory. Its size is learnt once, by
// the one fstat of the open.
//
// A reader that knows it is about to ask for many small pieces of one region says so with
// prefetch(): the region is read in one go and the pieces are served from memory, or looked at
// in place with peek(). Reading a folder of thousands of files thus costs no heap memory here.
class ReadOnlyFile : public QIODevice
{
public:
    explicit ReadOnlyFile(const QString &fileName);
    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    const QString &fileName() const { return m_fileName; }
    bool open();
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Device and inode of the open file (from the open's fstat): one file however it was named.
    std::pair<quint64, quint64> identity() const { return m_identity; }
    bool seek(qint64 position) override;
    bool atEnd() const override { return pos() >= m_size; }

    // Makes the `count` bytes at `offset` come from memory: unless they are there already, reads
    // `window` bytes (at most WindowSize) from `offset - lookBack` (clipped to the file) in one go,
    // replacing the previous window.
    bool prefetch(qint64 offset, qint64 count, qint64 window, qint64 lookBack = 0);
    // The `count` bytes at `offset` when they are in memory, else an empty view. Valid until the
    // next prefetch().
    QByteArrayView peek(qint64 offset, qint64 count) const;

    // The name of the file a device reads, when it is a ReadOnlyFile or a QFile; else empty.
    static QString fileNameOf(const QIODevice &device);

    static constexpr qint64 HeadSize = 4096;
    static constexpr qint64 WindowSize = 16 * 1024 + 256;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    using QIODevice::open;
    qint64 readAt(char *data, qint64 length, qint64 offset);

    QString m_fileName;
    int m_fd = -1;
    qint64 m_size = 0;
    std::pair<quint64, quint64> m_identity {0, 0};
    qint64 m_headSize = 0;
    qint64 m_windowStart = 0;
    qint64 m_windowSize = 0;
    std::array<char, HeadSize> m_head;
    std::array<char, WindowSize> m_window;
};
