/*
 * Splits an Ogg file into pages with a parser of its own and rebuilds the first logical stream's
 * packets. pageSize finds each page's extent from its header and lacing table. walk steps through
 * the file with it, keeps every page, and for pages carrying the first page's serial appends
 * segments to a pending packet, which it closes at each lacing value below 255. The first packet
 * fixes how many header packets there are. withChecksumsSet uses the same pageSize and checksumOf
 * to rewrite each page's stored CRC.
 */
#include "OggPageWalk.h"

#include <array>
#include <utility>

namespace {

constexpr qsizetype HeaderSize = 27;

// Reads count bytes from at as little-endian: bytes 01 02 with count 2 give 0x0201. The caller
// keeps the range inside bytes.
quint64 littleEndian(QByteArrayView bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// CRC-32 with polynomial 0x04C11DB7, no reflection, initial value and final XOR 0, over the page
// with its checksum field as zeros.
quint32 checksumOf(QByteArrayView page)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values {};
        for (quint32 byte = 0; byte < 256; ++byte) {
            quint32 value = byte << 24;
            for (int bit = 0; bit < 8; ++bit)
                value = (value << 1) ^ (value & 0x80000000u ? 0x04C11DB7u : 0);
            values[byte] = value;
        }
        return values;
    }();
    quint32 crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        // The stored checksum at bytes 22–25 is fed as zeros, so a page's old value never affects
        // the result.
        const quint8 byte = i >= 22 && i < 26 ? 0 : quint8(page[i]);
        crc = (crc << 8) ^ table[(crc >> 24) ^ byte];
    }
    return crc;
}

bool checksumHolds(QByteArrayView page)
{
    return checksumOf(page) == quint32(littleEndian(page, 22, 4));
}

// The size of the whole page at `at`, or nothing.
std::optional<qsizetype> pageSize(QByteArrayView file, qsizetype at)
{
    if (file.size() - at < HeaderSize || file.sliced(at, 4) != "OggS")
        return std::nullopt;
    const int segments = quint8(file[at + 26]);
    // Each bound is checked before the bytes it covers are read. For example, lacing 255, 255, 10
    // gives 27 + 3 + 520 = 550.
    if (file.size() - at < HeaderSize + segments)
        return std::nullopt;
    qsizetype size = HeaderSize + segments;
    for (char length : file.sliced(at + HeaderSize, segments))
        size += quint8(length);
    if (file.size() - at < size)
        return std::nullopt;
    return size;
}

} // namespace

std::optional<OggPageWalk> OggPageWalk::walk(QByteArrayView file)
{
    OggPageWalk walk;
    QByteArray pending;
    for (qsizetype at = 0; at < file.size();) {
        const auto size = pageSize(file, at);
        if (!size)
            return std::nullopt;
        const int segments = quint8(file[at + 26]);
        const QByteArrayView lacing = file.sliced(at + HeaderSize, segments);
        const QByteArrayView bytes = file.sliced(at, *size);
        // Fixed offsets: flags at 5, granule at 6–13, serial at 14–17, sequence at 18–21.
        const Page page {quint32(littleEndian(bytes, 14, 4)), quint32(littleEndian(bytes, 18, 4)), quint8(bytes[5]),
            qint64(littleEndian(bytes, 6, 8)), checksumHolds(bytes), bytes.toByteArray()};
        at += *size;
        if (walk.pages.isEmpty())
            walk.serial = page.serial;
        walk.pages.append(page);
        // Pages of other streams stay in pages but add nothing to packets.
        if (page.serial != walk.serial)
            continue;
        walk.streamPages.append(walk.pages.size() - 1);
        qsizetype body = HeaderSize + segments;
        for (char value : lacing) {
            const int length = quint8(value);
            pending += bytes.sliced(body, length);
            body += length;
            // A 255 continues the packet, possibly onto the next page, because pending persists
            // across pages.
            if (length == 255)
                continue;
            walk.packets.append(std::exchange(pending, QByteArray()));
            if (walk.packets.size() == 1) {
                if (walk.packets[0].startsWith(QByteArrayView("\x01vorbis", 7)))
                    walk.headerPackets = 3;
                else if (walk.packets[0].startsWith("OpusHead"))
                    walk.headerPackets = 2;
                else
                    return std::nullopt;
            }
            // This runs once the last header packet closes.
            if (walk.packets.size() == walk.headerPackets)
                walk.headerPages = walk.streamPages.size();
        }
    }
    // This is also the result for an empty file.
    if (walk.headerPages == 0)
        return std::nullopt;
    walk.unfinished = pending;
    return walk;
}

QByteArray OggPageWalk::withChecksumsSet(QByteArray file)
{
    qsizetype at = 0;
    // Stops at the first bytes that are not a whole page; everything from there on is left as it
    // was.
    while (const auto size = pageSize(file, at)) {
        const quint32 crc = checksumOf(QByteArrayView(file).sliced(at, *size));
        for (int i = 0; i < 4; ++i)
            file[at + 22 + i] = char(crc >> (8 * i));
        at += *size;
    }
    return file;
}
