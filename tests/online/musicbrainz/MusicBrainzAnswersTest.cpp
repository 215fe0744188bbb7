// Answers of the web service, as recorded, read into artists and releases: version 2 as the
// service sends it now, version 1 as older recordings hold it.
#include "common/TestSupport.h"
#include "online/musicbrainz/MusicBrainz.h"
#include "online/musicbrainz/MusicBrainzService.h"

#include <gtest/gtest.h>

namespace {

// Builds the path from the folder given by MB_V1_FIXTURE_DIR and reads the whole recorded answer.
// v2 below does the same with MB_FIXTURE_DIR.
QByteArray v1(const char *name)
{
    return TestSupport::readFile(QStringLiteral(MB_V1_FIXTURE_DIR "/") + QLatin1String(name));
}

QByteArray v2(const char *name)
{
    return TestSupport::readFile(QStringLiteral(MB_FIXTURE_DIR "/") + QLatin1String(name));
}

// Builds the artist a test expects. IDs, dates and types are plain Latin-1 literals. Names go in
// as QString, so non-ASCII names come from the fromUtf8 constants below.
TMBArtist artist(const char *id, const QString &name, const QString &sortName, const char *begin, const char *end,
    const QString &disambiguation, const char *type, int score)
{
    TMBArtist a;
    a.ArtistID = QLatin1String(id);
    a.Name = name;
    a.SortName = sortName;
    a.LifeSpanBegin = QLatin1String(begin);
    a.LifeSpanEnd = QLatin1String(end);
    a.Disambiguation = disambiguation;
    a.ArtistType = QLatin1String(type);
    a.Score = score;
    return a;
}

const QString sigrun = QString::fromUtf8("Sigrún Ólafsdóttir");
const QString sigrunSort = QString::fromUtf8("Ólafsdóttir, Sigrún");
const QString harpist = QStringLiteral("Icelandic singer & harpist");

// Compares the two artists by their AsText forms, so every field AsText writes takes part in one
// comparison.
void expectArtist(const TMBArtist &actual, const TMBArtist &expected)
{
    EXPECT_EQ(actual.AsText(), expected.AsText());
}

// The version 1 recording is parsed first and becomes the reference. The version 2 items 0 and 1
// must then equal it field for field, which shows both formats fill the same properties.
TEST(MusicBrainzAnswersTest, ArtistsOfBothVersionsFillTheSameProperties)
{
    TMBArtistList recorded;
    // ASSERT stops the test at once if parsing fails, and the streamed LastError tells why.
    ASSERT_TRUE(recorded.ParseAnswer(v1("artist-search.xml"))) << recorded.LastError().toStdString();
    ASSERT_EQ(recorded.Count(), 3);
    expectArtist(recorded.Items(0),
        artist("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", "The Hollow Lanterns", "Hollow Lanterns, The", "1994",
            "2003-06-14", "", "Group", 100));
    expectArtist(recorded.Items(1),
        artist("a02e7f15-3c44-4d0b-8e6f-71c2d9b83a11", sigrun, sigrunSort, "1971-03-02", "", harpist, "Person", 87));
    // Only the third artist's name is checked here. The version 2 loop below compares just the
    // first two items, and its third item gets its own expectations.
    EXPECT_EQ(recorded.Items(2).Name, QString::fromUtf8("夜の灯台"));

    TMBArtistList current;
    ASSERT_TRUE(current.ParseAnswer(v2("v2-artist-search.xml"))) << current.LastError().toStdString();
    // The item whose id is no MBID is left out; the service's order is kept.
    ASSERT_EQ(current.Count(), 3);
    // Stops at 2 because the third version 2 item differs on purpose: score 0, no life span, and
    // an ID that was upper case in the answer.
    for (int i = 0; i < 2; ++i)
        expectArtist(current.Items(i), recorded.Items(i));
    // A score that is no number is 0; an upper-case MBID is an MBID, kept in lower case.
    expectArtist(current.Items(2),
        artist(
            "c93d2a60-5b1e-4f7a-b2c8-0e4f6a7d1b52", QString::fromUtf8("夜の灯台"), "Yoru no Todai", "", "", "", "", 0));
}

TEST(MusicBrainzAnswersTest, ReleasesOfVersionTwo)
{
    TMBReleaseList list;
    ASSERT_TRUE(list.ParseAnswer(v2("v2-release-search.xml"))) << list.LastError().toStdString();
    ASSERT_EQ(list.Count(), 2);
    const TMBRelease &first = list.Items(0);
    EXPECT_EQ(first.ReleaseID, "0b5e8f3a-71d2-4c9e-a6b4-3f2d1e0c9a87");
    EXPECT_EQ(first.Title, "Lamps Along the Shore");
    EXPECT_EQ(first.TextRepresentationLanguage, "eng");
    EXPECT_EQ(first.TextRepresentationScript, "Latn");
    // The first credited artist.
    EXPECT_EQ(first.ArtistID, "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
    EXPECT_EQ(first.ArtistName, "The Hollow Lanterns");
    EXPECT_EQ(first.ArtistSortName, "Hollow Lanterns, The");
    EXPECT_EQ(first.TrackCount, 12); // 8 + 4 over two media
    EXPECT_EQ(first.DiscIDs, (QStringList {"xK3pL9mQ2rT8vW1yZ4aB6cD0eF-", "Qw7Er5Ty3Ui1Op9As8Df6Gh4Jk-"}));
    EXPECT_EQ(first.ASIN, "B000001XYZ");
    // Each release event becomes "date=country" in the answer's order. "=JP" is an event with a
    // country but no date.
    EXPECT_EQ(first.ReleaseDates, (QStringList {"1997-09-22=GB", "1998=XW", "=JP"}));
    EXPECT_EQ(first.ReleaseType, "Album");
    EXPECT_EQ(first.Score, 100);

    // Without release events: the date and country of the release; the group's primary type; the
    // media's track count when their track lists say nothing.
    const TMBRelease &second = list.Items(1);
    EXPECT_EQ(second.Title, "Harbour Lights (Remixes) & Other Stories");
    EXPECT_EQ(second.ReleaseDates, QStringList {"1999-02=DE"});
    EXPECT_EQ(second.ReleaseType, "Single");
    EXPECT_EQ(second.TrackCount, 4);
    // This release has no disc IDs and no text representation, so these stay empty and are not
    // filled from the first release.
    EXPECT_TRUE(second.DiscIDs.isEmpty());
    EXPECT_TRUE(second.TextRepresentationLanguage.isEmpty());
    EXPECT_EQ(second.Score, 64);
}

// The same releases as recorded by version 1. The differences from version 2 show in the
// expectations: the language stays upper case ("ENG") and the type reads "Album Official".
TEST(MusicBrainzAnswersTest, ReleasesOfVersionOne)
{
    TMBReleaseList list;
    ASSERT_TRUE(list.ParseAnswer(v1("release-search.xml"))) << list.LastError().toStdString();
    ASSERT_EQ(list.Count(), 2);
    const TMBRelease &first = list.Items(0);
    EXPECT_EQ(first.TextRepresentationLanguage, "ENG");
    EXPECT_EQ(first.ArtistName, "The Hollow Lanterns");
    EXPECT_EQ(first.TrackCount, 12);
    EXPECT_EQ(first.DiscIDs, (QStringList {"xK3pL9mQ2rT8vW1yZ4aB6cD0eF-", "Qw7Er5Ty3Ui1Op9As8Df6Gh4Jk-"}));
    // An event without a country after one with a country: the date and "=" alone.
    EXPECT_EQ(first.ReleaseDates, (QStringList {"1997-09-22=GB", "1998=US", "=JP"}));
    EXPECT_EQ(first.ReleaseType, "Album Official");
    EXPECT_EQ(list.Items(1).ReleaseDates, QStringList {"1999-02=DE"});
    EXPECT_EQ(list.Items(1).TrackCount, 4);
    EXPECT_EQ(list.Items(1).Score, 64);
}

TEST(MusicBrainzAnswersTest, WhatIsNoResultDocumentIsToldAndLeavesTheListEmpty)
{
    // Each case gives the answer, whether ParseAnswer should return true, and the prefix its error
    // must start with. An empty prefix means no error at all.
    const struct
    {
        QByteArray answer;
        bool ok;
        const char *error;
    } cases[] = {
        {"<html><body>Service unavailable</body></html>", false,
            "MusicBrainz lookup failed: the answer is not a MusicBrainz result"},
        {"", false, "MusicBrainz lookup failed: the answer is not a MusicBrainz result"},
        {"<metadata><artist-list><artist id=\"", false, "MusicBrainz lookup failed: the answer is not valid XML"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><metadata/>", false,
            "MusicBrainz lookup failed: the answer is not valid XML"},
        // A result without a list is a search that found nothing.
        {"<metadata created=\"now\"/>", true, ""},
        {"<metadata><artist-list count=\"0\"/></metadata>", true, ""},
    };
    // The list is given one artist before each parse. Count() being 0 afterwards then shows every
    // answer, failing or not, clears what was there.
    for (const auto &item : cases) {
        TMBArtistList list;
        list.Add().ArtistID = QStringLiteral("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
        EXPECT_EQ(list.ParseAnswer(item.answer), item.ok) << item.answer.constData();
        EXPECT_EQ(list.Count(), 0) << item.answer.constData();
        // The error is checked by prefix only, so whatever follows the fixed words can vary.
        if (*item.error == 0)
            EXPECT_TRUE(list.LastError().isEmpty()) << list.LastError().toStdString();
        else
            EXPECT_TRUE(list.LastError().startsWith(QLatin1String(item.error)))
                << item.answer.constData() << ": " << list.LastError().toStdString();
    }
}

// Finding is exact: an ID or name in another case gives nullptr, even though parsing lowers IDs.
// Sorting is checked by the order of the first four characters of each ID.
TEST(MusicBrainzAnswersTest, FindAndSort)
{
    TMBArtistList artists;
    ASSERT_TRUE(artists.ParseAnswer(v2("v2-artist-search.xml")));
    EXPECT_EQ(artists.FindByID("a02e7f15-3c44-4d0b-8e6f-71c2d9b83a11")->Name, sigrun);
    EXPECT_EQ(artists.FindByID("A02E7F15-3C44-4D0B-8E6F-71C2D9B83A11"), nullptr);
    EXPECT_EQ(artists.FindByName("The Hollow Lanterns")->ArtistType, "Group");
    EXPECT_EQ(artists.FindByName("the hollow lanterns"), nullptr);

    // Collects the first four characters of each ID in the list's current order, enough to tell
    // the three artists apart.
    const auto ids = [&] {
        QStringList result;
        for (const TMBArtist &a : artists.All())
            result.append(a.ArtistID.left(4));
        return result;
    };
    // By score, highest first: 100 (4f6c), 87 (a02e), 0 (c93d).
    artists.Sort(mbaScore);
    EXPECT_EQ(ids(), (QStringList {"4f6c", "a02e", "c93d"}));
    // By name: "Sigrún…" (S) before "The Hollow Lanterns" (T) before the Japanese name, whose
    // characters come after Latin ones.
    artists.Sort(mbaName);
    EXPECT_EQ(ids(), (QStringList {"a02e", "4f6c", "c93d"}));
    artists.Sort(mbaArtistID); // "4f6c" < "a02e" < "c93d"
    EXPECT_EQ(ids(), (QStringList {"4f6c", "a02e", "c93d"}));
    // By life span begin as text: "" < "1971-03-02" < "1994", giving c93d, a02e, 4f6c.
    artists.Sort(mbaLifeSpanBegin); // the empty one first
    EXPECT_EQ(ids(), (QStringList {"c93d", "a02e", "4f6c"}));

    TMBReleaseList releases;
    ASSERT_TRUE(releases.ParseAnswer(v2("v2-release-search.xml")));
    // By track count ascending (4 before 12), then by score highest first (100), then by title
    // ("Harbour…" before "Lamps…").
    releases.Sort(mbrTrackCount);
    EXPECT_EQ(releases.Items(0).TrackCount, 4);
    releases.Sort(mbrScore);
    EXPECT_EQ(releases.Items(0).Score, 100);
    releases.Sort(mbrReleaseDates); // "1997-09-22=GB..." before "1999-02=DE"
    EXPECT_EQ(releases.Items(0).TrackCount, 12);
    releases.Sort(mbrTitle);
    EXPECT_EQ(releases.Items(0).Title, QStringLiteral("Harbour Lights (Remixes) & Other Stories"));
    // The title must match exactly. The lower-case title on the next line finds nothing.
    EXPECT_EQ(releases.FindByArtistAndTitle("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", "Lamps Along the Shore")->ReleaseID,
        "0b5e8f3a-71d2-4c9e-a6b4-3f2d1e0c9a87");
    EXPECT_EQ(releases.FindByArtistAndTitle("4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", "lamps along the shore"), nullptr);
    EXPECT_EQ(releases.FindByID("e1f2a3b4-c5d6-4e7f-8a9b-0c1d2e3f4a5b")->Score, 64);
}

TEST(MusicBrainzAnswersTest, IdentifiersAndSearchTerms)
{
    // Accepted: the canonical 8-4-4-4-12 hex form in either case. Rejected: empty, no hyphens, a
    // last group one digit short, trailing text after a newline, a non-hex "g", and a path prefix.
    for (const char *id : {"4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30", "C93D2A60-5B1E-4F7A-B2C8-0E4F6A7D1B52"})
        EXPECT_TRUE(MusicBrainz::IsMBID(id)) << id;
    for (const char *id : {"", "4f6c1b2e8d3a4c579a0e2b7d5e1f9c30", "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c3",
             "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30\n[x]", "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c3g",
             "../../4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f"})
        EXPECT_FALSE(MusicBrainz::IsMBID(id)) << id;

    // Each of / & " : ( ) ! gets a backslash. The operators AND, OR and NOT as whole words are
    // lowered, so Lucene reads them as terms; "ANDY" stays because it is no whole word.
    EXPECT_EQ(
        MusicBrainz::LuceneEscape("AC/DC & \"Friends\": (live)!"), "AC\\/DC \\& \\\"Friends\\\"\\: \\(live\\)\\!");
    EXPECT_EQ(MusicBrainz::LuceneEscape("Rock AND Roll OR NOT ANDY"), "Rock and Roll or not ANDY");
}

// Items holding a blank, comma or quote, and empty items, are written in quotes with inner quotes
// doubled: say "hi" becomes "say ""hi""". Plain items such as "1997-09-22=GB" stay bare.
TEST(MusicBrainzAnswersTest, CommaText)
{
    const struct
    {
        QStringList items;
        QString text;
    } cases[] = {
        {{}, ""},
        {{"a", "b"}, "a,b"},
        {{"1997-09-22=GB", "=JP"}, "1997-09-22=GB,=JP"},
        {{"two words", "co,mma", "say \"hi\"", ""}, "\"two words\",\"co,mma\",\"say \"\"hi\"\"\",\"\""},
    };
    // Each case is checked both ways, so writing and reading are inverses for these items.
    for (const auto &item : cases) {
        EXPECT_EQ(MBCommaText(item.items), item.text);
        EXPECT_EQ(MBFromCommaText(item.text), item.items) << item.text.toStdString();
    }
    // Written by hand: unquoted items also end at blanks, a trailing comma adds an empty item.
    EXPECT_EQ(MBFromCommaText(" a b ,c,"), (QStringList {"a", "b", "c", ""}));
}

} // namespace
