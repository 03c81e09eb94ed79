// Repair of non-finite numbers.
#include <cmath>
#include <functional>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/model/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/poster.h"
#include "core/model/scan.h"
#include "core/project/project.h"
#include "model_test_util.h"

namespace quillery {
namespace {

using model::Contour;
using model::Font;
using model::NodeKind;
using namespace test;

constexpr double ModelSanitizeNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

std::vector<std::pair<NodeKind, double>> shape(const Contour& c) {
    std::vector<std::pair<NodeKind, double>> out;
    for (const auto& n : c.nodes) out.emplace_back(n.kind, n.x);
    return out;
}

TEST(ContourRepair, Table) {
    using P = std::vector<std::pair<NodeKind, double>>;
    const auto L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off, M = NodeKind::Move;
    const struct {
        const char* what;
        Contour in;
        std::size_t count;
        P want;
    } rows[] = {
        {"open, bad line", contour({move(0, 0), on(ModelSanitizeNaN, 0), on(10, 10)}, false), 1, P{{M, 0}, {L, 10}}},
        {"closed, bad handle before c",
         contour({on(1, 0), off(2, 0), off(3, 0), curve(4, 0), off(ModelSanitizeNaN, 0), off(6, 0), curve(7, 0)}), 1,
         P{{L, 1}, {O, 2}, {O, 3}, {C, 4}, {L, 7}}},
        {"closed, trailing handles belong to the first node",
         contour({curve(1, 0), off(2, 0), off(3, 0), curve(4, 0), off(5, 0), off(6, Inf)}), 1,
         P{{L, 1}, {O, 2}, {O, 3}, {C, 4}}},
        {"closed, first node bad", contour({on(ModelSanitizeNaN, 0), on(2, 0), on(3, 0), on(4, 0)}), 1,
         P{{L, 4}, {L, 2}, {L, 3}}},
        {"open, pending finite handles kept", contour({move(1, 0), on(ModelSanitizeNaN, 0), off(3, 0)}, false), 1,
         P{{M, 1}, {O, 3}}},
        {"open, pending bad handles dropped", contour({move(1, 0), on(2, ModelSanitizeNaN), off(3, 0), off(ModelSanitizeNaN, 0)}, false), 2,
         P{{M, 1}}},
        {"closed, handles only", contour({off(1, 0), off(ModelSanitizeNaN, 0)}), 1, P{}},
        {"finite: untouched", contour({off(9, 0), curve(1, 0), on(2, 0)}), 0, P{{O, 9}, {C, 1}, {L, 2}}},
    };
    for (const auto& r : rows) {
        Contour c = r.in;
        EXPECT_EQ(c.sanitize(), r.count) << r.what;
        EXPECT_EQ(shape(c), r.want) << r.what;
    }
}

TEST(FontRepair, LayerAndMasterValues) {
    Font f;
    auto& g = add(f, "a");
    auto& l = g.layers["m01"];
    l.width = Inf;
    l.contours = {contour({on(0, 0), on(ModelSanitizeNaN, 1)}), contour({on(5, 5)}), square(0, 0, 10)};
    l.background = {contour({on(ModelSanitizeNaN, 0), on(1, 1), on(2, 2)})};
    l.components = {model::Component{"b", {2, 0, 0, 2, Inf, 0}, false}, component("c", 3, 4)};
    l.anchors = {{"top", ModelSanitizeNaN, 0}, {"bottom", 1, 1}};
    l.guides = {{0, 0, ModelSanitizeNaN, false}};
    l.notes = {{0, Inf, "x"}};
    auto& m = f.masters[0];
    m.cap_height = ModelSanitizeNaN;
    m.line_gap = -Inf;
    m.location = {{"wght", ModelSanitizeNaN}, {"wdth", 100}};
    m.guides = {{ModelSanitizeNaN, 0, 0, false}};
    m.kerning["A"] = {{"B", ModelSanitizeNaN}, {"C", 10}};
    m.kerning["D"] = {{"E", ModelSanitizeNaN}};
    m.kerning["F"] = {};

    EXPECT_FALSE(f.is_finite());
    // width 1; contour: node 1 + removal 1; background 1; xform 1; anchor 1; guide 1;
    // note 1; metrics 2; location 1; master guide 1; kerning 2.
    EXPECT_EQ(f.sanitize(), 14u);
    EXPECT_TRUE(f.is_finite());
    EXPECT_EQ(l.width, 0);
    ASSERT_EQ(l.contours.size(), 2u) << "the untouched single-node contour stays";
    EXPECT_EQ(l.contours[0].nodes.size(), 1u);
    EXPECT_EQ(l.background[0].nodes.size(), 2u);
    EXPECT_EQ(l.components[0].xform, model::Affine::identity());
    EXPECT_EQ(l.components[1].xform.f, 4);
    ASSERT_EQ(l.anchors.size(), 1u);
    EXPECT_EQ(l.anchors[0].name, "bottom");
    EXPECT_TRUE(l.guides.empty() && l.notes.empty());
    EXPECT_EQ(m.cap_height, 700);
    EXPECT_EQ(m.line_gap, 0);
    EXPECT_EQ(m.location, (model::Location{{"wdth", 100}}));
    EXPECT_TRUE(m.guides.empty());
    EXPECT_EQ(m.kerning, (model::KerningMap{{"A", {{"C", 10}}}}));
    EXPECT_EQ(f.sanitize(), 0u);
}

TEST(FontRepair, FiniteFontIsUnchanged) {
    Font f;
    auto& l = add(f, "a").layers["m01"];
    l.contours = {contour({off(0, 0), curve(1, 1), on(2, 2)})};
    const Font before = f;
    EXPECT_EQ(f.sanitize(), 0u);
    EXPECT_EQ(f.glyphs, before.glyphs);
}

TEST(FontRepair, EmptyKerningRowsGoUncounted) {
    Font f;
    f.masters[0].kerning["A"] = {};
    EXPECT_EQ(f.sanitize(), 0u);
    EXPECT_TRUE(f.masters[0].kerning.empty());
}

TEST(FontRepair, TwoNodeContourWithOneBadNodeIsRemoved) {
    Font f;
    add(f, "a").layers["m01"].contours = {contour({on(0, 0), on(ModelSanitizeNaN, 0)})};
    EXPECT_EQ(f.sanitize(), 2u);
    EXPECT_TRUE(f.glyphs[0].layers["m01"].contours.empty());
}

// Every number that the project file writes as a plain number (null refused on
// reading) must be seen by both the test and the repair, so that a saved font loads.
TEST(FontRepair, EveryPlainNumberIsCoveredByTheTestAndTheRepair) {
    using Poison = std::function<void(Font&)>;
    auto layer = [](Font& f) -> model::Layer& { return f.glyphs[0].layers["m01"]; };
    const std::vector<std::pair<const char*, Poison>> rows = {
        {"axis min", [](Font& f) { f.axes[0].min = ModelSanitizeNaN; }},
        {"axis default", [](Font& f) { f.axes[0].default_ = Inf; }},
        {"axis max", [](Font& f) { f.axes[0].max = -Inf; }},
        {"axis map", [](Font& f) { f.axes[0].map.push_back({ModelSanitizeNaN, 1}); }},
        {"instance location", [](Font& f) { f.instances.push_back({"x", {{"wght", ModelSanitizeNaN}}}); }},
        {"rule min", [](Font& f) { f.rules.push_back({"r", "wght", -Inf, 5, {}}); }},
        {"rule max", [](Font& f) { f.rules.push_back({"r", "wght", 0, ModelSanitizeNaN, {}}); }},
        {"layer brush", [=](Font& f) { layer(f).ink = brush::Brush{}; layer(f).ink->gamma = ModelSanitizeNaN; }},
        {"contour brush",
         [=](Font& f) {
             layer(f).contours.push_back(square(0, 0, 1));
             layer(f).contours[0].ink = brush::Brush{};
             layer(f).contours[0].ink->melt = Inf;
         }},
        {"layer image", [=](Font& f) { layer(f).image = scan::ScanImage{}; layer(f).image->scale = ModelSanitizeNaN; }},
        {"image transform",
         [=](Font& f) { layer(f).image = scan::ScanImage{}; layer(f).image->xform = model::Affine{ModelSanitizeNaN, 0, 0, 1, 0, 0}; }},
        {"scan transform", [=](Font& f) { layer(f).scan_xform = model::Affine{1, 0, 0, 1, Inf, 0}; }},
        {"seam tension", [=](Font& f) { layer(f).seams.push_back({}); layer(f).seams[0].params.tension = ModelSanitizeNaN; }},
        {"liquid node", [](Font& f) { f.glyphs[0].liquid.push_back({{{1, 2, ModelSanitizeNaN}}}); }},
        {"liquid base", [](Font& f) { f.glyphs[0].liquid_base["m01"] = {contour({on(ModelSanitizeNaN, 0), on(1, 1), on(2, 2)})}; }},
        {"scan layer", [](Font& f) { f.scans.push_back({"a", {}, std::nullopt}); f.scans[0].layer.width = ModelSanitizeNaN; }},
        {"scan image", [](Font& f) { f.scans.push_back({"a", {}, scan::ScanImage{}}); f.scans[0].image->x = Inf; }},
        {"liquid style", [](Font& f) { f.liquid = liquid::LiquidStyle{}; f.liquid->radius = ModelSanitizeNaN; }},
        {"liquid masters", [](Font& f) { f.liquid_masters["m01"].step = Inf; }},
        {"spacing", [](Font& f) { f.spacing = automate::SpacingParams{ModelSanitizeNaN, 15}; }},
        {"module cell", [](Font& f) { f.modules = modules::ModuleGrid{}; f.modules->cell = ModelSanitizeNaN; }},
        {"module style",
         [](Font& f) { f.modules = modules::ModuleGrid{}; f.modules->per_master["m01"].size[2] = Inf; }},
        {"poster margin", [](Font& f) { f.posters.emplace_back(); f.posters[0].margins[1] = ModelSanitizeNaN; }},
        {"poster text",
         [](Font& f) {
             f.posters.emplace_back();
             poster::TextFrame t;
             t.vars.push_back({"wght", std::numeric_limits<float>::infinity()});
             f.posters[0].items.push_back(t);
         }},
        {"poster shape path",
         [](Font& f) {
             f.posters.emplace_back();
             poster::ShapeItem s;
             s.path = {contour({on(ModelSanitizeNaN, 0), on(1, 1), on(2, 2)})};
             f.posters[0].items.push_back(s);
         }},
        {"poster image", [](Font& f) { f.posters.emplace_back(); f.posters[0].images.push_back({}); f.posters[0].images[0].opacity = ModelSanitizeNaN; }},
        {"board canvas node", [](Font& f) { f.boards.emplace_back(); f.boards[0].canvas.contours = {contour({on(ModelSanitizeNaN, 0), on(1, 1)})}; }},
        {"board staff", [](Font& f) { f.boards.emplace_back(); board::Staff s; s.descender = ModelSanitizeNaN; f.boards[0].items.push_back(s); }},
        {"board guide", [](Font& f) { f.boards.emplace_back(); f.boards[0].items.push_back(model::Guide{0, ModelSanitizeNaN, 0, false}); }},
        {"board picture transform",
         [](Font& f) {
             f.boards.emplace_back();
             board::Picture p;
             p.image.xform = model::Affine{1, 0, 0, Inf, 0, 0};
             f.boards[0].items.push_back(p);
         }},
        {"board drawing",
         [](Font& f) {
             f.boards.emplace_back();
             board::Drawing d;
             d.layer.anchors = {{"a", ModelSanitizeNaN, 0}};
             f.boards[0].items.push_back(d);
         }},
        {"crossing source",
         [](Font& f) {
             auto src = std::make_shared<model::CrossSource>();
             src->b.masters[0].ascender = ModelSanitizeNaN;
             f.cross = src;
         }},
    };
    for (const auto& [what, poison] : rows) {
        Font f;
        f.axes.push_back({"wght", "Weight", 100, 400, 900});
        add(f, "a");
        ASSERT_TRUE(f.is_finite()) << what;
        poison(f);
        EXPECT_FALSE(f.is_finite()) << what;
        // A font holding the value saves, and the file loads again.
        const auto text = project::to_json(f);
        ASSERT_TRUE(text.has_value()) << what;
        const auto back = project::from_json(*text);
        ASSERT_TRUE(back.has_value()) << what << ": " << back.error();
        EXPECT_TRUE(back->is_finite()) << what;
        EXPECT_EQ(back->load_notes.repaired, 0u) << what;
        EXPECT_GT(f.sanitize(), 0u) << what;
        EXPECT_TRUE(f.is_finite()) << what;
        EXPECT_EQ(f.sanitize(), 0u) << what;
    }
}

TEST(FontRepair, RepairedValuesKeepTheirMeaning) {
    Font f;
    f.axes.push_back({"wght", "Weight", -Inf, ModelSanitizeNaN, 900});
    f.rules.push_back({"r", "wght", -Inf, Inf, {}});
    f.rules.push_back({"n", "wght", ModelSanitizeNaN, 3, {}});
    f.sanitize();
    EXPECT_EQ(f.axes[0].default_, 900);
    EXPECT_EQ(f.axes[0].min, 900);
    EXPECT_LT(f.rules[0].min, -1e300) << "an open lower bound stays open";
    EXPECT_GT(f.rules[0].max, 1e300);
    EXPECT_EQ(f.rules[1].min, 0);
}

TEST(FontRepair, CrossingSourcesAreRepairedOnAPrivateCopy) {
    Font f;
    auto src = std::make_shared<model::CrossSource>();
    src->a.masters[0].ascender = ModelSanitizeNaN;
    f.cross = src;
    Font other = f;
    f.sanitize();
    EXPECT_NE(f.cross.get(), other.cross.get());
    EXPECT_EQ(f.cross->a.masters[0].ascender, 800);
    EXPECT_TRUE(std::isnan(other.cross->a.masters[0].ascender));
}

TEST(BoardRepair, ValuesAndItems) {
    board::Board b;
    b.canvas.contours = {contour({on(ModelSanitizeNaN, 5), on(1, Inf)})};
    board::TextLine t;
    t.size = ModelSanitizeNaN;
    board::GlyphCopy c;
    c.scale = Inf;
    c.x = ModelSanitizeNaN;
    board::Picture p;
    p.opacity = ModelSanitizeNaN;
    b.items = {t, model::Guide{0, 0, Inf, false}, c, p};
    EXPECT_FALSE(b.is_finite());
    EXPECT_EQ(b.sanitize(), 2u + 1 + 1 + 2 + 1);
    ASSERT_EQ(b.canvas.contours[0].nodes.size(), 2u) << "canvas nodes are zeroed, not removed";
    EXPECT_EQ(b.canvas.contours[0].nodes[0].x, 0);
    EXPECT_EQ(b.canvas.contours[0].nodes[1].y, 0);
    ASSERT_EQ(b.items.size(), 3u);
    EXPECT_EQ(std::get<board::TextLine>(b.items[0]).size, 1000);
    EXPECT_EQ(std::get<board::GlyphCopy>(b.items[1]).scale, 1);
    EXPECT_EQ(std::get<board::Picture>(b.items[2]).opacity, 1);
    EXPECT_TRUE(b.is_finite());
}

}  // namespace
}  // namespace quillery
