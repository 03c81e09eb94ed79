// Background tasks: the poll's answers and the thread the worker runs on.
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "app/tache/tache.h"

namespace quillery {
namespace {

template <class T>
tache::Poll<T> wait(tache::Tache<T>& t) {
    for (int i = 0; i < 4000; ++i) {
        auto p = t.poll();
        if (p.state != tache::TacheState::Pending) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

TEST(Tache, AnswersDoneFailedAndCancelled) {
    auto done = tache::Tache<int>::spawn(true, "Measuring sidebearings", 4, 1, [](progress::Progress& p) -> std::expected<int, std::string> {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        p.total = 1;
        p.step();
        return std::string(name) == "tache-Measuring" ? 7 : -1;
    });
    EXPECT_EQ(done.revision, 4u);
    auto answer = wait(done);
    ASSERT_EQ(answer.state, tache::TacheState::Done);
    EXPECT_EQ(*answer.value, 7) << "the thread is named after the task, cut to the system's limit";
    EXPECT_EQ(done.progress->done.load(), 1u);

    auto failed = tache::Tache<int>::spawn(true, "x", 0, 0, [](progress::Progress&) -> std::expected<int, std::string> {
        return std::unexpected(std::string("trop court"));
    });
    answer = wait(failed);
    EXPECT_EQ(answer.state, tache::TacheState::Failed);
    EXPECT_EQ(answer.error, "trop court");

    auto thrown = tache::Tache<int>::spawn(true, "x", 0, 0, [](progress::Progress&) -> std::expected<int, std::string> {
        throw 3;
    });
    answer = wait(thrown);
    EXPECT_EQ(answer.state, tache::TacheState::Failed);
    EXPECT_EQ(answer.error, "erreur interne");

    auto cancelled = tache::Tache<int>::spawn(true, "x", 0, 0, [](progress::Progress& p) -> std::expected<int, std::string> {
        while (!p.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;  // a result that arrives after the cancel request
    });
    EXPECT_EQ(cancelled.poll().state, tache::TacheState::Pending);
    cancelled.cancel();
    EXPECT_EQ(wait(cancelled).state, tache::TacheState::Cancelled);
}

}  // namespace
}  // namespace quillery
