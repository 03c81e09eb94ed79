// The Mulish sources against fontTools' own UFO and designspace readers, and fontmake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

fs::path ufo_peers_mulish() { return test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace"; }

// Per source, in document order: glyphs, kerning pairs, groups, anchors, feature lines, as
// fontTools counts them.
const char* COUNT_SCRIPT = R"(
import sys, os
from fontTools.designspaceLib import DesignSpaceDocument
import ufoLib2
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
for s in doc.sources:
    if s.layerName:
        continue
    f = ufoLib2.Font.open(os.path.join(base, s.filename), lazy=False)
    anchors = sum(len(g.anchors) for g in f)
    lines = len((f.features.text or '').splitlines())
    print(len(f), len(f.kerning), len(f.groups), anchors, lines, len(f.layers))
print(len(doc.axes), len(doc.sources), len(doc.instances))
)";

// Runs the script and returns what it printed. A failing run is recorded with EXPECT because
// gtest's ASSERT macros need a function returning void; the caller then goes on with whatever
// output there is.
std::string count_with_fonttools(const fs::path& designspace) {
    auto run = test::run_program({"/usr/bin/python3", "-c", COUNT_SCRIPT, designspace.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// Writes five numbers per master, each followed by a space and without line breaks. The test
// builds its expected string in exactly this shape, so order and spacing must change in both
// places together.
std::string count_ours(const model::Font& font) {
    std::ostringstream out;
    for (const auto& m : font.masters) {
        std::size_t glyphs = 0, anchors = 0, pairs = 0;
        for (const auto& g : font.glyphs) {
            auto it = g.layers.find(m.id);
            // A glyph counts for a master only if it has a layer under that master's id, just as a
            // source counts only the glyphs it contains.
            if (it == g.layers.end()) continue;
            ++glyphs;
            anchors += it->second.anchors.size();
        }
        // Our kerning is nested, one row per first member, while fontTools holds a flat table of
        // pairs; the row sizes add up to the same number.
        for (const auto& [first, row] : m.kerning) pairs += row.size();
        // Features and groups belong to the whole font here, so each master repeats the same two
        // counts, and the comparison holds only if the sources agree on them.
        std::size_t lines = 0;
        std::istringstream text(font.features);
        // A final newline does not start another line for getline, which matches Python's
        // splitlines: "a\nb\n" is two lines in both.
        for (std::string line; std::getline(text, line);) ++lines;
        out << glyphs << ' ' << pairs << ' ' << font.groups.size() << ' ' << anchors << ' ' << lines << ' ';
    }
    return out.str();
}

// Goes around once: fontTools' counts of the sources against our import, then its counts of our
// export against the same numbers, and at last a second import compared with the first one glyph
// by glyph.
TEST(UfoPeers, MulishImportsCompletelyAndOurExportReadsBackInFontTools) {
    if (!fs::exists(ufo_peers_mulish())) GTEST_SKIP() << "Mulish sources missing from the corpus";
    std::string theirs = count_with_fonttools(ufo_peers_mulish());
    auto font = ufo::import_designspace(ufo_peers_mulish().string());
    ASSERT_TRUE(font) << font.error();
    // Stops the test here, because the loops below read three lines and index three masters.
    ASSERT_EQ(font->masters.size(), 3u);
    EXPECT_EQ(font->glyphs.size(), 1076u);
    // Strip the layer counts of fontTools' lines to compare the rest with ours.
    std::istringstream in(theirs);
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        // The layer count must be read to reach the next line even though it is not compared. The
        // script's last line, with axes, sources and instances, stays unread.
        std::size_t g, k, gr, a, l, layers;
        in >> g >> k >> gr >> a >> l >> layers;
        expected += std::to_string(g) + ' ' + std::to_string(k) + ' ' + std::to_string(gr) + ' ' + std::to_string(a) + ' ' +
                    std::to_string(l) + ' ';
    }
    EXPECT_EQ(count_ours(*font), expected) << theirs;
    // The feature text is taken byte for byte.
    auto fea = fs::path(ufo_peers_mulish()).parent_path() / "Mulish-ExtraLight.ufo" / "features.fea";
    std::ifstream fea_in(fea, std::ios::binary);
    // Stream buffer iterators skip no whitespace, and binary mode keeps line ends as they are. The
    // extra parentheses keep this from being parsed as a function declaration.
    std::string fea_text((std::istreambuf_iterator<char>(fea_in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(font->features, fea_text);

    test::TempDir dir;
    auto path = ufo::export_sources(*font, (dir / "sources").string(), false);
    ASSERT_TRUE(path) << path.error();
    std::string again = count_with_fonttools(*path);
    std::istringstream a_in(again);
    std::string exported;
    for (int i = 0; i < 3; ++i) {
        std::size_t g, k, gr, an, l, layers;
        a_in >> g >> k >> gr >> an >> l >> layers;
        exported += std::to_string(g) + ' ' + std::to_string(k) + ' ' + std::to_string(gr) + ' ' + std::to_string(an) + ' ' +
                    std::to_string(l) + ' ';
    }
    // Compared with the counts of the original sources, so anything lost on import or on export
    // shows up here.
    EXPECT_EQ(exported, expected) << again;
    auto back = ufo::import_designspace(*path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->glyphs.size(), font->glyphs.size());
    for (std::size_t i = 0; i < font->glyphs.size(); ++i) {
        const auto& g0 = font->glyphs[i];
        const auto& g1 = back->glyphs[i];
        // Glyphs are paired by index, so the round trip has to keep their order. A mismatch ends
        // the test, since later pairs would compare unrelated glyphs.
        ASSERT_EQ(g0.name, g1.name);
        EXPECT_EQ(g0.unicodes, g1.unicodes) << g0.name;
        for (std::size_t m = 0; m < 3; ++m) {
            // Masters are matched by position and each font is asked with its own ids, so the ids
            // need not survive the round trip. A glyph without a layer for one of the masters
            // makes at() throw.
            const auto& l0 = g0.layers.at(font->masters[m].id);
            const auto& l1 = g1.layers.at(back->masters[m].id);
            EXPECT_EQ(l0.contours, l1.contours) << g0.name;
            EXPECT_EQ(l0.components, l1.components) << g0.name;
            EXPECT_EQ(l0.anchors, l1.anchors) << g0.name;
            EXPECT_EQ(l0.width, l1.width) << g0.name;
        }
    }
    for (std::size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(font->masters[m].location, back->masters[m].location);
        EXPECT_EQ(font->masters[m].kerning, back->masters[m].kerning);
    }
    EXPECT_EQ(font->groups, back->groups);
    EXPECT_EQ(font->instances, back->instances);
}

TEST(UfoPeers, FontmakeCompilesOurExportIntoAVariableFont) {
    if (!fs::exists(ufo_peers_mulish())) GTEST_SKIP() << "Mulish sources missing from the corpus";
    // A missing tool skips the test rather than failing it, so a pass elsewhere says nothing about
    // compilation on this machine.
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake is not installed; the compile check was skipped";
    auto font = ufo::import_designspace(ufo_peers_mulish().string());
    ASSERT_TRUE(font) << font.error();
    test::TempDir dir;
    auto path = ufo::export_sources(*font, (dir / "sources").string(), true);
    ASSERT_TRUE(path) << path.error();
    auto out = dir / "Mulish-VF.ttf";
    auto run = test::run_program({test::fontmake_program(), "-m", *path, "-o", "variable", "--output-path", out.string()});
    // Shows at most the last 4000 characters of the error output: with 5000 characters, the text
    // starts at 1000.
    ASSERT_EQ(run.status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    // Opens the compiled font and prints its glyph count without .notdef, then whether the
    // variation and positioning tables are present.
    auto check = test::run_program({"/usr/bin/python3", "-c",
                                    "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                    "print(len(set(f.getGlyphOrder()) - {'.notdef'}), 'fvar' in f, 'gvar' in f, 'GPOS' in f)",
                                    out.string()});
    ASSERT_EQ(check.status, 0) << check.err;
    // fontmake adds a .notdef when the sources have none.
    std::size_t ours = 0;
    // Adds 0 or 1 per glyph, leaving .notdef out on our side as the script does on the other.
    for (const auto& g : font->glyphs) ours += g.name != ".notdef";
    // "True" is how Python prints a bool, and print separates its values with single spaces.
    EXPECT_EQ(check.out, std::to_string(ours) + " True True True\n");
}

}  // namespace
}  // namespace quillery
