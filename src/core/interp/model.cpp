// The design-space model: master order, regions of influence, delta weights, evaluation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/interp/interp.h"
#include "core/model/font.h"

namespace quillery::interp {

namespace {

// The sort key of a location, as the variation model of the peer compiler orders its masters:
// fewer axes off the default first; then more of them on a point that a master off the
// default on one axis alone marks (the default's 0 counts); then the axes by their place in
// `axis_order` (the others after them, by tag), their tags, the signs of their values and the
// magnitudes. Equal keys keep the caller's order.
struct SortKey {
    std::size_t rank = 0;
    std::size_t off_point = 0;  // the axes not on such a point
    std::vector<std::size_t> places;
    std::vector<std::string> tags;
    std::vector<int> signs;
    std::vector<double> magnitudes;

    friend auto operator<=>(const SortKey&, const SortKey&) = default;
};

std::vector<SortKey> sort_keys(const std::vector<NormLocation>& locations, const std::vector<std::string>& axis_order) {
    model::NameMap<std::vector<double>> points;  // axis → the values single-axis masters mark
    for (const auto& loc : locations)
        if (loc.size() == 1) {
            auto& list = points[loc.begin()->first];
            if (list.empty()) list.push_back(0.0);
            list.push_back(loc.begin()->second);
        }
    std::vector<SortKey> keys;
    keys.reserve(locations.size());
    for (const auto& loc : locations) {
        SortKey k;
        k.rank = loc.size();
        for (const auto& [tag, v] : loc) {
            auto it = points.find(tag);
            if (it == points.end() || std::find(it->second.begin(), it->second.end(), v) == it->second.end()) ++k.off_point;
        }
        for (const auto& tag : axis_order)
            if (loc.contains(tag)) k.tags.push_back(tag);
        for (const auto& [tag, v] : loc)
            if (std::find(axis_order.begin(), axis_order.end(), tag) == axis_order.end()) k.tags.push_back(tag);
        for (const auto& tag : k.tags) {
            auto place = std::find(axis_order.begin(), axis_order.end(), tag);
            k.places.push_back(place != axis_order.end() ? static_cast<std::size_t>(place - axis_order.begin()) : 0x10000);
            const double v = loc.at(tag);
            k.signs.push_back(v < 0 ? -1 : v > 0 ? 1 : 0);
            k.magnitudes.push_back(std::abs(v));
        }
        keys.push_back(std::move(k));
    }
    return keys;
}

}  // namespace

NormLocation normalize(const std::vector<model::Axis>& axes, const model::Location& location) {
    NormLocation out;
    for (const auto& axis : axes) {
        auto it = location.find(axis.tag);
        const double n = axis.normalize(it != location.end() ? it->second : axis.default_);
        if (n != 0.0 || std::isnan(n)) out[axis.tag] = n;
    }
    return out;
}

std::vector<std::string> axis_tags(const std::vector<model::Axis>& axes) {
    std::vector<std::string> out;
    out.reserve(axes.size());
    for (const auto& a : axes) out.push_back(a.tag);
    return out;
}

double scalar(const NormLocation& location, const Region& region) {
    double s = 1.0;
    for (const auto& [tag, t] : region) {
        if (t.peak == 0.0 || t.lower > t.peak || t.peak > t.upper || (t.lower < 0.0 && t.upper > 0.0)) continue;
        auto it = location.find(tag);
        const double v = it != location.end() ? it->second : 0.0;
        if (v == t.peak) continue;
        if (v <= t.lower || v >= t.upper) return 0.0;
        s *= v < t.peak ? (v - t.lower) / (t.peak - t.lower) : (v - t.upper) / (t.peak - t.upper);
    }
    return s;
}

Model Model::make(const std::vector<NormLocation>& given, const std::vector<std::string>& axis_order) {
    Model m;
    // An axis at 0 is an axis at the default, whichever way the caller wrote it.
    std::vector<NormLocation> locations = given;
    for (auto& loc : locations) std::erase_if(loc, [](const auto& kv) { return kv.second == 0.0; });
    const std::size_t n = locations.size();
    m.order.resize(n);
    for (std::size_t i = 0; i < n; ++i) m.order[i] = i;
    const std::vector<SortKey> keys = sort_keys(locations, axis_order);
    std::stable_sort(m.order.begin(), m.order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    model::NameMap<std::pair<double, double>> extent;  // axis → (smallest, largest)
    for (const auto& loc : locations)
        for (const auto& [tag, v] : loc) {
            auto [it, added] = extent.try_emplace(tag, v, v);
            if (!added) it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
        }

    m.regions.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const NormLocation& loc = locations[m.order[k]];
        Region& region = m.regions[k];
        for (const auto& [tag, v] : loc) {
            const auto& [lo, hi] = extent.at(tag);
            region[tag] = v > 0 ? Triple{0.0, v, hi} : Triple{lo, v, 0.0};
        }
        // Cut back by every earlier master off the default on the same axes that lies inside
        // the region.
        for (std::size_t j = 0; j < k; ++j) {
            const NormLocation& prev = locations[m.order[j]];
            bool inside = prev.size() == region.size();
            for (const auto& [tag, p] : prev) {
                auto it = region.find(tag);
                if (it == region.end()) {
                    inside = false;
                    break;
                }
                const Triple& t = it->second;
                if (!(p == t.peak || (t.lower < p && p < t.upper))) {
                    inside = false;
                    break;
                }
            }
            if (!inside) continue;
            double best = -1.0;
            std::vector<std::pair<std::string, Triple>> chosen;
            for (const auto& [tag, p] : prev) {
                const Triple& t = region.at(tag);
                Triple cut = t;
                double ratio = 0.0;
                if (p < t.peak) {
                    cut.lower = p;
                    ratio = (p - t.peak) / (t.lower - t.peak);
                } else if (p > t.peak) {
                    cut.upper = p;
                    ratio = (p - t.peak) / (t.upper - t.peak);
                } else {
                    continue;
                }
                if (ratio > best) {
                    chosen.clear();
                    best = ratio;
                }
                if (ratio == best) {
                    std::erase_if(chosen, [&](const auto& c) { return c.first == tag; });
                    chosen.emplace_back(tag, cut);
                }
            }
            for (const auto& [tag, cut] : chosen) region[tag] = cut;
        }
    }

    m.weights.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < k; ++j) {
            const double s = scalar(locations[m.order[k]], m.regions[j]);
            if (s != 0.0) m.weights[k].emplace_back(j, s);
        }
    return m;
}

std::vector<std::vector<double>> Model::deltas(const std::vector<std::vector<double>>& values) const {
    const std::size_t len = values.empty() ? 0 : values.front().size();
    std::vector<std::vector<double>> out;
    out.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& src = values[order[k]];
        std::vector<double> d(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(len));
        for (const auto& [j, w] : weights[k])
            for (std::size_t i = 0; i < len; ++i) d[i] -= w * out[j][i];
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<double> Model::interpolate(const std::vector<std::vector<double>>& values, const NormLocation& location) const {
    const std::size_t len = values.empty() ? 0 : values.front().size();
    std::vector<double> out(len, 0.0);
    const auto d = deltas(values);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double s = scalar(location, regions[k]);
        if (s == 0.0) continue;
        for (std::size_t i = 0; i < len; ++i) out[i] += s * d[k][i];
    }
    return out;
}

std::vector<double> Model::deltas_of(const std::vector<double>& values) const {
    std::vector<double> out;
    out.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        double d = values[order[k]];
        for (const auto& [j, w] : weights[k]) d -= w * out[j];
        out.push_back(d);
    }
    return out;
}

double Model::interpolate_one(const std::vector<double>& values, const NormLocation& location) const {
    const auto d = deltas_of(values);
    double out = 0.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double s = scalar(location, regions[k]);
        if (s != 0.0) out += s * d[k];
    }
    return out;
}

}  // namespace quillery::interp
