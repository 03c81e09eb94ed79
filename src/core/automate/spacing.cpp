// Automatic spacing measured on 48 scanlines of the drawing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/automate/automate.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"

namespace quillery::automate {

namespace {

// Proposes side bearings from the recesses of a glyph's outline and applies them to layers, or
// marks layers to be spaced by key. spacing_for does the measuring: it picks a band of heights,
// scans the drawn outline there and averages the capped recesses on both sides. Its results go
// into a memo of the running thread, where a stamp over the inputs tells whether an entry still
// holds. auto_space_p calls it on a copy of the font and moves the outlines in the original, so
// one glyph's new bearings do not affect the measuring of the next.
struct MemoKey {
    std::string glyph;
    std::string master;
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
};
struct MemoKeyHash {
    std::size_t operator()(const MemoKey& k) const {
        const std::size_t a = std::hash<std::string>{}(k.glyph);
        // The shifts make the mix depend on order. A plain XOR would give 0 whenever both strings
        // are equal, and the same value for a swapped pair.
        return a ^ (std::hash<std::string>{}(k.master) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
// There is one entry per glyph and master, so a result for other parameters replaces the earlier
// one.
struct MemoEntry {
    std::uint64_t stamp = 0;
    double left = 0, right = 0;
};
struct Memo {
    std::unordered_map<MemoKey, MemoEntry, MemoKeyHash> entries;
    std::uint64_t hits = 0;
};
// One per thread and without a lock: the main thread resolves "=auto" keys after every change
// while task threads space their own copies of the font.
thread_local Memo memo;

// FNV-1a over the bits of what the result depends on.
struct Stamp {
    std::uint64_t h = 1469598103934665603ULL;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
    void number(double v) {
        // Hashing the bits makes 0.0 and -0.0 differ, which costs a new computation and no more.
        const auto bits = std::bit_cast<std::uint64_t>(v);
        bytes(&bits, sizeof bits);
    }
};

// Whatever changes the result must enter here, or the memo would answer with old bearings. The
// advance width is left out because neither bearing depends on it.
std::uint64_t stamp_of(const geom::BezPath& path, double H, const SpacingParams& params) {
    Stamp s;
    for (const auto& el : path.elements) {
        const auto kind = static_cast<unsigned char>(el.kind);
        s.bytes(&kind, 1);
        for (const auto& p : el.p) {
            s.number(p.x);
            s.number(p.y);
        }
    }
    s.number(H);
    s.number(params.space);
    s.number(params.depth);
    return s.h;
}

std::vector<std::size_t> positions_or_letters(const model::Font& font, std::span<const std::size_t> glyphs) {
    if (!glyphs.empty()) return {glyphs.begin(), glyphs.end()};
    return letters_and_figures(font);
}

// Glyphs built of components alone fail this test, although spacing_for itself can measure them.
bool has_contour(const model::Glyph& glyph, std::string_view master_id) {
    const auto it = glyph.layers.find(master_id);
    return it != glyph.layers.end() && !it->second.contours.empty();
}

}  // namespace

geom::BezPath drawn_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id) {
    return font.layer_path(layer, master_id);
}

namespace {

std::optional<std::pair<double, double>> extent_of(const std::vector<geom::PathSeg>& segments, double y) {
    // The probe is finite, so the drawing is expected to lie within a million units of the origin
    // on either side.
    const geom::Line probe{{-1'000'000.0, y}, {1'000'000.0, y}};
    std::optional<std::pair<double, double>> out;
    for (const auto& seg : segments) {
        for (const auto& hit : geom::intersect_line(seg, probe)) {
            const double x = geom::eval(seg, hit.segment_t).x;
            if (!out) out = std::pair{x, x};
            // Inner crossings drop out: hits at 50, 120, 300 and 380 leave the pair 50 and 380.
            out->first = std::min(out->first, x);
            out->second = std::max(out->second, x);
        }
    }
    return out;
}

std::vector<geom::PathSeg> segments_of(std::span<const geom::PathEl> path) {
    geom::BezPath p;
    p.elements.assign(path.begin(), path.end());
    return geom::segments(p);
}

}  // namespace

std::optional<std::pair<double, double>> extent_at_height(std::span<const geom::PathEl> path, double y) {
    return extent_of(segments_of(path), y);
}

std::vector<std::optional<std::pair<double, double>>> extents_at_heights(std::span<const geom::PathEl> path,
                                                                         std::span<const double> heights) {
    const auto segments = segments_of(path);
    std::vector<std::optional<std::pair<double, double>>> out;
    out.reserve(heights.size());
    for (const double y : heights) out.push_back(extent_of(segments, y));
    return out;
}

std::optional<std::pair<double, double>> spacing_for(const model::Font& font, const model::Glyph& glyph,
                                                     std::string_view master_id, const SpacingParams& params) {
    const auto it = glyph.layers.find(master_id);
    if (it == glyph.layers.end()) return std::nullopt;
    const auto& layer = it->second;
    if (layer.contours.empty() && layer.components.empty()) return std::nullopt;
    const auto path = drawn_outline(font, layer, master_id);
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    const auto* master = font.master(master_id);
    if (!master) return std::nullopt;
    const double H =
        glyphdata::category(glyph) == glyphdata::Category::Lowercase ? master->x_height : master->cap_height;
    // The band is the part of the outline between the baseline and H, so descenders and overshoot
    // do not count: with H = 500, a box from -200 to 510 is measured from 0 to 500.
    double top = std::max(1.0, std::isnan(box.y1) ? H : std::min(box.y1, H));
    double bottom = std::min(H - 1.0, std::max(box.y0, 0.0));
    // An outline that barely enters the band is measured over its own full height. With H = 500, a
    // mark from 600 to 700 first gives 499 to 500, then 600 to 700.
    if (top - bottom < 10.0) {
        top = box.y1;
        bottom = box.y0;
    }
    const double h = top - bottom;
    // Negated so that a flat outline and a NaN height are both refused.
    if (!(h > 0.0)) return std::nullopt;

    // The outline is built before the lookup, since the stamp needs it; a hit saves the scanlines.
    const std::uint64_t stamp = stamp_of(path, H, params);
    MemoKey key{glyph.name, std::string(master_id)};
    if (const auto hit = memo.entries.find(key); hit != memo.entries.end() && hit->second.stamp == stamp) {
        ++memo.hits;
        return std::pair{hit->second.left, hit->second.right};
    }

    const double D = params.depth * h / 100.0;
    constexpr int lines = 48;
    double heights[lines];
    for (int i = 0; i < lines; ++i) heights[i] = bottom + (i + 0.5) * h / lines;
    const auto ext = extents_at_heights(path.elements, heights);
    double L = 0, R = 0;
    bool crossed = false;
    for (int i = 0; i < lines; ++i) {
        if (!ext[i]) continue;
        // L and R are the extremes on the scanlines rather than those of the box, so a tail below
        // the band does not make the recesses look deeper.
        L = crossed ? std::min(L, ext[i]->first) : ext[i]->first;
        R = crossed ? std::max(R, ext[i]->second) : ext[i]->second;
        crossed = true;
    }
    if (!crossed) {
        L = box.x0;
        R = box.x1;
    }
    double sum_l = 0, sum_r = 0;
    for (int i = 0; i < lines; ++i) {
        // A line without ink counts as the full depth D, as does a recess that comes out as NaN.
        double dl = D, dr = D;
        if (ext[i]) {
            const double a = ext[i]->first - L, b = R - ext[i]->second;
            if (!std::isnan(a)) dl = std::min(D, a);
            if (!std::isnan(b)) dr = std::min(D, b);
        }
        sum_l += dl;
        sum_r += dr;
    }
    // Half the mean recess is taken off the wanted space, and the last term converts from L to the
    // edge of the box. With space 60, a mean recess of 20, L = 40 and box.x0 = 30, the bearing is
    // 60 - 10 - 10 = 40.
    const double left = std::round(params.space - (sum_l / lines) / 2 - (L - box.x0));
    const double right = std::round(params.space - (sum_r / lines) / 2 - (box.x1 - R));
    if (memo.entries.size() > MEMO_LIMIT) memo.entries.clear();
    memo.entries.insert_or_assign(std::move(key), MemoEntry{stamp, left, right});
    return std::pair{left, right};
}

MemoStats memo_stats() { return {memo.entries.size(), memo.hits}; }

std::vector<std::size_t> letters_and_figures(const model::Font& font) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto c = glyphdata::category(font.glyphs[i]);
        if (c == glyphdata::Category::Uppercase || c == glyphdata::Category::Lowercase ||
            c == glyphdata::Category::Figure)
            out.push_back(i);
    }
    return out;
}

std::size_t auto_space_p(model::Font& font, std::string_view master_id, std::span<const std::size_t> glyphs,
                         const SpacingParams& params, bool backdrop_follows, progress::Progress& progress) {
    const auto list = positions_or_letters(font, glyphs);
    const model::Font copy = font;
    progress.total.store(list.size(), std::memory_order_relaxed);
    std::size_t count = 0;
    for (const std::size_t gi : list) {
        if (progress.cancelled()) break;
        // Steps before the glyph is checked, so skipped glyphs count towards the total as well.
        progress.step();
        if (gi >= copy.glyphs.size()) continue;
        const auto& measured = copy.glyphs[gi];
        if (!has_contour(measured, master_id)) continue;
        const auto sides = spacing_for(copy, measured, master_id, params);
        if (!sides) continue;
        // The lookup needs no test: has_contour found this layer in the copy, and the loop does
        // not remove layers.
        auto& layer = font.glyphs[gi].layers.find(master_id)->second;
        const auto path = drawn_outline(copy, layer, master_id);
        if (path.elements.empty()) continue;
        const auto box = geom::bbox(path);
        if (box.is_empty()) continue;
        const double l = box.x0, r = layer.width - box.x1;
        // The outline moves by the change on the left, and the width takes up both changes. For
        // width 600, a box from 50 to 540 and proposed bearings 40 and 45, the shift is -10 and
        // the width 600 - 10 + (45 - 60) = 575.
        const double shift = sides->first - l;
        layer.transform_all(geom::Affine::translate(shift, 0), backdrop_follows);
        layer.width = std::round(layer.width + shift + (sides->second - r));
        ++count;
    }
    return count;
}

std::size_t set_auto_keys(model::Font& font, std::span<const std::size_t> glyphs) {
    std::size_t count = 0;
    for (const std::size_t gi : positions_or_letters(font, glyphs)) {
        if (gi >= font.glyphs.size()) continue;
        bool set = false;
        // Covers the layers of the whole glyph rather than one master, and writes keys without
        // changing the metrics here.
        for (auto& [key, layer] : font.glyphs[gi].layers) {
            if (layer.contours.empty()) continue;
            layer.lsb_key = "=auto";
            layer.rsb_key = "=auto";
            set = true;
        }
        if (set) ++count;
    }
    return count;
}

}  // namespace quillery::automate
