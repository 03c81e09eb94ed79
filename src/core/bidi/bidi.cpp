// Classes, implicit levels, reordering and directional runs.
#include "core/bidi/bidi.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

namespace quillery::bidi {

namespace {

struct Span {
    char32_t first, last;
};

bool in(char32_t c, std::initializer_list<Span> spans) {
    for (const Span& s : spans)
        if (c >= s.first && c <= s.last) return true;
    return false;
}

bool one_of(char32_t c, std::initializer_list<char32_t> points) {
    return std::find(points.begin(), points.end(), c) != points.end();
}

// Neutrals look at their neighbours with numbers counted as right-to-left.
Class strong_side(Class c) { return c == Class::L ? Class::L : Class::R; }

struct Char {
    std::size_t offset;
    char32_t c;
};

std::vector<Char> decode(std::string_view text) {
    std::vector<Char> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        const std::size_t at = static_cast<std::size_t>(i);
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back({at, c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c)});
    }
    return out;
}

}  // namespace

std::optional<Dir> Dir::parse(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (lower == "auto") return Dir::Auto;
    if (lower == "gd" || lower == "ltr") return Dir::Ltr;
    if (lower == "dg" || lower == "rtl") return Dir::Rtl;
    return std::nullopt;
}

namespace {

Class class_by_rules(char32_t c) {
    if (c >= U'0' && c <= U'9') return Class::EN;
    if (one_of(c, {0x05BF, 0x05C1, 0x05C2, 0x05C4, 0x05C5, 0x05C7, 0x0670, 0x06E7, 0x06E8})) return Class::NSM;
    if (one_of(c, {0x00B2, 0x00B3, 0x00B9})) return Class::EN;
    if (c == 0x061C) return Class::AL;
    if (one_of(c, {0x066B, 0x066C, 0x06DD, 0x08E2})) return Class::AN;
    if (c == 0x200E) return Class::L;
    if (c == 0x200F) return Class::R;
    if (in(c, {{0x2070, 0x2079}, {0x2080, 0x2089}, {0xFF10, 0xFF19}, {0x06F0, 0x06F9}})) return Class::EN;
    if (in(c, {{0x0660, 0x0669}, {0x0600, 0x0605}})) return Class::AN;
    if (in(c, {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
               {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06EA, 0x06ED}, {0x08D3, 0x08E1}, {0x08E3, 0x08FF},
               {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}}))
        return Class::NSM;
    if (in(c, {{0x0590, 0x05FF}, {0x07C0, 0x07FF}, {0x0800, 0x085F}, {0xFB1D, 0xFB4F}}) ||
        (c >= 0x10800 && c <= 0x10FFF && !(c >= 0x10EC0 && c <= 0x10EFF)))
        return Class::R;
    if (in(c, {{0x0600, 0x06FF}, {0x0700, 0x074F}, {0x0750, 0x077F}, {0x0780, 0x07BF}, {0x0870, 0x08FF},
               {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}, {0x10EC0, 0x10EFF}, {0x1EE00, 0x1EEFF}}))
        return Class::AL;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return Class::L;
    if (c < 0xAA) return Class::ON;
    if (c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return Class::L;
    return Class::ON;
}

}  // namespace

Script script_of(char32_t c) {
    if (c > 0x10FFFF) return script_other;
    // The codes by ICU's script number, made once.
    static const std::vector<Script> codes = [] {
        std::vector<Script> out(USCRIPT_CODE_LIMIT, script_other);
        for (int s = 0; s < USCRIPT_CODE_LIMIT; ++s) {
            const auto code = static_cast<UScriptCode>(s);
            if (code == USCRIPT_COMMON || code == USCRIPT_INHERITED || code == USCRIPT_UNKNOWN) continue;
            const char* name = uscript_getShortName(code);
            if (name == nullptr || std::char_traits<char>::length(name) != 4) continue;
            char four[5] = {name[0], name[1], name[2], name[3], '\0'};
            out[static_cast<std::size_t>(s)] = script_code(four);
        }
        return out;
    }();
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status) || code < 0 || code >= USCRIPT_CODE_LIMIT) return script_other;
    return codes[static_cast<std::size_t>(code)];
}

Class class_of(char32_t c) {
    // Line shaping asks for every character of every line: the Basic Multilingual Plane is
    // looked up in a table made once from the rules.
    static const std::vector<Class> bmp = [] {
        std::vector<Class> table(0x10000);
        for (char32_t i = 0; i < table.size(); ++i) table[i] = class_by_rules(i);
        return table;
    }();
    return c < bmp.size() ? bmp[c] : class_by_rules(c);
}

std::vector<Level> levels(std::span<const Class> classes, bool rtl_paragraph) {
    const Class e = rtl_paragraph ? Class::R : Class::L;
    std::vector<Class> c(classes.begin(), classes.end());
    const std::size_t n = c.size();

    // W1: marks take the class of what they follow.
    for (std::size_t i = 0; i < n; ++i)
        if (c[i] == Class::NSM) c[i] = i == 0 ? e : c[i - 1];

    // W2, W3, W7 in one pass over the last strong class.
    Class s = e;
    for (Class& k : c) {
        switch (k) {
        case Class::L:
        case Class::R: s = k; break;
        case Class::AL:
            k = Class::R;
            s = Class::AL;
            break;
        case Class::EN:
            if (s == Class::AL) k = Class::AN;
            else if (s == Class::L) k = Class::L;
            break;
        default: break;
        }
    }

    // N1, N2 over every maximal stretch of neutrals.
    for (std::size_t i = 0; i < n;) {
        if (c[i] != Class::ON) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && c[end] == Class::ON) ++end;
        const Class before = i == 0 ? e : strong_side(c[i - 1]);
        const Class after = end == n ? e : strong_side(c[end]);
        std::fill(c.begin() + static_cast<std::ptrdiff_t>(i), c.begin() + static_cast<std::ptrdiff_t>(end),
                  before == after ? before : e);
        i = end;
    }

    // I1, I2.
    std::vector<Level> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!rtl_paragraph) out[i] = c[i] == Class::L ? 0 : c[i] == Class::R ? 1 : 2;
        else out[i] = c[i] == Class::R ? 1 : 2;
    }
    return out;
}

std::vector<std::size_t> visual_order(std::span<const Level> levels) {
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    Level highest = 0, lowest_odd = 0xFF;
    for (Level l : levels) {
        highest = std::max(highest, l);
        if (l % 2 == 1) lowest_odd = std::min(lowest_odd, l);
    }
    if (lowest_odd == 0xFF) return order;
    for (int k = highest; k >= std::max<int>(lowest_odd, 1); --k) {
        for (std::size_t i = 0; i < order.size();) {
            if (levels[order[i]] < k) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[order[end]] >= k) ++end;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

Runs runs(std::string_view text, Dir direction) {
    const std::vector<Char> chars = decode(text);
    std::vector<Class> classes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) classes[i] = class_of(chars[i].c);

    Runs result;
    if (direction == Dir::Rtl) result.rtl = true;
    else if (direction == Dir::Auto) {
        for (Class k : classes) {
            if (k == Class::L) break;
            if (k == Class::R || k == Class::AL) {
                result.rtl = true;
                break;
            }
        }
    }
    if (chars.empty()) return result;

    const std::vector<Level> level = levels(classes, result.rtl);
    std::vector<Script> kind(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) kind[i] = script_of(chars[i].c);
    for (std::size_t i = 1; i < kind.size(); ++i)
        if (kind[i] == script_other && level[i] == level[i - 1]) kind[i] = kind[i - 1];
    for (std::size_t i = kind.size() - 1; i-- > 0;)
        if (kind[i] == script_other && level[i] == level[i + 1]) kind[i] = kind[i + 1];

    std::vector<Run> logical;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const std::size_t end = i + 1 < chars.size() ? chars[i + 1].offset : text.size();
        if (!logical.empty() && logical.back().level == level[i] && logical.back().script == kind[i]) {
            logical.back().end = end;
            continue;
        }
        logical.push_back({chars[i].offset, end, level[i], kind[i], level[i] % 2 == 1});
    }
    std::vector<Level> run_levels(logical.size());
    for (std::size_t i = 0; i < logical.size(); ++i) run_levels[i] = logical[i].level;
    result.runs.reserve(logical.size());
    for (std::size_t i : visual_order(run_levels)) result.runs.push_back(logical[i]);
    return result;
}

}  // namespace quillery::bidi
