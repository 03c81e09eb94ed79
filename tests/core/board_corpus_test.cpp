// Boards on real fonts, against peers: kerned text lines against HarfBuzz on the compiled
// master, glyph-copy outlines against fontTools' bounds of the decomposed glyph, every glyph
// sent back from a board through a staff, and a board mounted in Signika and saved.
#include <filesystem>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/board/board.h"
#include "core/compile/compile.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/planche/planche.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

std::optional<model::Font> mulish() {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) return std::nullopt;
    auto font = open::open_font(path);
    if (!font) return std::nullopt;
    return std::move(*font);
}

// The pen position of each glyph HarfBuzz sets, in font units.
std::vector<double> harfbuzz_positions(const std::filesystem::path& ttf, const std::string& text) {
    const auto r = test::run_program({"/usr/bin/hb-shape", ttf.string(), "--text=" + text,
                                      "--features=-liga,-calt,-ccmp", "--output-format=json", "--no-glyph-names"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<double> out;
    double pen = 0;
    const std::regex glyph(R"re("dx":(-?[0-9.]+).*?"ax":(-?[0-9.]+))re");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), glyph); it != std::sregex_iterator(); ++it) {
        out.push_back(pen + std::stod((*it)[1]));
        pen += std::stod((*it)[2]);
    }
    return out;
}

TEST(BoardCorpus, KernedWordsMatchHarfBuzz) {
    if (!std::filesystem::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    auto font = mulish();
    if (!font) GTEST_SKIP() << "corpus missing";
    const std::string m = font->masters[0].id;
    const auto bytes = compile::compile_master(*font, m);
    ASSERT_TRUE(bytes) << bytes.error();
    test::TempDir dir;
    test::write_file(dir / "m.ttf", std::string(bytes->begin(), bytes->end()));
    for (const char* word : {"AVATAR", "Type", "WAVY"}) {
        const board::TextLine line{word, m, double(font->info.upm), 0, 0};
        const auto placed = board::layout(line, *font);
        const auto expected = harfbuzz_positions(dir / "m.ttf", word);
        ASSERT_EQ(placed.size(), expected.size()) << word;
        bool kerned = false;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(placed[i].x, expected[i], 0.5) << word << " #" << i;
            if (i > 0) {
                const model::Glyph& prev = font->glyphs[placed[i - 1].glyph];
                kerned = kerned || placed[i].x != placed[i - 1].x + prev.layers.at(m).width;
            }
        }
        EXPECT_TRUE(kerned) << word << " is set with kerning";
    }
}

TEST(BoardCorpus, GlyphCopyOutlinesMatchFontTools) {
    if (test::run_program({"/usr/bin/python3", "-c", "import ufoLib2, fontTools.pens.boundsPen"}).status != 0)
        GTEST_SKIP() << "ufoLib2 or fontTools missing";
    auto font = mulish();
    if (!font) GTEST_SKIP() << "corpus missing";
    // The designspace's first source is the first master.
    const std::string m = font->masters[0].id;
    std::map<std::string, geom::Rect> ours;
    for (const model::Glyph& g : font->glyphs) {
        if (!g.layers.contains(m)) continue;
        if (auto r = board::path_rect(board::layer(board::GlyphCopy{g.name, m}, *font).outline())) ours[g.name] = *r;
    }
    ASSERT_GT(ours.size(), 500u);
    const char* script = R"(
import sys, ufoLib2
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
font = ufoLib2.Font.open(sys.argv[1])
for g in font:
    rec = DecomposingRecordingPen(font)
    g.draw(rec)
    pen = BoundsPen(font)
    rec.replay(pen)
    if pen.bounds:
        print(g.name, *("%.6f" % v for v in pen.bounds))
)";
    const auto ufo = test::corpus_dir() / "mulish/ufo/Mulish-ExtraLight.ufo";
    const auto run = test::run_program({"/usr/bin/python3", "-c", script, ufo.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string name;
    double x0, y0, x1, y1;
    std::size_t compared = 0;
    while (lines >> name >> x0 >> y0 >> x1 >> y1) {
        auto it = ours.find(name);
        if (it == ours.end()) {
            ADD_FAILURE() << name << " has an outline for fontTools only";
            continue;
        }
        const geom::Rect& r = it->second;
        EXPECT_NEAR(r.x0, x0, 0.01) << name;
        EXPECT_NEAR(r.y0, y0, 0.01) << name;
        EXPECT_NEAR(r.x1, x1, 0.01) << name;
        EXPECT_NEAR(r.y1, y1, 0.01) << name;
        ++compared;
    }
    EXPECT_EQ(compared, ours.size());
}

TEST(BoardCorpus, EveryGlyphSentBackThroughAStaffKeepsItsContours) {
    auto font = mulish();
    if (!font) GTEST_SKIP() << "corpus missing";
    const std::string m = font->masters[0].id;
    const model::Master& master = *font->master(m);
    font->boards.resize(1);
    // Copies at half size stand on a staff whose cap height is half the master's.
    const board::Staff staff{1000, 500, 1000, m, master.ascender / 2, master.cap_height / 2, master.x_height / 2,
                             master.descender / 2};
    std::size_t sent = 0;
    for (std::size_t gi = 0; gi < font->glyphs.size(); ++gi) {
        const std::string name = font->glyphs[gi].name;
        if (!font->glyphs[gi].layers.contains(m)) continue;
        model::Layer expected = font->glyphs[gi].layers.at(m);
        edit::decompose(*font, expected, m);
        font->boards[0].items = {board::GlyphCopy{name, m, 1000, 500, 0.5}};
        const auto index = board::send_to_glyph(*font, 0, {0}, name, m, staff, true);
        ASSERT_EQ(index, gi) << name;
        const model::Layer& back = font->glyphs[gi].layers.at(m);
        ASSERT_EQ(back.contours.size(), expected.contours.size()) << name;
        for (std::size_t c = 0; c < back.contours.size(); ++c) {
            ASSERT_EQ(back.contours[c].nodes.size(), expected.contours[c].nodes.size()) << name;
            EXPECT_EQ(back.contours[c].closed, expected.contours[c].closed) << name;
            for (std::size_t n = 0; n < back.contours[c].nodes.size(); ++n) {
                EXPECT_NEAR(back.contours[c].nodes[n].x, expected.contours[c].nodes[n].x, 1e-6) << name;
                EXPECT_NEAR(back.contours[c].nodes[n].y, expected.contours[c].nodes[n].y, 1e-6) << name;
                EXPECT_EQ(back.contours[c].nodes[n].kind, expected.contours[c].nodes[n].kind) << name;
            }
        }
        EXPECT_TRUE(back.components.empty()) << name;
        if (expected.width > 0) {
            EXPECT_EQ(back.width, expected.width) << name << ": a glyph with a width keeps it";
        }
        ++sent;
    }
    EXPECT_GT(sent, 500u);
}

TEST(BoardCorpus, MountedBoardInSignikaIsSavedIntoItsBoard) {
    const auto path = test::corpus_dir() / "signika/Signika.glyphs";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    const std::size_t glyphs = font->glyphs.size();
    font->boards.resize(2);
    font->boards[1].name = "Sketches";
    const std::string m = font->masters.back().id;
    const auto name = board::mount(*font, 1, m);
    ASSERT_TRUE(name);
    model::Contour drawn;
    drawn.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {80.0, 0.0}, {40.0, 90.0}}) drawn.nodes.push_back({x, y});
    font->glyph(*name)->layers.at(m).contours.push_back(drawn);
    const auto text = project::to_json(*font);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->find(board::MOUNT_PREFIX), std::string::npos) << "no reserved-name glyph is written";
    EXPECT_EQ(font->glyphs.size(), glyphs + 1) << "saving leaves the font in memory as it is";
    auto back = project::from_json(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->glyphs.size(), glyphs);
    ASSERT_EQ(back->boards.size(), 2u);
    EXPECT_EQ(back->boards[1].canvas.contours, std::vector<model::Contour>{drawn});
}

}  // namespace
}  // namespace quillery
