#include "core/hint_ps/hint_ps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/threads/threads.h"

namespace quillery::hint_ps {

namespace {

struct Segment {
    double x0, y0, x1, y1;
};

constexpr double MIN_LENGTH = 12;
constexpr double MIN_STEM = 8;
constexpr double MAX_STEM = 300;
constexpr std::size_t MAX_STEMS = 48;
constexpr std::size_t MAX_SNAPS = 12;

geom::BezPath to_bez(const cff::Path& path) {
    geom::BezPath out;
    auto p = [](cff::Point q) { return geom::Point{q.x, q.y}; };
    for (const auto& e : path) {
        switch (e.kind) {
        case cff::PathElement::move_to: out.move_to(p(e.p[0])); break;
        case cff::PathElement::line_to: out.line_to(p(e.p[0])); break;
        case cff::PathElement::quad_to: out.quad_to(p(e.p[0]), p(e.p[1])); break;
        case cff::PathElement::curve_to: out.curve_to(p(e.p[0]), p(e.p[1]), p(e.p[2])); break;
        case cff::PathElement::close: out.close_path(); break;
        }
    }
    return out;
}

cff::Path from_bez(const geom::BezPath& path) {
    cff::Path out;
    using K = geom::PathEl::Kind;
    auto p = [](geom::Point q) { return cff::Point{q.x, q.y}; };
    for (const auto& e : path.elements) {
        cff::PathElement el;
        switch (e.kind) {
        case K::MoveTo: el = {cff::PathElement::move_to, {p(e.p[0])}}; break;
        case K::LineTo: el = {cff::PathElement::line_to, {p(e.p[0])}}; break;
        case K::QuadTo: el = {cff::PathElement::quad_to, {p(e.p[0]), p(e.p[1])}}; break;
        case K::CubicTo: el = {cff::PathElement::curve_to, {p(e.p[0]), p(e.p[1]), p(e.p[2])}}; break;
        case K::ClosePath: el = {cff::PathElement::close, {}}; break;
        }
        out.push_back(el);
    }
    return out;
}

std::size_t path_hash(const cff::Path& path) {
    std::size_t h = path.size();
    auto mix = [&](double v) { h = (h ^ std::hash<double>{}(v)) * 0x100000001b3ULL; };
    for (const auto& e : path) {
        h = (h ^ static_cast<std::size_t>(e.kind)) * 0x100000001b3ULL;
        for (const auto& q : e.p) mix(q.x), mix(q.y);
    }
    return h;
}

// Several contours: their union, so that overlapping parts and reversed contours do not hide
// or invent edges; one contour, or a union that failed, is used as given.
cff::Path without_overlaps(const cff::Path& path) {
    const geom::BezPath bez = to_bez(path);
    auto contours = model::Contour::from_path_elements(bez.elements);
    if (contours.size() < 2) return path;
    model::Layer layer;
    for (auto& c : contours) c.closed = true;
    layer.contours = std::move(contours);
    if (!edit::remove_overlap(layer)) return path;
    geom::BezPath merged;
    for (const auto& c : layer.contours) c.append_to(merged);
    return from_bez(merged);
}

std::vector<Segment> straight_segments(const cff::Path& path) {
    std::vector<Segment> out;
    cff::Point current, start;
    for (const auto& e : path) {
        switch (e.kind) {
        case cff::PathElement::move_to: current = start = e.p[0]; break;
        case cff::PathElement::line_to:
            out.push_back({current.x, current.y, e.p[0].x, e.p[0].y});
            current = e.p[0];
            break;
        case cff::PathElement::quad_to: current = e.p[1]; break;
        case cff::PathElement::curve_to: current = e.p[2]; break;
        case cff::PathElement::close:
            if (std::hypot(current.x - start.x, current.y - start.y) > 0.5)
                out.push_back({current.x, current.y, start.x, start.y});
            current = start;
            break;
        }
    }
    return out;
}

// Stems along one axis. `along` gives a segment's (start, end) on the edge's own axis and its
// (start, end) across it, so that the same search serves both directions.
struct Axis {
    double a0, a1, c0, c1;  // along, across
};

std::vector<cff::Stem> find_stems(const std::vector<Axis>& segs, bool candidate_forward) {
    std::vector<cff::Stem> out;
    auto flat = [](const Axis& s) { return std::abs(s.c0 - s.c1) < 1; };
    auto length = [](const Axis& s) { return std::abs(s.a1 - s.a0); };
    for (const auto& c : segs) {
        if (!flat(c) || length(c) < MIN_LENGTH) continue;
        if (candidate_forward ? !(c.a1 > c.a0) : !(c.a0 > c.a1)) continue;
        std::optional<double> best;
        for (const auto& p : segs) {
            if (!flat(p) || length(p) < MIN_LENGTH) continue;
            if (candidate_forward ? !(p.a0 > p.a1) : !(p.a1 > p.a0)) continue;
            const double d = p.c0 - c.c0;
            if (d < MIN_STEM || d > MAX_STEM) continue;
            const double overlap = std::min(std::max(c.a0, c.a1), std::max(p.a0, p.a1)) -
                                   std::max(std::min(c.a0, c.a1), std::min(p.a0, p.a1));
            const double shorter = std::min(length(c), length(p));
            if (std::max(overlap, 0.0) / std::max(shorter, 1.0) < 0.5) continue;
            if (!best || d < *best) best = d;
        }
        if (best) out.emplace_back(cff::round_i32(c.c0), cff::round_i32(*best));
    }
    std::sort(out.begin(), out.end());
    std::vector<cff::Stem> kept;
    for (const auto& s : out) {
        if (!kept.empty() && std::abs(std::int64_t{s.first} - kept.back().first) <= 2 &&
            std::abs(std::int64_t{s.second} - kept.back().second) <= 2)
            continue;
        kept.push_back(s);
    }
    if (kept.size() > MAX_STEMS) kept.resize(MAX_STEMS);
    return kept;
}

// The most frequent width, the smallest among equals.
std::optional<std::int32_t> dominant(const WidthHistogram& histogram) {
    std::optional<std::int32_t> best;
    std::size_t count = 0;
    for (const auto& [w, n] : histogram)
        if (n > count) best = w, count = n;
    return best;
}

}  // namespace

GlyphStems glyph_hints(const cff::Path& path) {
    const auto segments = straight_segments(without_overlaps(path));
    std::vector<Axis> horizontal, vertical;
    for (const auto& s : segments) {
        horizontal.push_back({s.x0, s.x1, s.y0, s.y1});
        // Vertical candidates run towards −y: with the axes exchanged that is the "backward"
        // direction, so their across values are the x.
        vertical.push_back({s.y0, s.y1, s.x0, s.x1});
    }
    GlyphStems out;
    out.h_stems = find_stems(horizontal, true);
    out.v_stems = find_stems(vertical, false);
    return out;
}

std::vector<std::int32_t> stem_snap(const WidthHistogram& histogram) {
    std::vector<std::pair<std::size_t, std::int32_t>> frequent;
    for (const auto& [w, n] : histogram)
        if (n > 2) frequent.emplace_back(n, w);
    std::stable_sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (frequent.size() > MAX_SNAPS) frequent.resize(MAX_SNAPS);
    std::vector<std::int32_t> out;
    for (const auto& f : frequent) out.push_back(f.second);
    if (auto d = dominant(histogram); d && std::find(out.begin(), out.end(), *d) == out.end()) out.push_back(*d);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<GlyphStems> all_glyph_hints(const std::vector<GlyphOutline>& outlines) {
    std::vector<GlyphStems> out(outlines.size());
    // Glyphs drawn alike (a glyph and its copy under another code point) are hinted once: the
    // stems depend on nothing but the drawing.
    std::vector<std::size_t> first(outlines.size());
    std::vector<std::size_t> unique;
    {
        std::unordered_map<std::size_t, std::vector<std::size_t>> by_hash;
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            auto& same_hash = by_hash[path_hash(outlines[i].path)];
            auto it = std::find_if(same_hash.begin(), same_hash.end(),
                                   [&](std::size_t j) { return outlines[j].path == outlines[i].path; });
            first[i] = it != same_hash.end() ? *it : i;
            if (it == same_hash.end()) {
                same_hash.push_back(i);
                unique.push_back(i);
            }
        }
    }
    // Removing overlaps makes this the costly part of the OpenType road; glyphs are independent,
    // so a few threads share them, in blocks to keep the counter quiet.
    threads::parallel_for(
        unique.size(), [&](std::size_t k) { out[unique[k]] = glyph_hints(outlines[unique[k]].path); },
        {.per_thread = 16, .chunk = 16});
    for (std::size_t i = 0; i < outlines.size(); ++i)
        if (first[i] != i) out[i] = out[first[i]];
    return out;
}

PsFontHints font_hints(const model::Font& font, std::string_view master_id, const std::vector<GlyphOutline>& outlines) {
    return font_hints_from_stems(font, master_id, all_glyph_hints(outlines));
}

PsFontHints font_hints_from_stems(const model::Font& font, std::string_view master_id, const std::vector<GlyphStems>& stems) {
    PsFontHints out;
    const model::Master* master = font.master(master_id);
    if (!master) return out;

    std::int32_t overshoot = 10;
    geom::BezPath o = font.glyph_path("o", master_id);
    if (o.elements.empty()) o = font.glyph_path("O", master_id);
    if (!o.elements.empty()) {
        const geom::Rect box = geom::bbox(o);
        const double depth = -box.y0;
        if (!box.is_empty() && depth > 0 && depth < 60) overshoot = cff::round_i32(depth);
    }

    out.blue_values.emplace_back(-overshoot, 0);
    for (double metric : {master->x_height, master->cap_height, master->ascender}) {
        const std::int32_t h = cff::round_i32(metric);
        if (h > 0 && std::int64_t{h} > std::int64_t{out.blue_values.back().second} + overshoot)
            out.blue_values.emplace_back(h, h + overshoot);
    }
    if (const std::int32_t d = cff::round_i32(master->descender); d < 0) out.other_blues.emplace_back(d - overshoot, d);

    WidthHistogram h, v;
    for (const auto& g : stems) {
        for (const auto& s : g.h_stems) ++h[s.second];
        for (const auto& s : g.v_stems) ++v[s.second];
    }
    out.std_hw = dominant(h);
    out.std_vw = dominant(v);
    out.stem_snap_h = stem_snap(h);
    out.stem_snap_v = stem_snap(v);
    return out;
}

}  // namespace quillery::hint_ps
