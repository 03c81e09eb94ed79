// Stems measured on horizontal cuts of the ink, their median as the rule, and bowls and arches
// compared with "b" and "n" turned as the letters are.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/ink/ink.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/rules/rules.h"

namespace quillery::rules {

namespace {

constexpr double MEASURE_AT = 0.3;
constexpr double CHECK_DISTANCE = 25.0;  // per 1000 units of the em
constexpr double SAME_EDGE = 3.0;
constexpr double BAND_MARGIN = 60.0;  // per 1000 units of the em
constexpr double UNBOUNDED = 1e6;
constexpr double MIN_EDGE = 60.0;  // per 1000 units of the em
constexpr double EDGE_SLANT = 3.0;
constexpr double EDGE_NEAR = 3.0;

double em(const model::Font& font) { return std::max(1.0, double(font.info.upm)) / 1000.0; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Group {
    std::string_view letters;
    bool lower;
};
constexpr Group GROUPS[] = {{LOWER_LETTERS, true}, {UPPER_LETTERS, false}};

double reference_height(const model::Master& master, bool lower) {
    return lower ? master.x_height : master.cap_height;
}

// The rule width of each group, whole units; absent for a group without a measured stem.
std::pair<std::optional<double>, std::optional<double>> rule_widths(const model::Font& font,
                                                                    const model::Master& master,
                                                                    std::vector<StemMeasure>* lower_stems,
                                                                    std::vector<StemMeasure>* upper_stems) {
    std::optional<double> widths[2];
    for (int g = 0; g < 2; ++g) {
        auto stems = measure_stems(font, master.id, GROUPS[g].letters, reference_height(master, GROUPS[g].lower));
        if (!stems.empty()) {
            std::vector<double> w;
            for (const auto& s : stems) w.push_back(s.b - s.a);
            widths[g] = std::round(median(std::move(w))) + 0.0;
        }
        auto* out = g == 0 ? lower_stems : upper_stems;
        if (out) *out = std::move(stems);
    }
    return {widths[0], widths[1]};
}

geom::Rect band(double h, double margin) { return {-UNBOUNDED, -margin, UNBOUNDED, h + margin}; }

std::vector<ShapeIssue> shape_issues(const model::Font& font, const model::Master& master, double min_agreement) {
    const double h = master.x_height;
    const double margin = BAND_MARGIN * em(font);
    const geom::Rect window = band(h, margin);
    struct Compared {
        std::string glyph, rule, reference;
        std::optional<double> agreement;
    };
    std::vector<Compared> compared;
    if (const auto b = inked_path(font, "b", master.id)) {
        const std::pair<std::string_view, geom::Affine> bowls[] = {
            {"d", {-1, 0, 0, 1, 0, 0}}, {"p", {1, 0, 0, -1, 0, h}}, {"q", {-1, 0, 0, -1, 0, h}}};
        for (const auto& [name, map] : bowls)
            if (const auto other = inked_path(font, name, master.id))
                compared.push_back({std::string(name), "bowl", "b", compare_shapes(*b, window, *other, map, window)});
    }
    if (const auto n = inked_path(font, "n", master.id)) {
        const std::pair<std::string_view, geom::Affine> arches[] = {{"h", geom::Affine::identity()},
                                                                    {"u", {-1, 0, 0, -1, 0, h}}};
        for (const auto& [name, map] : arches)
            if (const auto other = inked_path(font, name, master.id))
                compared.push_back({std::string(name), "arch", "n", compare_shapes(*n, window, *other, map, window)});
        if (const auto m = inked_path(font, "m", master.id)) {
            const geom::Rect nb = geom::bbox(*n);
            const geom::Rect mb = geom::bbox(*m);
            const double w = nb.x1 - nb.x0;
            const geom::Rect left{mb.x0 - 1.0, window.y0, mb.x0 + w, window.y1};
            const geom::Rect right{mb.x1 - w, window.y0, mb.x1 + 1.0, window.y1};
            const auto a = compare_shapes(*n, window, *m, geom::Affine::identity(), left);
            const auto c = compare_shapes(*n, window, *m, geom::Affine::identity(), right);
            std::optional<double> agreement = a && c ? std::optional(std::min(*a, *c)) : a ? a : c;
            compared.push_back({"m", "arch", "n", agreement});
        }
    }
    std::vector<ShapeIssue> out;
    for (auto& c : compared)
        if (c.agreement && *c.agreement < min_agreement)
            out.push_back({std::move(c.glyph), std::move(c.rule), std::move(c.reference), *c.agreement});
    std::stable_sort(out.begin(), out.end(),
                     [](const ShapeIssue& x, const ShapeIssue& y) { return x.agreement < y.agreement; });
    return out;
}

}  // namespace

std::optional<geom::BezPath> inked_path(const model::Font& font, std::string_view glyph_name,
                                        std::string_view master_id) {
    const auto index = font.glyph_index(glyph_name);
    if (!index) return std::nullopt;
    const auto& layers = font.glyphs[*index].layers;
    const auto layer = layers.find(master_id);
    if (layer == layers.end()) return std::nullopt;
    // The layer as the other measurements see it: its outline (the ink of a brush layer)
    // with the components drawn in.
    geom::BezPath path = font.layer_path(layer->second, master_id);
    if (path.empty()) return std::nullopt;
    return path;
}

std::vector<StemMeasure> measure_stems(const model::Font& font, std::string_view master_id, std::string_view letters,
                                       double reference_height) {
    const double y = MEASURE_AT * reference_height;
    const double c = CHECK_DISTANCE * em(font);
    std::vector<StemMeasure> out;
    for (const char letter : letters) {
        const std::string name(1, letter);
        const auto path = inked_path(font, name, master_id);
        if (!path) continue;
        const auto above = ink::cut(*path, false, y + c);
        const auto below = ink::cut(*path, false, y - c);
        const auto matched = [](const std::vector<ink::Span>& spans, const ink::Span& s) {
            return std::any_of(spans.begin(), spans.end(), [&](const ink::Span& t) {
                return std::abs(t.start - s.start) <= SAME_EDGE && std::abs(t.end - s.end) <= SAME_EDGE;
            });
        };
        for (const auto& s : ink::cut(*path, false, y))
            if (matched(above, s) && matched(below, s)) out.push_back({name, y, s.start, s.end});
    }
    return out;
}

std::optional<double> compare_shapes(const geom::BezPath& reference, const geom::Rect& reference_window,
                                     const geom::BezPath& other, const geom::Affine& map,
                                     const geom::Rect& other_window) {
    const geom::BezPath mapped = geom::transform(other, map);
    geom::Rect window;
    for (const geom::Point corner : {geom::Point{other_window.x0, other_window.y0}, {other_window.x1, other_window.y0},
                                     {other_window.x0, other_window.y1}, {other_window.x1, other_window.y1}})
        window = window.union_point(map.apply(corner));
    const auto result = ink::compare_in(mapped, reference, window, reference_window);
    if (!result) return std::nullopt;
    return result->score;
}

RuleReport check(const model::Font& font, std::string_view master_id, double stem_tolerance, double min_agreement) {
    RuleReport report;
    const model::Master* master = font.master(master_id);
    if (!master) return report;
    std::vector<StemMeasure> stems[2];
    std::tie(report.lower, report.upper) = rule_widths(font, *master, &stems[0], &stems[1]);
    const std::optional<double> rules[2] = {report.lower, report.upper};
    for (int g = 0; g < 2; ++g) {
        if (!rules[g]) continue;
        for (const auto& s : stems[g]) {
            const double width = s.b - s.a;
            if (std::abs(width - *rules[g]) > stem_tolerance)
                report.stems.push_back({s.name, s.a, s.b, width, *rules[g], width - *rules[g]});
        }
    }
    std::stable_sort(report.stems.begin(), report.stems.end(),
                     [](const StemIssue& x, const StemIssue& y) { return std::abs(x.delta) > std::abs(y.delta); });
    report.shapes = shape_issues(font, *master, min_agreement);
    return report;
}

StemRuleCounts apply_stems(model::Font& font, std::string_view master_id, bool lower_given, bool upper_given,
                           double lower_width, double upper_width, double tolerance) {
    StemRuleCounts counts;
    const model::Master* found = font.master(master_id);
    if (!found) return counts;
    const model::Master master = *found;
    const auto [lower, upper] = rule_widths(font, master, nullptr, nullptr);
    const std::optional<double> targets[2] = {lower_given ? std::optional(lower_width) : lower,
                                              upper_given ? std::optional(upper_width) : upper};
    const double min_edge = MIN_EDGE * em(font);
    for (int g = 0; g < 2; ++g) {
        if (!targets[g]) continue;
        const auto stems = measure_stems(font, master.id, GROUPS[g].letters, reference_height(master, GROUPS[g].lower));
        for (const auto& stem : stems) {
            const double delta = *targets[g] - (stem.b - stem.a);
            if (std::abs(delta) < 0.5) {
                ++counts.ok;
                continue;
            }
            if (std::abs(delta) > tolerance) {
                ++counts.skipped;
                continue;
            }
            auto* glyph = font.glyph(stem.name);
            if (!glyph) continue;
            const auto layer_it = glyph->layers.find(master.id);
            if (layer_it == glyph->layers.end()) continue;
            auto& layer = layer_it->second;
            if (layer.contours.empty()) {
                ++counts.skipped;
                continue;
            }
            std::map<std::pair<std::size_t, std::size_t>, double> shifts;
            bool left = false;
            bool right = false;
            for (std::size_t k = 0; k < layer.contours.size(); ++k) {
                for (const auto& seg : layer.contours[k].segments()) {
                    if (seg.kind != model::Segment::Kind::Line) continue;
                    const double lo = std::min(seg.p0.y, seg.p1.y);
                    const double hi = std::max(seg.p0.y, seg.p1.y);
                    if (std::abs(seg.p0.x - seg.p1.x) > EDGE_SLANT || hi - lo < min_edge || stem.y < lo || stem.y > hi)
                        continue;
                    const double mid = (seg.p0.x + seg.p1.x) / 2.0;
                    double shift;
                    if (std::abs(mid - stem.a) <= EDGE_NEAR) {
                        shift = -delta / 2.0;
                        left = true;
                    } else if (std::abs(mid - stem.b) <= EDGE_NEAR) {
                        shift = delta / 2.0;
                        right = true;
                    } else {
                        continue;
                    }
                    shifts[{k, seg.start}] = shift;
                    shifts[{k, seg.end}] = shift;
                }
            }
            if (!left || !right) {
                ++counts.skipped;
                continue;
            }
            const auto moved = [](double x, double shift) { return std::round((x + shift) * 100.0) / 100.0; };
            for (const auto& [at, shift] : shifts) {
                auto& contour = layer.contours[at.first];
                auto& nodes = contour.nodes;
                nodes[at.second].x = moved(nodes[at.second].x, shift);
                if (!contour.closed) continue;
                const std::size_t n = nodes.size();
                for (const std::size_t j : {(at.second + n - 1) % n, (at.second + 1) % n})
                    if (nodes[j].kind == model::NodeKind::Off) nodes[j].x = moved(nodes[j].x, shift);
            }
            ++counts.done;
        }
    }
    return counts;
}

}  // namespace quillery::rules
