// Reading the written cells of a found sheet: each writing box resampled through the homography,
// its ink cut into marks and traced into outlines, or thinned into centre-line strokes inked by
// one brush sized on the whole sheet, on the master's metrics, with a ghost picture of the cell
// beneath; and the readings put into the font.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/grid/grid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::grid {

namespace {

using u64 = std::uint64_t;

std::uint64_t rnd_size(double v) {
    const double r = std::round(v);
    return r > 0 ? static_cast<u64>(r) : 0;
}

std::string utf8(char32_t c) {
    std::string out;
    files::append_utf8(out, c);
    return out;
}

// The writing box of a cell at `s` pixels per millimetre, white outside the photograph.
scan::GreyImage cell_image(const scan::Specimen& photo, const Homography& hom, const GridCell& cell, double s) {
    scan::GreyImage img;
    const u64 w = rnd_size((cell.inner.x1 - cell.inner.x0) * s), h = rnd_size((cell.inner.y1 - cell.inner.y0) * s);
    img.width = static_cast<std::uint32_t>(w);
    img.height = static_cast<std::uint32_t>(h);
    img.pixels.assign(w * h, 255);
    for (u64 r = 0; r < h; ++r) {
        for (u64 c = 0; c < w; ++c) {
            const double v = grey_at(photo, to_image(hom, {cell.inner.x0 + (static_cast<double>(c) + 0.5) / s,
                                                           cell.inner.y0 + (static_cast<double>(r) + 0.5) / s}));
            img.pixels[r * w + c] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
        }
    }
    return img;
}

// Cell pixels are traced this many times finer when the photograph is coarser than this many
// pixels per millimetre: thresholding the photograph interpolated between its pixels places the
// edges of the ink to a fraction of a pixel, which the cell pixels cannot.
constexpr double FINE_PX_PER_MM = 12.0;

// The ink of a cell sampled `n` × `n` times per cell pixel over the box of its kept marks (and a
// pixel around it): the pieces of ink at that sampling that touch a kept mark, merged into one
// mark; `y0` the top of its box in cell pixels.
struct FineInk {
    scan::Blob mark;
    double y0 = 0.0;
};

std::optional<FineInk> fine_ink(const scan::Specimen& photo, const Homography& hom, const GridCell& cell, double s,
                                const scan::Blob& merged, u64 cell_w, u64 cell_h, std::uint8_t threshold, u64 n) {
    const u64 wx0 = merged.x0 > 0 ? merged.x0 - 1 : 0, wy0 = merged.y0 > 0 ? merged.y0 - 1 : 0;
    const u64 wx1 = std::min(cell_w, merged.x1 + 1), wy1 = std::min(cell_h, merged.y1 + 1);
    if (wx1 <= wx0 || wy1 <= wy0) return std::nullopt;
    const u64 fw = (wx1 - wx0) * n, fh = (wy1 - wy0) * n;
    const double fn = static_cast<double>(n);
    scan::Specimen fine{std::vector<std::uint8_t>(fw * fh, 255), fw, fh, false};
    for (u64 r = 0; r < fh; ++r)
        for (u64 c = 0; c < fw; ++c) {
            const double x = static_cast<double>(wx0) + (static_cast<double>(c) + 0.5) / fn;
            const double y = static_cast<double>(wy0) + (static_cast<double>(r) + 0.5) / fn;
            const double v = grey_at(photo, to_image(hom, {cell.inner.x0 + x / s, cell.inner.y0 + y / s}));
            fine.pixels[r * fw + c] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
        }
    // A kept mark's pixel, or one beside it, in cell pixels.
    const u64 mw = merged.width(), mh = merged.height();
    const auto near_kept = [&](u64 cx, u64 cy) {
        for (u64 y = cy > 0 ? cy - 1 : 0; y <= cy + 1; ++y)
            for (u64 x = cx > 0 ? cx - 1 : 0; x <= cx + 1; ++x)
                if (x >= merged.x0 && y >= merged.y0 && x < merged.x1 && y < merged.y1 &&
                    merged.mask[(y - merged.y0) * mw + (x - merged.x0)])
                    return true;
        return false;
    };
    if (merged.mask.size() < mw * mh) return std::nullopt;
    std::optional<scan::Blob> kept;
    for (const scan::Blob& piece : fine.components(threshold)) {
        bool touches = false;
        for (u64 y = 0; y < piece.height() && !touches; ++y)
            for (u64 x = 0; x < piece.width() && !touches; ++x)
                touches = piece.mask[y * piece.width() + x] &&
                          near_kept(wx0 + (piece.x0 + x) / n, wy0 + (piece.y0 + y) / n);
        if (touches) kept = kept ? scan::Blob::merge(*kept, piece) : piece;
    }
    if (!kept) return std::nullopt;
    kept->line = 0;
    FineInk out;
    out.y0 = static_cast<double>(wy0) + static_cast<double>(kept->y0) / fn;
    out.mark = std::move(*kept);
    return out;
}

}  // namespace

Point cell_to_font(Point pixel, double lsb, double baseline_row, double top, double u) {
    return {lsb + pixel.x * u, (baseline_row - (top + pixel.y)) * u};
}

std::string stroke_summary(const skeletonize::PixelStroke& stroke) {
    double sum = 0.0;
    for (double r : stroke.radii) sum += r;
    // No radii: a negative zero, as the mean of nothing is printed.
    const double mean = stroke.radii.empty() ? -0.0 : sum / static_cast<double>(stroke.radii.size());
    char text[64];
    std::snprintf(text, sizeof text, "%zu pts r %.1f", stroke.points.size(), mean);
    return text;
}

model::Brush sheet_brush(std::vector<double> widths) {
    std::erase_if(widths, [](double v) { return !std::isfinite(v); });
    std::sort(widths.begin(), widths.end());
    // The 1st and 99.5th percentiles by nearest rank; missing when the sheet has no stroke. The
    // greatest width keeps two units above the raw least one, not above the least width of 1.
    const double n = static_cast<double>(widths.size());
    const auto at = [&](double f) -> std::optional<double> {
        const double i = std::max(0.0, std::round((n - 1.0) * f));
        if (i >= n) return std::nullopt;
        return widths[static_cast<std::size_t>(i)];
    };
    const std::optional<double> p1 = at(0.01), p995 = at(0.995);
    model::Brush out;
    out.name = "Scan";
    out.nib = brush::Nib::Round;
    out.min = p1 ? std::round(std::max(1.0, *p1)) : 1.0;
    out.max = std::round(std::max(p995.value_or(0.0), p1.value_or(0.0) + 2.0));
    out.gamma = 1.0;
    out.taper = out.angle = out.edge = out.smoothing = out.melt = 0.0;
    out.soft_pressure = false;
    return out;
}

namespace {

// What the first pass keeps of a written cell.
struct Written {
    std::size_t index = 0;
    std::string name;
    scan::Blob merged;
    std::optional<FineInk> fine;  // the ink sampled finer, for tracing
    u64 fine_n = 1;
    std::optional<scan::ScanImage> ghost;
    std::vector<skeletonize::PixelStroke> strokes;
    double baseline_row = 0.0;
    double width = 0.0;
    double ink = 0.0;
};

bool traced_in_ascii(char32_t ch) {
    const char* text = std::getenv("SKEL_ASCII");
    if (text == nullptr || !files::is_valid_utf8(text)) return false;
    return std::string_view(text).find(utf8(ch)) != std::string_view::npos;
}

// The fitted strokes of one cell on the sheet brush; a stroke that cannot be fitted stays as a
// short two-node stroke from its first sample towards its last.
void stroke_layer(model::Layer& layer, const Written& cell, const model::Brush& brush, const ReadParams& params,
                  double lsb, double u) {
    const double span = brush.max - brush.min;
    const double c = std::clamp(brush.min * params.fit_accuracy, 1.0, 8.0);
    const double spacing = std::max(2 * c, 2.0), tolerance = std::max(c, 0.5);
    const double spread = std::max(params.skeleton.width_tolerance * span, 1.0);
    const double top = static_cast<double>(cell.merged.y0);
    for (const skeletonize::PixelStroke& stroke : cell.strokes) {
        const std::size_t n = std::min(stroke.points.size(), stroke.radii.size());
        if (n == 0) continue;
        std::vector<brush::StrokeSample> samples(n);
        std::vector<Point> points(n);
        std::vector<double> widths(n);
        for (std::size_t k = 0; k < n; ++k) {
            points[k] = cell_to_font(stroke.points[k], lsb, cell.baseline_row, top, u);
            widths[k] = 2 * stroke.radii[k] * u;
            samples[k].x = points[k].x;
            samples[k].y = points[k].y;
            samples[k].pressure = span < 1e-9 ? 1.0 : std::clamp((widths[k] - brush.min) / span, 0.0, 1.0);
        }
        model::Contour contour;
        if (auto fitted = brush::fit_centerline(brush, samples, spacing, tolerance)) {
            contour = std::move(*fitted);
            if (stroke.closed && !contour.nodes.empty()) {
                for (std::size_t i = contour.nodes.size(); i-- > 0;)
                    if (contour.nodes[i].kind != model::NodeKind::Off) {
                        contour.nodes[i].x = contour.nodes[0].x;
                        contour.nodes[i].y = contour.nodes[0].y;
                        break;
                    }
            }
            skeletonize::refine_widths(contour, points, widths, brush, spread, params.skeleton.max_inserts);
        } else {
            model::Node a, b;
            a.kind = model::NodeKind::Move;
            a.x = samples.front().x;
            a.y = samples.front().y;
            a.w = samples.front().pressure;
            b.kind = model::NodeKind::Line;
            b.x = std::max(samples.front().x + 1, samples.back().x);
            b.y = samples.back().y;
            b.w = samples.back().pressure;
            contour.nodes = {a, b};
            contour.closed = false;
        }
        layer.contours.push_back(std::move(contour));
    }
    if (!layer.contours.empty()) layer.ink = brush;
}

// What stays the same from cell to cell of one sheet.
struct SheetScale {
    double s = 4.0;       // pixels per millimetre
    double u = 1.0;       // font units per pixel
    double lsb = 0.0;     // side bearing, font units
    std::uint8_t T = 0;   // ink threshold
    double dust = 0.0;    // marks below this many pixels are dust
};

// The ghost of a written cell: its ink's box with a margin, placed under the glyph.
std::optional<scan::ScanImage> cell_ghost(const scan::GreyImage& image, const scan::Blob& merged, double b,
                                          const SheetScale& k) {
    const u64 w = image.width, h = image.height, bh = merged.height();
    const u64 m = std::max<u64>(3, bh / 6);
    const u64 cx0 = merged.x0 > m ? merged.x0 - m : 0, cy0 = merged.y0 > m ? merged.y0 - m : 0;
    const u64 cx1 = std::min(w, merged.x1 + m), cy1 = std::min(h, merged.y1 + m);
    scan::GreyImage crop{static_cast<std::uint32_t>(cx1 - cx0), static_cast<std::uint32_t>(cy1 - cy0), {}};
    crop.pixels.reserve((cx1 - cx0) * (cy1 - cy0));
    for (u64 y = cy0; y < cy1; ++y)
        crop.pixels.insert(crop.pixels.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w + cx0),
                           image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w + cx1));
    auto png = scan::encode_grey_png(crop);
    if (!png) return std::nullopt;
    return scan::ScanImage{crop.width, crop.height, std::move(*png),
                           k.lsb - static_cast<double>(merged.x0 - cx0) * k.u, (b - static_cast<double>(cy0)) * k.u,
                           k.u, std::nullopt};
}

// The traces SKEL_ASCII and SKEL_TRACE ask for.
void trace_cell(std::size_t i, const GridCell& cell, const Written& cellw, std::size_t marks,
                const ReadParams& params) {
    if (traced_in_ascii(cell.ch))
        std::fprintf(stderr, "%s\n", skeletonize::debug_ascii(cellw.merged, params.skeleton).c_str());
    if (std::getenv("SKEL_TRACE") == nullptr) return;
    std::string summaries;
    for (const skeletonize::PixelStroke& st : cellw.strokes) {
        if (!summaries.empty()) summaries += " ; ";
        summaries += stroke_summary(st);
    }
    std::fprintf(stderr, "case %zu %s : %zu tache(s), boîte %llu×%llu px, %zu trait(s) : %s\n", i,
                 utf8(cell.ch).c_str(), marks, static_cast<unsigned long long>(cellw.merged.width()),
                 static_cast<unsigned long long>(cellw.merged.height()), cellw.strokes.size(), summaries.c_str());
}

// Cell i's ink, merged into one mark with its ghost and strokes; none when it holds too little.
std::optional<Written> read_cell(const model::Font& font, const scan::Specimen& photo, const Detection& detection,
                                 const Grid& grid, std::size_t i, const ReadParams& params, const SheetScale& k) {
    const GridCell& cell = grid.cells[i];
    scan::GreyImage image = cell_image(photo, detection.homography, cell, k.s);
    const u64 w = image.width, h = image.height;
    scan::Specimen sheet{image.pixels, w, h, false};
    std::vector<scan::Blob> marks = sheet.blobs(k.T);
    std::erase_if(marks, [&](const scan::Blob& b) { return static_cast<double>(b.count) < k.dust; });
    u64 ink = 0;
    for (const scan::Blob& b : marks) ink += b.count;
    if (marks.empty() || static_cast<double>(ink) < k.s * k.s * params.min_ink) return std::nullopt;

    scan::Blob merged = marks[0];
    for (std::size_t j = 1; j < marks.size(); ++j) merged = scan::Blob::merge(merged, marks[j]);
    merged.count = ink;
    merged.line = 0;

    Written cellw;
    cellw.index = i;
    if (auto at = font.glyph_for_char(cell.ch)) cellw.name = font.glyphs[*at].name;
    else cellw.name = glyphdata::name_for_char(cell.ch);
    const double b = (cell.baseline_y - cell.inner.y0) * k.s;
    cellw.ghost = cell_ghost(image, merged, b, k);
    if (params.skeletonize) cellw.strokes = skeletonize::strokes(merged, params.skeleton);
    const u64 n = static_cast<u64>(std::max(1.0, std::floor(FINE_PX_PER_MM / k.s)));
    if (!params.skeletonize && n > 1) {
        cellw.fine = fine_ink(photo, detection.homography, cell, k.s, merged, w, h, k.T, n);
        cellw.fine_n = n;
    }
    cellw.baseline_row = b;
    cellw.width = static_cast<double>(merged.width()) * k.u + 2 * k.lsb;
    cellw.ink = w * h == 0 ? 0.0 : static_cast<double>(ink) / static_cast<double>(w * h);
    cellw.merged = std::move(merged);
    trace_cell(i, cell, cellw, marks.size(), params);
    return cellw;
}

// The glyph layer of a written cell: its strokes inked by the sheet's brush, or its ink traced.
model::Layer cell_layer(Written& cellw, const std::optional<model::Brush>& brush, const ReadParams& params,
                        const SheetScale& k) {
    model::Layer layer;
    layer.width = cellw.width;
    const double top = static_cast<double>(cellw.merged.y0);
    if (brush) {
        stroke_layer(layer, cellw, *brush, params, k.lsb, k.u);
    } else {
        if (cellw.fine) {
            // Lengths of the tracing in its own pixels, its tolerances in font units as from the
            // cell pixels; its ink's left edge at the side bearing.
            const double n = static_cast<double>(cellw.fine_n);
            scan::VecParams fine = params.vector;
            fine.close *= n;
            fine.ink *= n;
            const FineInk& ink = *cellw.fine;
            layer.contours = scan::vectorize_with(
                ink.mark, fine,
                [&](Point p) { return cell_to_font({p.x / n, p.y / n}, k.lsb, cellw.baseline_row, ink.y0, k.u); },
                k.u);
            layer.width = static_cast<double>(ink.mark.width()) / n * k.u + 2 * k.lsb;
        } else {
            layer.contours = scan::vectorize_with(
                cellw.merged, params.vector,
                [&](Point p) { return cell_to_font(p, k.lsb, cellw.baseline_row, top, k.u); }, k.u);
        }
        edit::correct_directions(layer);
    }
    layer.round_nodes();
    layer.width = std::round(layer.width);
    return layer;
}

}  // namespace

std::vector<CellReading> read(const model::Font& font, const scan::Specimen& photo, const Detection& detection,
                              const Grid& grid, const ReadParams& params) {
    std::vector<CellReading> out;
    if (grid.cells.empty()) return out;
    SheetScale k;
    k.s = std::clamp(std::isnan(detection.px_per_mm) ? 4.0 : detection.px_per_mm, 4.0, 12.0);
    k.u = (grid.ascender - grid.descender) / ((grid.cells[0].descender_y - grid.cells[0].ascender_y) * k.s);
    k.lsb = std::round(0.06 * grid.upm);
    k.T = params.threshold ? *params.threshold : detection.threshold;
    k.dust = (0.3 * k.s) * (0.3 * k.s);

    std::vector<Written> written;
    for (std::size_t i = 0; i < grid.cells.size(); ++i)
        if (auto cellw = read_cell(font, photo, detection, grid, i, params, k)) written.push_back(std::move(*cellw));

    // One brush for the whole sheet, from every stroke width of every cell.
    std::optional<model::Brush> brush;
    if (params.skeletonize) {
        std::vector<double> widths;
        for (const Written& cellw : written)
            for (const skeletonize::PixelStroke& st : cellw.strokes)
                for (double r : st.radii) widths.push_back(2 * r * k.u);
        brush = sheet_brush(std::move(widths));
    }

    for (Written& cellw : written) {
        CellReading reading;
        model::Layer layer = cell_layer(cellw, brush, params, k);
        reading.glyph = scan::ScanGlyph{std::move(cellw.name), std::move(layer), std::move(cellw.ghost)};
        reading.index = cellw.index;
        reading.ink = cellw.ink;
        reading.ch = grid.cells[cellw.index].ch;
        out.push_back(std::move(reading));
    }
    return out;
}

std::size_t apply(model::Font& font, std::vector<CellReading> readings, std::string_view master_id, bool draw) {
    if (!draw) {
        std::vector<scan::ScanGlyph> ghosts;
        ghosts.reserve(readings.size());
        for (CellReading& r : readings) ghosts.push_back(std::move(r.glyph));
        return scan::install(font, std::move(ghosts));
    }
    const std::size_t count = readings.size();
    for (CellReading& r : readings) {
        const std::string& name = r.glyph.name;
        // The lookup falls back on the glyph list when its index is behind, so a second reading of
        // a name created earlier in this call lands on that glyph.
        std::optional<std::size_t> at = font.glyph_index(name);
        if (!at) at = font.add_glyph(model::Glyph::make(name, static_cast<std::uint32_t>(r.ch)));
        model::Glyph& glyph = font.glyphs[*at];
        const model::Layer& drawn = r.glyph.layer;
        if (auto it = glyph.layers.find(std::string(master_id)); it != glyph.layers.end()) {
            it->second.contours = drawn.contours;
            it->second.components.clear();
            it->second.width = drawn.width;
            it->second.ink = drawn.ink;
        } else {
            glyph.layers.emplace(std::string(master_id), drawn);
        }
        scan::retain_other_ghosts(font.scans, name);
        for (auto& [id, layer] : glyph.layers) layer.scan_xform.reset();
        model::Layer bare;
        bare.width = drawn.width;
        font.scans.push_back(scan::ScanGlyph{name, std::move(bare), std::move(r.glyph.image)});
    }
    font.reindex();
    return count;
}

}  // namespace quillery::grid
