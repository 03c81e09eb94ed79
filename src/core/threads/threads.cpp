#include "core/threads/threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>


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

namespace {

// One loop's shared state. The caller keeps it alive while it runs; a worker that wakes after
// every index was taken still holds it, so it lives in a shared pointer.
struct Loop {
    const std::function<void(std::size_t)>* body = nullptr;
    std::size_t count = 0;
    std::size_t chunk = 1;
    // Workers that may still join (guarded by the pool's lock).
    unsigned seats = 0;
    std::atomic<std::size_t> next{0};
    // Workers inside `take` after joining: the caller returns once none is.
    std::atomic<unsigned> busy{0};
    std::mutex error_lock;
    std::exception_ptr error;

    void take() {
        try {
            for (std::size_t i; (i = next.fetch_add(chunk)) < count;)
                for (std::size_t k = i, end = std::min(count, i + chunk); k < end; ++k) (*body)(k);
        } catch (...) {
            const std::lock_guard lock(error_lock);
            if (!error) error = std::current_exception();
            next = count;
        }
    }

    void join() {
        busy.fetch_add(1);
        take();
        if (busy.fetch_sub(1) == 1) busy.notify_all();
    }
};

// Threads kept for the loops of the whole process: starting a thread costs tens of
// microseconds, more than many loops' work. Each loop is offered to idle threads; the caller
// takes its share and whatever no thread came for.
class Pool {
public:
    // Most threads the pool keeps (loops inside loops ask for more than one set).
    static constexpr unsigned most = 64;

    void offer(const std::shared_ptr<Loop>& loop) {
        const unsigned seats = loop->seats;
        unsigned sleepers = 0;
        {
            const std::lock_guard lock(lock_);
            // A thread the system refuses (too many threads, no room for a stack) only means
            // fewer hands: the indices come from one counter, so the threads there are, the
            // calling one included, do all the work.
            try {
                while (idle_ + starting_ < seats && threads_ < most) {
                    std::thread(&Pool::serve, this).detach();
                    ++threads_;
                    ++starting_;
                }
            } catch (const std::system_error&) {
            }
            loops_.push_back(loop);
            sleepers = idle_;
        }
        // As many as there are seats: waking every idle thread would have them all queue for
        // the lock to find the seats taken.
        for (unsigned k = std::min(seats, sleepers); k > 0; --k) wake_.notify_one();
    }

    // Stops offering `loop` to threads that have not joined yet.
    void withdraw(const std::shared_ptr<Loop>& loop) {
        const std::lock_guard lock(lock_);
        const auto it = std::find(loops_.begin(), loops_.end(), loop);
        if (it != loops_.end()) loops_.erase(it);
    }

private:
    void serve() {
        std::unique_lock lock(lock_);
        --starting_;
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !loops_.empty(); });
            --idle_;
            std::shared_ptr<Loop> loop = loops_.front();
            if (--loop->seats == 0) loops_.pop_front();
            lock.unlock();
            loop->join();
            loop.reset();
            lock.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Loop>> loops_;
    unsigned threads_ = 0;
    unsigned idle_ = 0;
    unsigned starting_ = 0;
};

std::atomic<Pool*> current_pool{nullptr};

// A child made by fork() has none of its parent's threads (and maybe a lock one of them
// held): it starts a pool of its own. The parent's is left as it is.
void forget_pool_in_child() { current_pool.store(nullptr); }

Pool& pool() {
    Pool* p = current_pool.load(std::memory_order_acquire);
    if (p) return *p;
    static const bool registered = pthread_atfork(nullptr, nullptr, forget_pool_in_child) == 0;
    (void)registered;
    // Never freed: its threads wait for work until the process ends.
    auto* fresh = new Pool;
    if (current_pool.compare_exchange_strong(p, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *p;
}

}  // namespace

namespace {

// Offers `loop` to the pool, runs `here` and the loop's share on the calling thread, and waits
// for the threads that joined.
void run(const std::shared_ptr<Loop>& loop, const std::function<void()>& here) {
    Pool& threads = pool();
    threads.offer(loop);
    std::exception_ptr fault;
    if (here) {
        try {
            here();
        } catch (...) {
            fault = std::current_exception();
        }
    }
    loop->take();
    threads.withdraw(loop);
    // Every index is taken; wait for the threads still running theirs.
    for (unsigned b; (b = loop->busy.load()) != 0;) loop->busy.wait(b);
    if (fault) std::rethrow_exception(fault);
    if (loop->error) std::rethrow_exception(loop->error);
}

}  // namespace

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, Spread spread) {
    const std::size_t per_thread = std::max<std::size_t>(spread.per_thread, 1);
    const std::size_t chunk = std::max<std::size_t>(spread.chunk, 1);
    const std::size_t wanted = count / per_thread + (count % per_thread != 0 ? 1 : 0);
    const auto n = static_cast<unsigned>(std::min<std::size_t>(worker_count(spread.workers), wanted));
    if (n <= 1) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    auto loop = std::make_shared<Loop>();
    loop->body = &body;
    loop->count = count;
    loop->chunk = chunk;
    loop->seats = n - 1;
    run(loop, nullptr);
}

void beside(const std::function<void()>& side, const std::function<void()>& here) {
    const std::function<void(std::size_t)> body = [&side](std::size_t) { side(); };
    auto loop = std::make_shared<Loop>();
    loop->body = &body;
    loop->count = 1;
    loop->seats = 1;
    run(loop, here);
}

}  // namespace quillery::threads
