// Default anchors from a glyph's ink and its master's metrics, and the marks composites need.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::glyphdata {
namespace {

using internal::is_drawn;
using internal::layer_for;

bool is_below_mark(std::string_view name) {
    constexpr std::string_view below[] = {"cedilla",        "cedillacomb",    "dotbelowcomb",    "ringbelowcomb",
                                          "brevebelowcomb", "tildebelowcomb", "commaaccentcomb", "macronbelowcomb",
                                          "dieresisbelowcomb", "circumflexbelowcomb"};
    return std::find(std::begin(below), std::end(below), name) != std::end(below);
}

model::Anchor anchor(const char* name, double x, double y) { return model::Anchor{name, x, y}; }

// The combining marks that can be made from the spacing accents of the same look.
struct SpacingAccent {
    const char* mark;
    const char* accent;
    std::uint32_t character;
};
constexpr SpacingAccent SPACING_ACCENTS[] = {
    {"acutecomb", "acute", 0x00B4},          {"gravecomb", "grave", 0x0060},     {"circumflexcomb", "circumflex", 0x02C6},
    {"tildecomb", "tilde", 0x02DC},          {"dieresiscomb", "dieresis", 0x00A8}, {"ringcomb", "ring", 0x02DA},
    {"caroncomb", "caron", 0x02C7},          {"brevecomb", "breve", 0x02D8},     {"macroncomb", "macron", 0x00AF},
    {"dotaccentcomb", "dotaccent", 0x02D9},  {"cedillacomb", "cedilla", 0x00B8}, {"ogonekcomb", "ogonek", 0x02DB},
    {"hungarumlautcomb", "hungarumlaut", 0x02DD},
};
static_assert(std::size(SPACING_ACCENTS) == 13);

}  // namespace

std::vector<model::Anchor> extra_anchors(const model::Glyph& glyph, const Measures& m, double reference_height) {
    std::vector<model::Anchor> out;
    const auto& table = internal::extra_anchor_table();
    auto it = table.find(glyph.name);
    if (it == table.end()) return out;
    for (const std::string& name : it->second) {
        if (name == "ogonek") out.push_back({name, m.right, 0});
        else if (name == "topright") out.push_back({name, m.right, reference_height});
        else if (name == "topleft") out.push_back({name, m.left, reference_height});
    }
    return out;
}

std::vector<model::Anchor> default_anchors(const model::Font& font, const model::Glyph& glyph,
                                           std::string_view master_id) {
    const model::Layer* layer = layer_for(glyph, master_id);
    const model::Master* master = font.master(master_id);
    if (layer == nullptr || master == nullptr) return {};
    const Measures m = internal::measure(font, *layer, master_id, *master);

    std::vector<model::Anchor> out;
    switch (category(glyph)) {
        case Category::Uppercase: {
            out = {anchor("top", m.mid, master->cap_height), anchor("bottom", m.mid, 0)};
            const auto extra = extra_anchors(glyph, m, master->cap_height);
            out.insert(out.end(), extra.begin(), extra.end());
            break;
        }
        case Category::Lowercase: {
            // Ascending letters take their top from their ink, up to the ascender.
            double top = master->x_height;
            if (m.ink && m.ink->y1 > master->x_height + 0.4 * (master->cap_height - master->x_height))
                top = std::min(std::round(m.ink->y1), master->ascender);
            out = {anchor("top", m.mid, top), anchor("bottom", m.mid, 0)};
            const auto extra = extra_anchors(glyph, m, master->x_height);
            out.insert(out.end(), extra.begin(), extra.end());
            break;
        }
        case Category::Mark: {
            const std::string_view name = glyph.name;
            if (name == "tonos") {
                out = {anchor("_topleft", m.right, m.top), anchor("_top", m.mid, master->x_height),
                       anchor("top", m.mid, m.top)};
            } else if (name == "ogonek" || name == "ogonekcomb") {
                out = {anchor("_ogonek", m.right, 0), anchor("_bottom", m.mid, 0), anchor("bottom", m.mid, m.bottom)};
            } else if (is_below_mark(name)) {
                out = {anchor("_bottom", m.mid, 0), anchor("bottom", m.mid, m.bottom)};
            } else if (name == "horncomb") {
                out = {anchor("_topright", m.left, m.bottom)};
            } else {
                out = {anchor("_top", m.mid, master->x_height), anchor("top", m.mid, m.top)};
            }
            break;
        }
        default:
            break;
    }
    return out;
}

MarksNeeded marks_needed(const model::Font& font, std::string_view master_id) {
    MarksNeeded result;
    std::map<std::string, std::size_t> tally;
    const internal::Lookup lookup(font);
    for (std::uint32_t c : charset("latin")) {
        if (const model::Glyph* own = lookup.glyph_for_char(c)) {
            const model::Layer* layer = layer_for(*own, master_id);
            if (layer != nullptr && is_drawn(*layer)) continue;
        }
        const auto names = recipe(c);
        if (!names || !lookup.drawn_in(names->front(), master_id)) continue;
        std::vector<std::string> missing;
        for (std::size_t i = 1; i < names->size(); ++i) {
            const std::string& mark = (*names)[i];
            if (!lookup.drawn_in(mark, master_id) && std::find(missing.begin(), missing.end(), mark) == missing.end())
                missing.push_back(mark);
        }
        if (missing.empty()) continue;
        ++result.characters;
        for (const std::string& mark : missing) ++tally[mark];
    }
    std::vector<std::pair<std::string, std::size_t>> order(tally.begin(), tally.end());  // by name already
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (auto& entry : order) result.marks.push_back(std::move(entry.first));
    return result;
}

std::vector<std::size_t> marks_from_spacing(model::Font& font, const std::vector<std::string>& wanted) {
    std::vector<std::size_t> created;
    for (const SpacingAccent& row : SPACING_ACCENTS) {
        if (std::find(wanted.begin(), wanted.end(), row.mark) == wanted.end()) continue;
        if (resolve_in_font(font, row.mark)) continue;
        std::optional<std::size_t> accent_index = font.glyph_index(row.accent);
        if (!accent_index) accent_index = font.glyph_for_char(row.character);
        if (!accent_index || !internal::has_drawn_layer(font.glyphs[*accent_index])) continue;

        const model::Glyph& accent = font.glyphs[*accent_index];
        std::optional<std::uint32_t> code = char_for_name(row.mark);
        if (code && font.glyph_for_char(*code)) code.reset();
        model::Glyph mark = model::Glyph::make(row.mark, code);
        for (const std::string& id : model::master_ids(font.masters)) {
            const model::Layer* accent_layer = layer_for(accent, id);
            const model::Master* master = font.master(id);
            if (accent_layer == nullptr || master == nullptr) continue;
            // Centre the accent's ink on x = 0, where marks attach.
            const double c = internal::measure(font, *accent_layer, id, *master).mid;
            model::Layer layer;
            layer.width = 0;
            layer.components.push_back(model::Component{accent.name, geom::Affine::translate(-c, 0), false});
            mark.layers[id] = std::move(layer);
        }
        const std::size_t index = font.add_glyph(std::move(mark));
        font.reindex();
        model::Glyph& added = font.glyphs[index];
        // Adding a glyph fills every master with an empty layer; where the accent has no
        // drawing to refer to, the mark has none either.
        std::erase_if(added.layers, [&source = font.glyphs[*accent_index]](const auto& entry) {
            return layer_for(source, entry.first) == nullptr;
        });
        for (const std::string& id : model::master_ids(font.masters)) {
            if (layer_for(added, id) == nullptr) continue;
            auto anchors = default_anchors(font, added, id);
            layer_for(added, id)->anchors = std::move(anchors);
        }
        created.push_back(index);
    }
    return created;
}

}  // namespace quillery::glyphdata
