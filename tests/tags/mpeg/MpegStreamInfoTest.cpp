#include "../id3v2/ID3v2Builder.h"

#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "tags/TaggedFile.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/mpeg/MpegStreamInfo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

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

// MPEG-1 Layer 3, 128 kbit/s, 44100 Hz, joint stereo: 417 bytes a frame.
QByteArray frames(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += mpegFrame();
    return out;
}

QString offsetText(qint64 offset)
{
    return QString::number(offset, 16).toUpper().rightJustified(8, u'0') + QStringLiteral(" (%1)").arg(offset);
}

TEST(MpegStreamInfo, FrameDirectlyAfterTheTag)
{
    const Scanned s = scan(Tag + frames(3));
    EXPECT_TRUE(s.info.valid);
    // No frame count: the length at 128 kbit/s of the 3 x 417 bytes, 10008 bits = 78.19 ms.
    EXPECT_EQ(s.lines,
        (QStringList {"Container=MPEG-1 Layer 3", "Samplerate=44100 Hz", "Bitrate=128", "Channel Mode=Joint Stereo",
            "Duration=78"}));
}

TEST(MpegStreamInfo, GapBeforeTheFrame)
{
    const Scanned s = scan(Tag + QByteArray(1000, '\0') + frames(2));
    const quint32 end = quint32(Tag.size());
    EXPECT_EQ(s.info.framePosition, end + 1000);
    EXPECT_TRUE(s.lines.contains("X:TagEnd=" + offsetText(end)));
    EXPECT_TRUE(s.lines.contains("X:FrameStart=" + offsetText(end + 1000)));
    EXPECT_TRUE(s.lines.contains("X:Gap=1000"));
}

TEST(MpegStreamInfo, RepeatedFirstByteMovesTheFrameStart)
{
    const Scanned s = scan(Tag + bytes({0xFF, 0xFF, 0xFF}) + frames(2));
    EXPECT_EQ(s.info.framePosition, quint32(Tag.size() + 3));
    EXPECT_TRUE(s.lines.contains("X:Gap=3"));
}

// A sync is a frame only when the header of the next frame follows it where its length says, with
// the same version, layer and rate (or when the file ends there).
TEST(MpegStreamInfo, CandidatesAreConfirmedByTheNextFrame)
{
    const QByteArray realFrames = frames(2);
    const QByteArray otherRate = mpegFrame(0xFB, 0x94, 0x44); // 48000 Hz: not the same stream
    const QByteArray layer2 = mpegFrame(0xFD, 0x90, 0x44);
    struct Case
    {
        const char *name;
        QByteArray before; // in front of two real frames
    };
    const Case cases[] = {
        {"sync followed by junk", bytes({0xFF, 0xFB, 0x90, 0x44}) + QByteArray(500, '\x11')},
        {"frame followed by one of another rate", mpegFrame().left(417) + otherRate.left(4) + QByteArray(300, '\0')},
        {"frame followed by a Layer 2 header", mpegFrame() + layer2.left(4) + QByteArray(300, '\0')},
        {"bitrate index 15", bytes({0xFF, 0xFB, 0xF0, 0x44}) + QByteArray(100, '\0')},
        {"sample-rate index 3", bytes({0xFF, 0xFB, 0x9C, 0x44}) + QByteArray(100, '\0')},
        {"reserved version", bytes({0xFF, 0xEB, 0x90, 0x44}) + QByteArray(100, '\0')},
        {"reserved layer", bytes({0xFF, 0xF9, 0x90, 0x44}) + QByteArray(100, '\0')},
    };
    for (const Case &c : cases) {
        const Scanned s = scan(Tag + c.before + realFrames);
        EXPECT_TRUE(s.info.valid) << c.name;
        EXPECT_EQ(s.info.framePosition, quint32(Tag.size() + c.before.size())) << c.name;
    }
    // A frame the file ends with needs no successor, but one the end of the file cuts short is
    // none (a truncated header-only file), whether or not the place of a next header lies in it,
    // unless it carries a length header.
    EXPECT_TRUE(scan(Tag + mpegFrame()).info.valid);
    EXPECT_TRUE(scan(Tag + mpegFrame() + "xyz").info.valid);
    for (const int kept : {416, 300, 4})
        EXPECT_FALSE(scan(Tag + mpegFrame().left(kept)).info.valid) << kept << " of 417 bytes";
    const QByteArray withXing = mpegFrame(0xFB, 0x90, 0x44, xing(20));
    EXPECT_TRUE(scan(Tag + withXing.left(100)).info.valid);
    EXPECT_EQ(scan(Tag + withXing.left(100)).info.frameCount(), 20u);
    // A sync with nothing like a frame after it anywhere is no stream.
    const Scanned lone = scan(Tag + bytes({0xFF, 0xFB, 0x90, 0x44}) + QByteArray(2000, '\x11'));
    EXPECT_FALSE(lone.info.valid);
    EXPECT_EQ(lone.lines, (QStringList {"X:TagEnd=" + offsetText(Tag.size()), "X:Gap=> 1048576"}));
}

TEST(MpegStreamInfo, Mpeg25)
{
    struct Case
    {
        quint8 third;
        int frameLength; // 72 x bitrate / rate
        const char *rate;
        const char *duration; // 576 samples a frame
    };
    const Case cases[] = {
        {0x40, 208, "11025 Hz", "Duration=5224"}, // 100 frames x 576 / 11025
        {0x48, 288, "8000 Hz", "Duration=7200"},
    };
    for (const Case &c : cases) {
        const QByteArray first = mpegFrame(0xE3, c.third, 0xC4, xing(100), 9, c.frameLength);
        const Scanned s = scan(Tag + first + mpegFrame(0xE3, c.third, 0xC4, {}, 9, c.frameLength));
        EXPECT_TRUE(s.info.valid) << c.rate;
        EXPECT_TRUE(s.lines.contains("Container=MPEG-2.5 Layer 3")) << c.rate;
        EXPECT_TRUE(s.lines.contains(QStringLiteral("Samplerate=") + c.rate));
        EXPECT_TRUE(s.lines.contains("Bitrate=32")) << c.rate;
        EXPECT_TRUE(s.lines.contains("Channel Mode=Mono")) << c.rate;
        EXPECT_TRUE(s.lines.contains("Framecount=100")) << c.rate;
        EXPECT_TRUE(s.lines.contains(c.duration)) << c.rate;
    }
}

QByteArray vbri(quint32 byteCount, quint32 frameCount, quint16 quality, quint16 version = 1)
{
    return QByteArray("VBRI") + bytes({version >> 8, version & 0xFF, 0, 0, quality >> 8, quality & 0xFF})
        + bigEndian(byteCount) + bigEndian(frameCount) + QByteArray(8, '\0');
}

TEST(MpegStreamInfo, LengthHeaders)
{
    struct Case
    {
        const char *name;
        QByteArray first; // the first of two frames
        QStringList expected; // lines besides the four of the frame header
    };
    const QByteArray info = QByteArray("Info") + bigEndian(0x0B) + bigEndian(5) + bigEndian(2085) + bigEndian(57);
    const Case cases[] = {
        {"Xing", mpegFrame(0xFB, 0x90, 0x44, xing(1000)), {"Framecount=1000", "Duration=26122"}},
        // Mono MPEG-1 has 17 bytes of side information.
        {"Xing, mono", mpegFrame(0xFB, 0x90, 0xC4, xing(10), 17), {"Framecount=10", "Duration=261"}},
        {"Info", mpegFrame(0xFB, 0x90, 0x44, info), {"Framecount=5", "Duration=131", "Bytecount=2085", "Quality=57"}},
        {"VBRI", mpegFrame(0xFB, 0x90, 0x44, vbri(400000, 7000, 75)),
            {"Framecount=7000", "Duration=182857", "Bytecount=400000", "Quality=75"}},
        // No other VBRI version is known: the length is the constant-bitrate one, 834 bytes at 128 kbit/s.
        {"VBRI version 2", mpegFrame(0xFB, 0x90, 0x44, vbri(400000, 7000, 75, 2)), {"Duration=52"}},
        // Without the frame-count flag the same.
        {"Xing without frame count", mpegFrame(0xFB, 0x90, 0x44, QByteArray("Xing") + bigEndian(0x02) + bigEndian(9)),
            {"Duration=52", "Bytecount=9"}},
    };
    for (const Case &c : cases) {
        const Scanned s = scan(Tag + c.first + mpegFrame());
        EXPECT_EQ(s.lines.mid(4), c.expected) << c.name;
    }

    // MPEG-2 Layer 3 at 22050 Hz: 576 samples and 208 bytes a frame at 64 kbit/s.
    const Scanned mpeg2
        = scan(Tag + mpegFrame(0xF3, 0x80, 0x44, xing(100), 17, 208) + mpegFrame(0xF3, 0x80, 0x44, {}, 17, 208));
    EXPECT_TRUE(mpeg2.lines.contains("Container=MPEG-2 Layer 3"));
    EXPECT_TRUE(mpeg2.lines.contains("Samplerate=22050 Hz"));
    EXPECT_TRUE(mpeg2.lines.contains("Duration=2612"));
}

// Only a frame count gives a length worth storing in TLEN: a stream without one may still vary its
// bitrate.
TEST(MpegStreamInfo, TrackLengthComesOnlyFromAFrameCount)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray first;
        QString tlen;
    };
    const Case cases[] = {
        {"Xing", mpegFrame(0xFB, 0x90, 0x44, xing(1000)), "26122"},
        {"VBRI", mpegFrame(0xFB, 0x90, 0x44, vbri(400000, 7000, 75)), "182857"},
        {"no header", mpegFrame(), ""},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mp3");
        TestSupport::writeFile(path, Tag + c.first + mpegFrame());
        TTaggedFile file;
        file.LoadFromFile(path);
        file.AutoAddTrackLength();
        EXPECT_EQ(NameValueList::value(file.TagID3v2().StringTags(), u"TLEN"), c.tlen) << c.name;
    }
}

TEST(MpegStreamInfo, FurtherID3v2TagsAreSkipped)
{
    const QByteArray second = tag(3,
        frame("TPE1",
            QByteArray("\x00"
                       "A",
                2)),
        30);
    const QByteArray large = tag(4,
        frame("TALB",
            QByteArray("\x00"
                       "B",
                2),
            4),
        20000);
    // An ID3v2.4 tag with a footer ("3DI") after it.
    const QByteArray withFooter = tag(4,
                                      frame("TIT2",
                                          QByteArray("\x00"
                                                     "C",
                                              2),
                                          4),
                                      0, 0x10)
        + "3DI" + bytes({4, 0, 0x10, 0, 0, 0, 11});
    struct Case
    {
        const char *name;
        QByteArray tags;
    };
    const Case cases[] = {
        {"one", second},
        {"three", second + second + second},
        {"one larger than what the scan reads at once", large},
        {"one with a footer", withFooter},
        {"one with a footer, then a large one", withFooter + large},
    };
    for (const Case &c : cases) {
        const Scanned s = scan(Tag + c.tags + frames(2));
        EXPECT_TRUE(s.info.valid) << c.name;
        EXPECT_EQ(s.info.tagEnd, quint32(Tag.size())) << c.name;
        EXPECT_EQ(s.info.framePosition, quint32(Tag.size() + c.tags.size())) << c.name;
        EXPECT_TRUE(s.lines.contains(QStringLiteral("X:Gap=%1").arg(c.tags.size()))) << c.name;
    }
    // A file without a tag in front can carry one too.
    EXPECT_EQ(scan(second + frames(2)).info.framePosition, quint32(second.size()));
    // "ID3" with a size that is not sync-safe is no tag: nothing is skipped, the sync search goes on.
    const QByteArray notATag = QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 0x80, 0});
    EXPECT_EQ(scan(Tag + notATag + frames(2)).info.framePosition, quint32(Tag.size() + notATag.size()));
    // A tag that claims to reach past the end of the file leaves no audio to scan.
    const QByteArray endless = QByteArray("ID3") + bytes({3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F});
    const Scanned past = scan(Tag + endless + frames(2));
    EXPECT_FALSE(past.info.valid);
    EXPECT_EQ(past.lines, (QStringList {"X:TagEnd=" + offsetText(Tag.size()), "X:Gap=> 1048576"}));
}

// A tag the reader refuses still tells by its header where it ends: the audio behind it is found.
TEST(MpegStreamInfo, AudioBehindATagThatIsNotRead)
{
    const QByteArray text = QByteArray("\x00T", 2);
    struct Case
    {
        const char *name;
        QByteArray tag;
        qint64 extent; // where the header says the tag ends; -1: nowhere that can be believed
    };
    // ID3v2.2 compression was never defined: such a tag is not read.
    const QByteArray v22 = QByteArray("ID3\x02\x00\x40", 6) + syncSafe(8) + "TT2" + bytes({0, 0, 2}) + text;
    const QByteArray v24UnknownFlag = tag(4, frame("TIT2", text, 4), 0, 0x08);
    // An ID3v2.4 tag with an unknown flag and a footer: the footer is part of the tag.
    const QByteArray v24Footer = tag(4, frame("TIT2", text, 4), 0, 0x18) + "3DI" + bytes({4, 0, 0x18, 0, 0, 0, 12});
    QByteArray revision = Tag;
    revision[4] = 1;
    QByteArray v25 = Tag;
    v25[3] = 5;
    // Of a version it does not know, the reader believes a size only as far as it can check it.
    QByteArray endless = v22;
    endless[3] = 5;
    endless.replace(6, 4, syncSafe(100000));
    QByteArray notSyncSafe = v22;
    notSyncSafe[3] = 5;
    notSyncSafe[9] = char(0x88);
    const Case cases[] = {
        {"compressed ID3v2.2", v22, v22.size()},
        {"ID3v2.4 with an unknown flag", v24UnknownFlag, v24UnknownFlag.size()},
        {"ID3v2.4 with an unknown flag and a footer", v24Footer, v24Footer.size()},
        {"ID3v2.3 of revision 1", revision, revision.size()},
        {"ID3v2.5", v25, v25.size()},
        {"ID3v2.5 claiming more than the file holds", endless, -1},
        {"ID3v2.5 with a size that is not sync-safe", notSyncSafe, -1},
    };
    for (const Case &c : cases) {
        const QByteArray file = c.tag + frames(2);
        QByteArray copy = file;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TTagID3v2 tag;
        EXPECT_FALSE(tag.LoadFromStream(buffer)) << c.name;
        EXPECT_FALSE(tag.ReadRefusal().isEmpty()) << c.name;
        const TMpegStreamInfo &info = tag.StreamInfo();
        EXPECT_EQ(info.valid, c.extent >= 0) << c.name;
        if (c.extent >= 0) {
            EXPECT_EQ(qint64(info.tagEnd), c.extent) << c.name;
            EXPECT_EQ(qint64(info.framePosition), c.extent) << c.name;
        }
    }
}

TEST(MpegStreamInfo, NoSyncInTheWindow)
{
    Scanned s = scan(Tag + QByteArray(5000, '\0') + frames(2));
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
    EXPECT_FALSE(s.lines.join(u'|').contains("Duration"));
    // Behind a tag only the two X: lines.
    s = scan(Tag + mpegFrame(0xFB, 0x00, 0x44));
    EXPECT_EQ(s.lines.size(), 2);
    EXPECT_TRUE(s.lines.contains("X:Gap=> 1048576"));
    // A frame found later wins over a free-format header.
    s = scan(Tag + mpegFrame(0xFB, 0x00, 0x44, {}, 32, 100) + frames(2));
    EXPECT_TRUE(s.info.valid);
    EXPECT_EQ(s.info.framePosition, quint32(Tag.size() + 100));
}

TEST(MpegStreamInfo, OtherLayersAndFlags)
{
    // Layer 2 at 160 kbit/s: 522 bytes a frame.
    EXPECT_TRUE(scan(Tag + mpegFrame(0xFD, 0x90, 0x44, {}, 32, 522)).lines.isEmpty());
    // 0xFF 0xFF 0x90 is a Layer 1 header; its 312-byte frame is not followed by another one.
    EXPECT_TRUE(scan(mpegFrame(0xFF, 0x90, 0x44)).lines.isEmpty());
    const Scanned unsync = scan(tag(3, frame("TIT2", QByteArray("\x00T", 2)), 0, 0x80) + mpegFrame(0xFB, 0x90, 0x45));
    EXPECT_TRUE(unsync.lines.contains("Unsynchronisation=+++"));
    EXPECT_TRUE(unsync.lines.contains("Emphasis=50/15 ms"));
    // The scan starts after an ID3v2.4 footer.
    const Scanned footer = scan(tag(4, frame("TIT2", QByteArray("\x00T", 2), 4), 0, 0x10) + QByteArray("3DI", 3)
        + QByteArray(7, '\0') + frames(2));
    EXPECT_EQ(footer.info.framePosition, footer.info.tagEnd);
    EXPECT_FALSE(footer.lines.contains("X:Gap=10"));
}

// A buffer that counts the reads that reach it.
class CountingBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;
    int reads = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        ++reads;
        return QBuffer::readData(data, maxSize);
    }
};

TEST(MpegStreamInfo, ScanReadsOnceForATypicalFile)
{
    const QByteArray moreAudio = frames(2) + QByteArray(2 * 1024 * 1024, '\x55');
    struct Case
    {
        const char *name;
        QByteArray before; // between the tag and the first frame
        QByteArray audio;
        int reads;
    };
    const Case cases[] = {
        {"frame at the tag end", {}, moreAudio, 1},
        {"frame after a short gap", QByteArray(1000, '\0'), moreAudio, 1},
        {"frame after a short further tag",
            tag(3,
                frame("TPE1",
                    QByteArray("\x00"
                               "A",
                        2)),
                30),
            moreAudio, 1},
        // Where a Xing header would end lies beyond the end of the file: nothing more to read.
        {"file cut within its first frame", {}, mpegFrame(0xFB, 0x90, 0x44, xing(20)).left(100), 1},
        // The next frame's header lies beyond the bytes read in one go: 4 more bytes are read.
        {"frame near the end of the search", QByteArray(3900, '\0'), moreAudio, 2},
        // The search starts again behind the tag.
        {"frame after a long further tag",
            tag(3,
                frame("TPE1",
                    QByteArray("\x00"
                               "A",
                        2)),
                9000),
            moreAudio, 2},
    };
    for (const Case &c : cases) {
        QByteArray file = Tag + c.before + c.audio;
        CountingBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        buffer.seek(Tag.size());
        const TMpegStreamInfo info = MpegStream::Scan(buffer);
        EXPECT_TRUE(info.valid) << c.name;
        EXPECT_EQ(info.framePosition, quint32(Tag.size() + c.before.size())) << c.name;
        EXPECT_EQ(buffer.reads, c.reads) << c.name;
    }
}

} // namespace
