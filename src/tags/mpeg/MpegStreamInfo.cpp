#include "MpegStreamInfo.h"

#include "MpegFrameHeader.h"
#include "platform/NameValueList.h"
#include "tags/id3v2/ID3v2Header.h"

#include <QIODevice>

#include <array>

namespace {

// Xing: name, flags, frame count, byte count, table of contents, quality.
constexpr qint64 XingMaxSize = 8 + 4 + 4 + 100 + 4;
// VBRI: name, version, delay, quality, byte count, frame count (the table that follows is not read).
constexpr qint64 VbriSize = 4 + 2 + 2 + 2 + 4 + 4;
// A VBRI header sits after 32 bytes of side information, whatever the stream.
constexpr qint64 VbriOffset = 4 + 32;

// What the scan reads in one go: room for a sync anywhere in the search, with the header and side
// information and Xing header of a frame found at its start.
constexpr qint64 BlockSize = MpegStream::SyncSearchLimit + 4 + 32 + XingMaxSize;

// The bytes the scan looks at: a block read in one go, and the few bytes beyond it that a frame
// found near its end needs, each read when asked for.
class ScanBytes
{
public:
    ScanBytes(QIODevice &stream, qint64 start)
        : m_stream(stream)
        , m_fileSize(stream.size())
    {
        fill(start);
    }

    qint64 fileSize() const { return m_fileSize; }

    // The bytes from `start` on that the sync search looks at: the block held so far when it
    // covers the search from there (a short tag stepped over moves the search within it), else a
    // block read at `start`.
    QByteArrayView searchFrom(qint64 start)
    {
        const qint64 end = m_blockStart + m_blockCount;
        const bool covered = start >= m_blockStart && start <= end
            && (end - start >= qint64(MpegStream::SyncSearchLimit) || end >= m_fileSize);
        if (!covered)
            fill(start);
        return QByteArrayView(m_block.data(), m_blockCount).sliced(start - m_blockStart);
    }

    // `count` bytes at `offset` (at most a Xing header's worth), fewer at the end of the file.
    // Valid until the next call.
    QByteArrayView at(qint64 offset, qint64 count)
    {
        count = std::clamp<qint64>(m_fileSize - offset, 0, count);
        if (offset >= m_blockStart && offset + count <= m_blockStart + m_blockCount)
            return QByteArrayView(m_block.data() + (offset - m_blockStart), count);
        count = std::min<qint64>(count, m_piece.size());
        if (!m_stream.seek(offset))
            return {};
        return QByteArrayView(m_piece.data(), std::max<qint64>(m_stream.read(m_piece.data(), count), 0));
    }

private:
    void fill(qint64 start)
    {
        m_blockStart = start;
        m_blockCount = start < m_fileSize && m_stream.seek(start)
            ? std::max<qint64>(m_stream.read(m_block.data(), BlockSize), 0)
            : 0;
    }

    QIODevice &m_stream;
    qint64 m_fileSize;
    qint64 m_blockStart = 0;
    qint64 m_blockCount = 0;
    std::array<char, BlockSize> m_block;
    std::array<char, XingMaxSize> m_piece;
};

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
        | quint32(quint8(bytes[at + 3]));
}

quint16 bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) << 8 | quint8(bytes[at + 1]));
}

QString offsetText(quint32 offset)
{
    return QStringLiteral("%1 (%2)").arg(offset, 8, 16, QLatin1Char('0')).arg(offset).toUpper();
}

// Some programs put a tag of their own after the one that was read, or save a new tag in front of
// the old one: each whole ID3v2 tag found where the audio should start is stepped over. A header
// that tells no believable end is no tag: the sync search goes on from it.
qint64 skipFurtherTags(ScanBytes &bytes, qint64 start)
{
    for (;;) {
        // The search would start here: whatever it reads serves it when no tag is there.
        const auto extent
            = ID3v2Header::extentToSkip(bytes.searchFrom(start), bytes.fileSize() - start, [&bytes, start](qint64 end) {
                  return MpegStream::StartsAudioOrTag(bytes.at(start + end, ID3v2Header::Size));
              });
        if (!extent)
            return start;
        start += *extent;
    }
}

// The Xing, Info or VBRI header of a Layer 3 frame, when it has one.
void readLengthHeader(ScanBytes &bytes, qint64 position, const TMpegFrameHeader &header, TMpegStreamInfo &info);

// A frame is taken when the header that follows it belongs to the same stream. A frame the file
// ends with stands alone when it is whole, or when it carries a length header (an encoder's frame
// the end of the file cut short); a cut frame without one is noise that looks like a header.
bool confirmedByNextFrame(ScanBytes &bytes, qint64 position, const TMpegFrameHeader &header)
{
    const qint64 next = position + header.frameLength();
    if (next + TMpegFrameHeader::Size > bytes.fileSize()) {
        if (next <= bytes.fileSize())
            return true;
        TMpegStreamInfo probe;
        readLengthHeader(bytes, position, header, probe);
        return probe.xing.present || probe.vbri.present;
    }
    const auto following = TMpegFrameHeader::parse(bytes.at(next, TMpegFrameHeader::Size));
    return following && header.startsSameStreamAs(*following);
}

void readXing(QByteArrayView bytes, TMpegXingHeader &xing)
{
    if (bytes.size() < 8 || (!bytes.startsWith("Xing") && !bytes.startsWith("Info")))
        return;
    xing.present = true;
    xing.namedInfo = bytes.startsWith("Info");
    const quint32 flags = bigEndian32(bytes, 4);
    xing.hasFrameCount = flags & 0x01;
    xing.hasByteCount = flags & 0x02;
    xing.hasToc = flags & 0x04;
    xing.hasQuality = flags & 0x08;
    qsizetype at = 8;
    auto next = [&](bool present, quint32 &field) {
        if (!present)
            return;
        if (at + 4 <= bytes.size())
            field = bigEndian32(bytes, at);
        at += 4;
    };
    next(xing.hasFrameCount, xing.frameCount);
    next(xing.hasByteCount, xing.byteCount);
    if (xing.hasToc)
        at += 100;
    next(xing.hasQuality, xing.quality);
}

void readVbri(QByteArrayView bytes, TMpegVbriHeader &vbri)
{
    // Version 1 is the only one there is.
    if (bytes.size() < VbriSize || !bytes.startsWith("VBRI") || bigEndian16(bytes, 4) != 1)
        return;
    vbri.present = true;
    vbri.quality = bigEndian16(bytes, 8);
    vbri.byteCount = bigEndian32(bytes, 10);
    vbri.frameCount = bigEndian32(bytes, 14);
}

void readLengthHeader(ScanBytes &bytes, qint64 position, const TMpegFrameHeader &header, TMpegStreamInfo &info)
{
    if (header.layer != 3)
        return;
    readXing(bytes.at(position + TMpegFrameHeader::Size + header.sideInfoSize(), XingMaxSize), info.xing);
    if (!info.xing.present)
        readVbri(bytes.at(position + VbriOffset, VbriSize), info.vbri);
}

void takeHeader(TMpegStreamInfo &info, qint64 position, const TMpegFrameHeader &header)
{
    info.syncFound = true;
    info.framePosition = quint32(position);
    info.mpegVersion = header.version;
    info.kind = header.kind();
    info.bitrate = header.bitrate;
    info.sampleRate = header.sampleRate;
    info.channelMode = header.channelMode;
    info.emphasis = header.emphasis;
}

} // namespace

quint32 TMpegStreamInfo::samplesPerFrame() const
{
    return TMpegFrameHeader::samplesPerFrame(kind);
}

std::optional<quint32> TMpegStreamInfo::frameCount() const
{
    if (xing.present && xing.hasFrameCount)
        return xing.frameCount;
    if (vbri.present)
        return vbri.frameCount;
    return std::nullopt;
}

quint64 TMpegStreamInfo::exactDurationMs() const
{
    const auto frames = frameCount();
    if (!frames || sampleRate == 0)
        return 0;
    const quint64 samples = quint64(*frames) * samplesPerFrame();
    return (samples * 1000 + sampleRate / 2) / sampleRate;
}

quint64 TMpegStreamInfo::durationMs() const
{
    if (frameCount())
        return exactDurationMs();
    if (!valid || bitrate == 0 || fileSize <= qint64(framePosition))
        return 0;
    // Bits divided by kbit/s give milliseconds.
    const quint64 bits = quint64(fileSize - framePosition) * 8;
    return (bits + bitrate / 2) / bitrate;
}

namespace MpegStream {

bool StartsAudioOrTag(QByteArrayView bytes)
{
    return TMpegFrameHeader::parse(bytes).has_value() || ID3v2Header::parse(bytes).has_value();
}

TMpegStreamInfo Scan(QIODevice &stream)
{
    TMpegStreamInfo info;
    const qint64 tagEnd = std::max<qint64>(stream.pos(), 0);
    info.tagEnd = quint32(tagEnd);
    info.fileSize = stream.size();
    ScanBytes bytes(stream, tagEnd);
    const qint64 start = skipFurtherTags(bytes, tagEnd);
    const QByteArrayView block = bytes.searchFrom(start);

    // A free-format header cannot be confirmed (its length is not in it); it stands only when no
    // other frame is found.
    std::optional<std::pair<qint64, TMpegFrameHeader>> freeFormat;
    const qsizetype limit = std::min<qsizetype>(block.size(), SyncSearchLimit);
    for (qsizetype i = 0; i < limit; ++i) {
        if (quint8(block[i]) != 0xFF)
            continue;
        const qint64 position = start + i;
        const auto header = TMpegFrameHeader::parse(bytes.at(position, TMpegFrameHeader::Size));
        if (!header)
            continue;
        if (header->bitrate == 0) {
            if (!freeFormat)
                freeFormat.emplace(position, *header);
            continue;
        }
        if (!confirmedByNextFrame(bytes, position, *header))
            continue;
        takeHeader(info, position, *header);
        info.valid = true;
        readLengthHeader(bytes, position, *header, info);
        return info;
    }
    if (freeFormat)
        takeHeader(info, freeFormat->first, freeFormat->second);
    return info;
}

QString KindName(quint8 kind)
{
    static const std::array<const char *, 9> names {"MPEG-1 Layer 1", "MPEG-1 Layer 2", "MPEG-1 Layer 3",
        "MPEG-2 Layer 1", "MPEG-2 Layer 2", "MPEG-2 Layer 3", "MPEG-2.5 Layer 1", "MPEG-2.5 Layer 2",
        "MPEG-2.5 Layer 3"};
    return kind < names.size() ? QString::fromLatin1(names[kind]) : QString();
}

QString ChannelModeName(quint8 mode)
{
    static const std::array<const char *, 4> names {"Stereo", "Joint Stereo", "Dual channel", "Mono"};
    return mode < names.size() ? QString::fromLatin1(names[mode]) : QString();
}

void AddStreamInformation(const TMpegStreamInfo &info, bool unsynchronisation, QStringList &lines)
{
    auto set = [&lines](const char *name, const QString &value) {
        NameValueList::setValue(lines, QString::fromLatin1(name), value);
    };
    if (!info.valid && info.tagEnd != 0) {
        set("X:TagEnd", offsetText(info.tagEnd));
        set("X:Gap", QStringLiteral("> ") + QString::number(SearchWindow));
        return;
    }
    if (!(info.valid || info.syncFound) || !info.isLayer3())
        return;
    set("Container", KindName(info.kind));
    set("Samplerate", QString::number(info.sampleRate) + QStringLiteral(" Hz"));
    set("Bitrate", QString::number(info.bitrate));
    set("Channel Mode", ChannelModeName(info.channelMode));
    if (info.emphasis == 1)
        set("Emphasis", QStringLiteral("50/15 ms"));
    else if (info.emphasis == 3)
        set("Emphasis", QStringLiteral("xCCITT j.17"));
    if (info.framePosition != info.tagEnd) {
        set("X:TagEnd", offsetText(info.tagEnd));
        set("X:FrameStart", offsetText(info.framePosition));
        set("X:Gap", QString::number(qint64(info.framePosition) - qint64(info.tagEnd)));
    }
    if (unsynchronisation)
        set("Unsynchronisation", QStringLiteral("+++"));
    if (const auto frames = info.frameCount(); frames && info.sampleRate != 0) {
        set("Framecount", QString::number(*frames));
        set("Duration", QString::number(info.exactDurationMs()));
    } else if (const quint64 estimate = info.durationMs(); estimate != 0) {
        // Without a frame count, the length of a constant-bitrate stream.
        set("Duration", QString::number(estimate));
    }
    if (info.xing.present) {
        if (info.xing.hasByteCount)
            set("Bytecount", QString::number(info.xing.byteCount));
        if (info.xing.hasQuality)
            set("Quality", QString::number(info.xing.quality));
    } else if (info.vbri.present) {
        set("Bytecount", QString::number(info.vbri.byteCount));
        set("Quality", QString::number(info.vbri.quality));
    }
}

} // namespace MpegStream
