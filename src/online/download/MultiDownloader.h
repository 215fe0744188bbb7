#pragma once

#include "online/download/Transfer.h"

#include <QByteArray>

#include <atomic>
#include <functional>

class QIODevice;

enum TWorkMode { wmRead, wmWrite };

class TtgMultiDownloader;
// Progress of a transfer: the mode is always wmRead. Called on the thread that runs the transfer.
using TWorkEvent = std::function<void(TtgMultiDownloader *sender, TWorkMode workMode, qint64 workCount)>;

// Fetches what an address names into a stream: http:// and https:// through HTTP, ftp:// through
// anonymous FTP, an absolute path ("/..." or "file://...") by copying the file. The call blocks
// until the transfer ends; a window runs it on a worker thread and stops it with Cancel().
//
// Progress: OnWorkBegin once with the announced size (HTTP, when the server tells it and does not
// compress the answer; a file: its size); OnWork with the size of each chunk received (HTTP) or
// with the bytes copied so far (a file).
class TtgMultiDownloader
{
public:
    TtgMultiDownloader();

    // Appends the resource to `stream` at its current position (FTP replaces the stream's
    // content). True when the transfer was made: an HTTP error page counts, HttpStatus() tells.
    // On false ResultText holds the reasons, each after a CR LF, and nothing was added to the
    // stream (a stream that cannot be written to fails the download).
    bool Download(const QByteArray &address, QIODevice &stream);
    // Downloads into memory, capped at the text size; on failure `text` is empty.
    bool DownloadText(const QByteArray &address, QByteArray &text);

    // Stops the running transfer soon (from any thread, even a signal handler). A Cancel() that
    // comes before Download() starts stops that download at once; the flag is cleared when a
    // download ends, so the one after a cancelled download starts afresh.
    void Cancel() { m_cancel.store(true); }

    TUpdaterProxyParams ProxyParams;
    // After a success the downloaded content (HTTP and FTP), after a failure the error texts.
    QByteArray ResultText;
    TWorkEvent OnWork;
    TWorkEvent OnWorkBegin;
    QByteArray UserAgent;
    QByteArray Referer;

    // What a transfer may take: time-outs and the largest answer (the picture cap by default).
    int ConnectTimeoutMs = 15000;
    int TotalTimeoutMs = 60000;
    qint64 MaxSize = Transfer::MaxPictureSize;
    // HTTPS: certificates to trust instead of the system's (see TTransferOptions).
    QString CACertificateFile;

    // Of the last download: how the transfer ended, the HTTP status (0 without an HTTP answer),
    // the size the server announced (0 when unknown).
    Transfer::TTransferOutcome Outcome() const { return m_outcome; }
    int HttpStatus() const { return m_httpStatus; }
    qint64 TotalSize() const { return m_totalSize; }

    // The referrer a new downloader sends until its caller sets another.
    static QByteArray DefaultReferer();
    // The password of anonymous FTP logins.
    static QByteArray AnonymousPassword();

private:
    bool downloadHttp(const QByteArray &address, QIODevice &stream, qint64 maxSize);
    bool downloadFtp(const QByteArray &address, QIODevice &stream, qint64 maxSize);
    bool copyFile(const QString &path, QIODevice &stream, qint64 maxSize);
    bool download(const QByteArray &address, QIODevice &stream, qint64 maxSize);
    bool transfer(const QByteArray &address, QIODevice &stream, qint64 maxSize);
    bool fail(const QString &message, Transfer::TTransferOutcome outcome);
    bool failToStore(const QIODevice &stream);
    Transfer::TTransferOptions options(qint64 maxSize) const;

    // Lock-free, so that Cancel() may be called from a signal handler.
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> m_cancel {false};
    bool m_workBegun = false;
    Transfer::TTransferOutcome m_outcome = Transfer::TTransferOutcome::toOK;
    int m_httpStatus = 0;
    qint64 m_totalSize = 0;
};
