// Small utilities of the side panel that other panels use too.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

namespace quillery::ui::side {

// The text unchanged when it fits `max_width` in `font` at `size` points; otherwise its
// longest beginning of at least five characters followed by "…" that fits, trying one
// character fewer at a time; five characters and "…" when none fits.
std::string fit_to_width(ImFont* font, float size, std::string_view text, float max_width);

}  // namespace quillery::ui::side
