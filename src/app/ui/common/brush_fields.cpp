// One row of fields editing a brush in place.
#include "app/ui/common/brush_fields.h"

#include <algorithm>

#include <imgui.h>

#include "app/ui/common/common.h"
#include "app/lang/lang.h"

namespace quillery::ui::common {

// Writes straight into the brush while it draws. The fields share one result, so a caller learns
// that something changed but not which field did.
BrushFieldsResult brush_fields(bool english, const theme::Palette& p, brush::Brush& b, bool with_smoothing) {
    BrushFieldsResult result;
    auto field = [&](const char* fr, const char* en, const char* id, double& value, double lo, double hi,
                     const char* format) {
        const char* label = lang::tr(english, fr, en);
        row_tinted_label(p, label);
        ImGui::SameLine();
        const Response r = drag_value(label, id, value, 1.f, format, lo, hi, 56.f);
        // Added with "or", so that a field left alone does not wipe out the change made in an
        // earlier one.
        result.changed |= r.changed;
        if (ImGui::IsItemActivated()) result.started = true;
        ImGui::SameLine();
    };
    auto slider = [&](const char* fr, const char* en, const char* id, double& value) {
        const char* label = lang::tr(english, fr, en);
        row_tinted_label(p, label);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(theme::slider_width);
        // The slider works on a float copy, written back only when the slider reports a change.
        // Merely showing the row therefore does not round the stored double.
        float v = static_cast<float>(value);
        if (ImGui::SliderFloat(id, &v, 0.f, 1.f, "%.2f")) {
            // ImGui lets a value be typed into a slider with Ctrl+click, and it may then fall
            // outside the range: 1.5 typed here is stored as 1.0.
            value = std::clamp(static_cast<double>(v), 0.0, 1.0);
            result.changed = true;
        }
        if (ImGui::IsItemActivated()) result.started = true;
        record_last_item(Role::TextField, label, true, true, true);
        ImGui::SameLine();
    };
    field("Fin", "Thin", "##brush-min", b.min, 1.0, 400.0, "%.0f");
    field("Épais", "Thick", "##brush-max", b.max, 1.0, 600.0, "%.0f");
    // The fields follow the nib, and those of the other kind are hidden without being reset, so
    // their values are still there if the nib changes back.
    if (b.nib == brush::Nib::Broad) {
        field("Angle", "Angle", "##brush-angle", b.angle, -90.0, 90.0, "%.0f°");
        field("Tranche", "Edge", "##brush-edge", b.edge, 1.0, 200.0, "%.0f");
    } else {
        field("Effilé", "Taper", "##brush-taper", b.taper, 0.0, 400.0, "%.0f");
    }
    if (with_smoothing) slider("Lissage", "Smoothing", "##brush-smoothing", b.smoothing);
    slider("Fusion", "Melt", "##brush-melt", b.melt);
    // Still refers to the melt slider: the SameLine at the end of the lambda is not an item. A
    // widget put in between would take over the tooltip.
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", lang::tr(english, "Adoucit les angles rentrants là où les traits se rejoignent (fermeture du rayon "
                                         "donné, en fraction de la largeur épaisse)",
                                         "Softens the inner corners where strokes meet (closing of the given radius, as a "
                                         "share of the thick width)"));
    }
    const Response smooth = with_tooltip(
        chip(p, lang::tr(english, "Pression douce", "Smooth pressure"), b.soft_pressure), b.soft_pressure,
        lang::tr(english, "Entre deux nœuds d’un squelette, l’épaisseur suit une courbe au lieu d’une droite\u00a0: les panses "
                 "restent rondes sans ajouter de nœuds.",
                 "Between two skeleton nodes, the width follows a curve instead of a straight line: bowls stay round "
                 "without extra nodes."));
    // The chip was drawn with the old value, so its new look appears in the next frame. A click
    // sets changed and leaves started to the fields.
    if (smooth.clicked) {
        b.soft_pressure = !b.soft_pressure;
        result.changed = true;
    }
    return result;
}

}  // namespace quillery::ui::common
