/*
 * Exercises the base tag type that format tags derive from: its defaults, a change flag that
 * setters raise only when a value really differs, track-string parsing, genre fallbacks, field and
 * letter setters with their limits, copying, clearing and debug lines. Saving and loading run
 * against files in temporary directories. A small subclass whose stream hooks call a swappable
 * callback shows that read errors become LastError while std::bad_alloc reaches the caller. The
 * base type writes nothing itself, so saving an existing tag fails and names the file.
 */
#include "tags/TagBase.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

TEST(TagBaseTest, NewTagIsEmptyAndReadsGenreBlues)
{
    TTagBase tag;
    EXPECT_FALSE(tag.TagExists());
    EXPECT_FALSE(tag.Changed());
    // A fresh tag holds genre index 0, which reads back as the table's first name rather than as
    // an empty string.
    EXPECT_EQ(tag.GetGenre(), 0);
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Blues"));
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("0"));
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("?"));
}

TEST(TagBaseTest, SettersFlagOnlyRealChanges)
{
    TTagBase tag;
    tag.SetTitle(QString());
    EXPECT_FALSE(tag.Changed());
    tag.SetTitle(QStringLiteral("Song"));
    EXPECT_TRUE(tag.Changed());
    EXPECT_TRUE(tag.TagExists());

    // Clearing the flag by hand lets the next call show whether it alone raised the flag.
    tag.SetChanged(false);
    tag.SetTitle(QStringLiteral("Song"));
    EXPECT_FALSE(tag.Changed());
    tag.SetTitle(QString()); // emptying a value is a change too
    EXPECT_TRUE(tag.Changed());
    EXPECT_TRUE(tag.ChangeHistory().isEmpty()); // the base setters keep no history
}

TEST(TagBaseTest, TrackStringParsesNumberAndCountWithoutFlags)
{
    TTagBase tag;
    tag.SetTrackNo(7);
    // The flag is reset so the end of the test proves that SetTrackString never raises it, even
    // when it changes the number and the count.
    tag.SetChanged(false);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("7"));

    tag.SetTrackString(QStringLiteral("7/12"));
    EXPECT_EQ(tag.GetTrackNo(), 7u);
    EXPECT_EQ(tag.GetTrackCount(), 12u);
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("7/12"));

    // A part that does not parse leaves only its own field as it was. "x/14" keeps 7 and sets the
    // count to 14; "9" alone keeps the count at 14.
    tag.SetTrackString(QStringLiteral("x/14"));
    EXPECT_EQ(tag.GetTrackNo(), 7u);
    EXPECT_EQ(tag.GetTrackCount(), 14u);
    tag.SetTrackString(QStringLiteral("9"));
    EXPECT_EQ(tag.GetTrackNo(), 9u);
    EXPECT_EQ(tag.GetTrackCount(), 14u);
    tag.SetTrackString(QStringLiteral("A1"));
    EXPECT_EQ(tag.GetTrackNo(), 9u);
    EXPECT_FALSE(tag.Changed());

    // Negative numbers are not skipped like other unparsable text but raise ERangeError, in either
    // part.
    EXPECT_THROW(tag.SetTrackString(QStringLiteral("-2/3")), ERangeError);
    EXPECT_THROW(tag.SetTrackString(QStringLiteral("2/-3")), ERangeError);
}

TEST(TagBaseTest, GenreNamesAndFallbacks)
{
    TTagBase tag;
    struct Case
    {
        quint8 genre;
        const char *name;
    };
    // Indices past the last entry, 147, read as "Other" instead of failing, up to the largest
    // quint8 value.
    for (const Case &c : {Case {147, "SynthPop"}, Case {148, "Other"}, Case {255, "Other"}, Case {17, "Rock"}}) {
        tag.SetGenre(c.genre);
        EXPECT_EQ(tag.GetGenreString(), QLatin1StringView(c.name)) << int(c.genre);
    }

    tag.SetGenreString(QStringLiteral("Rock"));
    EXPECT_EQ(tag.GetGenre(), 17);
    tag.SetChanged(false);
    tag.SetGenreString(QStringLiteral("Rock"));
    EXPECT_FALSE(tag.Changed());
    tag.SetGenreString(QStringLiteral("rock")); // case-sensitive: unknown, so "Other"
    EXPECT_EQ(tag.GetGenre(), 12);
    EXPECT_TRUE(tag.Changed());
}

TEST(TagBaseTest, SetValueByFieldAndLetter)
{
    TTagBase tag;
    const QString forty(40, u'x');
    // Field setters clip to fixed widths: 40 characters keep 30 in the title and 28 in the
    // comment.
    tag.SetValueByField(qdfTitle, forty);
    EXPECT_EQ(tag.GetTitle().size(), 30);
    tag.SetValueByField(qdfComment, forty);
    EXPECT_EQ(tag.GetComment().size(), 28);
    // Text that parses to a value within the quint8 range is taken as an index even without a
    // table name. "300" does not fit, so it is looked up as a name, found nowhere, and gives 12.
    tag.SetValueByField(qdfGenre, QStringLiteral("200"));
    EXPECT_EQ(tag.GetGenre(), 200);
    tag.SetValueByField(qdfGenre, QStringLiteral("300")); // not an index: taken as a name
    EXPECT_EQ(tag.GetGenre(), 12);
    tag.SetValueByField(qdfGenre, QStringLiteral("Jazz"));
    EXPECT_EQ(tag.GetGenre(), 8);
    tag.SetValueByField(qdfYear, QStringLiteral("1999"));
    // Unparsable year and track text leave the earlier values. Unlike SetTrackString, "-1" here
    // does not throw.
    tag.SetValueByField(qdfYear, QStringLiteral("19x9"));
    tag.SetValueByField(qdfTrackNo, QStringLiteral("-1"));
    EXPECT_EQ(tag.GetYear(), 1999u);
    EXPECT_EQ(tag.GetTrackNo(), 0u);

    // The "5" then "-3" pair shows that a negative track is ignored. "Pop" sets genre 13, and the
    // unknown letter changes nothing.
    tag.SetValueByLetter(u"K", QStringLiteral("5"));
    tag.SetValueByLetter(u"K", QStringLiteral("-3"));
    tag.SetValueByLetter(u"Y", QStringLiteral("abc"));
    tag.SetValueByLetter(u"A", QStringLiteral("Artist"));
    tag.SetValueByLetter(u"B", QStringLiteral("Album"));
    tag.SetValueByLetter(u"T", QString(40, u't')); // letters do not truncate
    tag.SetValueByLetter(u"G", QStringLiteral("Pop"));
    tag.SetValueByLetter(u"Z", QStringLiteral("ignored"));
    EXPECT_EQ(tag.GetTrackNo(), 5u);
    EXPECT_EQ(tag.GetYear(), 1999u);
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Album"));
    EXPECT_EQ(tag.GetTitle().size(), 40);
    EXPECT_EQ(tag.GetGenre(), 13);
}

TEST(TagBaseTest, CopyAssignClearAndDebugLines)
{
    TTagBase source;
    source.SetTitle(QStringLiteral("T"));
    source.SetArtist(QStringLiteral("A"));
    source.SetTrackString(QStringLiteral("3/12"));
    source.SetYear(2001);
    source.SetGenre(9);

    TTagBase copy;
    // BaseCopyFrom goes through the setters, so the copy exists and is flagged changed, but it
    // does not take the track count.
    copy.BaseCopyFrom(source);
    EXPECT_TRUE(copy.TagExists());
    EXPECT_TRUE(copy.Changed());
    EXPECT_EQ(copy.GetTrackNo(), 3u);
    EXPECT_EQ(copy.GetTrackCount(), 0u); // the count is not copied

    TTagBase assigned;
    assigned.Assign(source);
    EXPECT_FALSE(assigned.Changed()); // raw copy, no flags
    EXPECT_TRUE(assigned.TagExists());
    EXPECT_EQ(assigned.GetTitle(), QStringLiteral("T"));

    QStringList lines;
    // Each field appears as name=value after tagexists, with the genre written as its index.
    assigned.ToDebugLines(lines);
    EXPECT_EQ(lines,
        (QStringList {
            "tagexists=true", "title=T", "artist=A", "album=", "comment=", "trackno=3", "year=2001", "genre=9"}));

    // Clear empties the text fields and the exists flag; the debug lines then stop after
    // tagexists.
    assigned.Clear();
    EXPECT_FALSE(assigned.TagExists());
    EXPECT_TRUE(assigned.GetTitle().isEmpty());
    EXPECT_EQ(assigned.GetGenre(), 9); // Clear keeps the genre
    lines.clear();
    assigned.ToDebugLines(lines);
    EXPECT_EQ(lines, QStringList {"tagexists=false"});
}

TEST(TagBaseTest, SaveWithoutTagNeverOpensTheFile)
{
    TTagBase tag;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.mp3"));
    // A tag that does not exist has nothing to write, so the save succeeds without creating the
    // file.
    EXPECT_TRUE(tag.SaveToFile(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(TagBaseTest, FailedSaveAlwaysExplainsWhy)
{
    TTagBase tag;
    tag.SetTitle(QStringLiteral("x"));
    QTemporaryDir dir;
    EXPECT_FALSE(tag.SaveToFile(dir.filePath(QStringLiteral("missing.mp3"))));
    EXPECT_FALSE(tag.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mp3")))); // never created

    QFile file(dir.filePath(QStringLiteral("song.mp3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An existing empty file opens, but the base SaveToStream writes nothing, so the save fails
    // with an error that names the file.
    EXPECT_FALSE(tag.SaveToFile(file.fileName())); // the base format writes nothing
    EXPECT_TRUE(tag.LastError().contains(QStringLiteral("song.mp3")));
}

// A format whose reader and writer run `fail` (which may throw) and then succeed.
class FailingFormat : public TTagBase
{
public:
    explicit FailingFormat(std::function<void()> failure)
        : fail(std::move(failure))
    {
        // Marking the tag as existing keeps saves from taking the path that succeeds without
        // writing anything.
        SetTagExists(true);
    }
    // The comma operator runs the callback first, so a throw escapes before true is returned.
    bool LoadFromStream(QIODevice &) override { return fail(), true; }
    bool SaveToStream(QIODevice &) override { return fail(), true; }

    std::function<void()> fail;
};

// A reader's error is kept as the tag's LastError; running out of memory is no fault of the file
// and reaches the caller, from reading and from saving.
TEST(TagBaseTest, ReadErrorsAreKeptAndAllocationFailuresPassOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    FailingFormat tag([] { throw Exception(QStringLiteral("The frame is damaged.")); });
    EXPECT_FALSE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.LastError(), QStringLiteral("The frame is damaged."));
    // A callback that does nothing makes the next load succeed, and that success must clear the
    // earlier error.
    tag.fail = [] {};
    EXPECT_TRUE(tag.LoadFromFile(path));
    EXPECT_TRUE(tag.LastError().isEmpty()) << "a read that succeeds leaves no error of an earlier one";

    // std::bad_alloc is not turned into LastError; it escapes both LoadFromFile and SaveToFile.
    FailingFormat starved([] { throw std::bad_alloc(); });
    EXPECT_THROW(starved.LoadFromFile(path), std::bad_alloc);
    EXPECT_THROW(starved.SaveToFile(path), std::bad_alloc);
}

TEST(TagBaseTest, BaseConsoleDumpSaysItIsNotAFormat)
{
    TTagBase tag;
    QString text;
    QTextStream stream(&text);
    // The base dump writes only a fixed warning line, since the base type is no real format.
    tag.WriteToConsole(stream, 80);
    stream.flush();
    EXPECT_EQ(text, QStringLiteral("This should never happen. BAD tag implementation!\n"));
}

} // namespace
