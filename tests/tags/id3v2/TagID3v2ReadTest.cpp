/*
 * Tests reading ID3v2 tags with TTagID3v2. Each test builds tag bytes in memory with the
 * ID3v2Builder helpers and passes them to the tag through load. It then checks what the tag
 * exposes: titles, string lists, comments, pictures and unknown frames, plus ReadRefusal, which
 * says why a tag was refused or read only in part. The cases cover header versions and flags, the
 * frame walk, text encodings, unsynchronisation, compression, extended headers, genres, pictures
 * left in the file and ID3v2.2 frames read under ID3v2.3 names. Most tests run a table of cases
 * and stream each case's name into its expectations, so a failure names its case.
 */
#include "ID3v2Builder.h"

#include "platform/Exceptions.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace ID3v2Builder;

namespace {

// Reads the bytes through a QBuffer, so no file is needed, and returns whatever LoadFromStream
// reports.
bool load(TTagID3v2 &tag, const QByteArray &file)
{
    // QBuffer takes a pointer to a non-const QByteArray, so the const argument is copied first.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return tag.LoadFromStream(buffer);
}

// Puts encoding byte 0 in front of the text, which the TextEncodings test shows is read as the
// legacy code page. For example, text("Hi") gives the three bytes 00 'H' 'i'.
QByteArray text(const QByteArray &latin)
{
    return QByteArray(1, '\0') + latin;
}
// Encodes little-endian UTF-16 with an FF FE mark unless bom is false. No terminator is added, so
// callers append bytes({0, 0}) where a value must end. For example, utf16("K2") gives FF FE 4B 00
// 32 00.
QByteArray utf16(const QString &text, bool bom = true)
{
    QByteArray out = bom ? bytes({0xFF, 0xFE}) : QByteArray();
    // Each QChar is one UTF-16 code unit, written low byte first, so "Ä" (U+00C4) becomes C4 00.
    for (QChar c : text)
        out += bytes({c.unicode() & 0xFF, c.unicode() >> 8});
    return out;
}

// Each case states whether the header is accepted. For every accepted case TagExists must also be
// true and the title must read as "Hi". The refused cases are the ID3v2.2 compression flag,
// unknown low flag bits, a non-zero revision byte, a footer flag in ID3v2.3, a declared footer the
// file lacks, a header under ten bytes and a size larger than the file.
TEST(TagID3v2Read, HeaderVersionsAndFlags)
{
    // Frames built without a version argument serve the ID3v2.3 cases. The ID3v2.2 and ID3v2.4
    // cases build their own.
    const QByteArray frames = frame("TIT2", text("Hi"));
    struct Case
    {
        const char *name;
        QByteArray file;
        // Expected result of both load and TagExists.
        bool read;
    } cases[] = {
        {"2.2", tag(2, frame("TT2", text("Hi"), 2)), true},
        {"2.2 compressed", tag(2, frame("TT2", text("Hi"), 2), 0, 0x40), false},
        {"2.2 with low flag bits", tag(2, frame("TT2", text("Hi"), 2), 0, 0x01), false},
        {"revision 1", QByteArray("ID3") + bytes({3, 1, 0}) + syncSafe(quint32(frames.size())) + frames, false},
        {"2.3 with footer flag", tag(3, frames, 0, 0x10), false},
        {"2.3 with low flag bits", tag(3, frames, 0, 0x01), false},
        {"2.4 with footer flag", tag(4, frame("TIT2", text("Hi"), 4), 0, 0x10) + QByteArray("3DI") + QByteArray(7, 0),
            true},
        {"2.4 footer missing from the file", tag(4, frame("TIT2", text("Hi"), 4), 0, 0x10), false},
        {"2.4 experimental", tag(4, frame("TIT2", text("Hi"), 4), 0, 0x20), true},
        {"short header", QByteArray("ID3\x03"), false},
        {"size beyond the file", QByteArray("ID3") + bytes({3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}) + frames, false},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        // A fresh tag per case keeps one case's result from leaking into the next.
        EXPECT_EQ(load(tag, c.file), c.read) << c.name;
        EXPECT_EQ(tag.TagExists(), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(tag.GetTitle(), u"Hi") << c.name;
        }
    }
}

// A tag of a version that is not read is refused, but the audio behind it is still found.
TEST(TagID3v2Read, UnsupportedVersionIsRefusedAndTheAudioBehindItScanned)
{
    // The tag declares major version 5 and size 0, and an MPEG frame follows it.
    TTagID3v2 tag;
    const QByteArray v25 = QByteArray("ID3") + bytes({5, 0, 0}) + syncSafe(0) + mpegFrame();
    EXPECT_FALSE(load(tag, v25));
    EXPECT_FALSE(tag.TagExists());
    EXPECT_TRUE(tag.StreamInfo().valid);
    // 10 is the ten-byte tag header plus the declared size 0, so the audio is looked for right
    // after the header even though the tag itself is refused.
    EXPECT_EQ(tag.StreamInfo().framePosition, 10u);
    // A file holding only audio has no tag, so load returns false, yet the stream info is still
    // valid.
    EXPECT_FALSE(load(tag, mpegFrame()));
    EXPECT_TRUE(tag.StreamInfo().valid);
}

TEST(TagID3v2Read, FrameWalk)
{
    // Frames ending exactly at the tag size, two TIT2 frames, a zero-size frame, short padding.
    const QByteArray frames = frame("TIT2", text("One")) + frame("TIT2", text("Two")) + frame("TPE2", {});
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frames)));
    // Both TIT2 frames are kept in file order, and a zero-size frame still yields an entry with an
    // empty value.
    EXPECT_EQ(tag.StringTags(), (QStringList {"TIT2=One", "TIT2=Two", "TPE2="}));
    // With two titles present, GetTitle returns the first.
    EXPECT_EQ(tag.GetTitle(), u"One");

    // The 9 after the frames makes the short padding. It is fewer bytes than a ten-byte ID3v2.3
    // frame header, so the walk has to stop there without turning those bytes into an unknown
    // frame.
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frame("TALB", text("A")), 9)));
    EXPECT_EQ(tag.StringTags(), QStringList {"TALB=A"});
    EXPECT_EQ(tag.UnknownData().Count(), 0);
}

// The text before the slash in TRCK gives the track number and the text after it gives the count.
// A part that is not a number gives 0, so "x/12" yields 0 and 12, and "A1" yields 0 and 0.
TEST(TagID3v2Read, TrackAndYearFields)
{
    struct Case
    {
        QByteArray trck;
        quint32 trackNo;
        quint32 trackCount;
    } cases[] = {{"3/12", 3, 12}, {"03", 3, 0}, {"x/12", 0, 12}, {"A1", 0, 0}};
    for (const Case &c : cases) {
        TTagID3v2 tag;
        // The TYER value "2004-05" is not a plain number.
        ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frame("TRCK", text(c.trck)) + frame("TYER", text("2004-05")))));
        EXPECT_EQ(tag.GetTrackNo(), c.trackNo) << c.trck.constData();
        EXPECT_EQ(tag.GetTrackCount(), c.trackCount) << c.trck.constData();
        // The unparsable year gives 0 from GetYear, while the string list below keeps the text
        // exactly as stored.
        EXPECT_EQ(tag.GetYear(), 0u);
        EXPECT_EQ(tag.StringTags().last(), u"TYER=2004-05");
        // Reading alone must leave the tag marked unchanged.
        EXPECT_FALSE(tag.Changed());
    }
}

// The first body byte selects the encoding: 0 the legacy code page, 1 UTF-16 with a mark, 2
// UTF-16BE, 3 UTF-8. A first byte outside these is read as text. Only one trailing terminator is
// dropped, and inner zeros survive as QChar(0) between values. The legacy case expects 0x80 to
// read as the euro sign, so that code page is not plain Latin-1. Without a mark, UTF-16 is read
// little-endian, or in the byte order of the value before it.
TEST(TagID3v2Read, TextEncodings)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        QString value;
    } cases[] = {
        {"UTF-16 with terminator", bytes({1, 0xFF, 0xFE, 0x41, 0, 0, 0}), "A"},
        {"UTF-16 big-endian mark", bytes({1, 0xFE, 0xFF, 0, 0x41, 0, 0x42}), "AB"},
        {"UTF-16 without mark", bytes({1, 0x41, 0, 0x42, 0}), "AB"},
        {"UTF-16BE", bytes({2, 0x04, 0x1E, 0, 0x41}), QString::fromUtf8("ОA")},
        {"UTF-8", QByteArray("\x03") + QString::fromUtf8("Обложка").toUtf8(), QString::fromUtf8("Обложка")},
        {"legacy code page", bytes({0, 0xE9, 0x80}), QString::fromUtf8("é€")},
        {"not an encoding byte", bytes({0x41, 0x42}), "AB"},
        {"blanks kept, terminator dropped", QByteArray("\x00  x y \x00", 8), "  x y "},
        {"line break and tab kept", QByteArray("\x03\tx\n", 4), "\tx\n"},
        {"only one terminator dropped", QByteArray("\x03x\x00\x00", 4), QString("x") + QChar(0)},
        {"UTF-16 texts with their own marks", bytes({1, 0xFF, 0xFE, 'a', 0, 0, 0, 0xFE, 0xFF, 0, 'b', 0, 0}),
            QString("a") + QChar(0) + "b"},
        {"UTF-16 text without a mark keeps the order before it", bytes({1, 0xFE, 0xFF, 0, 'a', 0, 0, 0, 'b'}),
            QString("a") + QChar(0) + "b"},
        {"inner zero kept",
            QByteArray("\x03"
                       "a\x00"
                       "b",
                4),
            QString("a") + QChar(0) + "b"},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        // Uses an ID3v2.4 tag so that encodings 2 and 3 are valid.
        ASSERT_TRUE(load(tag, ID3v2Builder::tag(4, frame("TPE2", c.body, 4)))) << c.name;
        // value(0) gives an empty string when nothing was read, so a failure shows up as a
        // mismatch rather than an out-of-range access.
        EXPECT_EQ(tag.StringTags().value(0), QStringLiteral("TPE2=") + c.value) << c.name;
    }
}

TEST(TagID3v2Read, UserFramesCommentsAndUrls)
{
    // A TXXX without a terminator becomes a key with an empty value. A WXXX without one becomes a
    // URL with an empty description. The COMM and USLT bodies are the encoding byte, a three-byte
    // language, a description, its terminator and then the text.
    const QByteArray frames = frame("TXXX", QByteArray("\x00Key\x00Val", 8))
        + frame("TXXX", QByteArray("\x01") + utf16("K2") + bytes({0, 0}) + utf16("V2"))
        + frame("TXXX", QByteArray("\x00NoTerminator", 13))
        + frame("WXXX", QByteArray("\x00Home\x00http://a.example/", 23))
        + frame("WXXX", QByteArray("\x00http://b.example/", 18))
        + frame("WOAR", QByteArray(" http://artist.example/\x00", 24))
        + frame("COMM",
            QByteArray("\x01"
                       "eng")
                + utf16("") + bytes({0, 0}) + utf16("x"))
        // Empty values after the text hold nothing: written in UTF-16 they would become values.
        + frame("COMM",
            QByteArray("\0engiTunPGAP\0"
                       "1\0\0",
                16))
        + frame("USLT",
            QByteArray("\x00"
                       "deu"
                       "d\x00"
                       "line\r\nline",
                16));
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frames)));
    // User frames come back in file order, each as a key/value pair.
    EXPECT_EQ(tag.UserStringTags(), (ID3v2UserFrameList {{"Key", "Val"}, {"K2", "V2"}, {"NoTerminator", ""}}));
    EXPECT_EQ(tag.UserURLTags(), (ID3v2UserFrameList {{"Home", "http://a.example/"}, {"", "http://b.example/"}}));
    // The URL's terminator goes, its blank stays: a save writes the URL as it was.
    EXPECT_EQ(tag.URLTags(), QStringList {"WOAR= http://artist.example/"});
    // Both COMM frames are parsed. The second one's trailing empty values are dropped rather than
    // counted as extra comments.
    ASSERT_EQ(tag.Comments().Count(), 2);
    EXPECT_EQ(tag.Comments().Items(0).Language(), "eng");
    // The empty description was stored as a bare UTF-16 mark followed by its terminator.
    EXPECT_EQ(tag.Comments().Items(0).ContentDescriptor(), u"");
    EXPECT_EQ(tag.Comments().Items(0).Text(), u"x");
    EXPECT_EQ(tag.Comments().Items(1).Text(), u"1");
    ASSERT_EQ(tag.UnsyncLyrics().Count(), 1);
    EXPECT_EQ(tag.UnsyncLyrics().Items(0).ContentDescriptor(), u"d");
    // The CR LF inside the lyrics is kept as it is.
    EXPECT_EQ(tag.UnsyncLyrics().Items(0).Text(), u"line\r\nline");
}

// RemoveUnsynchronisation is checked on its own first. The last removal case shows that an FF not
// followed by 00 and a 00 not preceded by FF both stay untouched.
TEST(TagID3v2Read, Unsynchronisation)
{
    // Every FF 00 becomes FF, whatever follows it, at the end too.
    struct Removal
    {
        QByteArray stored;
        QByteArray plain;
    } removals[] = {
        {bytes({0x01, 0x02, 0xFF, 0x00}), bytes({0x01, 0x02, 0xFF})},
        {bytes({0xFF, 0x00, 0xE0}), bytes({0xFF, 0xE0})},
        {bytes({0xFF, 0x00, 0x00}), bytes({0xFF, 0x00})},
        {bytes({0xFF, 0x00, 0x41, 0xFF, 0x00}), bytes({0xFF, 0x41, 0xFF})},
        {bytes({0xFF, 0x00, 0xFF, 0x00, 0xE0}), bytes({0xFF, 0xFF, 0xE0})},
        {bytes({0x00, 0xFF, 0x41, 0xFF}), bytes({0x00, 0xFF, 0x41, 0xFF})},
    };
    // Printing the stored bytes in hex lets a failing message name the case.
    for (const Removal &r : removals)
        EXPECT_EQ(RemoveUnsynchronisation(r.stored), r.plain) << r.stored.toHex().toStdString();

    // Undone for the whole tag (ID3v2.3 header flag) or per frame (ID3v2.4 frame or header flag).
    const QByteArray plain = bytes({0x01, 0x02, 0xFF});
    // The header flag 0x80 and the ID3v2.4 frame flag 0x0002 carry unsynchronisation in these
    // cases, as their names show.
    struct Case
    {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"2.3 tag", tag(3, unsynchronise(frame("PRIV", plain) + frame("TIT2", text("Hi"))), 0, 0x80)},
        {"2.4 frame", tag(4, frame("PRIV", unsynchronise(plain), 4, 0x0002) + frame("TIT2", text("Hi"), 4))},
        {"2.4 tag", tag(4, frame("PRIV", unsynchronise(plain), 4) + frame("TIT2", text("Hi"), 4), 0, 0x80)},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        ASSERT_TRUE(load(tag, c.file)) << c.name;
        EXPECT_EQ(tag.ReadRefusal(), QString()) << c.name;
        EXPECT_EQ(tag.GetTitle(), u"Hi") << c.name;
        // PRIV has no parsed form, so it is kept as an unknown frame holding the undone bytes.
        ASSERT_EQ(tag.UnknownData().Count(), 1) << c.name;
        EXPECT_EQ(tag.UnknownData().Items(0).Data(), plain) << c.name;
        // After it is undone the frame no longer carries the flag, so its data and its flags
        // agree.
        EXPECT_FALSE(tag.UnknownData().Items(0).Flags().Unsynchronisation) << c.name;
    }
}

TEST(TagID3v2Read, Pictures)
{
    // The image bytes contain zeros, so the reader may only split the body at the description's
    // terminator and must keep everything after it.
    const QByteArray image = bytes({0x89, 'P', 'N', 'G', 0, 0, 1});
    // A UTF-16 description ending in a non-Latin letter: the image starts after the two-byte terminator.
    const QByteArray body
        = QByteArray("\x01image/png\x00\x03", 12) + utf16(QString::fromUtf8("Обложка")) + bytes({0, 0}) + image;
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frame("APIC", body))));
    ASSERT_EQ(tag.Pictures().Count(), 1);
    const TID3v2Picture &picture = tag.Pictures().Items(0);
    EXPECT_EQ(picture.MimeType(), u"image/png");
    EXPECT_EQ(picture.PictureType(), 3);
    EXPECT_EQ(picture.Description(), QString::fromUtf8("Обложка"));
    EXPECT_EQ(picture.PictureData(), image);
    // The size reported matches the bytes handed out, seven here.
    EXPECT_EQ(picture.PictureDataSize(), quint32(image.size()));
}

TEST(TagID3v2Read, UnparseableBodiesAreKeptByteForByte)
{
    // A UTF-16 comment with no terminator after its description.
    const QByteArray commentWithoutTerminator = QByteArray("\x01"
                                                           "eng")
        + utf16("no end");
    // Ends after the MIME type, before its terminator and the picture type byte.
    const QByteArray pictureWithoutType = QByteArray("\x00image/png", 10);
    // The USLT body "\0en" is shorter than the encoding byte plus a three-byte language.
    const QByteArray frames = frame("COMM", commentWithoutTerminator) + frame("APIC", pictureWithoutType)
        + frame("USLT",
            QByteArray("\x00"
                       "en",
                3));
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frames)));
    EXPECT_EQ(tag.Comments().Count(), 0);
    EXPECT_EQ(tag.Pictures().Count(), 0);
    // All three frames survive as unknown data in file order, under their own names.
    ASSERT_EQ(tag.UnknownData().Count(), 3);
    EXPECT_EQ(tag.UnknownData().Items(0).TagName(), "COMM");
    EXPECT_EQ(tag.UnknownData().Items(0).Data(), commentWithoutTerminator);
    EXPECT_EQ(tag.UnknownData().Items(1).Data(), pictureWithoutType);
    EXPECT_EQ(tag.UnknownData().Items(2).TagName(), "USLT");

    // Frames kept byte for byte do not count as a refusal.
    EXPECT_EQ(tag.ReadRefusal(), QString());

    // A picture cut short by the end of the tag is shown as far as it goes, but no save may write
    // over the rest.
    const QByteArray picture = frame("APIC", QByteArray("\x00image/png\x00\x03\x00", 13) + QByteArray(100, 'x'));
    // Dropping 50 bytes leaves 73. The frame header still declares 113, which now runs past the
    // end of the tag.
    const QByteArray cut = picture.left(picture.size() - 50);
    // A hand-built ID3v2.3 header with no flags, whose size covers only the cut frame.
    ASSERT_TRUE(load(tag, QByteArray("ID3\x03\x00\x00", 6) + syncSafe(quint32(cut.size())) + cut));
    EXPECT_EQ(tag.Pictures().Count(), 0);
    ASSERT_EQ(tag.UnknownData().Count(), 1);
    // 73 minus the ten-byte frame header is 63, which is exactly the body bytes present in the
    // tag.
    EXPECT_EQ(tag.UnknownData().Items(0).DataSize(), quint32(cut.size() - 10));
    EXPECT_TRUE(tag.ReadRefusal().contains(u"\"APIC\" runs past the end")) << tag.ReadRefusal().toStdString();
}

TEST(TagID3v2Read, FormatFlags)
{
    // ID3v2.4: a grouping byte and a data length indicator come off before the text is decoded.
    const QByteArray grouped = bytes({0x07}) + syncSafe(3) + text("Hi");
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag,
        ID3v2Builder::tag(
            4, frame("TIT2", grouped, 4, 0x0041) + frame("PRIV", bytes({5}) + QByteArray("p"), 4, 0x0040))));
    EXPECT_EQ(tag.GetTitle(), u"Hi");
    ASSERT_EQ(tag.UnknownData().Count(), 1);
    EXPECT_TRUE(tag.UnknownData().Items(0).Flags().GroupingIdentity);
    EXPECT_EQ(tag.UnknownData().Items(0).GroupId(), 5);
    // The group byte 5 moves into GroupId, and the data keeps only what follows it.
    EXPECT_EQ(tag.UnknownData().Items(0).Data(), "p");
}

TEST(TagID3v2Read, CompressedFrames)
{
    // ID3v2.3 puts the inflated size in front of the stream, ID3v2.4 a sync-safe data length.
    const QByteArray title = text("Compressed title");
    // text("Compressed title") is 17 bytes: the encoding byte plus 16 letters.
    const QByteArray stream = zlib(title);
    // 306 bytes, a six-byte owner and 300 repeated letters, so the stream is much shorter than
    // what it inflates to.
    const QByteArray secret = QByteArray("owner\0", 6) + QByteArray(300, 's');
    struct Case
    {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"2.3", tag(3, frame("TIT2", bigEndian(quint32(title.size())) + stream, 3, 0x0080))},
        {"2.4", tag(4, frame("TIT2", syncSafe(quint32(title.size())) + stream, 4, 0x0009))},
        {"2.4 unsynchronised",
            tag(4, frame("TIT2", unsynchronise(syncSafe(quint32(title.size())) + stream), 4, 0x000B))},
        {"2.4 grouped", tag(4, frame("TIT2", bytes({7}) + syncSafe(quint32(title.size())) + stream, 4, 0x0049))},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        ASSERT_TRUE(load(tag, c.file)) << c.name;
        EXPECT_EQ(tag.ReadRefusal(), QString()) << c.name;
        EXPECT_EQ(tag.StringTags(), QStringList {"TIT2=Compressed title"}) << c.name;
        // A decoded text frame leaves nothing behind in unknown data.
        EXPECT_EQ(tag.UnknownData().Count(), 0) << c.name;
    }
    // Frames of other kinds keep the inflated bytes, which a save writes uncompressed.
    TTagID3v2 tag;
    ASSERT_TRUE(
        load(tag, ID3v2Builder::tag(3, frame("PRIV", bigEndian(quint32(secret.size())) + zlib(secret), 3, 0x0080))));
    ASSERT_EQ(tag.UnknownData().Count(), 1);
    EXPECT_EQ(tag.UnknownData().Items(0).Data(), secret);
    // The flags are cleared because the data kept is already inflated.
    EXPECT_FALSE(tag.UnknownData().Items(0).Flags().Compression);
    EXPECT_FALSE(tag.UnknownData().Items(0).Flags().DataLengthIndicator);
}

TEST(TagID3v2Read, CompressedFramesThatDoNotInflate)
{
    const QByteArray stream = zlib(text("Compressed title"));
    QByteArray damaged = stream;
    // Flips bits in the fifth byte, inside the zlib stream, so inflating it must fail.
    damaged[4] = char(damaged[4] ^ 0x55);
    // A stream of 80 MiB of zeros: more than a tag may inflate to.
    const QByteArray bomb = zlib(QByteArray(80 << 20, '\0'));
    struct Case
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"not zlib", QByteArray("zlibdata")},
        {"damaged", damaged},
        {"cut short", stream.left(stream.size() - 3)},
        {"bytes after the stream", stream + "junk"},
        {"zip bomb", bomb},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        // The frame stays as it is, with its flags; the tag is read but marked as not read in full.
        ASSERT_TRUE(load(tag, ID3v2Builder::tag(3, frame("TIT2", bigEndian(17) + c.body, 3, 0x0080)))) << c.name;
        EXPECT_TRUE(tag.StringTags().isEmpty()) << c.name;
        ASSERT_EQ(tag.UnknownData().Count(), 1) << c.name;
        EXPECT_TRUE(tag.UnknownData().Items(0).Flags().Compression) << c.name;
        // The body is kept as stored, still compressed and with its compression flag set.
        EXPECT_EQ(tag.UnknownData().Items(0).Data(), c.body) << c.name;
        // Each failing case must also name the frame in the refusal.
        EXPECT_TRUE(tag.ReadRefusal().contains(u"\"TIT2\" does not decompress")) << c.name;
    }
}

// In ID3v2.3 the extended header is a big-endian size that excludes itself, two flag bytes and a
// four-byte padding size, with four more bytes when the CRC flag 0x80 is set. That gives 6, or 10
// with the CRC. In ID3v2.4 the size is sync-safe and counts itself, then come one count byte that
// must be 1, the flags and their data. For example, 4 + 1 + 1 + a length byte 1 + five CRC bytes =
// 12.
TEST(TagID3v2Read, ExtendedHeader)
{
    struct Case
    {
        const char *name;
        quint8 major;
        QByteArray extended;
        bool read;
        bool crc;
    } cases[] = {
        {"2.3 plain", 3, bigEndian(6) + bytes({0, 0}) + bigEndian(0), true, false},
        {"2.3 with CRC", 3, bigEndian(10) + bytes({0x80, 0}) + bigEndian(0) + bigEndian(0x12345678), true, true},
        {"2.3 too small", 3, bigEndian(2) + bytes({0, 0}), false, false},
        {"2.3 CRC flag but too small", 3, bigEndian(6) + bytes({0x80, 0}) + bigEndian(0), false, false},
        {"2.3 runs past the tag", 3, bigEndian(0xFFFFFFF0) + bytes({0, 0}) + bigEndian(0), false, false},
        // Some writers set the flag and put the first frame right after the header.
        {"2.3 flag without header", 3, {}, true, false},
        // ID3v2.4: the size is sync-safe and counts itself; one byte of flags, then their data.
        {"2.4 plain", 4, syncSafe(6) + bytes({1, 0}), true, false},
        {"2.4 with CRC", 4, syncSafe(12) + bytes({1, 0x20, 5, 1, 2, 3, 4, 5}), true, true},
        {"2.4 flag without header", 4, {}, true, false},
        {"2.4 two flag bytes", 4, syncSafe(7) + bytes({2, 0, 0}), false, false},
        {"2.4 size not sync-safe", 4, bytes({0, 0, 0, 0x86, 1, 0}), false, false},
        {"2.4 runs past the tag", 4, syncSafe(5000) + bytes({1, 0}), false, false},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        const QByteArray frames = frame("TIT2", text("Hi"), c.major) + frame("TPE1", text("Artist"), c.major);
        // Header flag 0x40 announces the extended header. Both title and artist frames follow it,
        // so a wrongly skipped length shows up in the frames read.
        EXPECT_EQ(load(tag, ID3v2Builder::tag(c.major, c.extended + frames, 0, 0x40)), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(tag.ReadRefusal(), QString()) << c.name;
            EXPECT_EQ(tag.StringTags(), (QStringList {"TIT2=Hi", "TPE1=Artist"})) << c.name;
            // Reports whether a CRC was present. The values used are arbitrary.
            EXPECT_EQ(tag.ExtendedHeaderCrc(), c.crc) << c.name;
        } else {
            // Refused cases must blame the extended header.
            EXPECT_TRUE(tag.ReadRefusal().contains(u"extended header")) << c.name;
        }
    }
}

// Some cases load true but still carry a reason. What could be read is kept, and ReadRefusal says
// why the read was not complete.
TEST(TagID3v2Read, RefusalsSayWhy)
{
    const QByteArray title = frame("TIT2", text("Hi"));
    struct Case
    {
        const char *name;
        QByteArray file;
        bool read; // what could be read is shown
        const char *reason; // empty: read in full
    } cases[] = {
        {"whole", tag(3, title, 20), true, ""},
        {"compressed ID3v2.2", tag(2, frame("TT2", text("Hi"), 2), 0, 0x40), false, "compressed"},
        {"ID3v2.2 frame without a successor", tag(2, frame("TT2", text("Hi"), 2) + frame("CRM", "x\0abc", 2)), true,
            "\"CRM\" has no ID3v2.3 equivalent"},
        {"ID3v2.5", QByteArray("ID3") + bytes({5, 0, 0}) + syncSafe(20) + QByteArray(20, 'x'), false, "ID3v2.5"},
        {"revision", QByteArray("ID3") + bytes({3, 1, 0}) + syncSafe(quint32(title.size())) + title, false,
            "revision or flags"},
        {"size beyond the file", QByteArray("ID3") + bytes({3, 0, 0}) + syncSafe(1000) + title, false,
            "more bytes than the file holds"},
        {"size not sync-safe",
            QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 0, 0x80 | quint8(title.size())}) + title + QByteArray(200, '\0'),
            true, "sync-safe"},
        {"frame cut short", tag(3, title + frame("TPE1", text("Artist")).chopped(2)), true, "\"TPE1\" runs past"},
        {"junk after the frames", tag(3, title + "junk and more junk"), true, "neither a frame nor padding"},
        {"lower-case identifier", tag(3, title + frame("tpe1", text("x"))), true, "neither a frame nor padding"},
        {"frame header cut short", tag(3, title + "TPE1\0"), true, "neither a frame nor padding"},
        {"format bytes missing", tag(4, frame("TIT2", text("Hi"), 4) + frame("TPE1", bytes({1, 2}), 4, 0x0001)), true,
            "shorter than its format flags"},
    };
    for (const Case &c : cases) {
        TTagID3v2 tag;
        EXPECT_EQ(load(tag, c.file), c.read) << c.name;
        // An empty reason means the tag was read in full, so ReadRefusal must be empty.
        if (*c.reason == 0) {
            EXPECT_EQ(tag.ReadRefusal(), QString()) << c.name;
        } else {
            EXPECT_TRUE(tag.ReadRefusal().contains(QLatin1StringView(c.reason)))
                << c.name << ": " << tag.ReadRefusal().toStdString();
        }
        if (c.read) {
            EXPECT_EQ(tag.GetTitle(), u"Hi") << c.name;
        }
    }
}

// bigEndian(200) ends in 0xC8, whose top bit a sync-safe byte never has. Reading the size as plain
// gives 200 bytes, one encoding byte plus 199 letters, so the TPE1 frame after it is found intact.
TEST(TagID3v2Read, PlainFrameSizesInID3v24)
{
    // Some writers put plain sizes into ID3v2.4 tags; a 200-byte frame then reads wrongly as sync-safe.
    const QByteArray longText = text(QByteArray(199, 'a'));
    const QByteArray frames = QByteArray("TIT2") + bigEndian(200) + bytes({0, 0}) + longText + frame("TPE1", text("B"));
    TTagID3v2 tag;
    ASSERT_TRUE(load(tag, ID3v2Builder::tag(4, frames)));
    EXPECT_EQ(tag.GetTitle(), QString(199, u'a'));
    EXPECT_EQ(tag.GetArtist(), u"B");
}

// The display form turns numeric references into genre names, drops duplicates that differ only in
// case, and quotes entries that contain a semicolon. In every case here, GetGenre is the number of
// the first display entry when that entry names a known genre, and 12 otherwise.
TEST(TagID3v2Read, GenreDisplayForm)
{
    struct Case
    {
        QString stored;
        QString display;
        quint8 genre;
    } cases[] = {
        {"(17)(13)Foo", "Foo;Pop;Rock", 12},
        {"17", "Rock", 17},
        {QString("Rock") + QChar(0) + "rock", "Rock", 17},
        {"((Ha))", "((Ha))", 12},
        {"(RX)(CR)", "Cover;Remix", 12},
        {"(200)", "200", 12},
        {QString("Pop") + QChar(0) + "a;b", "Pop;\"a;b\"", 13},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GenreDisplayForm(c.stored), c.display) << c.stored.toStdString();
        TTagID3v2 tag;
        // Stored as UTF-8 in an ID3v2.4 TCON frame, so inner zeros separate values.
        ASSERT_TRUE(load(tag, ID3v2Builder::tag(4, frame("TCON", QByteArray("\x03") + c.stored.toUtf8(), 4))));
        EXPECT_EQ(tag.GetGenreString(), c.display);
        EXPECT_EQ(tag.GetGenre(), c.genre) << c.stored.toStdString();
        // The raw frame value is kept beside its display form.
        EXPECT_EQ(tag.StoredGenreAsRead(), c.stored);
    }
    // For ID3v2.3 a known genre becomes a parenthesised number. For ID3v2.4 values are joined with
    // zeros, and quotes are removed from an entry that contains a semicolon.
    EXPECT_EQ(GenreStoredForm("Rock;Foo", 3), "(17)Foo");
    EXPECT_EQ(GenreStoredForm("Rock;Foo", 4), QString("Rock") + QChar(0) + "Foo");
    EXPECT_EQ(GenreStoredForm("Rock;Pop;Foo;Bar", 3), QString("(13)(17)Bar") + QChar(0) + "Foo");
    EXPECT_EQ(GenreStoredForm("\"a;b\";Rock", 4), QString("a;b") + QChar(0) + "Rock");
}

TEST(TagID3v2Read, PicturesOfFilesStayInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.mp3");
    // 100 KiB filled with i * 7, so a misplaced byte shows up as a mismatch.
    QByteArray image(100 * 1024, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const QByteArray file
        = ID3v2Builder::tag(3, frame("APIC", QByteArray("\x00image/jpeg\x00\x03\x00", 14) + image)) + mpegFrame();
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    ASSERT_EQ(tag.Pictures().Count(), 1);
    const TID3v2Picture &picture = tag.Pictures().Items(0);
    // The picture loaded from a file does not hold its data in memory, yet PictureData still
    // returns the bytes.
    EXPECT_FALSE(picture.PictureDataInMemory());
    EXPECT_EQ(picture.PictureDataSize(), quint32(image.size()));
    EXPECT_EQ(picture.PictureData(), image);

    // Changed by another program: the bytes are no longer there, and nothing else is handed out.
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    // Overwrites eight bytes of the file after it was loaded.
    out.seek(file.size() - 417 - 10);
    out.write("changed!");
    out.close();
    // Once the file's bytes have changed, PictureData hands out nothing rather than the altered
    // bytes.
    EXPECT_TRUE(picture.PictureData().isEmpty());
}

TEST(TagID3v2Read, EntriesNeedAnOwner)
{
    // A picture with no owning tag must throw on load.
    TID3v2Picture lonely;
    try {
        lonely.LoadFromID3v2Stream("x", 3);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"TID3v2Picture without Owner!");
    }
    // An entry added to a list created with a null owner must throw as well. Both messages are
    // matched exactly.
    TID3v2TextList list("COMM", nullptr);
    TID3v2Text &entry = list.Add();
    try {
        entry.LoadFromID3v2Stream("x", 3);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"TID3v2Picture without Owner.TagID3v2!");
    }
}

} // namespace

namespace {

// An ID3v2.2 tag with a frame of every kind, its PIC frames in JPG and in another format.
QByteArray v22Frames()
{
    // One frame of each ID3v2.2 kind, each expected under its ID3v2.3 name. PIC carries a
    // three-letter image format that maps to a MIME type. ULT and COM are encoding, language,
    // description, terminator and text. CNT has no parsed form, so it stays as unknown data.
    return frame("TT2", text("Title"), 2) + frame("TP1", "\x01" + utf16("Ärtist"), 2) + frame("TAL", text("Album"), 2)
        + frame("TRK", text("3/9"), 2) + frame("TYE", text("1999"), 2) + frame("TCO", text("(13)"), 2)
        + frame("COM", QByteArray("\0engdesc\0comment", 16), 2) + frame("ULT", QByteArray("\0deu\0lyrics", 11), 2)
        + frame("TXX", QByteArray("\0key\0value", 10), 2) + frame("WXX", QByteArray("\0site\0http://u", 14), 2)
        + frame("WAR", "http://artist", 2)
        + frame("PIC",
            QByteArray("\0JPG\x03"
                       "cover\0jpegdata",
                19),
            2)
        + frame("PIC",
            QByteArray("\0GIF\x04"
                       "\0gifdata",
                13),
            2)
        + frame("CNT", bytes({0, 0, 1, 0}), 2);
}

} // namespace

TEST(TagID3v2Read, Id3v22FramesReadAsTheirSuccessors)
{
    // The same frames are read plain and unsynchronised, and both must give identical results.
    for (bool unsynchronised : {false, true}) {
        SCOPED_TRACE(unsynchronised ? "unsynchronised" : "plain");
        TTagID3v2 tag;
        const QByteArray frames = v22Frames();
        ASSERT_TRUE(load(tag,
            // The BOM of the UTF-16 frame is what unsynchronisation changes.
            unsynchronised ? ID3v2Builder::tag(2, unsynchronise(frames), 0, 0x80) : ID3v2Builder::tag(2, frames, 30)));
        EXPECT_EQ(tag.ReadRefusal(), QString());
        // Reading ID3v2.2 frames under ID3v2.3 names does not change the version the tag reports.
        EXPECT_EQ(tag.ID3v2Version(), id3v22);
        EXPECT_EQ(tag.ReadVersion(), id3v22);
        EXPECT_EQ(tag.GetTagDescription(), u"ID3v2.2");
        EXPECT_EQ(tag.StringTags(),
            QStringList({"TIT2=Title", "TPE1=Ärtist", "TALB=Album", "TRCK=3/9", "TYER=1999", "TCON=Pop"}));
        EXPECT_EQ(tag.GetTrackNo(), 3u);
        EXPECT_EQ(tag.GetYear(), 1999u);
        ASSERT_EQ(tag.Comments().Count(), 1);
        EXPECT_EQ(tag.Comments().Items(0).Language(), "eng");
        EXPECT_EQ(tag.Comments().Items(0).ContentDescriptor(), u"desc");
        EXPECT_EQ(tag.Comments().Items(0).Text(), u"comment");
        ASSERT_EQ(tag.UnsyncLyrics().Count(), 1);
        EXPECT_EQ(tag.UnsyncLyrics().Items(0).Text(), u"lyrics");
        ASSERT_EQ(tag.UserStringTags().size(), 1);
        EXPECT_EQ(tag.UserStringTags().at(0).value, u"value");
        ASSERT_EQ(tag.UserURLTags().size(), 1);
        EXPECT_EQ(tag.UserURLTags().at(0).value, u"http://u");
        EXPECT_EQ(tag.URLTags(), QStringList({"WOAR=http://artist"}));
        ASSERT_EQ(tag.Pictures().Count(), 2);
        EXPECT_EQ(tag.Pictures().Items(0).MimeType(), u"image/jpeg");
        EXPECT_EQ(tag.Pictures().Items(0).PictureType(), 3);
        EXPECT_EQ(tag.Pictures().Items(0).Description(), u"cover");
        EXPECT_EQ(tag.Pictures().Items(0).PictureData(), "jpegdata");
        EXPECT_EQ(tag.Pictures().Items(1).MimeType(), u"image/gif");
        EXPECT_EQ(tag.Pictures().Items(1).PictureData(), "gifdata");
        ASSERT_EQ(tag.UnknownData().Count(), 1);
        // The counter frame is kept under its ID3v2.3 name PCNT.
        EXPECT_EQ(tag.UnknownData().Items(0).TagName(), "PCNT");
    }
}
