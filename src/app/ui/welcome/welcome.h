// The welcome screen: three cards (new empty font, handwritten font, open), the recent
// files that still exist, four chips and the drop hint. It draws from what it is handed and
// returns the action chosen; the application carries it out (app/app/overview.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/theme/theme.h"

namespace quillery::ui::draw {
struct LogoLetter;
}

namespace quillery::ui::welcome {

// The column and cards of a central rectangle.
struct Layout {
    float column_width = 0.f;  // W
    float x0 = 0.f;
    float y0 = 0.f;
    float card_width = 0.f;  // c
};
Layout layout(float left, float top, float right, float bottom);

// How many recent rows fit above the chips and the hint (at most six, none below 34 points).
std::size_t recent_rows(float y, float bottom, float hint_height, float chip_block);

// The rows of the recent list: the first `n` paths of `recent` whose file exists.
std::vector<std::string> existing_recent(const std::vector<std::string>& recent, std::size_t n);

// The name a recent row shows (the file name without extension) and its folder.
std::string recent_name(std::string_view path);
std::string recent_folder(std::string_view path);

struct Context {
    const theme::Palette* palette = nullptr;
    bool english = false;
    // The wordmark's letters, filled once for the run (none: no wordmark).
    const std::vector<draw::LogoLetter>* wordmark = nullptr;
    const std::vector<std::string>* recent = nullptr;
};

struct Actions {
    std::optional<int> card;  // 0 new empty font, 1 handwritten, 2 open
    std::optional<std::string> recent;
    std::optional<int> chip;  // 0 demo, 1 specimen, 2 writing grid, 3 lab
};

// Draws the screen into the rectangle of the current window.
Actions show(const Context& context);

}  // namespace quillery::ui::welcome
