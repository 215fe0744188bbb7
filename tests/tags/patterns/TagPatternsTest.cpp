/*
 * Tests the two pattern operations of TTagBase. SolvePattern fills a pattern of one-letter
 * placeholders in angle brackets with the tag's field values. SolveFilename matches the same kind
 * of pattern against a file path and reads field values back out of it. A shared helper gives a
 * tag known values so each expected string can be traced to a field. The last test runs the same
 * parsing through TTagID3v1 to check its title length limit and its genre-name mapping.
 */
#include "tags/TagBase.h"
#include "tags/id3v1/TagID3v1.h"

#include <gtest/gtest.h>

namespace {

// Sets six fields to values the expectations below reuse; the pattern test shows that genre 17
// prints as "Rock".
void fill(TTagBase &tag)
{
    tag.SetArtist(QStringLiteral("Alpha"));
    tag.SetAlbum(QStringLiteral("Best"));
    tag.SetTitle(QStringLiteral("Song"));
    tag.SetTrackNo(3);
    tag.SetYear(1999);
    tag.SetGenre(17);
}

TEST(SolvePattern, ReplacesEveryPlaceholder)
{
    TTagBase tag;
    fill(tag);
    // Each pattern is paired with the text it must yield. Lower-case or unknown letters and an
    // unclosed bracket stay as literal text, and a repeated placeholder is filled every time it
    // appears.
    struct Case
    {
        const char16_t *pattern;
        const char16_t *expected;
    } cases[] = {
        {u"<K>. <T>", u"3. Song"},
        {u"<A> - <B> - <K> - <T>", u"Alpha - Best - 3 - Song"},
        {u"<Y> <G> <T><T>", u"1999 Rock SongSong"},
        {u"<a> <X> <T", u"<a> <X> <T"},
        {u"plain", u"plain"},
        {u"<A>\\<B>\\<K>. <T>", u"Alpha\\Best\\3. Song"},
        // A "/" typed into a pattern is a folder boundary as well.
        {u"<A>/<B>", u"Alpha\\Best"},
    };
    // The pattern is streamed after a failed check so the failing case can be told apart from the
    // others.
    for (const auto &c : cases)
        EXPECT_EQ(tag.SolvePattern(QString::fromUtf16(c.pattern)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.pattern).toStdString();
}

TEST(SolvePattern, InsertsValuesUntouched)
{
    TTagBase tag;
    // An empty tag gives 0 for its numeric fields, not an empty string.
    EXPECT_EQ(tag.SolvePattern(QStringLiteral("<K>-<Y>")), QStringLiteral("0-0"));
    tag.SetArtist(QStringLiteral(" AC/DC: Live? "));
    // No trimming and no cleaning: the callers clean, and "/" in a value is not a boundary.
    EXPECT_EQ(tag.SolvePattern(QStringLiteral("<A>")), QStringLiteral(" AC/DC: Live? "));
}

TEST(SolvePattern, ReplacesInOrderTitleFirst)
{
    TTagBase tag;
    tag.SetArtist(QStringLiteral("Alpha"));
    // The title holds a placeholder of its own. Because the title is substituted before the
    // artist, the "<A>" it brings in is then replaced by "Alpha".
    tag.SetTitle(QStringLiteral("Ode to <A>"));
    EXPECT_EQ(tag.SolvePattern(QStringLiteral("<T>")), QStringLiteral("Ode to Alpha"));
    // The artist is replaced before the title's own placeholders could be: "<T>" in an artist stays.
    tag.SetArtist(QStringLiteral("<T>"));
    EXPECT_EQ(tag.SolvePattern(QStringLiteral("<A>")), QStringLiteral("<T>"));
}

TEST(SolveFilename, ReadsValuesAtFirstSeparators)
{
    TTagBase tag;
    // The literal ". " in the pattern is the separator: "03" before it is read as track 3, and the
    // rest up to the extension becomes the title. A successful read also marks the tag changed and
    // existing.
    tag.SolveFilename(QStringLiteral("03. Song.mp3"), QStringLiteral("<K>. <T>"));
    EXPECT_EQ(tag.GetTrackNo(), 3u);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
    EXPECT_TRUE(tag.Changed());
    EXPECT_TRUE(tag.TagExists());

    TTagBase other;
    other.SolveFilename(
        QStringLiteral("/music/Alpha - Best - 05 - Song - Live.mp3"), QStringLiteral("<A> - <B> - <K> - <T>"));
    // The folder part is not covered by the pattern and stays in front of the artist.
    EXPECT_EQ(other.GetArtist(), QStringLiteral("\\music\\Alpha"));

    TTagBase third;
    // Each separator is taken at its first occurrence, so "05" becomes track 5 and the last field,
    // the title, keeps everything after the third " - ", which is "Song - Live".
    third.SolveFilename(QStringLiteral("Alpha - Best - 05 - Song - Live.mp3"), QStringLiteral("<A> - <B> - <K> - <T>"));
    EXPECT_EQ(third.GetArtist(), QStringLiteral("Alpha"));
    EXPECT_EQ(third.GetAlbum(), QStringLiteral("Best"));
    EXPECT_EQ(third.GetTrackNo(), 5u);
    EXPECT_EQ(third.GetTitle(), QStringLiteral("Song - Live"));
}

TEST(SolveFilename, FolderBoundariesAndTrailingLiterals)
{
    TTagBase tag;
    tag.SolveFilename(
        QStringLiteral("/m/Alpha/Best/07. Song (live).v2.mp3"), QStringLiteral("\\<A>\\<B>\\<K>. <T> (live)"));
    // The pattern is matched from the front of the path, so the first folder becomes the artist.
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("m"));
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Alpha"));

    TTagBase relative;
    // A "/" in the pattern separates folders just as "\\" does, and the trailing literal " (live)"
    // is stripped from the title together with the ".mp3" extension.
    relative.SolveFilename(
        QStringLiteral("Alpha/Best/07. Song (live).mp3"), QStringLiteral("<A>/<B>\\<K>. <T> (live)"));
    EXPECT_EQ(relative.GetArtist(), QStringLiteral("Alpha"));
    EXPECT_EQ(relative.GetAlbum(), QStringLiteral("Best"));
    EXPECT_EQ(relative.GetTrackNo(), 7u);
    EXPECT_EQ(relative.GetTitle(), QStringLiteral("Song"));

    // A dot inside a folder name is not an extension.
    TTagBase dotted;
    dotted.SolveFilename(QStringLiteral("Vol.2/Song"), QStringLiteral("<B>\\<T>"));
    EXPECT_EQ(dotted.GetAlbum(), QStringLiteral("Vol.2"));
    EXPECT_EQ(dotted.GetTitle(), QStringLiteral("Song"));
}

TEST(SolveFilename, MissingSeparatorsLeaveFieldsAlone)
{
    TTagBase tag;
    fill(tag);
    tag.SetChanged(false);
    // The name holds no " - " separator, so artist, album and track keep their old values, and the
    // whole name minus its extension goes to the title.
    tag.SolveFilename(QStringLiteral("Other.mp3"), QStringLiteral("<A> - <B> - <K> - <T>"));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Alpha"));
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Best"));
    EXPECT_EQ(tag.GetTrackNo(), 3u);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Other"));
}

TEST(SolveFilename, MalformedPatternsChangeNothing)
{
    // None of these patterns has a known upper-case letter in closed brackets; the empty pattern
    // and "<>" are among them. Each must set no field and must not mark the tag changed.
    const char16_t *patterns[] = {u"no placeholders", u"<a>", u"<X> - <Q>", u"<T", u"T>x<", u"", u"<>"};
    for (const char16_t *pattern : patterns) {
        TTagBase tag;
        fill(tag);
        tag.SetChanged(false);
        tag.SolveFilename(QStringLiteral("Beta - Other.mp3"), QString::fromUtf16(pattern));
        EXPECT_FALSE(tag.Changed()) << QString::fromUtf16(pattern).toStdString();
        EXPECT_EQ(tag.GetArtist(), QStringLiteral("Alpha"));
        EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
    }
    // An unknown letter still consumes its part of the name.
    TTagBase tag;
    tag.SolveFilename(QStringLiteral("skip - Song.mp3"), QStringLiteral("<X> - <T>"));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
}

TEST(SolveFilename, NumbersAndGenres)
{
    TTagBase tag;
    tag.SetTrackNo(4);
    tag.SetYear(2001);
    // "x" and "-3" are not accepted as numbers, so the track and year set above stay. The genre
    // name "Jazz" is turned into its number, 8.
    tag.SolveFilename(QStringLiteral("x - -3 - Jazz.mp3"), QStringLiteral("<K> - <Y> - <G>"));
    EXPECT_EQ(tag.GetTrackNo(), 4u);
    EXPECT_EQ(tag.GetYear(), 2001u);
    EXPECT_EQ(tag.GetGenre(), 8);

    TTagBase onlyExtension;
    onlyExtension.SetTitle(QStringLiteral("Song"));
    // A name that is only an extension gives an empty title, and that empty title replaces the old
    // one.
    onlyExtension.SolveFilename(QStringLiteral(".mp3"), QStringLiteral("<T>"));
    EXPECT_EQ(onlyExtension.GetTitle(), QString());
}

TEST(SolveFilename, ID3v1TruncatesAndMapsGenres)
{
    TTagID3v1 tag;
    const QString longTitle(40, u'x');
    // The 40-character title is cut to the first 30 characters in ID3v1, and a genre name it does
    // not know gives 12.
    tag.SolveFilename(longTitle + QStringLiteral(" - Unknown Genre.mp3"), QStringLiteral("<T> - <G>"));
    EXPECT_EQ(tag.GetTitle(), longTitle.left(30));
    EXPECT_EQ(tag.GetGenre(), 12);
    // A known name maps back to its number: "Rock" gives 17, the same pairing SolvePattern printed
    // for genre 17.
    tag.SolveFilename(QStringLiteral("Rock.mp3"), QStringLiteral("<G>"));
    EXPECT_EQ(tag.GetGenre(), 17);
}

} // namespace
