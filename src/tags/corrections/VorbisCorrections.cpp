// The automatic corrections of Vorbis comments: the text rules of the ID3v2 tag, applied to the
// comments that hold free text.
#include "CorrectionRules.h"
#include "platform/NameValueList.h"
#include "tags/NumberText.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/vorbis/TagVorbis.h"

#include <QDate>

using namespace Corrections;

namespace {

// Comments written as words. Identifiers, numbers, languages, addresses and the base64 pictures
// are not, and a changed first letter would break them.
bool holdsFreeText(const QString &name)
{
    static const QStringList freeText = {QStringLiteral("TITLE"), QStringLiteral("VERSION"), QStringLiteral("ALBUM"),
        QStringLiteral("ARTIST"), QStringLiteral("ALBUMARTIST"), QStringLiteral("PERFORMER"),
        QStringLiteral("COMPOSER"), QStringLiteral("CONDUCTOR"), QStringLiteral("LYRICIST"), QStringLiteral("ARRANGER"),
        QStringLiteral("COPYRIGHT"), QStringLiteral("ORGANIZATION"), QStringLiteral("LABEL"),
        QStringLiteral("DESCRIPTION"), QStringLiteral("COMMENT"), QStringLiteral("GENRE"), QStringLiteral("LOCATION"),
        QStringLiteral("DISCSUBTITLE")};
    return freeText.contains(name, Qt::CaseInsensitive);
}

// The year a DATE comment starts with ("2005" or "2005-03-01"); 0 when it starts otherwise.
int yearOfDate(const QString &date)
{
    const auto year = date.size() >= 4 ? ParseDecimal(QStringView(date).left(4)) : std::nullopt;
    return year && *year > 0 ? *year : 0;
}

} // namespace

void TTagVorbis::AutoCorrectFirstCharUp()
{
    // One line per name: a comment repeated in the file is shown and corrected as its last value.
    const QStringList lines = m_stringTags;
    for (const QString &line : lines) {
        const QString name = NameValueList::nameOf(line);
        if (!holdsFreeText(name))
            continue;
        const auto corrected = FirstCharCorrected(NameValueList::valueOf(line));
        if (!corrected)
            continue;
        // The genre goes through its setter, which keeps the genre index in step.
        if (name == QLatin1StringView(GenreField))
            SetGenreString(*corrected);
        else
            UpdateStringTag(name, *corrected);
    }
}

void TTagVorbis::AutoCorrectDatesFromAlbum()
{
    // DATE holds the year and, when known, month and day ("2005-03-01"): the ID3v2 rule's year
    // and day frames in one comment.
    const QString dateField = QString::fromLatin1(DateField);
    const QString date = NameValueList::value(m_stringTags, dateField);
    const int currentYear = yearOfDate(date);
    int year = currentYear;
    if (const auto found = FindYear(GetAlbum(), GetFilename(), CurrentYear());
        found && (!found->fromPath || currentYear == 0))
        year = found->year;

    auto day = FindIsoDate(GetAlbum());
    if (!day)
        day = FindIsoDate(GetFilename());
    const bool dayFits = day && day->isValid() && day->year() == year;
    QString corrected = date;
    if (year != currentYear)
        corrected = dayFits ? day->toString(Qt::ISODate) : QString::number(year);
    else if (dayFits && date.size() == 4)
        // A day adds to a bare year; one the comment has already stays.
        corrected = day->toString(Qt::ISODate);
    if (corrected != date)
        UpdateStringTag(dateField, corrected);
}

void TTagVorbis::AutoRemoveUnwantedText(const QStringList &unwantedText)
{
    for (const QString &text : unwantedText) {
        RemoveEntriesWithValue(m_stringTags, text, NameValueList::valueOf, [&](const QString &line) {
            AddChangeHistory(NameValueList::nameOf(line), text, QString());
            m_changed = true;
        });
    }
}

void TTagVorbis::AutoCorrectArtistGenres(const TArtistGenreDatabase &database)
{
    const TArtistGenre *entry = ArtistGenreEntry(database, GetArtist());
    if (!entry)
        return;
    if (const auto genres = WithArtistGenres(GetGenreString(), *entry))
        SetGenreString(*genres);
}
