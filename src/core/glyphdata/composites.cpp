// Building accented letters and look-alikes from the glyphs a font already has.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/align/align.h"
#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata {
namespace {

using internal::layer_for;

bool has_anchor_named(const model::Layer& layer, const std::vector<std::string>& names) {
    for (const model::Anchor& a : layer.anchors)
        if (std::find(names.begin(), names.end(), a.name) != names.end()) return true;
    return false;
}

// Gives the marks of a recipe their default anchors when they have no attaching anchor,
// then gives the base the default anchors the marks attach to, unless it already has one
// of them. Changes the mark and base glyphs of the font.
void prepare_anchors(model::Font& font, const std::vector<std::string>& names, const std::string& master_id) {
    std::vector<std::string> wanted;
    for (std::size_t i = 1; i < names.size(); ++i) {
        const auto index = font.glyph_index(names[i]);
        if (!index) continue;
        model::Layer* layer = layer_for(font.glyphs[*index], master_id);
        if (layer == nullptr) continue;
        const bool attaches = std::any_of(layer->anchors.begin(), layer->anchors.end(),
                                          [](const model::Anchor& a) { return a.name.starts_with('_'); });
        if (!attaches) {
            auto defaults = default_anchors(font, font.glyphs[*index], master_id);
            layer = layer_for(font.glyphs[*index], master_id);
            layer->anchors.insert(layer->anchors.end(), defaults.begin(), defaults.end());
        }
        for (const model::Anchor& a : layer->anchors)
            if (a.name.size() > 1 && a.name.starts_with('_')) wanted.push_back(a.name.substr(1));
    }
    if (wanted.empty()) return;

    const auto base_index = font.glyph_index(names[0]);
    if (!base_index) return;
    const model::Layer* base_layer = layer_for(font.glyphs[*base_index], master_id);
    if (base_layer == nullptr || has_anchor_named(*base_layer, wanted)) return;
    const auto defaults = default_anchors(font, font.glyphs[*base_index], master_id);
    model::Layer* layer = layer_for(font.glyphs[*base_index], master_id);
    for (const model::Anchor& a : defaults) {
        const bool is_wanted = std::find(wanted.begin(), wanted.end(), a.name) != wanted.end();
        const bool present = std::any_of(layer->anchors.begin(), layer->anchors.end(),
                                         [&a](const model::Anchor& b) { return b.name == a.name; });
        if (is_wanted && !present) layer->anchors.push_back(a);
    }
}

// A Greek capital with tonos: the accent starts where the letter's ink started and the
// letter moves right to make room.
void shift_for_tonos(const model::Font& font, model::Layer& composite, const std::vector<std::string>& names,
                     const std::string& master_id) {
    const geom::BezPath base_path = font.glyph_path(names[0], master_id);
    const geom::BezPath tonos_path = font.glyph_path(names[1], master_id);
    if (base_path.empty() || tonos_path.empty()) return;
    const geom::Rect base_box = geom::bbox(base_path);
    const geom::Rect tonos_box = geom::bbox(tonos_path);
    if (base_box.is_empty() || tonos_box.is_empty()) return;
    const double base_edge = std::max(base_box.x0, 0.0);
    const double shift = std::round(base_edge - (composite.components[1].xform.e + tonos_box.x0));
    if (!(shift > 0)) return;
    for (model::Component& c : composite.components) c.xform.e += shift;
    for (model::Anchor& a : composite.anchors) a.x += shift;
    composite.width += shift;
}

}  // namespace

std::optional<std::string> resolve_in_font(const model::Font& font, std::string_view name) {
    if (font.glyph_index(name)) return std::string(name);
    if (const auto c = char_for_name(name))
        if (const auto index = font.glyph_for_char(*c)) return font.glyphs[*index].name;
    return std::nullopt;
}

std::optional<std::vector<std::string>> recipe_in_font(const model::Font& font, std::uint32_t character) {
    auto names = recipe(character);
    if (!names) return std::nullopt;
    for (std::string& name : *names) {
        auto resolved = resolve_in_font(font, name);
        if (!resolved) return std::nullopt;
        name = std::move(*resolved);
    }
    return names;
}

bool build_composite(model::Font& font, std::size_t glyph_index) {
    if (glyph_index >= font.glyphs.size()) return false;  // a caller's slip must not corrupt memory
    const auto character = internal::glyph_char(font.glyphs[glyph_index]);
    if (!character) return false;
    const auto names = recipe_in_font(font, *character);
    if (!names) return false;
    const bool capital = category(font.glyphs[glyph_index]) == Category::Uppercase;
    const bool tonos = names->size() == 2 && (*names)[1] == "tonos" && capital;

    for (const std::string& master_id : model::master_ids(font.masters)) {
        if (names->size() >= 2) prepare_anchors(font, *names, master_id);

        model::Layer composite;
        composite.components = model::Component::list_from_names(*names);
        align::place_marks(font, composite, master_id);
        if (const model::Glyph* base = font.glyph((*names)[0]))
            if (const model::Layer* base_layer = layer_for(*base, master_id)) {
                composite.width = base_layer->width;
                composite.anchors = base_layer->anchors;
            }
        if (tonos) shift_for_tonos(font, composite, *names, master_id);
        font.glyphs[glyph_index].layers[master_id] = std::move(composite);
    }
    return true;
}

std::size_t compose_glyphs(model::Font& font, const std::vector<std::size_t>& glyph_indices) {
    struct Candidate {
        std::size_t index;
        std::vector<std::string> names;
    };
    std::vector<Candidate> remaining;
    for (std::size_t index : glyph_indices) {
        if (index >= font.glyphs.size()) continue;
        const auto character = internal::glyph_char(font.glyphs[index]);
        if (!character) continue;
        auto names = recipe_in_font(font, *character);
        if (!names) names = recipe(*character);  // only orders the work; the build will fail
        if (!names) continue;
        remaining.push_back({index, std::move(*names)});
    }

    std::size_t built = 0;
    while (!remaining.empty()) {
        std::unordered_set<std::string> pending;
        for (const Candidate& c : remaining) pending.insert(font.glyphs[c.index].name);
        std::vector<Candidate> pass, waiting;
        for (Candidate& c : remaining) {
            const std::string& own = font.glyphs[c.index].name;
            const bool ready = std::none_of(c.names.begin(), c.names.end(),
                                            [&](const std::string& n) { return n != own && pending.contains(n); });
            (ready ? pass : waiting).push_back(std::move(c));
        }
        if (pass.empty()) std::swap(pass, waiting);  // recipes that refer to each other: build them all now
        for (const Candidate& c : pass) {
            if (!build_composite(font, c.index)) continue;
            align::mark_aligned(font, c.index);
            ++built;
        }
        remaining = std::move(waiting);
    }
    if (built > 0) align::resolve_all(font);
    return built;
}

std::vector<std::uint32_t> composable_missing(const model::Font& font, std::string_view master_id) {
    std::vector<std::uint32_t> kept;
    const internal::Lookup lookup(font);
    for (std::uint32_t c : charset("latin")) {
        if (lookup.glyph_for_char(c) || lookup.glyph(name_for_char(c))) continue;
        const auto names = recipe(c);
        if (!names) continue;
        const bool ready = std::all_of(names->begin(), names->end(),
                                       [&](const std::string& name) { return lookup.drawn_in(name, master_id); });
        if (ready) kept.push_back(c);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

}  // namespace quillery::glyphdata
