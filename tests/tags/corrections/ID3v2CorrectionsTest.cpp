/*
 * Tests for the automatic tag corrections of TTagID3v2 and for Corrections::AutoAddMissingTag,
 * which copies values between an ID3v1 and an ID3v2 tag. Each test builds tags in memory, runs one
 * correction and checks the frames, the change history and the Changed flag that the correction
 * leaves behind. The CoverArt fixture builds a temporary folder tree of image files whose bytes
 * are their own relative names, so a picture in a tag shows which file it came from. The last test
 * runs every correction twice in file order to check that a second pass changes nothing but the
 * tagging time.
 */
#include "common/TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/NameValueList.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/corrections/MissingTag.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/ID3v2Tables.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

// Reads a text frame out of the "NAME=value" StringTags list; the tests compare the result with an
// empty QString to mean "no such frame".
QString frame(const TTagID3v2 &tag, const char16_t *name)
{
    return NameValueList::value(tag.StringTags(), QStringView(name));
}

// Same lookup as frame, but over the URL frame list.
QString url(const TTagID3v2 &tag, const char16_t *name)
{
    return NameValueList::value(tag.URLTags(), QStringView(name));
}

// User URL frames are keyed by their description, so the name here is a description such as
// "Bootlegs", not a frame identifier.
QString userURL(const TTagID3v2 &tag, const char16_t *name)
{
    return tag.UserURLTags().value(QStringView(name));
}

TEST(ID3v2FirstCharUp, RaisesEveryTextFrameButCodesAndNames)
{
    TTagID3v2 tag;
    tag.StringTags() = QStringList {
        QStringLiteral("TCON=rock"),
        QStringLiteral("TIT2=iTunes session"),
        QStringLiteral("TALB=ITunes session"),
        QStringLiteral("TPE1=und dann"),
        QStringLiteral("TIT3=Und dann"),
        QStringLiteral("TPUB=label"),
        QStringLiteral("TLAN=eng"),
        QStringLiteral("TOFN=01 song.mp3"),
    };
    tag.UserStringTags() = {{QStringLiteral("note"), QStringLiteral("lower")}};
    // The known spellings "iTunes" and "und dann" win in both directions, so a leading capital is
    // also lowered (TALB, TIT3).
    tag.AutoCorrectFirstCharUp();
    EXPECT_EQ(frame(tag, u"TCON"), QStringLiteral("Rock"));
    // Raising "rock" to "Rock" is also what lets the genre resolve to index 17.
    EXPECT_EQ(tag.GetGenre(), 17);
    EXPECT_EQ(frame(tag, u"TIT2"), QStringLiteral("iTunes session"));
    EXPECT_EQ(frame(tag, u"TALB"), QStringLiteral("iTunes session"));
    EXPECT_EQ(frame(tag, u"TPE1"), QStringLiteral("und dann"));
    EXPECT_EQ(frame(tag, u"TIT3"), QStringLiteral("und dann"));
    EXPECT_EQ(frame(tag, u"TPUB"), QStringLiteral("Label"));
    // The language code and the original file name are left as they are, and so are the user text
    // frames.
    EXPECT_EQ(frame(tag, u"TLAN"), QStringLiteral("eng"));
    EXPECT_EQ(frame(tag, u"TOFN"), QStringLiteral("01 song.mp3"));
    EXPECT_EQ(tag.UserStringTags(), (ID3v2UserFrameList {{QStringLiteral("note"), QStringLiteral("lower")}}));
    // History entries take the form "ID=old=>new".
    EXPECT_TRUE(tag.ChangeHistory().contains(QStringLiteral("TPUB=label=>Label")));
    EXPECT_TRUE(tag.Changed());
}

TEST(ID3v2DatesFromAlbum, WritesYearDayMonthAndRecordingDates)
{
    TTagID3v2 tag;
    tag.SetAlbum(QStringLiteral("Concert 2005-03-12"));
    // From "Concert 2005-03-12" the year becomes 2005 and TDAT becomes "1203", day before month.
    tag.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(tag.GetYear(), 2005u);
    EXPECT_EQ(frame(tag, u"TDAT"), QStringLiteral("1203"));
    // TRDA is a locale-dependent long date with the year taken out. The checks stay loose so they
    // hold in any locale: the value is not empty, has no "2005", has no outer spaces, and its
    // first three characters occur in the full long date.
    const QString longDate = QLocale::system().toString(QDate(2005, 3, 12), QLocale::LongFormat);
    const QString recording = frame(tag, u"TRDA");
    EXPECT_FALSE(recording.contains(QStringLiteral("2005"))) << recording.toStdString();
    EXPECT_FALSE(recording.isEmpty());
    EXPECT_EQ(recording, recording.trimmed());
    EXPECT_TRUE(longDate.contains(recording.left(3))) << longDate.toStdString();

    // Existing day/month and recording dates stay; an invalid date gives nothing.
    TTagID3v2 kept;
    // Frames that are already filled must survive, even though the album holds a different date.
    kept.UpdateStringTag(QStringLiteral("TDAT"), QStringLiteral("0101"));
    kept.UpdateStringTag(QStringLiteral("TRDA"), QStringLiteral("New Year"));
    kept.SetAlbum(QStringLiteral("Concert 2005-03-12"));
    kept.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(frame(kept, u"TDAT"), QStringLiteral("0101"));
    EXPECT_EQ(frame(kept, u"TRDA"), QStringLiteral("New Year"));

    TTagID3v2 invalid;
    // February 30 is no date, but the year 2005 is still taken; only TDAT stays empty.
    invalid.SetAlbum(QStringLiteral("Concert 2005-02-30"));
    invalid.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(invalid.GetYear(), 2005u);
    EXPECT_EQ(frame(invalid, u"TDAT"), QString());

    // The date may come from the path, and a year that is not in the long date removes nothing.
    TTagID3v2 fromPath;
    // The date comes from the folder "1999-12-31 Party", while the year still comes from the
    // album, so 1987 wins over 1999.
    fromPath.SetFilename(QStringLiteral("/m/1999-12-31 Party/01.mp3"));
    fromPath.SetAlbum(QStringLiteral("Live 1987"));
    fromPath.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(fromPath.GetYear(), 1987u);
    EXPECT_EQ(frame(fromPath, u"TDAT"), QStringLiteral("3112"));
    // 1987 is not in the long date of 1999-12-31, so the whole long date is kept, trimmed.
    EXPECT_EQ(frame(fromPath, u"TRDA"), QLocale::system().toString(QDate(1999, 12, 31), QLocale::LongFormat).trimmed());
}

TEST(ID3v2RemoveUnwantedText, RemovesWholeValuesFromEveryList)
{
    TTagID3v2 tag;
    const QString junk = QStringLiteral("www.example.com");
    tag.StringTags() = QStringList {QStringLiteral("TPE1=") + junk, QStringLiteral("TIT2=Song at ") + junk};
    tag.UserStringTags() = {{QStringLiteral("a"), junk}, {QStringLiteral("b"), junk}};
    tag.URLTags() = QStringList {QStringLiteral("WOAR=") + junk};
    tag.UserURLTags() = {{QStringLiteral("site"), QStringLiteral("Www.example.com")}};
    tag.AutoRemoveUnwantedText({junk});
    EXPECT_EQ(tag.StringTags(), QStringList {QStringLiteral("TIT2=Song at ") + junk});
    EXPECT_TRUE(tag.UserStringTags().isEmpty());
    EXPECT_TRUE(tag.URLTags().isEmpty());
    EXPECT_EQ(tag.UserURLTags().size(), 1);
    // Four removals are logged: TPE1, the user frames "a" and "b", and WOAR.
    EXPECT_EQ(tag.ChangeHistory().size(), 4);
    // A removal is logged with an empty new value after "=>".
    EXPECT_TRUE(tag.ChangeHistory().contains(QStringLiteral("WOAR=") + junk + QStringLiteral("=>")));
    EXPECT_TRUE(tag.Changed());
}

TEST(ID3v2ArtistGenres, AppendsMissingGenres)
{
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("Alpha"), QStringLiteral("rock;Pop"));
    TTagID3v2 tag;
    tag.SetArtist(QStringLiteral("Alpha"));
    tag.SetGenreString(QStringLiteral("Rock"));
    // "Rock" already matches "rock" without regard to case, so only "Pop" is appended.
    tag.AutoCorrectArtistGenres(db);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Rock;Pop"));
    tag.SetChanged(false);
    // A second run finds nothing missing and must not mark the tag changed.
    tag.AutoCorrectArtistGenres(db);
    EXPECT_FALSE(tag.Changed());

    TTagID3v2 empty;
    empty.SetArtist(QStringLiteral("Alpha"));
    empty.AutoCorrectArtistGenres(db);
    // An empty genre takes the database string exactly as written, lower-case "rock" included.
    EXPECT_EQ(empty.GetGenreString(), QStringLiteral("rock;Pop"));

    // An empty line of the file is no entry for tags without an artist.
    db.AddArtist(QString(), QStringLiteral("Jazz"));
    TTagID3v2 noArtist;
    noArtist.AutoCorrectArtistGenres(db);
    EXPECT_FALSE(noArtist.TagExists());
    EXPECT_EQ(noArtist.GetGenreString(), QString());
}

TEST(ID3v2BandURLs, ValidFrameIdentifiersOnlyAndNoFlipping)
{
    TArtistLinkDatabase db;
    // Two WOAR addresses for the same artist under different cases: the tag's artist "ALPHA"
    // matches both, and the first entry added decides.
    db.AddLink(QStringLiteral("alpha"), QStringLiteral("WOAR"), QStringLiteral("http://a.example/"));
    db.AddLink(QStringLiteral("Alpha"), QStringLiteral("WOAR"), QStringLiteral("http://mirror.example/"));
    db.AddLink(QStringLiteral("Alpha"), QStringLiteral("Bootlegs"), QStringLiteral("http://b.example/"));
    db.AddLink(QStringLiteral("Alpha"), QStringLiteral("WXXX"), QStringLiteral("http://x.example/"));
    db.AddLink(QStringLiteral("Alpha"), QStringLiteral("Woar"), QStringLiteral("http://w.example/"));
    db.AddLink(QStringLiteral("Alpha"), QStringLiteral("WPUB"), QStringLiteral("http://new.example/"));
    db.AddLink(QStringLiteral("Beta"), QStringLiteral("WOAF"), QStringLiteral("http://beta.example/"));

    TTagID3v2 tag;
    tag.SetArtist(QStringLiteral("ALPHA"));
    tag.UpdateURLTag(QStringLiteral("WPUB"), QStringLiteral("http://old.example/"));
    // WPUB held an address the database does not know, so it is replaced. WOAF belongs to "Beta"
    // and is not added.
    tag.AutoAddBandURLs(db);
    EXPECT_EQ(url(tag, u"WOAR"), QStringLiteral("http://a.example/"));
    EXPECT_EQ(url(tag, u"WPUB"), QStringLiteral("http://new.example/"));
    EXPECT_EQ(url(tag, u"WOAF"), QString());
    EXPECT_EQ(tag.URLTags().size(), 2);
    // Names that are not upper-case frame identifiers ("Bootlegs", "Woar") go to user URL frames,
    // and so does "WXXX".
    EXPECT_EQ(userURL(tag, u"Bootlegs"), QStringLiteral("http://b.example/"));
    EXPECT_EQ(userURL(tag, u"WXXX"), QStringLiteral("http://x.example/"));
    EXPECT_EQ(userURL(tag, u"Woar"), QStringLiteral("http://w.example/"));

    const QStringList history = tag.ChangeHistory();
    tag.SetChanged(false);
    // Running again must neither switch WOAR to the other known address nor log anything.
    tag.AutoAddBandURLs(db);
    EXPECT_FALSE(tag.Changed());
    EXPECT_EQ(tag.ChangeHistory(), history);

    // A frame holding the other address the database knows is left alone too.
    TTagID3v2 mirror;
    mirror.SetArtist(QStringLiteral("Alpha"));
    mirror.UpdateURLTag(QStringLiteral("WOAR"), QStringLiteral("HTTP://MIRROR.example/"));
    mirror.AutoAddBandURLs(db);
    EXPECT_EQ(url(mirror, u"WOAR"), QStringLiteral("HTTP://MIRROR.example/"));
}

// Fixture with a temporary folder M holding the album folder "Alpha - Best", where the tests place
// picture candidates beside and inside it.
class CoverArt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_root is a subfolder, so files one level above it, such as the logo folder and
        // secret.jpg, stay outside the searched tree.
        m_root = m_dir.path() + QStringLiteral("/M");
        ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/Alpha - Best")));
    }
    // Writes an image whose bytes are its own name, so a picture shows where it came from.
    void image(const QString &relative)
    {
        QDir().mkpath(QFileInfo(m_root + u'/' + relative).path());
        TestSupport::writeFile(m_root + u'/' + relative, relative.toUtf8());
    }
    // Returns the relative name stored in the picture of the given type, or an empty string when
    // the tag has no such picture.
    QString pictureSource(TTagID3v2 &tag, quint8 type)
    {
        const TID3v2Picture *picture = tag.Pictures().FindPictureType(type);
        return picture ? QString::fromUtf8(picture->PictureData()) : QString();
    }
    // AutoAddAlbumArt requires 21 lines, one per picture type index. Only types 3, 4, 6, 14 and 15
    // get a bracket word here; the others stay empty.
    static QStringList defaultBrackets()
    {
        QStringList lines(21);
        lines[3] = QStringLiteral("front");
        lines[4] = QStringLiteral("back");
        lines[6] = QStringLiteral("cd");
        lines[14] = QStringLiteral("recording");
        lines[15] = QStringLiteral("performing");
        return lines;
    }
    // Runs the album-art correction for one file of the tree and reports which file became its
    // type 3 picture.
    QString frontFor(const QString &relativeFile)
    {
        TTagID3v2 tag;
        tag.SetFilename(m_root + u'/' + relativeFile);
        tag.AutoAddAlbumArt(defaultBrackets());
        return pictureSource(tag, 3);
    }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(CoverArt, FrontCoverCandidatesInOrder)
{
    const QStringList order = {QStringLiteral("Alpha - Best (front).jpg"), QStringLiteral("Alpha - Best.jpg"),
        QStringLiteral("Alpha - Best/folder.jpg"), QStringLiteral("Alpha - Best/01 (front).jpg"),
        QStringLiteral("Alpha - Best/01.jpg")};
    // All five candidates exist at first. Each pass removes the one that just won, so the next one
    // in the list has to win. Once all are gone, no front picture is added.
    for (const QString &name : order)
        image(name);
    for (const QString &name : order) {
        EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), name);
        QFile::remove(m_root + u'/' + name);
    }
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), QString());
}

TEST_F(CoverArt, DiscsSidesAndOtherTypes)
{
    image(QStringLiteral("Best (front).jpg"));
    // For the disc folder "Best (CD 2)" the picture named after "Best" one level up is still
    // found.
    EXPECT_EQ(frontFor(QStringLiteral("Best (CD 2)/01.mp3")), QStringLiteral("Best (front).jpg"));

    image(QStringLiteral("Alpha - Best/Side (front).jpg"));
    // The track file "Side (B) 3.mp3" is expected to find "Side (front).jpg" in its own folder.
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/Side (B) 3.mp3")), QStringLiteral("Alpha - Best/Side (front).jpg"));

    image(QStringLiteral("Alpha - Best (back).jpg"));
    image(QStringLiteral("Alpha - Best/02 (cd).jpg"));
    image(QStringLiteral("Alpha - Best/02 (recording).jpg"));
    TTagID3v2 tag;
    tag.SetFilename(m_root + QStringLiteral("/Alpha - Best/02.mp3"));
    tag.AutoAddAlbumArt(defaultBrackets());
    // No front candidate exists for 02.mp3, so exactly three pictures come in: back from beside
    // the album folder, cd and recording from the track's own name.
    EXPECT_EQ(tag.Pictures().Count(), 3);
    EXPECT_EQ(pictureSource(tag, 4), QStringLiteral("Alpha - Best (back).jpg"));
    EXPECT_EQ(pictureSource(tag, 6), QStringLiteral("Alpha - Best/02 (cd).jpg"));
    EXPECT_EQ(pictureSource(tag, 14), QStringLiteral("Alpha - Best/02 (recording).jpg"));
    const TID3v2Picture *back = tag.Pictures().FindPictureType(4);
    EXPECT_EQ(back->MimeType(), QStringLiteral("image/jpeg"));
    // The description is the name of the picture type, and the MIME type follows the .jpg
    // extension.
    EXPECT_EQ(back->Description(), ID3v2ImageType(4));
    EXPECT_TRUE(tag.Changed());

    // A second run adds nothing.
    tag.SetChanged(false);
    tag.AutoAddAlbumArt(defaultBrackets());
    EXPECT_EQ(tag.Pictures().Count(), 3);
    EXPECT_FALSE(tag.Changed());
}

TEST_F(CoverArt, NamesMatchIgnoringCaseExactWins)
{
    // With only "Folder.JPG" present the case-insensitive match finds it. Once "folder.jpg" also
    // exists, the exact name wins.
    image(QStringLiteral("Alpha - Best/Folder.JPG"));
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), QStringLiteral("Alpha - Best/Folder.JPG"));
    image(QStringLiteral("Alpha - Best/folder.jpg"));
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), QStringLiteral("Alpha - Best/folder.jpg"));
    // A folder or a FIFO named like a picture is no picture (and a FIFO is never opened).
    QDir().mkpath(m_root + QStringLiteral("/Alpha - Best (front).jpg"));
    // A FIFO is made so that opening it for reading would block the test; the expected result
    // shows that it is skipped, as is the folder named like a higher-ranked candidate.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_root + QStringLiteral("/alpha - best.JPG")).constData(), 0600), 0);
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), QStringLiteral("Alpha - Best/folder.jpg"));
    // A link to a picture is followed.
    ASSERT_TRUE(
        QFile::link(m_root + QStringLiteral("/Alpha - Best/folder.jpg"), m_root + QStringLiteral("/Alpha - Best.jpg")));
    EXPECT_EQ(frontFor(QStringLiteral("Alpha - Best/01.mp3")), QStringLiteral("Alpha - Best/folder.jpg"));
    QFile::remove(m_root + QStringLiteral("/Alpha - Best.jpg"));
}

TEST_F(CoverArt, BracketListMustHave21Lines)
{
    TTagID3v2 tag;
    tag.SetFilename(m_root + QStringLiteral("/Alpha - Best/01.mp3"));
    try {
        // 20 lines must throw Exception. FAIL() is reached only if nothing is thrown.
        tag.AutoAddAlbumArt(QStringList(20));
        FAIL() << "no error for 20 lines";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("TTagID3v2.AutoAddCoverArt: List of possible extensions has to have 21 entries!"));
    }
}

TEST_F(CoverArt, ArtistLogoCandidatesInOrder)
{
    // The logo folder lies beside M, not inside it.
    const QString logos = m_dir.path() + QStringLiteral("/Bandlogo/");
    QDir().mkpath(logos);
    TestSupport::writeFile(logos + QStringLiteral("AC-DC.jpg"), "logo folder");
    image(QStringLiteral("Artist.jpg"));
    image(QStringLiteral("AC-DC.jpg"));
    auto logoFor = [&](const QString &artist) {
        TTagID3v2 tag;
        tag.SetFilename(m_root + QStringLiteral("/Alpha - Best/01.mp3"));
        tag.SetArtist(artist);
        tag.AutoAddBandLogo(logos);
        const TID3v2Picture *picture = tag.Pictures().FindPictureType(19);
        if (picture) {
            EXPECT_EQ(picture->Description(), artist + QStringLiteral(" logo"));
        }
        return picture ? QString::fromUtf8(picture->PictureData()) : QString();
    };
    // For "AC/DC" the slash becomes "-". The file in the logo folder ranks first, then
    // "Artist.jpg" above the album folder, then the artist-named file there. Each removal shows
    // the next one in turn.
    EXPECT_EQ(logoFor(QStringLiteral("AC/DC")), QStringLiteral("logo folder"));
    QFile::remove(logos + QStringLiteral("AC-DC.jpg"));
    EXPECT_EQ(logoFor(QStringLiteral("AC/DC")), QStringLiteral("Artist.jpg"));
    QFile::remove(m_root + QStringLiteral("/Artist.jpg"));
    EXPECT_EQ(logoFor(QStringLiteral("AC/DC")), QStringLiteral("AC-DC.jpg"));
    // The artist cannot lead out of the folders.
    TestSupport::writeFile(m_dir.path() + QStringLiteral("/secret.jpg"), "secret");
    // "../secret" would resolve to m_dir/secret.jpg, which exists, yet no picture may be added.
    EXPECT_EQ(logoFor(QStringLiteral("../secret")), QString());

    TTagID3v2 once;
    once.SetFilename(m_root + QStringLiteral("/Alpha - Best/01.mp3"));
    once.SetArtist(QStringLiteral("AC/DC"));
    once.AutoAddBandLogo(logos);
    once.AutoAddBandLogo(logos);
    // A second call must not add a second logo.
    EXPECT_EQ(once.Pictures().Count(), 1);
}

TEST(ID3v2Publisher, LastMatchingLineWins)
{
    const QStringList lines
        = {QStringLiteral("TKKG=Europa"), QStringLiteral("tkkg=Other"), QStringLiteral("DDF=Europa")};
    TTagID3v2 tag;
    tag.SetArtist(QStringLiteral("TKKG"));
    // Artist matching ignores case, and of the two matching lines the later one, "tkkg=Other",
    // decides.
    tag.AutoAddPublisher(lines);
    EXPECT_EQ(frame(tag, u"TPUB"), QStringLiteral("Other"));
    const qsizetype changes = tag.ChangeHistory().size();
    // Setting the same publisher again logs nothing.
    tag.AutoAddPublisher(lines);
    EXPECT_EQ(tag.ChangeHistory().size(), changes);

    TTagID3v2 absent;
    // A line with an empty artist does not match a tag without an artist and does not create the
    // tag.
    absent.AutoAddPublisher({QStringLiteral("=Europa")});
    EXPECT_FALSE(absent.TagExists());
    EXPECT_EQ(frame(absent, u"TPUB"), QString());
}

TEST(ID3v2SmallRules, TaggingTimeUrlsEncoderAndOriginalName)
{
    TTagID3v2 tag;
    tag.AutoAddTaggingTime(QDateTime(QDate(2007, 1, 31), QTime(14, 5, 9)));
    // The tagging time is written as ISO date and time with a "T" between them.
    EXPECT_EQ(frame(tag, u"TDTG"), QStringLiteral("2007-01-31T14:05:09"));

    tag.URLTags() = QStringList {QStringLiteral("WOAR=www.example.com"), QStringLiteral("WPUB=www.example.com/label"),
        QStringLiteral("WOAF=http://www.example.com"), QStringLiteral("WCOM=WWW.example.com")};
    tag.UserURLTags() = {{QStringLiteral("Shop"), QStringLiteral("www.shop.example")}};
    tag.AutoCorrectURLs();
    EXPECT_EQ(tag.URLTags(),
        (QStringList {QStringLiteral("WOAR=http://www.example.com/"),
            QStringLiteral("WPUB=http://www.example.com/label"), QStringLiteral("WOAF=http://www.example.com"),
            QStringLiteral("WCOM=WWW.example.com")}));
    EXPECT_EQ(
        tag.UserURLTags(), (ID3v2UserFrameList {{QStringLiteral("Shop"), QStringLiteral("http://www.shop.example/")}}));
    // The expectation pins the Shop entry as the first history line.
    EXPECT_EQ(tag.ChangeHistory().first(), QStringLiteral("Shop=www.shop.example=>http://www.shop.example/"));

    // The empty entry must not match every encoder, as the "LAME by Jo" case below shows.
    const QStringList programs = {QStringLiteral("Exact Audio Copy"), QString(), QStringLiteral("Lame")};
    TTagID3v2 encoder;
    encoder.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("Exact Audio Copy V1.0"));
    // A TENC value starting with a listed program moves to TSSE, and TENC is removed.
    encoder.AutoCorrectEncoderField(programs);
    EXPECT_EQ(frame(encoder, u"TSSE"), QStringLiteral("Exact Audio Copy V1.0"));
    EXPECT_EQ(NameValueList::indexOfName(encoder.StringTags(), u"TENC"), -1);

    TTagID3v2 settings;
    settings.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("Lame 3.99"));
    settings.UpdateStringTag(QStringLiteral("TSSE"), QStringLiteral("-V2 --vbr-new"));
    // When TSSE already holds something, both frames stay as they are.
    settings.AutoCorrectEncoderField(programs);
    EXPECT_EQ(frame(settings, u"TSSE"), QStringLiteral("-V2 --vbr-new"));
    EXPECT_EQ(frame(settings, u"TENC"), QStringLiteral("Lame 3.99"));

    TTagID3v2 person;
    person.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("LAME by Jo")); // case-sensitive
    person.AutoCorrectEncoderField(programs);
    EXPECT_EQ(frame(person, u"TENC"), QStringLiteral("LAME by Jo"));

    TTagID3v2 original;
    original.UpdateStringTag(QStringLiteral("TOFN"), QStringLiteral("old.wav"));
    // The tag has no file name yet, so the old TOFN is only removed and nothing takes its place.
    original.AutoCorrectOriginalFilename(QStringLiteral("01.mp3"));
    EXPECT_EQ(frame(original, u"TOFN"), QString());
    original.SetFilename(QStringLiteral("/m/01.mp3"));
    original.AutoCorrectOriginalFilename(QStringLiteral("01.mp3"));
    // With a file name set, TOFN takes the given name.
    EXPECT_EQ(frame(original, u"TOFN"), QStringLiteral("01.mp3"));
}

TEST(MissingTag, CreatesAndFillsBothWays)
{
    TTagID3v1 id3v1;
    id3v1.SetTitle(QStringLiteral("Song"));
    id3v1.SetArtist(QStringLiteral("Alpha"));
    id3v1.SetTrackNo(3);
    id3v1.SetYear(1999);
    TTagID3v2 id3v2;
    // Only ID3v1 exists, so an ID3v2 tag of the given version is created from it.
    Corrections::AutoAddMissingTag(id3v1, id3v2, id3v23);
    EXPECT_TRUE(id3v2.TagExists());
    EXPECT_TRUE(id3v2.Changed());
    EXPECT_EQ(id3v2.ID3v2Version(), id3v23);
    EXPECT_EQ(id3v2.GetTitle(), QStringLiteral("Song"));
    EXPECT_EQ(id3v2.GetArtist(), QStringLiteral("Alpha"));
    EXPECT_EQ(id3v2.GetTrackNo(), 3u);
    EXPECT_EQ(id3v2.GetYear(), 1999u);

    // Gaps on either side are filled; values on both sides stay.
    id3v2.SetTitle(QString());
    id3v2.SetAlbum(QStringLiteral("A much longer album name than ID3v1 holds"));
    id3v1.SetArtist(QStringLiteral("Other"));
    id3v1.SetYear(0);
    // Passing id3v24 here does not change the version, because the version only applies to a
    // created tag.
    Corrections::AutoAddMissingTag(id3v1, id3v2, id3v24);
    EXPECT_EQ(id3v2.GetTitle(), QStringLiteral("Song"));
    // ID3v1 fields hold 30 characters: "A much longer album name than " is the first 30, ending in
    // a space.
    EXPECT_EQ(id3v1.GetAlbum(), QStringLiteral("A much longer album name than "));
    EXPECT_EQ(id3v1.GetArtist(), QStringLiteral("Other"));
    EXPECT_EQ(id3v2.GetArtist(), QStringLiteral("Alpha"));
    // The ID3v1 year 0 counts as a gap and is filled from ID3v2's 1999.
    EXPECT_EQ(id3v1.GetYear(), 1999u);
    EXPECT_EQ(id3v2.ID3v2Version(), id3v23);

    TTagID3v1 newV1;
    TTagID3v2 onlyV2;
    onlyV2.SetTitle(QString(40, u'x'));
    Corrections::AutoAddMissingTag(newV1, onlyV2, id3v23);
    EXPECT_TRUE(newV1.TagExists());
    // The 40-character title is cut to the 30 that ID3v1 holds.
    EXPECT_EQ(newV1.GetTitle(), QString(30, u'x'));

    // A tag made from one without any of the values copied is a change all the same.
    TTagID3v1 emptyV1;
    TTagID3v2 encoderOnly;
    encoderOnly.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("Encoder"));
    encoderOnly.SetChanged(false);
    Corrections::AutoAddMissingTag(emptyV1, encoderOnly, id3v23);
    EXPECT_TRUE(emptyV1.TagExists() && emptyV1.Changed());
    // The created ID3v1 record gets NoGenre, since ID3v2 has no TCON.
    EXPECT_EQ(emptyV1.GetGenre(), TTagID3v1::NoGenre);
    TTagID3v1 blankRecord;
    blankRecord.SetTagExists(true);
    TTagID3v2 newV2;
    Corrections::AutoAddMissingTag(blankRecord, newV2, id3v23);
    EXPECT_TRUE(newV2.TagExists() && newV2.Changed());
    // Only the created tag is marked changed; the empty ID3v1 record it came from is not.
    EXPECT_FALSE(blankRecord.Changed());

    TTagID3v1 none1;
    TTagID3v2 none2;
    // When neither tag exists, neither is created.
    Corrections::AutoAddMissingTag(none1, none2, id3v23);
    EXPECT_FALSE(none1.TagExists());
    EXPECT_FALSE(none2.TagExists());
}

// A genre goes across only when the other tag has one: a new ID3v1 record gets 255 (no genre), not
// 0 (Blues) or 12 (Other), and an ID3v1 record without a genre gives no "TCON" frame.
TEST(MissingTag, CopiesOnlyAChosenGenre)
{
    // Each case starts with exactly one tag, chosen by whether id3v1Genre is set.
    struct Case
    {
        const char *name;
        std::optional<quint8> id3v1Genre; // the ID3v1 tag exists with this genre, else only ID3v2
        const char16_t *tcon; // the ID3v2 tag's "TCON", before (only ID3v2) or after (only ID3v1)
        int newID3v1Genre; // the genre of the created ID3v1 tag; -1 when none is created
    } cases[] = {
        {"ID3v1 without a genre", TTagID3v1::NoGenre, u"", -1},
        {"ID3v1 Blues", 0, u"Blues", -1},
        {"ID3v1 Rock", 17, u"Rock", -1},
        {"ID3v2 without a genre", std::nullopt, u"", TTagID3v1::NoGenre},
        {"ID3v2 Rock", std::nullopt, u"Rock", 17},
        {"ID3v2 Blues", std::nullopt, u"Blues", 0},
    };
    for (const Case &c : cases) {
        TTagID3v1 id3v1;
        TTagID3v2 id3v2;
        if (c.id3v1Genre) {
            // A title is set so that this side holds a value and counts as the existing tag.
            id3v1.SetTitle(QStringLiteral("Song"));
            id3v1.SetGenre(*c.id3v1Genre);
        } else {
            id3v2.SetTitle(QStringLiteral("Song"));
            id3v2.SetGenreString(QString::fromUtf16(c.tcon));
        }
        Corrections::AutoAddMissingTag(id3v1, id3v2, id3v23);
        // ASSERT stops the whole test at the first failing case, so later cases are not checked
        // after it.
        ASSERT_TRUE(id3v1.TagExists() && id3v2.TagExists()) << c.name;
        // In ID3v1 cases tcon is what the created ID3v2 gets; in ID3v2 cases the original frame
        // must be unchanged.
        EXPECT_EQ(frame(id3v2, u"TCON"), QString::fromUtf16(c.tcon)) << c.name;
        if (c.newID3v1Genre >= 0) {
            EXPECT_EQ(id3v1.GetGenre(), c.newID3v1Genre) << c.name;
        }
    }
}

// Every correction, in the order a file runs them, twice over a file with both tags: the second
// run only renews the tagging time.
TEST_F(CoverArt, SecondRunChangesOnlyTheTaggingTime)
{
    image(QStringLiteral("Alpha - Best (front).jpg"));
    image(QStringLiteral("Artist.jpg"));
    TArtistLinkDatabase links;
    // The bare address is found first, and AutoCorrectURLs later turns it into the second known
    // address. The second run then sees a known address in WOAR and leaves it alone.
    links.AddLink(QStringLiteral("Alpha"), QStringLiteral("WOAR"), QStringLiteral("www.alpha.example"));
    links.AddLink(QStringLiteral("Alpha"), QStringLiteral("WOAR"), QStringLiteral("http://www.alpha.example/"));
    links.AddLink(QStringLiteral("Alpha"), QStringLiteral("Bootlegs"), QStringLiteral("http://b.example/"));
    TArtistGenreDatabase genres;
    genres.AddArtist(QStringLiteral("Alpha"), QStringLiteral("Rock;Pop"));
    // Both spellings: the first letter rule runs before the removal.
    const QStringList unwanted = {QStringLiteral("www.junk.example"), QStringLiteral("Www.junk.example")};
    const QStringList programs = {QStringLiteral("Exact Audio Copy"), QStringLiteral("iTunes"), QStringLiteral("Lame")};

    TTagID3v1 id3v1;
    id3v1.SetFilename(m_root + QStringLiteral("/Alpha - Best/01 '05.mp3"));
    id3v1.SetArtist(QStringLiteral("alpha"));
    id3v1.SetTitle(QStringLiteral("Und dann"));
    id3v1.SetAlbum(QStringLiteral("Concert 2005-03-12"));
    id3v1.SetComment(QStringLiteral("www.junk.example"));
    TTagID3v2 id3v2;
    id3v2.SetFilename(id3v1.GetFilename());
    id3v2.SetArtist(QStringLiteral("alpha"));
    id3v2.SetTitle(QStringLiteral("Und dann"));
    id3v2.UpdateStringTag(QStringLiteral("TENC"), QStringLiteral("iTunes 9"));

    // Runs the corrections in file order; the tests below depend on this order.
    auto runAll = [&](const QDateTime &now) {
        id3v2.AutoChangeTagToPreferredVersion(id3v23);
        id3v1.AutoCorrectFirstCharUp();
        id3v2.AutoCorrectFirstCharUp();
        id3v2.AutoAddBandURLs(links);
        id3v2.AutoAddAlbumArt(defaultBrackets());
        id3v2.AutoAddBandLogo(m_dir.path() + QStringLiteral("/Bandlogo/"));
        Corrections::AutoAddMissingTag(id3v1, id3v2, id3v23);
        id3v1.AutoRemoveUnwantedText(unwanted);
        id3v2.AutoRemoveUnwantedText(unwanted);
        id3v1.AutoCorrectArtistGenres(genres);
        id3v2.AutoCorrectArtistGenres(genres);
        id3v1.AutoCorrectDatesFromAlbum();
        id3v2.AutoCorrectDatesFromAlbum();
        id3v2.AutoCorrectURLs();
        id3v2.AutoCorrectEncoderField(programs);
        // The tagging time is renewed only after some earlier step changed the tag, so an
        // unchanged tag keeps its old time.
        if (id3v2.TagExists() && id3v2.Changed())
            id3v2.AutoAddTaggingTime(now);
        id3v2.AutoAddPublisher({QStringLiteral("Alpha=Europa")});
        id3v2.AutoCorrectOriginalFilename(QStringLiteral("01 '05.mp3"));
    };
    runAll(QDateTime(QDate(2007, 1, 31), QTime(14, 5, 9)));
    EXPECT_EQ(id3v2.GetArtist(), QStringLiteral("Alpha"));
    EXPECT_EQ(id3v2.GetYear(), 2005u);
    // Genre 17 is the "Rock" that the database gives the artist after "alpha" has been raised to
    // "Alpha".
    EXPECT_EQ(id3v1.GetGenre(), 17);
    EXPECT_EQ(id3v2.GetGenreString(), QStringLiteral("Rock;Pop"));
    // The two pictures are the front cover and the logo from "Artist.jpg"; the logo folder passed
    // to AutoAddBandLogo does not exist in this test.
    EXPECT_EQ(id3v2.Pictures().Count(), 2);
    EXPECT_EQ(frame(id3v2, u"TSSE"), QStringLiteral("iTunes 9"));
    EXPECT_EQ(url(id3v2, u"WOAR"), QStringLiteral("http://www.alpha.example/"));
    EXPECT_EQ(id3v1.GetComment(), QString());

    // ToDebugLines fills an output list, so a lambda called at once captures the snapshot as a
    // const value.
    const QStringList v1Lines = [&] {
        QStringList l;
        id3v1.ToDebugLines(l);
        return l;
    }();
    const QStringList strings = id3v2.StringTags();
    const QStringList urls = id3v2.URLTags();
    const ID3v2UserFrameList userUrls = id3v2.UserURLTags();
    const qsizetype history = id3v2.ChangeHistory().size();
    // Clearing both flags lets the second run show whether it changed anything.
    id3v1.SetChanged(false);
    id3v2.SetChanged(false);

    runAll(QDateTime(QDate(2007, 2, 1), QTime(9, 0, 0)));
    EXPECT_FALSE(id3v1.Changed());
    QStringList v1After;
    id3v1.ToDebugLines(v1After);
    EXPECT_EQ(v1After, v1Lines);
    EXPECT_FALSE(id3v2.Changed()); // nothing changed, so the tagging time is not renewed either
    EXPECT_EQ(id3v2.StringTags(), strings);
    EXPECT_EQ(id3v2.URLTags(), urls);
    EXPECT_EQ(id3v2.UserURLTags(), userUrls);
    EXPECT_EQ(id3v2.ChangeHistory().size(), history);
    EXPECT_EQ(id3v2.Pictures().Count(), 2);

    // Marked changed by an edit, the tag gets a new tagging time and nothing else.
    id3v2.SetChanged(true);
    runAll(QDateTime(QDate(2007, 2, 1), QTime(9, 0, 0)));
    EXPECT_EQ(frame(id3v2, u"TDTG"), QStringLiteral("2007-02-01T09:00:00"));
    // The only new history entry is the tagging time.
    EXPECT_EQ(id3v2.ChangeHistory().size(), history + 1);
}

} // namespace
