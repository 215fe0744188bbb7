// Searches against a test server on 127.0.0.1 that stands in for the web service
// (ORLENTA_MUSICBRAINZ_HOST points there).
#include "online/download/ServerProcess.h"
#include "online/musicbrainz/MusicBrainz.h"
#include "online/musicbrainz/MusicBrainzService.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class MusicBrainzSearchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<ServerProcess>();
        if (!s_server->start(QStringLiteral("http_server.py"),
                {QStringLiteral("--fixtures"), QStringLiteral(MB_FIXTURE_DIR), QStringLiteral("--fixtures"),
                    QStringLiteral(MB_V1_FIXTURE_DIR)}))
            s_startError = s_server->error();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        qputenv(MusicBrainz::HostVariable, s_server->url("http", ""));
        MusicBrainz::SetMinimumRequestInterval(0);
    }
    void TearDown() override
    {
        qunsetenv(MusicBrainz::HostVariable);
        MusicBrainz::SetMinimumRequestInterval(1000);
    }

    // The requests the server has seen, raw.
    static QList<QByteArray> requests()
    {
        const Transfer::TTransferResult log = Transfer::HttpGet(s_server->url("http", "/_log"));
        return log.Body.split('\n');
    }
    // The decoded "query" parameter of the last request, and the request's other parameter names.
    static QString lastQuery(QStringList *names = nullptr)
    {
        const QList<QByteArray> lines = requests();
        const QByteArray last = lines.size() >= 2 ? lines.at(lines.size() - 2) : QByteArray();
        const QUrlQuery query(QUrl::fromEncoded("http://h" + last));
        if (names) {
            names->clear();
            for (const auto &item : query.queryItems())
                names->append(item.first);
        }
        return query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
    }

    static inline std::unique_ptr<ServerProcess> s_server;
    static inline QString s_startError;
};

TEST_F(MusicBrainzSearchTest, ArtistSearchSendsOneEscapedQuery)
{
    TMBArtistList list;
    list.Add();
    ASSERT_TRUE(list.Search(QStringLiteral("  Simon & Garfunkel: AC/DC  "))) << list.LastError().toStdString();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).Name, "The Hollow Lanterns");
    EXPECT_TRUE(list.LastError().isEmpty());

    QStringList names;
    EXPECT_EQ(lastQuery(&names), "Simon \\& Garfunkel\\: AC\\/DC");
    // The "&" stayed inside the query: no other parameter came of it.
    EXPECT_EQ(names, (QStringList {"query", "limit"}));
    EXPECT_TRUE(requests().contains("/ws/2/artist/?query=Simon%20%5C%26%20Garfunkel%5C%3A%20AC%5C%2FDC&limit=50"));
}

TEST_F(MusicBrainzSearchTest, ReleaseSearchJoinsTitleAndArtist)
{
    TMBReleaseList list;
    ASSERT_TRUE(list.Search("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", QStringLiteral("Lamps (Along) the Shore")))
        << list.LastError().toStdString();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(lastQuery(), "release:(Lamps \\(Along\\) the Shore) AND arid:4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");

    ASSERT_TRUE(list.Search("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", QString()));
    EXPECT_EQ(lastQuery(), "arid:4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
    ASSERT_TRUE(list.Search(QString(), QStringLiteral("Shore")));
    EXPECT_EQ(lastQuery(), "release:(Shore)");
    // The service's identifiers are lower case.
    ASSERT_TRUE(list.Search("4F6C1B2E-8D3A-4C57-9A0E-2B7D5E1F9C30", QString()));
    EXPECT_EQ(lastQuery(), "arid:4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
}

// Recorded version-1 answers, as an older service sent them, still fill the lists.
TEST_F(MusicBrainzSearchTest, RecordedVersionOneAnswersReadThroughTheOneCallGet)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(Transfer::HttpGetDocument(s_server->url("http", "/fixture/release-search.xml"), buffer));
    TMBReleaseList releases;
    ASSERT_TRUE(releases.ParseAnswer(buffer.data())) << releases.LastError().toStdString();
    ASSERT_EQ(releases.Count(), 2);
    EXPECT_EQ(releases.Items(0).ReleaseDates, (QStringList {"1997-09-22=GB", "1998=US", "=JP"}));

    QBuffer artistBuffer;
    artistBuffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(Transfer::HttpGetDocument(s_server->url("http", "/fixture/artist-search.xml"), artistBuffer));
    TMBArtistList artists;
    ASSERT_TRUE(artists.ParseAnswer(artistBuffer.data())) << artists.LastError().toStdString();
    EXPECT_EQ(artists.Count(), 3);
    EXPECT_EQ(artists.Items(0).LifeSpanEnd, "2003-06-14");
}

TEST_F(MusicBrainzSearchTest, FailuresAreToldNotHidden)
{
    const struct
    {
        QString name;
        const char *error;
    } cases[] = {
        {QStringLiteral("FAIL503"), "MusicBrainz lookup failed: HTTP 503"},
        // The service's own reason, the first of its texts.
        {QStringLiteral("FAIL400"), "MusicBrainz lookup failed: HTTP 400 (Invalid query: bad syntax)"},
        {QStringLiteral("NOTXML"), "MusicBrainz lookup failed: the answer is not a MusicBrainz result"},
        {QStringLiteral("BROKEN"), "MusicBrainz lookup failed: the answer is not valid XML"},
        {QStringLiteral("   "), "MusicBrainz lookup failed: no artist name to search for"},
    };
    for (const auto &item : cases) {
        TMBArtistList list;
        EXPECT_FALSE(list.Search(item.name));
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(list.LastError().startsWith(QLatin1String(item.error))) << list.LastError().toStdString();
        EXPECT_FALSE(list.LastError().contains(QLatin1String("usage"))) << list.LastError().toStdString();
    }
    // A search that finds nothing is no failure.
    TMBArtistList nothing;
    EXPECT_TRUE(nothing.Search(QStringLiteral("NOTHING")));
    EXPECT_EQ(nothing.Count(), 0);

    TMBReleaseList releases;
    const qsizetype before = requests().size();
    EXPECT_FALSE(releases.Search(QStringLiteral("4f6c1b2e\n[Injected]"), QStringLiteral("x")));
    EXPECT_EQ(
        releases.LastError(), "MusicBrainz lookup failed: \"4f6c1b2e\n[Injected]\" is not a MusicBrainz identifier");
    EXPECT_FALSE(releases.Search(QString(), QString()));
    EXPECT_EQ(requests().size(), before); // neither went out
}

TEST_F(MusicBrainzSearchTest, TheHostVariableMustNameAnOrigin)
{
    qputenv(MusicBrainz::HostVariable, s_server->url("http", "/ws/"));
    TMBArtistList list;
    EXPECT_FALSE(list.Search(QStringLiteral("anyone")));
    EXPECT_TRUE(list.LastError().contains(QLatin1String("ORLENTA_MUSICBRAINZ_HOST"))) << list.LastError().toStdString();

    for (const char *notAnOrigin :
        {"ftp://127.0.0.1:21", "127.0.0.1:5000", "http://@127.0.0.1:5000", "http://user:secret@127.0.0.1:5000",
            "http://127.0.0.1:0", "http://127.0.0.1:5000?x", "http://:5000", " http://127.0.0.1:5000"}) {
        qputenv(MusicBrainz::HostVariable, notAnOrigin);
        EXPECT_TRUE(MusicBrainz::ServiceHost().isEmpty()) << notAnOrigin;
    }
    qputenv(MusicBrainz::HostVariable, s_server->url("http", "/"));
    EXPECT_EQ(MusicBrainz::ServiceHost(), s_server->url("http", ""));
    qunsetenv(MusicBrainz::HostVariable);
    EXPECT_EQ(MusicBrainz::ServiceHost(), "https://musicbrainz.org");

    // Nobody listens: the transfer's reason is given.
    qputenv(MusicBrainz::HostVariable, "http://127.0.0.1:1");
    EXPECT_FALSE(list.Search(QStringLiteral("anyone")));
    EXPECT_TRUE(list.LastError().startsWith(QLatin1String("MusicBrainz lookup failed: ")));
    EXPECT_GT(list.LastError().size(), int(qstrlen("MusicBrainz lookup failed: ")));
}

TEST_F(MusicBrainzSearchTest, RequestsKeepTheirDistance)
{
    MusicBrainz::SetMinimumRequestInterval(300);
    TMBArtistList list;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.Search(QStringLiteral("Lanterns"))) << list.LastError().toStdString();
    // The first may go at once (or wait for an earlier test's request), the two others wait.
    EXPECT_GE(timer.elapsed(), 600);

    // A cancel ends the wait.
    std::atomic<bool> cancel {true};
    Transfer::TTransferOptions options;
    options.Cancel = &cancel;
    EXPECT_FALSE(list.Search(QStringLiteral("Lanterns"), options));
    EXPECT_EQ(list.LastError(), "MusicBrainz lookup failed: cancelled");
}

TEST_F(MusicBrainzSearchTest, ALookupWaitingForItsTurnSeesItsCancelWhileAnotherWaits)
{
    MusicBrainz::SetMinimumRequestInterval(1000);
    TMBArtistList first;
    ASSERT_TRUE(first.Search(QStringLiteral("Lanterns"))) << first.LastError().toStdString();
    // A second lookup on another thread waits about a second for its turn...
    bool secondOk = false;
    std::thread second([&] {
        TMBArtistList list;
        secondOk = list.Search(QStringLiteral("Lanterns"));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // ...while a cancelled third one ends at once instead of queueing behind it.
    std::atomic<bool> cancel {true};
    Transfer::TTransferOptions options;
    options.Cancel = &cancel;
    TMBArtistList third;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(third.Search(QStringLiteral("Lanterns"), options));
    EXPECT_LT(timer.elapsed(), 400);
    EXPECT_EQ(third.LastError(), "MusicBrainz lookup failed: cancelled");
    second.join();
    EXPECT_TRUE(secondOk);
}

} // namespace
