// The data-parallel loop the readers, the compiler and the automations share.
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/lang/lang.h"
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

TEST(ParallelFor, WorkersSpeakTheCallersLanguageAndFaultsReachTheCaller) {
    for (const bool english : {true, false}) {
        const lang::LanguageGuard language(english);
        std::atomic<int> other{0};
        threads::parallel_for(
            4000, [&](std::size_t) { if (lang::english() != english) other.fetch_add(1); }, {.workers = 4});
        EXPECT_EQ(other.load(), 0) << (english ? "English" : "French") << " caller";
    }
    std::atomic<int> after{0};
    try {
        threads::parallel_for(
            100000,
            [&](std::size_t i) {
                if (i == 10) throw std::runtime_error("glyph 10 is broken");
                after.fetch_add(1);
            },
            {.workers = 4});
        ADD_FAILURE() << "the fault was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "glyph 10 is broken");
    }
    EXPECT_LT(after.load(), 100000 - 1) << "the other threads stop taking indices";
}

}  // namespace
}  // namespace quillery
