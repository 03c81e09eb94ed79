// `--inspect` on real sources and binaries, read back by the peer readers, and `--selftest`
// with its fonts checked by ots-sanitize and hb-shape.
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// Runs the quillery executable as a child process and judges it by its exit status, its two output
// streams and the files it leaves. For --inspect, regular expressions reduce the French report to
// short fact lines, which are compared with those a Python script prints for the same file. For
// --selftest, the output is checked line by line at fixed positions, then the fonts left in the
// folder go to the external tools. Tests that use those tools skip when one is absent.
const char* const inspect_selftest_python = "/usr/bin/python3";

// A final newline yields no extra empty entry: "a\nb\n" gives two lines. The checks on out.back()
// and on the number of lines rely on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

fs::path support_file(const std::string& name) { return fs::path(QUILLERY_SOURCE_DIR) / "tests" / "support" / name; }

// "glyphs N", "upm N" and "master ASC CAP X DESC PAIRS" lines, from our report or the peers'.
std::vector<std::string> facts_of_report(const std::string& out) {
    // Both patterns must match a whole line, so a reworded report yields no facts and the
    // comparison with the peer fails.
    static const std::regex head(R"(^.* — (\d+) glyphes \(\d+ vides, \d+ avec composants\), UPM (\d+)$)");
    // The metrics are captured as text, not as numbers: 700 and 700.0 would count as different.
    static const std::regex master(R"(^  master .* : asc (\S+) cap (\S+) x (\S+) desc (\S+), (\d+) paires de crénage$)");
    std::vector<std::string> facts;
    for (const std::string& line : lines_of(out)) {
        std::smatch m;
        if (std::regex_match(line, m, head)) {
            facts.push_back("glyphs " + m[1].str());
            facts.push_back("upm " + m[2].str());
        } else if (std::regex_match(line, m, master)) {
            // The master's name is dropped: "  master Light : asc 700 cap 650 x 480 desc -200, 12
            // paires de crénage" becomes "master 700 650 480 -200 12".
            facts.push_back("master " + m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                            m[5].str());
        }
    }
    return facts;
}

// Duplicates are kept, so two masters with equal metrics must appear twice on both sides.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool peers_present() {
    return fs::exists(inspect_selftest_python) && fs::exists("/usr/bin/ots-sanitize") && fs::exists("/usr/bin/hb-shape");
}

TEST(Inspect, CountsAndMetricsMatchThePeerReaders) {
    if (!peers_present()) GTEST_SKIP() << "python3, ots-sanitize or hb-shape missing";
    struct Case {
        std::string file;
        // When true, a .ttf path is added to the command, and the report's last line and the
        // written font are checked too.
        bool compile;
    };
    const Case cases[] = {
        {"mulish/Mulish.glyphs", true},
        {"signika/Signika.glyphs", false},
        {"mulish/ufo/Mulish.designspace", false},
        {"source-sans/SourceSans3-Regular.otf", true},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = (test::corpus_dir() / c.file).string();
        std::vector<std::string> argv{test::quillery_exe(), "--inspect", file};
        // The name comes from the stem alone, so two compiling cases with the same stem would
        // write to one file.
        const fs::path ttf = dir.path() / (fs::path(c.file).stem().string() + ".ttf");
        if (c.compile) argv.push_back(ttf.string());
        const auto ours = test::run_program(argv);
        ASSERT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.err, "");

        const auto peer = test::run_program({inspect_selftest_python, support_file("inspect_facts.py").string(), file});
        ASSERT_EQ(peer.status, 0) << peer.err;
        std::vector<std::string> expected = lines_of(peer.out);
        std::vector<std::string> got = facts_of_report(ours.out);
        // A binary's kerning is not counted by the peer: compare the metrics only.
        for (std::string& line : expected) {
            if (line.ends_with(" -")) {
                // Only the dash is cut. The space before it stays, so a prefix ending in "-200 "
                // cannot match a descender of -2000.
                const std::string prefix = line.substr(0, line.size() - 1);
                for (std::string& g : got)
                    if (g.starts_with(prefix)) g = line;
            }
        }
        EXPECT_EQ(sorted(got), sorted(expected)) << ours.out;

        const auto out = lines_of(ours.out);
        EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("  axes ["); }));
        EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                                [](const std::string& l) { return l.starts_with("  métriques verticales"); }));
        if (!c.compile) continue;
        ASSERT_TRUE(out.back().starts_with("  compilé : " + ttf.string() + " (")) << out.back();
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", ttf.string(), (dir.path() / "ots.ttf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
        // The compiled glyph count and byte count of the report are the file's.
        const std::string size = std::to_string(fs::file_size(ttf));
        // The opening parenthesis pins the whole number: a size of 4096 is not found in "(14096
        // octets, ".
        EXPECT_NE(out.back().find("(" + size + " octets, "), std::string::npos) << out.back();
    }
}

TEST(SelfTest, TwiceOnOneFolderAndItsFontsHoldUp) {
    if (!peers_present()) GTEST_SKIP() << "python3, ots-sanitize or hb-shape missing";
    test::TempDir dir;
    const fs::path folder = dir.path() / "run";
    // The second run finds the first one's files in place and must succeed with the same lines.
    // The extra argument must change nothing.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto result = test::run_program({test::quillery_exe(), "--selftest", folder.string(), "ignored"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const auto out = lines_of(result.out);
        // Stops the test here on another count, since the checks below index up to out[6].
        ASSERT_EQ(out.size(), 7u) << result.out;
        for (const std::string& line : out) EXPECT_TRUE(line.starts_with("ok  ")) << line;
        EXPECT_TRUE(out[0].starts_with("ok  " + (folder / "demo.quillery").string() + " (")) << out[0];
        EXPECT_TRUE(out[2].starts_with("ok  QuilleryDemo-Variable.ttf  ")) << out[2];
        EXPECT_TRUE(out[3].starts_with("ok  QuilleryDemo-Regular.ttf  ")) << out[3];
        EXPECT_TRUE(out[6].starts_with("ok  shaping « Ho » : avance 690 (Regular), ")) << out[6];
    }
    for (const char* name : {"QuilleryDemo-Variable.ttf", "QuilleryDemo-Regular.ttf", "QuilleryDemo-Medium.ttf",
                             "QuilleryDemo-Bold.ttf"}) {
        SCOPED_TRACE(name);
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", (folder / name).string(), (dir.path() / "o.ttf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    }
    // No variation is given, so the variable font is shaped at its default location, where H must
    // have the advance of 690 that the self-test prints for Regular.
    const auto shaped = test::run_program({"/usr/bin/hb-shape", (folder / "QuilleryDemo-Variable.ttf").string(), "Ho"});
    ASSERT_EQ(shaped.status, 0) << shaped.err;
    EXPECT_TRUE(shaped.out.starts_with("[H=0+690|o=1+")) << shaped.out;
}

TEST(SelfTest, TheDefaultFolderIsPrivateAndRemoved) {
    test::TempDir tmp;
    // TMPDIR is an empty folder of this test's own, so whatever the run left behind would show in
    // the emptiness check below. That check has to come before the blocking file is written.
    const auto result = test::run_program({test::quillery_exe(), "--selftest"}, {"TMPDIR=" + tmp.path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto out = lines_of(result.out);
    ASSERT_FALSE(out.empty());
    const std::string prefix = "ok  " + (tmp.path() / "quillery-selftest-").string();
    EXPECT_TRUE(out[0].starts_with(prefix)) << out[0];
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "the run's folder is gone";

    // A file in the way of the folder fails the first step with the system's message.
    test::write_file(tmp.path() / "file", "x");
    const auto blocked = test::run_program({test::quillery_exe(), "--selftest", (tmp.path() / "file").string()});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(blocked.err.starts_with("autotest : ")) << blocked.err;
    // The failed run must neither delete the file nor put a folder in its place.
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / "file"));
}

}  // namespace
}  // namespace quillery
