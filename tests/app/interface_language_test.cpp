// The interface has one language road: the App's setting reaches the thread's flag where a
// frame starts and on the threads of the tasks it starts, and every text is chosen by that
// flag rather than by a language helper or a flag of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "app/platform/platform.h"
#include "app_test_util.h"
#include "core/lang/lang.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

TEST(InterfaceLanguage, TheFrameAndTheTasksSpeakTheAppsLanguage) {
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        test::HeadlessEnv env;
        auto made = env.make();
        app::App& app = *made.app;
        app.english = english;

        // Whatever ran on the interface thread before left the other language behind.
        lang::set_english(!english);
        test::HeadlessUi ui;
        platform::Frame frame;
        app.raw_input_hook(frame);
        EXPECT_EQ(lang::english(), english) << "the frame starts in the settings' language";

        // A task thread starts with its flag clear (French): it speaks the App's language
        // because the thread that starts it hands its own over.
        std::atomic<int> seen{-1};
        ASSERT_TRUE(app.start_task("Task", [&](model::Font font, progress::Progress&)
                                               -> std::expected<app::AutomationResult, std::string> {
            seen = lang::english() ? 1 : 0;
            return app::AutomationResult{std::move(font), false, lang::tr("fini", "finished")};
        }));
        for (int i = 0; i < 2000 && app.background.task; ++i) {
            app.poll_current();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(app.background.task);
        EXPECT_EQ(seen.load(), english ? 1 : 0);
        EXPECT_EQ(app.status, english ? "finished" : "fini");
    }
}

TEST(InterfaceLanguage, ChoosingTheLanguageSetsTheFlagAtOnce) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    for (const bool english : {false, true, false}) {
        app.english = english;
        EXPECT_EQ(lang::english(), english);
        EXPECT_EQ(static_cast<bool>(app.english), english);
    }
}

TEST(InterfaceLanguage, NoFileKeepsALanguageChoiceOfItsOwn) {
    struct Pattern {
        const char* what;
        std::regex re;
    };
    const std::vector<Pattern> patterns = {
        {"a tr or pick helper taking the App", std::regex(R"(\b(tr|pick)\s*\(\s*(const\s+)?(app::)?App\s*&)")},
        {"a tr or pick helper taking a language flag", std::regex(R"(\b(tr|pick)\s*\(\s*bool\s+\w+\s*,)")},
        {"a call of tr with the App", std::regex(R"((^|[^:\w])tr\s*\(\s*\*?app_?\s*,)")},
        {"a call of tr or pick with a flag", std::regex(R"((^|[^:\w])(tr|pick)\s*\(\s*(english|en)\s*,)")},
        {"a choice on a language flag", std::regex(R"(\b(english|en)(\s*\(\s*\))?\s*\)?\s*\?[^?])")},
    };
    const fs::path root = fs::path(QUILLERY_SOURCE_DIR) / "src";
    std::size_t scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app")) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        const std::string name = path.lexically_relative(root).generic_string();
        // The road itself is the one place that chooses by the flag.
        if (name.starts_with("app/lang/")) continue;
        const std::string text = test::read_file(path);
        ASSERT_FALSE(text.empty()) << name;
        ++scanned;
        for (const Pattern& p : patterns) {
            std::smatch m;
            if (std::regex_search(text, m, p.re)) {
                const auto line = std::count(text.begin(), text.begin() + m.position(0), '\n') + 1;
                ADD_FAILURE() << name << ":" << line << ": " << p.what << ": " << m.str(0);
            }
        }
    }
    EXPECT_GT(scanned, 100u) << "the scan found the application's sources";
}

}  // namespace
}  // namespace quillery
