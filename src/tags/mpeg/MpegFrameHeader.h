#pragma once

#include <QByteArrayView>

#include <optional>

// The four bytes that start an MPEG audio frame, decoded. Only headers that can start a frame are
// decoded: a reserved version or layer, bitrate index 15 or sample-rate index 3 gives nothing.
struct TMpegFrameHeader
{
    static constexpr qsizetype Size = 4;
    // The longest frame: MPEG-2.5 Layer 2 at 160 kbit/s and 8000 Hz, with padding.
    static constexpr quint32 MaxFrameLength = 2881;

    quint8 version = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    quint8 layer = 3; // 1 to 3
    quint16 bitrate = 0; // kbit/s; 0 for a free-format stream
    quint32 sampleRate = 0; // Hz
    bool padding = false;
    quint8 channelMode = 0; // Stereo, Joint Stereo, Dual channel, Mono
    quint8 emphasis = 0;

    static std::optional<TMpegFrameHeader> parse(QByteArrayView bytes);

    // 0 to 8: MPEG-1 Layer 1 to 3, MPEG-2 Layer 1 to 3, MPEG-2.5 Layer 1 to 3.
    quint8 kind() const { return quint8(version * 3 + layer - 1); }
    static quint32 samplesPerFrame(quint8 kind);
    // Bytes from this header to the next one; 0 for free format, whose length no header tells.
    quint32 frameLength() const;
    // Bytes of side information between the header and the data (where a Xing header starts).
    qsizetype sideInfoSize() const;
    // Whether `next` can follow this header in the same stream: the same version, layer and rate.
    bool startsSameStreamAs(const TMpegFrameHeader &next) const;
};
