// Shared pieces of the widget helpers (not part of the module's interface).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/common/common.h"

namespace quillery::ui::common::detail {

// Size of a one-line text in a font drawn at `size` points.
ImVec2 text_size(ImFont* font, float size, std::string_view text);
void draw_text(ImDrawList* dl, ImFont* font, float size, ImVec2 pos, ImU32 colour, std::string_view text);
// The longest beginning of `text` followed by "…" that fits `width` (just "…" when
// nothing fits); `text` itself when it fits. `cut` tells which happened.
std::string elide(ImFont* font, float size, std::string_view text, float width, bool* cut = nullptr);

// Allocates `bb` as one item under `id`, reacting to clicks and keyboard activation.
// `visible` is false when the item is clipped (the response is computed all the same).
Response interact(ImGuiID id, const ImRect& bb, bool& visible);

// Records the element in the frame's registry, with the current window's layer.
void record(ImGuiID id, Role role, std::string_view label, const ImRect& bb, bool click, bool drag, bool focus,
            bool visible, std::optional<bool> selected = std::nullopt);

// A label item: `line_height` 0 keeps the font's own; `wrap` > 0 breaks lines at that width.
void label(ImFont* font, float size, ImU32 colour, std::string_view text, Role role, float line_height = 0.f,
           float wrap = 0.f);

ImU32 hover_fill();  // the weak fill of hovered and pressed widgets of the theme in force

}  // namespace quillery::ui::common::detail
