// The Crossing view: its listing, filter and thumbnail rules, and the mode switches a designer
// makes from it and from the inspector's crossing section, headless.
#include <gtest/gtest.h>

#include "app/ui/cross/glue.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/morph/morph.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using ui::cross::CrossFilter;
using ui::cross::CrossViewState;

model::Contour poly(std::initializer_list<geom::Point> pts) {
    model::Contour c;
    c.closed = true;
    for (const auto& p : pts) c.nodes.push_back({.x = p.x, .y = p.y, .kind = model::NodeKind::Line});
    return c;
}

model::Glyph glyph(std::string name, std::uint32_t cp, std::vector<model::Contour> contours, double width) {
    model::Glyph g = model::Glyph::make(std::move(name), cp);
    g.layers["m01"].contours = std::move(contours);
    g.layers["m01"].width = width;
    return g;
}

// Two small fonts: H and I identical in both (no strain, equal strains), a square that becomes
// a star (strained), a glyph the second font lacks and one left out of export.
std::pair<model::Font, model::Font> sources() {
    model::Font a, b;
    for (auto* f : {&a, &b}) {
        f->glyphs.push_back(glyph("H", 'H', {edit::rect(0, 0, 500, 700)}, 600));
        f->glyphs.push_back(glyph("I", 'I', {edit::rect(0, 0, 500, 700)}, 600));
        f->glyphs.push_back(glyph("o", 'o', {edit::rect(0, 0, 400, 500)}, 500));
    }
    a.info.family = "Alpha";
    b.info.family = "Beta";
    b.glyphs[2].layers["m01"].contours = {poly({{200, 500},
                                                {240, 300},
                                                {400, 250},
                                                {240, 200},
                                                {200, 0},
                                                {160, 200},
                                                {0, 250},
                                                {160, 300}})};
    a.glyphs.push_back(glyph("euro", 0x20AC, {edit::rect(0, 0, 100, 100)}, 300));
    a.glyphs.push_back(glyph("hidden", 'X', {edit::rect(0, 0, 100, 100)}, 300));
    a.glyphs.back().export_ = false;
    b.glyphs.push_back(glyph("hidden", 'X', {edit::rect(0, 0, 100, 100)}, 300));
    a.reindex();
    b.reindex();
    return {std::move(a), std::move(b)};
}

morph::Alternatives measured(double strain, double defect, bool empty = false) {
    morph::Alternatives a;
    a.strain = strain;
    a.defect = defect;
    a.empty = empty;
    return a;
}

TEST(CrossView, FilterRules) {
    CrossViewState state;
    const std::vector<std::pair<std::string, morph::Alternatives>> rows = {
        {"strained", measured(0.06, 0.0)},   // above 0.075 − 0.025
        {"defect_edge", measured(0.04, 0.015)},  // the defect must exceed 0.015
        {"defect", measured(0.01, 0.02)},
        {"empty_defect", measured(0.01, 0.02, true)},
        {"calm", measured(0.0, 0.0)},
    };
    for (const auto& [name, alt] : rows)
        state.entries.push_back({name, std::make_shared<const morph::Alternatives>(alt)});
    const std::map<std::string, bool, std::less<>> swapped = {
        {"strained", true}, {"defect_edge", false}, {"defect", false}, {"empty_defect", true}, {"calm", false}};
    struct Case {
        CrossFilter filter;
        std::vector<bool> listed;
    };
    for (const Case& c : {Case{CrossFilter::All, {true, true, true, true, true}},
                          Case{CrossFilter::Morphed, {false, true, true, false, true}},
                          Case{CrossFilter::Swapped, {true, false, false, true, false}},
                          Case{CrossFilter::ToCheck, {true, false, true, false, false}}}) {
        state.filter = c.filter;
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(ui::cross::passes_filter(state, swapped, 0.075, i), c.listed[i])
                << static_cast<int>(c.filter) << " " << rows[i].first;
    }
    EXPECT_FALSE(ui::cross::passes_filter(state, swapped, 0.075, rows.size()));
}

TEST(CrossView, SwapStripSlotsAndMarker) {
    morph::Alternatives alt;
    alt.before.first.width = 1;
    alt.after.first.width = 2;
    alt.morph.first.width = 3;
    struct Case {
        double swap_point;
        std::vector<double> widths;  // of the pair's first layer, per slot
        float marker;                // in a strip from 0, 500 wide
    };
    for (const Case& c : {Case{50, {1, 1, 2, 2, 2}, 200.f}, Case{0, {2, 2, 2, 2, 2}, 2.f},
                          Case{100, {1, 1, 1, 1, 2}, 400.f}, Case{120, {1, 1, 1, 1, 1}, 498.f},
                          Case{37.5, {1, 1, 2, 2, 2}, 200.f}, Case{-5, {2, 2, 2, 2, 2}, 2.f}}) {
        for (std::uint8_t k = 0; k < 5; ++k) {
            EXPECT_EQ(ui::cross::thumbnail_pair(alt, 1, c.swap_point, k).first.width, c.widths[k]) << c.swap_point;
            EXPECT_EQ(ui::cross::thumbnail_pair(alt, 0, c.swap_point, k).first.width, 3) << c.swap_point;
        }
        EXPECT_EQ(ui::cross::marker_x(0.f, 500.f, c.swap_point), c.marker) << c.swap_point;
    }
    EXPECT_EQ(ui::cross::column_width(400.f), 200.f);  // narrower than 586: kept at 200
    EXPECT_EQ(ui::cross::column_width(786.f), 300.f);
    EXPECT_EQ(ui::cross::swap_point_text(50), "50");
    EXPECT_EQ(ui::cross::swap_point_text(37.5), "37.5");
    EXPECT_EQ(ui::cross::strain_text(true, 0.1), "strain 0.100");
    EXPECT_EQ(ui::cross::strain_text(true, 0.0824), "strain 0.082");
    EXPECT_EQ(ui::cross::strain_text(false, 0.0824), "tension 0.082");
}

TEST(CrossView, BlendMovesTheCommonPartOnly) {
    model::Layer a, b;
    a.width = 400;
    b.width = 600;
    a.contours = {edit::rect(0, 0, 100, 100), edit::rect(200, 0, 300, 100)};
    b.contours = {poly({{100, 100}, {100, 300}, {300, 300}})};  // fewer contours, fewer nodes
    const model::Layer half = ui::cross::blend({a, b}, 0.5);
    EXPECT_EQ(half.width, 500);
    ASSERT_EQ(half.contours.size(), 2u);
    ASSERT_EQ(half.contours[0].nodes.size(), a.contours[0].nodes.size());
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(half.contours[0].nodes[k].x, (a.contours[0].nodes[k].x + b.contours[0].nodes[k].x) / 2);
        EXPECT_EQ(half.contours[0].nodes[k].y, (a.contours[0].nodes[k].y + b.contours[0].nodes[k].y) / 2);
    }
    EXPECT_EQ(half.contours[0].nodes[3], a.contours[0].nodes[3]);
    EXPECT_EQ(half.contours[1], a.contours[1]);
    EXPECT_EQ(ui::cross::blend({a, b}, 0.0), a);
}

TEST(CrossView, RebuildListsExportedCounterpartsMostStrainedFirst) {
    auto [a, b] = sources();
    const morph::CrossResult crossed = morph::cross_fonts(a, b);
    CrossViewState state;
    state.thumbnails[{"H", 0, 0}] = {};
    ui::cross::rebuild(state, crossed.font.cross);
    EXPECT_TRUE(ui::cross::built_from(state, crossed.font.cross));
    std::vector<std::string> names;
    for (const auto& e : state.entries) names.push_back(e.name);
    // The star is the strained one; H and I are equal and keep glyph order; "hidden" is not
    // exported, "euro" has no counterpart.
    EXPECT_EQ(names, (std::vector<std::string>{"o", "H", "I"}));
    EXPECT_GT(state.entries[0].alternatives->strain, state.entries[1].alternatives->strain);
    EXPECT_EQ(state.entries[1].alternatives->strain, state.entries[2].alternatives->strain);
    EXPECT_EQ(state.unmatched, 1u);
    EXPECT_TRUE(state.thumbnails.empty());

    // Moving the swap point drops the swap column only.
    state.thumbnails[{"H", 0, 2}] = {};
    state.thumbnails[{"H", 1, 2}] = {};
    ui::cross::follow_swap_point(state, 50);
    EXPECT_EQ(state.thumbnails.size(), 1u);
    state.thumbnails[{"H", 1, 2}] = {};
    ui::cross::follow_swap_point(state, 50);  // unchanged: kept
    EXPECT_EQ(state.thumbnails.size(), 2u);
    ui::cross::follow_swap_point(state, 37.5);
    EXPECT_EQ(state.thumbnails.size(), 1u);
    EXPECT_TRUE(state.thumbnails.contains({"H", 0, 2}));

    // Another record, even of equal contents, is another crossing.
    const morph::CrossResult again = morph::cross_fonts(a, b);
    EXPECT_FALSE(ui::cross::built_from(state, again.font.cross));
}

struct Crossed {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    Crossed() {
        auto [a, b] = sources();
        app.doc().font = morph::cross_fonts(a, b).font;
        app.doc().view = app::View::Cross;
        ui::cross::refresh(app, app.cross_view);
    }
    std::size_t entry(std::string_view name) const {
        const auto& entries = app.cross_view.entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return i;
        return entries.size();
    }
};

TEST(CrossView, ChoosingAModeIsOneStep) {
    Crossed c;
    app::App& app = c.app;
    app.doc().edit_view.set_glyphs({"o", "H"});
    const model::Font original = app.doc().font;
    const std::size_t o = c.entry("o");
    ASSERT_LT(o, app.cross_view.entries.size());

    // The strip of the mode the glyph already has: nothing, no step.
    ui::cross::choose_mode(app, app.cross_view, o, 0);
    EXPECT_TRUE(app.doc().undo.empty());
    EXPECT_FALSE(app.doc().modified);

    ui::cross::choose_mode(app, app.cross_view, o, 1);
    EXPECT_EQ(app.doc().undo.size(), 1u);
    EXPECT_TRUE(app.doc().modified);
    EXPECT_TRUE(morph::is_swapped(app.doc().font, "o"));
    EXPECT_TRUE(app.doc().font.glyph_index("o.morph"));
    ui::cross::choose_mode(app, app.cross_view, o, 1);
    EXPECT_EQ(app.doc().undo.size(), 1u);

    // Back to morph: the companion goes, and the edit line keeps only names that exist.
    app.doc().edit_view.set_glyphs({"o.morph", "H", "o"});
    app.doc().edit_view.current = 2;
    ui::cross::choose_mode(app, app.cross_view, o, 0);
    EXPECT_EQ(app.doc().undo.size(), 2u);
    EXPECT_FALSE(morph::is_swapped(app.doc().font, "o"));
    EXPECT_EQ(app.doc().edit_view.edit_line, (std::vector<std::string>{"H", "o"}));
    EXPECT_EQ(app.doc().edit_view.current, 1u);
    // The entries were not rebuilt: the record did not change.
    EXPECT_EQ(app.cross_view.entries[o].name, "o");

    app.undo_step();
    app.undo_step();
    EXPECT_EQ(app.doc().font.glyphs, original.glyphs);
    EXPECT_EQ(app.doc().font.rules, original.rules);
}

TEST(CrossView, SwapAboveThresholdFollowsTheAdvice) {
    Crossed c;
    app::App& app = c.app;
    CrossViewState& state = app.cross_view;
    state.strain_threshold = 0.02;
    std::size_t advised = 0;
    for (const auto& e : state.entries) advised += morph::advised(*e.alternatives, 0.02) ? 1 : 0;
    ASSERT_EQ(advised, 1u);  // the star alone
    EXPECT_EQ(ui::cross::advised_not_applied(state, app.doc().font), 1u);

    // H swapped by hand, against the advice: the automatic choice puts it back.
    ui::cross::choose_mode(app, app.cross_view, c.entry("H"), 1);
    ASSERT_EQ(app.doc().undo.size(), 1u);
    ui::cross::swap_above_threshold(app, app.cross_view);
    EXPECT_EQ(app.doc().undo.size(), 2u);
    EXPECT_TRUE(morph::is_swapped(app.doc().font, "o"));
    EXPECT_FALSE(morph::is_swapped(app.doc().font, "H"));
    EXPECT_FALSE(morph::is_swapped(app.doc().font, "I"));
    EXPECT_EQ(ui::cross::advised_not_applied(state, app.doc().font), 0u);
    // Every glyph in its advised mode: nothing, no step.
    ui::cross::swap_above_threshold(app, app.cross_view);
    EXPECT_EQ(app.doc().undo.size(), 2u);
    // A higher threshold advises less.
    state.strain_threshold = 0.2;
    EXPECT_EQ(ui::cross::advised_not_applied(state, app.doc().font), 0u);
}

TEST(CrossView, ForeignCompanionIsLeftAloneWithANote) {
    Crossed c;
    app::App& app = c.app;
    model::Font& font = app.doc().font;
    model::Glyph mine = glyph("o.morph", 0xE000, {edit::rect(0, 0, 10, 10)}, 100);
    mine.layers["m02"] = mine.layers["m01"];
    font.glyphs.push_back(std::move(mine));
    font.reindex();
    app.status.clear();
    ui::cross::choose_mode(app, app.cross_view, c.entry("o"), 1);
    EXPECT_TRUE(app.doc().undo.empty());
    EXPECT_FALSE(morph::is_swapped(app.doc().font, "o"));
    EXPECT_NE(app.status.find("o"), std::string::npos);
    EXPECT_NE(app.status.find(".morph"), std::string::npos);
    EXPECT_TRUE(app.doc().font.glyph_index("o.morph"));
}

TEST(CrossView, OpeningAGlyphAndAFontWithoutCrossing) {
    Crossed c;
    app::App& app = c.app;
    ui::cross::open_glyph(app, "gone");
    EXPECT_EQ(app.doc().view, app::View::Cross);
    ui::cross::open_glyph(app, "H");
    EXPECT_EQ(app.doc().view, app::View::Edit);
    EXPECT_EQ(app.doc().edit_view.edit_line, (std::vector<std::string>{"H"}));

    // A font without crossing record leaves the last state in place.
    const std::size_t listed = app.cross_view.entries.size();
    app.doc().font = model::Font{};
    ui::cross::refresh(app, app.cross_view);
    EXPECT_EQ(app.cross_view.entries.size(), listed);
}

}  // namespace
}  // namespace quillery
