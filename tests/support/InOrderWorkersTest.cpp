#include "support/InOrderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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
