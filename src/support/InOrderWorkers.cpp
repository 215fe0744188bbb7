#include "InOrderWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class InOrderRun
{
public:
    InOrderRun(std::size_t count, const std::function<void(std::size_t)> &work)
        : m_count(count)
        , m_work(work)
        , m_done(std::make_unique<std::atomic<bool>[]>(count))
        , m_errors(count)
    { }

    // Takes the next work item; false when none is left or the run is stopping.
    bool workOne()
    {
        if (m_stopping.load(std::memory_order_relaxed))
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

    // Works or waits until item `item` is done; throws what its work threw.
    void waitFor(std::size_t item)
    {
        while (!m_done[item].load(std::memory_order_acquire)) {
            if (workOne())
                continue;
            std::unique_lock lock(m_mutex);
            m_finished.wait(lock, [&] { return m_done[item].load(std::memory_order_acquire); });
        }
        if (m_errors[item])
            std::rethrow_exception(m_errors[item]);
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
};

} // namespace

unsigned DefaultWorkerThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void RunInOrder(std::size_t count, const std::function<void(std::size_t)> &work,
    const std::function<void(std::size_t)> &then, unsigned threads)
{
    if (count == 0)
        return;
    InOrderRun run(count, work);
    const std::size_t helpers = std::min<std::size_t>((threads == 0 ? DefaultWorkerThreads() : threads) - 1, count - 1);
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            workers.emplace_back([&run] { run.workUntilNoneLeft(); });
        for (std::size_t item = 0; item < count; ++item) {
            run.waitFor(item);
            then(item);
        }
    } catch (...) {
        // The helpers finish the item in hand and take no other; they are joined before the
        // exception leaves.
        run.stop();
        workers.clear();
        throw;
    }
}
