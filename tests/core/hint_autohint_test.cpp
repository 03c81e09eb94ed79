// Running the autohinter: where it is looked for, the arguments it gets, what its failures
// become, and its private folder. Fake programs stand in for it, except in the last test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "core/compile/compile.h"
#include "core/hint/hint.h"
#include "core/model/font.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(HintAutohint, Arguments) {
    struct Case {
        hint::HintSettings settings;
        Args before_paths;
    };
    const Case cases[] = {
        {{0, 0, false, true}, {"--no-info", "--hinting-range-min=1", "--hinting-range-max=1"}},
        {{20, 10, false, true}, {"--no-info", "--hinting-range-min=20", "--hinting-range-max=21"}},
        {{8, 50, false, true}, {"--no-info", "--hinting-range-min=8", "--hinting-range-max=50"}},
        {{8, 50, true, false},
         {"--no-info", "--hinting-range-min=8", "--hinting-range-max=50", "--strong-stem-width=gGD", "--x-height-snapping-exceptions=-"}},
        {{4294967295u, 0, false, true}, {"--no-info", "--hinting-range-min=4294967295", "--hinting-range-max=4294967296"}},
    };
    for (const auto& c : cases) {
        Args expected = c.before_paths;
        expected.push_back("/t/in.ttf");
        expected.push_back("/t/out.ttf");
        EXPECT_EQ(hint::ttfautohint_args(c.settings, "/t/in.ttf", "/t/out.ttf"), expected);
    }
}

TEST(HintAutohint, Candidates) {
    const Args fixed = {"/opt/homebrew/bin/ttfautohint", "/usr/local/bin/ttfautohint", "/usr/bin/ttfautohint"};
    Args with_exe = {"/app/bin/ttfautohint", "/app/bin/../Resources/ttfautohint", "/app/bin/tools/vendor/ttfautohint/mac/ttfautohint",
                     "/a/ttfautohint", "/b/ttfautohint"};
    with_exe.insert(with_exe.end(), fixed.begin(), fixed.end());
    // Empty PATH entries would be the working folder: they are skipped.
    EXPECT_EQ(hint::ttfautohint_candidates("/app/bin", ":/a::/b:"), with_exe);
    EXPECT_EQ(hint::ttfautohint_candidates(std::nullopt, ""), fixed);

    test::TempDir dir;
    fs::create_directories(dir / "folder" / "ttfautohint");
    test::write_file(dir / "file", "x");
    EXPECT_EQ(hint::first_existing({(dir / "none").string(), (dir / "folder" / "ttfautohint").string(), (dir / "file").string()}),
              (dir / "file").string());
    EXPECT_EQ(hint::first_existing({(dir / "none").string()}), std::nullopt);
}

// A stand-in program: records its arguments in `record`, then runs `body`.
fs::path fake_program(const fs::path& folder, const std::string& body) {
    fs::create_directories(folder);
    const fs::path program = folder / "ttfautohint";
    test::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (folder / "record").string() + "\"\n" + body + "\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

std::vector<fs::path> hint_folders(const fs::path& tmp) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().starts_with("quillery-hint-")) out.push_back(e.path());
    return out;
}

TEST(HintAutohint, FakeProgramFirstInPath) {
    test::TempDir dir;
    test::EnvGuard env({"PATH", "TMPDIR"});
    fs::create_directories(dir / "tmp");
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const std::vector<std::uint8_t> font = {1, 2, 3, 4, 5};

    // Success: the program copies its input to its output.
    fake_program(dir / "ok", "cp \"$4\" \"$5\"");
    ::setenv("PATH", ((dir / "ok").string() + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_EQ(hint::ttfautohint_path(), (dir / "ok" / "ttfautohint").string());
    auto hinted = hint::ttfautohint_with(font, {});
    ASSERT_TRUE(hinted) << hinted.error();
    EXPECT_EQ(*hinted, font);
    std::istringstream record(test::read_file(dir / "ok" / "record"));
    Args argv;
    for (std::string line; std::getline(record, line);) argv.push_back(line);
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ((Args{argv.begin(), argv.begin() + 3}), (Args{"--no-info", "--hinting-range-min=8", "--hinting-range-max=50"}));
    const fs::path folder = fs::path(argv[3]).parent_path();
    EXPECT_TRUE(folder.filename().string().starts_with(fmt::format("quillery-hint-{}-5-", ::getpid())));
    EXPECT_EQ(fs::path(argv[3]).filename(), "in.ttf");
    EXPECT_EQ(fs::path(argv[4]).filename(), "out.ttf");
    EXPECT_TRUE(hint_folders(dir / "tmp").empty());  // removed once the program has run

    // Failure: the error output, trimmed of its blank lines, after "ttfautohint : ", in both languages.
    fake_program(dir / "bad", "printf '\\n\\n  le fichier est abîmé\\n\\n' >&2\nexit 1");
    ::setenv("PATH", ((dir / "bad").string() + ":/usr/bin:/bin").c_str(), 1);
    auto failed = hint::ttfautohint_with(font, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (lang::Text{"ttfautohint : le fichier est abîmé", "ttfautohint : le fichier est abîmé"}));
    EXPECT_TRUE(hint_folders(dir / "tmp").empty());

    // A program that succeeds without writing its output: the system's text, folder removed.
    fake_program(dir / "silent", "exit 0");
    auto missing = hint::ttfautohint_from({(dir / "silent" / "ttfautohint").string()}, font, {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().detail.starts_with("ttfautohint"));
    EXPECT_NE(missing.error().detail, missing.error().detail_fr);  // the system's reason, in each language
    EXPECT_TRUE(hint_folders(dir / "tmp").empty());

    // Nowhere to be found: nothing is created.
    auto none = hint::ttfautohint_from({(dir / "nowhere" / "ttfautohint").string()}, font, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (lang::Text{"ttfautohint introuvable", "ttfautohint introuvable"}));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST(HintAutohint, TwoRunsOnInputsOfTheSameLength) {
    test::TempDir dir;
    // Each run lingers long enough for the two to overlap, then answers its own input.
    const fs::path program = fake_program(dir / "slow", "sleep 0.3; cp \"$4\" \"$5\"");
    const std::vector<std::uint8_t> a(1000, 'a'), b(1000, 'b');
    auto first = std::async(std::launch::async, [&] { return hint::ttfautohint_from({program.string()}, a, {}); });
    auto second = std::async(std::launch::async, [&] { return hint::ttfautohint_from({program.string()}, b, {}); });
    auto ra = first.get(), rb = second.get();
    ASSERT_TRUE(ra) << ra.error();
    ASSERT_TRUE(rb) << rb.error();
    EXPECT_EQ(*ra, a);
    EXPECT_EQ(*rb, b);
}

std::string hint_autohint_shape(const fs::path& font, const fs::path& texts) {
    auto r = test::run_program({"/usr/bin/hb-shape", font.string(), "--text-file=" + texts.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(HintAutohint, RealProgramOnMulish) {
    if (!fs::exists("/usr/bin/ttfautohint") || !fs::exists("/usr/bin/ots-sanitize") || !fs::exists("/usr/bin/hb-shape"))
        GTEST_SKIP() << "ttfautohint, ots-sanitize or hb-shape missing";
    auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(mulish) << mulish.error();
    auto ttf = compile::compile_master(*mulish, mulish->masters.front().id);
    ASSERT_TRUE(ttf) << ttf.error();
    auto hinted = hint::ttfautohint_with(*ttf, {});
    ASSERT_TRUE(hinted) << hinted.error();
    test::TempDir dir;
    test::write_file(dir / "plain.ttf", std::string(ttf->begin(), ttf->end()));
    test::write_file(dir / "hinted.ttf", std::string(hinted->begin(), hinted->end()));
    auto ots = test::run_program({"/usr/bin/ots-sanitize", (dir / "hinted.ttf").string()});
    EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    auto ref = sfnt::FontRef::open(*hinted);
    ASSERT_TRUE(ref);
    for (const auto& tag : {cff::make_tag("fpgm"), cff::make_tag("prep"), cff::make_tag("cvt ")})
        EXPECT_TRUE(ref->table(tag)) << cff::tag_text(tag);
    const fs::path texts = fs::path(QUILLERY_FIXTURES_DIR) / "compile" / "texts.txt";
    EXPECT_EQ(hint_autohint_shape(dir / "hinted.ttf", texts), hint_autohint_shape(dir / "plain.ttf", texts));
}

}  // namespace
}  // namespace quillery
