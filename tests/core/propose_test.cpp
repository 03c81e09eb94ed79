// Stems, reference fonts and ghost proposals.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "core/ink/ink.h"
#include "core/model/glyph.h"
#include "core/model/scan.h"
#include "core/open/open.h"
#include "core/propose/propose.h"
#include "core/model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using test::on;

// The corners go round counter-clockwise when x0 < x1 and y0 < y1, so the contour has a positive
// area, the direction the proposal tests below expect of an outer contour.
geom::BezPath rect_path(double x0, double y0, double x1, double y1) {
    return test::contour({on(x0, y0), on(x1, y0), on(x1, y1), on(x0, y1)}).path();
}

TEST(Stems, CrossingWidth) {
    // A horizontal line at y = 250 meets the sides at x = 100 and x = 184, and 184 - 100 = 84.
    EXPECT_EQ(propose::stem_at(rect_path(100, 0, 184, 500), 250), 84);
    // A sliver touching the stem within half a unit: its crossings merge with the stem's.
    geom::BezPath touching = rect_path(0, 0, 0.3, 500);
    // The two rectangles share the edge x = 0.3, so the line at 250 crosses at 0, 0.3, 0.3 and 84.
    // The width must run from 0 to 84, not be the 0.3 of the sliver or the 83.7 of the second
    // rectangle.
    touching.append(rect_path(0.3, 0, 84, 500));
    EXPECT_NEAR(*propose::stem_at(touching, 250), 84, 1e-9);
    // The line at 600 passes above the top at 500 and crosses nothing. That gives no value rather
    // than a width of 0, and the empty path below does the same.
    EXPECT_FALSE(propose::stem_at(rect_path(0, 0, 50, 500), 600));
    EXPECT_FALSE(propose::stem_at({}, 0));
}

TEST(Stems, MasterStemTriesTheTableInOrder) {
    struct Glyph {
        std::string name;
        double width;  // a rectangle from the baseline to the cap height
    };
    struct Case {
        std::vector<Glyph> glyphs;
        std::optional<double> stem;
    };
    // The first case adds "H" before "l" and still expects the 84 of "l": the order of the table
    // decides, not the order of the glyphs in the font. A width outside the limits sends the
    // search on to the next name, and a font with none of the names has no stem.
    const Case cases[] = {
        {{{"H", 90}, {"l", 84}}, 84},
        {{{"i", 70}, {"n", 60}}, 70},
        {{{"I", 95}, {"H", 90}}, 95},
        {{{"H", 90}}, 90},
        {{{"l", 1}, {"i", 200}, {"I", 93}}, 93},  // 1 too thin, 200 is 0.4 x-height
        {{{"o", 80}}, std::nullopt},
    };
    for (const auto& c : cases) {
        model::Font font;  // x-height 500, cap height 700
        for (const auto& g : c.glyphs) {
            // The rectangle starts at x = 10, so a stem of 84 ends at 94. A measure that returned
            // the right edge instead of the distance between the sides would fail.
            test::add(font, g.name).layers["m01"].contours = {
                test::contour({on(10, 0), on(10 + g.width, 0), on(10 + g.width, 700), on(10, 700)})};
        }
        EXPECT_EQ(propose::stem_width(font, "m01"), c.stem) << c.glyphs.front().name;
        // Nothing is drawn under "m09", so no stem may be borrowed from the drawings of "m01".
        EXPECT_FALSE(propose::stem_width(font, "m09"));
    }
}

TEST(Stems, NearestWeight) {
    const std::vector<propose::WeightStem> stems{{300, 50}, {400, 70}, {700, 110}};
    struct Case {
        double stem, k;
        float weight;
    };
    // The stem is compared at the scale k: 140 at k = 2 counts as 70, which is the stem of 400. 60
    // lies as far from 50 as from 70, and the tie goes to the lighter 300, while 61 is nearer 70.
    // Stems beyond either end take the weight at that end.
    for (const Case c : {Case{60, 1, 300}, Case{61, 1, 400}, Case{140, 2, 400}, Case{1000, 1, 700}, Case{0, 1, 300}}) {
        EXPECT_EQ(propose::nearest_weight(stems, c.stem, c.k), c.weight) << c.stem;
    }
    // With no stems to compare, the answer is the regular weight, 400.
    EXPECT_EQ(propose::nearest_weight({}, 80, 1), 400);
}

// Gives nothing both when the file cannot be opened and when the reader refuses its bytes.
std::optional<propose::Reference> load(const char* name) {
    const auto path = test::corpus_dir() / "source-sans" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses round the first iterator keep this from being parsed as the
    // declaration of a function. The stream iterators copy raw bytes, with no white space skipped.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return propose::Reference::create(bytes);
}

TEST(Reference, SourceSansVariableAndStatic) {
    if (!std::filesystem::exists(test::corpus_dir() / "source-sans")) GTEST_SKIP() << "corpus missing";
    auto vf = load("SourceSans3VF-Upright.ttf");
    ASSERT_TRUE(vf);
    ASSERT_EQ(vf->stems.size(), 9u);
    // The loop starts at 1 because each stem is compared with the one before it. Index i stands
    // for weight 100 * (i + 1), so index 1 is 200 and index 8 is 900. Neighbouring stems may be
    // equal but may not shrink.
    for (std::size_t i = 1; i < vf->stems.size(); ++i) {
        EXPECT_EQ(vf->stems[i].first, 100.0f * static_cast<float>(i + 1));
        EXPECT_GE(vf->stems[i].second, vf->stems[i - 1].second) << vf->stems[i].first;
    }
    EXPECT_GT(vf->stems.back().second, 2 * vf->stems.front().second);
    auto regular = load("SourceSans3-Regular.ttf");
    ASSERT_TRUE(regular);
    ASSERT_EQ(regular->stems.size(), 1u);
    EXPECT_EQ(regular->stems[0].first, 400.0f);
    // Index 3 is weight 400 by the rule checked above, so the static regular and the variable font
    // at the same weight must agree within 2 units.
    EXPECT_NEAR(regular->stems[0].second, vf->stems[3].second, 2.0);
    // Pointers to the values inside the two optionals let one loop check both fonts without
    // copying them.
    for (const auto* ref : {&*vf, &*regular}) {
        EXPECT_EQ(ref->licence_kind(), (propose::LicenceKind{propose::LicenceKind::Free, "OFL"}));
        EXPECT_EQ(ref->licence_short(false), "OFL (free)");
        EXPECT_EQ(ref->licence_short(true), "OFL (libre)");
        EXPECT_GT(ref->cap_height, ref->x_height);
        EXPECT_FALSE(ref->glyph(U'\u4E00', 400));  // not covered
        EXPECT_TRUE(ref->glyph(U'a', 400));
    }
    EXPECT_EQ(regular->family, "Source Sans 3");
    std::vector<std::uint8_t> junk(100, 7);
    EXPECT_FALSE(propose::Reference::create(junk));
}

TEST(Reference, LicenceShortTexts) {
    struct Case {
        const char* licence;
        const char* copyright;
        const char* english;
        const char* french;
    };
    const Case cases[] = {
        {"Public domain", "", "public domain (free)", "domaine public (libre)"},
        {"", "© Someone", "commercial or proprietary licence", "licence commerciale ou propriétaire"},
        {"Some licence", "", "licence not recognised", "licence non reconnue"},
        {"", "", "licence not stated", "licence non renseignée"},
    };
    auto vf = load("SourceSans3-Regular.ttf");
    if (!vf) GTEST_SKIP() << "corpus missing";
    for (const auto& c : cases) {
        // A real font is loaded and only its licence fields are overwritten, so the short text has
        // to be worked out from the fields at each call. The address is emptied so that the font's
        // own cannot take part in the answer.
        vf->licence = c.licence;
        vf->licence_url.clear();
        vf->copyright = c.copyright;
        EXPECT_EQ(vf->licence_short(false), c.english);
        EXPECT_EQ(vf->licence_short(true), c.french);
    }
}

// "b" and "n" are drawn and "d" and "u" are left empty with a width of 0, so the last two can be
// proposed from the first two. Each glyph is completed before the next is added, so no reference
// is used after a later add.
model::Font sibling_font() {
    model::Font font;  // x-height 500
    auto& b = test::add(font, "b", U'b');
    b.layers["m01"].width = 600;
    b.layers["m01"].contours = {test::contour({on(50, 0), on(150, 0), on(150, 700), on(50, 700)}),
                                test::contour({on(200, 0), on(500, 0), on(500, 500), on(200, 500)})};
    // This anchor is here to show that a mirrored proposal does not carry it over.
    b.layers["m01"].anchors = {{"top", 300, 700}};
    auto& n = test::add(font, "n", U'n');
    n.layers["m01"].width = 550;
    n.layers["m01"].contours = {test::contour({on(50, 0), on(150, 0), on(150, 500), on(50, 500)})};
    test::add(font, "d", U'd').layers["m01"].width = 0;
    test::add(font, "u", U'u').layers["m01"].width = 0;
    return font;
}

TEST(Ghosts, SiblingsMirrorAndTurn) {
    model::Font font = sibling_font();
    auto d = propose::propose_glyph(font, "m01", "d", {}, nullptr, false);
    ASSERT_TRUE(d);
    // The source names the way, the glyph it came from and a weight, which stays 0 where no
    // reference font is used.
    EXPECT_EQ(d->source, (propose::ProposalSource{propose::ProposalSource::Mirror, "b", 0}));
    EXPECT_EQ(d->layer.width, 600);
    EXPECT_TRUE(d->layer.anchors.empty());
    // Mirroring in the width of 600 sends x to 600 - x, so the stem of "b" from 50 to 150 lands on
    // 450 to 550.
    EXPECT_EQ(geom::bbox(d->layer.contours[0].path()).x0, 450);  // the stem flipped to the right
    EXPECT_GT(d->layer.contours[0].area(), 0);                    // reversed: direction kept
    auto u = propose::propose_glyph(font, "m01", "u", {}, nullptr, false);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->source, (propose::ProposalSource{propose::ProposalSource::Rotated, "n", 0}));
    // Half a turn sends (x, y) to (550 - x, 500 - y), with the width of "n" and the x-height. Its
    // first node (50, 0) becomes (500, 500), and the stem from 50 to 150 becomes 400 to 500.
    EXPECT_EQ(u->layer.contours[0].nodes[0].pos(), (geom::Point{500, 500}));
    EXPECT_EQ(geom::bbox(u->layer.outline()).x0, 400);
    // Drawn glyphs get nothing unless asked; then the same as an empty one.
    EXPECT_FALSE(propose::propose_glyph(font, "m01", "b", {}, nullptr, false));
    font.glyph("d")->layers["m01"].contours = {test::square(0, 0, 10)};
    EXPECT_FALSE(propose::propose_glyph(font, "m01", "d", {}, nullptr, false));
    auto forced = propose::propose_glyph(font, "m01", "d", {}, nullptr, true);
    ASSERT_TRUE(forced);
    // "d" now holds a square, yet the forced proposal equals the one made while it was empty: the
    // glyph's own drawing takes no part in it.
    EXPECT_EQ(forced->layer, d->layer);
    EXPECT_FALSE(propose::propose_glyph(font, "m01", "missing", {}, nullptr, false));
    EXPECT_FALSE(propose::propose_glyph(font, "m09", "u", {}, nullptr, false));
}

TEST(Ghosts, ScanWinsThenRecipeThenSiblings) {
    model::Font font = sibling_font();
    auto& acute = test::add(font, "acutecomb", 0x301);
    acute.layers["m01"].contours = {test::square(0, 600, 50)};
    acute.layers["m01"].anchors = {{"_top", 25, 600}};
    auto& eacute = test::add(font, "eacute", U'é');
    eacute.layers["m01"].width = 0;
    auto composite = propose::propose_glyph(font, "m01", "eacute", {}, nullptr, false);
    EXPECT_FALSE(composite);  // "e" missing
    auto& e = test::add(font, "e", U'e');
    e.layers["m01"].width = 480;
    e.layers["m01"].contours = {test::square(0, 0, 400)};
    e.layers["m01"].anchors = {{"top", 240, 500}};
    composite = propose::propose_glyph(font, "m01", "eacute", {}, nullptr, false);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->source.kind, propose::ProposalSource::Composed);
    ASSERT_EQ(composite->layer.components.size(), 2u);
    EXPECT_EQ(composite->layer.components[0].base, "e");
    EXPECT_EQ(composite->layer.components[1].base, "acutecomb");
    // The mark moves by the difference of the two anchors: 240 - 25 = 215 across.
    EXPECT_EQ(composite->layer.components[1].xform.e, 215);  // _top onto top
    // The width and the anchors come from the base "e", not from the mark, so further marks can
    // still attach to the composite.
    EXPECT_EQ(composite->layer.width, 480);
    EXPECT_EQ(composite->layer.anchors, e.layers["m01"].anchors);

    model::ScanGlyph scan;
    scan.name = "d";
    scan.layer.contours = {test::square(1, 2, 3)};
    font.scans.push_back(scan);
    // Without the scan, "d" would be mirrored from "b" as in the test above. The scan goes first,
    // and its layer is returned unchanged.
    auto scanned = propose::propose_glyph(font, "m01", "d", {}, nullptr, false);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->source.kind, propose::ProposalSource::Scan);
    EXPECT_EQ(scanned->layer, scan.layer);
}

TEST(Ghosts, FromTheReferenceScaledToTheMaster) {
    auto ref = load("SourceSans3VF-Upright.ttf");
    if (!ref) GTEST_SKIP() << "corpus missing";
    model::Font font;
    // The master's x-height is 1.04 times the reference's, so 1.04 is the scale each measure below
    // has to show.
    font.masters[0].x_height = ref->x_height * 1.04;
    test::add(font, "a", U'a').layers["m01"].width = 0;
    test::add(font, "space", U' ').layers["m01"].width = 0;
    // Index 6 is weight 700. The stem is given at the master's scale, so it has to be brought back
    // by 1.04 before it matches that weight.
    auto a = propose::propose_glyph(font, "m01", "a", propose::MasterStem::known(ref->stems[6].second * 1.04),
                                    &*ref, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->source.kind, propose::ProposalSource::FromReference);
    EXPECT_EQ(a->source.weight, 700.0f);
    auto plain = ref->glyph(U'a', 700);
    ASSERT_TRUE(plain);
    EXPECT_EQ(a->layer.width, std::round(plain->second * 1.04));
    EXPECT_NEAR(geom::bbox(a->layer.outline()).height(), geom::bbox(plain->first).height() * 1.04, 1.0);
    EXPECT_GT(geom::signed_area(a->layer.outline()), 0);  // counter-clockwise outside
    // A space has no outline in the reference, so there is nothing to propose.
    EXPECT_FALSE(propose::propose_glyph(font, "m01", "space", {}, &*ref, false));
    auto unmeasured = propose::propose_glyph(font, "m01", "a", {}, &*ref, false);
    ASSERT_TRUE(unmeasured);
    EXPECT_EQ(unmeasured->source.weight, 400.0f);  // no stem glyph in the font
}

// Mulish with "d", "q" and "u" emptied: their ghosts, from "b", "p" and "n", against the
// designer's drawings.
TEST(Ghosts, MulishSiblingsAgreeWithTheDesigner) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    std::string scores;
    for (const auto& m : font->masters) {
        model::Font emptied = *font;
        // All three are emptied before any is proposed, so no ghost can lean on the designer's
        // drawing of another. Components go as well as contours, since either would leave
        // something drawn.
        for (const char* name : {"d", "q", "u"}) {
            emptied.glyph(name)->layers[m.id].contours.clear();
            emptied.glyph(name)->layers[m.id].components.clear();
        }
        for (const char* name : {"d", "q", "u"}) {
            auto ghost = propose::propose_glyph(emptied, m.id, name, {}, nullptr, false);
            ASSERT_TRUE(ghost) << name;
            // The ghost is measured against the untouched font, not the emptied copy.
            auto cmp = ink::compare(ghost->layer.outline(), font->glyph_path(name, m.id));
            ASSERT_TRUE(cmp);
            scores += fmt::format("{} {} {:.3f}; ", m.name, name, cmp->score);
            EXPECT_GT(cmp->score, 0.7) << m.name << " " << name;
        }
    }
    RecordProperty("agreement", scores);
    std::cout << "ghost agreement (intersection over union): " << scores << "\n";
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// The ink run of "l" at half the x-height, rasterised by FreeType at one pixel per unit.
std::optional<int> raster_stem(const std::filesystem::path& ttf, double x_height) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<int> out;
    FT_Face face = nullptr;
    if (FT_New_Face(library, ttf.c_str(), 0, &face) == 0) {
        // A pixel size equal to the units per em makes one pixel one font unit, and loading
        // without hinting keeps the stem from being snapped to the grid.
        if (FT_Set_Pixel_Sizes(face, 0, face->units_per_EM) == 0 &&
            FT_Load_Char(face, 'l', FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            // Bitmap rows run downwards from bitmap_top, which is measured up from the baseline.
            // With a top of 700 and an x-height of 500, the row is 700 - 250 = 450.
            const int row = face->glyph->bitmap_top - static_cast<int>(std::lround(x_height / 2));
            if (row >= 0 && row < static_cast<int>(bm.rows)) {
                // The step between rows is the pitch, not the width, as rows can be padded.
                const unsigned char* line = bm.buffer + row * bm.pitch;
                int start = -1, end = -1;
                // Measures the first run of pixels that are at least half covered. Values 0, 200,
                // 255, 130, 0 give start 1 and end 3, so a width of 3 - 1 + 1 = 3.
                for (int x = 0; x < static_cast<int>(bm.width); ++x) {
                    if (line[x] >= 128 && start < 0) start = x;
                    if (line[x] >= 128 && start >= 0) end = x;
                    if (line[x] < 128 && start >= 0) break;
                }
                if (start >= 0) out = end - start + 1;
            }
        }
        // The bitmap belongs to the face, so the face is released only after the run is measured,
        // and the library after the face.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// Each Mulish master's stem against an independent measure: fontmake's static master rasterised.
TEST(Stems, MulishMastersAgainstFontmakeRasters) {
    const auto dir = test::corpus_dir() / "mulish/ufo";
    if (!std::filesystem::exists(dir) || !std::filesystem::exists("/usr/bin/fontmake")) {
        GTEST_SKIP() << "corpus or fontmake missing";
    }
    auto font = open::open_font(dir / "Mulish.designspace");
    ASSERT_TRUE(font) << font.error();
    test::TempDir tmp;
    for (const auto& m : font->masters) {
        const auto ttf = tmp / (m.name + ".ttf");
        // The UFO is found by the master's name, so the names in the designspace have to match the
        // file names.
        const auto made = test::run_program({test::fontmake_program(), "-u", (dir / ("Mulish-" + m.name + ".ufo")).string(),
                                             "-o", "ttf", "--output-path", ttf.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        const auto raster = raster_stem(ttf, m.x_height);
        ASSERT_TRUE(raster) << m.name;
        const auto stem = propose::stem_width(*font, m.id);
        ASSERT_TRUE(stem) << m.name;
        std::cout << m.name << ": stem " << *stem << ", raster of l " << *raster << "\n";
        // The raster counts whole pixels, hence the tolerance of one unit. The test of 0.4
        // x-height repeats the limit of the stem table, to know whether "l" was the glyph
        // measured.
        if (*raster < 0.4 * m.x_height) {
            EXPECT_NEAR(*stem, *raster, 1.0) << m.name;
        } else {
            // An "l" (and an "i") as wide as 0.4 x-height is refused by the table's limit (Black's
            // 208 against 204): the stem is then that of "I".
            EXPECT_EQ(stem, propose::stem_at(font->glyph_path("I", m.id), 0.5 * m.cap_height)) << m.name;
        }
    }
}

}  // namespace
}  // namespace quillery
