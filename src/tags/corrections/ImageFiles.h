#pragma once

#include <QString>

namespace Corrections {

// The file at `path` as it exists on disk, matching its name ignoring letter case (Linux users
// name pictures Folder.JPG as often as folder.jpg): the exact name wins, else the first of the
// folder's names that differ only in case. Only regular files, or links to them, count. Empty
// when there is none.
QString FindFileIgnoringCase(const QString &path);

} // namespace Corrections
