// Proof texts read into glyph tokens and laid out with the font's widths and kerning.
#include "app/lang/lang.h"
#include "app/ui/witness/witness.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::witness {

namespace {

// Accepts U+0000 to U+10FFFF except the surrogates U+D800 to U+DFFF; callers test this before they
// hand a value to ICU or take a glyph's stored code as a character.
bool is_scalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// Follows the Unicode White_Space property, so tabs, line ends and the no-break space U+00A0 count
// as well as U+0020.
bool white(char32_t c) { return is_scalar(c) && u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE); }

// Letters and digits of any script, "-", "." and "_": what a glyph name after "/" is made of.
bool name_char(char32_t c) {
    if (c == '-' || c == '.' || c == '_') return true;
    if (!is_scalar(c)) return false;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(UChar32(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The text's code points; a byte that starts no well-formed sequence stands for U+FFFD.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t n = std::int32_t(text.size());
    std::int32_t i = 0;
    while (i < n) {
        UChar32 c;
        // U8_NEXT moves i past what it read, on malformed input too, so the loop always ends; it
        // reports malformed input as a negative c.
        U8_NEXT(s, i, n, c);
        out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
    }
    return out;
}

// The first character of the full lower-case mapping.
char32_t lower_first(char32_t c) {
    UChar in[2];
    std::int32_t len = 0;
    UBool error = false;
    U16_APPEND(in, len, 2, UChar32(c), error);
    if (error) return c;
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t n = u_strToLower(out, 8, in, len, "", &status);
    if (U_FAILURE(status) || n <= 0) return c;
    UChar32 first;
    std::int32_t at = 0;
    U16_NEXT(out, at, n, first);
    return char32_t(first);
}

// The suffix must follow a "." and something before it: "a.c2sc" ends with "sc" too, but the
// character before that is "2", so the loop goes on and finds "c2sc". The returned view points at
// a string literal, so it outlives the name.
std::optional<std::string_view> small_cap_suffix(std::string_view name) {
    for (std::string_view suffix : {"sc", "smcp", "c2sc"})
        if (name.size() > suffix.size() && name.ends_with(suffix) && name[name.size() - suffix.size() - 1] == '.')
            return suffix;
    return std::nullopt;
}

// A glyph without the layer counts as zero wide, so the glyph after it starts at the same x, apart
// from kerning.
double advance(const model::Glyph& glyph, std::string_view layer_id) {
    const auto it = glyph.layers.find(layer_id);
    return it == glyph.layers.end() ? 0.0 : it->second.width;
}

}  // namespace

std::string_view class_title(bool english, ProofClass c) {
    switch (c) {
        case ProofClass::Capitals: return lang::tr(english, "Témoins des capitales", "Capital proofs");
        case ProofClass::Lowercase: return lang::tr(english, "Témoins des minuscules", "Lowercase proofs");
        case ProofClass::Figures: return lang::tr(english, "Témoins des chiffres", "Figure proofs");
        case ProofClass::Others: break;
    }
    return lang::tr(english, "Témoins des autres signes", "Proofs for other signs");
}

// An index past the end gives none. A glyph without code points borrows from its base name: "n.sc"
// looks up "n" and takes that glyph's first code.
std::optional<char32_t> glyph_char(const model::Font& font, std::size_t index) {
    if (index >= font.glyphs.size()) return std::nullopt;
    const auto& glyph = font.glyphs[index];
    std::optional<std::uint32_t> code;
    if (!glyph.unicodes.empty()) {
        code = glyph.unicodes.front();
    } else {
        // Without a "." the whole name is the base, which leads back to a glyph with no code and
        // so to none; a name that starts with ".", such as ".notdef", has an empty base and stops
        // here.
        const std::string_view base = std::string_view(glyph.name).substr(0, glyph.name.find('.'));
        if (base.empty()) return std::nullopt;
        const auto other = font.glyph_index(base);
        if (!other || font.glyphs[*other].unicodes.empty()) return std::nullopt;
        code = font.glyphs[*other].unicodes.front();
    }
    if (!is_scalar(char32_t(*code))) return std::nullopt;
    return char32_t(*code);
}

// The case properties are tested before the number types, and the order matters: the Roman numeral
// U+2160 is a letter number but also has the Uppercase property, so it lands in Capitals, not
// Figures.
ProofClass proof_class(std::optional<char32_t> c) {
    if (!c) return ProofClass::Others;
    const UChar32 u = UChar32(*c);
    if (u_hasBinaryProperty(u, UCHAR_UPPERCASE)) return ProofClass::Capitals;
    if (u_hasBinaryProperty(u, UCHAR_LOWERCASE)) return ProofClass::Lowercase;
    const auto type = u_charType(u);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER)
        return ProofClass::Figures;
    return ProofClass::Others;
}

// Decided by code ranges alone, not by ICU's direction data; a character beyond U+FFFF is never
// counted as right to left.
bool right_to_left(std::optional<char32_t> c) {
    if (!c) return false;
    return (*c >= 0x0590 && *c <= 0x08FF) || (*c >= 0xFB1D && *c <= 0xFDFF) || (*c >= 0xFE70 && *c <= 0xFEFF);
}

// Works on code points, so white space of several bytes is cut whole. The kept part is encoded
// anew, which turns malformed bytes into U+FFFD; text of white space alone gives an empty string.
std::string trimmed(std::string_view text) {
    const std::u32string cps = code_points(text);
    std::size_t b = 0;
    std::size_t e = cps.size();
    while (b < e && white(cps[b])) ++b;
    while (e > b && white(cps[e - 1])) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) files::append_utf8(out, cps[i]);
    return out;
}

// The enum's value is the index into both arrays, so the order of ProofClass, the stored texts and
// BUILT_IN_PROOFS must stay the same.
std::string proof_text(const std::array<std::string, 4>& witness, ProofClass c) {
    std::string text = trimmed(witness[std::size_t(c)]);
    if (text.empty()) text = std::string(BUILT_IN_PROOFS[std::size_t(c)]);
    return text;
}

// Reads the text from left to right. White space becomes a space token, "/?" the current glyph,
// "//" a slash, "/name" the glyph of that name, and anything else the character's glyph. What the
// font lacks gives no token, except white space, which becomes a blank. With n current, "nn/?nn"
// gives five tokens for the same glyph.
std::vector<ProofToken> parse_proof(const model::Font& font, std::string_view text,
                                    std::optional<std::size_t> current) {
    // Set while a small capital such as "a.sc" is being edited, so that plain characters in the
    // proof turn into small capitals of the same kind.
    const std::optional<std::string_view> suffix =
        current && *current < font.glyphs.size() ? small_cap_suffix(font.glyphs[*current].name) : std::nullopt;
    // The mark depends on the glyph, not on how it was written: a typed "n" is current just like
    // "/?" when n is the glyph being edited.
    const auto glyph_token = [&](std::size_t glyph) {
        return ProofToken{ProofToken::Kind::GlyphRef, current && *current == glyph, glyph};
    };
    const auto character = [&](char32_t c, std::vector<ProofToken>& out) {
        auto glyph = font.glyph_for_char(c);
        if (!glyph) return;
        // With the suffix "sc", "H" is lowered to "h", whose glyph name gives "h.sc". If either
        // lookup fails, the plain glyph of "H" stays. Glyphs named after "/" do not pass through
        // here.
        if (suffix) {
            if (const auto lower = font.glyph_for_char(lower_first(c))) {
                const std::string small = font.glyphs[*lower].name + "." + std::string(*suffix);
                if (const auto sc = font.glyph_index(small)) glyph = sc;
            }
        }
        out.push_back(glyph_token(*glyph));
    };
    const std::u32string cps = code_points(text);
    std::vector<ProofToken> out;
    for (std::size_t i = 0; i < cps.size();) {
        const char32_t c = cps[i];
        if (white(c)) {
            // Line ends arrive here too, so a text typed over several lines still makes one
            // sequence of tokens.
            if (const auto space = font.glyph_for_char(0x20))
                out.push_back({ProofToken::Kind::GlyphRef, false, *space});
            else
                out.push_back({ProofToken::Kind::Blank, false, 0});
            ++i;
            continue;
        }
        if (c != '/') {
            character(c, out);
            ++i;
            continue;
        }
        // "?" and "/" are tested before a name is read, since neither is a name character and the
        // slash would otherwise be dropped as one with no name.
        if (i + 1 < cps.size() && cps[i + 1] == '?') {
            if (current) out.push_back(glyph_token(*current));
            i += 2;
            continue;
        }
        if (i + 1 < cps.size() && cps[i + 1] == '/') {
            character('/', out);
            i += 2;
            continue;
        }
        // The longest run of name characters is the name, so "/a.scn" asks for "a.scn"; a space is
        // what parts a name from a letter after it.
        std::size_t end = i + 1;
        while (end < cps.size() && name_char(cps[end])) ++end;
        std::string name;
        for (std::size_t k = i + 1; k < end; ++k) files::append_utf8(name, cps[k]);
        i = end;
        // One U+0020 after a name only ends it: "/a.sc b" gives a.sc and b with nothing between,
        // while two spaces leave one space token. It is swallowed even when the font has no such
        // glyph.
        if (!name.empty() && i < cps.size() && cps[i] == U' ') ++i;
        // A lone "/" gives nothing, and the character after it is read in its own right on the
        // next turn.
        if (name.empty()) continue;
        if (const auto glyph = font.glyph_index(name)) out.push_back(glyph_token(*glyph));
    }
    return out;
}

// Since empty lines are dropped, a line's index does not tell which text it came from: if the
// proof gives no tokens, the word is at index 0.
std::vector<std::vector<ProofToken>> proof_lines(const model::Font& font, std::string_view proof,
                                                 std::string_view word, std::optional<std::size_t> current) {
    std::vector<std::vector<ProofToken>> lines;
    for (std::string_view text : {proof, word}) {
        auto tokens = parse_proof(font, text, current);
        if (!tokens.empty()) lines.push_back(std::move(tokens));
    }
    return lines;
}

// Token indexes are used as they stand, so the tokens must come from this font with its glyph list
// unchanged. Widths of 600 and 600 with a kern of -20 give positions 0 and 580 and a line width of
// 1180.
ProofLine layout(const model::Font& font, const std::vector<ProofToken>& tokens, std::string_view master_id,
                 std::string_view edited_layer_id) {
    ProofLine line;
    line.tokens = tokens;
    double x = 0.0;
    const model::Glyph* previous = nullptr;
    for (const auto& token : tokens) {
        if (token.kind == ProofToken::Kind::Blank) {
            line.positions.push_back(x);
            // A blank is a quarter of the em, 250 units at 1000 per em. Clearing the previous
            // glyph keeps the glyphs on its two sides from being kerned together.
            x += 0.25 * double(font.info.upm);
            previous = nullptr;
            continue;
        }
        const auto& glyph = font.glyphs[token.glyph];
        // Kerning is added before the position is stored, so it moves this glyph and not just the
        // ones after it. It is read from the master even where the width comes from the edited
        // layer.
        if (previous) x += font.kern_value(master_id, previous->name, glyph.name);
        line.positions.push_back(x);
        const bool edited = token.current && glyph.layers.contains(edited_layer_id);
        x += advance(glyph, edited ? edited_layer_id : master_id);
        previous = &glyph;
    }
    line.width = x;
    return line;
}

// With o current and a line n n o n, the result is o, n: the current glyph is there from the
// start, so the search skips its later tokens.
std::vector<std::size_t> table_glyphs(const model::Font& font, std::size_t current,
                                      const std::vector<std::vector<ProofToken>>& lines) {
    std::vector<std::size_t> out{current};
    for (const auto& tokens : lines)
        for (const auto& token : tokens) {
            if (token.kind == ProofToken::Kind::Blank) continue;
            if (std::find(out.begin(), out.end(), token.glyph) != out.end()) continue;
            const auto& codes = font.glyphs[token.glyph].unicodes;
            // Spaces are known by their code, since a space the font has is an ordinary glyph
            // token. The current glyph is not tested, so it keeps its column even when it is the
            // space.
            if (std::find(codes.begin(), codes.end(), 0x20u) != codes.end()) continue;
            out.push_back(token.glyph);
        }
    return out;
}

// Joins the steps: the current glyph's character chooses the class and the direction, and the
// class chooses the proof text. Without a current glyph the class is Others and nothing is
// reversed.
std::vector<std::vector<ProofToken>> shown_lines(const model::Font& font, const std::array<std::string, 4>& witness,
                                                 std::string_view word, std::optional<std::size_t> current) {
    const std::optional<char32_t> c = current ? glyph_char(font, *current) : std::nullopt;
    const ProofClass cls = current ? proof_class(c) : ProofClass::Others;
    auto lines = proof_lines(font, proof_text(witness, cls), word, current);
    // The order is turned round here because layout only ever adds widths in token order from x =
    // 0 and knows nothing of direction.
    if (right_to_left(c))
        for (auto& tokens : lines) std::reverse(tokens.begin(), tokens.end());
    return lines;
}

std::string_view side_label(bool english, SpacingSide side) {
    switch (side) {
        case SpacingSide::Left: return lang::tr(english, "Gauche", "Left");
        case SpacingSide::Right: return lang::tr(english, "Droite", "Right");
        case SpacingSide::Width: break;
    }
    return lang::tr(english, "Chasse", "Width");
}

std::string_view side_undo_label(bool english, SpacingSide side) {
    switch (side) {
        case SpacingSide::Left: return lang::tr(english, "Approche gauche", "Left sidebearing");
        case SpacingSide::Right: return lang::tr(english, "Approche droite", "Right sidebearing");
        case SpacingSide::Width: break;
    }
    return lang::tr(english, "Chasse", "Width");
}

std::string column_layer_id(std::size_t glyph, std::size_t current, std::string_view edited_layer_id,
                            std::string_view master_id) {
    return std::string(glyph == current ? edited_layer_id : master_id);
}

namespace {

// Returns a reference into the layer, so the layer must outlive its use.
const std::optional<std::string>& side_key(const model::Layer& layer, SpacingSide side) {
    switch (side) {
        case SpacingSide::Left: return layer.lsb_key;
        case SpacingSide::Right: return layer.rsb_key;
        case SpacingSide::Width: break;
    }
    return layer.width_key;
}

}  // namespace

// Fills in what it can and leaves the rest unset, which CellEdit code need not tell apart: an
// unknown glyph or layer gives has_layer false, and a missing sidebearing leaves the value empty.
// Either one makes editable() false.
SpacingCell spacing_cell(const model::Font& font, std::size_t glyph, SpacingSide side, const std::string& layer_id) {
    SpacingCell cell;
    if (glyph >= font.glyphs.size()) return cell;
    const auto& layers = font.glyphs[glyph].layers;
    const auto it = layers.find(layer_id);
    if (it == layers.end()) return cell;
    const model::Layer& layer = it->second;
    cell.has_layer = true;
    if (side == SpacingSide::Width) {
        cell.value = layer.width;
    } else if (const auto sb = edit::sidebearings(font, layer, layer_id)) {
        cell.value = side == SpacingSide::Left ? sb->first : sb->second;
    }
    const std::optional<std::string>& key = side_key(layer, side);
    // A key of white space alone counts as no key. A real key wins over components and is kept as
    // written, untrimmed.
    if (key && !trimmed(*key).empty()) {
        cell.holder = *key;
    } else if (layer.contours.empty() && !layer.components.empty() &&
               std::all_of(layer.components.begin(), layer.components.end(),
                           [](const model::Component& c) { return c.aligned; })) {
        cell.holder = layer.components.front().base;
    }
    return cell;
}

bool side_editable(const model::Font& font, std::size_t glyph, SpacingSide side, std::size_t current,
                   std::string_view edited_layer_id, std::string_view master_id) {
    // Checks the same layer that the column shows, so a glyph other than the current one is judged
    // by its master layer.
    return spacing_cell(font, glyph, side, column_layer_id(glyph, current, edited_layer_id, master_id)).editable();
}

std::vector<std::pair<std::size_t, SpacingSide>> editable_cells(const model::Font& font,
                                                                const std::vector<std::size_t>& glyphs,
                                                                std::size_t current, std::string_view edited_layer_id,
                                                                std::string_view master_id) {
    std::vector<std::pair<std::size_t, SpacingSide>> out;
    // The outer loop over sides makes the order run along rows: for columns a and b it starts with
    // a Left, b Left, a Right. Cells that cannot be edited are left out.
    for (const SpacingSide side : SPACING_SIDES)
        for (const std::size_t g : glyphs)
            if (side_editable(font, g, side, current, edited_layer_id, master_id)) out.emplace_back(g, side);
    return out;
}

// std::round takes halves away from zero, 2.5 to 3 and -2.5 to -3. A value such as -0.4 rounds to
// negative zero, which equals 0.0 and is replaced by a plain zero.
double rounded_value(double value) {
    const double r = std::round(value);
    return r == 0.0 ? 0.0 : r;
}

// Rounds before formatting, because the formatter alone would print 2.5 as "2" and -0.4 as "-0".
std::string value_text(double value) { return fmt::format("{:.0f}", rounded_value(value)); }

// A typed "−12,5" becomes "-12.5", is read as -12.5 and gives -13. Each comma becomes a point, so
// "1,234" is read as 1.234 and gives 1.
std::optional<double> parse_value(std::string_view text) {
    std::string t = trimmed(text);
    std::string normal;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ',') {
            normal += '.';
        } else if (t.compare(i, 3, "\xe2\x88\x92") == 0) {
            normal += '-';
            // U+2212 takes three bytes in UTF-8; the loop's own step skips the third.
            i += 2;
        } else {
            normal += t[i];
        }
    }
    if (normal.empty()) return std::nullopt;
    // A decimal number whatever the locale: sign, digits with an optional point, an optional
    // exponent; the words for infinity and not-a-number are read and then refused as not finite.
    std::string_view digits = normal;
    // std::from_chars does not take a leading "+", so one is removed first; a second one is
    // refused.
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+') return std::nullopt;
    double v = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A magnitude too large for a double is out of range all the same.
    if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) return std::nullopt;
    // The whole text must be used up: "12a", "1 000" and "1.2.3" stop early and are refused.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // The limit applies before rounding, so 20000.4 is refused although it would round to 20000.
    if (!std::isfinite(v) || std::fabs(v) > 20000.0) return std::nullopt;
    return rounded_value(v);
}

}  // namespace quillery::ui::witness
