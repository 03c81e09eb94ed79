// The geometry of board items: labels, text layout and outlines, glyph copies, rectangles.
#include <cmath>

#include <fmt/format.h>

#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/planche/internal.h"
#include "core/planche/planche.h"

namespace quillery::board {

namespace {

constexpr std::string_view sep = " \u00b7 ";

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

const model::Layer* layer_of(const model::Glyph& glyph, std::string_view id) {
    auto it = glyph.layers.find(id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

// A whole number in decimal, a half going to the even neighbour, never "-0".
std::string whole(double v) { return fmt::format("{:.0f}", std::nearbyint(v) + 0.0); }

std::string trim_end(std::string text) {
    std::string_view t = detail::trim_space(text);
    // Only the end is trimmed: what trim_space took from the front stays.
    const std::size_t front = static_cast<std::size_t>(t.data() - text.data());
    return text.substr(0, front + t.size());
}

geom::BezPath contours_path(const std::vector<model::Contour>& contours) {
    geom::BezPath path;
    for (const model::Contour& c : contours) c.append_to(path);
    return path;
}

}  // namespace

const model::Master& resolved_master(const model::Font& font, std::string_view master_id) {
    if (const model::Master* m = font.master(master_id)) return *m;
    return font.masters.empty() ? font.default_master() : font.masters.front();
}

double text_scale(const TextLine& line, const model::Font& font) {
    const double upm = font.info.upm == 0 ? 1.0 : font.info.upm;
    return std::isfinite(line.size) && line.size > 0 ? line.size / upm : 1.0;
}

double copy_scale(const GlyphCopy& copy) { return std::isfinite(copy.scale) && copy.scale > 0 ? copy.scale : 1.0; }

geom::Rect unite(const geom::Rect& a, const geom::Rect& b) {
    return {std::fmin(a.x0, b.x0), std::fmin(a.y0, b.y0), std::fmax(a.x1, b.x1), std::fmax(a.y1, b.y1)};
}

std::optional<geom::Rect> path_rect(const geom::BezPath& path) {
    if (path.empty()) return std::nullopt;
    return geom::bbox(path);
}

std::string label(const BoardItem& item, const model::Font& font, bool french) {
    return std::visit(
        Overloaded{
            [&](const Drawing& d) -> std::string {
                if (!d.name.empty()) return d.name;
                const std::size_t n = d.layer.contours.size();
                const bool one = french ? n <= 1 : n == 1;
                return fmt::format("{}{}{} {}", french ? "Dessin" : "Drawing", sep, n, one ? "contour" : "contours");
            },
            [&](const TextLine& t) -> std::string {
                const std::u32string chars = detail::decode_utf8(detail::trim_space(t.text));
                if (chars.empty()) return french ? "Texte" : "Text";
                std::string out;
                for (std::size_t i = 0; i < chars.size() && i < 24; ++i) files::append_utf8(out, chars[i]);
                return out;
            },
            [&](const Picture&) -> std::string { return "Image"; },
            [&](const Staff& s) -> std::string {
                std::string master = s.master;
                if (const model::Master* m = font.master(s.master); m && !m->name.empty()) master = m->name;
                return trim_end(fmt::format("{} {}", french ? "Portée" : "Staff", master));
            },
            [&](const model::Guide& g) -> std::string {
                const char* word = french ? "Repère" : "Guide";
                if (std::abs(g.angle) < 1e-6) return fmt::format("{} y {}", word, whole(g.y));
                if (std::abs(g.angle - 90.0) < 1e-6) return fmt::format("{} x {}", word, whole(g.x));
                return fmt::format("{} {}°", word, whole(g.angle));
            },
            [&](const GlyphCopy& c) -> std::string { return fmt::format("{} {}", french ? "Glyphe" : "Glyph", c.glyph); },
        },
        item);
}

std::vector<PlacedGlyph> layout(const TextLine& line, const model::Font& font) {
    const model::Master& master = resolved_master(font, line.master);
    const double s = text_scale(line, font);
    const double upm = font.info.upm == 0 ? 1.0 : font.info.upm;
    std::vector<PlacedGlyph> out;
    double pen = line.x;
    const model::Glyph* previous = nullptr;
    for (char32_t c : detail::decode_utf8(line.text)) {
        const auto index = font.glyph_for_char(static_cast<std::uint32_t>(c));
        if (!index || *index >= font.glyphs.size()) {
            if (c == U' ') {
                pen += upm / 3.0 * s;
                previous = nullptr;
            }
            continue;
        }
        const model::Glyph& glyph = font.glyphs[*index];
        if (previous) pen += font.kern_value(master.id, previous->name, glyph.name) * s;
        out.push_back({*index, pen, line.y, s});
        const model::Layer* layer = layer_of(glyph, master.id);
        pen += (layer ? layer->width : 0.0) * s;
        previous = &glyph;
    }
    return out;
}

geom::BezPath outline(const TextLine& line, const model::Font& font) {
    const model::Master& master = resolved_master(font, line.master);
    geom::BezPath out;
    for (const PlacedGlyph& placed : layout(line, font)) {
        const model::Layer* layer = layer_of(font.glyphs[placed.glyph], master.id);
        if (!layer) continue;
        const geom::Affine place{placed.scale, 0, 0, placed.scale, placed.x, placed.y};
        out.append(geom::transform(layer->outline(), place));
        for (const model::Component& component : layer->components) {
            const model::Glyph* base = font.glyph(component.base);
            if (!base) continue;
            // One level only: the base's own components are not drawn.
            if (const model::Layer* base_layer = layer_of(*base, master.id))
                out.append(geom::transform(base_layer->outline(), place * component.xform));
        }
    }
    return out;
}

geom::Rect bounds(const TextLine& line, const model::Font& font) {
    const model::Master& master = resolved_master(font, line.master);
    const double s = text_scale(line, font);
    const std::vector<PlacedGlyph> placed = layout(line, font);
    double advance = 0.0;
    if (!placed.empty()) {
        const model::Layer* layer = layer_of(font.glyphs[placed.back().glyph], master.id);
        advance = placed.back().x + (layer ? layer->width : 0.0) * s - line.x;
    }
    const double half_cap = master.cap_height * s / 2.0;
    const double width = std::isnan(advance) ? half_cap : std::fmax(advance, half_cap);
    geom::Rect box{line.x, line.y + master.descender * s, line.x + width, line.y + master.ascender * s};
    const geom::BezPath path = outline(line, font);
    if (auto r = path_rect(path)) box = unite(box, *r);
    return box;
}

model::Layer layer(const GlyphCopy& copy, const model::Font& font) {
    const model::Master& master = resolved_master(font, copy.master);
    model::Layer out;
    if (const model::Glyph* glyph = font.glyph(copy.glyph))
        if (const model::Layer* l = layer_of(*glyph, master.id)) out = *l;
    edit::decompose(font, out, master.id);
    out.anchors.clear();
    out.guides.clear();
    out.notes.clear();
    out.background.clear();
    out.image.reset();
    out.scan_xform.reset();
    const double s = copy_scale(copy);
    out.transform(geom::Affine{s, 0, 0, s, copy.x, copy.y});
    return out;
}

geom::Rect bounds(const GlyphCopy& copy, const model::Font& font) {
    const model::Master& master = resolved_master(font, copy.master);
    const double s = copy_scale(copy);
    double width = 50.0;
    // The width is read under the copy's own key, not the resolved master's.
    if (const model::Glyph* glyph = font.glyph(copy.glyph))
        if (const model::Layer* l = layer_of(*glyph, copy.master)) width = std::fmax(l->width, 50.0);
    const geom::Rect box = geom::Rect::from_points({copy.x, copy.y + s * master.descender},
                                                   {copy.x + s * width, copy.y + s * master.ascender});
    if (auto r = path_rect(layer(copy, font).outline())) return unite(box, *r);
    return box;
}

std::optional<geom::Rect> bounds(const BoardItem& item, const model::Font& font) {
    return std::visit(
        Overloaded{
            [&](const Drawing& d) -> std::optional<geom::Rect> {
                if (auto r = path_rect(d.layer.outline())) return r;
                return path_rect(contours_path(d.layer.contours));
            },
            [&](const TextLine& t) -> std::optional<geom::Rect> { return bounds(t, font); },
            [&](const Picture& p) -> std::optional<geom::Rect> {
                const scan::ScanImage& im = p.image;
                // (x, y) is the top-left corner: the picture hangs below it.
                return geom::Rect{im.x, im.y - im.h * im.scale, im.x + im.w * im.scale, im.y};
            },
            [&](const Staff& s) -> std::optional<geom::Rect> {
                return geom::Rect{s.x, s.y + std::fmin(s.descender, 0.0), s.x + std::fmax(s.width, 1.0),
                                  s.y + std::fmax(std::fmax(s.ascender, s.cap_height), 1.0)};
            },
            [&](const model::Guide&) -> std::optional<geom::Rect> { return std::nullopt; },
            [&](const GlyphCopy& c) -> std::optional<geom::Rect> { return bounds(c, font); },
        },
        item);
}

geom::BezPath outline(const BoardItem& item, const model::Font& font) {
    if (const auto* d = std::get_if<Drawing>(&item)) return d->layer.outline();
    if (const auto* t = std::get_if<TextLine>(&item)) return outline(*t, font);
    if (const auto* c = std::get_if<GlyphCopy>(&item)) return layer(*c, font).outline();
    return {};
}

std::optional<model::Layer> as_layer(const BoardItem& item, const model::Font& font) {
    if (const auto* d = std::get_if<Drawing>(&item)) return d->layer;
    if (const auto* t = std::get_if<TextLine>(&item)) {
        const geom::BezPath path = outline(*t, font);
        if (path.empty()) return std::nullopt;
        model::Layer out;
        out.contours = model::Contour::from_path_elements(path.elements);
        return out;
    }
    if (const auto* c = std::get_if<GlyphCopy>(&item)) return layer(*c, font);
    return std::nullopt;
}

std::optional<geom::Rect> bounds(const Board& board, const model::Font& font) {
    std::optional<geom::Rect> out;
    if (!board.canvas.contours.empty()) out = path_rect(contours_path(board.canvas.contours));
    for (const BoardItem& item : board.items)
        if (auto r = bounds(item, font)) out = out ? unite(*out, *r) : *r;
    return out;
}

std::pair<geom::BezPath, geom::BezPath> split_open(const model::Layer& layer) {
    const model::Layer inked = layer.ink ? brush::inked(layer) : layer;
    std::pair<geom::BezPath, geom::BezPath> out;
    for (const model::Contour& c : inked.contours) c.append_to(c.closed ? out.first : out.second);
    return out;
}

}  // namespace quillery::board
