// The sheet itself: its characters, its cells and guide lines, its identifier and code strip.
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/glyphdata/glyphdata.h"
#include "core/grid/grid.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::grid {

namespace {

// Lays out a character sheet for a font: a fixed character list fills a grid row by row, and each
// cell gets guide lines scaled from the chosen master's metrics, with y growing downwards.
// Grid::make also hashes the family name into a 12-bit identifier, which code_modules turns into a
// strip of black bars. Grid::make and glyph_names walk the same list, so cell i and name i belong
// to one character, and reordering the list moves characters between cells.
constexpr double GRID_X0 = 10.0, GRID_X1 = 200.0, GRID_Y0 = 22.0, GRID_Y1 = 278.0;
constexpr double LABEL_BAND = 3.6;

std::vector<char32_t> make_charset() {
    std::vector<char32_t> out;
    for (char32_t c = U'A'; c <= U'Z'; ++c) out.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) out.push_back(c);
    for (char32_t c = U'0'; c <= U'9'; ++c) out.push_back(c);
    for (char32_t c : std::u32string_view(U".,;:!?'\"\u201C\u201D\u00AB\u00BB()[]{}-\u2013\u2014_/@#&*+=%\u20AC$<>")) out.push_back(c);
    for (char32_t c : std::u32string_view(U"ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸŒÆÑ")) out.push_back(c);
    for (char32_t c : std::u32string_view(U"àâäçéèêëîïôöùûüÿœæñß")) out.push_back(c);
    return out;
}

}  // namespace

const std::vector<char32_t>& charset() {
    static const std::vector<char32_t> set = make_charset();
    return set;
}

// Outer white space and letter case do not change the result: the name is trimmed and lowercased
// before its UTF-8 bytes go through 32-bit FNV-1a. The root locale keeps lowercasing independent
// of the machine's language.
std::uint16_t sheet_id(std::string_view family) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(family.data(), static_cast<std::int32_t>(family.size())));
    std::int32_t start = 0, end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
    icu::UnicodeString trimmed(text, start, end - start);
    trimmed.toLower(icu::Locale::getRoot());
    std::string utf8;
    trimmed.toUTF8String(utf8);
    std::uint32_t h = 0x811C9DC5u;
    for (unsigned char b : utf8) {
        h ^= b;
        h *= 0x01000193u;
    }
    return static_cast<std::uint16_t>(((h >> 24) ^ (h >> 12) ^ h) & 0xFFFu);
}

Grid Grid::make(const model::Font& font, std::string_view master_id) {
    Grid g;
    for (const model::Master& m : font.masters) {
        if (m.id != master_id) continue;
        g.ascender = m.ascender, g.descender = m.descender, g.x_height = m.x_height, g.cap_height = m.cap_height;
        break;
    }
    // Written as a negation so that NaN metrics fall back too. Replacing both values together
    // keeps the divisor span_metrics well above zero.
    if (!(g.ascender > g.descender + 10.0)) g.ascender = 800.0, g.descender = -200.0;
    g.upm = font.info.upm >= 17 ? static_cast<double>(font.info.upm) : 16.0;
    g.id = sheet_id(font.info.family);
    g.name = font.info.family;
    const double cw = (GRID_X1 - GRID_X0) / COLUMNS, rh = (GRID_Y1 - GRID_Y0) / ROWS;
    const double span_metrics = g.ascender - g.descender;
    const auto& chars = charset();
    g.cells.reserve(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const double col = static_cast<double>(i % COLUMNS), row = static_cast<double>(i / COLUMNS);
        GridCell c;
        c.rect = {col * cw + GRID_X0, row * rh + GRID_Y0, (col + 1) * cw + GRID_X0, (row + 1) * rh + GRID_Y0};
        c.inner = {c.rect.x0 + 0.9, (c.rect.y0 + LABEL_BAND) + 0.3, c.rect.x1 - 0.9, c.rect.y1 - 0.5};
        c.ascender_y = c.inner.y0 + 0.9;
        c.descender_y = c.inner.y1 - 0.9;
        const double span = c.descender_y - c.ascender_y;
        // With metrics 800 and -200, the baseline lies 0.8 of the way from ascender_y down to
        // descender_y.
        c.baseline_y = c.ascender_y + span * g.ascender / span_metrics;
        c.x_height_y = c.baseline_y - span * g.x_height / span_metrics;
        c.ch = chars[i];
        g.cells.push_back(c);
    }
    return g;
}

std::vector<Rect> Grid::code_modules() const {
    // The check is the XOR of id's three nibbles, appended below them. For id 0x123 it is 1 ^ 2 ^
    // 3 = 0, and word becomes 0x1230 ^ 5 = 0x1235.
    const unsigned check = ((id >> 8) ^ (id >> 4) ^ id) & 0xFu;
    const unsigned word = ((static_cast<unsigned>(id) << 4) | check) ^ 5u;
    std::vector<Rect> out;
    // Modules 0 and 17 are always black and frame the 16 bits of word, highest first. For id 0,
    // word is 5, so modules 0, 14, 16 and 17 are black.
    for (unsigned k = 0; k <= 17; ++k) {
        const bool black = k == 0 || k == 17 || ((word >> (16 - k)) & 1u) != 0;
        if (black) out.push_back({82.5 + 2.5 * k, 11.5, 85.0 + 2.5 * k, 15.5});
    }
    return out;
}

std::vector<std::string> glyph_names(model::Font& font) {
    const auto& chars = charset();
    // Must come before the lookups, as it works on the caller's font. A character still without a
    // glyph gets a derived name, so no entry is skipped.
    glyphdata::add_charset(font, std::vector<std::uint32_t>(chars.begin(), chars.end()));
    std::vector<std::string> out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (auto at = font.glyph_for_char(c)) out.push_back(font.glyphs[*at].name);
        else out.push_back(glyphdata::name_for_char(c));
    }
    return out;
}

}  // namespace quillery::grid
