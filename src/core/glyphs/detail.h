// What the files of the .glyphs module share beyond the public header: the flat form of a
// parsed property list that the import reads, and reading the glyph list of a file one
// element at a time, so that glyphs can be read side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/glyphs/glyphs.h"
#include "core/model/font.h"

namespace quillery::glyphs::detail {

// One value of a parsed text. The values of a container lie side by side in its document's
// pool (a dictionary's as key, value, key, value, … in file order), so a whole document is
// freed at once. Text points into the parsed bytes, or into the document where the string
// held escapes; the bytes and the document must outlive the node.
struct Node {
    using Kind = Value::Kind;
    // A `count` that stands for a text too long for it: `chars` then points to a std::string.
    static constexpr std::uint32_t LONG_TEXT = 0xFFFFFFFFu;

    Kind kind = Kind::Text;
    char head[3] = {};        // dictionary keys: their first three bytes, to tell most keys apart
    std::uint32_t count = 0;  // Text and Data: bytes; Array: elements; Dict: entries
    union {
        const char* chars = nullptr;  // Text, Data
        std::int64_t integer;        // Integer
        double real;                 // Real
        const Node* children;        // Array, Dict (null when empty)
        std::size_t first;           // while parsing: where the children start in the pool
    };

    bool is_dict() const { return kind == Kind::Dict; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_text() const { return kind == Kind::Text; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Real; }
    // Text and Data: the bytes; empty otherwise.
    std::string_view text() const {
        if (kind != Kind::Text && kind != Kind::Data) return {};
        if (count == LONG_TEXT) [[unlikely]]
            return *reinterpret_cast<const std::string*>(chars);
        return {chars, count};
    }
    // An array's elements; empty for anything else.
    std::span<const Node> items() const {
        return kind == Kind::Array && count > 0 ? std::span<const Node>(children, count) : std::span<const Node>();
    }
    // A dictionary's entries in file order.
    std::size_t entries() const { return kind == Kind::Dict ? count : 0; }
    std::string_view key(std::size_t i) const { return children[2 * i].text(); }
    const Node& value(std::size_t i) const { return children[2 * i + 1]; }
    // As `Value::find`, `Value::as_number` and `Value::as_integer`.
    const Node* find(std::string_view key) const;
    [[gnu::always_inline]] std::optional<double> as_number() const {
        if (kind == Kind::Integer) return static_cast<double>(integer);
        if (kind == Kind::Real) return real;
        return text_number();
    }
    std::optional<std::int64_t> as_integer() const;

private:
    std::optional<double> text_number() const;
};
static_assert(sizeof(Node) == 16);

// Memory for nodes that a vector leaves as it is when it grows: the parser writes every node it
// adds, so the room it makes ahead is not filled twice. (A node is copied as bytes and needs no
// destruction.)
template <class T>
struct RoomAllocator {
    using value_type = T;
    RoomAllocator() = default;
    template <class U>
    RoomAllocator(const RoomAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    friend bool operator==(const RoomAllocator&, const RoomAllocator&) noexcept { return true; }
};
using NodeVector = std::vector<Node, RoomAllocator<Node>>;

// The nodes of one parsed text and the strings that had to be unescaped; `scratch` is the
// parser's working space, kept so that a document read again and again allocates once. After a
// parse the pool may hold spare nodes past the ones the tree links to: room for the next parse.
struct Doc {
    Node root;
    NodeVector pool;
    std::deque<std::string> owned;
    NodeVector scratch;

    void clear() {
        root = Node{};
        pool.clear();
        owned.clear();
    }
};

// Text read as a number as `Value::as_number` reads it.
std::optional<double> number_of_text(std::string_view text);
// Plain decimals ("12", "-0.5") of at most 15 digits in all, as `std::from_chars` reads them:
// the digits and the power of ten are exact doubles, so one division rounds correctly. False
// for anything else (signs other than a leading '-', exponents, more digits).
inline bool plain_decimal(std::string_view s, double& out) {
    static constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::size_t first = !s.empty() && s[0] == '-' ? 1 : 0;
    std::size_t k = first;
    // Unsigned, so that a long run of digits (refused below) wraps instead of overflowing.
    std::uint64_t n = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') n = n * 10 + static_cast<unsigned>(s[k++] - '0');
    const std::size_t whole = k - first;
    std::size_t fraction = 0;
    if (k < s.size() && s[k] == '.') {
        const std::size_t dot = k++;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') n = n * 10 + static_cast<unsigned>(s[k++] - '0');
        fraction = k - dot - 1;
        if (fraction == 0) return false;
    }
    if (k != s.size() || whole == 0 || whole + fraction > 15) return false;
    const double r = static_cast<double>(n) / POW10[fraction];
    out = first ? -r : r;
    return true;
}

// The first three bytes of a key into `head`, zeros past its end.
inline void key_head(std::string_view key, char (&head)[3]) {
    if (key.size() >= 3) [[likely]] {
        head[0] = key[0];
        head[1] = key[1];
        head[2] = key[2];
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) head[i] = i < key.size() ? key[i] : '\0';
}

using Fault = files::ReadError::Kind;

// Parses one text into `out`; the fault otherwise, with where reading stopped.
std::optional<files::ReadError> parse_doc(std::string_view text, Doc& out);
// The glyph name a glyph record's text gives at its top level (the record may be cut short).
std::optional<std::string> glyph_name_in(std::string_view element);
// The same tree as a `Value`, and back (the document then points into `v`'s strings).
Value to_value(const Node& n);
void from_value(const Value& v, Doc& out);

// The top dictionary of a file with its glyph list and kerning dictionaries left empty, the
// bytes of each element of that list and of each of those dictionaries (by key), found by
// brackets and quotes alone.
struct SplitTop {
    Doc top;
    std::vector<std::string_view> glyphs;
    std::vector<std::pair<std::string_view, std::string_view>> dicts;
};
// None when the text does not read, has no such list or more than one, or the list's shape is
// anything but plain: the whole text is then read in one piece, which gives the message.
std::optional<SplitTop> parse_top_splitting_glyphs(std::string_view text);
// One element of that list into `out`, read as it reads in place; false where the bytes are not
// exactly one value.
bool parse_glyph_element(std::string_view bytes, Doc& out);
// One of those dictionaries into `out`, the same way.
bool parse_top_value(std::string_view bytes, Doc& out);

// Component alignment flags read from the raw glyph dictionaries: (glyph, layer id) →
// (component base, aligned) in file order.
void read_alignments(AlignmentTable& table, const Node& glyph);

// A master's custom parameters of line metrics, strikeout, subscript, superscript and caret (the
// caret under its UFO names, which the format takes as they are), with the field of the
// master's declared metrics each one gives (the reader and the writer).
inline constexpr std::pair<const char*, std::optional<double> model::LineMetrics::*> MASTER_METRIC_PARAMETERS[] = {
    {"hheaAscender", &model::LineMetrics::hhea_ascender},
    {"hheaDescender", &model::LineMetrics::hhea_descender},
    {"hheaLineGap", &model::LineMetrics::hhea_line_gap},
    {"typoAscender", &model::LineMetrics::typo_ascender},
    {"typoDescender", &model::LineMetrics::typo_descender},
    {"typoLineGap", &model::LineMetrics::typo_line_gap},
    {"winAscent", &model::LineMetrics::win_ascent},
    {"winDescent", &model::LineMetrics::win_descent},
    {"underlinePosition", &model::LineMetrics::underline_position},
    {"underlineThickness", &model::LineMetrics::underline_thickness},
    {"strikeoutSize", &model::LineMetrics::strikeout_size},
    {"strikeoutPosition", &model::LineMetrics::strikeout_position},
    {"subscriptXSize", &model::LineMetrics::subscript_x_size},
    {"subscriptYSize", &model::LineMetrics::subscript_y_size},
    {"subscriptXOffset", &model::LineMetrics::subscript_x_offset},
    {"subscriptYOffset", &model::LineMetrics::subscript_y_offset},
    {"superscriptXSize", &model::LineMetrics::superscript_x_size},
    {"superscriptYSize", &model::LineMetrics::superscript_y_size},
    {"superscriptXOffset", &model::LineMetrics::superscript_x_offset},
    {"superscriptYOffset", &model::LineMetrics::superscript_y_offset},
    {"openTypeHheaCaretSlopeRise", &model::LineMetrics::caret_slope_rise},
    {"openTypeHheaCaretSlopeRun", &model::LineMetrics::caret_slope_run},
    {"openTypeHheaCaretOffset", &model::LineMetrics::caret_offset}};

}  // namespace quillery::glyphs::detail
