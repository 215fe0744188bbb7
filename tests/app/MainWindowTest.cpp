#include "app/MainWindow.h"

#include "WidgetTestSupport.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

using namespace WidgetTestSupport;

class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest() { application(); }
};

TEST_F(MainWindowTest, EveryNamedPartIsThere)
{
    TformMain window;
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
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Files"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Genre Database"));
}

// Each key reaches one action: a key two actions share would reach neither.
TEST_F(MainWindowTest, EveryActionIsNamedAndNoTwoShareAKey)
{
    TformMain window;
    QSet<QString> keys;
    for (const TMainActions::TActionInfo &info : TMainActions::Table()) {
        const QAction *action = window.findChild<QAction *>(QString::fromLatin1(info.name));
        ASSERT_NE(action, nullptr) << info.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(info.caption));
        const QString key = action->shortcut().toString(QKeySequence::PortableText);
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(key)) << info.name << " shares " << key.toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(window.Actions()["aSelectAll"]->shortcut(), QKeySequence(QKeySequence::SelectAll));
    EXPECT_EQ(window.Actions()["aIntelliAddAlbumArt"]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    EXPECT_FALSE(window.Actions()["aTagOpCopyTagToTag"]->isVisible());
    EXPECT_FALSE(window.Actions()["aIntelliAddTrackCount"]->isEnabled());
}
