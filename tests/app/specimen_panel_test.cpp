// The Scanned-specimen window drawn in a toolkit context without a display: the marks panel's
// hints wrap inside the side column in both languages, and the preview fills the built glyphs'
// outlines, curves and counters included.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "app/ui/specimen/view.h"
#include "core/edit/edit.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

namespace sp = ui::specimen;
using ui::common::Role;

// One frame of the window over no image, in the language and with the palette given.
void specimen_panel_draw(bool english, test::HeadlessUi& ui, sp::SpecimenWindow& w, const theme::Palette& palette) {
    sp::ViewInputs in;
    in.palette = &palette;
    in.english = english;
    in.preview_key = w.preview_key;
    const sp::SpecimenReading reading{scan::LinePairs{}};
    ui.frame([&] { (void)sp::draw_window(w, in, reading); });
}

const ui::common::Element* starting(std::string_view start) {
    for (const auto& e : ui::common::registry().last_frame())
        if (e.role == Role::Label && e.label.starts_with(start)) return &e;
    return nullptr;
}

TEST(SpecimenPanel, LongHintsWrapInsideTheColumn) {
    struct Case {
        bool english;
        const char* column;  // a button at the column's left edge
        std::vector<const char*> hints;
    };
    for (const Case& c : {
             Case{true, "Keep all", {"Click a mark to keep", "[ff]: one mark", "Each ghost keeps"}},
             Case{false, "Tout retenir", {"Clic sur une tache", "[ff] : une tache", "Chaque fantôme garde"}},
         }) {
        test::HeadlessUi ui;
        ImGui::GetIO().DisplaySize = ImVec2(1400.f, 1400.f);
        sp::SpecimenWindow w;
        w.open = true;
        const theme::Palette palette = theme::palette(false);
        specimen_panel_draw(c.english, ui, w, palette);
        specimen_panel_draw(c.english, ui, w, palette);
        const ui::common::Element* button = nullptr;
        for (const auto& e : ui::common::registry().last_frame())
            if (e.role == Role::Button && e.label == c.column) button = &e;
        ASSERT_NE(button, nullptr) << c.column;
        const float right = button->min.x + 320.f;
        for (const char* start : c.hints) {
            const ui::common::Element* hint = starting(start);
            ASSERT_NE(hint, nullptr) << start;
            EXPECT_LE(hint->max.x, right) << start;
            // Each of these hints is longer than the column: it takes two lines at least.
            EXPECT_GT(hint->max.y - hint->min.y, 2 * 11.f) << start;
        }
    }
}

// The area of the triangles drawn in `colour` over the frame's lists.
double filled_area(ImU32 colour) {
    double area = 0.0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (int i = 0; i + 2 < list->IdxBuffer.Size; i += 3) {
            const ImDrawVert& a = list->VtxBuffer[list->IdxBuffer[i]];
            const ImDrawVert& b = list->VtxBuffer[list->IdxBuffer[i + 1]];
            const ImDrawVert& d = list->VtxBuffer[list->IdxBuffer[i + 2]];
            if (a.col != colour || b.col != colour || d.col != colour) continue;
            area += std::abs((b.pos.x - a.pos.x) * (d.pos.y - a.pos.y) - (d.pos.x - a.pos.x) * (b.pos.y - a.pos.y)) / 2.0;
        }
    }
    return area;
}

TEST(SpecimenPanel, PreviewFillsTheOutlineWithItsCounter) {
    test::HeadlessUi ui;
    ImGui::GetIO().DisplaySize = ImVec2(1400.f, 1400.f);
    // The preview's ink in a colour of its own; the area it covers is what the preview adds to
    // the window drawn without it.
    theme::Palette palette = theme::palette(false);
    palette.colours[theme::StrongText] = theme::Rgba{1, 2, 3, 255};
    const auto ink = [&](const sp::Previews& previews) {
        sp::SpecimenWindow w;
        w.open = true;
        w.preview_key = "shown";
        w.previews = previews;
        specimen_panel_draw(true, ui, w, palette);
        specimen_panel_draw(true, ui, w, palette);
        return filled_area(palette.u32(theme::StrongText));
    };
    const double bare = ink({});
    // A ring: a disc of radius 200 (four curves) with a counter of radius 100, 500 units wide.
    model::Layer ring;
    ring.width = 500;
    ring.contours.push_back(edit::ellipse(50, 100, 450, 500));
    model::Contour counter = edit::ellipse(150, 200, 350, 400);
    counter.reverse();
    ring.contours.push_back(counter);
    // The default master's 1,000 units fill the area's 84 points of height.
    const double s = 84.0 / 1000.0;
    const double ring_area = std::numbers::pi * (200.0 * 200.0 - 100.0 * 100.0) * s * s;
    EXPECT_NEAR(ink({{"o", ring}}) - bare, ring_area, ring_area * 0.03);
    // Two glyphs side by side: twice the ink.
    EXPECT_NEAR(ink({{"o", ring}, {"o", ring}}) - bare, 2 * ring_area, ring_area * 0.06);
}

}  // namespace
}  // namespace quillery
