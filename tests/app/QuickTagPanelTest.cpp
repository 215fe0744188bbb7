// The tag panel: its rows for one file and for a selection, edits applied to the selected files,
// and the panel of the real window following the file view.
#include "app/FileView.h"
#include "app/MainWindow.h"
#include "app/QuickTagDelegate.h"
#include "app/QuickTagHelper.h"
#include "app/QuickTagModel.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "session/FreshSettings.h"
#include "tags/DisplayTables.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QAction>
#include <QBuffer>
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>

#include <memory>

using namespace WidgetTestSupport;
using namespace AudioFixtures;

namespace {

using Rows = QList<std::pair<QString, QString>>;

// Bytes of a literal that holds zero bytes.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    // N counts the terminator the compiler adds, so N - 1 keeps every zero byte inside the literal
    // and drops only the last one; raw("Mood\0calm") has N = 10 and gives 9 bytes, where a plain C
    // string would stop after "Mood".
    return QByteArray(text, qsizetype(N - 1));
}

// An ID3v1.1 record with every field given.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album, const QByteArray &year,
    const QByteArray &comment, quint8 track, quint8 genre)
{
    // Each field is cut to its width and padded with zero bytes up to it, so "Song" in a 30-byte
    // title becomes 4 text bytes and 26 zeros.
    auto field
        = [](const QByteArray &text, int size) { return text.left(size) + QByteArray(size - text.size(), '\0'); };
    // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 makes the 128-byte record; the zero byte after the
    // 28-byte comment is what lets the next byte be read as a track number.
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment, 28) + '\0'
        + char(track) + char(genre);
}

// An 8 × 8 picture of one colour, encoded as PNG in memory, so any pixel drawn from it shows that
// colour.
QByteArray png(Qt::GlobalColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into `bytes`, and it must be open for writing before QImage::save can fill
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An APIC body: Latin-1, MIME type, picture type, description, image.
QByteArray apic(quint8 type, const QByteArray &description, const QByteArray &image,
    const QByteArray &mimeType = QByteArrayLiteral("image/png"))
{
    // The leading zero byte is the text encoding; the MIME type and description each end in a zero
    // byte, and the image bytes run to the end of the body. The tests show type 3 as "(front)" and
    // type 4 as "(back)".
    return QByteArray(1, '\0') + mimeType + '\0' + char(type) + description + '\0' + image;
}

// A PNG of about 2 MB: noise on its left, which does not compress, and `colour` on the right.
QByteArray largePng(Qt::GlobalColor colour)
{
    // Of the 1200 columns, 0 to 559 get noise and 560 to 1199 keep the fill, so a pixel 4/5 of the
    // way across (column 960) always shows `colour`.
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(colour);
    // A fixed seed gives the same bytes on every run, which keeps the PNG size reliably above the
    // background decode threshold the test checks.
    quint32 seed = 2024;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 560; ++x) {
            // Each step multiplies and adds in 32-bit unsigned arithmetic, so the seed wraps
            // modulo 2^32 rather than overflowing.
            seed = seed * 1664525u + 1013904223u;
            // Shifting right by 8 keeps 24 bits for red, green and blue, and the high byte forces
            // the pixel opaque.
            image.setPixel(x, y, 0xff000000u | (seed >> 8));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A COMM or USLT body after the encoding byte the fixture adds: language, descriptor, text.
QByteArray languageText(const QByteArray &descriptor, const QByteArray &text)
{
    // "eng" fills the three-byte language field; the descriptor ends in a zero byte, and the panel
    // shows it as "Note (eng)".
    return "eng" + descriptor + '\0' + text;
}

QString caption(int category)
{
    // The caption is the category's text in the current display table, which is also what the
    // panel shows on the group row.
    return CurrentDisplayTable(TDisplayTableId::Categories)->text(category);
}

QStringList groupsOf(const TQuickTagModel &model)
{
    // The captions of the top-level rows, in the order the model holds them.
    QStringList groups;
    for (int row = 0; row < model.rowCount(); ++row)
        groups << model.index(row, 0).data().toString();
    return groups;
}

// Field and Data texts of a group's rows.
Rows rowsOf(const TQuickTagModel &model, int category)
{
    Rows rows;
    // The group row is the parent index; its children are the entries, each read from the Field
    // and Data columns.
    const QModelIndex group = model.GroupRow(category);
    for (int row = 0; row < model.rowCount(group); ++row)
        rows.append({model.index(row, TQuickTagModel::FieldColumn, group).data().toString(),
            model.index(row, TQuickTagModel::DataColumn, group).data().toString()});
    return rows;
}

// Each test writes files into m_dir, calls load(), and then fills m_model through TQuickTagHelper,
// either from one file or from a file view selection.
class QuickTagPanelTest : public ::testing::Test
{
protected:
    void write(const QString &name, const QByteArray &bytes) { TestSupport::writeFile(m_dir.filePath(name), bytes); }

    // Loads the folder and shows it in the file view, files in name order.
    void load()
    {
        // Sorting comes before SetFileList, so the view gets its rows already in name order.
        m_list.LoadFromPath(m_dir.path());
        m_list.SortFilenameOnly();
        m_view.SetFileList(m_list);
    }

    // The name must be one that was written and loaded, since the found pointer is dereferenced
    // without a check.
    TTaggedFile &file(const QString &name) { return *m_list.FindFilenameOnly(name); }

    // Selects the files' rows in the file view and returns what the view calls selected.
    QList<TTaggedFile *> select(const QStringList &names)
    {
        // Clearing first means only the named files stay selected, even when a test selects twice.
        m_view.selectionModel()->clearSelection();
        for (const QString &name : names)
            m_view.selectionModel()->select(
                m_view.FileModel()->IndexOfFile(&file(name)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return m_view.SelectedFiles();
    }

    void showSelection(const QStringList &names, bool sorted = false, bool streamInfo = false)
    {
        // The folder path becomes the summary file's name (the test checks Filename() against it);
        // `sorted` and `streamInfo` are passed through unchanged.
        TQuickTagHelper::ShowSelection(m_model, m_list, select(names), m_dir.path(), sorted, streamInfo);
    }

    // The widgets below need the application first.
    const bool m_applicationMade = (application(), true);
    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    // m_databases is declared before m_list, so its path exists by the time the list is
    // constructed with it.
    TTaggedFileList m_list {m_databases.path()};
    TFileView m_view;
    TQuickTagModel m_model;
};

// ID3v1 genre byte 17 is shown as "Rock", and with stream information on, the Stream group comes
// before the tag group.
TEST_F(QuickTagPanelTest, AnID3v1OnlyFileShowsOneGroupOfSevenFields)
{
    write("one.mp3", mpegFrames() + id3v1("Song", "Band", "Album", "1999", "Fine", 3, 17));
    load();
    // The same model is filled twice; the second call must replace the first call's groups, since
    // the expected group list is exact.
    for (const bool streamInfo : {false, true}) {
        TQuickTagHelper::ShowSingleFile(m_model, file("one.mp3"), false, streamInfo);
        const QStringList expected
            = streamInfo ? QStringList {caption(qdcStream), caption(qdcID3v1)} : QStringList {caption(qdcID3v1)};
        EXPECT_EQ(groupsOf(m_model), expected);
        EXPECT_EQ(rowsOf(m_model, qdcID3v1),
            Rows({{"Artist", "Band"}, {"Title", "Song"}, {"Album", "Album"}, {"Track", "3"}, {"Year", "1999"},
                {"Genre", "Rock"}, {"Comment", "Fine"}}));
        if (streamInfo) {
            const Rows stream = rowsOf(m_model, qdcStream);
            // One Stream row per line of the file's stream information.
            ASSERT_EQ(stream.size(), file("one.mp3").StreamInformation().size());
            EXPECT_FALSE(stream.first().first.isEmpty());
        }
    }
    EXPECT_EQ(caption(qdcID3v1), QStringLiteral("ID3v1 Tag"));
    EXPECT_EQ(caption(qdcStream), QStringLiteral("Stream"));
}

TEST_F(QuickTagPanelTest, AnID3v2FileShowsItsGroupsInOrderWithTheirTexts)
{
    // TXXX and WXXX need raw() because their description and value are split by a zero byte, and
    // the WXXX body begins with its own zero encoding byte.
    write("full.mp3",
        id3v23Tag({{"TIT2", "Song"}, {"TPE1", "Band"}, {"WOAR", "http://band.example/"}, {"TXXX", raw("Mood\0calm")},
            {"WXXX", raw("\0Shop\0http://shop.example/")}, {"COMM", languageText("Note", "first\r\nsecond")},
            {"USLT", languageText("", "la la\nla")}, {"APIC", apic(3, "Cover", png(Qt::red))}})
            + mpegFrames());
    load();
    TTaggedFile &full = file("full.mp3");
    TQuickTagHelper::ShowSingleFile(m_model, full, false, false);

    // The History group is listed even though it starts with no rows.
    EXPECT_EQ(groupsOf(m_model),
        QStringList({"ID3v2 Strings", "ID3v2 Comments", "ID3v2 URLs", "ID3v2 User Strings", "ID3v2 User URLs",
            "ID3v2 Images", "ID3v2 Lyrics", "ID3v2 History"}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Strings),
        Rows({{"Title/Songname/Content description", "Song"},
            {"Lead artist/Lead performer/Soloist/Performing group", "Band"}}));
    // The comment's CRLF line break is shown as a single LF.
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Comments), Rows({{"Note (eng)", "first\nsecond"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2URLs), Rows({{"Official artist/performer webpage", "http://band.example/"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2UserStrings), Rows({{"Mood", "calm"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2UserURLs), Rows({{"Shop", "http://shop.example/"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Images), Rows({{"Cover (front)", "Cover"}}));
    // A lyrics row with an empty descriptor shows its text in the Field column and leaves Data
    // empty.
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Lyrics), Rows({{"la la\nla", ""}}));
    EXPECT_TRUE(rowsOf(m_model, qdcID3v2History).isEmpty());

    // A picture row has its image row below it.
    const QModelIndex picture = m_model.index(0, 0, m_model.GroupRow(qdcID3v2Images));
    ASSERT_EQ(m_model.rowCount(picture), 1);
    EXPECT_EQ(m_model.Record(m_model.index(0, 0, picture))->sub, TQuickTagModel::ImageRow);

    // Values of the ID3 lists are editable in the Data column; comments, pictures and groups are not.
    const auto editable = [&](int category, int row) {
        return m_model.flags(m_model.index(row, TQuickTagModel::DataColumn, m_model.GroupRow(category)))
            .testFlag(Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(qdcID3v2Strings, 0));
    EXPECT_TRUE(editable(qdcID3v2UserURLs, 0));
    EXPECT_FALSE(editable(qdcID3v2Comments, 0));
    EXPECT_FALSE(editable(qdcID3v2Images, 0));
    EXPECT_FALSE(m_model.flags(m_model.GroupRow(qdcID3v2Strings).siblingAtColumn(1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m_model.flags(m_model.index(0, 0, m_model.GroupRow(qdcID3v2Strings))).testFlag(Qt::ItemIsEditable))
        << "the Field column is no value";

    // An edit of the single file: the row shows the value on the changed-entry colour, and the
    // history group gains the change.
    const QModelIndex artist = m_model.index(1, TQuickTagModel::DataColumn, m_model.GroupRow(qdcID3v2Strings));
    EXPECT_FALSE(artist.data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(TQuickTagHelper::EntryKey(*m_model.Record(artist)), QStringLiteral("TPE1"));
    // The call returns how many files it changed; here that is the single shown file.
    EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(m_model, {&full}, artist, qdcID3v2Strings, 1, "TPE1", "Group"), 1);
    EXPECT_EQ(artist.data().toString(), QStringLiteral("Group"));
    EXPECT_EQ(m_model.Record(artist)->text, QStringLiteral("Group"));
    // The changed-entry background appears only after the edit, since it was checked to be unset
    // at first.
    EXPECT_EQ(artist.data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0x99));
    EXPECT_EQ(artist.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black)) << "dark text on a light row";
    // The group that holds the edited row also takes a background of its own.
    EXPECT_EQ(m_model.GroupRow(qdcID3v2Strings).data(Qt::BackgroundRole).value<QColor>(), QColor(0xED, 0xF3, 0xFE));
    // History shows the frame's description with "old=>new".
    EXPECT_EQ(rowsOf(m_model, qdcID3v2History),
        Rows({{"Lead artist/Lead performer/Soloist/Performing group", "Band=>Group"}}));
}

TEST_F(QuickTagPanelTest, SortedTagsReorderTheTextFramesInTheTag)
{
    write("song.mp3", id3v23Tag({{"TPE1", "Zed"}, {"TIT2", "Beta"}, {"TALB", "Road"}}) + mpegFrames());
    load();
    TTaggedFile &song = file("song.mp3");
    TQuickTagHelper::ShowSingleFile(m_model, song, false, false);
    // Without sorting, the tag keeps the order in which the frames were written.
    EXPECT_EQ(song.TagID3v2().StringTags(), QStringList({"TPE1=Zed", "TIT2=Beta", "TALB=Road"}));
    TQuickTagHelper::ShowSingleFile(m_model, song, true, false);
    // Sorting changes the order of the tag's own list, not only of the panel rows: TALB < TIT2 <
    // TPE1 by frame ID.
    EXPECT_EQ(song.TagID3v2().StringTags(), QStringList({"TALB=Road", "TIT2=Beta", "TPE1=Zed"}));
    const Rows rows = rowsOf(m_model, qdcID3v2Strings);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], std::pair(QStringLiteral("Album/Movie/Show title"), QStringLiteral("Road")));
    EXPECT_EQ(rows[2].second, QStringLiteral("Zed"));

    // On the names only, stably: entries of one name keep their order, a shorter name comes first.
    write("user.mp3",
        id3v23Tag(
            {{"TXXX", raw("Mood2\0aaa")}, {"TXXX", raw("Mood\0zzz")}, {"TXXX", raw("Key\0b")}, {"TXXX", raw("Key\0a")}})
            + mpegFrames());
    load();
    TTaggedFile &user = file("user.mp3");
    TQuickTagHelper::ShowSingleFile(m_model, user, true, false);
    EXPECT_EQ(
        rowsOf(m_model, qdcID3v2UserStrings), Rows({{"Key", "b"}, {"Key", "a"}, {"Mood", "zzz"}, {"Mood2", "aaa"}}));
}

TEST_F(QuickTagPanelTest, EntriesGoneBehindThePanelShowQuestionMarksUntilItFollowsItsLists)
{
    write("song.mp3", id3v23Tag({{"TIT2", "Beta"}, {"TPE1", "Zed"}, {"TXXX", raw("Mood\0calm")}}) + mpegFrames());
    load();
    TTaggedFile &song = file("song.mp3");
    TQuickTagHelper::ShowSingleFile(m_model, song, false, false);
    // Entries removed behind the panel: the rows that pointed at them have nothing to show.
    song.TagID3v2().StringTags().removeLast();
    song.TagID3v2().UserStringTags().clear();
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Strings), Rows({{"Title/Songname/Content description", "Beta"}, {"???", "???"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2UserStrings), Rows({{"???", "???"}}));
    // Until the panel follows the lists again.
    // A picture added behind it.
    TID3v2Picture &added = song.TagID3v2().Pictures().Add();
    added.SetPictureType(4);
    added.SetDescription(QStringLiteral("Back"));
    // After this call the removed entries have lost their rows and the added picture has gained
    // one.
    TQuickTagHelper::FollowShownLists(m_model);
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Strings).size(), 1);
    EXPECT_TRUE(rowsOf(m_model, qdcID3v2UserStrings).isEmpty());
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Images), Rows({{"Cover (back)", "Back"}}));
    EXPECT_EQ(m_model.rowCount(m_model.index(0, 0, m_model.GroupRow(qdcID3v2Images))), 1) << "with its image row";
}

// Two files that share an ID3v2 album and a user frame, and nothing of their ID3v1 tags but the artist.
TEST_F(QuickTagPanelTest, TheSummaryShowsWhatTheSelectedFilesShareAndAnEmptyValueRemovesIt)
{
    // The titles, ID3v1 albums, years, comments, tracks and genres all differ, so of the ID3v1
    // fields only the artist is shared.
    write("a.mp3",
        id3v23Tag({{"TIT2", "One"}, {"TALB", "Road"}, {"TXXX", raw("Mood\0calm")}}) + mpegFrames()
            + id3v1("One", "Band", "First", "1999", "x", 1, 17));
    write("b.mp3",
        id3v23Tag(
            {{"TIT2", "Two"}, {"TALB", "Road"}, {"TXXX", raw("Mood\0calm")}, {"APIC", apic(3, "Cover", png(Qt::red))}})
            + mpegFrames() + id3v1("Two", "Band", "Second", "2000", "y", 2, 18));
    load();
    // Stream information is turned on here, so the summary's Stream group holds only the lines
    // both files have alike.
    showSelection({"a.mp3", "b.mp3"}, false, true);
    // The summary is shown through MultiSelectionTaggedFile, whose name is the folder and not
    // either file.
    TTaggedFile &shared = MultiSelectionTaggedFile();
    EXPECT_EQ(m_model.ShownFile(), &shared);
    EXPECT_EQ(shared.Filename(), m_dir.path());
    EXPECT_EQ(groupsOf(m_model),
        QStringList({"Stream", "ID3v1 Tag", "ID3v2 Strings", "ID3v2 URLs", "ID3v2 User Strings", "ID3v2 User URLs",
            "ID3v2 Images"}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v1), Rows({{"Artist", "Band"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2Strings), Rows({{"Album/Movie/Show title", "Road"}}));
    EXPECT_EQ(rowsOf(m_model, qdcID3v2UserStrings), Rows({{"Mood", "calm"}}));
    // The Images group exists because one file has pictures, but a picture only shows when every
    // file has it.
    EXPECT_TRUE(rowsOf(m_model, qdcID3v2Images).isEmpty()) << "only one file has the picture";
    // The stream lines both files have alike.
    ASSERT_FALSE(shared.StreamInformation().isEmpty());
    EXPECT_EQ(rowsOf(m_model, qdcStream).size(), shared.StreamInformation().size());
    for (const QString &line : shared.StreamInformation())
        for (const char *name : {"a.mp3", "b.mp3"})
            EXPECT_TRUE(file(name).StreamInformation().contains(line)) << line.toStdString();
    // The summary file starts with an empty change history.
    EXPECT_TRUE(shared.TagID3v2().ChangeHistory().isEmpty());

    // Clearing the album removes the frame from both files and the row from the group.
    const QModelIndex album = m_model.index(0, TQuickTagModel::DataColumn, m_model.GroupRow(qdcID3v2Strings));
    // An empty value removes TALB from both files, and the call counts 2 changed files.
    EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(
                  m_model, m_view.SelectedFiles(), album, qdcID3v2Strings, 1, QStringLiteral("TALB"), QString()),
        2);
    EXPECT_TRUE(rowsOf(m_model, qdcID3v2Strings).isEmpty());
    for (const char *name : {"a.mp3", "b.mp3"}) {
        EXPECT_EQ(file(name).TagID3v2().GetAlbum(), QString()) << name;
        EXPECT_TRUE(file(name).TagID3v2().Changed()) << name;
    }
    // The same edit again finds nothing to change.
    EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(
                  m_model, m_view.SelectedFiles(), QModelIndex(), qdcID3v2Strings, 1, "TALB", QString()),
        0);

    // Nor in the other order, with the file that has it first.
    m_list.SortFilenameOnly(Qt::DescendingOrder);
    showSelection({"a.mp3", "b.mp3"});
    EXPECT_TRUE(m_model.GroupRow(qdcID3v2Images).isValid());
    EXPECT_TRUE(rowsOf(m_model, qdcID3v2Images).isEmpty());
    EXPECT_FALSE(m_model.GroupRow(qdcStream).isValid());
}

TEST_F(QuickTagPanelTest, EditsReachOnlyTheFilesThatCanHoldThem)
{
    // An MP3, two FLAC files and two WAV files, so each tag kind lives in some files and not in
    // others.
    write("a.mp3", id3v23Tag({{"TIT2", "One"}}) + mpegFrames());
    write("b.flac", flacFile({"TITLE=Two", "ALBUM=Road"}));
    write("c.wav", waveFile("Three"));
    write("d.flac", flacFile({"TITLE=Four", "ALBUM=Road"}));
    write("e.wav", waveFile("Three"));
    load();
    const QList<TTaggedFile *> three = select({"a.mp3", "b.flac", "c.wav"});
    ASSERT_EQ(three.size(), 3);
    // No file has an ID3v1 tag, so no ID3v1 group is shown, although an edit below still writes
    // one.
    showSelection({"a.mp3", "b.flac", "c.wav"});
    // Each tag kind some file has gets its groups; none of their entries is shared by all three.
    EXPECT_EQ(groupsOf(m_model),
        QStringList({"ID3v2 Strings", "ID3v2 URLs", "ID3v2 User Strings", "ID3v2 User URLs", "ID3v2 Images",
            "Vorbis Comments", "Wave Tags"}));
    EXPECT_TRUE(rowsOf(m_model, qdcVorbisComments).isEmpty());

    // Each edit names the category, the key it writes, and the one file expected to change.
    const struct
    {
        int category;
        const char *key;
        const char *changes;
    } edits[] = {
        {qdcVorbisComments, "ARTIST", "b.flac"},
        {qdcWaveTags, "IART", "c.wav"},
        {qdcID3v2Strings, "TPE1", "a.mp3"},
        {qdcID3v1, "", "a.mp3"},
    };
    // What an edit may change in a file.
    const auto stateOf = [](const TTaggedFile &each) {
        QStringList state = each.TagID3v2().StringTags() + each.TagVorbis().StringTags();
        for (int i = 0; i < each.TagWave().TagCount(); ++i)
            state << each.TagWave().EntryName(i) + u'=' + each.TagWave().EntryValue(i);
        state << QString::number(each.TagID3v1().TagExists()) + each.TagID3v1().GetArtist();
        return state;
    };
    for (const auto &edit : edits) {
        QList<QStringList> before;
        for (const TTaggedFile *each : three)
            before << stateOf(*each);
        // Each edit reaches exactly one of the three files, so the count is 1.
        EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(
                      m_model, three, QModelIndex(), edit.category, qdfArtist, edit.key, QStringLiteral("Other")),
            1)
            << edit.key;
        // A file's state changes exactly when it is the file named in `changes`; any other file
        // changing fails the check.
        for (qsizetype i = 0; i < three.size(); ++i)
            EXPECT_EQ(stateOf(*three[i]) != before[i], three[i]->FilenameOnly() == QLatin1String(edit.changes))
                << edit.key << " in " << three[i]->FilenameOnly().toStdString();
    }
    EXPECT_EQ(NameValueList::value(file("b.flac").TagVorbis().StringTags(), u"ARTIST"), QStringLiteral("Other"));
    EXPECT_FALSE(file("a.mp3").TagVorbis().TagExists());
    EXPECT_EQ(file("c.wav").TagWave().Wave().Value("IART"), QStringLiteral("Other"));
    EXPECT_EQ(file("a.mp3").TagID3v2().GetArtist(), QStringLiteral("Other"));
    // The ID3v1 edit creates a tag on the MP3 file, which had none.
    EXPECT_EQ(file("a.mp3").TagID3v1().GetArtist(), QStringLiteral("Other")) << "an MP3 file may gain an ID3v1 tag";
    EXPECT_FALSE(file("b.flac").TagID3v1().TagExists());
    // A Vorbis edit that removes the field.
    EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(m_model, three, QModelIndex(), qdcVorbisComments, 1, "ARTIST", ""), 1);
    EXPECT_EQ(NameValueList::indexOfName(file("b.flac").TagVorbis().StringTags(), u"ARTIST"), -1);

    // Two FLAC files share their album, two WAV files their title.
    showSelection({"b.flac", "d.flac"});
    EXPECT_EQ(rowsOf(m_model, qdcVorbisComments), Rows({{"Album", "Road"}}));
    // Both WAV files are made with the title "Three", so that is the shared row.
    showSelection({"c.wav", "e.wav"});
    EXPECT_EQ(rowsOf(m_model, qdcWaveTags), Rows({{"Title", "Three"}}));
    // An edit of the shared entry changes both files and shows in the summary.
    const QModelIndex title = m_model.index(0, TQuickTagModel::DataColumn, m_model.GroupRow(qdcWaveTags));
    // The Wave title row is keyed by INAM.
    EXPECT_EQ(TQuickTagHelper::EntryKey(*m_model.Record(title)), QStringLiteral("INAM"));
    // Both selected WAV files take the value, so the count is 2.
    EXPECT_EQ(TQuickTagHelper::ApplyTagPanelEdit(
                  m_model, m_view.SelectedFiles(), title, qdcWaveTags, 1, QStringLiteral("INAM"), "Gamma"),
        2);
    EXPECT_EQ(title.data().toString(), QStringLiteral("Gamma"));
    EXPECT_EQ(file("e.wav").TagWave().GetTitle(), QStringLiteral("Gamma"));
}

// A file row together with one of its own tag rows counts as one file, and one file gives no
// summary.
TEST_F(QuickTagPanelTest, AFileViewSelectionOfOneFileIsNoSummary)
{
    write("a.mp3", id3v23Tag({{"TIT2", "One"}}) + mpegFrames());
    write("b.mp3", id3v23Tag({{"TIT2", "Two"}}) + mpegFrames());
    load();
    // The file's row and one of its tag rows are one file.
    m_view.expandAll();
    const QModelIndex fileRow = m_view.FileModel()->IndexOfFile(&file("a.mp3"));
    ASSERT_GT(m_view.FileModel()->rowCount(fileRow), 0);
    m_view.selectionModel()->select(fileRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view.selectionModel()->select(
        m_view.FileModel()->index(0, 0, fileRow), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(m_view.SelectedFiles(), QList<TTaggedFile *>({&file("a.mp3")}));
    TQuickTagHelper::ShowSelection(m_model, m_list, m_view.SelectedFiles(), m_dir.path(), false, false);
    EXPECT_EQ(m_model.rowCount(), 0) << "fewer than two files leave the summary empty";
}

// --- The window -----------------------------------------------------------------------------------

class QuickTagWindowTest : public FreshSettingsTest
{
protected:
    QuickTagWindowTest() { application(); }

    // The settings folder is m_data, and an optional folder to open at start-up.
    TformMain::TOptions options(const QString &startFolder = QString()) const { return {m_data.path(), startFolder}; }

    // The handler is connected before show(), so a FolderLoaded emitted during showing cannot be
    // missed; the result is whether the signal arrived before waitFor gave up.
    static bool loadAndWait(TformMain &window)
    {
        bool loaded = false;
        QObject::connect(&window, &TformMain::FolderLoaded, &window, [&loaded] { loaded = true; });
        window.show();
        return waitFor([&] { return loaded; });
    }

    // The listed file read from `name`: the corrections may have given it another name to be saved with.
    static TTaggedFile *onDisk(TformMain &window, const QString &name)
    {
        for (int i = 0; i < window.FileList().Count(); ++i)
            if (window.FileList().Item(i).DiskFilename().endsWith(u'/' + name))
                return &window.FileList().Item(i);
        return nullptr;
    }

    static void clickRow(TFileView &view, int row, Qt::KeyboardModifiers modifiers = {})
    {
        // The view scrolls to the cell first, so its visual rectangle lies inside the viewport
        // where the click lands.
        const QModelIndex index = view.model()->index(row, TFileViewModel::ColTitle);
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
    }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
};

TEST_F(QuickTagWindowTest, ThePanelFollowsTheFileViewsSelection)
{
    const QString folder = m_music.path();
    // a.mp3 has a three-line comment, a one-line comment of 300 characters, and a picture; b.mp3
    // has a title only.
    TestSupport::writeFile(folder + QStringLiteral("/a.mp3"),
        id3v23Tag({{"TIT2", "Alpha"}, {"TPE1", "Band"}, {"COMM", languageText("Note", "one\ntwo\nthree")},
            {"COMM", languageText("Long", QByteArray("word ").repeated(60))}, {"APIC", apic(3, "Cover", png(Qt::red))}})
            + mpegFrames());
    TestSupport::writeFile(folder + QStringLiteral("/b.mp3"), id3v23Tag({{"TIT2", "Beta"}}) + mpegFrames());
    TformMain window(options(folder));
    ASSERT_TRUE(loadAndWait(window));
    auto *quick = child<QTreeView>(window, "vstQuick");
    ASSERT_NE(quick, nullptr);
    const TQuickTagModel &model = window.QuickTagModel();
    EXPECT_EQ(quick->model(), &model);
    EXPECT_EQ(quick->selectionBehavior(), QAbstractItemView::SelectRows);
    TFileView &view = window.FileView();
    ASSERT_EQ(view.model()->rowCount(), 2);
    TTaggedFile *first = onDisk(window, QStringLiteral("a.mp3"));
    ASSERT_NE(first, nullptr);
    const int firstRow = view.FileModel()->IndexOfFile(first).row();

    auto shows = [&](const TTaggedFile *file) {
        // The wait needs both conditions: the panel showing this file and having rows in it.
        return waitFor([&] { return model.ShownFile() == file && model.rowCount() > 0; });
    };
    clickRow(view, firstRow);
    ASSERT_TRUE(shows(first));
    // The Stream group shows that stream information is on in fresh settings.
    EXPECT_TRUE(model.GroupRow(qdcStream).isValid()) << "stream information is on at first";
    EXPECT_TRUE(
        rowsOf(model, qdcID3v2Strings)
            .contains(std::pair(QStringLiteral("Title/Songname/Content description"), first->TagID3v2().GetTitle())));
    // A comment row is as high as its lines.
    const QModelIndex title = model.index(0, 0, model.GroupRow(qdcID3v2Strings));
    const QModelIndex comments = model.GroupRow(qdcID3v2Comments);
    ASSERT_EQ(model.rowCount(comments), 2);
    // The order of the two comment rows is not assumed; the Note row is found by the start of its
    // Field text.
    const int noteRow = model.index(0, 0, comments).data().toString().startsWith(u"Note") ? 0 : 1;
    const QModelIndex comment = model.index(noteRow, 0, comments);
    // Three lines need at least three line spacings, while a one-line title stays under two.
    EXPECT_GE(quick->visualRect(comment).height(), 3 * quick->fontMetrics().lineSpacing());
    EXPECT_LT(quick->visualRect(title).height(), 2 * quick->fontMetrics().lineSpacing());
    // A long comment of one line wraps in the Data column, and is lower once the column is wider.
    const QModelIndex longComment = model.index(1 - noteRow, 0, comments);
    const int wrappedHeight = quick->visualRect(longComment).height();
    EXPECT_GE(wrappedHeight, 3 * quick->fontMetrics().lineSpacing());
    // A Field column of 10 pixels leaves more width to the Data column, so the long comment wraps
    // into fewer lines; the height updates later, hence the wait. The next line puts the width
    // back.
    quick->header()->resizeSection(TQuickTagModel::FieldColumn, 10);
    EXPECT_TRUE(waitFor([&] { return quick->visualRect(longComment).height() < wrappedHeight; }, 2000));
    quick->header()->resizeSection(TQuickTagModel::FieldColumn, 100);
    // Every row expanded; the image row spans the view and is a square as wide as the view.
    const QModelIndex picture = model.index(0, 0, model.GroupRow(qdcID3v2Images));
    ASSERT_TRUE(picture.isValid());
    EXPECT_TRUE(quick->isExpanded(model.GroupRow(qdcID3v2Strings)));
    EXPECT_TRUE(quick->isExpanded(picture));
    const QModelIndex image = model.index(0, 0, picture);
    // The image row, row 0 under the picture row, spans every column.
    EXPECT_TRUE(quick->isFirstColumnSpanned(0, picture));
    quick->scrollTo(image);
    // The image row becomes as tall as the viewport is wide once it is laid out, which makes it
    // square.
    EXPECT_TRUE(waitFor([&] { return quick->visualRect(image).height() == quick->viewport()->width(); }, 2000));
    const QRect imageRect = quick->visualRect(image);
    // The picture is drawn into it, decoded once however often the view paints.
    const QImage shot = quick->viewport()->grab().toImage();
    const QPoint middle = imageRect.intersected(quick->viewport()->rect()).center();
    // The centre of the visible part of the image row shows the red picture's colour.
    EXPECT_EQ(QColor(shot.pixel(middle)), QColor(Qt::red));
    const auto *delegate = qobject_cast<TQuickTagDelegate *>(quick->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Two more full paints leave the decode count unchanged, so the decoded picture is cached and
    // reused.
    const int decodes = delegate->Pictures().Decodes();
    EXPECT_GE(decodes, 1);
    quick->viewport()->grab();
    quick->viewport()->grab();
    EXPECT_EQ(delegate->Pictures().Decodes(), decodes);

    // The switches of the View menu rebuild it.
    window.Actions()["aViewStreamInfo"]->setChecked(false);
    ASSERT_TRUE(waitFor([&] { return !model.GroupRow(qdcStream).isValid() && model.rowCount() > 0; }));

    // Changes behind the panel: a frame added shows as a row, a tag gone takes its group.
    TTaggedFile *second = onDisk(window, QStringLiteral("b.mp3"));
    clickRow(view, 1 - firstRow);
    ASSERT_TRUE(shows(second));
    const QString publisher = QStringLiteral("Publisher");
    const auto hasPublisher
        = [&] { return rowsOf(model, qdcID3v2Strings).contains(std::pair(publisher, QStringLiteral("Label"))); };
    // The tag is changed directly, and NotifyFileChanged is what tells the panel to rebuild for
    // the shown file.
    second->TagID3v2().UpdateStringTag(QStringLiteral("TPUB"), QStringLiteral("Label"));
    window.FileList().NotifyFileChanged(window.FileList().IndexOf(second));
    EXPECT_TRUE(waitFor(hasPublisher));
    // Clearing the tag takes away its Strings group, but the panel still shows the same file.
    second->TagID3v2().Clear();
    window.FileList().NotifyFileChanged(window.FileList().IndexOf(second));
    EXPECT_TRUE(waitFor([&] { return !model.GroupRow(qdcID3v2Strings).isValid(); }));
    EXPECT_EQ(model.ShownFile(), second);
    // A Ctrl-click adds the first file, so two are selected and the summary is shown.
    clickRow(view, firstRow, Qt::ControlModifier);
    ASSERT_TRUE(shows(&MultiSelectionTaggedFile()));

    // A folder load empties it.
    window.LoadFolder(folder);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QuickTagWindowTest, AnEditOfTheSummaryReachesEveryFileAndIsSaved)
{
    const QString folder = m_music.path();
    // Two files with only ID3v1 tags that share the artist Band and nothing else.
    TestSupport::writeFile(
        folder + QStringLiteral("/a.mp3"), mpegFrames() + id3v1("One", "Band", "First", "1999", "x", 1, 17));
    TestSupport::writeFile(
        folder + QStringLiteral("/b.mp3"), mpegFrames() + id3v1("Two", "Band", "Second", "2000", "y", 2, 18));
    TformMain window(options(folder));
    ASSERT_TRUE(loadAndWait(window));
    TFileView &view = window.FileView();
    clickRow(view, 0);
    clickRow(view, 1, Qt::ControlModifier);
    const TQuickTagModel &model = window.QuickTagModel();
    ASSERT_TRUE(waitFor([&] { return model.ShownFile() == &MultiSelectionTaggedFile() && model.rowCount() > 0; }));
    ASSERT_EQ(rowsOf(model, qdcID3v1), Rows({{"Artist", "Band"}}));

    const QModelIndex artist = model.index(0, TQuickTagModel::DataColumn, model.GroupRow(qdcID3v1));
    // The window's edit returns the number of files changed and reports it in the status label.
    EXPECT_EQ(window.ApplyTagPanelEdit(artist, qdcID3v1, qdfArtist, QString(), QStringLiteral("New Band")), 2);
    EXPECT_EQ(child<QLabel>(window, "lblStatus")->text(), QStringLiteral("2 files changed"));
    EXPECT_EQ(artist.data().toString(), QStringLiteral("New Band"));
    // Both files are unsaved until SaveChanges writes them.
    EXPECT_EQ(window.UnsavedFileCount(), 2);
    ASSERT_TRUE(window.SaveChanges());
    for (int i = 0; i < window.FileList().Count(); ++i) {
        // A fresh tag read from each file on disk proves the new artist was saved and is not only
        // held in memory.
        TTagID3v1 onDisk;
        onDisk.LoadFromFile(window.FileList().Item(i).DiskFilename());
        EXPECT_EQ(onDisk.GetArtist(), QStringLiteral("New Band"));
    }
}

// Holds every thread of the panel's decode pool until released, so that its decodes wait there.
class PoolGate
{
public:
    // One blocking task is queued per pool thread, so every thread waits on the semaphore and any
    // decode started later queues behind them.
    PoolGate()
        : m_threads(TQuickPictureCache::DecodePool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            TQuickPictureCache::DecodePool().start([this] { m_gate.acquire(); });
    }
    ~PoolGate() { Open(); }
    // Releases one permit per blocking task, then waits until the pool has run everything queued,
    // decodes included. Setting the count to zero makes the destructor's second call release
    // nothing more.
    void Open()
    {
        m_gate.release(m_threads);
        m_threads = 0;
        TQuickPictureCache::DecodePool().waitForDone();
    }

private:
    QSemaphore m_gate;
    int m_threads;
};

TEST_F(QuickTagWindowTest, ALargePictureIsDecodedOffTheGuiThreadAndARebuildDropsTheResult)
{
    const QString folder = m_music.path();
    const QByteArray redImage = largePng(Qt::red);
    // A picture above the threshold is decoded on the pool rather than while painting.
    ASSERT_GT(redImage.size(), qsizetype(TQuickPictureCache::BackgroundDecodeMinimum));
    // The red picture claims to be a JPEG: the type is put right once its bytes are decoded.
    TestSupport::writeFile(folder + QStringLiteral("/a.mp3"),
        id3v23Tag({{"TIT2", "Alpha"}, {"APIC", apic(3, "Cover", redImage, "image/jpeg")}}) + mpegFrames());
    TestSupport::writeFile(folder + QStringLiteral("/b.mp3"),
        id3v23Tag({{"TIT2", "Beta"}, {"APIC", apic(3, "Cover", largePng(Qt::blue))}}) + mpegFrames());
    auto window = std::make_unique<TformMain>(options(folder));
    ASSERT_TRUE(loadAndWait(*window));
    auto *quick = child<QTreeView>(*window, "vstQuick");
    ASSERT_NE(quick, nullptr);
    const auto *delegate = qobject_cast<TQuickTagDelegate *>(quick->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const TQuickTagModel &model = window->QuickTagModel();
    TTaggedFile *red = onDisk(*window, QStringLiteral("a.mp3"));
    TTaggedFile *blue = onDisk(*window, QStringLiteral("b.mp3"));
    ASSERT_TRUE(red && blue);

    // Shows `file` and returns its image row, painted once.
    auto show = [&](TTaggedFile *file) {
        // Clicking the file's row, waiting for its Images group, and painting once is what starts
        // the decode of its picture.
        clickRow(window->FileView(), window->FileView().FileModel()->IndexOfFile(file).row());
        EXPECT_TRUE(waitFor([&] { return model.ShownFile() == file && model.GroupRow(qdcID3v2Images).isValid(); }));
        // Row 0 of the picture row, which is row 0 of the Images group.
        const QModelIndex image = model.index(0, 0, model.index(0, 0, model.GroupRow(qdcID3v2Images)));
        quick->scrollTo(image, QAbstractItemView::PositionAtTop);
        quick->viewport()->grab();
        // A persistent index, so its validity can still be checked after the panel has been
        // rebuilt.
        return QPersistentModelIndex(image);
    };
    // The colour drawn on the right of the image row, where the picture has no noise.
    auto drawn = [&](const QModelIndex &image) {
        const QRect visible = quick->visualRect(image).intersected(quick->viewport()->rect());
        const QImage shot = quick->viewport()->grab().toImage();
        // The sample sits 4/5 across the visible row, inside the solid half of the picture: with a
        // square 1200 pixels wide, that is column 960, past the noise that ends at 559.
        return QColor(shot.pixel(visible.left() + visible.width() * 4 / 5, visible.center().y()));
    };
    const TID3v2Picture &redPicture = red->TagID3v2().Pictures().Items(0);
    const TID3v2Picture &bluePicture = blue->TagID3v2().Pictures().Items(0);

    {
        // While the gate is held, neither picture can finish decoding, so both stay pending.
        PoolGate gate;
        const QPersistentModelIndex first = show(red);
        ASSERT_TRUE(first.isValid());
        EXPECT_TRUE(delegate->Pictures().Pending(redPicture));
        // Until the decode finishes, the row is drawn without the picture.
        EXPECT_NE(drawn(first), QColor(Qt::red)) << "an empty frame until it is decoded";
        // The panel is rebuilt for another file while the red picture is still being decoded.
        const QPersistentModelIndex second = show(blue);
        ASSERT_TRUE(second.isValid());
        EXPECT_TRUE(delegate->Pictures().Pending(bluePicture));
        // Once released, the red decode and the blue decode both finish; only blue is drawn.
        gate.Open();
        EXPECT_TRUE(waitFor([&] { return drawn(second) == QColor(Qt::blue); }));
        // The red result has come back too, and was dropped.
        QTest::qWait(100);
        EXPECT_EQ(drawn(second), QColor(Qt::blue));
        // The red picture was never drawn, so its JPEG type has not been corrected yet.
        EXPECT_EQ(redPicture.MimeType(), QStringLiteral("image/jpeg")) << "not drawn, not checked";
    }

    // With the gate gone, red is decoded again and drawn, which corrects its MIME type and marks
    // the tag as changed.
    const QPersistentModelIndex again = show(red);
    EXPECT_TRUE(waitFor([&] { return drawn(again) == QColor(Qt::red); }));
    EXPECT_EQ(redPicture.MimeType(), QStringLiteral("image/png"));
    EXPECT_TRUE(red->TagID3v2().Changed());

    // The window closes while a decode runs.
    PoolGate gate;
    show(blue);
    EXPECT_TRUE(delegate->Pictures().Pending(bluePicture));
    window.reset();
    gate.Open();
    // The wait lets anything the finished decode sends back run before the test ends.
    QTest::qWait(50);
}

} // namespace
