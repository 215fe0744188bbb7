#pragma once

#include <QIcon>
#include <QString>

// The program's own icon set (resources/icons, compiled in under ":/icons/"). Every icon is a
// scalable drawing, so one QIcon serves the 16-pixel menus and rows and the 24-pixel toolbars.
// Icons are made once and shared: a view may ask for them on every paint.
namespace Icons {

// The kind of file a row of the file view shows.
enum class Row { Mp3, Ogg, Flac, Wav, OtherFile };

// The icon of the action with that object name ("aSaveChanges"; every "aIntelli..." action shares
// one), or a null icon for an action that has none.
QIcon action(const QString &actionName);

QIcon row(Row kind);

// The program's own mark: window icon and desktop icon.
QIcon application();

} // namespace Icons
