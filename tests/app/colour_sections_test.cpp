// The Colour section of the inspector (making a colour glyph, its layers listed, added, moved,
// recoloured, removed, its fallback rebuilt), the palette section and the weight axis drawn
// from the brush, on a window-less application.
#include <cmath>
#include <set>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/app/automation_hooks.h"
#include "app/app/glyph_commands.h"
#include "app/app/inspector.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "core/color/color.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "inspector_support.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace side = ui::side;

constexpr model::Rgba GREEN{0x4A, 0xDE, 0x80, 0xFF};

// ---- Texts ----

TEST(ColourTexts, IndexLabelsAndFallbackSummaries) {
    const std::vector<model::Rgba> colours = {GREEN, {1, 2, 3, 255}, {255, 0, 0, 128}};
    struct Label {
        std::uint16_t index;
        const char* english;
        const char* french;
    };
    const Label labels[] = {
        {0, "0 · #4ade80", "0 · #4ade80"},
        {2, "2 · #ff000080", "2 · #ff000080"},
        {7, "7 · ?", "7 · ?"},
        {3, "3 · ?", "3 · ?"},
        {0xFFFF, "Text", "Texte"},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(side::palette_index_label(true, colours, l.index), l.english);
        EXPECT_EQ(side::palette_index_label(false, colours, l.index), l.french);
    }
    EXPECT_EQ(side::palette_index_label(true, {}, 0), "0 · ?");

    struct Summary {
        std::size_t contours, components;
        const char* english;
        const char* french;
    };
    const Summary summaries[] = {
        {0, 0, "0\u00a0contours", "0\u00a0contour"},
        {1, 0, "1\u00a0contour", "1\u00a0contour"},
        {2, 0, "2\u00a0contours", "2\u00a0contours"},
        {1, 2, "1\u00a0contour · 2\u00a0components", "1\u00a0contour · 2\u00a0composants"},
        {0, 1, "1\u00a0component", "1\u00a0composant"},
    };
    for (const Summary& s : summaries) {
        EXPECT_EQ(side::fallback_summary(true, s.contours, s.components), s.english);
        EXPECT_EQ(side::fallback_summary(false, s.contours, s.components), s.french);
    }
}

// Removing a colour shortens every palette and moves the indices after it down; the new
// colours cycle through six.
TEST(ColourPalettes, RemovingAndAddingColours) {
    model::Font font;
    font.palettes = {{GREEN, {1, 1, 1, 255}, {2, 2, 2, 255}}, {{9, 9, 9, 255}, {8, 8, 8, 255}, {7, 7, 7, 255}}};
    auto& g = font.glyphs[font.add_glyph(model::Glyph::make("a"))];
    g.color_layers = {{"x", 0}, {"y", 1}, {"z", 2}, {"w", 0xFFFF}};
    color::remove_colour(font, 1);
    std::vector<std::uint16_t> indices;
    for (const auto& l : font.glyphs.back().color_layers) indices.push_back(l.color);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 0xFFFF, 1, 0xFFFF}));
    for (const auto& palette : font.palettes) EXPECT_EQ(palette.size(), 2u);
    EXPECT_EQ(font.palettes[1][1], (model::Rgba{7, 7, 7, 255}));

    const std::vector<std::string> cycle = {"#4ade80", "#e0a33a", "#5b9cf0", "#f06b6b", "#b48cf0", "#3ac8c8", "#4ade80"};
    model::Font fresh;
    for (std::size_t n = 0; n < cycle.size(); ++n) {
        color::add_colour(fresh);
        ASSERT_EQ(fresh.palettes.size(), 1u);
        EXPECT_EQ(color::hex_text(fresh.palettes[0].back()), cycle[n]) << n;
    }
    EXPECT_EQ(color::hex_text({255, 0, 0, 128}), "#ff000080");
}

// ---- The sections, drawn ----

// "a" (two squares, width 500) and "b" (one square), one master, no palette.
model::Font colour_font() {
    model::Font font;
    font.info.family = "Colours";
    const std::string m = font.masters.front().id;
    auto add = [&](const char* name, std::vector<model::Contour> contours) {
        auto g = model::Glyph::make(name);
        model::Layer layer;
        layer.width = 500;
        layer.contours = std::move(contours);
        g.layers.emplace(m, layer);
        font.add_glyph(std::move(g));
    };
    add("a", {test::polygon({{50, 0}, {50, 200}, {250, 200}, {250, 0}}),
              test::polygon({{300, 300}, {300, 500}, {450, 500}, {450, 300}})});
    add("b", {test::polygon({{50, 0}, {50, 500}, {450, 500}, {450, 0}})});
    font.reindex();
    return font;
}

class ColourSections : public ::testing::Test {
protected:
    void SetUp() override {
        made = env.make();
        app().install_font(colour_font(), std::nullopt);
        app().doc().view = app::View::Font;
        ImGui::GetIO().DisplaySize = ImVec2(360.f, 2400.f);
        frames.body = [this] { side::glyph_sections(app::inspector_host(app())); };
    }
    app::App& app() { return *made.app; }
    model::Font& font() { return app().doc().font; }
    model::Glyph& glyph(std::string_view name) { return *font().glyph(name); }
    std::string text() { return *project::to_json(font()); }
    void select(const char* name) {
        app().doc().fontview_state.grid_selection = {*font().glyph_index(name)};
        frames.idle(2);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const app::UndoEntry& e : made.app->doc().undo) out.push_back(e.label);
        return out;
    }
    std::vector<std::pair<std::string, std::uint16_t>> layers(std::string_view name) {
        std::vector<std::pair<std::string, std::uint16_t>> out;
        for (const auto& l : glyph(name).color_layers) out.emplace_back(l.glyph, l.color);
        return out;
    }
    bool shown(Role role, std::string_view label) { return frames.ui.element(role, label) != nullptr; }
    void right_click(Role role, std::string_view label) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = test::HeadlessUi::centre(frames.element(role, label));
        frames.frame();
        io.MouseDown[1] = true;
        frames.frame();
        io.MouseDown[1] = false;
        frames.idle(2);
    }
    void undo_all() {
        while (!app().doc().undo.empty()) ASSERT_TRUE(app().undo_step());
    }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    test::Frames frames;
};

TEST_F(ColourSections, MakeAColourGlyphThenEditItsLayers) {
    const std::string original = text();
    select("a");
    // Without a palette or a colour glyph the header starts closed.
    EXPECT_TRUE(shown(Role::SectionHeader, "Colour"));
    EXPECT_FALSE(shown(Role::Button, "Make a colour glyph…"));
    frames.click(Role::SectionHeader, "Colour");
    EXPECT_TRUE(shown(Role::Label, "Monochrome glyph."));
    frames.click(Role::Button, "Make a colour glyph…");
    EXPECT_TRUE(shown(Role::Label, "The selection (0\u00a0contours)"));
    EXPECT_TRUE(shown(Role::Label, "→ a.accent · colour 0"));
    EXPECT_TRUE(shown(Role::Label, "The rest (2\u00a0contours)"));
    EXPECT_TRUE(shown(Role::Label, "→ a.base · Text"));
    frames.click(Role::Button, "Create");
    EXPECT_EQ(app().status, "a: colour glyph, a.base + a.accent");
    EXPECT_EQ(layers("a"), (std::vector<std::pair<std::string, std::uint16_t>>{{"a.base", 0xFFFF}, {"a.accent", 0}}));
    EXPECT_EQ(font().palettes, (std::vector<std::vector<model::Rgba>>{{GREEN}}));
    EXPECT_EQ(labels(), std::vector<std::string>{"Colour"});

    // New empty layers take the next free names, on top.
    EXPECT_TRUE(shown(Role::Button, "Layer a.accent · 0 · #4ade80"));
    for (int i = 0; i < 2; ++i) {
        frames.click(Role::Button, "+ Layer");
        frames.click(Role::Button, "New empty glyph");
    }
    EXPECT_EQ(layers("a").back().first, "a.accent3");
    EXPECT_EQ(layers("a")[2].first, "a.accent2");
    EXPECT_EQ(app().status, "Layer added: a.accent3");
    EXPECT_EQ(labels().size(), 3u);

    // The top row moves down one place through its menu; the top has no "up".
    right_click(Role::Button, "Layer a.accent3 · 0 · #4ade80");
    ASSERT_TRUE(shown(Role::Button, "Move up one place"));
    EXPECT_FALSE(frames.element(Role::Button, "Move up one place").enabled);
    frames.click(Role::Button, "Move down one place");
    EXPECT_EQ(layers("a")[2].first, "a.accent3");
    EXPECT_EQ(layers("a")[3].first, "a.accent2");
    EXPECT_EQ(labels().size(), 4u);

    // The top row's picker: choosing its own colour changes nothing and takes no step;
    // "Text" recolours it.
    frames.click(Role::Button, "Layer colour: 0 · #4ade80");
    frames.click(Role::Button, "0 · #4ade80");
    EXPECT_EQ(labels().size(), 4u);
    frames.click(Role::Button, "Layer colour: 0 · #4ade80");
    frames.click(Role::Button, "Text");
    EXPECT_EQ(layers("a")[3], (std::pair<std::string, std::uint16_t>{"a.accent2", 0xFFFF}));
    EXPECT_EQ(labels().size(), 5u);

    // Remove the top layer (the glyph stays), then rebuild the fallback.
    frames.click(Role::IconButton, "Remove this layer (the glyph stays)");
    EXPECT_EQ(layers("a").size(), 3u);
    EXPECT_TRUE(font().glyph("a.accent2"));
    frames.click(Role::Button, "Rebuild from the layers");
    const model::Layer& own = glyph("a").layers.at(font().masters.front().id);
    EXPECT_TRUE(own.contours.empty());
    ASSERT_EQ(own.components.size(), 3u);
    EXPECT_EQ(own.components[0].base, "a.base");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Colour", "Colour", "Colour", "Colour", "Colour", "Colour", "Colour"}));

    // "Monochrome" drops the list, and "a.base" then names no colour glyph.
    frames.click(Role::Button, "Monochrome");
    EXPECT_TRUE(glyph("a").color_layers.empty());
    EXPECT_EQ(labels().back(), "Monochrome");
    frames.frame();
    EXPECT_TRUE(shown(Role::Label, "Monochrome glyph."));

    undo_all();
    EXPECT_EQ(text(), original);
}

TEST_F(ColourSections, LayerOfRowAndFrenchForm) {
    model::Font f = colour_font();
    f.palettes = {{GREEN}};
    f.glyphs[1].color_layers = {{"a", 0}};
    app().install_font(std::move(f), std::nullopt);
    select("a");
    // A palette opens the section by itself; "a" is a layer of "b".
    EXPECT_TRUE(shown(Role::Label, "Layer of b · 0 · #4ade80"));
    frames.click(Role::Button, "Open b");
    EXPECT_EQ(app().doc().view, app::View::Edit);
    EXPECT_EQ(app().doc().edit_view.edit_line, std::vector<std::string>{"b"});

    app().doc().view = app::View::Font;
    app().english = false;
    select("b");
    EXPECT_TRUE(shown(Role::Label, "Calques, du dessus vers le fond"));
    EXPECT_TRUE(shown(Role::Button, "Calque a · 0 · #4ade80"));
    EXPECT_TRUE(shown(Role::Label, "1\u00a0contour"));
}

// ---- The palette section ----

class PaletteSection : public ColourSections {
protected:
    void SetUp() override {
        ColourSections::SetUp();
        frames.body = [this] {
            frame_height = ImGui::GetFrameHeight();
            side::palette_section(app::inspector_host(app()));
        };
    }

    // Where the open colour picker draws its parts: the saturation-value square (its
    // top-left corner and side) and the alpha bar's centre line, as the toolkit lays them
    // out in the picker's popup (a square 12 frame heights wide less two bars).
    struct Picker {
        ImVec2 square;
        float side = 0.f;
        float alpha_x = 0.f;
    };
    std::optional<Picker> open_picker() const {
        const ImGuiContext& g = *GImGui;
        if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return std::nullopt;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const float inner = g.Style.ItemInnerSpacing.x;
        Picker picker;
        picker.square = popup->DC.CursorStartPos;
        picker.side = std::max(frame_height, frame_height * 12.f - 2.f * (frame_height + inner));
        picker.alpha_x = picker.square.x + picker.side + inner + frame_height + inner + frame_height / 2.f;
        return picker;
    }
    // Presses at `at`, moves by `step` a frame for `moves` frames, then releases; true when
    // the press took hold of a part of the open picker.
    bool press_and_move(ImVec2 at, int moves, ImVec2 step) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frames.frame();
        io.MouseDown[0] = true;
        frames.frame();
        const ImGuiContext& g = *GImGui;
        const bool held =
            g.ActiveId != 0 && !g.OpenPopupStack.empty() && g.ActiveIdWindow == g.OpenPopupStack.back().Window;
        for (int i = 0; i < moves; ++i) {
            at.x += step.x;
            at.y += step.y;
            io.MousePos = at;
            frames.frame();
        }
        io.MouseDown[0] = false;
        frames.idle(2);
        return held;
    }

    float frame_height = 0.f;
};

// The colour picker: opening it, or a press that leaves the colour as it was, takes no step;
// a drag is one step however many frames it changes the colour on, and the next drag another.
TEST_F(PaletteSection, APickerDragIsOneStep) {
    constexpr model::Rgba AMBER{0xE0, 0xA3, 0x3A, 0xFF};
    model::Font f = colour_font();
    f.palettes = {{GREEN, AMBER}};
    app().install_font(std::move(f), std::nullopt);
    const std::string original = text();
    frames.idle(2);
    ASSERT_TRUE(shown(Role::Button, "Colour 1"));

    // Opened, then closed by a click elsewhere.
    frames.click(Role::Button, "Colour 1");
    ASSERT_TRUE(open_picker());
    frames.ui.click(ImVec2(350.f, 2300.f), frames.body);
    frames.idle(2);
    EXPECT_FALSE(open_picker());
    EXPECT_TRUE(labels().empty());

    // Opened again; a press at the top of the alpha bar (the toolkit reads the pointer in
    // whole points), moved above it and released: the colour stays opaque, no step.
    frames.click(Role::Button, "Colour 1");
    const std::optional<Picker> picker = open_picker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(press_and_move(ImVec2(picker->alpha_x, std::ceil(picker->square.y)), 3, ImVec2(0.f, -1.f)));
    EXPECT_EQ(font().palettes[0][0], GREEN);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(app().undo_field, 0u);

    // A drag across the square: the colour follows every frame, one step.
    std::set<std::string> seen;
    const auto body = frames.body;
    frames.body = [&] {
        body();
        seen.insert(color::hex_text(font().palettes[0][0]));
    };
    const ImVec2 from(picker->square.x + picker->side * 0.2f, picker->square.y + picker->side * 0.2f);
    EXPECT_TRUE(press_and_move(from, 20, ImVec2(3.f, 2.f)));
    frames.body = body;
    const model::Rgba dragged = font().palettes[0][0];
    EXPECT_NE(dragged, GREEN);
    EXPECT_EQ(dragged[3], 0xFF);
    EXPECT_EQ(font().palettes[0][1], AMBER);
    EXPECT_GT(seen.size(), 10u);
    EXPECT_EQ(labels(), std::vector<std::string>{"Palette"});
    EXPECT_EQ(app().undo_field, 0u);

    // The next drag, down the alpha bar, is a step of its own.
    EXPECT_TRUE(press_and_move(ImVec2(picker->alpha_x, picker->square.y + picker->side * 0.3f), 5, ImVec2(0.f, 4.f)));
    EXPECT_LT(font().palettes[0][0][3], 0xFF);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Palette", "Palette"}));
    ASSERT_TRUE(app().undo_step());
    EXPECT_EQ(font().palettes[0][0], dragged);
    undo_all();
    EXPECT_EQ(text(), original);
}

TEST_F(PaletteSection, AddRemoveAndHexCommits) {
    const std::string original = text();
    frames.idle(2);
    EXPECT_TRUE(shown(Role::Label, "No colour: the font is monochrome."));
    frames.click(Role::Button, "+ Colour");
    EXPECT_EQ(font().palettes, (std::vector<std::vector<model::Rgba>>{{GREEN}}));
    EXPECT_EQ(labels(), std::vector<std::string>{"Colour"});
    frames.click(Role::Button, "+ Colour");
    frames.click(Role::Button, "+ Colour");
    EXPECT_EQ(color::hex_text(font().palettes[0][2]), "#5b9cf0");

    // A second palette copies the first; the colours are added and removed in both.
    frames.click(Role::IconButton, "New palette, a copy of the first");
    EXPECT_EQ(font().palettes.size(), 2u);
    EXPECT_EQ(app().colour.current_palette, 1u);
    glyph("a").color_layers = {{"x", 0}, {"y", 1}, {"z", 2}, {"w", 0xFFFF}};
    frames.idle(2);
    EXPECT_TRUE(shown(Role::Label, "1 gl."));
    EXPECT_TRUE(shown(Role::Chip, "Palette 1 · default"));
    ASSERT_TRUE(shown(Role::Button, "Colour 2"));
    // The second colour's remove button: the buttons share a label, found by their row.
    const float row_y = test::HeadlessUi::centre(frames.element(Role::Button, "Colour 2")).y;
    const ui::common::Element* remove = nullptr;
    for (const auto& e : ui::common::registry().last_frame())
        if (e.label == "Remove this colour from every palette; its layers switch to the text colour" && e.min.y <= row_y &&
            e.max.y >= row_y)
            remove = &e;
    ASSERT_TRUE(remove);
    frames.ui.click(test::HeadlessUi::centre(*remove), frames.body);
    frames.idle(2);
    std::vector<std::uint16_t> indices;
    for (const auto& l : glyph("a").color_layers) indices.push_back(l.color);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 0xFFFF, 1, 0xFFFF}));
    for (const auto& palette : font().palettes) EXPECT_EQ(palette.size(), 2u);
    glyph("a").color_layers.clear();

    // Hexadecimal fields apply when they lose the focus; an unreadable text keeps the colour
    // and takes no step.
    struct Hex {
        const char* typed;
        const char* stored;
        bool step;
    };
    const Hex cases[] = {{"#F00", "#ff0000", true}, {"##ff000080", "#ff000080", true}, {"hello", "#ff000080", false}};
    for (const Hex& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = labels().size();
        app().colour.current_palette = 0;
        frames.idle(2);
        frames.click(Role::TextField, "Hex colour 1");
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        io.KeysDown[ImGuiKey_A] = true;
        frames.frame();
        io.KeysDown[ImGuiKey_A] = false;
        io.KeyCtrl = false;
        frames.frame();
        io.AddInputCharactersUTF8(c.typed);
        frames.frame();
        // Nothing applies while typing.
        EXPECT_EQ(labels().size(), before);
        // A click elsewhere takes the focus away.
        frames.ui.click(ImVec2(350.f, 2300.f), frames.body);
        frames.idle(2);
        EXPECT_EQ(color::hex_text(font().palettes[0][0]), c.stored);
        EXPECT_EQ(labels().size(), before + (c.step ? 1 : 0));
        EXPECT_FALSE(app().colour.hex_edit);
    }
    for (const std::string& label : labels()) EXPECT_TRUE(label == "Colour" || label == "Palette") << label;

    undo_all();
    EXPECT_EQ(text(), original);
}

// ---- The weight axis from the brush ----

// In both languages: without an inked layer the error, the font and both histories
// unchanged; with inked layers Light and Bold on a wght axis, one step, and the status line.
TEST_F(ColourSections, WeightAxisFromTheBrush) {
    struct Texts {
        bool english;
        const char* refusal;
        const char* made;
    };
    const Texts languages[] = {
        {true, "no inked layer in this master: skeletonise the drawing first (Path › Skeletonise the drawing)",
         "Weight axis: masters Light, Bold · the font compiles as variable; Preview › Axes and features for the "
         "weight"},
        {false, "aucun calque encré dans ce master : squelettisez d'abord le dessin (Tracé › Squelettiser le dessin)",
         "Axe de graisse\u00a0: masters Light, Bold · la fonte se compile en variable\u00a0; Aperçu › Axes et "
         "features pour la graisse"},
    };

    select("a");  // one step in the undo history first
    frames.click(Role::SectionHeader, "Colour");
    frames.click(Role::Button, "Make a colour glyph…");
    frames.click(Role::Button, "Create");
    ASSERT_TRUE(app().undo_step());
    ASSERT_EQ(app().doc().redo.size(), 1u);
    const std::string before = text();
    const std::size_t undo = app().doc().undo.size();
    for (const Texts& t : languages) {
        SCOPED_TRACE(t.english ? "English" : "French");
        app().english = t.english;
        app::weight_axis_from_brush(app());
        EXPECT_EQ(app().status, t.refusal);
        EXPECT_EQ(text(), before);
        EXPECT_EQ(app().doc().undo.size(), undo);
        EXPECT_EQ(app().doc().redo.size(), 1u);
    }

    for (const Texts& t : languages) {
        SCOPED_TRACE(t.english ? "English" : "French");
        app().english = t.english;
        model::Font inked = colour_font();
        auto& l = inked.glyphs[1].layers.at(inked.masters.front().id);
        l.contours = {test::polygon({{100, 0}, {100, 500}})};
        l.contours[0].closed = false;
        l.ink = model::Brush{};
        l.ink->min = 60;
        l.ink->max = 60;
        app().install_font(std::move(inked), std::nullopt);
        app::scenario_step(app(), "weightaxis");
        EXPECT_EQ(app().status, t.made);
        ASSERT_EQ(font().masters.size(), 3u);
        ASSERT_EQ(font().axes.size(), 1u);
        EXPECT_EQ(font().axes[0].tag, "wght");
        EXPECT_EQ(app().doc().undo.size(), 1u);
    }
}

// The interface-script lines: `color plan` opens the section with its form on the current
// glyph, `palette` the font info's COLOURS tab.
TEST_F(ColourSections, ScriptLinesOpenTheFormAndTheColoursTab) {
    app().doc().edit_view.set_glyphs({"a"});
    app().doc().view = app::View::Edit;
    app::scenario_step(app(), "color plan");
    EXPECT_EQ(app().colour.section_open, std::optional<bool>(true));
    EXPECT_TRUE(app().colour.form_open);
    app().doc().view = app::View::Font;
    select("a");
    EXPECT_TRUE(shown(Role::Label, "Make a colour glyph"));
    app::scenario_step(app(), "palette");
    EXPECT_TRUE(app().info.show_info);
    EXPECT_EQ(app().info.info_tab, ui::info::InfoTab::Colours);
}

}  // namespace
}  // namespace quillery
