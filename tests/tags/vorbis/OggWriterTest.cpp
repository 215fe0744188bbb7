/*
 * Builds small Ogg Vorbis and Ogg Opus files in memory, saves changed tags into them and checks
 * the result with the page walker script. The walker must show pages numbered from 0, valid
 * checksums, and audio packets and granules left as they were. Streams the writer cannot handle in
 * full must be refused and left byte for byte. Further tests cover a save into a QBuffer, the
 * stream lines read from an Opus header, and the WriteTest fixture's failure cases: a file size
 * limit, a folder without write permission and kills during a rewrite.
 */
#include "VorbisBuilders.h"
#include "common/TestSupport.h"
#include "common/WriteFailureSupport.h"
#include "platform/NameValueList.h"
#include "tags/id3v2/MutagenOracle.h"
#include "tags/vorbis/TagVorbis.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace VorbisBuilders;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Audio packets of different sizes, some of them crossing pages.
QList<QList<QByteArray>> audioPages(int pages)
{
    // Page i holds two packets: 100+i bytes of a lower-case letter and 700+13i bytes of an
    // upper-case one. Page 2, for example, holds 102 'c' and 726 'C'. The letters repeat every 26
    // pages.
    QList<QList<QByteArray>> result;
    for (int i = 0; i < pages; ++i)
        result.append({QByteArray(100 + i, char('a' + i % 26)), QByteArray(700 + 13 * i, char('A' + i % 26))});
    return result;
}

// The identification packet sits alone on the first page, and the comment and setup packets share
// the second. maxSegments is passed on to oggStream.
QByteArray vorbisFile(const QList<QByteArray> &comments, int pages = 6, int maxSegments = 255)
{
    return oggStream(QList<QList<QByteArray>> {{identificationPacket(2, 44100, 128000)},
                         {commentPacket("vorbis vendor", comments), setupPacket()}}
            + audioPages(pages),
        maxSegments);
}

// OpusHead and OpusTags each fill one page; `after` is passed to opusTags as bytes that follow the
// comments inside the packet.
QByteArray opusFile(const QList<QByteArray> &comments, const QByteArray &after = {}, int pages = 6)
{
    return oggStream(
        QList<QList<QByteArray>> {{opusHead(2, 312, 44100, -768)}, {opusTags(comments, after)}} + audioPages(pages));
}

// The independent page walker's view of `path`.
QJsonObject walk(const QString &path)
{
    // QList::value gives an empty object when the script produced no entry, which callers treat as
    // python3 being absent.
    const auto dump = MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/ogg_walk.py"), {path});
    return dump.entries.value(0);
}

// Every page after the headers counts here, because these files hold a single stream.
QJsonArray granulesAfterHeaders(const QJsonObject &walk)
{
    QJsonArray granules;
    const QJsonArray pages = walk[u"pages"].toArray();
    for (qsizetype i = walk[u"headerPages"].toInt(); i < pages.size(); ++i)
        granules.append(pages[i][3]);
    return granules;
}

// Page numbers follow on from 0 and every checksum holds.
void expectWellFormed(const QJsonObject &walk, const std::string &what)
{
    const QJsonArray pages = walk[u"pages"].toArray();
    ASSERT_FALSE(pages.isEmpty()) << what;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i][1].toInteger(), i) << what << " page " << i;
        EXPECT_TRUE(pages[i][4].toBool()) << what << " page " << i;
    }
}

class OggWrite : public WriteFailureSupport::WriteTest
{
protected:
    OggWrite()
        : WriteTest("song.ogg")
    { }
};

TEST_F(OggWrite, GrowingAndShrinkingCommentsRenumberTheLaterPagesOnly)
{
    // A picture value with zero and 0xFF bytes and a value that is not UTF-8 must survive as raw
    // bytes. The shrink step checks this by comparing the whole comment packet with the original.
    const QByteArray picture = "METADATA_BLOCK_PICTURE=" + QByteArray("\x00\x00\x00\x03\xFF\x00", 6);
    const QList<QByteArray> comments = {"title=Old", "X=\xFF\xFE not UTF-8", picture};
    // These bytes after the Opus comments must still end the comment packet after each save.
    const QByteArray binaryTail("\x00\x01\xFFtail", 7);
    const struct
    {
        const char *name;
        QByteArray file;
        // Vorbis has comment and setup packets after the first page, Opus only OpusTags; the count
        // picks the expected end of the comment packet.
        int headerPacketsAfterFirst;
    } cases[] = {{"song.ogg", vorbisFile(comments), 2}, {"song.opus", opusFile(comments, binaryTail), 1}};
    for (const auto &c : cases) {
        const QString path = put(c.file, c.name);
        const QJsonObject before = walk(path);
        if (before.isEmpty())
            GTEST_SKIP() << "python3 is not there to walk the pages";
        const QString big(70000, u'b'); // more than one page of 255 segments

        TTagVorbis tag;
        ASSERT_TRUE(tag.LoadFromFile(path)) << c.name;
        // 70000 UTF-8 bytes exceed the 255 × 255 = 65025 bytes one page can carry, so the header
        // gains exactly one page.
        tag.UpdateStringTag("COMMENT", big);
        ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
        EXPECT_FALSE(tag.Changed());
        const QJsonObject grown = walk(path);
        expectWellFormed(grown, c.name);
        EXPECT_EQ(grown[u"headerPages"].toInt(), before[u"headerPages"].toInt() + 1) << c.name;
        EXPECT_EQ(grown[u"audio"], before[u"audio"]) << c.name;
        EXPECT_EQ(granulesAfterHeaders(grown), granulesAfterHeaders(before)) << c.name;
        // The page on which no packet ends says so; the next one continues the packet.
        const QJsonArray pages = grown[u"pages"].toArray();
        // Page 1 holds the start of the comment packet, which does not end there, so its granule
        // is -1. Page 2 sets the continuation flag (bit 0 of field 2) and carries granule 0.
        EXPECT_EQ(pages[1][3].toInteger(), -1) << c.name;
        EXPECT_EQ(pages[2][2].toInt() & 1, 1) << c.name;
        EXPECT_EQ(pages[2][3].toInteger(), 0) << c.name;
        if (c.headerPacketsAfterFirst == 1)
            EXPECT_TRUE(grown[u"comment"].toString().endsWith(QString::fromLatin1(binaryTail.toHex()))) << c.name;
        else
            EXPECT_TRUE(grown[u"comment"].toString().endsWith(u"01")) << c.name; // the framing bit

        TTagVorbis reread;
        ASSERT_TRUE(reread.LoadFromFile(path));
        EXPECT_EQ(reread.GetTitle(), "Old");
        EXPECT_EQ(NameValueList::value(reread.StringTags(), u"COMMENT"), big);
        // Emptying COMMENT removes the field, so the file must return to its earlier page count
        // and the exact comment packet it had.
        reread.UpdateStringTag("COMMENT", "");
        ASSERT_TRUE(reread.SaveToFile(path)) << reread.LastError().toStdString();
        const QJsonObject shrunk = walk(path);
        expectWellFormed(shrunk, c.name);
        EXPECT_EQ(shrunk[u"comment"], before[u"comment"]) << c.name << ": the comment packet as it was";
        EXPECT_EQ(shrunk[u"pages"].toArray().size(), before[u"pages"].toArray().size()) << c.name;
        EXPECT_EQ(shrunk[u"audio"], before[u"audio"]) << c.name;
        EXPECT_EQ(granulesAfterHeaders(shrunk), granulesAfterHeaders(before)) << c.name;
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(OggWrite, StreamsNotUnderstoodInFullAreLeftAlone)
{
    const QByteArray vorbis = vorbisFile({"TITLE=t"});
    const QByteArray opus = opusFile({"TITLE=t"});
    QByteArray badHeaderChecksum = vorbis;
    // indexOf("OggS", 4) finds the second page. A byte 30 bytes into it lies past the 27-byte page
    // header, so the stored checksum no longer matches.
    badHeaderChecksum[vorbis.indexOf("OggS", 4) + 30] = 'X';
    QByteArray badAudioChecksum = vorbis;
    // Three bytes before the end lie inside the last audio page, so only that page's checksum
    // breaks.
    badAudioChecksum[vorbis.size() - 3] = 'X';
    // The first case puts the first page of this short second stream, cut at its next "OggS", in
    // front of the Vorbis file.
    const QByteArray otherStream = oggStream({{identificationPacket(1, 8000, 1)}, {commentPacket("", {})}}, 255, 99);
    const QByteArray headerPage = oggStream({{identificationPacket(2, 44100, 1)}});
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"more than one logical stream", otherStream.left(otherStream.indexOf("OggS", 4)) + vorbis},
        {"more than one logical stream", vorbis + otherStream},
        {"more than one logical stream", vorbis + vorbis},
        {"bad checksum", badHeaderChecksum},
        {"ends early", vorbis.chopped(10)},
        {"holds no Ogg page", vorbis + "junk"},
        {"does not parse", oggStream({{opusHead(2, 0, 48000, 0)}, {"OpusTags" + le32(5) + "v"}})},
        {"does not parse",
            oggStream({{identificationPacket(2, 44100, 1)}, {"\x03vorbiX" + commentBlock("", {}), setupPacket()}})},
        {"neither Vorbis nor Opus", oggStream({{"\x80theora" + QByteArray(40, 't')}, {"\x81theora"}})},
        {"audio begins on the page", oggStream({{opusHead(2, 0, 48000, 0)}, {opusTags({}), "audio"}})},
        {"identification packet does not fill its page",
            oggStream({{opusHead(2, 0, 48000, 0), opusTags({})}, {"audio"}})},
        {"header packets are incomplete", headerPage},
    };
    // Each case must fail, give its reason and "left as it is" in the error, leave the bytes alone
    // and keep the tag marked changed, so the edit is not lost.
    for (const auto &[reason, original] : cases) {
        const QString path = put(original, "song.ogg");
        TTagVorbis tag;
        tag.LoadFromFile(path);
        tag.SetTitle("changed");
        EXPECT_FALSE(tag.SaveToFile(path)) << reason;
        EXPECT_TRUE(tag.LastError().contains(QLatin1StringView(reason))) << tag.LastError().toStdString();
        EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
        EXPECT_EQ(readFile(path), original) << reason;
        EXPECT_TRUE(tag.Changed()) << reason;
    }

    // A damaged audio page is copied as it is while its number stays, but never given a new checksum.
    const QString path = put(badAudioChecksum, "song.ogg");
    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle("same page count");
    // This short title still fits the existing header pages, so audio pages keep their numbers and
    // the damaged page is copied unchanged.
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
    // The third "OggS" starts the first audio page, since the headers take two pages.
    const qsizetype audioStart = badAudioChecksum.indexOf("OggS", badAudioChecksum.indexOf("OggS", 4) + 4);
    EXPECT_TRUE(readFile(path).endsWith(badAudioChecksum.mid(audioStart)));
    // A 70000-character comment adds a header page. That would renumber the damaged audio page and
    // require a new checksum for it, so the save is refused.
    tag.UpdateStringTag("COMMENT", QString(70000, u'c'));
    EXPECT_FALSE(tag.SaveToFile(path));
    EXPECT_TRUE(tag.LastError().contains("bad checksum")) << tag.LastError().toStdString();
}

TEST(OggWriteStream, AStreamInMemoryIsRewrittenInItsBuffer)
{
    QByteArray bytes = opusFile({"TITLE=t"});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromStream(buffer));
    // 300 characters make OpusTags larger, and the rewrite happens inside the QBuffer's own byte
    // array, which the reread then reads.
    tag.SetTitle(QString(300, u'x'));
    ASSERT_TRUE(tag.SaveToStream(buffer)) << tag.LastError().toStdString();
    TTagVorbis reread;
    ASSERT_TRUE(reread.LoadFromStream(buffer));
    EXPECT_EQ(reread.GetTitle(), QString(300, u'x'));
}

TEST(OggOpusRead, StreamLinesComeFromOpusHeadAndTheLastGranulePosition)
{
    // The extra page holds one 3-byte packet, sets flag 0x04 (end of stream) and has granule 312 +
    // 48000 × 5 + 100. That is five seconds past the pre-skip plus 100 samples, so Length reads 5
    // seconds.
    QByteArray bytes = oggStream({{opusHead(6, 312, 44100, -768)}, {opusTags({"TITLE=Opus", "artist=A"})}})
        + oggPage(7, 2, QByteArray(1, char(3)), "abc", 0x04, 312 + 48000 * 5 + 100);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromStream(buffer));
    EXPECT_EQ(tag.FileFormat(), vffOpus);
    EXPECT_EQ(tag.Vendor(), "opus vendor");
    // The name "artist" comes back upper-cased as ARTIST.
    EXPECT_EQ(tag.StringTags(), QStringList({"TITLE=Opus", "ARTIST=A"}));
    QStringList lines;
    tag.AddStreamInformation(lines);
    // The gain of -768 is in 1/256 dB, so it reads as -3.00 dB. The 44100 Hz rate is the input
    // rate stored in OpusHead.
    EXPECT_EQ(lines,
        QStringList({"Container=Ogg Opus", "Channels=6", "Samplerate=44100 Hz", "Pre-skip=312 samples",
            "Output gain=-3.00 dB", "Length=5 seconds"}));
}

// A file whose growing save rewrites every audio page.
QByteArray bigFile(int pages)
{
    // Each audio packet is 60000 bytes. A 70000-character title adds a header page, so every audio
    // page gets a new number and checksum.
    QList<QList<QByteArray>> layout
        = {{identificationPacket(2, 44100, 128000)}, {commentPacket("v", {"TITLE=t"}), setupPacket()}};
    for (int i = 0; i < pages; ++i)
        layout.append({QByteArray(60000, char('a' + i % 26))});
    return oggStream(layout);
}

// Sets a title of `length` characters and saves; the error, empty when it was saved.
QString saveTitle(const QString &path, qsizetype length)
{
    TTagVorbis tag;
    tag.LoadFromFile(path);
    tag.SetTitle(QString(length, u'x'));
    // LastError is read only when SaveToFile failed; an empty string means the save went through.
    return tag.SaveToFile(path) ? QString() : tag.LastError();
}

TEST_F(OggWrite, FileSizeLimitLeavesTheOriginal)
{
    expectFileSizeLimitLeavesTheOriginal(bigFile(4), [](const QString &path) { return saveTitle(path, 70000); });
}

TEST_F(OggWrite, FolderWithoutWritePermission)
{
    expectFolderWithoutWritePermissionLeavesTheOriginal(
        bigFile(1), [](const QString &path) { return saveTitle(path, 1); });
}

TEST_F(OggWrite, KilledDuringARewrite)
{
    // 1000 packets of 60000 bytes make a file of about 60 MB, and the save rewrites every page of
    // it.
    const QByteArray original = bigFile(1000);
    QByteArray expected = original;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::ReadWrite);
        TTagVorbis finished;
        ASSERT_TRUE(finished.LoadFromStream(buffer));
        finished.SetTitle(QString(70000, u'x'));
        ASSERT_TRUE(finished.SaveToStream(buffer));
    }
    expectOldOrNewAfterKills(
        original, [](const QString &path) { return saveTitle(path, 70000).isEmpty(); },
        [&expected](const QByteArray &now) { return now == expected; });
}

} // namespace
