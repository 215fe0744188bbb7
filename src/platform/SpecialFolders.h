#pragma once

#include <QString>

// The Linux folders that stand in for the Windows shell's special folders (CSIDL numbers), taken
// from QStandardPaths and the XDG base and user folders. Paths have no final "/"; a folder Linux
// has no counterpart for is the empty text.
namespace SpecialFolders {

QString path(int csidl);

// Windows has a Windows folder and a system folder; Linux has neither: both are empty.
QString windowsDirectory();
QString systemDirectory();

// The first entry of the PATH variable, without a final "/".
QString firstPathEntry();

// The machine's temporary folder, not the user's.
QString systemTempFolder();

} // namespace SpecialFolders
