#pragma once

#include <QDate>
#include <QString>

#include <optional>

class TArtistGenre;
class TArtistGenreDatabase;

// Text rules shared by the automatic corrections of every tag format.
namespace Corrections {

// First-letter case. The first character (a whole code point) is compared with its simple
// Unicode upper- or lower-case mapping, so characters without case count as both.
bool FirstCharIsUpper(const QString &text);
bool FirstCharIsLower(const QString &text);
QString WithFirstCharUpper(const QString &text);
QString WithFirstCharLower(const QString &text);

// The first-letter rule of a free text field: the first letter raised, except where the text
// starts with "iTunes" or with the German continuation "und "; "ITunes" and "Und " are lowered.
// Nothing when the text stays as it is.
std::optional<QString> FirstCharCorrected(const QString &value);

// The unwanted-text rule: removes from `list` every entry whose value is exactly `text`, from the
// back; `removed(entry)` is told of each before it goes.
template <typename List, typename ValueOf, typename Removed>
void RemoveEntriesWithValue(List &list, const QString &text, ValueOf valueOf, Removed removed)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (valueOf(list.at(i)) != text)
            continue;
        removed(list.at(i));
        list.removeAt(i);
    }
}

// The ";"-separated genre text with the genres of the artist's database entry it lacks appended
// (letter case ignored); nothing when it has them all.
std::optional<QString> WithArtistGenres(const QString &genreText, const TArtistGenre &entry);

// The local year now, as QDate::currentDate().year(). The date rule asks it for every tag of every
// file, and the local time costs a time zone conversion each time: the year is kept until the
// next new year's midnight (or a clock set back before the last one).
int CurrentYear();

// The year in an album name or a path: the first run of exactly four digits (no digit on either
// side) between 1900 and the year after `currentYear`.
std::optional<int> FindFourDigitYear(const QString &text, int currentYear);

// The two digits after the first apostrophe that is followed by two digits ("Spring '05").
std::optional<int> FindApostropheYear(const QString &text);

// The full year of a two-digit year: up to one year ahead of the current year counts as this
// century, everything above as the last one. In 2025, 00..26 are 2000..2026 and 27..99 are
// 1927..1999.
int CenturyYear(int twoDigits, int currentYear);

// The year the date rule takes from the album, or failing that from the file path, in this order:
// four digits in the album, four digits in the path, an apostrophe year in the album, one in the
// path. `fromPath` tells that the year was found only in the path.
struct FoundYear
{
    int year = 0;
    bool fromPath = false;
};
std::optional<FoundYear> FindYear(const QString &album, const QString &path, int currentYear);

// The first text of the form yyyy-mm-dd (no digit on either side); an invalid QDate when that
// text is no calendar date.
std::optional<QDate> FindIsoDate(const QString &text);

// The database entry of `artist`; none for an empty artist, which a tag without one would
// otherwise share with an empty line of the file.
const TArtistGenre *ArtistGenreEntry(const TArtistGenreDatabase &database, const QString &artist);

// The text without spaces and control characters at both ends.
QString TrimControls(const QString &text);

} // namespace Corrections
