/*
 * Tests of the orlenta-cli commands `set` and `dump`, each run as its own process through runCli.
 * The fixture writes audio files into a temporary folder, and the tests then check the exit
 * status, the lines on standard output and standard error, and the bytes left on disk. Status 0 is
 * success, 1 means some files failed while the rest went on, and 2 is a bad command line that
 * touches no file. ID3v1 and ID3v2 results are read back with TTagID3v1 and TTagID3v2, and with
 * `dump --json`.
 */
#include "common/TestSupport.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/ID3v2Builder.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using TestSupport::CliRun;
using TestSupport::runCli;

// Gives each test its own temporary folder and one fixed block of audio bytes, so a test can check
// that a file still ends in, or still equals, exactly those bytes.
class CliTest : public ::testing::Test
{
protected:
    // Writes `bytes` under `name` in the test's folder and returns the full path that the command
    // line is given.
    QString makeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        TestSupport::writeFile(path, bytes);
        return path;
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so
    // files made by one test never reach the next.
    QTemporaryDir m_dir;
    // 3000 bytes of audio with no tag. The tests compare file prefixes and suffixes against these
    // bytes to prove the audio is kept.
    const QByteArray m_audio = QByteArray(3000, '\x55');
};

// What the README shows of `set` is what `set --help` explains: every option and tag kind.
TEST(CliHelpTest, SetHelpNamesWhatTheReadmeShows)
{
    // ORLENTA_README names the README's path. Every line of the form "orlenta-cli set …" is
    // scanned for the options and tag kinds it shows.
    const QString readme = QString::fromUtf8(TestSupport::readFile(QStringLiteral(ORLENTA_README)));
    static const QRegularExpression setLine(
        QStringLiteral("^orlenta-cli set (.*)$"), QRegularExpression::MultilineOption);
    // Matches long options such as --tag, and the tag kinds id3v1, id3v2, vorbis and wave.
    static const QRegularExpression word(QStringLiteral("--[a-z]+|id3v[12]|vorbis|wave"));
    QStringList shown;
    for (auto line = setLine.globalMatch(readme); line.hasNext();)
        for (auto found = word.globalMatch(line.next().captured(1)); found.hasNext();)
            shown << found.next().captured();
    shown.removeDuplicates();
    // Guards against a README that no longer has matching set lines, which would let the loop
    // below pass with nothing to check.
    ASSERT_TRUE(shown.contains("--tag") && shown.contains("id3v2")) << "no set lines found in the README";

    const CliRun run = runCli({"set", "--help"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    for (const QString &option : shown)
        EXPECT_TRUE(run.out.contains(option)) << option.toStdString() << " is not in:\n" << run.out.toStdString();
}

TEST_F(CliTest, SetWritesOnlyTheRecordAndDumpReadsItBack)
{
    const QString path = makeFile(QStringLiteral("a song.mp3"), m_audio);
    // The 40-character comment is longer than ID3v1.1 can hold, and the title's non-ASCII letters
    // must survive the code page.
    CliRun run = runCli({"set", "--tag", "id3v1", path, "title=Grüße aus Köln", "artist=Band", "year=1999", "track=3",
        "genre=rock", "comment=" + QString(40, u'c')});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QByteArray bytes = TestSupport::readFile(path);
    // An ID3v1 record is 128 bytes appended to the end, so 3000 bytes of audio become a 3128-byte
    // file whose first 3000 bytes are unchanged.
    ASSERT_EQ(bytes.size(), m_audio.size() + 128);
    EXPECT_EQ(bytes.left(m_audio.size()), m_audio);

    // Saving again with the same values changes nothing and does not grow the file.
    run = runCli({"set", "--tag", "id3v1", path, "artist=Band"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A byte-for-byte equal file proves the second set rewrote nothing.
    EXPECT_EQ(TestSupport::readFile(path), bytes);

    run = runCli({"dump", "--json", path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // `dump --json` prints one JSON object per file, and this file's object holds the id3v1
    // section checked below.
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(object.value("file").toString(), path);
    const QJsonObject id3v1 = object.value("id3v1").toObject();
    EXPECT_TRUE(id3v1.value("exists").toBool());
    EXPECT_EQ(id3v1.value("description").toString(), QStringLiteral("ID3v1.1"));
    EXPECT_EQ(id3v1.value("title").toString(), QStringLiteral("Grüße aus Köln"));
    // ID3v1.1 keeps 28 bytes of comment because the track number takes the end of the field, so
    // the 40 'c's read back as 28.
    EXPECT_EQ(id3v1.value("comment").toString(), QString(28, u'c'));
    EXPECT_EQ(id3v1.value("year").toInt(), 1999);
    EXPECT_EQ(id3v1.value("track").toInt(), 3);
    // The genre was given by name; the test expects "rock" to be stored as number 17 and shown
    // back as "Rock".
    EXPECT_EQ(id3v1.value("genre").toInt(), 17);
    EXPECT_EQ(id3v1.value("genreString").toString(), QStringLiteral("Rock"));

    run = runCli({"dump", path});
    ASSERT_EQ(run.status, 0);
    // The plain dump pads the field label before the value, as the exact spacing in the expected
    // text shows.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Title    Grüße aus Köln"))) << run.out.toStdString();
}

// Text the code page cannot hold is written with "?" in place of what it lacks: the run succeeds
// and says so on standard error, one line per file and field.
TEST_F(CliTest, SetWarnsAboutCharactersTheCodePageCannotHold)
{
    // Two files, so the test can check that the warnings come once per file and not once per run.
    const QStringList paths {
        makeFile(QStringLiteral("one.mp3"), m_audio), makeFile(QStringLiteral("two.mp3"), m_audio)};
    const CliRun run = runCli(QStringList {"set", "--tag", "id3v1"} + paths
        + QStringList {"title=Snow \u2603", "artist=\u041C\u0438\u0440", "album=Café"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // Four lines are two files times the two fields, title and artist, whose characters the code
    // page lacks. The album "Café" fits, so it gives no warning.
    ASSERT_EQ(lines.size(), 4) << run.err.toStdString();
    for (const QString &path : paths) {
        for (const char *field : {"title", "artist"}) {
            const QString start = QStringLiteral("orlenta-cli: %1: the ID3v1 %2 ").arg(path, QLatin1StringView(field));
            EXPECT_EQ(lines.filter(start).size(), 1) << start.toStdString() << "\n" << run.err.toStdString();
        }
        TTagID3v1 tag;
        ASSERT_TRUE(tag.LoadFromFile(path));
        EXPECT_EQ(tag.GetTitle(), QStringLiteral("Snow ?"));
        // Each of the artist's three characters the code page lacks becomes one "?".
        EXPECT_EQ(tag.GetArtist(), QStringLiteral("???"));
        EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Café"));
    }
}

// Every malformed assignment must stop the run with status 2 and a one-line message before any
// file is written.
TEST_F(CliTest, BadAssignmentsChangeNoFile)
{
    const QString path = makeFile(QStringLiteral("song.mp3"), m_audio);
    struct Case
    {
        QStringList arguments;
        const char *message;
    };
    // The first case pairs a valid title with an unknown field, so it checks that one bad
    // assignment also keeps the good one from being written.
    const QList<Case> cases = {
        {{"title=x", "colour=red"}, "unknown field \"colour\""},
        {{"year=nineteen"}, "year \"nineteen\" is not a number"},
        {{"track=300"}, "track \"300\" is not a number from 0 to 255"},
        {{"genre=Polkaa"}, "genre \"Polkaa\""},
    };
    for (const Case &c : cases) {
        const CliRun run = runCli(QStringList({"set", "--tag", "id3v1", path}) + c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(run.err.contains(QLatin1StringView(c.message))) << run.err.toStdString();
        // Exactly one newline: the error is a single line, with no usage text after it.
        EXPECT_EQ(run.err.count(u'\n'), 1) << "one line: " << run.err.toStdString();
    }
    // Checked after all cases, so no case wrote anything to the file.
    EXPECT_EQ(TestSupport::readFile(path), m_audio);
    EXPECT_EQ(runCli({"set", path, "title=x"}).status, 2); // no --tag
    EXPECT_EQ(runCli({"frobnicate"}).status, 2);
}

// Four files with different faults in one run: a missing path, a folder, a file too short to tag,
// and one good file.
TEST_F(CliTest, RunGoesOnAfterFailingFilesAndReportsThem)
{
    const QString good = makeFile(QStringLiteral("good.mp3"), m_audio);
    const QString tiny = makeFile(QStringLiteral("tiny.mp3"), "tiny");
    const QString missing = m_dir.filePath(QStringLiteral("missing.mp3"));
    const QString folder = m_dir.filePath(QStringLiteral("folder.mp3"));
    // A folder named like an MP3 file must be reported as a folder, not opened.
    ASSERT_TRUE(QDir().mkdir(folder));

    const CliRun run = runCli({"set", "--tag", "id3v1", missing, folder, tiny, good, "title=Done"});
    // Status 1, not 2: per-file failures let the rest of the run go on, unlike a bad command line.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(missing + QStringLiteral(": no such file"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(folder + QStringLiteral(": is a directory"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(tiny + QStringLiteral(": The file is shorter"))) << run.err.toStdString();
    // The summary counts the three failures against the four files given.
    EXPECT_TRUE(run.err.contains(QStringLiteral("3 of 4 files failed")));
    // Setting a tag on a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(TestSupport::readFile(tiny), QByteArray("tiny"));

    TTagID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(good));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Done"));

    // `dump` goes on past the missing file too: one JSON line for the good file, and status 1 for
    // the failure.
    const CliRun dump = runCli({"dump", "--json", missing, good});
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(dump.out.count(u'\n'), 1);
}

// A file without write permission must be reported with status 1 and its bytes left as they were.
TEST_F(CliTest, ReadOnlyFileIsReportedAndLeftAlone)
{
    const QString path = makeFile(QStringLiteral("locked.mp3"), m_audio);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QStringList arguments {"set", "--tag", "id3v1", path, "title=x"};
    QString program = TestSupport::cliPath();
    // Root can write regardless of permission bits, so the test needs another user for the check
    // to mean anything.
    if (geteuid() == 0) {
        // Permissions do not stop root: run the command as an unprivileged user instead.
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "running as root without setpriv: cannot make a file unwritable";
        // Gives others read and search permission on the test folder, so the unprivileged user can
        // reach the file inside it.
        ASSERT_TRUE(QFile::setPermissions(
            m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // setpriv switches to an unprivileged user and group, drops all extra groups, and then
        // runs orlenta-cli with the original arguments.
        arguments = QStringList {"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The output is read from the process directly rather than through runCli, because the program
    // may be setpriv.
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(path + QStringLiteral(": cannot be written"))) << err.toStdString();
    EXPECT_EQ(TestSupport::readFile(path), m_audio);
}

// Each case holds an ID3v2 tag that cannot be read in full. Saving it would lose data, so `set`
// must refuse the file and name the reason.
TEST_F(CliTest, Id3v2SetLeavesTagsItCannotReadInFullAlone)
{
    using namespace ID3v2Builder;
    const QByteArray title = frame("TIT2", QByteArray("\x00Old", 4));
    struct Case
    {
        const char *name;
        QByteArray tag;
        const char *reason;
    } cases[] = {
        {"damaged extended header",
            tag(4, syncSafe(3) + bytes({1, 0}) + frame("TIT2", QByteArray("\x00Old", 4), 4), 0, 0x40),
            "extended header"},
        {"ID3v2.2 frame with no successor",
            tag(2, frame("TT2", QByteArray("\x00Old!", 5), 2) + frame("CRM", QByteArray("o\0x", 3), 2)), "\"CRM\""},
        {"compressed frame that does not inflate", tag(3, title + frame("TPE1", bigEndian(9) + "garbage", 3, 0x80)),
            "does not decompress"},
        {"junk after the frames", tag(3, title + "\x7Fjunk junk"), "neither a frame nor padding"},
    };
    for (const Case &c : cases) {
        const QString path = makeFile(QStringLiteral("%1.mp3").arg(QLatin1StringView(c.name)), c.tag + m_audio);
        // Each case runs twice: once with the default version and once forcing ID3v2.3, so neither
        // path rewrites the unreadable tag.
        for (const QStringList &options : {QStringList {}, QStringList {"--version", "2.3"}}) {
            const CliRun run = runCli(QStringList {"set", "--tag", "id3v2"} + options + QStringList {path, "TPUB=x"});
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_TRUE(run.err.contains(path) && run.err.contains(QLatin1StringView(c.reason)))
                << c.name << ": " << run.err.toStdString();
            // The tag and the audio are byte-for-byte what was written, so the refusal left the
            // file untouched.
            EXPECT_EQ(TestSupport::readFile(path), c.tag + m_audio) << c.name;
        }
    }
}

// An ID3v2.2 tag is read and saved in a newer version in its place, and the user is told so.
TEST_F(CliTest, Id3v2SetConvertsAnId3v22TagAndSaysSo)
{
    using namespace ID3v2Builder;
    // An ID3v2.2 tag with a title and an artist, in front of the audio.
    const QByteArray v22 = tag(2, frame("TT2", QByteArray("\x00Old", 4), 2) + frame("TP1", QByteArray("\0Band", 5), 2));
    // An empty version means the default, which the test expects to write ID3v2.3. "2.4" asks for
    // ID3v2.4.
    for (const char *version : {"", "2.4"}) {
        const QString path = makeFile(QStringLiteral("old%1.mp3").arg(version), v22 + m_audio);
        QStringList arguments = {"set", "--tag", "id3v2"};
        if (*version)
            arguments << "--version" << version;
        const CliRun run = runCli(arguments + QStringList {path, "TIT2=New"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // Example: version "" gives "ID3v2.3" and version "2.4" gives "ID3v2.4". The expected
        // message and the saved tag's description both use this value.
        const QString written = *version ? QStringLiteral("ID3v2.4") : QStringLiteral("ID3v2.3");
        EXPECT_EQ(run.out, path + QStringLiteral(": the ID3v2.2 tag was written as ") + written + u'\n');
        TTagID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_EQ(back.GetTagDescription(), written);
        // The ID3v2.2 frames TT2 and TP1 come back as TIT2 and TPE1; the artist is kept and the
        // title is replaced.
        EXPECT_EQ(back.StringTags(), (QStringList {"TIT2=New", "TPE1=Band"}));
        EXPECT_TRUE(TestSupport::readFile(path).endsWith(m_audio));
        // A second save has nothing to say.
        EXPECT_EQ(runCli(arguments + QStringList {path, "TIT2=Newer"}).out, QString());
    }
}

// A tag whose header flags an extended header that is not there must still keep its frames when a
// new one is added.
TEST_F(CliTest, Id3v2SetKeepsTheFramesBehindAStrayExtendedHeaderFlag)
{
    using namespace ID3v2Builder;
    // The flag is set, but the first frame follows the header directly.
    const QByteArray frames = frame("TIT2", QByteArray("\x03Title", 6), 4)
        + frame("TPE1",
            QByteArray("\x03"
                       "Artist",
                7),
            4);
    // The tag is built as version 4 with the extended-header flag, followed by the audio.
    const QString path = makeFile(QStringLiteral("song.mp3"), tag(4, frames, 0, 0x40) + m_audio);
    const CliRun run = runCli({"set", "--tag", "id3v2", path, "TPUB=x"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    TTagID3v2 back;
    ASSERT_TRUE(back.LoadFromFile(path));
    // Both original frames survive and the new TPUB frame is added after them.
    EXPECT_EQ(back.StringTags(), (QStringList {"TIT2=Title", "TPE1=Artist", "TPUB=x"}));
    EXPECT_TRUE(TestSupport::readFile(path).endsWith(m_audio));
}

} // namespace
