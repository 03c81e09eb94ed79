// The PDF form of posters: our own object serialiser, one page per poster, text as filled
// outlines, images flattened over the page colour, content and pictures deflated.
#include <cmath>
#include <cstdio>

#include <zlib.h>

#include "core/poster/placed.h"
#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// Collects each poster's page, drawing operators and pictures as strings in one list of PDF
// objects, then writes that list out followed by a table of byte offsets. An object's number is
// its index in the list plus one, so references are computed from the list's size before the
// objects are pushed, and the push order has to match them. Page millimetres with y down become
// points with y up through pdf_path_ops, which fills, strokes and guides share. The page tree and
// the title are completed after the last page, when the page numbers are known.
constexpr double K = 72.0 / 25.4;

std::string deflate(std::string_view data) {
    // compressBound gives the worst-case size, so the buffer is large enough up front; compress2
    // then overwrites size with the bytes it really used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 6) != Z_OK)
        return {};
    // The unused tail has to go, because stream_object takes the stream's /Length from this
    // string's size.
    out.resize(size);
    return out;
}

std::string rgb_numbers(const Rgb& c) {
    return fixed3(c[0] / 255.0) + " " + fixed3(c[1] / 255.0) + " " + fixed3(c[2] / 255.0);
}

// A poster name's UTF-8 as big-endian UTF-16 code units in upper-case hexadecimal; bytes that
// are not UTF-8 count as U+FFFD.
std::string utf16_hex(std::string_view text) {
    std::string out;
    char buf[8];
    auto unit = [&](unsigned u) {
        std::snprintf(buf, sizeof buf, "%04X", u);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        // A byte that starts no accepted sequence yields one U+FFFD and advances by one, so the
        // loop moves forward on any input.
        std::size_t len = 1;
        // The bounds test comes before the read: a sequence cut off by the end of the text fails
        // here, and bits is not called past it.
        auto cont = [&](std::size_t k) { return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80; };
        auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
        if (b0 < 0x80) {
            c = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
            // "é" is C3 A9: 3 << 6 | 0x29 = 0xE9, written 00E9. Leads C0 and C1 are refused above
            // because they could only spell ASCII in two bytes.
            c = ((b0 & 0x1Fu) << 6) | bits(1);
            len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
            c = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
            len = 3;
            // Overlong forms and surrogate halves have well-formed bytes but are not characters;
            // the whole group of three becomes a single U+FFFD.
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
            c = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        i += len;
        if (c >= 0x10000) {
            // Characters above U+FFFF take a surrogate pair: U+1F600 leaves v = 0xF600, giving
            // D83D and DE00.
            const char32_t v = c - 0x10000;
            unit(0xD800 + (v >> 10));
            unit(0xDC00 + (v & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// The dictionary's text up to its length, the length, what follows it, then the data.
std::string stream_object(std::string_view dict_start, const std::string& compressed, std::string_view dict_end = "") {
    std::string out(dict_start);
    // The number is appended directly, so dict_start has to end with "/Length " and its space;
    // further keys go in dict_end.
    out += std::to_string(compressed.size());
    out += dict_end;
    out += " >>\nstream\n";
    out += compressed;
    out += "\nendstream";
    return out;
}

}  // namespace

std::string pdf_path_ops(std::span<const PathElement> path, double b, double height) {
    std::string out;
    auto pt = [&](double x, double y) {
        out += fixed3((x + b) * K);
        out += ' ';
        // PDF counts y upwards from the page's lower edge. On a 297 mm page with 3 mm bleed, y = 0
        // lands at 300 mm, or 850.394 points, 3 mm below the top of the sheet.
        out += fixed3((height + b - y) * K);
    };
    sfnt::Point current{0, 0};
    for (const PathElement& e : path) {
        switch (e.kind) {
        case PathElement::move_to:
            pt(e.p[0].x, e.p[0].y);
            out += " m\n";
            current = e.p[0];
            break;
        case PathElement::line_to:
            pt(e.p[0].x, e.p[0].y);
            out += " l\n";
            current = e.p[0];
            break;
        case PathElement::quad_to: {
            const sfnt::Point q = e.p[0], p = e.p[1];
            // PDF has no quadratic operator, so the curve is raised to a cubic whose controls lie
            // two thirds of the way from each end to q. With ends 0 and 6 and q = 3 they are 2 and
            // 4. This needs the previous end point, hence current.
            pt((q.x - current.x) * (2.0 / 3.0) + current.x, (q.y - current.y) * (2.0 / 3.0) + current.y);
            out += ' ';
            pt((q.x - p.x) * (2.0 / 3.0) + p.x, (q.y - p.y) * (2.0 / 3.0) + p.y);
            out += ' ';
            pt(p.x, p.y);
            out += " c\n";
            current = p;
            break;
        }
        case PathElement::curve_to:
            pt(e.p[0].x, e.p[0].y);
            out += ' ';
            pt(e.p[1].x, e.p[1].y);
            out += ' ';
            pt(e.p[2].x, e.p[2].y);
            out += " c\n";
            current = e.p[2];
            break;
        case PathElement::close: out += "h\n"; break;
        }
    }
    return out;
}

std::vector<std::uint8_t> pdf_pages(std::span<const Poster* const> posters, const Typesetter& font, const PrintOptions& options) {
    // A negative or NaN bleed fails the comparison and counts as 0.
    const double b = options.bleed > 0 ? options.bleed : 0.0;
    // Object 1 refers to object 2 by number, so the page tree's slot is reserved now and filled in
    // after the loop, once the page numbers exist.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::vector<std::size_t> pages;
    for (const Poster* poster : posters) {
        const Poster& p = *poster;
        const double W = (p.width + 2 * b) * K, H = (p.height + 2 * b) * K;
        std::string content = rgb_numbers(p.background) + " rg 0 0 " + fixed3(W) + " " + fixed3(H) + " re f\n";
        std::vector<std::string> images;
        for (const ImageItem& im : p.images) {
            const auto grey = detail::decode_placed(im);
            // Skipping before anything is pushed keeps the picture names consecutive, which the
            // resource dictionary below relies on.
            if (!grey) continue;
            const double a = detail::clamp_opacity(im.opacity);
            const auto [R, G, B] = p.background;
            std::string rgb;
            rgb.resize(grey->pixels.size() * 3);
            for (std::size_t i = 0; i < grey->pixels.size(); ++i) {
                const double g = grey->pixels[i];
                // The page colour is mixed in here, so the file needs no transparency: grey 100 at
                // opacity 0.25 over a channel of 200 gives 150 + 25 = 175.
                rgb[i * 3] = static_cast<char>(detail::to_byte((1 - a) * R + g * a));
                rgb[i * 3 + 1] = static_cast<char>(detail::to_byte((1 - a) * G + g * a));
                rgb[i * 3 + 2] = static_cast<char>(detail::to_byte(g * a + (1 - a) * B));
            }
            images.push_back(stream_object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(grey->width) + " /Height " +
                                               std::to_string(grey->height) +
                                               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length ",
                                           deflate(rgb)));
            // An image fills the unit square, which cm scales to its size and moves to its lower
            // left corner; that corner is the item's bottom edge, y + h, measured up from the
            // sheet's foot. q and Q keep the matrix from reaching later operators.
            content += "q " + fixed3(im.w * K) + " 0 0 " + fixed3(im.h * K) + " " + fixed3((im.x + b) * K) + " " +
                       fixed3((b + p.height - (im.y + im.h)) * K) + " cm /Im" + std::to_string(images.size()) + " Do Q\n";
        }
        // Paths follow the pictures, so they cover them. The stroke comes after its own fill and
        // hides the inner half of its width.
        for (const PaintedPath& pp : render_paths(p, font)) {
            if (pp.fill) content += rgb_numbers(*pp.fill) + " rg\n" + pdf_path_ops(pp.path, b, p.height) + "f\n";
            if (pp.stroke)
                content += rgb_numbers(pp.stroke->color) + " RG " + fixed3(pp.stroke->width * K) + " w 1 J 1 j\n" +
                           pdf_path_ops(pp.path, b, p.height) + "S\n";
        }
        if (options.guides) content += "0.29 0.78 0.87 RG 0.25 w\n" + pdf_path_ops(guide_path(p), b, p.height) + "S\n";
        if (options.crop_marks && b > 0) {
            content += "0 G 0.25 w\n";
            const double corners[4][2] = {{b, b}, {p.width + b, b}, {b, p.height + b}, {p.width + b, p.height + b}};
            const double dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (int c = 0; c < 4; ++c) {
                const double x = corners[c][0] * K, y = corners[c][1] * K, dx = dirs[c][0], dy = dirs[c][1];
                // Each corner gets two strokes pointing away from the trimmed page, from 1 mm to 4
                // mm off the corner, so no mark touches the trimmed area.
                content += fixed3(x + dx * K) + " " + fixed3(y) + " m " + fixed3(x + dx * 4 * K) + " " + fixed3(y) + " l S\n";
                content += fixed3(x) + " " + fixed3(y + dy * K) + " m " + fixed3(x) + " " + fixed3(y + dy * 4 * K) + " l S\n";
            }
        }
        // Numbers are fixed ahead of the pushes below: page, content, then pictures. A first
        // poster with two pictures takes 3, 4, 5 and 6, and the next page is 7.
        const std::size_t page_no = objects.size() + 1;
        pages.push_back(page_no);
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed3(W) + " " + fixed3(H) + "]";
        if (b > 0)
            page += " /TrimBox [" + fixed3(b * K) + " " + fixed3(b * K) + " " + fixed3((p.width + b) * K) + " " +
                    fixed3((p.height + b) * K) + "]";
        page += " /Contents " + std::to_string(page_no + 1) + " 0 R /Resources <<";
        if (!images.empty()) {
            page += " /XObject <<";
            for (std::size_t n = 1; n <= images.size(); ++n)
                page += " /Im" + std::to_string(n) + " " + std::to_string(page_no + 1 + n) + " 0 R";
            page += " >>";
        }
        page += " >> >>";
        objects.push_back(std::move(page));
        objects.push_back(stream_object("<< /Length ", deflate(content), " /Filter /FlateDecode"));
        for (std::string& im : images) objects.push_back(std::move(im));
    }
    std::string kids;
    for (std::size_t k : pages) kids += (kids.empty() ? "" : " ") + std::to_string(k) + " 0 R";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(posters.size()) + " >>";
    // The information dictionary has to be pushed last, since the trailer refers to it as object
    // n. FEFF is the byte order mark that makes the title read as UTF-16.
    objects.push_back("<< /Title <FEFF" + (posters.empty() ? std::string() : utf16_hex(posters.front()->name)) +
                      "> /Producer (Quillery) /Creator (Quillery) >>");

    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    offsets.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object's first byte is appended, because the table must point at its
        // number.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n";
        file += objects[i];
        file += "\nendobj\n";
    }
    const std::size_t xref = file.size();
    const std::size_t n = objects.size();
    file += "xref\n0 " + std::to_string(n + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t off : offsets) {
        // Cross-reference entries are exactly 20 bytes, so the zero padding and the space before
        // the line feed matter.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(n + 1) + " /Root 1 0 R /Info " + std::to_string(n) + " 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

}  // namespace quillery::poster
