// Redrawing glyphs on their alignment zones. For now the record of one measured zone, which
// scripts read back as a table.
#pragma once

#include <cstdint>

namespace quillery::redraw {

// The heights where a zone's flat and round glyphs end, with how many of each were measured.
struct ZoneMeasure {
    double flat = 0.0;
    double round = 0.0;
    std::uint32_t n_flat = 0;
    std::uint32_t n_round = 0;
};

}  // namespace quillery::redraw
