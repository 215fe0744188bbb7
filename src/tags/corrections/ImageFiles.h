#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace Corrections {

// The file at `path` as it exists on disk, matching its name ignoring letter case (Linux users
// name pictures Folder.JPG as often as folder.jpg): the exact name wins, else the first of the
// folder's names that differ only in case. Only regular files, or links to them, count. Empty
// when there is none.
QString FindFileIgnoringCase(const QString &path);

// FindFileIgnoringCase for the many lookups of one correction run: each folder is listed once and
// each path answered once, instead of a listing per lookup. What it holds is what the disk looked
// like during the run, so one lives for one run only.
class TFolderListings
{
public:
    QString FindFileIgnoringCase(const QString &path);

private:
    // The names of one folder (of files and everything else), by their case-folded form, each
    // in the order the uncached lookup tries them.
    struct Listing
    {
        QHash<QString, QStringList> byFoldedName;
        // An empty listing (an unreadable folder, or an empty one) cannot tell that a name is absent.
        bool empty = true;
    };
    const Listing &listingOf(const QString &folder);
    QString lookUp(const QString &path);

    QHash<QString, Listing> m_folders;
    QHash<QString, QString> m_answers;
};

} // namespace Corrections
