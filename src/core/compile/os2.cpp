// The OS/2 table, and its values derived from the rest of the font: the longest lookup context,
// the Unicode ranges and the code pages.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <span>

#include "core/compile/builder.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::compile::detail {

namespace {

// Reads the compiled layout tables; they come from our own feature compiler, yet every read
// is checked so that a fault there cannot reach past the bytes.
struct Reader {
    std::span<const std::uint8_t> b;
    bool ok(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
    unsigned u16(std::size_t at) const { return ok(at, 2) ? (b[at] << 8) | b[at + 1] : 0; }
    std::uint32_t u32(std::size_t at) const { return (std::uint32_t{u16(at)} << 16) | u16(at + 2); }
};

unsigned rule_sets(const Reader& r, std::size_t st, std::size_t count_at, bool chain) {
    unsigned best = 0;
    unsigned sets = r.u16(st + count_at);
    for (unsigned i = 0; i < sets; ++i) {
        unsigned off = r.u16(st + count_at + 2 + 2 * i);
        if (!off) continue;
        std::size_t set = st + off;
        unsigned rules = r.u16(set);
        for (unsigned k = 0; k < rules; ++k) {
            unsigned roff = r.u16(set + 2 + 2 * k);
            if (!roff) continue;
            std::size_t rule = set + roff;
            if (!chain) {
                best = std::max(best, r.u16(rule));
                continue;
            }
            unsigned back = r.u16(rule);
            std::size_t at = rule + 2 + 2 * back;
            unsigned input = r.u16(at);
            at += 2 + 2 * (input ? input - 1 : 0);
            best = std::max(best, input + r.u16(at));
        }
    }
    return best;
}

unsigned subtable_context(const Reader& r, bool gsub, unsigned type, std::size_t st, int depth) {
    if ((!gsub && type == 1) || (gsub && type >= 1 && type <= 3)) return 1;
    if (!gsub && type == 2) return 2;
    unsigned format = r.u16(st);
    if (gsub && type == 4) {
        unsigned best = 0;
        unsigned sets = r.u16(st + 4);
        for (unsigned i = 0; i < sets; ++i) {
            std::size_t set = st + r.u16(st + 6 + 2 * i);
            unsigned n = r.u16(set);
            for (unsigned k = 0; k < n; ++k) best = std::max(best, r.u16(set + r.u16(set + 2 + 2 * k) + 2));
        }
        return best;
    }
    if ((gsub && type == 5) || (!gsub && type == 7)) {
        if (format == 1) return rule_sets(r, st, 4, false);
        if (format == 2) return rule_sets(r, st, 6, false);
        if (format == 3) return r.u16(st + 2);
        return 0;
    }
    if ((gsub && type == 6) || (!gsub && type == 8)) {
        if (format == 1) return rule_sets(r, st, 4, true);
        if (format == 2) return rule_sets(r, st, 10, true);
        if (format == 3) {
            unsigned back = r.u16(st + 2);
            std::size_t at = st + 4 + 2 * back;
            unsigned input = r.u16(at);
            at += 2 + 2 * input;
            return input + r.u16(at);
        }
        return 0;
    }
    if (((gsub && type == 7) || (!gsub && type == 9)) && depth == 0)
        return subtable_context(r, gsub, r.u16(st + 2), st + r.u32(st + 4), 1);
    if (gsub && type == 8) {
        unsigned back = r.u16(st + 4);
        std::size_t at = st + 6 + 2 * back;
        unsigned ahead = r.u16(at);
        at += 2 + 2 * ahead;
        return r.u16(at) + ahead;
    }
    return 0;
}

unsigned table_context(const Bytes& bytes, bool gsub) {
    Reader r{bytes};
    std::size_t list = r.u16(8);
    if (!list) return 0;
    unsigned best = 0;
    unsigned lookups = r.u16(list);
    for (unsigned i = 0; i < lookups; ++i) {
        std::size_t lookup = list + r.u16(list + 2 + 2 * i);
        unsigned type = r.u16(lookup);
        unsigned subtables = r.u16(lookup + 4);
        for (unsigned k = 0; k < subtables; ++k)
            best = std::max(best, subtable_context(r, gsub, type, lookup + r.u16(lookup + 6 + 2 * k), 0));
    }
    return std::min(best, 0xFFFFu);
}

// The Unicode-range bits: from the info when set, else from the characters; the feature code's
// own list comes last.
std::array<std::uint32_t, 4> unicode_ranges(const FontInfo& info, const std::vector<std::uint32_t>& chars,
                                            const std::vector<int>& from_code) {
    std::array<std::uint32_t, 4> ranges{};
    if (info.tables.unicode_ranges) {
        ranges = *info.tables.unicode_ranges;
    } else {
        for (auto cp : chars) {
            auto it = std::upper_bound(UNICODE_BLOCKS.begin(), UNICODE_BLOCKS.end(), cp, [](std::uint32_t v, const UnicodeBlock& b) { return v < b.first; });
            if (it != UNICODE_BLOCKS.begin() && cp <= std::prev(it)->last) ranges[std::prev(it)->bit / 32] |= 1u << (std::prev(it)->bit % 32);
            if (cp >= 0x10000) ranges[1] |= 1u << (57 - 32);
        }
    }
    if (!from_code.empty()) {
        ranges = {};
        for (int b : from_code)
            if (b >= 0 && b < 128) ranges[b / 32] |= 1u << (b % 32);
    }
    return ranges;
}

// The code-page bits: from the info when set, else from the characters; the feature code's own
// list of code pages comes last.
std::array<std::uint32_t, 2> code_pages(const FontInfo& info, const std::vector<std::uint32_t>& chars,
                                        const std::vector<int>& from_code) {
    std::array<std::uint32_t, 2> pages = info.tables.code_pages ? *info.tables.code_pages : code_page_ranges(chars);
    if (!from_code.empty()) {
        pages = {};
        for (int p : from_code)
            if (auto bit = glyphdata::code_page_bit(p)) pages[*bit / 32] |= 1u << (*bit % 32);
    }
    return pages;
}

}  // namespace

unsigned max_context(const Bytes* gsub, const Bytes* gpos) {
    unsigned best = 0;
    if (gsub) best = std::max(best, table_context(*gsub, true));
    if (gpos) best = std::max(best, table_context(*gpos, false));
    return best;
}

// Code-page bits from the presence of characters typical of each code page, the long-standing
// rule of open-source font tools.
std::array<std::uint32_t, 2> code_page_ranges(const std::vector<std::uint32_t>& sorted) {
    auto has = [&](std::uint32_t c) { return std::binary_search(sorted.begin(), sorted.end(), c); };
    bool ascii = true;
    for (std::uint32_t c = 0x20; c < 0x7E; ++c)
        if (!has(c)) ascii = false;
    bool lineart = has(0x2524);
    std::set<int> bits;
    for (std::uint32_t c : sorted) {
        if (c == 0xDE && ascii) bits.insert(0);
        else if (c == 0x13D && ascii) {
            bits.insert(1);
            if (lineart) bits.insert(58);
        } else if (c == 0x411) {
            bits.insert(2);
            if (has(0x405) && lineart) bits.insert(57);
            if (has(0x255C) && lineart) bits.insert(49);
        } else if (c == 0x386) {
            bits.insert(3);
            if (lineart && has(0xBD)) bits.insert(48);
            if (lineart && has(0x221A)) bits.insert(60);
        } else if (c == 0x130 && ascii) {
            bits.insert(4);
            if (lineart) bits.insert(56);
        } else if (c == 0x5D0) {
            bits.insert(5);
            if (lineart && has(0x221A)) bits.insert(53);
        } else if (c == 0x631) {
            bits.insert(6);
            if (has(0x221A)) bits.insert(51);
            if (lineart) bits.insert(61);
        } else if (c == 0x157 && ascii) {
            bits.insert(7);
            if (lineart) bits.insert(59);
        } else if (c == 0x20AB && ascii) bits.insert(8);
        else if (c == 0xE45) bits.insert(16);
        else if (c == 0x30A8) bits.insert(17);
        else if (c == 0x3105) bits.insert(18);
        else if (c == 0x3131) bits.insert(19);
        else if (c == 0x592E) bits.insert(20);
        else if (c == 0xACF4) bits.insert(21);
        else if (c == 0x2665 && ascii) bits.insert(30);
        else if (c == 0xFE && ascii && lineart) bits.insert(54);
        else if (c == 0x255A && ascii) bits.insert(62), bits.insert(63);
        else if (ascii && lineart && has(0x221A)) {
            if (c == 0xC5) bits.insert(50);
            else if (c == 0xE9) bits.insert(52);
            else if (c == 0xF5) bits.insert(55);
        }
    }
    if (ascii && has(0x2030) && has(0x2211)) bits.insert(29);
    if (bits.empty()) bits.insert(0);
    std::array<std::uint32_t, 2> out{};
    for (int b : bits) out[b / 32] |= 1u << (b % 32);
    return out;
}

Bytes Build::os2_table(const HorizontalMetrics& hm) const {
    const auto& m = features.metrics;
    auto os2_value = [&](const char* key, double fallback) {
        auto it = m.os2.find(key);
        return it != m.os2.end() ? static_cast<double>(it->second) : fallback;
    };
    std::vector<std::uint32_t> chars;
    for (auto& [cp, g] : cmap) chars.push_back(cp);
    Writer os2;
    // Optical sizes in the feature code make a version 5 table; they are given in points and
    // stored in twentieths of a point.
    const bool sized = m.os2.contains("loweropsize") || m.os2.contains("upperopsize");
    os2.u16(sized ? 5 : 4);
    os2.i16(hm.width_count ? static_cast<int>(font_round(static_cast<double>(hm.width_sum) / static_cast<double>(hm.width_count))) : 0);
    os2.u16(u16_of(os2_value("weightclass", info.weight_class), "OS/2", "usWeightClass"));
    os2.u16(u16_of(os2_value("widthclass", info.width_class), "OS/2", "usWidthClass"));
    os2.u16(u16_of(os2_value("fstype", info.tables.fs_type.value_or(DERIVED_FS_TYPE)), "OS/2", "fsType"));
    const std::pair<double, const char*> script_metrics[] = {
        {info.subscript_x_size, "ySubscriptXSize"},     {info.subscript_y_size, "ySubscriptYSize"},
        {info.subscript_x_offset, "ySubscriptXOffset"}, {info.subscript_y_offset, "ySubscriptYOffset"},
        {info.superscript_x_size, "ySuperscriptXSize"}, {info.superscript_y_size, "ySuperscriptYSize"},
        {info.superscript_x_offset, "ySuperscriptXOffset"}, {info.superscript_y_offset, "ySuperscriptYOffset"},
        {info.strikeout_size, "yStrikeoutSize"},        {info.strikeout_position, "yStrikeoutPosition"}};
    for (const auto& [v, field] : script_metrics) os2.i16(i16_of(v, "OS/2", field));
    os2.i16(static_cast<int>(info.family_class));
    std::array<std::uint8_t, 10> panose = info.tables.panose.value_or(std::array<std::uint8_t, 10>{});
    if (m.os2_panose.size() == 10) std::copy(m.os2_panose.begin(), m.os2_panose.end(), panose.begin());
    for (auto b : panose) os2.u8(b);
    for (auto r : unicode_ranges(info, chars, m.os2_unicode_ranges)) os2.u32(r);
    std::string vendor = m.os2_vendor.empty() ? info.vendor : m.os2_vendor;
    vendor.resize(4, m.os2_vendor.empty() ? ' ' : '\0');  // the feature code's own is padded with zeros
    os2.tag(vendor);
    unsigned selection = info.tables.selection.value_or(0) & ~0x61u;
    if (info.style_map_style == "regular") selection |= 0x40;
    else if (info.style_map_style == "bold") selection |= 0x20;
    else if (info.style_map_style == "italic") selection |= 0x01;
    else selection |= 0x21;
    os2.u16(selection);
    os2.u16(chars.empty() ? 0xFFFF : std::min<std::uint32_t>(chars.front(), 0xFFFF));
    os2.u16(chars.empty() ? 0xFFFF : std::min<std::uint32_t>(chars.back(), 0xFFFF));
    os2.i16(i16_of(os2_value("typoascender", info.typo_ascender), "OS/2", "sTypoAscender"));
    os2.i16(i16_of(os2_value("typodescender", info.typo_descender), "OS/2", "sTypoDescender"));
    os2.i16(i16_of(os2_value("typolinegap", info.typo_line_gap), "OS/2", "sTypoLineGap"));
    os2.u16(u16_of(os2_value("winascent", info.win_ascent), "OS/2", "usWinAscent"));
    os2.u16(u16_of(os2_value("windescent", info.win_descent), "OS/2", "usWinDescent"));
    const auto pages = code_pages(info, chars, m.os2_code_pages);
    os2.u32(pages[0]), os2.u32(pages[1]);
    os2.i16(i16_of(os2_value("xheight", info.x_height), "OS/2", "sxHeight"));
    os2.i16(i16_of(os2_value("capheight", info.cap_height), "OS/2", "sCapHeight"));
    os2.u16(0);   // usDefaultChar
    os2.u16(32);  // usBreakChar
    auto gsub = features.tables.find("GSUB");
    auto gpos = features.tables.find("GPOS");
    os2.u16(max_context(gsub != features.tables.end() ? &gsub->second : nullptr, gpos != features.tables.end() ? &gpos->second : nullptr));
    if (sized) {
        os2.u16(u16_of(os2_value("loweropsize", 0) * 20, "OS/2", "usLowerOpticalPointSize"));
        os2.u16(u16_of(os2_value("upperopsize", 0) * 20, "OS/2", "usUpperOpticalPointSize"));
    }
    return std::move(os2.o);
}

}  // namespace quillery::compile::detail
