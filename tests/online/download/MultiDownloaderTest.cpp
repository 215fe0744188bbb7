// The download layer against servers of its own on 127.0.0.1: HTTP, HTTPS with a certificate the
// test makes and trusts, anonymous FTP, and local files.
#include "online/download/MultiDownloader.h"
#include "ServerProcess.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using Transfer::TTransferOutcome;

namespace {

// Downloads into a buffer that already holds `before`, with the write position after it. Tests can
// then see whether the downloader appends to or replaces what the stream held. Download's return
// value goes to `ok` when given.
QByteArray download(
    TtgMultiDownloader &downloader, const QByteArray &address, bool *ok = nullptr, const QByteArray &before = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write(before);
    const bool result = downloader.Download(address, buffer);
    if (ok)
        *ok = result;
    return buffer.data();
}

// Deterministic binary bytes: byte i is (7i + i/251) & 0xff. For example i=1 gives 7, i=251 gives
// 1758 & 0xff = 222 and i=256 gives 1 rather than 0, so the pattern does not repeat exactly every
// 256 bytes.
QByteArray binaryContent(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// One HTTP server process serves every test of this suite from a temporary folder holding the
// 200,000-byte fixture "blob.bin".
class HttpDownloadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        TestSupport::writeFile(s_folder->filePath("blob.bin"), binaryContent(200000));
        s_server = std::make_unique<ServerProcess>();
        // SetUpTestSuite cannot fail a test, so the start error is kept and each SetUp fails with
        // it.
        if (!s_server->start(QStringLiteral("http_server.py"),
                {QStringLiteral("--fixtures"), s_folder->path(), QStringLiteral("--slow"), QStringLiteral("5")}))
            s_startError = s_server->error();
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the folder it serves is removed.
        s_server.reset();
        s_folder.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString(); }

    static QByteArray url(const QByteArray &path) { return s_server->url("http", path); }
    // The server's "/_log" page lists the requests it received. A separate downloader reads it, so
    // the state of the tested one is untouched.
    static QByteArray requestLog()
    {
        TtgMultiDownloader reader;
        QByteArray log;
        reader.DownloadText(url("/_log"), log);
        return log;
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<ServerProcess> s_server;
    static inline QString s_startError;
};

// Download appends the body after "before:", while ResultText holds the body alone.
TEST_F(HttpDownloadTest, AppendsThePageAndKeepsItAsResultText)
{
    TtgMultiDownloader downloader;
    bool ok = false;
    const QByteArray data = download(downloader, url("/page"), &ok, "before:");
    EXPECT_TRUE(ok);
    EXPECT_EQ(data, "before:<html><body>a page</body></html>");
    EXPECT_EQ(downloader.ResultText, "<html><body>a page</body></html>");
    EXPECT_EQ(downloader.HttpStatus(), 200);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toOK);
}

TEST_F(HttpDownloadTest, ErrorPagesAreDocumentsWithTheirStatus)
{
    // 404 and 500 answers are still successful downloads: the error page is returned and
    // HttpStatus carries the code.
    for (const auto &[path, status] : {std::pair {"/no-such-page", 404}, std::pair {"/status/500", 500}}) {
        TtgMultiDownloader downloader;
        bool ok = false;
        const QByteArray data = download(downloader, url(path), &ok);
        EXPECT_TRUE(ok) << path;
        EXPECT_TRUE(data.contains("<h1>Not here</h1>")) << path;
        EXPECT_EQ(downloader.HttpStatus(), status) << path;
    }
}

// "/headers" echoes the request's User-Agent and Referer lines. The defaults are checked first,
// then values set on the downloader; the referer's query, with its '&', must come through
// unchanged.
TEST_F(HttpDownloadTest, SendsItsUserAgentAndTheCallersReferrer)
{
    TtgMultiDownloader downloader;
    QByteArray text;
    ASSERT_TRUE(downloader.DownloadText(url("/headers"), text));
    EXPECT_TRUE(text.startsWith("User-Agent: Orlenta/0.1.0 ( ")) << text.constData();
    EXPECT_TRUE(text.contains("Referer: " + TtgMultiDownloader::DefaultReferer() + "\n")) << text.constData();

    downloader.UserAgent = "Probe/1";
    downloader.Referer = "https://example.org/search?q=a&b";
    ASSERT_TRUE(downloader.DownloadText(url("/headers"), text));
    EXPECT_EQ(text, "User-Agent: Probe/1\nReferer: https://example.org/search?q=a&b\n");
}

TEST_F(HttpDownloadTest, FollowsUpToFiveRedirectsOverHttpOnly)
{
    TtgMultiDownloader downloader;
    bool ok = false;
    // Five redirects are followed; a sixth makes the download fail with an empty stream and a CR
    // LF-prefixed message naming the redirect. A redirect to FTP is refused as unsupported.
    EXPECT_EQ(download(downloader, url("/redirect/5"), &ok), "arrived");
    EXPECT_TRUE(ok);

    EXPECT_EQ(download(downloader, url("/redirect/6"), &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(downloader.ResultText.startsWith("\r\n")) << downloader.ResultText.constData();
    EXPECT_TRUE(downloader.ResultText.contains("redirect")) << downloader.ResultText.constData();

    download(downloader, url("/redirect-ftp"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toUnsupported);
}

TEST_F(HttpDownloadTest, ASlowAnswerHitsTheTimeOut)
{
    TtgMultiDownloader downloader;
    // A 400 ms total limit must end the slow answer as a time-out, well within 3 s.
    downloader.TotalTimeoutMs = 400;
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    download(downloader, url("/slow"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toTimedOut);
    EXPECT_TRUE(downloader.ResultText.contains("timed out")) << downloader.ResultText.constData();
}

TEST(TransferTest, AConnectionThatIsNeverMadeHitsTheConnectTimeOut)
{
    // A listener whose queue is full: the next connection's handshake is never answered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    // The listener never accepts, so three non-blocking connections fill its zero-length queue.
    // The next handshake then gets no answer, and only the 300 ms connect limit, not the 5 s total
    // one, can end it, with an error naming 0.3 s.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    Transfer::TTransferOptions options;
    options.ConnectTimeoutMs = 300;
    options.TotalTimeoutMs = 5000;
    QElapsedTimer timer;
    timer.start();
    const Transfer::TTransferResult result
        = Transfer::HttpGet("http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/", options);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(result.Outcome, TTransferOutcome::toTimedOut);
    EXPECT_EQ(result.Error, "could not connect within 0.3 s");
    for (const int socket : fillers)
        ::close(socket);
    ::close(listener);
}

TEST(TransferTest, TheUsersProxyExceptionsAreKept)
{
    const QByteArray saved = qgetenv("no_proxy");
    const QByteArray savedUpper = qgetenv("NO_PROXY");
    // NO_PROXY is cleared so that only no_proxy is seen. The loopback names go before the user's
    // list, and "*" stays alone.
    qunsetenv("NO_PROXY");
    const struct
    {
        QByteArray variable;
        QByteArray hosts;
    } cases[] = {
        {"", "localhost,127.0.0.1,::1"}, {"intranet.example, .corp", "localhost,127.0.0.1,::1,intranet.example, .corp"},
        {"*", "*"}, // every host, which libcurl understands only alone
    };
    for (const auto &item : cases) {
        qputenv("no_proxy", item.variable);
        EXPECT_EQ(Transfer::NoProxyHosts(), item.hosts) << item.variable.constData();
    }
    qunsetenv("no_proxy");
    // NO_PROXY alone is honoured too.
    qputenv("NO_PROXY", ".corp");
    EXPECT_EQ(Transfer::NoProxyHosts(), "localhost,127.0.0.1,::1,.corp");
    // A null saved value means the variable was unset, so it is unset again rather than set empty.
    saved.isNull() ? qunsetenv("no_proxy") : qputenv("no_proxy", saved);
    savedUpper.isNull() ? qunsetenv("NO_PROXY") : qputenv("NO_PROXY", savedUpper);
}

TEST_F(HttpDownloadTest, AnswersBeyondTheCapFailAsTooLarge)
{
    // One that never ends, and one that announces more than the cap before sending it.
    for (const char *path : {"/endless", "/announced-huge"}) {
        TtgMultiDownloader downloader;
        // With a 256 KiB cap, both the endless answer and one announcing more than that fail as
        // too large, and nothing reaches the buffer.
        downloader.MaxSize = 256 * 1024;
        bool ok = true;
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        ok = downloader.Download(url(path), buffer);
        EXPECT_FALSE(ok) << path;
        EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toTooLarge) << path;
        EXPECT_TRUE(downloader.ResultText.contains("too large")) << downloader.ResultText.constData();
        EXPECT_EQ(buffer.size(), 0) << path;
    }
    // DownloadText holds the text cap even when the picture cap is set.
    TtgMultiDownloader downloader;
    // A new downloader starts with the picture cap. DownloadText still applies its own text limit,
    // named as 8 MiB in the message, and empties the stale text.
    EXPECT_EQ(downloader.MaxSize, Transfer::MaxPictureSize);
    QByteArray text = "stale";
    EXPECT_FALSE(downloader.DownloadText(url("/endless"), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(downloader.ResultText.contains("8 MiB")) << downloader.ResultText.constData();
}

TEST_F(HttpDownloadTest, ReportsTheAnnouncedSizeOnceAndEveryChunk)
{
    TtgMultiDownloader downloader;
    QList<qint64> begins;
    qint64 received = 0;
    int chunks = 0;
    // OnWorkBegin must come once, with the announced 200,000 bytes. OnWork gets each chunk's size,
    // whose sum must equal that; more than one chunk shows progress is reported during the
    // transfer.
    downloader.OnWorkBegin = [&](TtgMultiDownloader *sender, TWorkMode mode, qint64 count) {
        EXPECT_EQ(sender, &downloader);
        EXPECT_EQ(mode, wmRead);
        begins.append(count);
    };
    downloader.OnWork = [&](TtgMultiDownloader *, TWorkMode, qint64 count) {
        EXPECT_GT(count, 0);
        received += count;
        ++chunks;
    };
    bool ok = false;
    const QByteArray data = download(downloader, url("/fixture/blob.bin"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(data, binaryContent(200000));
    EXPECT_EQ(begins, QList<qint64> {200000});
    EXPECT_EQ(downloader.TotalSize(), 200000);
    EXPECT_EQ(received, 200000);
    EXPECT_GT(chunks, 1);
}

TEST_F(HttpDownloadTest, ACompressedAnswerAnnouncesNoSizeItWillNotKeep)
{
    // The announced length is that of the compressed body, the chunks are decompressed: a total
    // from it would be passed long before the end.
    TtgMultiDownloader downloader;
    QList<qint64> begins;
    qint64 received = 0;
    downloader.OnWorkBegin = [&](TtgMultiDownloader *, TWorkMode, qint64 count) { begins.append(count); };
    downloader.OnWork = [&](TtgMultiDownloader *, TWorkMode, qint64 count) { received += count; };
    bool ok = false;
    EXPECT_EQ(download(downloader, url("/gzipped"), &ok), QByteArray(100000, 'z'));
    EXPECT_TRUE(ok);
    EXPECT_EQ(received, 100000);
    // No OnWorkBegin call and a TotalSize of 0, while OnWork still counts all 100,000 decompressed
    // bytes.
    EXPECT_TRUE(begins.isEmpty());
    EXPECT_EQ(downloader.TotalSize(), 0);
}

TEST_F(HttpDownloadTest, CancelStopsATransferFromTheProgressCallbackOrAnotherThread)
{
    TtgMultiDownloader downloader;
    // Cancelling from inside OnWork on the endless answer ends it with ResultText of exactly CR LF
    // and "cancelled".
    downloader.OnWork = [&](TtgMultiDownloader *sender, TWorkMode, qint64) { sender->Cancel(); };
    bool ok = true;
    download(downloader, url("/endless"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toCancelled);
    EXPECT_EQ(downloader.ResultText, "\r\ncancelled");

    // While nothing arrives, as a window's Cancel button would.
    TtgMultiDownloader waiting;
    QElapsedTimer timer;
    timer.start();
    // After 200 ms, another thread cancels while Download waits on the slow answer. The 3 s bound
    // shows the wait was broken off.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        waiting.Cancel();
    });
    download(waiting, url("/slow"), &ok);
    canceller.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(waiting.Outcome(), TTransferOutcome::toCancelled);
    EXPECT_LT(timer.elapsed(), 3000);

    // A cancelled downloader works again for the next address.
    EXPECT_EQ(download(waiting, url("/page"), &ok), "<html><body>a page</body></html>");
    EXPECT_TRUE(ok);
}

TEST_F(HttpDownloadTest, ACancelBeforeTheDownloadStartsStopsIt)
{
    // A window's Cancel pressed before its worker thread reaches Download.
    TtgMultiDownloader downloader;
    downloader.Cancel();
    bool ok = true;
    EXPECT_EQ(download(downloader, url("/page"), &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toCancelled);

    // The early cancel is used up by the first download, so the second fetches the page.
    EXPECT_EQ(download(downloader, url("/page"), &ok), "<html><body>a page</body></html>");
    EXPECT_TRUE(ok);
}

TEST_F(HttpDownloadTest, AStreamThatCannotBeWrittenFailsTheDownload)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("cover.jpg");
    TestSupport::writeFile(file, "jpeg");
    // A read-only buffer fails both an HTTP download and a local file copy with the same "could
    // not be stored" message.
    for (const QByteArray &address : {url("/page"), file.toUtf8()}) {
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        TtgMultiDownloader downloader;
        EXPECT_FALSE(downloader.Download(address, readOnly)) << address.constData();
        EXPECT_TRUE(downloader.ResultText.startsWith("\r\nthe download could not be stored"))
            << downloader.ResultText.constData();
    }
}

TEST_F(HttpDownloadTest, EveryDownloadStartsWithEmptyResultText)
{
    TtgMultiDownloader downloader;
    bool ok = true;
    // The failed redirect chain leaves text that must not carry over. An FTP address without a
    // path gives only its own error, and the page after that gives only the page.
    download(downloader, url("/redirect/6"), &ok);
    ASSERT_FALSE(ok);
    download(downloader, "ftp://127.0.0.1", &ok);
    EXPECT_EQ(downloader.ResultText, "\r\nAFTP: No valid link specified!");
    download(downloader, url("/page"), &ok);
    EXPECT_EQ(downloader.ResultText, "<html><body>a page</body></html>");
}

TEST_F(HttpDownloadTest, AddressesOfNoTransportGiveFalseWithoutText)
{
    // An unknown scheme, an upper-case "HTTP", a relative path and an empty address are all
    // unsupported: false, nothing written and no ResultText.
    for (const QByteArray address : {"gopher://127.0.0.1/x", "HTTP://127.0.0.1/page", "relative/file.jpg", ""}) {
        TtgMultiDownloader downloader;
        bool ok = true;
        EXPECT_EQ(download(downloader, address, &ok), "");
        EXPECT_FALSE(ok) << address.constData();
        EXPECT_EQ(downloader.ResultText, "") << address.constData();
        EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toUnsupported);
    }
}

TEST_F(HttpDownloadTest, GoesThroughTheConfiguredProxy)
{
    // The proxy is the test server, so the named host is never looked up.
    TtgMultiDownloader downloader;
    downloader.ProxyParams.Host = "127.0.0.1";
    // The proxy is the same test server, which answers 404. Its log shows it received the full
    // absolute address, as a proxy does.
    downloader.ProxyParams.Port = s_server->port();
    bool ok = false;
    download(downloader, "http://proxied.invalid/page", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(downloader.HttpStatus(), 404);
    EXPECT_TRUE(requestLog().contains("http://proxied.invalid/page\n"));
}

// HttpGetDocument writes from the stream's start without truncating. "arrived" overwrites the
// first 7 of 40 digits, so "7890…" follows it.
TEST_F(HttpDownloadTest, OneCallGetWritesFromTheStreamsStart)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("0123456789012345678901234567890123456789");
    Transfer::TTransferResult result;
    EXPECT_TRUE(Transfer::HttpGetDocument(url("/redirect/1"), buffer, {}, &result));
    EXPECT_TRUE(buffer.data().startsWith("arrived7890"));
    EXPECT_EQ(result.HttpStatus, 200);
    EXPECT_TRUE(result.HttpSuccess());

    // A 503 still counts as a performed request, but HttpSuccess is false and the reason is "HTTP
    // 503".
    EXPECT_TRUE(Transfer::HttpGetDocument(url("/status/503"), buffer, {}, &result));
    EXPECT_FALSE(result.HttpSuccess());
    EXPECT_EQ(result.FailureReason(), "HTTP 503");

    Transfer::TTransferOptions refused;
    refused.ConnectTimeoutMs = 2000;
    // A port nobody listens on: the server's own port right after it stopped would do, but a
    // reserved one is simpler.
    result = Transfer::HttpGet("http://127.0.0.1:1/", refused);
    EXPECT_FALSE(result.Performed());
    EXPECT_EQ(result.HttpStatus, 0);
    EXPECT_FALSE(result.FailureReason().isEmpty());
}

// ---- HTTPS

class HttpsDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_certificate = m_folder.filePath("cert.pem");
        const QString key = m_folder.filePath("key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                m_certificate});
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            GTEST_SKIP() << "openssl could not make a certificate: " << openssl.readAllStandardError().constData();
        ASSERT_TRUE(m_server.start(QStringLiteral("http_server.py"),
            {QStringLiteral("--fixtures"), m_folder.path(), QStringLiteral("--tls"), m_certificate, key}))
            << m_server.error().toStdString();
    }

    QTemporaryDir m_folder;
    QString m_certificate;
    ServerProcess m_server;
};

TEST_F(HttpsDownloadTest, FetchesFromATrustedServerAndRefusesAnUntrustedOne)
{
    TtgMultiDownloader downloader;
    // Trusting the certificate file lets two HTTPS redirects be followed to "arrived".
    downloader.CACertificateFile = m_certificate;
    bool ok = false;
    EXPECT_EQ(download(downloader, m_server.url("https", "/redirect/2"), &ok), "arrived");
    EXPECT_TRUE(ok) << downloader.ResultText.constData();
    EXPECT_EQ(downloader.HttpStatus(), 200);

    // Without the certificate the system's store does not know it.
    TtgMultiDownloader untrusting;
    // A downloader without that file must fail as a plain failure with some message.
    download(untrusting, m_server.url("https", "/page"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(untrusting.Outcome(), TTransferOutcome::toFailed);
    EXPECT_FALSE(untrusting.ResultText.trimmed().isEmpty());
}

// ---- FTP

class FtpDownloadTest : public ::testing::Test
{
protected:
    // The FTP root gets a 50,000-byte file in a subfolder, with a space in its name, and a text
    // file at the top.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath("pub/covers");
        TestSupport::writeFile(m_root.filePath("pub/covers/front cover.jpg"), binaryContent(50000));
        TestSupport::writeFile(m_root.filePath("top.txt"), "at the root");
    }
    // Starts the server; skipped (with the reason) without python3-pyftpdlib.
    bool startServer(ServerProcess &server, const QStringList &extra = {})
    {
        if (server.start(QStringLiteral("ftp_server.py"), QStringList {m_root.path()} + extra))
            return true;
        // Only a missing pyftpdlib becomes a skip; any other start error fails the test.
        if (server.error().contains("pyftpdlib"))
            m_skip = QStringLiteral("python3-pyftpdlib is not installed");
        else
            ADD_FAILURE() << server.error().toStdString();
        return false;
    }

    QTemporaryDir m_root;
    QString m_skip;
};

TEST_F(FtpDownloadTest, RetrievesAFileReplacingTheStreamsContent)
{
    ServerProcess server;
    if (!startServer(server))
        GTEST_SKIP() << m_skip.toStdString();
    TtgMultiDownloader downloader;
    bool ok = false;
    // FTP replaces the stream's content: 60,000 'o' bytes give way to the 50,000-byte file with no
    // tail left, unlike the HTTP appends above. ResultText holds the file too.
    QByteArray data
        = download(downloader, server.url("ftp", "/pub/covers/front cover.jpg"), &ok, QByteArray(60000, 'o'));
    EXPECT_TRUE(ok) << downloader.ResultText.constData();
    EXPECT_EQ(data, binaryContent(50000));
    EXPECT_EQ(downloader.ResultText, binaryContent(50000));

    data = download(downloader, server.url("ftp", "/top.txt"), &ok);
    EXPECT_TRUE(ok) << downloader.ResultText.constData();
    EXPECT_EQ(data, "at the root");
}

TEST_F(FtpDownloadTest, NamesAreTakenLiterallyWhateverTheirCharacters)
{
    // "#" would cut the address, "?" start a query, "%" be decoded, ";type=" switch the mode.
    const QStringList names {"pub/covers/cover #1.jpg", "pub/covers/100%25.jpg", "pub/what?/x.txt", "pub/a;type=d"};
    for (const QString &name : names) {
        // Each file holds its own relative name, so the downloaded bytes show which file the
        // server sent.
        QDir(m_root.path()).mkpath(QFileInfo(m_root.filePath(name)).path());
        TestSupport::writeFile(m_root.filePath(name), name.toUtf8());
    }
    ServerProcess server;
    if (!startServer(server))
        GTEST_SKIP() << m_skip.toStdString();
    for (const QString &name : names) {
        TtgMultiDownloader downloader;
        bool ok = false;
        EXPECT_EQ(download(downloader, server.url("ftp", "/" + name.toUtf8()), &ok), name.toUtf8());
        EXPECT_TRUE(ok) << name.toStdString() << ": " << downloader.ResultText.constData();
    }
}

TEST_F(FtpDownloadTest, FailuresNameTheStepThatFailed)
{
    ServerProcess server;
    if (!startServer(server))
        GTEST_SKIP() << m_skip.toStdString();
    // ResultText names the FTP step that failed. A missing folder fails at ChangeWorkingDir with
    // the folder path, a missing file at RetrieveFile with its name, and a path ending in '/' at
    // RetrieveFile with an empty name.
    const struct
    {
        QByteArray path;
        QByteArray error;
    } cases[] = {
        {"/pub/missing/x.jpg", "\r\nAFTP: ChangeWorkingDir(/pub/missing/) error!"},
        {"/pub/covers/back.jpg", "\r\nAFTP: RetrieveFile(back.jpg) error!"},
        {"/pub/covers/", "\r\nAFTP: RetrieveFile() error!"},
    };
    for (const auto &item : cases) {
        TtgMultiDownloader downloader;
        bool ok = true;
        download(downloader, server.url("ftp", item.path), &ok);
        EXPECT_FALSE(ok) << item.path.constData();
        EXPECT_EQ(downloader.ResultText, item.error) << item.path.constData();
    }
    TtgMultiDownloader downloader;
    bool ok = true;
    // An address with host and port but no path is not a valid link.
    download(downloader, "ftp://127.0.0.1:" + QByteArray::number(server.port()), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.ResultText, "\r\nAFTP: No valid link specified!");
}

TEST_F(FtpDownloadTest, ARefusedLoginIsALoginError)
{
    ServerProcess server;
    // The server is started with anonymous login refused, so the downloader's login fails.
    if (!startServer(server, {QStringLiteral("--no-anonymous")}))
        GTEST_SKIP() << m_skip.toStdString();
    TtgMultiDownloader downloader;
    bool ok = true;
    download(downloader, server.url("ftp", "/top.txt"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.ResultText, "\r\nAFTP: Login error!");
}

// ---- Local files

TEST(FileCopyTest, CopiesInBlocksReportingTheRunningTotal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cover art.jpg");
    TestSupport::writeFile(path, binaryContent(20000));

    for (const QByteArray &address : {path.toUtf8(), QUrl::fromLocalFile(path).toEncoded()}) {
        TtgMultiDownloader downloader;
        QList<qint64> begins;
        QList<qint64> counts;
        downloader.OnWorkBegin = [&](TtgMultiDownloader *, TWorkMode, qint64 count) { begins.append(count); };
        downloader.OnWork = [&](TtgMultiDownloader *, TWorkMode, qint64 count) { counts.append(count); };
        bool ok = false;
        EXPECT_EQ(download(downloader, address, &ok, "head"), "head" + binaryContent(20000));
        EXPECT_TRUE(ok);
        EXPECT_EQ(begins, QList<qint64> {20000});
        EXPECT_EQ(counts, (QList<qint64> {8192, 16384, 20000}));
        EXPECT_TRUE(downloader.ResultText.isEmpty());
    }
}

TEST(FileCopyTest, AFailedCopyLeavesNothingInTheStreamAndSaysWhy)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("cover.jpg");
    TestSupport::writeFile(path, binaryContent(20000));
    TtgMultiDownloader downloader;
    // The first total above 8192 is 16384, so the copy is cancelled after its second block. The
    // stream keeps only "head", dropping what was copied.
    downloader.OnWork = [](TtgMultiDownloader *sender, TWorkMode, qint64 copied) {
        if (copied > 8192)
            sender->Cancel();
    };
    bool ok = true;
    EXPECT_EQ(download(downloader, path.toUtf8(), &ok, "head"), "head");
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toCancelled);

    // A file that opens but cannot be read (here: the process's memory at address 0) is an error,
    // not an empty copy.
    TtgMultiDownloader reader;
    EXPECT_EQ(download(reader, "/proc/self/mem", &ok, "head"), "head");
    EXPECT_FALSE(ok);
    // The message starts with CR LF and the path.
    EXPECT_TRUE(reader.ResultText.startsWith("\r\n/proc/self/mem: ")) << reader.ResultText.constData();
}

TEST(FileCopyTest, AMissingFileCopiesNothingAndAFifoIsNeverOpened)
{
    QTemporaryDir folder;
    TtgMultiDownloader downloader;
    bool ok = false;
    // A missing file is no error: true, with nothing written.
    EXPECT_EQ(download(downloader, folder.filePath("missing.jpg").toUtf8(), &ok), "");
    EXPECT_TRUE(ok);

    const QString fifo = folder.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A FIFO is refused as not a regular file, without being opened.
    EXPECT_EQ(download(downloader, fifo.toUtf8(), &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(downloader.ResultText.contains("not a regular file"));

    TestSupport::writeFile(folder.filePath("big.bin"), binaryContent(3000));
    // A 3000-byte file over a 2048-byte MaxSize fails as too large.
    downloader.MaxSize = 2048;
    download(downloader, folder.filePath("big.bin").toUtf8(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.Outcome(), TTransferOutcome::toTooLarge);
}

} // namespace
