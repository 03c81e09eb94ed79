// Our fonts against fontmake's from the same UFO sources: same glyph order, character map,
// advances, naming, OS/2 and hhea fields, glyph boxes within one unit, and the same shaping.
// Every font must also pass ots-sanitize and be read by fontTools without a warning.
// fontmake is slow: the peer fonts are built once, all of them in parallel, for the one test below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "compile_fixtures.h"
#include "core/compile/compile.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const fs::path& work_dir() {
    static test::TempDir dir;
    return dir.path();
}

void compile_peers_write_bytes(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct CompilePeersPair {
    fs::path ours, peer;
    std::string error;
};

// Each case: our font from `compile_master`, and fontmake's from the UFO that the sources export
// writes for that master.
const std::map<std::string, CompilePeersPair>& pairs() {
    static const std::map<std::string, CompilePeersPair> built = [] {
        std::vector<std::pair<std::string, model::Font>> fonts;
        auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
        if (mulish)
            for (const auto& m : mulish->masters) fonts.emplace_back("Mulish-" + m.name, compile::single_master(*mulish, m.id));
        fonts.emplace_back("components", test::component_font());
        fonts.emplace_back("cursive", test::cursive_font());
        std::map<std::string, CompilePeersPair> out;
        std::vector<std::pair<std::string, std::future<test::RunResult>>> runs;
        for (auto& [name, font] : fonts) {
            CompilePeersPair p;
            p.ours = work_dir() / (name + "-ours.ttf");
            p.peer = work_dir() / (name + "-peer.ttf");
            auto bytes = compile::compile_master(font, font.masters.front().id);
            if (!bytes) p.error = "ours: " + bytes.error().message_in(false);
            else compile_peers_write_bytes(p.ours, *bytes);
            auto ufo = ufo::export_sources(font, (work_dir() / (name + "-src")).string(), true);
            if (!ufo) p.error += "sources: " + ufo.error().detail;
            else
                runs.emplace_back(name, std::async(std::launch::async, test::run_program,
                                                   std::vector<std::string>{test::fontmake_program(), "-u", *ufo, "-o", "ttf",
                                                                            "--output-path", p.peer.string()},
                                                   std::vector<std::string>{}));
            out.emplace(name, p);
        }
        for (auto& [name, run] : runs) {
            auto r = run.get();
            if (r.status != 0) out[name].error += "fontmake: " + r.err;
        }
        return out;
    }();
    return built;
}

std::vector<std::string> case_names() { return {"Mulish-ExtraLight", "Mulish-Bold", "Mulish-Black", "components", "cursive"}; }

bool compile_peers_peers_present() { return fs::exists("/usr/bin/fontmake") && fs::exists("/usr/bin/hb-shape") && fs::exists("/usr/bin/ots-sanitize"); }

void check_tables() {
    for (const auto& name : case_names()) {
        SCOPED_TRACE(name);
        auto it = pairs().find(name);
        ASSERT_NE(it, pairs().end());
        const CompilePeersPair& p = it->second;
        ASSERT_TRUE(p.error.empty()) << p.error;
        auto ots = test::run_program({"/usr/bin/ots-sanitize", p.ours.string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
        auto cmp = test::run_program({"/usr/bin/python3", (fs::path(QUILLERY_SOURCE_DIR) / "tests/support/compare_fonts.py").string(),
                                      p.ours.string(), p.peer.string()});
        ASSERT_EQ(cmp.status, 0) << cmp.err;
        EXPECT_EQ(cmp.out, "") << "differences from fontmake";
    }
}

std::string shape(const fs::path& font, const fs::path& texts, const std::string& extra) {
    std::vector<std::string> argv = {"/usr/bin/hb-shape", font.string(), "--text-file=" + texts.string()};
    if (!extra.empty()) argv.push_back(extra);
    auto r = test::run_program(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

void check_shaping() {
    const fs::path texts = fs::path(QUILLERY_FIXTURES_DIR) / "compile" / "texts.txt";
    test::write_file(work_dir() / "fixture-texts.txt",
                     "AV AVA TV To Ao \xC3\x81V \xC3\x81T \xC3\x85V A\xCC\x81 o\xCC\x81\xCC\x80 \xE1\xBA\xA4 fi fif\xCC\x81 Vo\n"
                     "\xD8\xA8\xD8\xAA\xD8\xB3 \xD8\xB3\xD8\xA8 ab aab ba\n");
    struct Case {
        const char* font;
        fs::path texts;
        std::string option;
        std::string without;  // features whose absence must change the result
    };
    const Case cases[] = {
        {"Mulish-Black", texts, "", "--features=-kern,-mark,-mkmk,-liga,-frac"},
        {"Mulish-Black", texts, "--language=tr", ""},
        {"Mulish-Bold", texts, "--language=vi", ""},
        {"Mulish-ExtraLight", texts, "", ""},
        {"components", work_dir() / "fixture-texts.txt", "", "--features=-kern,-mark,-mkmk"},
        {"cursive", work_dir() / "fixture-texts.txt", "", "--features=-curs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.option);
        const CompilePeersPair& p = pairs().at(c.font);
        ASSERT_TRUE(p.error.empty()) << p.error;
        std::string ours = shape(p.ours, c.texts, c.option);
        EXPECT_EQ(ours, shape(p.peer, c.texts, c.option));
        // The generated features must act on these texts, or the comparison would prove nothing.
        if (!c.without.empty()) {
            EXPECT_NE(ours, shape(p.ours, c.texts, c.without));
        }
    }
}

// One test, so that CTest, which runs each test in a process of its own, builds the peer fonts once.
TEST(CompilePeers, TablesAndShapingMatchFontmake) {
    if (!compile_peers_peers_present()) GTEST_SKIP() << "fontmake, hb-shape or ots-sanitize missing";
    {
        SCOPED_TRACE("tables");
        check_tables();
    }
    {
        SCOPED_TRACE("shaping");
        check_shaping();
    }
}

}  // namespace
}  // namespace quillery
