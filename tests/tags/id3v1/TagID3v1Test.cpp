/*
 * Tests for TTagID3v1 that build raw 128-byte ID3v1 records in memory and feed them in through a
 * QBuffer or through files in a temporary directory, then check decoding, setters, saving and
 * warnings. The helpers field, record and audio assemble the byte images, and load wraps them for
 * LoadFromStream. The fixture gives each file a unique name and resets the legacy code page after
 * every test, so the Shift-JIS test cannot leak into the others. Save tests compare whole file
 * contents to prove that the audio bytes before the record stay unchanged.
 */
#include "tags/id3v1/TagID3v1.h"
#include "common/TestSupport.h"
#include "platform/CodePage.h"
#include "platform/MessageHooks.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// Returns exactly length bytes: longer text is cut and shorter text is zero-padded, so "Title"
// with length 30 becomes 5 bytes plus 25 zeros.
QByteArray field(const QByteArray &text, int length)
{
    QByteArray bytes = text.left(length);
    bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

// A raw record: the 30 comment bytes include bytes 125 and 126 of the ID3v1.1 layout.
QByteArray record(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
    const QByteArray &comment30, quint8 genre)
{
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, so the year starts at offset 93, the comment at
    // 97 and the genre is the last byte, 127.
    QByteArray bytes
        = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment30, 30);
    bytes.append(char(genre));
    return bytes;
}

// A fixed non-zero pattern where byte i is (7i + 3) mod 256, e.g. 3, 10, 17, so overwritten or
// shifted audio shows up in whole-file comparisons.
QByteArray audio(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// The array is taken by value so the QBuffer has its own local bytes to point at for the duration
// of the load.
bool load(TTagID3v1 &tag, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return tag.LoadFromStream(buffer);
}

class ID3v1Test : public ::testing::Test
{
protected:
    // One test switches to code page 932; without this reset, later tests would encode with
    // Shift-JIS.
    void TearDown() override { CodePage::setLegacyCodePage(CodePage::DefaultLegacyCodePage); }

    QString makeFile(const QByteArray &bytes)
    {
        // The counter gives song1.mp3, song2.mp3, … so the loop in the warnings test never reuses
        // a file.
        const QString path = m_dir.filePath(QStringLiteral("song%1.mp3").arg(++m_count));
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(ID3v1Test, ReadsBothVariants)
{
    TTagID3v1 tag;
    // The comment bytes are 28 'c', then a zero at byte 125 and 5 at byte 126, which makes an
    // ID3v1.1 record with track 5.
    ASSERT_TRUE(
        load(tag, audio(500) + record("Title", "Artist", "Album", "1999", QByteArray(28, 'c') + '\0' + '\5', 17)));
    EXPECT_TRUE(tag.TagExists());
    EXPECT_FALSE(tag.Changed());
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("ID3v1.1"));
    EXPECT_EQ(tag.GetTrackNo(), 5u);
    EXPECT_EQ(tag.GetComment(), QString(28, u'c'));
    EXPECT_EQ(tag.GetYear(), 1999u);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Rock"));
    // The string value of the genre is its number, while GetGenreString gives the name.
    EXPECT_EQ(tag.GetStringValue(qdfGenre), QStringLiteral("17"));
    EXPECT_EQ(tag.GetStringValue(qdfTrackNo), QStringLiteral("5"));

    // Bytes 125 and 126 both 0: ID3v1.0, and the track number is left as it was.
    ASSERT_TRUE(load(tag, record("T", "A", "B", "2000", "short", 1)));
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("ID3v1.1")); // TrackNo 5 is still there
    EXPECT_EQ(tag.GetTrackNo(), 5u);
    // A fresh object with no earlier track shows what the same record yields on its own.
    TTagID3v1 fresh;
    ASSERT_TRUE(load(fresh, record("T", "A", "B", "2000", "short", 1)));
    EXPECT_EQ(fresh.GetTagDescription(), QStringLiteral("ID3v1.0"));
}

TEST_F(ID3v1Test, FieldDecoding)
{
    TTagID3v1 tag;
    // Trailing blanks and zeros go; text after an inner zero goes; a leading zero means empty.
    ASSERT_TRUE(load(tag, record("Name   ", QByteArray("Art\0junk", 8), QByteArray("\0Album", 6), " 12 ", "", 200)));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Name"));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Art"));
    EXPECT_EQ(tag.GetAlbum(), QString());
    EXPECT_EQ(tag.GetYear(), 12u);
    EXPECT_EQ(tag.GetGenre(), 200); // kept although it has no name
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Other"));

    // Letters, a minus sign and an empty field all yield year 0.
    for (const char *year : {"abcd", "-5", ""}) {
        ASSERT_TRUE(load(tag, record("T", "A", "B", year, "", 0)));
        EXPECT_EQ(tag.GetYear(), 0u) << year;
    }
    // Windows-1252 text, including a byte that the code page leaves undefined.
    ASSERT_TRUE(load(tag, record("Caf\xE9 \x80\x81", "", "", "", "", 0)));
    // 0xE9 decodes to é and 0x80 to €, while 0x81, undefined in Windows-1252, comes back as
    // U+0081.
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Café €\u0081"));
}

TEST_F(ID3v1Test, RejectsWhatIsNoRecord)
{
    TTagID3v1 tag;
    tag.SetTitle(QStringLiteral("kept"));
    // 127 bytes are one short of a record, and 300 bytes of pattern do not end in a record.
    EXPECT_FALSE(load(tag, QByteArray(127, 'x')));
    EXPECT_FALSE(load(tag, audio(300)));
    QByteArray lower = record("T", "A", "B", "", "", 0);
    // The marker check is case-sensitive, so "tag" is not accepted.
    lower[0] = 't';
    EXPECT_FALSE(load(tag, lower));
    EXPECT_FALSE(tag.TagExists());
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("kept")); // fields are left as they were
}

TEST_F(ID3v1Test, ThirtyCharacterCommentOfVersion10IsKeptWhole)
{
    const QByteArray comment(30, 'z');
    TTagID3v1 tag;
    // Byte 125 is 'z', not zero, so the record counts as ID3v1.0 and all 30 comment characters are
    // kept.
    ASSERT_TRUE(load(tag, record("T", "A", "B", "2000", comment, 0)));
    EXPECT_EQ(tag.GetComment(), QString(30, u'z'));
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("ID3v1.0"));

    // And it survives a save.
    const QString path = makeFile(audio(200) + record("T", "A", "B", "2000", comment, 0));
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle(QStringLiteral("New"));
    ASSERT_TRUE(tag.SaveToFile(path));
    TTagID3v1 reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    EXPECT_EQ(reread.GetComment(), QString(30, u'z'));
    EXPECT_EQ(reread.GetTitle(), QStringLiteral("New"));

    // A track number takes the last two bytes, so then the comment is cut to 28 characters.
    reread.SetTrackNo(4);
    ASSERT_TRUE(reread.SaveToFile(path));
    TTagID3v1 withTrack;
    ASSERT_TRUE(withTrack.LoadFromFile(path));
    EXPECT_EQ(withTrack.GetComment(), QString(28, u'z'));
    EXPECT_EQ(withTrack.GetTrackNo(), 4u);
}

TEST_F(ID3v1Test, SettersLimitCharactersAndTrackTheVersion)
{
    TTagID3v1 tag;
    // Setters count characters, not bytes: 40 é are cut to 30, and a comment is cut to 28 to leave
    // room for the track bytes.
    tag.SetTitle(QString(40, u'é'));
    EXPECT_EQ(tag.GetTitle(), QString(30, u'é'));
    tag.SetComment(QString(30, u'c'));
    EXPECT_EQ(tag.GetComment(), QString(28, u'c'));

    // Clearing the flag first shows that SetTrackNo itself marks the tag as changed.
    tag.SetChanged(false);
    tag.SetTrackNo(3);
    EXPECT_TRUE(tag.ID3v11());
    EXPECT_TRUE(tag.Changed());
    tag.SetChanged(false);
    // Track 0 means no track, so the ID3v1.1 flag drops again.
    tag.SetTrackNo(0);
    EXPECT_FALSE(tag.ID3v11());
    EXPECT_TRUE(tag.Changed());
    // A track set through the track string reports ID3v1.1 without the flag.
    tag.SetTrackString(QStringLiteral("8"));
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("ID3v1.1"));
}

TEST_F(ID3v1Test, SaveAppendsOnceThenOverwritesInPlace)
{
    const QByteArray body = audio(4096);
    const QString path = makeFile(body);
    TTagID3v1 tag;
    // The file has no record yet, so loading fails but leaves a usable empty tag.
    EXPECT_FALSE(tag.LoadFromFile(path));
    tag.SetTitle(QStringLiteral("Title"));
    tag.SetArtist(QStringLiteral("Artist"));
    tag.SetYear(2007);
    tag.SetTrackNo(9);
    ASSERT_TRUE(tag.SaveToFile(path));

    QByteArray bytes = TestSupport::readFile(path);
    // The first save appends a single 128-byte record after the untouched audio.
    ASSERT_EQ(bytes.size(), body.size() + 128);
    EXPECT_EQ(bytes.left(body.size()), body);
    EXPECT_EQ(bytes.mid(body.size() + 93, 4), QByteArray("2007"));
    EXPECT_EQ(bytes.at(body.size() + 125), '\0');
    // Byte 125 stays zero and byte 126 holds the track, 9.
    EXPECT_EQ(bytes.at(body.size() + 126), '\x09');

    tag.SetTitle(QStringLiteral("Other title"));
    ASSERT_TRUE(tag.SaveToFile(path));
    // A second save with nothing changed must still leave the size at body + 128, so saving
    // overwrites the existing record rather than appending another one.
    ASSERT_TRUE(tag.SaveToFile(path));
    bytes = TestSupport::readFile(path);
    ASSERT_EQ(bytes.size(), body.size() + 128);
    EXPECT_EQ(bytes.left(body.size()), body);
    EXPECT_TRUE(tag.ChangeHistory().isEmpty());

    TTagID3v1 reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    EXPECT_EQ(reread.GetTitle(), QStringLiteral("Other title"));
    EXPECT_EQ(reread.GetTrackNo(), 9u);
    EXPECT_EQ(reread.GetYear(), 2007u);
}

TEST_F(ID3v1Test, YearAndTrackEncoding)
{
    TTagID3v1 tag;
    tag.SetTitle(QStringLiteral("x"));
    // BuildRecord returns the 128-byte image without touching any file; year 0 is written as "0"
    // followed by zeros.
    QByteArray record = tag.BuildRecord();
    EXPECT_EQ(record.mid(93, 4), QByteArray("0\0\0\0", 4)); // year 0 is the digit 0

    // A track above 255 cannot be stored: no track rather than track 300 % 256 = 44.
    tag.SetTrackNo(300);
    record = tag.BuildRecord();
    EXPECT_EQ(record.at(125), '\0');
    EXPECT_EQ(record.at(126), '\0');

    // Five digits do not fit the 4-byte year field, so BuildRecord returns an empty array and
    // reports the year in the error text.
    tag.SetYear(12345);
    QString error;
    EXPECT_TRUE(tag.BuildRecord(&error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("year")));

    const QString path = makeFile(audio(1000));
    EXPECT_FALSE(tag.SaveToFile(path));
    EXPECT_TRUE(tag.LastError().contains(QStringLiteral("year")));
    // The failed save leaves the file byte for byte as it was.
    EXPECT_EQ(TestSupport::readFile(path), audio(1000));
}

TEST_F(ID3v1Test, GenreByteSurvivesARoundTrip)
{
    const QString path = makeFile(audio(300) + record("T", "A", "B", "", "", 200));
    TTagID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle(QStringLiteral("Changed"));
    ASSERT_TRUE(tag.SaveToFile(path));
    // The last byte of the file is the genre, so the unnamed genre 200 survives the rewrite.
    EXPECT_EQ(quint8(TestSupport::readFile(path).back()), 200);
}

TEST_F(ID3v1Test, MultiByteTitleTooLongForTheFieldFailsWithoutWriting)
{
    // In code page 932 each U+65E5 takes two bytes: 30 characters need 60 bytes and overflow the
    // 30-byte title, while 15 characters fill it exactly.
    ASSERT_TRUE(CodePage::setLegacyCodePage("932"));
    const QString path = makeFile(audio(400));
    TTagID3v1 tag;
    tag.SetTitle(QString(30, QChar(0x65E5))); // 30 characters, 60 bytes in Shift-JIS
    EXPECT_EQ(tag.GetTitle().size(), 30);
    EXPECT_FALSE(tag.SaveToFile(path));
    EXPECT_TRUE(tag.LastError().contains(QStringLiteral("title")));
    EXPECT_EQ(TestSupport::readFile(path), audio(400));

    tag.SetTitle(QString(15, QChar(0x65E5)));
    ASSERT_TRUE(tag.SaveToFile(path));
    TTagID3v1 reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    EXPECT_EQ(reread.GetTitle(), QString(15, QChar(0x65E5)));
}

// Characters the code page has no place for are written as "?", as other editors do; the user is
// told which file and field lost them.
TEST_F(ID3v1Test, ReplacedCharactersAreWrittenWithAWarning)
{
    QStringList warnings;
    // The hooks are active only in this scope, and every message must be a warning.
    const MessageHooks::TScopedHooks hooks({[&warnings](MessageHooks::TMessageKind kind, const QString &text) {
        EXPECT_EQ(kind, MessageHooks::TMessageKind::Warning) << text.toStdString();
        warnings << text;
    }});
    struct Case
    {
        const char *name;
        QString title;
        QString artist;
        quint32 year;
        bool saved;
        QByteArray titleBytes; // as written
        QStringList warnedFields;
    };
    const QString snowman = QStringLiteral("Snow ☃");
    // Warned fields are listed in the order the warnings arrive, artist before title.
    const QList<Case> cases = {
        {"all fit", QStringLiteral("Café €"), QStringLiteral("Band"), 2001, true, "Caf\xE9 \x80", {}},
        {"title", snowman, QStringLiteral("Band"), 2001, true, "Snow ?", {"title"}},
        {"title and artist", snowman, QStringLiteral("Мир"), 2001, true, "Snow ?", {"artist", "title"}},
        // A save that fails writes nothing and warns about nothing.
        {"failing save", snowman, QStringLiteral("Band"), 12345, false, {}, {}},
    };
    for (const Case &c : cases) {
        warnings.clear();
        const QString path = makeFile(audio(500));
        TTagID3v1 tag;
        tag.SetTitle(c.title);
        tag.SetArtist(c.artist);
        tag.SetYear(c.year);
        EXPECT_EQ(tag.SaveToFile(path), c.saved) << c.name;
        const QByteArray bytes = TestSupport::readFile(path);
        if (!c.saved) {
            EXPECT_EQ(bytes, audio(500)) << c.name;
        } else {
            // The title starts 3 bytes into the record, just after the 500 audio bytes.
            EXPECT_EQ(bytes.mid(500 + 3, 30), field(c.titleBytes, 30)) << c.name;
        }
        ASSERT_EQ(warnings.size(), c.warnedFields.size()) << c.name << ": " << warnings.join(u'|').toStdString();
        for (qsizetype i = 0; i < warnings.size(); ++i) {
            // Each warning must start with the file path and a colon, name the field as "ID3v1
            // <field> " and name the code page used.
            EXPECT_TRUE(warnings[i].startsWith(path + u':')) << warnings[i].toStdString();
            EXPECT_TRUE(warnings[i].contains(QStringLiteral("ID3v1 ") + c.warnedFields[i] + u' '))
                << warnings[i].toStdString();
            EXPECT_TRUE(warnings[i].contains(QStringLiteral("WINDOWS-1252"))) << warnings[i].toStdString();
        }
    }
    // The warning tells what a reader gets back.
    warnings.clear();
    const QString path = makeFile(audio(500));
    TTagID3v1 tag;
    tag.SetTitle(snowman);
    ASSERT_TRUE(tag.SaveToFile(path));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("\"Snow \u2603\" was written as \"Snow ?\"")))
        << warnings[0].toStdString();
}

TEST_F(ID3v1Test, FilesShorterThanARecordAreNotWritten)
{
    // Five bytes are fewer than one record, so the save is refused with an error and the file
    // stays as it was.
    const QString path = makeFile("short");
    TTagID3v1 tag;
    tag.SetTitle(QStringLiteral("x"));
    EXPECT_FALSE(tag.SaveToFile(path));
    EXPECT_FALSE(tag.LastError().isEmpty());
    EXPECT_EQ(TestSupport::readFile(path), QByteArray("short"));
}

TEST_F(ID3v1Test, AssignCopiesTheVersionFlag)
{
    TTagID3v1 source;
    // Bytes 125 = 0 and 126 = 2 make the source an ID3v1.1 tag with track 2.
    ASSERT_TRUE(load(source, record("T", "A", "B", "", QByteArray(28, 'c') + '\0' + '\2', 0)));
    TTagID3v1 target;
    target.Assign(source);
    EXPECT_TRUE(target.ID3v11());
    EXPECT_EQ(target.GetTrackNo(), 2u);
    target.Clear();
    EXPECT_FALSE(target.ID3v11());
}

TEST_F(ID3v1Test, ConsoleDumpListsTheSevenFields)
{
    TTagID3v1 tag;
    ASSERT_TRUE(load(tag, record("Title", "Artist", "Album", "1999", "Note", 17)));
    QString text;
    QTextStream stream(&text);
    tag.WriteToConsole(stream, 40);
    stream.flush();
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // One header line plus the seven fields; labels are padded to nine columns and the genre is
    // shown as its number.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(0), QStringLiteral("              [ ID3v1.0 ]"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Artist   Artist"));
    EXPECT_EQ(lines.at(6), QStringLiteral("Genre    17"));
    EXPECT_EQ(lines.at(7), QStringLiteral("Comment  Note"));
}

} // namespace
