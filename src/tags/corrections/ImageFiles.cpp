#include "ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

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

// Every name in a folder, of files and everything else, in the order the folder gives them: QDir
// looks at each entry to filter it, which costs a stat per entry.
QStringList allNames(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name.toByteArray()));
    }
    ::closedir(dir);
    return names;
}

// What follows the last dot of a name, empty without one. Case folding keeps every dot where it
// is, so names equal when folded have extensions equal when folded.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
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
    // Split by hand: a QFileInfo for each of the many names that are not there costs more than
    // the rest of the lookup.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash == path.size() - 1)
        return Corrections::FindFileIgnoringCase(path);
    Listing &listing = listingOf(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (listing.empty) {
        // Nothing to go by: the disk answers, once per name.
        const auto known = m_unlistedAnswers.constFind(path);
        if (known != m_unlistedAnswers.cend())
            return *known;
        return *m_unlistedAnswers.insert(path, Corrections::FindFileIgnoringCase(path));
    }
    const QString name = path.mid(slash + 1);
    if (!listing.foldedExtensions.contains(extensionOf(name).toCaseFolded()))
        return {};
    if (!listing.byFoldedName) {
        QHash<QString, QStringList> &byFoldedName = listing.byFoldedName.emplace();
        for (const QString &entry : std::as_const(listing.names))
            byFoldedName[entry.toCaseFolded()].append(entry);
        for (QStringList &spellings : byFoldedName)
            if (spellings.size() > 1)
                sortSpellings(spellings);
    }
    const auto spelled = listing.byFoldedName->constFind(name.toCaseFolded());
    if (spelled == listing.byFoldedName->cend())
        return {};
    // A name that matches counts when it is a file, as for the uncached lookup.
    const QFileInfo info(path);
    if (spelled->contains(name) && info.isFile())
        return path;
    const QDir folder = info.dir();
    for (const QString &candidate : *spelled) {
        if (QFileInfo(folder.filePath(candidate)).isFile())
            return folder.filePath(candidate);
    }
    return {};
}

TFolderListings::Listing &TFolderListings::listingOf(const QString &folder)
{
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return *known;
    Listing listing;
    listing.names = allNames(folder);
    listing.empty = listing.names.isEmpty();
    for (const QString &name : std::as_const(listing.names))
        listing.foldedExtensions.insert(extensionOf(name).toCaseFolded());
    return *m_folders.insert(folder, std::move(listing));
}

} // namespace Corrections
