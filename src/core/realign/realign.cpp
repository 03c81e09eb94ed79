// Realignment: ink sampling, outline raster, slant sweeps and a pattern search.
#include <algorithm>
#include <cmath>

#include "core/model/layer.h"
#include "core/model/scan.h"
#include "core/realign/realign.h"

namespace quillery::realign {

namespace {

constexpr std::uint8_t DARK = 128;
constexpr double TARGET_SAMPLES = 40000.0;
constexpr double MARGIN = 0.05;
constexpr double RASTER_CELLS = 320.0;
constexpr double MIN_CELL = 0.5;
constexpr double MIN_INK_EXTENT = 1e-6;
constexpr double START_SCALE_MIN = 0.8, START_SCALE_MAX = 1.25;
constexpr double SCALE_MIN = 0.7, SCALE_MAX = 1.4;
constexpr double SLANT_MAX = 0.6;
constexpr double SWEEP_SLANT = 0.40;
constexpr int SWEEP_STEPS = 40;
constexpr double ACCEPT = 1e-6;
constexpr int MAX_PASSES = 80;
constexpr double MIN_UNION = 1e-9;
constexpr double MIN_GAIN = 0.02;

double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

Affine as_affine(const FitParams& p, Point c) {
    const double a = p.sx, cc = p.k * p.sy, d = p.sy;
    return {a, 0.0, cc, d, c.x + p.tx - (a * c.x + cc * c.y), c.y + p.ty - d * c.y};
}

std::optional<InkPoints> sample_ink(const scan::GreyImage& g, const scan::ScanImage& image, const Affine& m) {
    std::size_t dark = 0;
    for (std::uint8_t v : g.pixels) dark += v < DARK;
    if (dark == 0) return std::nullopt;
    const std::size_t s =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(dark) / TARGET_SAMPLES))));
    InkPoints ink;
    Point sum{};
    for (std::size_t j = 0; j < g.height; j += s)
        for (std::size_t i = 0; i < g.width; i += s) {
            if (g.pixels[j * g.width + i] >= DARK) continue;
            const Point p = m.apply({image.x + (static_cast<double>(i) + 0.5) * image.scale,
                                     image.y - (static_cast<double>(j) + 0.5) * image.scale});
            ink.points.push_back(p);
            sum = sum + p;
        }
    const double n = static_cast<double>(ink.points.size());
    const double step = static_cast<double>(s) * image.scale;
    ink.area = n * step * step * std::fabs(m.determinant());
    ink.centroid = sum * (1.0 / n);
    // A placement with a zero or non-finite scale or transform leaves nothing to measure.
    if (!(ink.area > 0) || !std::isfinite(ink.area) || !geom::is_finite(ink.centroid)) return std::nullopt;
    return ink;
}

std::optional<OutlineRaster> rasterise(const geom::BezPath& outline, const geom::Rect& box) {
    const double W = box.width(), H = box.height();
    const double ew = (1 + 2 * MARGIN) * W, eh = (1 + 2 * MARGIN) * H;
    if (!std::isfinite(ew) || !std::isfinite(eh)) return std::nullopt;
    OutlineRaster r;
    r.origin = {box.x0 - MARGIN * W, box.y0 - MARGIN * H};
    r.cell = std::max(std::max(ew, eh) / RASTER_CELLS, MIN_CELL);
    r.cols = static_cast<std::size_t>(std::ceil(ew / r.cell)) + 1;
    r.rows = static_cast<std::size_t>(std::ceil(eh / r.cell)) + 1;
    r.inside.assign(r.cols * r.rows, 0);
    std::size_t count = 0;
    for (std::size_t j = 0; j < r.rows; ++j)
        for (std::size_t i = 0; i < r.cols; ++i) {
            const Point c{r.origin.x + (static_cast<double>(i) + 0.5) * r.cell,
                          r.origin.y + (static_cast<double>(j) + 0.5) * r.cell};
            if (geom::winding(outline, c) != 0) {
                r.inside[j * r.cols + i] = 1;
                ++count;
            }
        }
    if (count == 0) return std::nullopt;
    r.area = r.cell * r.cell * static_cast<double>(count);
    return r;
}

bool valid(const FitParams& p) {
    return p.sx >= SCALE_MIN && p.sx <= SCALE_MAX && p.sy >= SCALE_MIN && p.sy <= SCALE_MAX &&
           std::fabs(p.k) <= SLANT_MAX;
}

}  // namespace

double overlap(const InkPoints& ink, const OutlineRaster& r, const FitParams& p) {
    if (ink.points.empty()) return 0.0;
    const Point c = ink.centroid;
    std::size_t hits = 0;
    for (const Point& q : ink.points) {
        const double dx = q.x - c.x, dy = q.y - c.y;
        const double x = c.x + p.tx + p.sx * dx + p.k * p.sy * dy;
        const double y = c.y + p.ty + p.sy * dy;
        const double fi = std::floor((x - r.origin.x) / r.cell);
        const double fj = std::floor((y - r.origin.y) / r.cell);
        if (!(fi >= 0) || !(fj >= 0) || fi >= static_cast<double>(r.cols) || fj >= static_cast<double>(r.rows))
            continue;
        hits += r.inside[static_cast<std::size_t>(fj) * r.cols + static_cast<std::size_t>(fi)];
    }
    const double a = std::fabs(p.sx * p.sy) * ink.area;
    const double I = static_cast<double>(hits) / static_cast<double>(ink.points.size()) * a;
    const double U = std::max(a + r.area - I, MIN_UNION);
    return I / U;
}

std::optional<Realignment> realign(const scan::ScanImage& image, const Affine& placing, const geom::BezPath& outline) {
    const auto grey = image.decode();
    if (!grey) return std::nullopt;
    const Affine m = placing * image.xform.value_or(Affine::identity());
    const auto ink = sample_ink(*grey, image, m);
    if (!ink) return std::nullopt;

    if (!geom::is_finite(outline)) return std::nullopt;
    const geom::Rect box = geom::bbox(outline);
    // A box with a non-finite side is as empty as one without area.
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1))
        return std::nullopt;
    const double W = box.width(), H = box.height();
    if (!(W > 0) || !(H > 0)) return std::nullopt;
    const auto raster = rasterise(outline, box);
    if (!raster) return std::nullopt;

    Point cells{};
    std::size_t cell_count = 0;
    for (std::size_t j = 0; j < raster->rows; ++j)
        for (std::size_t i = 0; i < raster->cols; ++i)
            if (raster->inside[j * raster->cols + i]) {
                cells = cells + Point{raster->origin.x + (static_cast<double>(i) + 0.5) * raster->cell,
                                      raster->origin.y + (static_cast<double>(j) + 0.5) * raster->cell};
                ++cell_count;
            }
    const Point outline_centroid = cells * (1.0 / static_cast<double>(cell_count));
    geom::Rect ink_box;
    for (const Point& p : ink->points) ink_box = ink_box.union_point(p);

    const double before = overlap(*ink, *raster, {});
    FitParams best{};
    double best_score = before;
    const Point t0 = outline_centroid - ink->centroid;
    const double iw = ink_box.width(), ih = ink_box.height();
    const double sx0 = iw <= MIN_INK_EXTENT ? 1.0 : clamp(W / iw, START_SCALE_MIN, START_SCALE_MAX);
    const double sy0 = ih <= MIN_INK_EXTENT ? 1.0 : clamp(H / ih, START_SCALE_MIN, START_SCALE_MAX);
    for (int sweep = 0; sweep < 2; ++sweep)
        for (int i = 0; i <= SWEEP_STEPS; ++i) {
            const double k = -SWEEP_SLANT + 2 * SWEEP_SLANT * i / SWEEP_STEPS;
            const FitParams p = sweep == 0 ? FitParams{t0.x, t0.y, k, 1, 1} : FitParams{t0.x, t0.y, k, sx0, sy0};
            const double score = overlap(*ink, *raster, p);
            if (score > best_score) {
                best_score = score;
                best = p;
            }
        }

    double steps[5] = {0.03 * std::max(W, H), 0.03 * std::max(W, H), 0.02, 0.03, 0.03};
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        bool accepted = false;
        for (int which = 0; which < 5; ++which)
            for (double sign : {-1.0, 1.0}) {
                FitParams trial = best;
                double* field[5] = {&trial.tx, &trial.ty, &trial.k, &trial.sx, &trial.sy};
                *field[which] += sign * steps[which];
                if (!valid(trial)) continue;
                const double score = overlap(*ink, *raster, trial);
                if (score > best_score + ACCEPT) {
                    best_score = score;
                    best = trial;
                    accepted = true;
                }
            }
        if (accepted) continue;
        for (double& s : steps) s *= 0.5;
        if (steps[0] < 0.1 && steps[2] < 5e-4) break;
    }
    return Realignment{as_affine(best, ink->centroid), before, best_score};
}

std::optional<Realignment> realign_layer(model::Layer& layer, const scan::ScanGlyph* scan) {
    const geom::BezPath outline = layer.outline();
    if (layer.image) {
        const auto r = realign(*layer.image, Affine::identity(), outline);
        if (!r || !(r->after >= r->before + MIN_GAIN)) return std::nullopt;
        layer.image->follow(r->r);
        return r;
    }
    if (scan && scan->image) {
        const Affine placing = layer.scan_xform.value_or(Affine::identity());
        const auto r = realign(*scan->image, placing, outline);
        if (!r || !(r->after >= r->before + MIN_GAIN)) return std::nullopt;
        layer.scan_xform = r->r * placing;
        return r;
    }
    return std::nullopt;
}

}  // namespace quillery::realign
