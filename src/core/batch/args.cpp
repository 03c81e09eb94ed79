// Words, number arguments and their texts, targets, the non-finite guard and the layer loop.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/batch/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::batch {

using detail::say;

namespace {

// Turns a typed command line into words and checked numbers, and runs operations over the layers a
// command aims at. split_words cuts the line, and number_arg reads a word by position, giving way
// to a default when the word is missing or is an option. The text functions format the values that
// go into its errors. On the font side, target_indices turns optional glyph names into positions,
// which the layer loop and the composite listing share, while the finiteness and composite counts
// take positions from their caller.
bool is_unicode_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `i` and its length in bytes; a byte that does not start a valid
// sequence stands for itself (never white space).
std::pair<std::uint32_t, std::size_t> decode(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        // Checks the bounds first, so the masks below read bytes that are known to exist.
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b < 0x80) return {b, 1};
    if (b >= 0xC2 && b < 0xE0 && cont(1)) return {((b & 0x1Fu) << 6) | at(1), 2};
    // For example, the bytes E2 80 89 give 0x2000 | 0 | 0x09 = 0x2009, which counts as white
    // space.
    if (b >= 0xE0 && b < 0xF0 && cont(1) && cont(2)) return {((b & 0x0Fu) << 12) | (at(1) << 6) | at(2), 3};
    if (b >= 0xF0 && b < 0xF5 && cont(1) && cont(2) && cont(3))
        return {((b & 0x07u) << 18) | (at(1) << 12) | (at(2) << 6) | at(3), 4};
    // One byte is consumed and the caller copies the original byte, so malformed text passes
    // through unchanged.
    return {0xFFFD, 1};
}

// Entries must be lower case, because is_option_word lowers the typed word and not the list. A
// word added here can no longer be reported as a bad number: number_arg takes the default instead.
constexpr std::array<std::string_view, 19> OPTION_WORDS = {
    "grid",  "keep",    "sups",    "subs",     "frac",     "all",      "off",      "round",   "exact",     "curves",
    "expand", "stroke", "nostems", "replace", "refresh", "contract", "editable", "faithful", "compensate"};

// A decimal number as typed: optional sign, digits with optional fraction and exponent, or
// inf, infinity and nan in any case. Overflow reads as an infinity, underflow as zero.
std::optional<double> read_number(std::string_view word) {
    std::string_view body = word;
    // std::from_chars does not accept a leading plus, so it is removed here; a second sign, as in
    // "+-5", is refused.
    if (body.starts_with('+')) {
        body.remove_prefix(1);
        if (body.starts_with('-') || body.starts_with('+')) return std::nullopt;
    }
    // Without the test for a bracket, from_chars would also accept the form nan(...).
    if (body.empty() || body.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // The whole word must be used up, so "12pt" is not read as 12.
    if (end != body.data() + body.size()) return std::nullopt;
    // from_chars leaves value untouched in this case and reports overflow and underflow alike.
    if (ec == std::errc::result_out_of_range) {
        // Where the first significant digit sits, in powers of ten, tells overflow from underflow.
        const bool negative = body.starts_with('-');
        long exponent = 0;
        const auto e = body.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::string_view digits = body.substr(e + 1);
            bool minus = false;
            if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
                minus = digits[0] == '-';
                digits.remove_prefix(1);
            }
            // The cap keeps a very long exponent from overflowing the long; 100000 is far beyond
            // the range of a double.
            for (char ch : digits) exponent = std::min(exponent * 10 + (ch - '0'), 100000L);
            if (minus) exponent = -exponent;
        }
        const std::string_view mantissa = body.substr(0, e);
        const auto point = mantissa.find('.');
        const auto first = mantissa.find_first_of("123456789");
        long position = 0;
        if (first != std::string_view::npos) {
            const std::size_t whole = point == std::string_view::npos ? mantissa.size() : point;
            // Counts the digits before the point from the first significant one, or minus the
            // zeros after the point: "1" gives 1, "0.1" gives 0 and "0.001" gives -2. So "1e400"
            // sums to 401 and becomes infinite, while "0.001e-400" sums to -402 and becomes 0.
            position = first < whole ? static_cast<long>(whole - first) : -static_cast<long>(first - whole - 1);
        }
        const double big = std::numeric_limits<double>::infinity();
        value = position + exponent > 0 ? big : 0.0;
        return negative ? -value : value;
    }
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

Words split_words(std::string_view line) {
    Words words;
    std::string current;
    bool in_word = false;
    for (std::size_t i = 0; i < line.size();) {
        const auto [c, n] = decode(line, i);
        if (is_unicode_space(c)) {
            // Words are stored when white space ends them, so runs of spaces and leading ones
            // yield no empty words; the last word is stored after the loop.
            if (in_word) words.push_back(std::move(current));
            current.clear();
            in_word = false;
        } else {
            current.append(line.substr(i, n));
            in_word = true;
        }
        i += n;
    }
    if (in_word) words.push_back(std::move(current));
    return words;
}

// Ignores case for ASCII letters only.
bool is_option_word(std::string_view word) {
    std::string lower(word);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (auto w : OPTION_WORDS)
        if (w == lower) return true;
    return false;
}

// Compares exactly, without the lowering that is_option_word does.
bool has_switch(const Words& words, std::string_view word) {
    for (const auto& w : words)
        if (w == word) return true;
    return false;
}

std::expected<double, Error> number_arg(const Words& words, std::size_t index, std::string_view label, double fallback,
                                        double min, double max) {
    // A default is returned without a range check, whether the word is missing or is an option
    // such as "grid".
    if (index >= words.size()) return fallback;
    const std::string& word = words[index];
    if (is_option_word(word)) return fallback;
    const auto value = read_number(word);
    if (!value) return std::unexpected(Error{.kind = Error::Kind::not_a_number, .label = std::string(label), .values = {word}});
    // This must come before the range test, since comparisons with NaN are false and would let it
    // pass. It also catches "1e400", which was read as an infinity.
    if (!std::isfinite(*value))
        return std::unexpected(Error{.kind = Error::Kind::not_finite, .label = std::string(label), .values = {word}});
    if (*value < min || *value > max)
        return std::unexpected(Error{.kind = Error::Kind::out_of_range, .label = std::string(label),
                                     .values = {shortest_text(*value), number_text(min), number_text(max)}});
    return *value;
}

std::expected<double, Error> number_arg_strict(const Words& words, std::size_t index, std::string_view label, double fallback,
                                               double min, double max) {
    auto value = number_arg(words, index, label, fallback, min, max);
    if (!value) return value;
    // Numbers outside the range were refused above, so for a typed value this catches one exactly
    // on a bound. A default passes through here too and must lie strictly inside.
    if (!(*value > min && *value < max))
        return std::unexpected(Error{.kind = Error::Kind::out_of_range_strict, .label = std::string(label),
                                     .values = {shortest_text(*value), number_text(min), number_text(max)}});
    return value;
}

std::string shortest_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // Large enough for the fixed form of tiny values: 5e-324 takes 326 characters.
    std::array<char, 400> buffer{};
    // Past the digits a designer types, the shortest form: 1e308 is not echoed as 309 digits.
    const auto [end, ec] = std::fabs(x) >= 1e15
                               ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), x)
                               : std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
    if (ec != std::errc()) return "NaN";
    return std::string(buffer.data(), end);
}

// Whole numbers are written without a fraction, and -0.0 as 0; the rest goes to shortest_text, so
// 3.5 stays "3.5".
std::string number_text(double x) {
    if (std::isinf(x)) return x > 0 ? "\u221E" : "\u2212\u221E";
    if (!std::isnan(x) && x == std::trunc(x)) {
        constexpr double top = 9223372036854775808.0;  // 2^63
        // Converting a double outside the int64 range is undefined, so such values are held at its
        // ends. The test uses 2^63 because the largest int64 has no exact double. The value -2^63
        // itself still converts.
        if (x >= top) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (x < -top) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(x));
    }
    return shortest_text(x);
}

std::string optional_number_text(std::optional<double> x) { return x ? number_text(*x) : "\u2013"; }

// No list means the whole font, while an empty list means no glyph. Unknown names are dropped, and
// a repeated name keeps its place twice, so the layer loop treats that glyph twice.
std::vector<std::size_t> target_indices(const model::Font& font, const std::optional<std::vector<std::string>>& names) {
    std::vector<std::size_t> indices;
    if (!names) {
        indices.resize(font.glyphs.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
        return indices;
    }
    indices.reserve(names->size());
    for (const auto& name : *names)
        if (auto i = font.glyph_index(name)) indices.push_back(*i);
    return indices;
}

std::string resolve_master(const model::Font& font, const BatchState& state) {
    // A remembered master that the font no longer has gives way to the first one; without masters
    // the result is an empty string.
    if (state.master && font.master(*state.master)) return *state.master;
    return font.masters.empty() ? std::string() : font.masters.front().id;
}

namespace {

// Covers the width, nodes, component transforms and anchors; a new coordinate in the layer would
// have to be added here.
bool layer_finite(const model::Layer& layer) {
    if (!std::isfinite(layer.width)) return false;
    for (const auto& contour : layer.contours)
        for (const auto& node : contour.nodes)
            if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
    for (const auto& component : layer.components) {
        const auto& m = component.xform;
        for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
            if (!std::isfinite(v)) return false;
    }
    for (const auto& anchor : layer.anchors)
        if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return false;
    return true;
}

}  // namespace

// The positions must be valid for this font, as those from target_indices are. A glyph without a
// layer in the master is passed over.
std::vector<std::string> non_finite_glyphs(const model::Font& font, std::string_view master_id,
                                           const std::vector<std::size_t>& targets) {
    std::vector<std::string> names;
    for (std::size_t i : targets) {
        const auto& glyph = font.glyphs[i];
        const auto layer = glyph.layers.find(master_id);
        if (layer != glyph.layers.end() && !layer_finite(layer->second)) names.push_back(glyph.name);
    }
    return names;
}

std::size_t for_each_target_layer(std::string_view master_id, model::Font& font,
                                  const std::optional<std::vector<std::string>>& names,
                                  const std::function<void(model::Layer&)>& op, Journal* journal) {
    const auto indices = target_indices(font, names);
    std::size_t count = 0;
    for (std::size_t i : indices) {
        auto& layers = font.glyphs[i].layers;
        const auto layer = layers.find(master_id);
        if (layer == layers.end()) continue;
        // Journalled before op runs, so that the journal is given the layer as it was before the
        // change.
        if (journal) journal->keep(font, i, master_id, layer->second);
        op(layer->second);
        // Counts layers handed to op, whether or not op changed them.
        ++count;
    }
    return count;
}

std::vector<std::string> composite_target_names(const model::Font& font,
                                                const std::optional<std::vector<std::string>>& names) {
    std::vector<std::string> out;
    for (std::size_t i : target_indices(font, names)) {
        const auto& glyph = font.glyphs[i];
        for (const auto& [key, layer] : glyph.layers)
            if (!layer.components.empty()) {
                out.push_back(glyph.name);
                // One layer with components, in whatever master, is enough; going on would list
                // the glyph once per such layer.
                break;
            }
    }
    return out;
}

// Unlike composite_target_names, this looks at one master and passes over positions beyond the end
// of the font.
std::size_t count_composites(const model::Font& font, std::string_view master_id,
                             const std::vector<std::size_t>& indices) {
    std::size_t count = 0;
    for (std::size_t i : indices) {
        if (i >= font.glyphs.size()) continue;
        const auto& layers = font.glyphs[i].layers;
        const auto layer = layers.find(master_id);
        if (layer != layers.end() && !layer->second.components.empty()) ++count;
    }
    return count;
}

}  // namespace quillery::batch
