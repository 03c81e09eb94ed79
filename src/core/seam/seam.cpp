// The seam records of a layer: ids, lookups, removal, and the texts of refused sewing.
#include <algorithm>
#include <limits>

#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/seam/internal.h"

namespace quillery::seam {

std::vector<std::uint32_t> seam_ids(const std::vector<Seam>& seams, bool only_live) {
    std::vector<std::uint32_t> ids;
    for (const Seam& s : seams)
        if (!only_live || s.params.live) ids.push_back(s.id);
    return ids;
}

std::string SewError::message(bool english) const {
    const auto say = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    switch (code) {
        case NotOpenEnds:
            return say("Pont : choisissez deux bouts de tracés ouverts (pour deux contours fermés, ce sera Bord à bord).",
                       "Bridge: choose two ends of open paths (for two closed contours, use Edge to edge).");
        case SameEnd:
            return say("Pont : les deux bouts doivent être différents.", "Bridge: the two ends must differ.");
        case NotOnCurve:
            return say("Tangence : choisissez un nœud sur la courbe.", "Tangent: choose an on-curve node.");
        case SameContour:
            return say("Tangence : la cible doit être un autre contour.", "Tangent: the target must be another contour.");
        case NotClosed:
            return say("Bord à bord : choisissez deux contours fermés.", "Edge to edge: choose two closed contours.");
        case NoContact:
            return say("Bord à bord : les deux contours ne se touchent pas.",
                       "Edge to edge: the two contours do not touch.");
        case Unsolved:
            break;
    }
    return say("La couture n’a pas pu être résolue : rien n’a été cousu.",
               "The seam could not be solved; nothing was sewn.");
}

std::expected<std::uint32_t, SewError> next_id(std::span<const model::Layer* const> layers) {
    std::uint32_t top = 0;
    for (const model::Layer* l : layers) {
        if (!l) continue;
        for (const Seam& s : l->seams) top = std::max(top, s.id);
        for (const auto& c : l->contours)
            for (const auto& n : c.nodes)
                if (n.seam) top = std::max(top, *n.seam);
    }
    // A crafted file may hold the last id already; wrapping round would reuse a live one.
    if (top == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(SewError{SewError::Unsolved});
    return top + 1;
}

std::expected<std::uint32_t, SewError> next_id(const model::Glyph& glyph) {
    std::vector<const model::Layer*> layers;
    layers.reserve(glyph.layers.size());
    for (const auto& [id, l] : glyph.layers) layers.push_back(&l);
    return next_id(std::span<const model::Layer* const>(layers));
}

bool unsew(model::Layer& layer, std::uint32_t id) {
    const auto before = layer.seams.size();
    std::erase_if(layer.seams, [&](const Seam& s) { return s.id == id; });
    detail::clear_marks(layer, id);
    return layer.seams.size() != before;
}

namespace detail {

void Fingerprint::add(std::uint64_t v) {
    // splitmix64's finaliser over the running state folded with the value.
    std::uint64_t z = h_ ^ (v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    h_ = z ^ (z >> 31);
}

void Fingerprint::add_quantised(double v, double scale) {
    const double s = v * scale;
    std::int64_t q = 0;
    if (std::isnan(s)) q = 0;
    else if (s >= 9.2233720368547758e18) q = std::numeric_limits<std::int64_t>::max();
    else if (s <= -9.2233720368547758e18) q = std::numeric_limits<std::int64_t>::min();
    else q = static_cast<std::int64_t>(std::round(s));  // std::round: halves away from zero
    add_signed(q);
}

Seam* find_seam(model::Layer& layer, std::uint32_t id) {
    for (Seam& s : layer.seams)
        if (s.id == id) return &s;
    return nullptr;
}

std::optional<NodeAt> find_mark(const model::Layer& layer, std::uint32_t id) {
    for (std::size_t c = 0; c < layer.contours.size(); ++c) {
        const auto& nodes = layer.contours[c].nodes;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            if (nodes[n].seam == id) return NodeAt{c, n};
    }
    return std::nullopt;
}

void clear_marks(model::Layer& layer, std::uint32_t id) {
    for (auto& c : layer.contours)
        for (auto& n : c.nodes)
            if (n.seam == id) n.seam.reset();
}

void drop(model::Layer& layer, std::uint32_t id) {
    auto it = std::find_if(layer.seams.begin(), layer.seams.end(), [&](const Seam& s) { return s.id == id; });
    if (it != layer.seams.end()) layer.seams.erase(it);
    clear_marks(layer, id);
}

}  // namespace detail

}  // namespace quillery::seam
