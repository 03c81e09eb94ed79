// Property rows with text fields, elided texts and palette-entry captions.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/theme/scripts.h"
#include "app/lang/lang.h"
#include "app/ui/common/internal.h"

namespace quillery::ui::common {

namespace {

using theme::Family;

// Builds the inspector's labelled fields and the short texts shown around them. A row function
// draws its label in a column of this width, then passes the caller's string or number to a shared
// field helper, which edits it in place, reports the frame's interaction and records the field
// under the row's label. Two requests outlive a frame: the pending edit of an elided field, held
// in the window's storage, and the numeric field waiting to become a text field. The remaining
// functions format counts, colours and numbers in French or English, or shorten text.
constexpr float label_column = 56.f;

// Continues the line of the label, which must be the item just drawn. Without `shown_when_idle` it
// is an ordinary text field; with it, the field switches between a read-only cut text and the
// editable full one.
Response field_after_label(std::string_view label, const char* id_text, std::string& text, ImFont* font, float size,
                           std::optional<std::string> shown_when_idle) {
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::PushFont(font);
    // Padding above and below makes up the difference between the font size and the interactive
    // height, so fields in different fonts come out equally tall.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(theme::button_padding.x, (theme::interact_height - size) / 2.f));
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.f));
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID(id_text);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Hashed from the field's own identifier, so each field has its own counter in the shared
    // storage.
    const ImGuiID want_edit = ImHashStr("edit-requested", 0, id);
    Response r;
    // Frames left for a requested edit to take the keyboard focus.
    const int edit_pending = storage->GetInt(want_edit, 0);
    theme::note_text(text);
    if (shown_when_idle && GImGui->ActiveId != id && edit_pending == 0) {
        // Idle: a read-only field showing the cut text; a click or activation starts
        // editing the whole text in the next frame. It has an identifier of its own: the
        // toolkit keeps the text of the active field, and the cut text must never become
        // the edited one.
        std::string shown = *shown_when_idle;
        const std::string idle_id = std::string(id_text) + "#idle";
        ImGui::InputText(idle_id.c_str(), &shown, ImGuiInputTextFlags_ReadOnly);
        // The countdown starts at 3. The next frame takes the other branch and asks for the focus;
        // once the field is active the counter drops to 0. If the focus never arrives it runs 2,
        // 1, 0 and the cut text returns.
        if (ImGui::IsItemActivated()) storage->SetInt(want_edit, 3);
        r.hovered = ImGui::IsItemHovered();
        // The text is passed as an argument, not as the format, so a percent sign in it is shown
        // as typed.
        if (r.hovered && !text.empty()) ImGui::SetTooltip("%s", text.c_str());
    } else {
        if (edit_pending > 0) ImGui::SetKeyboardFocusHere();
        r.changed = ImGui::InputText(id_text, &text);
        if (edit_pending > 0) storage->SetInt(want_edit, ImGui::IsItemActive() ? 0 : edit_pending - 1);
        r.hovered = ImGui::IsItemHovered();
        if (shown_when_idle && r.hovered && !ImGui::IsItemActive() && !text.empty()) {
            ImGui::SetTooltip("%s", text.c_str());
        }
    }
    // These queries describe the last submitted item, so they have to stay ahead of any further
    // widget.
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
    r.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    record_last_item(Role::TextField, label, true, false, true);
    return r;
}

// The leading ## keeps the toolkit from drawing the identifier as a caption. Rows with the same
// label in one ID scope need a different `extra`.
std::string field_id(std::string_view label, std::string_view extra = {}) {
    return fmt::format("##field#{}#{}", label, extra);
}

}  // namespace

Response text_row(const Palette& p, std::string_view label, std::string& text) {
    field_label(p, label, label_column);
    return field_after_label(label, field_id(label).c_str(), text, theme::font(Family::Proportional, 12.5f), 12.5f,
                             std::nullopt);
}

Response mono_text_row(const Palette& p, std::string_view label, std::string& text) {
    field_label(p, label, label_column);
    return field_after_label(label, field_id(label).c_str(), text, theme::font(Family::Monospace, 11.f), 11.f,
                             std::nullopt);
}

bool drag_scalar(const char* id_text, int data_type, void* value, float speed, const void* min, const void* max,
                 const char* format, int flags) {
    // The field a click released last frame: it asks for the keyboard now, which the
    // toolkit's drag field answers by turning into its text field.
    static ImGuiID type_next = 0;
    const ImGuiID id = ImGui::GetID(id_text);
    // The static holds one identifier for all fields, 0 for none. It is cleared before the focus
    // request, so a click opens the text field once; the request must come before DragScalar, as
    // it applies to the next item.
    if (type_next == id) {
        type_next = 0;
        ImGui::SetKeyboardFocusHere();
    }
    const bool changed = ImGui::DragScalar(id_text, data_type, value, speed, min, max, format, flags);
    const ImGuiIO& io = ImGui::GetIO();
    // Tells a click from a drag by the farthest distance moved while the button was down, compared
    // as squares: with a threshold of 6, a move of 5 gives 25 < 36 and opens typing, while 7 gives
    // 49 and stays a drag. A field already in typing mode, or released with the pointer elsewhere,
    // does not ask again.
    if (ImGui::IsItemDeactivated() && !ImGui::TempInputIsActive(id) && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold &&
        ImGui::IsItemHovered() && (flags & ImGuiSliderFlags_NoInput) == 0)
        type_next = id;
    return changed;
}

Response drag_value(std::string_view label, const char* id_text, double& value, float speed, const char* format,
                    double min, double max, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(theme::button_padding.x, (theme::interact_height - 12.5f) / 2.f));
    ImGui::SetNextItemWidth(width > 0.f ? width : std::max(ImGui::GetContentRegionAvail().x, 1.f));
    // Equal bounds, such as the 0 and 0 from drag_value_row, mean no limits. With real limits the
    // clamp flag also applies to typed numbers, not just to dragging.
    const bool ranged = min < max;
    Response r;
    r.changed = drag_scalar(id_text, ImGuiDataType_Double, &value, speed, ranged ? &min : nullptr,
                                  ranged ? &max : nullptr, format, ranged ? ImGuiSliderFlags_AlwaysClamp : 0);
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.hovered = ImGui::IsItemHovered();
    r.held = ImGui::IsItemActive();
    // True only while a number is being typed; a drag shows up in `held` instead.
    r.focused = ImGui::TempInputIsActive(r.id);
    r.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    r.released = ImGui::IsItemDeactivated();
    ImGui::PopStyleVar();
    record_last_item(Role::TextField, label, true, true, true);
    return r;
}

ValueRow drag_value_row(const Palette& p, std::string_view label, double& value, float speed) {
    ValueRow out;
    // The row is an area of its own in the panel's layout (not a window of its own, so that the
    // keyboard and the wheel go on through it): the width left on the line, one control high,
    // the label and the field, both one control high, centred on it.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.f);
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    field_label(p, label, label_column);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    // The field takes what the label left: a row starting at 10 and 200 wide, with the cursor now
    // at 74, gives 136.
    out.field = drag_value(label, field_id(label).c_str(), value, speed, "%.0f",
                           0.0, 0.0, std::max(start.x + width - ImGui::GetCursorScreenPos().x, 1.f));
    // Closing the group makes label and field together the last item, so the rectangle and hover
    // state read next cover the whole row.
    ImGui::EndGroup();
    out.row.min = ImGui::GetItemRectMin();
    out.row.max = ImGui::GetItemRectMax();
    out.row.id = ImGui::GetID(fmt::format("##value-row#{}", label).c_str());
    // Over the label or over the field alike.
    out.row.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped);
    return out;
}

Response hinted_text_row(const Palette& p, std::string_view label, std::uint32_t selector, std::string& first,
                         std::string& second) {
    field_label(p, label, label_column);
    std::string& text = selector == 1 ? first : second;
    // The selector is part of the identifier, so switching strings gives a different field and an
    // edit in progress in one is not carried into the other.
    const std::string id = field_id(label, std::to_string(selector));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::GetContentRegionAvail().x - theme::item_spacing.x - 2.f * style.FramePadding.x - 4.f;
    const Galley idle = elided_galley(width, false, text, INFINITY);
    return field_after_label(label, id.c_str(), text, theme::font(Family::Proportional, 12.5f), 12.5f, idle.text);
}

// An infinite `wrap_width` sets no limit. Width 100 with a wrap of 80 fits the text into 78,
// without one into 98. `whole` skips the cutting, and the returned width is that of the text
// actually kept.
Galley elided_galley(float width, bool whole, std::string_view text, float wrap_width) {
    const float w = std::isfinite(wrap_width) ? std::min(width, wrap_width) : width;
    ImFont* font = theme::font(theme::TextStyle::Body);
    const float size = theme::size_of(theme::TextStyle::Body);
    Galley g;
    g.text = whole ? std::string(text) : fit_to_width(font, size, text, w - 2.f);
    g.width = detail::text_size(font, size, g.text).x;
    return g;
}

std::string palette_entry_label(bool english, std::span<const Rgba> colours, std::uint16_t index) {
    // Must come before the range test, which would otherwise label this reserved index "65535 ·
    // ?".
    if (index == 0xFFFF) return lang::tr(english, "Texte", "Text");
    if (index >= colours.size()) return fmt::format("{} · ?", index);
    const Rgba c = colours[index];
    std::string hex = fmt::format("{:02x}{:02x}{:02x}", c.r, c.g, c.b);
    // Alpha is written only when not opaque: entry 3 with 255, 128, 0 reads "3 · #ff8000", and an
    // alpha of 128 adds "80".
    if (c.a < 255) hex += fmt::format("{:02x}", c.a);
    return fmt::format("{} · #{}", index, hex);
}

std::string count_noun(bool english, std::uint64_t n, std::string_view fr_singular, std::string_view fr_plural,
                       std::string_view en_singular, std::string_view en_plural) {
    // French uses the singular for 0 and 1, English for 1 alone: "0 contour" against "0 contours".
    // The no-break space keeps number and noun on one line.
    const std::string_view noun = lang::tr(english, n < 2 ? fr_singular : fr_plural, n == 1 ? en_singular : en_plural);
    return fmt::format("{}\u00a0{}", n, noun);
}

std::string contours_text(bool english, std::uint64_t n) { return count_noun(english, n, "contour", "contours", "contour", "contours"); }

std::string contour_node_counts(bool english, std::uint64_t contours, std::uint64_t nodes) {
    return fmt::format("{} · {}", contours_text(english, contours), count_noun(english, nodes, "nœud", "nœuds", "node", "nodes"));
}

// The noun stays as "contour(s)" whatever the count, unlike contours_text. Three contours and
// about 120 nodes give "3 contour(s) · ~120 nodes".
std::string outline_counts_line(bool english, std::uint64_t contours, std::uint64_t nodes, bool approximate) {
    return fmt::format("{} contour(s) · {}{} {}", contours, approximate ? "~" : "", nodes, lang::tr(english, "nœuds", "nodes"));
}

std::string outline_stats_line(bool english, std::uint64_t contours, std::uint64_t nodes, double width) {
    return fmt::format("{} · {} {:.0f}", outline_counts_line(english, contours, nodes), lang::tr(english, "chasse", "width"), width);
}

std::string decimal_text(bool english, double value) {
    std::string out = fmt::format("{:.4f}", value);
    // The formatted number has no grouping marks, so the only point is the decimal one: 0.5 gives
    // "0.5000" in English and "0,5000" in French.
    if (!english) std::ranges::replace(out, '.', ',');
    return out;
}

// Cuts the middle and keeps equal parts of both ends. Ten characters with a limit of 7 keep 3, the
// ellipsis and 3; a limit of 8 gives the same, as the halves round down.
std::string truncate_chars(std::string_view text, std::size_t max_chars) {
    // Character starts: every byte that is not a continuation byte.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const std::size_t n = starts.size();
    if (n <= max_chars) return std::string(text);
    // The test for 0 stops the unsigned subtraction from wrapping round to a huge value. Limits of
    // 0 and 1 both leave the ellipsis alone.
    const std::size_t h = max_chars == 0 ? 0 : (max_chars - 1) / 2;
    std::string out(text.substr(0, h < n ? starts[h] : text.size()));
    out += "\u2026";
    // With h at 0, starts[n] would lie past the end of the list, so the tail is skipped.
    if (h > 0) out += text.substr(starts[n - h]);
    return out;
}

}  // namespace quillery::ui::common
