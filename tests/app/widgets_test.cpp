// The widget helpers, driven frame by frame in a toolkit context without a window.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using ui::common::Role;
namespace common = ui::common;

class Widgets : public ::testing::Test {
protected:
    test::HeadlessUi ui;
    theme::Palette p = theme::palette(false);
};

TEST_F(Widgets, TabStripChangesOnlyOnAnotherTab) {
    const std::vector<std::string> tabs = {"Fonte", "Glyphe", "Aperçu"};
    std::size_t current = 0;
    bool changed = false;
    auto body = [&] { changed = common::tab_strip(p, tabs, current) || changed; };
    ui.frame(body);
    const auto* fonte = ui.element(Role::Tab, "Fonte");
    const auto* glyphe = ui.element(Role::Tab, "Glyphe");
    ASSERT_NE(fonte, nullptr);
    ASSERT_NE(glyphe, nullptr);
    EXPECT_EQ(fonte->max.y - fonte->min.y, 28.f);
    EXPECT_EQ(fonte->max.x, glyphe->min.x);  // no gap
    EXPECT_EQ(fonte->selected, std::optional<bool>(true));

    const ImVec2 on_current = test::HeadlessUi::centre(*fonte);
    const ImVec2 on_other = test::HeadlessUi::centre(*glyphe);
    ui.click(on_current, body);
    EXPECT_FALSE(changed);
    EXPECT_EQ(current, 0u);
    ui.click(on_other, body);
    EXPECT_TRUE(changed);
    EXPECT_EQ(current, 1u);

    std::size_t none = 0;
    bool empty_changed = true;
    ui.frame([&] { empty_changed = common::tab_strip(p, {}, none); });
    EXPECT_FALSE(empty_changed);
}

TEST_F(Widgets, SectionHeaderFlipsOnClick) {
    bool open = false;
    auto body = [&] { common::section_header(p, "Crénage", open); };
    ui.frame(body);
    const auto* header = ui.element(Role::SectionHeader, "Crénage");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->max.y - header->min.y, 26.f);
    EXPECT_EQ(header->selected, std::optional<bool>(false));
    ui.click(test::HeadlessUi::centre(*header), body);
    EXPECT_TRUE(open);
    ui.click(test::HeadlessUi::centre(*header), body);
    EXPECT_FALSE(open);
}

TEST_F(Widgets, SelectableStringChangesOnlyWhenNotSelected) {
    std::string unit = "em";
    bool changed_em = false;
    bool changed_pt = false;
    auto body = [&] {
        if (common::selectable_string(unit, "em", "em").changed) changed_em = true;
        ImGui::SameLine();
        if (common::selectable_string(unit, "pt", "pt").changed) changed_pt = true;
    };
    ui.frame(body);
    const ImVec2 em = test::HeadlessUi::centre(*ui.element(Role::Toggle, "em"));
    const ImVec2 pt = test::HeadlessUi::centre(*ui.element(Role::Toggle, "pt"));
    ui.click(em, body);
    EXPECT_FALSE(changed_em);
    EXPECT_EQ(unit, "em");
    ui.click(pt, body);
    EXPECT_TRUE(changed_pt);
    EXPECT_EQ(unit, "pt");
    ui.frame(body);
    EXPECT_EQ(ui.element(Role::Toggle, "pt")->selected, std::optional<bool>(true));
    EXPECT_EQ(ui.element(Role::Toggle, "em")->selected, std::optional<bool>(false));
}

TEST_F(Widgets, ButtonsOfTheSameTextAreToldApartByTheirHiddenSuffix) {
    int first = 0;
    int second = 0;
    auto body = [&] {
        if (common::palette_button(p, "Copier##a").clicked) ++first;
        if (common::palette_button(p, "Copier##b").clicked) ++second;
    };
    ui.frame(body);
    std::vector<const common::Element*> copies;
    for (const auto& e : common::registry().last_frame()) {
        if (e.label == "Copier") copies.push_back(&e);
    }
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0]->id, copies[1]->id);
    ui.click(test::HeadlessUi::centre(*copies[1]), body);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Widgets, DisabledWidgetsAreRecordedAsSuchAndDoNotClick) {
    int clicks = 0;
    auto body = [&] {
        ImGui::BeginDisabled();
        if (common::palette_button(p, "Exporter").clicked) ++clicks;
        ImGui::EndDisabled();
    };
    ui.frame(body);
    const auto* button = ui.element(Role::Button, "Exporter");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->enabled);
    EXPECT_NE(common::dump(common::registry().last_frame()).find(" disabled"), std::string::npos);
    ui.click(test::HeadlessUi::centre(*button), body);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Widgets, DisabledAccentButtonsFadeLikeTheToolkitsOwn) {
    // The most opaque vertex of the accent fill, enabled and disabled: a disabled Export must
    // not look ready to click.
    const auto accent_alpha = [&](bool disabled) {
        int alpha = -1;
        ui.frame([&] {
            if (disabled) ImGui::BeginDisabled();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int from = dl->VtxBuffer.Size;
            common::accent_button(p, "Exporter");
            for (int i = from; i < dl->VtxBuffer.Size; ++i) {
                const ImU32 c = dl->VtxBuffer[i].col;
                if ((c & 0x00ffffffu) == (p.u32(theme::Accent) & 0x00ffffffu))
                    alpha = std::max(alpha, static_cast<int>(c >> 24));
            }
            if (disabled) ImGui::EndDisabled();
        });
        return alpha;
    };
    EXPECT_EQ(accent_alpha(false), 255);
    const int faded = accent_alpha(true);
    EXPECT_GT(faded, 0);
    EXPECT_LT(faded, 200);
}

TEST_F(Widgets, IconToggleSizesAndTooltipName) {
    EXPECT_EQ(common::icon_toggle_icon_side(24.f), 16.f);
    EXPECT_EQ(common::icon_toggle_icon_side(25.f), 17.f);
    EXPECT_EQ(common::icon_toggle_icon_side(40.f), 17.f);
    bool clicked = false;
    auto body = [&] {
        clicked = common::icon_toggle(p, ui::icons::Icon::PenNib, false, "Plume", 24.f).clicked || clicked;
        common::icon_button(ui::icons::Icon::Close, p[theme::Text]);
    };
    ui.frame(body);
    const auto* toggle = ui.element(Role::Toggle, "Plume");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->max.x - toggle->min.x, 24.f);
    // An icon button without a tooltip has no accessible name: the survey must see it.
    const auto* unnamed = ui.element(Role::IconButton, "");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->max.x - unnamed->min.x, 24.f);
    ui.click(test::HeadlessUi::centre(*toggle), body);
    EXPECT_TRUE(clicked);
}

TEST_F(Widgets, ListRowLabelRoomAndAccessibleName) {
    EXPECT_EQ(common::list_row_label_width(300.f, 0.f, false), 280.f);
    EXPECT_EQ(common::list_row_label_width(300.f, 400.f, true), 8.f);
    EXPECT_EQ(common::list_row_label_width(300.f, 50.f, true), 218.f);
    ui.frame([&] {
        common::list_row(p, true, "Agrave", "U+00C0");
        common::list_row(p, false, "A", "");
    });
    const auto* row = ui.element(Role::ListRow, "Agrave U+00C0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->max.y - row->min.y, 26.f);
    EXPECT_EQ(row->selected, std::optional<bool>(true));
    EXPECT_NE(ui.element(Role::ListRow, "A"), nullptr);
}

TEST_F(Widgets, TextRowsAreNamedByTheirLabel) {
    std::string family = "Quillery";
    std::string left = "public.kern1.a-very-long-group-name-for-the-round-letters";
    std::string right = "O";
    ui.frame([&] {
        ImGui::BeginChild("narrow", ImVec2(200.f, 200.f));
        common::text_row(p, "Famille", family);
        common::hinted_text_row(p, "Groupe G", 2, right, left);
        ImGui::EndChild();
    });
    const auto* field = ui.element(Role::TextField, "Famille");
    ASSERT_NE(field, nullptr);
    EXPECT_FLOAT_EQ(field->max.y - field->min.y, theme::interact_height);
    EXPECT_NE(ui.element(Role::Label, "Famille"), nullptr);
    EXPECT_NE(ui.element(Role::TextField, "Groupe G"), nullptr);
}

TEST_F(Widgets, HintedRowEditsTheWholeTextNeverItsCutForm) {
    const std::string original = "public.kern1.a-very-long-group-name-for-the-round-letters";
    std::string left = original;
    std::string right = "O";
    auto body = [&] {
        ImGui::BeginChild("narrow", ImVec2(220.f, 100.f));
        common::hinted_text_row(p, "Groupe G", 2, right, left);
        ImGui::EndChild();
    };
    ui.frame(body);
    const auto* field = ui.element(common::Role::TextField, "Groupe G");
    ASSERT_NE(field, nullptr);
    ui.click(test::HeadlessUi::centre(*field), body);
    ui.frame(body);
    ui.frame(body);
    EXPECT_EQ(left, original) << "focusing the field must not store the shortened text";
    ImGui::GetIO().AddInputCharacter('x');
    ui.frame(body);
    ui.frame(body);
    EXPECT_EQ(left.find("…"), std::string::npos) << left;
    EXPECT_TRUE(left == original + "x" || left == "x") << left;
    EXPECT_EQ(right, "O");
}

TEST_F(Widgets, ElidedGalleyCutsUnlessWhole) {
    const std::string name = "public.kern1.a-very-long-group-name";
    ui.frame([&] {});
    const auto cut = common::elided_galley(80.f, false, name, INFINITY);
    EXPECT_TRUE(cut.text.ends_with("…"));
    EXPECT_LE(cut.width, 78.f);
    EXPECT_EQ(common::elided_galley(80.f, true, name, INFINITY).text, name);
    // The wrap width narrows further when it is smaller.
    EXPECT_LT(common::elided_galley(200.f, false, name, 60.f).width, 60.f);
}

TEST_F(Widgets, FitToWidthNeverBelowFiveCharacters) {
    ImFont* mono = theme::font(theme::Family::Monospace, 11.f);
    const auto width = [&](std::string_view s) { return mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, s.data(), s.data() + s.size()).x; };
    const std::string twenty = "abcdefghijklmnopqrst";
    EXPECT_EQ(ui::side::fit_to_width(mono, 11.f, twenty, width(twenty)), twenty);
    EXPECT_EQ(ui::side::fit_to_width(mono, 11.f, twenty, width("abcdefghi…")), "abcdefghi…");
    EXPECT_EQ(ui::side::fit_to_width(mono, 11.f, "abcd", 1.f), "abcd");
    EXPECT_EQ(ui::side::fit_to_width(mono, 11.f, twenty, 1.f), "abcde…");
    EXPECT_EQ(ui::side::fit_to_width(mono, 11.f, "éèêëàâ-ïîôöùûü", width("éèêëàâ…")), "éèêëàâ…");
}

TEST_F(Widgets, SwatchWithoutColourShowsTheNoColourMark) {
    const auto colours_drawn = [&](std::optional<theme::Rgba> colour) {
        std::set<ImU32> colours;
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int start = dl->VtxBuffer.Size;
            common::colour_swatch(dl, ImVec2(10, 10), ImVec2(32, 32), colour, p);
            for (int i = start; i < dl->VtxBuffer.Size; ++i) colours.insert(dl->VtxBuffer[i].col);
        });
        return colours;
    };
    const auto none = colours_drawn(std::nullopt);
    EXPECT_TRUE(none.contains(p.u32(theme::Field)));
    EXPECT_TRUE(none.contains(p.u32(theme::StrongText)));
    EXPECT_TRUE(none.contains(p.u32(theme::Outline)));
    const theme::Rgba half_red{255, 0, 0, 128};
    const auto red = colours_drawn(half_red);
    EXPECT_TRUE(red.contains(half_red.u32()));
    EXPECT_FALSE(red.contains(p.u32(theme::StrongText)));
}

TEST_F(Widgets, FramedCanvasClipsItsPainterUntilItGoes) {
    ImVec4 inside{};
    ImVec4 after{};
    ui.frame([&] {
        {
            common::FramedCanvas canvas(p, ImVec2(120.f, 60.f));
            inside = canvas.painter->_ClipRectStack.back();
            EXPECT_FLOAT_EQ(canvas.max.x - canvas.min.x, 120.f);
        }
        after = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    });
    EXPECT_FLOAT_EQ(inside.z - inside.x, 120.f);
    EXPECT_FLOAT_EQ(inside.w - inside.y, 60.f);
    EXPECT_GT(after.z - after.x, 120.f);
    EXPECT_NE(ui.element(Role::Canvas, ""), nullptr);
}

TEST(PaletteEntryLabel, CaptionsByIndexAndLanguage) {
    const theme::Rgba colours[] = {{0, 0, 0, 255}, {1, 2, 3, 255}, {0x12, 0xab, 0xff, 255}, {255, 0, 0, 255}, {255, 0, 0, 128}};
    struct Row {
        bool english;
        std::uint16_t index;
        std::string expected;
    };
    const Row rows[] = {
        {true, 3, "3 · #ff0000"},   {false, 4, "4 · #ff000080"}, {true, 2, "2 · #12abff"},
        {true, 5, "5 · ?"},         {false, 900, "900 · ?"},     {true, 65535, "Text"},
        {false, 65535, "Texte"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(common::palette_entry_label(r.english, colours, r.index), r.expected) << r.index;
    }
}

TEST(Survey, ReportsUnnamedControlsAndLeavesInternalPiecesAside) {
    const auto element = [](ImGuiID id, std::string label, ImVec2 min, ImVec2 max, bool click, bool drag, bool focus) {
        common::Element e;
        e.id = id;
        e.role = Role::Button;
        e.label = std::move(label);
        e.min = min;
        e.max = max;
        e.click = click;
        e.drag = drag;
        e.focus = focus;
        return e;
    };
    std::vector<common::Element> elements = {
        element(0x1234ABCD, "Appliquer", {10, 10}, {80, 32}, true, false, true),  // named
        element(0, "Titre", {10, 40}, {80, 52}, false, false, false),             // a label, not a control
        element(0x0000BEEF, "  ", {100, 10}, {124, 34}, true, false, true),       // blank: unnamed
        element(0x00000042, "", {300, 300}, {340, 302}, true, true, true),        // thin handle
        element(0x00000043, "", {400, 300}, {420, 400}, false, true, false),      // drag-only area
        element(0x00000044, "", {500, 10}, {534, 44}, true, false, true),         // 34 high
    };
    elements.push_back(element(0x00010007, "", {600, 500}, {624, 524}, true, false, true));
    elements.back().enabled = false;
    const common::VisibleText texts[] = {{"Crénage\ndes paires", {100, 40}, {160, 52}},
                                         {"loin", {700, 10}, {720, 20}}};
    const auto result = common::survey_unnamed_controls(elements, texts);
    EXPECT_EQ(result.controls, 6u);
    EXPECT_EQ(result.internal, 3u);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0], "  sans nom : BEEF Middle x100 y10 24×24 clic focus — nœud sans libellé"
                               " près de « Crénage des paires » (30 px)");
    EXPECT_EQ(result.lines[1], "  sans nom : 0007 Middle x600 y500 24×24 clic focus (inactif) — nœud sans libellé");

    const auto none = common::survey_unnamed_controls(std::span(elements).first(2), {});
    EXPECT_EQ(none.controls, 1u);
    EXPECT_TRUE(none.lines.empty());
}

TEST(Registry, FramesSwapAndDumpEscapesLabels) {
    common::Registry reg;
    common::Element e;
    e.id = 7;
    e.role = Role::Button;
    e.label = "Say \"hi\"\nnow";
    e.min = ImVec2(10, 20);
    e.max = ImVec2(40, 42);
    e.click = e.focus = true;
    reg.begin_frame();
    reg.record(e);
    EXPECT_NE(reg.find(7), nullptr);
    EXPECT_EQ(reg.find(8), nullptr);
    reg.end_frame();
    EXPECT_TRUE(reg.current().empty());
    ASSERT_EQ(reg.last_frame().size(), 1u);
    EXPECT_EQ(common::dump(reg.last_frame()), "button \"Say \\\"hi\\\"\\nnow\" 10 20 30 22 click focus\n");
    // Every control character stays on the dump's one line.
    EXPECT_EQ(common::quoted_text("a\x01\tb\\\x1f"), "\"a\\u{1}\\tb\\\\\\u{1f}\"");
    reg.begin_frame();
    reg.end_frame();
    EXPECT_TRUE(reg.last_frame().empty());
}

}  // namespace
}  // namespace quillery
