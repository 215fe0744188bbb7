#pragma once

#include <QString>
#include <QStringList>

// The line files of the artist databases.
namespace DatabaseText {

// The lines of a text file. A byte-order mark selects UTF-16 (either byte order) or UTF-8; a file
// without one is UTF-8 when it is valid UTF-8, else in the legacy code page. Lines end with CR LF,
// LF or CR; the break after the last line does not start another line. Throws Exception when the
// file cannot be read or its text cannot be decoded as its mark says.
QStringList readLines(const QString &fileName);

// Writes the lines as UTF-16 little-endian with a byte-order mark, each ended by CR LF. The file
// is replaced atomically (a temporary file beside it, renamed over it), so a failure leaves the
// old file intact. The folder must exist. Throws Exception on failure.
void writeLines(const QString &fileName, const QStringList &lines);

// Comparison of texts ignoring letter case, in the user's locale.
int compareText(const QString &a, const QString &b);
bool sameText(const QString &a, const QString &b);

// Sorts ignoring letter case in the user's locale; equal lines keep their order.
void sortText(QStringList &lines);
// Sorts as sortText and keeps only the first of lines that differ in letter case only.
void sortTextUnique(QStringList &lines);

} // namespace DatabaseText
