#pragma once

#include "tags/TaggedFileList.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

class TTaggedFile;

// The automatic corrections of a folder load, run on the window's thread in steps of a few dozen
// milliseconds so that the window keeps drawing. Each file's first part may run as soon as the
// load has listed it, while the reading goes on; the rules that compare a file with the other
// listed files wait until the listing is done, and the rules across files come last. Nothing is
// written.
class TLoadCorrections : public QObject
{
    Q_OBJECT

public:
    explicit TLoadCorrections(TTaggedFileList &list, QObject *parent = nullptr);

    // Begins with the files listed now and follows the ones the list gains. Without
    // `correctWhileListing` every correction waits for the listing to be done: the questions asked
    // as files are handed over may add to the databases the corrections of earlier files read.
    void Start(bool correctWhileListing);
    // The load is over: no file joins any more.
    void ListingDone();
    // Leaves out the corrections still to run; the next step ends the run with Finished(true).
    void Stop();
    // Ends the run at once with Finished(true), leaving out what is still to run.
    void StopNow();
    bool Running() const { return m_running; }

signals:
    // How far the run is once the listing is done: `done` of `total` steps.
    void Progress(int done, int total);
    // The run is over: every correction ran, or `stopped` left some out.
    void Finished(bool stopped);

private:
    void filesAdded(int first, int last);
    void scheduleStep(int delayMilliseconds = 0);
    void step();
    bool workLeft() const;
    void finish(bool stopped);

    TTaggedFileList &m_list;
    // Pointers, not indexes: a view may reorder the list meanwhile.
    std::vector<TTaggedFile *> m_files;
    size_t m_nextFirstPart = 0;
    size_t m_nextSecondPart = 0;
    bool m_running = false;
    bool m_listingDone = false;
    bool m_correctWhileListing = true;
    bool m_stop = false;
    // A timer rather than a posted call: the event loop then handles what was posted meanwhile
    // (files handed over, repaints) and other timers between two steps.
    QTimer m_nextStep;
    // Shares the folder listings among the steps; ends with the run.
    std::optional<TTaggedFileList::CorrectionRun> m_run;
    QMetaObject::Connection m_followingList;
};
