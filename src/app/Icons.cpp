/*
 * Maps action object names, row kinds and the program's mark to icons drawn from the compiled-in
 * SVG resources. Every public function ends in iconFile, whose function-local cache is keyed by
 * file name, so each resource is loaded once and later calls get shared copies.
 */
#include "Icons.h"

#include <QHash>

namespace {

QIcon iconFile(const QString &name)
{
    // Made on first use, after the application object that icons need; QIcon shares its data, so
    // handing out copies is cheap and every copy keeps the rendered sizes.
    static QHash<QString, QIcon> loaded;
    auto found = loaded.constFind(name);
    if (found == loaded.constEnd())
        found = loaded.insert(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
    return *found;
}

struct ActionIcon
{
    const char *action;
    const char *file;
};

const ActionIcon ActionIcons[] = {
    {"aSaveChanges", "save"},
    {"aRefresh", "refresh"},
    {"aFileOpTagToFilename", "tag-to-filename"},
    {"aFileOpFilenameToTag", "filename-to-tag"},
    {"aLookupAlbumArtwork", "lookup-artwork"},
    {"aLookupArtistWebsite", "lookup-websites"},
    {"aLookupMusicBrainz", "lookup-musicbrainz"},
    {"aScriptExecute", "run-script"},
};

} // namespace

namespace Icons {

QIcon action(const QString &actionName)
{
    // Checked before the table, so every action whose name starts with aIntelli gets the one magic
    // icon, whatever the table lists.
    if (actionName.startsWith(QLatin1String("aIntelli")))
        return iconFile(QStringLiteral("magic"));
    for (const ActionIcon &entry : ActionIcons) {
        if (actionName == QLatin1String(entry.action))
            return iconFile(QLatin1String(entry.file));
    }
    // A name that neither rule matches gets a null icon, so its menu item or tool button shows no
    // picture.
    return {};
}

QIcon row(Row kind)
{
    switch (kind) {
    case Row::Mp3:
        return iconFile(QStringLiteral("row-mp3"));
    case Row::Ogg:
        return iconFile(QStringLiteral("row-ogg"));
    case Row::Flac:
        return iconFile(QStringLiteral("row-flac"));
    case Row::Wav:
        return iconFile(QStringLiteral("row-wav"));
    // Falling out of the switch also catches any value outside the enum, which then gets the plain
    // file icon like OtherFile.
    case Row::OtherFile:
        break;
    }
    return iconFile(QStringLiteral("row-file"));
}

QIcon application()
{
    return iconFile(QStringLiteral("orlenta"));
}

} // namespace Icons
