#pragma once

#include <QString>

// Cleaning of names built from tag values. The text is in pattern form ("\" separates folders).
// Characters a file name should not hold are either deleted or replaced by a look-alike:
// "<" "(", ">" ")", '"' "'", ":" "-", "*" "#", "/" "-"; "?", "|" and control characters are
// always deleted.
//
// On Linux there is no drive letter, so unlike on Windows the first two characters get no
// exemption.
namespace FilenameCleaning {

// Cleans a path; its "\" folder boundaries stay.
QString CleanFilepath(const QString &path, bool removeInvalidChars);

// Cleans one name: as CleanFilepath, and "\" is deleted or replaced by "-" too.
QString CleanFilename(const QString &fileName, bool removeInvalidChars);

} // namespace FilenameCleaning
