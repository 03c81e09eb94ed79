// The glyph canvas without a window: the edit line's operations and layout, the camera,
// the outline painting and the glyph mesh cache, and the drawing read back from the
// toolkit's draw list.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/settings/settings.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/editview.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/seam/seam.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using ui::editview::EditView;
using ui::editview::LineItem;
using ui::editview::Tool;
namespace draw = ui::draw;
namespace editview = ui::editview;
namespace ev = ui::editview;

// Code points run from U+0041 in list order whatever the names say: {"H", 500}, {"n", 500} yields
// H at U+0041 and n at U+0042. A test that looks glyphs up by character has to overwrite unicodes
// and reindex. Widths go to the first master's layer, the one the tests lay out.
model::Font font_of(std::initializer_list<std::pair<const char*, double>> glyphs, double ascender = 800,
                    double descender = -200) {
    model::Font font;
    font.masters.front().ascender = ascender;
    font.masters.front().descender = descender;
    char32_t c = U'A';
    for (auto [name, width] : glyphs) {
        model::Glyph g = model::Glyph::make(name, static_cast<std::uint32_t>(c++));
        g.layers[font.masters.front().id].width = width;
        font.add_glyph(std::move(g));
    }
    // Runs after the last glyph is in. The tests repeat this call whenever they add a glyph or
    // change code points, since a font edited directly has to have its lookups rebuilt.
    font.reindex();
    return font;
}

// The names g0, g1, … belong to no font, so this view suits operations that only count or move
// through entries. Tests that lay out cells fill edit_line with real names afterwards.
EditView side_by_side(std::size_t n, bool square = true) {
    EditView v;
    for (std::size_t i = 0; i < n; ++i) v.edit_line.push_back("g" + std::to_string(i));
    v.side_by_side = true;
    v.square_grid = square;
    return v;
}

// The expected cells follow (from + dx + dy × columns) mod n. With 5 glyphs in 3 columns, down
// from 4 is (4 + 3) mod 5 = 2, and left from 0 is −1 mod 5 = 4. In one row of 4 a step down adds 4
// and returns to the start.
TEST(EditLine, StepWalksCellsAndWraps) {
    struct Case {
        std::size_t n;
        bool square;
        std::size_t from;
        int dx, dy;
        std::size_t to;
    };
    const Case cases[] = {
        {5, true, 4, 0, 1, 2},   // 3 columns: down from the last row wraps to the start
        {5, true, 0, -1, 0, 4},  // left from the first wraps to the last
        {3, true, 1, 1, 0, 2},   // 3 glyphs stay one row
        {4, true, 0, 0, 1, 2},   // 2 × 2 from 4 glyphs
        {4, false, 0, 0, 1, 0},  // one row of 4: down comes back to the same place
        {1, true, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EditView v = side_by_side(c.n, c.square);
        v.current = c.from;
        // Starts with a selected node so that clearing can be seen below.
        v.selected_nodes = {{0, 0}};
        v.step(c.dx, c.dy);
        EXPECT_EQ(v.current, c.to) << c.n << " from " << c.from;
        EXPECT_TRUE(v.follow_current);
        // Node selections refer to the current glyph, so they go when the entry changes. The two
        // cases that wrap back onto their own cell keep the selection, although follow_current is
        // still set.
        EXPECT_EQ(v.selected_nodes.empty(), c.to != c.from);
    }
    EditView line = side_by_side(3);
    line.side_by_side = false;
    line.step(1, 0);
    EXPECT_EQ(line.current, 0u);
    EXPECT_FALSE(line.follow_current) << "outside side by side nothing happens";
}

TEST(EditLine, SyncSetGlyphsSetCurrentAndTools) {
    const model::Font font = font_of({{"A", 500}, {"B", 500}, {"C", 500}});
    EditView v;
    v.edit_line = {"A", "x", "B", "y"};
    // Current and cursor both stand at the end of the line but count differently: current names an
    // entry and stops at size − 1, the cursor names a gap and may equal the size. With two of four
    // entries left they become 1 and 2.
    v.current = 3;
    v.cursor = 4;
    v.sync_with_font(font);
    EXPECT_EQ(v.edit_line, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(v.current, 1u);
    EXPECT_EQ(v.cursor, 2u);
    // Dropping the last entry must leave current at 0, not at −1 wrapped round to a huge unsigned
    // value.
    v.edit_line = {"gone"};
    v.sync_with_font(font);
    EXPECT_TRUE(v.edit_line.empty());
    EXPECT_EQ(v.current, 0u);

    // One name side by side replaces the current cell; two replace the line.
    EditView cells = side_by_side(3);
    cells.current = 1;
    // Cleared by hand so that the two set_glyphs calls can be told apart: replacing one cell
    // leaves the camera alone, replacing the line asks for a new fit.
    cells.fit_pending = false;
    cells.set_glyphs({"C"});
    EXPECT_EQ(cells.edit_line[1], "C");
    EXPECT_TRUE(cells.side_by_side);
    EXPECT_FALSE(cells.fit_pending);
    cells.set_glyphs({"A", "B"});
    EXPECT_EQ(cells.edit_line, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(cells.side_by_side);
    EXPECT_TRUE(cells.fit_pending);
    EXPECT_EQ(cells.current, 0u);

    // The line was just replaced and current is 0, so the first set_current below names the entry
    // already shown and the second one really moves.
    cells.selected_nodes = {{0, 1}};
    cells.set_current(0);
    EXPECT_FALSE(cells.selected_nodes.empty()) << "the same entry keeps the selection";
    cells.set_current(1);
    EXPECT_TRUE(cells.selected_nodes.empty());

    EditView typed;
    typed.edit_line = {"A", "B", "C"};
    typed.current = 2;
    // Entering the text tool puts the cursor behind the current entry, 2 + 1 = 3. No pen contour
    // is open here, so there is no layer to tidy and null is passed.
    editview::set_tool(typed, Tool::Text, nullptr);
    EXPECT_EQ(typed.cursor, 3u);

    // A pen contour of one on-curve node is removed when the tool changes.
    model::Layer layer;
    // One node, not closed: the state after a single pen click.
    layer.contours.push_back({{{0, 0, model::NodeKind::Line}}, false, std::nullopt});
    EditView pen;
    // The index refers to the contour above. Once that contour is erased the index would point at
    // nothing or at a neighbour, which is why pen_contour has to be reset together with the
    // removal.
    pen.pen_contour = 0;
    EXPECT_TRUE(editview::set_tool(pen, Tool::Select, &layer));
    EXPECT_TRUE(layer.contours.empty());
    EXPECT_FALSE(pen.pen_contour);
}

TEST(EditLine, CellsAndReadingLine) {
    const model::Font font = font_of({{"A", 500}, {"B", 600}, {"C", 700}, {"D", 400}}, 750, -250);
    // Zero entries: the helper is used for its two grid flags, and the line is filled with names
    // the font has.
    EditView v = side_by_side(0);
    v.edit_line = {"A", "B", "nope", "C", "D"};
    const std::string id = font.masters.front().id;
    auto items = editview::layout_edit_line(v, font, {id});
    // An assertion that stops the test, because the lines below index up to items[3].
    ASSERT_EQ(items.size(), 4u);
    // f = 1000: gap 80, row pitch 1,530; W = max(600, 700) = 700, cell 910.
    EXPECT_EQ(items[1].x0, 990.0);
    // The second cell starts one cell and one gap to the right, 910 + 80 = 990. The third starts a
    // new row, and rows grow towards negative y because font y points up.
    EXPECT_EQ(items[2].y, -1530.0) << "2 columns from 4 glyphs";
    EXPECT_EQ(items[2].entry, 3u) << "names the font lacks get no item but keep their entry numbers";
    // The glyph is centred in its cell by its advance: (910 − 500) / 2 = 205.
    EXPECT_EQ(items[0].x, std::round((910.0 - 500.0) / 2.0));
    // The cell reaches 200 below the descender and 250 above the ascender, from −450 to 1000.
    // Those 1,450 units and the gap of 80 make up the row pitch of 1,530.
    EXPECT_EQ(items[0].y0, -250.0 - 200.0);
    EXPECT_EQ(items[0].y1, 750.0 + 250.0);
    v.square_grid = false;
    items = editview::layout_edit_line(v, font, {id});
    EXPECT_EQ(items[3].y, 0.0) << "one row";

    // The reading line: advances plus kerning; the caret's edges.
    model::Font kerned = font;
    // Kerning goes into a copy, so the cell layout above is checked against a font without pairs.
    kerned.set_kern(id, "A", "B", -40);
    EditView line;
    line.edit_line = {"A", "B", "C"};
    items = editview::layout_edit_line(line, kerned, {id});
    ASSERT_EQ(items.size(), 3u);
    // B starts at 500 − 40 = 460 and C at 460 + 600 = 1060. The caret behind C is at 1060 + 700 =
    // 1760, so caret_x accepts the item count itself as an index. With no items it answers 0.
    EXPECT_EQ(items[1].x, 460.0);
    EXPECT_EQ(items[2].x, 1060.0);
    EXPECT_EQ(editview::caret_x(items, 3), 1760.0);
    EXPECT_EQ(editview::caret_x({}, 0), 0.0);
    // A right-to-left paragraph keeps a Latin run in its order (level 2)…
    line.direction = 1;
    items = editview::layout_edit_line(line, kerned, {id});
    EXPECT_FALSE(items[0].rtl);
    EXPECT_EQ(items[1].x, 460.0);
    // …and sets Hebrew letters from the right, the end caret at the last one's left edge,
    // without kerning across the change of level to a Latin glyph.
    for (std::size_t g = 0; g < 3; ++g) kerned.glyphs[g].unicodes = {static_cast<std::uint32_t>(0x05D0 + g)};
    // A, B and C now carry the Hebrew letters U+05D0 to U+05D2, while D keeps its Latin U+0044.
    // The character, not the glyph name, decides the direction.
    kerned.reindex();
    line.direction = 2;
    line.edit_line = {"A", "B", "C", "D"};
    items = editview::layout_edit_line(line, kerned, {id});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].rtl);
    EXPECT_FALSE(items[3].rtl);
    // Visual order D, C, B, A: auto direction takes the first strong letter, Hebrew.
    EXPECT_EQ(items[3].x, 0.0);
    // Adding up from the left: D covers 0 to 400, C 400 to 1100, B 1100 to 1700. The pair A, B
    // pulls A back by 40 from 1700 to 1660. Nothing is taken off between C and D.
    EXPECT_EQ(items[2].x, 400.0);
    EXPECT_EQ(items[1].x, 1100.0);
    EXPECT_EQ(items[0].x, 1660.0) << "the pair A, B in reading order is kerned";
    // The caret before the first entry is at the right edge of A, 1660 + 500 = 2160, because A
    // reads from right to left. The caret behind D, which reads from left to right, is at its
    // right edge, 400.
    EXPECT_EQ(editview::caret_x(items, 0), 2160.0);
    EXPECT_EQ(editview::caret_x(items, 4), 400.0);
}

TEST(EditLine, CompareInsertsAfterTheCurrentEntry) {
    model::Font font = font_of({{"H", 500}, {"n", 500}});
    // font_of gave these two glyphs the code points of A and B, so the real characters have to be
    // set before text can find them.
    font.glyphs[1].unicodes = {'n'};
    font.glyphs[0].unicodes = {'H'};
    font.reindex();
    // No glyph is named Hn yet, so the text is taken character by character. Once such a glyph is
    // added below, the same text is matched as a name first and gives a single entry.
    EXPECT_EQ(editview::compare_glyph_list(font, "Hn"), (std::vector<std::string>{"H", "n"}));
    // Spaces and tabs are skipped, and so is é, for which the font has no glyph. The order typed
    // is kept, n before H.
    EXPECT_EQ(editview::compare_glyph_list(font, "  n \t H\u00e9 "), (std::vector<std::string>{"n", "H"}));
    font.add_glyph(model::Glyph::make("Hn"));
    font.reindex();
    EXPECT_EQ(editview::compare_glyph_list(font, "Hn"), (std::vector<std::string>{"Hn"}));

    EditView v;
    v.edit_line = {"A", "B", "C"};
    v.current = 1;
    // The names go in behind index 1, so the current entry keeps both its index and its glyph. The
    // view holds no font, and so x and y are taken as they are.
    editview::insert_compared(v, {"x", "y"});
    EXPECT_EQ(v.edit_line, (std::vector<std::string>{"A", "B", "x", "y", "C"}));
    EXPECT_EQ(v.current, 1u);
    EXPECT_TRUE(v.side_by_side);
    EXPECT_TRUE(v.fit_pending);
}

// The canvas's metric lines: one line and one label per height, so that metrics a master
// leaves at 0 (an Arabic master's cap height and x-height) are named on the baseline's line
// instead of being printed over its label.
TEST(EditLine, MetricLinesShareALabelPerHeight) {
    using L = std::vector<ev::MetricLine>;
    // The leading metric values are ascender, descender, x-height and cap height, in that order.
    // The expected lines run from the highest to the lowest. A shared height prints its number
    // once, after the last name, and the baseline's line carries no number even when other names
    // join it.
    struct Case {
        const char* what;
        ev::Metrics metrics;
        L english, french;
    };
    const Case cases[] = {
        {"Latin", {800, -200, 500, 700, 0},
         L{{800, "ascender 800"}, {700, "cap height 700"}, {500, "x-height 500"}, {0, "baseline"}, {-200, "descender -200"}},
         L{{800, "ascendante 800"}, {700, "capitales 700"}, {500, "hauteur d\u2019x 500"}, {0, "ligne de base"},
           {-200, "descendante -200"}}},
        {"Arabic", {1100, -600, 0, 0, 0},
         L{{1100, "ascender 1100"}, {0, "baseline \u00b7 cap height \u00b7 x-height"}, {-600, "descender -600"}},
         L{{1100, "ascendante 1100"}, {0, "ligne de base \u00b7 capitales \u00b7 hauteur d\u2019x"}, {-600, "descendante -600"}}},
        {"cap height at the ascender", {700, -200, 500, 700, 0},
         L{{700, "ascender \u00b7 cap height 700"}, {500, "x-height 500"}, {0, "baseline"}, {-200, "descender -200"}},
         L{{700, "ascendante \u00b7 capitales 700"}, {500, "hauteur d\u2019x 500"}, {0, "ligne de base"}, {-200, "descendante -200"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole list, so an extra line, a changed order or a label in the wrong
        // language fails the case.
        for (const bool english : {true, false}) EXPECT_EQ(ev::metric_lines(english, c.metrics), english ? c.english : c.french);
    }
}

TEST(Camera, FitZoomAboutThePointerAndClamps) {
    EditView v;
    editview::Metrics m;  // 800 / −200
    // A single item shifted to x = 500 shows that the fit centres on the item and not on the
    // line's origin.
    std::vector<LineItem> items(1);
    items[0].x = 500.0;
    // The framed box is larger than the glyph: 800 wide for an advance of 500 and 1,500 high for
    // the 1,000 units between ascender and descender. The smaller of the two ratios wins, so the
    // box fits both ways.
    editview::fit(v, ImVec2(1000.f, 600.f), items, m, 500.0);
    // min(600 / 1500, 1000 / 800) = 0.4; the box centre (250 + 500, 300) at the canvas centre.
    EXPECT_FLOAT_EQ(v.zoom, 0.4f);
    // With zoom 0.4 the pan is (500 − 300, 300 + 120) = (200, 420). The y term is added because
    // font y points up and screen y down.
    EXPECT_NEAR(v.pan.x, 500.f - 0.4f * 750.f, 1e-3);
    EXPECT_NEAR(v.pan.y, 300.f + 0.4f * 300.f, 1e-3);
    EXPECT_FALSE(v.fit_pending);
    editview::fit(v, ImVec2(1000.f, 600.f), items, m, 50.0);
    EXPECT_FLOAT_EQ(v.zoom, 0.4f) << "an advance below 200 counts as 200";

    // The font point under the pointer stays there; the zoom stops at its bounds.
    const ImVec2 corner(30.f, 40.f);
    const ImVec2 pointer(400.f, 260.f);
    // zoom_about takes a position relative to the canvas corner, while screen_to_font takes the
    // corner and the position on the screen. Mixing the two would move the fixed point by (30,
    // 40).
    const ImVec2 local(pointer.x - corner.x, pointer.y - corner.y);
    const editview::Vec2d before = editview::screen_to_font(v, corner, pointer);
    // The factors are an ordinary step, a strong shrink and a strong growth that ends at max_zoom.
    // The point has to hold at a bound as well, so the pan must be computed from the zoom actually
    // reached and not from the one asked for.
    for (float factor : {1.15f, 0.001f, 1e6f}) {
        editview::zoom_about(v, factor, local);
        const editview::Vec2d after = editview::screen_to_font(v, corner, pointer);
        EXPECT_NEAR(after.x, before.x, 1e-2);
        EXPECT_NEAR(after.y, before.y, 1e-2);
    }
    EXPECT_EQ(v.zoom, editview::max_zoom);
    editview::zoom_about(v, 1e-9f, local);
    EXPECT_EQ(v.zoom, editview::min_zoom);

    // Halves round away from zero on both sides, so mirrored coordinates stay mirrored. The result
    // for 0.1 is compared with a tolerance because that step has no exact binary value.
    EXPECT_EQ(editview::round_to_step(2.5, 1.0), 3.0);
    EXPECT_EQ(editview::round_to_step(-2.5, 1.0), -3.0);
    EXPECT_NEAR(editview::round_to_step(12.34, 0.1), 12.3, 1e-9);
}

TEST(Camera, GlyphToScreenZoomsPansAndTurnsYOver) {
    struct Case {
        const char* what;
        // The expected points follow x = ox + s(dx + x) and y = oy − s(dy + y). In the first case
        // that is 100 + 0.5 × 20 = 110. The sum in the brackets has to be made in doubles before
        // anything is narrowed to float.
        editview::ViewMapping mapping;  // ox, oy, s, dx, dy
        double x, y;
        ImVec2 screen;
    };
    const std::vector<Case> cases = {
        {"the origin, shifted by the glyph's offset", {100, 400, 0.5, 20, 0}, 0, 0, {110, 400}},
        {"font y up is screen y down", {100, 400, 0.5, 20, 0}, 0, 200, {110, 300}},
        {"below the baseline", {0, 0, 3, 0, 0}, 5, -100, {15, 300}},
        {"zoomed in", {0, 0, 2, 0, 0}, 10, 10, {20, -20}},
        {"panned, with a vertical offset", {-50, 300, 1, 0, 100}, 0, 0, {-50, 200}},
        // In floats 10,000,000.3 is 10,000,000 and the point would land on the origin.
        {"far along the line at a high zoom", {0, 0, 40, -1e7, 0}, 1e7 + 0.3, 0, {12, 0}},
    };
    for (const Case& c : cases) {
        const ImVec2 p = editview::glyph_to_screen(c.mapping, c.x, c.y);
        EXPECT_NEAR(p.x, c.screen.x, 1e-4) << c.what;
        EXPECT_NEAR(p.y, c.screen.y, 1e-4) << c.what;
    }

    // A placed image's corners keep their order; its top lies above its bottom on screen.
    const editview::ViewMapping m{100, 400, 0.5, 20, 0};
    // The corner (100, 200) lands at (100 + 0.5 × 120, 400 − 0.5 × 200) = (160, 300). The order
    // counts because a texture's corners are matched to these points one by one.
    const auto quad = editview::quad_to_screen(m, {geom::Point{0, 0}, {100, 0}, {100, 200}, {0, 200}});
    const std::array<ImVec2, 4> expected = {ImVec2(110, 400), ImVec2(160, 400), ImVec2(160, 300), ImVec2(110, 300)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad[i].x, expected[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(quad[i].y, expected[i].y) << "corner " << i;
    }
}

TEST(Camera, RulerGridAndUnitGridSteps) {
    // At zoom 0.05 a step of 2,000 units is 100 points on screen, and at zoom 10 a step of 10
    // units is 100 again. At zoom 0.001 the step stays at 10,000 although that is only 10 points.
    EXPECT_EQ(editview::ruler_step(0.05f), 2000.0);
    EXPECT_EQ(editview::ruler_step(10.f), 10.0);
    EXPECT_EQ(editview::ruler_step(0.001f), 10000.0);
    // At zoom 0.3 the grid's 10 units would be 3 points apart, so the step widens to 40 units,
    // which is 12 points. The next line expects an empty result, meaning that no grid is drawn.
    EXPECT_EQ(editview::grid_step(10.0, 0.3f), 40.0);
    EXPECT_FALSE(editview::grid_step(0.5, 1.f));
    // The bound of 6 is inclusive, and zoom alone is not enough: the flag has to be set too.
    EXPECT_FALSE(editview::unit_grid_shown(5.9f, true));
    EXPECT_TRUE(editview::unit_grid_shown(6.f, true));
    EXPECT_FALSE(editview::unit_grid_shown(6.f, false));
}

// The area the triangles of a mesh cover.
double mesh_area(const draw::FillMesh& m) {
    double area = 0.0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        // Coordinates lie flat in xy, so vertex i is at 2i and 2i + 1.
        const float* a = &m.xy[2 * m.indices[t]];
        const float* b = &m.xy[2 * m.indices[t + 1]];
        const float* c = &m.xy[2 * m.indices[t + 2]];
        // The absolute value makes the sum independent of a triangle's winding. Triangles that
        // overlap are counted twice, so an expected area also shows that the mesh covers each spot
        // once.
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0;
    }
    return area;
}

// Both directions start at the same corner and differ only in the order of the others. Clockwise
// is meant with y up. The direction decides whether a second square adds to the fill or cuts a
// hole in it.
geom::BezPath square(double x0, double y0, double size, bool clockwise) {
    geom::BezPath p;
    p.move_to({x0, y0});
    if (clockwise) {
        p.line_to({x0, y0 + size});
        p.line_to({x0 + size, y0 + size});
        p.line_to({x0 + size, y0});
    } else {
        p.line_to({x0 + size, y0});
        p.line_to({x0 + size, y0 + size});
        p.line_to({x0, y0 + size});
    }
    p.close_path();
    return p;
}

TEST(OutlinePainting, NonZeroFillsAndFlattening) {
    // Overlapping squares of one direction fill as one area; a counter drawn the other way stays empty.
    geom::BezPath overlap = square(0, 0, 100, false);
    overlap.append(square(50, 50, 100, false));
    // Two squares of 10,000 share 50 × 50 = 2,500, which gives 17,500. A mesh that filled each
    // square on its own would add up to 20,000.
    EXPECT_NEAR(mesh_area(draw::tessellate_fill(overlap, 0.25f)), 17500.0, 1e-3);
    geom::BezPath counter = square(0, 0, 100, false);
    counter.append(square(25, 25, 50, true));
    // The windings cancel inside the inner square, leaving 10,000 − 2,500.
    EXPECT_NEAR(mesh_area(draw::tessellate_fill(counter, 0.25f)), 7500.0, 1e-3);
    // An open subpath fills as if closed; move-to alone fills nothing.
    geom::BezPath open;
    open.move_to({0, 0});
    open.line_to({100, 0});
    open.line_to({0, 100});
    EXPECT_NEAR(mesh_area(draw::tessellate_fill(open, 0.25f)), 5000.0, 1e-3);
    geom::BezPath moves;
    moves.move_to({0, 0});
    moves.move_to({5, 5});
    EXPECT_TRUE(draw::tessellate_fill(moves, 0.25f).empty());
    EXPECT_TRUE(draw::stroke_polylines(moves, 0, 0, 1).empty());
    // A circle of radius 100 flattened within 0.25 unit is within that of its area.
    const model::Contour circle = edit::ellipse(-100, -100, 100, 100);
    const double area = mesh_area(draw::tessellate_fill(circle.path(), 0.25f));
    // The permitted error is the circumference times the flattening tolerance, about 157 of 31,416
    // square units.
    EXPECT_NEAR(area, M_PI * 100 * 100, 2 * M_PI * 100 * 0.25);

    // Strokes: a cubic with coincident controls gets one step, a long curve 64 at most.
    geom::BezPath still;
    still.move_to({10, 10});
    still.curve_to({10, 10}, {10, 10}, {10, 10});
    auto lines = draw::stroke_polylines(still, 0, 0, 1);
    ASSERT_EQ(lines.size(), 1u);
    // One step means two points, the start and the end. In the same way the cap of 64 steps below
    // gives 65 points.
    EXPECT_EQ(lines[0].points.size(), 2u);
    geom::BezPath long_curve;
    long_curve.move_to({0, 0});
    long_curve.curve_to({0, 1e5}, {1e5, 1e5}, {1e5, 0});
    lines = draw::stroke_polylines(long_curve, 0, 0, 10);
    EXPECT_EQ(lines[0].points.size(), 65u);
    // A non-finite point is skipped and the polyline goes on.
    geom::BezPath gap;
    gap.move_to({0, 0});
    gap.line_to({NAN, 5});
    gap.line_to({10, 0});
    gap.close_path();
    lines = draw::stroke_polylines(gap, 0, 0, 1);
    ASSERT_EQ(lines.size(), 1u);
    // The two finite points remain in one polyline and it is still marked closed, so the bad point
    // neither splits the path nor loses its closing edge.
    EXPECT_EQ(lines[0].points.size(), 2u);
    EXPECT_TRUE(lines[0].closed);
}

TEST(OutlinePainting, LargeMeshesArePlacedInPieces) {
    test::HeadlessUi ui;
    // Draw indices are 16 bits wide by default. With this flag the toolkit may give a command its
    // own vertex offset, and that is what lets one draw list hold the 90,000 vertices below.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    draw::FillMesh mesh;
    const std::uint32_t triangles = 30000;  // 90,000 vertices
    // The triangles lie in 100 rows of 300. No vertex is shared, so triangle t owns the vertices
    // 3t to 3t + 2 and the vertex count is exactly three times the triangle count.
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const float x = static_cast<float>(t % 300), y = static_cast<float>(t / 300);
        mesh.xy.insert(mesh.xy.end(), {x, y, x + 1, y, x, y + 1});
        mesh.indices.insert(mesh.indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    std::size_t vertices = 0;
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The window may have put vertices of its own in the list already, so only the growth is
        // counted.
        const int before = dl->VtxBuffer.Size;
        draw::place_mesh(dl, mesh, IM_COL32(255, 0, 0, 255), 0, 0, 1);
        vertices = static_cast<std::size_t>(dl->VtxBuffer.Size - before);
        // Every command's indices stay within its 16-bit window.
        for (const ImDrawCmd& cmd : dl->CmdBuffer) {
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                // The vertex an index really means is the index plus its command's offset. Inside
                // this lambda a failed assertion leaves the lambda, not the test, and the count
                // after the frame is still checked.
                ASSERT_LT(static_cast<unsigned>(dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]) + cmd.VtxOffset,
                          static_cast<unsigned>(dl->VtxBuffer.Size));
            }
        }
    });
    EXPECT_EQ(vertices, 90000u);
}

TEST(GlyphMeshCache, RevisionBudgetAndColours) {
    model::Font font = font_of({{"A", 500}, {"B", 500}, {"C", 500}, {"D", 500}, {"E", 500}, {"F", 500}});
    const std::string id = font.masters.front().id;
    // Each glyph gets an outline, so an empty mesh below can only come from the layer that does
    // not exist.
    for (auto& g : font.glyphs) g.layers[id].contours.push_back(edit::rect(0, 0, 100, 100));
    draw::GlyphMeshCache cache;
    const auto a = cache.plain(font, 1, 0, id);
    EXPECT_FALSE(a->empty());
    EXPECT_EQ(cache.plain(font, 1, 0, id), a) << "a hit";
    EXPECT_TRUE(cache.plain(font, 1, 0, "no-such-layer")->empty());
    EXPECT_EQ(cache.plain_count(), 2u) << "the empty mesh is kept too";
    EXPECT_NE(cache.plain(font, 2, 0, id), a) << "another revision empties the cache";
    // Asking with revision 2 dropped both entries of revision 1, the glyph's and the empty one,
    // before the new mesh went in.
    EXPECT_EQ(cache.plain_count(), 1u);

    // The budget: 4 builds, then only while 24 ms have not passed.
    using Clock = draw::GlyphMeshCache::Clock;
    // The time is passed in, so the budget is tested with invented moments and without waiting.
    const Clock::time_point t0{};
    cache.begin_budget(t0);
    int built = 0;
    // At 30 ms the time is already used up, so of the five misses the first four are built and the
    // fifth gets no value. The caller has to cope with an empty result and ask again in a later
    // frame.
    for (std::size_t g = 1; g < 6; ++g) built += cache.cell_shapes(font, 2, g, id, t0 + std::chrono::milliseconds(30)).has_value();
    EXPECT_EQ(built, 4);
    EXPECT_TRUE(cache.cell_shapes(font, 2, 1, id, t0 + std::chrono::milliseconds(30))) << "hits are free";
    cache.begin_budget(t0);
    // plain takes no time and fills the cache whatever the budget says, unlike cell_shapes.
    for (std::size_t g = 0; g < 6; ++g) cache.plain(font, 3, g, id);  // a new revision
    cache.begin_budget(t0);
    built = 0;
    // A second cache starts empty, so all six requests are misses. At 23 ms the time has not run
    // out and the count may pass 4.
    draw::GlyphMeshCache fresh;
    fresh.begin_budget(t0);
    for (std::size_t g = 0; g < 6; ++g) built += fresh.cell_shapes(font, 3, g, id, t0 + std::chrono::milliseconds(23)).has_value();
    EXPECT_EQ(built, 6) << "within 24 ms every miss is built";

    // Colours: none without colour glyphs; layers in their palette colours, black past the
    // palette, the caller's ink for 0xFFFF; a layer glyph on its own in its colour.
    EXPECT_FALSE(cache.coloured(font, 3, 0, id));
    // The palette has one colour, so index 0 is red and index 7 lies past its end.
    font.palettes = {{{255, 0, 0, 255}}};
    font.glyphs[0].color_layers = {{"B", 0}, {"C", 7}, {"D", 0xFFFF}};
    // The font has changed, so the revision goes up to 4; the cache learns of edits through that
    // number.
    auto list = cache.coloured(font, 4, 0, id);
    ASSERT_TRUE(list);
    ASSERT_EQ((*list)->size(), 3u);
    EXPECT_EQ((**list)[0].colour, IM_COL32(255, 0, 0, 255));
    EXPECT_EQ((**list)[1].colour, IM_COL32(0, 0, 0, 255));
    // No colour stored means that the ink is chosen when the list is drawn.
    EXPECT_FALSE((**list)[2].colour);
    // Glyph 1, B, has no colour layers itself. It takes its red from being a layer of glyph 0,
    // whereas glyph 5 is neither a colour glyph nor a layer of one.
    auto layer = cache.coloured(font, 4, 1, id);
    ASSERT_TRUE(layer);
    EXPECT_EQ((**layer)[0].colour, IM_COL32(255, 0, 0, 255));
    EXPECT_FALSE(cache.coloured(font, 4, 5, id)) << "neither";
    // Only alpha is scaled, 200 × 0.5 = 100. A factor above 1 counts as 1, which keeps alpha from
    // running over into another channel.
    EXPECT_EQ(draw::faded(IM_COL32(10, 20, 30, 200), 0.5f), IM_COL32(10, 20, 30, 100));
    EXPECT_EQ(draw::faded(IM_COL32(10, 20, 30, 255), 2.f), IM_COL32(10, 20, 30, 255));
}

TEST(ImageCache, KeyedByTheBytesAndFailuresRemembered) {
    // Declared before the cache because its callbacks hold references to them; they must outlive
    // it.
    int made = 0, freed = 0;
    draw::ImageCache cache([&](const draw::ImageCache::Grey&, const std::string&) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(++made)); },
                           [&](ImTextureID) { ++freed; });
    // The "decoder" reads a 2 × 1 image whose grey levels are the two bytes; a lone byte fails.
    auto decode = [](std::span<const std::uint8_t> png) -> std::optional<draw::ImageCache::Grey> {
        if (png.size() != 2) return std::nullopt;
        return draw::ImageCache::Grey{2, 1, {png[0], png[1]}};
    };
    // The first two differ in content but not in length, so a cache that compared sizes alone
    // would hand out the wrong picture.
    const std::vector<std::uint8_t> first = {1, 2}, second = {3, 4}, broken = {9};
    auto a = cache.texture("a#image", first, 2, 1, 1, "image-a#image", decode);
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.texture("a#image", first, 2, 1, 1, "image-a#image", decode), a);
    EXPECT_EQ(cache.texture("a#image", first, 2, 1, 2, "image-a#image", decode), a) << "same bytes, new revision";
    // Another PNG of the same length is decoded anew.
    auto b = cache.texture("a#image", second, 2, 1, 3, "image-a#image", decode);
    ASSERT_TRUE(b);
    EXPECT_NE(b, a);
    // Replacing the picture under a key frees the old texture once. The two hits before it neither
    // decoded nor freed anything, so there are two decodes for four requests.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(cache.decodes(), 2u);
    // A PNG that fails, or whose size disagrees, is not shown and not decoded again.
    EXPECT_FALSE(cache.texture("a#image", broken, 2, 1, 4, "image-a#image", decode));
    EXPECT_FALSE(cache.texture("a#image", broken, 2, 1, 5, "image-a#image", decode));
    EXPECT_FALSE(cache.texture("b", first, 3, 1, 5, "scan-b", decode));
    EXPECT_FALSE(cache.texture("b", first, 3, 1, 6, "scan-b", decode));
    // Two more decodes for four more requests: one for the broken bytes and one for b, whose 2 × 1
    // picture contradicts the 3 × 1 asked for. The new revisions do not cause another try.
    EXPECT_EQ(cache.decodes(), 4u);

    scan::ScanImage image;
    image.x = 10;
    image.y = 700;
    image.scale = 2;
    image.w = 50;
    image.h = 30;
    // The position is the top left corner, with y up. The scaled size is 100 × 60, so the bottom
    // lies at 700 − 60 = 640. The corners run top left, top right, bottom right, bottom left, and
    // the transform is applied to the finished points.
    const auto c = image.corners(geom::Affine{});
    EXPECT_EQ(c[0], (geom::Point{10, 700}));
    EXPECT_EQ(c[1], (geom::Point{110, 700}));
    EXPECT_EQ(c[2], (geom::Point{110, 640}));
    EXPECT_EQ(c[3], (geom::Point{10, 640}));
    EXPECT_EQ(image.corners(geom::Affine::translate(5, 0))[0], (geom::Point{15, 700}));
}

// The drawing of one frame, read back from the draw list.
class CanvasDrawing : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so tests may change the font and the
    // settings freely. The contexts they make hold pointers to these members.
    test::HeadlessUi ui;
    theme::Palette palette = theme::palette(false);
    settings::Settings settings;
    draw::GlyphMeshCache meshes;
    model::Font font = font_of({{"A", 600}});

    // The colours of the vertices within `r` points of `at`.
    std::vector<ImU32> colours_near(const ImDrawList& dl, int from, ImVec2 at, float r) const {
        std::vector<ImU32> out;
        for (int i = from; i < dl.VtxBuffer.Size; ++i) {
            const ImDrawVert& v = dl.VtxBuffer[i];
            // Near means inside a square of half-side r, not a circle.
            if (std::fabs(v.pos.x - at.x) <= r && std::fabs(v.pos.y - at.y) <= r) out.push_back(v.col);
        }
        return out;
    }
    // The farthest distance from `at` of the opaque vertices of colour `c` within 10 points.
    float extent(const ImDrawList& dl, int from, ImVec2 at, ImU32 c) const {
        float d = 0.f;
        for (int i = from; i < dl.VtxBuffer.Size; ++i) {
            const ImDrawVert& v = dl.VtxBuffer[i];
            // Colours are compared with their alpha, so a faded or transparent vertex does not
            // count. If nothing matches, the result is 0, which the lower bounds of the callers
            // reject.
            if (v.col != c || std::fabs(v.pos.x - at.x) > 10.f || std::fabs(v.pos.y - at.y) > 10.f) continue;
            d = std::max(d, std::max(std::fabs(v.pos.x - at.x), std::fabs(v.pos.y - at.y)));
        }
        return d;
    }
};

TEST_F(CanvasDrawing, NodeShapesByKindAndState) {
    const std::string id = font.masters.front().id;
    model::Layer& layer = font.glyphs[0].layers[id];
    model::Contour c;
    c.closed = true;
    c.nodes = {{100, 100, model::NodeKind::Line},            // corner
               {200, 100, model::NodeKind::Off},             // off-curve
               {300, 100, model::NodeKind::Off},
               {400, 100, model::NodeKind::Curve, true},     // smooth
               {400, 300, model::NodeKind::Line, false, true}};  // star
    layer.contours = {c};
    // Rulers, metric lines and the glyph fill are switched off so that their vertices cannot be
    // mistaken for those of a node.
    settings.show_rulers = false;
    settings.show_metrics = false;
    settings.show_fill = false;
    EditView view;
    view.edit_line = {"A"};
    view.fit_pending = false;
    view.zoom = 1.f;
    // At zoom 1 this pan puts the glyph point (x, y) at (x, 500 − y) on screen, which is how the
    // node positions are computed below.
    view.pan = ImVec2(0.f, 500.f);
    editview::CanvasContext ctx{&font, id, id, 1, &settings, &palette, &meshes};
    std::vector<LineItem> items = editview::layout_edit_line(view, font, {id});
    struct Case {
        std::size_t node;
        bool selected;
        float fill_extent;  // half-side or radius of the fill
    };
    // Selecting a node makes each shape one point larger: 3.5 to 4.5 for the corner, 3 to 4 for
    // the off-curve point, 4 to 5 for the smooth one, 6.5 to 7.5 for the star.
    const Case cases[] = {{0, false, 3.5f}, {0, true, 4.5f}, {1, false, 3.f}, {1, true, 4.f},
                          {3, false, 4.f},  {3, true, 5.f},  {4, false, 6.5f}, {4, true, 7.5f}};
    for (const Case& k : cases) {
        view.selected_nodes.clear();
        if (k.selected) view.selected_nodes = {{0, k.node}};
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // Anti-aliasing moves a shape's vertices and adds a transparent rim, so the measured
            // extents would no longer be the shape's size.
            dl->Flags &= ~(ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines);  // exact shapes
            const int from = dl->VtxBuffer.Size;
            editview::PaintInput in;
            in.view = &view;
            in.context = &ctx;
            in.min = ImVec2(0, 0);
            in.max = ImVec2(800, 600);
            in.items = &items;
            editview::paint(dl, in);
            const model::Node& n = c.nodes[k.node];
            const ImVec2 at(static_cast<float>(n.x), static_cast<float>(500 - n.y));
            const ImU32 fill = k.selected ? palette.u32(theme::Accent) : palette.u32(theme::WorkArea);
            // Selected, the fill and its outline share the accent: the outline may reach 0.75 further.
            const float reach = extent(*dl, from, at, fill);
            EXPECT_GE(reach, k.fill_extent - 0.05f) << "node " << k.node << (k.selected ? " selected" : "");
            // A selected node is allowed the 0.75 of its outline plus the tolerance of 0.05.
            EXPECT_LE(reach, k.fill_extent + (k.selected ? 0.8f : 0.05f)) << "node " << k.node << (k.selected ? " selected" : "");
            // Unselected, the off-curve point has a weaker ring than the on-curve ones. Selected,
            // all the kinds tested take the accent.
            const ImU32 ring = k.selected ? palette.u32(theme::Accent)
                               : k.node == 1 ? palette.u32(theme::SecondaryText)
                                             : palette.u32(theme::StrongText);
            const auto near = colours_near(*dl, from, at, 9.f);
            EXPECT_NE(std::ranges::find(near, ring), near.end()) << "node " << k.node;
        });
    }
}

// One frame of `paint` at zoom 1 with the line origin at (300, 600) on the canvas; `check`
// reads the draw list from the first vertex the frame added.
void paint_frame(test::HeadlessUi& ui, EditView& view, const editview::CanvasContext& ctx,
                 std::optional<editview::Vec2d> pointer, bool live,
                 const std::function<void(const ImDrawList&, int)>& check) {
    // The line and the camera are overwritten here, so a caller's view contributes little more
    // than its selection.
    view.edit_line = {"A"};
    view.fit_pending = false;
    view.zoom = 1.f;
    view.pan = ImVec2(300.f, 600.f);
    std::vector<LineItem> items = editview::layout_edit_line(view, *ctx.font, {ctx.master_id});
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->Flags &= ~(ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines);
        const int from = dl->VtxBuffer.Size;
        editview::PaintInput in;
        in.view = &view;
        in.context = &ctx;
        in.min = ImVec2(0, 0);
        in.max = ImVec2(900, 900);
        in.items = &items;
        in.live = live;
        in.pointer = pointer;
        // The pointer is given twice, in font units and on screen. Both have to name the same
        // place, hence the same origin (300, 600) as the pan above.
        if (pointer) in.pointer_screen = ImVec2(static_cast<float>(300 + pointer->x), static_cast<float>(600 - pointer->y));
        editview::paint(dl, in);
        check(*dl, from);
    });
}

TEST_F(CanvasDrawing, ATwoPieceBridgeIsDashedAlongBothPieces) {
    const std::string id = font.masters.front().id;
    model::Layer& layer = font.glyphs[0].layers[id];
    // One curve in two strokes, its middle sewn back in two pieces.
    model::Contour a, b;
    a.nodes = {{200, -200, model::NodeKind::Move}, {310, -200, model::NodeKind::Off}, {400, -110, model::NodeKind::Off},
               {400, 0, model::NodeKind::Curve}};
    b.nodes = {{0, 400, model::NodeKind::Move}, {-110, 400, model::NodeKind::Off}, {-200, 310, model::NodeKind::Off},
               {-200, 200, model::NodeKind::Curve}};
    layer.contours = {a, b};
    const seam::Params curvature{seam::Continuity::Curvature, 0.5, 0.0, true};
    // Joins the end of the first stroke, node 3 at (400, 0), to the start of the second, node 0 at
    // (0, 400). The result is read from contour 0, and the node indices are valid only after this
    // call.
    const auto sewn = seam::sew_bridge_parts(layer, 0, 3, 1, 0, 1, curvature, std::uint8_t{2});
    ASSERT_TRUE(sewn.has_value());
    ASSERT_EQ(sewn->parts, 2);
    const auto& nodes = layer.contours[0].nodes;
    // The bridge runs from here over seven nodes: the seam node, two handles, the middle node, two
    // handles and the far end. Piece p therefore uses the nodes at + 3p to at + 3p + 3 and both
    // pieces share at + 3.
    const std::size_t at = sewn->at.node;
    settings.show_rulers = false;
    settings.show_metrics = false;
    settings.show_fill = false;
    EditView view;
    editview::CanvasContext ctx{&font, id, id, 1, &settings, &palette, &meshes};
    const ImU32 orange = palette.u32(theme::Warning);
    const auto screen = [](geom::Point p) { return ImVec2(static_cast<float>(300 + p.x), static_cast<float>(600 - p.y)); };
    paint_frame(ui, view, ctx, std::nullopt, false, [&](const ImDrawList& dl, int from) {
        // Along each piece, most of nine points lie on a dash (6 points on, 4 off).
        for (std::size_t piece = 0; piece < 2; ++piece) {
            const geom::CubicBez c{nodes[at + 3 * piece].pos(), nodes[at + 3 * piece + 1].pos(),
                                   nodes[at + 3 * piece + 2].pos(), nodes[at + 3 * piece + 3].pos()};
            int dashed = 0;
            // Samples at 0.1 to 0.9 leave out the ends, where the rings have the same colour and
            // would count as dashes. Some samples may fall into a gap, so five of nine are enough.
            for (int k = 1; k <= 9; ++k) {
                const auto near = colours_near(dl, from, screen(geom::eval(c, k / 10.0)), 3.f);
                dashed += std::ranges::find(near, orange) != near.end();
            }
            EXPECT_GE(dashed, 5) << "piece " << piece;
        }
        // The rings stand at the seam node and at the far end, not on the middle node.
        for (std::size_t k : {at, at + 6}) {
            const auto ring = colours_near(dl, from, screen(nodes[k].pos()), 6.f);
            EXPECT_NE(std::ranges::find(ring, orange), ring.end()) << "node " << k;
        }
    });
}

TEST_F(CanvasDrawing, SpiroPointsTakeTheAccentWhenSelectedOrUnderThePointer) {
    const std::string id = font.masters.front().id;
    model::Layer& layer = font.glyphs[0].layers[id];
    model::Contour c;
    c.closed = true;
    // Nodes 0 and 3 are smooth, node 4 is a corner, and the rest are handles. The cases below
    // refer to these indices.
    c.nodes = {{0, 0, model::NodeKind::Curve, true}, {40, -60, model::NodeKind::Off}, {160, -60, model::NodeKind::Off},
               {200, 0, model::NodeKind::Curve, true}, {200, 200, model::NodeKind::Line},
               {100, 260, model::NodeKind::Off}, {0, 260, model::NodeKind::Off}};
    layer.contours = {c};
    ASSERT_TRUE(seam::make_spiro(layer, 0, 1));
    settings.show_rulers = false;
    settings.show_metrics = false;
    settings.show_fill = false;
    editview::CanvasContext ctx{&font, id, id, 1, &settings, &palette, &meshes};
    const ImU32 accent = palette.u32(theme::Accent);
    struct Case {
        const char* what;
        std::size_t node;        // a smooth point (diamond) or the corner (square)
        bool selected;
        std::optional<editview::Vec2d> pointer;
        bool live;
        bool accent;
    };
    // The pointer positions lie one or two units off the node, so a hit needs nearness and not an
    // exact match. In the last case the pointer is on a handle that is not shown, and the point it
    // belongs to must not light up.
    const Case cases[] = {
        {"smooth, alone", 3, false, std::nullopt, true, false},
        {"smooth, under the pointer", 3, false, editview::Vec2d{202, 1}, true, true},
        {"smooth, selected", 3, true, std::nullopt, true, true},
        {"corner, under the pointer", 4, false, editview::Vec2d{199, 198}, true, true},
        {"corner, the pointer on another point", 4, false, editview::Vec2d{0, 0}, true, false},
        {"corner, the pointer over a canvas that is not live", 4, false, editview::Vec2d{200, 200}, false, false},
        {"smooth, the pointer on its hidden handle", 3, false, editview::Vec2d{160, -60}, true, false},
    };
    for (const Case& k : cases) {
        EditView view;
        if (k.selected) view.selected_nodes = {{0, k.node}};
        paint_frame(ui, view, ctx, k.pointer, k.live, [&](const ImDrawList& dl, int from) {
            // Read from the layer and not from c, because the layer holds the contour as
            // make_spiro left it.
            const model::Node& n = layer.contours[0].nodes[k.node];
            const auto near = colours_near(dl, from, ImVec2(static_cast<float>(300 + n.x), static_cast<float>(600 - n.y)), 7.f);
            EXPECT_EQ(std::ranges::find(near, accent) != near.end(), k.accent) << k.what;
        });
    }
}

TEST_F(CanvasDrawing, TheCanvasRecordsItsCameraAndZoomsAboutThePointer) {
    const std::string id = font.masters.front().id;
    font.glyphs[0].layers[id].contours.push_back(edit::rect(0, 0, 600, 700));
    EditView view;
    // The pending fit is left as a new view has it, since the first frame is expected to carry it
    // out.
    view.edit_line = {"A"};
    editview::CanvasContext ctx{&font, id, id, 1, &settings, &palette, &meshes};
    ui.frame([&] { editview::canvas(view, ctx); });
    const auto* e = ui.element(ui::common::Role::Canvas, "Glyph canvas");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->values.find("zoom="), std::string::npos) << e->values;
    EXPECT_FALSE(view.fit_pending) << "a fresh view fits at its first frame";
    const float fitted = view.zoom;
    // The width framed for the advance of 600 is 960, the same 1.6 advances as in the fit test
    // (800 for 500). The recorded element supplies the real canvas size.
    EXPECT_NEAR(view.zoom, std::min((e->max.y - e->min.y) / 1500.f, (e->max.x - e->min.x) / 960.f), 1e-4f);

    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(300.f, 200.f);
    // This frame lets the canvas turn the mouse position into a font point; without it there would
    // be no earlier pointer to compare with.
    ui.frame([&] { editview::canvas(view, ctx); });
    const editview::Vec2d before = *view.pointer;
    io.KeyCtrl = true;
    io.MouseWheel = 2.f;
    ui.frame([&] { editview::canvas(view, ctx); });
    // Released before the next frame, which would otherwise zoom a second time.
    io.KeyCtrl = false;
    io.MouseWheel = 0.f;
    EXPECT_NEAR(view.zoom, fitted * editview::wheel_zoom_step * editview::wheel_zoom_step, 1e-4f);
    // One more frame with the mouse at rest computes the pointer again under the new camera. It
    // gives the same font point only if the zoom was made about the mouse.
    ui.frame([&] { editview::canvas(view, ctx); });
    EXPECT_NEAR(view.pointer->x, before.x, 1e-2);
    EXPECT_NEAR(view.pointer->y, before.y, 1e-2);
    // Store the live outline of the edited glyph in the cache for the other views.
    EXPECT_EQ(meshes.plain_count(), 1u);
}

TEST_F(CanvasDrawing, AnEmptyLineShowsTheHint) {
    const std::string id = font.masters.front().id;
    EditView view;
    editview::CanvasContext ctx{&font, id, id, 1, &settings, &palette, &meshes};
    ctx.english = false;
    std::size_t vertices = 0;
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        editview::canvas(view, ctx);
        // Adds 1 for each vertex in the hint's colour. A letter is drawn as a quad of four
        // vertices, so more than 100 of them means more than 25 letters.
        for (const ImDrawVert& v : dl->VtxBuffer) vertices += v.col == palette.u32(theme::SecondaryText);
    });
    EXPECT_GT(vertices, 100u) << "the hint's letters";
}

}  // namespace
}  // namespace quillery
