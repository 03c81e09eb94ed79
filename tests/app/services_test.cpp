// Services from outside, without a window: the update check's state and its scenario
// command, companion requests acting on the documents, the per-user socket, and the
// worker counts of the parallel jobs.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "app/app/app.h"
#include "app/app/automation_hooks.h"
#include "app/app/services.h"
#include "app/app/update_check.h"
#include "app/platform/platform.h"
#include "app/tache/tache.h"
#include "app_test_util.h"
#include "core/macopen/macopen.h"
#include "core/update/update.h"

namespace {

using namespace quillery;
using namespace std::chrono_literals;

// The answer of the check in flight; the worker reads a local file, so it comes quickly.
std::optional<update::Finished> wait_finished() {
    for (int i = 0; i < 1000; ++i) {
        if (auto f = update::take_finished()) return f;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

class UpdateCheck : public ::testing::Test {
protected:
    UpdateCheck() : guard({"QUILLERY_UPDATE_URL", "QUILLERY_SECOURS_DIR"}) {
        update::reset_for_tests();
        ::setenv("QUILLERY_SECOURS_DIR", (dir / "secours").c_str(), 1);
        ::setenv("QUILLERY_UPDATE_URL", reply_file().c_str(), 1);
    }
    ~UpdateCheck() override { update::reset_for_tests(); }
    std::filesystem::path reply_file() const { return dir / "version.json"; }
    void reply(const std::string& text) { test::write_file(reply_file(), text); }
    test::TempDir dir;
    test::EnvGuard guard;
};

TEST_F(UpdateCheck, EndpointFromTheEnvironmentOnlyInTestRuns) {
    EXPECT_EQ(update::choose_endpoint(), reply_file().string());
    ::setenv("QUILLERY_UPDATE_URL", " \t", 1);
    EXPECT_EQ(update::choose_endpoint(), update::builtin_endpoint());
    ::setenv("QUILLERY_UPDATE_URL", " file:///x ", 1);
    EXPECT_EQ(update::choose_endpoint(), " file:///x ");  // unchanged, not trimmed
    ::unsetenv("QUILLERY_SECOURS_DIR");
    EXPECT_EQ(update::choose_endpoint(), update::builtin_endpoint());
    app::automation_mode.store(true);
    EXPECT_EQ(update::choose_endpoint(), " file:///x ");
    app::automation_mode.store(false);
    EXPECT_EQ(update::builtin_endpoint(), std::string(update::product_site()) + "/version.json");
}

TEST_F(UpdateCheck, PendingChecksAndTheNewestRelease) {
    reply(R"({"version":"1.4.0"})");
    update::start_check({}, false);
    // A manual request while the automatic check is pending changes nothing.
    update::start_check({}, true);
    auto first = wait_finished();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->manual);
    ASSERT_TRUE(first->result.has_value());
    EXPECT_EQ(update::available()->version, "1.4.0");
    EXPECT_FALSE(update::take_finished());  // idle again

    // A later newer answer replaces it; an older one or a failure leaves it.
    reply(R"(["1.5.1"])");
    update::start_check({}, true);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(update::available()->version, "1.5.1");
    reply(R"(["1.2.0"])");
    update::start_check({}, true);
    ASSERT_TRUE(wait_finished());
    std::filesystem::remove(reply_file());
    update::start_check({}, true);
    auto failed = wait_finished();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->result.error(), update::FetchError::Unreachable);
    EXPECT_EQ(update::available()->version, "1.5.1");
}

TEST_F(UpdateCheck, RepaintAfterTheAnswer) {
    reply(R"(["1.3.0"])");
    std::atomic<int> repaints{0};
    update::start_check([&] { ++repaints; }, true);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(repaints.load(), 1);
}

// A worker that cannot start is reported once, and the check is idle again: the next
// request starts a fresh one.
TEST_F(UpdateCheck, FailedStartIsReportedAndLeavesNoPendingCheck) {
    reply(R"(["1.3.0"])");
    // Thread limits do not hold for root: the child gives up its rights first.
    const int status = test::run_as_ordinary_user(
        [] {
            rlimit original{};
            ::getrlimit(RLIMIT_NPROC, &original);
            const rlimit none{0, original.rlim_max};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) return false;
            update::start_check({}, true);
            const auto failed = update::take_finished();
            ::setrlimit(RLIMIT_NPROC, &original);
            if (!failed || !failed->start_failed) return false;
            const auto text = update::status_text(*failed, true);
            if (!text || !text->starts_with("Could not start the update check: ")) return false;
            update::start_check({}, true);
            return wait_finished().has_value();
        },
        0, false);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The scenario command "update check" is a manual check whose answer reaches the status
// line through the per-frame poll.
TEST_F(UpdateCheck, ScenarioCommandReportsOnTheStatusLine) {
    test::HeadlessEnv env;
    ::setenv("QUILLERY_SECOURS_DIR", (dir / "secours").c_str(), 1);
    auto made = env.make();
    app::App& a = *made.app;
    const struct {
        std::optional<std::string> reply;  // none: no file
        std::string status;
    } rows[] = {
        {R"({"version":"1.4.0"})", "Quillery 1.4.0 is available… (Help menu)"},
        {R"(["1.3.0"])", "Quillery 1.3.0 is up to date."},
        {std::nullopt, "Could not check for updates (no connection?)."},
        {"<html>", "Could not check for updates: the server's response could not be read."},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(reply_file());
        if (row.reply) reply(*row.reply);
        a.status.clear();
        app::scenario_step(a, "update check");
        for (int i = 0; i < 1000 && a.status.empty(); ++i) {
            update::poll_message(a);
            if (a.status.empty()) std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(a.status, row.status);
    }
    // Other words start nothing.
    app::scenario_step(a, "update now");
    EXPECT_FALSE(update::take_finished());
}

// ---- companion requests ----

class Companion : public ::testing::Test {
protected:
    Companion() {
        macopen::clear_queues_for_tests();
        made = env.make();
        sample = test::write_sample(env.dir / "Sample.quillery");
    }
    ~Companion() override { macopen::clear_queues_for_tests(); }
    void receive(const std::string& url) { macopen::open_urls({url}, {}, {}); }
    app::App& a() { return *made.app; }
    bool step(double now) {
        bool focus = false;
        const bool waiting = app::companion_step(a(), now, focus);
        last_focus = focus;
        return waiting;
    }
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    std::filesystem::path sample;
    bool last_focus = false;
};

TEST_F(Companion, MatchesByFileThenFamily) {
    a().open_now(sample.string());
    a().new_document();  // a second document of the same family, active
    a().doc().font.info.family = "Sample";
    ASSERT_EQ(a().active_index(), 1u);

    // By file first, although the active document has the family.
    receive("quillery://glyphes?fichier=" + sample.string() + "&famille=Sample&noms=B+A");
    EXPECT_FALSE(step(10.0));
    EXPECT_EQ(a().active_index(), 0u);
    EXPECT_EQ(a().doc().edit_view.edit_line, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(a().doc().view, app::View::Edit);
    EXPECT_EQ(a().status, "From Quillery Control: B A");
    EXPECT_TRUE(last_focus);
    EXPECT_FALSE(a().companion_request);

    // By family, letters and digits without case: a name that misses is found by its code.
    a().doc().font.info.family = "My Sans-Serif 2";
    a().switch_document(1);
    receive("quillery://glyphes?famille=my+sans+serif2&noms=a+zz&codes=0+42");
    step(11.0);
    EXPECT_EQ(a().active_index(), 0u);
    EXPECT_EQ(a().doc().edit_view.edit_line, (std::vector<std::string>{"B"}));

    // Nothing found: the names are reported missing from the font now active.
    receive("quillery://glyphes?famille=my+sans+serif2&noms=q+r&codes=0+0");
    step(12.0);
    EXPECT_EQ(a().status, "\u201cq r\u201d is not in My Sans-Serif 2.");
    EXPECT_TRUE(last_focus);
}

TEST_F(Companion, OnlyTheLastOfAFrameAndTheWait) {
    a().open_now(sample.string());
    receive("quillery://glyphes?famille=Sample&noms=A");
    receive("quillery://glyphes?famille=Nowhere&noms=B");
    EXPECT_TRUE(step(20.0));
    ASSERT_TRUE(a().companion_request);
    EXPECT_EQ(a().companion_request->family, "Nowhere");
    EXPECT_TRUE(step(25.9));
    EXPECT_FALSE(step(26.0));
    EXPECT_FALSE(a().companion_request);
    EXPECT_EQ(a().status, "Open the source of \u201cNowhere\u201d in Quillery to edit \u201cB\u201d.");
    EXPECT_FALSE(last_focus);
}

// Outside automation runs a link may not open a file on its own: the user is asked, and the
// wait only starts once the file is being opened.
TEST_F(Companion, OpeningAFileNeedsTheUsersYes) {
    receive("quillery://glyphes?fichier=" + sample.string() + "&noms=A");
    EXPECT_FALSE(step(1.0));
    EXPECT_EQ(a().companion_confirm, sample.string());
    EXPECT_FALSE(a().find_document(sample.string()));
    EXPECT_FALSE(step(30.0));  // no timeout while the question is up
    EXPECT_TRUE(a().companion_request);
    EXPECT_FALSE(a().background.opening_task);

    // Not a source document, or missing: nothing is asked, the request waits out.
    const auto binary = env.dir / "Sample.ttf";
    test::write_file(binary, "x");
    for (const std::string& file : {binary.string(), (env.dir / "Missing.ufo").string()}) {
        a().companion_confirm.reset();
        receive("quillery://glyphes?fichier=" + file + "&noms=A");
        EXPECT_TRUE(step(40.0));
        EXPECT_FALSE(a().companion_confirm);
    }
}

TEST_F(Companion, AutomationRunsOpenTheFileAtOnce) {
    app::automation_mode.store(true);
    receive("quillery://glyphes?fichier=" + sample.string() + "&noms=A");
    EXPECT_TRUE(step(1.0));
    EXPECT_FALSE(a().companion_confirm);
    ASSERT_TRUE(a().find_document(sample.string()));
    // The next frame finds the opened document by its file.
    EXPECT_FALSE(step(1.1));
    EXPECT_EQ(a().doc().edit_view.edit_line, std::vector<std::string>{"A"});
    EXPECT_EQ(a().documents.size(), 1u);  // the untouched untitled document gave way
}

// ---- the per-user socket ----

class DocumentSocket : public ::testing::Test {
protected:
    DocumentSocket() : guard({"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"}) {
        std::filesystem::create_directory(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("DISPLAY", ":42.0", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
    test::TempDir dir;
    test::EnvGuard guard;
};

TEST_F(DocumentSocket, PathNeedsAPrivateRuntimeFolder) {
    EXPECT_EQ(platform::document_socket_path(), dir / "run" / "quillery-42.0.sock");
    ::setenv("DISPLAY", "", 1);
    EXPECT_EQ(platform::document_socket_path(), dir / "run" / "quillery.sock");
    ::chmod((dir / "run").c_str(), 0755);
    EXPECT_FALSE(platform::document_socket_path());
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_FALSE(platform::document_socket_path());
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(platform::document_socket_path());
}

TEST_F(DocumentSocket, HandOverReachesTheListener) {
    std::mutex mutex;
    std::vector<std::string> received;
    const std::string message = macopen::encode_message({{true, "/x/Sans.ufo"}});
    EXPECT_FALSE(platform::hand_over_documents(message));  // nobody listens yet
    {
        auto listener = platform::listen_for_documents([&](std::string_view m) {
            std::lock_guard lock(mutex);
            received.emplace_back(m);
            return m.starts_with("quillery-open");
        });
        ASSERT_TRUE(listener);
        const auto path = *platform::document_socket_path();
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);  // closed to the group and others
        // A second instance does not take the socket over.
        EXPECT_FALSE(platform::listen_for_documents([](std::string_view) { return true; }));
        EXPECT_TRUE(platform::hand_over_documents(message));
        EXPECT_FALSE(platform::hand_over_documents("refused"));  // not acknowledged
    }
    EXPECT_EQ(received, (std::vector<std::string>{message, "refused"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "run" / "quillery-42.0.sock"));  // removed on the way out
}

TEST_F(DocumentSocket, StaleSocketReplacedOtherFilesLeftAlone) {
    const auto path = *platform::document_socket_path();
    {
        // A socket file whose owner is gone.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    auto listener = platform::listen_for_documents([](std::string_view) { return true; });
    EXPECT_TRUE(listener);
    listener.reset();
    test::write_file(path, "not a socket");
    EXPECT_FALSE(platform::listen_for_documents([](std::string_view) { return true; }));
    EXPECT_TRUE(std::filesystem::exists(path));
}

// ---- worker jobs ----

TEST(WorkerJobs, WorkerCountsAndFallbacks) {
    const struct {
        std::optional<std::size_t> processors;
        std::size_t generative, cards;
    } rows[] = {
        {std::nullopt, 3, 2}, {1, 1, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 2},
        {7, 6, 3},            {8, 7, 4}, {9, 8, 4}, {64, 8, 4},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(tache::generative_workers(row.processors), row.generative) << row.processors.value_or(0);
        EXPECT_EQ(tache::card_workers(row.processors), row.cards) << row.processors.value_or(0);
    }
    const auto online = tache::available_parallelism();
    ASSERT_TRUE(online);
    EXPECT_GE(*online, 1u);
}

}  // namespace
