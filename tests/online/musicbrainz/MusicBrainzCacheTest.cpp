// The INI caches Artists.ini and Releases.ini.
#include "common/TestSupport.h"
#include "online/musicbrainz/MusicBrainz.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads a version 2 recorded answer from the folder given by MB_FIXTURE_DIR.
QByteArray fixture(const char *name)
{
    return TestSupport::readFile(QStringLiteral(MB_FIXTURE_DIR "/") + QLatin1String(name));
}

// Writes n as eight zero-padded hex digits before a fixed tail, e.g. mbid(0xb) =
// "0000000b-0000-4000-8000-000000000000". This is a well-formed MBID, and IDs sort by n.
QString mbid(int n)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0'));
}

// LoadFromFile on a missing file succeeds with no items, creates the MusicBrainz folder, and
// remembers the file name, which is why SaveToFile needs no argument afterwards.
TEST(MusicBrainzCacheTest, ArtistsAndReleasesSurviveARoundTrip)
{
    QTemporaryDir folder;
    const QString artistsFile = folder.filePath("MusicBrainz/Artists.ini");
    TMBArtistList artists;
    ASSERT_TRUE(artists.LoadFromFile(artistsFile)); // a missing file is an empty cache
    EXPECT_EQ(artists.Count(), 0);
    EXPECT_TRUE(QDir(folder.filePath("MusicBrainz")).exists());
    ASSERT_TRUE(artists.ParseAnswer(fixture("v2-artist-search.xml")));
    ASSERT_TRUE(artists.SaveToFile()) << artists.LastError().toStdString();

    TMBArtistList reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(artistsFile));
    ASSERT_EQ(reloaded.Count(), artists.Count());
    for (int i = 0; i < artists.Count(); ++i) {
        TMBArtist expected = artists.Items(i);
        expected.Score = 0; // not kept
        EXPECT_EQ(reloaded.Items(i), expected) << i;
    }
    // The name is written as raw UTF-8, not escaped, and each line ends in CR LF.
    EXPECT_TRUE(TestSupport::readFile(artistsFile).contains("Name=Sigr\xc3\xban \xc3\x93lafsd\xc3\xb3ttir\r\n"));

    const QString releasesFile = folder.filePath("MusicBrainz/Releases.ini");
    TMBReleaseList releases;
    ASSERT_TRUE(releases.LoadFromFile(releasesFile));
    ASSERT_TRUE(releases.ParseAnswer(fixture("v2-release-search.xml")));
    // Disc IDs with a blank, a comma and quotes must survive the reload, which only works if the
    // saved list is quoted as comma text.
    releases.Items(1).DiscIDs = QStringList {"with space", "with,comma", "with \"quote\""};
    ASSERT_TRUE(releases.SaveToFile()) << releases.LastError().toStdString();
    TMBReleaseList reloadedReleases;
    ASSERT_TRUE(reloadedReleases.LoadFromFile(releasesFile));
    ASSERT_EQ(reloadedReleases.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        TMBRelease expected = releases.Items(i);
        expected.Score = 0;
        EXPECT_EQ(reloadedReleases.Items(i), expected) << i;
    }
    const QByteArray written = TestSupport::readFile(releasesFile);
    // Release dates are written as unquoted comma text, and the track count as a plain decimal.
    EXPECT_TRUE(written.contains("ReleaseDates=1997-09-22=GB,1998=XW,=JP\r\n")) << written.constData();
    EXPECT_TRUE(written.contains("TrackCount=12\r\n"));
}

// Loading skips a section whose name is no MBID, orders items by ID (a before b though the file
// has b first), and leaves keys the file lacks empty.
TEST(MusicBrainzCacheTest, SectionsLoadSortedAndSaveDropsOthers)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("Artists.ini");
    TestSupport::writeFile(file,
        "[" + mbid(0xb).toUtf8() + "]\r\nName=B\r\n\r\n[" + mbid(0xa).toUtf8()
            + "]\r\nName=A\r\nArtistType=Person\r\n\r\n[not-an-id]\r\nName=skipped\r\n");
    TMBArtistList list;
    ASSERT_TRUE(list.LoadFromFile(file));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0).Name, "A");
    EXPECT_EQ(list.Items(0).ArtistType, "Person");
    EXPECT_EQ(list.Items(0).SortName, "");
    EXPECT_EQ(list.Items(1).Name, "B");

    // Two other artists, added in descending order: the file holds exactly them, ascending.
    list.Clear();
    list.Add().ArtistID = mbid(0xd);
    list.Add().ArtistID = mbid(0xc);
    list.Items(0).Name = QStringLiteral("D");
    list.Items(1).Name = QStringLiteral("C");
    ASSERT_TRUE(list.SaveToFile());
    // Saving writes every key, even empty ones, puts a blank line between sections and none after
    // the last, and keeps only the list's current items.
    EXPECT_EQ(TestSupport::readFile(file),
        "[" + mbid(0xc).toUtf8()
            + "]\r\nName=C\r\nSortName=\r\nLifeSpanBegin=\r\nLifeSpanEnd=\r\nDisambiguation=\r\n"
              "ArtistType=\r\n\r\n["
            + mbid(0xd).toUtf8()
            + "]\r\nName=D\r\nSortName=\r\nLifeSpanBegin=\r\nLifeSpanEnd=\r\nDisambiguation=\r\nArtistType=\r\n");
}

// The upper-case section loads under the lower-case ID. An artist added with an upper-case ID is
// saved lower case, in ID order.
TEST(MusicBrainzCacheTest, IdentifiersDifferingInCaseAreOneItem)
{
    // The file's sections match ignoring case; the lists' IDs must too, or an artist saved under
    // its upper-case ID overwrites another one's values.
    QTemporaryDir folder;
    const QString file = folder.filePath("Artists.ini");
    TestSupport::writeFile(file, "[" + mbid(0xa).toUpper().toUtf8() + "]\r\nName=A\r\n");
    TMBArtistList list;
    ASSERT_TRUE(list.LoadFromFile(file));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).ArtistID, mbid(0xa));
    ASSERT_NE(list.FindByID(mbid(0xa)), nullptr);

    list.Add().ArtistID = mbid(0xb).toUpper();
    list.Items(1).Name = QStringLiteral("B");
    ASSERT_TRUE(list.SaveToFile());
    EXPECT_EQ(TestSupport::readFile(file),
        "[" + mbid(0xa).toUtf8()
            + "]\r\nName=A\r\nSortName=\r\nLifeSpanBegin=\r\nLifeSpanEnd=\r\nDisambiguation=\r\nArtistType=\r\n\r\n["
            + mbid(0xb).toUtf8()
            + "]\r\nName=B\r\nSortName=\r\nLifeSpanBegin=\r\nLifeSpanEnd=\r\nDisambiguation=\r\nArtistType=\r\n");
}

// Line breaks in a value become blanks: CR LF turns into one blank and a lone LF into another, so
// no new key or section appears. The item whose ID is no MBID is dropped, leaving one.
TEST(MusicBrainzCacheTest, HostileValuesCannotInjectKeysOrSections)
{
    QTemporaryDir folder;
    TMBArtistList list;
    // SetFileName without loading gives SaveToFile its target.
    list.SetFileName(folder.filePath("Artists.ini"));
    TMBArtist &artist = list.Add();
    artist.ArtistID = mbid(1);
    artist.Name = QStringLiteral("Evil\r\n[") + mbid(2) + QStringLiteral("]\nName=Injected");
    // An ID that is no MBID never becomes a section.
    list.Add().ArtistID = QStringLiteral("x]\r\n[y");
    ASSERT_TRUE(list.SaveToFile());

    TMBArtistList reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(list.FileName()));
    ASSERT_EQ(reloaded.Count(), 1);
    EXPECT_EQ(reloaded.Items(0).Name, QStringLiteral("Evil [") + mbid(2) + QStringLiteral("] Name=Injected"));
}

// Three failures, each returning false with a reason: the folder's path is taken by a file, the
// file's path is a folder (the reason then comes from the system), and no file name was ever set.
TEST(MusicBrainzCacheTest, ASaveFailureIsReported)
{
    QTemporaryDir folder;
    // The cache's folder is a file.
    TestSupport::writeFile(folder.filePath("MusicBrainz"), "in the way");
    TMBReleaseList list;
    list.SetFileName(folder.filePath("MusicBrainz/Releases.ini"));
    list.Add().ReleaseID = mbid(1);
    EXPECT_FALSE(list.SaveToFile());
    EXPECT_TRUE(list.LastError().contains(QLatin1String("could not be written: the folder")))
        << list.LastError().toStdString();

    // The cache's name is taken by a folder: the reason is the system's.
    QDir(folder.path()).mkpath("Taken/Releases.ini");
    list.SetFileName(folder.filePath("Taken/Releases.ini"));
    EXPECT_FALSE(list.SaveToFile());
    EXPECT_TRUE(list.LastError().contains(QLatin1String("could not be written: "))) << list.LastError().toStdString();

    TMBArtistList unnamed;
    EXPECT_FALSE(unnamed.SaveToFile());
    EXPECT_FALSE(unnamed.LastError().isEmpty());
}

// A save killed at any moment leaves the old cache or the new one, whole.
TEST(MusicBrainzCacheTest, ACrashWhileSavingLeavesAWholeCache)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("Artists.ini");
    // Each artist carries a 200-character disambiguation, so 300 or 500 sections make a file of
    // many kilobytes.
    const auto filled = [&](int count, const QString &name) {
        TMBArtistList list;
        list.SetFileName(file);
        for (int i = 0; i < count; ++i) {
            TMBArtist &artist = list.Add();
            artist.ArtistID = mbid(i);
            artist.Name = name;
            artist.Disambiguation = QString(200, u'x');
        }
        return list;
    };
    TMBArtistList old = filled(300, QStringLiteral("old"));
    ASSERT_TRUE(old.SaveToFile());

    for (int round = 0; round < 8; ++round) {
        // The child alternates saving 500 "new" and 300 "old" artists forever. It never leaves the
        // loop and ends only by SIGKILL.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TMBArtistList a = filled(300, QStringLiteral("old"));
            TMBArtistList b = filled(500, QStringLiteral("new"));
            for (;;) {
                b.SaveToFile();
                a.SaveToFile();
            }
        }
        // The delay grows from 5 to 54 ms over the rounds, so the kills land at different points
        // of a save. waitpid reaps the child before the file is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 7));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        TMBArtistList reloaded;
        ASSERT_TRUE(reloaded.LoadFromFile(file));
        // The file must hold exactly the old set or the new one: a count of 300 or 500, every name
        // matching that count, and every disambiguation whole.
        ASSERT_TRUE(reloaded.Count() == 300 || reloaded.Count() == 500) << reloaded.Count();
        const QString expected = reloaded.Count() == 300 ? QStringLiteral("old") : QStringLiteral("new");
        for (const TMBArtist &artist : reloaded.All()) {
            ASSERT_EQ(artist.Name, expected);
            ASSERT_EQ(artist.Disambiguation.size(), 200);
        }
    }
}

} // namespace
