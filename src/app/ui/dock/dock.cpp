// The right dock's frame: the tab strips, the scroll areas and the resize handle.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"
#include "app/ui/dock/dock.h"

namespace quillery::ui::dock {

namespace {

// Draws one half of the dock: the tab strip, then a scrolling child filled by that half's body
// callback. The index is stored before the body runs, so the body draws the same tab that the
// state records.
void region(const Context& context, State& state, bool lower) {
    if (lower) ImGui::Dummy(ImVec2(0.f, 1.f));
    const std::size_t slot = context.slot;
    std::array<std::uint64_t, slots>& tabs = lower ? state.bottom_tab : state.top_tab;
    std::size_t current = static_cast<std::size_t>(tabs[slot]);
    ImGui::PushID(lower ? "lower" : "upper");
    common::tab_strip(*context.palette, lower ? *context.lower : *context.upper, current);
    ImGui::PopID();
    tabs[slot] = current;
    // The slot is part of the id, so each slot gets its own child window and keeps its own scroll
    // position.
    const std::string id = fmt::format("{}#{}", lower ? "dock-bottom" : "dock-top", slot);
    if (ImGui::BeginChild(id.c_str(), ImVec2(0.f, 0.f), false)) {
        const auto& body = lower ? context.lower_body : context.upper_body;
        if (body) {
            // Restores a gap between items for the body, since draw() sets the spacing to zero
            // around both regions.
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.f, 4.f));
            body(current);
            ImGui::PopStyleVar();
        }
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
}

}  // namespace

// Index 7 with 3 tabs gives 2. The zero test comes first because count - 1 would wrap around on an
// empty list.
std::uint64_t clamp_tab(std::uint64_t index, std::size_t count) {
    if (count == 0) return 0;
    return std::min<std::uint64_t>(index, count - 1);
}

// For h = 800 the lower region defaults to 352 (800 - 448), or 240 with a tall upper, within 90 to
// 680. At h = 210 or less both limits are 90, which leaves nothing to resize.
Heights heights(bool tall_upper, float h) {
    const float upper = tall_upper ? std::max(0.7f * h, 200.f) : std::max(0.56f * h, 220.f);
    Heights out;
    out.lower_min = 90.f;
    out.lower_max = std::max(h - 120.f, 90.f);
    out.lower_default = std::clamp(h - upper, out.lower_min, out.lower_max);
    return out;
}

void draw(const Context& context, State& state) {
    const theme::Palette& p = *context.palette;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 origin = window->DC.CursorPos;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    window->DrawList->AddLine(ImVec2(window->Pos.x + 0.5f, window->Pos.y), ImVec2(window->Pos.x + 0.5f, window->Pos.y + window->Size.y),
                              p.u32(theme::Border), 1.f);
    const std::size_t slot = context.slot;
    state.top_tab[slot] = clamp_tab(state.top_tab[slot], context.upper->size());
    state.bottom_tab[slot] = clamp_tab(state.bottom_tab[slot], context.lower->size());

    // Without spacing the two children stack exactly, so the lower one starts at split_y.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
    const float h = avail.y;
    const Heights range = heights(context.tall_upper, h);
    // The stored height is clamped for this frame only, so a short window doesn't overwrite the
    // height chosen by dragging.
    float lower = state.lower_height[slot].value_or(range.lower_default);
    lower = std::clamp(lower, range.lower_min, range.lower_max);
    // ImGui reads a child height of zero or less as relative to the remaining space, hence the
    // minimum of 1.
    const float upper = std::max(h - lower, 1.f);

    if (ImGui::BeginChild(fmt::format("dock-upper#{}", slot).c_str(), ImVec2(avail.x, upper), false))
        region(context, state, false);
    ImGui::EndChild();

    // The separator above the lower region is its resize handle.
    const float split_y = origin.y + upper;
    window->DrawList->AddLine(ImVec2(origin.x, split_y + 0.5f), ImVec2(origin.x + avail.x, split_y + 0.5f),
                              p.u32(theme::Border), 1.f);
    if (range.lower_max > range.lower_min) {
        const ImRect handle(ImVec2(origin.x, split_y - 3.f), ImVec2(origin.x + avail.x, split_y + 3.f));
        const ImGuiID handle_id = window->GetID(fmt::format("dock-bas#{}", slot).c_str());
        bool hovered = false;
        bool held = false;
        // No ItemAdd is made for the handle, so its id must be kept alive by hand for a drag to
        // last across frames.
        ImGui::KeepAliveID(handle_id);
        // The handle reaches 3 pixels into both children; FlattenChildren lets it react there too.
        ImGui::ButtonBehavior(handle, handle_id, &hovered, &held, ImGuiButtonFlags_FlattenChildren);
        if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
        if (held) {
            // Moving down is positive, so dragging up by 10 turns 352 into 362, used from the next
            // frame.
            const float dragged = lower - ImGui::GetIO().MouseDelta.y;
            state.lower_height[slot] = std::clamp(dragged, range.lower_min, range.lower_max);
        }
    }

    ImGui::PushStyleColor(ImGuiCol_ChildBg, p[theme::Panel].vec4());
    if (ImGui::BeginChild(fmt::format("dock-bas#{}", slot).c_str(), ImVec2(avail.x, lower), false))
        region(context, state, true);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

}  // namespace quillery::ui::dock
