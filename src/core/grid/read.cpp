// Reading the written cells of a found sheet: each writing box resampled through the homography,
// its ink cut into marks and traced into outlines on the master's metrics, with a ghost picture of
// the cell beneath; and the readings put into the font.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/grid/grid.h"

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

}  // namespace

std::vector<CellReading> read(const model::Font& font, const scan::Specimen& photo, const Detection& detection,
                              const Grid& grid, const ReadParams& params) {
    std::vector<CellReading> out;
    if (grid.cells.empty()) return out;
    const double s = std::clamp(std::isnan(detection.px_per_mm) ? 4.0 : detection.px_per_mm, 4.0, 12.0);
    const double u = (grid.ascender - grid.descender) / ((grid.cells[0].descender_y - grid.cells[0].ascender_y) * s);
    const double lsb = std::round(0.06 * grid.upm);
    const std::uint8_t T = params.threshold ? *params.threshold : detection.threshold;
    const double dust = (0.3 * s) * (0.3 * s);

    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        const GridCell& cell = grid.cells[i];
        scan::GreyImage image = cell_image(photo, detection.homography, cell, s);
        const u64 w = image.width, h = image.height;
        scan::Specimen sheet{image.pixels, w, h, false};
        std::vector<scan::Blob> marks = sheet.blobs(T);
        std::erase_if(marks, [&](const scan::Blob& b) { return static_cast<double>(b.count) < dust; });
        u64 ink = 0;
        for (const scan::Blob& b : marks) ink += b.count;
        if (marks.empty() || static_cast<double>(ink) < s * s * params.min_ink) continue;

        scan::Blob merged = marks[0];
        for (std::size_t k = 1; k < marks.size(); ++k) merged = scan::Blob::merge(merged, marks[k]);
        merged.count = ink;
        merged.line = 0;
        const u64 bw = merged.width(), bh = merged.height();

        std::string name;
        if (auto at = font.glyph_for_char(cell.ch)) name = font.glyphs[*at].name;
        else name = glyphdata::name_for_char(cell.ch);

        const double b = (cell.baseline_y - cell.inner.y0) * s;
        const u64 m = std::max<u64>(3, bh / 6);
        const u64 cx0 = merged.x0 > m ? merged.x0 - m : 0, cy0 = merged.y0 > m ? merged.y0 - m : 0;
        const u64 cx1 = std::min(w, merged.x1 + m), cy1 = std::min(h, merged.y1 + m);
        scan::GreyImage crop{static_cast<std::uint32_t>(cx1 - cx0), static_cast<std::uint32_t>(cy1 - cy0), {}};
        crop.pixels.reserve((cx1 - cx0) * (cy1 - cy0));
        for (u64 y = cy0; y < cy1; ++y)
            crop.pixels.insert(crop.pixels.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w + cx0),
                               image.pixels.begin() + static_cast<std::ptrdiff_t>(y * w + cx1));
        std::optional<scan::ScanImage> ghost;
        if (auto png = scan::encode_grey_png(crop)) {
            ghost = scan::ScanImage{crop.width, crop.height, std::move(*png),
                                    lsb - static_cast<double>(merged.x0 - cx0) * u, (b - static_cast<double>(cy0)) * u, u,
                                    std::nullopt};
        }

        if (std::getenv("SKEL_TRACE") != nullptr) {
            // Outlines have no strokes: the stroke count is 0 and the summary empty.
            std::fprintf(stderr, "case %zu %s : %zu tache(s), boîte %llu×%llu px, 0 trait(s) : \n", i, utf8(cell.ch).c_str(),
                         marks.size(), static_cast<unsigned long long>(bw), static_cast<unsigned long long>(bh));
        }

        model::Layer layer;
        layer.width = std::round(static_cast<double>(bw) * u + 2 * lsb);
        const double y0 = static_cast<double>(merged.y0);
        layer.contours = scan::vectorize_with(
            merged, params.vector, [&](Point p) { return Point{lsb + p.x * u, (b - (y0 + p.y)) * u}; }, u);
        edit::correct_directions(layer);
        for (model::Contour& c : layer.contours)
            for (model::Node& node : c.nodes) node.x = std::round(node.x), node.y = std::round(node.y);

        CellReading reading;
        reading.glyph = scan::ScanGlyph{std::move(name), std::move(layer), std::move(ghost)};
        reading.index = i;
        reading.ink = w * h == 0 ? 0.0 : static_cast<double>(ink) / static_cast<double>(w * h);
        reading.ch = cell.ch;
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
