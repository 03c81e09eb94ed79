// The transcription of a sheet in units, and the units paired with the marks line by line.
#include <algorithm>

#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/scan/scan.h"

namespace quillery::scan {

namespace {

// The code points of UTF-8 text; a byte that starts no well-formed sequence stands for U+FFFD.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char c = byte(i);
        // The lead byte alone gives the length: 0xC3 announces two bytes. A continuation byte,
        // 0x80 to 0xBF, matches no pattern and gets 0.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size() || !files::is_valid_utf8(text.substr(i, len))) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so valid text right after a broken sequence survives: 0xE2
            // followed by "A" gives U+FFFD and then "A".
            ++i;
            continue;
        }
        // The lead byte keeps its payload bits and each later byte adds six: 0xC3 0xA9 gives 3 <<
        // 6 | 0x29, which is U+00E9.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Covers Unicode's White_Space characters, no-break spaces included. The zero-width space U+200B
// is not among them and becomes a unit.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string utf8(std::u32string_view cs) {
    std::string out;
    for (char32_t c : cs) files::append_utf8(out, c);
    return out;
}

std::uint64_t wanted_marks(const std::vector<ScanUnit>& units) {
    std::uint64_t sum = 0;
    for (const ScanUnit& u : units) sum += u.marks;
    return sum;
}

}  // namespace

// Each visible character is a unit of one mark, except in a bracket group: "[ab]" is the unit "ab"
// on one mark, and "[a+b]" is "ab" on two. Spaces separate nothing but themselves and yield no
// unit.
std::vector<ScanUnit> parse_units(std::string_view line) {
    const std::u32string cs = code_points(line);
    std::vector<ScanUnit> units;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        if (is_space(c)) continue;
        if (c == U'[') {
            std::size_t close = i + 1;
            while (close < cs.size() && cs[close] != U']' && cs[close] != U'[' && !is_space(cs[close])) ++close;
            // The scan also stops at a space, another "[" or the end of the line. Then the bracket
            // is an ordinary character, and "[a b]" gives four units.
            if (close < cs.size() && cs[close] == U']') {
                std::vector<std::u32string> parts(1);
                for (std::size_t k = i + 1; k < close; ++k) {
                    if (cs[k] == U'+')
                        parts.emplace_back();
                    else
                        parts.back().push_back(cs[k]);
                }
                std::u32string joined;
                for (const std::u32string& p : parts) joined += p;
                // An empty part, as in "[a+]", or fewer than two characters in all, as in "[a]",
                // means no group: the brackets and their contents are read as single characters.
                const bool whole = parts.size() == 1 ||
                                   std::none_of(parts.begin(), parts.end(), [](const auto& p) { return p.empty(); });
                if (whole && joined.size() >= 2) {
                    units.push_back({utf8(joined), parts.size()});
                    // The loop's own increment then steps past the closing bracket.
                    i = close;
                    continue;
                }
            }
        }
        units.push_back({utf8(std::u32string_view(&cs[i], 1)), 1});
    }
    return units;
}

std::string unit_name(const model::Font& font, std::string_view text) {
    const std::u32string cs = code_points(text);
    if (cs.size() == 1) {
        // For a single character the name already used in the font wins over the standard one.
        // Longer units join the glyphdata names with underscores and don't consult the font; empty
        // text gives an empty name.
        if (const auto g = font.glyph_for_char(cs[0])) return font.glyphs[*g].name;
        return glyphdata::name_for_char(cs[0]);
    }
    std::string name;
    for (std::size_t k = 0; k < cs.size(); ++k) {
        if (k > 0) name += '_';
        name += glyphdata::name_for_char(cs[k]);
    }
    return name;
}

void pair_line(const std::vector<ScanUnit>& units, const std::vector<std::size_t>& marks,
               std::vector<std::pair<std::string, std::vector<std::size_t>>>& out) {
    std::size_t at = 0;
    for (const ScanUnit& u : units) {
        // The position never passes the number of marks, so the subtraction can't wrap. Pairing
        // stops at the first unit short of marks: units wanting 1, 2 and 1 with three marks give
        // two pairs. Marks left over at the end stay unpaired.
        if (marks.size() - at < u.marks) return;
        std::vector<std::size_t> taken(marks.begin() + static_cast<std::ptrdiff_t>(at),
                                       marks.begin() + static_cast<std::ptrdiff_t>(at + u.marks));
        at += u.marks;
        out.emplace_back(u.text, std::move(taken));
    }
}

LinePairs pair_lines(std::string_view text, const std::vector<Blob>& marks) {
    std::size_t ink_lines = 0;
    for (const Blob& m : marks) ink_lines = std::max<std::size_t>(ink_lines, m.line + 1);
    std::vector<std::vector<std::size_t>> by_line(ink_lines);
    // Indices are added in increasing order, so marks keep their relative order within a line, and
    // that order decides which unit takes them.
    for (std::size_t i = 0; i < marks.size(); ++i) by_line[marks[i].line].push_back(i);

    std::vector<std::vector<ScanUnit>> lines;
    std::size_t start = 0;
    // The test includes the end of the text, so a last line without a newline is read; start then
    // becomes size + 1 and ends the loop, even for empty text.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<ScanUnit> units = parse_units(line);
        // Blank lines are left out, so entry i is the i-th line with units and may differ from the
        // line number in the text.
        if (!units.empty()) lines.push_back(std::move(units));
        start = end + 1;
    }

    LinePairs out;
    // With at most one line of text, the ink's own line division is ignored: all marks are joined
    // line after line and offered to that one line, with a single count under index 0.
    if (lines.size() < 2) {
        std::vector<std::size_t> all;
        for (const auto& l : by_line) all.insert(all.end(), l.begin(), l.end());
        const std::vector<ScanUnit> none;
        const std::vector<ScanUnit>& units = lines.empty() ? none : lines[0];
        pair_line(units, all, out.pairs);
        out.counts.emplace_back(0, wanted_marks(units), all.size());
        return out;
    }
    out.several = true;
    const std::vector<ScanUnit> no_units;
    const std::vector<std::size_t> no_marks;
    // Runs to the longer side, so a text line without ink, or ink without text, still gets its
    // count, with 0 on the missing side.
    for (std::size_t i = 0; i < std::max(lines.size(), ink_lines); ++i) {
        const std::vector<ScanUnit>& units = i < lines.size() ? lines[i] : no_units;
        const std::vector<std::size_t>& line_marks = i < ink_lines ? by_line[i] : no_marks;
        pair_line(units, line_marks, out.pairs);
        out.counts.emplace_back(i, wanted_marks(units), line_marks.size());
    }
    return out;
}

}  // namespace quillery::scan
