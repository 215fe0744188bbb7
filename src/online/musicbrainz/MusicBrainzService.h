#pragma once

#include "online/download/Transfer.h"

#include <QByteArray>
#include <QString>

// How Orlenta speaks to the MusicBrainz web service (version 2 of its XML interface): where it
// is, how identifiers and search terms enter a request, and the pace of requests.
namespace MusicBrainz {

inline constexpr const char *DefaultHost = "https://musicbrainz.org";
// Points every request elsewhere: "scheme://host[:port]", http or https, no path.
inline constexpr const char *HostVariable = "ORLENTA_MUSICBRAINZ_HOST";

// The service host, from the variable when it is set. Empty, with `error` set, when the variable
// holds something else than a bare http or https origin: a typo must not send the requests to a
// host nobody meant.
QByteArray ServiceHost(QString *error = nullptr);

// The MBID form: 8-4-4-4-12 hexadecimal digits. Only such identifiers enter URLs, cache sections
// and tags.
bool IsMBID(const QString &id);

// Backslashes before the characters Lucene's query syntax gives a meaning; the operator words
// AND, OR and NOT are lowered so that they stay words.
QString LuceneEscape(const QString &text);

// The shortest time between two requests to the service (one second: the service's rule).
// Tests lower it.
int MinimumRequestInterval();
void SetMinimumRequestInterval(int milliseconds);

// A GET of host + `pathAndQuery`, waiting first until the interval since the last request has
// passed (a cancel ends the wait). The result says how it went; `failure` gets the reason in the
// words of "MusicBrainz lookup failed: <reason>" when the request was not made or not a success.
Transfer::TTransferResult Get(
    const QByteArray &pathAndQuery, const Transfer::TTransferOptions &options, QString &failure);

// "MusicBrainz lookup failed: <reason>".
QString LookupFailed(const QString &reason);

} // namespace MusicBrainz
