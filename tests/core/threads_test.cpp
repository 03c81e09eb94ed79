// The data-parallel loop the readers, the compiler and the automations share.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/threads/threads.h"

namespace quillery {
namespace {

TEST(ParallelFor, EveryIndexOnceOnAsManyThreadsAsTheSpreadAllows) {
    struct Case {
        std::size_t count;
        threads::Spread spread;
        std::size_t most_threads;
    };
    const Case cases[] = {
        {0, {}, 1},
        {1, {.workers = 4}, 1},
        {1000, {.workers = 4}, 4},
        {1000, {.workers = 4, .chunk = 16}, 4},
        {1001, {.workers = 8, .chunk = 7}, 8},
        {63, {.workers = 8, .per_thread = 64}, 1},  // too few to be worth a thread
        {130, {.workers = 8, .per_thread = 64}, 3},
        {1000, {.workers = 1}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> seen(c.count);
        std::mutex lock;
        std::set<std::thread::id> ids;
        threads::parallel_for(
            c.count,
            [&](std::size_t i) {
                seen[i].fetch_add(1);
                const std::lock_guard guard(lock);
                ids.insert(std::this_thread::get_id());
            },
            c.spread);
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i << " of " << c.count;
        EXPECT_LE(ids.size(), c.most_threads) << c.count << " items";
        if (c.most_threads == 1 && c.count > 0) { EXPECT_EQ(*ids.begin(), std::this_thread::get_id()); }
    }
}

// A loop's body may run a loop of its own (a source read per thread, each reading its glyph
// files on several): every inner index is done once, whichever threads are free, and loops
// started from several threads at once do not wait on each other.
TEST(ParallelFor, LoopsInsideLoopsFinish) {
    constexpr std::size_t outer = 64, inner = 50;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> seen(outer * inner);
        threads::parallel_for(
            outer,
            [&](std::size_t i) {
                threads::parallel_for(inner, [&](std::size_t k) { seen[i * inner + k].fetch_add(1); }, {.workers = 4});
            },
            {.workers = 8});
        for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i].load(), 1) << "round " << round << ", index " << i;
    }
}

// Two pieces of work side by side: the side one runs while the caller's does (the caller's here
// waits for it), and faults come back in the documented order.
TEST(Beside, RunsAlongsideTheCallerAndReturnsItsFaults) {
    {
        std::atomic<bool> side_ran{false};
        bool seen_while_here = false;
        std::thread::id side_thread;
        threads::beside(
            [&] {
                side_thread = std::this_thread::get_id();
                side_ran = true;
                side_ran.notify_all();
            },
            [&] {
                // Only a side thread running meanwhile can end this wait early.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!side_ran && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(100));
                seen_while_here = side_ran;
            });
        EXPECT_TRUE(seen_while_here) << "the side work waited for the caller's";
        EXPECT_NE(side_thread, std::this_thread::get_id());
    }
    struct Case {
        bool side_throws, here_throws;
        const char* expected;
    };
    const Case cases[] = {{true, false, "side"}, {false, true, "here"}, {true, true, "here"}};
    for (const Case& c : cases) {
        bool here_done = false, side_done = false;
        try {
            threads::beside(
                [&] {
                    side_done = true;
                    if (c.side_throws) throw std::runtime_error("side");
                },
                [&] {
                    here_done = true;
                    if (c.here_throws) throw std::runtime_error("here");
                });
            ADD_FAILURE() << "the fault was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.expected);
        }
        EXPECT_TRUE(here_done && side_done) << "both ran, " << c.expected << "'s fault";
    }
}

// Under `taskset` (or a container's CPU set) the loop starts one thread per processor it may
// use, not one per processor of the machine.
TEST(ParallelFor, WorkersFollowTheProcessorsTheProcessMayUse) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one processor only";
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 3; ++cpu)
        if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}}) {
        if (allowed.size() < n) continue;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (std::size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &narrow);
        ASSERT_EQ(sched_setaffinity(0, sizeof narrow, &narrow), 0);
        const unsigned workers = threads::worker_count(0);
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
        EXPECT_EQ(workers, n);
    }
    EXPECT_EQ(threads::worker_count(3), 3u) << "a count asked for stands";
    EXPECT_LE(threads::worker_count(0), 8u);
}

TEST(ParallelFor, FaultsReachTheCaller) {
    std::atomic<int> after{0};
    std::atomic<bool> thrown{false};
    try {
        threads::parallel_for(
            100000,
            [&](std::size_t i) {
                if (i == 10) {
                    thrown = true;
                    throw std::runtime_error("glyph 10 is broken");
                }
                // Once the fault is thrown the others go slowly, so that a thread that throws
                // and is then paused by a loaded machine still stops them well before the end.
                if (thrown) std::this_thread::sleep_for(std::chrono::microseconds(50));
                after.fetch_add(1);
            },
            {.workers = 4});
        ADD_FAILURE() << "the fault was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "glyph 10 is broken");
    }
    EXPECT_LT(after.load(), 100000 - 1) << "the other threads stop taking indices";
}

// Threads the system refuses: a child process whose address space has no room for another
// thread's stack runs the loop on the calling thread alone, and every index is still done.
TEST(ParallelFor, ThreadsTheSystemRefusesLeaveTheirWorkToTheOthers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    GTEST_FLAG_SET(death_test_style, "fast");
    auto child = [] {
        std::vector<unsigned char> done(600, 0);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2u << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        try {
            threads::parallel_for(done.size(), [&](std::size_t i) { done[i] += 1; }, {.workers = 600});
        } catch (...) {
            std::_Exit(2);
        }
        for (unsigned char d : done)
            if (d != 1) std::_Exit(1);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace quillery
