#pragma once

#include "LoadCorrections.h"
#include "MainActions.h"
#include "MessageTable.h"
#include "UnknownArtistQuestions.h"
#include "WindowSettings.h"
#include "tags/TaggedFileList.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFileSystemModel;
class QLabel;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class QUrl;
class QWidget;
class TAutoOptionsPage;
class TFileView;
class TformEditID3v1;
class TDatabasePage;
class TPatternActions;
class TPlayerPanel;
class TQuickTagDelegate;
class TQuickTagModel;
class TSession;
class TTaggedFile;

// The main window: the folder tree, the file view and the tags panel on the "Files" page, the
// script page and the two database pages, the menus and toolbars over one action table, the
// status bar and the load progress. Loads run in the background; changes are never discarded
// without the user's word.
class TformMain : public QMainWindow
{
    Q_OBJECT

public:
    struct TOptions
    {
        QString dataFolder; // empty: the user's data folder
        QString startFolder; // loaded at start instead of the stored one, when not empty
    };

    explicit TformMain(const TOptions &options = {}, QWidget *parent = nullptr);
    ~TformMain() override;

    const TMainActions &Actions() const { return m_actions; }
    TTaggedFileList &FileList();
    // The folder the file view shows, empty before the first load.
    const QString &LoadedFolder() const { return m_loadedFolder; }
    // A load, its corrections or a save runs: nothing may change the list or its tags' entries.
    bool Busy() const { return busy(); }

    // Loads `folder` as a change of the folder tree's selection would: after asking about unsaved
    // changes. False when the user kept the loaded folder.
    bool ChangeFolder(const QString &folder);
    // Starts loading `folder`; the rows appear as the files are read.
    void LoadFolder(const QString &folder);
    // Saves every changed file and reports the failures; true when every file was saved.
    bool SaveChanges();
    // How many files have changes that are not saved.
    int UnsavedFileCount() const;
    TFileView &FileView() const { return *m_files; }
    // What a drop onto the file view does: one folder is loaded as if chosen in the tree; files
    // are added to the list, with their corrections. Anything else is left alone.
    void OpenDropped(const QList<QUrl> &urls);

    // The rows of the tag panel (`vstQuick`): the file the view's selection stands for, or the
    // summary of the selected files.
    TQuickTagModel &QuickTagModel() const { return *m_quickModel; }
    // The window's messages, translated.
    const TMessageTable &Messages() const { return m_messages; }
    // Applies an edit of the tag panel to the selected files (TQuickTagHelper::ApplyTagPanelEdit),
    // shows the result in the file view and the number of changed files in the status bar;
    // returns that number.
    int ApplyTagPanelEdit(const QModelIndex &row, int category, int sub, const QString &key, const QString &value);

signals:
    // A load ended and its corrections ran.
    void FolderLoaded(bool cancelled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class TUnsavedAnswer { Saved, Discarded, Cancelled };

    void buildLayout();
    QWidget *buildFilesPage();
    QWidget *buildFolderPanel();
    QWidget *buildTagsPanel();
    QWidget *buildDatabasePage(const char *pageName, const char *listName, const char *toolbarName,
        std::initializer_list<const char *> actions);
    bool askYesNo(const QString &text, bool defaultYes);
    void buildMenus();
    void buildToolbars();
    void connectActions();
    void connectFileList();
    void connectDatabasePages();
    void applySettings();
    void storeSettings();

    void folderSelected(const QModelIndex &current);
    void selectFolderInTree(const QString &folder);
    void folderRowsMoved();
    void scrollToCurrentFolder();
    TUnsavedAnswer askAboutUnsavedChanges();
    void loadProgress(int current, int max, const QString &fileName);
    void loadFinished(bool cancelled);
    void finishLoad(bool correctionsStopped);
    bool busy() const;
    void cancelLoad();
    // Stops the reading and the corrections at once, keeping what was done.
    void stopLoadNow();
    void setLoading(bool loading);
    void runOnSelectedFiles(void (TTaggedFile::*operation)());
    void fileFocusChanged(const QModelIndex &current);
    // The tag panel is rebuilt once the selection has settled, and refreshed once after changes.
    void scheduleTagPanel();
    void showTagPanel();
    void scheduleTagPanelRefresh();
    // Expands rows added to the tag panel and lets image rows span the columns.
    void showQuickRows(const QModelIndex &parent, int first, int last);
    void updateTitleAndCounts();
    void scheduleCountUpdate();
    void showMessageBox(int icon, const QString &text);
    // Commits a value being typed in the tag panel before anything reads, saves or drops the tags.
    void commitTagEdit();

    TMainActions m_actions;
    std::unique_ptr<TSession> m_session;
    TMessageTable m_messages;
    std::unique_ptr<TUnknownArtistQuestions> m_unknownArtistQuestions;
    TWindowSettings m_settings;
    QString m_startFolder;
    QString m_loadedFolder;
    bool m_shownOnce = false;
    bool m_countUpdatePending = false;
    QElapsedTimer m_sinceProgressShown;
    // Runs from a folder's selection in the tree while its row is kept in view.
    QElapsedTimer m_followingFolderRow;
    bool m_folderScrollQueued = false;
    // The corrections of a load, run in steps beside the reading so that the window stays responsive.
    // Goes before the session, whose list its run refers to.
    std::unique_ptr<TLoadCorrections> m_loadCorrections;
    // Set while a load the window started runs: only then is the list's LoadFinished its cue.
    bool m_windowLoad = false;
    bool m_saving = false;
    QHash<QAction *, bool> m_enabledBeforeLoad;
    bool m_loadCancelled = false;

    QTabWidget *m_pages = nullptr;
    QToolBar *m_mainToolbar = nullptr;
    QToolBar *m_scriptsToolbar = nullptr;
    QSplitter *m_splitterLeft = nullptr;
    QSplitter *m_splitterRight = nullptr;
    QWidget *m_folderPanel = nullptr;
    QTreeView *m_folders = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    TFileView *m_files = nullptr;
    QWidget *m_tagsPanel = nullptr;
    QTabWidget *m_tagPages = nullptr;
    TPlayerPanel *m_playerPanel = nullptr;
    TAutoOptionsPage *m_autoOptions = nullptr;
    TDatabasePage *m_urlPage = nullptr;
    TDatabasePage *m_genrePage = nullptr;
    TformEditID3v1 *m_id3v1Dialog = nullptr;
    TPatternActions *m_patternActions = nullptr;
    QTreeView *m_quick = nullptr;
    TQuickTagModel *m_quickModel = nullptr;
    TQuickTagDelegate *m_quickDelegate = nullptr;
    bool m_tagPanelPending = false;
    bool m_tagPanelRefreshPending = false;
    QProgressBar *m_loadProgress = nullptr;
    QPushButton *m_cancelLoad = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_counts = nullptr;
    QMenu *m_languages = nullptr;
};
