// Typing and proofing the scripts the shaper sets by their own rules, on the real window:
// Bengali (the corpus family) and Khmer (a small fixture) typed with the Text tool take the
// glyphs and places hb-shape gives them on the font the program exports (a pre-base i-matra,
// a reph, conjuncts, below-base forms; the split vowel oe, a coeng with its pre-base ro), and the
// Preview draws Bengali, Khmer, Devanagari and Arabic samples glyph for glyph as hb-shape
// shapes them on that font.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/khmer_font.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// One glyph as hb-shape gives it: its id (or name), and its origin from the line's start.
struct HbGlyph {
    std::string glyph;
    long x = 0, y = 0;
};

// hb-shape's glyphs on `font` for `text` in `script` ("beng"), by glyph id.
std::vector<HbGlyph> shape_with_hb(const fs::path& font, const std::string& text, const std::string& script) {
    const std::vector<std::string> argv = {"/usr/bin/hb-shape", "--script=" + script, "--no-glyph-names",
                                           "--no-clusters", font.string(), text};
    const test::RunResult run = test::run_program(argv, {"LC_ALL=C.UTF-8"});
    std::vector<HbGlyph> out;
    std::string s = run.out;
    std::erase(s, '[');
    std::erase(s, ']');
    std::erase(s, '\n');
    std::stringstream in(s);
    long pen = 0;
    // "name@dx,dy+advance" or "name+advance"
    for (std::string item; std::getline(in, item, '|');) {
        if (item.empty()) continue;
        const auto at = item.find('@'), plus = item.find('+');
        HbGlyph g;
        g.glyph = item.substr(0, std::min(at, plus));
        long dx = 0, dy = 0;
        if (at != std::string::npos) std::sscanf(item.c_str() + at + 1, "%ld,%ld", &dx, &dy);
        g.x = pen + dx;
        g.y = dy;
        if (plus != std::string::npos) pen += std::stol(item.substr(plus + 1));
        out.push_back(g);
    }
    return out;
}

// The font as the program exports it: compiled by its command line.
fs::path exported(const test::TempDir& dir, const fs::path& source, const std::string& name) {
    const fs::path out = dir / (name + ".ttf");
    const test::RunResult run = test::run_program({test::quillery_exe(), "--inspect", source.string(), out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
}

// The words of a widget's values after `key=`, up to the next key or the end.
std::vector<std::string> words_after(const std::string& widget, const std::string& key, const std::string& until = "") {
    std::vector<std::string> out;
    const auto at = widget.find(" " + key + "=");
    if (at == std::string::npos) return out;
    std::string rest = widget.substr(at + key.size() + 2);
    if (!until.empty()) rest = rest.substr(0, rest.find(" " + until + "="));
    std::istringstream in(rest);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The glyph order of the font's build: the font's own name of each glyph id of the binary.
std::vector<std::string> build_order(const model::Font& font) {
    std::vector<std::string> order;
    auto bytes = compile::compile(font, {.glyph_order = &order});
    EXPECT_TRUE(bytes.has_value());
    return order;
}

// The typed glyphs at the end of the edit line: their names and where the canvas lays them,
// from the first one's origin.
std::vector<HbGlyph> typed_glyphs(const std::string& canvas, std::size_t count) {
    const std::vector<std::string> line = words_after(canvas, "line");
    const std::vector<std::string> placed = words_after(canvas, "placed", "line");
    std::vector<HbGlyph> out;
    if (line.size() < count || placed.size() != line.size()) return out;
    long x0 = 0;
    for (std::size_t i = line.size() - count; i < line.size(); ++i) {
        HbGlyph h;
        h.glyph = line[i];
        long x = 0, y = 0;
        std::sscanf(placed[i].c_str(), "%ld,%ld", &x, &y);
        if (i == line.size() - count) x0 = x;
        h.x = x - x0;
        h.y = y;
        out.push_back(h);
    }
    return out;
}

std::string shown(const std::vector<HbGlyph>& glyphs) {
    std::string out;
    for (const HbGlyph& g : glyphs) out += g.glyph + "@" + std::to_string(g.x) + "," + std::to_string(g.y) + " ";
    return out;
}

class ScriptShaping : public test::GuiTest {
protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        if (IsSkipped()) return;
        if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
        bengali = test::corpus_dir() / "noto-sans-bengali/NotoSansBengali.glyphspackage";
        if (!fs::exists(bengali)) GTEST_SKIP() << "corpus missing";
        khmer = dir / "khmer.quillery";
        ASSERT_TRUE(project::save(test::khmer_font(), khmer));
    }

    // Types `text` with the Text tool into the edit line of `source` and checks the typed
    // glyphs, by name and place, against hb-shape's on the exported font.
    void typed_as_exported(const fs::path& source, const std::string& text, const std::string& script,
                           const char* shot) {
        SCOPED_TRACE(text);
        auto font = open::open_font(source.string());
        ASSERT_TRUE(font) << font.error();
        const fs::path binary = exported(dir, source, script);
        // hb-shape's glyph ids named as the font names them, through the build's glyph order.
        std::vector<HbGlyph> want = shape_with_hb(binary, text, script);
        ASSERT_FALSE(want.empty());
        const std::vector<std::string> order = build_order(*font);
        for (HbGlyph& g : want) {
            const std::size_t id = std::stoul(g.glyph);
            ASSERT_LT(id, order.size());
            g.glyph = order[id];
        }
        const test::GuiRun run = test::run_interface_script(
            dir, "wait 5\nclick \"Edit\"\nwaitfor \"Glyph canvas\"\nkey T\ntype " + text + "\nwait 150\n",
            {source.string()});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        if (const char* keep = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(keep) / shot, fs::copy_options::overwrite_existing);
        const std::string canvas = run.widget_line("canvas \"Glyph canvas\"");
        ASSERT_FALSE(canvas.empty()) << run.widgets;
        const std::vector<HbGlyph> got = typed_glyphs(canvas, want.size());
        ASSERT_EQ(got.size(), want.size()) << canvas;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].glyph, want[i].glyph) << i << "\n got " << shown(got) << "\nwant " << shown(want);
            EXPECT_NEAR(got[i].x, want[i].x, 1) << i << " " << want[i].glyph << "\n got " << shown(got) << "\nwant "
                                                << shown(want);
            EXPECT_NEAR(got[i].y, want[i].y, 1) << i << " " << want[i].glyph;
        }
    }

    test::TempDir dir;
    fs::path bengali, khmer;
};

// Bengali: the pre-base i-matra before its consonant, a reph over the syllable, the conjunct
// kssa as one glyph, ra below ka with the u-sign under them, and a lone u-sign under ka.
TEST_F(ScriptShaping, BengaliTypedInTheTextToolIsSetAsTheExportedFontShapesIt) {
    typed_as_exported(bengali, "কি র্কি ক্ষ ক্রুং কু", "beng", "bengali-edit-line.png");
}

// Khmer: oe split into e before its consonant and ii above it; coeng and ro made the
// pre-base ro, with the u-sign below.
TEST_F(ScriptShaping, KhmerTypedInTheTextToolIsSetAsTheExportedFontShapesIt) {
    typed_as_exported(khmer, "កើត ខើ ក្រុង", "khmr", "khmer-edit-line.png");
}

// The Preview's glyphs, line by line, against hb-shape's on the exported font, for a sample of
// each script; the Khmer sample is the one the Preview once drew with an extra vowel.
TEST_F(ScriptShaping, ThePreviewDrawsEachScriptAsTheExportedFontShapesIt) {
    struct Case {
        fs::path source;
        std::string text, script;
    };
    const fs::path devanagari = test::corpus_dir() / "noto-serif-devanagari/NotoSerifDevanagari.glyphspackage";
    const fs::path arabic = test::corpus_dir() / "noto-naskh-arabic/NotoNaskhArabic.glyphspackage";
    const Case cases[] = {
        {bengali, "কি র্কি ক্ষ ক্রুং", "beng"},
        {khmer, "កើត ខើ ក្រុង", "khmr"},
        {devanagari, "कि र्कि क्ष द्ध", "deva"},
        {arabic, "كتب لا بِنْتٌ", "arab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        if (!fs::exists(c.source)) {
            ADD_FAILURE() << c.source << " is missing";
            continue;
        }
        const fs::path binary = exported(dir, c.source, c.script);
        const std::vector<HbGlyph> want = shape_with_hb(binary, c.text, c.script);
        ASSERT_FALSE(want.empty());
        const test::GuiRun run =
            test::run_interface_script(dir, "wait 3\n", {c.source.string(), "--view=preview", "--text=" + c.text});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        if (const char* keep = std::getenv("QUILLERY_SHOTS"))
            fs::copy_file(dir / "screenshot.png", fs::path(keep) / ("preview-" + c.script + ".png"),
                          fs::copy_options::overwrite_existing);
        const std::string canvas = run.widget_line("canvas \"Preview text\"");
        ASSERT_FALSE(canvas.empty()) << run.widgets;
        std::vector<HbGlyph> got;
        for (const std::string& word : words_after(canvas, "glyphs")) {
            HbGlyph g;
            long x = 0, y = 0;
            const auto at = word.find('@');
            g.glyph = word.substr(0, at);
            if (at != std::string::npos) std::sscanf(word.c_str() + at + 1, "%ld,%ld", &x, &y);
            g.x = x;
            g.y = y;
            got.push_back(g);
        }
        EXPECT_EQ(shown(got), shown(want));
    }
}

// The Preview's sample-text box writes Bengali with the interface's Bengali face, which the
// window bakes only once Bengali text is shown: after that frame's rebuild of the fonts, no
// character of the box is drawn with the stand-in glyph.
TEST(ScriptShapingInterface, BengaliInThePreviewTextBoxIsWrittenWithItsFace) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path bengali = test::corpus_dir() / "noto-sans-bengali/NotoSansBengali.glyphspackage";
    if (!fs::exists(bengali)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(
        dir, "wait 5\n", {bengali.string(), "--view=preview", "--text=\u0995\u09bf \u09b0\u09cd\u0995\u09bf \u0995\u09cd\u09b7"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    EXPECT_FALSE(test::is_blank(*run.screenshot));
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "preview-bengali-text-box.png",
                      fs::copy_options::overwrite_existing);
    const std::string box = run.widget_line("text-field \"Sample text\"");
    ASSERT_FALSE(box.empty()) << run.widgets;
    EXPECT_TRUE(box.ends_with(" unshown=0")) << box;
}

}  // namespace
}  // namespace quillery
