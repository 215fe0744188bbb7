/*
 * Parses, builds and renders the ID3v2 tag header, and keeps the four size bytes exactly as
 * stored, so a parsed header renders back byte for byte even when its size is not sync-safe. Sizes
 * are read through ReadUnmaskedSyncSafe32 and written through AppendSyncSafe32. extentToSkip
 * trusts the header's extent outright only for a sync-safe size.
 */
#include "ID3v2Header.h"

#include "ID3v2Support.h"

#include <algorithm>

std::optional<ID3v2Header> ID3v2Header::parse(QByteArrayView bytes)
{
    // The version and revision checks reject only 0xFF; any other value, 0 included, parses.
    if (bytes.size() < Size || !bytes.startsWith("ID3") || quint8(bytes[3]) == 0xFF || quint8(bytes[4]) == 0xFF)
        return std::nullopt;
    ID3v2Header header;
    header.m_major = quint8(bytes[3]);
    header.m_revision = quint8(bytes[4]);
    header.m_flags = quint8(bytes[5]);
    std::copy_n(bytes.data() + 6, header.m_sizeBytes.size(), header.m_sizeBytes.begin());
    return header;
}

ID3v2Header::ID3v2Header(quint8 major, quint32 size)
    : m_major(major)
{
    setSize(size);
}

bool ID3v2Header::hasUndefinedFlags() const
{
    switch (m_major) {
    case 2:
        return m_flags & 0x3F;
    case 3:
        return m_flags & 0x1F;
    case 4:
        return m_flags & 0x0F;
    default:
        return false;
    }
}

quint32 ID3v2Header::size() const
{
    return ReadUnmaskedSyncSafe32(m_sizeBytes.data());
}

bool ID3v2Header::sizeIsSyncSafe() const
{
    // A single byte with its high bit set, as in 00 00 00 80, makes the whole size a guess.
    return std::none_of(m_sizeBytes.begin(), m_sizeBytes.end(), [](char byte) { return quint8(byte) & 0x80; });
}

void ID3v2Header::setSize(quint32 size)
{
    QByteArray bytes;
    AppendSyncSafe32(bytes, size);
    std::copy_n(bytes.constData(), m_sizeBytes.size(), m_sizeBytes.begin());
}

std::optional<qint64> ID3v2Header::extentToSkip(qint64 room, const std::function<bool(qint64)> &continuesAt) const
{
    // Short-circuiting leaves continuesAt uncalled for a sync-safe size and for a guessed extent
    // larger than room.
    if (sizeIsSyncSafe() || (tagExtent() <= room && continuesAt(tagExtent())))
        return tagExtent();
    return std::nullopt;
}

std::optional<qint64> ID3v2Header::extentToSkip(
    QByteArrayView bytes, qint64 room, const std::function<bool(qint64)> &continuesAt)
{
    const auto header = parse(bytes);
    return header ? header->extentToSkip(room, continuesAt) : std::nullopt;
}

QByteArray ID3v2Header::render() const
{
    QByteArray bytes("ID3");
    bytes.append(char(m_major)).append(char(m_revision)).append(char(m_flags));
    bytes.append(m_sizeBytes.data(), m_sizeBytes.size());
    return bytes;
}
