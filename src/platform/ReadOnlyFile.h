#pragma once

#include <QByteArray>
#include <QFile>

// A file opened once for reading by several readers in turn. The readers ask for exactly the bytes
// they need and jump around the file, so it reads unbuffered with pread(2) at the current position:
// a seek costs no system call and no read-ahead is copied for nothing. Every reader looks at the
// first bytes, so those are read once at open and served from memory. Its size is learnt once
// (QFile asks the file system again on every size() call).
class ReadOnlyFile : public QFile
{
public:
    using QFile::QFile;

    bool open();
    qint64 size() const override { return m_size; }
    bool seek(qint64 position) override;
    bool atEnd() const override { return pos() >= m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    using QFile::open;
    static constexpr qint64 HeadSize = 4096;

    qint64 m_size = 0;
    QByteArray m_head;
};
