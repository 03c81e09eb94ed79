// Where a derived master goes: its axis made or widened, occupied locations refused, the
// master added as a copy of its source, and the source proposed for an automation.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/derive/derive.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::automate {

namespace {

// Two coordinates closer than this name the same place.
constexpr double SAME_PLACE = 0.5;

std::string lower_ascii_trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\n\r\f\v");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\n\r\f\v");
    std::string out(s.substr(b, e - b + 1));
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

}  // namespace

std::string location_value_text(double v) {
    const double r = std::round(v);
    if (std::abs(v - r) <= 1e-6) return fmt::format("{}", static_cast<long long>(r));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

void round_derived_layer(model::Layer& layer) { layer.round_coordinates(); }

void ensure_axis(model::Font& font, std::string_view tag, std::string_view name, double default_value, double value) {
    auto it = std::find_if(font.axes.begin(), font.axes.end(), [&](const model::Axis& a) { return a.tag == tag; });
    if (it != font.axes.end()) {
        it->min = std::min(it->min, value);
        it->max = std::max(it->max, value);
    } else {
        model::Axis axis;
        axis.tag = tag;
        axis.name = name;
        axis.min = std::min(default_value, value);
        axis.default_ = default_value;
        axis.max = std::max(default_value, value);
        font.axes.push_back(std::move(axis));
    }
    for (auto& m : font.masters) {
        if (m.location.find(tag) == m.location.end()) m.location.emplace(std::string(tag), default_value);
    }
}

std::optional<Message> check_free_location(const model::Font& font, const model::Location& location,
                                           const std::pair<std::string_view, double>& new_axis) {
    std::set<std::string, std::less<>> tags;
    for (const auto& a : font.axes) tags.insert(a.tag);
    tags.insert(std::string(new_axis.first));
    for (const auto& [t, v] : location) tags.insert(t);
    auto fallback = [&](std::string_view t) {
        if (t == new_axis.first) return new_axis.second;
        for (const auto& a : font.axes) {
            if (a.tag == t) return a.default_;
        }
        return 0.0;
    };
    auto value_in = [&](const model::Location& loc, std::string_view t) {
        auto it = loc.find(t);
        return it != loc.end() ? it->second : fallback(t);
    };
    for (const auto& m : font.masters) {
        const bool same = std::all_of(tags.begin(), tags.end(), [&](const std::string& t) {
            return std::abs(value_in(m.location, t) - value_in(location, t)) < SAME_PLACE;
        });
        if (!same) continue;
        auto it = location.find(new_axis.first);
        const std::string value = location_value_text(it != location.end() ? it->second : new_axis.second);
        return Message{fmt::format("a master already exists at {} {}: \"{}\"", new_axis.first, value, m.name),
                       fmt::format("un master existe déjà à {} {} : « {} »", new_axis.first, value, m.name)};
    }
    return std::nullopt;
}

MasterResult add_master_from(model::Font& font, std::string_view source_id, std::string_view name,
                             const model::Location& location) {
    const model::Master* source = font.master(source_id);
    if (!source) return std::unexpected(Message{"master not found", "master introuvable"});
    std::size_t n = font.masters.size() + 1;
    std::string id;
    for (;; ++n) {
        id = fmt::format("m{:02}", n);
        if (!font.master(id)) break;
    }
    model::Master master = *source;
    master.id = id;
    master.name = name;
    master.location = location;
    master.source_id.clear();
    master.source_index.reset();
    const std::string source_key(source_id);  // `source` dangles once the list grows
    font.masters.push_back(std::move(master));
    for (auto& g : font.glyphs) {
        auto it = g.layers.find(source_key);
        if (it == g.layers.end()) continue;
        model::Layer copy = it->second;
        g.layers.insert_or_assign(id, std::move(copy));
    }
    return id;
}

std::string automation_source(const model::Font& font) {
    if (font.masters.empty()) return {};
    if (!font.axes.empty()) {
        for (const auto& m : font.masters) {
            const bool at_defaults = std::all_of(font.axes.begin(), font.axes.end(), [&](const model::Axis& a) {
                auto it = m.location.find(a.tag);
                return it == m.location.end() || std::abs(it->second - a.default_) <= 1e-9;
            });
            if (at_defaults) return m.id;
        }
    }
    for (const auto& m : font.masters) {
        if (lower_ascii_trimmed(m.name) == "regular") return m.id;
    }
    return font.masters.front().id;
}

}  // namespace quillery::automate
