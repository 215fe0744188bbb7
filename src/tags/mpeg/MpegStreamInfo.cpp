#include "MpegStreamInfo.h"

#include "platform/NameValueList.h"

#include <QIODevice>

#include <array>

namespace {

constexpr std::array<std::array<quint32, 3>, 2> SampleRates {{{44100, 48000, 32000}, {22050, 24000, 16000}}};

// kbit/s by kind (MPEG-1 L1, L2, L3, MPEG-2 L1, L2, L3) and bitrate index 0..15; 0 is invalid.
constexpr std::array<std::array<quint16, 16>, 6> Bitrates {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
}};

constexpr std::array<quint32, 6> SamplesPerFrame {384, 1152, 1152, 384, 1152, 576};

// Header, the largest side information, the Xing fields and its table of contents.
constexpr qint64 HeaderReadAhead = 4 + 32 + 8 + 12 + 100 + 4;

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 | quint32(quint8(bytes[at + 2])) << 8
        | quint32(quint8(bytes[at + 3]));
}

QString offsetText(quint32 offset)
{
    return QStringLiteral("%1 (%2)").arg(offset, 8, 16, QLatin1Char('0')).arg(offset).toUpper();
}

void readXing(QByteArrayView bytes, qsizetype at, TMpegXingHeader &xing)
{
    if (at + 8 > bytes.size() || bytes.sliced(at, 4) != QByteArrayView("Xing"))
        return;
    xing.present = true;
    const quint32 flags = bigEndian32(bytes, at + 4);
    xing.hasFrameCount = flags & 0x01;
    xing.hasByteCount = flags & 0x02;
    xing.hasToc = flags & 0x04;
    xing.hasQuality = flags & 0x08;
    at += 8;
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

} // namespace

quint32 TMpegStreamInfo::samplesPerFrame() const
{
    return kind < SamplesPerFrame.size() ? SamplesPerFrame[kind] : 0;
}

quint64 TMpegStreamInfo::durationMs() const
{
    if (!xing.present || !xing.hasFrameCount || sampleRate == 0)
        return 0;
    const quint64 samples = quint64(xing.frameCount) * samplesPerFrame();
    return (samples * 1000 + sampleRate / 2) / sampleRate;
}

namespace MpegStream {

TMpegStreamInfo ScanBytes(QByteArrayView bytes, quint32 offset)
{
    TMpegStreamInfo info;
    info.tagEnd = offset;
    const qsizetype limit = std::min<qsizetype>(bytes.size(), SyncSearchLimit);
    qsizetype headerAt = -1;
    bool haveFirst = false;
    for (qsizetype i = 0; i < limit; ++i) {
        const quint8 byte = quint8(bytes[i]);
        if (!haveFirst) {
            info.framePosition = offset + quint32(i);
            haveFirst = byte == 0xFF;
            continue;
        }
        if (byte == 0xFF) {
            // Another candidate first byte: the frame starts here, not one byte earlier.
            info.framePosition = offset + quint32(i);
            continue;
        }
        haveFirst = false;
        if ((byte & 0xF0) != 0xF0 || ((byte >> 1) & 0x03) == 0)
            continue;
        headerAt = i - 1;
        break;
    }
    if (headerAt < 0) {
        if (bytes.size() >= qsizetype(SyncSearchLimit))
            info.framePosition = 0;
        return info;
    }

    info.syncFound = true;
    info.valid = true;
    const quint8 second = quint8(bytes[headerAt + 1]);
    info.mpegVersion = (second & 0x08) ? 0 : 1;
    info.kind = quint8(info.mpegVersion * 3 + (3 - ((second >> 1) & 0x03)));
    if (headerAt + 4 > bytes.size()) {
        info.valid = false;
        return info;
    }
    const quint8 third = quint8(bytes[headerAt + 2]);
    const quint8 fourth = quint8(bytes[headerAt + 3]);
    const quint8 bitrateIndex = third >> 4;
    const quint8 rateIndex = (third >> 2) & 0x03;
    info.bitrate = Bitrates[info.kind][bitrateIndex];
    if (info.bitrate == 0)
        info.valid = false;
    if (rateIndex < 3)
        info.sampleRate = SampleRates[info.mpegVersion][rateIndex];
    else
        info.valid = false;
    info.channelMode = fourth >> 6;
    info.emphasis = fourth & 0x03;

    const bool mono = info.channelMode == 3;
    const qsizetype sideInfo = info.mpegVersion == 0 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    readXing(bytes, headerAt + 4 + sideInfo, info.xing);
    return info;
}

TMpegStreamInfo Scan(QIODevice &stream)
{
    const qint64 start = stream.pos();
    std::array<char, SyncSearchLimit + HeaderReadAhead> bytes;
    const qint64 got = stream.read(bytes.data(), qint64(bytes.size()));
    return ScanBytes(QByteArrayView(bytes.data(), std::max<qint64>(got, 0)), quint32(std::max<qint64>(start, 0)));
}

QString KindName(quint8 kind)
{
    static const std::array<const char *, 6> names {
        "MPEG-1 Layer 1", "MPEG-1 Layer 2", "MPEG-1 Layer 3", "MPEG-2 Layer 1", "MPEG-2 Layer 2", "MPEG-2 Layer 3"};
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
    if (info.xing.present) {
        if (info.xing.hasFrameCount && info.sampleRate != 0) {
            set("Framecount", QString::number(info.xing.frameCount));
            set("Duration", QString::number(info.durationMs()));
        }
        if (info.xing.hasByteCount)
            set("Bytecount", QString::number(info.xing.byteCount));
        if (info.xing.hasQuality)
            set("Quality", QString::number(info.xing.quality));
    }
}

} // namespace MpegStream
