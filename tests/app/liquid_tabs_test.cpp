// The Liquid view's inspector tabs and strip, opening the Liquid tool, the Lab's liquid
// script lines and the ghost behind the canvas, through the application, headless.
#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app/app/fonts.h"
#include "app/app/frame_parts.h"
#include "app/ghosts/ghosts.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/app/panels.h"
#include "app/ui/common/common.h"
#include "app/ui/lab/gen.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace lq = ui::liquid;

// Glyphs a, b, c in one master; b carries a liquid stroke.
model::Font three() {
    // The glyphs land at indices 0, 1 and 2, and the tests below rely on that order: selections,
    // cursors and stroke lookups use the indices directly. Each glyph's code point is the
    // character code of its one-letter name.
    model::Font font;
    for (const char* name : {"a", "b", "c"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        // Indexing creates the layer. The key has to match the master id that the bench selects,
        // and the layer gets an advance but no contours, so every glyph starts undrawn.
        g.layers["m01"].width = 500;
        font.add_glyph(std::move(g));
    }
    // Index 1 is "b". A node is x, y and r, so this is a horizontal stroke from x 100 to x 300
    // with r 40 at both ends.
    font.glyphs[1].liquid.push_back(model::LiquidStroke{{{100, 100, 40}, {300, 100, 40}}});
    font.reindex();
    return font;
}

// Member order matters: the environment is built first, then makes the application, and only then
// can the reference bind to it. Each test builds its own bench, so no document state passes from
// one case to the next.
struct LiquidTabsBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit LiquidTabsBench(model::Font font) {
        app.english = true;
        // The font is taken by value and moved in. A caller that passes a temporary gives it up,
        // while one that passes an lvalue keeps its own copy for the next bench.
        app.doc().font = std::move(font);
        app.doc().master_id = "m01";
    }
};

// The expected pairs are left edge and width, with 12 between cells: 20 + 50 + 12 = 82, then 82 +
// 14 + 12 = 108, then 108 + 30 + 12 = 150. The starting inset of 20 is also kept free at the right
// end.
TEST(LiquidStrip, CellsFitTheWidth) {
    auto cell = [](std::optional<double> width) {
        lq::StripCell c;
        if (width) c.preview = lq::LiquidPreview{{}, *width, 1, 4};
        return c;
    };
    // t = 0.05: 1000 units are 50 px; 100 units would be 5 px, drawn 14; none is 30.
    const std::vector<lq::StripCell> cells = {cell(1000), cell(100), cell(std::nullopt), cell(1000)};
    using Layout = std::vector<std::pair<float, float>>;
    EXPECT_EQ(lq::strip_layout(cells, 20.f, 500.f, 0.05), (Layout{{20, 50}, {82, 14}, {108, 30}, {150, 50}}));
    // The last cell would end at 200 > 210 − 20: the strip stops before it.
    EXPECT_EQ(lq::strip_layout(cells, 20.f, 210.f, 0.05), (Layout{{20, 50}, {82, 14}, {108, 30}}));
    // Even the first cell may be refused: it would end at 70, past 60 − 20 = 40, so the layout is
    // empty rather than holding a clipped cell.
    EXPECT_TRUE(lq::strip_layout(cells, 20.f, 60.f, 0.05).empty());
}

TEST(LiquidSection, RowWrapsAndCentresItsItems) {
    // From (10, 100), lines 20 high to begin with, 8 apart across and 4 down.
    struct Case {
        const char* what;
        float right;
        std::vector<ImVec2> sizes;
        std::vector<ImVec2> at;
        float bottom;
    };
    const std::vector<Case> cases = {
        {"one line, a short item centred", 200.f, {{50, 20}, {30, 14}, {40, 20}}, {{10, 100}, {68, 103}, {106, 100}}, 120.f},
        {"an item that would pass the edge starts a line", 120.f, {{50, 20}, {60, 20}}, {{10, 100}, {10, 124}}, 144.f},
        {"an item that ends on the edge stays", 128.f, {{50, 20}, {60, 20}}, {{10, 100}, {68, 100}}, 120.f},
        {"a line's first item stays however wide", 50.f, {{80, 20}, {10, 20}}, {{10, 100}, {10, 124}}, 144.f},
        {"a tall item grows its line; the next line starts low again", 70.f, {{20, 30}, {20, 10}, {20, 10}},
         {{10, 100}, {38, 110}, {10, 139}}, 154.f},
    };
    for (const Case& c : cases) {
        // The row carries its position and line height from one placement to the next, so each
        // case needs a fresh one and its items must be placed in order.
        ui::common::WrapRow row(ImVec2(10.f, 100.f), c.right, 20.f, ImVec2(8.f, 4.f));
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const ImVec2 at = row.place(c.sizes[i]);
            EXPECT_FLOAT_EQ(at.x, c.at[i].x) << c.what << ", item " << i;
            EXPECT_FLOAT_EQ(at.y, c.at[i].y) << c.what << ", item " << i;
        }
        EXPECT_FLOAT_EQ(row.bottom(), c.bottom) << c.what;
    }
}

// The values are captured inside the frame, where the cursor and item rectangles are current, and
// compared after it.
TEST(LiquidSection, SideSectionKeepsItsMarginsAndTwelveBelow) {
    test::HeadlessUi ui;
    // The column grows by twice the margin, so the room inside is the same for both values and the
    // buttons wrap either way: 80 and 80 do not fit in 150.
    for (const int margin : {10, 0}) {
        int calls = 0;
        ImVec2 start, inner_start, end, first, second;
        float outer = 0.f, inner = 0.f, restored = 0.f, bottom = 0.f;
        ui.frame([&] {
            // A column 150 wide, so that two buttons 80 wide take two lines.
            ImGui::BeginChild("column", ImVec2(150.f + 2.f * static_cast<float>(margin), 300.f));
            start = ImGui::GetCursorScreenPos();
            outer = ImGui::GetContentRegionAvail().x;
            ui::common::side_section(static_cast<std::int8_t>(margin), [&](ui::common::WrapRow& row) {
                ++calls;
                inner_start = ImGui::GetCursorScreenPos();
                inner = ImGui::GetContentRegionAvail().x;
                const ImVec2 size(80.f, ImGui::GetFrameHeight());
                // The row only moves the cursor for an item of this size; the button drawn next
                // must have that same size, or the layout and the picture disagree.
                row.next(size);
                ImGui::Button("one", size);
                // The toolkit reports the rectangle of the last item submitted, so it has to be
                // read before the next button.
                first = ImGui::GetItemRectMin();
                row.next(size);
                ImGui::Button("two", size);
                second = ImGui::GetItemRectMin();
                bottom = row.bottom();
            });
            end = ImGui::GetCursorScreenPos();
            restored = ImGui::GetContentRegionAvail().x;
            ImGui::EndChild();
        });
        SCOPED_TRACE(margin);
        // The section runs its body once per frame. A body run twice, say to measure first, would
        // submit the buttons twice.
        EXPECT_EQ(calls, 1);
        EXPECT_FLOAT_EQ(inner_start.x, start.x + static_cast<float>(margin));
        EXPECT_FLOAT_EQ(inner_start.y, start.y) << "no margin on top";
        EXPECT_FLOAT_EQ(inner, outer - 2.f * static_cast<float>(margin));
        EXPECT_FLOAT_EQ(first.x, inner_start.x);
        EXPECT_FLOAT_EQ(second.x, inner_start.x) << "the second button went on to a new line";
        EXPECT_GT(second.y, first.y);
        EXPECT_FLOAT_EQ(bottom, second.y + ImGui::GetFrameHeight());
        EXPECT_FLOAT_EQ(end.x, start.x) << "the margin is given back";
        // The toolkit rounds its cursor down to whole points after an item.
        EXPECT_NEAR(end.y, bottom + 12.f + ImGui::GetStyle().ItemSpacing.y, 1.0);
        EXPECT_FLOAT_EQ(restored, outer);
    }
}

// The canvas's metric lines: metrics of one height share a line, its label their names joined
// (a master that leaves its cap height and x-height at 0 names them on the baseline's line).
TEST(LiquidCanvas, MetricLinesOfOneHeightShareAJoinedLabel) {
    using L = std::vector<lq::MetricLabel>;
    struct Case {
        const char* what;
        double ascender, cap_height, x_height, descender;
        L english, french;
    };
    // Labels are compared in order, from the highest line to the lowest. Joined names keep the
    // order ascender, cap height, x-height, baseline, descender, and the shared height is written
    // once at the end.
    const Case cases[] = {
        {"each its own height", 800, 700, 500, -200,
         L{{800, "ascender 800"}, {700, "cap height 700"}, {500, "x-height 500"}, {0, "baseline 0"}, {-200, "descender -200"}},
         L{{800, "ascendante 800"}, {700, "capitales 700"}, {500, "hauteur d'x 500"}, {0, "ligne de base 0"},
           {-200, "descendante -200"}}},
        {"cap height and x-height at 0", 1100, 0, 0, -600,
         L{{1100, "ascender 1100"}, {0, "cap height \u00b7 x-height \u00b7 baseline 0"}, {-600, "descender -600"}},
         L{{1100, "ascendante 1100"}, {0, "capitales \u00b7 hauteur d'x \u00b7 ligne de base 0"}, {-600, "descendante -600"}}},
        {"cap height at the ascender", 700, 700, 500, -200,
         L{{700, "ascender \u00b7 cap height 700"}, {500, "x-height 500"}, {0, "baseline 0"}, {-200, "descender -200"}},
         L{{700, "ascendante \u00b7 capitales 700"}, {500, "hauteur d'x 500"}, {0, "ligne de base 0"},
           {-200, "descendante -200"}}},
        {"all at one height", 0, 0, 0, 0,
         L{{0, "ascender \u00b7 cap height \u00b7 x-height \u00b7 baseline \u00b7 descender 0"}},
         L{{0, "ascendante \u00b7 capitales \u00b7 hauteur d'x \u00b7 ligne de base \u00b7 descendante 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool english : {true, false}) {
            EXPECT_EQ(lq::metric_labels(english, c.ascender, c.cap_height, c.x_height, c.descender),
                      english ? c.english : c.french);
        }
    }
}

TEST(LiquidTabs, StepperAndScales) {
    struct Step {
        std::size_t shown, count;
        int delta;
        std::optional<std::size_t> out;
    };
    // Stepping stops at both ends instead of wrapping round: from 1 of 3 it reaches 0 or 2, but
    // from 0 backwards or 2 forwards there is no result. An empty list has none either.
    for (const Step& s : {Step{0, 3, -1, std::nullopt}, Step{2, 3, 1, std::nullopt}, Step{1, 3, -1, 0},
                          Step{1, 3, 1, 2}, Step{0, 0, 1, std::nullopt}, Step{0, 1, 1, std::nullopt}})
        EXPECT_EQ(lq::step_glyph(s.shown, s.count, s.delta), s.out) << s.shown << " " << s.delta;

    // 1,000 units wide in a 300 × 190 area, ascender 800, descender −200.
    EXPECT_DOUBLE_EQ(lq::result_scale(300, 190, 1000, 800, -200), 0.166);
    // A master 40 units tall is scaled as if it were 100.
    EXPECT_DOUBLE_EQ(lq::result_scale(1000, 190, 10, 20, -20), 166.0 / 100.0);
    // No advance: taken as 1.
    EXPECT_DOUBLE_EQ(lq::result_scale(34, 1e6, 0, 800, -200), 10.0);
    // With the first argument fixed at 1000, raising the second from 500 to 2200 brings the scale
    // down from 0.05 to 0.02, so both arguments matter.
    EXPECT_DOUBLE_EQ(lq::grid_scale(1000, 500), 0.05);
    EXPECT_DOUBLE_EQ(lq::grid_scale(1000, 2200), 0.02);
}

TEST(LiquidTabs, RequestAddsAndShowsTheFirstGlyph) {
    LiquidTabsBench b(three());
    app::App& app = b.app;
    // The request is handed the function that adds glyphs; this one binds it to the bench's
    // application.
    const ui::side::AddGlyphs add_glyphs = [&app](const std::vector<glyphdata::RequestEntry>& entries) {
        return ui::addglyphs::add_glyphs(app, entries);
    };
    // Starting on "a" with an active node makes a change visible: a request that shows another
    // glyph must replace the first and clear the second.
    app.doc().liquid_view.glyph = "a";
    app.doc().liquid_view.active = lq::NodeRef{0, 0};

    // Nothing readable: nothing happens, the text stays.
    app.liquid_request = "   ";
    ui::side::liquid_request(app, app.liquid_request, add_glyphs);
    EXPECT_EQ(app.liquid_request, "   ");
    EXPECT_EQ(app.doc().liquid_view.glyph, "a");

    // Names that exist: the first becomes the shown glyph, the field empties.
    app.liquid_request = "c b";
    ui::side::liquid_request(app, app.liquid_request, add_glyphs);
    EXPECT_EQ(app.liquid_request, "");
    EXPECT_EQ(app.doc().liquid_view.glyph, "c");
    // A node reference holds only indices, which would point into the wrong glyph's strokes once
    // another glyph is shown.
    EXPECT_FALSE(app.doc().liquid_view.active);
    // Still three: names that already exist are shown, not added again.
    EXPECT_EQ(app.doc().font.glyphs.size(), 3u);

    // A new glyph is added and shown.
    app.liquid_request = "eacute";
    ui::side::liquid_request(app, app.liquid_request, add_glyphs);
    EXPECT_TRUE(app.doc().font.glyph_index("eacute"));
    EXPECT_EQ(app.doc().liquid_view.glyph, "eacute");
}

TEST(LiquidOpen, EnsureGlyphOpenChoosesInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> line;
        std::optional<std::size_t> cursor;
        std::set<std::size_t> selection;
        std::vector<std::string> expected;
    };
    // Each case also sets a lower-ranked choice that would give another answer. In the first, the
    // cursor at 0 would open "a", yet the open "c" stays. In the third, "gone" names no glyph and
    // 9 is past the three glyphs, so the selection decides; the set is sorted, so its first entry
    // is 0, "a".
    const std::vector<Case> cases = {
        {"an open glyph stays", {"c"}, 0, {}, {"c"}},
        {"the font view's cursor", {}, 2, {0}, {"c"}},
        {"a cursor past the end: the selection", {"gone"}, 9, {2, 0}, {"a"}},
        {"the first glyph with strokes", {}, std::nullopt, {}, {"b"}},
    };
    for (const Case& c : cases) {
        LiquidTabsBench b(three());
        app::App& app = b.app;
        // The start is the opposite of what is expected, Font view with board mode on, so the
        // checks below fail if either is left untouched.
        app.doc().view = app::View::Font;
        app.doc().edit_view.edit_line = c.line;
        app.doc().edit_view.board_mode = true;
        app.doc().fontview_state.focused_glyph = c.cursor;
        app.doc().fontview_state.grid_selection = c.selection;
        app::ensure_liquid_glyph_open(app);
        EXPECT_EQ(app.doc().view, app::View::Edit) << c.what;
        EXPECT_EQ(app.doc().edit_view.tool, ui::editview::Tool::Liquid) << c.what;
        EXPECT_FALSE(app.doc().edit_view.board_mode) << c.what;
        EXPECT_EQ(app.doc().edit_view.edit_line, c.expected) << c.what;
    }
    // No glyph with strokes: glyph 0. An empty font: nothing opened.
    model::Font plain = three();
    plain.glyphs[1].liquid.clear();
    LiquidTabsBench p(std::move(plain));
    app::ensure_liquid_glyph_open(p.app);
    EXPECT_EQ(p.app.doc().edit_view.edit_line, (std::vector<std::string>{"a"}));
    model::Font empty;
    empty.glyphs.clear();
    empty.reindex();
    LiquidTabsBench e(std::move(empty));
    app::ensure_liquid_glyph_open(e.app);
    // The view and the tool still switch when there is no glyph to open.
    EXPECT_EQ(e.app.doc().view, app::View::Edit);
    EXPECT_EQ(e.app.doc().edit_view.tool, ui::editview::Tool::Liquid);
    EXPECT_TRUE(e.app.doc().edit_view.edit_line.empty());
}

TEST(LiquidOpen, LabLinesReachTheLiquidView) {
    LiquidTabsBench b(three());
    app::App& app = b.app;
    // With "a" already open, the lab line keeps it; with nothing open, the choice would fall on
    // "b", which has a stroke.
    app.doc().edit_view.edit_line = {"a"};
    app::scenario_step(app, "lab mode liquid");
    EXPECT_EQ(app.doc().view, app::View::Edit);
    EXPECT_EQ(app.doc().edit_view.tool, ui::editview::Tool::Liquid);
    // No frame is drawn in this test, so the step that carries the edited glyph over to the Liquid
    // view is called directly.
    ui::editview::sync_liquid_glyph(app);
    ASSERT_EQ(app.doc().liquid_view.glyph, "a");
    // Each word is one node, x,y with an optional r; the middle node leaves r out and is still
    // accepted.
    app::scenario_step(app, "lab liquid stroke 100,200,30 150,250 300,250,40");
    const auto& strokes = app.doc().font.glyphs[0].liquid;
    ASSERT_EQ(strokes.size(), 1u);
    ASSERT_EQ(strokes[0].nodes.size(), 3u);
    EXPECT_EQ(strokes[0].nodes[0].r, 30);
    EXPECT_EQ(strokes[0].nodes[2].x, 300);
    // The whole stroke is one undo step, not one for each node.
    EXPECT_EQ(app.doc().undo.size(), 1u);
    app::scenario_step(app, "lab liquid apply");
    // The layer had an advance but no contours, so whatever is here now came from applying the
    // stroke.
    EXPECT_FALSE(app.doc().font.glyphs[0].layers.at("m01").contours.empty());
    // Words the Liquid side does not know do nothing.
    const std::size_t steps = app.doc().undo.size();
    // Lines cut short and unknown words must neither add an undo step nor change the tool, so a
    // script survives them.
    for (const char* line : {"lab", "lab mode", "lab mode generative", "lab nothing", "lab liquid"})
        app::scenario_step(app, line);
    EXPECT_EQ(app.doc().undo.size(), steps);
    EXPECT_EQ(app.doc().edit_view.tool, ui::editview::Tool::Liquid);
}

// The ghost behind the canvas: the proposal of the shown glyph, painted with the ghost's fill
// when the View menu's switches ask for it. Mulish's "d" is emptied (its ghost mirrors "b");
// its "n" stays drawn (its ghost, when forced, turns "u" around).
TEST(LiquidCanvas, PaintsTheGhostOfTheShownGlyphAsTheSwitchesSay) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
    auto opened = app::load_font_file(file.string());
    ASSERT_TRUE(opened) << opened.error();
    // Every layer is emptied, so "d" counts as undrawn whichever master is shown.
    for (auto& [id, layer] : opened->glyph("d")->layers) {
        layer.contours.clear();
        layer.components.clear();
    }
    struct Case {
        const char* glyph;
        bool ghost, while_drawing;
        bool painted;
    };
    // An undrawn glyph needs only the first switch. A drawn one needs both, and the second switch
    // alone paints nothing, even for the empty "d".
    const Case cases[] = {
        {"d", true, false, true},   {"d", false, true, false}, {"n", true, false, false},
        {"n", true, true, true},    {"n", false, true, false},
    };
    for (const Case& c : cases) {
        LiquidTabsBench b(*opened);
        // The bench selects "m01", the id used by the small test font; a loaded font has ids of
        // its own, so its first master is chosen instead.
        b.app.doc().master_id = b.app.doc().font.masters.front().id;
        b.app.settings.show_ghost = c.ghost;
        b.app.settings.ghost_always = c.while_drawing;
        b.app.doc().liquid_view.glyph = c.glyph;
        // The fill is worked out here the same way as the canvas is expected to do it, since
        // vertices are recognised by exact colour. A change to the ghost's colour or strength has
        // to be made here too.
        const ImU32 ghost_fill = ui::lab::scaled_components(b.app.palette[theme::StrongText], 0.1).u32();
        // The toolkit's draw data is read after the frame, so this object must stay alive until
        // the end of the loop body.
        test::HeadlessUi ui;
        const ui::draw::GhostSource ghost_of = [&](std::size_t g, bool drawn) { return app::ghost_of(b.app, g, drawn); };
        ui.frame([&] { lq::canvas_frame(b.app, b.app.liquid_cache, ghost_of); });
        std::size_t fill_vertices = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        ASSERT_NE(data, nullptr);
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) fill_vertices += v.col == ghost_fill ? 1 : 0;
        EXPECT_EQ(fill_vertices > 0, c.painted)
            << c.glyph << " ghost " << c.ghost << " while drawing " << c.while_drawing << ": " << fill_vertices;
        // Painted over the metric lines (the advance lines' colour), under the drawing.
        if (!c.painted) continue;
        const ImU32 metric = b.app.palette.u32(theme::StrongLine);
        for (int i = 0; i < data->CmdListsCount; ++i) {
            const auto& vertices = data->CmdLists[i]->VtxBuffer;
            // Vertices are appended as shapes are drawn, so within one list a higher index means
            // painted later. Indices of different lists cannot be compared, which is why both are
            // reset for each list.
            std::optional<int> first_ghost, last_metric;
            for (int k = 0; k < vertices.Size; ++k) {
                if (vertices[k].col == ghost_fill && !first_ghost) first_ghost = k;
                if (vertices[k].col == metric) last_metric = k;
            }
            // The first ghost vertex after the last metric one means no line is painted over the
            // ghost. A list that lacks either colour has nothing to compare.
            if (first_ghost && last_metric) { EXPECT_GT(*first_ghost, *last_metric) << c.glyph; }
        }
    }
}

}  // namespace
}  // namespace quillery
