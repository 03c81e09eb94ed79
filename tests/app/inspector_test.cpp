// The properties stack of the Edit view, drawn frame by frame on a window-less application:
// what each section shows, what its fields and buttons change, and the undo steps they make.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/app/inspector.h"
#include "app/ui/common/common.h"
#include "app/ui/grid/grid.h"
#include "app/ui/side/side.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "inspector_support.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace side = ui::side;

class Inspector : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().install_font(test::inspector_font(), std::nullopt);
        app().doc().view = app::View::Edit;
        open({"H", "A", "V"}, 1);
        ImGui::GetIO().DisplaySize = ImVec2(360.f, 2400.f);
        frames.body = [this] { side::properties_stack(app::inspector_host(app())); };
    }
    app::App& app() { return *made.app; }
    model::Font& font() { return app().doc().font; }
    model::Layer& layer(std::string_view name) { return font().glyph(name)->layers.begin()->second; }
    void open(std::vector<std::string> line, std::size_t current) {
        app().doc().edit_view.edit_line = std::move(line);
        app().doc().edit_view.current = current;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const app::UndoEntry& e : made.app->doc().undo) out.push_back(e.label);
        return out;
    }
    double lsb(std::string_view name) {
        return edit::sidebearings(font(), layer(name), font().masters.front().id)->first;
    }
    bool shown(Role role, std::string_view label) { return frames.ui.element(role, label) != nullptr; }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::Frames frames;
};

TEST_F(Inspector, ADragOnLeftIsOneStepThatOneUndoReverts) {
    open({"g"}, 0);
    frames.frame();
    const model::Layer before = layer("g");
    frames.drag(Role::TextField, "Left", 40, 2.f);
    EXPECT_GT(lsb("g"), 40.0);
    ASSERT_EQ(labels(), std::vector<std::string>{"Left sidebearing · g"});
    // Another field starts a step of its own.
    frames.drag(Role::TextField, "Width", 5, 2.f);
    EXPECT_EQ(labels().size(), 2u);
    app().undo_and_refresh();
    app().undo_and_refresh();
    EXPECT_EQ(layer("g"), before);
}

TEST_F(Inspector, TypedMetrics) {
    struct Case {
        const char* field;
        const char* typed;
        double width;  // expected width, or NaN
        double left;   // expected left sidebearing, or NaN
    };
    const double none = std::nan("");
    for (const Case& c : {Case{"Width", "-20", 0.0, none}, Case{"Width", "512.6", 513.0, none},
                          Case{"Left", "12.4", none, 12.4}, Case{"Right", "30", 580.0, none}}) {
        app().install_font(test::inspector_font(), std::nullopt);
        app().doc().view = app::View::Edit;
        open({"A"}, 0);
        frames.frame();
        frames.type(Role::TextField, c.field, c.typed);
        if (!std::isnan(c.width)) {
            EXPECT_DOUBLE_EQ(layer("A").width, c.width) << c.field << " " << c.typed;
        }
        if (!std::isnan(c.left)) {
            EXPECT_DOUBLE_EQ(lsb("A"), c.left) << c.field << " " << c.typed;
        }
        EXPECT_EQ(app().doc().undo.size(), 1u) << c.field << " " << c.typed;
    }
}

TEST_F(Inspector, AMetricKeyPutsTheEditBackAndNoStepIsKept) {
    open({"A"}, 0);
    layer("A").lsb_key = "=H";
    app().touch();
    frames.frame();
    const double held = lsb("A");
    EXPECT_DOUBLE_EQ(held, 40.0);
    frames.drag(Role::TextField, "Left", 20, 2.f);
    EXPECT_DOUBLE_EQ(lsb("A"), 40.0);
    EXPECT_TRUE(app().doc().undo.empty());
}

TEST_F(Inspector, KeyFields) {
    open({"A"}, 0);
    frames.frame();
    // Focus alone, then leaving: nothing in either history.
    frames.click(Role::TextField, "Keys =H · =auto");
    frames.click(Role::SectionHeader, "Kerning");
    EXPECT_TRUE(app().doc().undo.empty());
    frames.click(Role::SectionHeader, "Kerning");

    // Typing a key: stored trimmed, one step, the layer follows the key.
    frames.click(Role::TextField, "Keys =H · =auto");
    ImGui::GetIO().AddInputCharactersUTF8(" =H ");
    frames.frame();
    frames.click(Role::SectionHeader, "Kerning");
    EXPECT_EQ(layer("A").lsb_key, std::optional<std::string>("=H"));
    EXPECT_DOUBLE_EQ(lsb("A"), 40.0);
    EXPECT_EQ(labels(), std::vector<std::string>{"Metric key · A"});
}

TEST_F(Inspector, GroupFieldsCommitWhenTheyLoseTheFocus) {
    font().groups["public.kern1.round"] = {"A", "H"};
    open({"A"}, 0);
    frames.frame();
    EXPECT_EQ(app().doc().inspector.right_group_field, "round");
    // Spaces around the same name: no step.
    app().doc().inspector.right_group_field = "  round ";
    frames.click(Role::TextField, "Groups (right)");
    frames.click(Role::SectionHeader, "Kerning");
    EXPECT_EQ(app().doc().inspector.right_group_field, "round");
    EXPECT_TRUE(app().doc().undo.empty());
    // Cleared: the glyph leaves its group, one step.
    app().doc().inspector.right_group_field.clear();
    frames.click(Role::TextField, "Groups (right)");
    frames.click(Role::SectionHeader, "Kerning");
    EXPECT_FALSE(font().group_of("A", "public.kern1.").has_value());
    EXPECT_EQ(labels(), std::vector<std::string>{"Kerning group"});
    // The undo brings the name back into the field, so a later focus commits nothing.
    app().undo_and_refresh();
    frames.frame();
    EXPECT_EQ(app().doc().inspector.right_group_field, "round");
    frames.click(Role::TextField, "Groups (right)");
    frames.click(Role::SectionHeader, "Kerning");
    EXPECT_EQ(font().group_of("A", "public.kern1."), std::optional<std::string>("public.kern1.round"));
    EXPECT_TRUE(app().doc().undo.empty());
}

TEST(GroupText, CutToTheFieldNeverBelowFiveCharacters) {
    test::HeadlessUi ui;
    ImFont* mono = theme::font(theme::Family::Monospace, 11.f);
    const std::string name(40, 'n');
    const std::string cut = side::layout_group_text(mono, 11.f, name, 90.f, INFINITY);
    EXPECT_TRUE(cut.ends_with("…"));
    EXPECT_GE(cut.size(), 5u + std::string("…").size());
    EXPECT_LT(cut.size(), name.size());
    EXPECT_EQ(side::layout_group_text(mono, 11.f, name, 4.f, INFINITY), "nnnnn…");
    EXPECT_EQ(side::layout_group_text(mono, 11.f, "abc", 4.f, INFINITY), "abc");
}

TEST_F(Inspector, PositionGridMovesTheLayerToWholeUnits) {
    open({"A"}, 0);
    frames.frame();
    EXPECT_TRUE(shown(Role::Label, "500"));  // W of 50..550
    frames.type(Role::TextField, "X", "60");
    EXPECT_DOUBLE_EQ(layer("A").contours[0].nodes[0].x, 60.0);
    EXPECT_EQ(labels(), std::vector<std::string>{"Node position · A"});
    // 10.6 lands on 11; a fractional minimum y is brought to whole units too.
    for (auto& n : layer("A").contours[0].nodes) n.y += 20.4;
    frames.frame();
    frames.type(Role::TextField, "X", "10.6");
    EXPECT_DOUBLE_EQ(layer("A").contours[0].nodes[0].x, 11.0);
    EXPECT_DOUBLE_EQ(layer("A").contours[0].nodes[0].y, 20.0);
}

struct ButtonCase {
    const char* name;
    std::uint8_t button;
    double parameter;
    bool int_coords;
    std::vector<std::pair<double, double>> before;  // the selected nodes of one contour
    std::vector<std::pair<double, double>> after;
};

TEST_F(Inspector, TransformButtons) {
    const std::vector<ButtonCase> cases = {
        {"scale 110 %", 1, 110.0, true, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {{-5, -5}, {-5, 105}, {105, 105}, {105, -5}}},
        {"rotate left 90°", 2, 90.0, true, {{0, 0}, {100, 0}}, {{50, -50}, {50, 50}}},
        {"slant 12°", 4, 12.0, false, {{0, 0}, {0, 100}}, {{-10.6, 0}, {10.6, 100}}},
        {"move, tenths", 0, 0.0, false, {{10.04, 0}, {20, 0}}, {{10.0, 0}, {20, 0}}},
        {"move, whole units", 0, 0.0, true, {{10.04, 0}, {20, 0}}, {{10, 0}, {20, 0}}},
    };
    for (const ButtonCase& c : cases) {
        app().install_font(test::inspector_font(), std::nullopt);
        app().doc().view = app::View::Edit;
        open({"A"}, 0);
        model::Contour contour;
        for (auto [x, y] : c.before) {
            model::Node n;
            n.x = x;
            n.y = y;
            contour.nodes.push_back(n);
        }
        layer("A").contours = {contour};
        app().settings.int_coords = c.int_coords;
        app().inspector_layout.scale_percent = c.button == 1 ? c.parameter : 110.0;
        app().inspector_layout.rotation_angle = c.button == 2 ? c.parameter : 5.0;
        app().inspector_layout.slant_angle = c.button == 4 ? c.parameter : 12.0;
        app().inspector_layout.move_delta = {0.0, 0.0};
        auto& selection = app().doc().edit_view.selected_nodes;
        selection.clear();
        for (std::size_t i = 0; i < c.before.size(); ++i) selection.emplace(0, i);
        const auto kept = selection;
        side::transform_command(app::inspector_host(app()), c.button, "x");
        const auto& nodes = layer("A").contours[0].nodes;
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_NEAR(nodes[i].x, c.after[i].first, 1e-9) << c.name << " node " << i;
            EXPECT_NEAR(nodes[i].y, c.after[i].second, 1e-9) << c.name << " node " << i;
        }
        EXPECT_EQ(app().doc().edit_view.selected_nodes, kept) << c.name;
    }
}

TEST_F(Inspector, AButtonThatChangesNothingLeavesBothHistoriesAlone) {
    open({"A"}, 0);
    app().checkpoint_font("Earlier");
    app().undo_step();
    app().inspector_layout.move_delta = {0.0, 0.0};
    side::transform_command(app::inspector_host(app()), 0, "Move");
    EXPECT_TRUE(app().doc().undo.empty());
    EXPECT_EQ(app().doc().redo.size(), 1u);
}

TEST_F(Inspector, MoveInTheFontViewIsOneWholeFontStep) {
    app().doc().view = app::View::Font;
    for (const char* name : {"A", "H", "V"}) app().doc().fontview_state.grid_selection.insert(*font().glyph_index(name));
    side::transform_command(app::inspector_host(app()), 0, "Move");
    EXPECT_DOUBLE_EQ(layer("A").contours[0].nodes[0].x, 60.0);
    EXPECT_DOUBLE_EQ(layer("V").contours[0].nodes[0].x, 40.0);
    EXPECT_EQ(labels(), std::vector<std::string>{"Move · 3\u00a0glyphs"});
}

TEST_F(Inspector, KerningRows) {
    frames.body = [this] { side::kerning_section(app::inspector_host(app()), *app().open_glyph(), font().masters.front().id); };
    struct Case {
        std::vector<std::string> line;
        std::size_t current;
        std::vector<const char*> rows;
    };
    for (const Case& c : {Case{{"H", "A", "V"}, 1, {"H · A", "A · V"}}, Case{{"H", "A", "V"}, 0, {"H · A"}},
                          Case{{"A"}, 0, {}}}) {
        open(c.line, c.current);
        frames.frame();
        std::size_t fields = 0;
        for (const auto& e : ui::common::registry().last_frame()) fields += e.role == Role::TextField;
        EXPECT_EQ(fields, c.rows.size());
        for (const char* row : c.rows) EXPECT_TRUE(shown(Role::TextField, row)) << row;
        EXPECT_EQ(shown(Role::Paragraph, "Put the glyph between others (Text tool) to kern its pairs."), c.rows.empty());
    }
}

TEST_F(Inspector, KerningWritesTheExceptionElseTheGroups) {
    frames.body = [this] { side::kerning_section(app::inspector_host(app()), *app().open_glyph(), font().masters.front().id); };
    const std::string m = font().masters.front().id;
    font().groups["public.kern1.A"] = {"A"};
    font().groups["public.kern2.V"] = {"V"};
    open({"A", "V"}, 0);
    frames.frame();
    frames.drag(Role::TextField, "A · V", 30, -2.f);
    const double dragged = font().kern_value(m, "A", "V");
    EXPECT_LT(dragged, -20.0);
    EXPECT_DOUBLE_EQ(font().masters[0].kerning["public.kern1.A"]["public.kern2.V"], dragged);
    EXPECT_EQ(labels(), std::vector<std::string>{"Kerning AV"});
    // An exception between the two glyphs stays the target; −35.5 stores −36.
    font().masters[0].kerning["A"]["V"] = -10.0;
    frames.type(Role::TextField, "A · V", "-35.5");
    EXPECT_DOUBLE_EQ(font().masters[0].kerning["A"]["V"], -36.0);
    EXPECT_DOUBLE_EQ(font().masters[0].kerning["public.kern1.A"]["public.kern2.V"], dragged);
    // Zero removes the entry: the pair falls back to its groups.
    frames.type(Role::TextField, "A · V", "0");
    EXPECT_FALSE(font().masters[0].kerning["A"].contains("V"));
    EXPECT_DOUBLE_EQ(font().kern_value(m, "A", "V"), dragged);
}

TEST(GuideTexts, RowsAndHeader) {
    struct Case {
        model::Guide guide;
        const char* text;
    };
    for (const Case& c : {Case{{0, 500, 0, false}, "Horizontal · y 500"}, Case{{20.5, 0, 90, false}, "Vertical · x 20"},
                          Case{{0, 0, 89.9999999, false}, "Vertical · x 0"}, Case{{120, 300, 89.99, false}, "90.0° · 120, 300"},
                          Case{{120, 300, 45, false}, "45.0° · 120, 300"}})
        EXPECT_EQ(side::guide_row_text(c.guide), c.text);
    EXPECT_EQ(side::guide_row_secondary(true, false, true), "this glyph · locked");
    EXPECT_EQ(side::guide_row_secondary(false, false, true), "ce glyphe · verrouillé");
    EXPECT_EQ(side::guide_row_secondary(false, true, false), "global");
    EXPECT_EQ(side::guides_header(true, 0, 0), "Guides (0 + 0)");
}

TEST_F(Inspector, GuideRowsSelectAndTheButtonHidesGuides) {
    open({"A"}, 0);
    font().masters[0].guides.push_back({0, 500, 0, false});
    layer("A").guides.push_back({300, 0, 90, true});
    app().inspector_layout.guides_open = true;
    frames.frame();
    EXPECT_TRUE(shown(Role::SectionHeader, "Guides (1 + 1)"));
    frames.click(Role::ListRow, "Vertical · x 300 this glyph · locked");
    EXPECT_EQ(app().doc().edit_view.selected_guide, (ui::editview::GuideRef{0, 0}));
    EXPECT_EQ(frames.element(Role::ListRow, "Horizontal · y 500 global").selected, std::optional<bool>(false));
    ASSERT_TRUE(app().settings.show_guides);
    frames.click(Role::Button, "Hide");
    EXPECT_FALSE(app().settings.show_guides);
    EXPECT_TRUE(shown(Role::Button, "Show"));
    frames.click(Role::Button, "+ Horizontal");
    ASSERT_EQ(layer("A").guides.size(), 2u);
    EXPECT_EQ(layer("A").guides[1], (model::Guide{300, 250, 0, false}));
    EXPECT_TRUE(app().settings.show_guides);
}

TEST(CurvatureTexts, SummaryAndButtons) {
    EXPECT_EQ(side::curvature_summary(true, 0, 0), "Continuous curvature everywhere.");
    EXPECT_EQ(side::curvature_summary(true, 1, 2), "1\u00a0curvature kink · 2\u00a0line → curve joins");
    EXPECT_EQ(side::curvature_summary(false, 1, 2), "1\u00a0à-coup de courbure · 2\u00a0jonctions droite → courbe");
    EXPECT_EQ(side::curvature_summary(true, 3, 0), "3\u00a0curvature kinks · 0\u00a0line → curve joins");
    EXPECT_EQ(side::harmonize_label(true, 0), "Harmonize");
    EXPECT_EQ(side::harmonize_label(true, 3), "Harmonize (3\u00a0kinks)");
    EXPECT_EQ(side::harmonize_label(false, 1), "Harmoniser (1\u00a0à-coup)");
    EXPECT_EQ(side::line_curve_label(true, 2), "Curve to line without a kink (2)");
    EXPECT_EQ(side::line_curve_label(true, 0), "Curve to line without a kink");
    EXPECT_EQ(ui::common::contour_node_counts(false, 0, 0), "0\u00a0contour · 0\u00a0nœud");
    EXPECT_EQ(ui::common::contour_node_counts(true, 3, 42), "3\u00a0contours · 42\u00a0nodes");
}

// The counts under a preview: the liquid result and the Lab's module preview ("contour(s)" in
// both languages, with the width), the Lab's generated result (an approximate node count) and
// the writing-grid strip (the plural noun whatever the number). Beside them, the status bar's
// counts take their number's noun.
TEST(PreviewCountTexts, EachPreviewSaysItsCountsItsOwnWay) {
    struct Case {
        const char* what;
        bool english;
        std::function<std::string(bool)> text;
        std::string expected;
    };
    const Case cases[] = {
        {"liquid or module", true, [](bool e) { return ui::common::outline_stats_line(e, 3, 41, 560.4); }, "3 contour(s) · 41 nodes · width 560"},
        {"liquid or module", false, [](bool e) { return ui::common::outline_stats_line(e, 1, 1, 559.6); }, "1 contour(s) · 1 nœuds · chasse 560"},
        {"liquid or module", true, [](bool e) { return ui::common::outline_stats_line(e, 0, 0, 0); }, "0 contour(s) · 0 nodes · width 0"},
        {"generated", true, [](bool e) { return ui::common::outline_counts_line(e, 2, 17, true); }, "2 contour(s) · ~17 nodes"},
        {"generated", false, [](bool e) { return ui::common::outline_counts_line(e, 1, 1, true); }, "1 contour(s) · ~1 nœuds"},
        {"grid strip", true, [](bool e) { return ui::grid::strip_count_text(e, 1, true); }, "1 strokes"},
        {"grid strip", false, [](bool e) { return ui::grid::strip_count_text(e, 1, true); }, "1 traits"},
        {"grid strip", false, [](bool e) { return ui::grid::strip_count_text(e, 0, false); }, "0 contours"},
        {"grid strip", true, [](bool e) { return ui::grid::strip_count_text(e, 1, false); }, "1 contours"},
        {"status bar", true, [](bool e) { return ui::common::contour_node_counts(e, 1, 1); }, "1\u00a0contour · 1\u00a0node"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text(c.english), c.expected) << c.what << (c.english ? " in English" : " in French");
}

TEST_F(Inspector, HeaderStates) {
    open({"A"}, 0);
    // The curvature header takes the comb setting the first time only.
    app().settings.show_comb = true;
    frames.frame();
    EXPECT_EQ(app().inspector_layout.curvature_open, std::optional<bool>(true));
    EXPECT_TRUE(shown(Role::Paragraph, "Continuous curvature everywhere."));
    app().settings.show_comb = false;
    frames.frame();
    EXPECT_EQ(app().inspector_layout.curvature_open, std::optional<bool>(true));
    // One master: no Interpolation header; a second master brings it, open.
    EXPECT_FALSE(shown(Role::SectionHeader, "Interpolation"));
    font().add_master("Bold", font().masters.front().id);
    frames.frame();
    EXPECT_TRUE(shown(Role::SectionHeader, "Interpolation"));
    EXPECT_TRUE(shown(Role::Label, "1\u00a0contour · 4\u00a0nodes"));
    EXPECT_TRUE(shown(Role::Label, "Compatible across all masters."));
    // No active glyph: the note alone.
    open({"nothing"}, 0);
    frames.frame();
    EXPECT_TRUE(shown(Role::Paragraph, "No active glyph: open one from the Font view, or type text with the Text tool."));
    EXPECT_FALSE(shown(Role::SectionHeader, "Metrics"));
}

TEST_F(Inspector, CopyLayerToTheOtherMasters) {
    const std::string first = font().masters.front().id;
    const std::string second = font().add_master("Medium", first);
    const std::string third = font().add_master("Bold", first);
    open({"A"}, 0);
    app().doc().master_id = second;
    font().glyph("A")->layers[second].width = 777;
    const model::Layer source = font().glyph("A")->layers[second];
    frames.frame();
    frames.click(Role::Button, "Copy this layer to the other masters");
    EXPECT_EQ(font().glyph("A")->layers[first], source);
    EXPECT_EQ(font().glyph("A")->layers[third], source);
    ASSERT_EQ(app().doc().undo.size(), 1u);
    app().undo_and_refresh();
    EXPECT_DOUBLE_EQ(font().glyph("A")->layers[first].width, 600.0);
    EXPECT_DOUBLE_EQ(font().glyph("A")->layers[third].width, 600.0);
}

TEST_F(Inspector, MergeIsOneStepAndEmptiesTheSelection) {
    open({"A"}, 0);
    layer("A").contours.push_back(test::polygon({{300, 0}, {300, 600}, {700, 600}, {700, 0}}));
    app().doc().layer_override = "not-a-layer";  // the glyph has no such layer: the master's is used
    app().doc().edit_view.selected_nodes = {{0, 0}};
    frames.frame();
    frames.click(Role::Button, "Merge");
    EXPECT_EQ(layer("A").contours.size(), 1u);
    EXPECT_TRUE(app().doc().edit_view.selected_nodes.empty());
    ASSERT_EQ(app().doc().undo.size(), 1u);
    app().undo_and_refresh();
    EXPECT_EQ(layer("A").contours.size(), 2u);
    // Fix direction on a drawing already right: no step, the selection emptied all the same.
    app().doc().edit_view.selected_nodes = {{0, 0}};
    frames.click(Role::Button, "Fix direction");
    EXPECT_TRUE(app().doc().edit_view.selected_nodes.empty());
}

TEST_F(Inspector, BackgroundImageFields) {
    open({"A"}, 0);
    scan::ScanImage image;
    image.w = 2400;
    image.h = 3000;
    image.x = 10;
    image.y = 700;
    layer("A").image = image;
    app().inspector_layout.transform_open = false;
    frames.frame();
    EXPECT_TRUE(shown(Role::Label, "2400 × 3000 px · shown behind the drawing, never exported"));
    frames.type(Role::TextField, "Scale", "0");
    EXPECT_DOUBLE_EQ(layer("A").image->scale, 0.01);
    frames.type(Role::TextField, "Scale", "10000");
    EXPECT_DOUBLE_EQ(layer("A").image->scale, 50.0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Transform · A", "Transform · A"}));
    frames.click(Role::Button, "Cap height");
    EXPECT_DOUBLE_EQ(layer("A").image->y, 700.0);
    EXPECT_NEAR(layer("A").image->scale, 700.0 / 3000.0, 1e-12);
    frames.click(Role::Button, "Trace…");
    EXPECT_EQ(app().filter_state.kind, ui::filters::FilterKind::BgVectorize);
    app().filter_state.kind = ui::filters::FilterKind::None;
    frames.click(Role::Button, "Remove");
    EXPECT_FALSE(layer("A").image.has_value());
}

TEST(PanelTexts, RetainExistingGlyphs) {
    model::Font font = test::inspector_font();
    std::vector<std::string> names = {"V", "A", "gone", "g", "A"};
    ASSERT_TRUE(font.rename_glyph("g", "g.alt"));
    side::retain_existing_glyphs(names, font);
    EXPECT_EQ(names, (std::vector<std::string>{"V", "A", "A"}));
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

// A pair typed between grouped glyphs, written by the UFO writer, reads back in ufoLib2 as
// the pair of the two groups.
TEST_F(Inspector, ATypedGroupPairReadsBackInUfoLib2) {
    frames.body = [this] { side::kerning_section(app::inspector_host(app()), *app().open_glyph(), font().masters.front().id); };
    font().groups["public.kern1.A"] = {"A", "H"};
    font().groups["public.kern2.V"] = {"V"};
    open({"A", "V"}, 0);
    frames.frame();
    frames.type(Role::TextField, "A · V", "-48");
    const test::TempDir dir;
    const auto path = dir / "Out.ufo";
    ASSERT_TRUE(ufo::write_ufo(ufo::to_ufo(font(), font().masters.front(), false), path.string()));
    const auto run = test::run_program(
        {"/usr/bin/python3", "-c",
         "import sys, ufoLib2\nf = ufoLib2.Font.open(sys.argv[1])\n"
         "print(sorted((a, b, v) for (a, b), v in f.kerning.items()))\n"
         "print(sorted(f.groups['public.kern1.A']))",
         path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "[('public.kern1.A', 'public.kern2.V', -48)]\n['A', 'H']\n");
}

}  // namespace
}  // namespace quillery
