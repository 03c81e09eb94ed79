// The design-space model: master order, regions of influence, delta weights, evaluation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/interp/interp.h"
#include "core/model/font.h"

namespace quillery::interp {

namespace {

// |v| × 1,000,000 truncated, saturating; NaN gives 0.
std::int64_t sort_magnitude(double v) {
    if (std::isnan(v)) return 0;
    const double q = std::trunc(std::abs(v) * 1'000'000.0);
    if (q >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(q);
}

// Masters off the default on fewer axes first; then by (tag, magnitude) pairs. The sign is not
// part of the key: -0.5 and +0.5 compare equal and keep the caller's order.
bool key_less(const NormLocation& a, const NormLocation& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        if (ia->first != ib->first) return ia->first < ib->first;
        const auto qa = sort_magnitude(ia->second), qb = sort_magnitude(ib->second);
        if (qa != qb) return qa < qb;
    }
    return false;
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

Model Model::make(const std::vector<NormLocation>& locations) {
    Model m;
    const std::size_t n = locations.size();
    m.order.resize(n);
    for (std::size_t i = 0; i < n; ++i) m.order[i] = i;
    std::stable_sort(m.order.begin(), m.order.end(),
                     [&](std::size_t a, std::size_t b) { return key_less(locations[a], locations[b]); });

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
        // Cut back by every earlier master that lies inside the region.
        for (std::size_t j = 0; j < k; ++j) {
            const NormLocation& prev = locations[m.order[j]];
            bool inside = true;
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

// A value within a billionth of a multiple of 2^-20 is that multiple: the sum of deltas times
// scalars leaves a trace of rounding on values that are exact (8.5 read as 8.499999999999998),
// which rounding to whole units would then turn the wrong way.
namespace {
double without_trace(double v) {
    const double r = std::round(v * 1048576.0) / 1048576.0;
    return std::abs(r - v) < 1e-9 ? r : v;
}
}  // namespace

std::vector<double> Model::interpolate(const std::vector<std::vector<double>>& values, const NormLocation& location) const {
    const std::size_t len = values.empty() ? 0 : values.front().size();
    std::vector<double> out(len, 0.0);
    const auto d = deltas(values);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const double s = scalar(location, regions[k]);
        if (s == 0.0) continue;
        for (std::size_t i = 0; i < len; ++i) out[i] += s * d[k][i];
    }
    for (double& v : out) v = without_trace(v);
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
    return without_trace(out);
}

}  // namespace quillery::interp
