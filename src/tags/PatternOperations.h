#pragma once

#include <QList>
#include <QString>

#include <vector>

class TTaggedFile;
class TTaggedFileList;

// The two pattern operations a front end runs over the listed files. Each has a plan, which
// changes nothing and says what would happen to every file (the window's previews show it), and
// the operation itself. Both only change names and tags in memory; SaveChanges writes them.
namespace PatternOperations {

enum class TagChoice { ID3v1 = 1, ID3v2 = 2, Vorbis = 3 };

// What Tag -> Filename does to one file.
enum class TRenameOutcome {
    Renamed, // gets NewName
    Unchanged, // the pattern gives the name it has
    NoTag, // the chosen tag is not in the file
    EmptyName, // the pattern gives an empty or blank name or folder
    BadTarget, // the target folder is not absolute
    LeavesTarget, // a folder on the way is a symbolic link that leads out of the target folder
};

struct TRenamePlanItem
{
    TTaggedFile *file = nullptr;
    QString oldName; // the file's (pending) full name
    QString newName; // the full name it gets; empty when skipped
    TRenameOutcome outcome = TRenameOutcome::Unchanged;
    int number = 1; // above 1: " (number)" was added to avoid a clash
    bool trimmed = false; // a part was cut to the longest name the file system takes
};

// The longest file or folder name, in bytes of its UTF-8 form.
inline constexpr int MaxNameBytes = 255;

// Tag -> Filename for `files` (in this order): each gets the name the pattern builds from the
// chosen tag, keeping its extension, with " (2)", " (3)", ... added while another listed file (by
// the name it has or is planned to get) or a file on disk has that name; a file never clashes
// with itself, and a file the pattern gives its own name keeps it. A name that a listed file
// leaves (it is planned or pending to get another) is free: chains and swaps are planned as
// such, and the list's SaveChanges orders the renames. A pattern with a folder boundary ("\" or
// "/") moves the files below `targetFolder`, which must be absolute (empty: the list's BasePath);
// without one each file stays in its folder. Only the pattern's boundaries make folders; only
// the part built from the pattern is cleaned; a folder or name that is "." or ".." has its dots
// replaced by "_", and a move through a symbolic link that leads out of the target folder is
// skipped, so nothing leaves the target folder. Every part is cut to MaxNameBytes, keeping " (n)"
// and the extension. Files whose chosen tag is absent or whose name or a folder would be empty
// are skipped. Changes nothing.
std::vector<TRenamePlanItem> PlanRenames(const TTaggedFileList &list, const QList<TTaggedFile *> &files,
    const QString &pattern, const QString &targetFolder, TagChoice tag);
// Gives every Renamed file of the plan its new name; returns how many.
int ApplyRenames(const std::vector<TRenamePlanItem> &plan);
// Plans and applies over every listed file.
int RenameFromTags(TTaggedFileList &list, const QString &pattern, const QString &targetFolder, TagChoice tag);
// Why a target folder cannot take moved files, or empty when it can (an empty folder stands for
// BasePath).
QString TargetFolderProblem(const QString &targetFolder);

// What Filename -> Tag does to one file.
struct TFillPlanItem
{
    TTaggedFile *file = nullptr;
    QString source; // the text the values are read from
    // The pattern letters and the values read for them, in pattern order.
    QList<std::pair<QString, QString>> values;
    bool id3v1 = false, id3v2 = false, vorbis = false; // the tags that are filled
    bool changes = false; // a filled tag would get another value
};

// Filename -> Tag for `files`: reads the values the pattern covers out of each file's name (and,
// for a pattern with a folder boundary, its path below the loaded folder) into the chosen tags:
// the ID3 tags of MP3 files, the Vorbis comments of Ogg and FLAC files. The plan changes nothing.
std::vector<TFillPlanItem> PlanFillFromNames(
    const QList<TTaggedFile *> &files, const QString &pattern, bool id3v1, bool id3v2, bool vorbis);
void FillTagsFromNames(const QList<TTaggedFile *> &files, const QString &pattern, bool id3v1, bool id3v2, bool vorbis);
void FillTagsFromNames(TTaggedFileList &list, const QString &pattern, bool id3v1, bool id3v2, bool vorbis);

bool HasFolderBoundary(const QString &pattern);

} // namespace PatternOperations
