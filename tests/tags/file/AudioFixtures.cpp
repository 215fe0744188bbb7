/*
 * Builds byte images of audio files for tests: ID3v2.3 tags, runs of one fixed MPEG frame, ID3v1
 * records, FLAC files with Vorbis comments and WAVE files with a RIFF INFO title. Small local
 * helpers supply integer encodings and padded RIFF chunks.
 */
#include "AudioFixtures.h"

#include "tags/vorbis/VorbisBuilders.h"

namespace AudioFixtures {
namespace {

QByteArray bigEndian32(quint32 value)
{
    // Most significant byte first: 0x01020304 gives 01 02 03 04.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray littleEndian16(quint16 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

// Seven bits per byte with the top bit clear, as ID3v2 sizes need: 200 gives 00 00 01 48.
QByteArray syncSafe(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (21 - 7 * i)) & 0x7F);
    return bytes;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray bytes = id + littleEndian32(quint32(body.size())) + body;
    // RIFF chunks are padded to an even length, so a 5-byte body gives 8 + 5 + 1 = 14 bytes.
    if (body.size() % 2)
        bytes.append('\0');
    return bytes;
}

} // namespace

QByteArray id3v23Tag(const Frames &frames)
{
    QByteArray body;
    for (const auto &[id, value] : frames) {
        // Text frames get a leading encoding byte 0, while URL and APIC frames take the value as
        // it stands. Each frame header is the id, a 4-byte big-endian size and two zero flag
        // bytes.
        const QByteArray content = id.startsWith('W') || id == "APIC" ? value : QByteArray(1, '\0') + value;
        body += id + bigEndian32(quint32(content.size())) + QByteArray(2, '\0') + content;
    }
    // The header is version 3, revision 0, no flags, followed by the body size.
    return QByteArray("ID3\x03\x00\x00", 6) + syncSafe(quint32(body.size())) + body;
}

QByteArray mpegFrames(int count)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame.repeated(count);
}

QByteArray id3v1Record(
    const QByteArray &title, const QByteArray &artist, const QByteArray &album, quint8 track, quint8 genre)
{
    auto field = [](const QByteArray &text, int size) {
        return text.left(size) + QByteArray(size - qMin(size, int(text.size())), '\0');
    };
    // The fields give 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes. The zero byte before the
    // track number makes it an ID3v1.1 record, and the year is always "2001".
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field("2001", 4) + field("", 28) + '\0'
        + char(track) + char(genre);
}

QByteArray flacFile(const QList<QByteArray> &comments)
{
    using namespace VorbisBuilders;
    // Blocks of type 0 (stream info), 4 (Vorbis comment) and 1 (padding) follow the marker; the
    // extra true argument goes only to the final padding block.
    return "fLaC" + flacBlock(0, streamInfo(44100)) + flacBlock(4, commentBlock("reference libFLAC 1.3.2", comments))
        + flacBlock(1, QByteArray(100, '\0'), true);
}

QByteArray waveFile(const QByteArray &title)
{
    // PCM, 2 channels, 44100 Hz, 16 bits, so the byte rate is 44100 × 4 = 176400 and the block
    // align is 4.
    const QByteArray format = littleEndian16(1) + littleEndian16(2) + littleEndian32(44100) + littleEndian32(176400)
        + littleEndian16(4) + littleEndian16(16);
    QByteArray samples(4000, '\0');
    samples.replace(100, 4, QByteArray("\xFF\xFB\x90\x64", 4)); // looks like an MPEG frame header
    const QByteArray info = chunk("LIST", "INFO" + chunk("INAM", title + '\0'));
    const QByteArray body = "WAVE" + chunk("fmt ", format) + chunk("data", samples) + info;
    return "RIFF" + littleEndian32(quint32(body.size())) + body;
}

} // namespace AudioFixtures
