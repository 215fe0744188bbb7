#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;
class ReadOnlyFile;

// The frames of one ID3v2 tag, handed out piece by piece as the reader walks them: from memory
// when the whole tag had to be read at once (tag-wide unsynchronisation, a stream that is no
// file), else from the file. From a file only what is asked for is read, so the image bytes of a
// large picture, which the reader steps over, never leave the disk.
class ID3v2FrameArea
{
public:
    // Pieces smaller than this come from one read of this many bytes, which the pieces after
    // them (and the readers after the tag) are served from.
    static constexpr qint64 ReadAhead = 16 * 1024;
    // Read-ahead begins this far before the piece asked for: the last bytes of a frame stepped
    // over come with the next frame.
    static constexpr qint64 LookBack = 64;

    explicit ID3v2FrameArea(QByteArrayView bytes);
    // `size` bytes at `offset` in `file`, which is random-access and at least that long.
    ID3v2FrameArea(QIODevice &file, qint64 offset, qint64 size);

    qint64 size() const { return m_size; }
    // The part of the area from `from` on, read the same way.
    ID3v2FrameArea sliced(qint64 from) const;
    bool inFile() const { return m_file != nullptr; }
    // Where a position of the area lies in the file.
    qint64 fileOffset(qint64 at) const { return m_offset + at; }
    // Whether a read from the file failed; what was handed out before stays valid.
    bool failed() const { return m_failed; }

    // `count` bytes from `at` (fewer at the end of the area, none after a failed read). The view
    // is valid until the next call. `readAhead` false reads exactly the piece.
    QByteArrayView bytes(qint64 at, qint64 count, bool readAhead = true);

private:
    QByteArrayView m_memory;
    QIODevice *m_file = nullptr;
    ReadOnlyFile *m_readOnlyFile = nullptr; // m_file when it can prefetch and peek
    qint64 m_offset = 0;
    qint64 m_size = 0;
    bool m_failed = false;
    QByteArray m_buffer;
};
