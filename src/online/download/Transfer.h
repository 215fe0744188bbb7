#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// A proxy for HTTP transfers; an empty host means none.
struct TUpdaterProxyParams
{
    QByteArray Host;
    int Port = 8080;
    QByteArray UserName;
    QByteArray Password;
    bool UseAuthentication = false;
};

namespace Transfer {

inline constexpr qint64 MiB = 1024 * 1024;
// Caps on what one answer may bring: pages and XML answers, pictures.
inline constexpr qint64 MaxTextSize = 8 * MiB;
inline constexpr qint64 MaxPictureSize = 32 * MiB;

// "8 MiB", "512 KiB", "1000 bytes".
QString SizeText(qint64 bytes);

// "Orlenta/<version> (<contact>)": services such as MusicBrainz want to know who asks.
QByteArray DefaultUserAgent();

// The hosts reached without a proxy: this machine, and those of the user's no_proxy variable.
QByteArray NoProxyHosts();

// How one transfer is made. The defaults are those of a program that waits politely but not for
// ever; tests shorten the time-outs.
struct TTransferOptions
{
    QByteArray UserAgent = DefaultUserAgent();
    // Sent as "Referer:" when not empty.
    QByteArray Referer;
    TUpdaterProxyParams Proxy;
    int ConnectTimeoutMs = 15000;
    // The whole transfer, connection and redirects included.
    int TotalTimeoutMs = 60000;
    qint64 MaxSize = MaxTextSize;
    // HTTPS: a PEM file of certificates to trust instead of the system's (for a server of one's
    // own, such as a test's).
    QString CACertificateFile;
    // Anonymous FTP logs in with this password (an e-mail address, by custom).
    QByteArray FtpPassword = "anonymous@orlenta.org";
    // Read by the progress callback: once set, the transfer stops soon and fails as cancelled. It
    // may be set from any thread.
    const std::atomic<bool> *Cancel = nullptr;
    // Called on the transferring thread: once with the announced size when it is known (above 0)
    // and is that of the chunks (not for a compressed answer), and with the size of every chunk
    // received.
    std::function<void(qint64 total)> OnBegin;
    std::function<void(qint64 chunk)> OnChunk;
};

enum class TTransferOutcome {
    toOK, // the request was made and answered (whatever its HTTP status)
    toFailed, // no answer: unknown host, refused connection, TLS failure, protocol error...
    toTimedOut,
    toTooLarge,
    toCancelled,
    toUnsupported, // a scheme this layer does not speak
};

struct TTransferResult
{
    TTransferOutcome Outcome = TTransferOutcome::toFailed;
    // The HTTP status of the last answer (after redirects), 0 when there was none.
    int HttpStatus = 0;
    QByteArray Body;
    // Why the transfer failed, in words a user understands; empty on toOK.
    QString Error;
    // libcurl's code, for the FTP path's finer distinctions.
    int CurlCode = 0;
    QByteArray EffectiveUrl;

    bool Performed() const { return Outcome == TTransferOutcome::toOK; }
    bool HttpSuccess() const { return Performed() && HttpStatus >= 200 && HttpStatus < 300; }
    // The error, or for a performed HTTP request that was not a success "HTTP <status>".
    QString FailureReason() const;
};

// GET of an http:// or https:// address. Redirects are followed (at most 5, to http and https
// only). The body is whatever the server answered, an error page included.
TTransferResult HttpGet(const QByteArray &url, const TTransferOptions &options = {});

// The one-call GET into a stream: on a performed request the stream is rewound and the document
// written from its start (what lay behind it stays); true when the request was performed.
bool HttpGetDocument(
    const QByteArray &url, QIODevice &stream, const TTransferOptions &options = {}, TTransferResult *result = nullptr);

// RETR of an ftp:// address, logged in as "anonymous". Used by TtgMultiDownloader, which words
// the failures itself.
TTransferResult FtpGet(const QByteArray &url, const TTransferOptions &options = {});

// libcurl's FTP failure classes.
bool IsLoginFailure(int curlCode);
bool IsDirectoryFailure(int curlCode);

} // namespace Transfer
