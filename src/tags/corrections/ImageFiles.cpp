#include "ImageFiles.h"

#include <QDir>
#include <QFileInfo>

namespace Corrections {

QString FindFileIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    const QDir folder = info.dir();
    // Sorted ignoring case, then exactly, so the choice among several spellings is stable.
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    const QString folded = name.toCaseFolded();
    for (const QString &candidate : std::as_const(names)) {
        if (candidate.toCaseFolded() == folded && QFileInfo(folder.filePath(candidate)).isFile())
            return folder.filePath(candidate);
    }
    return {};
}

} // namespace Corrections
