#include "core/threads/threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/lang/lang.h"

namespace quillery::threads {

unsigned worker_count(unsigned workers) {
    if (workers > 0) return workers;
    // The processors this process may run on (a `taskset` or a container's CPU set can allow
    // fewer than the machine has): more threads than those only queue behind each other.
    unsigned hw = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) hw = static_cast<unsigned>(CPU_COUNT(&allowed));
    if (hw == 0) hw = std::thread::hardware_concurrency();
    return hw == 0 ? 4u : std::min(hw, 8u);
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, Spread spread) {
    const std::size_t per_thread = std::max<std::size_t>(spread.per_thread, 1);
    const std::size_t chunk = std::max<std::size_t>(spread.chunk, 1);
    const std::size_t wanted = count / per_thread + (count % per_thread != 0 ? 1 : 0);
    const auto n = static_cast<unsigned>(std::min<std::size_t>(worker_count(spread.workers), wanted));
    if (n <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex error_lock;
    auto run = [&, english = lang::english()] {
        const lang::LanguageGuard language(english);
        try {
            for (std::size_t i; (i = next.fetch_add(chunk)) < count;)
                for (std::size_t k = i, end = std::min(count, i + chunk); k < end; ++k) body(k);
        } catch (...) {
            const std::lock_guard lock(error_lock);
            if (!error) error = std::current_exception();
            next = count;
        }
    };
    {
        std::vector<std::jthread> pool;
        pool.reserve(n - 1);
        // A thread the system refuses (too many threads, no room for a stack) only means
        // fewer hands: the indices are taken from one counter, so the threads that did
        // start, the calling one included, do all the work.
        try {
            for (unsigned t = 1; t < n; ++t) pool.emplace_back(run);
        } catch (const std::system_error&) {
        }
        run();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace quillery::threads
