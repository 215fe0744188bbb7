/*
 * Runs two network verbs: a MusicBrainz search for artists or releases, printed as text rows or
 * compact JSON lines, and a fetch that writes an address's bytes to stdout or a file. Both install
 * a SIGINT handler through InterruptToCancel for their duration. The handler sets a process-wide
 * atomic flag, which the transfer gets as its cancel flag, and for fetch it also cancels the
 * registered downloader. Each InterruptToCancel resets the flag and replaces the registered
 * downloader. Its destructor restores the previous handler and clears that pointer.
 */
#include "CliSupport.h"
#include "Commands.h"

#include "online/download/MultiDownloader.h"
#include "online/musicbrainz/MusicBrainz.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace Cli {
namespace {

// Set only by the handler; transfers read it through InterruptToCancel::flag().
std::atomic<bool> g_interrupted {false};
// The download that Ctrl+C stops; its Cancel() is a lock-free atomic store, safe in the handler.
std::atomic<TtgMultiDownloader *> g_download {nullptr};
// The handler loads this pointer, and an atomic used inside a signal handler has to be lock-free.
static_assert(std::atomic<TtgMultiDownloader *>::is_always_lock_free);

// Has C linkage because it is handed to std::signal.
extern "C" void onLookupInterrupt(int)
{
    g_interrupted.store(true);
    if (TtgMultiDownloader *download = g_download.load())
        download->Cancel();
}

// Ctrl+C stops a transfer cleanly (through its cancel flag) instead of killing the program, also
// while the transfer waits for a server that sends nothing.
class InterruptToCancel
{
public:
    explicit InterruptToCancel(TtgMultiDownloader *download = nullptr)
    {
        // Cleared first so that an interrupt from an earlier command does not cancel this one at
        // once.
        g_interrupted.store(false);
        g_download.store(download);
        m_previous = std::signal(SIGINT, onLookupInterrupt);
    }
    // In runFetch this object is declared after the downloader, so it is destroyed first. The
    // handler is then gone, and the pointer cleared, before the downloader ends.
    ~InterruptToCancel()
    {
        std::signal(SIGINT, m_previous);
        g_download.store(nullptr);
    }
    const std::atomic<bool> *flag() const { return &g_interrupted; }

private:
    void (*m_previous)(int) = SIG_DFL;
};

// Drops empty parts before joining. Example: {"Smith, J", "", "1950 -", ""} gives "Smith, J; 1950
// -".
QString joined(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(QLatin1String("; "));
}

// Every TMBArtist field becomes a JSON member under its own field name, with no formatting.
QJsonObject artistJson(const TMBArtist &artist)
{
    return {
        {QStringLiteral("ArtistID"), artist.ArtistID},
        {QStringLiteral("Name"), artist.Name},
        {QStringLiteral("SortName"), artist.SortName},
        {QStringLiteral("LifeSpanBegin"), artist.LifeSpanBegin},
        {QStringLiteral("LifeSpanEnd"), artist.LifeSpanEnd},
        {QStringLiteral("Disambiguation"), artist.Disambiguation},
        {QStringLiteral("ArtistType"), artist.ArtistType},
        {QStringLiteral("Score"), artist.Score},
    };
}

// TrackCount goes through int. The list fields become JSON arrays of strings.
QJsonObject releaseJson(const TMBRelease &release)
{
    return {
        {QStringLiteral("ReleaseID"), release.ReleaseID},
        {QStringLiteral("Title"), release.Title},
        {QStringLiteral("TextRepresentationLanguage"), release.TextRepresentationLanguage},
        {QStringLiteral("TextRepresentationScript"), release.TextRepresentationScript},
        {QStringLiteral("ArtistID"), release.ArtistID},
        {QStringLiteral("ArtistName"), release.ArtistName},
        {QStringLiteral("TrackCount"), int(release.TrackCount)},
        {QStringLiteral("DiscIDs"), QJsonArray::fromStringList(release.DiscIDs)},
        {QStringLiteral("ArtistSortName"), release.ArtistSortName},
        {QStringLiteral("ASIN"), release.ASIN},
        {QStringLiteral("ReleaseDates"), QJsonArray::fromStringList(release.ReleaseDates)},
        {QStringLiteral("ReleaseType"), release.ReleaseType},
        {QStringLiteral("Score"), release.Score},
    };
}

// "ID  score  Name (sort name; type; begin - end; disambiguation)"
QString artistRow(const TMBArtist &artist)
{
    // Set only when one end is known. trimmed removes the dangling space: begin "1950" and end ""
    // give "1950 -".
    QString lifeSpan;
    if (!artist.LifeSpanBegin.isEmpty() || !artist.LifeSpanEnd.isEmpty())
        lifeSpan = (artist.LifeSpanBegin + QStringLiteral(" - ") + artist.LifeSpanEnd).trimmed();
    const QString details = joined({artist.SortName, artist.ArtistType, lifeSpan, artist.Disambiguation});
    // The score is right-aligned to width 3, so 95 prints as " 95". The parentheses are left out
    // when no details are present.
    return QStringLiteral("%1  %2  %3%4")
        .arg(artist.ArtistID)
        .arg(artist.Score, 3)
        .arg(artist.Name, details.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(details));
}

// "ID  score  Artist - Title (type; n tracks; first date=country)"
QString releaseRow(const TMBRelease &release)
{
    // A zero track count is left out. Only the first release date is shown, and nothing is shown
    // when there are none.
    const QString tracks = release.TrackCount ? QStringLiteral("%1 tracks").arg(release.TrackCount) : QString();
    const QString details = joined({release.ReleaseType, tracks, release.ReleaseDates.value(0)});
    return QStringLiteral("%1  %2  %3 - %4%5")
        .arg(release.ReleaseID)
        .arg(release.Score, 3)
        .arg(release.ArtistName, release.Title, details.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(details));
}

// Prints one line per item. Compact JSON keeps each object on its own line. stdout is flushed
// before the stderr note so the two streams stay in order. A search with no hits still returns 0,
// and the note appears only in text mode, so JSON output stays empty.
template <typename List, typename Row, typename Json>
int printList(const List &list, bool json, Row row, Json toJson)
{
    for (const auto &item : list.All()) {
        if (json)
            out() << QJsonDocument(toJson(item)).toJson(QJsonDocument::Compact) << '\n';
        else
            out() << row(item) << '\n';
    }
    out().flush();
    if (!json && list.Count() == 0)
        err() << "nothing found" << Qt::endl;
    return 0;
}

} // namespace

int runMusicBrainz(TSession &, const QStringList &arguments)
{
    QStringList rest = arguments;
    // --json is removed wherever it appears, so "releases ID Title --json" leaves ["releases",
    // "ID", "Title"].
    const bool json = rest.removeAll(QStringLiteral("--json")) > 0;
    const QString kind = rest.value(0);
    const auto usage = [] {
        printError(QStringLiteral("usage: orlenta-cli musicbrainz artists NAME [--json] | "
                                  "musicbrainz releases ARTIST_ID [TITLE] [--json]"));
        return UsageError;
    };
    // With no downloader given, a search is stopped only through the flag in options.Cancel.
    InterruptToCancel interrupt;
    Transfer::TTransferOptions options;
    options.Cancel = interrupt.flag();
    // An artist name made of several words must be passed as one quoted argument, because exactly
    // two items are accepted.
    if (kind == u"artists" && rest.size() == 2) {
        TMBArtistList list;
        if (!list.Search(rest.at(1), options)) {
            printError(list.LastError());
            return 1;
        }
        return printList(list, json, artistRow, artistJson);
    }
    if (kind == u"releases" && (rest.size() == 2 || rest.size() == 3)) {
        TMBReleaseList list;
        if (!list.Search(rest.at(1), rest.value(2), options)) {
            printError(list.LastError());
            return 1;
        }
        return printList(list, json, releaseRow, releaseJson);
    }
    return usage();
}

int runFetch(TSession &, const QStringList &arguments)
{
    QString url;
    QString target;
    // A second positional argument, a stray option or "-o" with no value all clear url, and the
    // empty url then leads to the usage message.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"-o" && i + 1 < arguments.size()) {
            target = arguments.at(++i);
        } else if (url.isEmpty() && !argument.startsWith(u'-')) {
            url = argument;
        } else {
            url.clear();
            break;
        }
    }
    if (url.isEmpty()) {
        printError(QStringLiteral("usage: orlenta-cli fetch URL [-o FILE]"));
        return UsageError;
    }

    const QByteArray address = url.toUtf8();
    // The layer copies nothing from a missing file and calls that a success; a user asking for
    // the file is told.
    const QString localPath = address.startsWith("file://") ? QUrl::fromEncoded(address).toLocalFile()
        : address.startsWith('/')                           ? url
                                                            : QString();
    if (!localPath.isEmpty() && !QFileInfo::exists(localPath)) {
        printError(QStringLiteral("%1: no such file").arg(url));
        return 1;
    }
    TtgMultiDownloader downloader;
    // Declared after the downloader so it is destroyed before it.
    InterruptToCancel interrupt(&downloader);
    ProgressBar progress(QStringLiteral("fetch"));
    // HTTP reports each chunk, a file copy the bytes so far.
    const bool chunks = address.startsWith("http://") || address.startsWith("https://");
    qint64 total = 0;
    qint64 received = 0;
    const QString name = url.section(u'/', -1);
    // The total arrives once at the start. The progress bar counts in KiB, so a total below 1024
    // bytes shows as 0.
    downloader.OnWorkBegin = [&](TtgMultiDownloader *, TWorkMode, qint64 count) { total = count; };
    downloader.OnWork = [&](TtgMultiDownloader *, TWorkMode, qint64 count) {
        // For HTTP each count is one chunk and is added. For other sources it is the running total
        // and replaces the old value. Example: chunks of 4096 and 2048 give 6144.
        received = chunks ? received + count : count;
        progress(int(received / 1024), int(total / 1024), name);
    };

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!downloader.Download(address, buffer)) {
        // A failure with no reason text is reported as an unsupported address.
        const QString reason = QString::fromUtf8(downloader.ResultText).trimmed();
        printError(
            QStringLiteral("%1: %2").arg(url, reason.isEmpty() ? QStringLiteral("unsupported address") : reason));
        return 1;
    }
    const int status = downloader.HttpStatus();
    // A status of 0 is taken as "no HTTP status" and passes. Any status outside 200 to 299 fails
    // even though the download call succeeded.
    if (status != 0 && (status < 200 || status >= 300)) {
        printError(QStringLiteral("%1: HTTP %2").arg(url).arg(status));
        return 1;
    }
    if (target.isEmpty()) {
        // Text already buffered in out() is flushed first so that it comes before the raw bytes.
        out().flush();
        std::fwrite(buffer.data().constData(), 1, size_t(buffer.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    QString error;
    // Without -o the bytes go to stdout and this step is skipped. A write error is reported under
    // the target's name.
    if (!AtomicFile::write(target, buffer.data(), &error)) {
        printError(QStringLiteral("%1: %2").arg(target, error));
        return 1;
    }
    return 0;
}

} // namespace Cli
