// Smart components drawn in: each one replaced by its base glyph's poles interpolated at its
// piece values, in every master and intermediate layer.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::interp {

namespace {

bool is_smart(const model::Font& font, const model::Component& c) {
    const model::Glyph* base = font.glyph(c.base);
    return base && base->smart.varies();
}

// Each master's layer at one selection: its own layer when that is the selection it draws,
// else its pole layer of that selection; none when a master has neither.
std::optional<model::Glyph> poles_at(const model::Font& font, const model::Glyph& base, const model::NameMap<std::uint8_t>* selection) {
    model::Glyph g;
    for (const model::Master& m : font.masters) {
        const model::Layer* found = nullptr;
        auto own = base.layers.find(m.id);
        if (own != base.layers.end() && model::same_poles(base, model::smart_selection(base, m.id), selection)) found = &own->second;
        for (const model::SmartLayer& pole : base.smart.layers)
            if (!found && pole.master == m.id && model::same_poles(base, &pole.selection, selection)) found = &pole.layer;
        if (!found) return std::nullopt;
        g.layers.emplace(m.id, *found);
    }
    return g;
}

}  // namespace

std::optional<model::Layer> smart_drawing(const model::Font& font, const Interpolator& masters, const model::Glyph& base,
                                          const model::NameMap<double>& piece, std::string_view key) {
    if (font.master(key)) return model::smart_drawing(base, key, piece);
    const auto location = model::brace_location(key);
    if (!location) return std::nullopt;
    // The selections the glyph draws: its master layers' (the first master's first), then its poles'.
    std::vector<const model::NameMap<std::uint8_t>*> selections;
    auto add = [&](const model::NameMap<std::uint8_t>* s) {
        if (std::ranges::none_of(selections, [&](const auto* o) { return model::same_poles(base, o, s); })) selections.push_back(s);
    };
    for (const model::Master& m : font.masters)
        if (base.layers.contains(m.id)) add(model::smart_selection(base, m.id));
    for (const model::SmartLayer& pole : base.smart.layers) add(&pole.selection);
    if (selections.empty()) return std::nullopt;
    std::vector<model::Layer> interpolated;
    std::vector<const model::NameMap<std::uint8_t>*> drawn;
    for (const auto* s : selections) {
        auto glyph = poles_at(font, base, s);
        if (!glyph) continue;
        auto layer = masters.layer(*glyph, *location);
        if (!layer) continue;
        interpolated.push_back(std::move(*layer));
        drawn.push_back(s);
    }
    const model::NameMap<std::uint8_t>* own_selection = selections.front();
    const model::Layer* own = nullptr;
    if (auto it = base.layers.find(key); it != base.layers.end()) {
        own = &it->second;
        own_selection = model::smart_selection(base, key);
    }
    std::vector<model::SmartPole> poles;
    for (std::size_t i = 0; i < interpolated.size(); ++i) {
        if (!own && model::same_poles(base, drawn[i], own_selection)) own = &interpolated[i];
        else poles.push_back({drawn[i], &interpolated[i]});
    }
    if (!own) return std::nullopt;
    return model::smart_drawing(base, *own, own_selection, poles, piece);
}

bool draw_smart_components(model::Font& font) {
    bool changed = false;
    // A smart glyph's poles may hold smart components of their own: these are drawn in the next
    // round, a few rounds at most (cycles are refused before any build).
    for (int round = 0; round < 16; ++round) {
        struct Drawn {
            std::size_t glyph;
            std::string key;
            std::size_t component;
            model::Layer layer;
        };
        std::vector<Drawn> found;
        std::optional<Interpolator> masters;
        for (std::size_t gi = 0; gi < font.glyphs.size(); ++gi)
            for (const auto& [key, layer] : font.glyphs[gi].layers)
                for (std::size_t ci = 0; ci < layer.components.size(); ++ci) {
                    const model::Component& c = layer.components[ci];
                    if (!is_smart(font, c)) continue;
                    if (!masters) masters = Interpolator::make(font);
                    if (auto d = smart_drawing(font, *masters, *font.glyph(c.base), c.piece, key))
                        found.push_back({gi, key, ci, std::move(*d)});
                }
        if (found.empty()) break;
        changed = true;
        // Layer by layer, components in order: the drawn contours follow the layer's own, in
        // the order of the components they replace, as a decomposition orders them.
        for (std::size_t i = 0; i < found.size();) {
            model::Layer& layer = font.glyphs[found[i].glyph].layers.at(found[i].key);
            std::vector<model::Component> components;
            std::size_t next = 0;
            for (; i < found.size() && &font.glyphs[found[i].glyph].layers.at(found[i].key) == &layer; ++i) {
                Drawn& d = found[i];
                for (; next < d.component; ++next) components.push_back(std::move(layer.components[next]));
                const model::Affine placed = layer.components[next++].xform;
                for (model::Contour& c : d.layer.contours) {
                    for (model::Node& n : c.nodes) {
                        const model::Point p = placed.apply(n.pos());
                        n.x = p.x;
                        n.y = p.y;
                    }
                    layer.contours.push_back(std::move(c));
                }
                for (model::Component& c : d.layer.components) {
                    c.xform = placed * c.xform;
                    components.push_back(std::move(c));
                }
            }
            for (; next < layer.components.size(); ++next) components.push_back(std::move(layer.components[next]));
            layer.components = std::move(components);
        }
    }
    return changed;
}

std::optional<model::Font> smart_drawn(const model::Font& font) {
    const bool any = std::ranges::any_of(font.glyphs, [&](const model::Glyph& g) {
        return std::ranges::any_of(g.layers, [&](const auto& entry) {
            return std::ranges::any_of(entry.second.components, [&](const model::Component& c) { return is_smart(font, c); });
        });
    });
    if (!any) return std::nullopt;
    model::Font out = font;
    draw_smart_components(out);
    return out;
}

}  // namespace quillery::interp
