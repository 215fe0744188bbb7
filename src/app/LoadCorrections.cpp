#include "LoadCorrections.h"

#include "tags/TaggedFile.h"
#include "tags/TaggedFileListEvents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

TLoadCorrections::TLoadCorrections(TTaggedFileList &list, QObject *parent)
    : QObject(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("TLoadCorrections"));
    m_nextStep.setSingleShot(true);
    connect(&m_nextStep, &QTimer::timeout, this, &TLoadCorrections::step);
}

void TLoadCorrections::Start(bool correctWhileListing)
{
    StopNow();
    m_files.clear();
    m_files.reserve(size_t(m_list.Count()));
    for (int i = 0; i < m_list.Count(); ++i)
        m_files.push_back(&m_list.Item(i));
    m_nextFirstPart = 0;
    m_nextSecondPart = 0;
    m_running = true;
    m_listingDone = false;
    m_correctWhileListing = correctWhileListing;
    m_stop = false;
    m_run.emplace(m_list.BeginCorrectionRun());
    m_followingList = connect(m_list.Events(), &TTaggedFileListEvents::FilesAdded, this, &TLoadCorrections::filesAdded);
    scheduleStep();
}

void TLoadCorrections::ListingDone()
{
    if (!m_running)
        return;
    m_listingDone = true;
    disconnect(m_followingList);
    scheduleStep();
}

void TLoadCorrections::Stop()
{
    if (!m_running)
        return;
    m_stop = true;
    scheduleStep();
}

void TLoadCorrections::StopNow()
{
    if (m_running)
        finish(true);
}

void TLoadCorrections::filesAdded(int first, int last)
{
    for (int i = first; i <= last; ++i)
        m_files.push_back(&m_list.Item(i));
    // Waiting for the whole listing, there is nothing to run before it is done.
    if (m_correctWhileListing)
        scheduleStep();
}

void TLoadCorrections::scheduleStep(int delayMilliseconds)
{
    if (!m_nextStep.isActive())
        m_nextStep.start(delayMilliseconds);
}

bool TLoadCorrections::workLeft() const
{
    if (!m_listingDone)
        return m_correctWhileListing && m_nextFirstPart < m_files.size();
    return m_nextFirstPart < m_files.size() || m_nextSecondPart < m_files.size();
}

void TLoadCorrections::step()
{
    if (!m_running)
        return;
    if (m_stop) {
        finish(true);
        return;
    }
    // A question about a file being handed over is open (its event loop runs this step): that
    // file's answer may change what its corrections do, so wait until it is answered.
    if (QApplication::activeModalWidget()) {
        scheduleStep(50);
        return;
    }
    constexpr qint64 StepMilliseconds = 30;
    constexpr qint64 FinishAloneMilliseconds = 2;
    QElapsedTimer clock;
    clock.start();
    while (!m_stop && workLeft() && clock.elapsed() < StepMilliseconds) {
        if (m_nextFirstPart < m_files.size())
            m_files[m_nextFirstPart++]->AutoCorrectWhileListing();
        else
            m_files[m_nextSecondPart++]->AutoCorrectOnceListed();
    }
    if (m_stop) {
        finish(true);
        return;
    }
    // The rules across files take a turn of their own.
    if (m_listingDone && !workLeft() && clock.elapsed() < FinishAloneMilliseconds) {
        finish(false);
        return;
    }
    if (m_listingDone)
        emit Progress(int(m_nextFirstPart + m_nextSecondPart), int(2 * m_files.size()));
    // While the load lists more files, a new file schedules the next step.
    if (workLeft() || m_listingDone)
        scheduleStep();
}

void TLoadCorrections::finish(bool stopped)
{
    m_nextStep.stop();
    disconnect(m_followingList);
    m_running = false;
    m_files.clear();
    if (!stopped)
        m_list.AutoCorrectAcrossFiles();
    m_run.reset();
    emit Finished(stopped);
}
