/*
 * Tests of the folder commands of orlenta-cli: list, rename, fromname and autocorrect, each run as
 * a separate process on files built in a temporary folder. The fixture makes tagged or untagged
 * MP3 files with `make` and `song`, and checks results through exit status, output lines and bytes
 * on disk. Tests about unreadable files need a run that permissions bind. As root,
 * permissionsCanBindTheRun first checks that the user "nobody" can reach the program, and
 * runCliBoundByPermissions then hands the whole test folder to that user before starting the
 * command as it. Permissions changed during a test are restored afterwards so the files can be
 * checked and removed.
 */
#include "common/TestSupport.h"
#include "support/PathSolve.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/VorbisBuilders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AudioFixtures;

namespace {

using Result = TestSupport::CliRun;
using TestSupport::runCli;

// Fixture with a temporary folder for each test and helpers to fill it and to run the program
// under ordinary permission rules.
class FolderCommandsTest : public ::testing::Test
{
protected:
    // Creates any missing parent folders of `relative` first, so a path such as "in/a.mp3" can be
    // written in one call.
    QString make(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    // An ID3v2.3 tag with artist, album and title, followed by MPEG frames, which is enough for
    // rename patterns built from those fields.
    QByteArray song(const QByteArray &artist, const QByteArray &album, const QByteArray &title)
    {
        return id3v23Tag({{"TPE1", artist}, {"TALB", album}, {"TIT2", title}}) + mpegFrames();
    }

    // Whether runCliBoundByPermissions can start orlenta-cli: as root it runs as "nobody", who
    // needs search permission on every folder above the program (a checkout under /root has none).
    static bool permissionsCanBindTheRun(QString *why)
    {
        // Anyone but root is already bound by permissions, so there is nothing to check.
        if (::geteuid() != 0)
            return true;
        // Walks from the program file up to "/", one parent at a time. Each step needs the others'
        // search bit for "nobody" to reach the program.
        QString path = QFileInfo(TestSupport::cliPath()).absoluteFilePath();
        for (;;) {
            struct stat status
            {
            };
            // A path that cannot be examined counts as unreachable, just like one without S_IXOTH.
            if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !(status.st_mode & S_IXOTH)) {
                *why = QStringLiteral("the user \"nobody\" cannot reach %1, so a run bound by file permissions "
                                      "cannot be made here")
                           .arg(path);
                return false;
            }
            // Reaching "/" with every step searchable means the program can be started as
            // "nobody".
            if (path == u"/")
                return true;
            // QFileInfo::path gives the parent, for example "/usr/bin/orlenta-cli" becomes
            // "/usr/bin".
            path = QFileInfo(path).path();
        }
    }

    // Runs orlenta-cli as a user that file permissions bind. Root reads every folder whatever its
    // mode, so as root the run drops to "nobody", to whom the test's folder (with a home for the
    // run) is handed first.
    Result runCliBoundByPermissions(const QStringList &arguments)
    {
        // Without root, the process just runs with the test's own identity and environment.
        QProcess process;
        if (::geteuid() == 0) {
            // The home lives inside the test folder, so the ownership change below covers it and
            // the run can create its settings there.
            const QString home = m_dir.filePath(QStringLiteral(".home"));
            EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/runtime")));
            QStringList paths {m_dir.path()};
            // Hidden and system entries are included so that the home folder and every file made
            // by the test change owner too.
            QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
            for (const QString &path : paths)
                EXPECT_EQ(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody), 0) << path.toStdString();
            // HOME and every XDG folder point into the handed-over home, so the program never
            // reaches root's own configuration or cache.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home);
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
            environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
            process.setProcessEnvironment(environment);
            // Runs in the child between fork and exec. The groups and the group id must be dropped
            // before the user id, because after setuid the process can no longer change them. Exit
            // code 125 stops the child if any step fails, instead of letting it run as root.
            process.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                    ::_exit(125);
            });
        }
        process.start(TestSupport::cliPath(), arguments);
        // The result is returned even after a timeout, with the test already marked failed.
        EXPECT_TRUE(process.waitForFinished(120000)) << "orlenta-cli did not finish";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
    }

    // The numeric user and group id of "nobody", used for both the ownership change and the
    // identity switch.
    static constexpr uid_t Nobody = 65534;

    QTemporaryDir m_dir;
};

// Lists every file of the shared corpus and checks that the JSON output has one line per audio
// file.
TEST_F(FolderCommandsTest, ListsTheWholeCorpus)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    int audioFiles = 0;
    // Counts the files by their audio extensions, so the number of listed lines can be compared
    // with it.
    QDirIterator it(*corpus, {"*.mp3", "*.ogg", "*.flac", "*.wav"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++audioFiles;
    }
    const Result result = runCli({"list", *corpus, "-r", "--json"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Read on one thread, the corpus lists the same.
    const Result oneThread = runCli({"list", *corpus, "-r", "--json", "--threads", "1"});
    EXPECT_EQ(oneThread.out, result.out);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), audioFiles);
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_TRUE(object.contains(QStringLiteral("preferred"))) << line.toStdString();
        // Listing only reads, so no file may be marked as changed.
        EXPECT_FALSE(object.value(QStringLiteral("changed")).toBool()) << line.toStdString();
    }
}

// Without --save, rename only prints its plan. With --save it moves the files and removes the
// folder they leave empty.
TEST_F(FolderCommandsTest, RenamePreviewsThenMovesAndTidiesUp)
{
    make(QStringLiteral("in/a.mp3"), song("Band", "Record", "One"));
    make(QStringLiteral("in/b.mp3"), song("Band", "Record", "Two"));
    // A file without tags cannot fill the pattern, so it is reported as skipped and stays where it
    // is.
    const QString untagged = make(QStringLiteral("c.mp3"), mpegFrames(6));
    // Backslashes in the pattern separate folder levels, so "<A>\<B>\<T>" turns artist Band, album
    // Record and title One into Band/Record/One.mp3.
    const QStringList arguments {"rename", m_dir.path(), "<A>\\<B>\\<T>", "-r"};

    Result preview = runCli(arguments);
    ASSERT_EQ(preview.status, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("skipped %1: the chosen tag is not in the file").arg(untagged)))
        << preview.out.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("-> %1/Band/Record/One.mp3").arg(m_dir.path())))
        << preview.out.toStdString();
    // The preview moved nothing.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("in/a.mp3"))));

    const Result saved = runCli(arguments + QStringList {"--save"});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/One.mp3"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/Two.mp3"))));
    // "in" held only the two moved files, so the save removes it.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("in"))));
    EXPECT_TRUE(QFile::exists(untagged));
}

// Two files that trade names are both renamed; a move that a link would lead out of the target
// folder is listed as skipped.
TEST_F(FolderCommandsTest, RenameSwapsNamesAndSkipsMovesThroughALinkOut)
{
    // Each file's title is the other file's name, so renaming by title must swap the two files.
    const QByteArray x = song("Band", "Record", "y");
    const QByteArray y = song("Away", "Record", "x");
    const QString xPath = make(QStringLiteral("x.mp3"), x);
    const QString yPath = make(QStringLiteral("y.mp3"), y);
    QTemporaryDir outside;
    // "Away" is a link inside the test folder that leads to a folder outside it.
    ASSERT_TRUE(QFile::link(outside.path(), m_dir.filePath(QStringLiteral("Away"))));

    const Result swapped = runCli({"rename", m_dir.path(), "<T>", "--save"});
    ASSERT_EQ(swapped.status, 0) << swapped.err.toStdString();
    // After the swap, y.mp3 holds x's bytes and x.mp3 holds y's bytes.
    EXPECT_EQ(TestSupport::readFile(yPath), x);
    EXPECT_EQ(TestSupport::readFile(xPath), y);

    // The file now at xPath has artist Away, so its move would go through the link. It is skipped,
    // while the file at yPath goes to Band/y.mp3.
    const Result moved = runCli({"rename", m_dir.path(), "<A>\\<T>", "--save"});
    ASSERT_EQ(moved.status, 0) << moved.err.toStdString();
    EXPECT_TRUE(moved.out.contains(QStringLiteral("skipped %1: a folder on the way is a symbolic link").arg(xPath)))
        << moved.out.toStdString();
    // Nothing was written through the link into the outside folder.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_EQ(TestSupport::readFile(m_dir.filePath(QStringLiteral("Band/y.mp3"))), x);
}

TEST_F(FolderCommandsTest, FromNameFillsTagsAndSaves)
{
    // The name splits into artist, track and title, and "07" is stored as track number 7.
    const QString path = make(QStringLiteral("Artist - 07 - Song.mp3"), mpegFrames(6));
    const Result result = runCli({"fromname", m_dir.path(), "<A> - <K> - <T>", "--id3v2", "--save"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(tag.GetTrackNo(), 7u);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
}

TEST_F(FolderCommandsTest, SavingID3v1WarnsAboutCharactersTheCodePageCannotHold)
{
    // The file name gives the artist a character that the ID3v1 code page lacks.
    const QString path = make(QStringLiteral("Snow \u2603 - Song.mp3"), mpegFrames(6));
    const Result result = runCli({"fromname", m_dir.path(), "<A> - <T>", "--id3v1", "--save"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    const QStringList warnings = result.err.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("ID3v1"));
    // Only the artist warns, since the title "Song" fits the code page.
    ASSERT_EQ(warnings.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(warnings[0].contains(path + QStringLiteral(": the ID3v1 artist \"Snow \u2603\"")))
        << result.err.toStdString();
    TTagID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Snow ?"));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
}

// One move that cannot be made must be reported with status 1, while the other files are still
// renamed.
TEST_F(FolderCommandsTest, FailuresAreListedAndTheRestIsSaved)
{
    const QString blocked = make(QStringLiteral("a.mp3"), song("Blocked", "Y", "One"));
    make(QStringLiteral("b.mp3"), song("Open", "Y", "Two"));
    // A plain file where the folder "Blocked" must be created: that move cannot happen.
    make(QStringLiteral("Blocked"), "a file, not a folder");

    // a.mp3 would need the folder "Blocked" where a plain file already is. b.mp3 goes to
    // Open/Two.mp3.
    const Result result = runCli({"rename", m_dir.path(), "<A>\\<T>", "--save"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(blocked + QStringLiteral(": rename: Cannot create the folder")))
        << result.err.toStdString();
    // The file whose move failed stays where it was.
    EXPECT_TRUE(QFile::exists(blocked));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Open/Two.mp3"))));
}

// A genre database that cannot be read is reported, and left as it is although the run agrees to
// store the genre of a new artist.
TEST_F(FolderCommandsTest, UnreadableArtistDatabaseIsReportedAndLeftAlone)
{
    // The database folder as SolvePath resolves it, so the test places the broken genre file where
    // the program looks.
    const QString databases = SolvePath(QStringLiteral("<$PERSONAL>/Orlenta/Databases/"));
    ASSERT_TRUE(QDir().mkpath(databases));
    const QString genres = databases + QStringLiteral("Genres.txt");
    const QByteArray garbage("\xFF\xFE\x00", 3); // a byte-order mark and half a character
    TestSupport::writeFile(genres, garbage);
    // A tagged artist with a genre gives autocorrect a new artist genre that it may store.
    make(QStringLiteral("new.mp3"), id3v23Tag({{"TPE1", "Newcomer"}, {"TCON", "Jazz"}}) + mpegFrames());

    // --accept-artist-data agrees to store that genre, which would otherwise write the database.
    const Result result = runCli({"autocorrect", m_dir.path(), "--accept-artist-data"});
    const QByteArray after = TestSupport::readFile(genres);
    QFile::remove(genres); // the next test of this run starts without it
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    // The unreadable database is left exactly as it was and not overwritten by the new entry.
    EXPECT_EQ(after, garbage);
    // The load failure appears on standard error, and the note about the unread file on standard
    // output.
    EXPECT_TRUE(result.err.contains(QStringLiteral("The artist genre database cannot be loaded.")))
        << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("The artist database %1 could not be read").arg(genres)))
        << result.out.toStdString();
}

// FLAC and Ogg comments are written; a damaged Ogg file is not, and the run says so instead of "Saved.".
TEST_F(FolderCommandsTest, VorbisChangesAreSavedOrReportedAsNotWritten)
{
    using namespace VorbisBuilders;
    // A minimal Ogg Vorbis stream, with the identification packet on the first page and the
    // comment and setup packets on the next.
    const QByteArray ogg
        = oggStream({{identificationPacket(2, 44100, 128000)}, {commentPacket("v", {"TITLE=Old"}), setupPacket()}});
    // FLAC and Ogg are checked in turn, each with the title that fromname must replace.
    for (const auto &[name, bytes] :
        {std::pair {"Artist - Song.flac", flacFile({"TITLE=Old"})}, std::pair {"Artist - Song.ogg", ogg}}) {
        const QString path = make(QString::fromUtf8(name), bytes);
        // fromname fills artist and title from "Artist - Song" and writes them as Vorbis comments.
        Result result = runCli({"fromname", m_dir.path(), "<A> - <T>", "--vorbis", "--save"});
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(QStringLiteral("Saved."))) << result.out.toStdString();
        // Reads the saved comments back through `dump --json`, independent of the command that
        // wrote them.
        const Result dumped = runCli({"dump", "--json", path});
        const QJsonObject vorbis = QJsonDocument::fromJson(dumped.out.toUtf8()).object().value(u"vorbis").toObject();
        EXPECT_EQ(vorbis.value(u"title").toString(), QStringLiteral("Song")) << dumped.out.toStdString();
        EXPECT_EQ(vorbis.value(u"artist").toString(), QStringLiteral("Artist")) << dumped.out.toStdString();
        // The file is removed, so the next run over the whole folder sees only the next format's
        // file.
        QFile::remove(path);
    }

    QByteArray damaged = ogg;
    damaged[damaged.indexOf("TITLE=Old")] = 't'; // the comment page's checksum no longer holds
    const QString path = make(QStringLiteral("Artist - Song.ogg"), damaged);
    const Result result = runCli({"fromname", m_dir.path(), "<A> - <T>", "--vorbis", "--save"});
    // The damaged file makes the run end with status 1 and print no "Saved.".
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.out.contains(QStringLiteral("Saved."))) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(path + QStringLiteral(": Vorbis: The Vorbis comments of")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("bad checksum"))) << result.err.toStdString();
    // Nothing was written to the damaged file.
    EXPECT_EQ(TestSupport::readFile(path), damaged);
}

// A folder that cannot be read, and a name that is not valid UTF-8, must both be reported while
// the rest is still listed.
TEST_F(FolderCommandsTest, LeftOutFoldersAndNamesAreReported)
{
    if (QString why; !permissionsCanBindTheRun(&why))
        GTEST_SKIP() << why.toStdString();
    // section drops the file name, leaving the music folder's path.
    const QString music = make(QStringLiteral("music/ok.mp3"), song("Band", "Record", "One")).section(u'/', 0, -2);
    make(QStringLiteral("music/locked/hidden.mp3"), song("Band", "Record", "Two"));
    const TestSupport::NativeTreeRemover removeMusic {QFile::encodeName(music)};
    // The file is written by its native byte name, because a QString cannot hold a name that is
    // not valid UTF-8.
    TestSupport::writeNativeFile(QFile::encodeName(music) + "/caf\xE9.mp3", song("Band", "Record", "Three"));
    const QString locked = music + QStringLiteral("/locked");
    // An empty permission set leaves the folder unreadable for anyone that permissions bind.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));

    const Result result = runCliBoundByPermissions({"list", music, "-r"});
    // Restored at once, so the temporary folder can be removed even when a check below fails.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    const QStringList listed = result.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 1) << result.out.toStdString();
    // Only ok.mp3 is listed, with its fields after a tab.
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral("ok.mp3\t"))) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(locked + QStringLiteral(": the folder cannot be read (Permission denied)")))
        << result.err.toStdString();
    // The name's invalid byte is shown as the escape \xE9 in the report.
    EXPECT_TRUE(result.err.contains(music + QStringLiteral("/caf\\xE9.mp3: the name is not valid UTF-8")))
        << result.err.toStdString();
}

// A file the run cannot open, and the files of a folder it may list but not enter, are reported
// and left out: nothing is planned for them and nothing written, and the exit status says so.
TEST_F(FolderCommandsTest, FilesThatCannotBeOpenedAreReportedAndLeftAlone)
{
    if (QString why; !permissionsCanBindTheRun(&why))
        GTEST_SKIP() << why.toStdString();
    // A folder that holds an openable file, a file without permissions, and a subfolder that can
    // be listed but not entered.
    const QString album = m_dir.filePath(QStringLiteral("Al (1999)"));
    make(QStringLiteral("Al (1999)/x.mp3"), song("Band", "Al", "Open"));
    const QByteArray lockedBytes = song("Band", "Al", "Locked");
    const QString locked = make(QStringLiteral("Al (1999)/y.mp3"), lockedBytes);
    const QString shut = make(QStringLiteral("Al (1999)/Shut/z.mp3"), lockedBytes).section(u'/', 0, -2);
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    // Mode 0644 lets the folder's names be read, but without the search bit its files cannot be
    // opened.
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), 0644), 0);
    // Each run pairs the command with the standard output it should show when x.mp3 is the only
    // file it worked on.
    const struct
    {
        QStringList arguments;
        QString onlyX; // what standard output shows when x.mp3 is the only file listed
    } runs[] = {
        {{"list", album, "-r"}, QStringLiteral("x.mp3\t")},
        {{"autocorrect", album, "-r", "--only", "AutoAddMissingTag,AutoCorrectDatesFromAlbum", "--save"},
            QStringLiteral("1 of 1 files changed.")},
    };
    // list and autocorrect with --save each run as the bound user on the same files.
    for (const auto &run : runs) {
        SCOPED_TRACE(run.arguments.first().toStdString());
        const Result result = runCliBoundByPermissions(run.arguments);
        EXPECT_EQ(result.status, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(locked + QStringLiteral(": the file cannot be read (Permission denied)")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(shut + QStringLiteral("/z.mp3: the file cannot be read (Permission denied)")))
            << result.err.toStdString();
        // The unreadable file never reaches standard output: nothing is planned or shown for it.
        EXPECT_FALSE(result.out.contains(QStringLiteral("y.mp3"))) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains(run.onlyX)) << result.out.toStdString();
    }
    // Permissions are restored before the check, so the test can read the bytes and see that the
    // save wrote nothing.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(TestSupport::readFile(locked), lockedBytes);
    // The folder gets its search bit back, both to read z.mp3 and so the folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), 0755), 0);
    EXPECT_EQ(TestSupport::readFile(shut + QStringLiteral("/z.mp3")), lockedBytes);
}

TEST_F(FolderCommandsTest, AutocorrectLeavesTagsItCannotReadInFullAlone)
{
    // A missing ID3v2 tag would be made from the ID3v1 record, in the preferred version; here the
    // file has one that is not read in full (an ID3v2.2 frame ID3v2.3 has no place for), so it must
    // stay as it is.
    const QByteArray v22 = QByteArray("ID3\x02\x00\x00\x00\x00\x00\x14", 10) + QByteArray("TT2\x00\x00\x05\x00Old!", 11)
        + QByteArray("CRM\x00\x00\x03o\0x", 9);
    // a.mp3 holds the ID3v2.2 tag, the frames and an ID3v1 record. b.mp3 has only the frames and
    // an ID3v1 record.
    const QByteArray refused = v22 + mpegFrames() + id3v1Record("Title", "Artist", "Album", 2);
    const QString kept = make(QStringLiteral("a.mp3"), refused);
    const QString saved = make(QStringLiteral("b.mp3"), mpegFrames() + id3v1Record("Other", "Artist", "Album", 3));
    // These two rules would add a missing ID3v2 tag and move tags to the preferred version.
    const Result result = runCli(
        {"autocorrect", m_dir.path(), "--only", "AutoAddMissingTag,AutoChangeTagToPreferredVersion", "--save"});
    // a.mp3's refusal makes the run end with status 1, while b.mp3 is still saved.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(kept) && result.err.contains(QStringLiteral("\"CRM\"")))
        << result.err.toStdString();
    // The file with the tag that is not read in full keeps every byte.
    EXPECT_EQ(TestSupport::readFile(kept), refused);
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(saved));
    // b.mp3 gained an ID3v2 tag whose title was taken from its ID3v1 record.
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Other"));
}

// A folder save tells which ID3v2.2 tags it wrote in a newer version.
TEST_F(FolderCommandsTest, AFolderSaveSaysWhichID3v22TagsItConverted)
{
    // An ID3v2.2 tag with only a title frame, whose first letter is lower case.
    const QByteArray v22
        = QByteArray("ID3\x02\x00\x00\x00\x00\x00\x0c", 10) + QByteArray("TT2\x00\x00\x06\x00old t", 12);
    const QString path = make(QStringLiteral("a.mp3"), v22 + mpegFrames());
    // The uppercase rule changes the title, so the save has to write the tag in a newer version
    // and report it.
    const Result result = runCli({"autocorrect", m_dir.path(), "--only", "AutoUppercaseFirstChar", "--save"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(path + QStringLiteral(": ID3v2: the ID3v2.2 tag was written as ID3v2.3\n")))
        << result.out.toStdString();
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("ID3v2.3"));
    // The rule turned "old t" into "Old t", and the tag was saved as ID3v2.3.
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Old t"));
}

// Each malformed command line exits with status 2.
TEST_F(FolderCommandsTest, BadCommandLines)
{
    EXPECT_EQ(runCli({"list", m_dir.filePath(QStringLiteral("missing"))}).status, 2);
    EXPECT_EQ(runCli({"list", m_dir.path(), "--frobnicate"}).status, 2);
    // One unknown rule fails the whole list of rules, even next to a valid one.
    const Result unknownRule = runCli({"autocorrect", m_dir.path(), "--only", "AutoAddCoverArt,Teleport"});
    EXPECT_EQ(unknownRule.status, 2);
    EXPECT_TRUE(unknownRule.err.contains(QStringLiteral("unknown rule \"Teleport\""))) << unknownRule.err.toStdString();
    EXPECT_EQ(runCli({"rename", m_dir.path()}).status, 2);
    EXPECT_EQ(runCli({"rename", m_dir.path(), "<T>", "--tag", "4"}).status, 2);
    // Thread counts of 0 and 65, and a word, are all rejected.
    for (const char *threads : {"0", "65", "many"})
        EXPECT_EQ(runCli({"list", m_dir.path(), "--threads", threads}).status, 2) << threads;
}

// A folder whose name is not UTF-8 cannot be worked on; the run says why instead of "no such
// folder". The name goes through the shell: a QString argument cannot hold its bytes.
TEST_F(FolderCommandsTest, AFolderNameThatIsNotUtf8IsNamedAsTheReason)
{
    // The folder's native name, built as bytes because it is not valid UTF-8.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/caf\xE9";
    const TestSupport::NativeTreeRemover removeFolder {folder};
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    QProcess process;
    // printf builds the folder's native name in the shell, and exec runs the program passed as $0
    // with the test folder as $1.
    process.start(QStringLiteral("/bin/sh"),
        {"-c", "exec \"$0\" list \"$(printf '%s/caf\\351' \"$1\")\"", TestSupport::cliPath(), m_dir.path()});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Status 2 and the UTF-8 message, not a report that the folder does not exist.
    EXPECT_EQ(process.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("the name is not valid UTF-8"))) << err.toStdString();
}

} // namespace
