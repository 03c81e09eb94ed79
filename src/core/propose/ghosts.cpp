// Ghost proposals: a drawing for an empty glyph, from a scan, the glyph's recipe, a sibling
// letter turned over, or the reference font fitted to the master.
#include <unicode/uchar.h>

#include <cmath>

#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/scan.h"
#include "core/propose/propose.h"

namespace quillery::propose {

namespace {

bool has_drawing(const model::Layer& layer) { return !layer.contours.empty() || !layer.components.empty(); }

std::optional<std::uint32_t> character_of(const model::Glyph& glyph) {
    if (!glyph.unicodes.empty()) return glyph.unicodes.front();
    return glyphdata::char_for_name(glyph.name);
}

const model::Layer* layer_in(const model::Font& font, std::string_view glyph_name, std::string_view master_id) {
    const model::Glyph* g = font.glyph(glyph_name);
    if (!g) return nullptr;
    auto it = g->layers.find(master_id);
    return it == g->layers.end() ? nullptr : &it->second;
}

bool drawn(const model::Font& font, std::string_view glyph_name, std::string_view master_id) {
    return font.glyph(glyph_name) && !font.glyph_path(glyph_name, master_id).empty();
}

std::optional<model::Layer> composed(const model::Font& font, std::uint32_t c, std::string_view master_id) {
    const auto names = glyphdata::recipe(c);
    if (!names || names->empty()) return std::nullopt;
    for (const auto& n : *names) {
        if (!drawn(font, n, master_id)) return std::nullopt;
    }
    const model::Layer* first = layer_in(font, names->front(), master_id);
    if (!first) return std::nullopt;
    model::Layer layer;
    layer.components = model::Component::list_from_names(*names);
    edit::place_marks(font, layer, master_id);
    layer.width = first->width;
    layer.anchors = first->anchors;
    return layer;
}

// The sibling's drawing, decomposed and without anchors, through `t`.
std::optional<model::Layer> turned(const model::Font& font, std::string_view sibling, std::string_view master_id,
                                   double xh, bool mirror) {
    const model::Layer* source = layer_in(font, sibling, master_id);
    if (!source || !drawn(font, sibling, master_id)) return std::nullopt;
    model::Layer layer = *source;
    edit::decompose(font, layer, master_id);
    layer.anchors.clear();
    if (mirror) {
        layer.transform({-1, 0, 0, 1, layer.width, 0});
        for (auto& c : layer.contours) c.reverse();
    } else {
        layer.transform({-1, 0, 0, -1, layer.width, xh});
    }
    layer.round_coordinates();
    return layer;
}

std::optional<std::string_view> sibling_of(std::string_view name, bool mirror) {
    static constexpr std::pair<std::string_view, std::string_view> mirrors[] = {
        {"b", "d"}, {"d", "b"}, {"p", "q"}, {"q", "p"}};
    static constexpr std::pair<std::string_view, std::string_view> turns[] = {{"n", "u"}, {"u", "n"}};
    for (const auto& [from, to] : mirror ? std::span<const std::pair<std::string_view, std::string_view>>(mirrors)
                                                 : std::span<const std::pair<std::string_view, std::string_view>>(turns)) {
        if (name == from) return to;
    }
    return std::nullopt;
}

bool unusable_character(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::optional<Proposal> from_reference(const model::Font& font, const model::Glyph& glyph,
                                       const model::Master& master, MasterStem stem, const Reference& ref) {
    const auto c = character_of(glyph);
    if (!c || unusable_character(*c)) return std::nullopt;
    const bool lower = glyphdata::category(glyph) == glyphdata::Category::Lowercase;
    const double k = lower ? master.x_height / std::max(ref.x_height, 1.0)
                           : master.cap_height / std::max(ref.cap_height, 1.0);
    if (stem.state == MasterStem::Unmeasured) {
        const auto s = stem_width(font, master.id);
        stem = s ? MasterStem::known(*s) : MasterStem::absent();
    }
    const float weight = stem.state == MasterStem::Known ? nearest_weight(ref.stems, stem.value, k) : 400.0f;
    auto g = ref.glyph(static_cast<char32_t>(*c), weight);
    if (!g) return std::nullopt;
    geom::transform_in_place(g->first, geom::Affine::scale(k, k));
    model::Layer layer;
    layer.width = std::round(g->second * k);
    layer.contours = model::Contour::from_path_elements(g->first.elements);
    for (auto& contour : layer.contours) contour.reverse();
    if (!edit::remove_overlap(layer)) edit::correct_directions(layer);
    layer.round_coordinates();
    return Proposal{std::move(layer), {ProposalSource::FromReference, {}, weight}};
}

}  // namespace

std::optional<Proposal> propose_glyph(const model::Font& font, std::string_view master_id,
                                      std::string_view glyph_name, MasterStem stem, const Reference* reference,
                                      bool even_if_drawn) {
    const model::Glyph* glyph = font.glyph(glyph_name);
    if (!glyph) return std::nullopt;
    if (!even_if_drawn) {
        auto it = glyph->layers.find(master_id);
        if (it != glyph->layers.end() && has_drawing(it->second)) return std::nullopt;
    }
    for (const auto& scan : font.scans) {
        if (scan.name == glyph_name) return Proposal{scan.layer, {ProposalSource::Scan, {}, 0}};
    }
    if (const auto c = character_of(*glyph)) {
        if (auto layer = composed(font, *c, master_id)) {
            return Proposal{std::move(*layer), {ProposalSource::Composed, {}, 0}};
        }
    }
    const model::Master* master = font.master(master_id);
    if (!master) return std::nullopt;
    for (bool mirror : {true, false}) {
        if (const auto sibling = sibling_of(glyph_name, mirror)) {
            if (auto layer = turned(font, *sibling, master_id, master->x_height, mirror)) {
                return Proposal{std::move(*layer),
                                {mirror ? ProposalSource::Mirror : ProposalSource::Rotated, std::string(*sibling), 0}};
            }
        }
    }
    if (reference) return from_reference(font, *glyph, *master, stem, *reference);
    return std::nullopt;
}

}  // namespace quillery::propose
