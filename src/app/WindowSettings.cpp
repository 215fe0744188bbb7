/*
 * Loads and saves the window's settings through the Settings helpers, in three subkeys below the
 * root key: View for the switches, MRU for the pattern lists, and Window for geometry, columns and
 * sort. Load starts from the struct's defaults and overwrites each field only where its read
 * succeeds. Save writes every field back, with byte arrays stored as Base64 text.
 */
#include "WindowSettings.h"

#include "support/Settings.h"

namespace {

constexpr quint8 View32 = 32;

// Returns an empty array when the value cannot be read; otherwise it decodes the Base64 text that
// Save writes.
QByteArray readBytes(const QString &key, const char *name)
{
    QString text;
    if (!ReadRegString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), View32, text))
        return {};
    return QByteArray::fromBase64(text.toLatin1());
}

} // namespace

// Each entry pairs the stored value name with an action's object name and the state used when
// nothing is stored; Player alone starts off.
const TWindowSettings::TViewSwitch TWindowSettings::ViewSwitches[7] = {
    {"MainToolbar", "aViewMainToolbar", true},
    {"ScriptsToolbar", "aViewScriptsToolbar", true},
    {"Player", "aViewPlayer", false},
    {"FolderList", "aViewFolderList", true},
    {"TagsPanel", "aViewTagsPanel", true},
    {"StreamInfo", "aViewStreamInfo", true},
    {"TagsSorted", "aViewTagsSorted", true},
};

// Every other key is built by appending a subkey to this one, so they all move together with it.
QString TWindowSettings::RootKey()
{
    return QString::fromUtf16(OrlentaRegistryKey);
}

QString TWindowSettings::ViewKey()
{
    return RootKey() + QStringLiteral("\\View\\");
}

QString TWindowSettings::MruKey()
{
    return RootKey() + QStringLiteral("\\MRU");
}

QString TWindowSettings::WindowKey()
{
    return RootKey() + QStringLiteral("\\Window");
}

TWindowSettings TWindowSettings::Load()
{
    TWindowSettings settings;
    const QString root = RootKey();
    ReadRegBool(HKEY_CURRENT_USER, root, QStringLiteral("ParseRecursive"), settings.parseRecursive);
    QString folder;
    // The wide-string read is tried first and the narrow one only if it fails. When neither yields
    // a value, selectedFolder stays empty, and Save then leaves the stored folder as it is.
    if (ReadRegWideString(HKEY_CURRENT_USER, root, QStringLiteral("SelectedFolder"), View32, folder)
        || ReadRegString(HKEY_CURRENT_USER, root, QStringLiteral("SelectedFolder"), View32, folder))
        settings.selectedFolder = folder;
    ReadRegInteger(HKEY_CURRENT_USER, root, QStringLiteral("PanelFolders"), settings.panelFolders);
    ReadRegInteger(HKEY_CURRENT_USER, root, QStringLiteral("PanelTags"), settings.panelTags);
    ReadRegStrings(HKEY_CURRENT_USER, MruKey(), QStringLiteral("FileToTag"), settings.mruFileToTag);
    ReadRegStrings(HKEY_CURRENT_USER, MruKey(), QStringLiteral("TagToFile"), settings.mruTagToFile);
    settings.geometry = readBytes(WindowKey(), "Geometry");
    settings.fileColumns = readBytes(WindowKey(), "FileColumns");
    ReadRegInteger(HKEY_CURRENT_USER, WindowKey(), QStringLiteral("FileSortColumn"), settings.fileSortColumn);
    ReadRegBool(HKEY_CURRENT_USER, WindowKey(), QStringLiteral("FileSortDescending"), settings.fileSortDescending);
    return settings;
}

void TWindowSettings::Save() const
{
    const QString root = RootKey();
    WriteRegBool(HKEY_CURRENT_USER, root, QStringLiteral("ParseRecursive"), parseRecursive);
    // Nothing is written when no folder is set; otherwise the narrow write is the fallback when
    // the wide one fails.
    if (selectedFolder
        && !WriteRegWideString(HKEY_CURRENT_USER, root, QStringLiteral("SelectedFolder"), *selectedFolder))
        WriteRegString(HKEY_CURRENT_USER, root, QStringLiteral("SelectedFolder"), *selectedFolder);
    WriteRegInteger(HKEY_CURRENT_USER, root, QStringLiteral("PanelFolders"), panelFolders);
    WriteRegInteger(HKEY_CURRENT_USER, root, QStringLiteral("PanelTags"), panelTags);
    WriteRegStrings(HKEY_CURRENT_USER, MruKey(), QStringLiteral("FileToTag"), mruFileToTag);
    WriteRegStrings(HKEY_CURRENT_USER, MruKey(), QStringLiteral("TagToFile"), mruTagToFile);
    WriteRegString(
        HKEY_CURRENT_USER, WindowKey(), QStringLiteral("Geometry"), QString::fromLatin1(geometry.toBase64()));
    WriteRegString(
        HKEY_CURRENT_USER, WindowKey(), QStringLiteral("FileColumns"), QString::fromLatin1(fileColumns.toBase64()));
    WriteRegInteger(HKEY_CURRENT_USER, WindowKey(), QStringLiteral("FileSortColumn"), fileSortColumn);
    WriteRegBool(HKEY_CURRENT_USER, WindowKey(), QStringLiteral("FileSortDescending"), fileSortDescending);
}

// A missing or unreadable value gives nullopt rather than false, so the caller can fall back to
// the switch's default.
std::optional<bool> TWindowSettings::ReadViewSwitch(const char *valueName)
{
    bool value = false;
    if (ReadRegBool(HKEY_CURRENT_USER, ViewKey(), QString::fromLatin1(valueName), value))
        return value;
    return std::nullopt;
}

bool TWindowSettings::WriteViewSwitch(const char *valueName, bool value)
{
    return WriteRegBool(HKEY_CURRENT_USER, ViewKey(), QString::fromLatin1(valueName), value);
}
