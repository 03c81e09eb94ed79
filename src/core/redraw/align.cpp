// Snapping nodes onto the measured zones, and offsetting outlines without leaving the vertical
// grid: after the offset, each glyph's heights are mapped back onto its baseline and zones.
#include <algorithm>
#include <cmath>

#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/redraw/redraw.h"

namespace quillery::redraw {

namespace {

constexpr double FLAT_RISE = 3.0;
constexpr double FLAT_RUN = 15.0;
constexpr double ROUND_RISE = 1.0;

using model::NodeKind;

struct HeightPair {
    double from;
    double to;
};

double map_height(const std::vector<HeightPair>& map, double y) {
    if (y <= map.front().from) return y + (map.front().to - map.front().from);
    if (y > map.back().from) return y + (map.back().to - map.back().from);
    for (std::size_t i = 1; i < map.size(); ++i) {
        if (map[i].from >= y) {
            const auto& a = map[i - 1];
            const auto& b = map[i];
            const double t = (y - a.from) / (b.from - a.from);
            return a.to + t * (b.to - a.to);
        }
    }
    return y;
}

bool strictly_increasing(const std::vector<HeightPair>& map) {
    for (std::size_t i = 1; i < map.size(); ++i)
        if (!(map[i].from > map[i - 1].from) || !(map[i].to > map[i - 1].to)) return false;
    return true;
}

bool decomposes(std::uint32_t code) {
    const auto d = glyphdata::canonical_decomposition(code);
    return !d.empty() && !(d.size() == 1 && d.front() == code);
}

// The zone heights that the glyph's outward edges must keep, the baseline aside.
std::vector<double> heights_of(const model::Glyph& glyph, double x, double cap, std::optional<double> ascender,
                               double figures) {
    switch (glyphdata::category(glyph)) {
        case glyphdata::Category::Uppercase: return {cap};
        case glyphdata::Category::Figure: return {figures};
        case glyphdata::Category::Lowercase: {
            if (!glyph.unicodes.empty() && glyph.unicodes.front() > 0x7F && decomposes(glyph.unicodes.front()))
                return {x};
            if (ascender) return {x, *ascender};
            return {x};
        }
        default: return {};
    }
}

}  // namespace

std::size_t align_layer(model::Layer& layer, std::span<const Zone> zones, double margin) {
    if (zones.empty()) return 0;
    std::size_t moved = 0;
    for (auto& contour : layer.contours) {
        if (!contour.closed) continue;
        const auto before = contour.nodes;
        const std::size_t n = before.size();
        for (std::size_t i = 0; i < n; ++i) {
            const auto& node = before[i];
            if (!model::is_on_curve(node.kind)) continue;
            const std::size_t pi = (i + n - 1) % n;
            const std::size_t ni = (i + 1) % n;
            const auto& prev = before[pi];
            const auto& next = before[ni];
            const bool flat =
                (next.kind == NodeKind::Line && std::abs(next.y - node.y) < FLAT_RISE &&
                 std::abs(next.x - node.x) > FLAT_RUN) ||
                (node.kind == NodeKind::Line && prev.kind != NodeKind::Off && std::abs(prev.y - node.y) < FLAT_RISE &&
                 std::abs(prev.x - node.x) > FLAT_RUN);
            const bool round = !flat && prev.kind == NodeKind::Off && next.kind == NodeKind::Off &&
                               std::abs(prev.y - node.y) < ROUND_RISE && std::abs(next.y - node.y) < ROUND_RISE;
            if (!flat && !round) continue;
            double target = 0.0;
            double best = INFINITY;
            for (const auto& z : zones) {
                const double v = flat ? z.flat : z.round;
                if (std::abs(v - node.y) < best) {
                    best = std::abs(v - node.y);
                    target = v;
                }
            }
            const double d = target - node.y;
            if (d == 0.0 || !(std::abs(d) <= margin)) continue;
            contour.nodes[i].y += d;
            if (prev.kind == NodeKind::Off) contour.nodes[pi].y += d;
            if (next.kind == NodeKind::Off) contour.nodes[ni].y += d;
            ++moved;
        }
    }
    return moved;
}

std::size_t offset_on_grid(model::Font& font, std::string_view master_id, std::span<const std::size_t> glyphs,
                           edit::OffsetMode mode, double dx, double dy, bool round) {
    const auto zones = measure_zones(font, master_id);
    const auto flat_of = [&](std::string_view name) -> std::optional<double> {
        for (const auto& z : zones)
            if (z.name == name) return z.flat;
        return std::nullopt;
    };
    const model::Master* master = font.master(master_id);
    const double baseline = flat_of("baseline").value_or(0.0);
    const double x = flat_of("x").value_or(master ? master->x_height : 0.0);
    const double cap = flat_of("cap").value_or(master ? master->cap_height : 0.0);
    const std::optional<double> ascender = flat_of("ascender");
    const double figures = flat_of("figures").value_or(cap);
    const double shift = mode == edit::OffsetMode::Outward ? dy : mode == edit::OffsetMode::Inward ? -dy : 0.0;

    std::size_t changed = 0;
    for (const std::size_t index : glyphs) {
        if (index >= font.glyphs.size()) continue;
        auto& glyph = font.glyphs[index];
        const auto heights = heights_of(glyph, x, cap, ascender, figures);
        const auto found = glyph.layers.find(master_id);
        if (found == glyph.layers.end()) continue;
        auto& layer = found->second;
        if (!edit::offset(layer, {}, mode, round, dx, dy)) continue;
        ++changed;
        if (shift == 0.0 || heights.empty()) continue;
        std::vector<HeightPair> map{{baseline - shift, baseline}};
        for (const double h : heights) map.push_back({h + shift, h});
        if (!strictly_increasing(map)) continue;
        for (auto& contour : layer.contours)
            for (auto& node : contour.nodes) node.y = map_height(map, node.y);
        layer.round_coordinates();
    }
    return changed;
}

}  // namespace quillery::redraw
