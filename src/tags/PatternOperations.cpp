#include "PatternOperations.h"

#include "TaggedFileList.h"
#include "id3v1/TagID3v1.h"
#include "id3v2/TagID3v2.h"
#include "vorbis/TagVorbis.h"

#include <QDir>
#include <QFileInfo>

namespace PatternOperations {
namespace {

const TTagBase &chosenTag(const TTaggedFile &file, TagChoice tag)
{
    switch (tag) {
    case TagChoice::ID3v1:
        return file.TagID3v1();
    case TagChoice::Vorbis:
        return file.TagVorbis();
    case TagChoice::ID3v2:
        break;
    }
    return file.TagID3v2();
}

// Whether a cleaned name or path segment can stand on its own: not empty, not only blanks and
// dots (".." would climb out of the target folder).
bool isUsableSegment(const QString &segment)
{
    for (const QChar c : segment)
        if (!c.isSpace() && c != u'.')
            return true;
    return false;
}

// Every folder of a relative path, and the name without its extension, must be usable.
bool isUsableRelativePath(const QString &relativePath, const QString &extension)
{
    QStringList segments = relativePath.split(u'/');
    if (segments.last().endsWith(extension))
        segments.last().chop(extension.size());
    return std::all_of(segments.begin(), segments.end(), isUsableSegment);
}

// Whether `path` is taken by another listed file (by its new or current name) or by a file on
// disk that is not `self`.
bool isTaken(const TTaggedFileList &list, const TTaggedFile &self, const QString &path)
{
    const TTaggedFile *listed = list.FindFilename(path);
    if (listed && listed != &self)
        return true;
    return path != self.DiskFilename() && QFileInfo::exists(path);
}

QString numbered(const QString &name, int counter)
{
    return counter == 1 ? name : name + QStringLiteral(" (%1)").arg(counter);
}

} // namespace

bool HasFolderBoundary(const QString &pattern)
{
    return pattern.contains(u'\\') || pattern.contains(u'/');
}

int RenameFromTags(TTaggedFileList &list, const QString &pattern, const QString &targetFolder, TagChoice tag)
{
    const bool moving = HasFolderBoundary(pattern);
    const QString target = targetFolder.endsWith(u'/') ? targetFolder : targetFolder + u'/';
    int renamed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TTaggedFile &file = list.Item(i);
        const QString built = chosenTag(file, tag).SolvePattern(pattern);
        const QString extension = file.Extension();
        QString candidate;
        for (int counter = 1;; ++counter) {
            const QString name = numbered(built, counter) + extension;
            if (moving) {
                // Pattern form ("\" between folders) to a native path below the chosen folder.
                QString relative = file.CleanFilepath(name);
                relative.replace(u'\\', u'/');
                if (!isUsableRelativePath(relative, extension))
                    break;
                candidate = target + relative;
            } else {
                const QString cleaned = file.CleanFilename(name);
                if (!isUsableRelativePath(cleaned, extension))
                    break;
                candidate = file.FilePath() + cleaned;
            }
            if (!isTaken(list, file, candidate))
                break;
            candidate.clear();
        }
        if (candidate.isEmpty() || candidate == file.Filename())
            continue;
        file.SetFilename(candidate);
        ++renamed;
    }
    return renamed;
}

void FillTagsFromNames(TTaggedFileList &list, const QString &pattern, bool id3v1, bool id3v2, bool vorbis)
{
    const bool withPath = HasFolderBoundary(pattern);
    for (int i = 0; i < list.Count(); ++i) {
        TTaggedFile &file = list.Item(i);
        // The folder part alone would leave the last placeholder without the file's name.
        const QString source = withPath ? file.FilePathRelative() + file.FilenameOnly() : file.FilenameOnly();
        if (file.HasMP3Extension()) {
            if (id3v1)
                file.TagID3v1().SolveFilename(source, pattern);
            if (id3v2)
                file.TagID3v2().SolveFilename(source, pattern);
        } else if (file.HasVorbisExtension() && vorbis) {
            file.TagVorbis().SolveFilename(source, pattern);
        }
    }
}

} // namespace PatternOperations
