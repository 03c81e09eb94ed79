// The path filters through the application: each kind on a layer against the core
// operation, the live preview (what Cancel puts back, what a glyph or document change
// does, what saving writes), Apply as one step and the script's `filter` line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/app/automation_hooks.h"
#include "app/app/filters.h"
#include "app/app/glyphset.h"
#include "app/app/menu_commands.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/redraw/redraw.h"
#include "core/scan/scan.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using ui::filters::FilterKind;
using FiltersParams = ui::filters::Params;
using Selection = std::set<std::pair<std::size_t, std::size_t>>;

std::string text_of(const model::Font& font) {
    auto text = project::to_json(font);
    EXPECT_TRUE(text.has_value());
    return text ? *text : std::string();
}

model::Layer square(double x0, double y0, double side) {
    model::Layer layer = test::square_layer();
    layer.transform(model::Affine::scale(side / 100.0, side / 100.0));
    layer.transform(model::Affine::translate(x0, y0));
    return layer;
}

// Two squares side by side: 0…100 and 200…300, 100 high.
model::Layer two_squares() {
    model::Layer layer = square(0, 0, 100);
    layer.contours.push_back(square(200, 0, 100).contours[0]);
    return layer;
}

bool whole_units(const model::Layer& layer) {
    for (const model::Contour& c : layer.contours)
        for (const model::Node& n : c.nodes)
            if (n.x != std::round(n.x) || n.y != std::round(n.y)) return false;
    return true;
}

double top_of(const model::Layer& layer) { return geom::bbox(layer.outline()).y1; }

model::Layer filtered(FilterKind kind, const FiltersParams& p, model::Layer layer, std::optional<Selection> sel = std::nullopt,
                      double upm = 1000) {
    ui::filters::apply_filter(kind, p, layer, sel, upm, true);
    return layer;
}

// ---- each kind on a layer ----

TEST(PathFilters, OffsetKeepsTheHeightOnlyWhenAskedAndNeverWhenStroking) {
    // A 500-high block grown by 20 tops out at 520; keep height brings it back to 500.
    const model::Layer block = square(0, 0, 500);
    FiltersParams p;
    p.dx = p.dy = 20;
    p.keep_height = true;
    const model::Layer kept = filtered(FilterKind::Offset, p, block);
    EXPECT_EQ(top_of(kept), 500.0);
    EXPECT_TRUE(whole_units(kept));
    model::Layer grown = block;
    ASSERT_TRUE(edit::offset(grown, {}, edit::OffsetMode::Outward, false, 20, 20));
    EXPECT_NEAR(top_of(grown), 520.0, 0.5);
    EXPECT_NE(kept, grown);

    // Stroke mode ignores the switch.
    p.mode = ui::filters::OffsetMode::Stroke;
    model::Layer stroked = block;
    edit::offset(stroked, {}, edit::OffsetMode::Stroke, false, 20, 20);
    EXPECT_EQ(filtered(FilterKind::Offset, p, block), stroked);

    // A flat shape whose top is 0.5: nothing is scaled (the plain offset's result).
    model::Layer flat;
    model::Contour sliver = square(0, 0, 100).contours[0];
    for (model::Node& n : sliver.nodes) n.y = n.y > 0 ? 0.5 : 0.0;
    flat.contours.push_back(sliver);
    p.mode = ui::filters::OffsetMode::Contract;
    p.dx = p.dy = 0.5;
    model::Layer plain = flat;
    edit::offset(plain, {}, edit::OffsetMode::Inward, false, 0.5, 0.5);
    EXPECT_EQ(filtered(FilterKind::Offset, p, flat), plain);
}

TEST(PathFilters, TransformAboutTheSelectionAndCopies) {
    FiltersParams p;
    p.sx = 200;
    // One selected contour (the second square) doubles its width about its own centre.
    Selection second;
    for (std::size_t n = 0; n < 4; ++n) second.emplace(1, n);
    const model::Layer wide = filtered(FilterKind::Transform, p, two_squares(), second);
    const geom::Rect moved = geom::bbox(model::Layer{.contours = {wide.contours[1]}}.outline());
    EXPECT_EQ(moved.x0, 150.0);
    EXPECT_EQ(moved.x1, 350.0);
    EXPECT_EQ(wide.contours[0], two_squares().contours[0]);

    // Three copies and no selection: every contour gets three transformed copies.
    p = FiltersParams{};
    p.angle = 90;
    p.copies = 3;
    const model::Layer rosette = filtered(FilterKind::Transform, p, two_squares());
    ASSERT_EQ(rosette.contours.size(), 8u);
    EXPECT_EQ(rosette.contours[0], two_squares().contours[0]);
    EXPECT_EQ(rosette.contours[1], two_squares().contours[1]);

    // An empty layer changes nothing.
    EXPECT_EQ(filtered(FilterKind::Transform, p, model::Layer{}), model::Layer{});
}

TEST(PathFilters, EveryKindOnMulishGlyphsEqualsItsCoreOperation) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    const model::Font& font = *opened;
    const std::string master = font.masters.front().id;
    FiltersParams p;
    p.radius = 30;
    p.pct = 500;  // beyond the range: 2
    p.tolerance = 4;
    p.warp_amount = -40;
    p.warp_kind = ui::filters::WarpKind::Wave;
    p.env = {10, 0, -10, 5, 0, 20, 0, 0};
    p.t = 30;
    struct Case {
        FilterKind kind;
        std::function<void(model::Layer&, const Selection&)> core;
    };
    const std::vector<Case> cases = {
        {FilterKind::RoundCorners, [&](model::Layer& l, const Selection& s) { edit::round_corners(l, s, 30); }},
        {FilterKind::FitCurve, [&](model::Layer& l, const Selection& s) { edit::fit_curves(l, s, 2.0); }},
        {FilterKind::Simplify, [&](model::Layer& l, const Selection&) { edit::simplify_with(l, {}, false, 4); }},
        {FilterKind::Interpolate, [&](model::Layer& l, const Selection&) { edit::interpolate_with_background(l, 0.3); }},
        {FilterKind::Warp, [&](model::Layer& l, const Selection& s) { edit::warp(l, s, edit::WarpStyle::Wave, -0.4); }},
        {FilterKind::Envelope, [&](model::Layer& l, const Selection& s) { edit::envelope(l, s, p.env); }},
        // 4.5 thousandths of a 1000-unit em, on the contours that hold a selected node.
        {FilterKind::Redraw,
         [&](model::Layer& l, const Selection& s) {
             std::set<std::size_t> contours;
             for (const auto& [contour, node] : s) contours.insert(contour);
             redraw::redraw_layer(l, contours, 4.5, 1000);
         }},
        // Without a placed image the drawing stays.
        {FilterKind::BgVectorize, [&](model::Layer&, const Selection&) {}},
        // Any other kind rounds corners.
        {FilterKind::None, [&](model::Layer& l, const Selection& s) { edit::round_corners(l, s, 30); }},
    };
    for (const char* name : {"o", "a", "H", "S", "ampersand"}) {
        const model::Glyph* g = font.glyph(name);
        ASSERT_NE(g, nullptr) << name;
        const model::Layer& source = g->layers.at(master);
        for (const Case& c : cases) {
            for (const Selection& sel : {Selection{}, Selection{{0, 0}, {0, 1}, {0, 2}}}) {
                model::Layer expected = source;
                c.core(expected, sel);
                EXPECT_EQ(filtered(c.kind, p, source, sel), expected)
                    << name << " kind " << static_cast<int>(c.kind) << " selected " << sel.size();
            }
        }
    }
}

// Tracing the placed image: a black square 20 px wide at pixel (5, 10) of a 40 px image placed at
// (100, 700), 2 units a pixel; the outline lands on the square, in whole units, after the image's
// own transform, replacing the drawing or following it.
TEST(PathFilters, TraceTheBackgroundImage) {
    scan::GreyImage g{40, 40, std::vector<std::uint8_t>(1600, 255)};
    for (int y = 10; y < 30; ++y)
        for (int x = 5; x < 25; ++x) g.pixels[static_cast<std::size_t>(y * 40 + x)] = 0;
    model::Layer layer;
    layer.contours.push_back(model::Contour{});
    layer.image = scan::ScanImage{40, 40, *scan::encode_grey_png(g), 100, 700, 2, std::nullopt};
    FiltersParams p;
    struct Case {
        bool replace;
        std::optional<geom::Affine> xform;
        double threshold;
        std::size_t contours;
        double x0;
    };
    for (const Case& c : {Case{true, std::nullopt, 0, 1, 110}, Case{false, std::nullopt, 0, 2, 110},
                          Case{true, geom::Affine::translate(7, 0), 0, 1, 117}, Case{true, std::nullopt, 300, 1, 100},
                          Case{true, std::nullopt, 0.5, 1, 110}}) {
        p.replace = c.replace;
        p.threshold = c.threshold;
        model::Layer l = layer;
        l.image->xform = c.xform;
        const model::Layer out = filtered(FilterKind::BgVectorize, p, l);
        ASSERT_EQ(out.contours.size(), c.contours) << c.threshold;
        const model::Contour& traced = out.contours.back();
        // A threshold of 300 is 255: the whole white image is ink.
        EXPECT_NEAR(geom::bbox(traced.path()).x0, c.x0, 1.0) << c.threshold;
        for (const model::Node& n : traced.nodes) EXPECT_EQ(n.x, std::round(n.x));
    }
}

TEST(PathFilters, FitCurveLimitsItsRatio) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    const model::Layer& o = opened->glyph("o")->layers.at(opened->masters.front().id);
    for (auto [pct, ratio] : {std::pair{500.0, 2.0}, {0.0, 0.01}, {-30.0, 0.01}, {57.0, 0.57}}) {
        FiltersParams p;
        p.pct = pct;
        model::Layer expected = o;
        edit::fit_curves(expected, {}, ratio);
        EXPECT_EQ(filtered(FilterKind::FitCurve, p, o), expected) << pct;
    }
}

// ---- the live preview and Apply through the application ----

model::Font filters_sample_font() {
    model::Font font;
    font.info.family = "Sample";
    for (const char* name : {"A", "B", "C"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        g.layers.emplace(font.masters.front().id, two_squares());
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

struct FiltersBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    std::string original;

    FiltersBench() {
        app.install_font(filters_sample_font(), std::nullopt);
        original = text_of(app.doc().font);
    }
    std::string master() const { return app.doc().master_id; }
    void open(const std::string& glyph, Selection selection = {}) {
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
        app.doc().edit_view.selected_nodes = std::move(selection);
    }
    const model::Layer& layer(const char* glyph) const { return app.doc().font.glyph(glyph)->layers.at(master()); }
    // Round corners of `radius` on a fresh dialog, one frame drawn.
    void preview(double radius) {
        ui::filters::open_filter(app::filter_host(app), FilterKind::RoundCorners);
        app.filter_state.params.radius = radius;
        ui::filters::filter_step(app::filter_host(app), std::nullopt);
    }
};

TEST(FilterPreview, CancelPutsBackLayerSelectionAndModifiedFlagExactly) {
    for (bool modified : {false, true}) {
        FiltersBench b;
        b.app.doc().modified = modified;
        const Selection chosen{{1, 0}, {1, 2}};
        b.open("A", chosen);
        const std::uint64_t revision = b.app.revision;
        b.preview(30);
        model::Layer expected = two_squares();
        edit::round_corners(expected, chosen, 30);
        EXPECT_EQ(b.layer("A"), expected);
        EXPECT_GT(b.app.revision, revision);
        EXPECT_EQ(b.app.doc().modified, modified);
        EXPECT_TRUE(b.app.doc().undo.empty());

        // A selection change meanwhile is undone too: Cancel restores the one of the start.
        b.app.doc().edit_view.selected_nodes.clear();
        ui::filters::filter_step(app::filter_host(b.app), false);
        EXPECT_EQ(text_of(b.app.doc().font), b.original);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, chosen);
        EXPECT_EQ(b.app.doc().modified, modified);
        EXPECT_EQ(b.app.filter_state.kind, FilterKind::None);
        EXPECT_FALSE(b.app.preview);
        // Cancelling again does nothing.
        const std::uint64_t after = b.app.revision;
        app::cancel_preview(b.app);
        EXPECT_EQ(b.app.revision, after);
    }
}

TEST(FilterPreview, EndsWhenTheGlyphViewOrSwitchChanges) {
    FiltersBench b;
    b.open("A");
    b.preview(30);
    ASSERT_NE(b.layer("A"), two_squares());

    // Another glyph: A comes back, B shows nothing until a parameter moves.
    b.app.doc().edit_view.set_glyphs({"B"});
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_EQ(b.layer("A"), two_squares());
    EXPECT_EQ(b.layer("B"), two_squares());
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_EQ(b.layer("B"), two_squares());
    b.app.filter_state.params.radius = 31;
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_NE(b.layer("B"), two_squares());

    // The live-preview switch off, then another view: the drawing is unfiltered each time.
    b.app.filter_state.live_preview = false;
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_EQ(text_of(b.app.doc().font), b.original);
    b.app.filter_state.live_preview = true;
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_NE(b.layer("B"), two_squares());
    b.app.doc().view = app::View::Font;
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_EQ(text_of(b.app.doc().font), b.original);
    EXPECT_EQ(b.app.filter_state.kind, FilterKind::RoundCorners);  // the dialog stays open
}

// What ended the preview, and where its layer went back: the preview is found by document,
// glyph name and layer id, never by position.
TEST(FilterPreview, SavingSwitchingAndGlyphListChangesNeverKeepThePreviewedDrawing) {
    struct Case {
        const char* what;
        std::function<void(FiltersBench&)> act;
    };
    const std::vector<Case> cases = {
        {"save", [](FiltersBench& b) {
             const auto file = b.env.dir / "saved.quillery";
             ASSERT_TRUE(b.app.save_to_path(file.string()));
             auto reread = project::load(file.string());
             ASSERT_TRUE(reread.has_value());
             EXPECT_EQ(reread->glyph("B")->layers.at(b.master()), two_squares());
         }},
        {"new document", [](FiltersBench& b) { b.app.new_document(); }},
        {"delete an earlier glyph", [](FiltersBench& b) {
             b.app.doc().fontview_state.grid_selection = {0};
             app::delete_glyphs(b.app);
         }},
        {"undo", [](FiltersBench& b) { b.app.undo_and_refresh(); }},
        {"add a glyph", [](FiltersBench& b) { app::scenario_step(b.app, "addglyph Z"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiltersBench b;
        b.app.checkpoint_layer(2, b.master(), "earlier");  // something for undo to take back
        b.open("B", {{0, 0}});
        b.preview(30);
        ASSERT_NE(b.layer("B"), two_squares());
        c.act(b);
        EXPECT_FALSE(b.app.preview);
        const std::size_t d = 0;  // the first document holds the sample
        const model::Font& font = b.app.documents[d].font;
        ASSERT_NE(font.glyph("B"), nullptr);
        EXPECT_EQ(font.glyph("B")->layers.at(b.app.documents[d].master_id), two_squares());
        for (const char* name : {"A", "C"}) {
            if (const model::Glyph* g = font.glyph(name)) {
                EXPECT_EQ(g->layers.at(b.app.documents[d].master_id), two_squares()) << name;
            }
        }
    }
}

TEST(FilterPreview, APreviewOfAReplacedFontNeverLandsInTheNewOne) {
    FiltersBench b;
    b.open("A");
    b.preview(30);
    // A saved layer that no glyph of the new font may receive, left by hand as if the
    // preview had outlived its font.
    app::App::FilterPreview stale = *b.app.preview;
    stale.layer = model::Layer{};
    ui::filters::filter_step(app::filter_host(b.app), false);
    b.app.install_font(filters_sample_font(), std::nullopt);  // same place in the list, another document id
    const std::string before = text_of(b.app.doc().font);
    b.app.preview = stale;
    app::cancel_preview(b.app);
    EXPECT_EQ(text_of(b.app.doc().font), before);
    EXPECT_FALSE(b.app.preview);
}

TEST(FilterApply, OneStepThatUndoesToTheUnfilteredLayer) {
    FiltersBench b;
    const Selection chosen{{0, 1}};
    b.open("A", chosen);
    b.preview(40);
    b.app.filter_state.params.radius = 25;  // Apply uses the values of its moment, not the preview's
    ui::filters::filter_step(app::filter_host(b.app), true);
    model::Layer expected = two_squares();
    edit::round_corners(expected, chosen, 25);
    EXPECT_EQ(b.layer("A"), expected);
    ASSERT_EQ(b.app.doc().undo.size(), 1u);
    EXPECT_EQ(b.app.doc().undo.back().label, "Round corners · A");
    EXPECT_TRUE(b.app.doc().modified);
    EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
    EXPECT_EQ(b.app.filter_state.kind, FilterKind::None);
    EXPECT_EQ(b.app.status, "Round corners: 1\u00a0glyph changed");
    b.app.undo_and_refresh();
    EXPECT_EQ(text_of(b.app.doc().font), b.original);
}

TEST(FilterApply, FontViewTargetsTakeOneWholeFontStepWithoutNodeSelection) {
    FiltersBench b;
    b.app.english = false;
    b.app.doc().view = app::View::Font;
    b.app.doc().edit_view.set_glyphs({"A"});
    b.app.doc().edit_view.selected_nodes = {{0, 0}};  // not the overview's business
    b.app.doc().fontview_state.grid_selection = {0, 1, 2};
    ui::filters::open_filter(app::filter_host(b.app), FilterKind::RoundCorners);
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);  // no preview outside the Edit view
    EXPECT_EQ(text_of(b.app.doc().font), b.original);
    ui::filters::filter_step(app::filter_host(b.app), true);
    model::Layer expected = two_squares();
    edit::round_corners(expected, {}, 20);
    for (const char* g : {"A", "B", "C"}) EXPECT_EQ(b.layer(g), expected) << g;
    ASSERT_EQ(b.app.doc().undo.size(), 1u);
    EXPECT_EQ(b.app.status, "Arrondir les coins\u00a0: 3\u00a0glyphes modifiés");
    b.app.undo_and_refresh();
    EXPECT_EQ(text_of(b.app.doc().font), b.original);
}

TEST(FilterApply, NothingChangedNoTargetsAndMissingOperationsLeaveTheHistories) {
    struct Case {
        const char* what;
        FilterKind kind;
        std::function<void(FiltersBench&)> setup;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"interpolation without background", FilterKind::Interpolate, [](FiltersBench& b) { b.open("A"); }, "Nothing changed."},
        {"no glyph open", FilterKind::RoundCorners, [](FiltersBench& b) { b.app.doc().view = app::View::Edit; },
         "No glyph selected."},
        {"trace without a placed image", FilterKind::BgVectorize, [](FiltersBench& b) { b.open("A"); }, "Nothing changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiltersBench b;
        b.app.checkpoint_layer(0, b.master(), "earlier");
        b.app.checkpoint_layer(0, b.master(), "undone");
        ASSERT_TRUE(b.app.undo_step());
        c.setup(b);
        ui::filters::open_filter(app::filter_host(b.app), c.kind);
        ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
        ui::filters::filter_step(app::filter_host(b.app), true);
        EXPECT_EQ(b.app.status, c.status);
        EXPECT_EQ(text_of(b.app.doc().font), b.original);
        EXPECT_EQ(b.app.doc().undo.size(), 1u);
        EXPECT_EQ(b.app.doc().redo.size(), 1u);
        EXPECT_FALSE(b.app.doc().modified);
        EXPECT_EQ(b.app.filter_state.kind, FilterKind::None);
    }
}

// Many targets go through the background task: one step when it ends, nothing when cancelled.
TEST(FilterApply, ManyTargetsTakeTheTaskRoad) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "finished");
        FiltersBench b;
        model::Font font = filters_sample_font();
        for (std::size_t i = 0; i < ui::filters::filter_task_threshold; ++i) {
            auto g = model::Glyph::make("g" + std::to_string(i));
            g.layers.emplace(font.masters.front().id, two_squares());
            font.add_glyph(std::move(g));
        }
        font.reindex();
        b.app.install_font(std::move(font), std::nullopt);
        const std::string before = text_of(b.app.doc().font);
        b.app.doc().view = app::View::Font;
        for (std::size_t i = 0; i < b.app.doc().font.glyphs.size(); ++i) b.app.doc().fontview_state.grid_selection.insert(i);
        ui::filters::open_filter(app::filter_host(b.app), FilterKind::RoundCorners);
        ui::filters::filter_step(app::filter_host(b.app), true);
        ASSERT_TRUE(b.app.background.task.has_value());
        EXPECT_EQ(text_of(b.app.doc().font), before);
        if (cancel) b.app.cancel_task();
        for (int i = 0; i < 2000 && b.app.background.task; ++i) {
            b.app.poll_current();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(b.app.background.task.has_value());
        if (cancel) {
            EXPECT_EQ(text_of(b.app.doc().font), before);
            EXPECT_TRUE(b.app.doc().undo.empty());
            continue;
        }
        ASSERT_EQ(b.app.doc().undo.size(), 1u);
        model::Layer expected = two_squares();
        edit::round_corners(expected, {}, 20);
        EXPECT_EQ(b.layer("g7"), expected);
        EXPECT_EQ(b.app.status, fmt::format("Round corners: {}\u00a0glyphs changed", ui::filters::filter_task_threshold + 3));
        b.app.undo_and_refresh();
        EXPECT_EQ(text_of(b.app.doc().font), before);
    }
}

TEST(FilterApply, CancellingTheTaskOnEveryGlyphOfSignikaLeavesTheFont) {
    const std::filesystem::path file = test::corpus_dir() / "signika/Signika.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = open::open_font(file.string());
    ASSERT_TRUE(opened.has_value());
    FiltersBench b;
    b.app.install_font(std::move(*opened), std::nullopt);
    const std::string before = text_of(b.app.doc().font);
    for (std::size_t i = 0; i < b.app.doc().font.glyphs.size(); ++i) b.app.doc().fontview_state.grid_selection.insert(i);
    ui::filters::open_filter(app::filter_host(b.app), FilterKind::Offset);
    ui::filters::filter_step(app::filter_host(b.app), true);
    ASSERT_TRUE(b.app.background.task.has_value());
    b.app.cancel_task();
    for (int i = 0; i < 6000 && b.app.background.task; ++i) {
        b.app.poll_current();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(b.app.background.task.has_value());
    EXPECT_EQ(b.app.status, "Offset curve: cancelled, the font is untouched.");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_TRUE(text_of(b.app.doc().font) == before);
}

// ---- the script line and the start option ----

TEST(FilterLine, SetsTheKindsValueAndRefusesWhatIsNotANumber) {
    struct Case {
        std::string line;
        FilterKind kind;
        std::function<bool(const FiltersParams&)> check;
    };
    const FiltersParams start;
    const std::vector<Case> cases = {
        {"filter round 30", FilterKind::RoundCorners, [](const FiltersParams& p) { return p.radius == 30; }},
        {"filter offset 12", FilterKind::Offset, [](const FiltersParams& p) { return p.dx == 12 && p.dy == 12; }},
        {"filter offset", FilterKind::Offset, [&](const FiltersParams& p) { return p == start; }},
        {"filter fit abc", FilterKind::FitCurve, [&](const FiltersParams& p) { return p == start; }},
        {"filter simplify 3.5", FilterKind::Simplify, [](const FiltersParams& p) { return p.tolerance == 3.5; }},
        {"filter redraw 6", FilterKind::Redraw, [](const FiltersParams& p) { return p.redraw_tolerance == 6; }},
        {"filter transform 15", FilterKind::Transform, [](const FiltersParams& p) { return p.angle == 15; }},
        {"filter round nan", FilterKind::RoundCorners, [&](const FiltersParams& p) { return p == start; }},
        {"filter round inf", FilterKind::RoundCorners, [&](const FiltersParams& p) { return p == start; }},
        {"filter offset -infinity", FilterKind::Offset, [&](const FiltersParams& p) { return p == start; }},
        {"filter blur 3", FilterKind::None, [&](const FiltersParams& p) { return p == start; }},
        {"filter", FilterKind::None, [&](const FiltersParams& p) { return p == start; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FiltersBench b;
        app::scenario_step(b.app, c.line);
        EXPECT_EQ(b.app.filter_state.kind, c.kind);
        EXPECT_TRUE(c.check(b.app.filter_state.params));
    }
    // The start option reads "name:number" the same way.
    for (auto [arg, kind, radius] : {std::tuple{"--filter=round:45", FilterKind::RoundCorners, 45.0},
                                     {"--filter=round:abc", FilterKind::RoundCorners, 20.0},
                                     {"--filter=round:nan", FilterKind::RoundCorners, 20.0},
                                     {"--filter=blur:3", FilterKind::None, 20.0}}) {
        FiltersBench b;
        b.app.apply_start_options({arg});
        EXPECT_EQ(b.app.filter_state.kind, kind) << arg;
        EXPECT_EQ(b.app.filter_state.params.radius, radius) << arg;
    }
}

TEST(FilterLine, TheFiltersMenuOpensEachDialogAndWithdrawsThePreview) {
    FiltersBench b;
    b.open("A");
    b.preview(30);
    ASSERT_NE(b.layer("A"), two_squares());
    b.app.menu_search.request = menus::MenuTarget{{"Filters"}, "Envelope…"};
    app::menu_passes(b.app);
    EXPECT_EQ(b.app.filter_state.kind, FilterKind::Envelope);
    EXPECT_EQ(b.layer("A"), two_squares());
    EXPECT_TRUE(b.app.preview_key.empty());
    b.app.english = false;
    b.app.menu_search.request = menus::MenuTarget{{"Filtres"}, "Vectoriser l’image de fond…"};
    app::menu_passes(b.app);
    EXPECT_EQ(b.app.filter_state.kind, FilterKind::BgVectorize);
}

TEST(FilterLine, ReopeningRestartsThePreviewFromTheUnfilteredDrawing) {
    FiltersBench b;
    b.open("A");
    app::scenario_step(b.app, "filter round 30");
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    const model::Layer first = b.layer("A");
    ASSERT_NE(first, two_squares());
    app::scenario_step(b.app, "filter round 30");
    EXPECT_EQ(b.layer("A"), two_squares());  // the preview is withdrawn at once
    ui::filters::filter_step(app::filter_host(b.app), std::nullopt);
    EXPECT_EQ(b.layer("A"), first);  // and computed again from the drawing, not over itself
}

}  // namespace
}  // namespace quillery
