#pragma once

// RIFF/WAVE files built byte by byte for the WAV tests.

#include <QByteArray>

namespace WaveBuilder {

inline QByteArray le16(quint16 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

inline QByteArray le32(quint32 value)
{
    return le16(quint16(value & 0xFFFF)) + le16(quint16(value >> 16));
}

// A chunk with its pad byte when the body is odd.
inline QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray bytes = id + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

inline QByteArray list(const QByteArray &form, const QByteArray &subChunks)
{
    return chunk("LIST", form + subChunks);
}

inline QByteArray riff(const QByteArray &chunks)
{
    return chunk("RIFF", "WAVE" + chunks);
}

inline QByteArray format(quint16 tag = 1, quint16 channels = 2, quint32 rate = 44100, quint16 bits = 16, int extra = 0)
{
    const quint16 align = quint16(channels * bits / 8);
    QByteArray body = le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    if (extra > 0)
        body += le16(quint16(extra - 2)) + QByteArray(extra - 2, '\x11');
    return chunk("fmt ", body);
}

} // namespace WaveBuilder
