// The import driver: required tables, character map, naming, glyph set, colour and the notes
// on what the font holds that the model does not take over.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <functional>
#include <latch>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/color/color.h"
#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/glyphdata/glyphdata.h"
#include "core/loaded/loaded.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/sfnt/bounds.h"
#include "core/sfntimport/internal.h"
#include "core/threads/threads.h"

namespace quillery::sfntimport {

using namespace detail;

namespace {

using cff::make_tag;

// Code point → glyph mappings of one cmap subtable, in the subtable's order; nothing when its
// format is not one of 0, 4, 6, 12 and 13 or it does not fit. The segments of formats 4, 12
// and 13 are sorted and apart by the format, and a code is looked up in the first whose end is
// not below it: a segment that reaches back under an earlier one's end maps only the codes past
// it, so that each code is read once, however many segments claim it.
std::optional<std::vector<std::pair<char32_t, std::uint16_t>>> cmap_mappings(Span t) {
    constexpr std::size_t most = 0x110000;
    std::vector<std::pair<char32_t, std::uint16_t>> out;
    const std::uint16_t format = u16(t, 0);
    switch (format) {
    case 0:
        if (!fits(t, 6, 256)) return std::nullopt;
        for (std::size_t c = 0; c < 256; ++c)
            if (t[6 + c] != 0) out.emplace_back(static_cast<char32_t>(c), t[6 + c]);
        return out;
    case 4: {
        const std::size_t segs = u16(t, 6) / 2;
        if (!fits(t, 14, 8 * segs + 2)) return std::nullopt;
        const std::size_t ends = 14, starts = 16 + 2 * segs, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
        std::uint32_t next = 0;  // the first code no earlier segment's end reaches
        for (std::size_t i = 0; i < segs; ++i) {
            const std::uint32_t start = u16(t, starts + 2 * i), end = u16(t, ends + 2 * i);
            const std::uint16_t delta = u16(t, deltas + 2 * i), range = u16(t, ranges + 2 * i);
            const std::uint32_t from = std::max(start, next);
            next = std::max(next, end + 1);
            for (std::uint32_t c = from; c <= end && c != 0xFFFF; ++c) {
                std::uint16_t g;
                if (range == 0) {
                    g = static_cast<std::uint16_t>(c + delta);
                } else {
                    const std::size_t at = ranges + 2 * i + range + 2 * (c - start);
                    if (!fits(t, at, 2)) break;
                    g = u16(t, at);
                    if (g != 0) g = static_cast<std::uint16_t>(g + delta);
                }
                if (g != 0) out.emplace_back(c, g);
            }
        }
        return out;
    }
    case 6: {
        const std::uint16_t first = u16(t, 6), count = u16(t, 8);
        if (!fits(t, 10, 2 * std::size_t{count})) return std::nullopt;
        for (std::size_t i = 0; i < count; ++i)
            if (const std::uint16_t g = u16(t, 10 + 2 * i); g != 0) out.emplace_back(first + i, g);
        return out;
    }
    case 12:
    case 13: {
        const std::uint32_t groups = u32(t, 12);
        if (t.size() < 16 || (t.size() - 16) / 12 < groups) return std::nullopt;
        std::uint64_t next = 0;
        for (std::size_t i = 0; i < groups; ++i) {
            const std::uint32_t start = u32(t, 16 + 12 * i), end = std::min<std::uint32_t>(u32(t, 20 + 12 * i), 0x10FFFF);
            const std::uint32_t glyph = u32(t, 24 + 12 * i);
            const std::uint64_t from = std::max<std::uint64_t>(start, next);
            next = std::max<std::uint64_t>(next, std::uint64_t{end} + 1);
            for (std::uint64_t c = from; c <= end; ++c) {
                if (out.size() >= most) return out;
                const std::uint64_t g = format == 12 ? glyph + (c - start) : glyph;
                if (g != 0 && g <= 0xFFFF) out.emplace_back(static_cast<char32_t>(c), static_cast<std::uint16_t>(g));
            }
        }
        return out;
    }
    default: return std::nullopt;
    }
}

// The mappings of the preferred subtable: symbol, then full repertoire, then BMP Unicode.
std::vector<std::pair<char32_t, std::uint16_t>> character_map(const sfnt::FontRef& font) {
    const auto cmap = font.table(make_tag("cmap"));
    if (!cmap || cmap->size() < 4) return {};
    const Span t = *cmap;
    const std::uint16_t count = u16(t, 2);
    if (!fits(t, 4, 8 * std::size_t{count})) return {};
    auto rank = [](std::uint16_t platform, std::uint16_t encoding) -> int {
        if (platform == 3 && encoding == 0) return 0;
        if ((platform == 0 && (encoding == 4 || encoding == 6)) || (platform == 3 && encoding == 10)) return 1;
        if ((platform == 0 && encoding <= 3) || (platform == 3 && encoding == 1)) return 2;
        return -1;
    };
    for (int wanted = 0; wanted <= 2; ++wanted) {
        for (std::size_t i = 0; i < count; ++i) {
            if (rank(u16(t, 4 + 8 * i), u16(t, 6 + 8 * i)) != wanted) continue;
            const auto sub = at_offset(t, u32(t, 8 + 8 * i), 4);
            if (!sub) continue;
            if (auto mappings = cmap_mappings(*sub)) return std::move(*mappings);
        }
    }
    return {};
}

// Bytes read as UTF-8, each byte that starts no well-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    while (!bytes.empty()) {
        const auto bad = files::invalid_utf8_at(bytes);
        if (!bad) {
            out += bytes;
            break;
        }
        out += bytes.substr(0, *bad);
        out += "\uFFFD";
        bytes.remove_prefix(*bad + 1);
    }
    return out;
}

std::string first_non_empty(const sfnt::FontRef& font, std::uint16_t id, std::uint16_t fallback) {
    std::string s = sfnt::name_text(font, id);
    return s.empty() ? sfnt::name_text(font, fallback) : s;
}

// How many languages other than US English the Windows name records use.
std::size_t localized_languages(const sfnt::FontRef& font) {
    const auto name = font.table(make_tag("name"));
    if (!name || name->size() < 6) return 0;
    const std::size_t count = u16(*name, 2);
    if (!fits(*name, 6, 12 * count)) return 0;
    std::set<std::uint16_t> languages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        if (u16(*name, at) == 3 && u16(*name, at + 4) != 0x0409) languages.insert(u16(*name, at + 4));
    }
    return languages.size();
}

// The BASE table as feature code, so that the font builds it again: its baseline tags and, per
// script, the default baseline and one coordinate per tag. None when the table holds what the
// feature code cannot say again as it stands (a coordinate tied to a glyph's point or moved by
// a device or a variation, extents, language systems) or does not read.
std::optional<std::string> base_feature_code(const sfnt::FontRef& font) {
    const auto table = font.table(make_tag("BASE"));
    if (!table) return std::nullopt;
    const Span b = *table;
    auto fits = [&](std::size_t at, std::size_t n) { return at <= b.size() && n <= b.size() - at; };
    if (!fits(0, 8) || u16(b, 0) != 1) return std::nullopt;
    if (u16(b, 2) == 1 && fits(8, 4) && u32(b, 8) != 0) return std::nullopt;  // an item variation store
    auto tag_at = [&](std::size_t at) {
        std::string t(reinterpret_cast<const char*>(b.data() + at), 4);
        while (t.ends_with(' ')) t.pop_back();
        return t;
    };
    auto good_tag = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    };
    std::string code;
    for (const auto& [axis_at, axis_name] : {std::pair<std::size_t, const char*>{4, "HorizAxis"}, {6, "VertAxis"}}) {
        const std::size_t axis = u16(b, axis_at);
        if (!axis) continue;
        if (!fits(axis, 4)) return std::nullopt;
        const std::size_t tags_at = axis + u16(b, axis), scripts_at = axis + u16(b, axis + 2);
        if (tags_at == axis || scripts_at == axis || !fits(tags_at, 2) || !fits(scripts_at, 2)) return std::nullopt;
        const std::size_t tag_count = u16(b, tags_at), script_count = u16(b, scripts_at);
        if (!fits(tags_at + 2, 4 * tag_count) || !fits(scripts_at + 2, 6 * script_count) || tag_count == 0) return std::nullopt;
        std::vector<std::string> tags;
        code += fmt::format("    {}.BaseTagList", axis_name);
        for (std::size_t i = 0; i < tag_count; ++i) {
            tags.push_back(tag_at(tags_at + 2 + 4 * i));
            if (!good_tag(tags.back())) return std::nullopt;
            code += " " + tags.back();
        }
        code += fmt::format(";\n    {}.BaseScriptList", axis_name);
        for (std::size_t i = 0; i < script_count; ++i) {
            const std::size_t record = scripts_at + 2 + 6 * i;
            const std::string script = tag_at(record);
            const std::size_t at = scripts_at + u16(b, record + 4);
            if (!good_tag(script) || !fits(at, 6) || u16(b, at + 2) != 0 || u16(b, at + 4) != 0 || !u16(b, at)) return std::nullopt;
            const std::size_t values = at + u16(b, at);
            if (!fits(values, 4) || u16(b, values) >= tag_count || u16(b, values + 2) != tag_count ||
                !fits(values + 4, 2 * tag_count))
                return std::nullopt;
            code += fmt::format("{}\n        {} {}", i ? "," : "", script, tags[u16(b, values)]);
            for (std::size_t k = 0; k < tag_count; ++k) {
                const std::size_t coord = values + u16(b, values + 4 + 2 * k);
                if (coord == values || !fits(coord, 4)) return std::nullopt;
                const unsigned format = u16(b, coord);
                if (format == 2 || format > 3 || format == 0 || (format == 3 && (!fits(coord, 6) || u16(b, coord + 4) != 0)))
                    return std::nullopt;
                code += fmt::format(" {}", i16(b, coord + 2));
            }
        }
        code += ";\n";
    }
    if (code.empty()) return std::nullopt;
    return "table BASE {\n" + code + "} BASE;\n";
}

// Notes on the tables the model does not take over, in the report's order; the BASE table is
// not one of them when its feature code carries it.
void push_table_notes(const sfnt::FontRef& font, ImportReport& report, bool base_carried = false) {
    auto has = [&](const char (&tag)[5]) { return font.table(make_tag(tag)).has_value(); };
    auto present = [&](std::initializer_list<const char*> tags) {
        std::vector<std::string> found;
        for (const char* tag : tags) {
            if (!font.table(cff::Tag{std::uint8_t(tag[0]), std::uint8_t(tag[1]), std::uint8_t(tag[2]),
                                     std::uint8_t(tag[3])}))
                continue;
            std::string s(tag);
            while (s.ends_with(' ')) s.pop_back();
            found.push_back(s);
        }
        std::string out;
        for (const auto& s : found) out += (out.empty() ? "" : ", ") + s;
        return out;
    };
    if (const auto colr = font.table(make_tag("COLR")); colr && colr->size() >= 14 && u16(*colr, 0) != 0)
        report.push_note(ImportNote::Kind::colr_v1);
    if (has("fpgm") || has("prep") || has("cvt "))
        report.push_note(ImportNote::Kind::truetype_hinting);
    if (has("CFF ") || has("CFF2"))
        report.push_note(ImportNote::Kind::postscript_hints);
    if (auto aat = present({"morx", "mort", "kerx", "feat", "trak", "just", "opbd", "prop", "lcar", "ankr"}); !aat.empty())
        report.push_note(ImportNote::Kind::aat_tables, {aat});
    if (auto bitmaps = present({"sbix", "CBDT", "EBDT", "SVG "}); !bitmaps.empty())
        report.push_note(ImportNote::Kind::bitmap_glyphs, {bitmaps});
    if (has("vmtx") || has("VORG")) report.push_note(ImportNote::Kind::vertical_metrics);
    if (auto math = base_carried ? present({"MATH", "JSTF"}) : present({"MATH", "BASE", "JSTF"}); !math.empty())
        report.push_note(ImportNote::Kind::math_tables, {math});
    if (const std::size_t n = localized_languages(font); n >= 1)
        report.push_note(ImportNote::Kind::localized_names, {std::to_string(n)});
}

// Unique glyph names: a repeat gets ".001", ".002", ... raised until the name is free, so that
// a font naming glyphs a, a and a.001 does not end with two a.001.
class NameDeduper {
public:
    explicit NameDeduper(std::size_t names) { used_.reserve(names); }
    std::string take(std::string name) {
        if (used_.insert(name).second) return name;
        std::size_t& k = repeats_[name];
        std::string candidate;
        do candidate = fmt::format("{}.{:03}", name, ++k);
        while (!used_.insert(candidate).second);
        return candidate;
    }

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, std::size_t> repeats_;
};

}  // namespace

std::string clean_vendor_id(std::string_view text) {
    std::string s(text);
    while (true) {
        const auto open = s.find("{0x");
        if (open == std::string::npos) break;
        const auto close = s.find('}', open);
        if (close == std::string::npos || close - open > 7) break;
        s.erase(open, close - open + 1);
    }
    std::string out;
    for (char c : s)
        if (c >= 33 && c <= 126 && out.size() < 4) out += c;
    if (!out.empty()) out.resize(4, ' ');
    return out;
}

std::string initial_master(const model::Font& font) {
    if (font.masters.empty()) return {};
    return font.import_report ? font.default_master().id : font.masters.front().id;
}

std::vector<std::string> head_strings(const std::vector<model::Axis>& axes) {
    std::vector<std::string> out;
    out.reserve(axes.size());
    for (const auto& a : axes) out.push_back(a.tag);
    return out;
}

namespace {

// The font's names, version and vendor from its name, head and OS/2 tables.
void import_info(const sfnt::FontRef& file, Span head, model::Font& font) {
    font.info.upm = u16(head, 18);
    font.info.family = first_non_empty(file, 16, 1);
    if (font.info.family.empty()) font.info.family = "Sans titre";
    font.info.copyright = sfnt::name_text(file, 0);
    font.info.designer = sfnt::name_text(file, 9);
    font.info.designer_url = sfnt::name_text(file, 12);
    font.info.manufacturer = sfnt::name_text(file, 8);
    font.info.manufacturer_url = sfnt::name_text(file, 11);
    font.info.license = sfnt::name_text(file, 13);
    font.info.license_url = sfnt::name_text(file, 14);
    font.info.description = sfnt::name_text(file, 10);

    const double revision = static_cast<std::int16_t>(u16(head, 4)) + u16(head, 6) / 65536.0;
    if (std::isfinite(revision) && revision >= 0 && revision < 65535) {
        font.info.version_major = static_cast<std::uint16_t>(revision);
        font.info.version_minor =
            static_cast<std::uint16_t>(std::min(999.0, round_half_away((revision - std::trunc(revision)) * 1000)));
    }
    if (const auto os2 = file.table(make_tag("OS/2")); os2 && os2->size() >= 78) {
        font.info.vendor_id = clean_vendor_id(lossy_utf8({reinterpret_cast<const char*>(os2->data() + 58), 4}));
        // The embedding, the panose and the fsSelection bits the style does not give (bold,
        // italic and regular come from the style names again).
        auto& tables = *font.info.tables;
        tables.fs_type = static_cast<std::uint16_t>(u16(*os2, 8));
        std::array<std::uint8_t, 10> panose{};
        std::copy_n(os2->begin() + 32, 10, panose.begin());
        tables.panose = panose;
        tables.selection = static_cast<std::uint16_t>(u16(*os2, 62) & ~0x61u);
        tables.unicode_ranges = std::array<std::uint32_t, 4>{u32(*os2, 42), u32(*os2, 46), u32(*os2, 50), u32(*os2, 54)};
        if (u16(*os2, 0) >= 1 && os2->size() >= 86) tables.code_pages = std::array<std::uint32_t, 2>{u32(*os2, 78), u32(*os2, 82)};
    }
    font.info.tables->head_flags = static_cast<std::uint16_t>(u16(head, 16));
    if (head.size() >= 48) font.info.tables->lowest_rec_ppem = static_cast<std::uint16_t>(u16(head, 46));
    if (head.size() >= 28) {
        const std::int64_t seconds = (static_cast<std::int64_t>(u32(head, 20)) << 32 | u32(head, 24)) - 2082844800;
        const std::time_t t = static_cast<std::time_t>(seconds);
        std::tm tm{};
        if (seconds > 0 && gmtime_r(&t, &tm))
            font.info.tables->created = fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                                   tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    if (const auto gasp = file.table(make_tag("gasp")); gasp && gasp->size() >= 4 && gasp->size() >= 4 + 4 * std::size_t{u16(*gasp, 2)}) {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
        for (std::size_t i = 0; i < u16(*gasp, 2); ++i)
            ranges.emplace_back(static_cast<std::uint16_t>(u16(*gasp, 4 + 4 * i)), static_cast<std::uint16_t>(u16(*gasp, 6 + 4 * i)));
        font.info.tables->gasp = std::move(ranges);
    }
    // The Windows English names the information has no field for (the trademark, the sample text).
    for (std::uint16_t id : {7, 19})
        if (std::string text = sfnt::name_text(file, id); !text.empty()) font.info.tables->names.push_back({id, 3, 1, 0x409, text});
    if (const auto post = file.table(make_tag("post")); post && post->size() >= 16)
        font.info.tables->fixed_pitch = u32(*post, 12) != 0;
    // A variable font keeps its own naming: the names built again from its default master
    // would not be its own (a family named after the default's style, names it lacks).
    if (file.table(make_tag("fvar")))
        for (std::uint16_t id : {1, 2, 4, 6, 16, 17}) font.info.tables->variable_names.emplace_back(id, sfnt::name_text(file, id));
}

// The note on a revision of the binary that gives no version: the version stays 1.0.
void push_replaced_notes(Span head, ImportReport& report) {
    const double revision = static_cast<std::int16_t>(u16(head, 4)) + u16(head, 6) / 65536.0;
    if (std::isfinite(revision) && revision >= 0 && revision < 65535) return;
    report.push_note(ImportNote::Kind::unusable_revision, {fmt::format("{:.3f}", revision)});
}

// One glyph per glyph index, named from the file, else from its first code point, else by index.
void import_glyph_names(const sfnt::Reader& reader, model::Font& font,
                        std::vector<std::vector<char32_t>>& code_points) {
    NameDeduper names(code_points.size());
    font.glyphs.reserve(code_points.size());
    for (std::size_t g = 0; g < code_points.size(); ++g) {
        auto& cps = code_points[g];
        std::sort(cps.begin(), cps.end());
        std::string name = reader.glyph_name(static_cast<std::uint32_t>(g));
        if (name.empty() || !files::is_valid_utf8(name)) {
            if (!cps.empty()) name = glyphdata::name_for_char(cps.front());
            else if (g == 0) name = ".notdef";
            else name = fmt::format("glyph{:05}", g);
        }
        model::Glyph glyph = model::Glyph::make(names.take(std::move(name)));
        glyph.unicodes.assign(cps.begin(), cps.end());
        font.glyphs.push_back(std::move(glyph));
    }
}

// GDEF's glyph classes as each glyph's stated class, so that the font compiles to them again (a
// glyph the class definition leaves out is unassigned); nothing without a class definition.
void import_glyph_classes(const sfnt::FontRef& file, model::Font& font) {
    const auto gdef = file.table(make_tag("GDEF"));
    if (!gdef || gdef->size() < 12 || u16(*gdef, 0) != 1) return;
    const std::size_t at = u16(*gdef, 4);
    if (at == 0 || at >= gdef->size()) return;
    std::vector<std::uint16_t> classes(font.glyphs.size(), 0);
    if (!read_class_def(gdef->subspan(at), classes)) return;
    for (std::size_t g = 0; g < font.glyphs.size(); ++g) {
        const auto c = classes[g] <= 4 ? static_cast<glyphdata::LayoutClass>(classes[g]) : glyphdata::LayoutClass::none;
        font.glyphs[g].stated.opentype = glyphdata::layout_class_word(c);
    }
}

// The colour layers of version 0 and the palettes.
void import_colour(Span bytes, model::Font& font, std::size_t glyph_count) {
    font.palettes = color::read_palettes(bytes);
    for (std::size_t g = 0; g < glyph_count; ++g) {
        const auto layers = color::read_layers_v0(bytes, static_cast<std::uint32_t>(g));
        if (!layers) continue;
        auto& out = font.glyphs[g].color_layers;
        for (const auto& [layer, palette] : *layers)
            if (layer < glyph_count) out.push_back({font.glyphs[layer].name, palette});
    }
}

// Whether the components of some glyph lead back to it, as the font's own search for cycles
// sees them: glyph by glyph through every layer, a component whose base is no glyph leading
// nowhere (the glyphs' names are unique: each glyph is the one its name finds). Far cheaper
// than that search, which is left to name the cycle when there is one.
bool has_component_cycle(const model::Font& font) {
    const std::size_t n = font.glyphs.size();
    std::vector<std::uint32_t> begin(n + 1, 0), edges;
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [key, layer] : font.glyphs[i].layers)
            for (const auto& c : layer.components)
                if (const auto j = font.glyph_index(c.base)) edges.push_back(static_cast<std::uint32_t>(*j));
        begin[i + 1] = static_cast<std::uint32_t>(edges.size());
    }
    if (edges.empty()) return false;
    // Depth first without recursion (chains may be long): a glyph met again while it is on
    // the path closes a cycle.
    enum : char { unseen, on_path, done };
    std::vector<char> state(n, unseen);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk;  // glyph, its next edge
    for (std::uint32_t root = 0; root < n; ++root) {
        if (state[root] != unseen) continue;
        state[root] = on_path;
        walk.emplace_back(root, begin[root]);
        while (!walk.empty()) {
            const auto [v, e] = walk.back();
            if (e == begin[v + 1]) {
                state[v] = done;
                walk.pop_back();
                continue;
            }
            ++walk.back().second;
            const std::uint32_t w = edges[e];
            if (state[w] == on_path) return true;
            if (state[w] == unseen) {
                state[w] = on_path;
                walk.emplace_back(w, begin[w]);
            }
        }
    }
    return false;
}

// The notes on the tables the model does not take over and on damaged tables.
void table_notes(const sfnt::FontRef& file, ImportReport& report, bool base_carried) {
    push_table_notes(file, report, base_carried);
    // A damaged table is read as far as it fits; the report says where it stops fitting.
    for (const sfnt::TableBounds& damaged : sfnt::check_tables(file))
        report.lost.push_back(ImportNote{.kind = ImportNote::Kind::damaged_table, .bounds = damaged});
}

// The kerning and groups made in a font of their own joined to the font's, master by master
// (`kerned` has the font's masters, in its order).
void join_kerning(model::Font& font, model::Font& kerned) {
    for (std::size_t m = 0; m < font.masters.size() && m < kerned.masters.size(); ++m) {
        auto& into = font.masters[m].kerning;
        auto& from = kerned.masters[m].kerning;
        if (into.empty()) into = std::move(from);
        else
            for (auto& [first, row] : from)
                for (auto& [second, value] : row) into[first].insert_or_assign(second, value);
    }
    if (font.groups.empty()) font.groups = std::move(kerned.groups);
    else
        for (auto& [name, members] : kerned.groups) font.groups[name] = std::move(members);
}

// The features' first line that says what was not read.
void finish_report(model::Font& font, const ImportReport& report) {
    if (!report.lost.empty()) {
        const std::string line = "# Import : non relu — " + report.lost_text(true);
        const bool has_code = font.features.find_first_not_of(" \t\n\r\f\v") != std::string::npos;
        font.features = has_code ? line + "\n" + font.features : line;
    }
}

// A stage's part of the report added to the whole: its notes after the ones there, its counts.
void append_report(ImportReport& into, ImportReport& part) {
    into.lost.insert(into.lost.end(), std::make_move_iterator(part.lost.begin()), std::make_move_iterator(part.lost.end()));
    into.feature_tags.insert(into.feature_tags.end(), part.feature_tags.begin(), part.feature_tags.end());
    into.kern_pairs += part.kern_pairs;
    into.kern_groups += part.kern_groups;
    into.anchors += part.anchors;
    into.gsub_lookups += part.gsub_lookups;
}

}  // namespace

std::expected<model::Font, files::ReadError> import(Span bytes) {
    using Kind = files::ReadError::Kind;
    const auto refused = [](Kind kind, lang::Text detail = {}) {
        files::ReadError e;
        e.kind = kind;
        e.detail = std::move(detail.detail);
        e.detail_fr = std::move(detail.detail_fr);
        return std::unexpected(std::move(e));
    };
    const bool collection = bytes.size() >= 12 && u32(bytes, 0) == 0x74746366;
    auto opened = sfnt::Reader::open(bytes);
    if (!opened) return refused(Kind::unreadable_binary, std::move(opened.error()));
    const sfnt::Reader& reader = *opened;
    const sfnt::FontRef& file = reader.directory();
    const auto head = file.table(make_tag("head"));
    if (!head || head->size() < 54) return refused(Kind::no_head_table);
    const auto maxp = file.table(make_tag("maxp"));
    if (!maxp || maxp->size() < 6) return refused(Kind::no_maxp_table);
    const std::size_t glyph_count = u16(*maxp, 4);

    auto report = std::make_shared<ImportReport>();

    std::vector<std::vector<char32_t>> code_points(glyph_count);
    for (const auto& [c, g] : character_map(file))
        if (g < glyph_count) code_points[g].push_back(c);

    model::Font font;
    import_info(file, *head, font);
    report->licence = propose::licence_kind_of(font.info.license, font.info.license_url, font.info.copyright);
    if (collection) {
        const std::uint32_t fonts = u32(bytes, 8);
        report->push_note(ImportNote::Kind::collection, {std::to_string(fonts)});
    }
    const std::string subfamily = first_non_empty(file, 17, 2);

    const MasterSet set = import_masters(reader, font, subfamily, *report);
    push_replaced_notes(*head, *report);
    report->axes = head_strings(font.axes);
    report->masters = font.masters.size();
    report->instances = font.instances.size();

    // Names and code points first: outlines and components refer to glyphs by name.
    import_glyph_names(reader, font, code_points);
    std::vector<std::string> names;
    names.reserve(font.glyphs.size());
    for (const auto& g : font.glyphs) names.push_back(g.name);
    const PositioningPlan plan = plan_positioning(reader);

    // The stages that write separate parts of the font run at the same time: the substitutions
    // (the features: their lookups translated and their blocks checked by several threads,
    // then the code made and the rest checked) with the glyph map that checks their code, the
    // kerning (groups and the masters' kerning), the colour layers, the notes on the tables,
    // and the outlines in runs of glyphs (their layers). Once the outlines are drawn, the
    // indexes and the heights, then the anchors (each layer's anchors) beside the components
    // (its contours and components) in runs of glyphs. Once all but the substitutions are done,
    // the font's finishing, beside them. Threads take the stages in order, the longest first; a
    // stage that waits for others comes after them, so that they are taken (or done, on one
    // thread) before it.
    // Each stage keeps its notes apart; they join the report in the order of a run of the
    // stages one after the other.
    ImportReport outline_notes, pair_notes, anchor_notes, kern_table_notes, substitution_notes, table_report;
    OutlineJob outlines(reader, font, set.masters, set.default_index, 48);
    const bool has_gsub = file.table(make_tag("GSUB")).has_value();
    std::optional<fea::GlyphMap> glyph_map;
    std::latch glyph_map_made(1), outlines_drawn(static_cast<std::ptrdiff_t>(outlines.chunks())), heights_measured(1);
    // Counts a stage done however it ends: the stages waiting for it then go on, and the
    // failure comes out of the loop.
    struct Done {
        std::latch& latch;
        ~Done() { latch.count_down(); }
    };
    auto wait_glyph_map = [&]() -> const fea::GlyphMap& {
        glyph_map_made.wait();
        if (!glyph_map) throw std::bad_alloc();
        return *glyph_map;
    };
    DrawnStarts starts;
    constexpr std::size_t component_run = 128;
    const std::size_t component_runs = (font.glyphs.size() + component_run - 1) / component_run;
    SubstitutionJob substitutions(reader, names, plan.systems);
    const unsigned translators = threads::worker_count(0);
    std::latch substitutions_read(1), substitutions_translated(translators);
    // The stages that write the glyphs and palettes, and the search for component cycles: the
    // font's finishing waits for them. The kerning is made in a font of its own (the masters by
    // their identifiers, the groups) and joins the font after its finishing: the finishing's
    // repair would change nothing in it when its numbers are all finite and it has no empty
    // row, and repairs it after joining when they are not, which ends the same.
    std::latch drawn(static_cast<std::ptrdiff_t>(3 + component_runs)), components_placed(
        static_cast<std::ptrdiff_t>(component_runs));
    bool acyclic = false, kerning_clean = false;
    model::Font kerned;
    kerned.masters.clear();  // a new font has a master of its own
    for (const auto& m : font.masters) {
        model::Master k;
        k.id = m.id;
        kerned.masters.push_back(std::move(k));
    }
    std::vector<std::function<void()>> tasks = {
        // The kerning first: in a variable font, the longest stage.
        [&] {
            import_kerning(reader, plan, kerned, names, set.masters, pair_notes, kern_table_notes);
            kerning_clean = std::all_of(kerned.masters.begin(), kerned.masters.end(), [](const model::Master& m) {
                return std::all_of(m.kerning.begin(), m.kerning.end(), [](const auto& row) {
                    return !row.second.empty() && std::all_of(row.second.begin(), row.second.end(),
                                                              [](const auto& e) { return std::isfinite(e.second); });
                });
            });
        },
        [&] {
            const Done done{glyph_map_made};
            if (has_gsub) glyph_map = fea::GlyphMap::from_names(names);
        },
        [&] {
            const Done done{substitutions_read};
            substitutions.prepare();
        },
    };
    auto translator = [&] {
        const Done done{substitutions_translated};
        substitutions_read.wait();
        substitutions.translate(wait_glyph_map);
    };
    // One translator takes the first lookups (often the longest) before the outlines are
    // drawn, the others after.
    tasks.push_back(translator);
    for (std::size_t c = 0; c < outlines.chunks(); ++c)
        tasks.push_back([&, c] {
            const Done done{outlines_drawn};
            outlines.draw(c);
        });
    tasks.push_back([&] {
        const Done finished{drawn};
        {
            const Done done{heights_measured};
            outlines_drawn.wait();
            const std::size_t incompatible = outlines.finish(starts);
            if (incompatible > 0)
                outline_notes.push_note(ImportNote::Kind::incompatible_outlines, {std::to_string(incompatible)});
            font.reindex();
            measure_heights(font, set.default_index);
        }
        import_anchors(plan, font, set.masters, set.default_index, anchor_notes);
    });
    for (unsigned t = 1; t < translators; ++t) tasks.push_back(translator);
    tasks.push_back([&] {
        substitutions_translated.wait();
        substitutions.finish(font, wait_glyph_map, substitution_notes);
        glyph_map.reset();  // its last user is done: freed here rather than at the end
    });
    const std::optional<std::string> base_code = base_feature_code(file);
    tasks.push_back([&] { table_notes(file, table_report, base_code.has_value()); });
    tasks.push_back([&] {
        const Done done{drawn};
        import_colour(bytes, font, glyph_count);
    });
    for (std::size_t r = 0; r < component_runs; ++r)
        tasks.push_back([&, r] {
            const Done done{drawn}, placed{components_placed};
            heights_measured.wait();
            import_components(reader, font, set.masters, set.default_index, starts, r * component_run, (r + 1) * component_run);
        });
    // Component cycles, looked for once the components are placed: no later stage changes one.
    tasks.push_back([&] {
        const Done done{drawn};
        components_placed.wait();
        acyclic = !has_component_cycle(font);
    });
    // The finishing every reader ends with, beside the substitutions (which write only the
    // feature code): the indexes are those built once the outlines were drawn.
    tasks.push_back([&] {
        drawn.wait();
        loaded::finish(font, 0, {.indexed = true, .acyclic = acyclic});
    });
    threads::parallel_for(tasks.size(), [&](std::size_t i) { tasks[i](); });
    join_kerning(font, kerned);
    import_glyph_classes(file, font);
    if (!kerning_clean) font.load_notes.repaired += font.sanitize(&font.load_notes.repairs);
    report->glyphs = font.glyphs.size();
    for (ImportReport* part : {&outline_notes, &pair_notes, &anchor_notes, &kern_table_notes, &substitution_notes, &table_report})
        append_report(*report, *part);
    if (base_code) {
        const bool has_code = font.features.find_first_not_of(" \t\n\r\f\v") != std::string::npos;
        font.features += (has_code && !font.features.ends_with("\n") ? "\n\n" : has_code ? "\n" : "") + *base_code;
    }
    finish_report(font, *report);
    font.import_report = std::move(report);
    return font;
}

}  // namespace quillery::sfntimport
