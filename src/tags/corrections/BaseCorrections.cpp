// The automatic corrections every tag has; ID3v1 tags use them as they are.
#include "CorrectionRules.h"
#include "tags/Genres.h"
#include "tags/TagBase.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/id3v1/TagID3v1.h"

#include <QDate>

using namespace Corrections;

void TTagBase::AutoCorrectFirstCharUp()
{
    // "und" at the start of an album or title is a German continuation ("und dann") and stays
    // lower case; a capital "Und " there is lowered.
    const QString undLower = QStringLiteral("und ");
    const QString undUpper = QStringLiteral("Und ");
    auto raise = [&](const QString &value, bool keepUnd) {
        return !value.isEmpty() && !FirstCharIsUpper(value) && !(keepUnd && value.startsWith(undLower));
    };
    auto lower = [&](const QString &value) {
        return !value.isEmpty() && !FirstCharIsLower(value) && value.startsWith(undUpper);
    };

    if (const QString artist = GetArtist(); raise(artist, false))
        SetArtist(WithFirstCharUpper(artist));
    if (const QString album = GetAlbum(); raise(album, true))
        SetAlbum(WithFirstCharUpper(album));
    if (const QString title = GetTitle(); raise(title, true))
        SetTitle(WithFirstCharUpper(title));
    if (const QString comment = GetComment(); raise(comment, false))
        SetComment(WithFirstCharUpper(comment));
    if (const QString album = GetAlbum(); lower(album))
        SetAlbum(WithFirstCharLower(album));
    if (const QString title = GetTitle(); lower(title))
        SetTitle(WithFirstCharLower(title));
}

void TTagBase::AutoCorrectDatesFromAlbum()
{
    const auto found = FindYear(GetAlbum(), GetFilename(), CurrentYear());
    // The album is the user's own statement and wins; a number somewhere in the path is only
    // good enough to fill a missing year.
    if (found && (!found->fromPath || GetYear() == 0))
        SetYear(quint32(found->year));
}

void TTagBase::AutoRemoveUnwantedText(const QStringList &unwantedText)
{
    for (const QString &text : unwantedText) {
        if (GetArtist() == text)
            SetArtist(QString());
        if (GetAlbum() == text)
            SetAlbum(QString());
        if (GetTitle() == text)
            SetTitle(QString());
        if (GetComment() == text)
            SetComment(QString());
    }
}

void TTagBase::AutoCorrectArtistGenres(const TArtistGenreDatabase &database)
{
    const TArtistGenre *entry = ArtistGenreEntry(database, GetArtist());
    if (!entry)
        return;
    const quint8 genre = entry->ID3v1Genre();
    if (genre != DefaultGenre)
        SetGenre(genre);
}

void TTagID3v1::AutoCorrectArtistGenres(const TArtistGenreDatabase &database)
{
    const TArtistGenre *entry = ArtistGenreEntry(database, GetArtist());
    if (!entry)
        return;
    for (const QString &genre : entry->Genres) {
        quint8 index = DefaultGenre;
        if (TryGenreNameToIndex(genre, index) && index != DefaultGenre) {
            SetGenre(index);
            return;
        }
    }
}
