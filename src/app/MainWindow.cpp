/*
 * Builds and runs the main window: tabbed pages with a folder tree, a file view and a tag panel,
 * the database pages, and the menus and toolbars, all fed from the shared action table. The
 * constructor makes the widgets first, then the session with its front-end hooks for messages and
 * unknown-artist questions, and only then connects actions and the file list, which need both. A
 * folder load runs LoadFolder, the list's loading, loadFinished, TLoadCorrections and finally
 * finishLoad; setLoading disables the list actions in between, and busy() guards every operation
 * that touches files. Panel rebuilds and count updates each go through a pending flag, so a burst
 * of signals makes one zero-delay call.
 */
#include "MainWindow.h"

#include "AutoOptionsPage.h"
#include "DatabaseEditing.h"
#include "DatabaseListModels.h"
#include "DatabasePage.h"
#include "FileFilterBar.h"
#include "FileView.h"
#include "FolderTidying.h"
#include "ID3v1Dialog.h"
#include "Icons.h"
#include "PatternActions.h"
#include "PlayerPanel.h"
#include "ProposalQuestion.h"
#include "QuickTagDelegate.h"
#include "QuickTagHelper.h"
#include "QuickTagMenu.h"
#include "QuickTagModel.h"

#include "platform/MessageHooks.h"
#include "session/Session.h"
#include "support/InOrderWorkers.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/TaggedFileLoad.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets the object name and returns the same pointer, so a widget can be made, named and stored in
// one expression; menus, settings and findChild look widgets up by these names.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Used as the window title and as the title of every message box this window opens.
const QString Caption = QStringLiteral("Orlenta 0.4.6 (2007-01-31)");

// What a load must not meet: these actions read or change the file list or the databases.
const char *const ListActions[] = {"aSaveChanges", "aRefresh", "aSelectAll", "aSelectNext", "aTagOpEditID3v1",
    "aTagOpEditID3v2", "aFileOpTagToFilename", "aFileOpFilenameToTag", "aIntelliAddMissingTag",
    "aIntelliAddTaggingTime", "aIntelliAddPublisher", "aIntelliAddBandLogo", "aIntelliAddBandURLs",
    "aIntelliAddAlbumArt", "aIntelliCorrectFirstCharUp", "aIntelliCorrectDates", "aIntelliCorrectGenres",
    "aIntelliCorrectURLs", "aIntelliCorrectFilenameByTag", "aIntelliCorrectOriginalFilename",
    "aIntelliRemoveUnwantedText", "aQuickRemoveSelected", "aImageAddNew", "aImageChangeType", "aImageRemove",
    "aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz", "aScriptExecute", "aURLDBNew", "aURLDBEdit",
    "aURLDBDelete", "aGenreDBNew", "aGenreDBEdit", "aGenreDBDelete"};

// The Intelli actions and the correction each runs on every selected file.
const struct
{
    const char *action;
    // A pointer to a member function with no arguments; runOnSelectedFiles calls it on each
    // selected file.
    void (TTaggedFile::*operation)();
} IntelliActions[] = {
    {"aIntelliAddMissingTag", &TTaggedFile::AutoAddMissingTag},
    {"aIntelliAddTaggingTime", &TTaggedFile::AutoAddTaggingTime},
    {"aIntelliAddPublisher", &TTaggedFile::AutoAddPublisher},
    {"aIntelliAddBandLogo", &TTaggedFile::AutoAddBandLogo},
    {"aIntelliAddBandURLs", &TTaggedFile::AutoAddBandURLs},
    {"aIntelliAddAlbumArt", &TTaggedFile::AutoAddAlbumArt},
    {"aIntelliCorrectFirstCharUp", &TTaggedFile::AutoCorrectFirstCharUp},
    {"aIntelliCorrectDates", &TTaggedFile::AutoCorrectDatesFromAlbum},
    {"aIntelliCorrectGenres", &TTaggedFile::AutoCorrectArtistGenres},
    {"aIntelliCorrectURLs", &TTaggedFile::AutoCorrectURLs},
    {"aIntelliCorrectFilenameByTag", &TTaggedFile::AutoCorrectFilenameByTag},
    {"aIntelliCorrectOriginalFilename", &TTaggedFile::AutoCorrectOriginalFilename},
    {"aIntelliRemoveUnwantedText", &TTaggedFile::AutoRemoveUnwantedText},
};

// Starting widths of the side panels until applySettings puts the stored widths in place on the
// first show.
constexpr int FolderPanelWidth = 185;
constexpr int TagsPanelWidth = 224;

} // namespace

TformMain::TformMain(const TOptions &options, QWidget *parent)
    : QMainWindow(parent)
    , m_actions(this)
    , m_startFolder(options.startFolder)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(Caption + QStringLiteral("[*]"));
    // The build steps only make widgets and place actions, so they run before the session exists
    // and must not reach FileList.
    buildLayout();
    buildMenus();
    buildToolbars();
    resize(1100, 700);

    TSession::TFrontEndHooks hooks;
    // Maps the session's message kinds onto box icons: any kind other than Error or Warning shows
    // as Information.
    hooks.messages.showMessage = [this](MessageHooks::TMessageKind kind, const QString &text) {
        showMessageBox(kind == MessageHooks::TMessageKind::Error ? QMessageBox::Critical
                : kind == MessageHooks::TMessageKind::Warning    ? QMessageBox::Warning
                                                                 : QMessageBox::Information,
            text);
    };
    hooks.messages.askQuestion = [this](const QString &text, bool defaultYes) { return askYesNo(text, defaultYes); };
    // value carries both the proposed text and the answer: it changes only when the user confirms,
    // and the return says whether they did.
    hooks.messages.inputQuery = [this](const QString &caption, const QString &prompt, QString &value) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = answer;
        return ok;
    };
    // Made before the hooks that use it; the two option callbacks read the Auto page when a
    // question comes, so the current check boxes count, not the ones at start.
    m_unknownArtistQuestions = std::make_unique<TUnknownArtistQuestions>(
        m_messages, [this](const QString &text) { return AskProposal(this, text); },
        [this] { return m_autoOptions->AutoCorrectURLs(); }, [this] { return m_autoOptions->AutoCorrectGenres(); });
    // Returns the store flag the question sets, telling the session whether to keep the answer.
    hooks.askUnknownArtist = [this](const TSession::TUnknownArtistData &data) {
        bool store = false;
        if (data.kind == TSession::TUnknownArtistData::TKind::Link)
            m_unknownArtistQuestions->AskLink(data.field, data.value, data.artist, store);
        else
            m_unknownArtistQuestions->AskGenre(data.field, data.value, data.artist, store);
        return store;
    };
    // The hooks are moved into the session, so the lambdas above, which capture this, live as long
    // as the session does.
    m_session = std::make_unique<TSession>(std::move(hooks), options.dataFolder);
    m_session->SetUnknownArtistPolicy(TSession::TUnknownArtistPolicy::Ask);
    // The data folder's text is joined directly to Scripts, so the path relies on that folder
    // ending in a separator.
    QDir().mkpath(m_session->DataFolder() + QStringLiteral("Scripts"));
    // The file view gets the session's list only here, because the view was made before the
    // session.
    m_files->SetFileList(FileList());

    // connectActions needs the panels from buildLayout, and connectFileList makes
    // m_loadCorrections, which LoadFolder and busy() use from then on.
    connectActions();
    m_patternActions = new TPatternActions(*this);
    connectFileList();
    connectDatabasePages();
    // Sets the counts label and the modified mark once, before any signal has asked for it.
    updateTitleAndCounts();
}

TformMain::~TformMain()
{
    // A load still running hands files to this window: stop it, unheard, before the views go.
    if (m_session) {
        // Disconnected first, so LoadFinished or progress signals sent while the cancel waits for
        // the reading no longer reach this window.
        FileList().Events()->disconnect(this);
        FileList().CancelLoad();
    }
    // The tag panel's rows point to the session's files, and the database pages read the
    // session's databases: the session goes before the window's widgets are hidden.
    m_quickModel->Clear();
    for (const char *list : {"lvURLs", "lvGenres"})
        if (auto *view = findChild<QTreeView *>(QString::fromLatin1(list)))
            view->setModel(nullptr);
}

TTaggedFileList &TformMain::FileList()
{
    // Valid only once the constructor has made the session.
    return m_session->FileList();
}

bool TformMain::askYesNo(const QString &text, bool defaultYes)
{
    // Plain text, so a file name containing < or & shows as written.
    QMessageBox box(QMessageBox::Question, Caption, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    // defaultYes picks the button that Enter presses.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TformMain::showMessageBox(int icon, const QString &text)
{
    // icon is a QMessageBox::Icon passed as an int; callers pass the enum values.
    QMessageBox box(QMessageBox::Icon(icon), Caption, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// --- Start and close ---------------------------------------------------------------------------

void TformMain::showEvent(QShowEvent *event)
{
    // Settings wait for the first show, so geometry and splitter sizes are applied to a window
    // with its real size; later shows do nothing.
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    applySettings();
}

void TformMain::applySettings()
{
    // m_shownOnce is already true here, so each switch that changes state writes its value
    // straight back through the toggled handler connected in connectActions.
    for (const TWindowSettings::TViewSwitch &view : TWindowSettings::ViewSwitches) {
        QAction *action = m_actions[view.actionName];
        action->setChecked(TWindowSettings::ReadViewSwitch(view.valueName).value_or(view.defaultValue));
    }
    // The session loads its correction switches first and the Auto page then copies them from the
    // list, so the page shows the stored switches.
    m_session->LoadCorrectionSwitches();
    m_autoOptions->CopyFromFileList(FileList());
    m_settings = TWindowSettings::Load();
    m_patternActions->SetHistories(m_settings.mruTagToFile, m_settings.mruFileToTag);
    m_actions["aLoadRecursive"]->setChecked(m_settings.parseRecursive);
    if (!m_settings.geometry.isEmpty())
        restoreGeometry(m_settings.geometry);
    if (!m_settings.fileColumns.isEmpty())
        m_files->header()->restoreState(m_settings.fileColumns);
    // The folder panel gets its stored width and the rest goes to the right splitter; max keeps
    // the second size at least 1, so a stored 300 in a 250-wide window gives {300, 1}.
    m_splitterLeft->setSizes({m_settings.panelFolders, std::max(1, width() - m_settings.panelFolders)});
    // The same for the tag panel, on the right: a 900-wide splitter with a stored 224 gives {676,
    // 224}.
    m_splitterRight->setSizes({std::max(1, m_splitterRight->width() - m_settings.panelTags), m_settings.panelTags});
    m_tagPages->setCurrentIndex(0);
    // A start folder from the options wins over the stored one; with neither, no folder loads.
    const QString folder = !m_startFolder.isEmpty() ? m_startFolder : m_settings.selectedFolder.value_or(QString());
    // A folder that no longer exists is skipped without a message.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        selectFolderInTree(folder);
        // Made absolute and cleaned, so the path compares equal to the tree's paths in
        // folderSelected and to m_loadedFolder.
        LoadFolder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    }
}

void TformMain::storeSettings()
{
    m_settings.parseRecursive = m_actions["aLoadRecursive"]->isChecked();
    // Without a loaded folder, the folder stored before is kept.
    if (!m_loadedFolder.isEmpty())
        m_settings.selectedFolder = m_loadedFolder;
    const QList<int> left = m_splitterLeft->sizes();
    const QList<int> right = m_splitterRight->sizes();
    // A hidden panel reports a width of zero, so its stored width is kept instead.
    if (m_folderPanel->isVisible() && !left.isEmpty())
        m_settings.panelFolders = left.first();
    if (m_tagsPanel->isVisible() && right.size() > 1)
        m_settings.panelTags = right.last();
    m_settings.geometry = saveGeometry();
    m_settings.fileColumns = m_files->header()->saveState();
    m_settings.mruTagToFile = m_patternActions->TagToFileHistory();
    m_settings.mruFileToTag = m_patternActions->FileToTagHistory();
    // The window settings are saved first; then the Auto page's switches go to the list, and from
    // there to storage.
    m_settings.Save();
    m_autoOptions->CopyToFileList(FileList());
    m_session->SaveCorrectionSwitches();
}

void TformMain::closeEvent(QCloseEvent *event)
{
    // A save in progress finishes first; the window closes on the next request.
    if (m_saving) {
        event->ignore();
        return;
    }
    // The load stops before the question, so no file joins while the user answers and the unsaved
    // count is final.
    stopLoadNow();
    if (askAboutUnsavedChanges() == TUnsavedAnswer::Cancelled) {
        event->ignore();
        return;
    }
    // Settings are stored only once the close is certain.
    storeSettings();
    event->accept();
}

void TformMain::commitTagEdit()
{
    // An editor still open in the tag panel is committed, so its text counts as a change before
    // anything is counted, saved or loaded.
    if (m_quickDelegate)
        m_quickDelegate->CommitOpenEditor();
}

TformMain::TUnsavedAnswer TformMain::askAboutUnsavedChanges()
{
    commitTagEdit();
    if (UnsavedFileCount() == 0)
        return TUnsavedAnswer::Discarded;
    QMessageBox box(QMessageBox::Question, Caption, QStringLiteral("Save changes before closing?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("boxUnsavedChanges"));
    // %n is replaced by the count and lets a translation choose the plural form.
    box.setInformativeText(tr("%n file(s) have changes that are not saved.", nullptr, UnsavedFileCount()));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // What could not be saved is still there to be lost: keep it.
        return SaveChanges() ? TUnsavedAnswer::Saved : TUnsavedAnswer::Cancelled;
    case QMessageBox::Discard:
        return TUnsavedAnswer::Discarded;
    // Cancel, Escape and closing the box all count as Cancelled.
    default:
        return TUnsavedAnswer::Cancelled;
    }
}

// --- Folders and loads -------------------------------------------------------------------------

void TformMain::folderSelected(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    const QString folder = m_folderModel->filePath(current);
    // Selecting the folder already loaded does nothing; this also absorbs the tree reporting back
    // a folder the window set itself.
    if (folder == m_loadedFolder)
        return;
    ChangeFolder(folder);
}

void TformMain::selectFolderInTree(const QString &folder)
{
    const QModelIndex index = m_folderModel->index(folder);
    if (!index.isValid())
        return;
    // Signals are blocked, so moving the current row does not reach folderSelected and start
    // another load.
    const QSignalBlocker quiet(m_folders->selectionModel());
    // Every ancestor is expanded, so the row is part of the view before it becomes current.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_folders->expand(parent);
    m_folders->setCurrentIndex(index);
    // Restarts the five-second window in which folderRowsMoved keeps the row in view.
    m_followingFolderRow.start();
    scrollToCurrentFolder();
}

void TformMain::folderRowsMoved()
{
    // The tree learns and sorts its folders in the background: each listing on the way to the
    // shown folder moves its row, which is then brought into view again, until the user scrolls
    // the tree or the listings have long settled.
    constexpr qint64 FollowMilliseconds = 5000;
    // An invalid timer means the user has taken over the tree or no folder was selected this way.
    if (m_followingFolderRow.isValid() && m_followingFolderRow.elapsed() < FollowMilliseconds)
        scrollToCurrentFolder();
}

void TformMain::scrollToCurrentFolder()
{
    // After the tree has laid out its rows, or the scroll would aim at where the row was; one
    // scroll for any number of changes meanwhile.
    if (std::exchange(m_folderScrollQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the scroll, so a change that arrives during the scroll can queue the next
        // one.
        m_folderScrollQueued = false;
        if (m_folders->currentIndex().isValid())
            m_folders->scrollTo(m_folders->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

bool TformMain::ChangeFolder(const QString &folder)
{
    // A running load, or Cancel on the unsaved question, keeps the files shown and returns false,
    // so callers do not select the new folder.
    if (busy() || askAboutUnsavedChanges() == TUnsavedAnswer::Cancelled) {
        // The tree goes back to the folder shown, or to no folder at all.
        if (m_folderModel->index(m_loadedFolder).isValid() && !m_loadedFolder.isEmpty()) {
            selectFolderInTree(m_loadedFolder);
        } else {
            const QSignalBlocker quiet(m_folders->selectionModel());
            m_folders->setCurrentIndex(QModelIndex());
        }
        return false;
    }
    // Loads only after the question was answered, so unsaved changes were saved or knowingly
    // discarded.
    LoadFolder(folder);
    return true;
}

void TformMain::LoadFolder(const QString &folder)
{
    TTaggedFileList &list = FileList();
    // Committed before the busy check, so an open edit reaches its file even when no load starts.
    commitTagEdit();
    if (busy())
        return;
    // The Auto page's switches go to the list first, so the tidying and the load run with the
    // switches the page shows.
    m_autoOptions->CopyToFileList(list);
    // Tidying runs before the listing; its questions default to No, and its failures come back as
    // lines of one warning.
    const QStringList tidyFailures = TidyFolder(
        folder, {m_autoOptions->AlbumNameFix(), m_autoOptions->FileExtLowerCase()},
        [this](const QString &text) { return askYesNo(text, false); }, m_messages);
    if (!tidyFailures.isEmpty())
        showMessageBox(QMessageBox::Warning, tidyFailures.join(u'\n'));
    list.Recursive = m_actions["aLoadRecursive"]->isChecked();
    // The window's own thread corrects, lists and draws the files as they come: the reading
    // leaves it a processor of its own.
    list.LoadThreads = std::max(1u, DefaultWorkerThreads() - 1);
    m_quickModel->Clear();
    m_loadedFolder = folder;
    // Marks this as the window's own load; loadFinished ignores every other one.
    m_windowLoad = true;
    m_statusText->setText(m_messages.MessageText(QStringLiteral("LoadingFilesWait")));
    // Actions are disabled before the load starts, so none can run while the first files arrive.
    setLoading(true);
    list.StartLoadFromPath(folder);
    // The questions about unknown artists come while files are handed over, and a Yes changes
    // what the corrections of files listed before find in the databases.
    m_loadCorrections->Start(!m_autoOptions->AutoCorrectURLs() && !m_autoOptions->AutoCorrectGenres());
}

void TformMain::loadProgress(int current, int max, const QString &fileName)
{
    // A bar and a label repaint at once when they change: ten times a second is plenty for the eye.
    constexpr qint64 ShowEveryMilliseconds = 100;
    // done is true for the last call, 250 of 250 for example; that call is always shown, so the
    // bar ends empty.
    const bool done = current >= max;
    // A call within 100 ms of the last one shown is dropped, unless it is the last.
    if (!done && m_sinceProgressShown.isValid() && m_sinceProgressShown.elapsed() < ShowEveryMilliseconds)
        return;
    m_sinceProgressShown.start();
    if (!fileName.isEmpty())
        m_statusText->setText(fileName);
    // setLoading leaves a 0..0 busy range; the first call with a real maximum turns it into a
    // measured bar.
    if (m_loadProgress->maximum() != max)
        m_loadProgress->setMaximum(max);
    m_loadProgress->setValue(done ? 0 : current);
}

void TformMain::loadFinished(bool cancelled)
{
    // Only the window's own folder loads end here; their corrections run on.
    if (!m_windowLoad)
        return;
    // Kept until finishLoad, which adds whether the corrections were stopped as well.
    m_loadCancelled = cancelled;
    // The corrections get the rest of their work; their Finished signal, not this one, ends the
    // load in finishLoad.
    m_loadCorrections->ListingDone();
}

void TformMain::finishLoad(bool correctionsStopped)
{
    TTaggedFileList &list = FileList();
    // A load counts as stopped when either the reading or the corrections were stopped.
    m_loadCancelled = m_loadCancelled || correctionsStopped;
    m_windowLoad = false;
    m_files->SetPathColumnVisible(list.Recursive);
    setLoading(false);
    // A negative column means no sort was stored; the view then keeps the order the load gave.
    if (m_settings.fileSortColumn >= 0)
        m_files->SortFilesBy(
            m_settings.fileSortColumn, m_settings.fileSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_statusText->setText(m_loadCancelled ? tr("Loading stopped: %n file(s) loaded.", nullptr, list.Count())
                                          : tr("%n file(s) loaded.", nullptr, list.Count()));
    updateTitleAndCounts();
    // Sent last, once the counts and status text are up to date.
    emit FolderLoaded(m_loadCancelled);
}

void TformMain::cancelLoad()
{
    // While the reading runs, it stops and the files listed are still corrected; after it, the
    // corrections still to run are left out.
    if (FileList().Loading())
        FileList().CancelLoad();
    else
        m_loadCorrections->Stop();
}

void TformMain::stopLoadNow()
{
    FileList().CancelLoad(); // waits for the reading threads
    // Runs after the reading threads have ended, so no file joins the correction run once it is
    // stopped.
    m_loadCorrections->StopNow();
}

bool TformMain::busy() const
{
    // Both the correction run and the list's own work count; every action that touches files
    // checks this first.
    return m_loadCorrections->Running() || m_session->FileList().Busy();
}

void TformMain::setLoading(bool loading)
{
    for (const char *name : ListActions) {
        QAction *action = m_actions[name];
        // What was off before the load stays off after it.
        if (loading) {
            // Each action's state before the load is kept, so an action that was off, such as a
            // lookup with no focused file, stays off afterwards.
            m_enabledBeforeLoad.insert(action, action->isEnabled());
            action->setEnabled(false);
        } else {
            // An action missing from the map keeps its current state.
            action->setEnabled(m_enabledBeforeLoad.value(action, action->isEnabled()));
        }
    }
    if (!loading) {
        m_enabledBeforeLoad.clear();
        fileFocusChanged(m_files->currentIndex()); // the lookups follow the focus the load left
    }
    // The pages keep their actions to their selection, which a load must not meet.
    m_urlPage->SetEditable(!loading);
    m_genrePage->SetEditable(!loading);
    m_folders->setEnabled(!loading);
    // Found by object name each time; both lists exist once buildLayout has run.
    for (QWidget *list :
        {findChild<QWidget *>(QStringLiteral("lvURLs")), findChild<QWidget *>(QStringLiteral("lvGenres"))})
        list->setEnabled(!loading);
    m_loadProgress->setVisible(loading);
    m_cancelLoad->setVisible(loading);
    if (loading) {
        // A 0..0 range shows a moving busy bar until loadProgress sets a maximum.
        m_loadProgress->setRange(0, 0);
        m_loadProgress->setValue(0);
    }
}

// --- Dropped folders and files -------------------------------------------------------------------

bool TformMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only the file view's viewport is watched; buildFilesPage installs the filter there.
    if (watched != m_files->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Refused while busy, so a drag shows the no-drop cursor during a load or a save.
        if (drag->mimeData()->hasUrls() && !busy()) {
            drag->acceptProposedAction();
            return true;
        }
        // Returning false lets the view deal with drags this filter does not take.
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        drop->acceptProposedAction();
        const QList<QUrl> urls = drop->mimeData()->urls();
        // Not inside the drop: the question about unsaved changes opens a box of its own.
        QTimer::singleShot(0, this, [this, urls] { OpenDropped(urls); });
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

void TformMain::OpenDropped(const QList<QUrl> &urls)
{
    // Checked again: the queued call may run after a load has started.
    if (busy())
        return;
    QStringList files;
    for (const QUrl &url : urls) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.exists())
            continue;
        // The first existing folder loads as the new folder and ends the handling, so files
        // dropped alongside it are left out.
        if (info.isDir()) {
            const QString folder = QDir::cleanPath(info.absoluteFilePath());
            // The tree is selected only when the change went ahead; otherwise ChangeFolder has
            // already put the tree back.
            if (ChangeFolder(folder))
                selectFolderInTree(folder);
            return;
        }
        if (info.isFile())
            files << info.absoluteFilePath();
    }
    TTaggedFileList &list = FileList();
    for (const QString &path : std::as_const(files)) {
        // Audio files only, each once however it was named.
        const auto identity = TTaggedFile::IdentityOf(path);
        bool listed = false;
        // A scan of the whole list for each dropped file, so n dropped files on a list of m take n
        // times m comparisons.
        for (int i = 0; i < list.Count() && !listed; ++i)
            listed = identity && list.Item(i).FileIdentity() == identity;
        if (listed || !IsLoadedFileType(path))
            continue;
        // Each file is read and corrected at once, then announced at its index, the last one, so
        // the views and counts follow.
        TTaggedFile &file = list.Add();
        file.LoadFromFile(path);
        file.AutoCorrect();
        list.NotifyFileChanged(list.Count() - 1);
    }
    updateTitleAndCounts();
}

// --- Saving ------------------------------------------------------------------------------------

bool TformMain::SaveChanges()
{
    TTaggedFileList &list = FileList();
    commitTagEdit();
    if (busy())
        return false;
    // m_saving stays true until the function returns, even by an exception, so closeEvent refuses
    // to close during the save.
    const QScopedValueRollback saving(m_saving, true);
    int toSave = 0;
    for (int i = 0; i < list.Count(); ++i)
        toSave += list.Item(i).TagOrFileChanged() ? 1 : 0;
    // max keeps an empty list from giving a 0..0 busy bar.
    m_loadProgress->setRange(0, std::max(1, list.Count()));
    m_loadProgress->show();
    {
        // A local object as context: the connection ends at the closing brace, when the object is
        // destroyed, so later SaveProgress signals do not reach this lambda.
        const QObject connectedWhileSaving;
        connect(list.Events(), &TTaggedFileListEvents::SaveProgress, &connectedWhileSaving,
            [this](int current, int max, const QString &fileName) {
                loadProgress(current, max, fileName);
                // Repaint only: the user cannot start anything in the middle of a save.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        list.SaveChanges();
    }
    list.RemoveEmptyFolders();
    m_loadProgress->hide();

    QStringList failures;
    QStringList notices;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaggedFile &file = list.Item(i);
        for (const QString &error : file.Errors())
            failures << file.DiskFilename() + QStringLiteral(": ") + error;
        for (const QString &notice : file.SaveNotices())
            notices << file.DiskFilename() + QStringLiteral(": ") + notice;
    }
    int failed = 0;
    for (int i = 0; i < list.Count(); ++i)
        failed += list.Item(i).TarOrFileError() ? 1 : 0;
    m_statusText->setText(QStringLiteral("%1 saved, %2 failed").arg(toSave - failed).arg(failed));
    updateTitleAndCounts();
    if (!failures.isEmpty())
        showMessageBox(
            QMessageBox::Critical, QStringLiteral("These files could not be saved:\n\n") + failures.join(u'\n'));
    if (!notices.isEmpty())
        showMessageBox(QMessageBox::Information, notices.join(u'\n'));
    // True only when no file reported an error; askAboutUnsavedChanges then treats the changes as
    // saved.
    return failed == 0;
}

int TformMain::UnsavedFileCount() const
{
    // With no model there are no files, so nothing is unsaved.
    return m_files->FileModel() ? m_files->FileModel()->ChangedFileCount() : 0;
}

// --- Selection and the Intelli actions ---------------------------------------------------------

void TformMain::runOnSelectedFiles(void (TTaggedFile::*operation)())
{
    TTaggedFileList &list = FileList();
    commitTagEdit();
    if (busy())
        return;
    const QList<TTaggedFile *> files = m_files->SelectedFiles();
    // The operation runs once per selected file, and one notice announces them all afterwards.
    for (TTaggedFile *file : files)
        (file->*operation)();
    list.NotifyFilesChanged(files);
    updateTitleAndCounts();
}

void TformMain::fileFocusChanged(const QModelIndex &current)
{
    // The lookups need a file to look up.
    const bool focused = current.isValid() && !busy();
    for (const char *lookup : {"aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz"})
        m_actions[lookup]->setEnabled(focused);
    const TCurrentTaggedFile shown = m_files->CurrentTaggedFile();
    // The player follows the focused file only while it is shown and one file is selected; the
    // previous file is closed first.
    if (m_playerPanel->isVisible() && shown.file && !shown.multiSelection) {
        m_playerPanel->Close();
        m_playerPanel->OpenFile(shown.file->DiskFilename());
    }
}

void TformMain::scheduleTagPanel()
{
    // Selection changes in one pass of the event loop rebuild the panel once, on the next pass.
    if (std::exchange(m_tagPanelPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_tagPanelPending = false;
        showTagPanel();
    });
}

void TformMain::showTagPanel()
{
    const QList<TTaggedFile *> files = m_files->SelectedFiles();
    const bool sorted = m_actions["aViewTagsSorted"]->isChecked();
    const bool streamInfo = m_actions["aViewStreamInfo"]->isChecked();
    try {
        // One file shows its own tags, several show the combined selection, and none clears the
        // panel.
        if (files.size() == 1)
            TQuickTagHelper::ShowSingleFile(*m_quickModel, *files.first(), sorted, streamInfo);
        else if (files.size() > 1)
            TQuickTagHelper::ShowSelection(*m_quickModel, FileList(), files, m_loadedFolder, sorted, streamInfo);
        else
            m_quickModel->Clear();
    } catch (const std::exception &error) {
        // The user sees an empty panel; the reason goes to the debugger output.
        qWarning().noquote() << QStringLiteral("Orlenta.ShowTagPanel: ") + QString::fromUtf8(error.what());
        m_quickModel->Clear();
    }
}

void TformMain::scheduleTagPanelRefresh()
{
    if (std::exchange(m_tagPanelRefreshPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_tagPanelRefreshPending = false;
        // A tag the file gained or lost (a correction added one) brings or takes groups: that is
        // a rebuild. Otherwise the rows follow their lists where they are.
        const TTaggedFile *shown = m_quickModel->ShownFile();
        // A single file whose tag groups no longer match is rebuilt; the multi-file view from
        // MultiSelectionTaggedFile only follows its lists.
        if (shown && shown != &MultiSelectionTaggedFile()
            && m_quickModel->Groups()
                != TQuickTagHelper::SingleFileGroups(*shown, m_actions["aViewStreamInfo"]->isChecked())) {
            showTagPanel();
            return;
        }
        TQuickTagHelper::FollowShownLists(*m_quickModel);
        m_quickModel->RefreshTexts();
    });
}

void TformMain::showQuickRows(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_quickModel->index(row, 0, parent);
        const TQuickTagRecord *record = m_quickModel->Record(index);
        // An ID3v2 image row of a file spans every column.
        if (record && record->file && record->category == qdcID3v2Images && record->sub == TQuickTagModel::ImageRow)
            m_quick->setFirstColumnSpanned(row, parent, true);
        // Children are expanded and walked as well, so rows inserted under a new group are set up
        // too.
        if (m_quickModel->rowCount(index) > 0) {
            m_quick->expand(index);
            showQuickRows(index, 0, m_quickModel->rowCount(index) - 1);
        }
    }
}

int TformMain::ApplyTagPanelEdit(
    const QModelIndex &row, int category, int sub, const QString &key, const QString &value)
{
    TTaggedFileList &list = FileList();
    const QList<TTaggedFile *> files = m_files->SelectedFiles();
    // Applies the edit to every selected file and returns how many changed; the list then
    // announces all of them, changed or not.
    const int changed = TQuickTagHelper::ApplyTagPanelEdit(*m_quickModel, files, row, category, sub, key, value);
    list.NotifyFilesChanged(files);
    m_statusText->setText(
        changed == 1 ? QStringLiteral("1 file changed") : QStringLiteral("%1 files changed").arg(changed));
    updateTitleAndCounts();
    return changed;
}

void TformMain::scheduleCountUpdate()
{
    if (m_countUpdatePending)
        return;
    // Selection and list signals come in bursts; the flag folds them into one update after the
    // current event.
    m_countUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_countUpdatePending = false;
        updateTitleAndCounts();
    });
}

void TformMain::updateTitleAndCounts()
{
    const int unsaved = UnsavedFileCount();
    setWindowModified(unsaved > 0);
    const int files = m_session->FileList().Count();
    const int selected = int(m_files->SelectedFiles().size());
    // With 12 files, 3 selected and 1 unsaved, and no translation loaded, the label reads "12
    // file(s), 3 selected, 1 unsaved".
    QString text = tr("%n file(s)", nullptr, files);
    if (selected > 0)
        text += QStringLiteral(", %1 selected").arg(selected);
    if (unsaved > 0)
        text += QStringLiteral(", %1 unsaved").arg(unsaved);
    m_counts->setText(text);
}

// --- Wiring ------------------------------------------------------------------------------------

void TformMain::connectActions()
{
    // close goes through closeEvent, so Quit asks about unsaved changes just as the window's close
    // button does.
    connect(m_actions["aQuit"], &QAction::triggered, this, &QWidget::close);
    connect(m_actions["aSaveChanges"], &QAction::triggered, this, [this] { SaveChanges(); });
    // Refresh reloads the same folder after the unsaved question; LoadFolder itself refuses while
    // busy.
    connect(m_actions["aRefresh"], &QAction::triggered, this, [this] {
        if (!m_loadedFolder.isEmpty() && askAboutUnsavedChanges() != TUnsavedAnswer::Cancelled)
            LoadFolder(m_loadedFolder);
    });
    connect(m_actions["aSelectAll"], &QAction::triggered, m_files, &TFileView::selectAll);
    connect(m_actions["aSelectNext"], &QAction::triggered, m_files, &TFileView::SelectNextFile);
    connect(m_actions["aFilesFullExpand"], &QAction::triggered, m_files, &QTreeView::expandAll);
    connect(m_actions["aFilesFullCollapse"], &QAction::triggered, m_files, &QTreeView::collapseAll);
    connect(m_actions["aTagOpEditID3v1"], &QAction::triggered, this, [this] {
        commitTagEdit();
        if (busy())
            return;
        // The ID3v1 dialog is made on first use and kept, with the window as its parent.
        if (!m_id3v1Dialog)
            m_id3v1Dialog = new TformEditID3v1(this);
        // The counts update only when the edit returns changed files.
        if (!EditID3v1OfSelection(*this, *m_id3v1Dialog, FileList(), m_files->SelectedFiles(), m_messages).isEmpty())
            updateTitleAndCounts();
    });
    connect(m_actions["aTagOpEditID3v2"], &QAction::triggered, this, [this] {
        showMessageBox(QMessageBox::Critical, m_messages.MessageText(QStringLiteral("TagID3v2NoPopupImplemented")));
    });
    // Each Intelli action runs its correction on the whole selection through runOnSelectedFiles.
    for (const auto &intelli : IntelliActions) {
        const auto operation = intelli.operation;
        connect(
            m_actions[intelli.action], &QAction::triggered, this, [this, operation] { runOnSelectedFiles(operation); });
    }
    auto toggle = [this](const char *name, QWidget *part) {
        connect(m_actions[name], &QAction::toggled, part, &QWidget::setVisible);
    };
    toggle("aViewFolderList", m_folderPanel);
    toggle("aViewTagsPanel", m_tagsPanel);
    toggle("aViewMainToolbar", m_mainToolbar);
    toggle("aViewScriptsToolbar", m_scriptsToolbar);
    toggle("aViewPlayer", m_playerPanel);
    // Each view switch starts from its default here; applySettings sets the stored values later,
    // and only from then on are changes written.
    for (const TWindowSettings::TViewSwitch &view : TWindowSettings::ViewSwitches) {
        const char *valueName = view.valueName;
        m_actions[view.actionName]->setChecked(view.defaultValue);
        connect(m_actions[view.actionName], &QAction::toggled, this, [this, valueName](bool on) {
            // Written as toggled, once the stored values are in place.
            if (m_shownOnce)
                TWindowSettings::WriteViewSwitch(valueName, on);
        });
    }
    // The player panel is hidden again after the defaults above have been applied.
    m_playerPanel->setVisible(false);
    connect(m_cancelLoad, &QPushButton::clicked, this, &TformMain::cancelLoad);
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { folderSelected(current); });
}

void TformMain::connectDatabasePages()
{
    TTaggedFileList &list = FileList();
    // The lists that buildDatabasePage made are found by their object names.
    auto *urls = findChild<QTreeView *>(QStringLiteral("lvURLs"));
    auto *genres = findChild<QTreeView *>(QStringLiteral("lvGenres"));
    // Each page shows one database of the file list through its own model and drives that
    // database's New, Edit and Delete actions.
    m_urlPage = new TDatabasePage(urls, new TArtistLinkListModel(list.AutoAddArtistURLList(), this),
        m_actions["aURLDBNew"], m_actions["aURLDBEdit"], m_actions["aURLDBDelete"], this);
    m_genrePage = new TDatabasePage(genres, new TArtistGenreListModel(list.AutoCorrectArtistGenreList(), this),
        m_actions["aGenreDBNew"], m_actions["aGenreDBEdit"], m_actions["aGenreDBDelete"], this);
    new TDatabaseEditing(*this, list, m_messages, *m_urlPage, *m_genrePage);
    // The databases change behind the pages (a load adds what the user accepted).
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        const QString page = m_pages->widget(index)->objectName();
        // A page is refreshed only when its tab becomes current, matched by the tab's object name.
        if (page == u"tabURLDatabase")
            m_urlPage->Refresh();
        else if (page == u"tabGenreDatabase")
            m_genrePage->Refresh();
    });
}

void TformMain::connectFileList()
{
    // Count updates and panel rebuilds each have their own pending flag, so one selection change
    // brings both.
    connect(m_files, &TFileView::ChangedFileCountChanged, this, &TformMain::scheduleCountUpdate);
    connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TformMain::scheduleCountUpdate);
    connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TformMain::scheduleTagPanel);
    for (const char *view : {"aViewTagsSorted", "aViewStreamInfo"})
        connect(m_actions[view], &QAction::toggled, this, &TformMain::scheduleTagPanel);
    connect(m_files->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { fileFocusChanged(current); });
    // The sort is only remembered here; storeSettings saves it with the other settings, and
    // finishLoad applies it after each load.
    connect(m_files, &TFileView::FilesSorted, this, [this](int column, Qt::SortOrder order) {
        m_settings.fileSortColumn = column;
        m_settings.fileSortDescending = order == Qt::DescendingOrder;
    });
    // The view's pop-up menu.
    auto *popup = named(new QMenu(m_files), "popupFiles");
    popup->addActions({m_actions["aSelectAll"], m_actions["aFilesFullExpand"], m_actions["aFilesFullCollapse"]});
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QWidget::customContextMenuRequested, popup,
        [this, popup](const QPoint &at) { popup->popup(m_files->viewport()->mapToGlobal(at)); });
    TTaggedFileListEvents *events = FileList().Events();
    connect(events, &TTaggedFileListEvents::LoadProgress, this, &TformMain::loadProgress);
    connect(events, &TTaggedFileListEvents::LoadFinished, this, &TformMain::loadFinished);
    // Made here, with the list existing, so it follows that list's FilesAdded events.
    m_loadCorrections = std::make_unique<TLoadCorrections>(FileList());
    connect(m_loadCorrections.get(), &TLoadCorrections::Progress, this,
        [this](int done, int total) { loadProgress(done, total, QString()); });
    // Finished ends every load in finishLoad, whether the corrections ran out or were stopped.
    connect(m_loadCorrections.get(), &TLoadCorrections::Finished, this, &TformMain::finishLoad);
    connect(events, &TTaggedFileListEvents::FilesAdded, this, &TformMain::scheduleCountUpdate);
    connect(events, &TTaggedFileListEvents::FilesChanged, this, &TformMain::scheduleCountUpdate);
    connect(events, &TTaggedFileListEvents::FilesCleared, this, &TformMain::scheduleCountUpdate);
    // The panel's rows point to the files: gone with them, at once.
    connect(events, &TTaggedFileListEvents::FilesCleared, m_quickModel, &TQuickTagModel::Clear);
    // Changed files refresh the panel in place, or rebuild it when their tag groups changed.
    connect(events, &TTaggedFileListEvents::FilesChanged, this, &TformMain::scheduleTagPanelRefresh);
}

void TformMain::buildLayout()
{
    // The tabs are Files, Scripting, URL Database and Genre Database, in that order; the Scripting
    // tab is an empty page.
    m_pages = named(new QTabWidget(this), "pcMain");
    m_pages->addTab(buildFilesPage(), QStringLiteral("Files"));
    m_pages->addTab(named(new QWidget, "tabScripting"), QStringLiteral("Scripting"));
    m_pages->addTab(
        buildDatabasePage("tabURLDatabase", "lvURLs", "toolbarURLs", {"aURLDBNew", "aURLDBEdit", "aURLDBDelete"}),
        QStringLiteral("URL Database"));
    m_pages->addTab(buildDatabasePage("tabGenreDatabase", "lvGenres", "toolbarGenres",
                        {"aGenreDBNew", "aGenreDBEdit", "aGenreDBDelete"}),
        QStringLiteral("Genre Database"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    // One bar serves the reading, the correction progress and saves.
    m_loadProgress = named(new QProgressBar(central), "pgLoadTags");
    m_loadProgress->setFixedHeight(16);
    m_loadProgress->setTextVisible(false);
    m_loadProgress->setRange(0, 0);
    m_loadProgress->setValue(0);
    m_loadProgress->hide();
    layout->addWidget(m_loadProgress);
    setCentralWidget(central);

    QStatusBar *status = named(new QStatusBar(this), "sbarMain");
    m_statusText = named(new QLabel(status), "lblStatus");
    m_statusText->setMinimumWidth(250);
    status->addWidget(m_statusText, 1);
    m_counts = named(new QLabel(status), "lblCounts");
    status->addPermanentWidget(m_counts);
    m_cancelLoad = named(new QPushButton(QStringLiteral("Cancel"), status), "btnCancelLoad");
    // Escape cancels a load through this button, and only while the button is shown.
    m_cancelLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancelLoad->hide();
    status->addPermanentWidget(m_cancelLoad);
    setStatusBar(status);
}

QWidget *TformMain::buildFilesPage()
{
    auto *page = named(new QWidget, "tabFiles");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainToolbar = named(new QToolBar(page), "toolbarMain");
    m_mainToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mainToolbar->setIconSize(QSize(24, 24));
    layout->addWidget(m_mainToolbar);

    m_splitterLeft = named(new QSplitter(Qt::Horizontal, page), "splitterLeft");
    m_splitterLeft->addWidget(buildFolderPanel());
    m_splitterRight = named(new QSplitter(Qt::Horizontal, m_splitterLeft), "splitterRight");
    auto *filesPanel = named(new QWidget(m_splitterRight), "panelFiles");
    auto *filesLayout = new QVBoxLayout(filesPanel);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->setSpacing(2);
    // Made before the session exists; the constructor hands it the list later.
    m_files = new TFileView(filesPanel);
    filesLayout->addWidget(new TFileFilterBar(*m_files, filesPanel));
    filesLayout->addWidget(m_files, 1);
    m_files->setAcceptDrops(true);
    m_files->viewport()->setAcceptDrops(true);
    // Drops are handled in eventFilter on the viewport, where drag events arrive.
    m_files->viewport()->installEventFilter(this);
    m_splitterRight->addWidget(filesPanel);
    m_splitterRight->addWidget(buildTagsPanel());
    // The file list takes any extra width when the window grows, while the side panels keep
    // theirs.
    m_splitterRight->setStretchFactor(0, 1);
    m_splitterLeft->addWidget(m_splitterRight);
    m_splitterLeft->setStretchFactor(1, 1);
    // Starting sizes only; applySettings puts the stored widths in place on the first show.
    m_splitterLeft->setSizes({FolderPanelWidth, 900});
    m_splitterRight->setSizes({700, TagsPanelWidth});
    layout->addWidget(m_splitterLeft, 1);

    m_scriptsToolbar = named(new QToolBar(page), "toolbarScripts");
    layout->addWidget(m_scriptsToolbar);
    return page;
}

QWidget *TformMain::buildFolderPanel()
{
    m_folderPanel = named(new QWidget, "panelFolders");
    auto *layout = new QVBoxLayout(m_folderPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_folders = named(new QTreeView(m_folderPanel), "vetFolders");
    m_folders->setHeaderHidden(true);
    // The file system's folders, hidden ones left out; nothing in the tree can be renamed or moved.
    m_folderModel = new QFileSystemModel(m_folders);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folderModel->setReadOnly(true);
    // Watching from the root lets the tree show any folder, not only those under home.
    m_folderModel->setRootPath(QStringLiteral("/"));
    m_folders->setModel(m_folderModel);
    // Only the name column stays; every other column the model offers is hidden.
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folders->hideColumn(column);
    m_folders->setCurrentIndex(QModelIndex());
    // Each of these signals can move the current row while the listing fills the tree in the
    // background.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, &TformMain::folderRowsMoved);
    connect(m_folderModel, &QAbstractItemModel::layoutChanged, this, &TformMain::folderRowsMoved);
    connect(m_folderModel, &QAbstractItemModel::rowsInserted, this, &TformMain::folderRowsMoved);
    // The user's own moves in the tree end the following.
    const auto stopFollowing = [this] { m_followingFolderRow.invalidate(); };
    connect(m_folders->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, stopFollowing);
    connect(m_folders, &QTreeView::expanded, this, stopFollowing);
    connect(m_folders, &QTreeView::collapsed, this, stopFollowing);
    connect(m_folders, &QAbstractItemView::pressed, this, stopFollowing);
    // The home folder is expanded first, so the tree opens there before any folder is chosen.
    m_folders->expand(m_folderModel->index(QDir::homePath()));
    layout->addWidget(m_folders, 1);
    auto *toggles = named(new QToolBar(m_folderPanel), "toolbarFolders");
    toggles->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggles->addAction(m_actions["aLoadRecursive"]);
    toggles->addAction(m_actions["aLoadDBSync"]);
    layout->addWidget(toggles);
    return m_folderPanel;
}

QWidget *TformMain::buildTagsPanel()
{
    m_tagsPanel = named(new QWidget, "panelTags");
    auto *layout = new QVBoxLayout(m_tagsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tagPages = named(new QTabWidget(m_tagsPanel), "pcTags");
    auto *tags = named(new QWidget, "tabTags");
    auto *tagsLayout = new QVBoxLayout(tags);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    m_playerPanel = new TPlayerPanel(tags);
    m_playerPanel->hide();
    tagsLayout->addWidget(m_playerPanel);
    m_quick = named(new QTreeView(tags), "vstQuick");
    m_quickModel = new TQuickTagModel(m_quick);
    m_quick->setModel(m_quickModel);
    auto *quickDelegate = new TQuickTagDelegate(*m_quickModel, *m_quick, m_quick);
    // Kept so that commitTagEdit can reach an open editor.
    m_quickDelegate = quickDelegate;
    m_quick->setItemDelegate(quickDelegate);
    m_quick->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_quick->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate starts the edits itself: on F2 or Enter, and when the current row moves.
    m_quick->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Edits go back through ApplyTagPanelEdit, so one edit reaches every selected file.
    quickDelegate->EnableEditing(
        [this](const QModelIndex &row, int category, int sub, const QString &key, const QString &value) {
            return ApplyTagPanelEdit(row, category, sub, key, value);
        });
    m_quick->header()->setStretchLastSection(true);
    m_quick->setColumnWidth(TQuickTagModel::FieldColumn, 100);
    // After a reset the whole tree is walked; after an insert only the new rows are.
    connect(m_quickModel, &QAbstractItemModel::modelReset, this,
        [this] { showQuickRows(QModelIndex(), 0, m_quickModel->rowCount() - 1); });
    connect(m_quickModel, &QAbstractItemModel::rowsInserted, this, &TformMain::showQuickRows);
    new TQuickTagMenu(*this, *m_quick, *m_quickModel, m_actions);
    tagsLayout->addWidget(m_quick, 1);
    m_tagPages->addTab(tags, QStringLiteral("Tags"));
    m_autoOptions = new TAutoOptionsPage;
    m_tagPages->addTab(m_autoOptions, QStringLiteral("Auto"));
    layout->addWidget(m_tagPages);
    return m_tagsPanel;
}

QWidget *TformMain::buildDatabasePage(
    const char *pageName, const char *listName, const char *toolbarName, std::initializer_list<const char *> actions)
{
    auto *page = named(new QWidget, pageName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = named(new QToolBar(page), toolbarName);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char *action : actions)
        toolbar->addAction(m_actions[action]);
    layout->addWidget(toolbar);
    auto *list = named(new QTreeView(page), listName);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The lists are changed only through the page's actions, never in place.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list, 1);
    return page;
}

void TformMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuMain"));
    // An empty name in the list adds a separator.
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (*name)
                menu->addAction(m_actions[name]);
            else
                menu->addSeparator();
        }
    };
    auto menu
        = [bar](const char *name, const char *title) { return named(bar->addMenu(QString::fromUtf8(title)), name); };
    add(menu("miFile", "&File"), {"aSaveChanges", "aRefresh", "", "aQuit"});
    add(menu("miTags", "&Tags"),
        {"aSelectAll", "aSelectNext", "", "aTagOpEditID3v1", "aTagOpEditID3v2", "aTagOpCopyTagToTag", "",
            "aFileOpTagToFilename", "aFileOpFilenameToTag"});
    QMenu *quick = menu("miQuick", "&Quick");
    add(quick, {"aIntelliAddMissingTag", "aIntelliAddTaggingTime", "aIntelliAddTrackCount", "aIntelliAddPublisher"});
    // Five items say more than their actions' captions about where the data comes from.
    auto addCaptioned = [quick, this](const char *action, const char *caption) {
        QAction *item = quick->addAction(QString::fromUtf8(caption));
        QAction *target = m_actions[action];
        // The object name is "mi" plus the action name without its leading letter:
        // aIntelliAddBandLogo gives miIntelliAddBandLogo.
        item->setObjectName(QStringLiteral("mi") + QString::fromLatin1(action + 1));
        item->setShortcut(target->shortcut());
        item->setShortcutContext(Qt::WidgetShortcut); // the action itself takes the key
        // The item follows its action: triggering it triggers the action, and its enabled state
        // tracks the action's, also while a load turns the action off.
        connect(item, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::enabledChanged, item, &QAction::setEnabled);
        item->setEnabled(target->isEnabled());
    };
    addCaptioned("aIntelliAddBandLogo", "Look for artist &logo (filepath)");
    addCaptioned("aIntelliAddBandURLs", "Look for artist U&RLs (url database)");
    addCaptioned("aIntelliAddAlbumArt", "Look for album &art (filepath)");
    quick->addSeparator();
    add(quick, {"aIntelliCorrectFirstCharUp"});
    addCaptioned("aIntelliCorrectDates", "Correct &dates (album && filepath)");
    addCaptioned("aIntelliCorrectGenres", "Correct &genres (genre database)");
    add(quick,
        {"aIntelliCorrectURLs", "aIntelliCorrectFilenameByTag", "aIntelliCorrectOriginalFilename", "",
            "aIntelliRemoveUnwantedText"});
    QMenu *scripting = menu("miScripting", "&Scripting");
    add(scripting, {"aScriptExecute", "aScriptCompile", "", "aScriptNew", "aScriptRename", "aScriptDelete"});
    named(scripting->addMenu(QStringLiteral("Scripts")), "miScripts");
    // The Databases menu exists but stays hidden.
    menu("miDatabases", "&Databases")->menuAction()->setVisible(false);
    add(menu("miLookup", "&Lookup"), {"aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz"});
    m_languages = menu("miLanguages", "L&anguages");
    add(menu("miView", "&View"),
        {"aViewFolderList", "aViewTagsPanel", "aViewMainToolbar", "aViewScriptsToolbar", "", "aViewPlayer",
            "aViewTagsSorted", "aViewStreamInfo"});
}

void TformMain::buildToolbars()
{
    for (const TMainActions::TActionInfo &info : TMainActions::Table()) {
        QAction *action = m_actions[info.name];
        // Icons are chosen by object name; an action without an icon gets a null one.
        action->setIcon(Icons::action(action->objectName()));
    }
    for (const char *name : {"aSaveChanges", "aTagOpCopyTagToTag", "aFileOpTagToFilename", "aFileOpFilenameToTag",
             "aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz"})
        m_mainToolbar->addAction(m_actions[name]);
    // Actions reach their keys through the window, whichever page shows.
    for (const TMainActions::TActionInfo &info : TMainActions::Table())
        addAction(m_actions[info.name]);
}
