#include "ImageFiles.h"

#include <QDir>
#include <QFileInfo>

namespace Corrections {

namespace {

// Sorted ignoring case, then exactly, so the choice among several spellings is stable.
void sortSpellings(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

} // namespace

QString FindFileIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    const QDir folder = info.dir();
    const QString folded = name.toCaseFolded();
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    sortSpellings(names);
    for (const QString &candidate : std::as_const(names)) {
        if (candidate.toCaseFolded() == folded && QFileInfo(folder.filePath(candidate)).isFile())
            return folder.filePath(candidate);
    }
    return {};
}

QString TFolderListings::FindFileIgnoringCase(const QString &path)
{
    const auto known = m_answers.constFind(path);
    if (known != m_answers.cend())
        return *known;
    const QString found = lookUp(path);
    m_answers.insert(path, found);
    return found;
}

const TFolderListings::Listing &TFolderListings::listingOf(const QString &folder)
{
    const auto known = m_folders.constFind(folder);
    if (known != m_folders.cend())
        return *known;
    // Every kind of entry, unsorted: that needs no look at each entry's type, which costs a
    // stat per entry. A name that matches is checked to be a file before it counts.
    Listing listing;
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    listing.empty = names.isEmpty();
    for (const QString &name : names)
        listing.byFoldedName[name.toCaseFolded()].append(name);
    for (QStringList &spellings : listing.byFoldedName)
        if (spellings.size() > 1)
            sortSpellings(spellings);
    return *m_folders.insert(folder, std::move(listing));
}

QString TFolderListings::lookUp(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return Corrections::FindFileIgnoringCase(path);
    const Listing &listing = listingOf(info.path());
    const auto spelled = listing.byFoldedName.constFind(name.toCaseFolded());
    const bool listed = spelled != listing.byFoldedName.cend();
    // The exact name is asked of the disk only when the listing holds it or cannot rule it out.
    if ((listing.empty || (listed && spelled->contains(name))) && info.isFile())
        return path;
    if (!listed)
        return {};
    const QDir folder = info.dir();
    for (const QString &candidate : *spelled) {
        if (QFileInfo(folder.filePath(candidate)).isFile())
            return folder.filePath(candidate);
    }
    return {};
}

} // namespace Corrections
