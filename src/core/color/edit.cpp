// Editing the colour layers and palettes of the model.
#include <fmt/format.h>

#include <algorithm>

#include "core/color/color.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::color {

namespace {

const std::string missing_glyph = "glyphe absent";

}  // namespace

// Layers made here point at entry 0, so palette 0 must hold a colour before they are used. When it
// is empty, every palette gains the default at its end, even a later one that already has colours.
void ensure_palette(model::Font& font) {
    if (font.palettes.empty()) font.palettes.emplace_back();
    if (!font.palettes.front().empty()) return;
    for (auto& p : font.palettes) p.push_back(DEFAULT_COLOR);
}

// With "a.base" taken, the next names tried are "a.base2", then "a.base3".
std::string free_name(const model::Font& font, std::string_view wanted) {
    if (!font.glyph_index(wanted)) return std::string(wanted);
    for (std::size_t n = 2;; ++n) {
        std::string name = fmt::format("{}{}", wanted, n);
        if (!font.glyph_index(name)) return name;
    }
}

// `keep` gets the contour's position, and the same positions are asked for in each master, so the
// masters must list their contours in the same order. A glyph index out of range gives a glyph
// with the name and no layers.
model::Glyph glyph_from_contours(const std::vector<model::Glyph>& glyphs, std::size_t glyph, const std::string& name,
                                 const std::function<bool(std::size_t)>& keep, bool with_components) {
    model::Glyph out = model::Glyph::make(name);
    if (glyph >= glyphs.size()) return out;
    for (const auto& [key, layer] : glyphs[glyph].layers) {
        if (key.starts_with("{")) continue;  // intermediate layers are not masters
        model::Layer made;
        made.width = layer.width;
        for (std::size_t i = 0; i < layer.contours.size(); ++i)
            if (keep(i)) made.contours.push_back(layer.contours[i]);
        if (with_components) made.components = layer.components;
        made.ink = layer.ink;
        out.layers.emplace(key, std::move(made));
    }
    return out;
}

// Both new glyphs are copied from the drawing while it is intact; the rebuild comes last because
// it clears the contours and reads the colour layers set just before it.
std::expected<std::pair<std::string, std::string>, std::string> make_color_glyph(model::Font& font, std::size_t glyph,
                                                                                 const std::set<std::size_t>& contours,
                                                                                 bool rebuild) {
    if (glyph >= font.glyphs.size()) return std::unexpected(missing_glyph);
    if (!font.glyphs[glyph].color_layers.empty())
        return std::unexpected(fmt::format("{} est déjà en couleur", font.glyphs[glyph].name));
    // A copy, not a reference: adding glyphs can move the elements of font.glyphs.
    const std::string name = font.glyphs[glyph].name;
    const std::string base = free_name(font, name + ".base"), accent = free_name(font, name + ".accent");
    auto selected = [&](std::size_t i) { return contours.contains(i); };
    // Only the base takes the components, so they are not drawn a second time in the accent.
    model::Glyph base_glyph = glyph_from_contours(font.glyphs, glyph, base, [&](std::size_t i) { return !selected(i); }, true);
    model::Glyph accent_glyph = glyph_from_contours(font.glyphs, glyph, accent, selected, false);
    font.add_glyph(std::move(base_glyph));
    font.add_glyph(std::move(accent_glyph));
    ensure_palette(font);
    // Found again by name, so nothing depends on where the glyph stands after the two additions.
    auto index = font.glyph_index(name);
    if (!index) return std::unexpected(missing_glyph);
    // The list is in paint order: the base lies below the accent.
    font.glyphs[*index].color_layers = {{base, 0xFFFF}, {accent, 0}};
    if (rebuild) rebuild_fallback(font, *index);
    font.reindex();
    return std::pair{base, accent};
}

// A glyph that already has colour layers is accepted, and the new one is painted on top of them. A
// second call on "a" finds "a.accent" taken and makes "a.accent2".
std::expected<std::string, std::string> add_layer(model::Font& font, std::size_t glyph, const std::set<std::size_t>& contours) {
    if (glyph >= font.glyphs.size()) return std::unexpected(missing_glyph);
    const std::string name = font.glyphs[glyph].name;
    const std::string layer = free_name(font, name + ".accent");
    font.add_glyph(glyph_from_contours(font.glyphs, glyph, layer, [&](std::size_t i) { return contours.contains(i); }, false));
    ensure_palette(font);
    auto index = font.glyph_index(name);
    if (!index) return std::unexpected(missing_glyph);
    font.glyphs[*index].color_layers.push_back({layer, 0});
    font.reindex();
    return layer;
}

// No glyph is created, so the index is left alone. The same glyph may be added more than once,
// each time as a separate layer.
std::expected<void, std::string> add_existing_layer(model::Font& font, std::size_t glyph, std::string_view name) {
    if (glyph >= font.glyphs.size()) return std::unexpected(missing_glyph);
    if (!font.glyph_index(name)) return std::unexpected(fmt::format("le glyphe {} n'existe pas", name));
    if (font.glyphs[glyph].name == name) return std::unexpected(std::string("un glyphe ne peut pas être son propre calque"));
    ensure_palette(font);
    font.glyphs[glyph].color_layers.push_back({std::string(name), 0});
    return {};
}

// `to` is the position after the move: in A B C D, moving 0 to 2 first leaves B C D, then gives B
// C A D.
void move_layer(model::Font& font, std::size_t glyph, std::size_t from, std::size_t to) {
    if (glyph >= font.glyphs.size()) return;
    auto& layers = font.glyphs[glyph].color_layers;
    if (from >= layers.size() || to >= layers.size() || from == to) return;
    model::ColorLayer moved = std::move(layers[from]);
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(from));
    // After the erase the list is one shorter, so the largest `to` allowed is its end, which
    // insert accepts.
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

// The old contours are lost here, so the layer glyphs must already hold their copies. With no
// colour layers the contours are cleared all the same.
void rebuild_fallback(model::Font& font, std::size_t glyph) {
    if (glyph >= font.glyphs.size()) return;
    auto& g = font.glyphs[glyph];
    std::vector<std::string> names;
    // A layer naming the glyph itself is skipped, as a component of itself would never resolve.
    for (const auto& l : g.color_layers)
        if (l.glyph != g.name) names.push_back(l.glyph);
    for (auto& [key, layer] : g.layers) {
        if (key.starts_with("{")) continue;
        layer.contours.clear();
        // Each master gets the same names in layer order.
        layer.components = model::Component::list_from_names(names);
    }
}

std::map<std::uint16_t, std::size_t> usage(const model::Font& font) {
    std::map<std::uint16_t, std::size_t> out;
    for (const auto& g : font.glyphs) {
        // The set removes repeats within a glyph: layers coloured 0, 0 and 0xFFFF add one to entry
        // 0 and one to 0xFFFF, since the text colour is counted like the others.
        std::set<std::uint16_t> used;
        for (const auto& l : g.color_layers) used.insert(l.color);
        for (auto i : used) ++out[i];
    }
    return out;
}

// emplace leaves an existing key alone, so the first use in font order, then layer order, wins.
std::map<std::string, std::uint16_t> layer_colors(const model::Font& font) {
    std::map<std::string, std::uint16_t> out;
    for (const auto& g : font.glyphs)
        for (const auto& l : g.color_layers) out.emplace(l.glyph, l.color);
    return out;
}

}  // namespace quillery::color
