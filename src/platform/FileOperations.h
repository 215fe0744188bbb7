#pragma once

#include <QString>
#include <QStringList>

// Renames and moves as a Windows program expects them: a rename never replaces an existing file.
namespace FileOperations {

// Renames or moves `from` to `to`. Fails when `to` exists, unless it is `from` itself under
// another spelling (a case-only rename on a case-insensitive file system), which is done in two
// steps. A move to another file system copies the file, makes the copy durable, creates the
// target without replacing anything and only then removes the source. On failure nothing has
// changed and `error` (when given) says why in words a user understands.
bool renameWithoutReplacing(const QString &from, const QString &to, QString *error = nullptr);

// Creates `folder` with every missing parent. `created` receives the folders this call made,
// outermost first, also when it fails part way, so that a caller whose next step fails can take
// them back with removeCreatedFolders.
bool createFolderPath(const QString &folder, QStringList &created, QString *error = nullptr);

// Removes the folders of `created` (as createFolderPath listed them) that are empty, innermost
// first. A folder that holds anything stays, and so do its parents.
void removeCreatedFolders(const QStringList &created);

// A user-readable text for an errno value met while working on `path`.
QString describeError(int errorNumber, const QString &path);

} // namespace FileOperations
