#include "TaggedFileLoad.h"

#include "TaggedFile.h"
#include "platform/Exceptions.h"
#include "platform/MessageHooks.h"
#include "platform/ThreadPriority.h"
#include "support/FileFinder.h"
#include "support/InOrderWorkers.h"
#include "support/SymbolicLink.h"

#include <QObject>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <new>

namespace {

const char *const LoadedTypes[] = {".mp3", ".ogg", ".flac", ".wav"};

bool hasExtension(const QString &name, const char *extension)
{
    return name.endsWith(QLatin1StringView(extension), Qt::CaseInsensitive);
}

// A file a search found, and whether the name it was found under is a symbolic link.
struct FoundFile
{
    QString path;
    bool isLink;
};

// The files the request's mask finds that `wanted` accepts. What the search left out goes to
// `problems` when it would have been listed: a file of another type, or a subfolder of a search
// that does not descend, is no loss.
std::vector<FoundFile> findFiles(const TLoadRequest &request, const std::function<bool(const QString &)> &wanted,
    QStringList &problems, const std::stop_token &stop)
{
    std::vector<FoundFile> found;
    TFileFinder finder;
    finder.SetRecursive(request.recursive);
    finder.SetMasks(request.mask);
    QObject::connect(&finder, &TFileFinder::OnFileFound, [&](const QString &name, const TSearchRec &entry) {
        if (wanted(name))
            found.push_back({name, entry.IsSymLink});
    });
    QObject::connect(&finder, &TFileFinder::OnSkipped, [&](const QString &path, bool isFolder, const QString &reason) {
        if (isFolder ? request.recursive || !path.startsWith(request.basePath) : wanted(path))
            problems.append(path + QStringLiteral(": ") + reason);
    });
    // Start() clears the finder's cancel flag: a stop asked for before it began is passed on at the
    // first folder, one asked for later at once.
    QObject::connect(&finder, &TFileFinder::OnScanFolder, [&] {
        if (stop.stop_requested())
            finder.Cancel();
    });
    const std::stop_callback cancelWalk(stop, [&finder] { finder.Cancel(); });
    finder.Start();
    return found;
}

// Reads one run of found files and hands them over in order; false when stopped first.
bool readRun(const TLoadRequest &request, const std::vector<FoundFile> &files, TLoadReceiver &receiver,
    const std::stop_token &stop)
{
    const int total = int(files.size());
    std::vector<TLoadedFile> loaded(files.size());
    // All entries up front, as one run of small allocations: made between the readers' large
    // buffers, they fragment the heap enough to cost a tenth of the load.
    for (TLoadedFile &entry : loaded)
        entry.file = std::make_unique<TTaggedFile>(request.owner);
    const size_t handedOver = RunInOrder(
        files.size(),
        [&](size_t i) {
            // A linked file is read and written under the name the link leads to: writing through
            // the link would replace the link with a copy and leave the real file as it was.
            const FoundFile &found = files[i];
            TLoadedFile &result = loaded[i];
            result.index = int(i);
            result.total = total;
            result.foundPath = found.path;
            QString name = found.path;
            if (found.isLink) {
                const TLinkTarget target = ResolveSymbolicLink(found.path);
                if (!target.problem.isEmpty()) {
                    result.problem = target.problem;
                    result.unreadIdentity = TTaggedFile::IdentityOf(found.path);
                    return;
                }
                name = target.path;
            }
            result.file->ReadTags(name);
            result.file->SetReachedThroughLink(found.isLink);
            if (!result.file->ReadError().isEmpty())
                result.problem = QStringLiteral("the file cannot be read (%1), so it was left alone")
                                     .arg(result.file->ReadError());
        },
        [&](size_t i) { receiver.FileRead(std::move(loaded[i])); }, request.threads, stop);
    if (handedOver < files.size())
        return false;
    receiver.RunDone(total);
    return true;
}

} // namespace

bool IsLoadedFileType(const QString &name)
{
    return std::any_of(
        std::begin(LoadedTypes), std::end(LoadedTypes), [&name](const char *type) { return hasExtension(name, type); });
}

bool RunLoad(const TLoadRequest &request, TLoadReceiver &receiver, std::stop_token stop)
{
    QStringList problems;
    // One walk through the tree finds all four types; each type keeps the walk's order and is
    // loaded (with its progress) as a search for it alone would, at a quarter of the folder reads.
    const std::vector<FoundFile> found = request.byType
        ? findFiles(request, IsLoadedFileType, problems, stop)
        : findFiles(
            request, [](const QString &) { return true; }, problems, stop);
    if (!problems.isEmpty())
        receiver.SearchProblems(problems);
    if (stop.stop_requested())
        return false;
    if (!request.byType)
        return readRun(request, found, receiver, stop);
    for (const char *type : LoadedTypes) {
        std::vector<FoundFile> ofType;
        for (const FoundFile &file : found)
            if (hasExtension(file.path, type))
                ofType.push_back(file);
        if (!readRun(request, ofType, receiver, stop))
            return false;
    }
    return true;
}

QString LoadFailureMessage(std::exception_ptr error)
{
    // Made before memory runs out: copying it allocates nothing.
    static const QString outOfMemory = QStringLiteral("The folder load stopped because memory ran out.");
    const QString stopped = QStringLiteral("The folder load stopped: ");
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return outOfMemory;
    } catch (const Exception &exception) {
        return stopped + exception.message();
    } catch (const std::exception &exception) {
        return stopped + QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return stopped + QStringLiteral("an unknown error occurred.");
    }
}

// --- TTaggedFileLoad -----------------------------------------------------------------------------

// The way from the loading thread to the owning thread, shared with the wake-up calls posted to
// the owner: they may still be queued when the job is gone. The calls wait in a queue of their
// own, and one posted wake-up at a time lets the owner take them, a few milliseconds' worth per
// turn of its event loop: an event per file would cost the load a quarter of its time.
class TLoadDelivery : public std::enable_shared_from_this<TLoadDelivery>
{
public:
    using Call = std::function<void(TLoadReceiver &)>;

    TLoadDelivery(TLoadReceiver &receiver, QObject *context, TTaggedFileLoad::Finished finished)
        : m_receiver(receiver)
        , m_context(context)
        , m_finished(std::move(finished))
    { }

    const TTaggedFileLoad::Finished &finished() const { return m_finished; }

    // Drops the calls still queued and any that come later; false when it was closed already.
    bool close()
    {
        const std::lock_guard lock(m_mutex);
        m_queue.clear();
        return std::exchange(m_open, false);
    }

    // On the loading thread.
    void post(Call call)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_open)
                return;
            m_queue.push_back(std::move(call));
            if (m_wakePending)
                return;
            m_wakePending = true;
        }
        wakeOwner();
    }

private:
    void wakeOwner()
    {
        QMetaObject::invokeMethod(
            m_context, [self = shared_from_this()] { self->takeCalls(); }, Qt::QueuedConnection);
    }

    // On the owning thread.
    void takeCalls()
    {
        const auto turnEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (std::chrono::steady_clock::now() < turnEnds) {
            Call next;
            {
                const std::lock_guard lock(m_mutex);
                if (!m_open)
                    return;
                if (m_queue.empty()) {
                    m_wakePending = false;
                    return;
                }
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            try {
                next(m_receiver);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
        // More is queued: the owner's other events come first.
        wakeOwner();
    }

    // A receiver call threw: the event loop must not see it, and the load ends with it. A call
    // that cancelled the load before it threw has been told of the end already.
    void fail(std::exception_ptr error)
    {
        const QString message = LoadFailureMessage(error);
        if (!close()) {
            MessageHooks::showError(message);
            return;
        }
        try {
            m_finished(TLoadEnd::Failed, message);
        } catch (...) {
            MessageHooks::showError(LoadFailureMessage(std::current_exception()));
        }
    }

    TLoadReceiver &m_receiver;
    QObject *const m_context;
    const TTaggedFileLoad::Finished m_finished;
    std::mutex m_mutex;
    bool m_open = true;
    std::deque<Call> m_queue;
    // A wake-up is posted, or a drain runs that takes what is queued. Only then the next one is
    // posted, so a call that runs a nested event loop (a question to the user) holds the next
    // calls back until it returns.
    bool m_wakePending = false;
};

namespace {

// On the loading thread: passes each call on to the owning thread.
class PostingReceiver : public TLoadReceiver
{
public:
    explicit PostingReceiver(std::shared_ptr<TLoadDelivery> delivery)
        : m_delivery(std::move(delivery))
    { }

    void SearchProblems(const QStringList &problems) override
    {
        m_delivery->post([problems](TLoadReceiver &receiver) { receiver.SearchProblems(problems); });
    }
    void FileRead(TLoadedFile file) override
    {
        auto shared = std::make_shared<TLoadedFile>(std::move(file));
        m_delivery->post([shared](TLoadReceiver &receiver) { receiver.FileRead(std::move(*shared)); });
    }
    void RunDone(int total) override
    {
        m_delivery->post([total](TLoadReceiver &receiver) { receiver.RunDone(total); });
    }
    void Finished(TLoadEnd end, const QString &failure)
    {
        // A copy of `finished`: it may end the job, and with it the job's own copy.
        m_delivery->post(
            [finished = m_delivery->finished(), end, failure](TLoadReceiver &) { finished(end, failure); });
    }

private:
    std::shared_ptr<TLoadDelivery> m_delivery;
};

} // namespace

TTaggedFileLoad::TTaggedFileLoad(Work work, TLoadReceiver &receiver, QObject *context, Finished finished)
    : m_delivery(std::make_shared<TLoadDelivery>(receiver, context, std::move(finished)))
{
    m_thread = std::jthread([work = std::move(work), delivery = m_delivery](std::stop_token stop) {
        // The reading gives way to the window's thread, which shows the files as they come.
        LowerCurrentThreadPriority();
        PostingReceiver posting(delivery);
        // The failure is the owner's to show: this thread has no one to tell.
        try {
            posting.Finished(work(posting, stop) ? TLoadEnd::Complete : TLoadEnd::Stopped, QString());
        } catch (...) {
            posting.Finished(TLoadEnd::Failed, LoadFailureMessage(std::current_exception()));
        }
    });
}

TTaggedFileLoad::~TTaggedFileLoad()
{
    Cancel();
}

void TTaggedFileLoad::Cancel()
{
    m_delivery->close();
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}
