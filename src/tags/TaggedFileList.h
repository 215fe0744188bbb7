#pragma once

#include "DisplayTables.h"
#include "FilenameIndex.h"
#include "TagTypes.h"
#include "TaggedFile.h"
#include "platform/Registry.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TArtistGenreDatabase;
class TArtistLinkDatabase;
class TTaggedFileListEvents;
class TTaggedFileLoad;
struct TLoadRequest;
enum class TLoadEnd;
class ID3v2UserFrameList;
class TID3v2Picture;
namespace Corrections {
class TFolderListings;
}

using TOnTagLoadProgress = std::function<void(int current, int max, const QString &fileName)>;
using TOnTaggedFileSelect = std::function<void(int index, bool &selected)>;

// The audio files of the folder the user looks at: finds and loads them, saves their changes,
// runs the automatic corrections with their settings and databases, sorts them and answers the
// questions about what several files have in common.
//
// Loads run while the caller waits (LoadFromPath) or on a thread of their own (StartLoadFromPath).
// While the list is Busy(), everything that changes which files are listed, their order or the
// files on disk throws an Exception naming the operation: the loads, Add, Clear, AutoCorrect,
// SaveChanges, RemoveEmptyFolders and the sorts. The files listed so far may be read and edited
// meanwhile.
class TTaggedFileList
{
public:
    // `infoPath` is the folder of the artist databases (the program's folder when empty); a
    // missing database file is seeded with examples and saved.
    explicit TTaggedFileList(const QString &infoPath = QString());
    // A list of its own (one a script makes): its artist databases start empty, live in memory
    // only and are never seeded, read or saved; TagCompleteInfoPath is empty.
    struct TWithoutDatabases
    {
    };
    explicit TTaggedFileList(TWithoutDatabases);
    // Cancels a background load and waits for its threads.
    ~TTaggedFileList();
    TTaggedFileList(const TTaggedFileList &) = delete;
    TTaggedFileList &operator=(const TTaggedFileList &) = delete;

    int Count() const { return int(m_files.size()); }
    TTaggedFile &Item(int index) { return *m_files.at(size_t(index)); }
    const TTaggedFile &Item(int index) const { return *m_files.at(size_t(index)); }
    int IndexOf(const TTaggedFile *file) const;
    TTaggedFile &Add();
    void Clear();
    // Removes file `index` from the list (nothing happens on disk); throws for a bad index.
    void Delete(int index);
    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

    TTaggedFile *FindFilename(const QString &fileName) const;
    TTaggedFile *FindFilenameOnly(const QString &fileName) const;
    TTaggedFile *FindTagID3v1(const TTagID3v1 *tag) const;
    TTaggedFile *FindTagID3v2(const TTagID3v2 *tag) const;

    // Loads the four file types of a folder, in the order mp3, ogg, flac, wav. A file is one entry
    // however many names lead to it (same device and inode): the first name found is kept, and a
    // file found under a symbolic link is listed under the name the link leads to, resolved from
    // the link's folder as reached (see ReachedThroughLink). What the load had to leave out
    // (folders it cannot read, names that are not UTF-8, files that cannot be opened, links to
    // such names) is shown through the message hook and kept in LoadProblems; such files are not
    // listed, so nothing corrects or saves them.
    void LoadFromPath(const QString &path);
    void LoadFromFilemask(const QString &mask);
    void AddFromFilemask(const QString &mask);
    // "path: reason" for every folder or file the loads since the last Clear had to leave out.
    const QStringList &LoadProblems() const { return m_loadProblems; }

    // The same loads on a thread of their own: they return at once, and the files join the list
    // through this thread's event loop, one by one in the order the waiting load gives, with the
    // same progress calls, questions and problems. Events() tells of each; LoadFinished ends it.
    void StartLoadFromPath(const QString &path);
    void StartLoadFromFilemask(const QString &mask);
    // Stops a background load and waits for its threads to drop the files in hand: the files
    // listed so far stay, nothing more joins, and LoadFinished(true) is emitted (the problems met
    // are kept in LoadProblems but not shown). Nothing happens when no background load runs.
    //
    // A background load that fails (its thread, or a handler or slot of its that throws) ends
    // like a finished one, keeping what joined: the message hook shows why and the problems met,
    // and LoadFailed precedes LoadFinished(false). A waiting load that fails throws instead, after
    // both signals, and shows nothing: the problems met are in LoadProblems.
    void CancelLoad();
    // From the start of a load until its LoadFinished.
    bool Loading() const { return m_loadingHere || m_load; }
    // The list refuses changes (see above) while it loads, while it saves (a slot of the save's
    // signals runs inside SaveChanges) and while it hands a loaded file to the handlers and slots
    // of a load (progress, FilesAdded, the questions about artist data), even when one of them
    // has cancelled the load: the list still holds that file in hand. Such a handler that wants
    // to open another folder posts the call to the event loop.
    bool Busy() const { return Loading() || m_handingOver > 0 || m_saving; }

    // Signals for views of this list.
    TTaggedFileListEvents *Events() const { return m_events.get(); }
    // For code that edits a listed file directly: tells the views that file `index` changed.
    void NotifyFileChanged(int index);
    // The same for several files at once, in merged runs of indexes; files not listed are skipped.
    void NotifyFilesChanged(const QList<TTaggedFile *> &files) const;
    // The list index of each of `files`, -1 for one not listed; one pass over the list.
    std::vector<int> IndexesOf(const QList<TTaggedFile *> &files) const;

    // What the corrections of one run learn of the disk (folder listings), shared by all files.
    // AutoCorrect holds one for its run, and a file's AutoCorrect one for that file when no run is
    // open. A caller that runs the files' corrections in steps of its own holds one from its first
    // step to its AutoCorrectAcrossFiles, and no longer: files and folders may change on disk
    // between runs. A run begun while another is open shares it and ends nothing. It must not
    // outlive the list.
    class CorrectionRun
    {
    public:
        CorrectionRun(CorrectionRun &&other) noexcept;
        CorrectionRun &operator=(CorrectionRun &&) = delete;
        ~CorrectionRun();

    private:
        friend class TTaggedFileList;
        CorrectionRun(TTaggedFileList *list, std::unique_ptr<Corrections::TFolderListings> listings);

        TTaggedFileList *m_list;
        std::unique_ptr<Corrections::TFolderListings> m_listings;
    };
    [[nodiscard]] CorrectionRun BeginCorrectionRun();
    // The listings of the run under way; null outside a run, where each lookup asks the disk.
    Corrections::TFolderListings *RunFolderListings() const { return m_runListings; }

    // Every file's corrections, then AutoCorrectAcrossFiles, in one run.
    void AutoCorrect();
    // The corrections that look at all files at once (the track counts of albums), for a caller
    // that ran the files' own corrections in steps of its own.
    void AutoCorrectAcrossFiles();
    // Saves every file in list order, except that a file renamed to a name another listed file
    // still has on disk waits until that one has moved (a chain of renames); in a ring of such
    // renames (a swap) one file first steps aside to a temporary name. No rename replaces a file.
    // Each file's progress and outcome are signalled (Events()) with its index.
    // `stop`, when given, is asked before each file: once it says yes, the files not yet saved
    // keep their changes in memory (every file is written whole or not at all).
    void SaveChanges(const std::function<bool()> &stop = {});
    // Removes the folders below BasePath that the moves of the last SaveChanges left empty, and
    // then their parents while they are empty. Folders that were empty before are left alone.
    void RemoveEmptyFolders();

    // Neither writes over a database file that could not be loaded (see UnreadableDatabaseFiles),
    // nor anything for a list without databases.
    // True when the file was written; a failure to write has been told through the message hook.
    bool SaveArtistURLList();
    bool SaveArtistGenreList();
    // The database files that exist but could not be read or decoded. The list works with an
    // empty database instead, has told the user through the message hook, and leaves these files
    // as they are while it lives: they are the user's to mend.
    QStringList UnreadableDatabaseFiles() const;

    // The stored correction switches (Corrections::StoredCorrectionSwitches), as 32-bit numbers
    // under `path`. Loading keeps a setting whose value is missing or not a number; false when the
    // key cannot be opened.
    bool LoadAutoCorrectSettingsFromRegistry(HKEY rootKey, const QString &path);
    bool SaveAutoCorrectSettingsToRegistry(HKEY rootKey, const QString &path) const;

    // The sorts are stable: files of equal keys keep the order they had, in either direction.
    void SortFilename(Qt::SortOrder order = Qt::AscendingOrder);
    void SortFilenameOnly(Qt::SortOrder order = Qt::AscendingOrder);
    void SortFilepathRelative(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v1Album(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v1Artist(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v1Title(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v1TrackNo(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v1Year(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v2Album(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v2Artist(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v2Title(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v2TrackNo(Qt::SortOrder order = Qt::AscendingOrder);
    void SortID3v2Year(Qt::SortOrder order = Qt::AscendingOrder);
    void SortPreferredAlbum(Qt::SortOrder order = Qt::AscendingOrder);
    void SortPreferredArtist(Qt::SortOrder order = Qt::AscendingOrder);
    void SortPreferredTitle(Qt::SortOrder order = Qt::AscendingOrder);
    void SortPreferredTrackNo(Qt::SortOrder order = Qt::AscendingOrder);
    void SortPreferredYear(Qt::SortOrder order = Qt::AscendingOrder);

    int CountID3v1Field(TQuickDataField field, const QString &value, bool selectedOnly) const;
    void CountID3v1Field(
        TQuickDataField field, int first, int count, QString &value, bool &identical, bool selectedOnly) const;
    void GetID3v1FieldValues(TQuickDataField field, QStringList &values, bool selectedOnly) const;
    void SetID3v1Field(TQuickDataField field, const QString &value, bool selectedOnly);
    // The text (2) and URL (3) frames common to the files in scope, as name=value lines.
    void GetID3v2Fields(int category, QStringList &values, int firstSelected, bool selectedOnly) const;
    // The user text (4) and user URL (5) frames common to the files in scope.
    void GetID3v2Fields(int category, ID3v2UserFrameList &values, int firstSelected, bool selectedOnly) const;
    void GetStreamOrVorbisFields(int category, QStringList &values, int firstSelected, bool selectedOnly) const;
    // The pictures (indexes into the first file's picture list) that every file in scope holds.
    void GetID3v2Pictures(
        int category, std::vector<const TID3v2Picture *> &pictures, int firstSelected, bool selectedOnly) const;

    // Settings of the automatic corrections. The Boolean switches get their defaults, stored
    // names and order of application from Corrections::CorrectionSwitches().
    bool AutoAddCoverArt {};
    QStringList AutoAddCoverArtBrackets;
    bool AutoAddArtistURLs {};
    bool AutoAddArtistLogo {};
    QString AutoAddArtistLogoPath;
    bool AutoAddMissingTag {};
    bool AutoAddPublishers {};
    QStringList AutoAddPublishersByArtist;
    bool AutoAddTaggingTime {};
    bool AutoAddTrackCount {};
    bool AutoAddTrackLength {};
    bool AutoChangeTagToPreferredVersion {};
    bool AutoCorrectArtistGenres {};
    bool AutoCorrectDatesFromAlbum {};
    bool AutoCorrectEncoderField {};
    QStringList AutoCorrectEncoderFieldSoftware;
    bool AutoCorrectFilenameByTag {};
    bool AutoCorrectURLs {};
    QString AutoFilename;
    TTagID3v2Version AutoNewID3v2Tag = id3v23;
    QStringList AutoRemoveStringList;
    bool AutoRemoveStrings {};
    bool AutoUppercaseFirstChar {};
    bool Recursive = false;
    // Threads that read files while loading; 0 is one per processor (at most 8).
    unsigned LoadThreads = 0;

    TArtistLinkDatabase &AutoAddArtistURLList() { return *m_artistLinks; }
    TArtistGenreDatabase &AutoCorrectArtistGenreList() { return *m_artistGenres; }
    const TArtistLinkDatabase &AutoAddArtistURLList() const { return *m_artistLinks; }
    const TArtistGenreDatabase &AutoCorrectArtistGenreList() const { return *m_artistGenres; }

    const QString &BasePath() const { return m_basePath; }
    const QString &TagCompleteInfoPath() const { return m_tagCompleteInfoPath; }
    void SetTagCompleteInfoPath(const QString &value) { m_tagCompleteInfoPath = value; }

    TOnTaggedFileSelect OnTaggedFileSelect;
    // Load progress: (i, n, found name) before file i of a run of n, (n, n, "") after it. Saves
    // report theirs through Events().
    TOnTagLoadProgress OnTagLoadProgress;
    TOnUnknownValueDetected OnUnknownArtistGenreDetected;
    TOnUnknownValueDetected OnUnknownArtistURLDetected;

    // A file's folder changed by a move of SaveChanges; RemoveEmptyFolders looks at these.
    void NoteFolderLeft(const QString &folder) { m_foldersLeft.insert(folder); }

private:
    friend class TTaggedFile;
    void setDefaults();
    // Lists a file (Add, a load) and indexes it.
    void appendFile(std::unique_ptr<TTaggedFile> file);
    void fileRenamed(TTaggedFile &file, const QString &oldFilenameOnly);
    void loadOrSeedDatabases();
    // Where loads hand their files to the list.
    class LoadJoin;
    void refuseWhileBusy(const char *operation) const;
    TLoadRequest pathRequest(const QString &path) const;
    TLoadRequest maskRequest(const QString &mask) const;
    // Sets BasePath and notes the files listed already, so that none is listed twice.
    void beginLoad(const TLoadRequest &request);
    // The waiting and the background form of one load.
    void runLoad(const TLoadRequest &request);
    void startLoad(const TLoadRequest &request);
    // Shows what a background load met and tells the views it ended.
    void finishLoad(TLoadEnd end, const QString &failure);
    void announceLoadEnd(TLoadEnd end, const QString &failure) const;
    void showLoadProblems(qsizetype firstNew) const;
    // FilesChanged for each run of consecutive indexes.
    void notifyChanged(const std::vector<int> &indexes) const;
    std::vector<int> filesInScope(bool selectedOnly) const;
    // The file the multi-file operations start from; throws for a negative or missing one.
    int firstInScope(int firstSelected, bool selectedOnly) const;
    // The name=value lines of the start file that every file in scope holds with the same value.
    using LinesOf = std::function<const QStringList *(const TTaggedFile &)>;
    void commonLines(const LinesOf &linesOf, QStringList &values, int firstSelected, bool selectedOnly) const;
    void requireSelectionFeedback(bool selectedOnly) const;
    // The indexes in the order SaveChanges saves them; steps the ring members aside.
    std::vector<int> saveOrder();
    template <typename Compare>
    void sortFiles(Compare compare, Qt::SortOrder order);

    TLifetime m_lifetime;
    bool m_withoutDatabases = false;
    std::unique_ptr<TTaggedFileListEvents> m_events;
    std::vector<std::unique_ptr<TTaggedFile>> m_files;
    // FindFilenameOnly asks it; built on demand, hence mutable.
    mutable TFilenameIndex m_filenameIndex;
    // Owned by the open CorrectionRun.
    Corrections::TFolderListings *m_runListings = nullptr;
    std::unique_ptr<TArtistLinkDatabase> m_artistLinks;
    std::unique_ptr<TArtistGenreDatabase> m_artistGenres;
    QString m_basePath;
    QString m_tagCompleteInfoPath;
    QSet<QString> m_foldersLeft;
    QString m_unreadableLinksFile;
    QString m_unreadableGenresFile;
    QStringList m_loadProblems;
    // Every listed file by device and inode, so that no file is listed twice.
    QHash<std::pair<quint64, quint64>, TTaggedFile *> m_byIdentity;
    std::unique_ptr<LoadJoin> m_join;
    // The background load; set from its start until it finishes or is cancelled.
    std::unique_ptr<TTaggedFileLoad> m_load;
    // A waiting load is running.
    bool m_loadingHere = false;
    // Receiver calls of a load under way on the stack (see Busy).
    int m_handingOver = 0;
    bool m_saving = false;
    // LoadProblems before the running load: the load shows only its own.
    qsizetype m_problemsBeforeLoad = 0;
};
