// Snapping: nodes, guides, metric lines and the grid pull a dragged or placed point, the
// vertical references following the italic slant; the Shift constraint to 45° steps.
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/editview/editview.h"
#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::ui::editview {

namespace {

double round_half_away(double v, double step) { return std::round(v / step) * step; }

// One axis's best candidate so far.
struct Best {
    std::optional<SnapSource> source;
    double distance = 0.0;
    double value = 0.0;
    bool slanted = false;

    // Earlier sources are examined first: a tie within half a unit keeps the more specific one.
    void offer(const SnapSource& candidate, double delta, double v, bool slant, double tolerance) {
        if (!(delta <= tolerance)) return;
        const bool take = !source || delta < distance - 0.5 ||
                          (std::fabs(delta - distance) <= 0.5 && static_cast<int>(source->kind) > static_cast<int>(candidate.kind));
        if (!take) return;
        source = candidate;
        distance = delta;
        value = v;
        slanted = slant;
    }
};

std::string shortest(double v) { return fmt::format("{}", v == 0.0 ? 0.0 : v); }

std::string source_name(bool english, const SnapSource& s) {
    switch (s.kind) {
        case SnapKind::Node: return lang::tr(english, "nœud", "node");
        case SnapKind::Guide: return lang::tr(english, "repère", "guide");
        case SnapKind::Metric: return s.name;
        case SnapKind::Grid: return lang::tr(english, "grille", "grid");
    }
    return {};
}

// The nearest oblique guide so far.
struct Oblique {
    double distance;
    Vec2d foot;
    Vec2d direction;
    SnapSource source;
};

// Horizontal guides pull y, vertical ones x; an oblique guide pulls the point onto itself.
void offer_guides(const std::vector<model::Guide>& list, std::uint8_t kind, std::optional<GuideRef> dragged, Vec2d p,
                  double d, Best& bx, Best& by, std::optional<Oblique>& oblique) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (dragged && *dragged == GuideRef{kind, i}) continue;
        const model::Guide& g = list[i];
        const SnapSource source{SnapKind::Guide, kind, i, {}};
        if (std::fabs(g.angle) < 1e-6) {
            by.offer(source, std::fabs(g.y - p.y), g.y, false, d);
        } else if (std::fabs(g.angle - 90.0) < 1e-6) {
            bx.offer(source, std::fabs(g.x - p.x), g.x, false, d);
        } else {
            const double a = g.angle * std::numbers::pi / 180.0;
            const Vec2d u{std::cos(a), std::sin(a)};
            const double t = (p.x - g.x) * u.x + (p.y - g.y) * u.y;
            const Vec2d foot{g.x + t * u.x, g.y + t * u.y};
            const double dist = std::hypot(p.x - foot.x, p.y - foot.y);
            if (dist <= d && (!oblique || dist < oblique->distance)) oblique = Oblique{dist, foot, u, source};
        }
    }
}

// The metric lines pull y; the side bearings pull the deslanted x.
void offer_metrics(bool english, const model::Font& font, std::string_view master_id, const model::Layer& layer, Vec2d p,
                   double deslanted, double d, Best& bx, Best& by) {
    auto metric = [&](const char* en, const char* fr, double v) {
        by.offer({SnapKind::Metric, 0, 0, lang::tr(english, fr, en)}, std::fabs(v - p.y), v, false, d);
    };
    metric("baseline", "ligne de base", 0.0);
    if (const model::Master* m = font.master(master_id)) {
        metric("x-height", "hauteur d'x", m->x_height);
        metric("cap height", "capitales", m->cap_height);
        metric("ascender", "ascendante", m->ascender);
        metric("descender", "descendante", m->descender);
    }
    bx.offer({SnapKind::Metric, 0, 0, lang::tr(english, "approche gauche",
                                               "left sidebearing")}, std::fabs(0.0 - deslanted), 0.0,
             true, d);
    bx.offer({SnapKind::Metric, 0, 0, lang::tr(english, "chasse", "advance width")}, std::fabs(layer.width - deslanted),
             layer.width, true, d);
}

}  // namespace

double italic_slope(const model::Font& font, const settings::Settings& settings, std::string_view master_id) {
    if (!settings.snap_italic) return 0.0;
    const model::Master* master = font.master(master_id);
    if (master == nullptr) return 0.0;
    const double a = std::fabs(master->italic_angle);
    if (!(a >= 0.05 && a <= 60.0)) return 0.0;
    return std::tan(a * std::numbers::pi / 180.0);
}

SnapResult snap_point(bool english, const model::Font& font, const settings::Settings& settings,
                      std::string_view master_id, const model::Layer& layer, const std::set<NodeRef>& excluded,
                      std::optional<GuideRef> dragged, Vec2d p, double d) {
    SnapResult result;
    result.x = p.x;
    result.y = p.y;
    if (!(d > 0.0) || !settings.snap) return result;
    const double slope = italic_slope(font, settings, master_id);
    result.slope = slope;
    const double deslanted = p.x - slope * p.y;
    Best bx, by;

    if (settings.snap_nodes) {
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            const auto& nodes = layer.contours[ci].nodes;
            for (std::size_t ni = 0; ni < nodes.size(); ++ni) {
                if (excluded.contains({ci, ni})) continue;
                const model::Node& n = nodes[ni];
                const double nx = n.x - slope * n.y;
                bx.offer({SnapKind::Node}, std::fabs(nx - deslanted), nx, true, d);
                by.offer({SnapKind::Node}, std::fabs(n.y - p.y), n.y, false, d);
            }
        }
    }

    std::optional<Oblique> oblique;
    if (settings.snap_guides && settings.show_guides) {
        offer_guides(layer.guides, 0, dragged, p, d, bx, by, oblique);
        if (const model::Master* master = font.master(master_id)) offer_guides(master->guides, 1, dragged, p, d, bx, by, oblique);
    }

    if (settings.snap_metrics) offer_metrics(english, font, master_id, layer, p, deslanted, d, bx, by);

    if (settings.snap_grid && settings.grid_step >= 1.0) {
        const double gx = round_half_away(p.x, settings.grid_step);
        const double gy = round_half_away(p.y, settings.grid_step);
        bx.offer({SnapKind::Grid}, std::fabs(gx - p.x), gx, false, d);
        by.offer({SnapKind::Grid}, std::fabs(gy - p.y), gy, false, d);
    }

    const double inf = std::numeric_limits<double>::infinity();
    if (oblique && oblique->distance < (bx.source ? bx.distance : inf) && oblique->distance < (by.source ? by.distance : inf)) {
        result.x = round_half_away(oblique->foot.x, 0.1);
        result.y = round_half_away(oblique->foot.y, 0.1);
        result.oblique = true;
        result.direction = oblique->direction;
        result.x_source = oblique->source;
        result.y_source = oblique->source;
        return result;
    }
    result.y = by.source ? by.value : p.y;
    result.y_source = by.source;
    result.x_source = bx.source;
    if (bx.source) {
        result.x = bx.value;
        if (bx.slanted && slope != 0.0) {
            result.x = bx.value + slope * result.y;
            result.slanted = true;
            result.offset = bx.value;
        }
    }
    return result;
}

std::string snap_description(bool english, const SnapResult& r) {
    std::string out;
    if (r.y_source) out = fmt::format("y {} · {}", shortest(r.y), source_name(english, *r.y_source));
    if (r.x_source) {
        if (!out.empty()) out += "   ";
        out += fmt::format("x {} · {}", shortest(r.x), source_name(english, *r.x_source));
        if (r.slanted) out += lang::tr(english, ", en pente", ", slanted");
    }
    return out;
}

Vec2d round_snapped(const SnapResult& r, double step) {
    const double fine = step >= 1.0 ? 1.0 : 0.1;
    const double y = r.y_source ? r.y : round_half_away(r.y, fine);
    double x = 0.0;
    if (r.slanted) {
        x = round_half_away(r.slope * y + r.offset, 0.1);
    } else {
        x = r.x_source ? r.x : round_half_away(r.x, fine);
    }
    return {x, y};
}

Vec2d constrain_direction(Vec2d s, Vec2d e, double slope) {
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double length = std::hypot(dx, dy);
    const double step = std::numbers::pi / 4.0;
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    const long octant = std::lround(angle / step);
    if (slope != 0.0 && length > 1e-9 && (octant == 2 || octant == -2)) return {s.x + dy * slope, e.y};
    if (length < 1e-9) return e;
    const bool axis = octant % 2 == 0;
    const double kept = axis ? std::max(std::fabs(dx), std::fabs(dy)) : length;
    // Exact unit steps along the axes, so that a constrained point keeps the start's other coordinate.
    auto clean = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
    return {s.x + kept * clean(std::cos(angle)), s.y + kept * clean(std::sin(angle))};
}

}  // namespace quillery::ui::editview
