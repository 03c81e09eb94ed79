// Keeping the contour targets of a layer's seams in step with its contour list.
#include <algorithm>
#include <limits>

#include "core/model/layer.h"
#include "core/model/seam_targets.h"

namespace quillery::seam {

void renumber_targets(model::Layer& layer, std::span<const std::optional<std::size_t>> moved) {
    const std::uint64_t before = moved.size();
    const std::uint64_t after = layer.contours.size();
    std::vector<std::uint32_t> dropped;
    std::vector<Seam> kept;
    kept.reserve(layer.seams.size());
    for (Seam& s : layer.seams) {
        if (s.target) {
            const std::uint64_t t = *s.target;
            if (t < before) {
                if (!moved[t]) {
                    dropped.push_back(s.id);
                    continue;
                }
                s.target = *moved[t];
            } else if (after >= before) {
                const std::uint64_t grow = after - before;
                s.target = t > std::numeric_limits<std::uint64_t>::max() - grow
                               ? std::numeric_limits<std::uint64_t>::max()
                               : t + grow;
            } else {
                s.target = t - (before - after);  // t ≥ before, so still ≥ after
            }
        }
        kept.push_back(std::move(s));
    }
    layer.seams = std::move(kept);
    if (dropped.empty()) return;
    for (std::uint32_t id : dropped) {
        const bool still_held =
            std::any_of(layer.seams.begin(), layer.seams.end(), [&](const Seam& s) { return s.id == id; });
        if (still_held) continue;
        for (auto& c : layer.contours)
            for (auto& n : c.nodes)
                if (n.seam == id) n.seam.reset();
    }
}

}  // namespace quillery::seam
