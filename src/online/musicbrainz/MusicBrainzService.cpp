/*
 * Sends requests to the MusicBrainz service at a pace shared by the whole process, and checks what
 * goes into them. Get ties the pieces together: it takes the host from ServiceHost, books and
 * waits for a turn in the shared Pace state, runs a size-capped HttpGet, and reads the reason from
 * the service's error document on failure. The pace state and the interval are shared by every
 * thread that calls Get. The interval is read at each booking, so a change takes effect from the
 * next one.
 */
#include "MusicBrainzService.h"

#include "online/xml/XMLLib.h"

#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace MusicBrainz {

namespace {

// Milliseconds between two requests. It is atomic because tests may change it while other threads
// are booking turns.
std::atomic<int> g_interval {1000};

using Clock = std::chrono::steady_clock;

struct Pace
{
    std::mutex mutex;
    // The time of the last request, sent or booked.
    Clock::time_point last {};
    // False until the first booking, so the first request of the process goes out at once.
    bool any = false;
};

Pace &pace()
{
    // A function-local static, built on first use, so all lookups share one mutex and one booking.
    static Pace instance;
    return instance;
}

// Waits until the interval since the previous request has passed; false when cancelled. The turn
// is booked under the lock and waited for outside it, so that every waiting lookup reads its own
// cancel flag, however many wait.
bool waitForTurn(const std::atomic<bool> *cancel)
{
    Pace &p = pace();
    Clock::time_point turn;
    Clock::time_point previous;
    bool hadAny = false;
    {
        std::lock_guard lock(p.mutex);
        const Clock::time_point now = Clock::now();
        // Bookings chain from each other. With an interval of 1000 and the last turn at t=0, a
        // caller at t=300 gets t=1000, and one at t=400 gets t=2000.
        turn = p.any ? std::max(now, p.last + std::chrono::milliseconds(g_interval.load())) : now;
        previous = p.last;
        hadAny = p.any;
        p.last = turn;
        p.any = true;
    }
    for (;;) {
        if (cancel && cancel->load()) {
            // Nobody booked after us: the turn is given back.
            std::lock_guard lock(p.mutex);
            // Only the newest booking can be undone. When a later caller has already chained its
            // turn from ours, the slot stays spent.
            if (p.last == turn) {
                p.last = previous;
                p.any = hadAny;
            }
            return false;
        }
        const Clock::time_point now = Clock::now();
        if (now >= turn)
            return true;
        // Sleeps at most 50 ms at a time, so a cancel is noticed within about that long.
        std::this_thread::sleep_for(std::min<Clock::duration>(turn - now, std::chrono::milliseconds(50)));
    }
}

// The service words a refusal as <error><text>reason</text><text>where to read more</text></error>:
// the reason, or nothing for any other answer.
QString serviceReason(const QByteArray &answer)
{
    try {
        TXMLLib document;
        if (!document.LoadFromMemory(answer) || !document.Root() || document.Root()->Name() != u"error")
            return {};
        const TXMLNode *text = document.Root()->FindNode(QStringLiteral("text"));
        // Takes only the first text element, with whitespace collapsed and cut to 300 characters,
        // so a long answer cannot swell the error message.
        return text ? text->Value().Text().simplified().left(300) : QString();
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

QByteArray ServiceHost(QString *error)
{
    // Read on every call, so a change to the environment applies to later requests.
    const QByteArray configured = qgetenv(HostVariable);
    if (configured.isEmpty())
        return DefaultHost;
    const QUrl url(QString::fromUtf8(configured), QUrl::StrictMode);
    const bool plain = url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty()
        && (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() && !url.hasFragment() && url.port() != 0
        && !configured.contains('@'); // no user info, not even an empty one
    if (!plain) {
        if (error) {
            *error = QStringLiteral("%1 is \"%2\", not scheme://host[:port]")
                         .arg(QLatin1String(HostVariable), QString::fromUtf8(configured));
        }
        return {};
    }
    // Dropping the path turns an accepted trailing "/" into an origin that ends at the host or
    // port.
    return url.adjusted(QUrl::RemovePath).toEncoded();
}

bool IsMBID(const QString &id)
{
    // \A and \z anchor the whole string, so surrounding text or a trailing newline does not match;
    // both letter cases pass.
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return form.match(id).hasMatch();
}

QString LuceneEscape(const QString &text)
{
    static const QString special = QStringLiteral("+-&|!(){}[]^\"~*?:\\/");
    QString escaped;
    // Twice the size is the worst case, where every character gets a backslash.
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // The operator words would join or negate terms; the service's search ignores letter case.
    static const QRegularExpression operators(QStringLiteral("\\b(AND|OR|NOT)\\b"));
    QRegularExpressionMatchIterator it = operators.globalMatch(escaped);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // For example, "Rock AND Roll" becomes "Rock and Roll", and \b leaves words such as
        // "ANDROID" alone. Lowering keeps the length, so the offsets of later matches still fit.
        escaped.replace(match.capturedStart(), match.capturedLength(), match.captured().toLower());
    }
    return escaped;
}

int MinimumRequestInterval()
{
    return g_interval.load();
}

void SetMinimumRequestInterval(int milliseconds)
{
    // A negative value is clamped to 0, which means no wait at all.
    g_interval.store(qMax(0, milliseconds));
}

QString LookupFailed(const QString &reason)
{
    return QStringLiteral("MusicBrainz lookup failed: %1").arg(reason);
}

Transfer::TTransferResult Get(
    const QByteArray &pathAndQuery, const Transfer::TTransferOptions &options, QString &failure)
{
    // Cleared first, so an empty failure after the call means the request succeeded.
    failure.clear();
    Transfer::TTransferResult result;
    QString hostError;
    const QByteArray host = ServiceHost(&hostError);
    // A bad host variable returns before any booking, so no turn is used and nothing is sent.
    if (host.isEmpty()) {
        result.Error = hostError;
        failure = LookupFailed(hostError);
        return result;
    }
    if (!waitForTurn(options.Cancel)) {
        result.Outcome = Transfer::TTransferOutcome::toCancelled;
        result.Error = QStringLiteral("cancelled");
        failure = LookupFailed(result.Error);
        return result;
    }
    Transfer::TTransferOptions capped = options;
    // The caller's limit is kept only when it is below Transfer::MaxTextSize.
    capped.MaxSize = qMin(options.MaxSize, Transfer::MaxTextSize);
    result = Transfer::HttpGet(host + pathAndQuery, capped);
    if (!result.HttpSuccess()) {
        // The body is searched for a refusal only when the result reports the request as
        // performed. The message then reads "MusicBrainz lookup failed: <failure> (<service
        // reason>)".
        const QString reason = result.Performed() ? serviceReason(result.Body) : QString();
        failure = LookupFailed(
            reason.isEmpty() ? result.FailureReason() : QStringLiteral("%1 (%2)").arg(result.FailureReason(), reason));
    } else if (result.Body.trimmed().isEmpty())
        failure = LookupFailed(QStringLiteral("the service sent an empty answer"));
    return result;
}

} // namespace MusicBrainz
