// Stem widths: the crossing width of an outline at a height, the stem of a master measured on
// the first of a few straight-stemmed letters, and the reference weight matching a stem.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"

namespace quillery::propose {

namespace {

// Crossings nearer than this belong to contours that touch.
constexpr double MERGE_DISTANCE = 0.5;

struct StemGlyph {
    std::string_view name;
    bool lowercase;  // heights and limits in x-heights, else in cap heights
    double height;
    double limit;
};

const StemGlyph STEM_GLYPHS[] = {
    {"l", true, 0.5, 0.4}, {"i", true, 0.4, 0.4},  {"I", false, 0.5, 0.4}, {"H", false, 0.25, 0.4},
    {"n", true, 0.3, 0.4}, {"h", true, 0.3, 0.4}, {"L", false, 0.5, 0.4},
};

}  // namespace

std::vector<double> crossings(const geom::BezPath& path, double y) {
    std::vector<double> xs;
    const geom::Rect box = geom::bbox(path);
    if (box.is_empty()) return xs;
    const geom::Line line{{box.x0 - 1.0, y}, {box.x1 + 1.0, y}};
    for (const auto& seg : geom::segments(path)) {
        for (const auto& hit : geom::intersect_line(seg, line)) {
            xs.push_back(line.p0.x + hit.line_t * (line.p1.x - line.p0.x));
        }
    }
    return xs;
}

std::optional<double> stem_at(const geom::BezPath& path, double y) {
    if (path.empty()) return std::nullopt;
    std::vector<double> xs = crossings(path, y);
    std::sort(xs.begin(), xs.end());
    std::vector<double> kept;
    for (double x : xs) {
        if (kept.empty() || std::abs(x - kept.back()) >= MERGE_DISTANCE) kept.push_back(x);
    }
    if (kept.size() < 2) return std::nullopt;
    return kept[1] - kept[0];
}

std::optional<double> stem_width(const model::Font& font, std::string_view master_id) {
    const model::Master* master = font.master(master_id);
    if (!master) return std::nullopt;
    const double xh = std::max(master->x_height, 1.0);
    const double ch = std::max(master->cap_height, 1.0);
    for (const auto& g : STEM_GLYPHS) {
        if (!font.glyph(g.name)) continue;
        const double unit = g.lowercase ? xh : ch;
        const auto width = stem_at(font.glyph_path(g.name, master_id), g.height * unit);
        if (width && *width > 1.0 && *width < g.limit * unit) return width;
    }
    return std::nullopt;
}

float nearest_weight(const std::vector<WeightStem>& stems, double stem, double k) {
    if (stems.empty()) return 400.0f;
    float best = stems.front().first;
    double best_gap = std::abs(stems.front().second * k - stem);
    for (const auto& [weight, width] : stems) {
        const double gap = std::abs(width * k - stem);
        if (gap < best_gap) {
            best_gap = gap;
            best = weight;
        }
    }
    return best;
}

}  // namespace quillery::propose
