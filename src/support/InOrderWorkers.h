#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>

// Runs `work(i)` for every i in [0, count) on several threads and `then(i)` on the calling thread
// in ascending order of i, each as soon as work(i) has finished. The calling thread takes work
// items itself while it waits, so `threads` = 1 runs everything on it. `work` must be safe to run
// for different i at the same time; `then` is where anything shared may be touched.
//
// Once `stop` is requested, no item is started any more and no further item is followed up: the
// items in hand on other threads finish their work and are dropped, and the run returns as soon as
// those threads have ended. The items followed up before stay followed up; the result is how many
// they are (always a prefix: 0 .. n-1).
//
// An exception thrown by work(i) is thrown again on the calling thread in place of then(i), after
// the other threads have stopped; an exception from then(i) likewise stops them first.
std::size_t RunInOrder(std::size_t count, const std::function<void(std::size_t)> &work,
    const std::function<void(std::size_t)> &then, unsigned threads = 0, std::stop_token stop = {});

// The number of threads RunInOrder uses by default: one per processor, at most 8.
unsigned DefaultWorkerThreads();
