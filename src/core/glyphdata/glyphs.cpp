// Glyphs of a font seen through their characters: script, category, layers and ink.
#include <cmath>

#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::glyphdata {
namespace internal {

std::optional<std::uint32_t> glyph_char(const model::Glyph& glyph) {
    if (!glyph.unicodes.empty()) return glyph.unicodes.front();
    return char_for_name(glyph.name);
}

const model::Layer* layer_for(const model::Glyph& glyph, std::string_view master_id) {
    auto it = glyph.layers.find(std::string(master_id));
    return it == glyph.layers.end() ? nullptr : &it->second;
}

model::Layer* layer_for(model::Glyph& glyph, std::string_view master_id) {
    auto it = glyph.layers.find(std::string(master_id));
    return it == glyph.layers.end() ? nullptr : &it->second;
}

bool is_drawn(const model::Layer& layer) { return !layer.contours.empty() || !layer.components.empty(); }

Lookup::Lookup(const model::Font& font) : font_(font) {
    names_.reserve(font.glyphs.size());
    chars_.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const model::Glyph& glyph = font.glyphs[i];
        names_.insert_or_assign(std::string_view(glyph.name), i);
        for (std::uint32_t u : glyph.unicodes) chars_.emplace(u, i);
    }
}

const model::Glyph* Lookup::glyph(std::string_view name) const {
    const auto it = names_.find(name);
    return it == names_.end() ? nullptr : &font_.glyphs[it->second];
}

const model::Glyph* Lookup::glyph_for_char(std::uint32_t code_point) const {
    const auto it = chars_.find(code_point);
    return it == chars_.end() ? nullptr : &font_.glyphs[it->second];
}

bool Lookup::drawn_in(std::string_view name, std::string_view master_id) const {
    const model::Glyph* g = glyph(name);
    const model::Layer* layer = g ? layer_for(*g, master_id) : nullptr;
    return layer != nullptr && is_drawn(*layer);
}

bool has_drawn_layer(const model::Glyph& glyph) {
    for (const auto& [key, layer] : glyph.layers)
        if (is_drawn(layer)) return true;
    return false;
}

Measures measure(const model::Font& font, const model::Layer& layer, std::string_view master_id,
                 const model::Master& master) {
    Measures m;
    const geom::BezPath path = font.layer_path(layer, master_id);
    if (!path.empty()) {
        const geom::Rect box = geom::bbox(path);
        if (!box.is_empty()) m.ink = box;
    }
    if (m.ink) {
        m.mid = std::round((m.ink->x0 + m.ink->x1) / 2);
        m.left = std::round(m.ink->x0);
        m.right = std::round(m.ink->x1);
        m.top = std::round(m.ink->y1);
        m.bottom = std::round(m.ink->y0);
    } else {
        m.mid = std::round(layer.width / 2);
        m.left = 0;
        m.right = std::round(layer.width);
        m.top = master.cap_height;
        m.bottom = 0;
    }
    return m;
}

}  // namespace internal

Script script(const model::Glyph& glyph) {
    if (!glyph.unicodes.empty()) return script_of_char(glyph.unicodes.front());
    std::optional<std::uint32_t> c;
    const std::string_view base = std::string_view(glyph.name).substr(0, glyph.name.find('.'));
    // The parts of a ligature named with its script's suffix carry the suffix ("k_ssa-beng" is
    // "k-beng" and "ssa-beng", not the Latin "k"): the first part that names a character so.
    const std::size_t dash = base.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && base.find('_') < dash) {
        const std::string suffix(base.substr(dash));
        std::string_view rest = base.substr(0, dash);
        while (!c && !rest.empty()) {
            const std::size_t cut = rest.find('_');
            const std::string part(rest.substr(0, cut));
            // A part the suffix does not change ("k-beng" read as "k") names no letter of the script.
            const std::optional<std::uint32_t> suffixed = char_for_name(part + suffix);
            if (suffixed != char_for_name(part)) c = suffixed;
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        }
        // Parts the names do not know: the suffix says the script ("-beng", "-khmer", "-ar").
        if (!c) {
            if (suffix == "-cy") return Script::Cyrillic;
            if (suffix == "-gr" || suffix == "-grek") return Script::Greek;
            if (suffix != "-latn") return Script::Other;
        }
    }
    if (!c) c = internal::glyph_char(glyph);
    if (!c) c = char_for_name(base.substr(0, base.find('_')));
    return c ? script_of_char(*c) : Script::Other;
}

std::uint8_t glyph_directions(std::string_view name, const std::vector<std::uint32_t>& unicodes,
                              const std::function<const std::vector<std::uint32_t>*(std::string_view)>& code_points) {
    std::uint8_t out = 0;
    auto add = [&](const std::vector<std::uint32_t>& codes) {
        for (std::uint32_t c : codes) out |= static_cast<std::uint8_t>(direction_of_char(c));
    };
    if (!unicodes.empty()) {
        add(unicodes);
        return out;
    }
    // One part of the name: the font's glyph of that name, else the character it stands for.
    auto add_part = [&](std::string_view part) {
        if (const std::vector<std::uint32_t>* codes = code_points(part); codes && !codes->empty()) add(*codes);
        else if (auto c = char_for_name(part)) out |= static_cast<std::uint8_t>(direction_of_char(*c));
    };
    const std::string_view base = name.substr(0, name.find('.'));
    if (base.find('_') == std::string_view::npos) {
        add_part(base);
        return out;
    }
    // A ligature: each part, with the last part's script suffix ("-ar") when it has none.
    const std::size_t last = base.rfind('_');
    const std::size_t dash = base.find('-', last);
    const std::string_view suffix = dash == std::string_view::npos ? std::string_view() : base.substr(dash);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = base.find('_', start);
        std::string part(base.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!suffix.empty() && part.find('-') == std::string::npos) part += suffix;
        add_part(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

Category category(const model::Glyph& glyph) { return internal::category_of(internal::glyph_char(glyph), glyph.name); }

}  // namespace quillery::glyphdata
