// Naming characters and reading names back; scripts and categories of characters.
#include <cstdio>

#include "core/glyphdata/internal.h"

namespace quillery::glyphdata {
namespace internal {

const MarkRow ATTACHABLE_MARKS[ATTACHABLE_MARK_COUNT] = {
    {0x0300, "gravecomb"},         {0x0301, "acutecomb"},           {0x0302, "circumflexcomb"},
    {0x0303, "tildecomb"},         {0x0304, "macroncomb"},          {0x0306, "brevecomb"},
    {0x0307, "dotaccentcomb"},     {0x0308, "dieresiscomb"},        {0x0309, "hookabovecomb"},
    {0x030A, "ringcomb"},          {0x030B, "hungarumlautcomb"},    {0x030C, "caroncomb"},
    {0x030F, "dblgravecomb"},      {0x0311, "breveinvertedcomb"},   {0x031B, "horncomb"},
    {0x0323, "dotbelowcomb"},      {0x0324, "dieresisbelowcomb"},   {0x0325, "ringbelowcomb"},
    {0x0326, "commaaccentcomb"},   {0x0327, "cedillacomb"},         {0x0328, "ogonekcomb"},
    {0x032D, "circumflexbelowcomb"}, {0x032E, "brevebelowcomb"},    {0x0330, "tildebelowcomb"},
    {0x0331, "macronbelowcomb"},
};

const char* attachable_mark_name(std::uint32_t code) {
    for (const MarkRow& row : ATTACHABLE_MARKS)
        if (row.code == code) return row.name;
    return nullptr;
}

const std::unordered_map<std::uint32_t, const char*>& char_to_name_map() {
    static const auto map = [] {
        std::unordered_map<std::uint32_t, const char*> m;
        m.reserve(NAME_TABLE_SIZE);
        for (const NameRow& row : NAME_TABLE) m.emplace(row.code, row.name);  // first row wins
        return m;
    }();
    return map;
}

const std::vector<std::string>& repertoire_names() {
    static const auto names = [] {
        std::vector<std::string> v;
        v.reserve(repertoire().size());
        for (std::uint32_t c : repertoire()) v.push_back(name_for_char(c));
        return v;
    }();
    return names;
}

const std::unordered_map<std::string, std::uint32_t>& name_to_char_map() {
    static const auto map = [] {
        std::unordered_map<std::string, std::uint32_t> m;
        const auto& chars = repertoire();
        const auto& names = repertoire_names();
        m.reserve(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i)
            if (!is_generated_name(names[i])) m.emplace(names[i], chars[i]);  // first character wins
        return m;
    }();
    return map;
}

namespace {

bool in(std::uint32_t c, std::uint32_t lo, std::uint32_t hi) { return c >= lo && c <= hi; }

bool is_ascii_letter(std::uint32_t c) { return in(c, 'A', 'Z') || in(c, 'a', 'z'); }

int hex_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// An optional "+" sign, then at least one hexadecimal digit and nothing else.
std::optional<std::uint32_t> read_hex(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char ch : digits) {
        const int v = hex_value(ch);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(v);
    }
    return value;
}

std::string generated_name(std::uint32_t c) {
    char buffer[16];
    if (c <= 0xFFFF)
        std::snprintf(buffer, sizeof buffer, "uni%04X", static_cast<unsigned>(c));
    else
        std::snprintf(buffer, sizeof buffer, "u%05X", static_cast<unsigned>(c));
    return buffer;
}

// Rule 3 of naming: a Latin base followed only by attachable marks (or the inverted breve).
std::optional<std::string> composed_name(std::uint32_t c) {
    const std::vector<std::uint32_t> parts = canonical_decomposition(c);
    if (parts.size() < 2 || script_of_char(parts[0]) != Script::Latin) return std::nullopt;
    std::string suffixes;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == 0x0311) {
            suffixes += "invertedbreve";
            continue;
        }
        const char* mark = attachable_mark_name(parts[i]);
        if (mark == nullptr) return std::nullopt;
        std::string_view name(mark);
        name.remove_suffix(4);  // "comb"
        suffixes += name;
    }
    std::string base = name_for_char(parts[0]);
    if (is_generated_name(base)) return std::nullopt;
    return base + suffixes;
}

}  // namespace

Category category_of(std::optional<std::uint32_t> character, std::string_view name) {
    if (!character || !is_scalar(*character))
        return name.size() >= 4 && name.ends_with("comb") ? Category::Mark : Category::Other;
    const std::uint32_t c = *character;
    if (in(c, 0x0300, 0x036F) || in(c, 0x02C6, 0x02DD)) return Category::Mark;
    switch (c) {
        case 0x005E: case 0x0060: case 0x00A8: case 0x00AF: case 0x00B4: case 0x00B8: case 0x0384: case 0x0385:
            return Category::Mark;
        default:
            break;
    }
    if (in(c, 0x0009, 0x000D) || c == 0x0020) return Category::Space;
    if (c < 0x80) {
        if (in(c, 'A', 'Z')) return Category::Uppercase;
        if (in(c, 'a', 'z')) return Category::Lowercase;
        if (in(c, '0', '9')) return Category::Figure;
    } else {
        if (is_white_space(c)) return Category::Space;
        if (is_uppercase(c)) return Category::Uppercase;
        if (is_lowercase(c)) return Category::Lowercase;
        if (is_alphabetic(c)) return Category::Lowercase;  // letters without case count as lower case
        if (is_number(c)) return Category::Figure;
    }
    if (c < 0x80) {
        constexpr std::string_view punctuation = "!\"&'()*,-./:;?[\\]_{}";
        if (punctuation.find(static_cast<char>(c)) != std::string_view::npos) return Category::Punctuation;
        return Category::Symbol;
    }
    switch (c) {
        case 0x00A1: case 0x00AB: case 0x00B7: case 0x00BB: case 0x00BF: case 0x037E: case 0x0387: case 0x2039:
        case 0x203A:
            return Category::Punctuation;
        default:
            break;
    }
    if (in(c, 0x2010, 0x2027) || in(c, 0x203B, 0x2043) || in(c, 0x2045, 0x205E) || in(c, 0x2E00, 0x2E7F))
        return Category::Punctuation;
    return Category::Symbol;
}

}  // namespace internal

using internal::in;
using internal::is_scalar;

const std::vector<std::uint32_t>& repertoire() {
    static const auto chars = [] {
        std::vector<std::uint32_t> v;
        const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
            {0x0020, 0x007E}, {0x00A0, 0x052F}, {0x1E00, 0x1EFF}, {0x2000, 0x23FF}, {0x25A0, 0x27FF}, {0xFB00, 0xFB06},
        };
        for (auto [lo, hi] : ranges)
            for (std::uint32_t c = lo; c <= hi; ++c) v.push_back(c);
        for (const internal::NameRow& row : internal::NAME_TABLE) v.push_back(row.code);
        return v;
    }();
    return chars;
}

void make_tables() {
    (void)internal::char_to_name_map();
    (void)internal::name_to_char_map();
}

std::string name_for_char(std::uint32_t c) {
    if (internal::is_ascii_letter(c)) return std::string(1, static_cast<char>(c));
    const auto& map = internal::char_to_name_map();
    if (auto it = map.find(c); it != map.end()) return it->second;
    if (auto composed = internal::composed_name(c)) return *composed;
    return internal::generated_name(c);
}

bool is_generated_name(std::string_view name) {
    auto all_hex = [](std::string_view digits) {
        for (char ch : digits)
            if (internal::hex_value(ch) < 0) return false;
        return true;
    };
    if (name.size() == 7 && name.starts_with("uni") && all_hex(name.substr(3))) return true;
    if ((name.size() == 6 || name.size() == 7) && name.starts_with("u") && all_hex(name.substr(1))) return true;
    return false;
}

std::optional<std::uint32_t> char_for_name(std::string_view name) {
    const std::string_view part = name.substr(0, name.find('.'));
    if (part.size() == 1 && internal::is_ascii_letter(static_cast<unsigned char>(part[0])))
        return static_cast<std::uint32_t>(static_cast<unsigned char>(part[0]));
    const auto& map = internal::name_to_char_map();
    if (auto it = map.find(std::string(part)); it != map.end()) return it->second;
    if (part.size() == 7 && part.starts_with("uni")) {
        if (auto value = internal::read_hex(part.substr(3))) return value;
    }
    if ((part.size() == 6 || part.size() == 7) && part.starts_with("u")) return internal::read_hex(part.substr(1));
    return std::nullopt;
}

Script script_of_char(std::uint32_t c) {
    if (!is_scalar(c)) return Script::Other;
    if (internal::is_ascii_letter(c) || c == 0x00AA || c == 0x00BA || c == 0x2071 || c == 0x207F) return Script::Latin;
    if (c == 0x037E || c == 0x0387) return Script::Common;
    if ((in(c, 0x00C0, 0x024F) && c != 0x00D7 && c != 0x00F7) || in(c, 0x0250, 0x02AF) || in(c, 0x1D00, 0x1DBF) ||
        in(c, 0x1E00, 0x1EFF) || in(c, 0x2090, 0x209C) || in(c, 0x2C60, 0x2C7F) || in(c, 0xA720, 0xA7FF) ||
        in(c, 0xAB30, 0xAB6F) || in(c, 0xFB00, 0xFB06))
        return Script::Latin;
    if (in(c, 0x0370, 0x03FF) || in(c, 0x1F00, 0x1FFF)) return Script::Greek;
    if (in(c, 0x0400, 0x052F) || in(c, 0x1C80, 0x1C8F) || in(c, 0x2DE0, 0x2DFF) || in(c, 0xA640, 0xA69F))
        return Script::Cyrillic;
    if (c < 0x0530) return Script::Common;
    if (internal::is_alphabetic(c) && !in(c, 0x2000, 0x2FFF)) return Script::Other;
    return Script::Common;
}

}  // namespace quillery::glyphdata
