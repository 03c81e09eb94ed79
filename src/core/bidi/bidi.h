// Ordering of mixed left-to-right and right-to-left text for display: a simplified form of the
// Unicode Bidirectional Algorithm for one line of one paragraph, with seven character classes,
// implicit levels 0 to 2, no explicit embeddings or isolates, and the standard reordering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillery::bidi {

// A requested paragraph direction.
class Dir {
public:
    enum Value : std::uint8_t {
        Auto = 0,  // from the first strong character
        Ltr = 1,
        Rtl = 2,
    };
    constexpr Dir(Value v = Auto) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // "auto", "gd"/"ltr", "dg"/"rtl" with their ASCII letters in any case; nothing trimmed.
    static std::optional<Dir> parse(std::string_view text);

private:
    Value value_;
};

// The bidirectional classes kept here; the names are those of UAX #9.
enum class Class : std::uint8_t {
    L = 0,    // strong left-to-right
    R = 1,    // strong right-to-left
    AL = 2,   // Arabic letter (strong right-to-left)
    EN = 3,   // European number
    AN = 4,   // Arabic number
    NSM = 5,  // non-spacing mark
    ON = 6,   // everything else
};

// 0, 1 or 2; odd levels are right-to-left.
using Level = std::uint8_t;

// A script by its ISO 15924 code ("Beng"), its four letters packed big-endian; `script_other`
// where no script is told (spaces, digits and signs shared by every script).
using Script = std::uint32_t;
constexpr Script script_code(const char (&code)[5]) {
    return (static_cast<Script>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<Script>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<Script>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<Script>(static_cast<unsigned char>(code[3]));
}
inline constexpr Script script_other = 0;
inline constexpr Script script_arabic = script_code("Arab");
inline constexpr Script script_hebrew = script_code("Hebr");

// The script of a character by the Unicode Script property; `script_other` for the Common and
// Inherited characters, which take their neighbours' script, and outside Unicode.
Script script_of(char32_t c);

// One directional run of a UTF-8 text: a byte range whose characters share a level and a
// script; the characters of no script of their own take that of the characters before them
// at the same level, else of those after.
struct Run {
    std::size_t start = 0;  // byte offset of the first character
    std::size_t end = 0;    // byte offset just after the last character
    Level level = 0;
    Script script = script_other;
    bool rtl = false;  // level is odd
    bool operator==(const Run&) const = default;
};

struct Runs {
    bool rtl = false;  // the paragraph direction
    std::vector<Run> runs;  // in visual order, left to right
};

// The class of a character by the fixed table; code points outside Unicode are ON.
Class class_of(char32_t c);

// The resolved level of every class, for a paragraph of the given direction.
std::vector<Level> levels(std::span<const Class> classes, bool rtl_paragraph);

// For each visual position, left to right, the logical index shown there.
std::vector<std::size_t> visual_order(std::span<const Level> levels);

// Splits a line into runs of one level and one script. A byte sequence that is not UTF-8
// counts as one U+FFFD per maximal invalid part, so the runs always cover every byte.
Runs runs(std::string_view text, Dir direction);

}  // namespace quillery::bidi
