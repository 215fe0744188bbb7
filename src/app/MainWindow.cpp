#include "MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

constexpr int FolderPanelWidth = 185;
constexpr int TagsPanelWidth = 224;

} // namespace

TformMain::TformMain(QWidget *parent)
    : QMainWindow(parent)
    , m_actions(this)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Orlenta"));
    buildLayout();
    buildMenus();
    buildToolbars();
    resize(1100, 700);
}

TformMain::~TformMain() = default;

void TformMain::buildLayout()
{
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
    m_loadProgress = named(new QProgressBar(central), "pgLoadTags");
    m_loadProgress->setFixedHeight(16);
    m_loadProgress->setTextVisible(false);
    m_loadProgress->setRange(0, 0);
    m_loadProgress->setValue(0);
    m_loadProgress->hide();
    layout->addWidget(m_loadProgress);
    setCentralWidget(central);

    QStatusBar *status = named(new QStatusBar(this), "sbarMain");
    m_statusText = new QLabel(status);
    m_statusText->setMinimumWidth(250);
    status->addWidget(m_statusText, 1);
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
    m_files = named(new QTreeView(m_splitterRight), "vstFiles");
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setUniformRowHeights(true);
    m_splitterRight->addWidget(m_files);
    m_splitterRight->addWidget(buildTagsPanel());
    m_splitterRight->setStretchFactor(0, 1);
    m_splitterLeft->addWidget(m_splitterRight);
    m_splitterLeft->setStretchFactor(1, 1);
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
    m_playerPanel = named(new QWidget(tags), "panelPlayer");
    m_playerPanel->hide();
    tagsLayout->addWidget(m_playerPanel);
    m_quick = named(new QTreeView(tags), "vstQuick");
    tagsLayout->addWidget(m_quick, 1);
    m_tagPages->addTab(tags, QStringLiteral("Tags"));
    m_tagPages->addTab(named(new QWidget, "tabAutoOptions"), QStringLiteral("Auto"));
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
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(list, 1);
    return page;
}

void TformMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuMain"));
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
        item->setObjectName(QStringLiteral("mi") + QString::fromLatin1(action + 1));
        item->setShortcut(target->shortcut());
        item->setShortcutContext(Qt::WidgetShortcut); // the action itself takes the key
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
    menu("miDatabases", "&Databases")->menuAction()->setVisible(false);
    add(menu("miLookup", "&Lookup"), {"aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz"});
    m_languages = menu("miLanguages", "L&anguages");
    add(menu("miView", "&View"),
        {"aViewFolderList", "aViewTagsPanel", "aViewMainToolbar", "aViewScriptsToolbar", "", "aViewPlayer",
            "aViewTagsSorted", "aViewStreamInfo"});
}

void TformMain::buildToolbars()
{
    for (const char *name : {"aSaveChanges", "aTagOpCopyTagToTag", "aFileOpTagToFilename", "aFileOpFilenameToTag",
             "aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz"})
        m_mainToolbar->addAction(m_actions[name]);
    // Actions reach their keys through the window, whichever page shows.
    for (const TMainActions::TActionInfo &info : TMainActions::Table())
        addAction(m_actions[info.name]);
}
