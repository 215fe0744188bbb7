/*
 * Tests the folder walk, both through FindFiles, which fills a list in one call, and through
 * TFileFinder driven by its setters, Start, Cancel and its signals. The fixture builds a temporary
 * music tree with mixed-case extensions, a hidden file, a folder named like an mp3, a folder name
 * with a semicolon, a FIFO, a broken link and a link looping back to the top. The tests fix the
 * result order, how masks are split and overlapping masks merged, which entries are skipped and
 * reported, and that a threaded run delivers every signal on the owner's thread.
 */
#include "support/FileFinder.h"
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

namespace {

// A music folder with the awkward things a real one can hold.
class FileFinderTest : public ::testing::Test
{
protected:
    // Builds the tree under m; outside is a sibling of m and is reached in the tests only through
    // links.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m = m_dir.filePath(QStringLiteral("m"));
        // sub.mp3 is a folder whose name matches *.mp3, and Live; 1999 holds a semicolon inside a
        // single folder name.
        for (const char *folder : {"m/x/deep", "m/Live; 1999", "m/sub.mp3", "outside"})
            ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QString::fromUtf8(folder))));
        for (const char *file : {"m/b.mp3", "m/A.MP3", "m/c.txt", "m/.hidden.mp3", "m/x/y.mp3", "m/x/z.Mp3",
                 "m/x/deep/d.mp3", "m/Live; 1999/t.mp3", "m/sub.mp3/s.mp3", "outside/o.mp3"})
            TestSupport::writeFile(m_dir.filePath(QString::fromUtf8(file)), "12345");
        // Never listed: a FIFO (opening it would block), a broken link, a loop back to the top.
        ASSERT_EQ(::mkfifo(QFile::encodeName(m + QStringLiteral("/fifo.mp3")).constData(), 0600), 0);
        // gone.mp3 is never created, so this link is broken.
        ASSERT_TRUE(QFile::link(m + QStringLiteral("/gone.mp3"), m + QStringLiteral("/broken.mp3")));
        // x/loop points at m itself, so a walk that followed links without limit would never end.
        ASSERT_TRUE(QFile::link(m, m + QStringLiteral("/x/loop")));
    }

    // The flags are passed in FindFiles' order: files, relative, recursive, full, folders; the
    // list starts empty, so it holds only this search.
    QStringList find(const QString &mask, bool files, bool relative, bool recursive, bool full, bool folders)
    {
        QStringList list;
        FindFiles(mask, list, files, relative, recursive, full, folders);
        return list;
    }

    // Removed with the fixture, which takes the whole tree with it.
    QTemporaryDir m_dir;
    // Root of the music tree inside the temporary folder.
    QString m;
};

TEST_F(FileFinderTest, FindsBreadthFirstSortedAndIgnoringCase)
{
    // All flags on. .hidden.mp3 is listed while fifo.mp3 and broken.mp3 are not, x/loop adds
    // nothing again, and sub.mp3 is the only folder whose name matches the mask.
    const QStringList found = find(m + QStringLiteral("/*.mp3"), true, false, true, true, true);
    const QStringList expected = {
        m + "/.hidden.mp3", m + "/A.MP3", m + "/b.mp3", // the top folder first, sorted ignoring case
        m + "/Live; 1999/t.mp3", m + "/sub.mp3/s.mp3", m + "/x/y.mp3", m + "/x/z.Mp3", // then its subfolders
        m + "/x/deep/d.mp3",
        m + "/sub.mp3", // folders after all files
    };
    EXPECT_EQ(found, expected);
}

TEST_F(FileFinderTest, ReportsNamesRelativeOrBare)
{
    // Relative paths are taken from the mask's folder, so t.mp3 comes back as Live; 1999/t.mp3.
    EXPECT_EQ(find(m + QStringLiteral("/*.mp3"), true, true, true, false, false),
        QStringList({".hidden.mp3", "A.MP3", "b.mp3", "Live; 1999/t.mp3", "sub.mp3/s.mp3", "x/y.mp3", "x/z.Mp3",
            "x/deep/d.mp3"}));
    // Neither relative nor full: the name alone.
    EXPECT_EQ(find(m + QStringLiteral("/x/deep/*.mp3"), true, false, true, false, false), QStringList({"d.mp3"}));
    // Folders are always reported by their bare name when paths are not full.
    EXPECT_EQ(
        find(m + QStringLiteral("/"), false, true, false, false, true), QStringList({"Live; 1999", "sub.mp3", "x"}));
    // The list is appended to, not replaced.
    QStringList list {QStringLiteral("kept")};
    // Non-recursive, so only the top folder's c.txt matches.
    FindFiles(m + QStringLiteral("/*.txt"), list, true, false, false, true, false);
    EXPECT_EQ(list, QStringList({"kept", m + "/c.txt"}));
}

TEST_F(FileFinderTest, AFolderNameWithASemicolonIsOneMask)
{
    // A folder path ending in a slash, non-recursive: only the file directly inside that folder is
    // found.
    EXPECT_EQ(find(m + QStringLiteral("/Live; 1999/"), true, false, false, true, false),
        QStringList({m + "/Live; 1999/t.mp3"}));
    // A missing folder and a pattern nothing matches both give an empty list.
    EXPECT_TRUE(find(m + QStringLiteral("/nothing here/"), true, false, true, true, true).isEmpty());
    EXPECT_TRUE(find(m + QStringLiteral("/*.flac"), true, false, true, true, true).isEmpty());
}

TEST_F(FileFinderTest, SeveralMasksAreScannedInTurn)
{
    // Between two full masks a semicolon does split them.
    const QStringList masks
        = TFileFinder::SplitMasks(m + QStringLiteral("/x/*.mp3;") + m + QStringLiteral("/sub.mp3/"));
    ASSERT_EQ(masks.size(), 2);
    TFileFinder finder;
    finder.SetRecursive(false);
    finder.SetMaskList(masks);
    QStringList scanned, files;
    // The bare folder mask sub.mp3/ is reported as scanned with *.* appended.
    QObject::connect(&finder, &TFileFinder::OnScanFolder, [&](const QString &mask) { scanned << mask; });
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name) { files << name; });
    finder.Start();
    EXPECT_EQ(scanned, QStringList({m + "/x/*.mp3", m + "/sub.mp3/*.*"}));
    EXPECT_EQ(files, QStringList({m + "/x/y.mp3", m + "/x/z.Mp3", m + "/sub.mp3/s.mp3"}));
    // After a finished run no base folder is left set and the queue is drained.
    EXPECT_TRUE(finder.BaseFolder().isEmpty());
    EXPECT_TRUE(finder.Queue().isEmpty());
}

TEST_F(FileFinderTest, EveryMaskFindsItsFilesInFoldersAnotherMaskScanned)
{
    // n.txt lies two levels down, so the top-folder-only pass must miss it.
    TestSupport::writeFile(m + QStringLiteral("/x/deep/n.txt"), "n");
    auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const QStringList mp3 = find(m + QStringLiteral("/*.mp3"), true, false, true, true, false);
    const QStringList txt = find(m + QStringLiteral("/*.txt"), true, false, true, true, false);
    ASSERT_EQ(txt, QStringList({m + "/c.txt", m + "/x/deep/n.txt"}));
    // Both masks share the folder m; each must still find its own files, whether the walk descends
    // or not.
    for (const bool recursive : {true, false}) {
        SCOPED_TRACE(recursive ? "recursive" : "top folder only");
        QStringList both;
        FindFiles(QStringList {m + QStringLiteral("/*.mp3"), m + QStringLiteral("/*.txt")}, both, true, false,
            recursive, true, false);
        const QStringList expected = recursive
            ? mp3 + txt
            : find(m + QStringLiteral("/*.mp3"), true, false, false, true, false) + QStringList {m + "/c.txt"};
        EXPECT_EQ(sorted(both), sorted(expected));
    }
    // The same name mask over a folder already searched adds nothing twice, however it is written
    // (masks match ignoring case, and "*" is "*.*"); the link loop below m still ends.
    // Each pair of masks finds what its third mask alone finds.
    const struct
    {
        QString first, second, alone;
    } sameSearches[] = {
        {QStringLiteral("/*.mp3"), QStringLiteral("/x/*.mp3"), QStringLiteral("/*.mp3")},
        {QStringLiteral("/*.mp3"), QStringLiteral("/*.MP3"), QStringLiteral("/*.mp3")},
        {QStringLiteral("/x/*.Mp3"), QStringLiteral("/*.mP3"), QStringLiteral("/*.mp3")},
        {QStringLiteral("/x/*"), QStringLiteral("/*.*"), QStringLiteral("/*")},
    };
    for (const auto &search : sameSearches) {
        SCOPED_TRACE((search.first + u' ' + search.second).toStdString());
        QStringList overlapping;
        // Same flags as the expected search, so the second mask is the only difference.
        FindFiles(QStringList {m + search.first, m + search.second}, overlapping, true, false, true, true, false);
        const QStringList expected = find(m + search.alone, true, false, true, true, false);
        EXPECT_EQ(sorted(overlapping), sorted(expected));
    }
}

TEST_F(FileFinderTest, NamesThatAreNotUtf8AreReportedAndLeftAlone)
{
    // Latin-1 names as old disks hold them: a file, and a folder whose file is never reached.
    const QByteArray latin = QFile::encodeName(m_dir.filePath(QStringLiteral("latin")));
    // Made through byte paths with mkdir, since these names are not UTF-8; the remover clears the
    // tree by its native name.
    ASSERT_EQ(::mkdir(latin.constData(), 0755), 0);
    const TestSupport::NativeTreeRemover removeLatin {latin};
    ASSERT_EQ(::mkdir((latin + "/d\xE9j\xE0").constData(), 0755), 0);
    // The .txt file matches no mask, so it is neither found nor reported; inside.mp3 lies below a
    // skipped folder and is never reached.
    for (const char *name : {"/ok.mp3", "/caf\xE9.mp3", "/d\xE9j\xE0/inside.mp3", "/caf\xE9.txt"})
        TestSupport::writeNativeFile(latin + name, "x");
    const QString folder = m_dir.filePath(QStringLiteral("latin"));
    QStringList found, skipped;
    // The last argument collects one message per skipped entry, naming it with the bad bytes
    // escaped as ShownFileName shows them.
    FindFiles(folder + QStringLiteral("/*.mp3"), found, true, false, true, true, true, &skipped);
    EXPECT_EQ(found, QStringList({folder + "/ok.mp3"}));
    EXPECT_EQ(skipped,
        QStringList({folder
                + "/caf\\xE9.mp3: the name is not valid UTF-8, so it was left alone; give it a UTF-8 name to "
                  "work on it",
            folder
                + "/d\\xE9j\\xE0: the name is not valid UTF-8, so it was left alone; give it a UTF-8 name to work "
                  "on it"}));
}

// Valid UTF-8 is decoded, including a real U+FFFD and a four-byte sequence; an overlong form or a
// cut-short sequence is escaped byte by byte as \xNN.
TEST(ShownFileNameTest, ShowsUtf8AsTextAndOtherBytesEscaped)
{
    const struct
    {
        QByteArray native;
        QString shown;
    } cases[] = {
        {"plain.mp3", QStringLiteral("plain.mp3")},
        {"caf\xC3\xA9.mp3", QStringLiteral("café.mp3")},
        {"caf\xE9.mp3", QStringLiteral("caf\\xE9.mp3")},
        {"\xEF\xBF\xBD", QString(QChar::ReplacementCharacter)}, // a real U+FFFD is a name like any other
        {"\xC0\xAF", QStringLiteral("\\xC0\\xAF")}, // overlong "/"
        {"end\xE2\x82", QStringLiteral("end\\xE2\\x82")}, // cut short
        {"\xF0\x9F\x8E\xB5", QStringLiteral("🎵")},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(ShownFileName(entry.native), entry.shown) << entry.native.toHex().toStdString();
}

TEST_F(FileFinderTest, AFolderThatCannotBeReadIsReported)
{
    // The walk lists x, and x is gone when its turn comes: the search has a gap, and says so.
    TFileFinder finder;
    finder.SetMasks(m + QStringLiteral("/*.mp3"));
    QStringList files;
    QList<std::tuple<QString, bool, QString>> skipped;
    QObject::connect(&finder, &TFileFinder::OnScanFolder, [&](const QString &mask) {
        // Matches only x's scan, which comes after the top folder's files have been reported.
        if (mask == m + QStringLiteral("/x/*.mp3")) {
            ASSERT_TRUE(QDir().rename(m + QStringLiteral("/x"), m_dir.filePath(QStringLiteral("x-moved"))));
        }
    });
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name) { files << name; });
    // OnSkipped gives the path, whether it is a folder, and a reason carrying the system's error
    // text.
    QObject::connect(&finder, &TFileFinder::OnSkipped, [&](const QString &path, bool isFolder, const QString &reason) {
        skipped.append({path, isFolder, reason});
    });
    finder.Start();
    // Only x itself is reported; its children, deep and loop among them, are never listed, so they
    // are not reported either.
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(std::get<0>(skipped[0]), m + QStringLiteral("/x"));
    EXPECT_TRUE(std::get<1>(skipped[0]));
    EXPECT_EQ(std::get<2>(skipped[0]),
        QStringLiteral("the folder cannot be read (No such file or directory); what it holds is not listed"));
    // Files from m, Live; 1999 and sub.mp3 still arrive; only x's subtree is missing.
    EXPECT_EQ(files,
        QStringList({m + "/.hidden.mp3", m + "/A.MP3", m + "/b.mp3", m + "/Live; 1999/t.mp3", m + "/sub.mp3/s.mp3"}));

    // A requested folder that is not there is no error: it simply holds nothing.
    QStringList found, missing;
    FindFiles(m + QStringLiteral("/nothing here/*.mp3"), found, true, false, true, true, true, &missing);
    EXPECT_TRUE(found.isEmpty());
    // On failure the joined messages show what was reported.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST_F(FileFinderTest, EmptyMaskFindsNothing)
{
    TFileFinder finder;
    finder.SetRecursive(false);
    // An empty mask is still scanned once, as the empty string, and counts nothing.
    finder.SetMasks(QString());
    QStringList scanned;
    // Starts at -1, so the check below also proves OnFinished fired.
    qint64 finishedFiles = -1;
    QObject::connect(&finder, &TFileFinder::OnScanFolder, [&](const QString &mask) { scanned << mask; });
    QObject::connect(&finder, &TFileFinder::OnFinished, [&](qint64 files, qint64, qint64) { finishedFiles = files; });
    finder.Start();
    EXPECT_EQ(scanned, QStringList({QString()}));
    EXPECT_EQ(finishedFiles, 0);
    EXPECT_EQ(finder.FileCount() + finder.FolderCount(), 0);
}

TEST_F(FileFinderTest, EventsCountersAndTrace)
{
    TFileFinder finder;
    finder.SetMasks(m + QStringLiteral("/x/"));
    QStringList trace;
    QList<qint64> finished;
    qint64 size = -1;
    bool sawLink = false;
    QObject::connect(&finder, &TFileFinder::OnLog, [&](const QString &message) { trace << message; });
    QObject::connect(&finder, &TFileFinder::OnFinished, [&](qint64 files, qint64 folders, qint64 elapsed) {
        finished = {files, folders, elapsed};
    });
    // This overload of OnFileFound carries the TSearchRec; CurrentName must equal the reported
    // name while the slot runs.
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name, const TSearchRec &entry) {
        EXPECT_EQ(name, finder.CurrentName());
        if (entry.Name == QLatin1String("y.mp3"))
            size = entry.Size();
    });
    QObject::connect(&finder, &TFileFinder::OnFolderFound, [&](const QString &, const TSearchRec &entry) {
        sawLink |= entry.IsSymLink && entry.IsFolder && entry.Name == QLatin1String("loop");
    });
    finder.Start();
    // x: y.mp3 z.Mp3 and the folders deep and loop; deep: d.mp3; the loop leads back to m, which is
    // scanned once: its entries all match "*.*".
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished[0], finder.FileCount());
    EXPECT_EQ(finished[1], finder.FolderCount());
    EXPECT_GE(finished[2], 0);
    // Every fixture file holds five bytes, so y.mp3 reports size 5.
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(sawLink);
    EXPECT_FALSE(finder.Running());
    EXPECT_TRUE(finder.StartTime() <= finder.EndTime());
    // The trace opens with four numbered Start steps, then the first folder's file scan; later
    // lines depend on the tree and are only checked for presence.
    ASSERT_GE(trace.size(), 6);
    EXPECT_EQ(trace.mid(0, 4),
        QStringList({"TFileFinder.Start.0", "TFileFinder.Start.1", "TFileFinder.Start.2", "TFileFinder.Start.3"}));
    const QString prefix = QStringLiteral("TFileFinder.ScanFolder(") + m + QStringLiteral("/x/*.*): ");
    EXPECT_EQ(trace.at(4), prefix + QStringLiteral("file scan started"));
    EXPECT_TRUE(trace.contains(prefix + QStringLiteral("file scan found y.mp3")));
    EXPECT_TRUE(trace.contains(prefix + QStringLiteral("folder scan started")));
}

TEST_F(FileFinderTest, LinksToFoldersAreFollowedOnce)
{
    // Two links point at outside, a-sibling points at real, and real/up points back at l.
    const QString o = m_dir.filePath(QStringLiteral("outside"));
    const QString l = m_dir.filePath(QStringLiteral("l"));
    ASSERT_TRUE(QDir().mkpath(l + QStringLiteral("/real")));
    TestSupport::writeFile(l + QStringLiteral("/real/r.mp3"), "r");
    ASSERT_TRUE(QFile::link(o, l + QStringLiteral("/first")));
    ASSERT_TRUE(QFile::link(o, l + QStringLiteral("/second")));
    ASSERT_TRUE(QFile::link(l + QStringLiteral("/real"), l + QStringLiteral("/a-sibling")));
    ASSERT_TRUE(QFile::link(l, l + QStringLiteral("/real/up")));
    // outside is listed once, under first; real's file appears under real, though a-sibling sorts
    // before it; the up link adds nothing.
    EXPECT_EQ(find(l + QStringLiteral("/*.mp3"), true, false, true, true, false),
        QStringList({l + "/first/o.mp3", l + "/real/r.mp3"}));
}

// /proc holds a folder per process and files like "status" that every mask "*" matches; /sys and
// /dev have links that go round in circles. A search reaches them through a link here.
TEST_F(FileFinderTest, TheSystemsOwnTreesAreNeverEntered)
{
    // Each system tree is linked in under its own name; only real/r.txt may come back.
    const QString l = m_dir.filePath(QStringLiteral("sys"));
    ASSERT_TRUE(QDir().mkpath(l + QStringLiteral("/real")));
    TestSupport::writeFile(l + QStringLiteral("/real/r.txt"), "r");
    for (const char *system : {"/proc", "/sys", "/dev", "/run"})
        ASSERT_TRUE(QFile::link(QString::fromLatin1(system), l + QString::fromLatin1(system)));
    EXPECT_EQ(find(l + QStringLiteral("/*"), true, false, true, true, false), QStringList({l + "/real/r.txt"}));
}

TEST_F(FileFinderTest, CancelStopsAtTheNextEntryAndKeepsTheQueue)
{
    TFileFinder finder;
    finder.SetMasks(m + QStringLiteral("/*.mp3"));
    QStringList files;
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name) {
        files << name;
        // t.mp3 is the first file found below the top level, so the three top files and t.mp3 are
        // counted before the stop.
        if (name.endsWith(QLatin1String("/t.mp3")))
            finder.Cancel();
    });
    finder.Start();
    EXPECT_EQ(files, QStringList({m + "/.hidden.mp3", m + "/A.MP3", m + "/b.mp3", m + "/Live; 1999/t.mp3"}));
    EXPECT_EQ(finder.FileCount(), 4);
    EXPECT_FALSE(finder.Running());
    // Once Start has returned, Cancelled reads false again.
    EXPECT_FALSE(finder.Cancelled());
    // The folders not yet scanned stay queued; the next search appends to them.
    EXPECT_EQ(finder.Queue(), QStringList({m + "/sub.mp3/*.mp3", m + "/x/*.mp3"}));
}

TEST_F(FileFinderTest, AsAThreadDeliversEveryEventOnTheOwnersThread)
{
    // QCoreApplication needs argc and argv that outlive it, hence static storage; an instance is
    // made only if none exists yet.
    static int argc = 1;
    static char name[] = "support_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    // A synchronous search gives the expected list, so the threaded run must match it file for
    // file and in order.
    const QStringList expected = find(m + QStringLiteral("/*.mp3"), true, false, true, true, false);
    TFileFinder finder;
    finder.SetMasks(m + QStringLiteral("/*.mp3"));
    QStringList files;
    bool allOnOwner = true;
    bool workerWaited = true;
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name) {
        allOnOwner &= QThread::currentThread() == QCoreApplication::instance()->thread();
        files << name;
        // The pause gives a worker that ran ahead time to raise FileCount.
        QThread::msleep(2);
        // Had the worker gone on, it would have counted further files by now.
        workerWaited &= finder.FileCount() == files.size();
    });
    bool finished = false;
    QObject::connect(&finder, &TFileFinder::OnFinished, [&] {
        allOnOwner &= QThread::currentThread() == QCoreApplication::instance()->thread();
        finished = true;
    });
    QEventLoop loop;
    // Returning from exec means the worker thread has stopped.
    QObject::connect(&finder, &QThread::finished, &loop, &QEventLoop::quit);
    // start is QThread's, so the search runs on a worker thread, unlike Start in the other tests,
    // which runs it on the calling thread.
    finder.start();
    loop.exec();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(allOnOwner);
    EXPECT_TRUE(workerWaited);
    EXPECT_EQ(files, expected);
}

} // namespace
