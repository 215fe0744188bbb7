#include "tags/TaggedFileList.h"
#include "AudioFixtures.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "tags/PatternOperations.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace AudioFixtures;

namespace {

class TaggedFileListTest : public ::testing::Test
{
protected:
    QString make(const QString &relative, const QByteArray &bytes = mpegFrames())
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QStringList names() const
    {
        QStringList result;
        for (int i = 0; i < m_list.Count(); ++i)
            result << m_list.Item(i).Filename().mid(m_dir.path().size() + 1);
        return result;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    TTaggedFileList m_list {m_databases.path()};
};

TEST_F(TaggedFileListTest, LoadsByTypeWithProgress)
{
    make(QStringLiteral("a.ogg"), "OggS nothing");
    make(QStringLiteral("b.mp3"));
    make(QStringLiteral("c.wav"), waveFile("c"));
    make(QStringLiteral("sub/d.MP3"));
    QStringList progress;
    m_list.OnTagLoadProgress = [&](int current, int max, const QString &name) {
        progress << QStringLiteral("%1/%2 %3").arg(current).arg(max).arg(QFileInfo(name).fileName());
    };
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(names(), (QStringList {"b.mp3", "a.ogg", "c.wav"}));
    EXPECT_EQ(progress, (QStringList {"0/1 b.mp3", "1/1 ", "0/1 a.ogg", "1/1 ", "0/0 ", "0/1 c.wav", "1/1 "}));
    EXPECT_EQ(m_list.BasePath(), m_dir.path() + u'/');

    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(names(), (QStringList {"b.mp3", "sub/d.MP3", "a.ogg", "c.wav"}));
}

// Files are read on several threads; the list, its progress and the questions about unknown
// artist data come out as from one thread: same order, same tags, asked on the calling thread.
TEST_F(TaggedFileListTest, ReadingOnSeveralThreadsKeepsTheOrder)
{
    for (int i = 0; i < 60; ++i) {
        const QByteArray artist = "Artist " + QByteArray::number(i % 7);
        const QByteArray title = "Title " + QByteArray::number(i);
        const QString name
            = QStringLiteral("d%1/%2.%3").arg(i % 3).arg(i, 2, 10, QLatin1Char('0')).arg(i % 4 ? "mp3" : "wav");
        make(name,
            i % 4
                ? id3v23Tag({{"TPE1", artist}, {"TIT2", title}, {"WOAR", "http://x.example/" + artist}}) + mpegFrames()
                : waveFile(title));
    }
    m_list.Recursive = true;
    auto load = [&](unsigned threads) {
        QStringList seen;
        m_list.LoadThreads = threads;
        m_list.OnTagLoadProgress = [&](int current, int max, const QString &name) {
            seen << QStringLiteral("%1/%2 %3").arg(current).arg(max).arg(QFileInfo(name).fileName());
        };
        m_list.OnUnknownArtistURLDetected
            = [&](const QString &, const QString &url, const QString &artist, bool &) { seen << artist + u' ' + url; };
        m_list.LoadFromPath(m_dir.path());
        for (int i = 0; i < m_list.Count(); ++i)
            seen << m_list.Item(i).Filename() + u' ' + m_list.Item(i).TagID3v2().GetTitle()
                    + m_list.Item(i).StreamInformation().join(u',');
        return seen;
    };
    const QStringList single = load(1);
    EXPECT_EQ(single.count(QStringLiteral("Artist 1 http://x.example/Artist 1")), 7); // files 1, 15, 22, 29, 43, 50, 57
    EXPECT_EQ(load(4), single);
}

// While the files are read on other threads, a progress handler sees only the files read so far,
// and one that loads a folder from inside the load (as a window processing its events might)
// frees nothing a reader is still filling.
TEST_F(TaggedFileListTest, ProgressSeesOnlyReadFilesAndMayLoadAgain)
{
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            id3v23Tag({{"TIT2", "Title " + QByteArray::number(i)}}) + mpegFrames());
    m_list.LoadThreads = 4;
    bool reloaded = false;
    m_list.OnTagLoadProgress = [&](int current, int max, const QString &) {
        if (current == max)
            return;
        if (!reloaded) {
            EXPECT_EQ(m_list.Count(), current);
        }
        for (int i = 0; i < m_list.Count(); ++i) {
            const TTaggedFile &file = m_list.Item(i);
            EXPECT_EQ(file.TagID3v2().GetTitle(), QStringLiteral("Title %1").arg(file.FilenameOnly().left(2).toInt()))
                << i;
        }
        if (current == 5 && !reloaded) {
            reloaded = true;
            m_list.LoadFromPath(m_dir.path());
            EXPECT_EQ(m_list.Count(), 40);
        }
    };
    m_list.LoadFromPath(m_dir.path());
    EXPECT_TRUE(reloaded);
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TagID3v2().GetTitle().isEmpty()) << i;
}

TEST_F(TaggedFileListTest, TrackCountsPerAlbum)
{
    auto tagged = [](const QByteArray &album, const QByteArray &track) {
        return id3v23Tag({{"TALB", album}, {"TRCK", track}}) + mpegFrames();
    };
    make(QStringLiteral("1.mp3"), tagged("A", "1"));
    make(QStringLiteral("2.mp3"), tagged("A", "2"));
    make(QStringLiteral("3.mp3"), tagged("A", "3/12"));
    make(QStringLiteral("4.mp3"), tagged("a", "4"));
    make(QStringLiteral("5.mp3"), tagged("a", "5"));
    make(QStringLiteral("6.mp3"), tagged("", "6")); // no album: neither counted nor changed
    make(QStringLiteral("7.mp3"), tagged("A", "0")); // no track number: counted, gets no count
    make(QStringLiteral("8.mp3")); // no ID3v2 tag
    m_list.LoadFromPath(m_dir.path());
    // Only the counts: every other correction off.
    m_list.AutoAddCoverArt = m_list.AutoAddArtistURLs = m_list.AutoAddArtistLogo = m_list.AutoAddMissingTag = false;
    m_list.AutoAddTaggingTime = m_list.AutoCorrectArtistGenres = m_list.AutoCorrectDatesFromAlbum = false;
    m_list.AutoCorrectEncoderField = m_list.AutoCorrectFilenameByTag = m_list.AutoCorrectURLs = false;
    m_list.AutoRemoveStrings = m_list.AutoUppercaseFirstChar = false;
    m_list.AutoCorrect();
    QStringList counts;
    for (int i = 0; i < m_list.Count(); ++i)
        counts << QString::number(m_list.Item(i).TagID3v2().GetTrackCount());
    EXPECT_EQ(counts, (QStringList {"6", "6", "12", "6", "6", "0", "0", "0"}));
}

TEST_F(TaggedFileListTest, SaveMovesFilesAndRemovesOnlyTheFoldersItEmptied)
{
    // "band" is corrected to "Band" before the files are renamed after it.
    make(QStringLiteral("Old/Deep/one.mp3"),
        id3v23Tag({{"TPE1", "band"}, {"TALB", "Record"}, {"TIT2", "One"}}) + mpegFrames());
    make(QStringLiteral("Old/two.mp3"),
        id3v23Tag({{"TPE1", "Band"}, {"TALB", "Record"}, {"TIT2", "Two"}}) + mpegFrames());
    make(QStringLiteral("keep/x.txt"), "not audio");
    QDir().mkpath(m_dir.filePath(QStringLiteral("EmptyBefore")));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    ASSERT_EQ(m_list.Count(), 2);
    m_list.AutoCorrectFilenameByTag = false;
    m_list.AutoCorrect();
    EXPECT_EQ(m_list.Item(1).TagID3v2().GetArtist(), QStringLiteral("Band"));

    EXPECT_EQ(PatternOperations::RenameFromTags(
                  m_list, QStringLiteral("<A>/<B>\\<T>"), m_list.BasePath(), PatternOperations::TagChoice::ID3v2),
        2);
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    m_list.RemoveEmptyFolders();

    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/One.mp3"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/Two.mp3"))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("Old"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("EmptyBefore"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("keep/x.txt"))));

    // Reloaded, the files show their tags under the new names.
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(names(), (QStringList {"Band/Record/One.mp3", "Band/Record/Two.mp3"}));
    EXPECT_EQ(m_list.Item(1).TagID3v2().GetTitle(), QStringLiteral("Two"));
}

TEST_F(TaggedFileListTest, RenamingNumbersClashesAndFillsTagsFromNames)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Same"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "Same"}}) + mpegFrames());
    make(QStringLiteral("c.mp3"), id3v23Tag({{"TIT2", ".."}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(PatternOperations::RenameFromTags(
                  m_list, QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2),
        2);
    EXPECT_EQ(m_list.Item(0).FilenameOnly(), QStringLiteral("Same.mp3"));
    EXPECT_EQ(m_list.Item(1).FilenameOnly(), QStringLiteral("Same (2).mp3"));
    EXPECT_EQ(m_list.Item(2).FilenameOnly(), QStringLiteral("c.mp3"));

    make(QStringLiteral("Artist/Album/03. Song.mp3"));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    PatternOperations::FillTagsFromNames(m_list, QStringLiteral("<A>\\<B>\\<K>. <T>"), true, true, true);
    TTaggedFile *file = m_list.FindFilenameOnly(QStringLiteral("03. Song.mp3"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->TagID3v2().GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(file->TagID3v2().GetAlbum(), QStringLiteral("Album"));
    EXPECT_EQ(file->TagID3v2().GetTrackNo(), 3u);
    EXPECT_EQ(file->TagID3v2().GetTitle(), QStringLiteral("Song"));
    EXPECT_EQ(file->TagID3v1().GetTitle(), QStringLiteral("Song"));
}

TEST_F(TaggedFileListTest, SortsAndMultiFileFields)
{
    const QByteArray artists[] = {"Beta", "alpha", "Alpha"};
    for (int i = 0; i < 3; ++i)
        make(QStringLiteral("%1.mp3").arg(i),
            mpegFrames() + id3v1Record("T", artists[i], "", quint8(3 - i), quint8(i == 0 ? 12 : 17)));
    m_list.LoadFromPath(m_dir.path());

    m_list.SortID3v1TrackNo();
    QStringList tracks;
    for (int i = 0; i < 3; ++i)
        tracks << QString::number(m_list.Item(i).TagID3v1().GetTrackNo());
    EXPECT_EQ(tracks, (QStringList {"1", "2", "3"}));

    QStringList values;
    m_list.GetID3v1FieldValues(qdfArtist, values, false);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.at(0).toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(values.at(1), QStringLiteral("Beta"));

    EXPECT_EQ(m_list.CountID3v1Field(qdfGenre, QStringLiteral("268"), false), 1); // 268 & 255 = 12
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("2001"), false), 3);
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("two"), false), 0);

    QString value;
    bool identical = false;
    m_list.CountID3v1Field(qdfTitle, 0, 3, value, identical, false);
    EXPECT_TRUE(identical);
    EXPECT_EQ(value, QStringLiteral("T"));
    m_list.CountID3v1Field(qdfArtist, 0, 3, value, identical, false);
    EXPECT_FALSE(identical);
    EXPECT_TRUE(value.isEmpty());

    m_list.OnTaggedFileSelect = [](int index, bool &selected) { selected = index != 1; };
    m_list.SetID3v1Field(qdfYear, QStringLiteral("1999"), true);
    m_list.SetID3v1Field(qdfGenre, QStringLiteral("300"), true); // not a genre index: ignored
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("1999"), false), 2);
    EXPECT_EQ(m_list.Item(1).TagID3v1().GetYear(), 2001u);

    m_list.OnTaggedFileSelect = nullptr;
    try {
        m_list.SetID3v1Field(qdfYear, QStringLiteral("1"), true);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral(
                "TTaggedFileList.CountID3v1Field: Cannot count in selected files if not feedback is specified!"));
    }
    try {
        m_list.GetID3v2Fields(qdcID3v2Strings, values, -1, true);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("TTaggedFileList.GetID3v2Fields Cannot operate on index < 0 as first selected."));
    }
}

TEST_F(TaggedFileListTest, CommonID3v2Fields)
{
    make(QStringLiteral("1.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TALB", "One"}, {"TPUB", "Label"}}) + mpegFrames());
    make(QStringLiteral("2.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TALB", "Two"}, {"TPUB", "Label"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    QStringList values;
    m_list.GetID3v2Fields(qdcID3v2Strings, values, 0, false);
    EXPECT_EQ(values, (QStringList {"TPE1=Band", "TPUB=Label"}));
    m_list.GetID3v2Fields(qdcID3v1, values, 0, false);
    EXPECT_TRUE(values.isEmpty());
}

// User frames are matched by their whole description, "=" included.
TEST_F(TaggedFileListTest, CommonID3v2UserFrames)
{
    const QByteArray shared("key=part\0value", 14);
    make(QStringLiteral("1.mp3"),
        id3v23Tag({{"TXXX", shared}, {"TXXX", QByteArray("key\0part=value", 14)},
            {"WXXX", QByteArray("\0lnk=1\0http://a.example/", 25)}})
            + mpegFrames());
    make(QStringLiteral("2.mp3"),
        id3v23Tag({{"TXXX", QByteArray("KEY\0other", 10)}, {"TXXX", shared},
            {"WXXX", QByteArray("\0lnk=1\0http://a.example/", 25)}})
            + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    ID3v2UserFrameList values;
    m_list.GetID3v2Fields(qdcID3v2UserStrings, values, 0, false);
    EXPECT_EQ(values, (ID3v2UserFrameList {{"key=part", "value"}}));
    m_list.GetID3v2Fields(qdcID3v2UserURLs, values, 0, false);
    EXPECT_EQ(values, (ID3v2UserFrameList {{"lnk=1", "http://a.example/"}}));
    m_list.GetID3v2Fields(qdcID3v2Strings, values, 0, false);
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(TaggedFileListTest, SettingsRoundTripThroughTheRegistry)
{
    const QString key = QStringLiteral("Software\\OrlentaTest\\OpenAutomation");
    m_list.AutoAddMissingTag = false;
    m_list.AutoAddTrackLength = true;
    m_list.AutoAddPublishers = false;
    ASSERT_TRUE(m_list.SaveAutoCorrectSettingsToRegistry(HKEY_CURRENT_USER, key));

    {
        TRegistry registry(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(key, false));
        ASSERT_TRUE(registry.WriteString(QStringLiteral("AutoCorrectURLs"), QStringLiteral("0"))); // text: ignored
    }
    QTemporaryDir other;
    TTaggedFileList loaded(other.path());
    ASSERT_TRUE(loaded.LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(loaded.AutoAddMissingTag);
    EXPECT_TRUE(loaded.AutoAddTrackLength);
    EXPECT_FALSE(loaded.AutoAddPublishers);
    EXPECT_TRUE(loaded.AutoCorrectURLs);
    EXPECT_FALSE(loaded.LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing")));
}

TEST_F(TaggedFileListTest, DatabasesAreSeededOnlyWhenMissing)
{
    EXPECT_TRUE(QFile::exists(m_databases.filePath(QStringLiteral("URLs.txt"))));
    EXPECT_TRUE(QFile::exists(m_databases.filePath(QStringLiteral("Genres.txt"))));
    EXPECT_EQ(m_list.AutoAddArtistURLList().Count(), 13);
    EXPECT_EQ(m_list.AutoCorrectArtistGenreList().Count(), 5);

    QTemporaryDir broken;
    const QByteArray garbage("\xFF\xFE\x00", 3); // a byte-order mark and half a character
    TestSupport::writeFile(broken.filePath(QStringLiteral("Genres.txt")), garbage);
    TTaggedFileList list(broken.path());
    EXPECT_EQ(TestSupport::readFile(broken.filePath(QStringLiteral("Genres.txt"))), garbage);
}

} // namespace
