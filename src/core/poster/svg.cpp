// The SVG form of a poster: one document in millimetres, text as outlines, images embedded as
// they were imported.
#include "core/poster/placed.h"
#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// Writes a poster as one SVG string whose user units are millimetres. svg emits the background,
// the images, the painted paths and then the optional guides; as SVG paints in document order,
// each group lies over the ones before it. svg_transparent runs svg and cuts the background
// element out again, so both rely on background_line giving the same text for the same poster.
std::string colour(const Rgb& c) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    for (std::uint8_t v : c) {
        // High four bits first: 200 gives c, then 8.
        out += hex[v >> 4];
        out += hex[v & 15];
    }
    return out;
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes are left over; zero bits and = signs fill them up to a group of four
    // characters, so a single byte 77 becomes TQ==.
    if (const std::size_t left = bytes.size() - i; left > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (left == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += left == 2 ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
}

std::string background_line(const Poster& p) {
    return "<rect width=\"" + shortest(p.width) + "\" height=\"" + shortest(p.height) + "\" fill=\"" + colour(p.background) +
           "\"/>\n";
}

}  // namespace

std::string svg_path_data(std::span<const PathElement> path) {
    std::string out;
    auto pt = [&](const sfnt::Point& p) {
        out += fixed3(p.x);
        out += ' ';
        out += fixed3(p.y);
    };
    for (const PathElement& e : path) {
        switch (e.kind) {
        // The command letter itself separates an element from the one before, so spaces are needed
        // only between numbers.
        case PathElement::move_to: out += 'M'; pt(e.p[0]); break;
        case PathElement::line_to: out += 'L'; pt(e.p[0]); break;
        case PathElement::quad_to:
            out += 'Q';
            pt(e.p[0]);
            out += ' ';
            pt(e.p[1]);
            break;
        case PathElement::curve_to:
            out += 'C';
            pt(e.p[0]);
            out += ' ';
            pt(e.p[1]);
            out += ' ';
            pt(e.p[2]);
            break;
        case PathElement::close: out += 'Z'; break;
        }
    }
    return out;
}

std::string svg(const Poster& p, const Typesetter& font, const PrintOptions& options) {
    // The same numbers serve as the size in mm and as the viewBox, which makes one unit one
    // millimetre and lets coordinates go out unscaled.
    const std::string w = shortest(p.width), h = shortest(p.height);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
                      "mm\" height=\"" + h + "mm\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    out += background_line(p);
    for (const ImageItem& im : p.images) {
        if (im.png.empty()) continue;
        // With the aspect ratio not preserved, the image is stretched to fill w by h exactly.
        out += "<image x=\"" + fixed3(im.x) + "\" y=\"" + fixed3(im.y) + "\" width=\"" + fixed3(im.w) + "\" height=\"" +
               fixed3(im.h) + "\" opacity=\"" + fixed3(detail::clamp_opacity(im.opacity)) +
               "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,";
        append_base64(out, im.png);
        out += "\"/>\n";
    }
    for (const PaintedPath& pp : render_paths(p, font)) {
        // A missing fill has to be spelled out as none, because SVG fills with black by default.
        out += "<path d=\"" + svg_path_data(pp.path) + "\" fill=\"" + (pp.fill ? colour(*pp.fill) : std::string("none")) +
               "\" fill-rule=\"nonzero\"";
        if (pp.stroke)
            out += " stroke=\"" + colour(pp.stroke->color) + "\" stroke-width=\"" + fixed3(pp.stroke->width) +
                   "\" stroke-linecap=\"round\"";
        out += "/>\n";
    }
    if (options.guides)
        out += "<path d=\"" + svg_path_data(guide_path(p)) + "\" fill=\"none\" stroke=\"#4ac8de\" stroke-width=\"0.1\"/>\n";
    out += "</svg>\n";
    return out;
}

std::string svg_transparent(const Poster& p, const Typesetter& font, const PrintOptions& options) {
    std::string out = svg(p, font, options);
    const std::string bg = background_line(p);
    // The first match is the background, since svg writes it directly after the opening tag; if
    // nothing matches, the document is returned whole.
    if (const std::size_t at = out.find(bg); at != std::string::npos) out.erase(at, bg.size());
    return out;
}

}  // namespace quillery::poster
