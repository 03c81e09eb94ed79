// Vertical metrics: which glyphs count as text, how high and low a master reaches (boxes,
// components, brushes, ties), the family recommendation and the French report; on Mulish the
// highest and lowest glyphs agree with fontTools' BoundsPen.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/ufo/ufo.h"
#include "core/vmetrics/vmetrics.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// A glyph drawn as one box from y0 to y1 in every master of the font.
model::Glyph& box_glyph(model::Font& f, const std::string& name, std::optional<std::uint32_t> cp, double y0,
                        double y1) {
    model::Glyph& g = test::add(f, name, cp);
    for (const auto& m : f.masters) {
        model::Layer l;
        l.width = 500;
        l.contours.push_back(test::contour({test::on(0, y0), test::on(100, y0), test::on(100, y1), test::on(0, y1)}));
        g.layers[m.id] = l;
    }
    return g;
}

TEST(Vmetrics, TextFilterKeepsTheDominantScriptsFiguresAndPunctuation) {
    struct Case {
        const char* what;
        int greek_letters;
        std::uint32_t probe;
        bool kept;
    };
    const Case cases[] = {
        {"4 Greek letters beside 300 Latin ones are left out", 4, 0x03B1, false},
        {"12 Greek letters are enough", 12, 0x03B1, true},
        {"a Latin letter", 4, 'a', true},
        {"a figure has no script", 4, '7', true},
        {"ASCII punctuation below A has no script", 4, '!', true},
        {"a letter with two stacked accents", 4, 0x1EC7, false},
        {"a letter with one accent", 4, 0x00E9, true},
        {"a combining mark", 4, 0x0301, false},
        {"a symbol", 4, 0x00A9, false},
        {"Cyrillic, absent from the font", 4, 0x0430, false},
    };
    for (const Case& c : cases) {
        model::Font f;
        for (int i = 0; i < 300; ++i) test::add(f, "l" + std::to_string(i), 0x0100 + static_cast<std::uint32_t>(i % 0x80));
        for (int i = 0; i < c.greek_letters; ++i) test::add(f, "g" + std::to_string(i), 0x03B1 + static_cast<std::uint32_t>(i));
        const auto filter = vmetrics::TextFilter::make(f);
        EXPECT_EQ(filter.keep_char(c.probe), c.kept) << c.what;
    }
}

TEST(Vmetrics, GlyphsWithoutCodePointsAreReadByTheirNames) {
    model::Font f;
    test::add(f, "f", 'f');
    test::add(f, "i", 'i');
    test::add(f, "a", 'a');
    const auto filter = vmetrics::TextFilter::make(f);
    struct Case {
        const char* name;
        bool exported;
        bool kept;
    };
    const Case cases[] = {
        {"f_f_i", true, true},  {"a.sc", true, true}, {".notdef", true, false},
        {"f__i", true, true},   {"f_copyright", true, false}, {"a", false, false},
    };
    for (const Case& c : cases) {
        model::Glyph g = model::Glyph::make(c.name);
        if (std::string_view(c.name) == "a") g.unicodes = {'a'};
        g.export_ = c.exported;
        EXPECT_EQ(filter.keep(g), c.kept) << c.name;
    }
}

TEST(Vmetrics, ExtentFollowsComponentsBrushesAndTies) {
    model::Font f;
    const std::string m = f.masters[0].id;
    box_glyph(f, "o", 'o', -10, 510);
    box_glyph(f, "b", 'b', 0, 700);
    box_glyph(f, "d", 'd', 0, 700);  // same top as b, later: b keeps the label
    box_glyph(f, "p", 'p', -200, 500);
    box_glyph(f, "H", 'H', 0, 680).export_ = false;
    f.glyphs[*f.glyph_index("H")].layers[m].contours[0].nodes[2].y = 5000;  // tallest, not exported
    auto e = vmetrics::master_extent(f, m);
    EXPECT_EQ(e, (vmetrics::Extent{"b", "p", 700, -200}));

    // A component scaled by 2 reaches twice as high; one nested 9 levels down is not seen.
    model::Glyph& big = test::add(f, "B", 'B');
    big.layers[m].components.push_back(model::Component{"b", model::Affine::scale(2, 2), false});
    e = vmetrics::master_extent(f, m);
    EXPECT_EQ(e.top_glyph, "B");
    EXPECT_EQ(e.top, 1400);
    std::string prev = "p";
    for (int i = 0; i < 9; ++i) {
        std::string name = "nest" + std::to_string(i);
        test::add(f, name).layers[m].components.push_back(model::Component{prev, model::Affine::translate(0, -100), false});
        prev = name;
    }
    model::Glyph& deep = test::add(f, "q", 'q');
    deep.layers[m].components.push_back(test::component(prev));
    EXPECT_EQ(vmetrics::master_extent(f, m).bottom, -200) << "components beyond 8 levels are ignored";
    const auto box = vmetrics::layer_bounds(f, f.glyph("nest7")->layers.at(m), m);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->y0, -1000);

    // A brushed contour ranks and reports with half its widest brush on every side.
    model::Font inked;
    box_glyph(inked, "l", 'l', 0, 700).layers.begin()->second.contours[0].ink = model::Brush{};
    inked.glyphs[0].layers.begin()->second.contours[0].ink->max = 80;
    e = vmetrics::master_extent(inked, inked.masters[0].id);
    EXPECT_EQ(e.top, 740);
    EXPECT_EQ(e.bottom, -40);
}

TEST(Vmetrics, Recommendation) {
    struct Case {
        double top, bottom, target;
        double ascender, descender, line_gap;
    };
    const Case cases[] = {
        {951, -251, 1.25, 960, -260, 30},
        {1100, -400, 1.25, 1100, -400, 0},
        {873, -236, 1.25, 880, -240, 130},
        {873, -236, 1.5, 880, -240, 380},
        {3, 0, 1.25, 10, 0, 1240},
    };
    for (const Case& c : cases) {
        model::Font f;
        box_glyph(f, "h", 'h', c.bottom, c.top);
        const auto r = vmetrics::measure_family(f, {}, c.target);
        EXPECT_EQ(r.recommended, (vmetrics::Recommended{c.ascender, c.descender, c.line_gap}))
            << c.top << " " << c.bottom << " " << c.target;
    }
    model::Font empty;
    const auto r = vmetrics::measure_family(empty, {}, 1.25);
    EXPECT_EQ(r.recommended, (vmetrics::Recommended{0, 0, 1250}));
    EXPECT_TRUE(r.top_glyph.empty());
    EXPECT_FALSE(r.warns());
}

TEST(Vmetrics, FamilyOthersAndReportText) {
    model::Font f;
    f.masters[0].name = "Regular";
    f.add_master("Bold", f.masters[0].id);
    box_glyph(f, "h", 'h', -236, 873);
    model::Font other;
    other.masters[0].name = "Italic";
    box_glyph(other, "h", 'h', -260, 900);
    model::Font blank;
    blank.masters[0].name = "Empty";

    auto r = vmetrics::measure_family(f, {&other, &blank}, 1.25);
    EXPECT_EQ(r.others, (std::vector<std::string>{"Italic", "Empty"}));
    EXPECT_EQ(r.top_glyph, "h (Italic)");
    EXPECT_EQ(r.bottom_glyph, "h (Italic)");
    EXPECT_EQ(r.recommended, (vmetrics::Recommended{900, -260, 90}));
    EXPECT_DOUBLE_EQ(r.overlap(), 1109 - 1000);
    EXPECT_TRUE(r.warns());
    const std::string text = vmetrics::describe(r);
    EXPECT_NE(text.find("  master Regular : ascendante 800 descendante -200 interligne 0 (1.00 em) ; sommet 873 (h), bas "
                        "-236 (h) ; chevauchement de 109 unités entre deux lignes\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("autres styles de la famille pris en compte : Italic, Empty\n"), std::string::npos);
    EXPECT_EQ(text.find("ne déclarent pas"), std::string::npos);
    EXPECT_TRUE(text.ends_with("interligne 90 (1.25 em)\n")) << text;

    // Masters that differ only in line gap warn without overlap; the recommendation applied.
    for (auto& m : f.masters) {
        m.ascender = 880;
        m.descender = -240;
        m.line_gap = 130;
    }
    r = vmetrics::measure_family(f, {}, 1.25);
    EXPECT_TRUE(r.applied());
    EXPECT_FALSE(r.warns());
    EXPECT_TRUE(vmetrics::describe(r).ends_with(" — déjà appliqué\n"));
    EXPECT_NE(vmetrics::describe(r).find("air de 141 unités"), std::string::npos);
    f.masters[1].line_gap = 120;
    r = vmetrics::measure_family(f, {}, 1.25);
    EXPECT_TRUE(r.warns());
    EXPECT_FALSE(r.applied());
    EXPECT_NE(vmetrics::describe(r).find("les masters ne déclarent pas les mêmes valeurs"), std::string::npos);
}

// The highest and lowest kept glyph of every Mulish master, against fontTools' BoundsPen run on
// the same glyphs of the master's UFO, components resolved through the glyph set.
TEST(Vmetrics, MulishExtremesAgreeWithBoundsPen) {
    const auto ds = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(ds)) GTEST_SKIP() << "corpus missing";
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.ufoLib"}).status != 0)
        GTEST_SKIP() << "fontTools missing";
    auto font = open::open_font(ds);
    ASSERT_TRUE(font) << font.error();
    const auto filter = vmetrics::TextFilter::make(*font);
    std::string kept;
    for (const auto& g : font->glyphs)
        if (filter.keep(g)) kept += g.name + "\n";
    test::TempDir dir;
    test::write_file(dir / "kept.txt", kept);
    const std::string script = R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader
from fontTools.pens.boundsPen import BoundsPen
names = [n for n in open(sys.argv[2]).read().split("\n") if n]
doc = DesignSpaceDocument.fromfile(sys.argv[1])
for src in doc.sources:
    gs = UFOReader(src.path).getGlyphSet()
    top = bottom = None
    for n in names:
        if n not in gs: continue
        pen = BoundsPen(gs)
        gs[n].draw(pen)
        if pen.bounds is None: continue
        y0, y1 = round(pen.bounds[1]), round(pen.bounds[3])
        if top is None or y1 > top[0]: top = (y1, n)
        if bottom is None or y0 < bottom[0]: bottom = (y0, n)
    print(src.styleName, top[1], top[0], bottom[1], bottom[0])
)";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, ds.string(), (dir / "kept.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string style, top_glyph, bottom_glyph;
    double top = 0, bottom = 0;
    int seen = 0;
    while (lines >> style >> top_glyph >> top >> bottom_glyph >> bottom) {
        const model::Master* master = nullptr;
        for (const auto& m : font->masters)
            if (m.name == style) master = &m;
        ASSERT_NE(master, nullptr) << style;
        const auto e = vmetrics::master_extent(*font, master->id);
        // Both keep the first glyph in glyph order on a tie.
        EXPECT_EQ(e.top, top) << style;
        EXPECT_EQ(e.top_glyph, top_glyph) << style;
        EXPECT_EQ(e.bottom, bottom) << style;
        EXPECT_EQ(e.bottom_glyph, bottom_glyph) << style;
        std::printf("[ mulish ] %s: top %s %g (peer %s), bottom %s %g (peer %s)\n", style.c_str(), e.top_glyph.c_str(),
                    e.top, top_glyph.c_str(), e.bottom_glyph.c_str(), e.bottom, bottom_glyph.c_str());
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

// Signika's masters against fontTools' BoundsPen on the UFOs our source export writes, over the
// glyphs the filter keeps, components resolved (whole units, within one).
TEST(Vmetrics, SignikaExtremesAgreeWithBoundsPenOnExportedSources) {
    const auto source = test::corpus_dir() / "signika/Signika.glyphs";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << "corpus missing";
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.ufoLib"}).status != 0)
        GTEST_SKIP() << "fontTools missing";
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->masters.size(), 4u);
    test::TempDir dir;
    const auto written = ufo::export_sources(*font, dir.path().string(), false);
    ASSERT_TRUE(written) << written.error();
    const auto filter = vmetrics::TextFilter::make(*font);
    std::string kept;
    for (const auto& g : font->glyphs)
        if (filter.keep(g)) kept += g.name + "\n";
    test::write_file(dir / "kept.txt", kept);
    const std::string script = R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader
from fontTools.pens.boundsPen import BoundsPen
names = [n for n in open(sys.argv[2]).read().split("\n") if n]
doc = DesignSpaceDocument.fromfile(sys.argv[1])
for src in doc.sources:
    gs = UFOReader(src.path).getGlyphSet()
    top = bottom = None
    for n in names:
        if n not in gs: continue
        pen = BoundsPen(gs)
        gs[n].draw(pen)
        if pen.bounds is None: continue
        if top is None or pen.bounds[3] > top: top = pen.bounds[3]
        if bottom is None or pen.bounds[1] < bottom: bottom = pen.bounds[1]
    print(top, bottom)
)";
    auto run = test::run_program({"/usr/bin/python3", "-c", script, *written, (dir / "kept.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    double top = 0, bottom = 0;
    std::size_t seen = 0;
    while (lines >> top >> bottom) {
        ASSERT_LT(seen, font->masters.size());
        const auto& master = font->masters[seen];
        const auto e = vmetrics::master_extent(*font, master.id);
        EXPECT_NEAR(e.top, top, 1.0) << master.name;
        EXPECT_NEAR(e.bottom, bottom, 1.0) << master.name;
        std::printf("[ signika ] %s: top %s %g (peer %g), bottom %s %g (peer %g)\n", master.name.c_str(),
                    e.top_glyph.c_str(), e.top, top, e.bottom_glyph.c_str(), e.bottom, bottom);
        ++seen;
    }
    EXPECT_EQ(seen, 4u);
}

}  // namespace
}  // namespace quillery
