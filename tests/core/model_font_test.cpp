// Font records, their defaults, glyph lookup and structural edits.
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/poster.h"
#include "core/model/scan.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Font;
using model::Glyph;
using model::Layer;
using ::testing::ElementsAre;
using namespace test;

TEST(FontRecords, NewFontHasTheDocumentedDefaults) {
    const Font f;
    EXPECT_EQ(f.format, "quillery/1");
    ASSERT_EQ(f.masters.size(), 1u);
    const auto& m = f.masters[0];
    EXPECT_EQ(m.id, "m01");
    EXPECT_EQ(m.name, "Regular");
    EXPECT_EQ(m.ascender, 800);
    EXPECT_EQ(m.descender, -200);
    EXPECT_EQ(m.x_height, 500);
    EXPECT_EQ(m.cap_height, 700);
    EXPECT_EQ(m.italic_angle, 0);
    EXPECT_EQ(m.line_gap, 0);
    EXPECT_EQ(f.info.family, "Sans titre");
    EXPECT_EQ(f.info.vendor_id, "NONE");
    EXPECT_EQ(f.info.version_major, 1);
    EXPECT_EQ(f.info.version_minor, 0);
    EXPECT_EQ(f.info.upm, 1000);
    EXPECT_TRUE(f.glyphs.empty() && f.axes.empty() && f.groups.empty() && f.name_index.empty());
    EXPECT_FALSE(f.cross || f.modules || f.liquid || f.spacing || f.import_report);
    EXPECT_FALSE(f.auto_features);
    EXPECT_TRUE(f.load_notes.empty());
}

TEST(FontRecords, FeatureRecordDefaults) {
    const brush::Brush b;
    EXPECT_EQ(b.name, "Pinceau");
    EXPECT_EQ(b.nib, brush::Nib::Round);
    EXPECT_EQ(b.max, 130);
    EXPECT_EQ(b.gamma, 1.4);
    const liquid::LiquidStyle s;
    EXPECT_EQ(s.melt, 40);
    EXPECT_EQ(s.step, 6);
    EXPECT_EQ(s.pressure_min, 0.2);
    const modules::ModuleGrid g;
    EXPECT_EQ(g.cols, 5u);
    EXPECT_EQ(g.rows, 8u);
    EXPECT_EQ(g.below, 2u);
    EXPECT_TRUE(g.diagonals);
    EXPECT_EQ(g.style.shape[0], 2);
    const poster::Poster p;
    EXPECT_EQ(p.name, "Affiche");
    EXPECT_EQ(p.grid.columns, 6u);
    ASSERT_TRUE(poster::ShapeItem{}.fill.has_value());
    const board::Picture pic;
    EXPECT_TRUE(pic.locked);
    EXPECT_EQ(pic.image.w, 1u);
    EXPECT_EQ(board::Board{}.name, "Planche");
    EXPECT_EQ(board::Staff{}.descender, -200);
    EXPECT_EQ((automate::SpacingParams{}.space), 60);
    EXPECT_EQ(seam::Seam{}.parts, 1);
}

TEST(FontRecords, NewGlyphIsExportedWithoutLayers) {
    const Glyph g = Glyph::make("a");
    EXPECT_TRUE(g.unicodes.empty());
    EXPECT_TRUE(g.export_);
    EXPECT_TRUE(g.layers.empty());
    EXPECT_FALSE(g.mark);
    EXPECT_THAT(Glyph::make("b", 0x62).unicodes, ElementsAre(0x62u));
}

TEST(FontRecords, LayerEqualityTreatsNanAsUnequal) {
    Layer l;
    l.width = 500;
    l.contours.push_back(square(0, 0, 100));
    l.components.push_back(component("b"));
    const Layer copy = l;
    EXPECT_EQ(l, copy);

    Layer neg = l;
    neg.contours[0].nodes[0].x = -0.0;
    EXPECT_EQ(neg, l) << "0 and -0 are the same number";

    l.contours[0].nodes[1].y = std::nan("");
    const Layer copy2 = l;
    EXPECT_NE(l, copy2);

    Font f;
    add(f, "a").layers["m01"] = l;
    EXPECT_FALSE(f.is_finite());
}

TEST(FontRecords, SeamCacheDoesNotMakeLayersDiffer) {
    Layer a;
    a.seams.push_back(seam::Seam{});
    Layer b = a;
    b.seams[0].cache = std::pair<std::uint64_t, bool>{42, true};
    EXPECT_EQ(a, b);
    b.seams[0].parts = 2;
    EXPECT_NE(a, b);
}

TEST(FontRecords, InfiniteStrokeWidthIsNotChecked) {
    Font f;
    Layer l;
    l.contours.push_back(square(0, 0, 10));
    l.contours[0].nodes[0].w = std::numeric_limits<double>::infinity();
    add(f, "a").layers["m01"] = l;
    EXPECT_TRUE(f.is_finite());
}

TEST(FontRecords, ScanTransformIdentityTolerance) {
    EXPECT_TRUE(model::scan_xform_is_identity(std::nullopt));
    EXPECT_TRUE(model::scan_xform_is_identity(model::Affine{1, 1e-10, 0, 1, 0, 0}));
    EXPECT_FALSE(model::scan_xform_is_identity(model::Affine{1, 1e-9, 0, 1, 0, 0}));
    EXPECT_FALSE(model::scan_xform_is_identity(model::Affine{1, 0, 0, 1, 0, 0.5}));
}

TEST(FontRecords, CopiesShareTheCrossingSourcesOnly) {
    Font f;
    f.cross = std::make_shared<model::CrossSource>();
    add(f, "a");
    Font copy = f;
    EXPECT_EQ(copy.cross.get(), f.cross.get());
    copy.glyphs[0].name = "b";
    EXPECT_EQ(f.glyphs[0].name, "a");
}

// --- lookup ---

TEST(GlyphLookup, StaleIndexNeverGivesAWrongGlyph) {
    Font f;
    for (const char* n : {"a", "b", "c"}) add(f, n);
    std::swap(f.glyphs[0], f.glyphs[2]);  // no reindex
    EXPECT_EQ(f.glyph_index("a"), 2u);
    EXPECT_EQ(f.glyph_index("c"), 0u);
    EXPECT_EQ(f.glyph_index("b"), 1u);
    EXPECT_FALSE(f.glyph_index("zz"));
    f.glyphs.erase(f.glyphs.begin());  // index now points past the end for "b"
    EXPECT_EQ(f.glyph_index("a"), 1u);
    f.name_index.clear();
    EXPECT_EQ(f.glyph_index("b"), 0u);
    ASSERT_NE(f.glyph("a"), nullptr);
    EXPECT_EQ(f.glyph("a")->name, "a");
}

TEST(GlyphLookup, ByCharacter) {
    Font f;
    add(f, "a", 0x61);
    Glyph two = Glyph::make("alpha");
    two.unicodes = {0x3B1, 0x62};
    f.add_glyph(two);
    add(f, "b", 0x62);
    EXPECT_EQ(f.glyph_for_char(0x62), 1u) << "second code point, first glyph in order";
    EXPECT_EQ(f.glyph_for_char(0x61), 0u);
    EXPECT_FALSE(f.glyph_for_char(0x63));
}

TEST(GlyphLookup, ReindexKeepsTheLaterDuplicateAndGivesScanTransforms) {
    Font f;
    f.glyphs.push_back(Glyph::make("a"));
    f.glyphs.push_back(Glyph::make("a"));
    f.glyphs[1].layers["m01"];
    f.glyphs[1].layers["m02"].scan_xform = model::Affine{2, 0, 0, 2, 0, 0};
    f.scans.push_back({"a", {}, scan::ScanImage{}});
    f.scans.push_back({"zz", {}, scan::ScanImage{}});
    f.reindex();
    EXPECT_EQ(f.name_index.at("a"), 1u);
    // The scan gives layers of the glyph found (the first "a") an identity transform.
    EXPECT_TRUE(f.glyphs[0].layers.empty());
    f.glyphs.erase(f.glyphs.begin());
    f.reindex();
    EXPECT_EQ(f.glyphs[0].layers["m01"].scan_xform, model::Affine::identity());
    EXPECT_EQ(f.glyphs[0].layers["m02"].scan_xform, (model::Affine{2, 0, 0, 2, 0, 0}));
}

TEST(StructuralEdits, AddGlyph) {
    Font f;
    f.info.upm = 2048;
    f.add_master("Bold", "m01");
    const auto pos = f.add_glyph(Glyph::make("a"));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(f.glyphs[0].layers.at("m01").width, 1229);
    EXPECT_EQ(f.glyphs[0].layers.at("m02").width, 1229);

    Glyph dup = Glyph::make("a", 0x61);
    EXPECT_EQ(f.add_glyph(dup), 0u);
    EXPECT_TRUE(f.glyphs[0].unicodes.empty()) << "the existing glyph is kept as it was";
    EXPECT_EQ(f.glyphs.size(), 1u);

    Glyph with_layer = Glyph::make("b");
    with_layer.layers["m01"].width = 7;
    with_layer.layers["{wght=500}"].width = 8;
    f.add_glyph(with_layer);
    EXPECT_EQ(f.glyph("b")->layers.at("m01").width, 7);
    EXPECT_EQ(f.glyph("b")->layers.at("m02").width, 1229);
    EXPECT_EQ(f.glyph("b")->layers.size(), 3u);
}

TEST(StructuralEdits, RenameUpdatesEveryReferenceButFeatureCode) {
    Font f;
    add(f, "a");
    add(f, "aacute").layers["m01"].components.push_back(component("a"));
    add(f, "T");
    f.glyphs[1].color_layers.push_back({"a", 0});
    f.groups["public.kern1.a"] = {"a", "x"};
    f.masters[0].kerning["a"]["T"] = -10;
    f.masters[0].kerning["T"]["a"] = -20;
    f.fixes.push_back({"a", "T", collide::FixKind::Ligature});
    f.scans.push_back({"a", {}, std::nullopt});
    f.features = "sub a by b;";
    f.glyphs[0].layers["m01"].lsb_key = "a";

    ASSERT_TRUE(f.rename_glyph("a", "a.alt"));
    EXPECT_EQ(f.glyphs[0].name, "a.alt");
    EXPECT_EQ(f.glyphs[1].layers["m01"].components[0].base, "a.alt");
    EXPECT_EQ(f.glyphs[1].color_layers[0].glyph, "a.alt");
    EXPECT_THAT(f.groups["public.kern1.a"], ElementsAre("a.alt", "x")) << "group names stay";
    EXPECT_EQ(f.masters[0].kerning.count("a"), 0u);
    EXPECT_EQ(f.masters[0].kerning["a.alt"]["T"], -10);
    EXPECT_EQ(f.masters[0].kerning["T"].count("a"), 0u);
    EXPECT_EQ(f.masters[0].kerning["T"]["a.alt"], -20);
    EXPECT_EQ(f.fixes[0].first, "a.alt");
    EXPECT_EQ(f.scans[0].name, "a.alt");
    EXPECT_EQ(f.features, "sub a by b;");
    EXPECT_EQ(f.glyphs[0].layers["m01"].lsb_key, "a");
    EXPECT_EQ(f.glyph_index("a.alt"), 0u);
    EXPECT_FALSE(f.glyph_index("a"));
}

TEST(StructuralEdits, RenameRefusals) {
    Font f;
    add(f, "a");
    add(f, "b");
    const Font before = f;
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"a", "b"}, {"a", ""}, {"a", "a"}, {"zz", "c"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(f.rename_glyph(c.from, c.to)) << c.from << " -> " << c.to;
        EXPECT_EQ(f.glyphs, before.glyphs);
    }
}

TEST(StructuralEdits, RenameReplacesAnExistingKerningRow) {
    Font f;
    add(f, "a");
    f.masters[0].kerning["a"]["x"] = -5;
    f.masters[0].kerning["b"]["y"] = -7;  // a stale row for a glyph that does not exist
    f.masters[0].kerning["z"]["a"] = 1;
    f.masters[0].kerning["z"]["b"] = 2;
    ASSERT_TRUE(f.rename_glyph("a", "b"));
    EXPECT_EQ(f.masters[0].kerning["b"].size(), 1u);
    EXPECT_EQ(f.masters[0].kerning["b"]["x"], -5);
    EXPECT_EQ(f.masters[0].kerning["z"].size(), 1u);
    EXPECT_EQ(f.masters[0].kerning["z"]["b"], 1);
}

TEST(StructuralEdits, RemoveGlyphs) {
    Font f;
    add(f, "a");
    auto& ac = add(f, "aacute");
    ac.layers["m01"].components = {component("a"), component("acute")};
    ac.color_layers.push_back({"a", 1});
    add(f, "acute");
    f.groups["g"] = {"a"};
    f.masters[0].kerning["a"]["T"] = -10;
    f.fixes.push_back({"T", "a", collide::FixKind::Alternate});
    f.fixes.push_back({"T", "o", collide::FixKind::Alternate});
    f.scans.push_back({"a", {}, std::nullopt});

    f.remove_glyphs({"a"});
    EXPECT_EQ(f.glyphs.size(), 2u);
    EXPECT_EQ(f.glyph_index("acute"), 1u);
    ASSERT_EQ(f.glyphs[0].layers["m01"].components.size(), 1u);
    EXPECT_EQ(f.glyphs[0].layers["m01"].components[0].base, "acute");
    EXPECT_TRUE(f.glyphs[0].color_layers.empty());
    EXPECT_TRUE(f.groups.at("g").empty()) << "an emptied group stays";
    EXPECT_EQ(f.masters[0].kerning["a"]["T"], -10) << "kerning is left alone";
    ASSERT_EQ(f.fixes.size(), 1u);
    EXPECT_EQ(f.fixes[0].second, "o");
    EXPECT_TRUE(f.scans.empty());

    const Font before = f;
    f.remove_glyphs({});
    EXPECT_EQ(f.glyphs, before.glyphs);
}

TEST(StructuralEdits, AddMasterNumbering) {
    Font f;
    EXPECT_EQ(f.add_master("B", "m01"), "m02");
    EXPECT_EQ(f.add_master("C", "m01"), "m03");
    f.remove_master("m02");
    EXPECT_EQ(f.add_master("D", "m01"), "m04") << "m03 is taken";
    for (int i = 0; i < 6; ++i) f.add_master("x", "m01");
    EXPECT_EQ(f.masters.back().id, "m10");
}

TEST(StructuralEdits, AddMasterTakesNamesFromItsOwnMasters) {
    // The arguments may be views into the master list that the new master makes grow.
    Font f;
    add(f, "a").layers["m01"].width = 321;
    for (int i = 0; i < 8; ++i) f.add_master(f.masters.back().name, f.masters.back().id);
    ASSERT_EQ(f.masters.size(), 9u);
    EXPECT_EQ(f.masters.back().name, "Regular");
    EXPECT_EQ(f.glyphs[0].layers.at(f.masters.back().id).width, 321);
}

TEST(StructuralEdits, AddMasterCopiesTheSourceOrStartsFromDefaults) {
    Font f;
    f.masters[0].ascender = 750;
    f.masters[0].kerning["A"]["V"] = -80;
    add(f, "a").layers["m01"].width = 321;
    add(f, "b").layers.erase("m01");

    const auto id = f.add_master("Bold", "m01");
    const auto* m = f.master(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Bold");
    EXPECT_EQ(m->ascender, 750);
    EXPECT_EQ(m->kerning.at("A").at("V"), -80);
    EXPECT_EQ(f.glyphs[0].layers.at(id).width, 321);
    EXPECT_EQ(f.glyphs[1].layers.at(id), Layer{}) << "no source layer: an empty one";

    const auto other = f.add_master("Wide", "nope");
    const auto* w = f.master(other);
    EXPECT_EQ(w->ascender, 800);
    EXPECT_EQ(w->descender, -200);
    EXPECT_EQ(w->x_height, 500);
    EXPECT_EQ(w->cap_height, 700);
    EXPECT_TRUE(w->kerning.empty());
    EXPECT_EQ(f.glyphs[0].layers.at(other).width, 0);
}

TEST(StructuralEdits, RemoveMasterNeverLeavesNone) {
    Font f;
    f.remove_master("m01");
    EXPECT_EQ(f.masters.size(), 1u);

    // Duplicate identifiers load from files: removing them all would empty the list.
    Font dup;
    dup.masters.push_back(dup.masters[0]);
    add(dup, "a");
    dup.remove_master("m01");
    EXPECT_EQ(dup.masters.size(), 2u);
    EXPECT_EQ(dup.glyphs[0].layers.count("m01"), 1u);

    Font two;
    two.add_master("B", "m01");
    two.masters.push_back(two.masters[0]);  // m01 twice, m02 once
    add(two, "a");
    two.liquid_masters["m01"] = {};
    two.remove_master("m01");
    ASSERT_EQ(two.masters.size(), 1u);
    EXPECT_EQ(two.masters[0].id, "m02");
    EXPECT_EQ(two.glyphs[0].layers.count("m01"), 0u);
    EXPECT_EQ(two.liquid_masters.count("m01"), 1u) << "other per-master data stays";
}

TEST(StructuralEdits, DefaultMaster) {
    Font f;
    f.axes.push_back({"wght", "Weight", 100, 300, 900});
    f.masters[0].location["wght"] = 400;
    f.add_master("B", "m01");
    EXPECT_EQ(f.default_master().id, "m01") << "no master qualifies: the first";
    f.axes[0].default_ = 400;
    f.masters[0].location["wght"] = 700;
    f.masters[1].location["wght"] = 400 + 1e-10;
    EXPECT_EQ(f.default_master().id, "m02");
    f.masters[1].location.clear();
    f.axes[0].default_ = 300;
    EXPECT_EQ(f.default_master().id, "m02") << "an empty location sits at the defaults";
    f.axes.clear();
    EXPECT_EQ(f.default_master().id, "m01");
}

TEST(StructuralEdits, MastersAndStyles) {
    Font f;
    f.add_master("B", "m01");
    EXPECT_EQ(model::master_ids(f.masters), (std::vector<std::string>{"m01", "m02"}));
    EXPECT_EQ(f.master("m03"), nullptr);
    f.master_mut("m02")->name = "Heavy";
    EXPECT_EQ(f.master("m02")->name, "Heavy");

    EXPECT_EQ(f.liquid_style("m01"), liquid::LiquidStyle{});
    liquid::LiquidStyle wide;
    wide.mass = 2;
    f.liquid = wide;
    EXPECT_EQ(f.liquid_style("m01").mass, 2);
    liquid::LiquidStyle own;
    own.mass = 3;
    f.liquid_masters["m02"] = own;
    EXPECT_EQ(f.liquid_style("m02").mass, 3);
    EXPECT_EQ(f.liquid_style("m01").mass, 2);
}

TEST(StructuralEdits, ComponentsFromNames) {
    const auto list = model::Component::list_from_names({"e", "acutecomb"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].base, "acutecomb");
    EXPECT_EQ(list[1].xform, model::Affine::identity());
    EXPECT_FALSE(list[0].aligned);
}

}  // namespace
}  // namespace quillery
