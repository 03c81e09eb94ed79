// A generated UFO of many glyphs, for timing the opening road: combining marks with
// attaching anchors, then letters of two contours (one with curves) at the code points of
// the CJK, Hangul and supplementary ideograph blocks, every 25th followed by an unencoded
// alternate, every 10th made of two components (a letter and a mark), anchors on every 8th,
// kerning between groups of 50 letters and between single glyphs, and the glyph order in
// the lib. The glyphs' drawings differ from one another.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quillery::bench {

namespace big_font_detail {

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline std::string format(const char* pattern, auto... values) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The code points the letters take, block after block.
inline std::vector<std::uint32_t> letter_code_points(std::size_t count) {
    const std::uint32_t blocks[][2] = {{0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0x3400, 0x4DBF}, {0x20000, 0x2A6DF}};
    std::vector<std::uint32_t> out;
    for (const auto& block : blocks)
        for (std::uint32_t c = block[0]; c <= block[1] && out.size() < count; ++c) out.push_back(c);
    return out;
}

inline std::string code_point_name(std::uint32_t c) {
    return c <= 0xFFFF ? format("uni%04X", c) : format("u%05X", c);
}

struct Glif {
    std::string name;
    std::string body;  // everything between <glyph> and </glyph>
};

inline std::string anchor(const char* name, int x, int y) {
    return format("<anchor name=\"%s\" x=\"%d\" y=\"%d\"/>", name, x, y);
}

// A letter: a rounded outer contour and a square counter, both varying with `i`.
inline std::string letter_outline(int i) {
    const int w = 600 + i % 300, h = 600 + (i * 7) % 150, r = 40 + i % 60;
    const int cx = w / 2, cy = h / 2, s = 80 + (i * 3) % 90;
    std::string out = "<outline><contour>";
    out += format("<point x=\"50\" y=\"%d\" type=\"line\"/>", r);
    out += format("<point x=\"50\" y=\"0\"/><point x=\"%d\" y=\"0\"/><point x=\"%d\" y=\"0\" type=\"curve\" smooth=\"yes\"/>", r, r + 10);
    out += format("<point x=\"%d\" y=\"0\" type=\"line\"/>", w - r);
    out += format("<point x=\"%d\" y=\"%d\" type=\"line\"/>", w, h);
    out += format("<point x=\"50\" y=\"%d\" type=\"line\"/>", h);
    out += "</contour><contour>";
    out += format("<point x=\"%d\" y=\"%d\" type=\"line\"/><point x=\"%d\" y=\"%d\" type=\"line\"/>", cx - s, cy - s, cx - s, cy + s);
    out += format("<point x=\"%d\" y=\"%d\" type=\"line\"/><point x=\"%d\" y=\"%d\" type=\"line\"/>", cx + s, cy + s, cx + s, cy - s);
    return out + "</contour></outline>";
}

inline std::vector<Glif> glyphs(std::size_t count, std::vector<std::uint32_t>* codes) {
    std::vector<Glif> out;
    out.reserve(count);
    constexpr int marks = 20;
    for (int m = 0; m < marks && out.size() < count; ++m) {
        const std::uint32_t c = 0x0300 + static_cast<std::uint32_t>(m);
        codes->push_back(c);
        out.push_back({code_point_name(c),
                       format("<advance width=\"0\"/><unicode hex=\"%04X\"/>", c) + anchor("_top", 0, 700) +
                           format("<outline><contour><point x=\"-60\" y=\"720\" type=\"line\"/><point x=\"60\" "
                                  "y=\"720\" type=\"line\"/><point x=\"%d\" y=\"800\" type=\"line\"/></contour></outline>",
                                  m * 5)});
    }
    const std::vector<std::uint32_t> letters = letter_code_points(count);
    for (std::size_t i = 0; out.size() < count && i < letters.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::uint32_t c = letters[i];
        const std::string name = code_point_name(c);
        std::string body = format("<advance width=\"%d\"/><unicode hex=\"%04X\"/>", 700 + n % 300, c);
        if (n % 10 == 9) {
            // A letter built of the one before it and a mark.
            body += format("<outline><component base=\"%s\"/><component base=\"%s\" xOffset=\"%d\"/></outline>",
                           code_point_name(letters[i - 1]).c_str(), out[static_cast<std::size_t>(n % marks)].name.c_str(),
                           350 + n % 100);
        } else {
            if (n % 8 == 0) body += anchor("top", 350, 700) + anchor("bottom", 350, 0);
            body += letter_outline(n);
        }
        codes->push_back(c);
        out.push_back({name, std::move(body)});
        if (n % 25 == 24 && out.size() < count)
            out.push_back({name + ".alt", format("<advance width=\"%d\"/>", 650 + n % 200) + letter_outline(n + 1)});
    }
    return out;
}

inline const char* plist_head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";

inline void write_kerning(const std::filesystem::path& ufo, const std::vector<Glif>& all) {
    std::string groups = std::string(plist_head) + "<dict>";
    std::size_t group_count = 0;
    for (std::size_t first = 20; first + 50 <= all.size(); first += 50, ++group_count) {
        for (const char* side : {"public.kern1.g", "public.kern2.g"}) {
            groups += format("<key>%s%zu</key><array>", side, group_count);
            for (std::size_t i = first; i < first + 50; ++i) groups += "<string>" + all[i].name + "</string>";
            groups += "</array>";
        }
    }
    write_text(ufo / "groups.plist", groups + "</dict></plist>\n");
    std::string kerning = std::string(plist_head) + "<dict>";
    for (std::size_t g = 0; g + 1 < group_count; g += 2) {
        kerning += format("<key>public.kern1.g%zu</key><dict>", g);
        for (std::size_t k = 1; k <= 3; ++k)
            kerning += format("<key>public.kern2.g%zu</key><integer>%d</integer>", (g + k * 7) % group_count,
                              -10 - static_cast<int>((g + k) % 60));
        kerning += "</dict>";
    }
    // Glyph-to-glyph exceptions on the marks, whose names are in no group.
    for (std::size_t m = 0; m < 20 && m < all.size(); ++m) {
        kerning += "<key>" + all[m].name + "</key><dict>";
        for (std::size_t k = 0; k < 50 && 20 + m * 50 + k < all.size(); ++k)
            kerning += "<key>" + all[20 + m * 50 + k].name + "</key><integer>-5</integer>";
        kerning += "</dict>";
    }
    write_text(ufo / "kerning.plist", kerning + "</dict></plist>\n");
}

}  // namespace big_font_detail

// Writes the font of `count` glyphs to `ufo` (a folder that does not exist yet).
inline void write_big_font_ufo(const std::filesystem::path& ufo, std::size_t count) {
    using namespace big_font_detail;
    std::filesystem::create_directories(ufo / "glyphs");
    const std::string head = plist_head;
    write_text(ufo / "metainfo.plist",
               head + "<dict><key>creator</key><string>bench</string><key>formatVersion</key><integer>3</integer></dict></plist>\n");
    write_text(ufo / "fontinfo.plist",
               head + "<dict><key>familyName</key><string>Big</string><key>styleName</key><string>Regular</string>"
                      "<key>unitsPerEm</key><integer>1000</integer><key>capHeight</key><integer>700</integer>"
                      "<key>xHeight</key><integer>500</integer><key>ascender</key><integer>880</integer>"
                      "<key>descender</key><integer>-120</integer></dict></plist>\n");
    write_text(ufo / "layercontents.plist",
               head + "<array><array><string>public.default</string><string>glyphs</string></array></array></plist>\n");
    std::vector<std::uint32_t> codes;
    const std::vector<Glif> all = glyphs(count, &codes);
    std::string contents = head + "<dict>";
    std::string order = head + "<dict><key>public.glyphOrder</key><array>";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string file = format("g%zu.glif", i);
        contents += "<key>" + all[i].name + "</key><string>" + file + "</string>";
        order += "<string>" + all[i].name + "</string>";
        write_text(ufo / "glyphs" / file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" + all[i].name +
                                              "\" format=\"2\">" + all[i].body + "</glyph>\n");
    }
    write_text(ufo / "glyphs" / "contents.plist", contents + "</dict></plist>\n");
    write_text(ufo / "lib.plist", order + "</array></dict></plist>\n");
    write_kerning(ufo, all);
}

}  // namespace quillery::bench
