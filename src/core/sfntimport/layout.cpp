// OpenType layout structures shared by the substitution and positioning stages: coverage and
// class tables, lookups, the feature map and the item variation store.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/cff/cff.h"
#include "core/sfntimport/internal.h"

namespace quillery::sfntimport {

namespace detail {

// Returns the four bytes at the given offset as text with the whitespace at both ends removed, so
// a space-padded "ENG " becomes "ENG". A tag that does not fit in the span and one made only of
// whitespace both give an empty string.
std::string tag_text(Span b, std::size_t at) {
    if (!fits(b, at, 4)) return {};
    // A damaged tag holds any bytes: as a text of the project it must still be UTF-8.
    std::string s = cff::utf8_text(b.subspan(at, 4));
    const auto first = s.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double round_half_away(double v) { return std::round(v); }

// Expands either coverage format into pairs of glyph and coverage index, in the order the table
// lists them. No value means the table is unreadable or of another format, which differs from an
// empty list for a table that covers nothing.
std::optional<std::vector<std::pair<std::uint16_t, std::uint32_t>>> read_coverage(Span t) {
    if (t.size() < 4) return std::nullopt;
    const std::uint16_t format = u16(t, 0), count = u16(t, 2);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    if (format == 1) {
        if (!fits(t, 4, 2 * std::size_t{count})) return std::nullopt;
        out.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(u16(t, 4 + 2 * i), i);
        return out;
    }
    if (format == 2) {
        if (!fits(t, 4, 6 * std::size_t{count})) return std::nullopt;
        for (std::size_t r = 0; r < count; ++r) {
            const std::uint16_t start = u16(t, 4 + 6 * r), end = u16(t, 6 + 6 * r), index = u16(t, 8 + 6 * r);
            if (end < start) continue;
            // The counter is wider than 16 bits because a range may end at 0xFFFF, where a 16-bit
            // one would wrap to 0 and never stop. A range 10 to 12 with index 5 yields (10, 5),
            // (11, 6), (12, 7).
            for (std::uint32_t g = start; g <= end; ++g) {
                // At the cap the pairs gathered so far are returned as a success, so overlapping
                // ranges cannot grow the list without bound.
                if (out.size() >= max_table_entries) return out;
                out.emplace_back(static_cast<std::uint16_t>(g), index + (g - start));
            }
        }
        return out;
    }
    return std::nullopt;
}

// Writes into a vector the caller has already sized and filled: glyphs the table doesn't list keep
// their value, and those past its end are dropped. Every failing check comes before the first
// write, so a false result leaves the vector untouched.
bool read_class_def(Span t, std::vector<std::uint16_t>& classes) {
    if (t.size() < 4) return false;
    const std::size_t limit = classes.size();
    const std::uint16_t format = u16(t, 0);
    if (format == 1) {
        if (t.size() < 6) return false;
        const std::uint16_t start = u16(t, 2), count = u16(t, 4);
        if (!fits(t, 6, 2 * std::size_t{count})) return false;
        for (std::uint32_t i = 0; i < count && start + i <= 0xFFFF; ++i)
            if (start + i < limit) classes[start + i] = u16(t, 6 + 2 * i);
        return true;
    }
    if (format == 2) {
        const std::uint16_t count = u16(t, 2);
        if (!fits(t, 4, 6 * std::size_t{count})) return false;
        std::size_t entries = 0;
        for (std::size_t r = 0; r < count; ++r) {
            const std::uint16_t start = u16(t, 4 + 6 * r), end = u16(t, 6 + 6 * r), cls = u16(t, 8 + 6 * r);
            if (end < start) continue;
            // The entries past the most a table may expand to are not read.
            const std::size_t listed = std::size_t{end} - start + 1;
            // The entries counter never passes the cap, so the subtraction cannot wrap. Glyphs
            // beyond the vector still count towards it, and where ranges overlap the later one
            // wins.
            const std::size_t taken = std::min(listed, max_table_entries - entries);
            for (std::size_t g = start; g < start + taken && g < limit; ++g) classes[g] = cls;
            entries += taken;
            if (taken < listed) return true;
        }
        return true;
    }
    return false;
}

// Resolves one lookup by its index in the list and unwraps extension subtables, so callers see the
// real type and the inner subtables. A subtable whose offset can't be resolved is skipped without
// failing the lookup.
std::optional<Lookup> read_lookup(Span list, std::uint16_t index, std::uint16_t extension_type) {
    const std::uint16_t count = u16(list, 0);
    if (index >= count || !fits(list, 2, 2 * std::size_t{count})) return std::nullopt;
    const auto table = at_offset(list, u16(list, 2 + 2 * index), 6);
    if (!table) return std::nullopt;
    const Span t = *table;
    Lookup lookup;
    lookup.type = u16(t, 0);
    lookup.flag = u16(t, 2);
    const std::uint16_t subtables = u16(t, 4);
    if (!fits(t, 6, 2 * std::size_t{subtables})) return std::nullopt;
    std::optional<std::uint16_t> wrapped;
    for (std::size_t i = 0; i < subtables; ++i) {
        const auto sub = at_offset(t, u16(t, 6 + 2 * i), 2);
        if (!sub) continue;
        if (lookup.type != extension_type) {
            lookup.subtables.push_back(*sub);
            continue;
        }
        // Extension: format 1, the wrapped type, a 32-bit offset from the extension subtable.
        if (sub->size() < 8 || u16(*sub, 0) != 1) continue;
        const std::uint16_t type = u16(*sub, 2);
        const auto inner = at_offset(*sub, u32(*sub, 4), 2);
        if (!inner) continue;
        // A lookup has a single type for all its subtables, so extension subtables that wrap
        // different types make the whole lookup unusable.
        if (wrapped && *wrapped != type) return std::nullopt;
        wrapped = type;
        lookup.subtables.push_back(*inner);
    }
    if (lookup.type == extension_type) {
        // With no readable extension subtable the real type is unknown, so there is no lookup to
        // return. An ordinary lookup in that state is still returned, with an empty subtable list.
        if (!wrapped) return std::nullopt;
        lookup.type = *wrapped;
    }
    return lookup;
}

// Sums the deltas of one item, each scaled by how strongly its region applies at the given
// coordinates. The sum is not rounded, and anything unreadable or out of range counts as no
// variation, 0.
double VarStore::delta(std::uint16_t outer, std::uint16_t inner, const std::vector<std::int16_t>& coords) const {
    const Span s = store_;
    if (s.size() < 8 || u16(s, 0) != 1) return 0;
    const std::uint16_t data_count = u16(s, 6);
    if (outer >= data_count || !fits(s, 8, 4 * std::size_t{data_count})) return 0;
    const auto regions = at_offset(s, u32(s, 2), 4);
    const auto data = at_offset(s, u32(s, 8 + 4 * std::size_t{outer}), 6);
    if (!regions || !data) return 0;
    const Span r = *regions, d = *data;
    const std::uint16_t axis_count = u16(r, 0), region_count = u16(r, 2);
    if (!fits(r, 4, std::size_t{region_count} * axis_count * 6)) return 0;
    const std::uint16_t item_count = u16(d, 0), word_field = u16(d, 2), index_count = u16(d, 4);
    if (inner >= item_count || !fits(d, 6, 2 * std::size_t{index_count})) return 0;
    const bool long_words = word_field & 0x8000;
    const std::size_t words = word_field & 0x7FFF;
    // Without this check the unsigned subtraction in the row size would wrap.
    if (words > index_count) return 0;
    const std::size_t word_size = long_words ? 4 : 2, short_size = long_words ? 2 : 1;
    // Each row stores its wide deltas first, then the narrow ones. With 3 columns, 1 of them wide,
    // a row takes 2 + 2 * 1 = 4 bytes, or 4 + 2 * 2 = 8 when the long flag is set.
    const std::size_t row_size = words * word_size + (index_count - words) * short_size;
    const std::size_t row = 6 + 2 * std::size_t{index_count} + row_size * inner;
    if (!fits(d, row, row_size)) return 0;
    double total = 0;
    for (std::size_t k = 0; k < index_count; ++k) {
        const std::uint16_t region = u16(d, 6 + 2 * k);
        if (region >= region_count) continue;
        double scalar = 1;
        for (std::size_t a = 0; a < axis_count && scalar != 0; ++a) {
            const std::size_t at = 4 + (std::size_t{region} * axis_count + a) * 6;
            const int start = i16(r, at), peak = i16(r, at + 2), end = i16(r, at + 4);
            // Axes the caller gives no coordinate for sit at their default, 0.
            const int v = a < coords.size() ? coords[a] : 0;
            // These cases leave the scalar as it is: the axis plays no part, its region is
            // malformed, or the value is right at the peak. The peak test must precede the next
            // line, since a region with peak equal to end would otherwise give 0 at its own peak.
            if (peak == 0 || start > peak || peak > end || (start < 0 && end > 0) || v == peak) continue;
            // Outside the region the delta drops out. Inside, the factor is linear: start 0, peak
            // 16384 and value 8192 give 0.5, so a delta of 30 adds 15. The divisors can't be 0,
            // because the value lies strictly between the bounds.
            if (v <= start || v >= end) scalar = 0;
            else if (v < peak) scalar *= double(v - start) / (peak - start);
            else scalar *= double(end - v) / (end - peak);
        }
        if (scalar == 0) continue;
        double value;
        if (k < words) {
            const std::size_t at = row + k * word_size;
            value = long_words ? static_cast<std::int32_t>(u32(d, at)) : i16(d, at);
        } else {
            const std::size_t at = row + words * word_size + (k - words) * short_size;
            // The cast restores the sign of a one-byte delta: 0xFF is -1, not 255.
            value = long_words ? i16(d, at) : static_cast<std::int8_t>(d[at]);
        }
        total += scalar * value;
    }
    return total;
}

}  // namespace detail

using namespace detail;

namespace {

void add_feature_lookups(Span features, FeatureMap& map, const std::string& script, const std::string& language,
                         std::uint16_t index) {
    const std::uint16_t count = u16(features, 0);
    if (index >= count || !fits(features, 2, 6 * std::size_t{count})) return;
    const std::string tag = tag_text(features, 2 + 6 * index);
    const auto feature = at_offset(features, u16(features, 6 + 6 * index), 4);
    if (!feature) return;
    // The entry is created even if the feature lists no lookups, so the map still records that the
    // tag exists for this script and language.
    auto& list = map[tag][{script, language}];
    const std::uint16_t n = u16(*feature, 2);
    if (fits(*feature, 4, 2 * std::size_t{n}))
        for (std::size_t i = 0; i < n; ++i) list.push_back(u16(*feature, 4 + 2 * i));
    // Several feature records with the same tag can feed one entry, so the merged list is sorted
    // and stripped of duplicates each time: 4, 1 followed by 1, 7 ends as 1, 4, 7.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void add_lang_sys(Span features, FeatureMap& map, Span lang_sys, const std::string& script,
                  const std::string& language) {
    const std::uint16_t n = u16(lang_sys, 4);
    if (!fits(lang_sys, 6, 2 * std::size_t{n})) return;
    for (std::size_t i = 0; i < n; ++i) add_feature_lookups(features, map, script, language, u16(lang_sys, 6 + 2 * i));
}

}  // namespace

// Maps each feature tag to its script and language pairs, and each pair to ascending lookup
// indices. Without a script list the map is empty.
FeatureMap feature_lookup_map(std::optional<Span> scripts, Span features) {
    FeatureMap map;
    if (!scripts) return map;
    const Span s = *scripts;
    const std::uint16_t count = u16(s, 0);
    if (!fits(s, 2, 6 * std::size_t{count})) return map;
    for (std::size_t i = 0; i < count; ++i) {
        const auto script = at_offset(s, u16(s, 6 + 6 * i), 4);
        if (!script) continue;
        const std::string name = tag_text(s, 2 + 6 * i);
        // The default language system has no tag of its own in the table, so it is filed under
        // "dflt". It is added before the language records are checked, and so survives when those
        // don't fit.
        if (const auto dflt = at_offset(*script, u16(*script, 0), 6)) add_lang_sys(features, map, *dflt, name, "dflt");
        const std::uint16_t langs = u16(*script, 2);
        if (!fits(*script, 4, 6 * std::size_t{langs})) continue;
        for (std::size_t l = 0; l < langs; ++l)
            if (const auto sys = at_offset(*script, u16(*script, 8 + 6 * l), 6))
                add_lang_sys(features, map, *sys, name, tag_text(*script, 4 + 6 * l));
    }
    return map;
}

// Returns the name as it can be written in feature file syntax, or no value if it has a character
// or length that can't be written there.
std::optional<std::string> fea_glyph_name(std::string_view name) {
    static constexpr std::string_view keywords[] = {
        "sub", "substitute", "by", "from", "pos", "position", "rsub", "reversesub", "enum", "ignore",
        "lookup", "lookupflag", "feature", "script", "language", "languagesystem", "table", "include", "markClass",
        "anchor", "NULL", "exclude_dflt", "include_dflt", "excludeDFLT", "includeDFLT", "useExtension",
        "contourpoint", "device", "cursive", "base", "ligature", "mark", "ligComponent", "nameid", "parameters",
        "subtable", "valueRecordDef", "anon", "anonymous", "required"};
    if (name.empty() || name.size() > 63 || name.front() == '-') return std::nullopt;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("*+-.^_|~").find(c) != std::string_view::npos;
        if (!ok) return std::nullopt;
    }
    for (std::string_view k : keywords)
        if (name == k) return "\\" + std::string(name);
    return std::string(name);
}

std::vector<std::string> language_system_lines(const std::set<LangSys>& systems) {
    std::vector<LangSys> sorted(systems.begin(), systems.end());
    // False sorts before true, so the DFLT script leads and "dflt" leads within each script. The
    // set's own order would put "latn TRK" before "latn dflt", as capitals compare lower. Feature
    // file syntax wants "DFLT dflt" first when it is present.
    auto key = [](const LangSys& p) { return std::tuple(p.first != "DFLT", p.first, p.second != "dflt", p.second); };
    std::sort(sorted.begin(), sorted.end(), [&](const LangSys& a, const LangSys& b) { return key(a) < key(b); });
    std::vector<std::string> lines;
    for (const auto& [script, language] : sorted) lines.push_back(fmt::format("languagesystem {} {};", script, language));
    return lines;
}

}  // namespace quillery::sfntimport
