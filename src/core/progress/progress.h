// The shared progress block of long operations: items done, items in all, and the
// cancel request that the operation reads before each item.
#pragma once

#include <atomic>
#include <cstdint>

namespace quillery::progress {

struct Progress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};  // 0 while not known yet
    std::atomic<bool> cancel{false};

    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
    void step() { done.fetch_add(1, std::memory_order_relaxed); }
};

// For callers that do not watch: never cancelled.
Progress& none();

}  // namespace quillery::progress
