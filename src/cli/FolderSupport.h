#pragma once

#include "tags/PatternOperations.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TSession;
class TTaggedFileList;

// What the verbs that work on a whole folder share: their options, loading the folder, showing
// what changed and saving it.
namespace Cli {

struct FolderOptions
{
    QString folder;
    QString pattern;
    bool recursive = false;
    bool json = false;
    bool autocorrect = false;
    bool save = false;
    bool acceptArtistData = false;
    QStringList only;
    QString target;
    PatternOperations::TagChoice tag = PatternOperations::TagChoice::ID3v2;
    bool id3v1 = false;
    bool id3v2 = false;
    bool vorbis = false;
    unsigned threads = 0; // 0: one per processor
};
// The session's file list with the databases of the data folder and the stored correction
// switches, loaded from the folder.
TTaggedFileList &loadFolder(TSession &session, const FolderOptions &options);

// What each file's tags looked like, to show what an operation changed.
struct Snapshot
{
    QStringList id3v1;
    QString name;
};
std::vector<Snapshot> snapshot(const TTaggedFileList &list);

// Prints, per changed file, the ID3v1 fields that differ, the ID3v2 and Vorbis change histories
// (oldest first) and a pending rename. With `pendingOnly`, files with nothing left to save are
// left out (their changes are on disk already).
void printChanges(const TTaggedFileList &list, const std::vector<Snapshot> &before, bool pendingOnly = false);

// Saves every change, removes the folders the moves emptied and lists the files that failed;
// `stop` is asked before each file (see TTaggedFileList::SaveChanges).
int saveAll(TTaggedFileList &list, const std::function<bool()> &stop = {});

} // namespace Cli
