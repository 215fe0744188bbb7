// `musicbrainz` and `fetch` against the test server on 127.0.0.1.
#include "common/TestSupport.h"
#include "online/download/ServerProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

namespace {

using TestSupport::runCli;

// The suite shares one server process and one fixture folder across every test. Each test points
// the CLI at that server through an environment variable that SetUp sets and TearDown clears.
class OnlineCliTest : public ::testing::Test
{
protected:
    // Runs once before the first test: it copies the two search fixtures and a 70000-byte file
    // into a temporary folder, then starts http_server.py on that folder. A failed start is kept
    // in s_startError rather than ending the run, so each test then fails in SetUp with the
    // server's message.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        TestSupport::writeFile(s_folder->filePath("v2-artist-search.xml"),
            TestSupport::readFile(QStringLiteral(MB_FIXTURE_DIR "/v2-artist-search.xml")));
        TestSupport::writeFile(s_folder->filePath("v2-release-search.xml"),
            TestSupport::readFile(QStringLiteral(MB_FIXTURE_DIR "/v2-release-search.xml")));
        // FetchWritesTheFileOrFailsWithoutOne compares its download byte for byte with this same
        // 70000-byte array.
        TestSupport::writeFile(s_folder->filePath("cover.jpg"), QByteArray(70000, '\xd8'));
        s_server = std::make_unique<ServerProcess>();
        if (!s_server->start(QStringLiteral("http_server.py"), {QStringLiteral("--fixtures"), s_folder->path()}))
            s_startError = s_server->error();
    }
    static void TearDownTestSuite()
    {
        // The server is reset before the folder, so its process is gone before the directory it
        // serves is removed.
        s_server.reset();
        s_folder.reset();
    }
    void SetUp() override
    {
        // ASSERT here stops the test body from running, so no test talks to a server that never
        // started.
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        // The CLI child process inherits this variable; url with an empty path gives the server's
        // base address.
        qputenv("ORLENTA_MUSICBRAINZ_HOST", s_server->url("http", ""));
    }
    // Clearing the variable keeps later tests outside this suite from reaching the test server.
    void TearDown() override { qunsetenv("ORLENTA_MUSICBRAINZ_HOST"); }

    // Splits the text into non-empty lines and parses each one as a JSON object. A line that is
    // not valid JSON becomes an empty object rather than an error, so size checks still count it.
    static QList<QJsonObject> jsonLines(const QString &text)
    {
        QList<QJsonObject> objects;
        for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
            objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return objects;
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<ServerProcess> s_server;
    static inline QString s_startError;
};

TEST_F(OnlineCliTest, ArtistsAsJsonLinesInTheServicesOrder)
{
    const auto run = runCli({"musicbrainz", "artists", "Hollow & Lanterns", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> artists = jsonLines(run.out);
    ASSERT_EQ(artists.size(), 3);
    // QJsonObject::keys() returns the keys sorted, so this checks the exact set of fields rather
    // than the order they were printed in.
    EXPECT_EQ(artists[0].keys(),
        (QStringList {
            "ArtistID", "ArtistType", "Disambiguation", "LifeSpanBegin", "LifeSpanEnd", "Name", "Score", "SortName"}));
    EXPECT_EQ(artists[0]["Name"].toString(), "The Hollow Lanterns");
    EXPECT_EQ(artists[0]["LifeSpanEnd"].toString(), "2003-06-14");
    EXPECT_EQ(artists[0]["Score"].toInt(), 100);
    EXPECT_EQ(artists[1]["Name"].toString(), QString::fromUtf8("Sigrún Ólafsdóttir"));

    // Without --json each result is one text line: identifier, score, name, then sort name, type
    // and life span in parentheses.
    const auto rows = runCli({"musicbrainz", "artists", "Hollow"});
    ASSERT_EQ(rows.status, 0);
    const QStringList lines = rows.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0],
        "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30  100  The Hollow Lanterns (Hollow Lanterns, The; Group; 1994 - "
        "2003-06-14)");
}

TEST_F(OnlineCliTest, ReleasesAsJsonLines)
{
    const auto run = runCli({"musicbrainz", "releases", "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", "Lamps", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QJsonObject> releases = jsonLines(run.out);
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(releases[0].keys().size(), 13);
    EXPECT_EQ(releases[0]["Title"].toString(), "Lamps Along the Shore");
    EXPECT_EQ(releases[0]["TrackCount"].toInt(), 12);
    EXPECT_EQ(releases[0]["DiscIDs"].toArray().size(), 2);
    EXPECT_EQ(releases[0]["ReleaseDates"].toArray().first().toString(), "1997-09-22=GB");
    EXPECT_EQ(releases[1]["ReleaseType"].toString(), "Single");
}

TEST_F(OnlineCliTest, FailedLookupsAndBadCommandLines)
{
    // The server answers this query with HTTP 503. A failed lookup must give status 1, the HTTP
    // code on stderr and nothing on stdout.
    auto run = runCli({"musicbrainz", "artists", "FAIL503"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("MusicBrainz lookup failed: HTTP 503")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());

    run = runCli({"musicbrainz", "releases", "not-an-id"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("is not a MusicBrainz identifier")) << run.err.toStdString();

    // Status 2 marks a bad command line: no subcommand, an unknown kind, a missing query, and
    // fetch with no address or too many arguments.
    for (const QStringList &arguments : {QStringList {"musicbrainz"}, QStringList {"musicbrainz", "labels", "x"},
             QStringList {"musicbrainz", "artists"}, QStringList {"fetch"}, QStringList {"fetch", "a", "b"}})
        EXPECT_EQ(runCli(arguments).status, 2) << arguments.join(' ').toStdString();
}

TEST_F(OnlineCliTest, FetchWritesTheFileOrFailsWithoutOne)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("cover.jpg");
    // /fixture/cover.jpg serves the file written in SetUpTestSuite, so the saved bytes must match
    // it exactly.
    auto run = runCli({"fetch", QString::fromUtf8(s_server->url("http", "/fixture/cover.jpg")), "-o", target});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(TestSupport::readFile(target), QByteArray(70000, '\xd8'));

    // Without -o the body goes to stdout; the CLI must follow /redirect/2 through to the "arrived"
    // body.
    run = runCli({"fetch", QString::fromUtf8(s_server->url("http", "/redirect/2"))});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "arrived");

    const QString missing = folder.filePath("missing.jpg");
    run = runCli({"fetch", QString::fromUtf8(s_server->url("http", "/nothing-here")), "-o", missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("HTTP 404")) << run.err.toStdString();
    // A failed download must leave no file at the -o path.
    EXPECT_FALSE(QFile::exists(missing));

    run = runCli({"fetch", "gopher://127.0.0.1/x"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("unsupported address")) << run.err.toStdString();

    // A local file that is not there is no empty download.
    for (const QString &address : {folder.filePath("absent.jpg"), "file://" + folder.filePath("absent.jpg")}) {
        run = runCli({"fetch", address, "-o", missing});
        EXPECT_EQ(run.status, 1) << address.toStdString();
        EXPECT_TRUE(run.err.contains("no such file")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(missing));
    }
}

TEST_F(OnlineCliTest, CtrlCStopsAFetchThatWaitsForTheServer)
{
    QTemporaryDir folder;
    const QString target = folder.filePath("late.html");
    QProcess fetch;
    // The process is started directly rather than through runCli, so the test can signal it while
    // it waits.
    fetch.start(TestSupport::cliPath(), {"fetch", QString::fromUtf8(s_server->url("http", "/slow")), "-o", target});
    ASSERT_TRUE(fetch.waitForStarted());
    // The server answers /slow after 10 s; nothing arrives before.
    QThread::msleep(500);
    // The timer starts just before SIGINT, so elapsed time measures only how long the CLI takes to
    // stop.
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(fetch.processId()), SIGINT);
    // 5000 ms is well under the server's 10 s delay, so finishing in time shows that the signal
    // ended the fetch, not the server's reply.
    ASSERT_TRUE(fetch.waitForFinished(5000));
    EXPECT_LT(timer.elapsed(), 3000);
    // A normal exit with code 1 means the CLI handled SIGINT and exited by itself instead of being
    // killed by the signal.
    EXPECT_EQ(fetch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fetch.exitCode(), 1);
    EXPECT_TRUE(fetch.readAllStandardError().contains("cancelled"));
    // A cancelled download leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
