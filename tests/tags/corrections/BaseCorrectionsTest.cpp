/*
 * Tests the automatic corrections on an ID3v1 tag: raising first letters, taking a year from the
 * album or the file path, clearing values that equal unwanted text, and filling the genre from an
 * artist database. For the genre, the base type and the ID3v1 override follow different rules. The
 * year helpers are called with a fixed current year so that century and future-year limits are
 * predictable. The last test runs every correction twice to show that a second run raises no
 * change flag.
 */
#include "tags/artists/ArtistDatabases.h"
#include "tags/corrections/CorrectionRules.h"
#include "tags/id3v1/TagID3v1.h"

#include <QDate>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FirstCharUp, RaisesFirstLettersExceptGermanUnd)
{
    struct Case
    {
        const char16_t *before, *after;
    } albums[] = {
        {u"queen of hearts", u"Queen of hearts"}, {u"und dann", u"und dann"}, {u"Und dann", u"und dann"},
        {u"ärger", u"Ärger"}, {u"1st album", u"1st album"}, {u"", u""},
        {u"\U0001D41A", u"\U0001D41A"}, // a mathematical letter without case mapping
        {u"\U00010428x", u"\U00010400x"}, // Deseret: case outside the BMP
    };
    // Album and title get the same text and the same rule, which lowers a leading "und". Digits
    // and letters without case stay, and a letter outside the BMP is raised as one code point.
    for (const auto &c : albums) {
        TTagID3v1 tag;
        tag.SetAlbum(QString::fromUtf16(c.before));
        tag.SetTitle(QString::fromUtf16(c.before));
        tag.SetChanged(false);
        tag.AutoCorrectFirstCharUp();
        const QString after = QString::fromUtf16(c.after);
        EXPECT_EQ(tag.GetAlbum(), after) << QString::fromUtf16(c.before).toStdString();
        EXPECT_EQ(tag.GetTitle(), after);
        // The change flag must be raised exactly when the text changed.
        EXPECT_EQ(tag.Changed(), after != QString::fromUtf16(c.before));
    }

    // Artist and comment have no "und" exception: "und dann" becomes "Und dann" there.
    TTagID3v1 tag;
    tag.SetArtist(QStringLiteral("und dann"));
    tag.SetComment(QStringLiteral("und dann"));
    tag.AutoCorrectFirstCharUp();
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Und dann"));
    EXPECT_EQ(tag.GetComment(), QStringLiteral("Und dann"));
}

TEST(DatesFromAlbum, FindsYearsWithTheCenturyThreshold)
{
    struct Case
    {
        const char16_t *album, *path;
        int year; // 0 = none
        bool fromPath;
    } cases[] = {
        {u"Live 1999 Tour", u"", 1999, false},
        {u"10000 Days", u"", 0, false},
        {u"Opus 0815, live 2001", u"", 2001, false},
        {u"Tour 2009", u"", 0, false}, // beyond next year
        {u"Tour 2008", u"", 2008, false},
        {u"Spring '05", u"", 2005, false},
        {u"Spring '08", u"", 2008, false},
        {u"Spring '09", u"", 1909, false},
        {u"Best", u"/m/1987 - Best/01.mp3", 1987, true},
        {u"Spring '05", u"/m/1987 - Best/01.mp3", 1987, true}, // four digits first, wherever
        {u"Best", u"/m/Best '99/01.mp3", 1999, true},
        {u"Best", u"/m/Best/01.mp3", 0, false},
    };
    for (const auto &c : cases) {
        // With 2007 as the current year, four-digit years count only up to 2008, and the five
        // digits of "10000" do not count. Two digits after an apostrophe give 20xx up to 08 and
        // 19xx after that. A four-digit year in the path beats an apostrophe year in the album.
        const auto found = Corrections::FindYear(QString::fromUtf16(c.album), QString::fromUtf16(c.path), 2007);
        EXPECT_EQ(found ? found->year : 0, c.year) << QString::fromUtf16(c.album).toStdString();
        if (found) {
            EXPECT_EQ(found->fromPath, c.fromPath) << QString::fromUtf16(c.album).toStdString();
        }
    }
    // The century is the current one unless that puts the year beyond next year. With 2025, 26
    // gives 2026 but 27 gives 1927; with 2099, 0 gives 2000.
    EXPECT_EQ(Corrections::CenturyYear(26, 2025), 2026);
    EXPECT_EQ(Corrections::CenturyYear(27, 2025), 1927);
    EXPECT_EQ(Corrections::CenturyYear(0, 2099), 2000);
    EXPECT_EQ(Corrections::CenturyYear(99, 2099), 2099);
}

// The kept year is the local one, on the thread that asked first and on another.
TEST(DatesFromAlbum, CurrentYearIsTheLocalYear)
{
    const int year = QDate::currentDate().year();
    // Asked twice and from a second thread, the year must match the one QDate reports.
    EXPECT_EQ(Corrections::CurrentYear(), year);
    EXPECT_EQ(Corrections::CurrentYear(), year);
    int other = 0;
    std::thread([&] { other = Corrections::CurrentYear(); }).join();
    EXPECT_EQ(other, year);
}

TEST(DatesFromAlbum, PathFillsOnlyAMissingYear)
{
    TTagID3v1 tag;
    tag.SetFilename(QStringLiteral("/m/1987 - Best/01.mp3"));
    tag.SetAlbum(QStringLiteral("Best"));
    // With no year set, the path supplies 1987.
    tag.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(tag.GetYear(), 1987u);

    tag.SetYear(1990);
    tag.SetChanged(false);
    // A year already set keeps the path from being used, and nothing is flagged.
    tag.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(tag.GetYear(), 1990u);
    EXPECT_FALSE(tag.Changed());

    // The album overrides an existing year.
    tag.SetAlbum(QStringLiteral("Live 1999 Tour"));
    tag.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(tag.GetYear(), 1999u);

    const int thisYear = QDate::currentDate().year();
    TTagID3v1 apostrophe;
    // Two digits of this year, zero-padded, after an apostrophe must resolve to this year and not
    // to a century earlier.
    apostrophe.SetAlbum(QStringLiteral("Spring '%1").arg(thisYear % 100, 2, 10, QLatin1Char('0')));
    apostrophe.AutoCorrectDatesFromAlbum();
    EXPECT_EQ(apostrophe.GetYear(), quint32(thisYear));
}

TEST(RemoveUnwantedText, ClearsOnlyWholeValues)
{
    TTagID3v1 tag;
    tag.SetArtist(QStringLiteral("www.example.com"));
    tag.SetAlbum(QStringLiteral("Best of www.example.com"));
    tag.SetTitle(QStringLiteral("WWW.example.com"));
    tag.SetComment(QStringLiteral("Www.example.com"));
    // Only a value equal to a listed text is cleared. A value that merely contains one, or differs
    // in case, stays.
    tag.AutoRemoveUnwantedText({QStringLiteral("www.example.com"), QStringLiteral("Www.example.com")});
    EXPECT_EQ(tag.GetArtist(), QString());
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Best of www.example.com"));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("WWW.example.com"));
    EXPECT_EQ(tag.GetComment(), QString());
}

TEST(ArtistGenres, BaseAndID3v1RulesDiffer)
{
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("Alpha"), QStringLiteral("rock;Pop"));
    db.AddArtist(QStringLiteral("Beta"), QStringLiteral("Other;Jazz"));
    db.AddArtist(QStringLiteral("Gamma"), QStringLiteral("(101)Hörspiel"));
    db.AddArtist(QString(), QStringLiteral("Jazz")); // what an empty line of the file gives

    // The expected values below use this constant for "no genre set".
    constexpr int none = TTagID3v1::NoGenre;
    struct Case
    {
        const char16_t *artist;
        int base, id3v1; // the genre index afterwards; both start without a genre
    } cases[] = {
        {u"Alpha", 17, 13}, // the base ignores letter case, ID3v1 compares exactly
        {u"Beta", none, 8}, // "Other" is never taken; the base stops at it, ID3v1 goes on
        {u"Gamma", none, none}, {u"alpha", none, none}, // the artist must match exactly
        {u"Nobody", none, none}, {u"", none, none}, // a tag without an artist matches no entry
    };
    for (const auto &c : cases) {
        TTagID3v1 id3v1;
        id3v1.SetArtist(QString::fromUtf16(c.artist));
        id3v1.AutoCorrectArtistGenres(db);
        EXPECT_EQ(id3v1.GetGenre(), c.id3v1) << QString::fromUtf16(c.artist).toStdString();
        TTagID3v1 base;
        base.SetArtist(QString::fromUtf16(c.artist));
        // The cast selects the TTagBase version on the same kind of tag, so both rule sets run on
        // equal input.
        static_cast<TTagBase &>(base).AutoCorrectArtistGenres(db);
        EXPECT_EQ(base.GetGenre(), c.base) << QString::fromUtf16(c.artist).toStdString();
    }
}

TEST(BaseCorrections, SecondRunChangesNothing)
{
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("alpha"), QStringLiteral("Jazz"));
    TTagID3v1 tag;
    tag.SetFilename(QStringLiteral("/m/Spring '05/01.mp3"));
    tag.SetArtist(QStringLiteral("alpha"));
    tag.SetAlbum(QStringLiteral("Und dann 1999"));
    tag.SetTitle(QStringLiteral("junk"));
    // The first run lowers "Und", clears "junk", sets the genre, and takes 1999 from the album
    // over the path's '05.
    auto runAll = [&] {
        tag.AutoCorrectFirstCharUp();
        tag.AutoRemoveUnwantedText({QStringLiteral("junk")});
        tag.AutoCorrectArtistGenres(db);
        tag.AutoCorrectDatesFromAlbum();
    };
    runAll();
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("und dann 1999"));
    EXPECT_EQ(tag.GetYear(), 1999u);
    tag.SetChanged(false);
    runAll();
    // A second run must find nothing to do, so no correction may rewrite a value with the same
    // value and raise the flag.
    EXPECT_FALSE(tag.Changed());
}

} // namespace
