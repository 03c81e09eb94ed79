// Band styles: Stripes, Stencil, Cross-hatch and Slices.
#include <cmath>
#include <numbers>

#include "core/generative/internal.h"
#include "core/model/layer.h"

namespace quillery::generative {

using namespace detail;

std::vector<model::Contour> bands(geom::Point c, double pitch, double half_length, double thickness,
                                  double angle_deg) {
    const double q = std::ceil(half_length / pitch);
    // A quotient that is not a number gives no band beyond the centre one; an absurd one is
    // held to what a drawing can use.
    const std::int64_t n = std::isnan(q) ? 0 : saturating_i64(nan_min(nan_max(q, 0.0), 100000.0));
    const double th = angle_deg * std::numbers::pi / 180.0;
    const double cs = std::cos(th), sn = std::sin(th);
    auto rot = [&](double u, double v) {
        return geom::Point{c.x + cs * (u - c.x) - sn * (v - c.y), c.y + sn * (u - c.x) + cs * (v - c.y)};
    };
    std::vector<model::Contour> out;
    out.reserve(static_cast<std::size_t>(2 * n + 1));
    for (std::int64_t i = -n; i <= n; ++i) {
        const double ul = c.x - half_length, uh = c.x + half_length;
        double va = c.y + pitch * static_cast<double>(i) - thickness / 2.0;
        double vb = c.y + pitch * static_cast<double>(i) + thickness / 2.0;
        if (va > vb) std::swap(va, vb);
        out.push_back(polygon({rot(ul, va), rot(uh, va), rot(uh, vb), rot(ul, vb)}));
    }
    return out;
}

namespace detail {

std::vector<model::Contour> bands_style(const Prepared& s, const GenParams& q) {
    const double diag = std::hypot(s.w, s.h) / 2.0;
    switch (q.kind) {
        case GenStyle::Stripes: {
            double t = q.thickness > 1.0 ? q.thickness : 1.0;
            t = nan_min(t, 0.98 * s.p);
            return intersect(s.u, bands(s.centre, s.p, diag + s.p + t, t, q.angle));
        }
        case GenStyle::Stencil: {
            const double width = q.thickness > 1.0 ? q.thickness : 1.0;
            return subtract(s.u, bands(s.centre, s.p, diag + s.p + width, width, q.angle));
        }
        case GenStyle::Hatch: {
            double t = q.thickness > 1.0 ? q.thickness : 1.0;
            t = nan_min(t, 0.95 * s.p);
            const double crossing = clamp_lo_hi(q.amount, 10.0, 90.0);
            const double r = diag + s.p + t;
            auto all = bands(s.centre, s.p, r, t, q.angle);
            auto second = bands(s.centre, s.p, r, t, q.angle + crossing);
            all.insert(all.end(), second.begin(), second.end());
            return intersect(s.u, all);
        }
        case GenStyle::Slices: {
            const double H = s.p;
            const double gap = s.t;
            const double shift = q.amount;
            const std::uint64_t count = ceil_count(s.h / H);
            std::vector<model::Contour> out;
            for (std::uint64_t i = 0; i < count; ++i) {
                const double ylo = s.y0 + static_cast<double>(i) * H;
                const double yhi = nan_max(ylo + H - gap, ylo + 1.0);
                auto piece = edit::boolean_contours(
                    s.u, {polygon({{s.x0 - 10, ylo}, {s.x1 + 10, ylo}, {s.x1 + 10, yhi}, {s.x0 - 10, yhi}})},
                    geom::BoolOp::Intersection);
                if (!piece) continue;
                const double d = std::round((2.0 * gen_unit(gen_stream(q.seed, i), 0) - 1.0) * shift);
                for (auto& c : translated(*piece, d, 0.0)) out.push_back(std::move(c));
            }
            return out;
        }
        default: return {};
    }
}

}  // namespace detail

}  // namespace quillery::generative
