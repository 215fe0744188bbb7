#pragma once

#include <QObject>
#include <QString>

// What a view of a TTaggedFileList needs to follow it without polling. The list owns this object
// and emits every signal on its own thread; indexes are list indexes at the time of the signal.
class TTaggedFileListEvents : public QObject
{
    Q_OBJECT

public:
    explicit TTaggedFileListEvents(QObject *parent = nullptr)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("TTaggedFileListEvents"));
    }

signals:
    // Files [first, last] were appended (by a load or Add).
    void FilesAdded(int first, int last);
    // The list was emptied.
    void FilesCleared();
    // The tags or names of files [first, last] changed (corrections, multi-file edits, a save that
    // wrote or renamed them, or an edit announced with TTaggedFileList::NotifyFileChanged).
    void FilesChanged(int first, int last);
    // A sort put the files in a new order.
    void FilesReordered();
    // As OnTagLoadProgress: (i, n, found name) before file i of a run of n, (n, n, "") after it.
    void LoadProgress(int current, int max, const QString &fileName);
    // A load stopped on an error before it was done: `message` says why (the message hook has
    // shown it for a background load; a waiting load throws it). LoadFinished(false) follows.
    void LoadFailed(const QString &message);
    // A load ended: completely, failed (after LoadFailed), or cancelled by CancelLoad with the
    // files handed over until then. Every load ends with it, a waiting one that throws too.
    void LoadFinished(bool cancelled);
    // (i, n, disk name) before file i of n is saved, (n, n, "") after the last.
    void SaveProgress(int current, int max, const QString &fileName);
    // How the save of file `index` went: its errors, one a line, when not ok.
    void FileSaved(int index, bool ok, const QString &errors);
};
