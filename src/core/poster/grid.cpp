// The page grid (margin box, columns, rows, baselines), snapping, guides, and the item
// operations the views share: labels, moving and resizing, the outlines of shapes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/files/files.h"
#include "core/geom/geom.h"
#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// A grid read from a file may claim any count or a step of almost nothing; beyond these the
// lines would only cost time and memory, so the lists stop there.
constexpr std::uint64_t MAX_DIVISIONS = 10'000;
constexpr std::size_t MAX_BASELINES = 100'000;

// A count of 0 is read as one column, so columns() never divides by zero and its result is never
// empty.
std::uint64_t column_count(const Poster& p) { return std::clamp<std::uint64_t>(p.grid.columns, 1, MAX_DIVISIONS); }

// Candidates are kept in order; a later one replaces the found one only when strictly nearer.
struct Nearest {
    double target, tolerance;
    std::optional<double> best;
    double best_distance = 0;
    void offer(double c) {
        const double d = std::abs(c - target);
        // Written as a negation so that a NaN distance is rejected too; d > tolerance would let it
        // through.
        if (!(d <= tolerance)) return;
        // With a target of 10 and a tolerance of 2, offering 8 and then 12 keeps 8, because the
        // distances are equal.
        if (!best || d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
};

}  // namespace

// Margins are stored top, right, bottom, left. The result holds two corners, not a corner and a
// size.
PageRect margin_box(const Poster& p) {
    return {p.margins[3], p.margins[0], p.width - p.margins[1], p.height - p.margins[2]};
}

std::vector<PageRect> columns(const Poster& p) {
    const PageRect box = margin_box(p);
    const std::uint64_t n = column_count(p);
    const double nd = static_cast<double>(n);
    // The gutters lie only between columns, hence one fewer than n. A box from 10 to 200 with six
    // columns and a gutter of 5 gives (190 - 25) / 6 = 27.5; the second column starts at 42.5 and
    // the last ends at 200.
    const double c = (box.x1 - box.x0 - (nd - 1) * p.grid.gutter) / nd;
    std::vector<PageRect> out;
    out.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Each position is computed from i rather than added to the one before, so rounding does
        // not build up across the page.
        const double x = static_cast<double>(i) * (c + p.grid.gutter) + box.x0;
        out.push_back({x, box.y0, x + c, box.y1});
    }
    return out;
}

std::vector<PageRect> rows(const Poster& p) {
    const std::uint64_t n = std::min(p.grid.rows, MAX_DIVISIONS);
    // Unlike columns, a count of 0 means no rows at all; returning here also avoids the division
    // by zero below.
    if (n == 0) return {};
    const PageRect box = margin_box(p);
    const double nd = static_cast<double>(n);
    const double r = (box.y1 - box.y0 - (nd - 1) * p.grid.row_gutter) / nd;
    std::vector<PageRect> out;
    out.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double y = box.y0 + static_cast<double>(i) * (r + p.grid.row_gutter);
        out.push_back({box.x0, y, box.x1, y + r});
    }
    return out;
}

std::vector<double> baselines(const Poster& p) {
    std::vector<double> out;
    // A step of zero, a negative one or NaN means the page has no baseline grid.
    if (!(p.grid.baseline > 0)) return out;
    const PageRect box = margin_box(p);
    const double step = p.grid.baseline * MM_PER_PT;
    // The first baseline lies one step below the top margin, not on it. With a box from 20 to 40
    // and a step of 5 the list is 25, 30, 35, 40; the small tolerance keeps 40 when the sums land
    // slightly above it.
    double b = box.y0 + step;
    while (b <= box.y1 + 0.000001 && out.size() < MAX_BASELINES) {
        out.push_back(b);
        const double next = b + step;
        if (!(next > b)) break;  // a step lost in the rounding of b
        b = next;
    }
    return out;
}

// With baselines at 25 and 30, a y of 25 returns 25 and a y of 25.1 returns 30. The result is
// empty past the last baseline or without a grid, so callers need their own fallback.
std::optional<double> baseline_at_or_after(const Poster& p, double y) {
    for (double b : baselines(p))
        if (b >= y - 0.000001) return b;
    return std::nullopt;
}

// On equal distances the order of the offers decides: page edges, then margins, then columns. An
// empty result means that no candidate lies within the tolerance.
std::optional<double> snap_x(const Poster& p, double x, double tolerance) {
    Nearest n{x, tolerance, {}};
    const PageRect box = margin_box(p);
    n.offer(0);
    n.offer(p.width);
    n.offer(box.x0);
    n.offer(box.x1);
    for (const PageRect& c : columns(p)) {
        n.offer(c.x0);
        n.offer(c.x1);
    }
    return n.best;
}

std::optional<double> snap_y(const Poster& p, double y, double tolerance) {
    Nearest n{y, tolerance, {}};
    const PageRect box = margin_box(p);
    n.offer(0);
    n.offer(p.height);
    n.offer(box.y0);
    n.offer(box.y1);
    for (const PageRect& r : rows(p)) {
        n.offer(r.y0);
        n.offer(r.y1);
    }
    // Baselines come last, so a page edge, margin or row at the same distance wins over them.
    for (double b : baselines(p)) n.offer(b);
    return n.best;
}

// Adds one closed subpath and keeps what the path already holds, which lets guide_path gather many
// rectangles in one path.
void append_rect(Path& path, double x0, double y0, double x1, double y1) {
    path.push_back({PathElement::move_to, {{x0, y0}}});
    path.push_back({PathElement::line_to, {{x1, y0}}});
    path.push_back({PathElement::line_to, {{x1, y1}}});
    path.push_back({PathElement::line_to, {{x0, y1}}});
    path.push_back({PathElement::close, {}});
}

Path guide_path(const Poster& p) {
    Path out;
    const PageRect box = margin_box(p);
    append_rect(out, box.x0, box.y0, box.x1, box.y1);
    for (const PageRect& c : columns(p)) append_rect(out, c.x0, c.y0, c.x1, c.y1);
    for (double b : baselines(p)) {
        // A baseline is an open two-point subpath with no area, so it shows only when the path is
        // stroked.
        out.push_back({PathElement::move_to, {{box.x0, b}}});
        out.push_back({PathElement::line_to, {{box.x1, b}}});
    }
    return out;
}

// A text frame is named after its first line alone: "\nHello" has an empty first line and is
// labelled "Text", whatever follows.
std::string label(const Item& item) {
    if (const auto* s = std::get_if<ShapeItem>(&item)) {
        switch (s->kind) {
        case ShapeKind::Rect: return "Rectangle";
        case ShapeKind::Ellipse: return "Ellipse";
        case ShapeKind::Line: return "Filet";
        case ShapeKind::Path: return "Tracé";
        }
        return "Rectangle";
    }
    const std::string& text = std::get<TextFrame>(item).text;
    std::string_view line(text);
    if (const std::size_t lf = line.find('\n'); lf != std::string_view::npos) {
        line = line.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    std::u32string chars;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(line.size());) {
        UChar32 c;
        U8_NEXT(line.data(), i, static_cast<std::int32_t>(line.size()), c);
        chars.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    std::size_t first = 0, last = chars.size();
    while (first < last && u_hasBinaryProperty(static_cast<UChar32>(chars[first]), UCHAR_WHITE_SPACE)) ++first;
    while (last > first && u_hasBinaryProperty(static_cast<UChar32>(chars[last - 1]), UCHAR_WHITE_SPACE)) --last;
    if (first == last) return "Text";
    std::string out;
    // The limit of 24 starts at the first visible character and counts characters, so an accented
    // letter is never cut in half.
    for (std::size_t i = first; i < last && i < first + 24; ++i) files::append_utf8(out, chars[i]);
    return out;
}

void set_rect(Item& item, const PageRect& corners) {
    // The corners may come in any order, as when an edge is pulled past its opposite. If one of a
    // pair is NaN, fmin and fmax return the other.
    const double x0 = std::fmin(corners.x0, corners.x1), x1 = std::fmax(corners.x0, corners.x1);
    const double y0 = std::fmin(corners.y0, corners.y1), y1 = std::fmax(corners.y0, corners.y1);
    const double w = x1 - x0, h = y1 - y0;
    if (auto* t = std::get_if<TextFrame>(&item)) {
        t->x = x0;
        t->y = y0;
        // Text frames keep a width and height of at least 1, while shapes may shrink to 0, which a
        // horizontal line needs.
        t->w = std::max(w, 1.0);
        t->h = std::max(h, 1.0);
        return;
    }
    auto& s = std::get<ShapeItem>(item);
    // The scale divides by the old size, so a path with a zero width or height keeps its nodes and
    // only its box changes.
    if (s.kind == ShapeKind::Path && !s.path.empty() && s.w > 0 && s.h > 0) {
        // Nodes are mapped from the old box before the box is overwritten. A box at x 10 of width
        // 20 moved to 30..70 has sx = 2, so a node at 15 goes to 30 + 5 * 2 = 40.
        const double ox = s.x, oy = s.y, sx = w / s.w, sy = h / s.h;
        for (model::Contour& c : s.path)
            for (auto& node : c.nodes) {
                node.x = x0 + (node.x - ox) * sx;
                node.y = y0 + (node.y - oy) * sy;
            }
    }
    s.x = x0;
    s.y = y0;
    s.w = w;
    s.h = h;
}

namespace {

Path ellipse_path(const ShapeItem& s) {
    const double cx = s.x + s.w / 2, cy = s.y + s.h / 2;
    const double rx = std::abs(s.w) / 2, ry = std::abs(s.h) / 2;
    const double r = std::fmax(rx, ry);
    // Enough arcs for 0.05 mm at the larger radius; a page-sized ellipse needs a dozen, and the
    // bound only keeps an absurd size from looping.
    const double wanted = std::ceil(std::fmax(std::pow(1.1163 * r / 0.05, 1.0 / 6.0), 3.999999));
    // Capping before the cast matters, since converting a double too large for int is undefined. A
    // radius of 100 gives a root of about 3.6, which the lower bound and the ceiling turn into 4
    // arcs.
    const int n = static_cast<int>(std::fmin(wanted, 1024.0));
    const double span = 2 * std::numbers::pi / n;
    // This is the handle length for a cubic arc of the unit circle, about 0.5523 for four arcs;
    // at() then stretches the points to the two radii.
    const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / (2.0 * n));
    const double start = rx >= ry ? 0.0 : std::numbers::pi / 2;
    auto at = [&](double ux, double uy) { return sfnt::Point{cx + ux * rx, cy + uy * ry}; };
    Path out;
    out.push_back({PathElement::move_to, {at(std::cos(start), std::sin(start))}});
    for (int i = 0; i < n; ++i) {
        const double a0 = start + span * i, a1 = start + span * (i + 1);
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        out.push_back({PathElement::curve_to, {at(c0 - k * s0, s0 + k * c0), at(c1 + k * s1, s1 - k * c1), at(c1, s1)}});
    }
    return out;
}

}  // namespace

// Only a text frame gives an empty result; a shape always gives a path, though it may have no
// elements.
std::optional<Path> shape_path(const Item& item) {
    const auto* s = std::get_if<ShapeItem>(&item);
    if (!s) return std::nullopt;
    Path out;
    switch (s->kind) {
    case ShapeKind::Rect: append_rect(out, s->x, s->y, s->x + s->w, s->y + s->h); break;
    case ShapeKind::Line:
        out.push_back({PathElement::move_to, {{s->x, s->y}}});
        // Width and height are used with their signs, so a line can run in any direction from x,
        // y.
        out.push_back({PathElement::line_to, {{s->x + s->w, s->y + s->h}}});
        break;
    case ShapeKind::Ellipse: out = ellipse_path(*s); break;
    case ShapeKind::Path: {
        geom::BezPath bez;
        // Contours are first written as one geom path, then translated element by element into the
        // type that the painting code uses.
        for (const model::Contour& c : s->path) c.append_to(bez);
        for (const geom::PathEl& e : bez.elements) {
            auto pt = [](geom::Point p) { return sfnt::Point{p.x, p.y}; };
            switch (e.kind) {
            case geom::PathEl::Kind::MoveTo: out.push_back({PathElement::move_to, {pt(e.p[0])}}); break;
            case geom::PathEl::Kind::LineTo: out.push_back({PathElement::line_to, {pt(e.p[0])}}); break;
            case geom::PathEl::Kind::QuadTo: out.push_back({PathElement::quad_to, {pt(e.p[0]), pt(e.p[1])}}); break;
            case geom::PathEl::Kind::CubicTo:
                out.push_back({PathElement::curve_to, {pt(e.p[0]), pt(e.p[1]), pt(e.p[2])}});
                break;
            case geom::PathEl::Kind::ClosePath: out.push_back({PathElement::close, {}}); break;
            }
        }
        break;
    }
    }
    return out;
}

}  // namespace quillery::poster
