#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Corrections {

// The file at `path` as it exists on disk, matching its name ignoring letter case (Linux users
// name pictures Folder.JPG as often as folder.jpg): the exact name wins, else the first of the
// folder's names that differ only in case. Only regular files, or links to them, count. Empty
// when there is none.
QString FindFileIgnoringCase(const QString &path);

// FindFileIgnoringCase for the many lookups of one correction run: each folder is listed once,
// instead of once per lookup. What it holds is what the disk looked
// like during the run, so one lives for one run only.
class TFolderListings
{
public:
    QString FindFileIgnoringCase(const QString &path);

private:
    // The names of one folder (of files and everything else).
    struct Listing
    {
        QStringList names;
        // The case-folded extensions of the names: most lookups ask for a kind of file the folder
        // does not hold, and end there.
        QSet<QString> foldedExtensions;
        // The names by their case-folded form, each in the order the uncached lookup tries them;
        // made on the first lookup that gets past the extensions.
        std::optional<QHash<QString, QStringList>> byFoldedName;
        // An empty listing (an unreadable folder, or an empty one) cannot tell that a name is absent.
        bool empty = true;
    };
    Listing &listingOf(const QString &folder);

    QHash<QString, Listing> m_folders;
    // What the disk answered for names in folders whose listing is empty.
    QHash<QString, QString> m_unlistedAnswers;
};

} // namespace Corrections
