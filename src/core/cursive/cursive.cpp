// Connection anchors placed where the drawn outline crosses the connection height, and the
// new handwritten font.
#include <algorithm>
#include <cmath>

#include "core/automate/automate.h"
#include "core/cursive/cursive.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::cursive {

namespace {

bool is_connection(const model::Anchor& a) { return a.name == "entry" || a.name == "exit"; }

// Removes the layer's connection anchors and places them anew at y; true when it got them.
bool place(const model::Font& font, model::Layer& layer, std::string_view key, double y) {
    const auto extent = extent_at(font, model::Layer(layer), key, y);
    std::erase_if(layer.anchors, is_connection);
    if (!extent) return false;
    layer.anchors.push_back({"entry", extent->first, y});
    layer.anchors.push_back({"exit", extent->second, y});
    return true;
}

}  // namespace

double connect_height(const model::Font& font, std::string_view master_id) {
    const model::Master* m = font.master(master_id);
    if (!m) m = &font.masters.front();
    for (const auto& g : m->guides)
        if (g.angle == 0.0) return g.y;
    return m->x_height / 2;
}

std::optional<std::pair<double, double>> extent_at(const model::Font& font, const model::Layer& layer,
                                                   std::string_view master_id, double y) {
    const auto path = automate::drawn_outline(font, layer, master_id);
    if (path.elements.empty()) return std::nullopt;
    const auto box = geom::bbox(path);
    if (!(box.width() > 0)) return std::nullopt;
    auto ext = automate::extent_at_height(path.elements, y).value_or(std::pair{box.x0, box.x1});
    return std::pair{std::round(ext.first), std::round(ext.second)};
}

bool is_lowercase_like(const model::Glyph& glyph) {
    if (glyphdata::category(glyph) == glyphdata::Category::Lowercase) return true;
    const auto dot = glyph.name.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    return glyphdata::category(model::Glyph::make(glyph.name.substr(0, dot))) == glyphdata::Category::Lowercase;
}

std::size_t connection_anchors(model::Font& font, std::string_view master_id, double height) {
    std::size_t count = 0;
    for (auto& g : font.glyphs) {
        if (!is_lowercase_like(g)) continue;
        const auto it = g.layers.find(master_id);
        if (it == g.layers.end()) continue;
        if (place(font, it->second, master_id, height)) ++count;
    }
    return count;
}

std::size_t refresh_connection_anchors(model::Font& font) {
    std::size_t count = 0;
    for (auto& g : font.glyphs) {
        bool changed = false;
        for (auto& [key, layer] : g.layers) {
            const auto first = std::find_if(layer.anchors.begin(), layer.anchors.end(), is_connection);
            if (first == layer.anchors.end()) continue;
            const double y = first->y;
            const auto before = layer.anchors;
            place(font, layer, key, y);
            changed = changed || layer.anchors != before;
        }
        if (changed) ++count;
    }
    return count;
}

std::size_t remove_connection_anchors(model::Font& font) {
    std::size_t count = 0;
    for (auto& g : font.glyphs) {
        bool removed = false;
        for (auto& [key, layer] : g.layers) removed = std::erase_if(layer.anchors, is_connection) > 0 || removed;
        if (removed) ++count;
    }
    return count;
}

std::vector<std::string> stale_connection_anchors(const model::Font& font) {
    std::vector<std::string> out;
    for (const auto& g : font.glyphs) {
        for (const auto& [key, layer] : g.layers) {
            const model::Anchor* entry = nullptr;
            const model::Anchor* exit = nullptr;
            for (const auto& a : layer.anchors) {
                if (!entry && a.name == "entry") entry = &a;
                if (!exit && a.name == "exit") exit = &a;
            }
            if (!entry && !exit) continue;
            const auto ext = extent_at(font, layer, key, entry ? entry->y : exit->y);
            const bool stale = !ext || (entry && std::fabs(entry->x - ext->first) > 40) ||
                               (exit && std::fabs(exit->x - ext->second) > 40);
            if (stale) {
                out.push_back(g.name);
                break;
            }
        }
    }
    return out;
}

Setup Setup::in_language(bool french) {
    Setup s;
    s.family = french ? "Manuscrite" : "Handwritten";
    auto presets = brush::Brush::presets();
    if (!presets.empty()) s.brush = presets.front();
    return s;
}

model::Font new_font(const Setup& setup) {
    model::Font font;
    font.info.family = setup.family;
    auto& m = font.masters.front();
    m.ascender = setup.ascender;
    m.descender = setup.descender;
    m.x_height = setup.x_height;
    m.cap_height = setup.cap_height;
    m.italic_angle = setup.italic_angle;
    m.guides.push_back({0, setup.connect_height, 0, false});
    glyphdata::add_charset(font, glyphdata::charset(setup.charset));
    if (setup.brush)
        for (auto& g : font.glyphs)
            for (auto& [key, layer] : g.layers) layer.ink = *setup.brush;
    font.auto_features = true;
    if (setup.anchors) connection_anchors(font, m.id, setup.connect_height);
    if (setup.forms) add_forms(font, {std::begin(FORM_SUFFIXES), std::end(FORM_SUFFIXES)});
    // The automatic feature code (the calt substitutions of the forms) is generated by the
    // feature module when the font is next changed or compiled.
    font.reindex();
    return font;
}

std::size_t add_forms(model::Font& font, const std::vector<std::string>& suffixes) {
    std::vector<std::size_t> bases;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const auto& g = font.glyphs[i];
        if (g.name.find('.') == std::string::npos && g.export_ &&
            glyphdata::category(g) == glyphdata::Category::Lowercase)
            bases.push_back(i);
    }
    std::size_t count = 0;
    for (const auto bi : bases) {
        for (const auto& suffix : suffixes) {
            const std::string name = font.glyphs[bi].name + "." + suffix;
            if (font.glyph_index(name)) continue;
            model::Glyph copy = font.glyphs[bi];
            copy.name = name;
            copy.unicodes.clear();
            copy.note.clear();
            font.add_glyph(std::move(copy));
            ++count;
        }
    }
    if (count > 0) font.reindex();
    return count;
}

}  // namespace quillery::cursive
