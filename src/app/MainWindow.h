#pragma once

#include "MainActions.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class QWidget;

// The main window: the folder tree, the file view and the tags panel on the "Files" page, the
// script page and the two database pages, the menus and toolbars over one action table, the
// status bar and the load progress.
class TformMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TformMain(QWidget *parent = nullptr);
    ~TformMain() override;

    const TMainActions &Actions() const { return m_actions; }

private:
    void buildLayout();
    QWidget *buildFilesPage();
    QWidget *buildFolderPanel();
    QWidget *buildTagsPanel();
    QWidget *buildDatabasePage(const char *pageName, const char *listName, const char *toolbarName,
        std::initializer_list<const char *> actions);
    void buildMenus();
    void buildToolbars();

    TMainActions m_actions;
    QTabWidget *m_pages = nullptr;
    QToolBar *m_mainToolbar = nullptr;
    QToolBar *m_scriptsToolbar = nullptr;
    QSplitter *m_splitterLeft = nullptr;
    QSplitter *m_splitterRight = nullptr;
    QWidget *m_folderPanel = nullptr;
    QTreeView *m_folders = nullptr;
    QTreeView *m_files = nullptr;
    QWidget *m_tagsPanel = nullptr;
    QTabWidget *m_tagPages = nullptr;
    QWidget *m_playerPanel = nullptr;
    QTreeView *m_quick = nullptr;
    QProgressBar *m_loadProgress = nullptr;
    QLabel *m_statusText = nullptr;
    QMenu *m_languages = nullptr;
};
