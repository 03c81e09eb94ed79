// The font overview without a window: grid geometry, cursor and click rules, filters and
// search with their texts, list columns and order, the sidebearing cache and its budget,
// the metric fields with their undo steps, marks, the export flag and the `font` command.
#include <gtest/gtest.h>

#include <imgui.h>

#include <fmt/format.h>

#include "app/app/automation_hooks.h"
#include "app/app/glyphset.h"
#include "app/ui/addglyphs/addglyphs.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/welcome/welcome.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"
#include "app/ui/fontview/fontview.h"
#include "app_test_util.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace fv = ui::fontview;
using settings::ListColumn;

model::Layer offset_square(double x0, double width) {
    model::Layer layer = test::square_layer();
    layer.width = width;
    for (auto& n : layer.contours[0].nodes) n.x += x0;
    return layer;
}

// A, a, agrave (composite of a), ha (no code point), gravecomb (drawn mark), acutecomb
// (empty mark), ghost (no layer), colour (with a colour layer naming "ink"), ink.
model::Font fixture() {
    model::Font font;
    const std::string m = font.masters.front().id;
    auto add = [&](std::string name, std::optional<std::uint32_t> cp, std::optional<model::Layer> layer) {
        auto g = model::Glyph::make(std::move(name), cp);
        if (!layer) {
            font.glyphs.push_back(std::move(g));  // no layer in any master
            return;
        }
        g.layers.emplace(m, *layer);
        font.add_glyph(std::move(g));
    };
    add("A", 0x41, offset_square(50, 600));
    add("a", 0x61, offset_square(40, 500));
    model::Layer composite;
    composite.width = 500;
    model::Component c;
    c.base = "a";
    composite.components.push_back(c);
    add("agrave", 0xE0, composite);
    add("ha", std::nullopt, offset_square(10, 300));
    add("gravecomb", 0x300, offset_square(-150, 0));
    add("acutecomb", 0x301, model::Layer{});
    add("ghost", std::nullopt, std::nullopt);
    add("colour", std::nullopt, offset_square(0, 200));
    add("ink", std::nullopt, offset_square(0, 200));
    font.reindex();
    font.glyphs[7].color_layers.push_back(model::ColorLayer{"ink", 1});
    font.reindex();
    return font;
}

std::vector<std::string> names(const model::Font& font, const std::vector<std::size_t>& v) {
    std::vector<std::string> out;
    for (std::size_t i : v) out.push_back(font.glyphs[i].name);
    return out;
}

TEST(FontviewGrid, GeometryAndRowsInView) {
    const fv::GridGeometry g = fv::grid_geometry(84.f, 900.f, 25, 4.f, false);
    EXPECT_EQ(g.columns, 10u);
    EXPECT_FLOAT_EQ(g.cell_height, 84.f * 1.12f + 16.f);
    EXPECT_EQ(g.rows, 3u);
    EXPECT_EQ(fv::grid_geometry(84.f, 40.f, 5, 4.f, false).columns, 1u);
    EXPECT_EQ(fv::grid_geometry(84.f, 900.f, 5, 4.f, true).columns, 1u);
    EXPECT_FLOAT_EQ(fv::grid_geometry(84.f, 900.f, 5, 4.f, true).pitch, 34.f);
    const fv::RowRange r = fv::row_range(100, 50.f, 4.f, 120.f, 320.f);
    EXPECT_EQ(r.first, 2u);
    EXPECT_EQ(r.end, 8u);
    EXPECT_FLOAT_EQ(r.content_height, 4996.f);
    EXPECT_EQ(fv::row_range(3, 50.f, 4.f, 0.f, 1000.f).end, 3u);
    EXPECT_FLOAT_EQ(fv::row_range(0, 50.f, 4.f, 0.f, 10.f).content_height, 0.f);
}

TEST(FontviewGrid, CursorRules) {
    const std::vector<std::size_t> visible = {0, 1, 2, 3, 4, 5, 6};  // 3 columns: rows 0-2, 3-5, 6
    struct Case {
        const char* what;
        fv::State start;
        long d;
        bool shift;
        std::set<std::size_t> selection;
        std::size_t cursor;
        std::optional<std::size_t> anchor;
    };
    auto state = [](std::set<std::size_t> sel, std::optional<std::size_t> cursor, std::optional<std::size_t> anchor) {
        fv::State s;
        s.grid_selection = std::move(sel);
        s.focused_glyph = cursor;
        s.selection_anchor = anchor;
        return s;
    };
    const Case cases[] = {
        {"down on the last row stays on the last glyph", state({6}, 6, 6), 3, false, {6}, 6, 6},
        {"down from the second row clamps to the last", state({4}, 4, 4), 3, false, {6}, 6, 6},
        {"left on the first stays", state({0}, 0, 0), -1, false, {0}, 0, 0},
        {"no cursor, no anchor: from the smallest selected", state({2, 5}, {}, {}), 1, false, {3}, 3, 3},
        {"empty selection: the first visible whatever the key", state({}, {}, {}), 3, false, {0}, 0, 0},
        {"cursor filtered away: the first visible", state({}, 42, {}), -1, false, {0}, 0, 0},
        {"shift extends from the anchor", state({1}, 1, 1), 3, true, {1, 2, 3, 4}, 4, 1},
        {"shift with the anchor filtered away: from the cursor", state({2}, 2, 99), 3, true, {2, 3, 4, 5}, 5, 99},
        {"shift without anchor: the start becomes the anchor", state({}, 3, {}), -1, true, {2, 3}, 2, 3},
    };
    for (const Case& c : cases) {
        fv::State s = c.start;
        fv::move_cursor(s, visible, c.d, c.shift);
        EXPECT_EQ(s.grid_selection, c.selection) << c.what;
        EXPECT_EQ(s.focused_glyph, c.cursor) << c.what;
        EXPECT_EQ(s.selection_anchor, c.anchor) << c.what;
        EXPECT_TRUE(s.scroll_to_focus) << c.what;
    }
}

TEST(FontviewGrid, ClickRulesAndOpening) {
    const std::vector<std::size_t> visible = {0, 2, 4, 6, 8};
    fv::State s;
    fv::apply_click(s, visible, 2, false, false);
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{2}));
    EXPECT_EQ(s.selection_anchor, 2u);
    fv::apply_click(s, visible, 8, false, true);  // command adds
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{2, 8}));
    EXPECT_EQ(s.selection_anchor, 8u);
    fv::apply_click(s, visible, 4, true, false);  // shift adds the range 4..8, removes nothing
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{2, 4, 6, 8}));
    EXPECT_EQ(s.selection_anchor, 8u);
    EXPECT_EQ(s.focused_glyph, 4u);
    fv::apply_click(s, visible, 6, false, true);  // command on a selected glyph removes it
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{2, 4, 8}));
    EXPECT_EQ(s.selection_anchor, 6u);
    fv::apply_click(s, visible, 0, true, true);  // shift is tested before command
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{0, 2, 4, 6, 8}));

    // Double click inside a multiple selection opens it; outside, only the glyph.
    s.grid_selection = {2, 4};
    EXPECT_EQ(fv::open_targets(s, 4), (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(fv::open_targets(s, 6), (std::vector<std::size_t>{6}));
    // Enter: the selection, else the focused cell or cursor when visible, else nothing.
    fv::State none;
    EXPECT_TRUE(fv::enter_targets(none, visible).empty());
    none.focused_glyph = 3;  // not visible
    EXPECT_TRUE(fv::enter_targets(none, visible).empty());
    none.focused_glyph = 6;
    EXPECT_EQ(fv::enter_targets(none, visible), (std::vector<std::size_t>{6}));
    none.cell_focus = 8;
    EXPECT_EQ(fv::enter_targets(none, visible), (std::vector<std::size_t>{8}));

    const model::Font font = fixture();
    EXPECT_EQ(fv::names_of(font, {3, 0, 99}), (std::vector<std::string>{"A", "ha"}));
}

TEST(FontviewGrid, ScrollToTheCursorRow) {
    fv::State s;
    s.grid_viewport_height = 200.f;
    s.grid_scroll_offset = 300.f;
    const std::vector<std::size_t> visible = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    s.focused_glyph = 2;  // row 1, y = 100: above the view
    EXPECT_EQ(fv::scroll_for_focus(s, visible, 2, 100.f), 100.f);
    s.focused_glyph = 7;  // row 3, y = 300: in view
    EXPECT_FALSE(fv::scroll_for_focus(s, visible, 2, 100.f));
    s.focused_glyph = 11;  // row 5, y = 500: below, becomes the last visible row
    EXPECT_EQ(fv::scroll_for_focus(s, visible, 2, 100.f), 400.f);
    s.focused_glyph = 40;
    EXPECT_FALSE(fv::scroll_for_focus(s, visible, 2, 100.f));
}

TEST(FontviewFilters, KindsAndSearch) {
    const model::Font font = fixture();
    const std::string m = font.masters.front().id;
    auto visible = [&](std::uint8_t kind, std::uint8_t arg, std::string_view search) {
        return names(font, fv::visible_glyphs(font, m, kind, arg, fv::prepare_search(search)));
    };
    using V = std::vector<std::string>;
    // The exact glyph first, then the names that begin with the text, then the rest.
    EXPECT_EQ(visible(0, 0, "a"), (V{"a", "A", "agrave", "acutecomb", "ha", "gravecomb"}));
    // "A" finds the same names, and by code point only U+0041 (whose name holds an a anyway).
    EXPECT_EQ(visible(0, 0, "A"), (V{"A", "a", "agrave", "acutecomb", "ha", "gravecomb"}));
    EXPECT_EQ(visible(0, 0, " \u00a0e\t"), (V{"agrave", "gravecomb", "acutecomb"}));
    EXPECT_EQ(visible(0, 0, "\u00e0"), (V{"agrave"}));  // by code point, not by name
    EXPECT_EQ(visible(1, 5, ""), (V{"gravecomb", "acutecomb"}));
    EXPECT_EQ(visible(1, 5, "acute"), (V{"acutecomb"}));
    EXPECT_EQ(visible(3, 0, ""), (V{"acutecomb", "ghost"}));
    EXPECT_EQ(visible(4, 0, ""), (V{"A", "a", "agrave", "ha", "gravecomb", "colour", "ink"}));
    EXPECT_EQ(visible(5, 0, ""), (V{"agrave"}));
    EXPECT_EQ(visible(7, 0, ""), (V{"colour"}));
    EXPECT_EQ(visible(8, 0, ""), (V{"ink"}));
    EXPECT_EQ(visible(1, 0, ""), (V{"A"}));
}

// The dock's counts of every row come from one walk over the font; each agrees with the
// filter's own list, the colour-layer row included (its sources gathered once).
TEST(FontviewFilters, CountsOfEveryFilterAgreeWithTheirLists) {
    const model::Font font = fixture();
    const std::string m = font.masters.front().id;
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> filters = {
        {0, 0}, {1, 0}, {1, 5}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {7, 0}, {8, 0}, {1, 5}};
    const std::vector<std::size_t> counts = fv::filter_counts(font, m, filters);
    ASSERT_EQ(counts.size(), filters.size());
    EXPECT_EQ(counts, (std::vector<std::size_t>{9, 1, 2, 3, 2, 7, 1, 1, 1, 2}));
    for (std::size_t k = 0; k < filters.size(); ++k)
        EXPECT_EQ(counts[k], fv::visible_glyphs(font, m, filters[k].first, filters[k].second, fv::prepare_search("")).size())
            << int(filters[k].first) << ":" << int(filters[k].second);
}

// Arabic, Bengali and Khmer glyphs as their families name them: the counts follow each glyph's
// own category (its glyph data, or what the source states), so the marks, contextual forms and
// ligatures land where the designer looks for them; a letter of a script without case is a
// letter of its own kind, never a lower-case one, while Latin keeps its uncased letters and
// ligatures among the lower case.
TEST(FontviewFilters, ArabicGlyphsCountByTheirOwnCategories) {
    model::Font font;
    const std::pair<const char*, std::vector<std::uint32_t>> glyphs[] = {
        {"kaf-ar", {0x0643, 0xFED9}}, {"kaf-ar.init", {0xFEDB}}, {"beh-ar", {0x0628}}, {"beh-ar.fina", {}},
        {"lam_alef-ar", {0xFEFB}},   {"behDotless-ar", {0x066E}},
        {"fatha-ar", {0x064E}},      {"fatha-ar.small", {}},    {"shadda-ar", {0x0651}}, {"zero-ar", {0x0660}},
        {"comma-ar", {0x060C}},      {"space", {0x20}},          {".notdef", {}},        {"behDotless-ar.medi", {}},
        {"ka-beng", {0x0995}},       {"k_ssa-beng", {}},         {"iMatra-beng", {0x09BF}}, {"ka-khmer", {0x1780}},
        {"f_f", {}},                 {"ordfeminine", {0xAA}},    {"a", {'a'}},
    };
    for (const auto& [name, codes] : glyphs) {
        model::Glyph g = model::Glyph::make(name);
        g.unicodes = codes;
        font.glyphs.push_back(std::move(g));
    }
    // A glyph the data does not know, stated a mark by its source.
    model::Glyph stated = model::Glyph::make("dotabove-ar.alt");
    stated.stated.category = "Mark";
    font.glyphs.push_back(std::move(stated));
    font.reindex();
    const std::string m = font.masters.front().id;
    using V = std::vector<std::string>;
    const std::pair<std::uint8_t, V> cases[] = {
        {8, {"kaf-ar", "kaf-ar.init", "beh-ar", "beh-ar.fina", "lam_alef-ar", "behDotless-ar", "behDotless-ar.medi",
             "ka-beng", "k_ssa-beng", "ka-khmer"}},
        {1, {"f_f", "ordfeminine", "a"}},
        {2, {"zero-ar"}},
        {3, {"comma-ar"}},
        {5, {"fatha-ar", "fatha-ar.small", "shadda-ar", "iMatra-beng", "dotabove-ar.alt"}},
        {6, {"space"}},
        {7, {".notdef"}},
    };
    for (const auto& [arg, expected] : cases) {
        SCOPED_TRACE(int(arg));
        EXPECT_EQ(names(font, fv::visible_glyphs(font, m, 1, arg, fv::prepare_search(""))), expected);
        EXPECT_EQ(fv::filter_counts(font, m, {{1, arg}}).front(), expected.size());
    }
}

// The search lists first what the designer most likely typed.
TEST(FontviewFilters, SearchOrderPutsTheExactGlyphFirst) {
    model::Font font;
    for (const auto& [name, cp] : std::vector<std::pair<std::string, std::optional<std::uint32_t>>>{
             {"Oacute", 0xD3}, {"OE", 0x152}, {"Ohorn", 0x1A0}, {"eacute", 0xE9}, {"uni0041.alt", std::nullopt},
             {"o", 0x6F}, {"O", 0x4F}, {"zero.osf", std::nullopt}, {"uni00AD", 0xAD}, {"a.sc.ss01", std::nullopt},
             {"a.sc", std::nullopt}, {"ea.sc", std::nullopt}, {"e.uni00", std::nullopt}, {"oslash", 0xF8}})
        font.glyphs.push_back(model::Glyph::make(name, cp));
    const std::string m = font.masters.front().id;
    using V = std::vector<std::string>;
    const std::pair<std::string, V> cases[] = {
        {"O", {"O", "Oacute", "OE", "Ohorn", "o", "oslash", "zero.osf"}},
        {"o", {"o", "Oacute", "OE", "Ohorn", "O", "oslash", "zero.osf"}},
        {"\u00e9", {"eacute"}},  // by its character
        {"uni00", {"uni0041.alt", "uni00AD", "e.uni00"}},
        {"a.sc", {"a.sc", "a.sc.ss01", "ea.sc"}},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(names(font, fv::visible_glyphs(font, m, 0, 0, fv::prepare_search(search))), expected) << search;
}

TEST(FontviewFilters, BarAndEmptyPanelTexts) {
    const model::Font font = fixture();
    const std::string m = font.masters.front().id;
    EXPECT_EQ(fv::filter_bar_text(true, font, m, 1, 5), "Filter: Marks · 2\u00a0glyphs");
    EXPECT_EQ(fv::filter_bar_text(false, font, m, 5, 0), "Filtre\u00a0: Composites · 1\u00a0glyphe");
    EXPECT_EQ(fv::filter_bar_text(false, font, m, 3, 0), "Filtre\u00a0: Fantômes et vides · 2\u00a0glyphes");
    EXPECT_EQ(fv::all_glyphs_text(true, 312), "All glyphs (312)");
    EXPECT_EQ(fv::all_glyphs_text(false, 3), "Tous les glyphes (3)");
    EXPECT_EQ(fv::filter_name(true, 2, 3), "Common signs");
    EXPECT_EQ(fv::filter_name(false, 6, 0), "Non interpolables");

    fv::EmptyPanel p = fv::empty_panel_texts(true, font, "\u00e9");
    EXPECT_EQ(p.label, "No glyph matches \u201c\u00e9\u201d");
    EXPECT_EQ(p.button, "Add \u201ceacute\u201d");
    p = fv::empty_panel_texts(false, font, "\u00e9");
    EXPECT_EQ(p.label, "Aucun glyphe ne correspond à \u00ab\u00a0\u00e9\u00a0\u00bb");
    EXPECT_EQ(p.button, "Ajouter \u00ab\u00a0eacute\u00a0\u00bb");
    // Requested glyphs the font has by name or character give no button.
    p = fv::empty_panel_texts(true, font, "agrave");
    EXPECT_FALSE(p.button);
    p = fv::empty_panel_texts(true, font, "\u00e9\u00e8");
    EXPECT_EQ(p.button, "Add 2\u00a0glyphs");
    p = fv::empty_panel_texts(true, font, "");
    EXPECT_EQ(p.label, "No glyph in this filter.");
    EXPECT_EQ(p.button, "Show all glyphs");
    p = fv::empty_panel_texts(false, model::Font{}, "");
    EXPECT_EQ(p.label, "Cette fonte n\u2019a pas encore de glyphes.");
    EXPECT_EQ(p.button, "Ajouter des glyphes\u2026");
}

TEST(FontviewCells, DescriptionsMarksAndNumbers) {
    auto g = model::Glyph::make("eacute", 0xE9);
    EXPECT_EQ(fv::cell_description(true, g), "eacute  U+00E9");
    g.mark = 0;
    EXPECT_EQ(fv::cell_description(true, g), "eacute  U+00E9 · label red");
    EXPECT_EQ(fv::cell_description(false, g), "eacute  U+00E9 · étiquette rouge");
    g.mark = 9;  // read modulo 8
    EXPECT_EQ(fv::cell_description(true, g), "eacute  U+00E9 · label orange");
    EXPECT_EQ(fv::mark_colour(9), (theme::Rgba{0xF5, 0x9E, 0x4A, 255}));
    EXPECT_EQ(fv::cell_description(true, model::Glyph::make("x")), "x  ");
    EXPECT_EQ(fv::mark_from_key("m7"), 7);
    EXPECT_EQ(fv::mark_from_key("m+3"), 3);
    EXPECT_EQ(fv::mark_from_key("mx"), std::nullopt);
    EXPECT_EQ(fv::mark_from_key("m256"), std::nullopt);
    EXPECT_EQ(fv::number_text(512.0), "512");
    EXPECT_EQ(fv::number_text(-12.5), "-12.5");
    EXPECT_EQ(fv::number_text(0.1), "0.1");
    EXPECT_EQ(fv::number_text(1e20), "100000000000000000000");
    EXPECT_FALSE(fv::printable(0x20));
    EXPECT_FALSE(fv::printable(0x85));
    EXPECT_FALSE(fv::printable(0xD800));
    EXPECT_TRUE(fv::printable(0xE9));
}

// A master whose ascender does not lie above its descender draws nothing and divides by
// nothing.
TEST(FontviewCells, PreviewWithoutVerticalSpanDrawsNothing) {
    test::HeadlessUi ui;
    const model::Font font = fixture();
    ui::draw::GlyphMeshCache meshes;
    const theme::Palette palette = theme::palette(false);
    for (double descender : {800.0, 900.0, std::nan("")}) {
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int before = dl->VtxBuffer.Size;
            fv::PreviewContext cx;
            cx.font = &font;
            cx.master_id = font.masters.front().id;
            cx.meshes = &meshes;
            cx.palette = &palette;
            cx.ascender = 800.0;
            cx.descender = descender;
            EXPECT_FALSE(fv::paint_preview(cx, dl, 0.f, 0.f, 80.f, 80.f, 0, 6.f));
            EXPECT_TRUE(fv::paint_preview(cx, dl, 0.f, 0.f, 80.f, 80.f, 6, 6.f));
            EXPECT_EQ(dl->VtxBuffer.Size, before) << descender;
        });
    }
    // With a span, the drawn glyph adds vertices and the empty one shows its character.
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        fv::PreviewContext cx;
        cx.font = &font;
        cx.master_id = font.masters.front().id;
        cx.meshes = &meshes;
        cx.palette = &palette;
        int before = dl->VtxBuffer.Size;
        EXPECT_FALSE(fv::paint_preview(cx, dl, 0.f, 0.f, 80.f, 80.f, 0, 6.f));
        EXPECT_GT(dl->VtxBuffer.Size, before);
        before = dl->VtxBuffer.Size;
        EXPECT_TRUE(fv::paint_preview(cx, dl, 0.f, 0.f, 80.f, 80.f, 5, 6.f));  // acutecomb: its character
        EXPECT_GT(dl->VtxBuffer.Size, before);
        before = dl->VtxBuffer.Size;
        EXPECT_TRUE(fv::paint_preview(cx, dl, 0.f, 0.f, 80.f, 80.f, 6, 6.f));  // ghost, no code point
        EXPECT_EQ(dl->VtxBuffer.Size, before);
    });
}

TEST(FontviewList, ColumnsWidthsAndSortCycle) {
    using C = ListColumn;
    EXPECT_EQ(fv::visible_columns({"preview", "unicode", "width", "lsb", "rsb", "nodes", "contours", "components",
                                   "mark", "note", "export", "name"}),
              (std::vector<C>{C::Name}));
    const auto all = fv::visible_columns({});
    ASSERT_EQ(all.size(), 12u);
    // Wide: Note takes the rest.
    auto w = fv::column_widths(all, 1400.f);
    float fixed = 0.f;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] != C::Note) fixed += w[i];
    EXPECT_FLOAT_EQ(w[10], 1400.f - fixed);
    // Narrow: Name and Note shrink first (Note from 140), the others keep their base.
    w = fv::column_widths(all, 914.f);
    EXPECT_FLOAT_EQ(w[2], 72.f);
    EXPECT_LT(w[1], 150.f);
    EXPECT_LT(w[10], 140.f);
    // Too narrow for the minimums: every column at its minimum.
    w = fv::column_widths(all, 100.f);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_FLOAT_EQ(w[i], fv::column_min_width(all[i]));

    fv::State s;
    fv::header_click(s, C::Preview);
    EXPECT_EQ(s.list_sort_direction, 2);
    fv::header_click(s, C::Name);
    EXPECT_EQ(s.list_sort_direction, 0);
    fv::header_click(s, C::Name);
    EXPECT_EQ(s.list_sort_direction, 1);
    fv::header_click(s, C::Name);
    EXPECT_EQ(s.list_sort_direction, 2);
    fv::header_click(s, C::Width);
    fv::header_click(s, C::Lsb);  // another column: ascending again
    EXPECT_EQ(s.list_sort_direction, 0);
    EXPECT_EQ(s.list_sort_column, C::Lsb);
}

TEST(FontviewList, SortKeysOfEveryColumn) {
    model::Font font = fixture();
    const std::string m = font.masters.front().id;
    font.glyphs[1].mark = 3;
    font.glyphs[0].mark = 1;
    font.glyphs[3].note = "Zed";
    font.glyphs[2].note = "alpha";
    font.glyphs[4].export_ = false;
    std::vector<std::size_t> all(font.glyphs.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    auto order = [&](ListColumn c, std::uint8_t dir) {
        fv::State s;
        s.list_sort_column = c;
        s.list_sort_direction = dir;
        return names(font, fv::list_order(s, font, m, 1, all, fv::Clock::now()));
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(order(ListColumn::Name, 2), names(font, all));
    EXPECT_EQ(order(ListColumn::Preview, 0), names(font, all));
    EXPECT_EQ(order(ListColumn::Name, 0), (V{"A", "a", "acutecomb", "agrave", "colour", "ghost", "gravecomb", "ha", "ink"}));
    EXPECT_EQ(order(ListColumn::Unicode, 0), (V{"A", "a", "agrave", "gravecomb", "acutecomb", "ha", "ghost", "colour", "ink"}));
    EXPECT_EQ(order(ListColumn::Unicode, 1), (V{"ha", "ghost", "colour", "ink", "acutecomb", "gravecomb", "agrave", "a", "A"}));
    EXPECT_EQ(order(ListColumn::Mark, 0).front(), "A");
    EXPECT_EQ(order(ListColumn::Note, 0)[0 + 7], "agrave");
    EXPECT_EQ(order(ListColumn::Export, 0).back(), "gravecomb");
    EXPECT_EQ(order(ListColumn::Width, 1), (V{"A", "a", "agrave", "ha", "colour", "ink", "gravecomb", "acutecomb", "ghost"}));
    EXPECT_EQ(order(ListColumn::Components, 1).front(), "agrave");
    EXPECT_EQ(order(ListColumn::Nodes, 0).back(), "ink");
    // Sidebearings: glyphs without outline come last in both directions, in visible order.
    EXPECT_EQ(order(ListColumn::Lsb, 0), (V{"gravecomb", "colour", "ink", "ha", "a", "agrave", "A", "acutecomb", "ghost"}));
    EXPECT_EQ(order(ListColumn::Lsb, 1), (V{"A", "a", "agrave", "ha", "colour", "ink", "gravecomb", "acutecomb", "ghost"}));
    EXPECT_EQ(order(ListColumn::Rsb, 0).back(), "ghost");
}

TEST(FontviewSidebearings, CacheFollowsTheFontAndTheBudget) {
    model::Font font = fixture();
    const std::string m = font.masters.front().id;
    fv::State s;
    const auto t0 = fv::Clock::now();
    fv::GlyphRowInfo a = fv::row_info(s, font, m, 1, 1, t0);
    ASSERT_TRUE(a.lsb);
    EXPECT_DOUBLE_EQ(*a.lsb, 40.0);
    EXPECT_DOUBLE_EQ(*a.rsb, 360.0);
    EXPECT_EQ(a.nodes, 4u);
    EXPECT_EQ(a.contours, 1u);
    fv::GlyphRowInfo comp = fv::row_info(s, font, m, 1, 2, t0);
    EXPECT_DOUBLE_EQ(comp.lsb.value_or(-1), 40.0);  // the component is measured with the layer
    EXPECT_EQ(comp.components, 1u);
    EXPECT_FALSE(fv::row_info(s, font, m, 1, 5, t0).lsb);  // empty layer
    const fv::GlyphRowInfo missing = fv::row_info(s, font, m, 1, 6, t0);
    EXPECT_FALSE(missing.lsb);
    EXPECT_EQ(missing.width, 0.0);
    using K = fv::SidebearingEntry::Kind;
    const auto& entries = s.sidebearing_cache.entries;
    EXPECT_EQ(entries[1].kind, K::Measured);
    EXPECT_EQ(entries[0].kind, K::Unmeasured);

    // An edit elsewhere keeps the plain glyph and drops the composite.
    fv::row_info(s, font, m, 1, 0, t0);
    font.glyphs[0].layers.at(m).width = 700;
    fv::sidebearing_cache_upkeep(s.sidebearing_cache, font, m, 2);
    EXPECT_EQ(entries[0].kind, K::Unmeasured);
    EXPECT_EQ(entries[1].kind, K::Measured);
    EXPECT_EQ(entries[2].kind, K::Unmeasured);
    // Another master or another glyph count rebuilds everything.
    fv::row_info(s, font, m, 2, 1, t0);
    fv::sidebearing_cache_upkeep(s.sidebearing_cache, font, "other", 2);
    EXPECT_EQ(entries[1].kind, K::Unmeasured);
    fv::sidebearing_cache_upkeep(s.sidebearing_cache, font, m, 2);
    fv::row_info(s, font, m, 2, 1, t0);
    font.add_glyph(model::Glyph::make("new"));
    fv::sidebearing_cache_upkeep(s.sidebearing_cache, font, m, 3);
    EXPECT_EQ(entries.size(), font.glyphs.size());
    EXPECT_EQ(entries[1].kind, K::Unmeasured);

    // The budget: 60 ms from the first measure of the frame; later measures are put off.
    fv::State b;
    fv::row_info(b, font, m, 3, 0, t0);
    ASSERT_TRUE(b.measure_deadline);
    EXPECT_EQ(*b.measure_deadline, t0 + std::chrono::milliseconds(60));
    EXPECT_TRUE(fv::row_info(b, font, m, 3, 1, t0 + std::chrono::milliseconds(60)).lsb);
    EXPECT_FALSE(b.measure_pending);
    const fv::GlyphRowInfo late = fv::row_info(b, font, m, 3, 3, t0 + std::chrono::milliseconds(61));
    EXPECT_FALSE(late.lsb);
    EXPECT_EQ(late.width, 300.0);
    EXPECT_TRUE(b.measure_pending);
    // Cached values come whatever the budget.
    EXPECT_TRUE(fv::row_info(b, font, m, 3, 1, t0 + std::chrono::seconds(5)).lsb);
}

TEST(FontviewMetrics, ParseAndRange) {
    using C = ListColumn;
    EXPECT_EQ(fv::parse_metric(true, C::Width, "512,4"), 512.0);
    EXPECT_EQ(fv::parse_metric(true, C::Width, " 1e3 "), 1000.0);
    EXPECT_EQ(fv::parse_metric(true, C::Lsb, "\u221240"), -40.0);
    EXPECT_EQ(fv::parse_metric(true, C::Lsb, "2.5"), 3.0);
    EXPECT_EQ(fv::parse_metric(true, C::Lsb, "-2.5"), -3.0);
    EXPECT_EQ(fv::parse_metric(true, C::Width, "65535.4"), 65535.0);
    for (const char* bad : {"abc", "inf", "", "nan", "1e", "0x10", "1.2.3", "1e999"})
        EXPECT_EQ(fv::parse_metric(true, C::Width, bad).error(), "A number is expected.") << bad;
    EXPECT_EQ(fv::parse_metric(false, C::Width, "x").error(), "Nombre attendu.");
    EXPECT_EQ(fv::parse_metric(true, C::Width, "65535.5").error(), "Width: between 0 and 65535.");
    EXPECT_EQ(fv::parse_metric(true, C::Lsb, "-40000").error(), "Left sidebearing: between \u221232768 and 32767.");
    EXPECT_EQ(fv::range_message(false, C::Rsb, -32768, 32767), "Approche droite\u00a0: entre \u221232768 et 32767.");
}

struct FontviewApp : ::testing::Test {
    test::HeadlessEnv env;
    std::unique_ptr<app::App> app;
    std::string m;
    void SetUp() override {
        app = env.make().app;
        app->install_font(fixture(), std::nullopt);
        m = app->doc().master_id;
    }
    model::Font& font() { return app->doc().font; }
    std::size_t steps() const { return app->doc().undo.size(); }
};

TEST_F(FontviewApp, MetricFieldsOneStepOrNone) {
    const std::size_t a = *font().glyph_index("a");
    fv::metric_field(*app, a, ListColumn::Width, "512,4");
    EXPECT_EQ(font().glyphs[a].layers.at(m).width, 512.0);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(app->doc().undo.back().label, "Width · a");
    const auto revision = app->revision;
    fv::metric_field(*app, a, ListColumn::Width, "512");  // the same width: no step, no touch
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(app->revision, revision);
    fv::metric_field(*app, a, ListColumn::Lsb, "\u221240");
    EXPECT_DOUBLE_EQ(fv::measure_sidebearings(font(), font().glyphs[a].layers.at(m), m)->first, -40.0);
    EXPECT_EQ(app->doc().undo.back().label, "Left sidebearing · a");
    EXPECT_EQ(steps(), 2u);
    // A right sidebearing that would make the width negative.
    fv::metric_field(*app, a, ListColumn::Rsb, "-30000");
    EXPECT_EQ(app->status, "Width: between 0 and 65535.");
    EXPECT_EQ(steps(), 2u);
    fv::metric_field(*app, a, ListColumn::Width, "abc");
    EXPECT_EQ(app->status, "A number is expected.");
    EXPECT_EQ(steps(), 2u);
    // A left metric key: the width is accepted, the left sidebearing is locked, the range
    // test coming first.
    font().glyphs[a].layers.at(m).lsb_key = "=n";
    fv::metric_field(*app, a, ListColumn::Lsb, "10");
    EXPECT_EQ(app->status, "This value follows a metric key: remove the key in the Metrics panel to edit it.");
    fv::metric_field(*app, a, ListColumn::Lsb, "40000");
    EXPECT_EQ(app->status, "Left sidebearing: between \u221232768 and 32767.");
    EXPECT_EQ(steps(), 2u);
    // No layer in the current master, empty layer: silent.
    const std::size_t ghost = *font().glyph_index("ghost");
    app->status.clear();
    fv::metric_field(*app, ghost, ListColumn::Width, "100");
    fv::metric_field(*app, *font().glyph_index("acutecomb"), ListColumn::Lsb, "100");
    EXPECT_EQ(app->status, "");
    EXPECT_EQ(steps(), 2u);
    // Notes: spaces alone on an empty note change nothing; a change is one whole-font step.
    fv::metric_field(*app, ghost, ListColumn::Note, "  \u00a0");
    EXPECT_EQ(steps(), 2u);
    fv::metric_field(*app, ghost, ListColumn::Note, " to draw\nlater ");
    EXPECT_EQ(font().glyphs[ghost].note, "to draw\nlater");
    EXPECT_EQ(app->doc().undo.back().label, "Note · ghost");
    EXPECT_EQ(steps(), 3u);
    app->undo_and_refresh();
    EXPECT_EQ(font().glyphs[ghost].note, "");
}

TEST_F(FontviewApp, MarksAndExportLeaveNoStepWhenNothingChanges) {
    fv::State& s = app->doc().fontview_state;
    s.grid_selection = {0, 1, 2, 3, 4};
    // Every target already exported: no step.
    fv::set_export(*app, 1, true);
    EXPECT_EQ(steps(), 0u);
    fv::set_export(*app, 1, false);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(app->doc().undo.back().label, "Export · 5\u00a0glyphs");
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(font().glyphs[i].export_);
    // A glyph outside the selection, or in a selection of one, alone.
    s.grid_selection = {3};
    fv::set_export(*app, 3, true);
    EXPECT_EQ(app->doc().undo.back().label, "Export · ha");
    EXPECT_FALSE(font().glyphs[2].export_);

    s.grid_selection = {0, 1};
    fv::apply_menu(*app, {1, "m2"});
    EXPECT_EQ(steps(), 3u);
    EXPECT_EQ(font().glyphs[0].mark, 2);
    EXPECT_EQ(font().glyphs[1].mark, 2);
    fv::apply_menu(*app, {0, "m2"});  // every target already carries it
    EXPECT_EQ(steps(), 3u);
    fv::apply_menu(*app, {7, "mx"});  // not selected: the menu's glyph alone, which has no mark
    EXPECT_EQ(s.grid_selection, (std::set<std::size_t>{7}));
    EXPECT_EQ(steps(), 3u);
    fv::apply_menu(*app, {0, "mx"});
    EXPECT_EQ(steps(), 4u);
    EXPECT_FALSE(font().glyphs[0].mark);
    EXPECT_EQ(font().glyphs[1].mark, 2);
}

TEST_F(FontviewApp, DeleteOpenAndTheFontCommand) {
    fv::State& s = app->doc().fontview_state;
    s.grid_selection = {1, 4};
    fv::apply_menu(*app, {6, "del"});  // an unselected glyph: only it
    EXPECT_FALSE(font().glyph_index("ghost"));
    EXPECT_TRUE(font().glyph_index("a"));
    EXPECT_TRUE(s.grid_selection.empty());
    EXPECT_EQ(steps(), 1u);
    app::delete_glyphs(*app);  // nothing selected: nothing
    EXPECT_EQ(steps(), 1u);

    fv::open_glyphs(*app, {4, 0, 99});
    EXPECT_EQ(app->doc().view, app::View::Edit);
    EXPECT_EQ(app->doc().edit_view.edit_line, (std::vector<std::string>{"A", "gravecomb"}));
    app->doc().view = app::View::Font;

    app::scenario_step(*app, "font list");
    EXPECT_TRUE(app->settings.font_list);
    app::scenario_step(*app, "font list false");
    EXPECT_TRUE(app->settings.font_list);
    app::scenario_step(*app, "font list off");
    EXPECT_FALSE(app->settings.font_list);
    app::scenario_step(*app, "font sort width desc");
    EXPECT_EQ(s.list_sort_column, ListColumn::Width);
    EXPECT_EQ(s.list_sort_direction, 1);
    app::scenario_step(*app, "font sort Width");
    EXPECT_EQ(s.list_sort_direction, 2);
    app::scenario_step(*app, "font cols hide lsb");
    app::scenario_step(*app, "font cols hide lsb");
    app::scenario_step(*app, "font cols hide name");
    EXPECT_EQ(app->settings.list_hidden, (std::vector<std::string>{"lsb"}));
    app::scenario_step(*app, "font set a width 512");
    EXPECT_EQ(font().glyph("a")->layers.at(m).width, 512.0);
    app::scenario_step(*app, "font set a export off");
    EXPECT_FALSE(font().glyph("a")->export_);
    app::scenario_step(*app, "font set a export");
    EXPECT_TRUE(font().glyph("a")->export_);
    app::scenario_step(*app, "font set a note two words");
    EXPECT_EQ(font().glyph("a")->note, "two words");
    const std::size_t before = steps();
    app::scenario_step(*app, "font set nosuch width 3");
    app::scenario_step(*app, "font set a");
    EXPECT_EQ(steps(), before);
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

namespace ag = ui::addglyphs;

TEST(AddGlyphs, TextsOfTheWindow) {
    model::Font font = fixture();
    ag::Split s = ag::split_request(font, "\u00e9 U+00E9 a-c");
    ASSERT_EQ(s.fresh.size(), 3u);  // eacute once, b, c; a is in the font
    EXPECT_EQ(s.fresh[0].name, "eacute");
    EXPECT_EQ(s.present.size(), 1u);
    EXPECT_EQ(ag::split_request(font, "c-a").fresh.size(), 2u);
    EXPECT_EQ(ag::preview_text(true, s.fresh), "3\u00a0new: eacute b c");
    EXPECT_EQ(ag::preview_text(false, {s.fresh[0]}), "1\u00a0nouveau\u00a0: eacute");
    EXPECT_EQ(ag::preview_text(false, s.fresh), "3\u00a0nouveaux\u00a0: eacute b c");
    EXPECT_EQ(ag::preview_text(true, {}), "Nothing new");
    std::vector<ag::RequestEntry> many;
    for (int i = 0; i < 45; ++i) many.push_back({fmt::format("g{}", i), std::nullopt});
    EXPECT_TRUE(ag::preview_text(true, many).ends_with("g39 \u2026 +5"));
    EXPECT_EQ(ag::add_button_text(true, 45), "Add 45\u00a0glyphs");
    EXPECT_EQ(ag::add_button_text(true, 1), "Add");
    EXPECT_EQ(ag::add_button_text(false, 2), "Ajouter 2\u00a0glyphes");
    EXPECT_EQ(ag::present_text(true, 1), "1\u00a0already in the font");
    EXPECT_EQ(ag::to_draw_text(false, 1), "1\u00a0glyphe à dessiner");
    EXPECT_EQ(ag::added_text(true, 1), "1\u00a0glyph added");
    EXPECT_EQ(ag::added_text(false, 0), "0\u00a0glyphe ajouté");
    EXPECT_EQ(ag::split_request(font, "f_i a.sc").fresh.size(), 2u);
    EXPECT_FALSE(ag::split_request(font, "a.sc").fresh[0].code);

    // Languages: incomplete ones first, table order kept; the texts of each state.
    const auto status = ag::sorted_status(font);
    ASSERT_EQ(status.size(), glyphdata::langues::LANGUAGE_COUNT);
    ag::Coverage missing{{0x61, 0x62}, {}, &glyphdata::langues::LANGUAGES[0]};
    EXPECT_EQ(ag::language_status_text(true, missing), "2\u00a0glyphs missing: a b");
    EXPECT_EQ(ag::language_status_text(false, missing), "il manque 2\u00a0glyphes\u00a0: a b");
    std::vector<std::uint32_t> eleven;
    for (std::uint32_t c = 0x61; c < 0x61 + 11; ++c) eleven.push_back(c);
    ag::Coverage undrawn{{}, eleven, &glyphdata::langues::LANGUAGES[0]};
    EXPECT_EQ(ag::language_status_text(true, undrawn), "11\u00a0glyphs to draw: a b c d e f g h i j \u2026");
    ag::Coverage complete{{}, {}, &glyphdata::langues::LANGUAGES[0]};
    EXPECT_EQ(ag::language_status_text(false, complete), "complet");
    const std::string name(ag::language_name(true, glyphdata::langues::LANGUAGES[0]));
    EXPECT_EQ(ag::language_button_tip(true, missing), "Add the 2\u00a0glyphs missing: " + name);
    EXPECT_EQ(ag::language_button_tip(true, complete), name + ": complete");
}

TEST_F(FontviewApp, AddingGlyphsAndLanguages) {
    fv::State& s = app->doc().fontview_state;
    s.glyph_filter = 3;
    s.glyph_search = "zz";
    ag::add_glyphs(*app, glyphdata::parse_request("a"));
    EXPECT_EQ(app->status, "These glyphs are already in the font.");
    EXPECT_EQ(steps(), 0u);
    const std::size_t before = font().glyphs.size();
    ag::add_glyphs(*app, glyphdata::parse_request("\u00e9 b"));
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(font().glyph_index("eacute"));
    EXPECT_TRUE(font().glyph_index("b"));
    EXPECT_GE(font().glyphs.size(), before + 2);
    EXPECT_EQ(s.grid_selection.size(), font().glyphs.size() - before);
    EXPECT_EQ(s.glyph_filter, 0);
    EXPECT_EQ(s.glyph_search, "");
    EXPECT_EQ(app->status, fmt::format("{}\u00a0glyphs added", font().glyphs.size() - before));

    const auto& english = *glyphdata::langues::language("english");
    ag::add_language(*app, english);
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(app->doc().undo.back().label.starts_with("Add language: "));
    EXPECT_TRUE(glyphdata::langues::language_missing(font(), english).empty());
    EXPECT_NE(app->status.find("glyphs added"), std::string::npos) << app->status;
    ag::add_language(*app, english);  // nothing missing: a message, no step
    EXPECT_EQ(steps(), 2u);
    EXPECT_NE(app->status.find("to draw"), std::string::npos) << app->status;
}

TEST(Welcome, LayoutRecentRowsAndTruncation) {
    const ui::welcome::Layout wide = ui::welcome::layout(0.f, 0.f, 1200.f, 800.f);
    EXPECT_FLOAT_EQ(wide.column_width, 760.f);
    EXPECT_FLOAT_EQ(wide.x0, 220.f);
    EXPECT_FLOAT_EQ(wide.y0, 88.f);
    EXPECT_FLOAT_EQ(wide.card_width, (760.f - 32.f) / 3.f);
    const ui::welcome::Layout narrow = ui::welcome::layout(100.f, 0.f, 400.f, 100.f);
    EXPECT_FLOAT_EQ(narrow.column_width, 320.f);
    EXPECT_FLOAT_EQ(narrow.x0, 90.f);  // overflows both sides equally
    EXPECT_FLOAT_EQ(narrow.y0, 32.f);
    EXPECT_EQ(ui::welcome::recent_rows(0.f, 1000.f, 40.f, 30.f), 6u);
    EXPECT_EQ(ui::welcome::recent_rows(0.f, 181.f, 40.f, 30.f), 0u);
    EXPECT_EQ(ui::welcome::recent_rows(0.f, 40.f + 14.f + 30.f + 16.f + 48.f + 68.f, 40.f, 30.f), 2u);

    test::TempDir dir;
    test::write_file(dir / "a.quillery", "x");
    test::write_file(dir / "c.glyphs", "x");
    const std::vector<std::string> recent = {(dir / "a.quillery").string(), (dir / "gone.ufo").string(),
                                             (dir / "c.glyphs").string()};
    EXPECT_EQ(ui::welcome::existing_recent(recent, 6), (std::vector<std::string>{recent[0], recent[2]}));
    EXPECT_EQ(ui::welcome::existing_recent(recent, 1).size(), 1u);
    EXPECT_EQ(ui::welcome::recent_name("/x/y/Font.Bold.glyphs"), "Font.Bold");
    EXPECT_EQ(ui::welcome::recent_folder("/x/y/Font.glyphs"), "/x/y");
    EXPECT_EQ(ui::welcome::recent_folder("Font.glyphs"), "");

    using ui::common::truncate_chars;
    EXPECT_EQ(truncate_chars("", 4), "");
    EXPECT_EQ(truncate_chars("abcdefghij", 10), "abcdefghij");
    EXPECT_EQ(truncate_chars("abcdefghij", 8), "abc\u2026hij");
    EXPECT_EQ(truncate_chars("abcdefghi", 8), "abc\u2026ghi");
    EXPECT_EQ(truncate_chars("éèàùçâêîô", 5), "éè\u2026îô");
    EXPECT_EQ(truncate_chars("abcd", 2), "\u2026");
    EXPECT_EQ(truncate_chars("abcd", 0), "\u2026");
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

TEST(FontviewSidebearings, TaskChunksKeepTheListOrder) {
    EXPECT_EQ(fv::chunk_size(9, 8), 2u);  // 2, 2, 2, 2 and 1: five chunks
    EXPECT_EQ(fv::chunk_size(0, 8), 1u);
    EXPECT_EQ(fv::chunk_size(16, 8), 2u);
    EXPECT_GE(fv::measure_workers(), 1u);
    EXPECT_LE(fv::measure_workers(), 8u);
    model::Font font = fixture();
    const std::string m = font.masters.front().id;
    const std::vector<std::size_t> list = {8, 6, 1, 0, 2, 5, 3, 4, 7};
    progress::Progress progress;
    const auto results = fv::measure_glyphs(font, list, m, progress, 8);
    ASSERT_EQ(results.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(results[i].glyph, list[i]);
    EXPECT_EQ(progress.done.load(), 9u);
    EXPECT_EQ(progress.total.load(), 9u);
    using K = fv::SidebearingEntry::Kind;
    EXPECT_EQ(results[1].entry.kind, K::Empty);  // ghost: no layer, no copy
    EXPECT_FALSE(results[1].copy);
    EXPECT_EQ(results[5].entry.kind, K::Empty);  // acutecomb: empty layer
    EXPECT_EQ(results[4].entry.kind, K::Measured);  // agrave, through its component
    EXPECT_DOUBLE_EQ(results[4].entry.lsb, 40.0);

    fv::SidebearingCache cache;
    fv::sidebearing_cache_upkeep(cache, font, m, 1);
    auto stored = results;
    stored.push_back({99, {K::Measured, 1, 1}, nullptr});  // outside the cache: skipped
    fv::store_measures(cache, stored);
    EXPECT_EQ(cache.entries[2].kind, K::Measured);
    EXPECT_TRUE(fv::unmeasured(cache, {0, 1, 2, 42}).empty());

    // A cancelled task stops at its next glyph.
    progress::Progress cancelled;
    cancelled.cancel = true;
    EXPECT_TRUE(fv::measure_glyphs(font, list, m, cancelled, 3).empty());
}

// Sorting by a sidebearing in list mode starts the task; once its values are in, the list
// is sorted with glyphs without outline last.
TEST_F(FontviewApp, SortingBySidebearingRunsTheTask) {
    test::HeadlessUi ui;
    app->settings.font_list = true;
    fv::State& s = app->doc().fontview_state;
    s.list_sort_column = ListColumn::Lsb;
    s.list_sort_direction = 0;
    ui.frame([&] { fv::show(*app); });
    ASSERT_TRUE(app->measure_task);
    EXPECT_EQ(app->measure_task->tache.label, "Measuring sidebearings");
    for (int i = 0; i < 100000 && app->measure_task; ++i) ui.frame([&] { fv::show(*app); });
    ASSERT_FALSE(app->measure_task);
    EXPECT_TRUE(fv::unmeasured(s.sidebearing_cache, {0, 1, 2, 3, 4, 5, 6, 7, 8}).empty());
    EXPECT_EQ(s.list_sort_direction, 0);
    // Another master: the cache is rebuilt and a new task starts.
    app->doc().master_id = "elsewhere";
    ui.frame([&] { fv::show(*app); });
    EXPECT_EQ(s.sidebearing_cache.master, "elsewhere");
    // No glyph has a layer there: nothing is left to measure once the task ends.
    for (int i = 0; i < 100000 && app->measure_task; ++i) ui.frame([&] { fv::show(*app); });
    EXPECT_FALSE(app->measure_task);
}

}  // namespace
}  // namespace quillery
