// The crossing descriptor: what is measured on two whole fonts (scale, slants, proportions)
// and, per glyph, the morph pair and the two swap pairs with their quality measures.
#include <algorithm>
#include <cmath>
#include <unicode/uchar.h>

#include "core/model/glyph.h"
#include "core/morph/internal.h"

namespace quillery::morph {

using namespace detail;
using geom::Point;

namespace {

bool alphabetic(std::uint32_t cp) {
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return true;
    if (cp < 0xAA || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC) != 0;
}

std::size_t node_count(const model::Layer& l) {
    std::size_t n = 0;
    for (const auto& c : l.contours) n += c.nodes.size();
    return n;
}

const model::Layer* layer_of(const model::Glyph& g, std::string_view id) {
    auto it = g.layers.find(id);
    return it == g.layers.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::string> Cross::twin(std::string_view name) const {
    if (!a || !b) return std::nullopt;
    const model::Glyph* g = a->glyph(name);
    if (!g) return std::nullopt;
    for (std::uint32_t cp : g->unicodes) {
        if (auto i = b->glyph_for_char(cp)) return b->glyphs[*i].name;
    }
    if (b->glyph(name)) return std::string(name);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> exported_twin_pairs(const std::vector<model::Glyph>& glyphs,
                                                                     const Cross& cross) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& g : glyphs) {
        if (!g.export_) continue;
        if (auto t = cross.twin(g.name)) pairs.emplace_back(std::move(*t), g.name);
    }
    return pairs;
}

double cap_height(const model::Font& font, std::string_view master_id) {
    const double fallback = 0.7 * font.info.upm;
    const auto gi = font.glyph_for_char(0x48);
    if (!gi) return fallback;
    const geom::BezPath path = font.glyph_path(font.glyphs[*gi].name, master_id);
    if (path.empty()) return fallback;
    const geom::Rect box = geom::bbox(path);
    if (box.is_empty()) return fallback;
    return box.height();
}

double slant(const model::Font& font, const model::Master& master) {
    struct Sample {
        double w, weight;
    };
    std::vector<Sample> samples;
    for (const auto& g : font.glyphs) {
        if (!std::any_of(g.unicodes.begin(), g.unicodes.end(), alphabetic)) continue;
        const model::Layer* layer = layer_of(g, master.id);
        if (!layer) continue;
        geom::BezPath path;
        font.append_layer_path(*layer, master.id, geom::Affine::identity(), 0, path);
        if (path.empty()) continue;
        const geom::Rect box = geom::bbox(path);
        if (box.is_empty()) continue;
        const double threshold = 0.4 * box.height();
        for (const auto& c : layer->contours) {
            for (const auto& s : c.segments()) {
                if (s.kind != model::Segment::Kind::Line) continue;
                const double dy = s.p1.y - s.p0.y;
                if (!(std::abs(dy) > threshold)) continue;
                const double w = (s.p1.x - s.p0.x) / dy;
                if (std::abs(w) < 0.6) samples.push_back({w, std::abs(dy)});
            }
        }
    }
    if (samples.empty()) return std::tan(master.italic_angle * -0.017453292519943295);
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& x, const Sample& y) { return x.w < y.w; });
    double total = 0.0;
    for (const auto& s : samples) total += s.weight;
    double run = 0.0;
    double w = samples.back().w;
    for (const auto& s : samples) {
        run += s.weight;
        if (run >= total / 2.0) {
            w = s.w;
            break;
        }
    }
    return std::abs(w) < 0.01 ? 0.0 : w;
}

Cross Cross::make(const model::Font& a, const model::Font& b) {
    Cross c;
    c.a = &a;
    c.b = &b;
    c.master_a = &a.default_master();
    c.master_b = &b.default_master();
    const double hb = cap_height(b, c.master_b->id);
    c.scale = cap_height(a, c.master_a->id) / (std::isnan(hb) ? 1.0 : nan_max(hb, 1.0));
    c.slant_a = slant(a, *c.master_a);
    c.slant_b = slant(b, *c.master_b);
    double sum_a = 0.0, sum_b = 0.0;
    for (const auto& g : a.glyphs) {
        if (!g.export_) continue;
        const auto t = c.twin(g.name);
        if (!t) continue;
        const model::Layer* la = layer_of(g, c.master_a->id);
        if (!la) continue;
        const double wa = la->width;
        double wb = wa;
        if (const model::Glyph* gb = b.glyph(*t)) {
            if (const model::Layer* lb = layer_of(*gb, c.master_b->id)) wb = c.scale * lb->width;
        }
        sum_a += wa;
        sum_b += wb;
    }
    const double ratio = (sum_a > 0.0 && sum_b > 0.0) ? sum_b / sum_a : 1.0;
    c.fit = geom::Affine{ratio, 0.0, c.slant_b - c.slant_a, 1.0, 0.0, 0.0};
    return c;
}

model::Layer flat_layer(const model::Font& font, const model::Glyph& glyph, std::string_view master_id) {
    model::Layer layer;
    if (const model::Layer* l = layer_of(glyph, master_id)) layer = *l;
    edit::decompose(font, layer, master_id);
    return layer;
}

model::Layer fitted_copy(const model::Layer& layer, const geom::Affine& t) {
    model::Layer out = layer;
    out.anchors.clear();
    out.components.clear();
    out.transform(t);
    out.round_nodes();
    out.width = std::round(layer.width * t.a);
    return out;
}

double strain(const model::Layer& a, const model::Layer& b) {
    model::Layer mid = a;
    for (std::size_t i = 0; i < std::min(a.contours.size(), b.contours.size()); ++i) {
        auto& nodes = mid.contours[i].nodes;
        const auto& nb = b.contours[i].nodes;
        for (std::size_t j = 0; j < std::min(nodes.size(), nb.size()); ++j) {
            nodes[j].x = (nodes[j].x + nb[j].x) / 2.0;
            nodes[j].y = (nodes[j].y + nb[j].y) / 2.0;
        }
    }
    const double pa = geom::perimeter(a.outline(), 0.5), pb = geom::perimeter(b.outline(), 0.5);
    const double avg = (pa + pb) / 2.0;
    if (!(avg >= 1.0)) return 0.0;
    return 1.0 - geom::perimeter(mid.outline(), 0.5) / avg;
}

double defect(const model::Layer& a, const model::Layer& b) {
    double result = 0.0;
    auto closed_area = [](const model::Contour& c) {
        geom::BezPath p;
        c.append_to(p);
        if (!c.closed) p.close_path();
        return geom::signed_area(p);
    };
    for (double t : {0.25, 0.5, 0.75}) {
        model::Layer m = a;
        for (std::size_t i = 0; i < std::min(a.contours.size(), b.contours.size()); ++i) {
            auto& nodes = m.contours[i].nodes;
            const auto& nb = b.contours[i].nodes;
            for (std::size_t j = 0; j < std::min(nodes.size(), nb.size()); ++j) {
                nodes[j].x += (nb[j].x - nodes[j].x) * t;
                nodes[j].y += (nb[j].y - nodes[j].y) * t;
            }
        }
        std::erase_if(m.contours, [&](const model::Contour& c) { return !(std::abs(closed_area(c)) > 1.0); });
        double a0 = 0.0;
        for (const auto& c : m.contours) a0 += closed_area(c);
        if (!edit::remove_overlap(m)) continue;
        double a1 = 0.0;
        for (const auto& c : m.contours) a1 += closed_area(c);
        result = nan_max(result, std::abs(a1 - a0) / nan_max(std::abs(a1), 1.0));
    }
    return result;
}

std::optional<Alternatives> Cross::alternatives(std::string_view name) const {
    if (!a || !b || !master_a || !master_b) return std::nullopt;
    const auto t = twin(name);
    if (!t) return std::nullopt;
    const model::Glyph* ga = a->glyph(name);
    const model::Glyph* gb = b->glyph(*t);
    if (!ga || !gb) return std::nullopt;
    const model::Layer la = flat_layer(*a, *ga, master_a->id);
    model::Layer lb = flat_layer(*b, *gb, master_b->id);
    lb.transform(geom::Affine{scale, 0, 0, scale, 0, 0});
    lb.width = std::round(scale * lb.width);

    Alternatives alt;
    alt.empty = la.contours.empty() || lb.contours.empty();
    auto [ma, mb] = morph_layers(la, lb, slant_a, slant_b);
    alt.strain = strain(ma, mb);
    alt.defect = defect(ma, mb);
    const std::size_t before_nodes = node_count(la) + node_count(lb);
    const std::size_t after_nodes = node_count(ma) + node_count(mb);
    alt.added_nodes = after_nodes > before_nodes ? after_nodes - before_nodes : 0;
    ma.width = la.width;
    mb.width = lb.width;
    ma.round_coordinates();
    mb.round_coordinates();
    alt.morph = {std::move(ma), std::move(mb)};
    const geom::Affine inverse = fit.inverse().value_or(geom::Affine::identity());
    alt.before = {fitted_copy(la, geom::Affine::identity()), fitted_copy(la, fit)};
    alt.after = {fitted_copy(lb, inverse), fitted_copy(lb, geom::Affine::identity())};
    return alt;
}

}  // namespace quillery::morph
