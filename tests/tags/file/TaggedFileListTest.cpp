/*
 * Drives TTaggedFileList end to end over real files written into temporary folders. Tests load by
 * type and recursion with progress callbacks, read on several threads and expect the same result
 * as on one, and check that changes are refused while a load runs. Others cover symbolic and hard
 * links, names that are not UTF-8, corrections such as per-album track counts, saving with renames
 * and folder removal, PatternOperations rename and fill plans, field queries over several files,
 * registry settings and the artist databases. Where python3-mutagen is installed, an outside
 * reader checks the tags that were written.
 */
#include "tags/TaggedFileList.h"
#include "AudioFixtures.h"
#include "TaggedFileListFixture.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "tags/PatternOperations.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/MutagenOracle.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/vorbis/VorbisBuilders.h"
#include "tags/wav/TagWave.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace AudioFixtures;

namespace {

// Builds an MP3 whose id3v23Tag holds only an album and a track string, so a track-count
// correction sees just those two inputs; the track string goes in as written, such as "3/12" or
// "0".
QByteArray albumTrack(const QByteArray &album, const QByteArray &track)
{
    return id3v23Tag({{"TALB", album}, {"TRCK", track}}) + mpegFrames();
}

TEST_F(TaggedFileListTest, LoadsByTypeWithProgress)
{
    // The Ogg file holds no valid stream, yet it is still listed: the list keeps it by its
    // extension.
    make(QStringLiteral("a.ogg"), "OggS nothing");
    make(QStringLiteral("b.mp3"));
    make(QStringLiteral("c.wav"), waveFile("c"));
    // An upper-case extension in a subfolder: it is left out until Recursive is set, and is then
    // listed with the other MP3 files, right after b.mp3.
    make(QStringLiteral("sub/d.MP3"));
    QStringList progress;
    m_list.OnTagLoadProgress = [&](int current, int max, const QString &name) {
        progress << QStringLiteral("%1/%2 %3").arg(current).arg(max).arg(QFileInfo(name).fileName());
    };
    m_list.LoadFromPath(m_dir.path());
    // The list is grouped by type, MP3 files before Ogg before WAV, and not sorted by name.
    EXPECT_EQ(names(), (QStringList {"b.mp3", "a.ogg", "c.wav"}));
    // Each pass reports 0/n with its first file and n/n with an empty name when it is done. A pass
    // that finds no file, like the one between Ogg and WAV, still reports 0/0.
    EXPECT_EQ(progress, (QStringList {"0/1 b.mp3", "1/1 ", "0/1 a.ogg", "1/1 ", "0/0 ", "0/1 c.wav", "1/1 "}));
    // BasePath is the loaded folder with a trailing slash.
    EXPECT_EQ(m_list.BasePath(), m_dir.path() + u'/');

    // The second load replaces the first one's entries; the subfolder file now joins the MP3
    // group.
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    EXPECT_EQ(names(), (QStringList {"b.mp3", "sub/d.MP3", "a.ogg", "c.wav"}));
}

// Files are read on several threads; the list, its progress and the questions about unknown
// artist data come out as from one thread: same order, same tags, asked on the calling thread.
TEST_F(TaggedFileListTest, ReadingOnSeveralThreadsKeepsTheOrder)
{
    // Sixty files over the subfolders d0, d1 and d2. Every fourth file (i % 4 == 0) is a WAV file;
    // the rest are MP3 files with one of seven artists and a WOAR link, so the same unknown artist
    // URLs come up again and again.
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
    // Records, in arrival order, every progress line, every unknown-URL question and then each
    // listed file with its title and stream information, so one list of strings captures a whole
    // load for comparison.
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
    // Artist 1 is i % 7 == 1, that is 1, 8, 15, 22, 29, 36, 43, 50 and 57. The files 8 and 36 are
    // WAV files, which leaves seven, and the question comes once for each of those files, not once
    // per artist.
    EXPECT_EQ(single.count(QStringLiteral("Artist 1 http://x.example/Artist 1")), 7); // files 1, 15, 22, 29, 43, 50, 57
    // Four threads must give exactly the single-threaded sequence: the same progress order, the
    // same questions, and the same files with the same tags.
    EXPECT_EQ(load(4), single);
}

// While the files are read on other threads, a progress handler sees only the files read so far,
// and what would change the list under the load (as a front end processing its events might
// ask for) is refused while the load goes on.
TEST_F(TaggedFileListTest, ProgressSeesOnlyReadFilesAndChangesAreRefusedMeanwhile)
{
    // Forty MP3 files, 00.mp3 to 39.mp3, each titled after its own number, so any listed entry's
    // tag can be checked against its name.
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0')),
            id3v23Tag({{"TIT2", "Title " + QByteArray::number(i)}}) + mpegFrames());
    // With four reader threads, the progress handler runs while other files are still being read.
    m_list.LoadThreads = 4;
    QStringList refused;
    m_list.OnTagLoadProgress = [&](int current, int max, const QString &) {
        // The closing call, where current equals max, is skipped; the checks below apply only
        // while the load is still going on.
        if (current == max)
            return;
        // At each call mid-load, the list holds exactly as many entries as files reported so far,
        // and each entry carries the title that matches the number in its own name, so no entry
        // still being read is visible.
        EXPECT_EQ(m_list.Count(), current);
        for (int i = 0; i < m_list.Count(); ++i) {
            const TTaggedFile &file = m_list.Item(i);
            EXPECT_EQ(file.TagID3v2().GetTitle(), QStringLiteral("Title %1").arg(file.FilenameOnly().left(2).toInt()))
                << i;
        }
        // The refused calls are tried only once, at the fifth progress call, so each is expected
        // to throw exactly one message.
        if (current != 5)
            return;
        // Every entry point that would change the list or its files is tried in turn, including a
        // second load, Clear, sorting, saving and correcting. Each one must throw Exception rather
        // than act, and its message is collected.
        const std::function<void()> changes[] = {[&] { m_list.LoadFromPath(m_dir.path()); },
            [&] { m_list.StartLoadFromPath(m_dir.path()); }, [&] { m_list.Clear(); }, [&] { m_list.SortFilename(); },
            [&] { m_list.SaveChanges(); }, [&] { m_list.AutoCorrect(); }};
        for (const auto &change : changes) {
            try {
                change();
            } catch (const Exception &error) {
                refused << error.message();
            }
        }
    };
    m_list.LoadFromPath(m_dir.path());
    // SortFilename reports itself as "TTaggedFileList.Sort", so the messages follow the tried
    // calls one for one, in the same order.
    EXPECT_EQ(refused,
        QStringList({"TTaggedFileList.LoadFromPath: not possible while a folder is loading.",
            "TTaggedFileList.StartLoadFromPath: not possible while a folder is loading.",
            "TTaggedFileList.Clear: not possible while a folder is loading.",
            "TTaggedFileList.Sort: not possible while a folder is loading.",
            "TTaggedFileList.SaveChanges: not possible while a folder is loading.",
            "TTaggedFileList.AutoCorrect: not possible while a folder is loading."}));
    // After the load, the list is whole and in name order; the refused calls left it untouched.
    ASSERT_EQ(m_list.Count(), 40);
    EXPECT_FALSE(m_list.Loading());
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_EQ(m_list.Item(i).FilenameOnly(), QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
    m_list.Clear(); // allowed again
    EXPECT_EQ(m_list.Count(), 0);
}

// A file is one entry whichever names lead to it: a link to a file of the tree, a hard link, a link
// to a file elsewhere. A linked file is written under its real name and keeps that name.
TEST_F(TaggedFileListTest, AFileIsOneEntryHoweverItIsReached)
{
    // Each file gets its own title, so it is clear which file a name leads to after the save.
    auto song = [](const QByteArray &title) { return id3v23Tag({{"TIT2", title}}) + mpegFrames(); };
    const QString real = make(QStringLiteral("a/real.mp3"), song("Real"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("b"))));
    // A relative link inside the tree, pointing to a/real.mp3.
    ASSERT_TRUE(QFile::link(QStringLiteral("../a/real.mp3"), m_dir.filePath(QStringLiteral("b/link.mp3"))));
    // A file outside the loaded tree, reached only through c/out.mp3.
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("o.mp3"));
    TestSupport::writeFile(elsewhere, song("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("c"))));
    ASSERT_TRUE(QFile::link(elsewhere, m_dir.filePath(QStringLiteral("c/out.mp3"))));
    // h1.mp3 and h2.mp3 become two names of one file on disk.
    const QString hard = make(QStringLiteral("h1.mp3"), song("Hard"));
    ASSERT_EQ(::link(QFile::encodeName(hard).constData(), QFile::encodeName(m_dir.filePath("h2.mp3")).constData()), 0);

    m_list.Recursive = true;
    // Six names lead to three files: a/real.mp3 and its link, the outside file through its link,
    // and the hard-linked pair.
    m_list.LoadFromPath(m_dir.path());
    QStringList files;
    for (int i = 0; i < m_list.Count(); ++i)
        files << m_list.Item(i).Filename() + (m_list.Item(i).ReachedThroughLink() ? " (linked)" : "");
    // The hard-linked pair is listed once, under h1.mp3. a/real.mp3 is marked linked because a
    // link leads to it. The outside file is listed under its canonical real path, not under
    // c/out.mp3.
    EXPECT_EQ(files, QStringList({hard, real + " (linked)", QFileInfo(elsewhere).canonicalFilePath() + " (linked)"}));
    ASSERT_EQ(m_list.Count(), 3);

    for (int i = 0; i < m_list.Count(); ++i) {
        // Longer than the tag: the file is rebuilt, and must still be what the links lead to.
        m_list.Item(i).TagID3v2().SetTitle(QString(600, u'x'));
        // Every entry also asks for the same new name, to show which renames go through and which
        // are refused.
        m_list.Item(i).SetFilenameOnly(QStringLiteral("renamed.mp3"));
    }
    m_list.SaveChanges();
    // The hard-linked file, reached by its own names only, is rebuilt and renamed without error.
    EXPECT_FALSE(m_list.Item(0).TarOrFileError()) << m_list.Item(0).LastError().toStdString();
    // renamed.mp3 now exists at the top, and h2.mp3 is still there under its old name.
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("renamed.mp3"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("h2.mp3"))));
    // Both links are still links and now read back the 600-character title, so the rebuilt files
    // are the ones the links point to; the links were not replaced.
    for (const QString &link :
        {m_dir.filePath(QStringLiteral("b/link.mp3")), m_dir.filePath(QStringLiteral("c/out.mp3"))}) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        TTagID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(link));
        EXPECT_EQ(tag.GetTitle(), QString(600, u'x'));
    }
    // Entries 1 and 2 keep their names. Each records exactly one error about the link, stays
    // marked as changed for a later save, and still exists on disk under its old name.
    for (int i = 1; i < 3; ++i) {
        const TTaggedFile &file = m_list.Item(i);
        ASSERT_EQ(file.Errors().size(), 1);
        EXPECT_TRUE(
            file.Errors().first().contains(QStringLiteral("was not renamed: it is reached through a symbolic link")))
            << file.Errors().first().toStdString();
        EXPECT_TRUE(file.FileChanged());
        EXPECT_TRUE(QFileInfo::exists(file.DiskFilename()));
    }
    // The rename was not carried out next to the real file either.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("a/renamed.mp3"))));

    // The rebuilt file is a new file in the old one's place, and the other hard link now names a
    // file of its own: adding the folder again lists that one only.
    m_list.AddFromFilemask(m_dir.filePath(QStringLiteral("*.mp3")));
    // Only h2.mp3 is added; renamed.mp3 is already listed and does not appear twice.
    ASSERT_EQ(m_list.Count(), 4);
    EXPECT_EQ(m_list.Item(3).Filename(), m_dir.filePath(QStringLiteral("h2.mp3")));
}

// Names that are not UTF-8 (Latin-1 from an old disk) cannot be named again through the paths the
// list works with: such files are left alone and the load says so, once.
TEST_F(TaggedFileListTest, LeavesOutNamesThatAreNotUtf8AndSaysSo)
{
    // The one file with a valid name, and the only entry expected in both passes.
    make(QStringLiteral("ok.mp3"));
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const TestSupport::NativeTreeRemover removeAll {dir};
    // These names are written as raw bytes, so they reach the disk without going through a
    // QString. The .txt file is not audio and must not be reported. The folder holds an MP3 file
    // that is met only when the load descends.
    TestSupport::writeNativeFile(dir + "/caf\xE9.mp3", mpegFrames());
    TestSupport::writeNativeFile(dir + "/caf\xE9.txt", "not audio: no loss");
    ASSERT_EQ(::mkdir(dir + "/d\xE9j\xE0", 0755), 0);
    TestSupport::writeNativeFile(dir + "/d\xE9j\xE0/inside.mp3", mpegFrames());
    QStringList warnings;
    // Only warnings are collected, to count how many the load shows.
    MessageHooks::TScopedHooks hooks({[&](MessageHooks::TMessageKind kind, const QString &text) {
                                          if (kind == MessageHooks::TMessageKind::Warning)
                                              warnings << text;
                                      },
        {}, {}});

    const QString leftAlone
        = QStringLiteral(": the name is not valid UTF-8, so it was left alone; give it a UTF-8 name to work on it");
    // In the expected reports, each byte that is not UTF-8 appears as a backslash escape in the
    // text, since the raw name cannot be held as a QString.
    const QString file = m_dir.path() + QStringLiteral("/caf\\xE9.mp3") + leftAlone;
    const QString folder = m_dir.path() + QStringLiteral("/d\\xE9j\\xE0") + leftAlone;
    // The folder is a loss only when the load descends.
    for (const bool recursive : {false, true}) {
        // SCOPED_TRACE marks each failure with the pass it came from.
        SCOPED_TRACE(recursive ? "recursive" : "top folder only");
        warnings.clear();
        m_list.Recursive = recursive;
        m_list.LoadFromPath(m_dir.path());
        EXPECT_EQ(names(), QStringList({"ok.mp3"}));
        // LoadProblems holds only this load's problems: the second pass expects file and folder,
        // not the first pass's file again.
        const QStringList expected = recursive ? QStringList {file, folder} : QStringList {file};
        EXPECT_EQ(m_list.LoadProblems(), expected);
        // All problems of a load go into one warning, whose text ends with them joined by
        // newlines.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().endsWith(expected.join(u'\n'))) << warnings.first().toStdString();
    }
}

// A folder loaded through a link to it: a link inside it leads to a file of that folder as the
// user reached it (relative targets, chains, ".."), so the file keeps its place in the tree and
// its album is counted with its neighbours. A link written with the folder's real path leads
// outside the tree as reached, yet to the same folder, which counts once.
TEST_F(TaggedFileListTest, LinkedFilesStayInTheFolderAsReached)
{
    // The real tree, and t13b, a symbolic link to it through which the album is loaded.
    const QString real = m_dir.filePath(QStringLiteral("realtree"));
    const QString reached = m_dir.filePath(QStringLiteral("t13b"));
    // Each case links 0.mp3, and in the chain case also 00.mp3, inside Al so that the links end at
    // 3.mp3. It also gives the folder under which 3.mp3 is expected to be listed.
    const struct
    {
        const char *name;
        QList<std::pair<QString, QString>> links; // name in Al -> target
        // The expected FilePath of 3.mp3, which ends with a slash.
        QString listedFolder;
    } cases[] = {
        {"relative link", {{"0.mp3", "3.mp3"}}, reached + QStringLiteral("/Al/")},
        {"chain through ..", {{"0.mp3", "sub/../00.mp3"}, {"00.mp3", "3.mp3"}}, reached + QStringLiteral("/Al/")},
        {"real path", {{"0.mp3", real + QStringLiteral("/Al/3.mp3")}}, real + QStringLiteral("/Al/")},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case starts again from nothing: the real tree and the folder link are removed and
        // then rebuilt.
        QDir(real).removeRecursively();
        QFile::remove(reached);
        for (const char *track : {"1", "2", "3"})
            make(QStringLiteral("realtree/Al/%1.mp3").arg(QLatin1StringView(track)), albumTrack("Hits", track));
        ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/Al/sub")));
        // Targets are written exactly as given, relative or absolute, so the list has to resolve
        // them itself.
        for (const auto &[name, target] : entry.links)
            ASSERT_TRUE(QFile::link(target, real + QStringLiteral("/Al/") + name));
        // Links to the whole tree, so the load reaches every file by way of t13b.
        ASSERT_TRUE(QFile::link(real, reached));

        // The folder is loaded through the link, not by its real path.
        m_list.LoadFromPath(reached + QStringLiteral("/Al"));
        EXPECT_TRUE(m_list.LoadProblems().isEmpty()) << m_list.LoadProblems().join(u'\n').toStdString();
        m_list.SortFilename();
        // Three entries in every case: however many links lead to 3.mp3, it counts once.
        ASSERT_EQ(m_list.Count(), 3) << names().join(u' ').toStdString();
        const TTaggedFile &linked = *m_list.FindFilenameOnly(QStringLiteral("3.mp3"));
        EXPECT_TRUE(linked.ReachedThroughLink());
        // The relative cases keep 3.mp3 under t13b/Al/, as reached. The real-path case lists it
        // under realtree/Al/.
        EXPECT_EQ(linked.FilePath(), entry.listedFolder);
        onlyTrackCounts();
        m_list.AutoCorrect();
        // Hits holds tracks 1, 2 and 3, so each gets count 3. Had the real-path spelling counted
        // as a second folder, 3.mp3 would get 1 and the other two 2.
        EXPECT_EQ(trackCounts(), (QStringList {"3", "3", "3"}));
    }
}

// A link to a file whose name is not UTF-8 leads to a file that could be neither read nor renamed
// under any name the list can hold: it is left alone and reported once however many links lead
// there, never listed empty under a mangled name.
TEST_F(TaggedFileListTest, LinksToNamesThatAreNotUtf8AreLeftOutAndReported)
{
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const TestSupport::NativeTreeRemover removeAll {dir};
    // The raw-named file sits beside d, outside the loaded folder, and is reached only through
    // links.
    TestSupport::writeNativeFile(dir + "/caf\xE9.mp3", albumTrack("Hits", "1"));
    make(QStringLiteral("d/ok.mp3"));
    // Two relative links in d lead to the same raw-named file.
    for (const char *link : {"/d/link.mp3", "/d/other.mp3"})
        ASSERT_EQ(::symlink("../caf\xE9.mp3", dir + link), 0);
    QStringList warnings;
    MessageHooks::TScopedHooks hooks(
        {[&](MessageHooks::TMessageKind, const QString &text) { warnings << text; }, {}, {}});

    // Only d is loaded; the raw-named file would be met only through its links.
    m_list.LoadFromPath(m_dir.filePath(QStringLiteral("d")));
    EXPECT_EQ(names(), QStringList({"d/ok.mp3"}));
    // Two links, but a single problem. It is named after d/link.mp3 and shows the target as the
    // link's folder joined to the relative target, with ".." left unresolved.
    ASSERT_EQ(m_list.LoadProblems().size(), 1) << m_list.LoadProblems().join(u'\n').toStdString();
    EXPECT_EQ(m_list.LoadProblems().first(),
        m_dir.filePath(QStringLiteral("d/link.mp3: it links to ")) + m_dir.filePath(QStringLiteral("d/../caf\\xE9.mp3"))
            + QStringLiteral(", whose name is not valid UTF-8, so it was left alone; give that file a UTF-8 name to "
                             "work on it"));
    // Every message kind is collected here, and still exactly one is shown, ending with the
    // recorded problem.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().endsWith(m_list.LoadProblems().first())) << warnings.first().toStdString();
}

// Albums are matched without regard to case, so "A" and "a" form one album of six counted files: 1
// to 5 and 7.
TEST_F(TaggedFileListTest, TrackCountsPerAlbum)
{
    make(QStringLiteral("1.mp3"), albumTrack("A", "1"));
    make(QStringLiteral("2.mp3"), albumTrack("A", "2"));
    make(QStringLiteral("3.mp3"), albumTrack("A", "3/12"));
    make(QStringLiteral("4.mp3"), albumTrack("a", "4"));
    make(QStringLiteral("5.mp3"), albumTrack("a", "5"));
    make(QStringLiteral("6.mp3"), albumTrack("", "6")); // no album: neither counted nor changed
    make(QStringLiteral("7.mp3"), albumTrack("A", "0")); // no track number: counted, gets no count
    make(QStringLiteral("8.mp3")); // no ID3v2 tag
    m_list.LoadFromPath(m_dir.path());
    onlyTrackCounts();
    m_list.AutoCorrect();
    // Tracing the files: 1, 2, 4 and 5 get the album's six. 3.mp3 keeps the 12 it already had.
    // 6.mp3 has no album and stays at 0. 7.mp3 is counted but, with track 0, gets no count. 8.mp3
    // has no tag and reads 0.
    EXPECT_EQ(trackCounts(), (QStringList {"6", "6", "12", "6", "6", "0", "0", "0"}));
}

// Albums of the same name in two folders are two albums: each counts its own files.
TEST_F(TaggedFileListTest, TrackCountsPerFolder)
{
    // mid(2, 1) takes the digit after the folder letter: "A/1.mp3" gives track "1".
    for (const char *file : {"A/1.mp3", "A/2.mp3", "A/3.mp3", "B/1.mp3", "B/2.mp3"})
        make(QString::fromLatin1(file), albumTrack("Greatest Hits", QByteArray(file).mid(2, 1)));
    // Same album name except for case, but in a folder of its own, one level deeper.
    make(QStringLiteral("B/Deeper/1.mp3"), albumTrack("greatest hits", "1"));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    m_list.SortFilename();
    // After SortFilename, the entries are in path order, so the index of each expected count is
    // known.
    ASSERT_EQ(names(), (QStringList {"A/1.mp3", "A/2.mp3", "A/3.mp3", "B/1.mp3", "B/2.mp3", "B/Deeper/1.mp3"}));
    onlyTrackCounts();
    m_list.AutoCorrect();
    // A counts 3 files and B counts 2. B/Deeper counts only its own file, so the subfolder is not
    // folded into B.
    EXPECT_EQ(trackCounts(), (QStringList {"3", "3", "3", "2", "2", "1"}));
    // B/2.mp3's track string now carries its count, "2/2".
    EXPECT_EQ(m_list.Item(4).TagID3v2().GetTrackString(), QStringLiteral("2/2"));
}

// The corrections, all of them on, over a folder whose name holds a year and a date: FLAC, Ogg and
// WAV files get no ID3 data (the FLAC and Ogg comments get the date, the WAV file keeps every
// byte); MP3 files may get ID3 tags, but a new ID3v1
// record gets a genre only where one was chosen (255, not 0 "Blues").
TEST_F(TaggedFileListTest, CorrectionsAddID3TagsToMP3FilesOnly)
{
    using namespace VorbisBuilders;
    // The folder name supplies both the year and the full date that the corrections fill in.
    const QString folder = QStringLiteral("Live 1999-05-03/");
    // Built from a "fLaC" marker, a STREAMINFO block (type 0) and a comment block (type 4),
    // followed by audio bytes that must come through the save unchanged.
    const QByteArray flac = "fLaC" + flacBlock(0, streamInfo(44100))
        + flacBlock(4, commentBlock("vendor", {"TITLE=Flac"}), true) + QByteArray("\xFF\xF8", 2) + QByteArray(400, 'a');
    // A Vorbis stream with its identification, comment and setup headers, and the title "Ogg".
    const QByteArray ogg = oggStream(
        {{identificationPacket(2, 44100, 128000)}, {commentPacket("vendor", {"TITLE=Ogg"}), setupPacket()}});
    // QMap keeps its keys sorted, so the non-MP3 files are made and checked in the order a.flac,
    // b.ogg, c.wav.
    const QMap<QString, QByteArray> others
        = {{folder + "a.flac", flac}, {folder + "b.ogg", ogg}, {folder + "c.wav", waveFile("Wave")}};
    QStringList files;
    for (auto it = others.begin(); it != others.end(); ++it)
        files << make(it.key(), it.value());
    // d.mp3 has no tag, e.mp3 only an ID3v2 tag, and f.mp3 only an ID3v1 record, which already has
    // genre 255.
    const QString untagged = make(folder + "d.mp3", mpegFrames());
    const QString onlyID3v2 = make(folder + "e.mp3", id3v23Tag({{"TIT2", "E"}}) + mpegFrames());
    const QString onlyID3v1 = make(folder + "f.mp3", mpegFrames() + id3v1Record("F", "", "", 1, 255));
    files << untagged << onlyID3v2 << onlyID3v1;

    // Only this folder is loaded, so its name is the source of the year and date.
    m_list.LoadFromPath(m_dir.filePath(folder));
    ASSERT_EQ(m_list.Count(), 6);
    // Turns on two corrections that are off otherwise, on top of all the rest.
    m_list.AutoChangeTagToPreferredVersion = m_list.AutoAddTrackLength = true;
    m_list.AutoCorrectFilenameByTag = false; // the names stay, to be found again
    m_list.AutoCorrect();
    for (int i = 0; i < m_list.Count(); ++i) { // the two rules AutoCorrect leaves out
        m_list.Item(i).AutoAddPublisher();
        m_list.Item(i).AutoCorrectOriginalFilename();
    }
    // Everything the corrections changed is written in one save.
    m_list.SaveChanges();

    // Each non-MP3 file is read back from disk and compared with what was written.
    for (auto it = others.begin(); it != others.end(); ++it) {
        const QByteArray bytes = TestSupport::readFile(m_dir.filePath(it.key()));
        if (it.key().endsWith(".wav")) {
            EXPECT_EQ(bytes, it.value()) << it.key().toStdString();
            continue;
        }
        // For FLAC, the marker and the audio frames must match the input; only the metadata may
        // differ.
        const bool isFlac = it.key().endsWith(".flac");
        if (isFlac) {
            EXPECT_EQ(walkFlac(bytes).prefix, "fLaC");
            EXPECT_EQ(walkFlac(bytes).audio, walkFlac(flac).audio);
        }
        // No ID3 bytes anywhere in the FLAC and Ogg files.
        EXPECT_FALSE(bytes.contains("ID3")) << it.key().toStdString();
        TTagVorbis comments;
        comments.LoadFromFile(m_dir.filePath(it.key()));
        // Each comment block keeps its title and gains exactly one DATE, taken whole from the
        // folder name and placed after the title.
        EXPECT_EQ(comments.StringTags(),
            QStringList({QStringLiteral("TITLE=") + QString::fromLatin1(isFlac ? "Flac" : "Ogg"),
                QStringLiteral("DATE=1999-05-03")}));
    }
    // d.mp3 and e.mp3 gain an ID3v1 record at the last 128 bytes, which starts with "TAG". The
    // year sits at offset 93 and reads 1999 from the folder. The genre byte at 127 is 255, so no
    // genre was chosen.
    for (const QString &mp3 : {untagged, onlyID3v2}) {
        const QByteArray record = TestSupport::readFile(mp3).right(128);
        ASSERT_TRUE(record.startsWith("TAG")) << mp3.toStdString();
        EXPECT_EQ(record.mid(93, 4), "1999") << mp3.toStdString();
        EXPECT_EQ(quint8(record.at(127)), 255) << mp3.toStdString();
    }

    // The checks above have already run; when mutagen is missing, the rest is skipped rather than
    // failed.
    const MutagenOracle::Dump dump = MutagenOracle::Run(files);
    if (!dump.available)
        GTEST_SKIP() << "python3-mutagen is not installed: no check with mutagen";
    // Exactly one entry per file, or the mutagen run's errors are shown.
    ASSERT_EQ(dump.entries.size(), files.size()) << dump.errors.toStdString();
    for (const QJsonObject &entry : dump.entries) {
        const QString file = entry[u"file"].toString();
        if (!file.endsWith(u".mp3")) {
            // mutagen finds no ID3 data in the FLAC, Ogg or WAV files.
            EXPECT_TRUE(entry[u"id3"].isNull()) << file.toStdString();
            continue;
        }
        // The ID3v2 text frames of the MP3 file, keyed by frame id.
        QMap<QString, QString> frames;
        for (const QJsonValue &frame : entry[u"id3"][u"text"].toArray())
            frames.insert(frame[0].toString(), frame[1].toString());
        // No TCON frame, in line with the 255 genre byte: no genre is made up for any MP3 file.
        EXPECT_FALSE(frames.contains(QStringLiteral("TCON"))) << file.toStdString();
        // The record's own year goes across; the path fills only a missing one.
        const QString year = file == onlyID3v1 ? QStringLiteral("2001") : QStringLiteral("1999");
        EXPECT_EQ(frames.value(QStringLiteral("TYER")), year) << file.toStdString();
    }
}

// Moves two files into folders named after their tags, then removes only the folders the move left
// empty.
TEST_F(TaggedFileListTest, SaveMovesFilesAndRemovesOnlyTheFoldersItEmptied)
{
    // "band" is corrected to "Band" before the files are renamed after it.
    make(QStringLiteral("Old/Deep/one.mp3"),
        id3v23Tag({{"TPE1", "band"}, {"TALB", "Record"}, {"TIT2", "One"}}) + mpegFrames());
    make(QStringLiteral("Old/two.mp3"),
        id3v23Tag({{"TPE1", "Band"}, {"TALB", "Record"}, {"TIT2", "Two"}}) + mpegFrames());
    // A folder with a non-audio file, which must survive the removal of empty folders.
    make(QStringLiteral("keep/x.txt"), "not audio");
    // A folder that was empty before the save, which must also survive.
    QDir().mkpath(m_dir.filePath(QStringLiteral("EmptyBefore")));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    ASSERT_EQ(m_list.Count(), 2);
    // Filename correction is turned off, so only the pattern below renames the files.
    m_list.AutoCorrectFilenameByTag = false;
    m_list.AutoCorrect();
    EXPECT_EQ(m_list.Item(1).TagID3v2().GetArtist(), QStringLiteral("Band"));

    // Both "/" and "\" in the pattern start a folder, and the base path is the target.
    // RenameFromTags reports the 2 files it renamed.
    EXPECT_EQ(PatternOperations::RenameFromTags(
                  m_list, QStringLiteral("<A>/<B>\\<T>"), m_list.BasePath(), PatternOperations::TagChoice::ID3v2),
        2);
    // The save carries out the moves; none of them may fail.
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    // Removal runs only after the save, when the moves have emptied Old and Old/Deep.
    m_list.RemoveEmptyFolders();

    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/One.mp3"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/Two.mp3"))));
    // Old is gone together with Deep below it, since the move emptied both.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("Old"))));
    // EmptyBefore was empty before the save and the list did not empty it, so it stays.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("EmptyBefore"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("keep/x.txt"))));

    // Reloaded, the files show their tags under the new names.
    m_list.LoadFromPath(m_dir.path());
    // Only the two moved files remain in the tree, under their new paths.
    EXPECT_EQ(names(), (QStringList {"Band/Record/One.mp3", "Band/Record/Two.mp3"}));
    // The tag moved with the file it belongs to.
    EXPECT_EQ(m_list.Item(1).TagID3v2().GetTitle(), QStringLiteral("Two"));
}

TEST_F(TaggedFileListTest, RenamingNumbersClashesAndFillsTagsFromNames)
{
    // Two files with the same title, and one whose title is made of dots only.
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Same"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "Same"}}) + mpegFrames());
    // A name of ".." would mean the parent folder, so it cannot be used as it stands.
    make(QStringLiteral("c.mp3"), id3v23Tag({{"TIT2", ".."}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    // The empty target renames the files in place; all 3 count as renamed.
    EXPECT_EQ(PatternOperations::RenameFromTags(
                  m_list, QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2),
        3);
    EXPECT_EQ(m_list.Item(0).FilenameOnly(), QStringLiteral("Same.mp3"));
    // The second file to ask for "Same" gets " (2)" before the extension.
    EXPECT_EQ(m_list.Item(1).FilenameOnly(), QStringLiteral("Same (2).mp3"));
    // Each dot of the dots-only title became an underscore.
    EXPECT_EQ(m_list.Item(2).FilenameOnly(), QStringLiteral("__.mp3"));

    // The tags of this file are taken from its path: artist folder, album folder, then track and
    // title.
    make(QStringLiteral("Artist/Album/03. Song.mp3"));
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    // With the flags as here, both the ID3v1 and the ID3v2 tags are filled, as the checks below
    // show.
    PatternOperations::FillTagsFromNames(m_list, QStringLiteral("<A>\\<B>\\<K>. <T>"), true, true, true);
    TTaggedFile *file = m_list.FindFilenameOnly(QStringLiteral("03. Song.mp3"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->TagID3v2().GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(file->TagID3v2().GetAlbum(), QStringLiteral("Album"));
    // The track part "03" is stored as the number 3.
    EXPECT_EQ(file->TagID3v2().GetTrackNo(), 3u);
    EXPECT_EQ(file->TagID3v2().GetTitle(), QStringLiteral("Song"));
    // The ID3v1 tag got the same title as the ID3v2 tag.
    EXPECT_EQ(file->TagID3v1().GetTitle(), QStringLiteral("Song"));
}

TEST_F(TaggedFileListTest, SortsAndMultiFileFields)
{
    const QByteArray artists[] = {"Beta", "alpha", "Alpha"};
    // File i gets track 3 - i, so 0.mp3 is track 3 and 2.mp3 is track 1. Only 0.mp3 has genre 12;
    // the other two have 17.
    for (int i = 0; i < 3; ++i)
        make(QStringLiteral("%1.mp3").arg(i),
            mpegFrames() + id3v1Record("T", artists[i], "", quint8(3 - i), quint8(i == 0 ? 12 : 17)));
    m_list.LoadFromPath(m_dir.path());

    // Sorting by ID3v1 track puts 2.mp3, 1.mp3 and 0.mp3 first to last.
    m_list.SortID3v1TrackNo();
    QStringList tracks;
    for (int i = 0; i < 3; ++i)
        tracks << QString::number(m_list.Item(i).TagID3v1().GetTrackNo());
    EXPECT_EQ(tracks, (QStringList {"1", "2", "3"}));

    QStringList values;
    // Distinct artist values: "alpha" and "Alpha" merge into one, whichever spelling is kept,
    // which leaves two values.
    m_list.GetID3v1FieldValues(qdfArtist, values, false);
    ASSERT_EQ(values.size(), 2);
    // The merged value is compared in lower case, since either spelling may be the one kept.
    EXPECT_EQ(values.at(0).toLower(), QStringLiteral("alpha"));
    EXPECT_EQ(values.at(1), QStringLiteral("Beta"));

    EXPECT_EQ(m_list.CountID3v1Field(qdfGenre, QStringLiteral("268"), false), 1); // 268 & 255 = 12
    // All three records carry the year 2001, the year every id3v1Record here has.
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("2001"), false), 3);
    // A year that is not a number matches no file.
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("two"), false), 0);

    QString value;
    bool identical = false;
    // Every title is "T", so the value is reported and identical is true.
    m_list.CountID3v1Field(qdfTitle, 0, 3, value, identical, false);
    EXPECT_TRUE(identical);
    EXPECT_EQ(value, QStringLiteral("T"));
    // The artists differ, so identical becomes false and value comes back empty.
    m_list.CountID3v1Field(qdfArtist, 0, 3, value, identical, false);
    EXPECT_FALSE(identical);
    EXPECT_TRUE(value.isEmpty());

    // The callback selects every file except index 1.
    m_list.OnTaggedFileSelect = [](int index, bool &selected) { selected = index != 1; };
    // The final true limits the change to the selected files.
    m_list.SetID3v1Field(qdfYear, QStringLiteral("1999"), true);
    m_list.SetID3v1Field(qdfGenre, QStringLiteral("300"), true); // not a genre index: ignored
    // Two files got 1999, and index 1 kept its 2001.
    EXPECT_EQ(m_list.CountID3v1Field(qdfYear, QStringLiteral("1999"), false), 2);
    EXPECT_EQ(m_list.Item(1).TagID3v1().GetYear(), 2001u);

    // Without a selection callback, any change limited to the selected files has to throw.
    m_list.OnTaggedFileSelect = nullptr;
    try {
        // The message names CountID3v1Field: SetID3v1Field reaches the selection check through it.
        m_list.SetID3v1Field(qdfYear, QStringLiteral("1"), true);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral(
                "TTaggedFileList.CountID3v1Field: Cannot count in selected files if not feedback is specified!"));
    }
    try {
        // A first selected index below 0 is refused before anything is read.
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
    // Only frames equal in every file are returned: TPE1 and TPUB are, while TALB differs (One
    // against Two).
    m_list.GetID3v2Fields(qdcID3v2Strings, values, 0, false);
    EXPECT_EQ(values, (QStringList {"TPE1=Band", "TPUB=Label"}));
    // Asking for the qdcID3v1 class gives an empty list, and the earlier contents of values are
    // replaced, not added to.
    m_list.GetID3v2Fields(qdcID3v1, values, 0, false);
    EXPECT_TRUE(values.isEmpty());
}

// User frames are matched by their whole description, "=" included.
TEST_F(TaggedFileListTest, CommonID3v2UserFrames)
{
    // A user frame whose description, "key=part", contains "=", with its value after a NUL.
    const QByteArray shared("key=part\0value", 14);
    // The first file also has a frame whose split falls the other way: description "key", value
    // "part=value".
    make(QStringLiteral("1.mp3"),
        id3v23Tag({{"TXXX", shared}, {"TXXX", QByteArray("key\0part=value", 14)},
            {"WXXX", QByteArray("\0lnk=1\0http://a.example/", 25)}})
            + mpegFrames());
    // The second file shares only the whole "key=part" frame; "KEY" differs from "key" in case and
    // in value.
    make(QStringLiteral("2.mp3"),
        id3v23Tag({{"TXXX", QByteArray("KEY\0other", 10)}, {"TXXX", shared},
            {"WXXX", QByteArray("\0lnk=1\0http://a.example/", 25)}})
            + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    ID3v2UserFrameList values;
    m_list.GetID3v2Fields(qdcID3v2UserStrings, values, 0, false);
    // Only the frame with the same whole description and value in both files is common.
    EXPECT_EQ(values, (ID3v2UserFrameList {{"key=part", "value"}}));
    m_list.GetID3v2Fields(qdcID3v2UserURLs, values, 0, false);
    // The identical WXXX frames give one common user URL.
    EXPECT_EQ(values, (ID3v2UserFrameList {{"lnk=1", "http://a.example/"}}));
    m_list.GetID3v2Fields(qdcID3v2Strings, values, 0, false);
    // With only user frames present, the plain string class finds nothing in common.
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(TaggedFileListTest, SettingsRoundTripThroughTheRegistry)
{
    const QString key = QStringLiteral("Software\\OrlentaTest\\OpenAutomation");
    m_list.AutoAddMissingTag = false;
    m_list.AutoAddTrackLength = true;
    m_list.AutoAddPublishers = false;
    // The three settings are written under the test key of the current user.
    ASSERT_TRUE(m_list.SaveAutoCorrectSettingsToRegistry(HKEY_CURRENT_USER, key));

    {
        TRegistry registry(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey(key, false));
        // Writes the text "0" over a stored setting; the load must ignore a value of the wrong
        // kind.
        ASSERT_TRUE(registry.WriteString(QStringLiteral("AutoCorrectURLs"), QStringLiteral("0"))); // text: ignored
    }
    // A list with databases of its own, so only the registry links it to the first list.
    QTemporaryDir other;
    TTaggedFileList loaded(other.path());
    ASSERT_TRUE(loaded.LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(loaded.AutoAddMissingTag);
    EXPECT_TRUE(loaded.AutoAddTrackLength);
    EXPECT_FALSE(loaded.AutoAddPublishers);
    // The text value was ignored, so the fresh list keeps AutoCorrectURLs true.
    EXPECT_TRUE(loaded.AutoCorrectURLs);
    // A key that does not exist makes the load report failure.
    EXPECT_FALSE(loaded.LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing")));
}

TEST_F(TaggedFileListTest, DatabasesAreSeededOnlyWhenMissing)
{
    // The constructor wrote both seed databases into the empty folder.
    EXPECT_TRUE(QFile::exists(m_databases.filePath(QStringLiteral("URLs.txt"))));
    EXPECT_TRUE(QFile::exists(m_databases.filePath(QStringLiteral("Genres.txt"))));
    // The seeded URL list has 13 entries and the genre list 5.
    EXPECT_EQ(m_list.AutoAddArtistURLList().Count(), 13);
    EXPECT_EQ(m_list.AutoCorrectArtistGenreList().Count(), 5);
    // The seeds were read back without error.
    EXPECT_TRUE(m_list.UnreadableDatabaseFiles().isEmpty());
}

// A database file that exists but cannot be read is shown to the user, and stays as it is even
// when the user then agrees to store new artist data; the other database works as usual.
TEST_F(TaggedFileListTest, UnreadableDatabaseIsShownAndNeverSavedOver)
{
    // An artist the seeds do not hold, with both a URL and a genre, so both databases are asked to
    // store something.
    make(QStringLiteral("new.mp3"),
        id3v23Tag({{"TPE1", "Newcomer"}, {"WOAR", "http://newcomer.example/"}, {"TCON", "Jazz"}}) + mpegFrames());
    const QByteArray garbage("\xFF\xFE\x00", 3); // a byte-order mark and half a character
    // Each pass damages one database and leaves the other to be seeded as usual.
    for (const QString &damaged : {QStringLiteral("URLs.txt"), QStringLiteral("Genres.txt")}) {
        QTemporaryDir databases;
        const QString damagedFile = databases.filePath(damaged);
        TestSupport::writeFile(damagedFile, garbage);
        QStringList shown;
        MessageHooks::TScopedHooks hooks(
            {[&](MessageHooks::TMessageKind, const QString &text) { shown << text; }, nullptr, nullptr});

        // A new list on the damaged folder reads, and on the damaged file fails, in its
        // constructor.
        TTaggedFileList list(databases.path());
        EXPECT_EQ(list.UnreadableDatabaseFiles(), QStringList {damagedFile});
        // Exactly one message names the damaged file.
        ASSERT_EQ(shown.size(), 1) << damaged.toStdString();
        EXPECT_TRUE(shown.first().contains(damagedFile)) << shown.first().toStdString();
        // Every question is answered yes, so the load adds the newcomer to both databases in
        // memory.
        auto store = [](const QString &, const QString &, const QString &, bool &answer) { answer = true; };
        list.OnUnknownArtistURLDetected = store;
        list.OnUnknownArtistGenreDetected = store;
        list.LoadFromPath(m_dir.path());
        // Both saves run; the damaged one must leave its file alone.
        list.SaveArtistURLList();
        list.SaveArtistGenreList();

        // The damaged file still holds exactly its bytes.
        EXPECT_EQ(TestSupport::readFile(damagedFile), garbage) << damaged.toStdString();
        TArtistLinkDatabase links;
        TArtistGenreDatabase genres;
        // The undamaged database was saved with the newcomer, as a fresh read of its file shows.
        if (damaged == u"URLs.txt") {
            genres.LoadFromFile(databases.filePath(QStringLiteral("Genres.txt")));
            EXPECT_TRUE(genres.FindArtist(QStringLiteral("Newcomer")));
        } else {
            links.LoadFromFile(databases.filePath(QStringLiteral("URLs.txt")));
            EXPECT_TRUE(links.FindFileLine(QStringLiteral("Newcomer=:WOAR:http://newcomer.example/")));
        }
    }
}

// A database that cannot be written is shown to the user at every save, by its name.
TEST_F(TaggedFileListTest, UnwritableDatabaseIsShownAtEachSave)
{
    QTemporaryDir root;
    // A regular file, so no folder can be made below it.
    TestSupport::writeFile(root.filePath(QStringLiteral("file")), "x");
    QStringList shown;
    // Every message kind is collected, to count one message per failure.
    MessageHooks::TScopedHooks hooks(
        {[&](MessageHooks::TMessageKind, const QString &text) { shown << text; }, nullptr, nullptr});

    // No folder can be made below a file, so the seeded databases cannot be saved.
    TTaggedFileList list(root.filePath(QStringLiteral("file/Databases")));
    // The constructor shows two messages, the link database first and then the genre database.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The artist link database cannot be saved.")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("The artist genre database cannot be saved.")))
        << shown[1].toStdString();
    // A later save shows its failure again: one more message.
    list.SaveArtistGenreList();
    EXPECT_EQ(shown.size(), 3);
}

// Descending compares the other way round: files of equal keys keep the order they had, as in
// an ascending sort, instead of being turned round with the rest.
TEST_F(TaggedFileListTest, DescendingSortsKeepTiesInOrder)
{
    const char *titles[] = {"X", "Y", "X", "Y"};
    // Files a to d get the titles X, Y, X, Y as ID3v1 records.
    for (int i = 0; i < 4; ++i)
        make(QStringLiteral("%1.mp3").arg(QChar(u'a' + i)), mpegFrames() + id3v1Record(titles[i], "", "", 1));
    m_list.LoadFromPath(m_dir.path());
    // The name sort first sets a known order, a, b, c, d, among equal titles.
    m_list.SortFilenameOnly();
    // The spy is made after that first sort, so only the three sorts below are counted.
    QSignalSpy reordered(m_list.Events(), &TTaggedFileListEvents::FilesReordered);

    // Y comes before X; within each title, the earlier name order remains: b before d, then a
    // before c.
    m_list.SortPreferredTitle(Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList {"b.mp3", "d.mp3", "a.mp3", "c.mp3"}));
    // Ascending gives the same ties in the same order, a before c and b before d.
    m_list.SortPreferredTitle(Qt::AscendingOrder);
    EXPECT_EQ(names(), (QStringList {"a.mp3", "c.mp3", "b.mp3", "d.mp3"}));
    // With all keys distinct, descending is a full reversal.
    m_list.SortFilenameOnly(Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList {"d.mp3", "c.mp3", "b.mp3", "a.mp3"}));
    // Each of the three sorts sends FilesReordered once.
    EXPECT_EQ(reordered.size(), 3);
}

} // namespace

namespace {

// Collects a pointer to every entry in list order, for the PatternOperations calls that take a
// chosen set of files.
QList<TTaggedFile *> allFiles(TTaggedFileList &list)
{
    QList<TTaggedFile *> files;
    for (int i = 0; i < list.Count(); ++i)
        files << &list.Item(i);
    return files;
}

} // namespace

TEST_F(TaggedFileListTest, RenamePlanSkipsTrimsAndChangesNothing)
{
    using PatternOperations::TRenameOutcome;
    // 300 ASCII bytes, more than a name may hold, so the rename must shorten it.
    const QByteArray longTitle(300, 'x');
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Keep"}}) + mpegFrames()); // already named so below
    make(QStringLiteral("Keep.mp3"), id3v23Tag({{"TIT2", "Keep"}}) + mpegFrames());
    // No ID3v2 tag, so this file has no title to take a name from.
    make(QStringLiteral("c.mp3"), mpegFrames()); // no ID3v2 tag
    // A title of spaces only, which leaves nothing to name the file after.
    make(QStringLiteral("d.mp3"), id3v23Tag({{"TIT2", "  "}}) + mpegFrames());
    // Two files with the same long title, so shortening and clash numbering meet.
    make(QStringLiteral("e.mp3"), id3v23Tag({{"TIT2", longTitle}}) + mpegFrames());
    make(QStringLiteral("f.mp3"), id3v23Tag({{"TIT2", longTitle}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    // The list's order here is also the plan's order below.
    ASSERT_EQ(names(), (QStringList {"a.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3", "Keep.mp3"}));

    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2);
    // The plan has one entry for each file given, refused ones included.
    ASSERT_EQ(plan.size(), 6u);
    // a.mp3 meets Keep.mp3, which keeps its own name as it would have it anyway.
    EXPECT_EQ(plan[0].outcome, TRenameOutcome::Renamed);
    EXPECT_EQ(QFileInfo(plan[0].newName).fileName(), QStringLiteral("Keep (2).mp3"));
    // c.mp3 has no ID3v2 tag, so its outcome is NoTag.
    EXPECT_EQ(plan[1].outcome, TRenameOutcome::NoTag);
    // The all-space title gives EmptyName.
    EXPECT_EQ(plan[2].outcome, TRenameOutcome::EmptyName);
    // Two titles cut to the same 255 bytes: the second keeps its number and extension whole.
    const QString first = QFileInfo(plan[3].newName).fileName();
    const QString second = QFileInfo(plan[4].newName).fileName();
    // The plan marks the entry that had to be cut.
    EXPECT_TRUE(plan[3].trimmed);
    EXPECT_EQ(first.toUtf8().size(), 255);
    // 251 "x" plus ".mp3" makes 255 bytes.
    EXPECT_EQ(first, QString(251, u'x') + QStringLiteral(".mp3"));
    // " (2).mp3" takes 8 bytes, which leaves 247 "x" in the same 255.
    EXPECT_EQ(second, QString(247, u'x') + QStringLiteral(" (2).mp3"));
    // Keep.mp3 already has the name it asks for, so its outcome is Unchanged.
    EXPECT_EQ(plan[5].outcome, TRenameOutcome::Unchanged);
    // A plan is only a plan.
    EXPECT_EQ(names(), (QStringList {"a.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3", "Keep.mp3"}));

    // Only a.mp3, e.mp3 and f.mp3 have a new name to apply: 3 renames.
    EXPECT_EQ(PatternOperations::ApplyRenames(plan), 3);
    // The renames reach the disk only with this save.
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Keep (2).mp3"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(second)));
}

TEST_F(TaggedFileListTest, RenamePlanMovesBelowAnAbsoluteFolderOnly)
{
    using PatternOperations::TRenameOutcome;
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TPE1", ".."}, {"TALB", "."}, {"TIT2", "Song"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TIT2", "Song"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    const QString pattern = QStringLiteral("<A>\\<B>\\<T>");

    // A folder pattern needs an absolute target: "out" and "./out" are refused as BadTarget.
    for (const QString &relative : {QStringLiteral("out"), QStringLiteral("./out")}) {
        const auto plan = PatternOperations::PlanRenames(
            m_list, allFiles(m_list), pattern, relative, PatternOperations::TagChoice::ID3v2);
        EXPECT_EQ(plan[0].outcome, TRenameOutcome::BadTarget) << relative.toStdString();
    }
    // An absolute target folder is accepted.
    QTemporaryDir target;
    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), pattern, target.path(), PatternOperations::TagChoice::ID3v2);
    // An artist of ".." becomes "__" and an album of "." becomes "_", so neither can climb out of
    // the target.
    EXPECT_EQ(plan[0].newName, target.path() + QStringLiteral("/__/_/Song.mp3"));
    // An empty album would leave an empty folder name.
    EXPECT_EQ(plan[1].outcome, TRenameOutcome::EmptyName);

    // Without a folder in the pattern the folder field does not count.
    const auto inPlace = PatternOperations::PlanRenames(m_list, allFiles(m_list), QStringLiteral("<T>"),
        QStringLiteral("relative"), PatternOperations::TagChoice::ID3v2);
    // The relative folder, which was refused above, is no reason to refuse a pattern without
    // folders; files are renamed where they are.
    EXPECT_EQ(inPlace[0].newName, m_dir.filePath(QStringLiteral("Song.mp3")));
    // Both titles are "Song", so the second one gets " (2)".
    EXPECT_EQ(inPlace[1].newName, m_dir.filePath(QStringLiteral("Song (2).mp3")));
}

TEST_F(TaggedFileListTest, RenamePlanOfSomeFilesMeetsTheNamesOfAll)
{
    // Song.mp3 holds the name that x.mp3's title asks for.
    make(QStringLiteral("Song.mp3"), id3v23Tag({{"TIT2", "Other"}}) + mpegFrames());
    make(QStringLiteral("x.mp3"), id3v23Tag({{"TIT2", "Song"}}) + mpegFrames());
    make(QStringLiteral("y.mp3"), id3v23Tag({{"TIT2", "Taken"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    // Taken.mp3 does not exist yet, so the load cannot list it.
    ASSERT_EQ(names(), (QStringList {"Song.mp3", "x.mp3", "y.mp3"}));
    // Created after the load, so the list does not know this file, yet it is on disk.
    const QString unlisted = make(QStringLiteral("Taken.mp3"));
    // Song.mp3, not in the plan, is to be renamed: the save moves it before x.mp3 takes its name.
    m_list.Item(0).SetFilenameOnly(QStringLiteral("Moved.mp3"));
    // Only x.mp3 and y.mp3 are planned; the other names of the list still count.
    const auto plan = PatternOperations::PlanRenames(m_list, {&m_list.Item(1), &m_list.Item(2)}, QStringLiteral("<T>"),
        QString(), PatternOperations::TagChoice::ID3v2);
    ASSERT_EQ(plan.size(), 2u);
    // x.mp3 may take Song.mp3, since that file's pending rename frees the name.
    EXPECT_EQ(QFileInfo(plan[0].newName).fileName(), QStringLiteral("Song.mp3"));
    EXPECT_EQ(QFileInfo(plan[1].newName).fileName(), QStringLiteral("Taken (2).mp3")) << "a file no one lists";
    const auto toMoved = PatternOperations::PlanRenames(
        m_list, {&m_list.Item(1)}, QStringLiteral("Moved"), QString(), PatternOperations::TagChoice::ID3v2);
    // Moved.mp3 is not on disk yet, but a listed file is due to take it, so the plan numbers the
    // name.
    EXPECT_EQ(QFileInfo(toMoved[0].newName).fileName(), QStringLiteral("Moved (2).mp3"));

    // Song.mp3 has to move away before x.mp3 can take its name; the save orders the renames
    // accordingly.
    PatternOperations::ApplyRenames(plan);
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    // Four files: the renamed pair, the moved file and the untouched unlisted one.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
        (QStringList {"Moved.mp3", "Song.mp3", "Taken (2).mp3", "Taken.mp3"}));
    // The unlisted file still holds exactly what was written into it.
    EXPECT_EQ(TestSupport::readFile(unlisted), mpegFrames());
}

namespace {

// Each file's title as mutagen reads it, by file name; empty when mutagen is not installed.
QMap<QString, QString> titlesByMutagen(const QStringList &files)
{
    // Stays empty when mutagen is missing; callers take an empty map to mean that mutagen is not
    // there.
    QMap<QString, QString> titles;
    const MutagenOracle::Dump dump = MutagenOracle::Run(files);
    if (!dump.available)
        return titles;
    EXPECT_EQ(dump.entries.size(), files.size()) << dump.errors.toStdString();
    for (const QJsonObject &entry : dump.entries) {
        const QString name = QFileInfo(entry[u"file"].toString()).fileName();
        // A file without a TIT2 frame is still entered, with an empty title.
        titles.insert(name, QString());
        for (const QJsonValue &frame : entry[u"id3"][u"text"].toArray())
            if (frame[0].toString() == u"TIT2")
                titles[name] = frame[1].toString();
    }
    return titles;
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so any leftover temporary name would show up.
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

} // namespace

// Names that files of the plan leave are free for the others: a chain, a swap and a ring of
// three are planned without numbers, and the save orders the renames so that none is refused.
TEST_F(TaggedFileListTest, RenameChainsAndSwapsKeepEveryFile)
{
    // Worked, by index: a goes to b and b to c (a chain), x and y swap, and p, q, r go round a
    // ring of three.
    const QStringList titles {"b", "c", "y", "x", "q", "r", "p"};
    // File i starts under start[i] and is titled titles[i], so the pattern <T> asks for titles[i].
    const QStringList start {"a", "b", "x", "y", "p", "q", "r"};
    // A "%" in the folder's name stays as it is in the temporary name of a swap.
    const QString folder = m_dir.filePath(QStringLiteral("100%2 sure"));
    for (int i = 0; i < start.size(); ++i)
        make(QStringLiteral("100%2 sure/") + start[i] + QStringLiteral(".mp3"),
            id3v23Tag({{"TIT2", titles[i].toUtf8()}}) + mpegFrames());
    // Only the folder with the "%" in its name is loaded.
    m_list.LoadFromPath(folder);
    ASSERT_EQ(m_list.Count(), 7);

    // Every listed file is planned together, so the names each file leaves are free for the
    // others.
    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2);
    QStringList planned;
    // Each entry is shown as old name>new name, to see the whole plan at once.
    for (const auto &item : plan)
        planned << QFileInfo(item.oldName).fileName() + u'>' + QFileInfo(item.newName).fileName();
    // None of the names is numbered: each one is free once its owner moves.
    EXPECT_EQ(planned,
        (QStringList {
            "a.mp3>b.mp3", "b.mp3>c.mp3", "p.mp3>q.mp3", "q.mp3>r.mp3", "r.mp3>p.mp3", "x.mp3>y.mp3", "y.mp3>x.mp3"}));
    // All seven renames apply.
    EXPECT_EQ(PatternOperations::ApplyRenames(plan), 7);
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    // The same seven names after the save, and no temporary file left over.
    EXPECT_EQ(filesIn(folder), (QStringList {"b.mp3", "c.mp3", "p.mp3", "q.mp3", "r.mp3", "x.mp3", "y.mp3"}));
    // After the save, each entry's name on disk equals its listed name, so nothing is still
    // pending.
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_EQ(m_list.Item(i).DiskFilename(), m_list.Item(i).Filename());

    QStringList paths;
    for (const QString &name : filesIn(folder))
        paths << folder + u'/' + name;
    // An outside reader checks which contents ended up under which name.
    const QMap<QString, QString> read = titlesByMutagen(paths);
    if (read.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed: no check with mutagen";
    // Each file's name is its title plus ".mp3", so every file's contents moved together with its
    // name.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        EXPECT_EQ(it.key(), it.value() + QStringLiteral(".mp3")) << "each file got the name its title gives";
}

// A rename that fails in the middle of a chain or a swap leaves the others where they were: no
// file is replaced, the temporary name of a swap goes again, and each file keeps its pending
// name for the next save.
TEST_F(TaggedFileListTest, RenameChainOrSwapFailingHalfWayLosesNothing)
{
    // a goes to b and b to c, a chain; x and y swap.
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "b"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "c"}}) + mpegFrames());
    make(QStringLiteral("x.mp3"), id3v23Tag({{"TIT2", "y"}}) + mpegFrames());
    make(QStringLiteral("y.mp3"), id3v23Tag({{"TIT2", "x"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    ASSERT_EQ(names(), (QStringList {"a.mp3", "b.mp3", "x.mp3", "y.mp3"}));
    // The plan is applied to the entries; the disk changes only at the save.
    PatternOperations::ApplyRenames(PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2));
    // Someone else takes c.mp3 after the plan; y.mp3 turns out to be reached through a link.
    make(QStringLiteral("c.mp3"), "someone else's");
    // Marking y.mp3 as reached through a link makes its rename refused, which stops the swap
    // halfway.
    m_list.Item(3).SetReachedThroughLink(true);

    // The save meets both obstacles: c.mp3 taken, and y.mp3 refused.
    m_list.SaveChanges();
    // No file was moved or replaced, and no temporary name is left over.
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList {"a.mp3", "b.mp3", "c.mp3", "x.mp3", "y.mp3"}));
    // The stranger's c.mp3 was not overwritten.
    EXPECT_EQ(TestSupport::readFile(m_dir.filePath(QStringLiteral("c.mp3"))), "someone else's");
    for (int i = 0; i < m_list.Count(); ++i) {
        const TTaggedFile &file = m_list.Item(i);
        // Each of the four keeps an error and stays changed for the next save, including the files
        // that never got their turn.
        EXPECT_TRUE(file.TarOrFileError()) << i;
        EXPECT_TRUE(file.FileChanged()) << i;
        // Each entry is still on disk under its old name.
        EXPECT_EQ(QFileInfo(file.DiskFilename()).fileName(), QStringList({"a.mp3", "b.mp3", "x.mp3", "y.mp3"})[i]);
    }
    const QMap<QString, QString> read
        = titlesByMutagen({m_dir.filePath(QStringLiteral("a.mp3")), m_dir.filePath(QStringLiteral("b.mp3")),
            m_dir.filePath(QStringLiteral("x.mp3")), m_dir.filePath(QStringLiteral("y.mp3"))});
    // When mutagen is there, the contents are still under their old names.
    if (!read.isEmpty()) {
        EXPECT_EQ(read, (QMap<QString, QString> {{"a.mp3", "b"}, {"b.mp3", "c"}, {"x.mp3", "y"}, {"y.mp3", "x"}}));
    }

    // Once c.mp3 is gone the chain goes through.
    QFile::remove(m_dir.filePath(QStringLiteral("c.mp3")));
    // Clearing the mark lets the swap go through on the next save.
    m_list.Item(3).SetReachedThroughLink(false);
    m_list.SaveChanges();
    // Chain and swap both complete: a.mp3 is now b.mp3 and b.mp3 is now c.mp3.
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList {"b.mp3", "c.mp3", "x.mp3", "y.mp3"}));
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
}

// The folders of a move come from the pattern's boundaries only, and stay below the target
// folder also where a folder on the way is a symbolic link.
TEST_F(TaggedFileListTest, RenamePlanKeepsMovesBelowTheTargetFolder)
{
    using PatternOperations::TRenameOutcome;
    // A folder outside the target, which must stay empty.
    QTemporaryDir outside;
    QTemporaryDir target;
    QDir(target.path()).mkdir(QStringLiteral("Real"));
    // Away leads out of the target.
    ASSERT_TRUE(QFile::link(outside.path(), target.filePath(QStringLiteral("Away"))));
    // Inside leads to Real, within the target.
    ASSERT_TRUE(QFile::link(target.filePath(QStringLiteral("Real")), target.filePath(QStringLiteral("Inside"))));
    // Dangling leads to a name that does not exist.
    ASSERT_TRUE(QFile::link(target.filePath(QStringLiteral("gone")), target.filePath(QStringLiteral("Dangling"))));
    // For each artist and album: the expected outcome and, when renamed, the path below the
    // target.
    const struct
    {
        const char *artist;
        const char *album;
        TRenameOutcome outcome;
        const char *newName; // below the target
    } cases[] = {
        {"AC\\DC", "x\\..\\y", TRenameOutcome::Renamed, "AC-DC/x-..-y/Song.mp3"},
        {"a/../..", "..", TRenameOutcome::Renamed, "a-..-../__/Song.mp3"},
        {"???", "Live", TRenameOutcome::EmptyName, ""}, // nothing is left once cleaned
        {"Away", "Live", TRenameOutcome::LeavesTarget, ""},
        {"Dangling", "Live", TRenameOutcome::LeavesTarget, ""},
        {"Inside", "Live", TRenameOutcome::Renamed, "Inside/Live/Song.mp3"},
    };
    // File i is named i.mp3 and holds case i, so plan[i] belongs to cases[i].
    for (size_t i = 0; i < std::size(cases); ++i)
        make(QStringLiteral("%1.mp3").arg(i),
            id3v23Tag({{"TPE1", cases[i].artist}, {"TALB", cases[i].album}, {"TIT2", "Song"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());

    // Both separators of the pattern start a folder; "/" or "\" inside a tag value does not.
    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<A>/<B>\\<T>"), target.path(), PatternOperations::TagChoice::ID3v2);
    ASSERT_EQ(plan.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The artist is printed with any failure to show the case.
        EXPECT_EQ(plan[i].outcome, cases[i].outcome) << cases[i].artist;
        // A refused case must have an empty new name.
        const QString expected = *cases[i].newName ? target.filePath(QString::fromUtf8(cases[i].newName)) : QString();
        EXPECT_EQ(plan[i].newName, expected) << cases[i].artist;
    }
    // Refused entries are applied as well; they must change nothing.
    PatternOperations::ApplyRenames(plan);
    m_list.SaveChanges();
    // Nothing got through the Away link.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // The Inside link led into the target, so the file was written through it into Real.
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("Real/Live/Song.mp3"))));
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("AC-DC/x-..-y/Song.mp3"))));
}

// Names and folders are cut to 255 bytes of UTF-8 between whole characters, and the file
// system takes them.
TEST_F(TaggedFileListTest, RenamePlanCutsPartsToBytesBetweenCharacters)
{
    const QString e(300, QChar(0xe9)); // 2 bytes each
    QString faces;
    for (int i = 0; i < 100; ++i)
        faces += QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes each, a surrogate pair
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "a"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "b"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    // Both files get a 600-byte artist; the titles are 400 bytes of faces and 600 bytes of é.
    for (int i = 0; i < 2; ++i) {
        m_list.Item(i).TagID3v2().SetArtist(e);
        m_list.Item(i).TagID3v2().SetTitle(i == 0 ? faces : e);
    }
    // An absolute target, so the artist folder is allowed.
    QTemporaryDir target;

    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<A>\\<T>"), target.path(), PatternOperations::TagChoice::ID3v2);
    ASSERT_EQ(plan.size(), 2u);
    // 127 é make 254 bytes; 128 would make 256, more than 255.
    const QString folder = target.path() + u'/' + e.left(127) + u'/';
    // 62 faces make 248 bytes plus 4 for ".mp3", 252 in all; 63 would make 256. Each face is two
    // UTF-16 units, so the cut keeps whole pairs.
    EXPECT_EQ(plan[0].newName, folder + faces.left(2 * 62) + QStringLiteral(".mp3"));
    // 125 é make 250 bytes plus 4, 254 in all; 126 would make 256.
    EXPECT_EQ(plan[1].newName, folder + e.left(125) + QStringLiteral(".mp3"));
    // Both names had to be cut.
    EXPECT_TRUE(plan[0].trimmed && plan[1].trimmed);
    PatternOperations::ApplyRenames(plan);
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i) {
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
        // The cut names and folders were accepted by the file system.
        EXPECT_TRUE(QFile::exists(plan[size_t(i)].newName));
    }
}

// What is on disk under a candidate name: a link counts even when it leads nowhere; the file
// itself under another spelling (here another hard link of it) does not.
TEST_F(TaggedFileListTest, RenamePlanLooksAtWhatIsOnDisk)
{
    const QString a = make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "A"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "Link"}}) + mpegFrames());
    m_list.LoadFromPath(m_dir.path());
    // Made after the load: A.mp3 becomes a second name of a.mp3's file.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(m_dir.filePath(QStringLiteral("A.mp3")))), 0);
    // A link to a name that does not exist, so Link.mp3 is occupied on disk by a link that leads
    // nowhere.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), m_dir.filePath(QStringLiteral("Link.mp3"))));

    const auto plan = PatternOperations::PlanRenames(
        m_list, allFiles(m_list), QStringLiteral("<T>"), QString(), PatternOperations::TagChoice::ID3v2);
    // A.mp3 is the same file under another name, so it does not count as a clash.
    EXPECT_EQ(QFileInfo(plan[0].newName).fileName(), QStringLiteral("A.mp3"));
    // The dangling link occupies Link.mp3, so the name is numbered.
    EXPECT_EQ(QFileInfo(plan[1].newName).fileName(), QStringLiteral("Link (2).mp3"));
    PatternOperations::ApplyRenames(plan);
    m_list.SaveChanges();
    for (int i = 0; i < m_list.Count(); ++i)
        EXPECT_FALSE(m_list.Item(i).TarOrFileError()) << m_list.Item(i).LastError().toStdString();
    // a.mp3 no longer appears: the file remains under A.mp3 only, and the dangling link is still
    // there.
    EXPECT_EQ(filesIn(m_dir.path()), (QStringList {"A.mp3", "Link (2).mp3", "Link.mp3"}));
}

TEST_F(TaggedFileListTest, FillPlanReadsValuesForTheTagsOfEachFormat)
{
    // The name matches the tags already, so nothing should change.
    make(QStringLiteral("Alpha - 05 - Song.mp3"),
        id3v23Tag({{"TPE1", "Alpha"}, {"TIT2", "Song"}, {"TRCK", "5"}}) + mpegFrames()
            + id3v1Record("Song", "Alpha", "", 5));
    // A FLAC file whose title differs from the one its name gives.
    make(QStringLiteral("Beta - 02 - Tune.flac"), flacFile({"TITLE=Old"}));
    // A WAV file, for which none of the chosen formats apply.
    make(QStringLiteral("Gamma - 01 - Wave.wav"), waveFile("Wave"));
    m_list.LoadFromPath(m_dir.path());
    const QString pattern = QStringLiteral("<A> - <K> - <T>");

    // The three flags choose, as the plan reports them, ID3v1, ID3v2 and Vorbis comments; here the
    // first two.
    const auto plan = PatternOperations::PlanFillFromNames(allFiles(m_list), pattern, true, true, false);
    ASSERT_EQ(plan.size(), 3u);
    const QList<std::pair<QString, QString>> alpha {{"A", "Alpha"}, {"K", "05"}, {"T", "Song"}};
    // Values are kept as text in pattern order: the track stays "05".
    EXPECT_EQ(plan[0].values, alpha);
    EXPECT_TRUE(plan[0].id3v1 && plan[0].id3v2 && !plan[0].vorbis);
    EXPECT_FALSE(plan[0].changes); // the tags hold these values already
    EXPECT_FALSE(plan[1].id3v1 || plan[1].id3v2 || plan[1].vorbis); // FLAC without Vorbis chosen
    // The WAV file gets none of the chosen tags.
    EXPECT_FALSE(plan[2].id3v1 || plan[2].id3v2 || plan[2].vorbis);

    // With Vorbis chosen, the FLAC file is planned to change.
    const auto withVorbis = PatternOperations::PlanFillFromNames(allFiles(m_list), pattern, false, true, true);
    EXPECT_TRUE(withVorbis[1].vorbis);
    EXPECT_TRUE(withVorbis[1].changes);
    // Planning alone changes no tag.
    EXPECT_FALSE(m_list.Item(1).TagVorbis().Changed());

    // The fill applies the same choice as the plan above.
    PatternOperations::FillTagsFromNames(allFiles(m_list), pattern, false, true, true);
    EXPECT_EQ(m_list.Item(1).TagVorbis().GetTitle(), QStringLiteral("Tune"));
    // The track text "02" becomes the number 2.
    EXPECT_EQ(m_list.Item(1).TagVorbis().GetTrackNo(), 2u);
    // The FLAC file got no ID3v2 tag, only its comments.
    EXPECT_FALSE(m_list.Item(1).TagID3v2().TagExists());
    // The WAV title is unchanged.
    EXPECT_EQ(m_list.Item(2).TagWave().GetTitle(), QStringLiteral("Wave"));
}

namespace {

// A file leaves the list and its name index; a load of the folder lists it again, once.
TEST_F(TaggedFileListTest, DeleteRemovesOneFile)
{
    make(QStringLiteral("a.mp3"));
    make(QStringLiteral("b.mp3"));
    make(QStringLiteral("c.mp3"));
    m_list.LoadFromPath(m_dir.path());
    // The name index points at the entry itself.
    ASSERT_EQ(m_list.FindFilenameOnly(QStringLiteral("c.mp3")), &m_list.Item(2));
    QSignalSpy cleared(m_list.Events(), &TTaggedFileListEvents::FilesCleared);
    // Both spies are made before the delete, so only its own signals are counted.
    QSignalSpy added(m_list.Events(), &TTaggedFileListEvents::FilesAdded);
    // The token lets the test see whether the entry still lives.
    const auto lifetime = m_list.Item(1).LifetimeToken();
    m_list.Delete(1);
    // The deleted entry has been destroyed.
    EXPECT_TRUE(lifetime.expired());
    EXPECT_EQ(names(), (QStringList {"a.mp3", "c.mp3"}));
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("b.mp3")), nullptr);
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("c.mp3")), &m_list.Item(1));
    // A delete clears the list's view once and adds the remaining entries back once.
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(added.count(), 1);
    // The added signal carries 0 and 1, the two entries left.
    EXPECT_EQ(added.at(0), (QVariantList {0, 1}));
    // Indexes past the end or below 0 throw.
    EXPECT_THROW(m_list.Delete(2), Exception);
    EXPECT_THROW(m_list.Delete(-1), Exception);
    // Only the missing b.mp3 is added back, at the end; a.mp3 and c.mp3 are not listed twice.
    m_list.AddFromFilemask(m_dir.filePath(QStringLiteral("*.mp3")));
    EXPECT_EQ(names(), (QStringList {"a.mp3", "c.mp3", "b.mp3"}));
}

// A list without databases reads, seeds and saves none, wherever TagCompleteInfoPath points.
TEST(TaggedFileListWithoutDatabases, TouchesNoDatabaseFile)
{
    QTemporaryDir folder;
    // TWithoutDatabases builds a list that has no database folder.
    TTaggedFileList list {TTaggedFileList::TWithoutDatabases {}};
    EXPECT_EQ(list.TagCompleteInfoPath(), QString());
    EXPECT_EQ(list.AutoAddArtistURLList().Count(), 0);
    EXPECT_EQ(list.AutoCorrectArtistGenreList().Count(), 0);
    // An artist exists in memory, so a save would have something to write.
    list.AutoCorrectArtistGenreList().AddArtist(QStringLiteral("A"), QStringLiteral("Pop"));
    // The path is set after construction, to a folder that can be written to.
    list.SetTagCompleteInfoPath(folder.path() + u'/');
    // Both saves refuse.
    EXPECT_FALSE(list.SaveArtistGenreList());
    EXPECT_FALSE(list.SaveArtistURLList());
    // Nothing was written into the folder.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
