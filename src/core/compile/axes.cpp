// The design space a variable build is asked for, checked before any master is placed in it:
// each axis a tag of its own, a name of its own and a range in order, each instance a number
// inside every axis it names. A fault is named for what it is, never taken for a fault of the
// masters or of feature code the build would write from it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/compile/detail.h"
#include "core/model/font.h"

namespace quillery::compile::detail {

namespace {

// An OpenType tag: one to four printable ASCII characters, spaces only at its end.
bool valid_tag(std::string_view tag) {
    if (tag.empty() || tag.size() > 4 || tag.front() == ' ') return false;
    bool space = false;
    for (char c : tag) {
        if (c < 0x20 || c > 0x7E) return false;
        if (c == ' ') space = true;
        else if (space) return false;
    }
    return true;
}

// A number as the messages quote it: "5000", "1e+308", "nan".
std::string said_number(double v) { return fmt::format("{}", v); }

Error space_fault(Error::Kind kind, std::vector<std::string> values) { return Error{.kind = kind, .values = std::move(values)}; }

// Where the axis's map turns back: two of its user values, in order, whose design values do not
// rise with them (two masters would then sit at one place, or an instance between them be read
// backwards). None when the map rises all along.
std::optional<std::pair<std::pair<double, double>, std::pair<double, double>>> map_turn(const model::Axis& a) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& p : a.map)
        if (std::isfinite(p.first) && std::isfinite(p.second)) pairs.push_back(p);
    if (pairs.size() < 2) return std::nullopt;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].second < pairs[i - 1].second || (pairs[i].first == pairs[i - 1].first && pairs[i].second != pairs[i - 1].second))
            return std::pair{pairs[i - 1], pairs[i]};
    return std::nullopt;
}

}  // namespace

std::optional<Error> design_space_error(const std::vector<model::Axis>& axes, const std::vector<InstanceValue>& values) {
    using K = Error::Kind;
    for (const auto& a : axes) {
        if (!valid_tag(a.tag)) return space_fault(K::axis_tag_invalid, {a.tag, a.name});
        const std::pair<const char*, double> ends[] = {{"minimum", a.min}, {"default", a.default_}, {"maximum", a.max}};
        for (const auto& [end, v] : ends)
            if (!std::isfinite(v)) return space_fault(K::axis_value_not_finite, {a.tag, a.name, end, said_number(v)});
        if (a.min > a.max) return space_fault(K::axis_range_inverted, {a.tag, a.name, said_number(a.min), said_number(a.max)});
        if (a.default_ < a.min || a.default_ > a.max)
            return space_fault(K::axis_default_outside, {a.tag, a.name, said_number(a.default_), said_number(a.min), said_number(a.max)});
        if (const auto turn = map_turn(a))
            return space_fault(K::axis_map_not_rising, {a.tag, a.name, said_number(turn->first.first), said_number(turn->first.second),
                                                  said_number(turn->second.first), said_number(turn->second.second)});
    }
    for (std::size_t i = 0; i < axes.size(); ++i)
        for (std::size_t j = i + 1; j < axes.size(); ++j) {
            if (axes[i].tag == axes[j].tag) return space_fault(K::axes_same_tag, {axes[i].tag, axes[i].name, axes[j].name});
            if (axes[i].name == axes[j].name && !axes[i].name.empty())
                return space_fault(K::axes_same_name, {axes[i].name, axes[i].tag, axes[j].tag});
        }
    for (const auto& v : values) {
        const model::Axis* axis = nullptr;
        for (const auto& a : axes)
            if (a.tag == v.axis) axis = &a;
        if (!axis) continue;
        if (!std::isfinite(v.value)) return space_fault(K::instance_value_not_finite, {v.instance, axis->tag, axis->name, said_number(v.value)});
        const double lo = v.design ? std::min(axis->to_design(axis->min), axis->to_design(axis->max)) : axis->min;
        const double hi = v.design ? std::max(axis->to_design(axis->min), axis->to_design(axis->max)) : axis->max;
        if (v.value < lo || v.value > hi)
            return space_fault(K::instance_outside_axis, {v.instance, axis->tag, axis->name, said_number(v.value), said_number(lo), said_number(hi)});
    }
    return std::nullopt;
}

}  // namespace quillery::compile::detail
