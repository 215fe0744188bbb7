#include "tags/TaggedFile.h"
#include "AudioFixtures.h"
#include "common/TestSupport.h"
#include "tags/TaggedFileList.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/corrections/CorrectionSwitches.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/vorbis/VorbisBuilders.h"
#include "tags/wav/TagWave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace AudioFixtures;

namespace {

class TaggedFileTest : public ::testing::Test
{
protected:
    QString make(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QByteArray mp3(const QByteArray &title, const QByteArray &artist = "Artist", const QByteArray &album = "Album")
    {
        return id3v23Tag({{"TIT2", title}, {"TPE1", artist}, {"TALB", album}}) + mpegFrames()
            + id3v1Record(title, artist, album, 1);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    TTaggedFileList m_list {m_databases.path()};
};

TEST_F(TaggedFileTest, LoadsEveryTagKindAndDescribesThem)
{
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(make(QStringLiteral("song.MP3"), mp3("Title")));
    EXPECT_EQ(file.TagsAvailable(), QStringLiteral("1.1/2.3"));
    EXPECT_EQ(file.TagCount(), 2);
    EXPECT_EQ(file.Extension(), QStringLiteral(".MP3"));
    EXPECT_TRUE(file.HasMP3Extension());
    EXPECT_EQ(file.PreferredTitle(), QStringLiteral("Title"));
    EXPECT_FALSE(file.StreamInformation().isEmpty());
    EXPECT_FALSE(file.TagOrFileChanged());

    // A WAV file with an ID3v1 record reads "Wave"; its PCM samples are not taken for MPEG audio.
    TTaggedFile &wave = m_list.Add();
    wave.LoadFromFile(make(QStringLiteral("take.wav"), waveFile("Take") + id3v1Record("T", "A", "B", 2)));
    EXPECT_EQ(wave.TagsAvailable(), QStringLiteral("Wave"));
    EXPECT_EQ(wave.PreferredTitle(), QStringLiteral("Take"));
    for (const QString &line : wave.StreamInformation())
        EXPECT_FALSE(line.startsWith(QStringLiteral("X:")) || line.contains(QStringLiteral("MPEG")))
            << line.toStdString();
}

// What a reader could not make sense of stays with the file, headed by its tag, for the front end
// to show; a file read in full has nothing there.
TEST_F(TaggedFileTest, ReadProblemsNameTheTagAndWhy)
{
    const QByteArray shortFormat = QByteArray("fmt ") + QByteArray("\x0e\0\0\0", 4) + QByteArray(14, '\1');
    const QByteArray brokenWave
        = "RIFF" + QByteArray("\x16\0\0\0", 4) + "WAVE" + shortFormat; // 4 + 22 bytes after the size
    // An ID3v2.2 frame that ID3v2.3 has no place for.
    const QByteArray id3v22 = QByteArray("ID3\x02\0\0\0\0\0\x0f", 10) + QByteArray("TT2\0\0\x03\0Hi", 9)
        + QByteArray("CRM\0\0\0", 6) + mpegFrames();
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList problems;
    } cases[] = {
        {"clean.mp3", mp3("Title"), {}},
        {"broken.wav", brokenWave, {QStringLiteral("WAV: RIFF/WAVE/fmt has an unknown size!")}},
        {"old.mp3", id3v22,
            {QStringLiteral("ID3v2: the ID3v2.2 frame \"CRM\" has no ID3v2.3 equivalent, so the tag cannot be "
                            "written as ID3v2.3 without losing it")}},
    };
    for (const auto &c : cases) {
        TTaggedFile &file = m_list.Add();
        file.LoadFromFile(make(QString::fromLatin1(c.name), c.bytes));
        EXPECT_EQ(file.ReadProblems(), c.problems) << c.name;
    }
}

// Every tag that a save writes counts as a pending change, so that nothing edited is left unsaved
// without the user seeing it.
TEST_F(TaggedFileTest, EveryWrittenTagCountsAsAPendingChange)
{
    const auto pendingAfter
        = [&](const char *name, const QByteArray &bytes, const std::function<void(TTaggedFile &)> &edit) {
              TTaggedFile &file = m_list.Add();
              file.LoadFromFile(make(QString::fromLatin1(name), bytes));
              EXPECT_FALSE(file.TagOrFileChanged()) << name;
              edit(file);
              return file.TagOrFileChanged();
          };
    EXPECT_TRUE(pendingAfter("a.flac", flacFile({"TITLE=Old"}), [](TTaggedFile &f) { f.TagVorbis().SetTitle("x"); }));
    EXPECT_TRUE(pendingAfter("b.wav", waveFile("Old"), [](TTaggedFile &f) { f.TagWave().SetTitle("x"); }));
    EXPECT_TRUE(pendingAfter("c.mp3", mp3("Title"), [](TTaggedFile &f) { f.TagID3v1().SetTitle("x"); }));
    EXPECT_TRUE(pendingAfter("d.mp3", mp3("Title"), [](TTaggedFile &f) { f.TagID3v2().SetTitle("x"); }));
    EXPECT_FALSE(pendingAfter("e.wav", waveFile("Old"), [](TTaggedFile &f) { f.TagWave().SetTitle("Old"); }));
}

// Changed Vorbis comments and WAV INFO lists are saved with the file; where they cannot go, the
// save says so instead of looking complete.
TEST_F(TaggedFileTest, VorbisAndWaveChangesAreSavedWithTheFile)
{
    const QString flac = make(QStringLiteral("song.flac"), flacFile({"TITLE=Old", "ARTIST=Band"}));
    TTaggedFile &song = m_list.Add();
    song.LoadFromFile(flac);
    song.TagVorbis().SetTitle(QStringLiteral("New"));
    song.SaveChanges();
    EXPECT_TRUE(song.Errors().isEmpty()) << song.Errors().join(u'\n').toStdString();
    EXPECT_FALSE(song.TagOrFileChanged());
    TTaggedFile &again = m_list.Add();
    again.LoadFromFile(flac);
    EXPECT_EQ(
        again.TagVorbis().StringTags(), QStringList({QStringLiteral("TITLE=New"), QStringLiteral("ARTIST=Band")}));

    // Comments set on a file without a FLAC or Ogg stream have nowhere to go.
    const QString mp3Path = make(QStringLiteral("plain.mp3"), mp3("Title"));
    TTaggedFile &plain = m_list.Add();
    plain.LoadFromFile(mp3Path);
    const QByteArray mp3Bytes = TestSupport::readFile(mp3Path);
    plain.TagVorbis().SetTitle(QStringLiteral("x"));
    plain.SaveChanges();
    ASSERT_EQ(plain.Errors().size(), 1);
    EXPECT_TRUE(plain.Errors().first().startsWith(QStringLiteral("Vorbis: The file is neither a FLAC nor an Ogg file")))
        << plain.Errors().first().toStdString();
    EXPECT_EQ(TestSupport::readFile(mp3Path), mp3Bytes);

    const QString wave = make(QStringLiteral("take.wav"), waveFile("Old"));
    TTaggedFile &take = m_list.Add();
    take.LoadFromFile(wave);
    ASSERT_EQ(take.TagWave().GetTitle(), QStringLiteral("Old"));
    take.SaveChanges();
    EXPECT_FALSE(take.TarOrFileError()) << "nothing changed, nothing to report";
    take.TagWave().SetTitle(QStringLiteral("New"));
    take.SaveChanges();
    EXPECT_TRUE(take.Errors().isEmpty()) << take.Errors().join(u'\n').toStdString();
    EXPECT_FALSE(take.TagWave().Changed());
    TTaggedFile &taken = m_list.Add();
    taken.LoadFromFile(wave);
    EXPECT_EQ(taken.TagWave().GetTitle(), QStringLiteral("New"));
}

// The text corrections reach Vorbis comments: each only when its switch is on, and never where the
// file has no comments to correct.
TEST_F(TaggedFileTest, TextCorrectionsWorkOnVorbisComments)
{
    m_list.AutoRemoveStringList = {QStringLiteral("Unknown")};
    m_list.AutoCorrectArtistGenreList().AddArtist(QStringLiteral("Band"), QStringLiteral("Rock;Pop"));
    const struct
    {
        const char *rule;
        QString path;
        QList<QByteArray> comments;
        QStringList corrected;
    } cases[] = {
        // Every comment written as words; identifiers and languages stay.
        {"AutoUppercaseFirstChar", QStringLiteral("a.flac"),
            {"TITLE=song", "ARTIST=band", "ALBUMARTIST=\xc3\xa9quipe", "ALBUM=und dann", "COMMENT=Und so", "GENRE=rock",
                "LANGUAGE=eng", "MUSICBRAINZ_TRACKID=abc-1"},
            {"TITLE=Song", "ARTIST=Band", "ALBUMARTIST=\u00c9quipe", "ALBUM=und dann", "COMMENT=und so", "GENRE=Rock",
                "LANGUAGE=eng", "MUSICBRAINZ_TRACKID=abc-1"}},
        {"AutoRemoveStrings", QStringLiteral("b.flac"), {"TITLE=Unknown", "ARTIST=Band", "COMMENT=Unknown"},
            {"ARTIST=Band"}},
        {"AutoCorrectArtistGenres", QStringLiteral("c.flac"), {"ARTIST=Band", "GENRE=rock"},
            {"ARTIST=Band", "GENRE=rock;Pop"}},
        // DATE holds the day as well as the year: a day from the album fills a bare year, a day the
        // comment has stays while the year does, and a new year drops the old day.
        {"AutoCorrectDatesFromAlbum", QStringLiteral("d.flac"), {"ALBUM=Live 2005-03-01", "DATE=2005"},
            {"ALBUM=Live 2005-03-01", "DATE=2005-03-01"}},
        {"AutoCorrectDatesFromAlbum", QStringLiteral("e.flac"), {"ALBUM=Live 2005", "DATE=2005-07-08"},
            {"ALBUM=Live 2005", "DATE=2005-07-08"}},
        {"AutoCorrectDatesFromAlbum", QStringLiteral("f.flac"), {"ALBUM=Best of 1999", "DATE=2001-02-03"},
            {"ALBUM=Best of 1999", "DATE=1999"}},
        {"AutoCorrectDatesFromAlbum", QStringLiteral("1987/g.flac"), {"TITLE=x"}, {"TITLE=x", "DATE=1987"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.rule) + " " + test.path.toStdString());
        const QString path = make(test.path, flacFile(test.comments));
        for (const bool on : {true, false}) {
            Corrections::EnableOnlyCorrections(
                m_list, on ? QStringList {QString::fromLatin1(test.rule)} : QStringList());
            TTaggedFile &file = m_list.Add();
            file.LoadFromFile(path);
            const QStringList before = file.TagVorbis().StringTags();
            file.AutoCorrect();
            EXPECT_EQ(file.TagVorbis().StringTags(), on ? test.corrected : before) << "switch on: " << on;
            EXPECT_EQ(file.TagVorbis().Changed(), on && test.corrected != before) << "switch on: " << on;
        }
    }

    // A FLAC file without a comment block gets none from the corrections, although the folder
    // names a year.
    using namespace VorbisBuilders;
    const QString bare = make(QStringLiteral("2003/bare.flac"), "fLaC" + flacBlock(0, streamInfo(44100), true));
    Corrections::EnableOnlyCorrections(m_list,
        {QStringLiteral("AutoUppercaseFirstChar"), QStringLiteral("AutoRemoveStrings"),
            QStringLiteral("AutoCorrectArtistGenres"), QStringLiteral("AutoCorrectDatesFromAlbum")});
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(bare);
    file.AutoCorrect();
    EXPECT_FALSE(file.TagVorbis().TagExists());
    EXPECT_TRUE(file.TagVorbis().StringTags().isEmpty());
    EXPECT_FALSE(file.TagOrFileChanged());
}

// An ID3v2.2 tag cannot be written as it was read: a save puts the list's version for new tags in
// its place, in front of the same audio.
TEST_F(TaggedFileTest, AnID3v22TagIsSavedInThePreferredVersion)
{
    const QByteArray audio = mpegFrames();
    const QString path = make(QStringLiteral("old.mp3"),
        QByteArray("ID3\x02\0\0\0\0\0\x0f", 10) + QByteArray("TT2\0\0\x03\0Hi", 9) + QByteArray(6, '\0') + audio);
    m_list.AutoNewID3v2Tag = id3v24;
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    ASSERT_EQ(file.TagID3v2().GetTitle(), QStringLiteral("Hi"));
    EXPECT_EQ(file.TagsAvailable(), QStringLiteral("2.2"));
    file.TagID3v2().SetArtist(QStringLiteral("Band"));
    file.SaveChanges();
    ASSERT_TRUE(file.Errors().isEmpty()) << file.Errors().join(u'\n').toStdString();
    EXPECT_EQ(file.SaveNotices(), QStringList {QStringLiteral("ID3v2: the ID3v2.2 tag was written as ID3v2.4")});
    const QByteArray saved = TestSupport::readFile(path);
    EXPECT_TRUE(saved.startsWith("ID3\x04")) << saved.first(5).toHex().constData();
    EXPECT_TRUE(saved.endsWith(audio));
    TTaggedFile &again = m_list.Add();
    again.LoadFromFile(path);
    EXPECT_EQ(again.TagID3v2().ReadVersion(), id3v24);
    EXPECT_EQ(again.TagsAvailable(), QStringLiteral("2.4"));
    EXPECT_EQ(again.TagID3v2().GetTitle(), QStringLiteral("Hi"));
    EXPECT_EQ(again.TagID3v2().GetArtist(), QStringLiteral("Band"));
}

TEST_F(TaggedFileTest, EveryErrorOfASaveIsKeptAndFoldersMadeForAFailedMoveGo)
{
    const QString path = make(QStringLiteral("a.mp3"), mp3("Title"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("kept"))));
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    file.TagID3v1().SetTitle(QStringLiteral("New"));
    file.TagID3v2().SetTitle(QStringLiteral("New"));
    file.SetFilename(m_dir.filePath(QStringLiteral("kept/new/deeper/a.mp3")));
    // The file went away after loading: neither tag can be written and the file cannot be moved.
    // Each error says which step failed.
    ASSERT_TRUE(QFile::remove(path));
    file.SaveChanges();
    ASSERT_EQ(file.Errors().size(), 3) << file.Errors().join(u'\n').toStdString();
    const char *steps[] = {"ID3v1: ", "ID3v2: ", "rename: "};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(file.Errors().at(i).startsWith(QLatin1StringView(steps[i]))) << file.Errors().at(i).toStdString();
    EXPECT_TRUE(file.Errors().at(0).contains(QStringLiteral("a.mp3"))) << file.Errors().at(0).toStdString();
    EXPECT_TRUE(file.Errors().at(2).contains(QStringLiteral("does not exist"))) << file.Errors().at(2).toStdString();
    EXPECT_EQ(file.LastError(), file.Errors().last());
    EXPECT_TRUE(file.FileChanged());
    // The folders made for the move went again; the one that was there before stays.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("kept/new"))));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("kept"))).isDir());

    // The next save starts afresh.
    TestSupport::writeFile(path, mp3("Title"));
    file.SaveChanges();
    EXPECT_TRUE(file.Errors().isEmpty()) << file.Errors().join(u'\n').toStdString();
    EXPECT_FALSE(file.TarOrFileError());
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("kept/new/deeper/a.mp3"))));
}

// A file that could not be opened has empty tags here, not the file's: it is neither corrected nor
// written, even when it can be opened by the time of the save.
TEST_F(TaggedFileTest, AFileThatCouldNotBeReadIsNeverCorrectedOrWritten)
{
    const QString path = m_dir.filePath(QStringLiteral("late.mp3"));
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    EXPECT_EQ(file.ReadError(), QStringLiteral("No such file or directory"));
    file.AutoCorrect();
    EXPECT_FALSE(file.TagOrFileChanged());

    const QByteArray bytes = mp3("Title");
    TestSupport::writeFile(path, bytes);
    file.TagID3v2().SetTitle(QStringLiteral("New"));
    file.SaveChanges();
    ASSERT_EQ(file.Errors().size(), 1);
    EXPECT_EQ(file.LastError(),
        QStringLiteral("Nothing was written: the file could not be read (No such file or directory)."));
    EXPECT_EQ(TestSupport::readFile(path), bytes);

    file.LoadFromFile(path);
    EXPECT_TRUE(file.ReadError().isEmpty());
    EXPECT_EQ(file.TagID3v2().GetTitle(), QStringLiteral("Title"));
}

TEST_F(TaggedFileTest, NamesAndRenames)
{
    m_list.LoadFromPath(m_dir.path());
    const QString path = make(QStringLiteral("a/old.mp3"), mp3("Title"));
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    EXPECT_EQ(file.FilenameOnly(), QStringLiteral("old.mp3"));
    EXPECT_EQ(file.FilePathRelative(), QStringLiteral("a/"));

    file.SetFilenameOnly(QStringLiteral("old.mp3"));
    EXPECT_FALSE(file.FileChanged());
    file.SetFilenameOnly(QStringLiteral("new.mp3"));
    EXPECT_TRUE(file.TagOrFileChanged());

    // A rename never replaces another file: the pending rename stays and the error is reported.
    make(QStringLiteral("a/new.mp3"), "other");
    file.SaveChanges();
    EXPECT_TRUE(file.TarOrFileError());
    EXPECT_TRUE(file.LastError().contains(QStringLiteral("already exists"))) << file.LastError().toStdString();
    EXPECT_TRUE(file.FileChanged());
    EXPECT_EQ(TestSupport::readFile(m_dir.filePath(QStringLiteral("a/new.mp3"))), QByteArray("other"));

    QFile::remove(m_dir.filePath(QStringLiteral("a/new.mp3")));
    file.SaveChanges();
    EXPECT_FALSE(file.TarOrFileError());
    EXPECT_FALSE(file.FileChanged());
    EXPECT_EQ(file.DiskFilename(), m_dir.filePath(QStringLiteral("a/new.mp3")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TaggedFileTest, AutomaticRenameKeepsTheExtensionAndRefusesEmptyNames)
{
    m_list.AutoFilename = QStringLiteral("<A> - <T>");
    TTaggedFile &flac = m_list.Add();
    flac.LoadFromFile(make(
        QStringLiteral("x.flac"), QByteArray("fLaC") + QByteArray(200, '\0') + id3v1Record("Song", "AC/DC", "", 1)));
    flac.AutoCorrectFilenameByTag();
    EXPECT_EQ(flac.FilenameOnly(), QStringLiteral("AC-DC - Song.flac"));

    m_list.AutoFilename = QStringLiteral("<T>");
    TTaggedFile &blank = m_list.Add();
    blank.LoadFromFile(make(QStringLiteral("y.mp3"), mp3(" ?.")));
    blank.AutoCorrectFilenameByTag();
    EXPECT_FALSE(blank.FileChanged());
    EXPECT_EQ(blank.FilenameOnly(), QStringLiteral("y.mp3"));
}

TEST_F(TaggedFileTest, PicturesSurviveARenameFollowedByATagSave)
{
    // A picture big enough to be read back from the file on demand rather than kept in memory.
    QByteArray image(20000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 5);
    const QByteArray apic = QByteArray("\0image/jpeg\0\x03\0", 14) + image;
    const QString path = make(QStringLiteral("old.mp3"), id3v23Tag({{"TIT2", "Song"}, {"APIC", apic}}) + mpegFrames());
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    ASSERT_EQ(file.TagID3v2().Pictures().Count(), 1);

    file.SetFilenameOnly(QStringLiteral("new.mp3"));
    file.SaveChanges();
    ASSERT_FALSE(file.TarOrFileError()) << file.LastError().toStdString();
    file.TagID3v2().SetTitle(QString(300, u'x')); // grows the tag: the file is rewritten
    file.SaveChanges();
    ASSERT_FALSE(file.TarOrFileError()) << file.LastError().toStdString();

    TTagID3v2 reread;
    ASSERT_TRUE(reread.LoadFromFile(m_dir.filePath(QStringLiteral("new.mp3"))));
    ASSERT_EQ(reread.Pictures().Count(), 1);
    EXPECT_EQ(reread.Pictures().Items(0).PictureData(), image);
}

TEST_F(TaggedFileTest, ChangedID3v2TagOfAnUntaggedFileIsSaved)
{
    const QString path = make(QStringLiteral("plain.mp3"), mpegFrames(8));
    const QString cover = make(QStringLiteral("cover.jpg"), QByteArray("\xFF\xD8\xFF\xE0 fake jpeg", 15));
    TTaggedFile &file = m_list.Add();
    file.LoadFromFile(path);
    ASSERT_FALSE(file.TagID3v2().TagExists());
    file.TagID3v2().AddPictureFromFile(3, QStringLiteral("image/jpeg"), QStringLiteral("front"), cover);
    ASSERT_TRUE(file.TagOrFileChanged());
    file.SaveChanges();
    ASSERT_FALSE(file.TarOrFileError()) << file.LastError().toStdString();

    TTagID3v2 reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    EXPECT_EQ(reread.ID3v2Version(), id3v23);
    ASSERT_EQ(reread.Pictures().Count(), 1);
    EXPECT_EQ(reread.Pictures().Items(0).PictureData(), TestSupport::readFile(cover));
}

TEST_F(TaggedFileTest, SaveLeavesAnID3v2TagItCouldNotReadAlone)
{
    // An ID3v2.4 tag whose extended header is damaged, and one cut short: the ID3v1 edit is saved,
    // the ID3v2 edit is refused with the reason, and the ID3v2 tag stays byte for byte.
    const QByteArray frames = QByteArray("TIT2") + QByteArray("\x00\x00\x00\x04\x00\x00\x00Old", 11);
    const QByteArray damagedExtended = QByteArray("ID3\x04\x00\x40\x00\x00\x00", 9) + char(6 + frames.size())
        + QByteArray("\x00\x00\x00\x03\x01\x00", 6) + frames;
    // The tag's size says 3 bytes fewer than its last frame needs.
    QByteArray cutShort = id3v23Tag({{"TIT2", "Old"}, {"TPE1", "Artist"}}).chopped(3);
    cutShort[9] = char(cutShort[9] - 3);
    struct Case
    {
        const char *name;
        QByteArray tag;
        const char *reason;
    } cases[] = {
        {"damaged extended header", damagedExtended, "extended header"},
        {"frame cut short", cutShort, "runs past the end"},
    };
    for (const Case &c : cases) {
        const QByteArray tail = mpegFrames() + id3v1Record("Old", "Artist", "Album", 1);
        const QString path = make(QStringLiteral("%1.mp3").arg(QLatin1StringView(c.name)), c.tag + tail);
        TTaggedFile &file = m_list.Add();
        file.LoadFromFile(path);
        file.TagID3v2().SetTitle(QStringLiteral("New"));
        file.TagID3v2().SetTagExists(true);
        file.TagID3v1().SetTitle(QStringLiteral("New"));
        file.SaveChanges();
        EXPECT_TRUE(file.TarOrFileError()) << c.name;
        EXPECT_TRUE(file.LastError().contains(path)) << c.name << ": " << file.LastError().toStdString();
        EXPECT_TRUE(file.LastError().contains(QLatin1StringView(c.reason)))
            << c.name << ": " << file.LastError().toStdString();
        EXPECT_TRUE(file.TagID3v2().Changed()) << c.name;
        EXPECT_EQ(TestSupport::readFile(path).chopped(128), (c.tag + tail).chopped(128)) << c.name;
        TTagID3v1 id3v1;
        ASSERT_TRUE(id3v1.LoadFromFile(path)) << c.name;
        EXPECT_EQ(id3v1.GetTitle(), QStringLiteral("New")) << c.name;
    }
}

TEST_F(TaggedFileTest, UnknownArtistDataIsOfferedOnceAndStoredAtOnce)
{
    QStringList asked;
    m_list.OnUnknownArtistURLDetected
        = [&](const QString &field, const QString &value, const QString &info, bool &store) {
              asked << field + u' ' + value + u' ' + info;
              store = true;
          };
    m_list.OnUnknownArtistGenreDetected
        = [&](const QString &field, const QString &value, const QString &, bool &) { asked << field + u' ' + value; };
    make(QStringLiteral("one.mp3"),
        id3v23Tag({{"TPE1", "Newcomer"}, {"WOAR", "http://newcomer.example/"}, {"TCON", "Jazz"}}) + mpegFrames());
    make(QStringLiteral("two.mp3"), id3v23Tag({{"WOAR", "http://nobody.example/"}, {"TCON", "Jazz"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(asked, (QStringList {"WOAR http://newcomer.example/ Newcomer", "TCON Jazz"}));

    // The link was saved at once; loading again asks no more about it.
    TArtistLinkDatabase saved;
    saved.LoadFromFile(m_databases.filePath(QStringLiteral("URLs.txt")));
    EXPECT_TRUE(saved.FindFileLine(QStringLiteral("Newcomer=:WOAR:http://newcomer.example/")));
    asked.clear();
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(asked, QStringList {"TCON Jazz"});
}

TEST(MultiSelectionTaggedFileTest, OneSharedFileWithoutAList)
{
    TTaggedFile &shared = MultiSelectionTaggedFile();
    EXPECT_EQ(&shared, &MultiSelectionTaggedFile());
    EXPECT_EQ(shared.Owner(), nullptr);
    shared.TagID3v2().SetTitle(QStringLiteral("Common"));
    shared.ParseForUnknownData(); // no list, no databases: nothing to ask
    shared.Clear();
    EXPECT_FALSE(shared.TagID3v2().TagExists());
}

} // namespace
