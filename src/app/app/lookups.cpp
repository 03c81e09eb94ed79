// Lookups that turn the names, characters and indices of a font into one another, and the
// node sets the editor selects at once.
#include <unicode/utf8.h>

#include "app/app/app.h"
#include "app/app/lookups.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"

namespace quillery::app {

std::vector<std::string> glyphs_for_text(const model::Font& font, std::string_view text) {
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) continue;
        if (auto g = font.glyph_for_char(static_cast<std::uint32_t>(c))) out.push_back(font.glyphs[*g].name);
    }
    return out;
}

std::vector<std::size_t> glyphs_for_chars(const model::Font& font, const std::vector<std::uint32_t>& characters) {
    std::vector<std::size_t> out;
    for (std::uint32_t c : characters)
        if (auto g = font.glyph_for_char(c)) out.push_back(*g);
    return out;
}

std::vector<std::string> glyph_names_of(const model::Font& font, const std::vector<std::size_t>& indices) {
    std::vector<std::string> out;
    for (std::size_t i : indices)
        if (i < font.glyphs.size()) out.push_back(font.glyphs[i].name);
    return out;
}

std::vector<std::uint32_t> codepoints_of(const model::Font& font, const std::vector<std::size_t>& indices) {
    std::vector<std::uint32_t> out;
    for (std::size_t i : indices) {
        if (i >= font.glyphs.size()) continue;
        const auto& unicodes = font.glyphs[i].unicodes;
        out.push_back(unicodes.empty() ? 0u : unicodes.front());
    }
    return out;
}

std::vector<std::size_t> request_glyphs(const model::Font& font, const std::vector<std::string>& names,
                                        const std::vector<std::uint32_t>& codepoints) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (auto g = font.glyph_index(names[i])) {
            out.push_back(*g);
        } else if (i < codepoints.size() && codepoints[i] != 0) {
            if (auto by_char = font.glyph_for_char(codepoints[i])) out.push_back(*by_char);
        }
    }
    return out;
}

std::vector<std::uint32_t> missing_charset_codepoints(const model::Font& font, const std::vector<std::string>& names) {
    std::vector<std::uint32_t> out;
    for (const std::string& name : names) {
        if (font.glyph_index(name)) continue;
        if (auto c = glyphdata::char_for_name(name)) out.push_back(*c);
    }
    return out;
}

std::set<std::size_t> glyph_index_set(const model::Font& font, const std::vector<std::string>& names) {
    std::set<std::size_t> out;
    for (const std::string& name : names)
        if (auto g = font.glyph_index(name)) out.insert(*g);
    return out;
}

std::map<std::string, std::optional<double>> stem_widths_by_master(const model::Font& font,
                                                                  const std::vector<std::string>& master_ids) {
    std::map<std::string, std::optional<double>> out;
    for (const std::string& id : master_ids) out.insert_or_assign(id, propose::stem_width(font, id));
    return out;
}

std::vector<std::size_t> align_components_collect(const std::vector<model::Component>& components,
                                                  std::optional<std::size_t> component, bool aligned) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (component && *component != i) continue;
        if (components[i].aligned != aligned) out.push_back(i);
    }
    return out;
}

std::set<std::pair<std::size_t, std::size_t>> contour_node_pairs(const model::Contour& contour,
                                                                 std::size_t contour_index, std::size_t first,
                                                                 std::size_t last) {
    std::set<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t n = first; n < last && n < contour.nodes.size(); ++n)
        if (model::is_on_curve(contour.nodes[n].kind)) out.emplace(contour_index, n);
    return out;
}

std::set<std::pair<std::size_t, std::size_t>> all_node_pairs(const model::Layer& layer) {
    std::set<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t c = 0; c < layer.contours.size(); ++c)
        for (std::size_t n = 0; n < layer.contours[c].nodes.size(); ++n) out.emplace(c, n);
    return out;
}

}  // namespace quillery::app
