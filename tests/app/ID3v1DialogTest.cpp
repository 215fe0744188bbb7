// The ID3v1 dialog: its key filters, one file's tag, and the chosen fields of many, saved and read
// back by mutagen.
#include "app/ID3v1Dialog.h"
#include "app/FileView.h"
#include "app/FileViewModel.h"
#include "app/MainWindow.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "platform/CodePage.h"
#include "session/FreshSettings.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace WidgetTestSupport;
using namespace AudioFixtures;

namespace {

// A field can be a combo box, as the title is when many files are selected; in that case its line
// edit is returned, otherwise the QLineEdit with that object name.
QLineEdit *line(const QWidget &dialog, const char *name)
{
    if (auto *combo = dialog.findChild<QComboBox *>(QString::fromLatin1(name)))
        return combo->lineEdit();
    return child<QLineEdit>(dialog, name);
}

// An ID3v1.1 record with a year.
QByteArray id3v1WithYear(const QByteArray &title, quint8 track, quint8 genre, const QByteArray &year)
{
    QByteArray record = id3v1Record(title, "Artist", "Album", track, genre);
    // The year follows "TAG" and three 30-byte fields (title, artist, album), which puts it at
    // offset 93; a shorter year is padded with zero bytes to the field's four.
    record.replace(3 + 90, 4, year.leftJustified(4, '\0'));
    return record;
}

} // namespace

TEST(ID3v1Dialog, KeyFiltersKeepEachFieldToWhatTheTagHolds)
{
    // application() is called before any widget is built.
    application();
    TformEditID3v1 dialog;
    dialog.show();
    struct Case
    {
        const char *field;
        const char *start;
        const char *typed;
        const char *result;
    };
    // thirty fills the title field; twentyEight is the room a comment has when the track number
    // takes two bytes.
    const QByteArray thirty(30, 'x');
    const QByteArray twentyEight(28, 'x');
    // Each case sets the start text, puts the cursor at the end and types: for example "25" plus
    // "6" stays "25", because 256 is more than a byte holds, while "25" plus "5" becomes "255".
    const Case cases[] = {
        {"editYear", "2001", "5", "2001"}, // four digits are the most
        {"editYear", "", "19a9", "199"}, // digits only
        {"editTrack", "", "1x2", "12"},
        {"editTrack", "25", "6", "25"}, // 256 does not fit a byte
        {"editTrack", "25", "5", "255"},
        {"editTitle", thirty.constData(), "y", thirty.constData()},
        {"editArtist", "", "any text", "any text"},
    };
    for (const Case &c : cases) {
        QLineEdit *edit = line(dialog, c.field);
        edit->setText(QString::fromLatin1(c.start));
        edit->setFocus();
        // Moving to the end without selecting makes the typed keys append rather than replace the
        // start text.
        edit->end(false);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result)) << c.field << " + " << c.typed;
    }
    // Backspace always works.
    QLineEdit *year = line(dialog, "editYear");
    year->setText(QStringLiteral("2001"));
    year->end(false);
    QTest::keyClick(year, Qt::Key_Backspace);
    EXPECT_EQ(year->text(), QStringLiteral("200"));

    // The comment gives two bytes to a track number that is not 0; an empty track is 0.
    QLineEdit *comment = line(dialog, "editComment");
    QLineEdit *track = line(dialog, "editTrack");
    // Typing "abc" after 28 characters adds nothing when the limit is 28, and adds "ab" when the
    // limit is 30.
    for (const auto &[trackText, limit] : {std::pair {"3", 28}, std::pair {"0", 30}, std::pair {"", 30}}) {
        track->setText(QString::fromLatin1(trackText));
        comment->setText(QString::fromLatin1(twentyEight));
        comment->end(false);
        QTest::keyClicks(comment, QStringLiteral("abc"));
        EXPECT_EQ(comment->text().size(), limit) << "track " << trackText;
    }
    // Whatever the route (a paste from the context menu, an input method), the rules hold.
    struct Inserted
    {
        const char *field;
        QString text;
        const char *result;
    };
    // insert() does not go through key events. Text that breaks a rule is refused as a whole, not
    // cut down: "12345" leaves the year empty rather than "1234".
    const Inserted inserts[] = {
        {"editYear", QStringLiteral("12345"), ""},
        {"editYear", QStringLiteral("\uFF12\uFF10\uFF12\uFF14"), ""}, // full-width digits
        {"editTrack", QStringLiteral("300"), ""},
        {"editTrack", QStringLiteral("42"), "42"},
    };
    for (const Inserted &c : inserts) {
        QLineEdit *edit = line(dialog, c.field);
        // Each insert starts from an empty field, so the result depends on the inserted text
        // alone.
        edit->clear();
        edit->insert(c.text);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result)) << c.field << " " << c.text.toStdString();
    }
    // The fields hold bytes of the legacy code page: in code page 932 a kana takes two.
    ASSERT_TRUE(CodePage::setLegacyCodePage("932"));
    QLineEdit *title = line(dialog, "editTitle");
    // Fifteen kana fill the title's 30 bytes in code page 932, so the "x" inserted next is
    // refused.
    title->setText(QString(15, QChar(0x30AB))); // 30 bytes
    title->end(false);
    title->insert(QStringLiteral("x"));
    EXPECT_EQ(title->text().size(), 15);
    // Once the default code page is back, the same fifteen kana take 15 bytes, so the "x" now
    // fits.
    CodePage::setLegacyCodePage(CodePage::DefaultLegacyCodePage);
    title->insert(QStringLiteral("x"));
    EXPECT_EQ(title->text().size(), 16) << "in the default code page each kana takes one byte";
    // NumberOf gives 0 for empty text, which is the rule the comment limit above relies on.
    EXPECT_EQ(TformEditID3v1::NumberOf(QString()), 0u);
    EXPECT_EQ(TformEditID3v1::NumberOf(QStringLiteral("12")), 12u);
}

namespace {

class ID3v1EditTest : public FreshSettingsTest
{
protected:
    ID3v1EditTest() { application(); }

    // The files go into the music folder, which the main window loads in open().
    void write(const QString &name, const QByteArray &bytes) { TestSupport::writeFile(m_music.filePath(name), bytes); }
    void open()
    {
        // The corrections of a load would change the files before the test does.
        m_window = std::make_unique<TformMain>(TformMain::TOptions {m_data.path(), m_music.path()});
        bool loaded = false;
        // The flag is set by FolderLoaded; an ASSERT inside a void helper only ends the helper, so
        // a test calling open() goes on even if the load timed out.
        QObject::connect(m_window.get(), &TformMain::FolderLoaded, m_window.get(), [&loaded] { loaded = true; });
        m_window->show();
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    }
    // Files are found by the end of their disk path, and the lookup is repeated after each step
    // because a load can rename a file; a name with no match throws.
    TTaggedFile &file(const QString &name) const
    {
        TTaggedFileList &list = m_window->FileList();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Item(i).DiskFilename().endsWith(u'/' + name))
                return list.Item(i);
        throw std::runtime_error("no such file");
    }
    // The selection is cleared first, then each named file's row is added, so only those files end
    // up selected.
    void select(const QStringList &names)
    {
        TFileView &view = m_window->FileView();
        view.selectionModel()->clearSelection();
        for (const QString &name : names)
            view.selectionModel()->select(
                view.FileModel()->IndexOfFile(&file(name)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // What mutagen reads from the file's ID3v1 record.
    QJsonObject id3v1OnDisk(const TTaggedFile &file)
    {
        // The script parses the last 128 bytes with mutagen's ID3v1 parser, which names the fields
        // as ID3v2 frames (TIT2, TRCK, TCON, TDRC, TALB). The tests take an empty object to mean
        // mutagen is missing, and skip.
        const QJsonDocument read
            = mutagenReads(QStringLiteral("import json, sys\nfrom mutagen.id3 import ParseID3v1\n"
                                          "data = open(sys.argv[1], 'rb').read()[-128:]\n"
                                          "frames = ParseID3v1(data) or {}\n"
                                          "print(json.dumps({k: str(v) for k, v in frames.items()}))"),
                file.DiskFilename());
        return read.object();
    }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
    std::unique_ptr<TformMain> m_window;
};

} // namespace

TEST_F(ID3v1EditTest, OneFilesTagIsEditedWholeAndAnEmptyYearIsZero)
{
    write(QStringLiteral("a.mp3"), mpegFrames() + id3v1WithYear("Alpha", 3, 17, "1999"));
    open();
    select({QStringLiteral("a.mp3")});

    QString caption, shownYear, shownGenre;
    // applyEnabled starts as true so that the test only passes if the dialog disabled the check
    // box; with one file the Apply boxes are off.
    bool applyEnabled = true;
    // The handler is registered before the action is triggered and runs when the dialog opens,
    // before OK is clicked.
    answerNextDialog<TformEditID3v1>([&](TformEditID3v1 &dialog) {
        caption = dialog.windowTitle();
        shownYear = line(dialog, "editYear")->text();
        shownGenre = child<QComboBox>(dialog, "cbGenre")->currentText();
        applyEnabled = child<QCheckBox>(dialog, "chkApplyTitle")->isEnabled();
        line(dialog, "editTitle")->setText(QStringLiteral("Alpha Beta"));
        line(dialog, "editYear")->clear();
        child<QComboBox>(dialog, "cbGenre")->setCurrentIndex(8); // Jazz
        okButton(dialog)->click();
    });
    m_window->Actions()["aTagOpEditID3v1"]->trigger();
    // The corrections of the load may have renamed the file.
    EXPECT_EQ(caption, QStringLiteral("ID3v1: ") + file(QStringLiteral("a.mp3")).FilenameOnly());
    EXPECT_EQ(shownYear, QStringLiteral("1999"));
    EXPECT_EQ(shownGenre, QStringLiteral("Rock"));
    EXPECT_FALSE(applyEnabled);
    TTaggedFile &saved = file(QStringLiteral("a.mp3"));
    // The edit must mark the tag as changed before saving, or SaveChanges would not write it.
    ASSERT_TRUE(saved.TagID3v1().Changed());
    ASSERT_TRUE(m_window->SaveChanges());
    const QJsonObject onDisk = id3v1OnDisk(saved);
    if (onDisk.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed";
    EXPECT_EQ(onDisk.value(QStringLiteral("TIT2")).toString(), QStringLiteral("Alpha Beta"));
    EXPECT_EQ(onDisk.value(QStringLiteral("TRCK")).toString(), QStringLiteral("3"));
    EXPECT_EQ(onDisk.value(QStringLiteral("TCON")).toString(), QStringLiteral("8")); // Jazz
    // The year that was cleared is saved as "0000", and the track and title are read back as the
    // dialog left them.
    EXPECT_EQ(onDisk.value(QStringLiteral("TDRC")).toString(), QStringLiteral("0000"));
}

TEST_F(ID3v1EditTest, ManyFilesGetTheAppliedFieldsOnlyAndFilesWithoutID3v1AreLeftOut)
{
    // The first file of the list is not selected; the selected ones share a year, not a genre.
    write(QStringLiteral("a.mp3"), mpegFrames() + id3v1WithYear("A", 1, 0, "1970"));
    write(QStringLiteral("b.mp3"), mpegFrames() + id3v1WithYear("B", 2, 17, "2004"));
    write(QStringLiteral("c.mp3"), mpegFrames() + id3v1WithYear("C", 3, 8, "2004"));
    write(QStringLiteral("d.flac"), flacFile({"TITLE=Delta"}));
    open();
    select({QStringLiteral("b.mp3"), QStringLiteral("c.mp3"), QStringLiteral("d.flac")});

    QString caption, shownYear, shownGenre;
    // Both flags start opposite to the values expected, so the checks prove the dialog set them.
    bool applyYear = false, applyGenre = true;
    QStringList titleChoices;
    answerNextDialog<TformEditID3v1>([&](TformEditID3v1 &dialog) {
        caption = dialog.windowTitle();
        shownYear = line(dialog, "editYear")->text();
        shownGenre = child<QComboBox>(dialog, "cbGenre")->currentText();
        applyYear = child<QCheckBox>(dialog, "chkApplyYear")->isChecked();
        applyGenre = child<QCheckBox>(dialog, "chkApplyGenre")->isChecked();
        auto *titles = child<QComboBox>(dialog, "editTitle");
        for (int i = 0; i < titles->count(); ++i)
            titleChoices << titles->itemText(i);
        // Apply Genre without changing it; the album changes for all.
        child<QCheckBox>(dialog, "chkApplyGenre")->setChecked(true);
        line(dialog, "editAlbum")->setText(QStringLiteral("Shared"));
        child<QCheckBox>(dialog, "chkApplyAlbum")->setChecked(true);
        okButton(dialog)->click();
    });
    m_window->Actions()["aTagOpEditID3v1"]->trigger();
    EXPECT_EQ(caption, QStringLiteral("ID3v1: selected files"));
    EXPECT_EQ(shownYear, QStringLiteral("2004"));
    EXPECT_TRUE(applyYear);
    EXPECT_FALSE(applyGenre);
    EXPECT_EQ(shownGenre, QStringLiteral("Other"));
    EXPECT_EQ(titleChoices, QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    // d.flac had no ID3v1 tag, and opening the dialog for a selection that includes it does not
    // create one.
    EXPECT_FALSE(file(QStringLiteral("d.flac")).TagID3v1().TagExists());

    TTaggedFile &a = file(QStringLiteral("a.mp3"));
    TTaggedFile &b = file(QStringLiteral("b.mp3"));
    TTaggedFile &c = file(QStringLiteral("c.mp3"));
    // The FLAC file's bytes are read before saving, and compared afterwards to show the save left
    // it untouched.
    const QByteArray flacBefore = TestSupport::readFile(file(QStringLiteral("d.flac")).DiskFilename());
    ASSERT_TRUE(m_window->SaveChanges());
    const QJsonObject onDiskB = id3v1OnDisk(b);
    if (onDiskB.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed";
    // Each selected file gets the shared album and the Other genre, but keeps its own title and
    // the year 2004.
    for (const auto &[name, onDisk, title] : {std::tuple {"b", onDiskB, "B"}, std::tuple {"c", id3v1OnDisk(c), "C"}}) {
        EXPECT_EQ(onDisk.value(QStringLiteral("TALB")).toString(), QStringLiteral("Shared")) << name;
        EXPECT_EQ(onDisk.value(QStringLiteral("TCON")).toString(), QStringLiteral("12")) << name; // Other
        EXPECT_EQ(onDisk.value(QStringLiteral("TIT2")).toString(), QString::fromLatin1(title)) << name;
        EXPECT_EQ(onDisk.value(QStringLiteral("TDRC")).toString(), QStringLiteral("2004")) << name;
    }
    // a.mp3 was not selected, so it keeps the album "Album" from its record.
    EXPECT_EQ(id3v1OnDisk(a).value(QStringLiteral("TALB")).toString(), QStringLiteral("Album"));
    EXPECT_EQ(TestSupport::readFile(file(QStringLiteral("d.flac")).DiskFilename()), flacBefore);
}

TEST_F(ID3v1EditTest, AThirtyCharacterCommentTheUserLeftAloneKeepsAllItsCharacters)
{
    // ID3v1.0 records (no track) whose comments use all 30 bytes (capitalised, so that the load's
    // corrections leave them alone).
    const QByteArray comment = "Abcdefghijklmnopqrstuvwxyz0123";
    QByteArray record = id3v1WithYear("A", 0, 17, "2001");
    // The comment starts at offset 97 (93 plus the four year bytes). With track 0, all 30 bytes
    // are comment text, none of them a track number.
    record.replace(3 + 94, 30, comment);
    write(QStringLiteral("a.mp3"), mpegFrames() + record);
    write(QStringLiteral("b.mp3"), mpegFrames() + record);
    open();
    // The edit runs twice: first for a.mp3 alone, then for both files, covering the single-file
    // and many-file paths.
    for (const QStringList &selection :
        {QStringList {QStringLiteral("a.mp3")}, QStringList {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}}) {
        select(selection);
        answerNextDialog<TformEditID3v1>([](TformEditID3v1 &dialog) {
            line(dialog, "editAlbum")->setText(QStringLiteral("Changed"));
            child<QCheckBox>(dialog, "chkApplyAlbum")->setChecked(true);
            okButton(dialog)->click();
        });
        m_window->Actions()["aTagOpEditID3v1"]->trigger();
    }
    TTaggedFile &a = file(QStringLiteral("a.mp3"));
    TTaggedFile &b = file(QStringLiteral("b.mp3"));
    ASSERT_TRUE(m_window->SaveChanges());
    const QJsonObject onDiskA = id3v1OnDisk(a);
    if (onDiskA.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed";
    for (const QJsonObject &onDisk : {onDiskA, id3v1OnDisk(b)})
        EXPECT_EQ(onDisk.value(QStringLiteral("TALB")).toString(), QStringLiteral("Changed"));
    // mutagen reads the last two bytes of any comment as a track number, so the bytes are compared.
    for (const TTaggedFile *saved : {&a, &b})
        EXPECT_EQ(TestSupport::readFile(saved->DiskFilename()).right(128).mid(97, 30), comment);
}

TEST_F(ID3v1EditTest, WithoutASelectionTheUserIsAskedToSelectFilesFirst)
{
    write(QStringLiteral("a.mp3"), mpegFrames() + id3v1WithYear("A", 1, 0, "1970"));
    open();
    m_window->FileView().clearSelection();
    const bool changedBefore = file(QStringLiteral("a.mp3")).TagID3v1().Changed();
    QString seen;
    // The message box is answered with OK, and its text is kept in seen.
    answerNextBox(QMessageBox::Ok, &seen);
    m_window->Actions()["aTagOpEditID3v1"]->trigger();
    EXPECT_EQ(seen, QStringLiteral("Please select the files you want to edit first!"));
    // No tag was changed by the refused edit: the flag is the same as before the action ran.
    EXPECT_EQ(file(QStringLiteral("a.mp3")).TagID3v1().Changed(), changedBefore);
}
