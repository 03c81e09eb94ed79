// Names: glyph file names by the UFO 3 rules (and those a contents list may give), ASCII folding, style-map names, weight classes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <unicode/uchar.h>

#include "core/model/font.h"
#include "core/model/style_linking.h"
#include "core/ufo/ufo.h"

namespace quillery::ufo {

namespace {

// Decodes one UTF-8 character at `i` (advancing it); a broken byte stands for itself.
std::uint32_t next_char(std::string_view s, std::size_t& i) {
    // Read as unsigned, because a signed char of 0x80 or more would turn negative and the shifts
    // below would misjudge the length.
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte or an impossible lead gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Also taken when the text ends inside a sequence. One byte is still consumed, so the loops
    // that call this always move on.
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte; each further byte adds six. C3 A9 gives 3, then 3
    // << 6 | 0x29 = 0xE9.
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

// Bytes of 0x80 and above are left alone, so UTF-8 text stays intact and keeps its length.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Cuts to at most `max` bytes at a character boundary.
std::string cut_bytes(std::string_view s, std::size_t max) {
    if (s.size() <= max) return std::string(s);
    // `end` is the first byte left out. While that is a continuation byte, the cut would split a
    // character, so it steps back: "aé" cut to 2 bytes gives "a".
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end));
}

// Tells whether a dot-separated part is a device name or a drive such as "c:", whatever its case.
bool reserved(std::string_view part) {
    static const char* names[] = {"con", "prn", "aux", "clock$", "nul", "com1", "com2", "com3", "com4", "com5",
                                  "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4"};
    std::string low = lower_ascii(part);
    for (const char* n : names)
        if (low == n) return true;
    return low.size() == 2 && low[1] == ':' && low[0] >= 'a' && low[0] <= 'z';
}

// In bytes, not characters, and counting prefix and suffix.
constexpr std::size_t MAX_FILE_NAME = 255;

// Expects a code already lowered, since capitals have no case here. Null means no replacement,
// which is also the answer for plain ASCII letters.
const char* fold_one(std::uint32_t lower) {
    switch (lower) {
    case 0xDF: return "ss";
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0x101: case 0x103: case 0x105: return "a";
    case 0xE6: return "ae";
    case 0xE7: case 0x107: case 0x10D: return "c";
    case 0xF0: case 0x10F: case 0x111: return "d";
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0x113: case 0x117: case 0x119: case 0x11B: return "e";
    case 0xEC: case 0xED: case 0xEE: case 0xEF: case 0x12B: case 0x12F: case 0x131: return "i";
    case 0x142: return "l";
    case 0xF1: case 0x144: case 0x148: return "n";
    case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF8: case 0x14D: case 0x151: return "o";
    case 0x153: return "oe";
    case 0x159: return "r";
    case 0x15B: case 0x15F: case 0x161: return "s";
    case 0x165: return "t";
    case 0xFE: return "th";
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0x16B: case 0x16F: case 0x171: case 0x173: return "u";
    case 0xFD: case 0xFF: return "y";
    case 0x17A: case 0x17C: case 0x17E: return "z";
    default: return nullptr;
    }
}

std::uint32_t to_lower(std::uint32_t cp) {
    // U+1E9E (capital sharp s) lowers to ß.
    return static_cast<std::uint32_t>(u_tolower(static_cast<UChar32>(cp)));
}

// Looks the character up by its lower case, then puts the capital back on the first letter only: Æ
// gives "Ae". A character with no replacement that is not an ASCII letter or digit adds nothing,
// which file_part relies on.
void fold_char(std::string& out, std::uint32_t cp) {
    std::uint32_t low = to_lower(cp);
    if (const char* rep = fold_one(low)) {
        std::string r = rep;
        if (low != cp) r[0] = static_cast<char>(r[0] - 'a' + 'A');
        out += r;
        return;
    }
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) out += static_cast<char>(cp);
}

std::string lower_utf8_ascii(std::string_view s) { return lower_ascii(s); }

}  // namespace

// Replaces characters first, then cuts, then guards reserved parts, and last looks for a free
// name. The chosen name is not added to `existing`; a caller naming several glyphs has to add it
// before the next call.
std::string user_name_to_file_name(std::string_view user_name, const std::set<std::string>& existing,
                                   std::string_view prefix, std::string_view suffix) {
    std::string name;
    std::size_t i = 0;
    bool first = true;
    while (i < user_name.size()) {
        std::size_t at = i;
        std::uint32_t cp = next_char(user_name, i);
        std::string_view raw = user_name.substr(at, i - at);
        // A leading dot would make a hidden file on Unix systems: ".notdef" becomes "_notdef".
        // With a prefix the dot is no longer first and stays.
        if (first && prefix.empty() && cp == '.') {
            name += '_';
        } else if (cp < 0x20 || cp == 0x7F || cp == '"' || cp == '*' || cp == '+' || cp == '/' || cp == ':' ||
                   cp == '<' || cp == '>' || cp == '?' || cp == '[' || cp == '\\' || cp == ']' || cp == '|') {
            name += '_';
        } else if (cp != 0xFFFD && to_lower(cp) != cp) {
            // The underscore keeps "A" ("A_") apart from "a" on file systems that ignore case.
            name += raw;
            name += '_';
        } else {
            name += raw;
        }
        first = false;
    }
    // Leaves room for prefix and suffix: with ".glif", 250 bytes. The inner min stops the unsigned
    // subtraction from wrapping when the two alone exceed the limit.
    name = cut_bytes(name, MAX_FILE_NAME - std::min(MAX_FILE_NAME, prefix.size() + suffix.size()));
    std::string parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = name.find('.', start);
        std::string_view part = std::string_view(name).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Each part between dots is tested alone, so "con.alt" becomes "_con.alt" and "a.con"
        // becomes "a._con".
        if (reserved(part)) parts += '_';
        parts += part;
        if (dot == std::string::npos) break;
        parts += '.';
        start = dot + 1;
    }
    name = parts;
    std::string full = std::string(prefix) + name + std::string(suffix);
    // The lookup uses the lowered full name, so `existing` must hold names with prefix and suffix
    // and with ASCII letters in lower case.
    if (!existing.contains(lower_utf8_ascii(full))) return full;
    // 15 more bytes are set aside for the counter; with ".glif" the base keeps at most 235.
    std::size_t room = MAX_FILE_NAME - std::min(MAX_FILE_NAME, prefix.size() + suffix.size() + 15);
    std::string base = cut_bytes(name, room);
    // Tries numbers from 1 until one is free: a taken "a.glif" gives "a000000000000001.glif".
    for (unsigned long long counter = 1;; ++counter) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%015llu", counter);
        full = std::string(prefix) + base + digits + std::string(suffix);
        if (!existing.contains(lower_utf8_ascii(full))) return full;
    }
}

// Accepts a bare file name only. Any slash is refused, even in a path that would stay under the
// folder. A NUL is refused because it would end the path early in system calls.
std::optional<files::ReadError::Kind> listed_file_fault(std::string_view file) {
    using Kind = files::ReadError::Kind;
    if (file.empty() || file == "." || file.find('\0') != std::string_view::npos) return Kind::invalid_file_name;
    if (file == ".." || file.find('/') != std::string_view::npos) return Kind::file_outside_folder;
    return std::nullopt;
}

// Spaces and punctuation vanish along with letters that have no replacement: "Ånger 2" gives
// "Anger2". The result can be empty.
std::string ascii_fold(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) fold_char(out, next_char(text, i));
    return out;
}

std::string file_part(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t cp = next_char(text, i);
        std::size_t before = out.size();
        fold_char(out, cp);
        // fold_char drops the hyphen, so the unchanged size is the cue to put it back: "Été-2"
        // gives "Ete-2".
        if (out.size() == before && cp == '-') out += '-';
    }
    return out;
}

StyleMap style_map(std::string_view family, std::string_view style) {
    const model::StyleLinking linking = model::linking_of(style);
    StyleMap out;
    out.bold = linking.bold, out.italic = linking.italic;
    out.family = std::string(family);
    if (!linking.link_style.empty()) out.family += ' ' + linking.link_style;
    return out;
}

// Gives the nearest class from 1 to 9, or none when the master has no finite "wdth". At 110 the
// closest entry is 112.5, so class 6; values beyond either end get the end class.
std::optional<int> width_class(const model::Master& master) {
    auto it = master.location.find("wdth");
    if (it == master.location.end() || !std::isfinite(it->second)) return std::nullopt;
    // The width each class stands for, in percent of the normal width.
    static const double percent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    int best = 0;
    // The strict comparison leaves a tie with the narrower class: 56.25, halfway between 50 and
    // 62.5, stays in class 1.
    for (int c = 1; c < 9; ++c)
        if (std::abs(percent[c] - it->second) < std::abs(percent[best] - it->second)) best = c;
    return best + 1;
}

StyleMap instance_style_map(std::string_view family, const model::Instance& instance) {
    // Without stated linking, flags and family are worked out from the name alone.
    if (!instance.linking_stated) return style_map(family, instance.name);
    StyleMap out;
    out.bold = instance.bold, out.italic = instance.italic;
    out.family = std::string(family);
    // A stated link style wins. Otherwise a bold, italic or regular instance joins the plain
    // family, and any other style takes its own name: "Light" goes to "Family Light".
    const std::string& own = !instance.link_style.empty() ? instance.link_style
                             : instance.bold || instance.italic || lower_ascii(instance.name) == "regular" ? std::string()
                                                                                                            : instance.name;
    if (!own.empty() && lower_ascii(own) != "regular") out.family += " " + own;
    return out;
}

// The "wght" location decides when there is one; the words of the name serve only without it. The
// result lies between 1 and 1000.
int weight_class(const model::Master& master) {
    if (auto it = master.location.find("wght"); it != master.location.end()) {
        double v = it->second;
        // NaN fails every comparison below and would reach the cast to int, which is undefined for
        // it.
        if (std::isnan(v)) return 1;
        // Rounds halves away from zero: 349.5 gives 350. Infinities survive this and are caught by
        // the two limits.
        double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
        if (r <= 0) return 1;
        if (r > 1000) return 1000;
        return static_cast<int>(r);
    }
    std::string low;
    {
        std::size_t i = 0;
        while (i < master.name.size()) {
            std::size_t at = i;
            std::uint32_t cp = next_char(master.name, i);
            // Only ASCII goes through std::tolower, which is undefined for values outside unsigned
            // char; other characters are copied as they are.
            if (cp < 0x80) low += static_cast<char>(std::tolower(static_cast<int>(cp)));
            else low += master.name.substr(at, i - at);
        }
    }
    // The first word found wins, so compounds must come before the words they contain: with
    // "light" ahead of "extra light", "Extra Light" would give 300 instead of 200.
    static const std::pair<const char*, int> words[] = {
        {"thin", 100},      {"hairline", 100},   {"extralight", 200}, {"extra light", 200}, {"ultralight", 200},
        {"semibold", 600},  {"semi bold", 600},  {"demibold", 600},   {"extrabold", 800},   {"extra bold", 800},
        {"ultrabold", 800}, {"light", 300},      {"medium", 500},     {"bold", 700},        {"black", 900},
        {"heavy", 900}};
    for (const auto& [w, c] : words)
        if (low.find(w) != std::string::npos) return c;
    return 400;
}

std::string postscript_name(std::string_view family, std::string_view style) {
    std::string f = ascii_fold(family);
    if (f.empty()) f = "Fonte";
    std::string s = ascii_fold(style);
    std::string out = s.empty() ? f : f + "-" + s;
    // The folded text is pure ASCII, so cutting at a byte cannot split a character.
    if (out.size() > 63) out.resize(63);
    return out;
}

// Always four characters: the first four printable ASCII ones, padded with spaces, so "AB" gives
// "AB" and two spaces.
std::string clean_vendor_id(std::string_view id) {
    std::string out;
    for (char ch : id)
        if (ch >= 0x20 && ch < 0x7F && out.size() < 4) out += ch;
    while (out.size() < 4) out += ' ';
    return out;
}

}  // namespace quillery::ufo
