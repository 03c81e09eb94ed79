// The pieces of a progress line: the steady-width progress text, the bar and the spinner.
#include <algorithm>
#include <cmath>

#include "app/lang/lang.h"
#include "app/ui/common/internal.h"

namespace quillery::ui::common {

namespace {

// Lays out the parts of a progress line so that they stay put while the work advances. The text,
// the bar and the spinner each take at least the height of an interactive widget and centre
// themselves in it, which lines them up when placed side by side. They reserve their space before
// testing for clipping, so a hidden part still moves the layout cursor. Only the text is recorded
// in the registry.
constexpr float progress_text_size = 11.f;

}  // namespace

float progress_label_width(bool english) {
    // The widest text of its kind: every digit place taken, the longest time left.
    const std::string_view widest = lang::tr(english, "100\u00a0% · 9999 / 9999 · reste 99\u00a0min 59\u00a0s",
                                             "100% · 9999 / 9999 · left 99\u00a0min 59\u00a0s");
    // Measured with the same font and size as progress_label draws with; if the two differed, the
    // reserved width would no longer fit the text.
    return detail::text_size(theme::font(theme::Family::Proportional, progress_text_size), progress_text_size, widest).x;
}

void progress_label(bool english, const Palette& p, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    ImFont* font = theme::font(theme::Family::Proportional, progress_text_size);
    const ImVec2 size = detail::text_size(font, progress_text_size, text);
    // Going from 9% to 10% leaves the item's width alone, so whatever follows on the line does not
    // shift. A text wider than the sample still gets its full width.
    const float width = std::max(size.x, progress_label_width(english));
    const ImVec2 at = window->DC.CursorPos;
    const float height = std::max(size.y, theme::interact_height);
    const ImRect bb(at, ImVec2(at.x + width, at.y + height));
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, 0);
    if (visible) {
        detail::draw_text(window->DrawList, font, progress_text_size, ImVec2(at.x, at.y + (height - size.y) / 2.f),
                          p.u32(theme::SecondaryText), text);
    }
    detail::record(0, Role::Label, text, bb, false, false, false, visible);
}

void progress_bar(const Palette& p, float fraction, ImVec2 size, Rgba fill) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 along
    // with negative values.
    if (!(fraction > 0.f)) fraction = 0.f;
    if (fraction > 1.f) fraction = 1.f;
    // Centred on the line of interactive widgets beside it.
    const float line = std::max(size.y, theme::interact_height);
    const ImVec2 at = window->DC.CursorPos;
    const ImRect item(at, ImVec2(at.x + size.x, at.y + line));
    ImGui::ItemSize(item);
    if (!ImGui::ItemAdd(item, 0)) return;
    const ImVec2 min(at.x, at.y + (line - size.y) / 2.f);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const float radius = size.y / 2.f;
    window->DrawList->AddRectFilled(min, max, p.u32(theme::Faint), radius);
    // Nothing is filled at 0. Otherwise the fill grows from the left edge: 0.25 of a bar 200 wide
    // covers 50.
    if (fraction > 0.f) {
        window->DrawList->AddRectFilled(min, ImVec2(min.x + size.x * fraction, max.y), fill.u32(), radius);
    }
}

void spinner(float size, Rgba colour) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const float line = std::max(size, theme::interact_height);
    const ImVec2 at = window->DC.CursorPos;
    const ImRect item(at, ImVec2(at.x + size, at.y + line));
    ImGui::ItemSize(item);
    if (!ImGui::ItemAdd(item, 0)) return;
    const ImVec2 centre(at.x + size / 2.f, at.y + line / 2.f);
    // The stroke is 2 wide and reaches 1 beyond its path, so the radius gives up 1 to stay inside
    // `size`.
    const float radius = size / 2.f - 1.f;
    // The arc turns 4 radians a second, about 1.57 seconds a turn. The remainder is taken in
    // double precision before narrowing, so the motion stays smooth after a long run.
    const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 4.0, 2.0 * IM_PI));
    ImDrawList* dl = window->DrawList;
    dl->PathArcTo(centre, radius, start, start + 1.5f * IM_PI, 24);
    dl->PathStroke(colour.u32(), 0, 2.f);
}

}  // namespace quillery::ui::common
