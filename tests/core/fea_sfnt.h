// A minimal font around compiled feature tables, for checking them with peer tools:
// head, maxp, post (glyph names), name and the compiled tables. Test support only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/fea/fea.h"

namespace quillery::test {

// Every table of `tables` goes into the font as it is, plus head/maxp/post built here.
std::string minimal_sfnt(const std::vector<std::string>& glyph_order, std::map<std::string, std::vector<uint8_t>> tables,
                         const fea::Compiled* compiled, const std::map<uint32_t, uint16_t>* cmap = nullptr);

// The glyph order of the peer compiler's test font.
std::vector<std::string> fealib_case_glyph_order();

}  // namespace quillery::test
