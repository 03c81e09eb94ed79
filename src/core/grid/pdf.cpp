// The sheet as a one-page PDF 1.4 file, written byte by byte with the two standard Helvetica faces,
// so that the same sheet and date always give the same file.
#include <cstdio>

#include "core/glyphdata/glyphdata.h"
#include "core/grid/grid.h"

namespace quillery::grid {

namespace {

constexpr double K = 72.0 / 25.4;  // points per millimetre

// Fixed decimals, rounded from the exact binary value (ties to even, as the C library does).
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Lenient decoding: a malformed sequence yields U+FFFD and moves on by one byte, so the loop
// always ends and the bytes after a bad lead byte get their own chance.
std::u32string utf32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length; 0 marks a stray continuation byte or an impossible
        // lead byte.
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the payload of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 A9 gives 3 << 6 | 0x29 = 0xE9, é.
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = ok && (n >> 6) == 2;
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(ok ? c : U'\uFFFD');
        i += ok ? static_cast<std::size_t>(len) : 1;
    }
    return out;
}

// Matches the WinAnsiEncoding declared for both fonts in Grid::pdf. Whatever it has no code for
// here, control characters and U+FFFD included, prints as a question mark.
unsigned char win_ansi(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    switch (c) {
        case U'€': return 0x80;
        case U'‚': return 0x82;
        case U'ƒ': return 0x83;
        case U'„': return 0x84;
        case U'…': return 0x85;
        case U'†': return 0x86;
        case U'‡': return 0x87;
        case U'ˆ': return 0x88;
        case U'‰': return 0x89;
        case U'Š': return 0x8A;
        case U'‹': return 0x8B;
        case U'Œ': return 0x8C;
        case U'Ž': return 0x8E;
        case U'‘': return 0x91;
        case U'’': return 0x92;
        case U'“': return 0x93;
        case U'”': return 0x94;
        case U'•': return 0x95;
        case U'–': return 0x96;
        case U'—': return 0x97;
        case U'˜': return 0x98;
        case U'™': return 0x99;
        case U'š': return 0x9A;
        case U'›': return 0x9B;
        case U'œ': return 0x9C;
        case U'ž': return 0x9E;
        case U'Ÿ': return 0x9F;
        default: return '?';
    }
}

// Parentheses and backslashes would otherwise end or alter the string. Bytes above 126 become
// octal escapes, é as \351, always with three digits so that a digit following in the text is not
// absorbed.
std::string pdf_string(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        const unsigned char b = win_ansi(c);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 32 || b > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

// Callers give sheet millimetres with y down; the methods write points with y up, as PDF expects.
// Font sizes are already in points.
struct Stream {
    std::string s;

    void fill(const Rect& r) { box(r, "f"); }
    void stroke(const Rect& r) { box(r, "S"); }
    void box(const Rect& r, const char* op) {
        // The lower edge y1 becomes the origin of the rectangle: the square from 10 to 17 starts
        // at (297 - 17) * K = 793.701 points.
        s += fixed(r.x0 * K, 3) + ' ' + fixed((PAGE_H - r.y1) * K, 3) + ' ' + fixed((r.x1 - r.x0) * K, 3) + ' ' +
             fixed((r.y1 - r.y0) * K, 3) + " re " + op + '\n';
    }
    void line(double x0, double x1, double y) {
        const std::string py = fixed((PAGE_H - y) * K, 3);
        s += fixed(x0 * K, 3) + ' ' + py + " m " + fixed(x1 * K, 3) + ' ' + py + " l S\n";
    }
    void text(double x, double y, bool bold, double size, double grey, std::u32string_view t) {
        // The grey set here outlasts the text block, so a later fill would inherit it.
        s += "BT " + fixed(grey, 2) + " g /" + (bold ? "F2" : "F1") + ' ' + fixed(size, 1) + " Tf " + fixed(x * K, 3) +
             ' ' + fixed((PAGE_H - y) * K, 3) + " Td (" + pdf_string(t) + ") Tj ET\n";
    }
};

std::string hex3(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03X", v);
    return buf;
}

}  // namespace

std::vector<std::uint8_t> Grid::pdf(std::string_view date, bool french) const {
    Stream c;
    c.s += "0 g\n";
    // These squares and the code strip are what detect looks for, and they are filled while the
    // fill colour is still the black set above.
    for (const Rect& r : {Rect{10, 10, 17, 17}, Rect{193, 10, 200, 17}, Rect{10, 280, 17, 287}, Rect{193, 280, 200, 287}})
        c.fill(r);
    for (const Rect& r : code_modules()) c.fill(r);
    c.text(20, 14.2, true, 9, 0, french ? U"QUILLERY · Grille d'écriture" : U"QUILLERY · Writing grid");
    // Cut after decoding, so the limit counts characters and cannot split a multi-byte one.
    std::u32string family = utf32(name).substr(0, 26);
    if (family.empty()) family = U"Fonte";
    const std::u32string label = family + U" · " + utf32(date) + U" · code " + utf32(hex3(id));
    c.text(20, 18.2, false, 6.5, 0.35, label);
    const std::u32string_view hint = french ? U"Un signe par case, sur sa ligne de base, au feutre noir."
                                            : U"One sign per cell, on its baseline, in black felt pen.";
    // Approximate right alignment: 1.12 mm is allowed per character so that the hint ends near x =
    // 190, without font metrics.
    c.text(190 - 1.12 * static_cast<double>(hint.size()), 18.2, false, 6.5, 0.35, hint);
    c.s += "0.25 w 0.75 G\n";
    for (const GridCell& cell : cells) c.stroke(cell.rect);
    c.s += "0.2 w\n";
    for (const GridCell& cell : cells) {
        // The dash pattern stays in force until changed, so it is set again for each cell after
        // the solid baseline of the previous one.
        c.s += "0.86 G [0.9 1.1] 0 d\n";
        c.line(cell.inner.x0, cell.inner.x1, cell.ascender_y);
        c.line(cell.inner.x0, cell.inner.x1, cell.x_height_y);
        c.line(cell.inner.x0, cell.inner.x1, cell.descender_y);
        c.s += "0.80 G [] 0 d\n";
        c.line(cell.inner.x0, cell.inner.x1, cell.baseline_y);
        c.text(cell.rect.x0 + 1.1, cell.rect.y0 + 2.9, false, 7.5, 0, std::u32string(1, cell.ch));
        c.text(cell.rect.x0 + 5.4, cell.rect.y0 + 2.9, false, 4.6, 0.5, utf32(glyphdata::name_for_char(cell.ch)));
    }
    c.text(20, 283.2, false, 6.5, 0.35,
           french ? U"Scannez ou photographiez la feuille entière, à plat, puis Fichier > Grille d'écriture > Importer une photo ou un scan."
                  : U"Scan or photograph the whole sheet, flat, then File > Writing grid > Import a photo or a scan.");
    c.text(20, 286.6, false, 6.5, 0.45,
           french ? U"Quillery · Marblecove · la feuille est lue par ses quatre carrés noirs et sa bande de code : ne les couvrez pas."
                  : U"Quillery · Marblecove · the sheet is read through its four black squares and its code strip: keep them clear.");

    std::string f = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    // Objects are numbered in the order of these calls, and the references in the bodies are
    // written by hand: pages 2, page 3, contents 4, fonts 5 and 6, information 7. Adding or moving
    // a call means updating them, along with the counts in the cross-reference table and trailer.
    const auto object = [&](const std::string& body) {
        offsets.push_back(f.size());
        f += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + fixed(PAGE_W * K, 2) + ' ' + fixed(PAGE_H * K, 2) +
           "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>");
    // The length covers the drawing commands alone, not the line break before endstream, so the
    // stream has to be complete by now.
    object("<< /Length " + std::to_string(c.s.size()) + " >>\nstream\n" + c.s + "\nendstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    // No creation time is written, which would make the bytes differ from one run to the next.
    object("<< /Title (Quillery grid " + hex3(id) + ") /Producer (Quillery) /Creator (Quillery) >>");
    const std::size_t xref = f.size();
    // Eight entries: the free entry 0 and the seven objects.
    f += "xref\n0 8\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char buf[32];
        // Entries must be exactly 20 bytes, since readers seek by index: 10 digits, 5 digits, the
        // letter and their separators, with the space before the newline included.
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        f += buf;
    }
    f += "trailer\n<< /Size 8 /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return {f.begin(), f.end()};
}

}  // namespace quillery::grid
