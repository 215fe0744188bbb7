#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Replacing a small file as a whole, so that readers and crashes see either the old content or the
// new, never a part of it.
namespace AtomicFile {

// Writes `data` to `path`: into a temporary file in the same folder, every byte checked, made
// durable, then renamed over `path`. An existing file keeps its permission bits (and, where the
// process may set them, its owner and group); a new one gets the usual 0666 less the umask. When
// `path` is a symbolic link, the file it points to is replaced and the link stays. An existing
// file that is not writable is not replaced. The folder must exist.
//
// Returns false when anything fails (a full disk, a file-size limit, no permission): the old file
// is then untouched, no temporary file is left, and `error` (when given) says why in words a user
// understands.
bool write(const QString &path, QByteArrayView data, QString *error = nullptr);

// A hidden name beside `target` (a native path) for the file that is to replace it, random each
// time, that stays within the file system's limit on name length however long the target's name.
QByteArray temporaryName(const QByteArray &target);

} // namespace AtomicFile
