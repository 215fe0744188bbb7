#include "InOrderWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

class InOrderRun
{
public:
    InOrderRun(std::size_t count, const std::function<void(std::size_t)> &work, std::stop_token stop)
        : m_count(count)
        , m_work(work)
        , m_done(std::make_unique<std::atomic<bool>[]>(count))
        , m_errors(count)
        , m_stop(std::move(stop))
        // A waiting caller must see a stop at once, not only when the next item is done.
        , m_wakeOnStop(m_stop, [this] {
            {
                const std::lock_guard lock(m_mutex);
            }
            m_finished.notify_all();
        })
    { }

    bool stopRequested() const { return m_stopping.load(std::memory_order_relaxed) || m_stop.stop_requested(); }

    // Takes the next work item; false when none is left or the run is stopping.
    bool workOne()
    {
        if (stopRequested())
            return false;
        const std::size_t item = m_next.fetch_add(1);
        if (item >= m_count)
            return false;
        try {
            m_work(item);
        } catch (...) {
            m_errors[item] = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_done[item].store(true, std::memory_order_release);
        }
        m_finished.notify_all();
        return true;
    }

    void workUntilNoneLeft()
    {
        while (workOne()) { }
    }

    // Works or waits until item `item` is done; throws what its work threw. False when the run
    // was stopped first.
    bool waitFor(std::size_t item)
    {
        while (!m_done[item].load(std::memory_order_acquire)) {
            if (stopRequested())
                return false;
            if (workOne())
                continue;
            std::unique_lock lock(m_mutex);
            m_finished.wait(
                lock, [&] { return m_done[item].load(std::memory_order_acquire) || m_stop.stop_requested(); });
        }
        if (m_errors[item])
            std::rethrow_exception(m_errors[item]);
        return !m_stop.stop_requested();
    }

    void stop() { m_stopping = true; }

private:
    const std::size_t m_count;
    const std::function<void(std::size_t)> &m_work;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<bool> m_stopping = false;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::vector<std::exception_ptr> m_errors;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::stop_token m_stop;
    std::stop_callback<std::function<void()>> m_wakeOnStop;
};

} // namespace

unsigned DefaultWorkerThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

std::size_t RunInOrder(std::size_t count, const std::function<void(std::size_t)> &work,
    const std::function<void(std::size_t)> &then, unsigned threads, std::stop_token stop)
{
    if (count == 0)
        return 0;
    InOrderRun run(count, work, std::move(stop));
    const std::size_t helpers = std::min<std::size_t>((threads == 0 ? DefaultWorkerThreads() : threads) - 1, count - 1);
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            workers.emplace_back([&run] { run.workUntilNoneLeft(); });
        for (std::size_t item = 0; item < count; ++item) {
            if (!run.waitFor(item)) {
                run.stop();
                return item;
            }
            then(item);
        }
        return count;
    } catch (...) {
        // The helpers finish the item in hand and take no other; they are joined before the
        // exception leaves.
        run.stop();
        workers.clear();
        throw;
    }
}
