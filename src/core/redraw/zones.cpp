// The alignment zones of a master measured from its letters and figures: the heights of flat
// edges (serifs, straight terminals) and of round extremes (overshooting bowls), and the edges
// that stray from them.
#include <algorithm>
#include <cmath>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/redraw/redraw.h"

namespace quillery::redraw {

namespace {

constexpr double REBUILD_TOLERANCE = 4.5;
constexpr double FLAT_MIN_EXTENT = 15.0;
constexpr double FLAT_MAX_RISE = 0.08;
constexpr double ROUND_ARM_RISE = 0.5;
constexpr double ROUND_ARM_RUN = 20.0;
constexpr double DESCENDER_REACH = -100.0;
constexpr double NEAR_TOP = 24.0;
constexpr double BASELINE_FLAT = 20.0;
constexpr double BASELINE_ROUND_BELOW = -40.0;
constexpr double BASELINE_ROUND_ABOVE = 20.0;
constexpr double OVERSHOOT = 8.0;
constexpr double BASELINE_SNAP = 3.0;
constexpr std::size_t MIN_GLYPHS_FOR_CHECK = 3;
constexpr double MIN_SHIFT_SPREAD = 4.0;

bool is_bottom(std::string_view zone) { return zone == "baseline" || zone == "descender"; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double scale_of(const model::Font& font) { return 1000.0 / std::max(1.0, double(font.info.upm)); }

void measure_pieces(const std::vector<Piece>& pieces, GlyphMeasure& m) {
    const std::size_t n = pieces.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (const auto* line = std::get_if<LinePiece>(&pieces[i])) {
            const double extent = std::abs(line->p1.x - line->p0.x);
            if (extent > FLAT_MIN_EXTENT && std::abs(line->p1.y - line->p0.y) <= FLAT_MAX_RISE * extent)
                m.flat.push_back((line->p0.y + line->p1.y) / 2.0);
            continue;
        }
        const auto* next = std::get_if<CurvePiece>(&pieces[(i + 1) % n]);
        if (!next) continue;
        const auto& c = std::get<CurvePiece>(pieces[i]);
        const double in_run = c.p3.x - c.p2.x;
        const double out_run = next->p1.x - next->p0.x;
        if (std::abs(c.p3.y - c.p2.y) < ROUND_ARM_RISE && std::abs(in_run) > ROUND_ARM_RUN &&
            std::abs(next->p1.y - next->p0.y) < ROUND_ARM_RISE && std::abs(out_run) > ROUND_ARM_RUN &&
            in_run * out_run > 0.0)
            m.round.push_back(c.p3.y);
    }
}

// The glyph's extreme height near the zone: highest on its top zone, lowest on its bottom one.
std::optional<double> extreme_near(const GlyphMeasure& m, std::string_view zone, bool round, bool top_side) {
    const auto near = near_zone(round ? m.round : m.flat, zone, round, m.top, m.bottom);
    if (near.empty()) return std::nullopt;
    return top_side ? *std::max_element(near.begin(), near.end()) : *std::min_element(near.begin(), near.end());
}

}  // namespace

std::optional<std::string_view> top_zone(std::string_view name) {
    static constexpr std::string_view FIGURES[] = {"one", "two",   "three", "four", "five",
                                                   "six", "seven", "eight", "nine", "zero"};
    if (std::find(std::begin(FIGURES), std::end(FIGURES), name) != std::end(FIGURES)) return "figures";
    if (name.size() != 1) return std::nullopt;
    const char c = name[0];
    if (std::string_view("acegmnopqrsuvwxyz").find(c) != std::string_view::npos) return "x";
    if (std::string_view("bdhkl").find(c) != std::string_view::npos) return "ascender";
    if (c >= 'A' && c <= 'Z' && c != 'Q') return "cap";
    return std::nullopt;
}

std::string_view bottom_zone(std::string_view name) {
    if (name.size() == 1 && std::string_view("gpqy").find(name[0]) != std::string_view::npos) return "descender";
    return "baseline";
}

std::vector<GlyphMeasure> measure_glyphs(std::span<const model::Glyph> glyphs, std::string_view master_id,
                                         double s) {
    std::vector<GlyphMeasure> out;
    for (const auto& glyph : glyphs) {
        if (!top_zone(glyph.name)) continue;
        const auto layer = glyph.layers.find(master_id);
        if (layer == glyph.layers.end()) continue;
        const auto outline = layer->second.outline();
        if (outline.empty()) continue;
        const auto box = geom::bbox(outline);
        GlyphMeasure m;
        m.name = glyph.name;
        m.top = box.y1 * s;
        m.bottom = box.y0 * s;
        for (const auto& contour : layer->second.contours) {
            if (!contour.closed) continue;
            model::Contour scaled = contour;
            for (auto& n : scaled.nodes) {
                n.x *= s;
                n.y *= s;
            }
            if (const auto pieces = rebuild(scaled, REBUILD_TOLERANCE)) measure_pieces(*pieces, m);
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<double> near_zone(std::span<const double> heights, std::string_view zone, bool round, double top,
                              double bottom) {
    std::vector<double> out;
    for (const double h : heights) {
        bool keep;
        if (zone == "descender")
            keep = bottom < DESCENDER_REACH && std::abs(h - bottom) <= NEAR_TOP;
        else if (zone == "baseline")
            keep = round ? h >= BASELINE_ROUND_BELOW && h <= BASELINE_ROUND_ABOVE : std::abs(h) <= BASELINE_FLAT;
        else
            keep = std::abs(h - top) <= NEAR_TOP;
        if (keep) out.push_back(h);
    }
    return out;
}

std::vector<Zone> build_zones(std::span<const GlyphMeasure> measures, double s) {
    std::vector<Zone> zones;
    for (const std::string_view name : ZONE_NAMES) {
        const bool bottom = is_bottom(name);
        std::vector<double> flats;
        std::vector<double> rounds;
        for (const auto& m : measures) {
            const bool contributes = bottom ? bottom_zone(m.name) == name : top_zone(m.name) == name;
            if (!contributes) continue;
            if (const auto v = extreme_near(m, name, false, !bottom)) flats.push_back(*v);
            if (const auto v = extreme_near(m, name, true, !bottom)) rounds.push_back(*v);
        }
        if (flats.empty() && rounds.empty()) continue;
        const double o = bottom ? -OVERSHOOT : OVERSHOOT;
        double flat = flats.empty() ? median(rounds) - o : median(flats);
        const double round = rounds.empty() ? flat + o : median(rounds);
        if (name == "baseline" && std::abs(flat) <= BASELINE_SNAP) flat = 0.0;
        zones.push_back({std::string(name), std::round(flat / s) + 0.0, std::round(round / s) + 0.0,
                         std::uint32_t(flats.size()), std::uint32_t(rounds.size())});
    }
    return zones;
}

std::vector<Zone> measure_zones(const model::Font& font, std::string_view master_id) {
    const double s = scale_of(font);
    return build_zones(measure_glyphs(font.glyphs, master_id, s), s);
}

ZoneReport check_zones(const model::Font& font, std::string_view master_id, double tol) {
    const double s = scale_of(font);
    const auto measures = measure_glyphs(font.glyphs, master_id, s);
    ZoneReport report;
    report.zones = build_zones(measures, s);
    const auto zone_named = [&](std::string_view name) -> const Zone* {
        for (const auto& z : report.zones)
            if (z.name == name) return &z;
        return nullptr;
    };
    for (const auto& m : measures) {
        const std::size_t first_issue = report.issues.size();
        std::optional<double> side[2];  // top, bottom
        const std::optional<std::string_view> names[2] = {top_zone(m.name), bottom_zone(m.name)};
        for (int k = 0; k < 2; ++k) {
            if (!names[k]) continue;
            const Zone* zone = zone_named(*names[k]);
            if (!zone) continue;
            for (const bool round : {false, true}) {
                if ((round ? zone->n_round : zone->n_flat) < MIN_GLYPHS_FOR_CHECK) continue;
                const auto extreme = extreme_near(m, zone->name, round, k == 0);
                if (!extreme) continue;
                const double v = *extreme / s;
                const double expected = round ? zone->round : zone->flat;
                const double d = v - expected;
                if (!side[k] || std::abs(d) > std::abs(*side[k])) side[k] = d;
                if (std::abs(d) > tol)
                    report.issues.push_back({std::nullopt, m.name, zone->name, round ? "round" : "flat",
                                             std::round(v) + 0.0, expected, std::round(d) + 0.0});
            }
        }
        if (side[0] && side[1] && *side[0] * *side[1] > 0.0 &&
            std::abs(*side[0] - *side[1]) <= std::max(tol, MIN_SHIFT_SPREAD)) {
            const double shift = std::round((*side[0] + *side[1]) / 2.0) + 0.0;
            for (std::size_t i = first_issue; i < report.issues.size(); ++i) report.issues[i].shift = shift;
        }
    }
    std::stable_sort(report.issues.begin(), report.issues.end(),
                     [](const ZoneIssue& a, const ZoneIssue& b) { return std::abs(a.delta) > std::abs(b.delta); });
    return report;
}

}  // namespace quillery::redraw
