// The PNG forms of a poster: every painted path and stroke outline filled by the scan-line
// rasteriser and blended by its coverage, placed images drawn in grey.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <png.h>

#include "core/geom/geom.h"
#include "core/lang/lang.h"
#include "core/poster/placed.h"
#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// Paints posters on a canvas of floats, placed pictures first and then the paths, and rounds to
// bytes once at the end. Strokes are turned into outlines and go through the same fill as shapes,
// so fill is the one place where coverage becomes colour. The opaque form starts from the page
// colour on three channels and may add bleed, guides and crop marks; the transparent form starts
// from zero on four channels, keeps colour premultiplied by alpha while painting and divides it
// out afterwards. The size is checked before the canvas is allocated, and both forms end in encode
// when a PNG is wanted.
constexpr double STROKE_TOLERANCE = 0.01;  // mm

std::string too_large(bool english) {
    return lang::tr(english, "image trop grande : baissez la résolution", "image too large: lower the resolution");
}

// The picture size for a page length: round half away from zero, at least 1; nothing when it
// would pass the pixel bound.
struct Size {
    std::uint32_t w = 0, h = 0;
};
std::optional<Size> picture_size(double width_mm, double height_mm, double k) {
    // A4 at 300 dpi has k = 11.811 and gives 2480 × 3508. The minimum of 1 also bounds each side
    // by the product, so the casts below fit 32 bits.
    const double w = std::max(std::round(width_mm * k), 1.0), h = std::max(std::round(height_mm * k), 1.0);
    // Written as a negated comparison so that a NaN size or resolution is refused as well.
    if (!(w * h <= static_cast<double>(MAX_PICTURE_PIXELS))) return std::nullopt;
    return Size{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

Path moved(const Path& path, double d) {
    Path out = path;
    // A zero offset returns the plain copy, which is what the transparent form gets.
    if (d != 0)
        for (PathElement& e : out)
            for (sfnt::Point& p : e.p) p = {p.x + d, p.y + d};
    return out;
}

geom::BezPath to_bez(const Path& path) {
    geom::BezPath out;
    auto g = [](const sfnt::Point& p) { return geom::Point{p.x, p.y}; };
    for (const PathElement& e : path) {
        switch (e.kind) {
        case PathElement::move_to: out.move_to(g(e.p[0])); break;
        case PathElement::line_to: out.line_to(g(e.p[0])); break;
        case PathElement::quad_to: out.quad_to(g(e.p[0]), g(e.p[1])); break;
        case PathElement::curve_to: out.curve_to(g(e.p[0]), g(e.p[1]), g(e.p[2])); break;
        case PathElement::close: out.close_path(); break;
        }
    }
    return out;
}

Path from_bez(const geom::BezPath& bez) {
    Path out;
    auto s = [](geom::Point p) { return sfnt::Point{p.x, p.y}; };
    for (const geom::PathEl& e : bez.elements) {
        switch (e.kind) {
        case geom::PathEl::Kind::MoveTo: out.push_back({PathElement::move_to, {s(e.p[0])}}); break;
        case geom::PathEl::Kind::LineTo: out.push_back({PathElement::line_to, {s(e.p[0])}}); break;
        case geom::PathEl::Kind::QuadTo: out.push_back({PathElement::quad_to, {s(e.p[0]), s(e.p[1])}}); break;
        case geom::PathEl::Kind::CubicTo: out.push_back({PathElement::curve_to, {s(e.p[0]), s(e.p[1]), s(e.p[2])}}); break;
        case geom::PathEl::Kind::ClosePath: out.push_back({PathElement::close, {}}); break;
        }
    }
    return out;
}

// Round joins and caps, mitre limit 4, within 0.01 mm.
Path stroke_outline(const Path& path, double width) {
    geom::StrokeStyle style;
    style.width = width;
    style.join = geom::Join::Round;
    style.miter_limit = 4;
    style.start_cap = style.end_cap = geom::Cap::Round;
    // The tolerance is in page millimetres, so the outline is made before scaling: 0.01 mm is
    // about 0.12 pixel at 300 dpi.
    return from_bez(geom::stroke(to_bez(path), style, STROKE_TOLERANCE));
}

// Rows rasterised at a time. Only the subpaths that reach a band are handed to the rasteriser
// for it: a subpath has no crossing on a sub-scanline outside its own height, so the winding on
// every sub-scanline of the band, and with it the coverage, is the one of the whole path, while
// the rasteriser scans a line of text instead of a whole page of edges.
constexpr std::size_t BAND_ROWS = 32;

struct Subpath {
    std::size_t begin = 0, end = 0;  // element range
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // extent of its points in pixels, control points included
};

std::vector<Subpath> subpaths(const Path& path, double k) {
    std::vector<Subpath> out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const PathElement& e = path[i];
        // A new entry starts at each move, or at the very first element whatever its kind, so
        // out.back() below exists.
        if (e.kind == PathElement::move_to || out.empty()) {
            // Elements before the first move are drawn from the origin.
            const double x = e.kind == PathElement::move_to ? e.p[0].x * k : 0, y = e.kind == PathElement::move_to ? e.p[0].y * k : 0;
            if (!out.empty()) out.back().end = i;
            // The end is provisional: the next move shortens it to its own index, and the last
            // subpath keeps the path's full length.
            out.push_back({i, path.size(), x, y, x, y});
            if (e.kind == PathElement::move_to) continue;
        }
        Subpath& sp = out.back();
        // The number of points the kind really uses; the remaining slots must not widen the
        // extent. A curve lies within the hull of its control points, so counting those bounds it
        // without flattening.
        const int n = e.kind == PathElement::close ? 0 : e.kind == PathElement::quad_to ? 2 : e.kind == PathElement::curve_to ? 3 : 1;
        for (int j = 0; j < n; ++j) {
            sp.x0 = std::min(sp.x0, e.p[j].x * k);
            sp.y0 = std::min(sp.y0, e.p[j].y * k);
            sp.x1 = std::max(sp.x1, e.p[j].x * k);
            sp.y1 = std::max(sp.y1, e.p[j].y * k);
        }
    }
    return out;
}

// A float canvas of `channels` values per pixel.
struct Canvas {
    std::uint32_t w, h;
    unsigned channels;
    std::vector<float> v;
    // Rows follow each other from the top. The index is computed in size_t, which x and y already
    // are, and not in the 32-bit type of w.
    float* at(std::size_t x, std::size_t y) { return v.data() + (y * w + x) * channels; }
};

// Blends the colour over the canvas by the path's coverage; with alpha (four channels, colour
// premultiplied) the colour is opaque.
void fill(Canvas& c, const Path& path, double k, const Rgb& colour) {
    if (path.empty()) return;
    // Colour runs from 0 to 255 but alpha from 0 to 1, hence the 1.0 at the end; a canvas of three
    // channels does not read it.
    const float rgb[4] = {static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2]), 1.0f};
    const std::vector<Subpath> subs = subpaths(path, k);
    double top = INFINITY, bottom = -INFINITY;
    for (const Subpath& sp : subs) {
        top = std::min(top, sp.y0);
        bottom = std::max(bottom, sp.y1);
    }
    // Extents that are not numbers leave both limits at their starting infinities, and there is
    // nothing to fill.
    if (!(top <= bottom)) return;
    // Clamped while still a double, because casting a negative or huge value to size_t is
    // undefined. A path wholly outside the picture also ends up within the canvas limits here.
    const auto first_row = static_cast<std::size_t>(std::clamp(std::floor(top), 0.0, static_cast<double>(c.h)));
    const auto end_row = static_cast<std::size_t>(std::clamp(std::ceil(bottom) + 1, 0.0, static_cast<double>(c.h)));
    Path band;
    // Bands start at multiples of BAND_ROWS, so a path whose first row is 70 starts with the band
    // from 64 to 95.
    for (std::size_t r0 = first_row - first_row % BAND_ROWS; r0 < end_row; r0 += BAND_ROWS) {
        const std::size_t r1 = std::min<std::size_t>(r0 + BAND_ROWS, c.h);
        band.clear();
        double x0 = INFINITY, x1 = -INFINITY;
        // The rasteriser counts rows from its own top, so the band is moved up by r0 rows,
        // expressed in path units because it applies k itself.
        const double shift = static_cast<double>(r0) / k;
        for (const Subpath& sp : subs) {
            // Extents are in pixels, like r0 and r1. The comparisons are strict, so a subpath that
            // just touches the band is kept.
            if (sp.y1 < static_cast<double>(r0) || sp.y0 > static_cast<double>(r1)) continue;
            x0 = std::min(x0, sp.x0);
            x1 = std::max(x1, sp.x1);
            for (std::size_t i = sp.begin; i < sp.end; ++i) {
                PathElement e = path[i];
                for (sfnt::Point& p : e.p) p.y -= shift;
                // Subpaths are copied whole, not cut at the band's edges, so their winding stays
                // complete.
                band.push_back(e);
            }
        }
        if (band.empty() || !(x0 <= x1)) continue;
        // The map spans the full canvas width but only the band's rows, which is why it is indexed
        // by y - r0 below.
        const std::vector<float> cov = rasterize(band, c.w, static_cast<unsigned>(r1 - r0), k);
        // Limits the blending to columns the kept subpaths can reach, with one column to spare on
        // either side.
        const auto col0 = static_cast<std::size_t>(std::clamp(std::floor(x0) - 1, 0.0, static_cast<double>(c.w)));
        const auto col1 = static_cast<std::size_t>(std::clamp(std::ceil(x1) + 1, 0.0, static_cast<double>(c.w)));
        for (std::size_t y = r0; y < r1; ++y)
            for (std::size_t x = col0; x < col1; ++x) {
                const float a = cov[(y - r0) * c.w + x];
                if (!(a > 0)) continue;
                float* px = c.at(x, y);
                // With alpha, half coverage of a channel of 200 over nothing stores 100 and alpha
                // 0.5; dividing later gives 200 again.
                for (unsigned i = 0; i < c.channels; ++i) px[i] = a * rgb[i] + px[i] * (1 - a);
            }
    }
}

// Nearest-neighbour drawing of a placed image at page offset `b`: opaque canvases take
// grey × a + channel × (1 − a); transparent ones composite (g·a, g·a, g·a, a) over.
void draw_image(Canvas& c, const ImageItem& im, double k, double b) {
    const auto grey = detail::decode_placed(im);
    if (!grey) return;
    const double a = detail::clamp_opacity(im.opacity);
    auto range = [](double lo, double hi, std::uint32_t limit) {
        // A pixel the picture touches at all is painted in full, so 10.2 to 12.1 takes pixels 10,
        // 11 and 12. An empty or wholly outside range becomes 0 to 0 before any cast.
        const double f = std::max(std::floor(lo), 0.0), l = std::min(std::ceil(hi), static_cast<double>(limit));
        return std::pair<std::size_t, std::size_t>{f >= l ? 0 : static_cast<std::size_t>(f), f >= l ? 0 : static_cast<std::size_t>(l)};
    };
    const auto [r0, r1] = range((b + im.y) * k, (im.y + im.h + b) * k, c.h);
    const auto [c0, c1] = range((b + im.x) * k, (im.x + im.w + b) * k, c.w);
    auto source = [](double pixel, double k, double b, double pos, double len, std::uint32_t n) {
        // The pixel's centre goes back to page millimetres and then to a fraction of the item.
        // With k = 10, no bleed, an item at 1 mm, 2 mm long and 4 samples wide, pixel 15 is 1.55
        // mm and reads sample 1.
        const double v = std::floor(((pixel + 0.5) / k - b - pos) / len * n);
        // The widened range can include centres just outside the item, which take the edge sample.
        // An item of zero length can divide zero by zero; that NaN is replaced before the cast.
        return static_cast<std::size_t>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, static_cast<double>(n - 1)));
    };
    for (std::size_t py = r0; py < r1; ++py) {
        const std::size_t sy = source(static_cast<double>(py), k, b, im.y, im.h, grey->height);
        for (std::size_t px = c0; px < c1; ++px) {
            const std::size_t sx = source(static_cast<double>(px), k, b, im.x, im.w, grey->width);
            const float g = grey->pixels[sy * grey->width + sx];
            float* p = c.at(px, py);
            if (c.channels == 3) {
                for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(g * a + p[i] * (1 - a));
            } else {
                for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(g * a + p[i] * (1 - a));
                // The grey above was multiplied by a as well, which keeps the pixel premultiplied
                // as fill expects.
                p[3] = static_cast<float>(a + p[3] * (1 - a));
            }
        }
    }
}

void draw_paths(Canvas& c, const Poster& poster, const Typesetter& font, double k, double b) {
    for (const PaintedPath& pp : render_paths(poster, font)) {
        const Path path = moved(pp.path, b);
        if (pp.fill) fill(c, path, k, *pp.fill);
        // Painted over the fill, in the same order as the PDF writer, so both forms show the full
        // stroke width.
        if (pp.stroke) fill(c, stroke_outline(path, pp.stroke->width), k, pp.stroke->color);
    }
}

std::expected<std::vector<std::uint8_t>, std::string> encode(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                                                             bool alpha) {
    png_image img;
    // libpng's simplified interface wants the structure zeroed and the version set before the
    // first call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Without a buffer the call only reports the size needed. The stride of 0 means tightly packed
    // rows, as both callers supply them.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, pixels, 0, nullptr)) return std::unexpected(std::string(img.message));
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, nullptr))
        return std::unexpected(std::string(img.message));
    // The second call sets size to the bytes written, so anything beyond them is cut off.
    out.resize(size);
    return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> png_opts(const Poster& poster, const Typesetter& font,
                                                               const PrintOptions& options, double dpi, bool english) {
    const double k = dpi / 25.4;
    const double b = options.bleed > 0 ? options.bleed : 0.0;
    // The bleed is added on both sides, and drawing is shifted by b to match; all the calls below
    // have to use the same b.
    const auto size = picture_size(poster.width + 2 * b, poster.height + 2 * b, k);
    if (!size) return std::unexpected(too_large(english));
    Canvas c{size->w, size->h, 3, {}};
    c.v.resize(std::size_t{c.w} * c.h * 3);
    for (std::size_t i = 0; i < c.v.size(); i += 3)
        for (int j = 0; j < 3; ++j) c.v[i + j] = poster.background[j];
    for (const ImageItem& im : poster.images) draw_image(c, im, k, b);
    draw_paths(c, poster, font, k, b);
    // Guides go over the finished poster, in the colour the PDF form writes as 0.29 0.78 0.87.
    if (options.guides) fill(c, stroke_outline(moved(guide_path(poster), b), 0.1), k, {74, 200, 222});
    if (options.crop_marks && b > 0) {
        Path marks;
        auto mark = [&](double x0, double y0, double x1, double y1) {
            // Each mark is an open line with no area, so it has to pass through stroke_outline
            // before fill can show it.
            marks.push_back({PathElement::move_to, {{x0, y0}}});
            marks.push_back({PathElement::line_to, {{x1, y1}}});
        };
        const double W = poster.width, H = poster.height;
        mark(b - 1, b, b - 4, b);
        mark(b, b - 1, b, b - 4);
        mark(W + b + 1, b, W + b + 4, b);
        mark(W + b, b - 1, W + b, b - 4);
        mark(b - 1, H + b, b - 4, H + b);
        mark(b, H + b + 1, b, H + b + 4);
        mark(W + b + 1, H + b, W + b + 4, H + b);
        mark(W + b, H + b + 1, W + b, H + b + 4);
        fill(c, stroke_outline(marks, 0.1), k, {0, 0, 0});
    }
    std::vector<std::uint8_t> bytes(c.v.size());
    // Rounding once, after the last blend, keeps errors from adding up where many layers overlap.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = detail::to_byte(c.v[i]);
    c.v = {};
    return encode(bytes.data(), c.w, c.h, false);
}

std::expected<RgbaPicture, std::string> rgba_transparent(const Poster& poster, const Typesetter& font, double dpi,
                                                        bool english) {
    const double k = dpi / 25.4;
    const auto size = picture_size(poster.width, poster.height, k);
    if (!size) return std::unexpected(too_large(english));
    Canvas c{size->w, size->h, 4, {}};
    // Zero in every channel is an empty premultiplied pixel, so no background shows through.
    c.v.assign(std::size_t{c.w} * c.h * 4, 0.0f);
    for (const ImageItem& im : poster.images) draw_image(c, im, k, 0);
    draw_paths(c, poster, font, k, 0);
    RgbaPicture out{c.w, c.h, std::vector<std::uint8_t>(c.v.size())};
    for (std::size_t i = 0; i < c.v.size(); i += 4) {
        const double a = c.v[i + 3];
        // Undoes the premultiplication, since the result holds straight colour. Pixels with almost
        // no alpha get black instead of a division by zero.
        for (int j = 0; j < 3; ++j) out.rgba[i + j] = a > 0.000001 ? detail::to_byte(c.v[i + j] / a) : 0;
        out.rgba[i + 3] = detail::to_byte(a * 255);
    }
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> png_transparent(const Poster& poster, const Typesetter& font, double dpi,
                                                                      bool english) {
    auto picture = rgba_transparent(poster, font, dpi, english);
    // The only failure of the drawing step, a picture that is too large, is passed on in the
    // language already chosen.
    if (!picture) return std::unexpected(picture.error());
    return encode(picture->rgba.data(), picture->width, picture->height, true);
}

}  // namespace quillery::poster
