// Data-parallel loops on threads the process keeps for them: each index's work writes only to
// that index's results.
#pragma once

#include <cstddef>
#include <functional>

namespace quillery::threads {

// How a loop is spread over threads.
struct Spread {
    // Threads at most, the calling one included: 0 means one per hardware thread the process
    // may run on, at most 8
    // (4 when that number is unknown); 1 runs everything on the calling thread.
    unsigned workers = 0;
    // Items a thread must have to be worth starting: a loop of fewer runs on the calling thread.
    std::size_t per_thread = 1;
    // Indices a thread takes at a time.
    std::size_t chunk = 1;
};

// The threads `workers` stands for (see Spread::workers).
unsigned worker_count(unsigned workers);

// Calls `body(i)` once for each i below `count` and returns when all are done. The calling
// thread takes its share, and whatever no idle thread comes for (a body may run a loop of its
// own). The first exception a body throws stops the other threads from taking more indices and
// is thrown again here. Threads the system refuses to start leave their share to the others.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, Spread spread = {});

// Runs `side` on another thread while the calling thread runs `here`, and returns when both are
// done. When no thread can be had, `side` runs on the calling thread after `here`. A fault of
// either is thrown again once both are done, `here`'s first: a caller that wants another order
// catches inside.
void beside(const std::function<void()>& side, const std::function<void()>& here);

}  // namespace quillery::threads
