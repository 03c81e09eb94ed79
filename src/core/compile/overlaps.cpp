// Static fonts as they are published: the overlapping contours of each glyph united, and the
// interpolated anchors rounded once, half up. Component offsets stay as interpolated: a
// component the build keeps is placed at its offset rounded once, one it draws into its glyph
// (beside contours, or a base left out) at the offset itself, its points rounded with the glyph's.
#include <algorithm>
#include <cmath>

#include "core/align/align.h"
#include "core/compile/compile.h"
#include "core/edit/edit.h"
#include "core/geom/round.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"

namespace quillery::compile {

namespace {

// The contours a build fills: closed, with at least two on-curve nodes.
bool filled(const model::Contour& c) {
    return c.closed && std::count_if(c.nodes.begin(), c.nodes.end(), [](const model::Node& n) { return model::is_on_curve(n.kind); }) >= 2;
}

std::size_t subpath_count(const geom::BezPath& path) {
    return static_cast<std::size_t>(std::ranges::count_if(path.elements, [](const geom::PathEl& e) { return e.kind == geom::PathEl::Kind::MoveTo; }));
}

constexpr int MAX_DEPTH = 16;

// The filled outline of the layer with its components drawn in, at most sixteen levels deep: a
// component mirrored by its transform is traced backwards, so that it winds as its base does;
// an inked base is drawn in its inked form, the bases whose ink could not be merged added to
// `unmerged`.
geom::BezPath drawn_outline(const model::Font& font, const model::Layer& layer, const std::string& master_id, int depth,
                            std::vector<std::string>& unmerged) {
    geom::BezPath out;
    for (const auto& c : layer.contours)
        if (filled(c)) c.append_to(out);
    if (depth >= MAX_DEPTH) return out;
    for (const auto& component : layer.components) {
        const model::Glyph* base = font.glyph(component.base);
        if (!base) continue;
        auto it = base->layers.find(master_id);
        if (it == base->layers.end()) continue;
        const model::Layer& drawn = it->second;
        geom::BezPath part = geom::transform(
            drawn.ink ? glyph_outline(font, drawn, master_id, depth + 1, &unmerged)
                      : drawn_outline(font, drawn, master_id, depth + 1, unmerged),
            component.xform);
        const auto& t = component.xform;
        out.append(t.a * t.d - t.b * t.c < 0 ? geom::reverse(part) : part);
    }
    return out;
}

// Whether the union is the drawing itself: as many contours, covering the same area in the same
// directions (the union's outer contours turn counter-clockwise, its holes clockwise). Contours
// that neither overlap nor wind against one another, drawn in those directions, give that and
// stay as drawn; a contour drawn the other way round is turned, as the merge turns it.
bool same_region(const geom::BezPath& drawn, const std::vector<geom::BezPath>& united) {
    if (united.size() != subpath_count(drawn)) return false;
    double area = 0.0;
    for (const auto& p : united) area += geom::signed_area(p);
    const double before = geom::signed_area(drawn);
    return std::abs(area - before) <= std::max(0.5, std::abs(before) * 1e-6);
}

// The union's contours as the sweep draws them, not rounded: the build converts them to
// quadratics and rounds once, as it does every other outline (rounding the nodes first takes
// area out of thin strokes). Slivers without area go.
std::vector<model::Contour> exact_contours(const std::vector<geom::BezPath>& united) {
    std::vector<model::Contour> out;
    for (const auto& path : united)
        for (auto& c : model::Contour::from_path_elements(path.elements))
            if (filled(c) && std::abs(c.area()) > 0.5) out.push_back(std::move(c));
    return out;
}

}  // namespace

std::vector<std::string> merge_overlaps(model::Font& font, bool composites) {
    std::vector<std::string> failed;
    if (font.masters.empty()) return failed;
    const std::string master_id = font.masters.front().id;
    // The layers merged: with contours (a component of a glyph left out of the font is drawn
    // into the glyph by the build, which then holds contours), or composites when asked.
    const auto merged_layer = [&](model::Glyph& glyph) -> model::Layer* {
        if (!glyph.export_) return nullptr;
        auto it = glyph.layers.find(master_id);
        // An inked layer is inked and merged by the export itself.
        if (it == glyph.layers.end() || it->second.ink) return nullptr;
        const model::Layer& layer = it->second;
        const bool contours = std::ranges::any_of(layer.contours, filled) ||
                              std::ranges::any_of(layer.components, [&](const model::Component& c) {
                                  const model::Glyph* base = font.glyph(c.base);
                                  return base && !base->export_;
                              });
        return contours || (composites && !layer.components.empty()) ? &it->second : nullptr;
    };
    // A glyph whose components are drawn into it keeps the anchors it takes from them, as the
    // build would have given it: its marks attach to it as to the composite it was. They are
    // worked out from the font as drawn, only when some merged layer has components.
    std::vector<std::vector<model::Anchor>> propagated;
    if (font.info.tables->propagate_anchors.value_or(false) && std::ranges::any_of(font.glyphs, [&](model::Glyph& g) {
            const model::Layer* layer = merged_layer(g);
            return layer && !layer->components.empty();
        }))
        propagated = align::propagated_anchors(font, master_id);
    std::vector<std::string> inked_bases;  // drawn into a glyph, their ink not merged
    for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi) {
        model::Glyph& glyph = font.glyphs[gi];
        model::Layer* found = merged_layer(glyph);
        if (!found) continue;
        model::Layer& layer = *found;
        const geom::BezPath drawn = drawn_outline(font, layer, master_id, 0, inked_bases);
        if (drawn.empty()) continue;
        auto united = edit::safe_binary_op(drawn, geom::BezPath{}, geom::FillRule::NonZero, geom::BoolOp::Union);
        if (!united) {
            failed.push_back(glyph.name);
            continue;
        }
        if (same_region(drawn, *united)) continue;
        std::vector<model::Contour> merged = exact_contours(*united);
        // Open contours are never filled: they stay beside the merged ones, as drawn.
        for (const auto& c : layer.contours)
            if (!filled(c)) merged.push_back(c);
        layer.contours = std::move(merged);
        if (!layer.components.empty() && gi < propagated.size()) layer.anchors = propagated[gi];
        layer.components.clear();
        edit::correct_directions(layer);
    }
    for (std::string& name : inked_bases)
        if (std::ranges::find(failed, name) == failed.end()) failed.push_back(std::move(name));
    return failed;
}

void round_placements(model::Font& font) {
    auto half_up = [](double v) { return std::isfinite(v) ? static_cast<double>(geom::font_round(v)) : v; };
    for (model::Glyph& glyph : font.glyphs)
        for (auto& [key, layer] : glyph.layers) {
            for (auto& a : layer.anchors) a.x = half_up(a.x), a.y = half_up(a.y);
        }
}

}  // namespace quillery::compile
