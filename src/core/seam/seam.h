// Seams as a whole layer's list: which of them are solved again, one by one, after an edit.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/model.h"

namespace quillery::seam {

// The ids of the seams in list order; with `only_live`, only those recalculated after
// every edit.
std::vector<std::uint32_t> seam_ids(const std::vector<Seam>& seams, bool only_live);

}  // namespace quillery::seam
