// The in-place editors of the tag panel, driven through a real tree view and its keys: which
// editor a row gets, the key filters, what a commit writes (only what the user changed), the
// date picker, and edits saved through the window and read back by mutagen.
#include "app/QuickTagEditors.h"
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
#include "tags/Genres.h"
#include "tags/TagTypes.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace WidgetTestSupport;
using namespace AudioFixtures;
using namespace QuickTagEditors;

namespace {

// One call the delegate made to the commit callback. It is recorded before the edit is applied, so
// a test can count commits and can prove that an edit ended without any.
struct Commit
{
    int category;
    QString key;
    QString value;
};

// A tag panel of its own: a tree showing one file, its edits applied to that file.
class QuickTagEditorsTest : public ::testing::Test
{
protected:
    // Builds a panel like the window's own: the model shown in a tree, the delegate as its item
    // delegate, and a commit callback that writes into whichever file the latest show() loaded.
    // Editors are started only by the delegate's own handling of moves, F2 and Enter, which the
    // tests drive through real key events.
    QuickTagEditorsTest()
    {
        m_tree.setModel(&m_model);
        // Passing the tree as parent makes the tree own the delegate, so m_delegate is only a
        // pointer to it.
        m_delegate = new TQuickTagDelegate(m_model, m_tree, &m_tree);
        m_tree.setItemDelegate(m_delegate);
        // Whole-row selection matches how the tests compare rows: they always compare the column-0
        // siblings of indexes.
        m_tree.setSelectionBehavior(QAbstractItemView::SelectRows);
        // The view's own edit triggers are off, so any editor that opens was opened by the
        // delegate; a double click or a key the view maps to editing adds nothing of its own.
        m_tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_delegate->EnableEditing(
            [this](const QModelIndex &row, int category, int sub, const QString &key, const QString &value) {
                // Appended first, so a commit counts even when ApplyTagPanelEdit applies nothing.
                m_commits.append({category, key, value});
                // m_file is read when the callback runs, not when it is made, so edits go to the
                // file the latest show() found. The result is handed back to the delegate as the
                // callback's answer.
                return TQuickTagHelper::ApplyTagPanelEdit(m_model, {m_file}, row, category, sub, key, value);
            });
        // The tree is given a size and shown so that its rows have geometry and key events and
        // focus reach it and its editors.
        m_tree.resize(500, 700);
        m_tree.show();
    }

    // Shows `bytes` as file `name`.
    void show(const QString &name, const QByteArray &bytes)
    {
        // Each fixture has its own m_dir, so after this write the folder holds just this file.
        TestSupport::writeFile(m_dir.filePath(name), bytes);
        // The list loads the whole folder, and the file is then picked out by name rather than by
        // position.
        m_list.LoadFromPath(m_dir.path());
        m_file = m_list.FindFilenameOnly(name);
        ASSERT_NE(m_file, nullptr);
        // The panel is built for this one file; the two flags are passed as the tests need them
        // and are not varied here.
        TQuickTagHelper::ShowSingleFile(m_model, *m_file, false, false);
        // Child rows under collapsed groups could not become current by arrow keys, so every group
        // is opened.
        m_tree.expandAll();
        // Focus goes to the tree so that F2, Enter, arrows and keyboard search typed at it are
        // handled.
        m_tree.setFocus();
    }

    // The Data cell of the ID3v2 text frame `id`.
    QModelIndex frame(const QString &id) const
    {
        // Only the ID3v2 text-frame group is searched; a URL frame such as WOAR sits in its own
        // group and is not found here.
        const QModelIndex group = m_model.GroupRow(qdcID3v2Strings);
        for (int row = 0; row < m_model.rowCount(group); ++row) {
            const QModelIndex index = m_model.index(row, TQuickTagModel::DataColumn, group);
            // The frame is matched by the entry key of the row's record, not by the Field text,
            // which shows a readable name instead of the frame ID.
            if (TQuickTagHelper::EntryKey(*m_model.Record(index)) == id)
                return index;
        }
        // ADD_FAILURE marks the test failed but lets it run on, so the caller gets an invalid
        // index.
        ADD_FAILURE() << "no frame " << id.toStdString();
        return {};
    }
    // Takes the qdf field constant as the row number inside the ID3v1 group, which relies on the
    // panel listing the ID3v1 fields in that order.
    QModelIndex id3v1Field(int field) const
    {
        return m_model.index(field, TQuickTagModel::DataColumn, m_model.GroupRow(qdcID3v1));
    }
    // Reads the value from the file's tag, not from the model, so a check with it shows what a
    // commit actually wrote.
    QString frameValue(const QString &id) const { return NameValueList::value(m_file->TagID3v2().StringTags(), id); }

    // The delegate's editors are index widgets on the Data column; this returns null whenever no
    // editor is open on that row.
    QWidget *editorOf(const QModelIndex &index) const
    {
        return m_tree.indexWidget(index.siblingAtColumn(TQuickTagModel::DataColumn));
    }

    // Opens the editor of `index`'s row as the user does: moving to the row starts it; on the row
    // already, F2 does.
    template <typename T>
    T *open(const QModelIndex &index)
    {
        // If the row is already current, setting it again is no move and starts nothing, so F2 is
        // pressed instead. That path is what lets several cases in a row reopen the editor on the
        // same frame.
        if (m_tree.currentIndex().siblingAtColumn(0) == index.siblingAtColumn(0))
            QTest::keyClick(&m_tree, Qt::Key_F2);
        else
            m_tree.setCurrentIndex(index.siblingAtColumn(0));
        // Editors may open after the event that starts them, so the wait allows up to two seconds
        // before the kind is checked.
        waitFor([&] { return editorOf(index) != nullptr; }, 2000);
        // A wrong kind gives null here. For example, open<QLineEdit> on the TDAT row would get its
        // QDateEdit cast to null, and the EXPECT names the row.
        auto *editor = qobject_cast<T *>(editorOf(index));
        EXPECT_NE(editor, nullptr) << "no editor of that kind on " << index.data().toString().toStdString();
        return editor;
    }

    // Types `keys` into `target`; "\b" is Backspace.
    static void type(QWidget *target, const QString &keys)
    {
        // Keys are sent one character at a time so a Backspace can sit between them. For
        // "20067\b8" the fifth digit 7 is refused, Backspace removes the 6, and 8 gives "2008".
        for (const QChar c : keys) {
            if (c == u'\b')
                QTest::keyClick(target, Qt::Key_Backspace);
            else
                QTest::keyClicks(target, QString(c));
        }
    }

    // Presses `key` in the editor of `index` and waits until the editor is gone.
    void finish(const QModelIndex &index, Qt::Key key = Qt::Key_Return)
    {
        QWidget *editor = editorOf(index);
        ASSERT_NE(editor, nullptr);
        // Return ends the edit with a commit and Escape ends it without one; the key goes to the
        // editor itself, not to the tree.
        QTest::keyClick(editor, key);
        // The editor has to be gone before the next step, because open() decides between a move
        // and F2 by the current row and expects no editor to be left.
        EXPECT_TRUE(waitFor([&] { return editorOf(index) == nullptr; }, 2000));
    }

    // Both tags are checked, since one file carries both an ID3v1 and an ID3v2 tag and an edit to
    // either must show up.
    bool tagsChanged() const { return m_file->TagID3v1().Changed() || m_file->TagID3v2().Changed(); }

    // Members are built in declaration order, so this comma expression makes the application exist
    // before the tree widget below is constructed; the stored true is never used.
    const bool m_applicationMade = (application(), true);
    QTemporaryDir m_dir;
    // Declared before m_list because the list is constructed with this folder's path.
    QTemporaryDir m_databases;
    // Loads the files shown by show() and keeps its own data in m_databases.
    TTaggedFileList m_list {m_databases.path()};
    // Null until show() finds its file.
    TTaggedFile *m_file = nullptr;
    // Declared before the tree, so the tree and the delegate it owns are destroyed before the
    // model they use.
    TQuickTagModel m_model;
    QTreeView m_tree;
    TQuickTagDelegate *m_delegate = nullptr;
    // Every call of the commit callback in order, with the category, key and value the delegate
    // passed.
    QList<Commit> m_commits;
};

// An ID3v2.3 tag with six text frames, one of them a 1500-character TPE1 for the no-cut checks,
// and one URL frame; then MPEG audio, then an ID3v1 record. TDAT is a parameter so a test can
// store a date that is no date.
QByteArray fullMp3(const QByteArray &tdat = "3105")
{
    return id3v23Tag({{"TIT2", "Song"}, {"TRCK", "1"}, {"TYER", "2006"}, {"TDAT", tdat}, {"TCON", "Rock"},
               {"TPE1", QByteArray(1500, 'x')}, {"WOAR", "http://band.example/"}})
        + mpegFrames() + id3v1Record("Song", "Band", "Album", 3, 17);
}

// First the pure choice of ChooseEditor for each kind of row, then the widgets a real tree gives.
TEST_F(QuickTagEditorsTest, EachRowGetsTheEditorOfItsField)
{
    const struct
    {
        // The tag group of the row, one of the qdc constants.
        int category;
        // The row inside the group; for ID3v1 it is the qdf field.
        int sub;
        const char *key;
        // A default-constructed choice means no editor at all. The second member packs the filter
        // flags with a number: the year pairs DigitsOnly with 4, and
        // KeyFiltersRefuseWhatTheFieldCannotHold shows a fifth year digit refused.
        TEditorChoice expected;
    } cases[] = {
        {qdcID3v1, qdfArtist, "", {TEditorKind::Text, 30}},
        {qdcID3v1, qdfTrackNo, "", {TEditorKind::Text, quint16(DigitsOnly | AtMost255 | 3)}},
        {qdcID3v1, qdfYear, "", {TEditorKind::Text, quint16(DigitsOnly | 4)}},
        {qdcID3v1, qdfGenre, "", {TEditorKind::GenreList, 0}},
        {qdcID3v1, qdfComment, "", {TEditorKind::Text, 28}},
        {qdcID3v2Strings, 1, "TCON", {TEditorKind::GenreCombo, 0}},
        {qdcID3v2Strings, 1, "TIME", {TEditorKind::Text, quint16(DigitsOnly | 4)}},
        {qdcID3v2Strings, 1, "TDAT", {TEditorKind::Date, 0}},
        {qdcID3v2Strings, 1, "TRCK", {TEditorKind::Text, DigitsAndSlash}},
        {qdcID3v2Strings, 1, "TIT2", {TEditorKind::Text, 0}},
        {qdcID3v2Strings, 1, "TXXX", {}},
        {qdcID3v2Strings, 1, "WOAR", {}},
        {qdcID3v2URLs, 1, "WOAR", {TEditorKind::Text, 0}},
        {qdcID3v2UserStrings, 1, "mood", {TEditorKind::Text, 0}},
        {qdcVorbisComments, 1, "TITLE", {TEditorKind::Text, 0}},
        {qdcWaveTags, 1, "INAM", {TEditorKind::Text, 0}},
        {qdcID3v2Comments, 1, "", {}},
        {qdcID3v2Images, TQuickTagModel::PictureRow, "", {}},
        {qdcVorbisHistory, 1, "", {}},
        {qdcStream, 1, "", {}},
    };
    // The table shows that the choice depends on the group as well as the key: WOAR has a text
    // editor among the URL frames but none among the text frames.
    for (const auto &c : cases)
        EXPECT_EQ(ChooseEditor(c.category, c.sub, QString::fromLatin1(c.key)), c.expected)
            << c.category << " " << c.key;

    // In the tree: the editor widgets, and none for a group row or a picture-less Field column.
    show("a.mp3", fullMp3());
    // Each editor is closed with Escape before the next row is opened, so nothing is committed.
    EXPECT_NE(open<QLineEdit>(frame("TIT2")), nullptr);
    finish(frame("TIT2"), Qt::Key_Escape);
    EXPECT_NE(open<QDateEdit>(frame("TDAT")), nullptr);
    finish(frame("TDAT"), Qt::Key_Escape);
    // The first row of the URL group is WOAR. Its editor is left open, and the move to the group
    // row below ends it without a change.
    EXPECT_NE(open<QLineEdit>(m_model.index(0, TQuickTagModel::DataColumn, m_model.GroupRow(qdcID3v2URLs))), nullptr);
    m_tree.setCurrentIndex(m_model.GroupRow(qdcID3v2Strings));
    QTest::keyClick(&m_tree, Qt::Key_F2);
    // Gives a deferred editor the chance to appear before the check that none did.
    QCoreApplication::processEvents();
    // A group row has no record to edit, so F2 on it opens nothing in the value column.
    EXPECT_EQ(m_tree.indexWidget(m_model.GroupRow(qdcID3v2Strings).siblingAtColumn(1)), nullptr);
    // None of the editors above ended with a changed value, so the callback was never called.
    EXPECT_TRUE(m_commits.isEmpty());
}

TEST_F(QuickTagEditorsTest, EditsStartOnAMoveF2OrEnterButNotOnASearch)
{
    // Each pass reopens the editor on the title row after Escape has closed it, once for each key.
    show("a.mp3", fullMp3());
    const QModelIndex title = frame("TIT2");
    ASSERT_NE(open<QLineEdit>(title), nullptr);
    finish(title, Qt::Key_Escape);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        // The tree is current on the title row with no editor, so the key is pressed at the tree,
        // not at an editor.
        QTest::keyClick(&m_tree, key);
        EXPECT_NE(qobject_cast<QLineEdit *>(editorOf(title)), nullptr) << key;
        finish(title, Qt::Key_Escape);
    }

    // Typing in the tree searches the Field texts: the row found waits for F2.
    m_tree.setCurrentIndex(m_model.GroupRow(qdcID3v1));
    // The view's keyboard search moves to the row whose Field text begins with the typed letters,
    // here the ID3v1 Year row, starting from the ID3v1 group row.
    QTest::keyClicks(&m_tree, QStringLiteral("Ye"));
    const QModelIndex year = id3v1Field(qdfYear);
    ASSERT_EQ(m_tree.currentIndex().siblingAtColumn(0), year.siblingAtColumn(0));
    // A pause long enough for a deferred editor to appear, so the null check below means that none
    // was started by the search.
    QTest::qWait(50);
    EXPECT_EQ(editorOf(year), nullptr);
    QTest::keyClick(&m_tree, Qt::Key_F2);
    EXPECT_NE(qobject_cast<QLineEdit *>(editorOf(year)), nullptr);
    finish(year, Qt::Key_Escape);
    // Every edit in this test ended with Escape, so no commit was recorded.
    EXPECT_TRUE(m_commits.isEmpty());
}

TEST_F(QuickTagEditorsTest, KeyFiltersRefuseWhatTheFieldCannotHold)
{
    show("a.mp3", fullMp3());
    // The editor opens with its value selected: typing replaces it.
    const struct
    {
        // A non-empty frame ID picks the ID3v2 row and ignores field.
        const char *frame; // empty: the ID3v1 field below
        int field;
        QString keys;
        // Each keys string is typed over the selected value, one character at a time.
        QString shown; // the editor's text after the keys
    } cases[] = {
        {"TRCK", 0, "12/15", "12/15"},
        {"TRCK", 0, "12//5", "12/5"}, // a second "/" is refused
        {"TRCK", 0, "1a2/b3", "12/3"}, // letters are refused
        {"TYER", 0, "20067", "2006"}, // a fifth digit is refused
        {"TYER", 0, "20067\b8", "2008"}, // Backspace passes
        {"TYER", 0, "2o0.1", "201"},
        {"TIT2", 0, "Any 12/15 text", "Any 12/15 text"},
        {"", qdfTrackNo, "300", "30"}, // a byte at most
        {"", qdfTrackNo, "255", "255"},
        {"", qdfYear, "19995", "1999"},
        {"", qdfTitle, "Not cut at thirty characters, here", "Not cut at thirty characters, here"},
    };
    // Each case commits with Return, so later cases on the same row start from the last value. The
    // editor selects its text on opening, so that value is replaced, not extended.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        // The empty string test reads the first character: an empty frame name is its terminating
        // zero.
        const QModelIndex index = *c.frame ? frame(QString::fromLatin1(c.frame)) : id3v1Field(c.field);
        auto *edit = open<QLineEdit>(index);
        ASSERT_NE(edit, nullptr);
        // Worked cases: "12//5" drops the second slash to give "12/5"; "300" refuses its last 0
        // because 300 would pass the 255 bound, giving "30"; "2o0.1" drops o and the dot to give
        // "201".
        type(edit, c.keys);
        EXPECT_EQ(edit->text(), c.shown);
        finish(index);
        // Typing an ID3v1 value is not cut, but the committed value reads back at most 30
        // characters. "Not cut at thirty characters, here" has 34 and reads back as its first 30,
        // which end with the space before "here".
        EXPECT_EQ(index.data().toString(), *c.frame ? c.shown : c.shown.left(30));
    }
}

TEST_F(QuickTagEditorsTest, PastesAreFilteredAsTypingIs)
{
    // Each case starts from the fullMp3 values: TRCK "1", TYER "2006", TIT2 "Song".
    show("a.mp3", fullMp3());
    // The pastes go after the value.
    const struct
    {
        const char *frame;
        QStringList pastes;
        QString shown;
    } pastes[] = {
        {"TRCK", {"/15", "/3", "x"}, "1/15"},
        {"TYER", {"7", "a"}, "2006"},
        {"TIT2", {"/x"}, "Song/x"},
    };
    for (const auto &p : pastes) {
        SCOPED_TRACE(p.frame);
        const QModelIndex index = frame(QString::fromLatin1(p.frame));
        auto *edit = open<QLineEdit>(index);
        ASSERT_NE(edit, nullptr);
        // End clears the selection that opening made, so a paste adds to the value instead of
        // replacing it.
        QTest::keyClick(edit, Qt::Key_End);
        for (const QString &pasted : p.pastes) {
            // The system clipboard is set for each paste, and Ctrl+V in the line edit inserts it
            // through the same filter.
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        // TRCK: "1" plus "/15" gives "1/15", and "/3" adds nothing, not even its digit, because a
        // second slash is refused. TYER refuses "7" as a fifth digit and "a" as a letter.
        EXPECT_EQ(edit->text(), p.shown);
        // Escape drops the pasted text, so later cases still see the original values.
        finish(index, Qt::Key_Escape);
    }
}

TEST_F(QuickTagEditorsTest, GenreEditorsOfferTheLibrarysNames)
{
    show("a.mp3", fullMp3());
    QStringList names;
    // The list both genre editors should offer, in the same order; its size must match the ID3v1
    // genre count.
    FillGenreNames(names);
    ASSERT_EQ(names.size(), ID3v1GenreCount);
    // Collects a combo's item texts in order, to compare with the library's list.
    auto items = [](const QComboBox &combo) {
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i)
            texts << combo.itemText(i);
        return texts;
    };

    // ID3v1: the list only.
    const QModelIndex genre = id3v1Field(qdfGenre);
    auto *list = open<QComboBox>(genre);
    ASSERT_NE(list, nullptr);
    // A non-editable list: the ID3v1 genre can only be one of the listed names.
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(items(*list), names);
    // The list opens on the file's stored genre.
    EXPECT_EQ(list->currentText(), QStringLiteral("Rock"));
    // On a non-editable combo, typed letters select the matching item by its text; nothing new can
    // be entered.
    QTest::keyClicks(list, QStringLiteral("Reggae"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Reggae"));
    finish(genre);
    // Return committed the choice to the ID3v1 tag, read back as a genre name.
    EXPECT_EQ(m_file->TagID3v1().GetGenreString(), QStringLiteral("Reggae"));

    // TCON: the list or any text.
    const QModelIndex tcon = frame("TCON");
    auto *combo = open<QComboBox>(tcon);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(items(*combo), names);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Rock"));
    // The typed text ends up as the whole frame value, as the check below shows, not appended to
    // "Rock".
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("My Own Genre"));
    finish(tcon);
    EXPECT_EQ(frameValue("TCON"), QStringLiteral("My Own Genre"));
    // Reopened on the committed value, which is not among the list's names.
    combo = open<QComboBox>(tcon);
    ASSERT_NE(combo, nullptr);
    // With its list open, Down moves in the list; Enter there chooses.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return combo->view()->isVisible(); }, 2000));
    // The list row that was current when it opened; the frame should end as the name one below it.
    const int at = combo->view()->currentIndex().row();
    // Keys go to the list's view while it is open, so Down moves in the list and not to the next
    // tree row.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !combo->view()->isVisible(); }, 2000));
    EXPECT_NE(editorOf(tcon), nullptr) << "the editor stays while the list closes";
    finish(tcon);
    // With the list starting on row at, one Down and Return chose names[at + 1], and the final
    // Return committed it.
    EXPECT_EQ(frameValue("TCON"), names.at(at + 1));
}

TEST_F(QuickTagEditorsTest, EndingAnEditWithoutAChangeWritesNothing)
{
    show("a.mp3", fullMp3());
    // The loaded file must start unchanged for the later checks to mean anything.
    ASSERT_FALSE(tagsChanged());
    // Covers every editor kind: line edits, including the long TPE1, the TCON combo, the TDAT date
    // picker, the ID3v1 genre list and an ID3v1 text field.
    const QModelIndex rows[] = {frame("TIT2"), frame("TPE1"), frame("TCON"), frame("TDAT"), frame("TRCK"),
        id3v1Field(qdfGenre), id3v1Field(qdfArtist)};
    for (const QModelIndex &row : rows) {
        // Return ends an edit with a commit request and Escape without one; both must write
        // nothing when the value is the same.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            // QWidget accepts any editor kind; only line edits get the typing below.
            QWidget *editor = open<QWidget>(row);
            ASSERT_NE(editor, nullptr);
            // Typed and taken back: the same text as before.
            if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
                QTest::keyClick(edit, Qt::Key_End);
                // "5" is added at the end and removed again, so the line edit has been edited but
                // shows its first text.
                type(edit, "5\b");
            }
            finish(row, key);
        }
    }
    // Escape after a real change.
    auto *edit = open<QLineEdit>(frame("TIT2"));
    type(edit, "Other");
    finish(frame("TIT2"), Qt::Key_Escape);

    // Unchanged Returns and the Escape together made no commit call.
    EXPECT_TRUE(m_commits.isEmpty());
    EXPECT_FALSE(tagsChanged());
    EXPECT_EQ(frameValue("TPE1"), QString(1500, u'x')) << "a long value is never cut";
    EXPECT_EQ(frameValue("TIT2"), QStringLiteral("Song"));
    // No change entry was recorded either, as well as no Changed flag.
    EXPECT_TRUE(m_file->TagID3v2().ChangeHistory().isEmpty());
}

TEST_F(QuickTagEditorsTest, ArrowingThroughTheRowsChangesNothing)
{
    show("a.mp3", fullMp3());
    // Starts on the first group row and walks down from there.
    m_tree.setCurrentIndex(m_model.GroupRow(m_model.Groups().first()));
    QList<QString> edited;
    QModelIndex last;
    // Down to the end, through every row; an editor opens on each row that has one.
    for (int step = 0; step < 100; ++step) {
        const QModelIndex current = m_tree.currentIndex();
        // A group row has no valid parent, and a child row without an editor gives
        // TEditorKind::None; on those the tree itself gets Down.
        if (current.parent().isValid() && ChooseEditor(*m_model.Record(current)).kind != TEditorKind::None) {
            // Moving onto an editable row opens its editor, so the test waits for it before
            // pressing Down in it.
            ASSERT_TRUE(waitFor([&] { return editorOf(current) != nullptr; }, 2000)) << step;
            edited << current.siblingAtColumn(0).data().toString();
            // Down in an editor is handed on as a move to the next row, which ends this edit and
            // opens the next.
            QTest::keyClick(editorOf(current), Qt::Key_Down);
        } else {
            QTest::keyClick(&m_tree, Qt::Key_Down);
        }
        // If the current row does not change within 300 ms, the last row has been reached.
        waitFor([&] { return m_tree.currentIndex() != current; }, 300);
        if (m_tree.currentIndex() == current) {
            last = current;
            break;
        }
    }
    ASSERT_TRUE(last.isValid()) << "the end was reached";
    // Up from the last edited row moves back.
    QCoreApplication::processEvents();
    // The first row of the URL group, the file's WOAR frame.
    const QModelIndex url = m_model.index(0, 0, m_model.GroupRow(qdcID3v2URLs));
    m_tree.setCurrentIndex(url);
    ASSERT_TRUE(waitFor([&] { return editorOf(url) != nullptr; }, 2000));
    // Up in an open editor moves to the row above, as Down moves to the next.
    QTest::keyClick(editorOf(url), Qt::Key_Up);
    // The move counts if either the row number or the parent group differs from the URL row.
    EXPECT_TRUE(waitFor(
        [&] { return m_tree.currentIndex().row() != url.row() || m_tree.currentIndex().parent() != url.parent(); },
        2000));

    // Every ID3v1 field and ID3v2 text frame was passed with an editor open.
    EXPECT_EQ(edited.size(), 7 + 6 + 1);
    EXPECT_TRUE(m_commits.isEmpty());
    EXPECT_FALSE(tagsChanged());
    // The walk passed the date picker without writing its frames: TDAT and TYER keep their values
    // and no TRDA frame was added.
    EXPECT_EQ(frameValue("TDAT"), QStringLiteral("3105"));
    EXPECT_EQ(frameValue("TYER"), QStringLiteral("2006"));
    EXPECT_EQ(NameValueList::indexOfName(m_file->TagID3v2().StringTags(), u"TRDA"), -1);
    EXPECT_EQ(frameValue("TPE1").size(), 1500);
}

TEST_F(QuickTagEditorsTest, TheDatePickerOpensOnTheStoredDateAndWritesThreeFrames)
{
    show("a.mp3", fullMp3());
    const QModelIndex tdat = frame("TDAT");
    // The picker reads TDAT as day and month and TYER as the year, so "3105" and "2006" give 31
    // May 2006.
    auto *picker = open<QDateEdit>(tdat);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->date(), QDate(2006, 5, 31));
    EXPECT_TRUE(picker->calendarPopup());

    // The calendar: Down moves there, not to the next row; Enter picks.
    QTest::keyClick(picker, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *calendar = picker->calendarWidget();
    ASSERT_TRUE(waitFor([&] { return calendar->isVisible(); }, 2000));
    // Black text, the title bar on the buttons' shadow, the other months' days in the buttons' face.
    const QPalette colours = calendar->palette();
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(colours.color(QPalette::Disabled, QPalette::Text), colours.color(QPalette::Button));
    // Found by the object name Qt gives the calendar's navigation bar.
    auto *title = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->autoFillBackground());
    EXPECT_EQ(title->palette().color(QPalette::Window), colours.color(QPalette::Dark));
    calendar->setSelectedDate(QDate(2007, 5, 25));
    // The day grid is the calendar's item view; key events go to it directly.
    auto *grid = calendar->findChild<QAbstractItemView *>();
    ASSERT_NE(grid, nullptr);
    // Down moves a week: 25 May 2007 plus seven days is 1 June 2007.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(calendar->selectedDate(), QDate(2007, 6, 1));
    // Return in the grid picks the day and closes the pop-up; the edit stays open until finish.
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !calendar->isVisible(); }, 2000));
    EXPECT_EQ(picker->date(), QDate(2007, 6, 1));
    EXPECT_TRUE(m_commits.isEmpty()) << "nothing before the edit ends";
    finish(tdat);

    // The same values the commit used: TDAT as day and month, "0106" for 1 June, TYER as the year,
    // and a TRDA text that is checked only for being non-empty, without the year and without outer
    // spaces.
    const TDateValues values = DateValues(QDate(2007, 6, 1));
    EXPECT_EQ(values.tdat, QStringLiteral("0106"));
    EXPECT_EQ(values.tyer, QStringLiteral("2007"));
    EXPECT_FALSE(values.trda.isEmpty());
    EXPECT_FALSE(values.trda.contains(u"2007"));
    EXPECT_EQ(values.trda, values.trda.trimmed());
    EXPECT_EQ(frameValue("TDAT"), QStringLiteral("0106"));
    EXPECT_EQ(frameValue("TYER"), QStringLiteral("2007"));
    EXPECT_EQ(frameValue("TRDA"), values.trda);
    // The one Return wrote three frames with one commit call each.
    EXPECT_EQ(m_commits.size(), 3);
    EXPECT_TRUE(m_model.GroupRow(qdcID3v2Strings).isValid());
    // Seven rows: fullMp3's six text frames plus the TRDA frame that the commit added.
    EXPECT_EQ(m_model.rowCount(m_model.GroupRow(qdcID3v2Strings)), 7) << "the TRDA frame got its row";
}

TEST_F(QuickTagEditorsTest, ADateThatIsNoDateOpensOnTodayAndIsLeftAlone)
{
    // TDAT "3105" is day 31, month 05, with TYER as the year.
    EXPECT_EQ(PickerDate("3105", "2006"), QDate(2006, 5, 31));
    // A TDAT that is not digits gives no date.
    EXPECT_FALSE(PickerDate("ab", "2006").isValid());
    // Day 31 of February does not exist, so no date is made.
    EXPECT_FALSE(PickerDate("3102", "2006").isValid());
    // Without a year there is no date either.
    EXPECT_FALSE(PickerDate("3105", "").isValid());

    // The stored TDAT "ab" cannot be read as a date.
    show("a.mp3", fullMp3("ab"));
    const QModelIndex tdat = frame("TDAT");
    auto *picker = open<QDateEdit>(tdat);
    ASSERT_NE(picker, nullptr);
    // With no stored date, the picker opens on today's date.
    EXPECT_EQ(picker->date(), QDate::currentDate());
    // Return on a date the user did not change writes nothing, so the unreadable TDAT is not
    // replaced by today.
    finish(tdat);
    EXPECT_TRUE(m_commits.isEmpty());
    EXPECT_EQ(frameValue("TDAT"), QStringLiteral("ab"));
    EXPECT_EQ(frameValue("TYER"), QStringLiteral("2006"));
    EXPECT_FALSE(tagsChanged());
}

// --- The window, saved and read back ------------------------------------------------------------------

const QString FlacComments = QStringLiteral(
    "import json, sys\nfrom mutagen.flac import FLAC\nprint(json.dumps([[k, v] for k, v in FLAC(sys.argv[1]).tags]))");
// A Python script that uses mutagen to print the ID3 text frames of a file, those whose ID starts
// with T, as a JSON object from frame ID to text.
const QString Id3TextFrames
    = QStringLiteral("import json, sys\nfrom mutagen.id3 import ID3\n"
                     "t = ID3(sys.argv[1])\n"
                     "print(json.dumps({k: str(t[k]) for k in t.keys() if k.startswith('T')}))");

// Runs the real main window on fresh settings; edits made in its tag panel are saved and read back
// from disk by mutagen.
class QuickTagEditorsWindowTest : public FreshSettingsTest
{
protected:
    // The application has to exist before any window is made in a test.
    QuickTagEditorsWindowTest() { application(); }

    // The handler is connected before show(), so a FolderLoaded sent during the first load is not
    // missed.
    bool loadAndWait(TformMain &window)
    {
        bool loaded = false;
        QObject::connect(&window, &TformMain::FolderLoaded, &window, [&loaded] { loaded = true; });
        window.show();
        return waitFor([&] { return loaded; });
    }

    // Scrolling first puts the row on screen, so the centre of its title cell is a point the click
    // can hit. Ctrl as modifier adds the row to the selection.
    static void clickRow(TFileView &view, int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = view.model()->index(row, TFileViewModel::ColTitle);
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
    }

    // Edits the row `row` of the group `category` in the window's tag panel: moves there, types
    // `text` over the value and presses Enter.
    static void editRow(TformMain &window, int category, int row, const QString &text)
    {
        // The window's tag panel, found by its object name.
        auto *quick = child<QTreeView>(window, "vstQuick");
        ASSERT_NE(quick, nullptr);
        const QModelIndex index
            = window.QuickTagModel().index(row, TQuickTagModel::DataColumn, window.QuickTagModel().GroupRow(category));
        ASSERT_TRUE(index.isValid());
        quick->setFocus();
        // Making the row current is a move, which opens the editor on its Data cell.
        quick->setCurrentIndex(index.siblingAtColumn(0));
        ASSERT_TRUE(waitFor([&] { return quick->indexWidget(index) != nullptr; }, 2000));
        auto *edit = qobject_cast<QLineEdit *>(quick->indexWidget(index));
        ASSERT_NE(edit, nullptr);
        // Selecting all makes the typed text replace the old value.
        edit->selectAll();
        // One key event with the whole text: a keyboard layout types more than ASCII.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
        // Return commits the edit to the files the panel shows.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return quick->indexWidget(index) == nullptr; }, 2000));
    }

    // The window keeps its own data in m_data and opens on the given folder.
    TformMain::TOptions options(const QString &startFolder) const { return {m_data.path(), startFolder}; }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
};

TEST_F(QuickTagEditorsWindowTest, AVorbisCommentEditedInAFlacFileIsSaved)
{
    // Each test writes into its own temporary music folder and opens the window on it.
    const QString path = m_music.filePath(QStringLiteral("a.flac"));
    TestSupport::writeFile(path, flacFile({"TITLE=Two", "ALBUM=Road"}));
    // A null document is taken to mean mutagen is not available, and the test is skipped before
    // any window is made.
    if (mutagenReads(FlacComments, path).isNull())
        GTEST_SKIP() << "python3-mutagen is not installed";
    TformMain window(options(m_music.path()));
    ASSERT_TRUE(loadAndWait(window));
    clickRow(window.FileView(), 0);
    const TQuickTagModel &model = window.QuickTagModel();
    // Waits until the click has rebuilt the panel with the file's two Vorbis comments.
    ASSERT_TRUE(waitFor([&] { return model.rowCount(model.GroupRow(qdcVorbisComments)) == 2; }));
    // Row 1 is ALBUM, in the order the file holds its comments, as the check below confirms.
    const QModelIndex album = model.index(1, TQuickTagModel::DataColumn, model.GroupRow(qdcVorbisComments));
    ASSERT_EQ(album.data().toString(), QStringLiteral("Road"));

    // Cyrillic and CJK characters, outside Latin-1, must survive the typing, the save and
    // mutagen's read.
    const QString value = QStringLiteral("Дорога 道");
    editRow(window, qdcVorbisComments, 1, value);
    EXPECT_EQ(album.data().toString(), value);
    // The status line counts the files with unsaved changes.
    EXPECT_EQ(child<QLabel>(window, "lblStatus")->text(), QStringLiteral("1 file changed"));
    ASSERT_TRUE(window.SaveChanges());
    // The file name is taken after the save, which can rename files.
    const QString saved = window.FileList().Item(0).DiskFilename();
    const QJsonArray comments = mutagenReads(FlacComments, saved).array();
    // On failure the message shows every comment mutagen read.
    EXPECT_TRUE(comments.contains(QJsonArray {"ALBUM", value})) << QJsonDocument(comments).toJson().toStdString();
    // The comment that was not edited is saved unchanged.
    EXPECT_TRUE(comments.contains(QJsonArray {"TITLE", "Two"}));
}

TEST_F(QuickTagEditorsWindowTest, AnEditOfTwoSelectedMp3FilesReachesBothOnDisk)
{
    TestSupport::writeFile(
        m_music.filePath(QStringLiteral("a.mp3")), id3v23Tag({{"TIT2", "One"}, {"TALB", "Same"}}) + mpegFrames());
    TestSupport::writeFile(
        m_music.filePath(QStringLiteral("b.mp3")), id3v23Tag({{"TIT2", "Two"}, {"TALB", "Same"}}) + mpegFrames());
    // Both files have the same tag layout, so one read of a.mp3 is enough to tell whether mutagen
    // is there.
    if (mutagenReads(Id3TextFrames, m_music.filePath(QStringLiteral("a.mp3"))).isNull())
        GTEST_SKIP() << "python3-mutagen is not installed";
    TformMain window(options(m_music.path()));
    ASSERT_TRUE(loadAndWait(window));
    TFileView &view = window.FileView();
    clickRow(view, 0);
    // Ctrl-click adds the second file, so the panel shows the combined entry for both.
    clickRow(view, 1, Qt::ControlModifier);
    const TQuickTagModel &model = window.QuickTagModel();
    // TIT2 differs between the files, so only TALB, with the same value in both, is shown in the
    // text-frame group.
    ASSERT_TRUE(waitFor([&] {
        return model.ShownFile() == &MultiSelectionTaggedFile() && model.rowCount(model.GroupRow(qdcID3v2Strings)) == 1;
    }));
    ASSERT_EQ(model.index(0, TQuickTagModel::DataColumn, model.GroupRow(qdcID3v2Strings)).data().toString(),
        QStringLiteral("Same"));

    // One edit in the combined panel marks both files changed.
    editRow(window, qdcID3v2Strings, 0, QStringLiteral("Joint"));
    EXPECT_EQ(child<QLabel>(window, "lblStatus")->text(), QStringLiteral("2 files changed"));
    ASSERT_TRUE(window.SaveChanges());
    QStringList titles;
    // Each file is read from disk under its name after the save.
    for (int i = 0; i < window.FileList().Count(); ++i) {
        const QJsonObject frames = mutagenReads(Id3TextFrames, window.FileList().Item(i).DiskFilename()).object();
        EXPECT_EQ(frames[u"TALB"].toString(), QStringLiteral("Joint"));
        titles << frames[u"TIT2"].toString();
    }
    // Sorted because the files' order after the save is not what the test checks; each must have
    // kept its own title.
    titles.sort();
    EXPECT_EQ(titles, QStringList({"One", "Two"}));
}

// A value still being typed when the user saves, or closes the window, is not lost: the save
// takes it, and closing asks about it.
TEST_F(QuickTagEditorsWindowTest, AValueStillBeingTypedIsSavedAndNotDroppedOnClose)
{
    TestSupport::writeFile(m_music.filePath(QStringLiteral("a.mp3")), id3v23Tag({{"TALB", "Old"}}) + mpegFrames());
    if (mutagenReads(Id3TextFrames, m_music.filePath(QStringLiteral("a.mp3"))).isNull())
        GTEST_SKIP() << "python3-mutagen is not installed";
    TformMain window(options(m_music.path()));
    ASSERT_TRUE(loadAndWait(window));
    // Anything the load itself changed is saved here, so later checks see only the typed edit.
    ASSERT_TRUE(window.SaveChanges()) << "the load's own corrections are saved first";
    clickRow(window.FileView(), 0);
    const TQuickTagModel &model = window.QuickTagModel();
    ASSERT_TRUE(waitFor([&] { return model.rowCount(model.GroupRow(qdcID3v2Strings)) > 0; }));
    auto *quick = child<QTreeView>(window, "vstQuick");
    const QModelIndex index = model.index(0, TQuickTagModel::DataColumn, model.GroupRow(qdcID3v2Strings));
    ASSERT_EQ(index.data().toString(), QStringLiteral("Old"));
    // Clearing the current index first makes the next setCurrentIndex a real move, which opens the
    // editor even when the row was already current. No Return is pressed, so the edit is left
    // running.
    auto typeWithoutEnter = [&](const QString &text) {
        quick->setFocus();
        quick->setCurrentIndex(QModelIndex());
        quick->setCurrentIndex(index.siblingAtColumn(0));
        EXPECT_TRUE(waitFor([&] { return quick->indexWidget(index) != nullptr; }, 2000));
        auto *edit = qobject_cast<QLineEdit *>(quick->indexWidget(index));
        // With no line edit the EXPECT above has already failed; nothing is typed.
        if (!edit)
            return;
        edit->selectAll();
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    };

    typeWithoutEnter(QStringLiteral("Typed"));
    // The save runs while the editor still holds "Typed", and the file on disk gets it.
    ASSERT_TRUE(window.SaveChanges());
    EXPECT_EQ(mutagenReads(Id3TextFrames, window.FileList().Item(0).DiskFilename()).object()[u"TALB"].toString(),
        QStringLiteral("Typed"));

    typeWithoutEnter(QStringLiteral("Unsaved"));
    QString question;
    // The next message box is answered with Cancel, and its text is stored for the check below.
    answerNextBox(QMessageBox::Cancel, &question);
    // Cancel on the save question keeps the window open, so close() returns false.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(question, QStringLiteral("Save changes before closing?"));
    // The value still being typed reached the tag, though it was not saved.
    EXPECT_EQ(window.FileList().Item(0).TagID3v2().GetAlbum(), QStringLiteral("Unsaved"));
}

} // namespace
