// The glyph editor's zoom group.
#include "app/ui/editview/zoom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/icons/icons.h"

namespace quillery::ui::editview {

// Changes the view's zoom and pan, and draws the row of controls that does so. Both zoom buttons
// go through the same centred zoom, while the fit button only raises a flag on the view.
void zoom_about_centre(EditView& view, float factor) {
    const float old_zoom = view.zoom;
    const float new_zoom = std::min(40.f, std::max(0.02f, old_zoom * factor));
    // Written as a negation so that NaN is caught along with zero and negatives; the division
    // below needs a positive zoom.
    if (!(old_zoom > 0.f)) {
        view.zoom = new_zoom;
        return;
    }
    // Taken from the limited zoom, so at 40 a further zoom in gives 1 and the pan stays put.
    const float r = new_zoom / old_zoom;
    const ImVec2 c = view.half_size;
    // With centre 400, pan 300 and zoom going from 1 to 1.25, the pan becomes 275; the centre
    // still shows (400 - 275) / 1.25 = 100.
    view.pan = ImVec2(c.x + (view.pan.x - c.x) * r, c.y + (view.pan.y - c.y) * r);
    view.zoom = new_zoom;
}

std::string zoom_percent_text(bool english, float zoom) {
    return fmt::format("{:.0f}{}%", static_cast<double>(zoom) * 100.0, lang::tr(english, "\u00a0", ""));
}

void zoom_group(EditView& view, const CanvasContext& context) {
    const theme::Palette& p = *context.palette;
    const float side = theme::interact_height;
    if (common::icon_toggle(p, icons::Icon::Plus, false, lang::tr(context.english, "Zoom avant", "Zoom in"), side).clicked)
        zoom_about_centre(view, 1.25f);
    ImGui::SameLine(0.f, 2.f);
    {
        const std::string text = zoom_percent_text(context.english, view.zoom);
        ImFont* font = theme::font(theme::Family::Proportional, 11.f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float w = font->CalcTextSizeA(11.f, FLT_MAX, 0.f, text.c_str()).x;
        // Text put straight on the draw list takes no layout space; the Dummy after it reserves a
        // fixed 52, so the next button doesn't shift as digits change.
        ImGui::GetWindowDrawList()->AddText(font, 11.f, ImVec2(at.x + (52.f - w) / 2.f, at.y + (side - 11.f) / 2.f),
                                            p.u32(theme::Text), text.c_str());
        ImGui::Dummy(ImVec2(52.f, side));
    }
    ImGui::SameLine(0.f, 2.f);
    if (common::icon_toggle(p, icons::Icon::Minus, false, lang::tr(context.english, "Zoom arrière", "Zoom out"), side).clicked)
        zoom_about_centre(view, 0.8f);
    ImGui::SameLine(0.f, 4.f);
    if (common::with_tooltip(common::palette_button(p, lang::tr(context.english, "Ajuster", "Fit")), false,
                             common::mac_shortcut("Ctrl+0"))
            .clicked)
        view.fit_pending = true;
}

}  // namespace quillery::ui::editview
