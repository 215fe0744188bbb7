/*
 * Holds the text and date rules that the tag corrections of every format share: first-letter case,
 * the genre merge, finding years and dates, and trimming. The case tests map the first code point
 * and compare the result with the original, so a surrogate pair counts as one character. FindYear
 * chains the four-digit and apostrophe searches over the album, then the path. CurrentYear keeps
 * the year in a per-thread cache between calls.
 */
#include "CorrectionRules.h"

#include "tags/artists/ArtistDatabases.h"

#include <QChar>
#include <QDateTime>
#include <QRegularExpression>

namespace Corrections {

namespace {

// Precondition: text is not empty. A lone surrogate is returned as it is, with length 1.
char32_t firstCodePoint(const QString &text, qsizetype *length)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text[0], text[1]);
    }
    *length = 1;
    return text[0].unicode();
}

// Rebuilds the text with only the first code point mapped. The simple QChar mapping gives one code
// point for one, so "ébc" becomes "Ébc" with the same length.
QString withFirst(const QString &text, char32_t (*map)(char32_t))
{
    if (text.isEmpty())
        return text;
    qsizetype length = 0;
    const char32_t mapped = map(firstCodePoint(text, &length));
    return QString::fromUcs4(&mapped, 1) + text.mid(length);
}

// Wraps the overloaded QChar statics so that a plain function pointer of the right type can be
// passed to withFirst.
char32_t toUpper(char32_t c)
{
    return QChar::toUpper(c);
}
char32_t toLower(char32_t c)
{
    return QChar::toLower(c);
}

} // namespace

// Empty text, or text starting with a character that has no case, comes back from withFirst
// unchanged, so both tests return true for it.
bool FirstCharIsUpper(const QString &text)
{
    return withFirst(text, toUpper) == text;
}

bool FirstCharIsLower(const QString &text)
{
    return withFirst(text, toLower) == text;
}

QString WithFirstCharUpper(const QString &text)
{
    return withFirst(text, toUpper);
}

QString WithFirstCharLower(const QString &text)
{
    return withFirst(text, toLower);
}

// Traces: "hello" gives "Hello"; "iTunes Match" passes the first test and is already lower, so
// nothing; "ITunes" gives "iTunes"; "Und dann" gives "und dann"; "und dann" stays.
std::optional<QString> FirstCharCorrected(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    if (!FirstCharIsUpper(value) && !value.startsWith(QStringLiteral("iTunes"))
        && !value.startsWith(QStringLiteral("und ")))
        return WithFirstCharUpper(value);
    if (!FirstCharIsLower(value)
        && (value.startsWith(QStringLiteral("ITunes")) || value.startsWith(QStringLiteral("Und "))))
        return WithFirstCharLower(value);
    return std::nullopt;
}

std::optional<QString> WithArtistGenres(const QString &genreText, const TArtistGenre &entry)
{
    // An empty text would split into one empty genre, so it starts from an empty list. "Rock" with
    // the entry genres rock and Metal gives "Rock;Metal": existing genres keep their spelling and
    // missing ones are appended in database order.
    QStringList genres = genreText.isEmpty() ? QStringList() : genreText.split(u';');
    bool appended = false;
    for (const QString &genre : entry.Genres) {
        if (!genres.contains(genre, Qt::CaseInsensitive)) {
            genres.append(genre);
            appended = true;
        }
    }
    if (!appended)
        return std::nullopt;
    return genres.join(u';');
}

std::optional<int> FindFourDigitYear(const QString &text, int currentYear)
{
    // The lookarounds reject runs of five or more digits, such as 19845. The loop goes on past
    // out-of-range runs: in "Vol 0815 1999", 815 is skipped and 1999 is returned. The upper bound
    // lets next year's releases through.
    static const QRegularExpression fourDigits(QStringLiteral("(?<![0-9])[0-9]{4}(?![0-9])"));
    auto matches = fourDigits.globalMatch(text);
    while (matches.hasNext()) {
        const int year = matches.next().captured().toInt();
        if (year >= 1900 && year <= currentYear + 1)
            return year;
    }
    return std::nullopt;
}

std::optional<int> FindApostropheYear(const QString &text)
{
    static const QRegularExpression apostrophe(QStringLiteral("'([0-9]{2})"));
    const auto match = apostrophe.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

int CenturyYear(int twoDigits, int currentYear)
{
    // With currentYear 2030 the limit is 31, so 00..31 give 2000..2031 and 32..99 give 1932..1999.
    return twoDigits <= currentYear % 100 + 1 ? 2000 + twoDigits : 1900 + twoDigits;
}

int CurrentYear()
{
    // The values are thread_local, so each thread keeps its own cache without locking. year == 0
    // marks the first call. The bounds are local midnights, and the cache is rebuilt whenever now
    // falls outside [yearStarts, yearEnds).
    thread_local int year = 0;
    thread_local qint64 yearStarts = 0;
    thread_local qint64 yearEnds = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (year == 0 || now < yearStarts || now >= yearEnds) {
        year = QDate::currentDate().year();
        yearStarts = QDate(year, 1, 1).startOfDay().toMSecsSinceEpoch();
        yearEnds = QDate(year + 1, 1, 1).startOfDay().toMSecsSinceEpoch();
    }
    return year;
}

// Each search returns at its first hit. For the album "Live '98" in a folder named 2001, the
// path's four digits win, giving 2001 with fromPath set.
std::optional<FoundYear> FindYear(const QString &album, const QString &path, int currentYear)
{
    if (const auto year = FindFourDigitYear(album, currentYear))
        return FoundYear {*year, false};
    if (const auto year = FindFourDigitYear(path, currentYear))
        return FoundYear {*year, true};
    if (const auto twoDigits = FindApostropheYear(album))
        return FoundYear {CenturyYear(*twoDigits, currentYear), false};
    if (const auto twoDigits = FindApostropheYear(path))
        return FoundYear {CenturyYear(*twoDigits, currentYear), true};
    return std::nullopt;
}

std::optional<QDate> FindIsoDate(const QString &text)
{
    static const QRegularExpression isoDate(QStringLiteral("(?<![0-9])([0-9]{4})-([0-9]{2})-([0-9]{2})(?![0-9])"));
    const auto match = isoDate.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern does not check the ranges of month and day, so "2023-13-40" reaches QDate and
    // comes out invalid.
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

const TArtistGenre *ArtistGenreEntry(const TArtistGenreDatabase &database, const QString &artist)
{
    return artist.isEmpty() ? nullptr : database.FindArtist(artist);
}

QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only code units up to U+0020 are trimmed, which means space and the C0 controls; other
    // whitespace stays.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace Corrections
