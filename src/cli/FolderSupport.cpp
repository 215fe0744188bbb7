/*
 * Loads a folder into the session's tagged file list, records each file's ID3v1 state, prints what
 * changed and saves the list. A folder verb calls loadFolder, takes a snapshot before editing,
 * calls printChanges with that snapshot and ends with saveAll. The snapshot is matched to the list
 * by position, so the list must keep its order and size between snapshot and printChanges. Loading
 * and saving show progress on a ProgressBar through a callback that exists only while that step
 * runs.
 */
#include "FolderSupport.h"

#include "CliSupport.h"

#include "session/Session.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"

#include <QObject>

namespace Cli {

// The session settings and list switches are all set before LoadFromPath, the step that reads the
// folder. The returned reference is the session's own list, so it lives as long as the session.
TTaggedFileList &loadFolder(TSession &session, const FolderOptions &options)
{
    TTaggedFileList &list = session.FileList();
    session.LoadCorrectionSwitches();
    session.SetUnknownArtistPolicy(
        options.acceptArtistData ? TSession::TUnknownArtistPolicy::Accept : TSession::TUnknownArtistPolicy::Ignore);
    list.Recursive = options.recursive;
    list.LoadThreads = options.threads;
    ProgressBar progress(QStringLiteral("Loading"));
    list.OnTagLoadProgress = [&progress](int current, int max, const QString &name) { progress(current, max, name); };
    list.LoadFromPath(options.folder);
    // Cleared because the lambda holds a reference to the local progress bar, which ends when this
    // function returns.
    list.OnTagLoadProgress = nullptr;
    // JSON lines stay parseable: the note goes with the messages then.
    QTextStream &notes = options.json ? err() : out();
    // An unreadable database file does not fail the load; each one only adds a note and is left
    // unchanged.
    for (const QString &file : list.UnreadableDatabaseFiles())
        notes << "The artist database " << file << " could not be read; it was left as it is.\n";
    return list;
}

// Only the ID3v1 lines and the name are copied; ID3v2 and Vorbis changes come later from their own
// change histories.
std::vector<Snapshot> snapshot(const TTaggedFileList &list)
{
    std::vector<Snapshot> result;
    for (int i = 0; i < list.Count(); ++i) {
        Snapshot item;
        list.Item(i).TagID3v1().ToDebugLines(item.id3v1);
        item.name = list.Item(i).Filename();
        result.push_back(item);
    }
    return result;
}

// ID3v1 lines are compared as a set. A current line counts when no snapshot line equals it, so a
// line that only disappeared is not shown. Example: the snapshot has "Title: A" and the file now
// has "Title: B", so "ID3v1: Title: B" is printed.
void printChanges(const TTaggedFileList &list, const std::vector<Snapshot> &before, bool pendingOnly)
{
    QTextStream &stream = out();
    int changed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaggedFile &file = list.Item(i);
        if (pendingOnly && !file.TagOrFileChanged())
            continue;
        QStringList lines;
        QStringList id3v1;
        file.TagID3v1().ToDebugLines(id3v1);
        for (const QString &line : id3v1)
            if (!before[size_t(i)].id3v1.contains(line))
                lines << QStringLiteral("ID3v1: ") + line;
        // The history is copied from its end back to its start, so it prints in reverse of its
        // stored order.
        const QStringList id3v2(file.TagID3v2().ChangeHistory().rbegin(), file.TagID3v2().ChangeHistory().rend());
        for (const QString &line : id3v2)
            lines << QStringLiteral("ID3v2: ") + line;
        const QStringList vorbis(file.TagVorbis().ChangeHistory().rbegin(), file.TagVorbis().ChangeHistory().rend());
        for (const QString &line : vorbis)
            lines << QStringLiteral("Vorbis: ") + line;
        // Filename is the name the file will get and DiskFilename the one it has now; a difference
        // is a rename still to be done.
        if (file.Filename() != file.DiskFilename())
            lines << QStringLiteral("rename: %1 -> %2").arg(file.DiskFilename(), file.Filename());
        if (lines.isEmpty())
            continue;
        ++changed;
        // The heading uses the name from the snapshot, which is the name before any rename.
        stream << before[size_t(i)].name << '\n';
        for (const QString &line : lines)
            stream << "  " << line << '\n';
    }
    stream << changed << " of " << list.Count() << " files changed.\n";
}

int saveAll(TTaggedFileList &list, const std::function<bool()> &stop)
{
    {
        // The block ends the bar and its connection before the notices below are printed.
        ProgressBar progress(QStringLiteral("Saving"));
        // Disconnects with the bar, even when the save throws.
        const QObject connectedWhileShown;
        QObject::connect(list.Events(), &TTaggedFileListEvents::SaveProgress, &connectedWhileShown,
            [&progress](int current, int max, const QString &name) { progress(current, max, name); });
        list.SaveChanges(stop);
    }
    // Runs after the save so that folders emptied by moves are gone.
    list.RemoveEmptyFolders();
    for (int i = 0; i < list.Count(); ++i)
        for (const QString &notice : list.Item(i).SaveNotices())
            out() << list.Item(i).DiskFilename() << ": " << notice << '\n';
    FailureList failures;
    for (int i = 0; i < list.Count(); ++i)
        for (const QString &error : list.Item(i).Errors())
            failures.add(list.Item(i).DiskFilename(), error);
    if (failures.isEmpty())
        out() << "Saved.\n";
    // finish gets the file count and turns the collected failures into the return status.
    return failures.finish(list.Count());
}

} // namespace Cli
