// Offset, extrusion and shadow styles: Echoes, Wire, Neon, Extrude and Shadow.
#include <cmath>
#include <numbers>

#include "core/generative/internal.h"
#include "core/model/layer.h"

namespace quillery::generative::detail {

namespace {

using C = std::vector<model::Contour>;

C out(const C& x, double d) { return offset_contours(x, OffsetSide::Out, d); }
C in(const C& x, double d) { return offset_contours(x, OffsetSide::In, d); }
C both(const C& x, double d) { return offset_contours(x, OffsetSide::Both, d); }

void append(C& to, C from) {
    for (auto& c : from) to.push_back(std::move(c));
}

C echoes(const Prepared& s, const GenParams& q) {
    const double t = q.thickness > 1.0 ? q.thickness : 1.0;
    C result;
    {
        C a = in(s.u, t);
        if (a.empty()) {
            result = s.u;
        } else {
            result = subtract(s.u, a);
        }
    }
    for (int k = 1; k <= 59; ++k) {
        C a = in(s.u, k * s.p);
        if (a.empty()) break;
        C b = in(s.u, k * s.p + t);
        if (b.empty()) {
            append(result, std::move(a));
        } else {
            append(result, subtract(a, b));
        }
    }
    return result;
}

// Face, then the body or shadow held `rim` units away; or one silhouette when there is no rim.
C face_and(const Prepared& s, const C& body, double rim) {
    if (rim >= 1.0) {
        C result = s.u;
        append(result, subtract(body, out(s.u, rim)));
        return result;
    }
    return op(s.u, body, geom::BoolOp::Union);
}

C extrude(const Prepared& s, const GenParams& q) {
    const double th = q.angle * std::numbers::pi / 180.0;
    const double depth = q.amount;
    std::uint64_t steps = ceil_count(depth / 6.0);
    steps = std::min<std::uint64_t>(std::max<std::uint64_t>(steps, 2), 48);
    C copies;
    for (std::uint64_t k = 1; k <= steps; ++k) {
        const double dist = static_cast<double>(k) * depth / static_cast<double>(steps);
        append(copies, translated(s.u, dist * std::cos(th), dist * std::sin(th)));
    }
    return face_and(s, unite(copies), s.t);
}

C shadow(const Prepared& s, const GenParams& q) {
    const double line = q.spacing;
    const double th = q.angle * std::numbers::pi / 180.0;
    const double distance = q.amount;
    C sh = translated(s.u, distance * std::cos(th), distance * std::sin(th));
    if (line >= 1.0) sh = both(sh, line / 2.0);
    return face_and(s, sh, s.t);
}

}  // namespace

std::vector<model::Contour> offsets_style(const Prepared& s, const GenParams& q) {
    switch (q.kind) {
        case GenStyle::Rings: return echoes(s, q);
        case GenStyle::Wire: return both(s.u, nan_max(s.t / 2.0, 0.5));
        case GenStyle::Neon: {
            const C o = out(s.u, s.p / 2.0);
            const C i = in(s.u, s.p / 2.0);
            const double d = nan_max(s.t / 2.0, 0.5);
            C tubes = both(o, d);
            if (!i.empty()) append(tubes, both(i, d));
            return unite(tubes);
        }
        case GenStyle::Extrude: return extrude(s, q);
        case GenStyle::Shadow: return shadow(s, q);
        default: return {};
    }
}

}  // namespace quillery::generative::detail
