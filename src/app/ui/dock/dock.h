// The right dock: the current view's two regions of tabs, one above the other, with the
// separator between them as the lower region's resize handle. The dock draws the tab strips
// and the frame; what each tab shows is drawn by the body it is handed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/theme/theme.h"

namespace quillery::ui::dock {

// Every view keeps its own dock tabs in one of these slots.
inline constexpr std::size_t slots = 9;

// The remembered tabs and the lower region's height, per slot. Kept while the window lives.
struct State {
    std::array<std::uint64_t, slots> top_tab{};
    std::array<std::uint64_t, slots> bottom_tab{};
    // The lower region's height once the user has dragged it.
    std::array<std::optional<float>, slots> lower_height{};
};

// A remembered tab index brought within `count` tabs.
std::uint64_t clamp_tab(std::uint64_t index, std::size_t count);

// The lower region's height range and its height until the user drags it, for a dock of
// height `h`: the upper region wants 70 % (at least 200) when `tall_upper`, else 56 % (at
// least 220); the lower region keeps 90 to h − 120.
struct Heights {
    float lower_default = 0.f;
    float lower_min = 0.f;
    float lower_max = 0.f;
};
Heights heights(bool tall_upper, float h);

// What the dock is handed for one frame.
struct Context {
    const theme::Palette* palette = nullptr;
    std::size_t slot = 0;  // the current view's slot
    const std::vector<std::string>* upper = nullptr;  // the tab labels of each region
    const std::vector<std::string>* lower = nullptr;
    bool tall_upper = false;
    // The content of the selected tab of each region, drawn inside its scroll area.
    std::function<void(std::size_t tab)> upper_body;
    std::function<void(std::size_t tab)> lower_body;
};

// Draws the dock into the side panel's window; the tab choices and the dragged height
// stay in `state` (the remembered tabs are first brought within the labels).
void draw(const Context& context, State& state);

}  // namespace quillery::ui::dock
