/*
 * Runs single HTTP(S) or anonymous FTP GETs through libcurl's easy interface and turns each into a
 * TTransferResult. HttpGet and FtpGet check the scheme and hand over to perform. perform builds
 * one easy handle per call and points the write and progress callbacks at a Context on its stack,
 * which carries the options, the growing body and the abort flags. After curl_easy_perform it maps
 * libcurl's code and those flags to an outcome and an error a user can read. libcurl's global
 * initialisation runs once, before the first handle; HttpGetDocument and the failure-class helpers
 * build on these results.
 */
#include "Transfer.h"

#include <QBuffer>
#include <QIODevice>

#include <curl/curl.h>

#include <mutex>

namespace Transfer {

namespace {

// Where a contact for the program's requests is; services that log abusive clients ask for one.
constexpr const char *ContactAddress = "https://orlenta.org/contact";

// curl_global_init must run before any easy handle exists; call_once makes the first transfer on
// any thread do it exactly once, and concurrent callers wait until it has finished.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by onData and onProgress through their user pointers; it lives on perform's stack, which
// is enough because curl_easy_perform returns only after the transfer has ended. Both callbacks
// abort only by returning a value, so the flags record why.
struct Context
{
    const TTransferOptions *options = nullptr;
    CURL *curl = nullptr;
    QByteArray body;
    bool tooLarge = false;
    bool cancelled = false;
    bool begun = false;
};

// Options without a cancel flag never cancel; relaxed order suffices because only the flag itself
// is read.
bool cancelRequested(const Context &context)
{
    return context.options->Cancel && context.options->Cancel->load(std::memory_order_relaxed);
}

// A compressed answer announces the length of the compressed body, while the chunks are
// decompressed.
bool contentEncoded(CURL *curl)
{
    // Request -1 means the last response, after any redirects; index 0 takes the first
    // Content-Encoding header.
    curl_header *header = nullptr;
    if (curl_easy_header(curl, "Content-Encoding", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return false;
    const QByteArray value = QByteArray(header->value).trimmed().toLower();
    // An empty value or "identity" means the body arrives as sent, so the announced length matches
    // the chunks.
    return !value.isEmpty() && value != "identity";
}

// libcurl's write callback. Returning less than size * count makes libcurl stop with a write
// error, which hides the cause; hence the flags in the Context.
size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto &context = *static_cast<Context *>(user);
    const qint64 length = qint64(size * count);
    if (cancelRequested(context)) {
        context.cancelled = true;
        return 0;
    }
    // The cap is checked against what is held plus this chunk, so an answer without an announced
    // size is stopped here too. With an 8 MiB cap, 8 MiB minus 10 bytes held and a 16-byte chunk,
    // none of that chunk is kept.
    if (context.body.size() + length > context.options->MaxSize) {
        context.tooLarge = true;
        return 0;
    }
    // The size is told once, at the first chunk, when it is known and is that of what arrives.
    if (!context.begun && context.options->OnBegin) {
        // begun is set before the size is asked for, so a size that is unknown, zero or compressed
        // is not reported at any later chunk either.
        context.begun = true;
        curl_off_t total = -1;
        if (curl_easy_getinfo(context.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total) == CURLE_OK && total > 0
            && !contentEncoded(context.curl))
            context.options->OnBegin(qint64(total));
    }
    context.body.append(data, length);
    if (context.options->OnChunk)
        context.options->OnChunk(length);
    // Returning the full count tells libcurl the whole chunk was taken.
    return size * count;
}

// Called by libcurl several times a second even while nothing arrives, so a cancel is seen soon.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
    auto &context = *static_cast<Context *>(user);
    if (cancelRequested(context)) {
        context.cancelled = true;
        return 1;
    }
    return 0;
}

// Whole seconds are shown without a decimal, the rest with one: 15000 gives "15", 2500 gives
// "2.5".
QString seconds(int ms)
{
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

} // namespace

// Picks the largest unit that divides the size exactly: 524288 gives "512 KiB", 1536 gives "1536
// bytes", 0 gives "0 bytes".
QString SizeText(qint64 bytes)
{
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

namespace {

enum class Protocol { Http, Ftp };

TTransferResult perform(const QByteArray &url, const TTransferOptions &options, Protocol protocol)
{
    initialiseOnce();
    TTransferResult result;
    CURL *curl = curl_easy_init();
    if (!curl) {
        result.Error = QStringLiteral("the transfer could not be set up");
        return result;
    }
    Context context;
    context.options = &options;
    context.curl = curl;
    // libcurl writes its detailed message here; the buffer stays alive until the handle is cleaned
    // up.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    const QByteArray userAgent = options.UserAgent;
    const QByteArray referer = options.Referer;
    const QByteArray caFile = options.CACertificateFile.toLocal8Bit();
    // libcurl's user:password form; it is built on every call but set only on the FTP path.
    const QByteArray userPassword = "anonymous:" + options.FtpPassword;

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Transfers run on worker threads; signals must not be used for time-outs there.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
    // Progress callbacks are off by default; without this, onProgress never runs and a stalled
    // transfer could not be cancelled before its time-out.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.TotalTimeoutMs));
    // An announced size above the cap fails before anything is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxSize));
    // The machine's proxy settings apply, but never to this machine itself. Setting this replaces
    // the no_proxy variable, so the user's exceptions are added.
    const QByteArray noProxy = NoProxyHosts();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.constData());
    // Without a file name, libcurl's default certificate store stays in use.
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    QByteArray proxyHost = options.Proxy.Host;
    if (protocol == Protocol::Http) {
        // Any other scheme, also as a redirect target, fails with CURLE_UNSUPPORTED_PROTOCOL,
        // which is mapped below to toUnsupported.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // An empty string offers every encoding libcurl can decode; it decodes before onData sees
        // the data, which is why contentEncoded exists.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        if (!userAgent.isEmpty())
            curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.constData());
        if (!referer.isEmpty())
            curl_easy_setopt(curl, CURLOPT_REFERER, referer.constData());
        // options.Proxy is applied only on the HTTP path; FTP transfers are not sent through it.
        if (!proxyHost.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(options.Proxy.Port));
            if (options.Proxy.UseAuthentication) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, options.Proxy.UserName.constData());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, options.Proxy.Password.constData());
            }
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERPWD, userPassword.constData());
        // One CWD to the file's folder, then RETR of the name: the two steps fail apart.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    }

    // Blocks until the transfer ends, fails, times out or a callback aborts it.
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // Read before curl_easy_cleanup, since the handle's information is gone once it has been
    // freed.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Zero when no connection was made: a time-out then is the connect time-out.
    curl_off_t connectTime = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    char *effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.EffectiveUrl = effective;
    curl_easy_cleanup(curl);

    result.CurlCode = int(code);
    // FTP reply codes come through the same info field; they are not passed on as an HTTP status.
    result.HttpStatus = protocol == Protocol::Http ? int(status) : 0;
    if (code == CURLE_OK) {
        result.Outcome = TTransferOutcome::toOK;
        // Any answered request counts as performed, an HTTP error status included.
        result.Body = std::move(context.body);
        return result;
    }
    // The callback flags are tested before the codes because an abort in onData surfaces as a
    // write error, not as its cause.
    if (context.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
        result.Outcome = TTransferOutcome::toCancelled;
        result.Error = QStringLiteral("cancelled");
    } else if (context.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.Outcome = TTransferOutcome::toTooLarge;
        result.Error = QStringLiteral("too large: the answer exceeds %1").arg(SizeText(options.MaxSize));
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        result.Outcome = TTransferOutcome::toTimedOut;
        // Example: with the default options, a host that never accepts gives "could not connect
        // within 15 s", while a stalled download gives "timed out after 60 s".
        result.Error = connectTime == 0
            ? QStringLiteral("could not connect within %1 s").arg(seconds(options.ConnectTimeoutMs))
            : QStringLiteral("timed out after %1 s").arg(seconds(options.TotalTimeoutMs));
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        result.Outcome = TTransferOutcome::toUnsupported;
        result.Error = QStringLiteral("unsupported address (only http and https, also after a redirect)");
    } else {
        result.Outcome = TTransferOutcome::toFailed;
        // libcurl's detailed message when it wrote one, otherwise its generic text for the code.
        result.Error = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
    }
    return result;
}

} // namespace

QByteArray DefaultUserAgent()
{
    // The form is name/version followed by the contact address in parentheses; the version comes
    // from a compile-time macro.
    return QByteArray("Orlenta/" ORLENTA_VERSION " ( ") + ContactAddress + " )";
}

QByteArray NoProxyHosts()
{
    // The lower-case variable wins when both are set; blanks around the value are dropped.
    QByteArray user = qgetenv("no_proxy").trimmed();
    if (user.isEmpty())
        user = qgetenv("NO_PROXY").trimmed();
    // A lone "*" already exempts every host, so it is passed on unchanged.
    if (user == "*")
        return user;
    const QByteArray loopback = "localhost,127.0.0.1,::1";
    return user.isEmpty() ? loopback : loopback + ',' + user;
}

QString TTransferResult::FailureReason() const
{
    // A performed request with status 404 gives "HTTP 404"; FTP results carry status 0 and so give
    // an empty reason.
    if (!Performed())
        return Error;
    if (HttpStatus != 0 && (HttpStatus < 200 || HttpStatus >= 300))
        return QStringLiteral("HTTP %1").arg(HttpStatus);
    return {};
}

TTransferResult HttpGet(const QByteArray &url, const TTransferOptions &options)
{
    if (!url.startsWith("http://") && !url.startsWith("https://")) {
        TTransferResult result;
        result.Outcome = TTransferOutcome::toUnsupported;
        result.Error = QStringLiteral("unsupported address (only http and https)");
        return result;
    }
    return perform(url, options, Protocol::Http);
}

bool HttpGetDocument(const QByteArray &url, QIODevice &stream, const TTransferOptions &options, TTransferResult *result)
{
    TTransferResult local = HttpGet(url, options);
    // An HTTP error page is performed too, so it is written into the stream as well.
    const bool performed = local.Performed();
    if (performed) {
        stream.seek(0);
        stream.write(local.Body);
    }
    // The result is moved out only after its body has been written to the stream.
    if (result)
        *result = std::move(local);
    return performed;
}

TTransferResult FtpGet(const QByteArray &url, const TTransferOptions &options)
{
    if (!url.startsWith("ftp://")) {
        TTransferResult result;
        result.Outcome = TTransferOutcome::toUnsupported;
        result.Error = QStringLiteral("unsupported address (only ftp)");
        return result;
    }
    return perform(url, options, Protocol::Ftp);
}

// Codes meaning no usable FTP session came about: the host could not be resolved or reached, the
// address was malformed, the server answered oddly or refused the login.
bool IsLoginFailure(int curlCode)
{
    switch (curlCode) {
    case CURLE_LOGIN_DENIED:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

bool IsDirectoryFailure(int curlCode)
{
    // libcurl reports a refused change of folder on the server with this code.
    return curlCode == CURLE_REMOTE_ACCESS_DENIED;
}

} // namespace Transfer
