#include "../id3v2/ID3v2Builder.h"

#include "tags/id3v2/TagID3v2.h"
#include "tags/mpeg/MpegStreamInfo.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace ID3v2Builder;

namespace {

struct Scanned
{
    TMpegStreamInfo info;
    QStringList lines;
};

// Reads the file as the ID3v2 reader does and gives the stream information lines.
Scanned scan(const QByteArray &file)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TTagID3v2 tag;
    tag.LoadFromStream(buffer);
    Scanned result {tag.StreamInfo(), {}};
    MpegStream::AddStreamInformation(tag.StreamInfo(), tag.HeaderUnsynchronisation(), result.lines);
    return result;
}

const QByteArray Tag = tag(3, frame("TIT2", QByteArray("\x00T", 2)));

QString offsetText(qint64 offset)
{
    return QString::number(offset, 16).toUpper().rightJustified(8, u'0') + QStringLiteral(" (%1)").arg(offset);
}

TEST(MpegStreamInfo, FrameDirectlyAfterTheTag)
{
    const Scanned s = scan(Tag + mpegFrame() + mpegFrame());
    EXPECT_TRUE(s.info.valid);
    EXPECT_EQ(s.lines,
        (QStringList {"Container=MPEG-1 Layer 3", "Samplerate=44100 Hz", "Bitrate=128", "Channel Mode=Joint Stereo"}));
}

TEST(MpegStreamInfo, GapBeforeTheFrame)
{
    const Scanned s = scan(Tag + QByteArray(1000, '\0') + mpegFrame());
    const quint32 end = quint32(Tag.size());
    EXPECT_EQ(s.info.framePosition, end + 1000);
    EXPECT_TRUE(s.lines.contains("X:TagEnd=" + offsetText(end)));
    EXPECT_TRUE(s.lines.contains("X:FrameStart=" + offsetText(end + 1000)));
    EXPECT_TRUE(s.lines.contains("X:Gap=1000"));
}

TEST(MpegStreamInfo, RepeatedFirstByteMovesTheFrameStart)
{
    const Scanned s = scan(Tag + bytes({0xFF, 0xFF, 0xFF}) + mpegFrame());
    EXPECT_EQ(s.info.framePosition, quint32(Tag.size() + 3));
    EXPECT_TRUE(s.lines.contains("X:Gap=3"));
}

TEST(MpegStreamInfo, XingHeader)
{
    Scanned s = scan(Tag + mpegFrame(0xFB, 0x90, 0x44, xing(1000)));
    EXPECT_TRUE(s.info.xing.present);
    EXPECT_TRUE(s.lines.contains("Framecount=1000"));
    EXPECT_TRUE(s.lines.contains("Duration=26122"));

    // Mono MPEG-1 has 17 bytes of side information.
    s = scan(Tag + mpegFrame(0xFB, 0x90, 0xC4, xing(10), 17));
    EXPECT_TRUE(s.info.xing.present);
    EXPECT_TRUE(s.lines.contains("Channel Mode=Mono"));
    // MPEG-2 Layer 3 at 22050 Hz: 576 samples per frame.
    s = scan(Tag + mpegFrame(0xF3, 0x80, 0x44, xing(100), 17));
    EXPECT_TRUE(s.lines.contains("Container=MPEG-2 Layer 3"));
    EXPECT_TRUE(s.lines.contains("Samplerate=22050 Hz"));
    EXPECT_TRUE(s.lines.contains("Duration=2612"));

    // "Info" is not counted.
    s = scan(Tag + mpegFrame(0xFB, 0x90, 0x44, QByteArray("Info") + bigEndian(1) + bigEndian(5)));
    EXPECT_FALSE(s.info.xing.present);
    EXPECT_FALSE(s.lines.contains("Framecount=5"));
}

TEST(MpegStreamInfo, NoSyncInTheWindow)
{
    Scanned s = scan(Tag + QByteArray(5000, '\0') + mpegFrame());
    EXPECT_EQ(s.info.framePosition, 0u);
    EXPECT_EQ(s.lines, (QStringList {"X:TagEnd=" + offsetText(Tag.size()), "X:Gap=> 1048576"}));
}

TEST(MpegStreamInfo, FreeFormat)
{
    // Without a tag: not valid, yet the Layer 3 lines are there with bitrate 0.
    Scanned s = scan(mpegFrame(0xFB, 0x00, 0x44));
    EXPECT_FALSE(s.info.valid);
    EXPECT_TRUE(s.lines.contains("Container=MPEG-1 Layer 3"));
    EXPECT_TRUE(s.lines.contains("Bitrate=0"));
    // Behind a tag only the two X: lines.
    s = scan(Tag + mpegFrame(0xFB, 0x00, 0x44));
    EXPECT_EQ(s.lines.size(), 2);
    EXPECT_TRUE(s.lines.contains("X:Gap=> 1048576"));
}

TEST(MpegStreamInfo, OtherLayersAndFlags)
{
    EXPECT_TRUE(scan(Tag + mpegFrame(0xFD, 0x90, 0x44)).lines.isEmpty()); // Layer 2
    EXPECT_TRUE(scan(mpegFrame(0xFF, 0x90, 0x44)).lines.isEmpty()); // 0xFF 0xFF: no sync at all
    const Scanned unsync = scan(tag(3, frame("TIT2", QByteArray("\x00T", 2)), 0, 0x80) + mpegFrame(0xFB, 0x90, 0x45));
    EXPECT_TRUE(unsync.lines.contains("Unsynchronisation=+++"));
    EXPECT_TRUE(unsync.lines.contains("Emphasis=50/15 ms"));
    // The scan starts after an ID3v2.4 footer.
    const Scanned footer = scan(tag(4, frame("TIT2", QByteArray("\x00T", 2), 4), 0, 0x10) + QByteArray("3DI", 3)
        + QByteArray(7, '\0') + mpegFrame());
    EXPECT_EQ(footer.info.framePosition, footer.info.tagEnd);
    EXPECT_FALSE(footer.lines.contains("X:Gap=10"));
}

TEST(MpegStreamInfo, ScanReadsOnlyAFewKilobytes)
{
    QByteArray file = Tag + mpegFrame() + QByteArray(2 * 1024 * 1024, '\x55');
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(Tag.size());
    const TMpegStreamInfo info = MpegStream::Scan(buffer);
    EXPECT_TRUE(info.valid);
    EXPECT_LT(buffer.pos() - Tag.size(), 8 * 1024);
}

} // namespace
