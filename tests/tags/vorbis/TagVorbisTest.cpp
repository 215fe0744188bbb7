/*
 * Tests reading and editing with TTagVorbis on files built in memory by VorbisBuilders and read
 * through a read-only QBuffer. The reading tests cover Vorbis headers reassembled across pages,
 * following only the first logical stream, and native FLAC blocks walked by their declared lengths
 * behind ID3v2 tags. They also cover pictures from PICTURE blocks and METADATA_BLOCK_PICTURE
 * comments, and damaged lengths giving no tag. Further tests cover setters that compare with read
 * values, change history, genre and track rules, UpdateStringTag return values, and MessageHooks
 * defaults and scoped hooks.
 */
#include "tags/vorbis/TagVorbis.h"
#include "VorbisBuilders.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MessageHooks.h"
#include "platform/NameValueList.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <functional>

#include <gtest/gtest.h>

using namespace VorbisBuilders;

namespace {

// bytes is taken by value, so the buffer wraps a local copy and the caller's array is never
// touched.
bool load(TTagVorbis &tag, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return tag.LoadFromStream(buffer);
}

QStringList streamLines(const TTagVorbis &tag)
{
    QStringList lines;
    tag.AddStreamInformation(lines);
    return lines;
}

// The list holds repeated names in differing case, an empty value, a comment without '=' and one
// with an empty name, so every merge rule is exercised.
const QList<QByteArray> SongComments = {"TITLE=Fünf", "artist=A", "ALBUM=Disc", "ARTIST=B", "DATE=2004",
    "TRACKNUMBER=3/12", "GENRE=Rock", "COMMENT=", "NOEQUALSIGN", "=nameless", "Comment=kept"};

// maxSegments is passed on to oggStream; 255 is the most lacing values a page can hold.
QByteArray oggSong(int maxSegments = 255)
{
    // The comment and setup headers share the second page, as encoders write them.
    return oggStream(
        {{identificationPacket(2, 44100, 128000)},
            {commentPacket("Xiph.Org libVorbis I 20050304", SongComments), setupPacket()}, {QByteArray(100, 'a')}},
        maxSegments);
}

// Tracing the rules: artist=A puts ARTIST second and ARTIST=B later replaces its value. COMMENT=
// removes nothing, since no COMMENT exists yet, so Comment=kept adds COMMENT last.
void expectSongComments(const TTagVorbis &tag)
{
    EXPECT_TRUE(tag.TagExists());
    EXPECT_FALSE(tag.Changed());
    // Names upper-cased; a repeated name keeps its first place and its last value; an empty value
    // removes the field; comments without a name are not fields.
    EXPECT_EQ(tag.StringTags(),
        QStringList(
            {"TITLE=Fünf", "ARTIST=B", "ALBUM=Disc", "DATE=2004", "TRACKNUMBER=3/12", "GENRE=Rock", "COMMENT=kept"}));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Fünf"));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("B"));
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Disc"));
    EXPECT_EQ(tag.GetYear(), 2004u);
    EXPECT_EQ(tag.GetTrackNo(), 3u);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("3/12"));
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Rock"));
    EXPECT_EQ(tag.GetComment(), QString()); // not mapped
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("Vorbis"));
}

TEST(TagVorbisTest, ReadsOggVorbisWithCommentAndSetupOnOnePage)
{
    TTagVorbis tag;
    ASSERT_TRUE(load(tag, oggSong()));
    expectSongComments(tag);
    // vffOgg is the format for the Ogg container with Vorbis; an Opus stream reports vffOpus
    // instead.
    EXPECT_EQ(tag.FileFormat(), vffOgg);
    EXPECT_EQ(tag.Vendor(), QStringLiteral("Xiph.Org libVorbis I 20050304"));
    EXPECT_EQ(tag.VorbisIdentification().Channels, 2);
    EXPECT_EQ(tag.VorbisIdentification().SampleRate, 44100u);
    EXPECT_EQ(tag.VorbisIdentification().BitrateNominal, 128000);
    EXPECT_EQ(streamLines(tag),
        QStringList({"Container=Ogg container", "Channels=2", "Samplerate=44100 Hz", "Bitrate (nominal)=128000"}));
}

// A comment packet with embedded cover art runs over many pages; so may the identification packet.
TEST(TagVorbisTest, ReassemblesPacketsThatContinueOnFollowingPages)
{
    // At 20 lacing values a page, a page carries at most 20 × 255 = 5100 bytes. The 70000-byte
    // picture comment therefore needs at least 14 pages, which the "OggS" count checks.
    const QByteArray cover = "METADATA_BLOCK_PICTURE=" + QByteArray(70000, 'p');
    const QByteArray title = "TITLE=After the picture";
    const QByteArray file = oggStream(
        {{identificationPacket(1, 22050, 64000, 600)}, {commentPacket("v", {cover, title}), setupPacket()}}, 20);
    ASSERT_GE(file.count("OggS"), 14);
    TTagVorbis tag;
    ASSERT_TRUE(load(tag, file));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("After the picture"));
    EXPECT_EQ(tag.StringTags().size(), 2);
    EXPECT_EQ(tag.VorbisIdentification().SampleRate, 22050u);

    // Each packet ending exactly on a page boundary (a final lacing value 0 on the next page).
    const QByteArray exact
        = oggStream({{identificationPacket(1, 8000, 1, 255 - 30)}, {commentPacket("v", {title})}}, 1);
    // The same tag object is reloaded. A sample rate of 8000 shows the first file's values were
    // replaced.
    ASSERT_TRUE(load(tag, exact));
    EXPECT_EQ(tag.VorbisIdentification().SampleRate, 8000u);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("After the picture"));
}

TEST(TagVorbisTest, FollowsOnlyTheFirstLogicalStream)
{
    // A page of another stream between the identification and the comment header.
    const QByteArray other = oggPage(99, 0, QByteArray(1, char(20)), QByteArray(20, 'o'));
    const QByteArray first = oggStream({{identificationPacket(2, 48000, 1)}}, 255, 5);
    const QByteArray second
        = oggPage(5, 1, QByteArray(1, char(commentPacket("v", {"TITLE=T"}).size())), commentPacket("v", {"TITLE=T"}));
    TTagVorbis tag;
    ASSERT_TRUE(load(tag, first + other + second));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("T"));
    // A file whose first stream is not Vorbis is not read, whatever follows.
    ASSERT_FALSE(load(tag, other + first + second));
    EXPECT_EQ(tag.FileFormat(), vffOgg);
}

TEST(TagVorbisTest, OtherOggCodecsAreNotVorbis)
{
    // The Speex header is 14 text bytes padded to 80. "\x01vorb" is a Vorbis signature cut short.
    // Neither counts as Vorbis.
    const QByteArray speexHeader = QByteArray("Speex   1.2rc1") + QByteArray(66, '\0');
    for (const QByteArray &head : {speexHeader, QByteArray("\x01vorb", 5)}) {
        TTagVorbis tag;
        EXPECT_FALSE(load(tag, oggStream({{head}, {commentPacket("v", {"TITLE=x"})}})));
        EXPECT_FALSE(tag.TagExists());
        EXPECT_EQ(tag.FileFormat(), vffOgg);
    }
    TTagVorbis tag;
    // A setup packet where the comment packet belongs gives no tag.
    EXPECT_FALSE(load(tag, oggStream({{identificationPacket(2, 1, 1)}, {setupPacket()}})));
    EXPECT_FALSE(load(tag, QByteArray("ID3\x03\0\0\0\0\0\0", 10) + oggSong())); // ID3v2 only before FLAC
    // A failure of this kind leaves the format unknown, unlike the Ogg failures above, which
    // report vffOgg.
    EXPECT_EQ(tag.FileFormat(), vffUnknown);
}

TEST(TagVorbisTest, EmptyCommentBlockIsATag)
{
    TTagVorbis tag;
    // An empty vendor and no comments still make a tag.
    ASSERT_TRUE(load(tag, oggStream({{identificationPacket(2, 44100, 1)}, {commentPacket("", {})}})));
    EXPECT_TRUE(tag.TagExists());
    EXPECT_TRUE(tag.StringTags().isEmpty());
    EXPECT_TRUE(tag.Vendor().isEmpty());
    // A short identification packet is skipped, the comments are still read.
    ASSERT_TRUE(load(tag, oggStream({{QByteArray("\x01vorbis", 7) + "short"}, {commentPacket("", {"A=b"})}})));
    EXPECT_EQ(tag.VorbisIdentification().SampleRate, 0u);
    EXPECT_EQ(tag.StringTags(), QStringList({"A=b"}));
}

TEST(TagVorbisTest, MalformedLengthsGiveNoTag)
{
    const QByteArray ident = identificationPacket(2, 44100, 1);
    // Each case puts a raw body after the "\x03vorbis" signature, so only the length fields differ
    // between cases.
    auto withComment = [&](const QByteArray &commentBody) {
        return oggStream({{ident}, {QByteArray("\x03vorbis", 7) + commentBody}});
    };
    // The vendor length 0xFFFFFFF0 points far past the packet. A count of 0x7FFFFFFF cannot fit
    // the few bytes left. A count of 2 with one comment runs out early. A zero vendor length with
    // nothing after it leaves no count. In the lacing case, "OggS" plus 22 zeros brings the reader
    // to byte 26, the segment count of 200, but only two lacing values follow.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"vendor length past the packet", withComment(le32(0xFFFFFFF0u) + "v")},
        {"count larger than the packet", withComment(le32(1) + "v" + le32(0x7FFFFFFF) + le32(1) + "a")},
        {"comment length past the packet", withComment(le32(1) + "v" + le32(1) + le32(1000) + "A=b")},
        {"comment block cut short", withComment(le32(1) + "v" + le32(2) + le32(3) + "A=b")},
        {"no count", withComment(le32(0))},
        {"lacing table past the end", QByteArray("OggS") + QByteArray(22, '\0') + char(200) + "\x1e\x1e"},
        {"page body past the end", oggStream({{ident}}).chopped(5)},
        {"comment page missing", oggStream({{ident}})},
        {"comment packet never ends", oggStream({{ident}, {QByteArray(600, 'x')}}, 255).chopped(600 - 510)},
        {"page header cut", oggSong().left(40)},
    };
    // A new tag object per case keeps TagExists from carrying over from an earlier case.
    for (const auto &[name, bytes] : cases) {
        TTagVorbis tag;
        EXPECT_FALSE(load(tag, bytes)) << name;
        EXPECT_FALSE(tag.TagExists()) << name;
    }
}

QByteArray flacFile(const QList<QByteArray> &comments, quint64 samples = 441000)
{
    // Types 0, 3, 4 and 1 are the FLAC STREAMINFO, SEEKTABLE, VORBIS_COMMENT and PADDING blocks;
    // the padding block is marked last. "\xFF\xF8" begins the frames.
    return "fLaC" + flacBlock(0, streamInfo(samples)) + flacBlock(3, QByteArray(36, '\0'))
        + flacBlock(4, commentBlock("reference libFLAC 1.3.2", comments)) + flacBlock(1, QByteArray(100, '\0'), true)
        + QByteArray("\xFF\xF8 audio frames");
}

TEST(TagVorbisTest, ReadsNativeFlac)
{
    TTagVorbis tag;
    // 0x123456789 is 4886718345 samples, and 4886718345 / 44100 = 110809.03, which shows as
    // "Length=110809 seconds".
    ASSERT_TRUE(load(tag, flacFile(SongComments, 0x123456789ull)));
    expectSongComments(tag);
    EXPECT_EQ(tag.FileFormat(), vffNativeFlac);
    EXPECT_EQ(tag.Vendor(), QStringLiteral("reference libFLAC 1.3.2"));
    const TNaticeFlacStreamInformation &info = tag.FlacStreamInformation();
    EXPECT_EQ(info.MinimumBlockSize, 4096);
    EXPECT_EQ(info.MaximumBlockSize, 4096);
    EXPECT_EQ(info.MinimumFrameSize, 14u);
    EXPECT_EQ(info.MaximumFrameSize, 4000u);
    EXPECT_EQ(info.SampleRate, 44100u);
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.BitsPerSample, 16);
    EXPECT_EQ(info.TotalSamples, 0x123456789ull);
    EXPECT_EQ(info.MD5, QStringLiteral("0102030405060708090A0B0C0D0E0F10"));
    EXPECT_EQ(streamLines(tag),
        QStringList({"Container=Native flac", "Channels=2", "Samplerate=44100 Hz", "Bits/sample=16",
            "Length=110809 seconds", "MD5=0102030405060708090A0B0C0D0E0F10"}));
}

// A PICTURE block body; `dataLength` may claim more data than follows, as in a damaged file.
QByteArray pictureBlock(
    quint32 type, const QByteArray &mime, const QByteArray &description, const QByteArray &data, quint32 dataLength)
{
    // be32 puts the top byte in front of be24 of the low 24 bits, giving four big-endian bytes.
    auto be32 = [](quint32 value) { return QByteArray(1, char(value >> 24)) + be24(value & 0xFFFFFF); };
    // The fields follow this order: picture type, MIME length and text, description length and
    // text, width 1, height 2, depth 24, colour count 0, data length, data.
    return be32(type) + be32(quint32(mime.size())) + mime + be32(quint32(description.size())) + description + be32(1)
        + be32(2) + be32(24) + be32(0) + be32(dataLength) + data;
}

TEST(TagVorbisTest, PicturesOfBlocksAndCommentsInFileOrder)
{
    const QByteArray png = "\x89PNG picture bytes";
    // The description is UTF-8 with an en dash and ü. The comment form carries the whole block
    // base64-encoded under a lower-case name.
    const QByteArray inComment = pictureBlock(17, "image/jpeg", "Fisch \xe2\x80\x93 gr\xc3\xbcn", "jpeg bytes", 10);
    const QByteArray file = "fLaC" + flacBlock(0, streamInfo(1000))
        + flacBlock(6, pictureBlock(3, "image/png", "Front", png, quint32(png.size())))
        + flacBlock(6, pictureBlock(4, "image/png", "cut short", "abc", 4)) // data runs past the block
        + flacBlock(4,
            commentBlock("v",
                {"TITLE=t", "metadata_block_picture=" + inComment.toBase64(), "METADATA_BLOCK_PICTURE=not a picture"}),
            true)
        + QByteArray("\xff\xf8" "audio", 7);
    TTagVorbis tag;
    ASSERT_TRUE(load(tag, file));
    // Two pictures remain. The block claiming 4 data bytes but holding 3 is dropped, and so is the
    // comment whose value is no encoded block.
    ASSERT_EQ(tag.Pictures().size(), 2);
    const TVorbisPicture &block = tag.Pictures()[0];
    EXPECT_EQ(block.Type, 3u);
    EXPECT_EQ(block.Mime, QStringLiteral("image/png"));
    EXPECT_EQ(block.Description, QStringLiteral("Front"));
    EXPECT_EQ(block.Size, png.size());
    // A picture is checked by its size and the SHA-256 hex digest of its data.
    EXPECT_EQ(block.Sha256, QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    const TVorbisPicture &comment = tag.Pictures()[1];
    EXPECT_EQ(comment.Type, 17u);
    EXPECT_EQ(comment.Mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(comment.Description, QStringLiteral("Fisch – grün"));
    EXPECT_EQ(comment.Size, 10);

    // A second read starts afresh.
    ASSERT_TRUE(load(tag, file));
    EXPECT_EQ(tag.Pictures().size(), 2);
}

TEST(TagVorbisTest, FlacWithoutCommentsHasStreamInfoButNoTag)
{
    TTagVorbis tag;
    // Without a comment block the load returns false, though the stream information is still
    // filled in.
    ASSERT_FALSE(load(tag, "fLaC" + flacBlock(0, streamInfo(100, 0)) + flacBlock(1, QByteArray(10, '\0'), true)));
    EXPECT_FALSE(tag.TagExists());
    EXPECT_EQ(tag.FileFormat(), vffNativeFlac);
    EXPECT_EQ(tag.FlacStreamInformation().Channels, 2);
    EXPECT_EQ(tag.FlacStreamInformation().TotalSamples, 100u);
    // A sample rate of 0 leaves out the length.
    EXPECT_FALSE(streamLines(tag).join(u'\n').contains(QStringLiteral("Length")));
}

// Files tagged by MP3-minded programs carry an ID3v2 tag in front of the FLAC stream.
TEST(TagVorbisTest, SkipsID3v2TagsBeforeFlac)
{
    const QByteArray frame = "TIT2" + QByteArray("\0\0\0\x06\0\0", 6) + QByteArray("\0Other", 6);
    // The size byte is the 16-byte frame plus 50 padding bytes, 66, below 128, so one syncsafe
    // byte holds it.
    const QByteArray id3v23
        = QByteArray("ID3\x03\0\0\0\0\0", 9) + char(frame.size() + 50) + frame + QByteArray(50, '\0');
    // ID3v2.4 with a footer: the footer's 10 bytes count too.
    const QByteArray id3v24 = QByteArray("ID3\x04\0\x10\0\0\0", 9) + char(frame.size()) + frame + "3DI"
        + QByteArray("\x04\0\x10\0\0\0", 6) + char(frame.size());
    // Two tags in a row must both be skipped before the FLAC magic is found.
    for (const QByteArray &prefix : {id3v23, id3v24, id3v23 + id3v24}) {
        TTagVorbis tag;
        ASSERT_TRUE(load(tag, prefix + flacFile({"TITLE=Flac title"})));
        EXPECT_EQ(tag.FileFormat(), vffNativeFlac);
        EXPECT_EQ(tag.GetTitle(), QStringLiteral("Flac title"));
        EXPECT_EQ(tag.FlacStreamInformation().SampleRate, 44100u);
    }
    TTagVorbis tag;
    // After the ID3 tag the magic must be "fLaC"; "xLaC" fails.
    EXPECT_FALSE(load(tag, id3v23 + "xLaC" + flacFile({}).mid(4)));
    // Four 0x7F bytes form the largest syncsafe size, 2^28 − 1 = 268435455 bytes, far past the end
    // of the data.
    EXPECT_FALSE(load(tag, QByteArray("ID3\x03\0\0\x7f\x7f\x7f\x7f", 10) + flacFile({})));
}

TEST(TagVorbisTest, FlacBlocksAreWalkedByTheirDeclaredLengths)
{
    // The first block carries 6 bytes beyond the 34 the format defines for STREAMINFO. The next
    // block must be found by the declared length.
    TTagVorbis tag;
    // A longer STREAMINFO: the next block starts after its declared length.
    ASSERT_TRUE(load(tag,
        "fLaC" + flacBlock(0, streamInfo(5) + QByteArray(6, '\xFF'))
            + flacBlock(4, commentBlock("", {"ARTIST=After long info"}), true)));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("After long info"));
    EXPECT_EQ(tag.FlacStreamInformation().TotalSamples, 5u);

    // Of two comment blocks the first counts; a second STREAMINFO is skipped.
    ASSERT_TRUE(load(tag,
        "fLaC" + flacBlock(0, streamInfo(5)) + flacBlock(4, commentBlock("", {"ARTIST=Artist 1"}))
            + flacBlock(0, streamInfo(9)) + flacBlock(4, commentBlock("", {"ARTIST=Artist 2"}), true)));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Artist 1"));
    EXPECT_EQ(tag.FlacStreamInformation().TotalSamples, 5u);

    // Nothing after the block marked last is read.
    EXPECT_FALSE(load(tag, "fLaC" + flacBlock(0, streamInfo(5), true) + flacBlock(4, commentBlock("", {"A=b"}))));

    // "comment block past the end" declares 5000 bytes but holds 3. In the count case, a zero
    // vendor length is followed by a count of 1000 with no comments. A padding length of 0xFFFFFF
    // = 16777215 bytes jumps past the end. An 18-byte STREAMINFO is shorter than 34.
    const QList<std::pair<const char *, QByteArray>> broken = {
        {"comment block past the end", "fLaC" + flacBlock(0, streamInfo(5)) + char(4) + be24(5000) + "abc"},
        {"comment count past the block", "fLaC" + flacBlock(4, le32(0) + le32(1000))},
        {"block after padding past the end",
            "fLaC" + flacBlock(0, streamInfo(5)) + char(1) + be24(0xFFFFFF) + flacBlock(4, commentBlock("", {}))},
        {"short streaminfo only", "fLaC" + flacBlock(0, QByteArray(18, '\0'), true)},
        {"magic only", "fLaC"},
    };
    for (const auto &[name, bytes] : broken)
        EXPECT_FALSE(load(tag, bytes)) << name;
}

TEST(TagVorbisTest, SettersRecordHistoryAndFlags)
{
    TTagVorbis tag;
    // Setting a value on an empty tag makes the tag exist and marks it changed.
    tag.SetTitle(QStringLiteral("One"));
    EXPECT_TRUE(tag.Changed());
    EXPECT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("One"));
    // Setting the same title again records nothing. A record reads name=old=>new, and the newest
    // record comes first.
    tag.SetTitle(QStringLiteral("One"));
    EXPECT_EQ(tag.ChangeHistory(), QStringList({"TITLE==>One"}));

    tag.SetGenre(17);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("(17)Rock"));
    EXPECT_EQ(tag.GenreText(), QStringLiteral("(17)Rock"));
    EXPECT_EQ(tag.GetGenre(), 17);
    // Index 200 is written as "(200)Other".
    tag.SetGenre(200);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("(200)Other"));
    EXPECT_EQ(tag.ChangeHistory().first(), QStringLiteral("GENRE=(17)Rock=>(200)Other"));

    // "(13)Anything" takes the number in brackets. "(148)", "(x)Rock" and "(5" all give 12. Plain
    // "Rock" matches index 17 only in that exact case, so "rock" and "Foo" give 12. The text
    // itself is stored as given.
    const QList<std::pair<QString, int>> genres
        = {{"(13)Anything", 13}, {"(148)", 12}, {"(x)Rock", 12}, {"(5", 12}, {"Rock", 17}, {"rock", 12}, {"Foo", 12}};
    for (const auto &[text, index] : genres) {
        tag.SetGenre(0);
        tag.SetGenreString(text);
        EXPECT_EQ(tag.GetGenre(), index) << text.toStdString();
        EXPECT_EQ(tag.GetGenreString(), text);
    }
    const qsizetype before = tag.ChangeHistory().size();
    tag.SetGenreString(QStringLiteral("Foo"));
    EXPECT_EQ(tag.ChangeHistory().size(), before); // unchanged text: no record

    tag.SetYear(1999);
    EXPECT_EQ(NameValueList::value(tag.StringTags(), u"DATE"), QStringLiteral("1999"));
    EXPECT_EQ(tag.GetYear(), 1999u);
    EXPECT_EQ(tag.ChangeHistory().first(), QStringLiteral("DATE==>1999"));
}

TEST(TagVorbisTest, TrackRules)
{
    TTagVorbis tag;
    tag.SetTrackNo(3);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("3"));
    // Once a total exists, the number is zero-padded: 3 with 12 becomes "03/12", and 11 needs no
    // padding.
    tag.SetTrackCount(12);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("03/12"));
    EXPECT_EQ(tag.GetTrackNo(), 3u);
    tag.SetTrackNo(11);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("11/12"));
    // A total of 0 drops the "/12".
    tag.SetTrackCount(0);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("11"));
    tag.SetTrackString(QStringLiteral("4/10"));
    EXPECT_EQ(tag.GetTrackNo(), 4u);
    EXPECT_EQ(tag.ChangeHistory().first(), QStringLiteral("TRACKNUMBER=11=>4/10"));
    // A negative track text throws ERangeError.
    EXPECT_THROW(tag.SetTrackString(QStringLiteral("-2")), ERangeError);

    // Read values: the track number is the text before "/", a full date is no year.
    ASSERT_TRUE(load(tag, flacFile({"TRACKNUMBER=x/5", "DATE=2004-05-01"})));
    // "x/5" has no number before the slash, so the track is 0. "2004-05-01" is not a bare year, so
    // the year is 0.
    EXPECT_EQ(tag.GetTrackNo(), 0u);
    EXPECT_EQ(tag.GetYear(), 0u);
}

// Read comments are the values the setters compare with: setting a value the file already holds
// changes nothing, and a new track number keeps the total the file holds.
TEST(TagVorbisTest, SettersCompareWithTheReadComments)
{
    const QList<QByteArray> comments
        = {"TITLE=Song", "ARTIST=Band", "ALBUM=Record", "DATE=2004", "TRACKNUMBER=3/12", "GENRE=(17)Rock"};
    // Each setter is given the value the file already holds; the name labels a failure.
    const std::pair<const char *, std::function<void(TTagVorbis &)>> sameValues[] = {
        {"title", [](TTagVorbis &tag) { tag.SetTitle(QStringLiteral("Song")); }},
        {"artist", [](TTagVorbis &tag) { tag.SetArtist(QStringLiteral("Band")); }},
        {"album", [](TTagVorbis &tag) { tag.SetAlbum(QStringLiteral("Record")); }},
        {"year", [](TTagVorbis &tag) { tag.SetYear(2004); }},
        {"track number", [](TTagVorbis &tag) { tag.SetTrackNo(3); }},
        {"track count", [](TTagVorbis &tag) { tag.SetTrackCount(12); }},
        {"genre", [](TTagVorbis &tag) { tag.SetGenre(17); }},
    };
    for (const auto &[name, set] : sameValues) {
        TTagVorbis tag;
        ASSERT_TRUE(load(tag, flacFile(comments)));
        set(tag);
        EXPECT_FALSE(tag.Changed()) << name;
        EXPECT_TRUE(tag.ChangeHistory().isEmpty()) << name;
        // No setter may rewrite the track field; SetTrackNo(3) must not turn "3/12" into "03/12".
        EXPECT_EQ(NameValueList::value(tag.StringTags(), u"TRACKNUMBER"), QStringLiteral("3/12")) << name;
    }

    TTagVorbis tag;
    ASSERT_TRUE(load(tag, flacFile(comments)));
    // The read total of 12 is kept and the number is padded, so "3/12" becomes "05/12".
    tag.SetTrackNo(5);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("05/12"));
    EXPECT_EQ(tag.ChangeHistory(), QStringList {"TRACKNUMBER=3/12=>05/12"});
    tag.SetTrackCount(20);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("05/20"));

    // A genre index the read text does not name is a change, also index 0.
    ASSERT_TRUE(load(tag, flacFile({"GENRE=Rock"})));
    // "Rock" names index 17, so setting 0 is a change and writes "(0)Blues"; 0 is not treated as
    // "no genre".
    tag.SetGenre(0);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("(0)Blues"));
    EXPECT_EQ(tag.GetGenre(), 0);
}

TEST(TagVorbisTest, UpdateStringTag)
{
    TTagVorbis tag;
    ASSERT_TRUE(load(tag, flacFile({"TITLE=t", "PUBLISHER=old"})));
    // Removing a name the tag lacks returns -1 and records nothing.
    EXPECT_EQ(tag.UpdateStringTag(QStringLiteral("LABEL"), QString()), -1);
    EXPECT_TRUE(tag.ChangeHistory().isEmpty());
    EXPECT_FALSE(tag.Changed());
    // The result is the field's index in StringTags: PUBLISHER is replaced in place at 1, and
    // LABEL is appended at 2.
    EXPECT_EQ(tag.UpdateStringTag(QStringLiteral("PUBLISHER"), QStringLiteral("new")), 1);
    EXPECT_EQ(tag.UpdateStringTag(QStringLiteral("LABEL"), QStringLiteral("L")), 2);
    // Names match regardless of case, while the history keeps the spelling passed in.
    EXPECT_EQ(tag.UpdateStringTag(QStringLiteral("publisher"), QString()), -1);
    EXPECT_EQ(tag.StringTags(), QStringList({"TITLE=t", "LABEL=L"}));
    EXPECT_EQ(tag.ChangeHistory(), QStringList({"publisher=new=>", "LABEL==>L", "PUBLISHER=old=>new"}));
    EXPECT_TRUE(tag.Changed());
    // Clear empties the fields and makes the tag absent.
    tag.Clear();
    EXPECT_TRUE(tag.StringTags().isEmpty());
    EXPECT_FALSE(tag.TagExists());
}

TEST(MessageHooksTest, DefaultsNeverAgreeAndScopedHooksAreRestored)
{
    // Without hooks: the message goes to standard error, questions are answered no, queries cancelled.
    MessageHooks::TScopedHooks none({});
    // With empty hooks set by `none`, each call falls back to its default until that scope ends.
    MessageHooks::showError(QStringLiteral("shown on standard error"));
    EXPECT_FALSE(MessageHooks::askQuestion(QStringLiteral("Delete?"), true));
    QString value = QStringLiteral("proposal");
    // A cancelled query leaves the proposed text as it was.
    EXPECT_FALSE(MessageHooks::inputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    EXPECT_EQ(value, QStringLiteral("proposal"));
    {
        // The error hook, the first member, stays empty. The question hook returns the default it
        // is given, and the query hook appends "!" and agrees.
        MessageHooks::TScopedHooks answering({{}, [](const QString &, bool defaultYes) { return defaultYes; },
            [](const QString &, const QString &, QString &text) {
                text += QStringLiteral("!");
                return true;
            }});
        EXPECT_TRUE(MessageHooks::askQuestion(QStringLiteral("Add?"), true));
        EXPECT_FALSE(MessageHooks::askQuestion(QStringLiteral("Add?"), false));
        EXPECT_TRUE(MessageHooks::inputQuery(QStringLiteral("C"), QStringLiteral("P"), value));
        EXPECT_EQ(value, QStringLiteral("proposal!"));
    }
    // Once the inner scope has ended, the empty hooks of `none` are back, so the question is
    // answered no again.
    EXPECT_FALSE(MessageHooks::askQuestion(QStringLiteral("Delete?"), true));
}

} // namespace
