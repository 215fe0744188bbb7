#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>
#include <set>
#include <utility>

// One directory entry as the finder reports it. The name and kind are known from the listing;
// size, time and the read-only flag are looked up on first use (a search for names only never
// pays for them).
class TSearchRec
{
public:
    TSearchRec() = default;
    TSearchRec(const QByteArray &nativeFolder, const QString &name, bool isFolder, bool isSymLink);

    QString Name;
    bool IsFolder = false;
    // Names starting with "." are hidden on Linux.
    bool IsHidden = false;
    bool IsSymLink = false;

    // Of the entry a link points to; 0 and an invalid time when the entry is gone.
    qint64 Size() const;
    QDateTime Time() const;
    bool IsReadOnly() const;

private:
    void lookUp() const;

    QByteArray m_nativeFolder;
    mutable bool m_lookedUp = false;
    mutable qint64 m_size = 0;
    mutable qint64 m_modifiedMSecs = -1;
    mutable bool m_readOnly = false;
};

Q_DECLARE_METATYPE(TSearchRec)

// Searches folders for files and subfolders whose names match a mask, breadth first, and reports
// every hit through signals. A mask is a folder followed by a name mask ("/music/*.mp3"); a mask
// ending in "/" means every entry of that folder ("*.*"). Masks match ignoring case; "*.*" and "*"
// match every name, with or without a dot. The entries of one folder come sorted by name (ignoring
// case, then exactly). Only folders and regular files (or links to them) are reported; broken
// links, FIFOs, sockets and devices are skipped. A folder reached again through a link (same
// device and inode) is not scanned again for the same name mask (in any case), so link loops end;
// a second mask over the same folder ("*.mp3", then "*.ogg") still scans it.
//
// What the search must leave out is reported through OnSkipped, never dropped in silence: a
// folder it finds but cannot read, and an entry whose name is not valid UTF-8 (such a name has
// no QString that leads back to it, so it could be neither read nor renamed reliably). A mask
// whose own folder does not exist is no error.
//
// Start() searches on the calling thread. Started as a thread (QThread::start), the search runs in
// Execute() on the worker and every signal is emitted on the thread that owns the finder, the
// worker waiting until the handlers have run; that thread must keep processing events meanwhile.
class TFileFinder : public QThread
{
    Q_OBJECT

public:
    explicit TFileFinder(QObject *parent = nullptr);
    // Cancels a running search and waits for it to end.
    ~TFileFinder() override;

    bool Recursive() const { return m_recursive; }
    void SetRecursive(bool value) { m_recursive = value; }
    bool FullPaths() const { return m_fullPaths; }
    void SetFullPaths(bool value) { m_fullPaths = value; }
    // With FullPaths false: report files by their path below BaseFolder's folder ("x/y.mp3").
    bool RelativePaths() const { return m_relativePaths; }
    void SetRelativePaths(bool value) { m_relativePaths = value; }

    // The request: one mask, taken as it stands (a folder named "Live; 1999" is one folder).
    void SetMasks(const QString &mask) { m_masks = QStringList {mask}; }
    // The request: several masks, scanned in this order.
    void SetMaskList(const QStringList &masks) { m_masks = masks; }
    const QStringList &Masks() const { return m_masks; }
    // "a/*.ini;b/" -> {"a/*.ini", "b/"}: for callers whose users join several masks by ";".
    static QStringList SplitMasks(const QString &text);

    // Masks still to be scanned; a cancelled search leaves the rest here for the next Start().
    const QStringList &Queue() const { return m_queue; }
    // The single mask when the request has exactly one, else empty.
    const QString &BaseFolder() const { return m_baseFolder; }

    bool Running() const { return m_running; }
    bool Cancelled() const { return m_cancelled; }
    // Asks a running search to stop at the next entry; safe from any thread.
    void Cancel() { m_cancelled = true; }

    qint64 FileCount() const { return m_fileCount; }
    qint64 FolderCount() const { return m_folderCount; }
    const QDateTime &StartTime() const { return m_startTime; }
    const QDateTime &EndTime() const { return m_endTime; }

    // What the current signal passes; valid only while its handlers run.
    const QString &CurrentName() const { return m_currentName; }
    const TSearchRec &CurrentSearchRecord() const { return m_currentSearchRecord; }
    const QString &LogMessage() const { return m_logMessage; }

    // Runs a whole search on the calling thread.
    void Start();
    // Scans one queue entry: reports its matches and, when Recursive, queues its subfolders.
    void ScanFolder(const QString &mask);

signals:
    void OnFileFound(const QString &name, const TSearchRec &entry);
    void OnFolderFound(const QString &name, const TSearchRec &entry);
    void OnScanFolder(const QString &mask);
    void OnLog(const QString &message);
    // `path` as it can be shown (bytes of a name that are not UTF-8 appear as \xNN), whether it
    // is a folder, and why it was left out.
    void OnSkipped(const QString &path, bool isFolder, const QString &reason);
    void OnFinished(qint64 fileCount, qint64 folderCount, qint64 elapsedMSecs);

protected:
    void run() override;
    // The thread body: logs and calls Start().
    virtual void Execute();
    virtual void FoundFile(const QString &name, const TSearchRec &entry);
    virtual void FoundFolder(const QString &name, const TSearchRec &entry);

private:
    template <typename Emit>
    void raise(Emit emitSignal);
    void log(const QString &message);
    void skip(const QString &path, bool isFolder, const QString &reason);

    bool m_recursive = true;
    bool m_fullPaths = true;
    bool m_relativePaths = false;
    QStringList m_masks;
    QStringList m_queue;
    QString m_baseFolder;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_cancelled = false;
    qint64 m_fileCount = 0;
    qint64 m_folderCount = 0;
    QDateTime m_startTime;
    QDateTime m_endTime;
    QString m_currentName;
    TSearchRec m_currentSearchRecord;
    QString m_logMessage;
    bool m_logging = false;
    // The masks of the current request: a missing folder is an error only below them.
    QStringList m_requested;
    // Per name mask, device and inode of every folder the current search has scanned, and of
    // every folder queued for scanning under its own name or through a link.
    struct FolderMarks
    {
        std::set<std::pair<quint64, quint64>> visited;
        std::set<std::pair<quint64, quint64>> claimed;
    };
    std::map<QString, FolderMarks> m_marks;
};

// Keeps the names a finder reports.
class TFileFinderCollector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QStringList Files;
    QStringList Folders;
    // "path: reason" for every entry the search left out.
    QStringList Skipped;

public slots:
    void AddFile(const QString &name) { Files.append(name); }
    void AddFolder(const QString &name) { Folders.append(name); }
    void AddSkipped(const QString &path, bool, const QString &reason)
    {
        Skipped.append(path + QStringLiteral(": ") + reason);
    }
};

// Searches on the calling thread and appends the found files, then the found folders, to `list`
// (which is not emptied first). `mask` is one mask and is never split at ";". What the search
// left out is appended to `skipped` ("path: reason") when given.
void FindFiles(const QString &mask, QStringList &list, bool files, bool relativePaths, bool recursive, bool fullPaths,
    bool folders, QStringList *skipped = nullptr);
// The same for several masks, scanned in order.
void FindFiles(const QStringList &masks, QStringList &list, bool files, bool relativePaths, bool recursive,
    bool fullPaths, bool folders, QStringList *skipped = nullptr);

// A native file name as it can be shown: its valid UTF-8 as text, every other byte as \xNN.
QString ShownFileName(QByteArrayView native);
