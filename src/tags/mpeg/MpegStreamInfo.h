#pragma once

#include <QStringList>

class QIODevice;

// What the scan for the first MPEG audio frame found behind a tag.
struct TMpegXingHeader
{
    bool present = false;
    bool hasFrameCount = false;
    bool hasByteCount = false;
    bool hasToc = false;
    bool hasQuality = false;
    quint32 frameCount = 0;
    quint32 byteCount = 0;
    quint32 quality = 0;
};

struct TMpegStreamInfo
{
    quint8 mpegVersion = 0; // 0 MPEG-1, 1 MPEG-2
    quint8 kind = 2; // 0..5: MPEG-1 Layer 1..3, MPEG-2 Layer 1..3
    quint16 bitrate = 0; // kbit/s
    quint32 sampleRate = 0; // Hz
    quint8 channelMode = 0; // Stereo, Joint Stereo, Dual channel, Mono
    quint8 emphasis = 0;
    bool valid = false;
    // A frame sync was found (the header may still carry an invalid bitrate or rate).
    bool syncFound = false;
    quint32 framePosition = 0;
    quint32 tagEnd = 0;
    TMpegXingHeader xing;

    bool isLayer3() const { return kind == 2 || kind == 5; }
    quint32 samplesPerFrame() const;
    // Xing frame count x samples per frame / rate, in milliseconds; 0 when unknown.
    quint64 durationMs() const;
};

namespace MpegStream {

// The window the scan is described with; "X:Gap" names it when no frame was found.
inline constexpr quint32 SearchWindow = 1048576;
// A sync is looked for in at most this many bytes.
inline constexpr quint32 SyncSearchLimit = 4096;

// Scans from the stream's current position. Reads only the few KB a frame header and a Xing
// header can occupy, never the whole search window.
TMpegStreamInfo Scan(QIODevice &stream);

// The same over bytes in memory; `offset` is the file offset of the first byte.
TMpegStreamInfo ScanBytes(QByteArrayView bytes, quint32 offset);

QString KindName(quint8 kind);
QString ChannelModeName(quint8 mode);

// Sets the stream information lines of `info` in a name=value list (each replaces a line of the
// same name). `unsynchronisation` is the ID3v2 header flag.
void AddStreamInformation(const TMpegStreamInfo &info, bool unsynchronisation, QStringList &lines);

} // namespace MpegStream
