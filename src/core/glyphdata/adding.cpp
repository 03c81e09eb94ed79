// Adding glyphs for characters, request entries, ligatures and alternates.
#include <algorithm>

#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::glyphdata {

namespace {

// A usual ligature the font has already, under its name ("f_i"), the name without the joins
// ("fi"), or as the glyph of its presentation form (U+FB01); asked of the font itself or of
// a lookup of it.
template <class Glyphs>
bool ligature_present(const Glyphs& font, std::string_view name) {
    if (font.glyph(name)) return true;
    std::string joined;
    for (char c : name)
        if (c != '_') joined += c;
    if (font.glyph(joined)) return true;
    static const std::pair<std::string_view, std::uint32_t> forms[] = {
        {"f_f", 0xFB00}, {"f_i", 0xFB01}, {"f_l", 0xFB02}, {"f_f_i", 0xFB03}, {"f_f_l", 0xFB04}};
    for (auto [n, cp] : forms)
        if (n == name && font.glyph_for_char(cp)) return true;
    return false;
}

}  // namespace

std::vector<std::string> missing_ligature_names(const model::Font& font, std::string_view master_id) {
    std::vector<std::string> out;
    const internal::Lookup lookup(font);
    for (const Ligature& row : USUAL_LIGATURES) {
        if (ligature_present(lookup, row.name)) continue;
        if (std::all_of(row.parts.begin(), row.parts.end(),
                        [&](const char* part) { return lookup.drawn_in(part, master_id); }))
            out.emplace_back(row.name);
    }
    return out;
}

std::vector<std::string> missing_alternate_names(const model::Font& font, std::string_view master_id) {
    std::vector<std::string> out;
    const internal::Lookup lookup(font);
    for (const char* name : DOUBLED_CHARACTERS) {
        if (!lookup.drawn_in(name, master_id)) continue;
        if (lookup.glyph(std::string(name) + ".alt1")) continue;
        out.emplace_back(name);
    }
    return out;
}

std::size_t add_charset(model::Font& font, const std::vector<std::uint32_t>& characters) {
    std::size_t added = 0;
    for (std::uint32_t c : characters) {
        if (font.glyph_for_char(c)) continue;
        std::string name = name_for_char(c);
        if (font.glyph_index(name)) continue;  // that glyph keeps its code points as they are
        font.add_glyph(model::Glyph::make(std::move(name), c));
        ++added;
    }
    font.reindex();
    return added;
}

std::vector<std::size_t> add_entries(model::Font& font, const std::vector<RequestEntry>& entries) {
    const std::size_t before = font.glyphs.size();

    std::vector<std::string> marks;
    for (const RequestEntry& entry : entries) {
        const std::optional<std::uint32_t> c = entry.code ? entry.code : char_for_name(entry.name);
        if (!c) continue;
        if (const auto names = recipe(*c)) marks.insert(marks.end(), names->begin() + 1, names->end());
    }
    marks_from_spacing(font, marks);

    for (const RequestEntry& entry : entries) {
        if (font.glyph_index(entry.name)) continue;
        if (entry.code && font.glyph_for_char(*entry.code)) continue;
        font.add_glyph(model::Glyph::make(entry.name, entry.code));
    }
    font.reindex();

    std::vector<std::size_t> added;
    for (std::size_t i = before; i < font.glyphs.size(); ++i) added.push_back(i);
    compose_glyphs(font, added);
    return added;
}

std::size_t add_ligatures(model::Font& font, const std::vector<std::string>& names) {
    std::size_t added = 0;
    for (const std::string& name : names) {
        const auto row = std::find_if(std::begin(USUAL_LIGATURES), std::end(USUAL_LIGATURES),
                                      [&name](const Ligature& l) { return name == l.name; });
        if (row == std::end(USUAL_LIGATURES) || ligature_present(font, name)) continue;
        model::Glyph glyph = model::Glyph::make(name);
        for (const std::string& id : model::master_ids(font.masters)) {
            model::Layer layer;
            double offset = 0;
            for (const char* part : row->parts) {
                layer.components.push_back(model::Component{part, geom::Affine::translate(offset, 0), false});
                if (const model::Glyph* g = font.glyph(part))
                    if (const model::Layer* l = internal::layer_for(*g, id)) offset += l->width;
            }
            layer.width = offset;
            glyph.layers[id] = std::move(layer);
        }
        font.add_glyph(std::move(glyph));
        ++added;
    }
    font.reindex();
    return added;
}

std::vector<std::string> add_alternates(model::Font& font, const std::vector<std::string>& names) {
    std::vector<std::string> created;
    for (const std::string& name : names) {
        // Lookups stay exact without a re-index: a stale entry falls back to a scan.
        const auto source = font.glyph_index(name);
        if (!source) continue;
        model::Glyph copy = font.glyphs[*source];
        std::string alternate;
        for (std::uint64_t counter = 1;; ++counter) {
            alternate = name + ".alt" + std::to_string(counter);
            if (!font.glyph_index(alternate)) break;
        }
        copy.name = alternate;
        copy.unicodes.clear();
        copy.modules.clear();
        copy.liquid.clear();
        font.glyphs.insert(font.glyphs.begin() + static_cast<std::ptrdiff_t>(*source) + 1, std::move(copy));
        created.push_back(std::move(alternate));
    }
    font.reindex();
    return created;
}

}  // namespace quillery::glyphdata
