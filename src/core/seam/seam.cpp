// The list of a layer's seam ids.
#include "core/seam/seam.h"

namespace quillery::seam {

std::vector<std::uint32_t> seam_ids(const std::vector<Seam>& seams, bool only_live) {
    std::vector<std::uint32_t> ids;
    for (const Seam& s : seams)
        if (!only_live || s.params.live) ids.push_back(s.id);
    return ids;
}

}  // namespace quillery::seam
