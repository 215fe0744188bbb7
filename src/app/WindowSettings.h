#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the window keeps between runs, under the program's settings key: read once when the window
// is first shown and written when it closes, except the view switches, which are written as they
// are toggled. A value that is missing or of another kind leaves its default.
struct TWindowSettings
{
    // The View switches, by their value names, with the default of each.
    struct TViewSwitch
    {
        const char *valueName;
        const char *actionName;
        bool defaultValue;
    };
    static const TViewSwitch ViewSwitches[7];

    bool parseRecursive = false;
    std::optional<QString> selectedFolder;
    int panelFolders = 185;
    int panelTags = 224;
    QStringList mruFileToTag;
    QStringList mruTagToFile;
    // Beyond the panel widths: the window's place and size, and the file view's column widths,
    // order and sort, as Qt saves them.
    QByteArray geometry;
    QByteArray fileColumns;
    // The file view's last sort, applied after each load; -1: none.
    int fileSortColumn = -1;
    bool fileSortDescending = false;

    static TWindowSettings Load();
    void Save() const;

    // The stored value of a view switch, if one can be read.
    static std::optional<bool> ReadViewSwitch(const char *valueName);
    static bool WriteViewSwitch(const char *valueName, bool value);

    static QString RootKey();
    static QString ViewKey();
    static QString MruKey();
    static QString WindowKey();
};
