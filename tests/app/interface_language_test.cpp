// The interface has one language road: every text is chosen by `lang::tr` with the language its
// function is given, rather than by a language helper or a choice of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app_test_util.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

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
        // The road itself is the one place that chooses.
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
