// The spacing table under the proof strip and the strip's height: typed values read in either
// notation, held cells, the cells' order, committing with its undo step, the arrow keys, Enter,
// Escape, and the strip's stored height saved once.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app/ui/witness/glue.h"
#include "app_test_util.h"
#include "core/edit/edit.h"
#include "core/model/glyph.h"
#include "support/collide_fixture.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace w = ui::witness;
using w::SpacingSide;

// The accepted limit is 20000 either way, and 25000 is refused rather than clamped. Halves round
// away from zero, so 12.5 gives 13 and -12.5 gives -13. Exponents are read, but hexadecimal,
// infinity, a trailing unit and a doubled sign are not. The Unicode minus is written as two
// adjoining literals because a hex escape takes every hex digit after it and would swallow the 12.
TEST(WitnessTable, TypedValues) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {" 12 ", 12.0},       {"\xe2\x88\x92" "12", -12.0}, {"12,4", 12.0},     {"12.5", 13.0},
        {"-12.5", -13.0},     {"+5", 5.0},                  {"1e3", 1000.0},    {"20000", 20000.0},
        {"-20000", -20000.0}, {"25000", std::nullopt},      {"1e999", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"", std::nullopt},          {"  ", std::nullopt}, {"12 u", std::nullopt},
        {"0x10", std::nullopt}, {"++1", std::nullopt},      {"-0.4", 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(w::parse_value(c.text), c.value) << c.text;
    // The table above cannot tell 0 from negative zero, since the two compare equal. The text can,
    // and it must not read "-0".
    EXPECT_EQ(w::value_text(-0.4), "0");
    EXPECT_EQ(w::value_text(41.5), "42");
    EXPECT_EQ(w::value_text(-41.5), "-42");
}

// The fixture with a key on o's left side, an aligned composite of T and o, and a blank key.
model::Font table_font() {
    model::Font f = test::collide_fixture();
    const std::string m = f.masters[0].id;
    f.glyph("o")->layers[m].lsb_key = "=n";
    // The key is not empty as a string, yet it must count as no key at all.
    f.glyph("V")->layers[m].rsb_key = "   ";
    model::Glyph comp = model::Glyph::make("Tcomp");
    comp.layers[m].width = 600;
    comp.layers[m].components = {{"T", model::Affine::identity(), true}, {"o", model::Affine::identity(), true}};
    f.add_glyph(std::move(comp));
    f.reindex();
    return f;
}

TEST(WitnessTable, CellsHeldEmptyAndEditableInOrder) {
    const model::Font f = table_font();
    const std::string m = f.masters[0].id;
    // The lookup is dereferenced directly, so the name must exist in the font.
    const auto at = [&](std::string_view n) { return *f.glyph_index(n); };
    const auto cell = [&](std::string_view n, SpacingSide side) { return w::spacing_cell(f, at(n), side, m); };

    EXPECT_EQ(cell("o", SpacingSide::Left).holder, "=n");
    EXPECT_FALSE(cell("o", SpacingSide::Right).holder);
    EXPECT_TRUE(cell("V", SpacingSide::Right).editable()) << "a key of spaces holds nothing";
    // An aligned composite is held on both sides and in its width, and the holder named is its
    // first component, T, not o.
    for (const SpacingSide side : w::SPACING_SIDES) EXPECT_EQ(cell("Tcomp", side).holder, "T");
    // The space has no sidebearings to show, but its width can still be edited.
    EXPECT_FALSE(cell("space", SpacingSide::Left).value);
    EXPECT_FALSE(cell("space", SpacingSide::Right).value);
    EXPECT_TRUE(cell("space", SpacingSide::Width).editable());
    EXPECT_FALSE(w::spacing_cell(f, at("n"), SpacingSide::Width, "no-such-layer").has_layer);
    EXPECT_EQ(*cell("n", SpacingSide::Left).value, 40.0);
    EXPECT_EQ(*cell("n", SpacingSide::Right).value, 40.0);

    const std::vector<std::size_t> glyphs = {at("n"), at("o"), at("space"), at("Tcomp")};
    // Cells run row by row, not glyph by glyph: all Left cells, then all Right, then all Width.
    // The Left row keeps only n, because o is held by its key, the space has no side value and
    // Tcomp is held throughout. Enter follows this same order in the tests below.
    const auto cells = w::editable_cells(f, glyphs, at("n"), m, m);
    const std::vector<std::pair<std::size_t, SpacingSide>> want = {
        {at("n"), SpacingSide::Left},  {at("n"), SpacingSide::Right}, {at("o"), SpacingSide::Right},
        {at("n"), SpacingSide::Width}, {at("o"), SpacingSide::Width}, {at("space"), SpacingSide::Width}};
    EXPECT_EQ(cells, want);
}

class WitnessApp : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().doc().font = table_font();
        // The master's id comes from the font just assigned, so this has to follow the
        // replacement.
        app().doc().master_id = app().doc().font.masters.front().id;
        app().doc().edit_view.set_glyphs({"n"});
        app().doc().view = app::View::Edit;
        app().settings.show_witness = true;
        app().touch();
        ImGui::GetIO().DisplaySize = ImVec2(900.f, 400.f);
    }
    // Destroys the app while ui still exists. Left to the members' destructors, which run in
    // reverse order of declaration, ui would go before the app.
    void TearDown() override { made.app.reset(); }

    app::App& app() { return *made.app; }
    std::size_t index(std::string_view name) { return *app().doc().font.glyph_index(name); }
    // Refers into the live document, so each call reads the current state. A glyph without a layer
    // for the master makes at() throw instead of adding an empty one.
    const model::Layer& layer(std::string_view name) {
        return app().doc().font.glyphs[index(name)].layers.at(app().doc().master_id);
    }
    // Left and right sidebearing, in that order. The glyph must have them, so this does not suit
    // the space.
    std::pair<double, double> sides(std::string_view name) {
        return *edit::sidebearings(app().doc().font, layer(name), app().doc().master_id);
    }
    void draw() { ui.frame([&] { w::spacing_panel(app(), app().witness_table); }); }
    // One frame with the key down and one with it up. Without the second frame, a repeat of the
    // same key would look like a key still held instead of a new press. Shift stays down through
    // both frames.
    void press(int key, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        io.KeysDown[key] = true;
        draw();
        io.KeysDown[key] = false;
        draw();
        io.KeyShift = false;
    }
    void type(std::string_view text) {
        // The copy supplies the terminating null that a string_view does not promise.
        ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
        draw();
    }
    // Draws first, because the field is looked up among the elements of the last frame. A failed
    // ASSERT here only leaves this helper, not the test that called it.
    void focus(std::string_view label) {
        draw();
        const ui::common::Element* e = ui.element(ui::common::Role::TextField, label);
        ASSERT_TRUE(e) << label << "\n" << ui::common::dump(ui::common::registry().last_frame());
        ui.click(test::HeadlessUi::centre(*e), [&] { w::spacing_panel(app(), app().witness_table); });
    }
    // Matches ImGui's active item against the text fields of the last frame, and gives an empty
    // string when none of them is active.
    std::string focused_field() {
        for (const auto& e : ui::common::registry().last_frame())
            if (e.role == ui::common::Role::TextField && e.id == ImGui::GetActiveID()) return e.label;
        return {};
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::HeadlessUi ui;
};

TEST_F(WitnessApp, ArrowsStepTheValueInOneUndoStep) {
    // Undo steps are counted relative to this number, so whatever the setup left in the list does
    // not matter.
    const std::size_t steps = app().doc().undo.size();
    focus("n, Right");
    ASSERT_EQ(focused_field(), "n, Right");
    const int up = ImGuiKey_UpArrow;
    press(up);
    EXPECT_EQ(sides("n").second, 41.0);
    press(up);
    EXPECT_EQ(sides("n").second, 42.0);
    // Shift makes the step 10 instead of 1: 40, 41, 42, then 52.
    press(up, true);
    EXPECT_EQ(sides("n").second, 52.0);
    EXPECT_EQ(focused_field(), "n, Right") << "the arrows keep the focus";
    ASSERT_EQ(app().doc().undo.size(), steps + 1);
    EXPECT_EQ(app().doc().undo.back().label, "Right sidebearing · n");
    press(ImGuiKey_DownArrow, true);
    EXPECT_EQ(sides("n").second, 42.0);
    EXPECT_EQ(app().doc().undo.size(), steps + 1);

    // An undo from elsewhere while the cell is focused: the cell follows, the next step is new.
    app().undo_and_refresh();
    // This frame lets the focused cell take up the restored 40. The next arrow must give 41, not
    // 43 from the old 42.
    draw();
    EXPECT_EQ(sides("n").second, 40.0);
    press(up);
    EXPECT_EQ(sides("n").second, 41.0);
    // The undo took one step away and the arrow added a new one.
    EXPECT_EQ(app().doc().undo.size(), steps + 1);
}

TEST_F(WitnessApp, TypedValuesEnterMovesOnEscapeRestores) {
    const std::size_t steps = app().doc().undo.size();
    focus("n, Left");
    type("\xe2\x88\x92" "12");
    press(ImGuiKey_Enter);
    // The result is -12 because the typed text replaces the 40 shown when the field got its focus.
    EXPECT_EQ(sides("n").first, -12.0);
    EXPECT_EQ(app().doc().undo.size(), steps + 1);
    EXPECT_EQ(app().doc().undo.back().label, "Left sidebearing · n");
    draw();
    EXPECT_EQ(focused_field(), "n, Right") << "Enter moves to the next editable cell";

    // 25000 commits nothing; Enter still moves on (o's Left is held by its key).
    type("25000");
    press(ImGuiKey_Enter);
    draw();
    // Neither the refused 25000 nor the earlier change of the left side moved the right
    // sidebearing.
    EXPECT_EQ(sides("n").second, 40.0);
    EXPECT_EQ(focused_field(), "o, Right");

    // The value already shown commits nothing.
    type("0");
    press(ImGuiKey_Enter);
    draw();
    // Still the single step from the first Enter: the refused value and the unchanged one added
    // none.
    EXPECT_EQ(app().doc().undo.size(), steps + 1);
    // o's is the last cell of the Right row, so Enter goes on to the start of the Width row.
    EXPECT_EQ(focused_field(), "n, Width");

    // A negative width is 0.
    type("-30");
    press(ImGuiKey_Enter);
    draw();
    EXPECT_EQ(layer("n").width, 0.0);
    EXPECT_EQ(focused_field(), "o, Width");

    // Enter on the last editable cell wraps to the first.
    press(ImGuiKey_Enter);
    draw();
    EXPECT_EQ(focused_field(), "n, Left");

    // Escape after typing restores the shown value and leaves the field.
    type("99");
    press(ImGuiKey_Escape);
    draw();
    // The -12 committed at the start is still there, and the 99 never reached the glyph.
    EXPECT_EQ(sides("n").first, -12.0);
    EXPECT_EQ(focused_field(), "");
}

TEST_F(WitnessApp, StripHeightIsStoredOnceInRange) {
    // Below the least height the strip accepts, so drawing raises it to 90.
    app().settings.witness_h = 40.f;
    const auto file = env.dir / "config" / "quillery" / "settings.json";
    // With the file gone, finding it later proves that a save took place. Removing a file that
    // does not exist is no error.
    std::filesystem::remove(file);
    ui.frame([&] { w::proof_strip(app()); });
    EXPECT_EQ(app().settings.witness_h, 90.f);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the new height is saved";
    std::filesystem::remove(file);
    // A save on every frame would bring the file back here.
    for (int i = 0; i < 3; ++i) ui.frame([&] { w::proof_strip(app()); });
    EXPECT_FALSE(std::filesystem::exists(file)) << "and only once";
}

TEST_F(WitnessApp, TheSpacingChipAndTheCloseButtonSaveTheirSwitch) {
    const auto file = env.dir / "config" / "quillery" / "settings.json";
    const auto strip = [&] { ui.frame([&] { w::proof_strip(app()); }); };
    // The first frame registers the elements that the clicks below look up.
    strip();
    const auto click = [&](ui::common::Role role, std::string_view label) {
        const ui::common::Element* e = ui.element(role, label);
        ASSERT_TRUE(e) << label << "\n" << ui::common::dump(ui::common::registry().last_frame());
        // Removed just before the click, so that an earlier save cannot pass for the one the click
        // makes.
        std::filesystem::remove(file);
        ui.click(test::HeadlessUi::centre(*e), [&] { w::proof_strip(app()); });
    };
    EXPECT_TRUE(ui.element(ui::common::Role::TextField, "Word"));
    click(ui::common::Role::Chip, "Table of sidebearings and widths of the letters in the band");
    EXPECT_FALSE(app().settings.witness_table);
    EXPECT_TRUE(std::filesystem::exists(file));
    click(ui::common::Role::Button, "Close the proofs");
    EXPECT_FALSE(app().settings.show_witness);
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace quillery
