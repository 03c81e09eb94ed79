// A finished Brush tool stroke becomes part of a layer: as filled silhouette contours, merged
// with the closed contours they overlap when asked, or as an editable skeleton.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "core/brush/internal.h"
#include "core/model/layer.h"
#include "core/model/seam_targets.h"

namespace quillery::brush {

std::size_t add_stroke(model::Layer& layer, const Brush& brush, const std::vector<StrokeSample>& samples, bool merge) {
    BezPath hulls;
    stroke_hulls(brush, samples, hulls);
    std::vector<model::Contour> fresh = silhouette(hulls, true, {}, stroke_step(brush), thin_width(brush));
    const std::size_t count = fresh.size();
    if (count == 0) return 0;
    auto append = [&] {
        for (auto& c : fresh) layer.contours.push_back(std::move(c));
        return count;
    };
    if (!merge) return append();
    geom::Rect box;
    for (const auto& c : fresh) box = box.union_with(geom::bbox(c.path()));
    std::vector<std::size_t> overlapping;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        const auto& c = layer.contours[i];
        if (!c.closed) continue;
        const geom::Rect cb = geom::bbox(c.path());
        if (cb.is_empty() || !(box.x1 >= cb.x0 && cb.x1 >= box.x0 && box.y1 >= cb.y0 && cb.y1 >= box.y0)) continue;
        const auto meet = edit::boolean_contours({c}, fresh, geom::BoolOp::Intersection);
        if (meet && !meet->empty()) overlapping.push_back(i);
    }
    if (overlapping.empty()) return append();
    model::Layer scratch;
    for (std::size_t i : overlapping) scratch.contours.push_back(layer.contours[i]);
    for (const auto& c : fresh) scratch.contours.push_back(c);
    if (!edit::remove_overlap(scratch)) return append();
    const std::size_t former = layer.contours.size();
    std::vector<char> removed(former, 0);
    for (std::size_t i : overlapping) removed[i] = 1;
    // Where each replaced contour went: the merged contour that covers its first point (the
    // first merged contour when none does).
    std::vector<std::optional<std::size_t>> replaced_by(former);
    for (std::size_t i : overlapping) {
        const auto& old = layer.contours[i];
        std::size_t best = 0;
        for (std::size_t k = 0; k < scratch.contours.size() && !old.nodes.empty(); ++k)
            if (geom::winding(scratch.contours[k].path(), old.nodes.front().pos()) != 0) {
                best = k;
                break;
            }
        replaced_by[i] = best;
    }
    for (std::size_t k = overlapping.size(); k-- > 0;)
        layer.contours.erase(layer.contours.begin() + static_cast<std::ptrdiff_t>(overlapping[k]));
    const std::size_t at = std::min(overlapping.front(), layer.contours.size());
    const std::size_t inserted = scratch.contours.size();
    layer.contours.insert(layer.contours.begin() + static_cast<std::ptrdiff_t>(at),
                          std::make_move_iterator(scratch.contours.begin()),
                          std::make_move_iterator(scratch.contours.end()));
    // Seams aim at contours by position: one renumbering for the removal and the insertion,
    // a replaced target following the merged contour that replaced it.
    std::vector<std::optional<std::size_t>> moved(former);
    std::size_t gone = 0;
    for (std::size_t i = 0; i < former; ++i) {
        if (removed[i]) {
            ++gone;
            moved[i] = at + *replaced_by[i];
            continue;
        }
        const std::size_t kept = i - gone;
        moved[i] = kept >= at ? kept + inserted : kept;
    }
    seam::renumber_targets(layer, moved);
    return count;
}

std::optional<model::Contour> skeleton(const Brush& brush, const std::vector<StrokeSample>& samples) {
    if (samples.empty()) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const double step = stroke_step(brush);
    const double accuracy = std::max(step / 2.0, 1.0);
    auto fitted = fit_centerline(brush, samples, step, accuracy);
    profile_trace(fmt::format("squelette ({} échantillons → {} nœuds)", samples.size(), fitted ? fitted->nodes.size() : 0),
                  started);
    return fitted;
}

}  // namespace quillery::brush
