/*
 * Decodes the four bytes that start an MPEG audio frame and rejects reserved codes. From the
 * decoded fields it derives the frame's byte length, its samples per frame and the size of its
 * side information. parse sets the sample rate, and frameLength divides by it, so frameLength
 * needs a header that parse returned.
 */
#include "MpegFrameHeader.h"

#include <array>

namespace {

// Hz by version (MPEG-1, MPEG-2, MPEG-2.5) and rate index 0 to 2.
constexpr std::array<std::array<quint32, 3>, 3> SampleRates {
    {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}}};

// kbit/s by table (MPEG-1 Layer 1, 2, 3; MPEG-2 and 2.5 Layer 1; Layers 2 and 3) and index 0..14.
constexpr std::array<std::array<quint16, 15>, 5> Bitrates {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

constexpr std::array<quint32, 9> SamplesPerFrame {384, 1152, 1152, 384, 1152, 576, 384, 1152, 576};

} // namespace

std::optional<TMpegFrameHeader> TMpegFrameHeader::parse(QByteArrayView bytes)
{
    // The frame sync is eleven set bits: all of the first byte and the top three bits of the
    // second.
    if (bytes.size() < Size || quint8(bytes[0]) != 0xFF || (quint8(bytes[1]) & 0xE0) != 0xE0)
        return std::nullopt;
    const quint8 second = quint8(bytes[1]);
    const quint8 third = quint8(bytes[2]);
    const quint8 fourth = quint8(bytes[3]);
    const quint8 versionBits = (second >> 3) & 0x03; // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const quint8 layerBits = (second >> 1) & 0x03; // 0 reserved, 1 Layer 3, 2 Layer 2, 3 Layer 1
    const quint8 bitrateIndex = third >> 4;
    const quint8 rateIndex = (third >> 2) & 0x03;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    TMpegFrameHeader header;
    // Maps version bits 3, 2 and 0 to rows 0, 1 and 2 of SampleRates; bits 1 were rejected above.
    header.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
    // Layer bits count down: bits 3 give Layer 1 and bits 1 give Layer 3.
    header.layer = quint8(4 - layerBits);
    // MPEG-1 has one bitrate row per layer (rows 0 to 2). MPEG-2 and 2.5 share row 3 for Layer 1
    // and row 4 for Layers 2 and 3. For example, MPEG-2 Layer 3 with index 9 reads row 4 and gives
    // 80 kbit/s.
    const size_t table = header.version == 0 ? size_t(header.layer - 1) : header.layer == 1 ? 3 : 4;
    header.bitrate = Bitrates[table][bitrateIndex];
    header.sampleRate = SampleRates[header.version][rateIndex];
    header.padding = third & 0x02;
    header.channelMode = fourth >> 6;
    header.emphasis = fourth & 0x03;
    return header;
}

quint32 TMpegFrameHeader::samplesPerFrame(quint8 kind)
{
    // A kind above 8 gives 0 rather than indexing past the table.
    return kind < SamplesPerFrame.size() ? SamplesPerFrame[kind] : 0;
}

quint32 TMpegFrameHeader::frameLength() const
{
    if (bitrate == 0)
        return 0;
    const quint32 bitsPerSecond = quint32(bitrate) * 1000;
    // Layer 1 counts in slots of 4 bytes.
    if (layer == 1)
        return (12 * bitsPerSecond / sampleRate + (padding ? 1 : 0)) * 4;
    // For MPEG-1 Layer 3 at 128 kbit/s and 44100 Hz: 1152 / 8 = 144, and 144 × 128000 / 44100 =
    // 417 after truncation. Padding makes it 418.
    return samplesPerFrame(kind()) / 8 * bitsPerSecond / sampleRate + (padding ? 1 : 0);
}

qsizetype TMpegFrameHeader::sideInfoSize() const
{
    // Channel mode 3 is mono, which carries less side information.
    const bool mono = channelMode == 3;
    if (version == 0)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

bool TMpegFrameHeader::startsSameStreamAs(const TMpegFrameHeader &next) const
{
    // The bitrate is left out of the comparison, so frames of a variable-bitrate stream still
    // match.
    return next.version == version && next.layer == layer && next.sampleRate == sampleRate;
}
