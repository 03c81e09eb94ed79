// Scoped worker threads for loops whose items are independent.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/automate/automate.h"

namespace quillery::automate {

// Runs a loop body over independent indices on a bounded number of threads, the calling thread
// among them, each drawing its next index from one shared counter.
unsigned worker_count(unsigned workers) {
    if (workers > 0) return workers;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 4u : std::min(hw, 8u);
}

void parallel_for(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& body) {
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(worker_count(workers), count));
    if (n <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    // Declared after next and run, so the jthreads are joined on destruction while both still
    // exist and the function returns with the loop finished.
    std::vector<std::jthread> threads;
    threads.reserve(n - 1);
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(run);
    run();
}

}  // namespace quillery::automate
