#include "MultiDownloader.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QUrl>

using Transfer::TTransferOutcome;

namespace {

bool writeAll(QIODevice &stream, const QByteArray &data)
{
    return stream.write(data) == data.size();
}

} // namespace

TtgMultiDownloader::TtgMultiDownloader()
    : UserAgent(Transfer::DefaultUserAgent())
    , Referer(DefaultReferer())
{ }

QByteArray TtgMultiDownloader::DefaultReferer()
{
    return "https://orlenta.org/download/";
}

QByteArray TtgMultiDownloader::AnonymousPassword()
{
    return Transfer::TTransferOptions().FtpPassword;
}

Transfer::TTransferOptions TtgMultiDownloader::options(qint64 maxSize) const
{
    Transfer::TTransferOptions options;
    options.UserAgent = UserAgent;
    options.Referer = Referer;
    options.Proxy = ProxyParams;
    options.ConnectTimeoutMs = ConnectTimeoutMs;
    options.TotalTimeoutMs = TotalTimeoutMs;
    options.MaxSize = maxSize;
    options.CACertificateFile = CACertificateFile;
    options.FtpPassword = AnonymousPassword();
    options.Cancel = &m_cancel;
    return options;
}

bool TtgMultiDownloader::fail(const QString &message, TTransferOutcome outcome)
{
    ResultText += "\r\n" + message.toUtf8();
    m_outcome = outcome;
    return false;
}

bool TtgMultiDownloader::Download(const QByteArray &address, QIODevice &stream)
{
    return download(address, stream, MaxSize);
}

bool TtgMultiDownloader::DownloadText(const QByteArray &address, QByteArray &text)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const bool ok = download(address, buffer, qMin(MaxSize, Transfer::MaxTextSize));
    text = ok ? buffer.data() : QByteArray();
    return ok;
}

bool TtgMultiDownloader::download(const QByteArray &address, QIODevice &stream, qint64 maxSize)
{
    ResultText.clear();
    m_workBegun = false;
    m_outcome = TTransferOutcome::toOK;
    m_httpStatus = 0;
    m_totalSize = 0;
    // The cancel flag is cleared when a download ends, not when it starts: a Cancel() that comes
    // before the worker thread gets here must stop this download, not vanish.
    const bool ok = transfer(address, stream, maxSize);
    m_cancel.store(false);
    return ok;
}

bool TtgMultiDownloader::transfer(const QByteArray &address, QIODevice &stream, qint64 maxSize)
{
    // The scheme is compared as typed, as the addresses come from search-link files.
    if (address.startsWith("http://") || address.startsWith("https://"))
        return downloadHttp(address, stream, maxSize);
    if (address.startsWith("ftp://"))
        return downloadFtp(address, stream, maxSize);
    if (address.startsWith("file://"))
        return copyFile(QUrl::fromEncoded(address).toLocalFile(), stream, maxSize);
    if (address.startsWith('/'))
        return copyFile(QString::fromUtf8(address), stream, maxSize);
    m_outcome = TTransferOutcome::toUnsupported;
    return false;
}

bool TtgMultiDownloader::downloadHttp(const QByteArray &address, QIODevice &stream, qint64 maxSize)
{
    Transfer::TTransferOptions transferOptions = options(maxSize);
    transferOptions.OnBegin = [this](qint64 total) {
        m_totalSize = total;
        if (OnWorkBegin && !m_workBegun) {
            m_workBegun = true;
            OnWorkBegin(this, wmRead, total);
        }
    };
    transferOptions.OnChunk = [this](qint64 chunk) {
        if (OnWork)
            OnWork(this, wmRead, chunk);
    };
    Transfer::TTransferResult result = Transfer::HttpGet(address, transferOptions);
    m_httpStatus = result.HttpStatus;
    if (!result.Performed())
        return fail(result.Error, result.Outcome);
    // Whatever document the server sent is the result, an error page included.
    if (!writeAll(stream, result.Body))
        return failToStore(stream);
    ResultText = std::move(result.Body);
    return true;
}

bool TtgMultiDownloader::failToStore(const QIODevice &stream)
{
    return fail(
        QStringLiteral("the download could not be stored: %1").arg(stream.errorString()), TTransferOutcome::toFailed);
}

namespace {

// Replaces the whole content of a stream (FTP does not append).
bool replaceContent(QIODevice &stream, const QByteArray &data)
{
    if (auto *buffer = qobject_cast<QBuffer *>(&stream)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto *file = qobject_cast<QFileDevice *>(&stream)) {
        file->seek(0);
        file->resize(0);
    } else {
        stream.seek(0);
    }
    return writeAll(stream, data);
}

} // namespace

bool TtgMultiDownloader::downloadFtp(const QByteArray &address, QIODevice &stream, qint64 maxSize)
{
    const QByteArray rest = address.mid(int(qstrlen("ftp://")));
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return fail(QStringLiteral("AFTP: No valid link specified!"), TTransferOutcome::toFailed);
    const QByteArray host = rest.left(slash);
    const QByteArray path = rest.mid(slash);
    const QByteArray directory = path.left(path.lastIndexOf('/') + 1);
    const QByteArray fileName = path.mid(directory.size());
    const QString retrieveError = QStringLiteral("AFTP: RetrieveFile(%1) error!").arg(QString::fromUtf8(fileName));
    // An address ending in "/" names a folder, and libcurl would list it.
    if (host.isEmpty() || fileName.isEmpty())
        return fail(host.isEmpty() ? QStringLiteral("AFTP: Login error!") : retrieveError, TTransferOutcome::toFailed);

    // "%2F" makes the path absolute, as the server's root is meant, not the login folder. The
    // names are the server's as they stand: every character that means something in a URL ("#",
    // "?", "%", ";") is encoded.
    QByteArray url = "ftp://" + host + "/%2F";
    const QList<QByteArray> segments = path.mid(1).split('/');
    for (qsizetype i = 0; i < segments.size(); ++i)
        url += (i > 0 ? "/" : "") + segments.at(i).toPercentEncoding();
    const Transfer::TTransferResult result = Transfer::FtpGet(url, options(maxSize));
    if (!result.Performed()) {
        switch (result.Outcome) {
        case TTransferOutcome::toCancelled:
        case TTransferOutcome::toTimedOut:
        case TTransferOutcome::toTooLarge:
            return fail(result.Error, result.Outcome);
        default:
            break;
        }
        if (Transfer::IsLoginFailure(result.CurlCode))
            return fail(QStringLiteral("AFTP: Login error!"), result.Outcome);
        if (Transfer::IsDirectoryFailure(result.CurlCode)) {
            return fail(
                QStringLiteral("AFTP: ChangeWorkingDir(%1) error!").arg(QString::fromUtf8(directory)), result.Outcome);
        }
        return fail(retrieveError, result.Outcome);
    }
    if (!replaceContent(stream, result.Body))
        return failToStore(stream);
    ResultText = result.Body;
    return true;
}

bool TtgMultiDownloader::copyFile(const QString &path, QIODevice &stream, qint64 maxSize)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    // A FIFO or a device named like a picture would block or never end.
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path), TTransferOutcome::toFailed);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()), TTransferOutcome::toFailed);
    const qint64 size = file.size();
    if (size > maxSize) {
        return fail(QStringLiteral("too large: the file exceeds %1").arg(Transfer::SizeText(maxSize)),
            TTransferOutcome::toTooLarge);
    }
    m_totalSize = size;
    if (OnWorkBegin) {
        m_workBegun = true;
        OnWorkBegin(this, wmRead, size);
    }
    // The blocks are gathered and appended together, so that a copy that fails half-way leaves
    // nothing of it in the stream (as HTTP and FTP leave nothing).
    QByteArray copied;
    copied.reserve(size);
    QByteArray block(8192, Qt::Uninitialized);
    for (;;) {
        if (m_cancel.load())
            return fail(QStringLiteral("cancelled"), TTransferOutcome::toCancelled);
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()), TTransferOutcome::toFailed);
        if (read == 0)
            break;
        // A file that grows while it is copied is still held to the cap.
        if (copied.size() + read > maxSize) {
            return fail(QStringLiteral("too large: the file exceeds %1").arg(Transfer::SizeText(maxSize)),
                TTransferOutcome::toTooLarge);
        }
        copied.append(block.constData(), read);
        if (OnWork)
            OnWork(this, wmRead, copied.size());
    }
    if (!writeAll(stream, copied))
        return failToStore(stream);
    return true;
}
