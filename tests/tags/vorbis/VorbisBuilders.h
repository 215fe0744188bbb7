#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <ostream>
#include <utility>

// Readable values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Byte builders for Ogg Vorbis and FLAC test files.
namespace VorbisBuilders {

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline QByteArray be24(quint32 value)
{
    QByteArray bytes(3, '\0');
    bytes[0] = char((value >> 16) & 0xFF);
    bytes[1] = char((value >> 8) & 0xFF);
    bytes[2] = char(value & 0xFF);
    return bytes;
}

inline QByteArray commentBlock(const QByteArray &vendor, const QList<QByteArray> &comments)
{
    QByteArray block = le32(quint32(vendor.size())) + vendor + le32(quint32(comments.size()));
    for (const QByteArray &comment : comments)
        block += le32(quint32(comment.size())) + comment;
    return block;
}

// The identification packet; `extra` bytes after the 23-byte record make it longer.
inline QByteArray identificationPacket(quint8 channels, quint32 rate, qint32 nominal, int extra = 0)
{
    return QByteArray("\x01vorbis", 7) + le32(0) + char(channels) + le32(rate) + le32(0) + le32(quint32(nominal))
        + le32(0) + char(0xB8) + char(1) + QByteArray(extra, 'x');
}

inline QByteArray commentPacket(const QByteArray &vendor, const QList<QByteArray> &comments)
{
    return QByteArray("\x03vorbis", 7) + commentBlock(vendor, comments) + char(1);
}

inline QByteArray setupPacket()
{
    return QByteArray("\x05vorbis", 7) + QByteArray(40, 's');
}

inline QByteArray opusHead(quint8 channels, quint16 preSkip, quint32 inputRate, qint16 gain)
{
    return "OpusHead" + QByteArray(1, 1) + char(channels) + char(preSkip & 0xFF) + char(preSkip >> 8) + le32(inputRate)
        + char(gain & 0xFF) + char(quint16(gain) >> 8) + char(0);
}

inline QByteArray opusTags(const QList<QByteArray> &comments, const QByteArray &after = {})
{
    return "OpusTags" + commentBlock("opus vendor", comments) + after;
}

// The Ogg page checksum, computed bit by bit here so that it does not share the writer's table.
inline quint32 oggChecksum(const QByteArray &page)
{
    quint32 crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        crc ^= quint32(i >= 22 && i < 26 ? 0 : quint8(page[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline QByteArray oggPage(quint32 serial, quint32 sequence, const QByteArray &lacing, const QByteArray &body,
    quint8 flags = 0, qint64 granule = 0)
{
    QByteArray page("OggS", 4);
    page += char(0);
    page += char(flags);
    page += le32(quint32(quint64(granule))) + le32(quint32(quint64(granule) >> 32)) + le32(serial) + le32(sequence)
        + le32(0);
    page += char(lacing.size()) + lacing + body;
    page.replace(22, 4, le32(oggChecksum(page)));
    return page;
}

// Lays out `pages`, each a list of packets that begin on it; a page that would need more than
// `maxSegments` lacing values continues its last packet on following pages. The first page begins
// the stream; each page's granule position is 1000 times its sequence number.
inline QByteArray oggStream(const QList<QList<QByteArray>> &pages, int maxSegments = 255, quint32 serial = 7)
{
    QByteArray file;
    quint32 sequence = 0;
    for (const QList<QByteArray> &packets : pages) {
        QByteArray lacing;
        QByteArray body;
        bool continued = false;
        auto flush = [&] {
            const quint8 flags = (sequence == 0 ? 0x02 : 0) | (continued ? 0x01 : 0);
            file += oggPage(serial, sequence, lacing, body, flags, qint64(sequence) * 1000);
            ++sequence;
            continued = !lacing.isEmpty() && quint8(lacing.back()) == 255;
            lacing.clear();
            body.clear();
        };
        for (const QByteArray &packet : packets) {
            qsizetype left = packet.size();
            qsizetype offset = 0;
            while (true) {
                if (lacing.size() == maxSegments)
                    flush();
                const int segment = int(std::min<qsizetype>(left, 255));
                lacing += char(segment);
                body += packet.mid(offset, segment);
                offset += segment;
                left -= segment;
                if (segment < 255)
                    break;
            }
        }
        flush();
    }
    return file;
}

inline QByteArray flacBlock(int type, const QByteArray &body, bool last = false)
{
    return char((last ? 0x80 : 0) | type) + be24(quint32(body.size())) + body;
}

// A STREAMINFO body: 44100 Hz, 2 channels, 16 bits, `samples` samples, MD5 bytes 0x01..0x10.
inline QByteArray streamInfo(quint64 samples, quint32 rate = 44100, int channels = 2, int bits = 16)
{
    QByteArray body;
    body += QByteArray("\x10\x00\x10\x00", 4); // block sizes 4096
    body += be24(14) + be24(4000); // frame sizes
    const quint64 packed = quint64(rate) << 44 | quint64(channels - 1) << 41 | quint64(bits - 1) << 36 | samples;
    for (int i = 7; i >= 0; --i)
        body += char((packed >> (8 * i)) & 0xFF);
    for (int i = 1; i <= 16; ++i)
        body += char(i);
    return body;
}

// A FLAC file's blocks as the tests read them (after anything in front of "fLaC"): type, last
// flag and body of each, then the audio.
struct FlacWalk
{
    QByteArray prefix; // up to and including "fLaC"
    QList<int> types;
    QList<bool> lastFlags;
    QList<QByteArray> bodies;
    QByteArray audio;

    QByteArray body(int type) const { return bodies.value(types.indexOf(type)); }
};

inline FlacWalk walkFlac(const QByteArray &file)
{
    FlacWalk result;
    qsizetype at = file.indexOf("fLaC") + 4;
    result.prefix = file.left(at);
    bool last = false;
    while (!last && at + 4 <= file.size()) {
        last = quint8(file[at]) & 0x80;
        const qsizetype length = quint8(file[at + 1]) << 16 | quint8(file[at + 2]) << 8 | quint8(file[at + 3]);
        result.types.append(quint8(file[at]) & 0x7F);
        result.lastFlags.append(last);
        result.bodies.append(file.mid(at + 4, length));
        at += 4 + length;
    }
    result.audio = file.mid(at);
    return result;
}

} // namespace VorbisBuilders
