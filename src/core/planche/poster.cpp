// A board, or a selection of it, as a one-page poster for the poster writers.
#include <cmath>

#include "core/model/font.h"
#include "core/planche/planche.h"

namespace quillery::board {

namespace {

constexpr double mm_per_unit = 0.1;
constexpr double margin_mm = 10.0;
constexpr poster::Rgb ink_colour{0x11, 0x11, 0x11};
constexpr poster::Rgb staff_colour{0x78, 0x78, 0x78};
constexpr poster::Rgb guide_colour{0x4A, 0xC8, 0xDE};

struct Page {
    geom::Rect content;  // the board's rectangle
    double width = 0.0;
    double height = 0.0;

    geom::Point map(geom::Point p) const {
        return {margin_mm + mm_per_unit * (p.x - content.x0), margin_mm + mm_per_unit * (content.y1 - p.y)};
    }
};

struct Style {
    std::optional<poster::Rgb> fill;
    std::optional<poster::Rgb> stroke;
    double stroke_width = 0.0;
};
constexpr Style filled{ink_colour, std::nullopt, 0.0};
constexpr Style stroked{std::nullopt, ink_colour, 0.1};
constexpr Style staff_rule{std::nullopt, staff_colour, 0.15};
constexpr Style guide_rule{std::nullopt, guide_colour, 0.1};

void add_shape(poster::Poster& out, const Page& page, const geom::BezPath& path, const Style& style) {
    if (path.empty()) return;
    geom::BezPath mapped = path;
    for (geom::PathEl& el : mapped.elements)
        for (geom::Point& p : el.p) p = page.map(p);
    std::vector<model::Contour> contours = model::Contour::from_path_elements(mapped.elements);
    if (contours.empty()) return;
    const geom::Rect r = geom::bbox(mapped);
    poster::ShapeItem shape;
    shape.kind = poster::ShapeKind::Path;
    shape.x = r.x0;
    shape.y = r.y0;
    shape.w = r.x1 - r.x0;
    shape.h = r.y1 - r.y0;
    shape.fill = style.fill;
    shape.stroke = style.stroke;
    shape.stroke_width = style.stroke_width;
    shape.path = std::move(contours);
    out.items.emplace_back(std::move(shape));
}

void add_layer(poster::Poster& out, const Page& page, const model::Layer& layer) {
    auto [closed, open] = split_open(layer);
    add_shape(out, page, closed, filled);
    add_shape(out, page, open, stroked);
}

geom::BezPath segment(geom::Point a, geom::Point b) {
    geom::BezPath path;
    path.move_to(a);
    path.line_to(b);
    return path;
}

// The guide's line clipped to the page, in board units (parametric clipping of both ends).
void add_guide(poster::Poster& out, const Page& page, const model::Guide& guide) {
    const geom::Rect& r = page.content;
    const double x_lo = r.x0 - 100, x_hi = r.x0 + std::fmax(r.width(), 10.0) + 100;
    const double y_lo = r.y0 - 100, y_hi = r.y0 + std::fmax(r.height(), 10.0) + 100;
    const double half = (page.width + page.height) / mm_per_unit;
    const double a = guide.angle * M_PI / 180.0;
    const geom::Point dir{std::cos(a), std::sin(a)};
    const geom::Point p0 = geom::Point{guide.x, guide.y} - dir * half;
    const geom::Point d = dir * (2 * half);
    double t0 = 0.0, t1 = 1.0;
    const double ps[4] = {-d.x, d.x, -d.y, d.y};
    const double qs[4] = {p0.x - x_lo, x_hi - p0.x, p0.y - y_lo, y_hi - p0.y};
    for (int i = 0; i < 4; ++i) {
        if (ps[i] == 0.0) {
            if (qs[i] < 0) return;
            continue;
        }
        const double t = qs[i] / ps[i];
        if (ps[i] < 0) t0 = std::fmax(t0, t);
        else t1 = std::fmin(t1, t);
    }
    if (!(t0 <= t1)) return;
    const geom::Point a_page = page.map(p0 + d * t0);
    const geom::Point b_page = page.map(p0 + d * t1);
    auto outside = [&](geom::Point p) {
        return p.x < -1e-6 || p.y < -1e-6 || p.x > page.width + 1e-6 || p.y > page.height + 1e-6;
    };
    if (outside(a_page) || outside(b_page) || geom::distance(a_page, b_page) < 1e-9) return;
    add_shape(out, page, segment(p0 + d * t0, p0 + d * t1), guide_rule);
}

}  // namespace

poster::Poster to_poster(const model::Font& font, const Board& board) {
    Page page;
    page.content = bounds(board, font).value_or(geom::Rect{0, 0, 1000, 1000});
    page.width = std::fmax(page.content.width(), 10.0) * mm_per_unit + 2 * margin_mm;
    page.height = std::fmax(page.content.height(), 10.0) * mm_per_unit + 2 * margin_mm;
    poster::Poster out;
    out.name = board.name;
    out.width = page.width;
    out.height = page.height;
    out.margins = {0, 0, 0, 0};
    out.grid = poster::PageGrid{};
    out.background = {255, 255, 255};
    for (const BoardItem& item : board.items) {
        if (const auto* d = std::get_if<Drawing>(&item)) {
            add_layer(out, page, d->layer);
        } else if (const auto* c = std::get_if<GlyphCopy>(&item)) {
            add_layer(out, page, layer(*c, font));
        } else if (const auto* t = std::get_if<TextLine>(&item)) {
            add_shape(out, page, outline(*t, font), filled);
        } else if (const auto* p = std::get_if<Picture>(&item)) {
            const scan::ScanImage& im = p->image;
            const geom::Point corner = page.map({im.x, im.y});
            out.images.push_back(poster::ImageItem{corner.x, corner.y, mm_per_unit * im.w * im.scale,
                                                   mm_per_unit * im.h * im.scale, im.png, p->opacity});
        } else if (const auto* s = std::get_if<Staff>(&item)) {
            for (double line : {s->descender, 0.0, s->x_height, s->cap_height, s->ascender})
                add_shape(out, page, segment({s->x, s->y + line}, {s->x + s->width, s->y + line}), staff_rule);
        } else if (const auto* g = std::get_if<model::Guide>(&item)) {
            add_guide(out, page, *g);
        }
    }
    // The free drawing lies on top.
    add_layer(out, page, board.canvas);
    return out;
}

Board selection(const Board& board, const std::set<std::size_t>& items, const std::set<std::size_t>& contours) {
    Board out;
    out.name = board.name;
    for (std::size_t i : items)
        if (i < board.items.size() && !std::holds_alternative<model::Guide>(board.items[i]))
            out.items.push_back(board.items[i]);
    out.canvas.ink = board.canvas.ink;
    for (std::size_t i : contours)
        if (i < board.canvas.contours.size()) out.canvas.contours.push_back(board.canvas.contours[i]);
    return out;
}

}  // namespace quillery::board
