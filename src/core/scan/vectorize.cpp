// Ink marks traced into closed contours: the mask padded and cleaned, its pixel outlines followed
// corner to corner, and each outline fitted with curves by one of two engines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/precise/precise.h"
#include "core/scan/scan.h"
#include "core/threads/threads.h"

namespace quillery::scan {

namespace {

using u64 = std::uint64_t;

// The fitted pieces of the precise engine that meet within this angle are merged.
constexpr double MERGE_CORNER = 0.13962634015954636;  // 8°
// The merge places its samples along the fitted curves to a thousandth of its accuracy, not to
// 1e-9: on a sheet of text the nodes move by 0.016 px at most, and the fit costs 15 % less. It
// also takes the quick fit (geom::SimplifyOptions::quick).
constexpr double MERGE_ARC_FRACTION = 1e-3;

// Gives the cells of margin that growing the ink can need: ink -1.5 with close 2 gives 4, the sign
// of ink being ignored.
u64 border_cells(double ink, double close) {
    const double m = std::ceil(std::abs(ink) + close);
    // Written as a negation so that NaN also gives 0.
    if (!(m > 0)) return 0;
    // The cap comes before the conversion, since casting a double beyond the integer's range is
    // undefined.
    if (m >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<u64>(m);
}

// Swaps ink and paper, so that dilating between two calls shrinks the ink. Any non-zero cell
// counts as ink.
void complement(std::vector<std::uint8_t>& g) {
    for (auto& c : g) c = c ? 0 : 1;
}

// Speck removal and hole filling on 4-connected regions of equal value.
void remove_specks(std::vector<std::uint8_t>& g, u64 w, u64 h, u64 limit) {
    // Label 0 means not visited yet, so real regions start at 1 and regions[0] is only a
    // placeholder.
    std::vector<std::uint32_t> label(g.size(), 0);
    struct Region {
        u64 count = 0;
        std::uint8_t value = 0;
        bool border = false;
    };
    std::vector<Region> regions(1);
    std::vector<u64> queue;
    for (u64 start = 0; start < g.size(); ++start) {
        if (label[start] != 0) continue;
        const auto id = static_cast<std::uint32_t>(regions.size());
        Region r{0, g[start], false};
        label[start] = id;
        queue.assign(1, start);
        // The queue grows while it is walked, hence the index instead of iterators. The flood
        // needs no recursion, however large the region.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const u64 p = queue[head];
            const u64 x = p % w, y = p / w;
            ++r.count;
            // Paper that reaches the edge of the grid is the background, not a hole, and must
            // never be filled.
            r.border = r.border || x == 0 || y == 0 || x + 1 == w || y + 1 == h;
            const auto visit = [&](u64 q) {
                if (label[q] == 0 && g[q] == r.value) {
                    // Labelled when queued, not when taken out, so that no pixel enters the queue
                    // twice.
                    label[q] = id;
                    queue.push_back(q);
                }
            };
            if (x > 0) visit(p - 1);
            if (x + 1 < w) visit(p + 1);
            if (y > 0) visit(p - w);
            if (y + 1 < h) visit(p + w);
        }
        regions.push_back(r);
    }
    std::uint32_t largest = 0;
    // Only ink competes; on equal counts the later region wins.
    for (std::uint32_t i = 1; i < regions.size(); ++i)
        if (regions[i].value == 1 && (largest == 0 || regions[i].count >= regions[largest].count)) largest = i;
    // Decisions use the counts taken before any change, so erasing one region doesn't alter the
    // fate of the next. With a limit of 25, a dot of 24 pixels goes and one of 25 stays. The
    // largest ink region stays whatever its size, so a tiny mark doesn't vanish entirely.
    for (u64 p = 0; p < g.size(); ++p) {
        const Region& r = regions[label[p]];
        if (r.count >= limit) continue;
        if (r.value == 1 && label[p] != largest) g[p] = 0;
        else if (r.value == 0 && !r.border) g[p] = 1;
    }
}

// The padding is removed in pixels before to_font applies, because the padding is counted in grid
// cells. Control points go through the same conversion as end points, and a closing element has
// none to convert.
geom::BezPath mapped(const geom::BezPath& path, double pad, const ToFont& to_font) {
    geom::BezPath out;
    out.elements.reserve(path.elements.size());
    for (geom::PathEl el : path.elements) {
        const int points = el.kind == geom::PathEl::Kind::MoveTo || el.kind == geom::PathEl::Kind::LineTo ? 1
                           : el.kind == geom::PathEl::Kind::QuadTo                                          ? 2
                           : el.kind == geom::PathEl::Kind::CubicTo                                         ? 3
                                                                                                            : 0;
        for (int i = 0; i < points; ++i) el.p[i] = to_font({el.p[i].x - pad, el.p[i].y - pad});
        out.elements.push_back(el);
    }
    return out;
}

// Cubics whose controls lie on their chord (within a tolerance, and not beyond its ends) become
// lines.
geom::BezPath straighten_cubics(const geom::BezPath& path, double scale) {
    // The tolerance grows with the scale but never falls below half a unit: scale 1 gives 0.5,
    // scale 10 gives 3.5.
    const double limit = std::max(0.5, 0.35 * scale);
    geom::BezPath out;
    // An element stores its end but not its start, so the pen position is followed through every
    // kind, including the return to the start on closing.
    Point current{0, 0}, start{0, 0};
    for (const geom::PathEl& el : path.elements) {
        switch (el.kind) {
            case geom::PathEl::Kind::MoveTo: current = start = el.p[0]; break;
            case geom::PathEl::Kind::LineTo: current = el.p[0]; break;
            case geom::PathEl::Kind::QuadTo: current = el.p[1]; break;
            case geom::PathEl::Kind::ClosePath: current = start; break;
            case geom::PathEl::Kind::CubicTo: {
                const Point s = current, e = el.p[2];
                current = e;
                const geom::Vec2 chord = e - s;
                const double len = geom::length(chord);
                // A cubic that ends where it starts has no chord to measure against and stays a
                // curve.
                bool flat = len >= 1e-9;
                for (int i = 0; flat && i < 2; ++i) {
                    const geom::Vec2 v = el.p[i] - s;
                    // t is the control's place along the chord, 0 at the start and 1 at the end.
                    // On a chord of 100 with limit 0.5, a control at (30, 0.4) passes with t =
                    // 0.3, while one at (-5, 0) fails with t = -0.05, as the curve would run back
                    // past its start.
                    const double t = geom::dot(v, chord) / (len * len);
                    flat = t >= -0.02 && t <= 1.02 && std::abs(geom::cross(v, chord)) / len <= limit;
                }
                if (flat) {
                    out.elements.push_back(geom::PathEl::line_to(e));
                    // Moves on to the next path element, so the cubic isn't appended after the
                    // line that replaces it.
                    continue;
                }
                break;
            }
        }
        out.elements.push_back(el);
    }
    return out;
}

std::vector<model::Contour> precise_ring(const std::vector<Point>& ring, const VecParams& p, u64 pad,
                                         const ToFont& to_font, double scale) {
    // Here corner is a setting of the fit, not an angle: 33 gives 1, and anything from 44 up gives
    // the ceiling of 4/3.
    const double alpha = std::min(4.0 / 3.0, std::max(0.0, p.corner / 33.0));
    auto fitted = precise::fit_loop(ring, alpha);
    // A ring that can't be fitted contributes no contour; the mark's other rings are still traced.
    if (!fitted) return {};
    geom::BezPath path = mapped(*fitted, static_cast<double>(pad), to_font);
    // The tolerance follows smoothing and scale: smooth 1 at scale 10 gives 3.5, with a floor of
    // 0.5. If the merge fails, the fitted path goes on unmerged.
    if (auto merged = edit::safe_simplify(path, std::max(0.5, (0.2 * p.smooth + 0.15) * scale), MERGE_CORNER,
                                          MERGE_ARC_FRACTION, true)) {
        path = std::move(*merged);
    } else {
        std::fputs("vectorisation : ajustement impossible sur une silhouette, gardée sans fusion\n", stderr);
    }
    // Comes after the merge, so cubics the merge produced are tested as well.
    path = straighten_cubics(path, scale);
    return model::Contour::from_path_elements(path.elements);
}

}  // namespace

// Marks every cell within the radius of an ink cell. It reads one grid and writes another; in
// place, newly added cells would grow in their turn.
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t>& grid, u64 w, u64 h, double radius) {
    std::vector<std::uint8_t> out(grid.size(), 0);
    // A negative or NaN radius gives an empty grid, not a copy. Radius 0 does copy the ink,
    // normalised to 0 and 1.
    if (!(radius >= 0)) return out;
    const auto reach = static_cast<std::int64_t>(std::ceil(radius));
    std::vector<std::pair<std::int64_t, std::int64_t>> disc;
    // Offsets of the disc, computed once for all pixels. The small margin keeps cells lying
    // exactly on the radius: radius 1 gives 5 cells, radius 1.5 gives 9 with the diagonals.
    for (std::int64_t dy = -reach; dy <= reach; ++dy)
        for (std::int64_t dx = -reach; dx <= reach; ++dx)
            if (std::sqrt(static_cast<double>(dx * dx + dy * dy)) <= radius + 1e-9) disc.emplace_back(dx, dy);
    const auto W = static_cast<std::int64_t>(w), H = static_cast<std::int64_t>(h);
    for (std::int64_t y = 0; y < H; ++y) {
        for (std::int64_t x = 0; x < W; ++x) {
            if (!grid[static_cast<u64>(y * W + x)]) continue;
            for (const auto& [dx, dy] : disc) {
                const std::int64_t nx = x + dx, ny = y + dy;
                // Signed coordinates let a neighbour left of or above the grid show as negative
                // and be skipped.
                if (nx >= 0 && ny >= 0 && nx < W && ny < H) out[static_cast<u64>(ny * W + nx)] = 1;
            }
        }
    }
    return out;
}

// Works in a fixed order: close gaps, change the weight, then remove specks. Specks are therefore
// judged by the size they have after the ink was thickened or thinned.
PreparedMask prepare_mask(const Blob& mark, const VecParams& p) {
    const u64 m = border_cells(p.ink, p.close);
    // One cell beyond the margin, so that grown ink still has paper all around. A mark 10 wide
    // with m = 2 gets pad 3 and W = 16, three cells on each side.
    const u64 pad = m + 1;
    const u64 bw = mark.width(), bh = mark.height();
    const u64 W = bw + 2 * m + 2, H = bh + 2 * m + 2;
    std::vector<std::uint8_t> g(W * H, 0);
    // A mask shorter than its box leaves the grid blank instead of being read past its end.
    if (bw > 0 && bh > 0 && mark.mask.size() >= bw * bh)
        for (u64 y = 0; y < bh; ++y)
            for (u64 x = 0; x < bw; ++x) g[(y + pad) * W + x + pad] = mark.mask[y * bw + x] ? 1 : 0;
    // Growing and then shrinking by the same radius fills narrow gaps and notches while wide
    // shapes return to about their former outline. The shrinking is a growth of the paper, hence
    // the two complements.
    if (p.close > 0) {
        g = dilate(g, W, H, p.close);
        complement(g);
        g = dilate(g, W, H, p.close);
        complement(g);
    }
    if (p.ink > 0) {
        g = dilate(g, W, H, p.ink);
    } else if (p.ink < 0) {
        complement(g);
        g = dilate(g, W, H, -p.ink);
        complement(g);
    }
    if (p.speckle > 0) {
        // The setting is a fraction of the mark's height: 0.05 on a mark 100 pixels high gives a
        // side of 5 and a limit of 25 pixels.
        const double side = p.speckle * static_cast<double>(bh);
        const double area = std::max(1.0, side * side);
        // 1.8e19 lies just below 2^64, so larger areas are capped before a cast that couldn't hold
        // them.
        const u64 limit = area >= 1.8e19 ? std::numeric_limits<u64>::max() : static_cast<u64>(area);
        remove_specks(g, W, H, limit);
    }
    PreparedMask out;
    // Returned with the grid because traced points are in padded coordinates; the engines subtract
    // it before calling to_font.
    out.pad = pad;
    out.grid.x1 = W;
    out.grid.y1 = H;
    out.grid.count = static_cast<u64>(std::count(g.begin(), g.end(), std::uint8_t{1}));
    out.grid.line = mark.line;
    out.grid.mask = std::move(g);
    return out;
}

// Works in two passes: each side of an ink pixel that faces paper becomes a directed edge with the
// ink on its right, then edges are chained into loops and used up. On screen, outer outlines run
// clockwise and holes the other way. Points are pixel corners, and straight runs keep every one of
// them.
std::vector<std::vector<Point>> trace_rings(const Blob& grid) {
    const u64 w = grid.width(), h = grid.height();
    if (grid.mask.size() < w * h) return {};
    // The edges leaving each pixel corner, (w + 1) × (h + 1) corners row by row, as steps right,
    // down, left or up (0 to 3) in insertion order. A corner has at most two: around it its four
    // pixels change from paper to ink at most twice.
    struct Out {
        std::uint8_t count = 0;
        std::uint8_t step[2] = {0, 0};
    };
    // The steps are ordered clockwise on screen, so adding 1 modulo 4 is a right turn.
    constexpr std::int64_t DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};
    const u64 cw = w + 1;
    std::vector<Out> edges(cw * (h + 1));
    const auto add = [&](u64 corner, std::uint8_t step) {
        Out& o = edges[corner];
        if (o.count < 2) o.step[o.count++] = step;
    };
    const auto ink = [&](u64 x, u64 y) { return grid.mask[y * w + x] != 0; };
    for (u64 j = 0; j < h; ++j) {
        for (u64 i = 0; i < w; ++i) {
            if (!ink(i, j)) continue;
            // A lone pixel at (0, 0) adds right from (0, 0), down from (1, 0), left from (1, 1)
            // and up from (0, 1): one ring of four points.
            if (j == 0 || !ink(i, j - 1)) add(j * cw + i, 0);
            if (i + 1 == w || !ink(i + 1, j)) add(j * cw + i + 1, 1);
            if (j + 1 == h || !ink(i, j + 1)) add((j + 1) * cw + i + 1, 2);
            if (i == 0 || !ink(i - 1, j)) add((j + 1) * cw + i, 3);
        }
    }
    std::vector<std::vector<Point>> rings;
    std::vector<u64> ring;
    // Starts by column, then row.
    for (u64 x = 0; x <= w; ++x) {
        for (u64 y = 0; y <= h; ++y) {
            const u64 start = y * cw + x;
            // A corner where two pixels touch diagonally can start a second ring, so it is tried
            // until its edges are gone.
            while (edges[start].count > 0) {
                ring.assign(1, start);
                u64 current = start;
                int last = -1;  // the step that led here; none at the start
                for (;;) {
                    Out& out = edges[current];
                    if (out.count == 0) break;
                    // A right turn on screen when there is one, keeping corner-touching pixels
                    // apart; else the first remaining edge.
                    std::uint8_t pick = 0;
                    // With ink at (0, 0) and (1, 1) only, the walk comes down to corner (1, 1) and
                    // finds edges left and right. It wants (1 + 1) % 4 = 2, left, and stays on the
                    // first pixel, giving two rings of four points.
                    if (last >= 0)
                        for (std::uint8_t k = 0; k < out.count; ++k)
                            if (out.step[k] == (last + 1) % 4) {
                                pick = k;
                                break;
                            }
                    const std::uint8_t step = out.step[pick];
                    // The last edge fills the slot of the one taken. Each edge is thus used once,
                    // which is what ends both the walk and the outer loop.
                    out.step[pick] = out.step[--out.count];
                    const u64 next = static_cast<u64>(static_cast<std::int64_t>(current) + DX[step] +
                                                      DY[step] * static_cast<std::int64_t>(cw));
                    // The start isn't added again: a ring is an open list whose closing side is
                    // implied.
                    if (next == start) break;
                    last = step;
                    ring.push_back(next);
                    current = next;
                }
                if (ring.size() < 4) continue;
                std::vector<Point> points;
                points.reserve(ring.size());
                // Undoes the corner numbering: with cw = 5, corner 12 is (2, 2).
                for (u64 k : ring) points.push_back({static_cast<double>(k % cw), static_cast<double>(k / cw)});
                rings.push_back(std::move(points));
            }
        }
    }
    return rings;
}

std::vector<model::Contour> classic_ring(const std::vector<Point>& ring, const VecParams& p, u64 pad,
                                         const ToFont& to_font, double scale) {
    // Points are reduced in pixels, before to_font, so this tolerance doesn't depend on the scale.
    // The floor of 0.2 applies even with smoothing at 0.
    const std::vector<Point> reduced = simplify_ring(ring, std::max(p.smooth, 0.2));
    std::vector<Point> points;
    points.reserve(reduced.size());
    const double off = static_cast<double>(pad);
    for (const Point& q : reduced) points.push_back(to_font({q.x - off, q.y - off}));
    // Two points or fewer enclose no area, so the ring is dropped.
    if (points.size() <= 2) return {};
    geom::BezPath path;
    path.move_to(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i]);
    path.close_path();
    // For this engine corner is an angle in degrees, held between 5 and 170 and converted to
    // radians; precise_ring uses the same field differently.
    const double corner = std::min(170.0, std::max(5.0, p.corner)) * std::numbers::pi / 180.0;
    // Smooth 1 at scale 2 gives a tolerance of 2.8, and the floor is 2. On failure the reduced
    // polygon itself becomes the contour.
    if (auto fitted = edit::safe_simplify(path, std::max(2.0, 1.4 * scale * p.smooth), corner)) {
        path = std::move(*fitted);
    } else {
        std::fputs("vectorisation : ajustement impossible sur une silhouette, gardée sans lissage\n", stderr);
    }
    return model::Contour::from_path_elements(path.elements);
}

// Runs over finished contours in output units. Those with fewer than two on-curve nodes go without
// an area being computed.
void drop_tiny_contours(std::vector<model::Contour>& contours) {
    std::erase_if(contours, [](const model::Contour& c) {
        const auto on = std::count_if(c.nodes.begin(), c.nodes.end(),
                                      [](const model::Node& n) { return n.kind != model::NodeKind::Off; });
        if (on < 2) return true;
        geom::BezPath path;
        c.append_to(path);
        // The sign only tells the direction, so holes are measured like outer outlines. The
        // negated test also drops a contour whose area is NaN.
        return !(std::abs(geom::signed_area(path)) > 1.0);
    });
}

void straighten_lines(std::vector<model::Contour>& contours, double degrees) {
    // Zero, a negative angle or NaN turns the step off.
    if (!(degrees > 0)) return;
    const double L = degrees * std::numbers::pi / 180.0;
    for (model::Contour& c : contours) {
        for (const model::Segment& s : c.segments()) {
            if (s.kind != model::Segment::Kind::Line) continue;
            const double dx = s.p1.x - s.p0.x, dy = s.p1.y - s.p0.y;
            if (!(std::hypot(dx, dy) >= 1e-6)) continue;
            // Taking the absolute value folds up and down together: 0 is a line to the right, pi
            // one to the left and pi / 2 a vertical either way.
            const double a = std::abs(std::atan2(dy, dx));
            if (L > a || L > std::numbers::pi - a) {
                // Both ends move to the rounded middle. At 2 degrees, a line from (0, 0) to (100,
                // 3) leans by about 1.7 and gets y = 2 at both ends. Only these two nodes move;
                // handles of neighbouring curves stay where they are.
                const double y = std::round((s.p0.y + s.p1.y) / 2.0);
                c.nodes[s.start].y = y;
                c.nodes[s.end].y = y;
            } else if (L > std::abs(a - std::numbers::pi / 2.0)) {
                const double x = std::round((s.p0.x + s.p1.x) / 2.0);
                c.nodes[s.start].x = x;
                c.nodes[s.end].x = x;
            }
        }
    }
}

// Every ring of the mark goes through the same engine, and holes come out as contours beside their
// outlines. The clean-up follows on the whole set, small contours first, so that straightening
// works only on what is kept.
std::vector<model::Contour> vectorize_with(const Blob& mark, const VecParams& params, const ToFont& to_font,
                                           double scale) {
    const PreparedMask prepared = prepare_mask(mark, params);
    std::vector<model::Contour> out;
    for (const std::vector<Point>& ring : trace_rings(prepared.grid)) {
        auto contours = params.engine == VecEngine::Classic
                            ? classic_ring(ring, params, prepared.pad, to_font, scale)
                            : precise_ring(ring, params, prepared.pad, to_font, scale);
        for (model::Contour& c : contours) {
            c.closed = true;
            out.push_back(std::move(c));
        }
    }
    drop_tiny_contours(out);
    straighten_lines(out, params.straighten);
    return out;
}

// Pixel rows run downwards and the output upwards, hence the minus on y. With the image at (0,
// 700), scale 2, a mark at (10, 20) and p = (3, 5), the result is (26, 650).
Point image_point(const ScanImage& image, const Blob& mark, Point p) {
    return {image.x + (static_cast<double>(mark.x0) + p.x) * image.scale,
            image.y - (static_cast<double>(mark.y0) + p.y) * image.scale};
}

std::vector<model::Contour> vectorize_image(const ScanImage& image, std::optional<std::uint8_t> threshold,
                                            bool light_ink, const VecParams& params) {
    auto grey = image.decode();
    // An image that can't be decoded gives an empty list, the same result as a sheet without
    // marks; the reason isn't passed on.
    if (!grey) return {};
    Specimen sheet = Specimen::from_grey(std::move(*grey));
    sheet.dark = light_ink;
    // The optional itself is tested, not its value, so a threshold of 0 is respected. Without one,
    // otsu() chooses.
    const std::uint8_t t = threshold ? *threshold : sheet.otsu();
    // The scale passed on is the one image_point applies, so the fitting tolerances match the size
    // of the resulting contours.
    return vectorize_marks(
        sheet.blobs(t), params, [&](const Blob& mark, Point p) { return image_point(image, mark, p); }, image.scale);
}

std::vector<model::Contour> trace_placed_image(const ScanImage& image, std::optional<std::uint8_t> threshold,
                                               bool light_ink, const VecParams& params) {
    model::Layer traced;
    traced.contours = vectorize_image(image, threshold, light_ink, params);
    // An image without a transform is left where vectorize_image put it.
    const geom::Affine placing = image.xform.value_or(geom::Affine::identity());
    for (model::Contour& c : traced.contours)
        for (model::Node& n : c.nodes) {
            // Handles are transformed like on-curve nodes; an affine map of all control points
            // gives exactly the mapped curve.
            const geom::Point q = placing.apply({n.x, n.y});
            n.x = q.x, n.y = q.y;
        }
    // Done after the transform, since a mirroring one reverses every contour. Rounding comes last,
    // because the transform would bring fractions back.
    edit::correct_directions(traced);
    traced.round_nodes();
    return std::move(traced.contours);
}

std::vector<model::Contour> vectorize_marks(std::span<const Blob> marks, const VecParams& params,
                                            const MarkToFont& to_font, double scale) {
    // Each mark writes only its own slot. A failed simplification counts on the thread that
    // traced the mark; it is taken back there and counted once on the calling thread instead.
    std::vector<std::vector<model::Contour>> traced(marks.size());
    std::vector<std::uint64_t> failures(marks.size(), 0);
    threads::parallel_for(marks.size(), [&](std::size_t i) {
        const Blob& mark = marks[i];
        // Read afresh for each mark, because one thread may trace several and only the difference
        // belongs to this one.
        const std::uint64_t before = edit::SIMPLIFY_FAILURES;
        traced[i] = vectorize_with(mark, params, [&](Point p) { return to_font(mark, p); }, scale);
        failures[i] = edit::SIMPLIFY_FAILURES - before;
        edit::SIMPLIFY_FAILURES = before;
    });
    // Results are joined in the order of the marks, so the output doesn't depend on which thread
    // finished first.
    std::vector<model::Contour> out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        edit::SIMPLIFY_FAILURES += failures[i];
        for (model::Contour& c : traced[i]) out.push_back(std::move(c));
    }
    return out;
}

}  // namespace quillery::scan
