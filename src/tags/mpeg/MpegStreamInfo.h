#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <optional>

class QIODevice;

// A Xing header in the first frame; LAME names it "Info" in a constant-bitrate stream.
struct TMpegXingHeader
{
    bool present = false;
    bool namedInfo = false;
    bool hasFrameCount = false;
    bool hasByteCount = false;
    bool hasToc = false;
    bool hasQuality = false;
    quint32 frameCount = 0;
    quint32 byteCount = 0;
    quint32 quality = 0;
};

// The header some encoders put in the first frame instead of a Xing header.
struct TMpegVbriHeader
{
    bool present = false;
    quint16 quality = 0;
    quint32 byteCount = 0;
    quint32 frameCount = 0;
};

// What the scan for the first MPEG audio frame found behind a tag.
struct TMpegStreamInfo
{
    quint8 mpegVersion = 0; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    quint8 kind = 2; // 0..8: MPEG-1 Layer 1..3, MPEG-2 Layer 1..3, MPEG-2.5 Layer 1..3
    quint16 bitrate = 0; // kbit/s
    quint32 sampleRate = 0; // Hz
    quint8 channelMode = 0; // Stereo, Joint Stereo, Dual channel, Mono
    quint8 emphasis = 0;
    // A frame was found and the frame after it confirms it (or the file ends with it).
    bool valid = false;
    // A frame header was taken: a valid one, or a free-format one (bitrate 0) when no valid one
    // was found.
    bool syncFound = false;
    quint32 framePosition = 0;
    quint32 tagEnd = 0;
    qint64 fileSize = 0;
    TMpegXingHeader xing;
    TMpegVbriHeader vbri;

    bool isLayer3() const { return kind % 3 == 2; }
    quint32 samplesPerFrame() const;
    // The number of frames a Xing, Info or VBRI header gives.
    std::optional<quint32> frameCount() const;
    // Frame count x samples per frame / rate, in milliseconds; 0 when there is no frame count.
    quint64 exactDurationMs() const;
    // The exact duration, or else the length of a constant-bitrate stream: the bytes from the
    // first frame to the end of the file at the first frame's bitrate. 0 when neither is known.
    quint64 durationMs() const;
};

namespace MpegStream {

// The window the scan is described with; "X:Gap" names it when no frame was found.
inline constexpr quint32 SearchWindow = 1048576;
// A frame is looked for at the first this many bytes.
inline constexpr quint32 SyncSearchLimit = 4096;

// Scans from the stream's current position, past any further ID3v2 tags there. Reads the few KB
// a frame header and a Xing header can occupy in one go; the header of the frame that confirms a
// candidate costs a read of its own only when it lies beyond them.
TMpegStreamInfo Scan(QIODevice &stream);

// Whether `bytes` begin what may follow an ID3v2 tag in an MPEG file: a frame header or another
// tag. It confirms a tag end that a size which is not sync-safe only guesses.
bool StartsAudioOrTag(QByteArrayView bytes);

QString KindName(quint8 kind);
QString ChannelModeName(quint8 mode);

// Sets the stream information lines of `info` in a name=value list (each replaces a line of the
// same name). `unsynchronisation` is the ID3v2 header flag.
void AddStreamInformation(const TMpegStreamInfo &info, bool unsynchronisation, QStringList &lines);

} // namespace MpegStream
