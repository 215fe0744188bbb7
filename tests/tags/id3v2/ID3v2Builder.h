#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QList>

// Builds ID3v2 tags and MPEG frames byte by byte for the tests.
namespace ID3v2Builder {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

inline QByteArray syncSafe(quint32 value)
{
    return bytes({int((value >> 21) & 0x7F), int((value >> 14) & 0x7F), int((value >> 7) & 0x7F), int(value & 0x7F)});
}

inline QByteArray bigEndian(quint32 value)
{
    return bytes({int(value >> 24) & 0xFF, int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
}

inline QByteArray frame(const QByteArray &id, const QByteArray &body, quint8 major = 3, quint16 flags = 0)
{
    // ID3v2.2: three-letter identifier, 24-bit size, no flags.
    if (major == 2)
        return id + bigEndian(quint32(body.size())).mid(1) + body;
    return id + (major == 4 ? syncSafe(quint32(body.size())) : bigEndian(quint32(body.size())))
        + bytes({flags >> 8, flags & 0xFF}) + body;
}

// `plain` unsynchronised as a writer does it: a zero byte after every FF that is followed by a byte
// of E0 or more, by 00, or by nothing.
inline QByteArray unsynchronise(const QByteArray &plain)
{
    QByteArray out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        out.append(plain[i]);
        if (quint8(plain[i]) == 0xFF && (i + 1 == plain.size() || quint8(plain[i + 1]) >= 0xE0 || plain[i + 1] == 0))
            out.append('\0');
    }
    return out;
}

// A zlib stream of `data`, as compressed frames hold it (qCompress puts a length of its own first).
inline QByteArray zlib(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

inline QByteArray tag(quint8 major, const QByteArray &frames, int padding = 0, quint8 flags = 0)
{
    const QByteArray body = frames + QByteArray(padding, '\0');
    return QByteArray("ID3") + bytes({major, 0, flags}) + syncSafe(quint32(body.size())) + body;
}

// One MPEG audio frame header followed by `size` - 4 bytes (zero side information, then `payload`).
inline QByteArray mpegFrame(quint8 second = 0xFB, quint8 third = 0x90, quint8 fourth = 0x44,
    const QByteArray &afterSideInfo = {}, int sideInfo = 32, int size = 417)
{
    QByteArray out = bytes({0xFF, second, third, fourth});
    out += QByteArray(sideInfo, '\0');
    out += afterSideInfo;
    if (out.size() < size)
        out += QByteArray(size - out.size(), '\0');
    return out;
}

inline QByteArray xing(quint32 frames)
{
    return QByteArray("Xing") + bigEndian(0x01) + bigEndian(frames);
}

} // namespace ID3v2Builder
