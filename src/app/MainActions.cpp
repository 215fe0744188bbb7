/*
 * Holds the table of main window actions and turns each row into a QAction owned by the given
 * parent, indexed by object name. A row gives the name, caption, optional shortcut in portable
 * text, the toggle flag, the starting state and a hint, and defaults fill in the columns a row
 * leaves out. Lookups go through byName, which throws Exception for an unknown name instead of
 * returning null. Table hands out the same rows in menu order to code that walks every action.
 */
#include "MainActions.h"

#include "platform/Exceptions.h"

#include <QAction>
#include <QKeySequence>

namespace {

using Info = TMainActions::TActionInfo;
using State = TMainActions::TActionInfo::TState;

// The desktop's own keys (Copy, Find, Open, Select all) stay with their meaning: the Intelli
// actions take Ctrl+Shift with their letter, Save takes Ctrl+S, and F2 is left to the editors.
const Info Actions[] = {
    {"aLoadRecursive", "Recursive", "", true},
    {"aLoadDBSync", "Sync to DB", "", true, State::Disabled},
    {"aSaveChanges", "Save changes", "Ctrl+S"},
    {"aRefresh", "Refresh", "F5"},
    {"aQuit", "Quit", "Ctrl+Q"},
    {"aSelectAll", "Select all", "Ctrl+A"},
    {"aSelectNext", "Select next file", "Ctrl+N"},
    {"aFilesFullExpand", "Expand (full)"},
    {"aFilesFullCollapse", "Collapse (full)"},
    {"aTagOpEditID3v1", "Edit ID3v&1 tag(s)...", "Ctrl+1"},
    {"aTagOpEditID3v2", "Edit ID3v&2 tag(s)...", "Ctrl+2"},
    {"aTagOpCopyTagToTag", "Copy Tag to Tag ...", "", false, State::Hidden},
    {"aFileOpTagToFilename", "Tag -> Filename ...", "F6"},
    {"aFileOpFilenameToTag", "Filename -> Tag ...", "Shift+F6"},
    {"aIntelliAddMissingTag", "Add &missing tag (other tag)", "Ctrl+Shift+M"},
    {"aIntelliAddTaggingTime", "Add tagging time (&now)", "Ctrl+Shift+N"},
    {"aIntelliAddTrackCount", "Add album &track count", "Ctrl+Shift+T", false, State::Disabled},
    {"aIntelliAddPublisher", "Add publisher (database)"},
    {"aIntelliAddBandLogo", "Look for artist &logo", "Ctrl+Shift+L"},
    {"aIntelliAddBandURLs", "Look for artist U&RLs", "Ctrl+Shift+R"},
    {"aIntelliAddAlbumArt", "Look for album &art", "Ctrl+Shift+A"},
    {"aIntelliCorrectFirstCharUp", "Correct 1st &char up", "Ctrl+Shift+C"},
    {"aIntelliCorrectDates", "Correct &dates", "Ctrl+Shift+D"},
    {"aIntelliCorrectGenres", "Correct &genres", "Ctrl+Shift+G"},
    {"aIntelliCorrectURLs", "Correct &URLs", "Ctrl+Shift+U"},
    {"aIntelliCorrectFilenameByTag", "Correct &filename (tag)", "Ctrl+Shift+F"},
    {"aIntelliCorrectOriginalFilename", "Correct &original filename", "Ctrl+Shift+O"},
    {"aIntelliRemoveUnwantedText", "Remove unwanted t&ext (database)", "Ctrl+Shift+E"},
    {"aQuickRemoveSelected", "Remove"},
    {"aImageAddNew", "Add new image..."},
    {"aImageChangeType", "Change image type..."},
    {"aImageRemove", "Remove image"},
    {"aLookupAlbumArtwork", "Lookup Artwork", "", false, State::Disabled},
    {"aLookupArtistWebsite", "Lookup Websites", "", false, State::Disabled},
    {"aLookupMusicBrainz", "Lookup MusicBrainz", "", false, State::Disabled},
    {"aScriptExecute", "&Run", "F9"},
    {"aScriptCompile", "&Compile", "Ctrl+F9"},
    {"aScriptSave", "Save"},
    {"aScriptNew", "New script..."},
    {"aScriptRename", "Rename script..."},
    {"aScriptDelete", "Delete script", "", false, State::Disabled},
    {"aScriptHelp", "Scripting Help"},
    {"aURLDBNew", "New..."},
    {"aURLDBEdit", "Edit...", "", false, State::Disabled},
    {"aURLDBDelete", "Delete", "", false, State::Disabled},
    {"aGenreDBNew", "New..."},
    {"aGenreDBEdit", "Edit...", "", false, State::Disabled},
    {"aGenreDBDelete", "Delete", "", false, State::Disabled},
    {"aViewFolderList", "Folder list", "F3", true},
    {"aViewTagsPanel", "Tags panel", "F4", true},
    {"aViewMainToolbar", "Main toolbar", "", true},
    {"aViewScriptsToolbar", "Scripts toolbar", "", true},
    {"aViewPlayer", "Audio player", "", true, State::Enabled, "Attention, this may slow the GUI down!"},
    {"aViewTagsSorted", "Sorted tags", "", true},
    {"aViewStreamInfo", "Stream information", "", true},
};

} // namespace

// parent only owns the actions; the hash keeps plain pointers, so each action lives as long as
// parent, not as long as this object.
TMainActions::TMainActions(QObject *parent)
{
    for (const Info &info : Actions) {
        // Captions and hints are read as UTF-8, while names and shortcuts are read as Latin-1, so
        // only captions and hints may hold non-ASCII text.
        auto *action = new QAction(QString::fromUtf8(info.caption), parent);
        action->setObjectName(QString::fromLatin1(info.name));
        // An empty string means no shortcut; testing the first character avoids building a key
        // sequence from nothing.
        if (*info.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut), QKeySequence::PortableText));
        action->setCheckable(info.checkable);
        // Disabled and Hidden both start disabled; Hidden actions are also kept out of sight in
        // every menu and toolbar.
        action->setEnabled(info.state == State::Enabled);
        action->setVisible(info.state != State::Hidden);
        // A hint shows both as the tooltip and in the status bar.
        if (*info.hint) {
            action->setToolTip(QString::fromUtf8(info.hint));
            action->setStatusTip(QString::fromUtf8(info.hint));
        }
        // A name that appears twice in the table would replace the first entry here, leaving the
        // first action unreachable by name.
        m_actions.insert(action->objectName(), action);
    }
}

QAction *TMainActions::operator[](const char *name) const
{
    // Read as Latin-1, the same way the constructor built the keys, so both spellings find the
    // same entry.
    return byName(QString::fromLatin1(name));
}

QAction *TMainActions::byName(const QString &name) const
{
    QAction *action = m_actions.value(name);
    // Throws instead of returning null, so a misspelt name fails at the lookup instead of crashing
    // later on a null pointer.
    if (!action)
        throw Exception(QStringLiteral("There is no action \"%1\".").arg(name));
    return action;
}

std::span<const TMainActions::TActionInfo> TMainActions::Table()
{
    // The span points at the static array, so it stays valid for the whole run.
    return Actions;
}
