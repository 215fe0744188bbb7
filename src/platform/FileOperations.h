#pragma once

#include <QString>

// Renames and moves as a Windows program expects them: a rename never replaces an existing file.
namespace FileOperations {

// Renames or moves `from` to `to`. Fails when `to` exists, unless it is `from` itself under
// another spelling (a case-only rename on a case-insensitive file system), which is done in two
// steps. A move to another file system copies the file, makes the copy durable, creates the
// target without replacing anything and only then removes the source. On failure nothing has
// changed and `error` (when given) says why in words a user understands.
bool renameWithoutReplacing(const QString &from, const QString &to, QString *error = nullptr);

// A user-readable text for an errno value met while working on `path`.
QString describeError(int errorNumber, const QString &path);

} // namespace FileOperations
