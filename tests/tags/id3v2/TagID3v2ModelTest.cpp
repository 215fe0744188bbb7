/*
 * Unit tests of TTagID3v2 as an in-memory model, with no file on disk. They cover the return codes
 * and change history of the frame setters, typed setters that compare against the loaded frame,
 * version choice, Assign and Clear, picture and text entry lists, the description tables, and
 * debug lines. load wraps given frames in an ID3v2.3 tag and reads it through a QBuffer.
 * ChangeHistory lists entries newest first, as "ID=old=>new".
 */
#include "ID3v2Builder.h"

#include "tags/DisplayTables.h"
#include "tags/id3v2/ID3v2Tables.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace ID3v2Builder;

namespace {

void load(TTagID3v2 &tag, const QByteArray &frames)
{
    QByteArray file = ID3v2Builder::tag(3, frames);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on even if
    // the load failed.
    ASSERT_TRUE(tag.LoadFromStream(buffer));
}

TEST(TagID3v2Model, UpdateStringTag)
{
    TTagID3v2 tag;
    // The return is the list position of a newly added frame, or -1 when nothing is added. -1
    // covers both a call that changes nothing and one that removes a frame.
    EXPECT_EQ(tag.UpdateStringTag("TPUB", ""), -1);
    EXPECT_TRUE(tag.ChangeHistory().isEmpty());
    EXPECT_FALSE(tag.Changed());

    EXPECT_EQ(tag.UpdateStringTag("TPUB", "Label"), 0);
    EXPECT_EQ(tag.UpdateStringTag("TPUB", "Label"), -1);
    // Lower-case "tpub" still finds and removes TPUB, and the history records the identifier as
    // passed.
    EXPECT_EQ(tag.UpdateStringTag("tpub", ""), -1);
    EXPECT_TRUE(tag.StringTags().isEmpty());
    EXPECT_EQ(tag.ChangeHistory(), (QStringList {"tpub=Label=>", "TPUB==>Label"}));
    EXPECT_TRUE(tag.Changed());
    // An edit on an empty tag makes it count as existing.
    EXPECT_TRUE(tag.TagExists());

    EXPECT_EQ(tag.UpdateUserStringTag("Mood", "calm"), 0);
    EXPECT_EQ(tag.UpdateURLTag("WOAR", "http://x"), 0);
    EXPECT_EQ(tag.UpdateUserURLTag("Shop", "http://y"), 0);
    EXPECT_EQ(tag.UserStringTags(), (ID3v2UserFrameList {{"Mood", "calm"}}));
    EXPECT_EQ(tag.URLTags(), QStringList {"WOAR=http://x"});
    EXPECT_EQ(tag.UserURLTags(), (ID3v2UserFrameList {{"Shop", "http://y"}}));
}

TEST(TagID3v2Model, UserFramesAreFoundByTheirWholeDescription)
{
    TTagID3v2 tag;
    EXPECT_EQ(tag.UpdateUserStringTag("key=part", "value"), 0);
    // Descriptions match without regard to case; the same value gives -1.
    EXPECT_EQ(tag.UpdateUserStringTag("KEY=PART", "value"), -1);
    // A lookup uses the whole description; "key" does not find "key=part".
    EXPECT_EQ(tag.UserStringTags().value(u"key"), u"");
    // A second user frame is added at position 1, since "key" is another description.
    EXPECT_EQ(tag.UpdateUserStringTag("key", "part=value"), 1);
    // Removes "key=part" through a differently cased description, leaving only "key".
    EXPECT_EQ(tag.UpdateUserStringTag("Key=Part", ""), -1);
    EXPECT_EQ(tag.UserStringTags(), (ID3v2UserFrameList {{"key", "part=value"}}));
    EXPECT_EQ(tag.UpdateUserURLTag("lnk=1", "http://x/?a=b"), 0);
    EXPECT_EQ(tag.UserURLTags(), (ID3v2UserFrameList {{"lnk=1", "http://x/?a=b"}}));
    EXPECT_EQ(tag.ChangeHistory().size(), 4);
    EXPECT_TRUE(tag.Changed());
}

TEST(TagID3v2Model, SettersCompareWithTheFrame)
{
    TTagID3v2 tag;
    load(tag, frame("TIT2", QByteArray("\x00Old", 4)));
    tag.UpdateStringTag("TIT2", "New");
    // Back to the value the file had: a real change, although the shadow field still says "Old".
    tag.SetTitle("Old");
    EXPECT_EQ(tag.GetTitle(), u"Old");
    // The newest entry records New=>Old: the comparison was made against the frame, not against
    // the title the file had.
    EXPECT_EQ(tag.ChangeHistory().first(), u"TIT2=New=>Old");

    tag.SetArtist("A");
    // Setting the title to empty removes TIT2, while the version loaded from the 2.3 tag stays.
    tag.SetTitle("");
    EXPECT_EQ(tag.StringTags(), QStringList {"TPE1=A"});
    EXPECT_EQ(tag.ID3v2Version(), id3v23);
}

TEST(TagID3v2Model, SetAlbumChoosesVersion)
{
    TTagID3v2 titled;
    titled.SetTitle("t");
    // Setting a title leaves the version unknown; setting an album picks 2.4.
    EXPECT_EQ(titled.ID3v2Version(), id3v2Unknown);
    TTagID3v2 album;
    album.SetAlbum("a");
    EXPECT_EQ(album.ID3v2Version(), id3v24);
    EXPECT_EQ(album.GetTagDescription(), u"ID3v2.4");
}

TEST(TagID3v2Model, TrackRules)
{
    TTagID3v2 tag;
    tag.SetTrackNo(3);
    EXPECT_EQ(tag.GetTrackString(), u"3");
    tag.SetTrackCount(12);
    // The number is zero-padded to the width of the count: 3 with 12 gives "03/12". A count of 0
    // drops both the padding and the count.
    EXPECT_EQ(tag.GetTrackString(), u"03/12");
    tag.SetTrackNo(5);
    EXPECT_EQ(tag.GetTrackString(), u"05/12");
    tag.SetTrackCount(0);
    EXPECT_EQ(tag.GetTrackString(), u"5");
    tag.SetTrackString("4/10");
    EXPECT_EQ(tag.GetTrackNo(), 4u);
    // The count stays 0 although the string carries 10, while a loaded "1/9" gives a count of 9 in
    // ClearAndAssign. The old value recorded in history is the "5" left after the count was
    // cleared.
    EXPECT_EQ(tag.GetTrackCount(), 0u);
    EXPECT_EQ(tag.ChangeHistory().first(), u"TRCK=5=>4/10");

    // A vinyl side is not a number: a new track count leaves it alone.
    TTagID3v2 vinyl;
    load(vinyl,
        frame("TRCK",
            QByteArray("\x00"
                       "A1",
                3)));
    vinyl.SetTrackCount(12);
    EXPECT_EQ(vinyl.GetTrackString(), u"A1");
    EXPECT_EQ(vinyl.GetTrackCount(), 12u);
    const TTagBase &base = vinyl;
    // The count is asked for through the common base too, and must give the same 12.
    EXPECT_EQ(base.GetTrackCount(), 12u);

    // Edited back to the number the file had.
    TTagID3v2 back;
    load(back,
        frame("TRCK",
            QByteArray("\x00"
                       "2",
                2)));
    back.UpdateStringTag("TRCK", "7");
    back.SetTrackNo(2);
    // The file had "2", so setting 2 after an edit to 7 compares with the frame and restores "2".
    EXPECT_EQ(back.GetTrackString(), u"2");
}

TEST(TagID3v2Model, GenreSetters)
{
    TTagID3v2 tag;
    tag.SetGenreString("Foo;Rock");
    // The genre number comes from the first entry only: "Foo" gives 0, and "Rock" later gives 17.
    EXPECT_EQ(tag.GetGenre(), 0);
    EXPECT_EQ(tag.GetGenreString(), u"Foo;Rock");
    EXPECT_EQ(tag.GenreText(), u"Foo;Rock");
    tag.SetGenreString("Rock;Foo");
    EXPECT_EQ(tag.GetGenre(), 17);
    tag.SetGenre(200);
    EXPECT_EQ(tag.GetGenreString(), u"Other");
    EXPECT_EQ(tag.GetGenre(), 200);
    EXPECT_EQ(tag.ChangeHistory().first(), u"TCON=Rock;Foo=>Other");
}

TEST(TagID3v2Model, YearAndLanguage)
{
    TTagID3v2 tag;
    tag.SetYear(0);
    // A year of 0 is written as a TYER frame, not dropped.
    EXPECT_EQ(tag.StringTags(), QStringList {"TYER=0"});
    tag.SetYear(1999);
    EXPECT_EQ(tag.GetYear(), 1999u);
    tag.SetLanguage("deu");
    EXPECT_EQ(tag.Language(), u"deu");
    EXPECT_EQ(tag.ChangeHistory().first(), u"TLAN==>deu");
}

TEST(TagID3v2Model, ClearAndAssign)
{
    TTagID3v2 source;
    load(source,
        frame("TIT2", QByteArray("\x00T", 2))
            + frame("TRCK",
                QByteArray("\x00"
                           "1/9",
                    4))
            + frame("COMM",
                QByteArray("\x00"
                           "eng\x00"
                           "c",
                    6)));
    TTagID3v2 copy;
    copy.Assign(source);
    EXPECT_EQ(copy.StringTags(), source.StringTags());
    EXPECT_EQ(copy.ID3v2Version(), id3v23);
    EXPECT_EQ(copy.GetTrackCount(), 9u);
    // Assign copies the frames, version and track count, but the comment list stays empty.
    EXPECT_EQ(copy.Comments().Count(), 0);

    source.Clear();
    EXPECT_EQ(source.ID3v2Version(), id3v2Unknown);
    EXPECT_TRUE(source.StringTags().isEmpty());
    EXPECT_EQ(source.Comments().Count(), 0);
    EXPECT_EQ(source.GetTrackCount(), 0u);
    // Clear resets the version, frames, comments and track count, and the tag no longer counts as
    // existing.
    EXPECT_FALSE(source.TagExists());
}

TEST(TagID3v2Model, PictureEntries)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("front.jpg");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("JPEGDATA");
    }
    TTagID3v2 tag;
    tag.AddPictureFromFile(3, "image/jpeg", "Front", image);
    // A picture whose file is missing is still added, with no data.
    tag.AddPictureFromFile(0, "image/png", "Missing", dir.filePath("none.png"));
    ASSERT_EQ(tag.Pictures().Count(), 2);
    EXPECT_EQ(tag.Pictures().Items(0).PictureData(), "JPEGDATA");
    EXPECT_EQ(tag.Pictures().Items(1).PictureDataSize(), 0u);
    EXPECT_TRUE(tag.Changed());
    EXPECT_FALSE(tag.TagExists());
    // Skips the four newest entries, which come from the second picture. What remains are the
    // first picture's description, MIME type, type 0 to 3, and its "Cover (front)" entry.
    EXPECT_EQ(tag.ChangeHistory().mid(4),
        (QStringList {"Img0Desc==>Front", "Img0Mime==>image/jpeg", "Img0Type=0=>3", "Cover (front)==>Front"}));
    EXPECT_EQ(tag.Pictures().FindPictureType(0), &tag.Pictures().Items(1));
    EXPECT_EQ(tag.Pictures().FindMimeType("image/jpeg"), &tag.Pictures().Items(0));
    tag.Pictures().SortDescription();
    EXPECT_EQ(tag.Pictures().Items(0).Description(), u"Front");
    tag.Pictures().SortPictureType();
    EXPECT_EQ(tag.Pictures().Items(0).PictureType(), 0);
}

TEST(TagID3v2Model, TextEntries)
{
    TTagID3v2 tag;
    TID3v2Text &lyrics = tag.UnsyncLyrics().Add();
    lyrics.SetText("a\nb");
    // A lone \n or a lone \r becomes \r\n. Text that already has a \r\n comes back as it is,
    // including its later bare \n.
    EXPECT_EQ(lyrics.TextCRLF(), u"a\r\nb");
    lyrics.SetText("a\rb");
    EXPECT_EQ(lyrics.TextCRLF(), u"a\r\nb");
    lyrics.SetText("a\r\nb\nc");
    EXPECT_EQ(lyrics.TextCRLF(), u"a\r\nb\nc");
    lyrics.SetLanguage("english");
    // A language set as "english" is found by "engl" but not by "deu".
    EXPECT_EQ(tag.UnsyncLyrics().FindLanguage("engl"), &lyrics);
    EXPECT_EQ(tag.UnsyncLyrics().FindLanguage("deu"), nullptr);
    EXPECT_EQ(tag.UnsyncLyrics().TagField(), "USLT");
    EXPECT_EQ(tag.Comments().TagField(), "COMM");
}

TEST(TagID3v2Model, Descriptions)
{
    // A URL identifier has no string description and returns itself.
    EXPECT_EQ(ID3v2StringDescription("WOAR"), u"WOAR");
    EXPECT_EQ(ID3v2URLDescription("WOAR"), u"Official artist/performer webpage");
    EXPECT_EQ(ID3v2StringDescription("TPE2"), u"Band/Orchestra/Acoompaniment");
    EXPECT_EQ(ID3v2ImageType(17), u"A bright coloured fish");
    // Type 21 is past the image types and reads as invalid.
    EXPECT_EQ(ID3v2ImageType(21), u"Invalid type");
    QStringList urls;
    FillID3v2URLDescriptions(urls);
    EXPECT_EQ(urls.size(), 8);
    EXPECT_EQ(urls.first(), u"WCOM=Commercial information");
    const auto set = CurrentDisplayTables();
    const auto &tables = set->inFileOrder();
    // Six tables in file order: table 3 holds 21 image descriptions, and table 5 holds 61 entries
    // with MCDI at 45.
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables[3].section, "tgTags.ID3v2ImageDescriptions");
    EXPECT_EQ(tables[3].entries.size(), 21u);
    EXPECT_EQ(tables[4].entries.size(), 6u);
    EXPECT_EQ(tables[5].entries.size(), 61u);
    EXPECT_EQ(tables[5].entries[45].key, "MCDI");
}

TEST(TagID3v2Model, DebugLines)
{
    TTagID3v2 tag;
    load(tag,
        frame("TIT2", QByteArray("\x00T", 2))
            + frame("TRCK",
                QByteArray("\x00"
                           "2/5",
                    4)));
    QStringList lines;
    tag.ToDebugLines(lines);
    EXPECT_TRUE(lines.contains("trackno=2/5"));
    // The debug lines include the parsed track and end with the frames in identifier order.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList {"TIT2=T", "TRCK=2/5"}));
    // Through the common base too, as code that holds any kind of tag calls it.
    QStringList throughBase;
    static_cast<const TTagBase &>(tag).ToDebugLines(throughBase);
    // Calling through a TTagBase reference must give the same lines as the direct call.
    EXPECT_EQ(throughBase, lines);
}

} // namespace
