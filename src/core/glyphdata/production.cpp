// Production names: the names a binary gives its glyphs, taken from the glyph-name standard
// where it keeps a name for the character and spelt from the code points otherwise. The tables
// were checked against fontmake's builds of the whole repertoire.
#include <algorithm>
#include <array>
#include <cstdio>

#include "core/glyphdata/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::glyphdata {

namespace {

struct Range {
    std::uint32_t first, last;
};

// The characters whose production name is the name the system gives them (name_for_char).
constexpr Range KEPT[] = {
    {0x0020, 0x007E}, {0x00A1, 0x00AA}, {0x00AC, 0x00AC}, {0x00AE, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B8},
    {0x00BA, 0x00BA}, {0x00BC, 0x0121}, {0x0124, 0x0130}, {0x0132, 0x0135}, {0x0138, 0x013A}, {0x013D, 0x0144},
    {0x0147, 0x0155}, {0x0158, 0x0161}, {0x0164, 0x017F}, {0x0192, 0x0192}, {0x01A0, 0x01A1}, {0x01AF, 0x01B0},
    {0x01E6, 0x01E7}, {0x01FA, 0x01FF}, {0x02C6, 0x02C7}, {0x02D8, 0x02DD}, {0x0300, 0x0301}, {0x0303, 0x0303},
    {0x0309, 0x0309}, {0x0323, 0x0323}, {0x0384, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x0393}, {0x0395, 0x03A1},
    {0x03A3, 0x03A8}, {0x03AA, 0x03BB}, {0x03BD, 0x03C1}, {0x03C3, 0x03CE}, {0x1E80, 0x1E85}, {0x1EF2, 0x1EF3},
    {0x2012, 0x2014}, {0x2017, 0x201E}, {0x2020, 0x2022}, {0x2024, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033},
    {0x2039, 0x203A}, {0x203C, 0x203C}, {0x2044, 0x2044}, {0x20A1, 0x20A1}, {0x20A3, 0x20A4}, {0x20A7, 0x20A7},
    {0x20AB, 0x20AB}, {0x2122, 0x2122}, {0x212E, 0x212E}, {0x215B, 0x215E}, {0x2200, 0x2200}, {0x2202, 0x2203},
    {0x2205, 0x2205}, {0x2207, 0x2209}, {0x220F, 0x220F}, {0x2211, 0x2212}, {0x2217, 0x2217}, {0x221A, 0x221A},
    {0x221D, 0x2220}, {0x2227, 0x222B}, {0x2234, 0x2234}, {0x223C, 0x223C}, {0x2245, 0x2245}, {0x2248, 0x2248},
    {0x2260, 0x2261}, {0x2264, 0x2265}, {0x2282, 0x2283}, {0x2286, 0x2287}, {0x2295, 0x2295}, {0x2297, 0x2297},
    {0x22A5, 0x22A5}, {0x22C5, 0x22C5}, {0x2310, 0x2310}, {0x25CA, 0x25CA}, {0xFB01, 0xFB02},
};

// The characters whose production name is neither the system's name for them nor spelt from
// their code point: the standard's own names, beyond the system's repertoire too.
constexpr internal::NameRow OTHER[] = {
    {0x0000, "NULL"}, {0x000D, "CR"}, {0x00AB, "guillemotleft"}, {0x00BB, "guillemotright"}, {0x0131, "dotlessi"},
    {0x20AC, "Euro"}, {0x2118, "weierstrass"}, {0x211E, "prescription"}, {0x2190, "arrowleft"},
    {0x2191, "arrowup"}, {0x2192, "arrowright"}, {0x2193, "arrowdown"}, {0x2194, "arrowboth"},
    {0x2195, "arrowupdn"}, {0x21A8, "arrowupdnbse"}, {0x21B5, "carriagereturn"}, {0x21D0, "arrowdblleft"},
    {0x21D1, "arrowdblup"}, {0x21D2, "arrowdblright"}, {0x21D3, "arrowdbldown"}, {0x21D4, "arrowdblboth"},
    {0x220B, "suchthat"}, {0x2284, "notsubset"}, {0x2302, "house"}, {0x2320, "integraltp"}, {0x2321, "integralbt"},
    {0x2329, "angleleft"}, {0x232A, "angleright"}, {0x2580, "upblock"}, {0x2584, "dnblock"}, {0x2588, "block"},
    {0x258C, "lfblock"}, {0x2590, "rtblock"}, {0x2591, "ltshade"}, {0x2592, "shade"}, {0x2593, "dkshade"},
    {0x25A0, "filledbox"}, {0x25AC, "filledrect"}, {0x25B2, "triagup"}, {0x25BA, "triagrt"}, {0x25BC, "triagdn"},
    {0x25C4, "triaglf"}, {0x25CB, "circle"}, {0x25D8, "invbullet"}, {0x25D9, "invcircle"}, {0x25E6, "openbullet"},
    {0x263A, "smileface"}, {0x263B, "invsmileface"}, {0x263C, "sun"}, {0x2640, "female"}, {0x2642, "male"},
    {0x2660, "spade"}, {0x2663, "club"}, {0x2665, "heart"}, {0x2666, "diamond"}, {0x266A, "musicalnote"},
    {0x266B, "musicalnotedbl"},
};

bool kept(std::uint32_t c) {
    auto it = std::upper_bound(std::begin(KEPT), std::end(KEPT), c, [](std::uint32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(KEPT) && c <= std::prev(it)->last;
}

std::string spelt(std::uint32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, c <= 0xFFFF ? "uni%04X" : "u%05X", static_cast<unsigned>(c));
    return buffer;
}

// The scripts whose consonants have a dead form: the suffix of their glyph names, the word of
// their Unicode names. Each script's virama sits at 4D in its block.
struct DeadFormScript {
    std::string_view suffix;
    const char* word;
};
constexpr DeadFormScript DEAD_FORM_SCRIPTS[] = {
    {"-deva", "DEVANAGARI"}, {"-beng", "BENGALI"}, {"-guru", "GURMUKHI"}, {"-gujr", "GUJARATI"}, {"-orya", "ORIYA"},
    {"-taml", "TAMIL"},      {"-telu", "TELUGU"},  {"-knda", "KANNADA"},  {"-mlym", "MALAYALAM"},
};

// A consonant without its vowel ("k-deva", the half form of "ka-deva"): the consonant and the
// virama that kills it, the characters the form is typed with; "reph-deva" and "rakar-deva"
// likewise; none for another name.
std::optional<std::array<std::uint32_t, 2>> dead_form(std::string_view name) {
    for (const DeadFormScript& s : DEAD_FORM_SCRIPTS) {
        if (!name.ends_with(s.suffix) || name.size() == s.suffix.size()) continue;
        const std::string_view stem = name.substr(0, name.size() - s.suffix.size());
        if (!std::all_of(stem.begin(), stem.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return std::nullopt;
        std::string unicode_name = std::string(s.word) + " LETTER ";
        // The forms of RA named for their place: the reph above (RA, virama), the rakar below
        // (virama, RA).
        if (stem == "reph" || stem == "rakar") {
            auto ra = internal::char_named(unicode_name + "RA");
            if (!ra) return std::nullopt;
            const std::uint32_t virama = (*ra & ~0x7Fu) | 0x4Du;
            return stem == "reph" ? std::array<std::uint32_t, 2>{*ra, virama} : std::array<std::uint32_t, 2>{virama, *ra};
        }
        for (char c : stem) unicode_name += static_cast<char>(c - 'a' + 'A');
        // "a-deva" is the vowel A, not a consonant without its vowel.
        auto consonant = internal::char_named(unicode_name + "A");
        if (!consonant || internal::char_named(unicode_name)) return std::nullopt;
        return std::array<std::uint32_t, 2>{*consonant, (*consonant & ~0x7Fu) | 0x4Du};
    }
    return std::nullopt;
}

// The code points a part of a name stands for: the font's glyph of that name, else the
// system's name table, else the characters of a dead form.
std::optional<std::vector<std::uint32_t>> part_chars(const model::Font& font, std::string_view part) {
    if (const model::Glyph* g = font.glyph(part); g && !g->unicodes.empty()) return std::vector<std::uint32_t>{g->unicodes.front()};
    if (auto c = char_for_name(part)) return std::vector<std::uint32_t>{*c};
    if (auto d = dead_form(part)) return std::vector<std::uint32_t>(d->begin(), d->end());
    return std::nullopt;
}

std::optional<std::string> by_name(const model::Font& font, std::string_view name, int depth);

// The production name of a part of a name: by the name itself, else the font's glyph of that
// name; none when neither places it.
std::optional<std::string> part_name(const model::Font& font, std::string_view part, int depth) {
    if (auto n = by_name(font, part, depth)) return n;
    const model::Glyph* g = font.glyph(part);
    if (!g) return std::nullopt;
    if (!g->production.empty()) return g->production;
    if (!g->unicodes.empty()) return production_name_for_char(g->unicodes.front());
    return std::nullopt;
}

// A ligature of known parts: the parts' own names when every part keeps its name, else their
// code points spelt one after the other (the parts' names joined when one lies beyond the
// basic plane); none when a part stands for no character.
std::optional<std::string> ligature_name(const model::Font& font, std::string_view base, int depth) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = base.find('_', start);
        parts.push_back(base.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    std::vector<std::uint32_t> codes;
    std::vector<std::string> productions;
    bool all_kept = true, all_basic = true;
    for (std::string_view p : parts) {
        auto c = p.empty() ? std::nullopt : part_chars(font, p);
        auto n = c ? part_name(font, p, depth + 1) : std::nullopt;
        if (!c || !n) return std::nullopt;
        codes.insert(codes.end(), c->begin(), c->end());
        productions.push_back(std::move(*n));
        all_kept = all_kept && productions.back() == p;
        all_basic = all_basic && std::all_of(c->begin(), c->end(), [](std::uint32_t x) { return x <= 0xFFFF; });
    }
    if (all_kept) return std::string(base);
    std::string out;
    if (!all_basic) {
        for (const auto& p : productions) out += (out.empty() ? "" : "_") + p;
        return out;
    }
    out = "uni";
    for (std::uint32_t c : codes) out += spelt(c).substr(3);
    return out;
}

// The production name a glyph name gives by itself: a name of the system's table, a suffix
// after the first "." kept after its base's production name, a ligature of known parts; none
// for a name that none of these places.
std::optional<std::string> by_name(const model::Font& font, std::string_view name, int depth) {
    if (depth > 8 || name.empty() || name.starts_with(".")) return std::nullopt;
    if (is_generated_name(name)) return std::string(name);  // already spelt from a code point
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        // A base nothing places keeps the whole name, whatever the glyph's code point.
        auto base = part_name(font, name.substr(0, dot), depth + 1);
        return (base ? *base : std::string(name.substr(0, dot))) + std::string(name.substr(dot));
    }
    if (name.find('_') != std::string_view::npos) return ligature_name(font, name, depth);
    if (auto c = char_for_name(name); c && internal::is_scalar(*c) && name_for_char(*c) == name) return production_name_for_char(*c);
    if (auto d = dead_form(name)) return spelt((*d)[0]) + spelt((*d)[1]).substr(3);
    return std::nullopt;
}

}  // namespace

std::string production_name_for_char(std::uint32_t c) {
    if (!internal::is_scalar(c)) return spelt(c);
    for (const internal::NameRow& row : OTHER)
        if (row.code == c) return row.name;
    if (kept(c)) return name_for_char(c);
    return spelt(c);
}

std::string production_name(const model::Font& font, const model::Glyph& glyph) {
    if (!glyph.production.empty()) return glyph.production;
    if (auto n = by_name(font, glyph.name, 0)) return *n;
    // A name of the binary's own kind (".null") is no character's name: it is kept.
    if (glyph.name.starts_with(".")) return glyph.name;
    if (!glyph.unicodes.empty()) return production_name_for_char(glyph.unicodes.front());
    return glyph.name;
}

}  // namespace quillery::glyphdata
