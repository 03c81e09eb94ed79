// The sizes the common widgets take, for rows that place an item before drawing it.
#pragma once

#include <string_view>

#include <imgui.h>

namespace quillery::ui::common {

// The size `chip` (and `accent_chip`) gives a chip of that text.
ImVec2 chip_size(std::string_view text);

}  // namespace quillery::ui::common
