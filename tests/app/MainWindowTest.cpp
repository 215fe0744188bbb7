/*
 * Drives the main window end to end through its public calls, actions, keys and widgets, against
 * fresh settings and two temporary folders. One folder holds the application's data and is passed
 * in through TOptions; the other holds music built from small MP3 fixtures. Each test makes a
 * folder of tagged files and starts a load with a start folder plus show(), with LoadFolder, with
 * ChangeFolder or with OpenDropped. It then waits for the FolderLoaded signal before checking the
 * file list, the unsaved count and the bytes on disk. Any question the window will ask is answered
 * in advance with answerNextBox, before the call that raises the box.
 */
#include "app/MainWindow.h"
#include "app/FileView.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "session/FreshSettings.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v2/TagID3v2.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

using namespace WidgetTestSupport;
using namespace AudioFixtures;

class MainWindowTest : public FreshSettingsTest
{
protected:
    MainWindowTest() { application(); }

    // With no start folder, a first run loads nothing (FirstRunDefaults), but after a restart the
    // window loads the folder the earlier run left (SettingsComeBackAfterARestart).
    TformMain::TOptions options(const QString &startFolder = QString()) const { return {m_data.path(), startFolder}; }

    // A folder of MP3 files whose titles the first-letter correction changes.
    QString songFolder(int count = 3)
    {
        const QString folder = m_music.filePath(QStringLiteral("album"));
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            // Names are zero-padded to two digits, so i = 0 gives "00.mp3" and i = 7 gives
            // "07.mp3", and name order matches number order for the first hundred files.
            QFile file(QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
            // Titles start in lower case, so the load's first-letter correction turns "song 0"
            // into "Song 0" and every file gets a pending change.
            file.write(id3v23Tag({{"TIT2", "song " + QByteArray::number(i)}, {"TPE1", "Band"}}) + mpegFrames());
        }
        return folder;
    }

    // The spy exists before show() starts the load, so a FolderLoaded emitted early is still
    // caught; the result is false when waitFor gives up.
    static bool loadAndWait(TformMain &window)
    {
        QSignalSpy loaded(&window, &TformMain::FolderLoaded);
        window.show();
        return waitFor([&] { return !loaded.isEmpty(); });
    }

    // Reads the tag straight from the file with a fresh tag object, so the check sees what was
    // written to disk and not the window's copy.
    static QString titleOnDisk(const QString &path)
    {
        TTagID3v2 tag;
        tag.LoadFromFile(path);
        return tag.GetTitle();
    }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
};

TEST_F(MainWindowTest, EveryNamedPartIsThere)
{
    TformMain window(options());
    for (const char *name : {"vetFolders", "vstFiles", "vstQuick", "lvURLs", "lvGenres"})
        child<QTreeView>(window, name);
    for (const char *name : {"pcMain", "pcTags"})
        child<QTabWidget>(window, name);
    for (const char *name : {"tabFiles", "tabScripting", "tabURLDatabase", "tabGenreDatabase", "tabTags",
             "tabAutoOptions", "panelFolders", "panelTags", "panelPlayer"})
        child<QWidget>(window, name);
    for (const char *name : {"toolbarMain", "toolbarScripts"})
        child<QToolBar>(window, name);
    child<QProgressBar>(window, "pgLoadTags");
    child<QStatusBar>(window, "sbarMain");
    child<QMenuBar>(window, "menuMain");
    child<QMenu>(window, "miLanguages");
    const auto *pages = child<QTabWidget>(window, "pcMain");
    // Four pages, with "Files" first and "Genre Database" last.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Files"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Genre Database"));
}

// Each key reaches one action: a key two actions share would reach neither.
TEST_F(MainWindowTest, EveryActionIsNamedAndNoTwoShareAKey)
{
    TformMain window(options());
    QSet<QString> keys;
    for (const TMainActions::TActionInfo &info : TMainActions::Table()) {
        const QAction *action = window.findChild<QAction *>(QString::fromLatin1(info.name));
        ASSERT_NE(action, nullptr) << info.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(info.caption));
        // PortableText renders every shortcut the same way on any locale, so two equal keys give
        // equal strings in the set.
        const QString key = action->shortcut().toString(QKeySequence::PortableText);
        // Actions without a shortcut are left out of the duplicate check.
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(key)) << info.name << " shares " << key.toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(window.Actions()["aSelectAll"]->shortcut(), QKeySequence(QKeySequence::SelectAll));
    EXPECT_EQ(window.Actions()["aIntelliAddAlbumArt"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    // At start-up this action is hidden and the track-count Intelli action is disabled.
    EXPECT_FALSE(window.Actions()["aTagOpCopyTagToTag"]->isVisible());
    EXPECT_FALSE(window.Actions()["aIntelliAddTrackCount"]->isEnabled());
}

TEST_F(MainWindowTest, FirstRunDefaults)
{
    TformMain window(options());
    window.show();
    for (const char *on : {"aViewFolderList", "aViewTagsPanel", "aViewMainToolbar", "aViewScriptsToolbar",
             "aViewStreamInfo", "aViewTagsSorted"})
        EXPECT_TRUE(window.Actions()[on]->isChecked()) << on;
    for (const char *off : {"aViewPlayer", "aLoadRecursive"})
        EXPECT_FALSE(window.Actions()[off]->isChecked()) << off;
    EXPECT_TRUE(child<QWidget>(window, "panelFolders")->isVisible());
    EXPECT_TRUE(child<QWidget>(window, "panelTags")->isVisible());
    EXPECT_FALSE(child<QWidget>(window, "panelPlayer")->isVisible());
    // The first run's splitter sizes: 185 for the left panel's first pane and 224 for the right
    // splitter's last pane.
    EXPECT_EQ(child<QSplitter>(window, "splitterLeft")->sizes().first(), 185);
    EXPECT_EQ(child<QSplitter>(window, "splitterRight")->sizes().last(), 224);
    EXPECT_TRUE(window.LoadedFolder().isEmpty());
    // The first run creates the Scripts folder inside the data folder.
    EXPECT_TRUE(QDir(m_data.filePath(QStringLiteral("Scripts"))).exists());
    // Every Auto box checked but "Track length"; the two three-state boxes ask.
    for (const QCheckBox *box : child<QWidget>(window, "tabAutoOptions")->findChildren<QCheckBox *>()) {
        const QString name = box->objectName();
        // A check box whose name matches none of the three listed names is expected to be fully
        // checked.
        const Qt::CheckState expected = name == u"cbAutoAddTrackLength"  ? Qt::Unchecked
            : name == u"cbFileExtLowerCase" || name == u"cbAlbumNameFix" ? Qt::PartiallyChecked
                                                                         : Qt::Checked;
        EXPECT_EQ(box->checkState(), expected) << name.toStdString();
    }
}

// The corrections of every load change what the user did not type: the window shows it, and
// closing asks before anything is lost or written.
TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksFirst)
{
    const QString folder = songFolder();
    const QString first = folder + QStringLiteral("/00.mp3");
    const QByteArray before = TestSupport::readFile(first);
    TformMain window(options(folder));
    ASSERT_TRUE(loadAndWait(window));
    ASSERT_EQ(window.FileList().Count(), 3);
    const auto *tree = child<QTreeView>(window, "vetFolders");
    EXPECT_EQ(tree->currentIndex().data(QFileSystemModel::FilePathRole).toString(), folder);
    // Scrolling may land after FolderLoaded, so this polls instead of checking once.
    EXPECT_TRUE(waitFor([&] { return tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()); }))
        << "the folder's row is scrolled into view";
    EXPECT_EQ(window.UnsavedFileCount(), 3); // "song 0" -> "Song 0"
    EXPECT_TRUE(window.isWindowModified());

    QString question;
    // The box text is captured, so the test checks which question was asked as well as the answer.
    answerNextBox(QMessageBox::Cancel, &question);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(question, QStringLiteral("Save changes before closing?"));
    EXPECT_TRUE(window.isVisible());
    // Cancel leaves the file byte for byte as it was before the load.
    EXPECT_EQ(TestSupport::readFile(first), before);

    answerNextBox(QMessageBox::Save);
    EXPECT_TRUE(window.close());
    // The file-name correction renamed it after its tag, too.
    const QString saved = window.FileList().Item(0).DiskFilename();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(titleOnDisk(saved), QStringLiteral("Song 0")) << saved.toStdString();
    EXPECT_EQ(window.UnsavedFileCount(), 0);
}

TEST_F(MainWindowTest, DiscardLeavesTheFilesAndAnotherFolderAsksToo)
{
    const QString folder = songFolder();
    const QString other = m_music.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    TformMain window(options(folder));
    ASSERT_TRUE(loadAndWait(window));

    answerNextBox(QMessageBox::Cancel);
    // Cancel makes ChangeFolder return false and leaves the loaded folder and its three files in
    // place.
    EXPECT_FALSE(window.ChangeFolder(other));
    EXPECT_EQ(window.LoadedFolder(), folder);
    EXPECT_EQ(window.FileList().Count(), 3);

    const QByteArray before = TestSupport::readFile(folder + QStringLiteral("/01.mp3"));
    // The spy is made before ChangeFolder, so the new load's signal cannot be missed.
    QSignalSpy loaded(&window, &TformMain::FolderLoaded);
    answerNextBox(QMessageBox::Discard);
    EXPECT_TRUE(window.ChangeFolder(other));
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(window.LoadedFolder(), other);
    EXPECT_EQ(window.FileList().Count(), 0);
    // Discard drops the pending corrections without writing them: the old folder's file is
    // unchanged.
    EXPECT_EQ(TestSupport::readFile(folder + QStringLiteral("/01.mp3")), before);
}

TEST_F(MainWindowTest, SettingsComeBackAfterARestart)
{
    const QString folder = songFolder(1);
    {
        TformMain window(options());
        window.show();
        window.Actions()["aLoadRecursive"]->setChecked(true);
        window.Actions()["aViewPlayer"]->setChecked(true);
        window.Actions()["aViewFolderList"]->setChecked(false);
        QSignalSpy loaded(&window, &TformMain::FolderLoaded);
        window.LoadFolder(folder);
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
        // The loaded file has pending corrections, so closing asks, and Discard lets the close go
        // through without writing.
        answerNextBox(QMessageBox::Discard);
        ASSERT_TRUE(window.close());
    }
    TformMain window(options());
    ASSERT_TRUE(loadAndWait(window));
    EXPECT_EQ(window.LoadedFolder(), folder);
    EXPECT_EQ(
        child<QTreeView>(window, "vetFolders")->currentIndex().data(QFileSystemModel::FilePathRole).toString(), folder);
    EXPECT_TRUE(window.Actions()["aLoadRecursive"]->isChecked());
    EXPECT_TRUE(window.Actions()["aViewPlayer"]->isChecked());
    EXPECT_TRUE(child<QWidget>(window, "panelPlayer")->isVisible());
    EXPECT_FALSE(child<QWidget>(window, "panelFolders")->isVisible());
    // A recursive load shows the Path column, which is column 1 of the file view.
    EXPECT_FALSE(child<QTreeView>(window, "vstFiles")->isColumnHidden(1)) << "the Path column of a recursive load";
}

// The loaded folder's row is shown even when the tree lists many folders before it, which it
// learns and sorts in the background after the row was first scrolled to.
TEST_F(MainWindowTest, TheFolderTreeShowsTheLoadedFolderAmongMany)
{
    // Three hundred folders from "a000" to "a299" sort before "zz", so the loaded folder's row
    // starts far below the first screen of the tree.
    for (int i = 0; i < 300; ++i)
        QDir().mkpath(m_music.filePath(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'))));
    const QString folder = m_music.filePath(QStringLiteral("zz/album"));
    QDir().mkpath(folder);
    TestSupport::writeFile(folder + QStringLiteral("/01.mp3"), id3v23Tag({{"TIT2", "Song"}}) + mpegFrames());
    TformMain window(options(folder));
    window.Actions()["aViewFolderList"]->setChecked(true);
    ASSERT_TRUE(loadAndWait(window));
    const auto *tree = child<QTreeView>(window, "vetFolders");
    ASSERT_EQ(tree->currentIndex().data(QFileSystemModel::FilePathRole).toString(), folder);
    auto rowShown = [&] { return tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()); };
    ASSERT_TRUE(waitFor(rowShown));
    // Once the tree has settled, the row is still in view.
    QTest::qWait(500);
    EXPECT_TRUE(rowShown());
}

TEST_F(MainWindowTest, ACancelledLoadKeepsWhatWasLoaded)
{
    // Four hundred files keep the load busy long enough for the cancel to land partway through.
    const QString folder = songFolder(400);
    TformMain window(options());
    window.show();
    QSignalSpy loaded(&window, &TformMain::FolderLoaded);
    window.LoadFolder(folder);
    // Saving is disabled while a load runs and enabled again once it ends.
    EXPECT_FALSE(window.Actions()["aSaveChanges"]->isEnabled());
    EXPECT_TRUE(child<QWidget>(window, "btnCancelLoad")->isVisible());
    child<QAbstractButton>(window, "btnCancelLoad")->click();
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    // FolderLoaded carries true after a cancel.
    EXPECT_TRUE(loaded.first().first().toBool());
    // At most 400, since the cancel may come after every file was already listed.
    EXPECT_LE(window.FileList().Count(), 400);
    EXPECT_TRUE(window.Actions()["aSaveChanges"]->isEnabled());
    EXPECT_FALSE(child<QWidget>(window, "btnCancelLoad")->isVisible());
}

TEST_F(MainWindowTest, DroppedFoldersLoadAndDroppedFilesAreAdded)
{
    const QString loose = m_music.filePath(QStringLiteral("loose.mp3"));
    TestSupport::writeFile(loose, id3v23Tag({{"TIT2", "loose"}}) + mpegFrames());
    TestSupport::writeFile(m_music.filePath(QStringLiteral("notes.txt")), "not audio");
    TformMain window(options());
    window.show();
    // Files dropped before any load: added, and the actions that need files still work.
    window.OpenDropped({QUrl::fromLocalFile(loose), QUrl::fromLocalFile(m_music.filePath(QStringLiteral("notes.txt"))),
        QUrl(QStringLiteral("https://example.invalid/x.mp3"))});
    ASSERT_EQ(window.FileList().Count(), 1);
    EXPECT_EQ(window.FileList().Item(0).TagID3v2().GetTitle(), QStringLiteral("Loose")) << "corrected as loaded";
    EXPECT_TRUE(window.Actions()["aSaveChanges"]->isEnabled());
    EXPECT_TRUE(window.Actions()["aSelectAll"]->isEnabled());

    const QString folder = songFolder(2);
    QSignalSpy loaded(&window, &TformMain::FolderLoaded);
    // The dropped file holds a pending correction, so loading the folder asks first, and Discard
    // lets the load go ahead.
    answerNextBox(QMessageBox::Discard);
    window.OpenDropped({QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(window.LoadedFolder(), folder);
    ASSERT_EQ(window.FileList().Count(), 2);
    // Saving here clears both folder files, so the drop below is the only source of pending
    // changes.
    ASSERT_TRUE(window.SaveChanges());

    // A file dropped onto a saved folder is the only one with changes; the same file twice is one.
    window.OpenDropped({QUrl::fromLocalFile(loose), QUrl::fromLocalFile(loose)});
    // The same URL twice adds one file, so the two folder files plus one make 3.
    ASSERT_EQ(window.FileList().Count(), 3);
    EXPECT_EQ(window.UnsavedFileCount(), 1);
    EXPECT_EQ(window.LoadedFolder(), folder);
    // The base path keeps the loaded folder with a trailing slash, even though the dropped file
    // lives elsewhere.
    EXPECT_EQ(window.FileList().BasePath(), folder + u'/') << "the loaded folder's paths stay as they were";
}

// A user's round: open a folder, sort by a column header, select all, run an Intelli action by its
// keys, save by its keys, and find the files changed on disk.
TEST_F(MainWindowTest, SortSelectCorrectAndSaveByKeys)
{
    const QString folder = songFolder();
    TformMain window(options());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The load's own corrections off: here the Intelli action does the work.
    for (QCheckBox *box : child<QWidget>(window, "tabAutoOptions")->findChildren<QCheckBox *>())
        box->setCheckState(Qt::Unchecked);
    QSignalSpy loaded(&window, &TformMain::FolderLoaded);
    window.LoadFolder(folder);
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(window.UnsavedFileCount(), 0);

    TFileView &view = window.FileView();
    QAbstractItemModel *model = view.model();
    ASSERT_EQ(model->rowCount(), 3);
    // Column 4 of the file view's model holds the title.
    auto title = [&](int row) { return model->index(row, 4).data().toString(); };
    EXPECT_EQ(title(0), QStringLiteral("song 0"));

    // Two clicks on "Title": descending; the selected file stays selected.
    view.setCurrentIndex(model->index(0, 0));
    // The click point is 5 px inside the Title section's left edge and 5 px down the header.
    const QPoint titleHeader(view.header()->sectionViewportPosition(4) + 5, 5);
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, titleHeader);
    // The first click sorts ascending and the second descending, giving "song 2", "song 1", "song
    // 0".
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, titleHeader);
    EXPECT_EQ(QStringList({title(0), title(1), title(2)}), QStringList({"song 2", "song 1", "song 0"}));
    ASSERT_EQ(view.SelectedFiles().size(), 1);
    EXPECT_EQ(view.SelectedFiles().first()->TagID3v2().GetTitle(), QStringLiteral("song 0"));

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedFiles().size(), 3);
    // Ctrl+Shift+C runs the Intelli action that raises first letters, as the titles checked next
    // show.
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QStringList({title(0), title(1), title(2)}), QStringList({"Song 2", "Song 1", "Song 0"}));
    EXPECT_EQ(window.UnsavedFileCount(), 3);
    EXPECT_TRUE(window.isWindowModified());

    // Ctrl+S saves every pending file and clears the window's modified mark.
    QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window.UnsavedFileCount(), 0);
    EXPECT_FALSE(window.isWindowModified());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(titleOnDisk(folder + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'))),
            QStringLiteral("Song %1").arg(i));
    EXPECT_EQ(child<QLabel>(window, "lblStatus")->text(), QStringLiteral("3 saved, 0 failed"));
}

// A save names every file it could not write, with the reason, and keeps those changes pending;
// Refresh asks before it would drop them.
TEST_F(MainWindowTest, FailedSavesAreListedAndRefreshAsksFirst)
{
    const QString folder = songFolder(2);
    TformMain window(options(folder));
    ASSERT_TRUE(loadAndWait(window));
    ASSERT_EQ(window.UnsavedFileCount(), 2);
    const QString gone = window.FileList().Item(0).DiskFilename();
    // Removing the file makes its save fail while the other file still saves.
    ASSERT_TRUE(QFile::remove(gone));

    QString report;
    answerNextBox(QMessageBox::Ok, &report);
    // SaveChanges returns false when any file fails, and the report box names the failed path.
    EXPECT_FALSE(window.SaveChanges());
    EXPECT_TRUE(report.startsWith(QStringLiteral("These files could not be saved:"))) << report.toStdString();
    EXPECT_TRUE(report.contains(gone)) << report.toStdString();
    EXPECT_EQ(child<QLabel>(window, "lblStatus")->text(), QStringLiteral("1 saved, 1 failed"));
    // The failed file's change stays pending: 2 pending minus 1 saved leaves 1.
    EXPECT_EQ(window.UnsavedFileCount(), 1);

    QString question;
    answerNextBox(QMessageBox::Cancel, &question);
    // Refresh asks the same question as closing, and Cancel stops the reload.
    window.Actions()["aRefresh"]->trigger();
    EXPECT_EQ(question, QStringLiteral("Save changes before closing?"));
    EXPECT_EQ(window.FileList().Count(), 2) << "nothing was reloaded";
    EXPECT_EQ(window.UnsavedFileCount(), 1);
}
