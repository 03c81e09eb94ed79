// The Metrics section of the properties stack: the side bearings and advance width of the
// shown layer, the glyph's kerning groups and the edited layer's metric keys.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::ui::inspector {

using theme::Family;

namespace {


// Halves away from zero; never a negative zero.

std::string trimmed(const std::string& text) {
    // The early return covers empty and all-blank text, so find_last_not_of below is sure to find
    // a character. For "  A " both searches give 2 and the length is 2 - 2 + 1 = 1, which leaves
    // "A".
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// A labelled drag field `width` wide (label column included).
MetricField labelled_drag(const theme::Palette& p, std::string_view label, const char* id, double value, float width) {
    common::field_label(p, label, label_column);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    // The result starts from the caller's value, so it carries a number even in a frame without an
    // edit; the response in f.field tells whether one took place.
    MetricField f{{}, value};
    // The field takes what the label column and the gap leave of `width`. In a very narrow panel
    // that difference can drop below zero, hence the floor of 24 points.
    f.field = common::drag_value(label, id, f.value, 1.f, "%.0f", 0.0, 0.0,
                                 std::max(width - label_column - theme::item_spacing.x, 24.f));
    return f;
}

// One group field: the glyph's group of `prefix` without it, committed when the field
// loses the focus. Without focus the text is cut to the field and shown whole on hover.
void group_field(const MetricsContext& c, std::string& buffer, std::string_view prefix, const char* hint,
                 const char* id_text, float width, MetricsActions& a) {
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    ImGui::PushFont(mono);
    // The toolkit makes a field as tall as its font plus twice the vertical padding, so this
    // padding brings the 11-point text to exactly interact_height.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(theme::button_padding.x, (theme::interact_height - 11.f) / 2.f));
    ImGui::SetNextItemWidth(width);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The same hash the editable field gets from id_text below, provided the ID stack is the same
    // at both places. Comparing it with ActiveId tells, before anything is drawn, whether the user
    // is typing in that field.
    const ImGuiID id = window->GetID(id_text);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Seeded with the field's id, so the left and right group fields keep separate counters in the
    // storage, which lasts from frame to frame.
    const ImGuiID want_edit = ImHashStr("edit-requested", 0, id);
    const int edit_pending = storage->GetInt(want_edit, 0);
    const std::string label = fmt::format("{} ({})", lang::tr(c.english, "Groupes", "Groups"), hint);
    // Two widgets take turns in the same place: a read-only one with the shortened text, and an
    // editable one on the whole buffer while it is active or waiting for the focus.
    if (GImGui->ActiveId != id && edit_pending == 0) {
        std::string shown = side::layout_group_text(mono, 11.f, buffer, width - 2.f * theme::button_padding.x, INFINITY);
        // The idle widget needs an id of its own: the toolkit keeps the text being edited per id,
        // and the shortened copy must not end up in the editable field.
        const std::string idle_id = std::string(id_text) + "#idle";
        ImGui::InputTextWithHint(idle_id.c_str(), hint, &shown, ImGuiInputTextFlags_ReadOnly);
        // A click on the idle text cannot edit it, so it asks for the editable field over the next
        // three frames at most.
        if (ImGui::IsItemActivated()) storage->SetInt(want_edit, 3);
        if (ImGui::IsItemHovered() && !buffer.empty()) ImGui::SetTooltip("%s", buffer.c_str());
    } else {
        if (edit_pending > 0) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint(id_text, hint, &buffer);
        // The keyboard focus may arrive a frame after it is requested. The request is repeated
        // while the counter runs 3, 2, 1 and ends at 0 as soon as the field is active; if it never
        // becomes active, the idle text comes back.
        if (edit_pending > 0) storage->SetInt(want_edit, ImGui::IsItemActive() ? 0 : edit_pending - 1);
        if (ImGui::IsItemDeactivated()) {
            const std::string wanted = trimmed(buffer);
            std::string old;
            // `old` stays empty when the glyph has no group. The min keeps substr in range: a
            // 4-character name with a 6-character prefix gives substr(4), an empty string, where
            // substr(6) would throw.
            if (auto group = c.font->group_of(c.glyph, prefix)) old = group->substr(std::min(group->size(), prefix.size()));
            buffer = wanted;
            // Entering and leaving the field unchanged, or adding mere blanks around the name,
            // requests nothing. An emptied field does pass on an empty name if the glyph had a
            // group.
            if (wanted != old) a.group = std::pair{prefix, wanted};
        }
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
    common::record_last_item(common::Role::TextField, label, true, false, true);
}

// One metric-key field, 52 points wide.
KeyField key_field(bool english, const theme::Palette& p, const std::optional<std::string>& key, const char* hint,
                   const char* side, bool drifted) {
    // A layer without this key gives an empty text, which lets the hint show through.
    KeyField f{{}, key.value_or(std::string())};
    // Each key field places itself after the previous item, so the caller must have drawn
    // something on the row first, here the label.
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::SetNextItemWidth(52.f);
    ImGui::PushStyleColor(ImGuiCol_Text, (drifted ? p[theme::Warning] : p[theme::StrongText]).vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.f, (theme::interact_height - 12.5f) / 2.f));
    // `side` serves as the widget id alone. It is the same word in both interface languages, so
    // changing the language does not change the id.
    const bool changed = ImGui::InputTextWithHint(fmt::format("##key-{}", side).c_str(), hint, &f.text);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    f.field = last_item_response(changed);
    common::record_last_item(common::Role::TextField, fmt::format("{} {}", lang::tr(english, "Clés", "Keys"), hint),
                             true, false, true);
    if (drifted)
        hover_tooltip(lang::tr(english, "La valeur ne suit pas la clé\u00a0: Glyphe › Mettre à jour les métriques.",
                               "The value does not follow the key: Glyph › Update metrics."));
    // Trimmed after the widget has run, and just for the caller: while the field is active the
    // toolkit shows its own copy, so a space being typed does not vanish under the cursor.
    if (f.field.changed) f.text = trimmed(f.text);
    return f;
}

}  // namespace

// Draws the rows from top to bottom and gathers what the user did in this frame. Nothing in the
// font or the layer is changed here; the group buffers in `state` are the one thing written, and
// the caller applies the returned actions.
static MetricsActions metrics_body(const MetricsContext& c, side::InspectorState& state) {
    const theme::Palette& p = *c.palette;
    MetricsActions a;
    const float row = ImGui::GetContentRegionAvail().x;
    // Rounded down so that two fields and their gap never exceed the row: a row of 301 with a gap
    // of 8 gives 146 each, 300 in total.
    const float half = std::floor((row - theme::item_spacing.x) / 2.f);

    // Left and Width, then Right.
    if (c.bearings) {
        a.left = labelled_drag(p, lang::tr(c.english, "Gauche", "Left"), "##metric-left", round_away(c.bearings->first),
                               half);
        // Inside the condition on purpose: without bearings, Width has to start the row instead of
        // following whatever was drawn before the section. a.left and a.right then keep their
        // defaults.
        ImGui::SameLine(0.f, theme::item_spacing.x);
    }
    a.width = labelled_drag(p, lang::tr(c.english, "Chasse", "Width"), "##metric-width", c.width, half);
    if (c.bearings)
        a.right = labelled_drag(p, lang::tr(c.english, "Droite", "Right"), "##metric-right",
                                round_away(c.bearings->second), half);

    // Groups.
    common::field_label(p, lang::tr(c.english, "Groupes", "Groups"), label_column);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const float rest = ImGui::GetContentRegionAvail().x;
    // Measured after the label, so the two fields share what is left of the row. With a gap of 8,
    // a rest of 240 gives 116 each, while a rest of 100 would give 46 and is raised to 64.
    const float field = std::max(std::floor((rest - theme::item_spacing.x) / 2.f), 64.f);
    // A glyph's left side counts when it is the second of a kerning pair, so the left field works
    // on the KERN2 group and the right field on KERN1.
    group_field(c, state.left_group_field, model::KERN2_PREFIX, lang::tr(c.english, "gauche", "left"), "##group-left",
                field, a);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    group_field(c, state.right_group_field, model::KERN1_PREFIX, lang::tr(c.english, "droit", "right"), "##group-right",
                field, a);

    // Keys.
    common::field_label(p, lang::tr(c.english, "Clés", "Keys"), label_column);
    if (c.edited) {
        // A braced list is evaluated from left to right, so the fields appear in the order they
        // are written. The same order, left, right, width, ties them to c.drifted and to the
        // entries of a.keys.
        a.keys = std::array<KeyField, 3>{
            key_field(c.english, p, c.edited->lsb_key, "=H · =auto", "gauche", c.drifted[0]),
            key_field(c.english, p, c.edited->rsb_key, "=|H", "droite", c.drifted[1]),
            key_field(c.english, p, c.edited->width_key, "=H+10", "chasse", c.drifted[2]),
        };
    }
    return a;
}

// The frame takes a callback, so the result comes out through the captured `a`.
MetricsActions draw_metrics(const MetricsContext& c, side::InspectorState& state) {
    MetricsActions a;
    section_frame([&] { a = metrics_body(c, state); });
    return a;
}

}  // namespace quillery::ui::inspector
