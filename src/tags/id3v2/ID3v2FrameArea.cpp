/*
 * Gives access to a run of bytes by position, whether the bytes lie in memory or in a region of an
 * open file. Views into memory are returned directly. File reads use the peek and prefetch of a
 * ReadOnlyFile when the file is one, and otherwise copy into a buffer the view then points to.
 */
#include "ID3v2FrameArea.h"

#include "platform/ReadOnlyFile.h"

#include <QIODevice>

#include <algorithm>

ID3v2FrameArea::ID3v2FrameArea(QByteArrayView bytes)
    : m_memory(bytes)
    , m_size(bytes.size())
{ }

ID3v2FrameArea::ID3v2FrameArea(QIODevice &file, qint64 offset, qint64 size)
    : m_file(&file)
    , m_readOnlyFile(dynamic_cast<ReadOnlyFile *>(&file))
    , m_offset(offset)
    , m_size(size)
{ }

ID3v2FrameArea ID3v2FrameArea::sliced(qint64 from) const
{
    // Out-of-range starts are clamped, so slicing past the end gives an empty area.
    from = std::clamp<qint64>(from, 0, m_size);
    if (!m_file)
        return ID3v2FrameArea(m_memory.sliced(from));
    return ID3v2FrameArea(*m_file, m_offset + from, m_size - from);
}

QByteArrayView ID3v2FrameArea::bytes(qint64 at, qint64 count, bool readAhead)
{
    at = std::clamp<qint64>(at, 0, m_size);
    count = std::clamp<qint64>(count, 0, m_size - at);
    if (!m_file)
        return m_memory.sliced(at, count);
    // Once a read has failed, every later file read returns empty.
    if (m_failed)
        return {};
    const qint64 position = m_offset + at;
    // A piece of a file read ahead is looked at where it lies; only other pieces are copied.
    if (m_readOnlyFile) {
        if (readAhead && count < ReadAhead)
            m_readOnlyFile->prefetch(position, count, ReadAhead, std::min(LookBack, at));
        if (const QByteArrayView piece = m_readOnlyFile->peek(position, count); piece.size() == count)
            return piece;
    }
    // The buffer is reused, so a view returned earlier is only good until the next call.
    m_buffer.resize(count);
    if (!m_file->seek(position) || m_file->read(m_buffer.data(), count) != count) {
        m_failed = true;
        return {};
    }
    return m_buffer;
}
