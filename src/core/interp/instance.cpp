// Interpolated layers and static instances: layers flattened into lists of numbers, evaluated
// with the model, and rebuilt from a template layer.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/interp/interp.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model/scan.h"

namespace quillery::interp {

namespace {

// An instance's metrics rounded as every value a build writes: halves up, so -250.5 gives -250.
double round_half_up(double v) { return std::isfinite(v) ? std::floor(v + 0.5) : v; }

model::Layer with_sorted_anchors(const model::Layer& layer) {
    model::Layer copy = layer;
    std::stable_sort(copy.anchors.begin(), copy.anchors.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return copy;
}

// The master layers of a glyph in font order (a copy with sorted anchors, or nothing), then its
// readable intermediate layers with their normalised locations appended to `locations`.
struct GlyphMasters {
    std::vector<std::optional<model::Layer>> layers;
    std::vector<NormLocation> locations;
    bool braces = false;
};

GlyphMasters glyph_masters(const model::Glyph& glyph, const std::vector<std::string>& ids,
                           const std::vector<NormLocation>& master_locations, const std::vector<model::Axis>& axes) {
    GlyphMasters out;
    for (const auto& id : ids) {
        auto it = glyph.layers.find(id);
        if (it == glyph.layers.end()) out.layers.emplace_back();
        else out.layers.emplace_back(with_sorted_anchors(it->second));
    }
    out.locations = master_locations;
    for (const auto& key : brace_layers(glyph.layers)) {
        auto loc = model::brace_location(key);
        if (!loc) continue;
        out.locations.push_back(normalize(axes, *loc));
        out.layers.emplace_back(with_sorted_anchors(glyph.layers.find(key)->second));
        out.braces = true;
    }
    return out;
}

// Every entry present and compatible with the first one.
bool interpolable(const std::vector<std::optional<model::Layer>>& layers) {
    if (layers.empty() || !layers.front()) return false;
    for (std::size_t i = 1; i < layers.size(); ++i)
        if (!layers[i] || incompatibility_in(*layers.front(), *layers[i], true)) return false;
    return true;
}

// A component stays aligned only when every layer aligns it: where one layer places it by hand,
// its offset interpolates with the others, as the variable font's does, and no alignment
// redone on the instance overrides it.
void keep_common_alignment(model::Layer& out, const std::vector<std::optional<model::Layer>>& layers) {
    for (std::size_t i = 0; i < out.components.size(); ++i)
        out.components[i].aligned = std::ranges::all_of(layers, [&](const std::optional<model::Layer>& l) {
            return i < l->components.size() && l->components[i].aligned;
        });
}

model::Layer interpolate_layers(const std::vector<std::optional<model::Layer>>& layers, const Model& model,
                                const NormLocation& at) {
    std::vector<std::vector<double>> values;
    values.reserve(layers.size());
    for (const auto& l : layers) values.push_back(layer_values(*l));
    model::Layer out = layer_from_values(*layers.front(), model.interpolate(values, at));
    keep_common_alignment(out, layers);
    return out;
}

std::vector<NormLocation> master_locations(const model::Font& font) {
    std::vector<NormLocation> out;
    for (const auto& m : font.masters) out.push_back(normalize(font.axes, m.location));
    return out;
}

}  // namespace

std::vector<double> layer_values(const model::Layer& layer) {
    std::vector<double> v;
    v.push_back(layer.width);
    for (const auto& c : layer.contours)
        for (const auto& n : c.nodes) {
            v.push_back(n.x);
            v.push_back(n.y);
        }
    v.push_back(layer.ink ? layer.ink->min : 0.0);
    v.push_back(layer.ink ? layer.ink->max : 0.0);
    for (const auto& c : layer.contours) {
        v.push_back(c.ink ? c.ink->min : 0.0);
        v.push_back(c.ink ? c.ink->max : 0.0);
        for (const auto& n : c.nodes) {
            v.push_back(n.w.value_or(1.0));
            v.push_back(n.cap.value_or(0.0));
        }
    }
    for (const auto& comp : layer.components)
        for (double x : {comp.xform.a, comp.xform.b, comp.xform.c, comp.xform.d, comp.xform.e, comp.xform.f}) v.push_back(x);
    for (const auto& a : layer.anchors) {
        v.push_back(a.x);
        v.push_back(a.y);
    }
    return v;
}

model::Layer layer_from_values(const model::Layer& layer, const std::vector<double>& values) {
    model::Layer out = layer;
    std::size_t i = 0;
    auto next = [&] { return i < values.size() ? values[i++] : (++i, 0.0); };
    auto ink_pair = [&](std::optional<brush::Brush>& ink) {
        const double lo = next(), hi = next();
        if (!ink) return;
        ink->min = std::max(lo, 1.0);
        ink->max = std::max(hi, ink->min);
    };
    out.width = next();
    for (auto& c : out.contours)
        for (auto& n : c.nodes) {
            n.x = next();
            n.y = next();
        }
    ink_pair(out.ink);
    for (auto& c : out.contours) {
        ink_pair(c.ink);
        for (auto& n : c.nodes) {
            const double w = next(), cap = next();
            if (n.w) n.w = std::clamp(w, 0.0, 1.0);
            if (n.cap) n.cap = cap;
        }
    }
    for (auto& comp : out.components) {
        auto& t = comp.xform;
        t.a = next(), t.b = next(), t.c = next(), t.d = next(), t.e = next(), t.f = next();
    }
    for (auto& a : out.anchors) {
        a.x = next();
        a.y = next();
    }
    return out;
}

Interpolator Interpolator::make(const model::Font& font) {
    Interpolator ip;
    ip.locations = master_locations(font);
    ip.model = Model::make(ip.locations, axis_tags(font.axes));
    ip.axes = font.axes;
    ip.ids = model::master_ids(font.masters);
    return ip;
}

std::optional<model::Layer> Interpolator::layer(const model::Glyph& glyph, const model::Location& location) const {
    GlyphMasters gm = glyph_masters(glyph, ids, locations, axes);
    if (!interpolable(gm.layers)) return std::nullopt;
    if (gm.braces) return interpolate_layers(gm.layers, Model::make(gm.locations, axis_tags(axes)), normalize(axes, location));
    return interpolate_layers(gm.layers, model, normalize(axes, location));
}

namespace {

// The location kept within the masters on each axis: an axis may reach past its outermost
// masters (to span the instances), and there the font stays as those masters draw it.
NormLocation within_masters(const std::vector<model::Axis>& axes, const std::vector<NormLocation>& masters, NormLocation at) {
    for (const auto& axis : axes) {
        auto it = at.find(axis.tag);
        if (it == at.end()) continue;
        double lo = 0.0, hi = 0.0;
        for (const auto& m : masters) {
            auto v = m.find(axis.tag);
            const double x = v != m.end() ? v->second : 0.0;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        it->second = std::clamp(it->second, lo, hi);
        if (it->second == 0.0) at.erase(it);
    }
    return at;
}

// The master nearest to `at`, the first among equals; the first one for a font without axes.
std::size_t nearest_master(const model::Font& font, const std::vector<NormLocation>& locations, const NormLocation& at) {
    std::size_t nearest = 0;
    if (!font.axes.empty() && font.masters.size() > 1) {
        auto distance = [&](const NormLocation& loc) {
            double sum = 0.0;
            for (const auto& axis : font.axes) {
                auto a = loc.find(axis.tag);
                auto b = at.find(axis.tag);
                const double d = (a != loc.end() ? a->second : 0.0) - (b != at.end() ? b->second : 0.0);
                sum += d * d;
            }
            return sum;
        };
        double best = distance(locations[0]);
        for (std::size_t m = 1; m < locations.size(); ++m) {
            const double d = distance(locations[m]);
            if (d < best) best = d, nearest = m;
        }
    }
    return nearest;
}

// Kerning: every pair of any master, each master giving what its own kerning gives for the
// pair where it does not list it (the first glyph with the second's group, the first's group
// with the second glyph, the two groups, else 0), as the variable font's kerning does; rounded
// halves up, as a build rounds a UFO instance's values. A pair that interpolates to 0 stays when
// a glyph is on one of its sides, as it still hides its groups' value there; a pair of two
// groups goes, unless a master stores it as an explicit 0 (compressed kerning writes those to
// stop a class value). A pair of glyphs that a glyph–group and a group–glyph pair both cover is a
// pair of its own: which of the two applies differs between the masters.
model::KerningMap interpolated_kerning(const model::Font& font, const Model& master_model, const NormLocation& at) {
    std::set<std::pair<std::string, std::string>> pairs;
    std::vector<model::KernLookup> lookups;
    for (const auto& m : font.masters) {
        lookups.push_back(font.kern_lookup(m.id));
        for (const auto& [first, seconds] : m.kerning)
            for (const auto& [second, value] : seconds) pairs.emplace(first, second);
    }
    for (auto& crossed : font.crossed_kern_pairs()) pairs.insert(std::move(crossed));
    model::KerningMap kerning;
    std::vector<double> values(font.masters.size());
    for (const auto& [first, second] : pairs) {
        bool explicit_zero = false;
        for (std::size_t k = 0; k < font.masters.size(); ++k) {
            const auto& m = font.masters[k];
            if (auto f = m.kerning.find(first); f != m.kerning.end())
                if (auto sec = f->second.find(second); sec != f->second.end() && sec->second == 0.0) explicit_zero = true;
            values[k] = lookups[k].value(first, second);
        }
        const double interpolated = master_model.interpolate_one(values, at);
        const double v = std::isfinite(interpolated) ? std::floor(interpolated + 0.5) : interpolated;
        const bool over_groups = first.starts_with(model::KERN1_PREFIX) && second.starts_with(model::KERN2_PREFIX);
        if (v != 0.0 || explicit_zero || !over_groups) kerning[first][second] = v == 0.0 ? 0.0 : v;
    }
    return kerning;
}

}  // namespace

std::expected<std::pair<model::Font, std::vector<std::string>>, std::string> instance(const model::Font& font,
                                                                                     const model::Location& location,
                                                                                     std::string_view name, bool english) {
    if (!has_default_master(font)) return std::unexpected(no_default_master_message(english));
    const std::vector<NormLocation> locations = master_locations(font);
    const NormLocation at = within_masters(font.axes, locations, normalize(font.axes, location));
    const Model master_model = Model::make(locations, axis_tags(font.axes));

    const std::size_t nearest = nearest_master(font, locations, at);

    model::Font r = font;
    r.cross.reset();
    r.scans.clear();
    r.apply_rules(location);
    const model::Font s = r;
    r.axes.clear();
    r.instances.clear();

    model::Master master = font.masters[nearest];
    master.id = "m01";
    master.name = std::string(name);
    master.location.clear();
    // The static font keeps its place on the weight and width axes (user values): its weight
    // and width classes are that place, as the font's own name for it may say otherwise
    // ("ExtraBlack" at 1000).
    for (const char* tag : {"wght", "wdth"})
        if (std::ranges::any_of(s.axes, [&](const model::Axis& a) { return a.tag == tag; }))
            if (auto it = location.find(tag); it != location.end()) master.location[tag] = it->second;
    auto metric = [&](double model::Master::* field) {
        std::vector<double> values;
        for (const auto& m : s.masters) values.push_back(m.*field);
        return master_model.interpolate_one(values, at);
    };
    master.ascender = round_half_up(metric(&model::Master::ascender));
    master.descender = round_half_up(metric(&model::Master::descender));
    master.x_height = round_half_up(metric(&model::Master::x_height));
    master.cap_height = round_half_up(metric(&model::Master::cap_height));
    master.line_gap = round_half_up(metric(&model::Master::line_gap));
    master.italic_angle = metric(&model::Master::italic_angle);
    // A declared line metric carries over when every master declares it.
    model::LineMetrics::each([&](const char*, std::optional<double> model::LineMetrics::* field) {
        std::vector<double> values;
        for (const auto& m : s.masters)
            if (const auto& v = m.declared.*field) values.push_back(*v);
        master.declared.*field = std::nullopt;
        if (!values.empty() && values.size() == s.masters.size())
            master.declared.*field = round_half_up(master_model.interpolate_one(values, at));
    });
    // The strikeout a build derives from the x-height (six tenths of it), taken from the
    // x-height before it is rounded, as UFO instancers do.
    if (const double x_height = metric(&model::Master::x_height); !master.declared.strikeout_position && x_height != 0.0)
        master.declared.strikeout_position = round_half_up(x_height * 0.6);

    master.kerning = interpolated_kerning(s, master_model, at);
    // The number values the feature code names, interpolated at the instance as the variable
    // font interpolates them and rounded as the metrics are; a number some master lacks keeps
    // the nearest master's value.
    for (auto& [key, value] : master.numbers) {
        std::vector<double> values;
        for (const auto& m : s.masters)
            if (auto it = m.numbers.find(key); it != m.numbers.end()) values.push_back(it->second);
        if (values.size() == s.masters.size()) value = round_half_up(master_model.interpolate_one(values, at));
    }
    r.masters = {master};

    const std::vector<std::string> ids = model::master_ids(s.masters);
    std::vector<std::string> listed;
    for (std::size_t gi = 0; gi < s.glyphs.size(); ++gi) {
        const model::Glyph& glyph = s.glyphs[gi];
        GlyphMasters gm = glyph_masters(glyph, ids, locations, s.axes);
        model::Layer out;
        if (interpolable(gm.layers)) {
            out = gm.braces ? interpolate_layers(gm.layers, Model::make(gm.locations, axis_tags(s.axes)), at)
                            : interpolate_layers(gm.layers, master_model, at);
        } else {
            if (nearest < ids.size() && gm.layers[nearest]) out = *gm.layers[nearest];
            else if (auto f = std::find_if(gm.layers.begin(), gm.layers.end(), [](const auto& l) { return l.has_value(); });
                     f != gm.layers.end())
                out = **f;
            if (s.masters.size() > 1) listed.push_back(glyph.name);
        }
        // The drawing stays as interpolated: the build converts the exact curves to
        // quadratics and rounds each point, anchor and advance once, at the end. Rounding
        // here first would move thin shapes by a unit before their conversion.
        r.glyphs[gi].layers.clear();
        r.glyphs[gi].layers.emplace("m01", std::move(out));
    }
    r.reindex();
    return std::pair{std::move(r), std::move(listed)};
}

bool has_default_master(const model::Font& font) {
    return std::any_of(font.masters.begin(), font.masters.end(),
                       [&](const model::Master& m) { return normalize(font.axes, m.location).empty(); });
}

std::string no_default_master_message(bool english) {
    return lang::tr(english, "aucun master n’est à l’emplacement par défaut des axes", "no master sits at the default location of the axes");
}

std::optional<std::pair<std::string, std::string>> same_location_masters(const model::Font& font) {
    const auto locations = master_locations(font);
    for (std::size_t i = 0; i < locations.size(); ++i)
        for (std::size_t j = i + 1; j < locations.size(); ++j)
            if (locations[i] == locations[j]) return std::pair{font.masters[i].name, font.masters[j].name};
    return std::nullopt;
}

std::string same_location_message(const std::pair<std::string, std::string>& names, bool english) {
    return fmt::format(fmt::runtime(lang::tr(english, "les masters {} et {} sont au même emplacement des axes",
                                             "masters {} and {} sit at the same location of the axes")),
                       names.first, names.second);
}

std::expected<model::Font, lang::Text> checked_instance(const model::Font& font, const model::Location& location,
                                                         std::string_view name) {
    if (auto same = same_location_masters(font))
        return std::unexpected(lang::Text{same_location_message(*same, true), same_location_message(*same, false)});
    auto made = instance(font, location, name, true);
    // A refusal is worded a second time, in French, only when there is one.
    if (!made) return std::unexpected(lang::Text{std::move(made.error()), instance(font, location, name, false).error()});
    return std::move(made->first);
}

}  // namespace quillery::interp
