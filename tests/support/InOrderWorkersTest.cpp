#include "support/InOrderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

// Every item is worked once, possibly on other threads, and followed up on the calling thread in
// ascending order, only after its own work.
TEST(InOrderWorkersTest, FollowsUpEveryItemInOrderOnTheCallingThread)
{
    for (unsigned threads : {1u, 2u, 4u, 0u}) {
        constexpr std::size_t Count = 500;
        std::vector<std::atomic<int>> worked(Count);
        std::vector<std::size_t> followed;
        std::atomic<bool> otherThreadWorked = false;
        const auto caller = std::this_thread::get_id();
        RunInOrder(
            Count,
            [&](std::size_t i) {
                if (std::this_thread::get_id() != caller)
                    otherThreadWorked = true;
                // Uneven work, so that items finish out of order.
                volatile unsigned spin = 0;
                for (std::size_t k = 0; k < (i % 7) * 2000; ++k)
                    spin = spin + 1;
                ++worked[i];
            },
            [&](std::size_t i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(worked[i].load(), 1) << i;
                followed.push_back(i);
            },
            threads);
        ASSERT_EQ(followed.size(), Count) << threads;
        for (std::size_t i = 0; i < Count; ++i)
            EXPECT_EQ(followed[i], i);
        if (threads == 1) {
            EXPECT_FALSE(otherThreadWorked);
        }
    }
    RunInOrder(
        0, [](std::size_t) { FAIL(); }, [](std::size_t) { FAIL(); });
}

// A failing item stops the run where it stands in the order: everything before it is followed up,
// nothing after it, and its exception reaches the caller once the other threads have stopped.
TEST(InOrderWorkersTest, AnExceptionStopsTheRunAtItsPlace)
{
    for (bool inWork : {true, false}) {
        std::vector<std::size_t> followed;
        try {
            RunInOrder(
                100,
                [&](std::size_t i) {
                    if (inWork && i == 40)
                        throw std::runtime_error("item 40");
                },
                [&](std::size_t i) {
                    if (!inWork && i == 40)
                        throw std::runtime_error("item 40");
                    followed.push_back(i);
                },
                4);
            FAIL() << "no exception";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "item 40");
        }
        ASSERT_EQ(followed.size(), 40u) << inWork;
        EXPECT_EQ(followed.back(), 39u);
    }
}

// Two items that can only finish together (each waits for the other to start) prove that work
// runs on two threads at once; each item runs on one thread, the calling thread among them.
TEST(InOrderWorkersTest, WorksOnSeveralThreadsAtOnce)
{
    std::latch bothStarted(2);
    std::vector<std::thread::id> ran(2);
    std::atomic<bool> timedOut = false;
    RunInOrder(
        2,
        [&](std::size_t i) {
            ran[i] = std::this_thread::get_id();
            bothStarted.count_down();
            // Bounded, so that a run on one thread fails instead of hanging.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!bothStarted.try_wait()) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    timedOut = true;
                    return;
                }
                std::this_thread::yield();
            }
        },
        [](std::size_t) {}, 2);
    EXPECT_FALSE(timedOut);
    EXPECT_NE(ran[0], ran[1]);
}

// A stop ends the run at a prefix: the items followed up before it stay done, none after it is
// followed up or started, and the run returns how many were followed up. The stop may come from
// the follow-up, from the work of another item, or before the run.
TEST(InOrderWorkersTest, AStopEndsTheRunAtAPrefix)
{
    constexpr std::size_t Count = 1000;
    for (const bool fromWork : {false, true}) {
        SCOPED_TRACE(fromWork ? "from work" : "from follow-up");
        std::stop_source stop;
        std::vector<std::size_t> followed;
        std::atomic<std::size_t> startedAfterStop = 0;
        const std::size_t result = RunInOrder(
            Count,
            [&](std::size_t i) {
                if (stop.stop_requested())
                    ++startedAfterStop;
                if (fromWork && i == 300)
                    stop.request_stop();
            },
            [&](std::size_t i) {
                followed.push_back(i);
                if (!fromWork && i == 300)
                    stop.request_stop();
            },
            4, stop.get_token());
        ASSERT_EQ(result, followed.size());
        for (std::size_t i = 0; i < followed.size(); ++i)
            ASSERT_EQ(followed[i], i);
        if (fromWork) {
            // Item 300 itself stops the run before it is followed up.
            EXPECT_LE(result, 300u);
        } else {
            EXPECT_EQ(result, 301u);
        }
        // A thread may have taken an item just as the stop came, no more than one per thread.
        EXPECT_LE(startedAfterStop.load(), 4u);
    }

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(RunInOrder(
                  10, [](std::size_t) { FAIL(); }, [](std::size_t) { FAIL(); }, 2, stopped.get_token()),
        0u);
}
