#include "PatternOperations.h"

#include "NumberText.h"
#include "TaggedFileList.h"
#include "id3v1/TagID3v1.h"
#include "id3v2/TagID3v2.h"
#include "vorbis/TagVorbis.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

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

bool isBlank(const QString &part)
{
    return part.trimmed().isEmpty();
}

// "." and ".." would name the folder itself or climb out of it.
QString withoutDotNames(const QString &part)
{
    if (part == u"." || part == u"..")
        return QString(part.size(), u'_');
    return part;
}

qsizetype utf8Size(const QString &text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// The longest start of `text` whose UTF-8 form takes at most `maxBytes`, never splitting a
// character.
QString trimmedToBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool pair
            = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            return text.left(i);
        bytes += size;
        if (pair)
            ++i;
    }
    return text;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Where a planned file goes and what its name is built from.
struct TWantedName
{
    bool planned = false; // false: the file is skipped
    QString folder; // with its trailing "/"
    QString base;
    QString extension;

    // The full name, with " (number)" for a number above 1 and the base cut so that the name
    // fits MaxNameBytes with the number and the extension whole.
    QString Candidate(int number, bool &cut) const
    {
        const QString suffix = (number == 1 ? QString() : QStringLiteral(" (%1)").arg(number)) + extension;
        const QString name = trimmedToBytes(base, std::max<qsizetype>(0, MaxNameBytes - utf8Size(suffix)));
        cut = name.size() != base.size();
        return folder + name + suffix;
    }
};

// Whether a folder built below the target folder stays below it on disk: a part of it that
// exists as a symbolic link may lead anywhere. Folders are looked at once per plan.
class TFolderGuard
{
public:
    explicit TFolderGuard(const QString &target)
        : m_target(target)
        , m_root(QFileInfo(target).canonicalFilePath())
    { }

    // `folder` begins with the target and ends with "/".
    bool StaysBelow(const QString &folder) const
    {
        if (const auto known = m_known.constFind(folder); known != m_known.cend())
            return *known;
        bool below = true;
        for (qsizetype slash = folder.indexOf(u'/', m_target.size()); below && slash >= 0;
             slash = folder.indexOf(u'/', slash + 1)) {
            const QFileInfo info(folder.left(slash));
            if (info.isSymLink()) {
                // A dangling link too: the move could not make the folder.
                const QString resolved = info.canonicalFilePath();
                below = !resolved.isEmpty() && !m_root.isEmpty() && withSlash(resolved).startsWith(withSlash(m_root));
            } else if (!info.exists()) {
                break; // the rest does not exist yet: the move makes it
            }
        }
        m_known.insert(folder, below);
        return below;
    }

private:
    QString m_target;
    QString m_root; // the target as it is reached on disk; empty while it does not exist
    mutable QHash<QString, bool> m_known;
};

// Whether something on disk that is not `file` itself has the name `candidate`. A link counts
// whatever it points to (a rename does not replace it); the file itself under another spelling
// (a case-insensitive file system) or another hard link of it is renamed over.
bool otherFileOnDisk(const QString &candidate, const TTaggedFile &file)
{
    const QFileInfo info(candidate);
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return false;
    const auto identity = TTaggedFile::IdentityOf(candidate);
    return !identity || identity != TTaggedFile::IdentityOf(file.DiskFilename());
}

// Whether setting `values` would change a tag whose values the getters give as stored.
bool wouldChange(const TTagBase &tag, const QList<std::pair<QString, QString>> &values)
{
    for (const auto &[letter, value] : values) {
        if (letter == u"A" || letter == u"B" || letter == u"T" || letter == u"G") {
            const QString current = letter == u"A" ? tag.GetArtist()
                : letter == u"B"                   ? tag.GetAlbum()
                : letter == u"T"                   ? tag.GetTitle()
                                                   : tag.GetGenreString();
            if (current != value)
                return true;
        } else if (letter == u"K" || letter == u"Y") {
            const auto number = ParseDecimal(value);
            if (number && *number >= 0 && quint32(*number) != (letter == u"K" ? tag.GetTrackNo() : tag.GetYear()))
                return true;
        }
    }
    return false;
}

// ID3v1 cuts texts and stores genres by index: a scratch copy takes the values through its setters.
bool wouldChangeID3v1(const TTagID3v1 &tag, const QList<std::pair<QString, QString>> &values)
{
    TTagID3v1 scratch;
    scratch.Assign(tag);
    for (const auto &[letter, value] : values)
        scratch.SetValueByLetter(letter, value);
    return scratch.Changed();
}

} // namespace

bool HasFolderBoundary(const QString &pattern)
{
    return pattern.contains(u'\\') || pattern.contains(u'/');
}

QString TargetFolderProblem(const QString &targetFolder)
{
    if (!targetFolder.isEmpty() && QDir::isRelativePath(targetFolder))
        return QStringLiteral("The folder must be given from the root (it begins with \"/\").");
    return QString();
}

std::vector<TRenamePlanItem> PlanRenames(const TTaggedFileList &list, const QList<TTaggedFile *> &files,
    const QString &pattern, const QString &targetFolder, TagChoice tag)
{
    const bool moving = HasFolderBoundary(pattern);
    const bool targetUsable = TargetFolderProblem(targetFolder).isEmpty();
    const QString target = withSlash(QDir::cleanPath(targetFolder.isEmpty() ? list.BasePath() : targetFolder));
    const TFolderGuard guard(target);
    // The folder levels come from the pattern alone: a "\" in a value is cleaned like any other.
    const QStringList patternParts
        = moving ? QString(pattern).replace(u'/', u'\\').split(u'\\') : QStringList {pattern};

    std::vector<TRenamePlanItem> plan;
    std::vector<TWantedName> wanted;
    plan.reserve(size_t(files.size()));
    wanted.reserve(size_t(files.size()));
    for (TTaggedFile *file : files) {
        TRenamePlanItem &item = plan.emplace_back();
        TWantedName &name = wanted.emplace_back();
        item.file = file;
        item.oldName = file->Filename();
        const TTagBase &source = chosenTag(*file, tag);
        if (moving && !targetUsable) {
            item.outcome = TRenameOutcome::BadTarget;
            continue;
        }
        if (!source.TagExists()) {
            item.outcome = TRenameOutcome::NoTag;
            continue;
        }
        QStringList parts;
        for (const QString &part : patternParts)
            parts << file->CleanFilename(source.SolvePattern(part));
        const QString base = withoutDotNames(parts.takeLast());
        if (isBlank(base) || std::any_of(parts.begin(), parts.end(), isBlank)) {
            item.outcome = TRenameOutcome::EmptyName;
            continue;
        }
        name.folder = file->FilePath();
        if (moving) {
            name.folder = target;
            for (const QString &part : std::as_const(parts)) {
                const QString cut = trimmedToBytes(withoutDotNames(part), MaxNameBytes);
                item.trimmed = item.trimmed || cut.size() != part.size();
                name.folder += cut + u'/';
            }
            if (!guard.StaysBelow(name.folder)) {
                item.outcome = TRenameOutcome::LeavesTarget;
                continue;
            }
        }
        name.base = base;
        name.extension = file->Extension();
        name.planned = true;
    }

    // Every listed file by the name it has or is planned to get. The files of the plan give up
    // theirs: a name another file of the plan leaves is free for the next (chains and swaps).
    QHash<QString, const TTaggedFile *> names;
    QSet<QString> diskNames;
    names.reserve(list.Count());
    diskNames.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        names.insert(list.Item(i).Filename(), &list.Item(i));
        diskNames.insert(list.Item(i).DiskFilename());
    }
    for (size_t i = 0; i < plan.size(); ++i)
        if (wanted[i].planned && names.value(plan[i].oldName) == plan[i].file)
            names.remove(plan[i].oldName);
    auto taken = [&](const QString &candidate, const TTaggedFile *file) {
        if (const TTaggedFile *holder = names.value(candidate))
            return holder != file;
        // A listed file's name on disk is given up by its pending rename, which the save orders.
        return candidate != file->DiskFilename() && !diskNames.contains(candidate) && otherFileOnDisk(candidate, *file);
    };
    auto settle = [&](TRenamePlanItem &item, const QString &candidate, int number) {
        item.newName = candidate;
        item.number = number;
        item.outcome = candidate == item.oldName ? TRenameOutcome::Unchanged : TRenameOutcome::Renamed;
        names.insert(candidate, item.file);
    };
    // A file the pattern gives the name it has (or has on disk) keeps it, wherever it stands.
    for (size_t i = 0; i < plan.size(); ++i) {
        TRenamePlanItem &item = plan[i];
        if (!wanted[i].planned)
            continue;
        bool cut = false;
        const QString candidate = wanted[i].Candidate(1, cut);
        if ((candidate == item.oldName || candidate == item.file->DiskFilename()) && !taken(candidate, item.file)) {
            item.trimmed = item.trimmed || cut;
            settle(item, candidate, 1);
        }
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        TRenamePlanItem &item = plan[i];
        if (!wanted[i].planned || !item.newName.isEmpty())
            continue;
        for (int number = 1;; ++number) {
            bool cut = false;
            const QString candidate = wanted[i].Candidate(number, cut);
            if (!taken(candidate, item.file)) {
                item.trimmed = item.trimmed || cut;
                settle(item, candidate, number);
                break;
            }
        }
    }
    return plan;
}

int ApplyRenames(const std::vector<TRenamePlanItem> &plan)
{
    int renamed = 0;
    for (const TRenamePlanItem &item : plan) {
        if (item.outcome != TRenameOutcome::Renamed)
            continue;
        item.file->SetFilename(item.newName);
        ++renamed;
    }
    return renamed;
}

int RenameFromTags(TTaggedFileList &list, const QString &pattern, const QString &targetFolder, TagChoice tag)
{
    QList<TTaggedFile *> files;
    files.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        files.append(&list.Item(i));
    return ApplyRenames(PlanRenames(list, files, pattern, targetFolder, tag));
}

std::vector<TFillPlanItem> PlanFillFromNames(
    const QList<TTaggedFile *> &files, const QString &pattern, bool id3v1, bool id3v2, bool vorbis)
{
    const bool withPath = HasFolderBoundary(pattern);
    std::vector<TFillPlanItem> plan;
    plan.reserve(size_t(files.size()));
    for (TTaggedFile *file : files) {
        TFillPlanItem &item = plan.emplace_back();
        item.file = file;
        // The folder part alone would leave the last placeholder without the file's name.
        item.source = withPath ? file->FilePathRelative() + file->FilenameOnly() : file->FilenameOnly();
        item.values = TTagBase::ParseFilename(item.source, pattern);
        item.id3v1 = id3v1 && file->HasMP3Extension();
        item.id3v2 = id3v2 && file->HasMP3Extension();
        item.vorbis = vorbis && file->HasVorbisExtension();
        item.changes = (item.id3v1 && wouldChangeID3v1(file->TagID3v1(), item.values))
            || (item.id3v2 && wouldChange(file->TagID3v2(), item.values))
            || (item.vorbis && wouldChange(file->TagVorbis(), item.values));
    }
    return plan;
}

void FillTagsFromNames(const QList<TTaggedFile *> &files, const QString &pattern, bool id3v1, bool id3v2, bool vorbis)
{
    for (const TFillPlanItem &item : PlanFillFromNames(files, pattern, id3v1, id3v2, vorbis)) {
        auto fill = [&item](TTagBase &tag) {
            for (const auto &[letter, value] : item.values)
                tag.SetValueByLetter(letter, value);
        };
        if (item.id3v1)
            fill(item.file->TagID3v1());
        if (item.id3v2)
            fill(item.file->TagID3v2());
        if (item.vorbis)
            fill(item.file->TagVorbis());
    }
}

void FillTagsFromNames(TTaggedFileList &list, const QString &pattern, bool id3v1, bool id3v2, bool vorbis)
{
    QList<TTaggedFile *> files;
    files.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        files.append(&list.Item(i));
    FillTagsFromNames(files, pattern, id3v1, id3v2, vorbis);
}

} // namespace PatternOperations
