// The texts of the inspector's sections and the pruning of glyph-name lists.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/side/side.h"
#include "core/files/files.h"
#include "core/model/font.h"

namespace quillery::ui::side {

namespace {

// Byte offset of the character after the first `count` characters.
std::size_t byte_after(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character in UTF-8 and are not counted, so the
        // returned offset lies on a lead byte and a cut there splits no character. For "éa" and a
        // count of 1, é takes bytes 0 and 1 and the result is 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return i;
        ++seen;
    }
    // A text of `count` characters or fewer gives its whole size, which layout_group_text reads as
    // "nothing to cut".
    return text.size();
}

// Round half to even, as guide coordinates are shown.
long long even_round(double v) { return static_cast<long long>(std::nearbyint(v)); }

}  // namespace

// The test is by exact name against the font's glyph index. The names that stay keep their order,
// and a repeated name stays repeated.
void retain_existing_glyphs(std::vector<std::string>& names, const model::Font& font) {
    std::erase_if(names, [&](const std::string& name) { return !font.glyph_index(name).has_value(); });
}

// Estimates how many characters fit by taking the digit "0" as the width of each one, rather than
// measuring the text itself. The result is therefore approximate for a proportional font.
std::string layout_group_text(ImFont* font, float size, std::string_view text, float field_width, float wrap_width) {
    // Without a font the width stays 0, which skips the division below and leaves the floor of
    // five characters.
    const float zero = font ? font->CalcTextSizeA(size, FLT_MAX, 0.f, "0").x : 0.f;
    // An infinite or NaN wrap width means no limit from that side, so the field width alone
    // decides.
    const float width = std::isfinite(wrap_width) ? std::min(field_width, wrap_width) : field_width;
    std::size_t keep = 5;
    // Two pixels are set aside before dividing. With a width of 100 and a zero 7 wide, 98 / 7
    // keeps 14 characters; a width of 20 gives 2, raised to 5. The inner max stops a negative
    // quotient from being cast to an unsigned type.
    if (zero > 0.f) keep = std::max<std::size_t>(5, static_cast<std::size_t>(std::max(0.f, std::floor((width - 2.f) / zero))));
    const std::size_t cut = byte_after(text, keep);
    if (cut >= text.size()) return std::string(text);
    // The ellipsis comes on top of the kept characters, so a shortened text shows keep + 1 of
    // them.
    return std::string(text.substr(0, cut)) + "…";
}

std::string guides_header(bool english, std::size_t master_guides, std::size_t layer_guides) {
    return fmt::format("{} ({} + {})", lang::tr(english, "Repères", "Guides"), master_guides, layer_guides);
}

std::string guide_row_text(const model::Guide& guide) {
    // The angle is a floating-point number in degrees, so it is compared within a small tolerance.
    // Only values near 0 and 90 get the short forms with a single coordinate; 180 or -90 falls
    // through to the general form with angle, x and y.
    if (std::abs(guide.angle) < 0.000001) return fmt::format("Horizontal · y {}", even_round(guide.y));
    if (std::abs(guide.angle - 90.0) < 0.000001) return fmt::format("Vertical · x {}", even_round(guide.x));
    return fmt::format("{:.1f}° · {}, {}", guide.angle, even_round(guide.x), even_round(guide.y));
}

std::string guide_row_secondary(bool english, bool global, bool locked) {
    std::string out = global ? "global" : lang::tr(english, "ce glyphe", "this glyph");
    if (locked) out += lang::tr(english, " · verrouillé", " · locked");
    return out;
}

std::string curvature_summary(bool english, std::size_t kinks, std::size_t joins) {
    // The reassuring sentence needs both counts at zero. With one of them above zero both are
    // listed, the zero one included.
    if (kinks == 0 && joins == 0)
        return lang::tr(english, "Courbure continue partout.", "Continuous curvature everywhere.");
    return fmt::format("{} · {}",
                       common::count_noun(english, kinks, "à-coup de courbure", "à-coups de courbure",
                                          "curvature kink", "curvature kinks"),
                       common::count_noun(english, joins, "jonction droite → courbe", "jonctions droite → courbe",
                                          "line → curve join", "line → curve joins"));
}

std::string harmonize_label(bool english, std::size_t kinks) {
    const std::string_view word = lang::tr(english, "Harmoniser", "Harmonize");
    if (kinks == 0) return std::string(word);
    // Zero has already returned, so only one against several is left to tell apart. The no-break
    // space in the format below keeps the number and its noun on one line.
    const std::string_view noun = lang::tr(english, (kinks == 1 ? "à-coup" : "à-coups"), (kinks == 1 ? "kink" : "kinks"));
    return fmt::format("{} ({}\u00a0{})", word, kinks, noun);
}

std::string line_curve_label(bool english, std::size_t joins) {
    const std::string_view word = lang::tr(english, "Courbe vers droite sans à-coup", "Curve to line without a kink");
    if (joins == 0) return std::string(word);
    return fmt::format("{} ({})", word, joins);
}

}  // namespace quillery::ui::side

namespace quillery::ui::side {

// ---------------------------------------------------------------------------------
// Glyph sections and the font's lists
// ---------------------------------------------------------------------------------

const std::array<LabelColour, 8>& label_colours() {
    // Built once, on the first call, and shared by later ones, so the returned reference stays
    // valid until the program's static objects are destroyed.
    static const std::array<LabelColour, 8> table = {{
        {"Red", "Rouge", theme::Rgba{0xF0, 0x6B, 0x6B, 255}},
        {"Orange", "Orange", theme::Rgba{0xF5, 0x9E, 0x4A, 255}},
        {"Yellow", "Jaune", theme::Rgba{0xE0, 0xA3, 0x3A, 255}},
        {"Green", "Vert", theme::Rgba{0x5D, 0xB0, 0x75, 255}},
        {"Cyan", "Cyan", theme::Rgba{0x4A, 0xC8, 0xDE, 255}},
        {"Blue", "Bleu", theme::Rgba{0x5A, 0x9B, 0xF6, 255}},
        {"Purple", "Violet", theme::Rgba{0xB0, 0x7A, 0xF0, 255}},
        {"Grey", "Gris", theme::Rgba{0x8F, 0x8F, 0x8F, 255}},
    }};
    return table;
}

namespace {

// Surrogates, D800 to DFFF, are refused along with values above 10FFFF, since neither stands for a
// character. The 64-bit parameter takes the accumulator of piece_code without narrowing it first.
bool scalar_value(std::uint64_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One piece of the field: its code point, or none when it reads as nothing.
std::optional<std::uint32_t> piece_code(const std::u32string& piece) {
    // The piece is turned back into UTF-8 so that prefixes and digits can be tested as plain
    // bytes; bytes of non-ASCII characters fail hex_digit.
    std::string bytes;
    for (char32_t c : piece) files::append_utf8(bytes, c);
    std::string_view rest = bytes;
    if (rest.starts_with("U+") || rest.starts_with("u+")) {
        rest.remove_prefix(2);
    } else if (rest.size() >= 3 && rest.starts_with("uni")) {
        rest.remove_prefix(3);
    }
    // Two digits are the least that count as hexadecimal, so a lone "A" or "5" is left to mean the
    // character itself. "41" gives U+0041, while "AB" gives U+00AB and not two letters.
    if (rest.size() >= 2 && std::all_of(rest.begin(), rest.end(), hex_digit)) {
        std::uint64_t value = 0;
        for (char c : rest) {
            // After the hex_digit check, whatever is not above '9' is a decimal digit. Setting bit
            // 0x20 folds capitals to lower case, so 'A' and 'a' both give 10.
            const std::uint64_t digit = c <= '9' ? static_cast<std::uint64_t>(c - '0')
                                                 : static_cast<std::uint64_t>((c | 0x20) - 'a' + 10);
            value = value * 16 + digit;
            // Checked after each digit, so the 64-bit value cannot wrap however long the piece is.
            // Leading zeros do no harm.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        if (!scalar_value(value)) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    // The whole piece is measured here, prefix included: "é" gives U+00E9, but "U+A" has three
    // characters and only one digit, so it gives nothing.
    if (piece.size() == 1 && scalar_value(piece.front())) return static_cast<std::uint32_t>(piece.front());
    return std::nullopt;
}

}  // namespace

// Splits at white space, commas and semicolons and keeps the codes in the order typed, repeats
// included. Pieces that read as nothing are dropped without a sign: "U+0041, b;zz" gives 0x41 and
// 0x62.
std::vector<std::uint32_t> parse_code_points(std::string_view text) {
    std::vector<std::uint32_t> out;
    std::u32string piece;
    auto flush = [&] {
        // Neighbouring separators, as in ", ", leave an empty piece between them, which is passed
        // over.
        if (piece.empty()) return;
        if (auto code = piece_code(piece)) out.push_back(*code);
        piece.clear();
    };
    for (char32_t c : fontview::code_points(text)) {
        if (fontview::white_space(static_cast<std::uint32_t>(c)) || c == U',' || c == U';') {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return out;
}

// Codes are padded to at least four digits, as in "0041 1F600". That keeps them above the
// two-digit minimum of piece_code, so parse_code_points reads valid codes back unchanged.
std::string code_points_field(const std::vector<std::uint32_t>& codes) {
    std::string out;
    for (std::uint32_t c : codes) out += fmt::format("{}{:04X}", out.empty() ? "" : " ", c);
    return out;
}

std::string code_points_caption(bool english, const std::vector<std::uint32_t>& codes) {
    if (codes.empty()) return lang::tr(english, "sans Unicode", "no Unicode");
    std::string out;
    for (std::uint32_t c : codes) out += fmt::format("{}U+{:04X}", out.empty() ? "" : " ", c);
    return out;
}

// The minor number is padded to three digits: 1 and 5 give "1.005", 2 and 50 give "2.050".
std::string version_text(std::uint16_t major, std::uint16_t minor) { return fmt::format("{}.{:03}", major, minor); }

std::string axes_summary(const std::vector<model::Axis>& axes) {
    if (axes.empty()) return "–";
    std::string out;
    // llround takes halves away from zero, so 2.5 becomes 3 here, where even_round would give 2.
    auto whole = [](double v) { return static_cast<long long>(std::llround(v)); };
    for (const model::Axis& axis : axes)
        out += fmt::format("{}{} {}–{}", out.empty() ? "" : ", ", axis.tag, whole(axis.min), whole(axis.max));
    return out;
}

std::vector<MasterRow> master_rows(const std::vector<model::Master>& masters, const std::vector<model::Axis>& axes) {
    std::vector<MasterRow> rows;
    for (std::size_t i = 0; i < masters.size(); ++i) {
        const model::Master& m = masters[i];
        // The row carries the master's position in the font's list as well as its id, and its
        // location text starts empty.
        MasterRow row{m.id, m.name, i, {}};
        for (const model::Axis& axis : axes) {
            auto it = m.location.find(axis.tag);
            // Axes are walked in the font's order, and one for which the master has no value is
            // left out, giving texts such as "wght 400 · wdth 100" or an empty one.
            if (it == m.location.end()) continue;
            row.location += fmt::format("{}{} {}", row.location.empty() ? "" : " · ", axis.tag,
                                        static_cast<long long>(std::llround(it->second)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string interpolation_count_line(bool english, std::size_t issues) {
    if (issues == 0) return lang::tr(english, "Tous les glyphes sont compatibles.", "All glyphs are compatible.");
    const bool one = issues == 1;
    if (english) return fmt::format("{}\u00a0{}.", issues, one ? "glyph not interpolable" : "glyphs not interpolable");
    return fmt::format("{}\u00a0{}.", issues, one ? "glyphe non interpolable" : "glyphes non interpolables");
}

std::vector<CategoryRow> category_rows(std::size_t masters, bool colour, std::uint8_t filter_kind) {
    // Each row opens with its kind and sub, the pair that category_selected compares with the
    // current filter. The numbers are identifiers, not positions: sub 8, the letters, stands
    // between 1 and 2.
    std::vector<CategoryRow> rows = {
        {0, 0, "All", "Tous"},
        {1, 0, "Uppercase", "Capitales"},
        {1, 1, "Lowercase", "Bas de casse"},
        {1, 8, "Letters", "Lettres"},
        {1, 2, "Figures", "Chiffres"},
        {1, 3, "Punctuation", "Ponctuation"},
        {1, 4, "Symbols", "Symboles"},
        {1, 5, "Marks", "Signes diacritiques"},
        {1, 6, "Spaces", "Espaces"},
        {1, 7, "Other", "Autres"},
        {3, 0, "Ghosts and empty", "Fantômes et vides"},
        {4, 0, "Drawn", "Dessinés"},
        {5, 0, "Composites", "Composites"},
    };
    // Compatibility is a matter between masters, so the row appears from two masters on.
    if (masters >= 2) rows.push_back({6, 0, "Not interpolable", "Non interpolables"});
    // A colour row stays while it is the filter, even once no glyph is left in it.
    if (colour || filter_kind >= 7) {
        rows.push_back({7, 0, "Colour", "Couleur"});
        rows.push_back({8, 0, "Colour layers", "Calques couleur"});
    }
    return rows;
}

const std::array<CategoryRow, 5>& script_rows() {
    static const std::array<CategoryRow, 5> rows = {{
        {2, 0, "Latin", "Latin"},
        {2, 1, "Greek", "Grec"},
        {2, 2, "Cyrillic", "Cyrillique"},
        {2, 3, "Common signs", "Signes communs"},
        {2, 4, "Other scripts", "Autres écritures"},
    }};
    return rows;
}

bool category_selected(const CategoryRow& row, std::uint8_t kind, std::uint8_t sub) {
    if (row.kind != kind) return false;
    // Only kinds 1 and 2 have several rows that share a kind, so only there does the sub decide.
    // For the other kinds a leftover sub is ignored: kind 3 with sub 4 still selects the row {3,
    // 0}.
    return (kind != 1 && kind != 2) || row.sub == sub;
}

}  // namespace quillery::ui::side
