// List rows, the tab strip, dividers, framed canvases and colour swatches.
#include <algorithm>

#include <fmt/format.h>

#include "app/ui/common/internal.h"

namespace quillery::ui::common {

using theme::Family;

// Draws the widgets afresh on each call and keeps no state between frames: the caller owns the
// selection. list_row takes `selected` and hands back a Response, while string_choice_list and
// tab_strip write the caller's `current` and return true only when it changed. Rows, tabs and
// canvases reserve their space, paint if unclipped, and are recorded in the frame's registry even
// when clipped. FramedCanvas holds a clip rectangle from construction to destruction, so drawing
// inside it belongs within its scope. colour_swatch only paints into a rectangle the caller has
// already placed.
float list_row_label_width(float row_width, float secondary_width, bool has_secondary) {
    // The secondary text ends 10 from the right edge; the label starts 10 from the left
    // and keeps 12 of gap before a secondary text.
    const float secondary_left = row_width - 10.f - secondary_width;
    // A row 200 wide with a secondary text of 40 puts that text at 150 and leaves 150 - 10 - 12 =
    // 128 for the label; with none, the label gets 190 - 10 = 180. The floor of 8 keeps the width
    // positive when the secondary text takes up the whole row.
    return std::max(secondary_left - 10.f - (has_secondary ? 12.f : 0.f), 8.f);
}

Response list_row(const Palette& p, bool selected, std::string_view label, std::string_view secondary) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return {};
    // Both texts make up the identity, so rows that share a label but differ in the secondary text
    // stay separate. Two rows equal in both need different ID scopes, and a row whose secondary
    // text changes counts as a new item.
    const std::string key = std::string(label) + "##row#" + std::string(secondary);
    const ImGuiID id = window->GetID(key.c_str());
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + std::max(ImGui::GetContentRegionAvail().x, 1.f), pos.y + 26.f));
    bool visible = false;
    const Response r = detail::interact(id, bb, visible);
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    ImFont* sans = theme::font(Family::Proportional, 12.5f);
    const float sec_w = secondary.empty() ? 0.f : detail::text_size(mono, 11.f, secondary).x;
    const float label_w = list_row_label_width(bb.GetWidth(), sec_w, !secondary.empty());
    bool cut = false;
    // The cut text is only for painting; the registry and the tooltip below use the full label.
    const std::string shown = detail::elide(sans, 12.5f, label, label_w, &cut);
    if (visible) {
        ImDrawList* dl = window->DrawList;
        if (selected) {
            dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::SelectedRow));
            dl->AddLine(ImVec2(bb.Min.x + 1.f, bb.Min.y), ImVec2(bb.Min.x + 1.f, bb.Max.y), p.u32(theme::Accent), 2.f);
        } else if (r.hovered) {
            dl->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Faint));
        }
        // The half-unit offset keeps the one-wide rule inside the row's last unit of height. It
        // comes after the backgrounds, which would otherwise cover it.
        dl->AddLine(ImVec2(bb.Min.x, bb.Max.y - 0.5f), ImVec2(bb.Max.x, bb.Max.y - 0.5f), p.u32(theme::Rule), 1.f);
        const float cy = (bb.Min.y + bb.Max.y) / 2.f;
        if (!secondary.empty()) {
            detail::draw_text(dl, mono, 11.f, ImVec2(bb.Max.x - 10.f - sec_w, cy - 5.5f),
                              selected ? p.u32(theme::Text) : p.u32(theme::SecondaryText), secondary);
        }
        detail::draw_text(dl, sans, 12.5f, ImVec2(bb.Min.x + 10.f, cy - 6.25f),
                          selected ? p.u32(theme::StrongText) : p.u32(theme::Text), shown);
        if (r.focused) ImGui::RenderNavHighlight(bb, id);
    }
    const std::string name = secondary.empty() ? std::string(label) : fmt::format("{} {}", label, secondary);
    // Recorded outside the visible branch, so rows scrolled out of view are still listed, marked
    // as not visible.
    detail::record(id, Role::ListRow, name, bb, true, false, true, visible, selected);
    if (cut && r.hovered) {
        ImGui::BeginTooltip();
        // Passing both ends is needed because a string_view need not be null-terminated; this call
        // also leaves any percent sign in the label unformatted.
        ImGui::TextUnformatted(label.data(), label.data() + label.size());
        ImGui::EndTooltip();
    }
    return r;
}

bool string_choice_list(const std::vector<std::pair<std::string, std::string>>& choices, std::string& current) {
    bool changed = false;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& [value, caption] = choices[i];
        // The index sets the ID scope, so two choices with the same caption remain separate
        // buttons. The PopID at the end of the loop body must be reached on every pass.
        ImGui::PushID(static_cast<int>(i));
        // Pairs sharing a value are all shown selected; the clicked one decides.
        if (selectable_button(value == current, caption).clicked && value != current) {
            current = value;
            changed = true;
        }
        ImGui::PopID();
    }
    return changed;
}

bool tab_strip(const Palette& p, std::span<const std::string> labels, std::size_t& current) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return false;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bar(pos, ImVec2(pos.x + std::max(ImGui::GetContentRegionAvail().x, 1.f), pos.y + 28.f));
    // The whole bar takes its layout space here, once. The loop below adds tabs with ItemAdd
    // alone, so an empty list of labels still leaves a bar 28 high.
    ImGui::ItemSize(bar);
    // The name is fixed, so two strips in one window need different ID scopes around them, or they
    // and their tabs would share identifiers.
    const ImGuiID strip_id = window->GetID("tab-strip");
    const bool bar_visible = ImGui::ItemAdd(bar, strip_id);
    ImDrawList* dl = window->DrawList;
    if (bar_visible) {
        dl->AddRectFilled(bar.Min, bar.Max, p.u32(theme::TabStrip));
        dl->AddLine(ImVec2(bar.Min.x, bar.Max.y - 0.5f), ImVec2(bar.Max.x, bar.Max.y - 0.5f), p.u32(theme::Border), 1.f);
    }
    detail::record(strip_id, Role::TabStrip, {}, bar, false, false, false, bar_visible);
    ImFont* font = theme::font(Family::Proportional, 12.5f);
    // Tabs are items of their own over the bar, added without moving the layout cursor.
    bool changed = false;
    float x = bar.Min.x;
    // Puts the tab identifiers under the strip's own. The matching pop follows the loop, so the
    // loop must not gain an early return.
    window->IDStack.push_back(strip_id);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ImVec2 ts = detail::text_size(font, 12.5f, labels[i]);
        // A label 40 wide makes a tab 64 wide, with 12 on either side. Tabs sit edge to edge and
        // are neither wrapped nor shrunk when they run past the bar.
        const ImRect tab(ImVec2(x, bar.Min.y), ImVec2(x + ts.x + 24.f, bar.Max.y));
        x = tab.Max.x;
        const std::string key = fmt::format("tab#{}", i);
        const ImGuiID id = window->GetID(key.c_str());
        const bool visible = ImGui::ItemAdd(tab, id);
        bool hovered = false;
        bool held = false;
        const bool clicked = ImGui::ButtonBehavior(tab, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
        // Read before the click is applied, so a clicked tab is still painted and recorded as
        // unselected in this frame and gets its highlight in the next.
        const bool is_current = i == current;
        if (visible) {
            ImU32 text_colour = p.u32(theme::SecondaryText);
            if (is_current) {
                dl->AddRectFilled(tab.Min, tab.Max, p.u32(theme::Panel));
                dl->AddLine(ImVec2(tab.Min.x, tab.Max.y - 1.f), ImVec2(tab.Max.x, tab.Max.y - 1.f), p.u32(theme::Accent), 2.f);
                text_colour = p.u32(theme::StrongText);
            } else if (hovered) {
                dl->AddRectFilled(tab.Min, tab.Max, p.u32(theme::Faint));
                text_colour = p.u32(theme::Text);
            }
            const ImVec2 c = tab.GetCenter();
            detail::draw_text(dl, font, 12.5f, ImVec2(c.x - ts.x / 2.f, c.y - ts.y / 2.f), text_colour, labels[i]);
            if (GImGui->NavId == id && !GImGui->NavDisableHighlight) ImGui::RenderNavHighlight(tab, id);
        }
        detail::record(id, Role::Tab, labels[i], tab, true, false, true, visible, is_current);
        if (clicked && !is_current) {
            current = i;
            changed = true;
        }
    }
    window->IDStack.pop_back();
    return changed;
}

void divider(const Palette& p) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + 1.f, pos.y + 18.f));
    ImGui::ItemSize(bb);
    // Identifier 0 marks an item that takes no interaction; it is only clipped and laid out.
    if (ImGui::ItemAdd(bb, 0)) window->DrawList->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Border));
}

// There is no early return for a skipped window: `painter` is set and the clip rectangle pushed in
// every case, which is what lets the destructor pop without a test.
FramedCanvas::FramedCanvas(const Palette& p, ImVec2 size) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    min = bb.Min;
    max = bb.Max;
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, 0);
    painter = window->DrawList;
    if (visible) {
        painter->AddRectFilled(bb.Min, bb.Max, p.u32(theme::Field), theme::corner_radius);
        painter->AddRect(ImVec2(bb.Min.x + 0.5f, bb.Min.y + 0.5f), ImVec2(bb.Max.x - 0.5f, bb.Max.y - 0.5f),
                         p.u32(theme::Border), theme::corner_radius, 0, 1.f);
    }
    detail::record(0, Role::Canvas, {}, bb, false, false, false, visible);
    // The last argument intersects this rectangle with the one in force, so a canvas partly
    // scrolled away cannot paint outside its panel. Clip rectangles form a stack: one pushed while
    // the canvas lives must be popped before it is destroyed.
    painter->PushClipRect(bb.Min, bb.Max, true);
}

FramedCanvas::~FramedCanvas() { painter->PopClipRect(); }

// An absent colour is drawn differently from any real one: a field split along its diagonal, with
// an outline. It reserves no layout space and records nothing, so the caller does both where
// needed.
void colour_swatch(ImDrawList* painter, ImVec2 min, ImVec2 max, std::optional<Rgba> colour, const Palette& p) {
    if (colour) {
        painter->AddRectFilled(min, max, colour->u32(), 2.f);
        return;
    }
    painter->AddRectFilled(min, max, p.u32(theme::Field), 2.f);
    // The corners are top left, top right and bottom left, so the upper left half is filled and
    // the field shows through in the other.
    painter->AddTriangleFilled(min, ImVec2(max.x, min.y), ImVec2(min.x, max.y), p.u32(theme::StrongText));
    painter->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), p.u32(theme::Outline), 2.f, 0,
                     1.f);
}

}  // namespace quillery::ui::common
