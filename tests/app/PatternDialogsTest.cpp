// The two pattern dialogs driven as a user would: the action opens the dialog, a pattern is typed,
// options are chosen, the preview is read, OK is pressed; then the window saves and the files on
// disk are checked.
#include "app/FileToTagDialog.h"
#include "app/FileView.h"
#include "app/MainWindow.h"
#include "app/PatternActions.h"
#include "app/QuickTagModel.h"
#include "app/RenamingDialog.h"
#include "app/WindowSettings.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "session/FreshSettings.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/vorbis/TagVorbis.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace WidgetTestSupport;
using namespace AudioFixtures;

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

namespace {

// Selects the whole current text first, so the typed keys replace the combo's pattern rather than
// adding to it. Keys are sent one by one, as a user types them, so the dialog reacts to each edit
// and restarts its typing pause.
void typePattern(QDialog &dialog, const QString &pattern)
{
    QLineEdit *edit = child<QComboBox>(dialog, "editFormat")->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, pattern);
}

// The preview's rows once the typing pause has passed, as "cell | cell | ...".
QStringList previewRows(QDialog &dialog)
{
    auto *view = child<QTreeView>(dialog, "lvPreview");
    auto *pause = child<QTimer>(dialog, "timerPreview");
    // The preview is rebuilt only after timerPreview runs out, so rows read before then would
    // belong to the earlier pattern. EXPECT rather than ASSERT: a timeout is recorded, and
    // whatever rows the model holds are still returned.
    EXPECT_TRUE(waitFor([pause] { return !pause->isActive(); }));
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        // Each cell is read with its display text, and an empty cell stays empty, so a skipped
        // file has no target and reads "c.mp3 |  | skipped: ...", with two spaces between the
        // bars.
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

QString labelText(QDialog &dialog, const char *name)
{
    return child<QLabel>(dialog, name)->text();
}

// The tags mutagen reads from `path` (its "easy" names: artist, album, title, tracknumber).
QJsonObject mutagenTags(const QString &path)
{
    // The script keeps only the first value of each tag, and prints an empty object when the file
    // has no tags, because of "f.tags or {}".
    return mutagenReads(QStringLiteral("import json, sys, mutagen\n"
                                       "f = mutagen.File(sys.argv[1], easy=True)\n"
                                       "print(json.dumps({k: v[0] for k, v in (f.tags or {}).items()}))\n"),
        path)
        .object();
}

} // namespace

// Each test gets a window data folder and a music folder, both temporary and both removed when the
// test ends. The tests create files with make, open the window with openWindow, run a dialog
// through answerNextDialog, save, and then read the disk.
class PatternDialogsTest : public FreshSettingsTest
{
protected:
    // Called before any window is built, since Qt needs its application object before it can
    // create a widget.
    PatternDialogsTest() { application(); }

    // Creates any missing parent folders first, so a relative path such as "Band/Record/03.
    // Song.mp3" can be written. Returns the absolute path, which later calls use to read the file
    // back.
    QString make(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_music.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    // The window over the music folder, loaded with the automatic corrections switched off, so
    // that the files are as written.
    std::unique_ptr<TformMain> openWindow(bool recursive = false)
    {
        // The window's data folder is the fixture's m_data, so settings saved on close stay with
        // this test, and a second window opened in the same test reads them back.
        auto window = std::make_unique<TformMain>(TformMain::TOptions {m_data.path(), QString()});
        window->show();
        for (QCheckBox *box : child<QWidget>(*window, "tabAutoOptions")->findChildren<QCheckBox *>())
            box->setChecked(false);
        // Set before LoadFolder, so it decides whether the files in subfolders are listed; the
        // folder test needs it for its Band/Record files.
        window->Actions()["aLoadRecursive"]->setChecked(recursive);
        // The spy exists before LoadFolder is called, so FolderLoaded is caught even if it is
        // emitted before LoadFolder returns.
        QSignalSpy loaded(window.get(), &TformMain::FolderLoaded);
        window->LoadFolder(m_music.path());
        EXPECT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
        // Zero unsaved files right after loading shows that the load itself changed nothing, which
        // is why the automatic options were switched off above.
        EXPECT_EQ(window->UnsavedFileCount(), 0);
        return window;
    }

    // Rows are counted in the file view's order and each one is selected whole. An empty list
    // leaves nothing selected, and the dialogs then act on every listed file, as the first test's
    // scope label says.
    static void select(TformMain &window, std::initializer_list<int> rows)
    {
        TFileView &view = window.FileView();
        view.clearSelection();
        for (const int row : rows)
            view.selectionModel()->select(
                view.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Lists files only, so folders that end up empty do not appear. mid(size + 1) removes the
    // music folder and its slash, so ".../sorted/Band/Live/Two.mp3" becomes
    // "sorted/Band/Live/Two.mp3". The list is sorted so the checks do not depend on the order the
    // iterator returns.
    QStringList filesOnDisk() const
    {
        QStringList files;
        QDirIterator it(m_music.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_music.path().size() + 1);
        files.sort();
        return files;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
};

TEST_F(PatternDialogsTest, TagToFilenameNumbersClashesSkipsFilesWithoutTheTagAndKeepsThePattern)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Same"}, {"TRCK", "1"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "Same"}, {"TRCK", "1"}}) + mpegFrames());
    make(QStringLiteral("c.mp3"), mpegFrames());
    // This file already has the name the pattern gives, so it keeps it. a.mp3 and b.mp3 give the
    // same name and are numbered (2) and (3) in list order, while c.mp3 has no ID3v2 tag to read.
    make(QStringLiteral("1 - Same.mp3"), id3v23Tag({{"TIT2", "Same"}, {"TRCK", "1"}}) + mpegFrames());
    auto window = openWindow();

    bool shown = false;
    // Registered before the action is triggered, so it runs while the modal dialog is up. The
    // shown flag, checked right after the trigger, proves that it ran.
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orlenta - Renaming"));
        EXPECT_EQ(
            labelText(dialog, "labelScope"), QStringLiteral("Acting on all 4 files of the list (none is selected)."));
        // Shown as it stands, not read as markup with "<B>" for bold.
        EXPECT_EQ(child<QLabel>(dialog, "labelLegend")->textFormat(), Qt::PlainText);
        EXPECT_EQ(labelText(dialog, "labelLegend"),
            QStringLiteral("<A> Artist <T> Title <B> Album <G> Genre <K> Track <Y> Year"));
        // Defaults: the ID3v2 tag is the source and "<T>" is the starting pattern.
        EXPECT_TRUE(child<QRadioButton>(dialog, "rbID3v2")->isChecked());
        EXPECT_EQ(child<QComboBox>(dialog, "editFormat")->currentText(), QStringLiteral("<T>"));
        typePattern(dialog, QStringLiteral("<K> - <T>"));
        // A pattern with no folder separator keeps every file in its own folder, so the target
        // base field is disabled.
        EXPECT_EQ(labelText(dialog, "labelTargetLocation"), QStringLiteral("Files will be renamed in their folders."));
        EXPECT_FALSE(child<QLineEdit>(dialog, "editTargetBase")->isEnabled());
        // "1 - Same.mp3" keeps its own name; the others meet it and each other.
        EXPECT_EQ(previewRows(dialog),
            (QStringList {"1 - Same.mp3 | 1 - Same.mp3 | unchanged",
                "a.mp3 | 1 - Same (2).mp3 | name taken: numbered (2)",
                "b.mp3 | 1 - Same (3).mp3 | name taken: numbered (3)", "c.mp3 |  | skipped: no ID3v2 tag"}));
        EXPECT_EQ(labelText(dialog, "labelPreviewSummary"),
            QStringLiteral("2 renamed, 1 unchanged, 1 skipped (2 numbered because the name was taken)."));
        // Return in the pattern field accepts the dialog, as OK does.
        QTest::keyClick(child<QComboBox>(dialog, "editFormat")->lineEdit(), Qt::Key_Return);
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    // Accepting only records the renames; the files on disk are unchanged until SaveChanges.
    EXPECT_EQ(filesOnDisk(), (QStringList {"1 - Same.mp3", "a.mp3", "b.mp3", "c.mp3"})) << "nothing before Save";
    ASSERT_TRUE(window->SaveChanges());
    EXPECT_EQ(filesOnDisk(), (QStringList {"1 - Same (2).mp3", "1 - Same (3).mp3", "1 - Same.mp3", "c.mp3"}));
    // The renamed file still carries its tags.
    EXPECT_EQ(mutagenTags(m_music.filePath(QStringLiteral("1 - Same (3).mp3"))).value("title").toString(),
        QStringLiteral("Same"));

    // The typed pattern joins the list, which is stored when the window closes.
    const QStringList formats = window->findChild<TPatternActions *>()->TagToFileHistory();
    // The typed pattern is added after the built-in formats.
    EXPECT_EQ(formats, TformRenaming::BuiltInFormats + QStringList {"<K> - <T>"});
    window->close();
    // Closing the window writes the list to the settings, and Load reads that same list back from
    // disk.
    EXPECT_EQ(TWindowSettings::Load().mruTagToFile, formats);
    auto again = openWindow();
    EXPECT_EQ(again->findChild<TPatternActions *>()->TagToFileHistory(), formats);
}

TEST_F(PatternDialogsTest, TagToFilenameMovesTheSelectedFilesBelowAnAbsoluteFolder)
{
    // The album "..": the preview below shows it as the folder "__", so no folder in the path can
    // point to a parent folder, while the tag itself keeps "..".
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TALB", ".."}, {"TIT2", "One"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TALB", "Live"}, {"TIT2", "Two"}}) + mpegFrames());
    make(QStringLiteral("c.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TALB", "Live"}, {"TIT2", "Three"}}) + mpegFrames());
    auto window = openWindow();
    // Rows 0 and 1, which are a.mp3 and b.mp3 in the preview, so c.mp3 is left out and stays where
    // it is.
    select(*window, {0, 1});
    const QString sorted = m_music.filePath(QStringLiteral("sorted"));

    bool shown = false;
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        EXPECT_EQ(labelText(dialog, "labelScope"), QStringLiteral("Acting on the 2 selected files."));
        auto *target = child<QLineEdit>(dialog, "editTargetBase");
        // The target field starts as the music folder with a trailing slash.
        EXPECT_EQ(target->text(), m_music.path() + u'/');
        // Backslashes in the pattern make folders, which the preview shows with '/'.
        typePattern(dialog, QStringLiteral("<A>\\<B>\\<T>"));
        EXPECT_EQ(labelText(dialog, "labelTargetLocation"),
            QStringLiteral("Files will be renamed and moved to new folders."));
        EXPECT_TRUE(target->isEnabled());
        auto *ok = child<QPushButton>(dialog, "btnOK");
        target->setText(QStringLiteral("sorted"));
        // Called only to wait out the typing pause, so that OK and the summary reflect the new
        // folder.
        previewRows(dialog);
        // A relative target folder keeps OK disabled, and the summary asks for a path from the
        // root.
        EXPECT_FALSE(ok->isEnabled()) << "a relative folder";
        EXPECT_TRUE(labelText(dialog, "labelPreviewSummary").contains(QStringLiteral("from the root")));
        target->setText(sorted);
        // An empty last cell marks an ordinary rename, with nothing to report.
        EXPECT_EQ(previewRows(dialog), (QStringList {"a.mp3 | Band/__/One.mp3 | ", "b.mp3 | Band/Live/Two.mp3 | "}));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    EXPECT_EQ(filesOnDisk(), (QStringList {"c.mp3", "sorted/Band/Live/Two.mp3", "sorted/Band/__/One.mp3"}));
    // The moved file keeps its album tag as "..", even though its folder is named "__".
    EXPECT_EQ(mutagenTags(sorted + QStringLiteral("/Band/__/One.mp3")).value("album").toString(), QStringLiteral(".."));
}

// Both dialogs are cancelled: nothing is left to save, and the typed pattern "<T> x" is not added
// to the pattern history.
TEST_F(PatternDialogsTest, CancelChangesNothing)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Song"}}) + mpegFrames());
    auto window = openWindow();
    answerNextDialog<TformRenaming>([](TformRenaming &dialog) {
        typePattern(dialog, QStringLiteral("<T> x"));
        EXPECT_EQ(previewRows(dialog), QStringList {"a.mp3 | Song x.mp3 | "});
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    answerNextDialog<TformFileToTag>([](TformFileToTag &dialog) {
        typePattern(dialog, QStringLiteral("<A>"));
        child<QPushButton>(dialog, "btnCancel")->click();
    });
    window->Actions()["aFileOpFilenameToTag"]->trigger();
    EXPECT_EQ(window->UnsavedFileCount(), 0);
    EXPECT_EQ(window->findChild<TPatternActions *>()->TagToFileHistory(), TformRenaming::BuiltInFormats);
}

TEST_F(PatternDialogsTest, FilenameToTagFillsTheChosenTagsOfEachFileType)
{
    make(QStringLiteral("Alpha - Best - 05 - Song - Live.mp3"),
        id3v23Tag({{"TIT2", "Old"}}) + mpegFrames() + id3v1Record("Old", "", "", 1));
    make(QStringLiteral("Beta - Hits - 2 - Tune.flac"), flacFile({"TITLE=Tune"}));
    // In "x" the track field holds no number, so the preview shows it as ignored.
    make(QStringLiteral("Gamma - Odd - x - Wave.wav"), waveFile("Wave"));
    auto window = openWindow();

    bool shown = false;
    answerNextDialog<TformFileToTag>([&](TformFileToTag &dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy filename to tag(s)"));
        // All three tag types start checked.
        for (const char *box : {"cbID3v1", "cbID3v2", "cbVorbis"})
            EXPECT_TRUE(child<QCheckBox>(dialog, box)->isChecked()) << box;
        // The last field takes the rest of the name, separators included, so the title of the
        // first file becomes "Song - Live".
        typePattern(dialog, QStringLiteral("<A> - <B> - <K> - <T>"));
        EXPECT_EQ(labelText(dialog, "labelSourceType"), QStringLiteral("Tags will be created based upon filename."));
        QTest::mouseClick(child<QCheckBox>(dialog, "cbID3v1"), Qt::LeftButton);
        // With Vorbis unchecked, the flac file has no chosen tag and is skipped; the wav file is
        // skipped whatever is chosen.
        QTest::mouseClick(child<QCheckBox>(dialog, "cbVorbis"), Qt::LeftButton);
        // The columns are name, artist, title, album, track, and then the tags that will be
        // written or the reason the file is skipped.
        EXPECT_EQ(previewRows(dialog),
            (QStringList {"Alpha - Best - 05 - Song - Live.mp3 | Alpha | Song - Live | Best | 05 | ID3v2",
                "Beta - Hits - 2 - Tune.flac | Beta | Tune | Hits | 2 | skipped: no tag of this file type is chosen",
                "Gamma - Odd - x - Wave.wav | Gamma | Wave | Odd | x (not a number: ignored) | skipped: .wav files "
                "have no tag filled from names"}));
        // Checking Vorbis again brings the flac file back as a file to change.
        QTest::mouseClick(child<QCheckBox>(dialog, "cbVorbis"), Qt::LeftButton);
        EXPECT_EQ(
            previewRows(dialog).at(1), QStringLiteral("Beta - Hits - 2 - Tune.flac | Beta | Tune | Hits | 2 | Vorbis"));
        EXPECT_EQ(labelText(dialog, "labelPreviewSummary"), QStringLiteral("2 changed, 0 unchanged, 1 skipped."));
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpFilenameToTag"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());

    const QJsonObject mp3 = mutagenTags(m_music.filePath(QStringLiteral("Alpha - Best - 05 - Song - Live.mp3")));
    EXPECT_EQ(mp3.value("artist").toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(mp3.value("album").toString(), QStringLiteral("Best"));
    // The track field read as "05" is saved as "5".
    EXPECT_EQ(mp3.value("tracknumber").toString(), QStringLiteral("5"));
    EXPECT_EQ(mp3.value("title").toString(), QStringLiteral("Song - Live"));
    TTagID3v1 id3v1; // unchecked: left as it was
    id3v1.LoadFromFile(m_music.filePath(QStringLiteral("Alpha - Best - 05 - Song - Live.mp3")));
    EXPECT_EQ(id3v1.GetTitle(), QStringLiteral("Old"));
    // The artist in the ID3v1 record stays empty, so the record was not written at all.
    EXPECT_EQ(id3v1.GetArtist(), QString());
    const QJsonObject flac = mutagenTags(m_music.filePath(QStringLiteral("Beta - Hits - 2 - Tune.flac")));
    EXPECT_EQ(flac.value("artist").toString(), QStringLiteral("Beta"));
    EXPECT_EQ(flac.value("album").toString(), QStringLiteral("Hits"));
    EXPECT_EQ(flac.value("tracknumber").toString(), QStringLiteral("2"));
    EXPECT_EQ(flac.value("title").toString(), QStringLiteral("Tune"));
}

TEST_F(PatternDialogsTest, FilenameToTagWithFoldersReadsThePathOfTheSelectedFilesOnly)
{
    make(QStringLiteral("Band/Record/03. Song.mp3"), id3v23Tag({{"TIT2", "Song"}}) + mpegFrames());
    make(QStringLiteral("Band/Record/04. Other.mp3"), id3v23Tag({{"TIT2", "Other"}}) + mpegFrames());
    // Loaded with subfolders, so both files are listed with their paths; only the first one is
    // selected.
    auto window = openWindow(true);
    select(*window, {0});

    bool shown = false;
    answerNextDialog<TformFileToTag>([&](TformFileToTag &dialog) {
        shown = true;
        EXPECT_EQ(labelText(dialog, "labelScope"), QStringLiteral("Acting on the 1 selected file."));
        QTest::mouseClick(child<QCheckBox>(dialog, "cbID3v1"), Qt::LeftButton);
        // A '/' in the pattern makes the folders part of the source text, and the label now says
        // so.
        typePattern(dialog, QStringLiteral("<A>/<B>/<K>. <T>"));
        EXPECT_EQ(
            labelText(dialog, "labelSourceType"), QStringLiteral("Tags will be created based upon filename and path."));
        // The name column shows the path from the loaded folder, and "<K>. <T>" splits "03. Song"
        // into the track and the title.
        EXPECT_EQ(previewRows(dialog), QStringList {"Band/Record/03. Song.mp3 | Band | Song | Record | 03 | ID3v2"});
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpFilenameToTag"]->trigger();
    ASSERT_TRUE(shown);
    // Only the selected file has changes waiting to be saved.
    EXPECT_EQ(window->UnsavedFileCount(), 1);
    ASSERT_TRUE(window->SaveChanges());
    const QJsonObject song = mutagenTags(m_music.filePath(QStringLiteral("Band/Record/03. Song.mp3")));
    EXPECT_EQ(song.value("artist").toString(), QStringLiteral("Band"));
    EXPECT_EQ(song.value("album").toString(), QStringLiteral("Record"));
    EXPECT_EQ(song.value("tracknumber").toString(), QStringLiteral("3"));
    // The file that was not selected gets no artist.
    EXPECT_FALSE(mutagenTags(m_music.filePath(QStringLiteral("Band/Record/04. Other.mp3"))).contains("artist"));
}

// A title still being typed in the tag panel is the title the preview and the rename use.
TEST_F(PatternDialogsTest, ATitleStillBeingTypedInTheTagPanelCounts)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "Old"}}) + mpegFrames());
    auto window = openWindow();
    select(*window, {0});
    const TQuickTagModel &model = window->QuickTagModel();
    // Selecting a file fills the tag panel, and that can happen after select returns, so the test
    // waits for the ID3v2 group to have rows.
    ASSERT_TRUE(waitFor([&] { return model.rowCount(model.GroupRow(qdcID3v2Strings)) > 0; }));
    auto *quick = child<QTreeView>(*window, "vstQuick");
    // The first row of the ID3v2 group, in its data column, holds the title, as the next line
    // checks.
    const QModelIndex title = model.index(0, TQuickTagModel::DataColumn, model.GroupRow(qdcID3v2Strings));
    ASSERT_EQ(title.data().toString(), QStringLiteral("Old"));
    quick->setFocus();
    quick->setCurrentIndex(title.siblingAtColumn(0));
    // Making column 0 of that row current is enough for the panel to open an editor on the data
    // cell; the test waits up to two seconds for it.
    ASSERT_TRUE(waitFor([&] { return quick->indexWidget(title) != nullptr; }, 2000));
    auto *edit = qobject_cast<QLineEdit *>(quick->indexWidget(title));
    ASSERT_TRUE(edit);
    edit->selectAll();
    // "New" is typed into the editor but never committed (no Return and no change of focus) before
    // the dialog opens.
    QTest::keyClicks(edit, QStringLiteral("New"));

    bool shown = false;
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        EXPECT_EQ(previewRows(dialog), QStringList {"a.mp3 | New.mp3 | "});
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    EXPECT_EQ(filesOnDisk(), QStringList {"New.mp3"});
}

// A swap and a chain of names: the preview shows each file getting the name it asks for, and the
// save takes them in an order that refuses none.
TEST_F(PatternDialogsTest, TagToFilenameSwapsAndChainsNames)
{
    // a and b swap names, and c moves to d while d moves to e; every target is either freed by
    // another rename or not taken.
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TIT2", "b"}}) + mpegFrames());
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TIT2", "a"}}) + mpegFrames());
    make(QStringLiteral("c.mp3"), id3v23Tag({{"TIT2", "d"}}) + mpegFrames());
    make(QStringLiteral("d.mp3"), id3v23Tag({{"TIT2", "e"}}) + mpegFrames());
    auto window = openWindow();

    bool shown = false;
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        // No target is numbered, because a name freed by another rename in the same run counts as
        // free.
        EXPECT_EQ(previewRows(dialog),
            (QStringList {"a.mp3 | b.mp3 | ", "b.mp3 | a.mp3 | ", "c.mp3 | d.mp3 | ", "d.mp3 | e.mp3 | "}));
        EXPECT_EQ(labelText(dialog, "labelPreviewSummary"), QStringLiteral("4 renamed, 0 unchanged, 0 skipped."));
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    // c.mp3 is gone because it became d.mp3; a.mp3 and b.mp3 now hold each other's old contents.
    EXPECT_EQ(filesOnDisk(), (QStringList {"a.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    // Each file's title matches its new name, so the contents moved under the right names.
    for (const QString &name : filesOnDisk())
        EXPECT_EQ(mutagenTags(m_music.filePath(name)).value("title").toString() + QStringLiteral(".mp3"), name);
}

// Folders come from the pattern's boundaries only, and a folder on the way that is a link out of
// the target folder keeps the file where it is.
TEST_F(PatternDialogsTest, TagToFilenameKeepsMovesBelowTheTargetFolder)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TPE1", "Away"}, {"TALB", "Live"}, {"TIT2", "Song"}}) + mpegFrames());
    // In C++ "AC\\DC" holds a single backslash. Inside a tag value it does not start a folder: the
    // preview shows it replaced by '-'.
    make(QStringLiteral("b.mp3"), id3v23Tag({{"TPE1", "AC\\DC"}, {"TALB", "Live"}, {"TIT2", "Song"}}) + mpegFrames());
    QTemporaryDir target;
    QTemporaryDir outside;
    // target/Away is a link to a folder outside the target, and a.mp3's artist leads the path
    // through it.
    ASSERT_TRUE(QFile::link(outside.path(), target.filePath(QStringLiteral("Away"))));
    auto window = openWindow();

    bool shown = false;
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        typePattern(dialog, QStringLiteral("<A>\\<B>\\<T>"));
        child<QLineEdit>(dialog, "editTargetBase")->setText(target.path());
        EXPECT_EQ(previewRows(dialog),
            (QStringList {"a.mp3 |  | skipped: a folder on the way is a link out of the target folder",
                "b.mp3 | AC-DC/Live/Song.mp3 | "}));
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    // a.mp3 stays where it was, and the folder that the link points to is left empty.
    EXPECT_EQ(filesOnDisk(), QStringList {"a.mp3"});
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_EQ(mutagenTags(target.filePath(QStringLiteral("AC-DC/Live/Song.mp3"))).value("artist").toString(),
        QStringLiteral("AC\\DC"));
}

// OK pressed before the typing pause has passed counts what is typed: a relative folder keeps
// the dialog open and says why.
TEST_F(PatternDialogsTest, TagToFilenameRefusesARelativeFolderTypedJustBeforeOK)
{
    make(QStringLiteral("a.mp3"), id3v23Tag({{"TPE1", "Band"}, {"TIT2", "Song"}}) + mpegFrames());
    auto window = openWindow();
    const QString sorted = m_music.filePath(QStringLiteral("sorted"));

    bool shown = false;
    answerNextDialog<TformRenaming>([&](TformRenaming &dialog) {
        shown = true;
        typePattern(dialog, QStringLiteral("<A>\\<T>"));
        // Called only to let the pattern's preview settle before the target is changed.
        previewRows(dialog);
        auto *target = child<QLineEdit>(dialog, "editTargetBase");
        target->setText(QStringLiteral("sorted"));
        // Return is pressed straight after the text changes, before the typing pause runs out: the
        // dialog must judge the folder as typed and stay open.
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "OK took a relative folder";
        EXPECT_FALSE(child<QPushButton>(dialog, "btnOK")->isEnabled());
        EXPECT_TRUE(labelText(dialog, "labelPreviewSummary").contains(QStringLiteral("from the root")));
        target->setText(sorted);
        EXPECT_EQ(previewRows(dialog), QStringList {"a.mp3 | Band/Song.mp3 | "});
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpTagToFilename"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    EXPECT_EQ(filesOnDisk(), QStringList {"sorted/Band/Song.mp3"});
}

// A name the pattern does not fit is marked with what it lacks; what it holds is still read,
// and the tags it lacks values for keep theirs.
TEST_F(PatternDialogsTest, FilenameToTagMarksNamesThatDoNotMatchThePattern)
{
    // "Tune.mp3" has no " - ", so it does not match the pattern; it still gives the title, and its
    // artist "Kept" stays.
    make(QStringLiteral("Band - Song.mp3"), id3v23Tag({{"TPE1", "Old"}}) + mpegFrames());
    make(QStringLiteral("Tune.mp3"), id3v23Tag({{"TPE1", "Kept"}}) + mpegFrames());
    auto window = openWindow();

    bool shown = false;
    answerNextDialog<TformFileToTag>([&](TformFileToTag &dialog) {
        shown = true;
        // ID3v1 is unchecked, so only ID3v2 is listed for each file.
        QTest::mouseClick(child<QCheckBox>(dialog, "cbID3v1"), Qt::LeftButton);
        typePattern(dialog, QStringLiteral("<A> - <T>"));
        EXPECT_EQ(previewRows(dialog),
            (QStringList {
                "Band - Song.mp3 | Band | Song | ID3v2", "Tune.mp3 |  | Tune | ID3v2; not in the name: Artist"}));
        EXPECT_EQ(labelText(dialog, "labelPreviewSummary"),
            QStringLiteral("2 changed, 0 unchanged, 0 skipped. 1 name does not match the pattern: what it lacks is "
                           "left as it is."));
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpFilenameToTag"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    const QJsonObject tune = mutagenTags(m_music.filePath(QStringLiteral("Tune.mp3")));
    EXPECT_EQ(tune.value("artist").toString(), QStringLiteral("Kept"));
    EXPECT_EQ(tune.value("title").toString(), QStringLiteral("Tune"));
    EXPECT_EQ(mutagenTags(m_music.filePath(QStringLiteral("Band - Song.mp3"))).value("artist").toString(),
        QStringLiteral("Band"));
}

// The preview says where an ID3v1 tag keeps less than the name gives.
TEST_F(PatternDialogsTest, FilenameToTagSaysWhatAnID3v1TagKeeps)
{
    // A file with no tag at all; with the default choices, both an ID3v1 and an ID3v2 tag are
    // created from its name.
    const QString path
        = make(QStringLiteral("Noisewave - Band - A Title Longer Than Thirty Characters.mp3"), mpegFrames());
    auto window = openWindow();

    bool shown = false;
    answerNextDialog<TformFileToTag>([&](TformFileToTag &dialog) {
        shown = true;
        typePattern(dialog, QStringLiteral("<G> - <A> - <T>"));
        EXPECT_EQ(previewRows(dialog),
            QStringList {"Noisewave - Band - A Title Longer Than Thirty Characters.mp3 | Band | A Title Longer Than "
                         "Thirty Characters | Noisewave | ID3v1, ID3v2; in ID3v1: Title cut to 30 characters, Genre "
                         "\"Other\""});
        child<QPushButton>(dialog, "btnOK")->click();
    });
    window->Actions()["aFileOpFilenameToTag"]->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(window->SaveChanges());
    // The ID3v1 record is the file's last 128 bytes, and it begins with "TAG".
    const QByteArray record = TestSupport::readFile(path).right(128);
    ASSERT_TRUE(record.startsWith("TAG"));
    // Bytes 3 to 32 are the 30-byte title field, so the title is cut after its 30th character.
    EXPECT_EQ(record.mid(3, 30), QByteArray("A Title Longer Than Thirty Cha"));
    // The record's last byte is its genre number, because the genre name itself does not fit in an
    // ID3v1 record.
    EXPECT_EQ(quint8(record.at(127)), 12);
    const QJsonObject tags = mutagenTags(path);
    EXPECT_EQ(tags.value("title").toString(), QStringLiteral("A Title Longer Than Thirty Characters"));
    // The ID3v2 tag keeps the full title and the genre text as they were written in the name.
    EXPECT_EQ(tags.value("genre").toString(), QStringLiteral("Noisewave"));
}
