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
#include "core/lang/lang.h"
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

std::string axis_label(const model::Axis& a) {
    if (a.name.empty() || a.name == a.tag) return lang::quote(a.tag);
    return fmt::format("{} ({})", lang::quote(a.name), lang::quote(a.tag));
}

std::string say(const char* fr, const char* en, auto&&... args) {
    return fmt::format(fmt::runtime(lang::tr(fr, en)), std::forward<decltype(args)>(args)...);
}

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

std::optional<std::string> design_space_fault(const std::vector<model::Axis>& axes, const std::vector<InstanceValue>& values) {
    for (const auto& a : axes) {
        if (!valid_tag(a.tag))
            return say("axe {} : l’étiquette {} n’est pas une étiquette OpenType (un à quatre caractères ASCII imprimables, espaces à la fin seulement)",
                       "axis {}: the tag {} is not an OpenType tag (one to four printable ASCII characters, spaces only at the end)",
                       lang::quote(a.name.empty() ? a.tag : a.name), lang::quote(a.tag));
        const std::pair<std::string, double> ends[] = {{lang::tr("le minimum", "minimum"), a.min},
                                                       {lang::tr("la valeur par défaut", "default"), a.default_},
                                                       {lang::tr("le maximum", "maximum"), a.max}};
        for (const auto& [end, v] : ends)
            if (!std::isfinite(v))
                return say("axe {} : {} {} n’est pas un nombre fini", "axis {}: the {} {} is not a finite number", axis_label(a), end, v);
        if (a.min > a.max)
            return say("axe {} : son minimum {} dépasse son maximum {}", "axis {}: its minimum {} is above its maximum {}", axis_label(a), a.min,
                       a.max);
        if (a.default_ < a.min || a.default_ > a.max)
            return say("axe {} : sa valeur par défaut {} est hors de son étendue ({} à {})",
                       "axis {}: its default {} lies outside its range ({} to {})", axis_label(a), a.default_, a.min, a.max);
        if (const auto turn = map_turn(a))
            return say("axe {} : sa correspondance ne croît pas : {} donne {}, puis {} donne {}",
                       "axis {}: its map does not rise: {} gives {}, then {} gives {}", axis_label(a), turn->first.first,
                       turn->first.second, turn->second.first, turn->second.second);
    }
    for (std::size_t i = 0; i < axes.size(); ++i)
        for (std::size_t j = i + 1; j < axes.size(); ++j) {
            if (axes[i].tag == axes[j].tag)
                return say("les axes {} et {} portent la même étiquette {}", "the axes {} and {} share the tag {}",
                           lang::quote(axes[i].name), lang::quote(axes[j].name), lang::quote(axes[i].tag));
            if (axes[i].name == axes[j].name && !axes[i].name.empty())
                return say("les axes {} et {} portent le même nom {}", "the axes {} and {} share the name {}", lang::quote(axes[i].tag),
                           lang::quote(axes[j].tag), lang::quote(axes[i].name));
        }
    for (const auto& v : values) {
        const model::Axis* axis = nullptr;
        for (const auto& a : axes)
            if (a.tag == v.axis) axis = &a;
        if (!axis) continue;
        const std::string name = v.instance.empty() ? lang::tr("(sans nom)", "(unnamed)") : lang::quote(v.instance);
        if (!std::isfinite(v.value))
            return say("instance {} : sa valeur {} sur l’axe {} n’est pas un nombre fini", "instance {}: its value {} on the axis {} is not a finite number",
                       name, v.value, axis_label(*axis));
        const double lo = v.design ? std::min(axis->to_design(axis->min), axis->to_design(axis->max)) : axis->min;
        const double hi = v.design ? std::max(axis->to_design(axis->min), axis->to_design(axis->max)) : axis->max;
        if (v.value < lo || v.value > hi)
            return say("instance {} : sa valeur {} sur l’axe {} est hors de l’axe ({} à {})", "instance {}: its value {} on the axis {} lies outside the axis ({} to {})",
                       name, v.value, axis_label(*axis), lo, hi);
    }
    return std::nullopt;
}

std::optional<Error> design_space_error(const std::vector<model::Axis>& axes, const std::vector<InstanceValue>& values) {
    std::optional<std::string> english, french;
    {
        const lang::LanguageGuard language(true);
        english = design_space_fault(axes, values);
    }
    if (!english) return std::nullopt;
    {
        const lang::LanguageGuard language(false);
        french = design_space_fault(axes, values);
    }
    return Error{.kind = Error::Kind::design_space, .detail = std::move(*english), .detail_fr = french.value_or("")};
}

}  // namespace quillery::compile::detail
