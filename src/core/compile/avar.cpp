// The axis variations table: each axis's map from user to design values, normalised.
#include <algorithm>

#include "core/compile/builder.h"

namespace quillery::compile::detail {

// Each axis map point's normalised user value to its normalised design value; axes without a
// map keep the identity.
std::optional<Bytes> avar_table(const std::vector<VarAxis>& axes) {
    if (std::none_of(axes.begin(), axes.end(), [](const VarAxis& a) { return a.axis.map.size() >= 2; })) return std::nullopt;
    Writer w;
    w.u16(1), w.u16(0), w.u16(0);
    w.u16(static_cast<unsigned>(axes.size()));
    for (const auto& a : axes) {
        std::map<double, double> curve{{-1.0, -1.0}, {0.0, 0.0}, {1.0, 1.0}};
        if (a.axis.map.size() >= 2)
            for (const auto& [user, design] : a.axis.map) {
                model::Axis plain = a.axis;
                plain.map.clear();
                curve[plain.normalize(user)] = a.normalize_design(design);
            }
        curve[-1.0] = -1.0, curve[0.0] = 0.0, curve[1.0] = 1.0;
        w.u16(static_cast<unsigned>(curve.size()));
        for (auto [from, to] : curve) w.u16(f2dot14_of(from)), w.u16(f2dot14_of(to));
    }
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
