#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

class QObject;
class TLoadDelivery;
class TTaggedFile;
class TTaggedFileList;

// Whether a load lists a file of this name: the audio types, by their extension in any case.
bool IsLoadedFileType(const QString &name);

// What a folder load searches for and how it reads what it finds.
struct TLoadRequest
{
    // A folder followed by a name mask ("/music/*" or "/music/*.mp3").
    QString mask;
    // The folder of the mask with its trailing "/": a folder the search cannot read is worth a
    // report below it, or anywhere when the search descends.
    QString basePath;
    bool recursive = false;
    // Threads that read files; 0 is one per processor (at most 8).
    unsigned threads = 0;
    // Four runs, one per type in the order mp3, ogg, flac, wav (as four searches would list them,
    // from one walk through the tree); otherwise one run of everything the mask finds.
    bool byType = false;
    // Given to the new entries as their owner; the load itself never touches it.
    TTaggedFileList *owner = nullptr;
};

// One found file, read (or found unreadable) off the owning thread.
struct TLoadedFile
{
    // Its place in its run and the number of files of the run.
    int index = 0;
    int total = 0;
    // The name the search found it under.
    QString foundPath;
    // The entry, read under the name a link leads to; its unknown-artist handlers are not set.
    std::unique_ptr<TTaggedFile> file;
    // Why it is left out ("the file cannot be read (...)"); empty when it is to be listed.
    QString problem;
    // Device and inode of a file left out, so that its other names are left out with it.
    std::optional<std::pair<quint64, quint64>> unreadIdentity;
};

// Takes what a load hands over, in this order: what the search had to leave out, then per run its
// files in order followed by the run's end.
class TLoadReceiver
{
public:
    virtual ~TLoadReceiver() = default;
    virtual void SearchProblems(const QStringList &problems) = 0;
    virtual void FileRead(TLoadedFile file) = 0;
    virtual void RunDone(int total) = 0;
};

// Finds the files of `request` and reads them on worker threads, handing each to `receiver` in
// list order on the calling thread. Touches nothing but its own data and the receiver, so it may
// run on any thread. A stop ends the search or the reading at once; what was handed over stays
// handed over. True when everything was handed over.
bool RunLoad(const TLoadRequest &request, TLoadReceiver &receiver, std::stop_token stop = {});

// How a load ended.
enum class TLoadEnd {
    // Everything was handed over.
    Complete,
    // A stop ended it early.
    Stopped,
    // It threw, on its own thread or in a receiver call.
    Failed,
};

// What the user is told when a load stopped on `error`; running out of memory says so.
QString LoadFailureMessage(std::exception_ptr error);

// A load on a thread of its own. Every receiver call, and `finished` after the last of them, is
// made on the thread of `context`, through its event loop, in order and one at a time: a receiver
// call that runs a nested event loop (a question to the user) holds the next ones back until it
// returns. Once Cancel() has returned, or the job is gone, nothing more reaches the receiver or
// `finished`, so they must only outlive the job (or `context`, which drops its posted calls when
// it goes).
//
// Nothing thrown leaves through the event loop. When the work throws, `finished(Failed, message)`
// comes after what was handed over until then. When a receiver call throws, nothing more is
// handed over and `finished(Failed, message)` is called at once; if that call had cancelled the
// job first, `finished` is no longer due and the message hook shows the message instead.
class TTaggedFileLoad
{
public:
    // Runs on the job's thread: hands what it loads to `receiver`; false when a stop ended it.
    using Work = std::function<bool(TLoadReceiver &receiver, std::stop_token stop)>;
    // `failure` is the message of a failed load, empty otherwise.
    using Finished = std::function<void(TLoadEnd end, const QString &failure)>;

    TTaggedFileLoad(Work work, TLoadReceiver &receiver, QObject *context, Finished finished);
    // Cancels and waits.
    ~TTaggedFileLoad();
    TTaggedFileLoad(const TTaggedFileLoad &) = delete;
    TTaggedFileLoad &operator=(const TTaggedFileLoad &) = delete;

    // Stops the search or the reading and waits for the thread to end (at most the time to finish
    // the files in hand); call it on the thread of `context`.
    void Cancel();

private:
    std::shared_ptr<TLoadDelivery> m_delivery;
    std::jthread m_thread;
};
