// The wordmark of the top bar and the welcome screen: eight letter outlines filled once and
// placed at any scale, the second letter in the accent.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/ui/draw/draw.h"

namespace quillery::ui::draw {

// A letter of the wordmark, filled in logo units (y up, the baseline at 0), with its colour
// role: 1 the accent, 0 the strong text.
struct LogoLetter {
    int role = 0;
    FillMesh mesh;
};

// The letters of QUILLERY as path data (absolute M, L, Q and Z) in logo units; together
// they span x 10.1 to 869.
std::span<const std::string_view> wordmark_letters();
// Each letter's data filled at a tolerance of 0.3 units, the second letter's role the accent.
// Data that does not read gives an empty mesh.
std::vector<LogoLetter> logo_meshes(std::span<const std::string_view> letters);
// Paints the letters with the wordmark's leftmost point at `left`, its baseline at
// `baseline`, at `scale` points per logo unit.
void place_wordmark(ImDrawList* painter, std::span<const LogoLetter> letters, float left, float baseline, float scale,
                    ImU32 ink, ImU32 accent);

}  // namespace quillery::ui::draw
