// The font view's rules without drawing: filters and search, the grid's geometry, the
// cursor and click rules, cell texts, list columns and order, the sidebearing cache and the
// reading of typed metric values.
#include "app/lang/lang.h"
#include "app/ui/fontview/fontview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"

namespace quillery::ui::fontview {

// ---- Text helpers ----

bool white_space(std::uint32_t c) {
    // Zero-width characters such as U+200B are not in this set, so trimming keeps them and a
    // search made of one is not empty.
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// One UTF-8 character at `i`: its code point and byte length (U+FFFD and 1 when malformed).
std::pair<std::uint32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    // The caller must pass an index inside the text, since this byte is read unchecked. The
    // returned length is at least 1, which is what lets the loops that advance by it finish.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t n = 0;
    std::uint32_t c = 0;
    // The high bits of the lead byte give the length, and the mask keeps its payload bits. For C3
    // A9 the lead gives n = 2 and c = 3, and the second byte makes it (3 << 6) | 0x29 = 0xE9.
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        c = b0 & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    // A sequence cut off by the end of the text, or broken by a wrong continuation byte, consumes
    // one byte only, so decoding resumes at the next byte and a valid character there is not
    // swallowed.
    if (i + n > s.size()) return {0xFFFD, 1};
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by sequence length: the smallest code point that needs that many bytes. C0 AF
    // decodes to 0x2F, below the 0x80 required for two bytes, so it is refused as overlong.
    // Overlong forms, surrogates and values above U+10FFFF are well-shaped sequences, so they are
    // consumed whole.
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, n};
    return {c, n};
}

}  // namespace

// The result is a view into the argument's bytes and is valid only as long as they are. Text that
// is all white space gives an empty view, because the first loop then reaches the end and the
// second does not run.
std::string_view trim_white(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, n] = decode_at(text, begin);
        if (!white_space(c)) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        auto [c, n] = decode_at(text, start);
        // The decoded character must end exactly at the current end. In "a", space, stray byte 80,
        // the step back lands on the space, whose length 1 falls short of the end, so the loop
        // stops and the stray byte is kept instead of being cut with the space.
        if (!white_space(c) || start + n != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Only the bytes A to Z change, so multi-byte UTF-8 sequences pass through intact and accented
// capitals keep their case.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Malformed input does not fail: each undecodable piece becomes one U+FFFD, so the count of
// characters stays defined for any bytes.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto [c, n] = decode_at(text, i);
        out.push_back(static_cast<char32_t>(c));
        i += n;
    }
    return out;
}

// True for a character that leaves something to show as far as its code tells: surrogates, control
// characters, white space and values past U+10FFFF are refused. Whether a code point is assigned
// is not looked at.
bool printable(std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 32 || (c >= 127 && c <= 159)) return false;
    return !white_space(c);
}

// Four digits is a minimum, not a limit: 0x41 gives U+0041 and 0x1F600 gives U+1F600.
std::string code_point_text(std::uint32_t c) { return fmt::format("U+{:04X}", c); }

std::string number_text(double value) {
    // Infinity and NaN give an empty text, so callers can show a blank instead of a word.
    if (!std::isfinite(value)) return {};
    // Negative zero also compares equal to 0.0 and would otherwise be written as "-0".
    if (value == 0.0) return "0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // Fixed notation writes out every integer digit, so a value such as 1e300 does not fit the 64
    // bytes; the conversion then reports an error and the text is empty.
    if (ec != std::errc()) return {};
    // Fixed notation of the shortest round trip: the digits as they are.
    return std::string(buffer, end);
}

// ---- Filters and search ----

namespace {

// The row is the category number a filter carries as its argument, and the column is 0 for French
// and 1 for English. Row order must therefore follow the numeric values that category_in returns.
constexpr std::string_view category_names[9][2] = {
    {"Capitales", "Uppercase"}, {"Bas de casse", "Lowercase"}, {"Chiffres", "Figures"},
    {"Ponctuation", "Punctuation"}, {"Symboles", "Symbols"}, {"Signes diacritiques", "Marks"},
    {"Espaces", "Spaces"}, {"Autres", "Other"}, {"Lettres", "Letters"},
};
// Same layout as the category names; rows follow the numeric script values that the filter
// compares with its argument.
constexpr std::string_view script_names[5][2] = {
    {"Latin", "Latin"}, {"Grec", "Greek"}, {"Cyrillique", "Cyrillic"}, {"Signes communs", "Common signs"},
    {"Autres écritures", "Other scripts"},
};

// A glyph's category as the overview sorts it: its own (stated or from the glyph data), a
// variant read through the font's glyph it varies.
std::uint8_t category_in(const model::Font& font, const model::Glyph& glyph) {
    // The lookup lends a pointer to the vector held by the font's glyph, without copying it, and
    // gives null for a name the font does not have.
    const glyphdata::CodePoints code_points = [&](std::string_view name) -> const std::vector<std::uint32_t>* {
        const model::Glyph* g = font.glyph(name);
        return g ? &g->unicodes : nullptr;
    };
    return static_cast<std::uint8_t>(glyphdata::own_category(glyph, code_points));
}

// The pointer leads into the glyph's own layer map, so it must not outlive a change to that map.
// Null means that the glyph has no layer for this master, which callers treat as nothing drawn.
const model::Layer* layer_in(const model::Glyph& glyph, std::string_view master_id) {
    auto it = glyph.layers.find(master_id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

}  // namespace

std::string filter_name(bool english, std::uint8_t kind, std::uint8_t arg) {
    // Picks the column of the name tables: 0 for French, 1 for English.
    const int e = lang::tr(english, 0, 1);
    switch (kind) {
        // An argument past the table is clamped to the last row, so an unexpected number still
        // yields a name instead of reading outside the array.
        case 1: return std::string(category_names[std::min<int>(arg, 8)][e]);
        case 2: return std::string(script_names[std::min<int>(arg, 4)][e]);
        case 3: return lang::tr(english, "Fantômes et vides", "Ghosts and empty");
        case 4: return lang::tr(english, "Dessinés", "Drawn");
        case 5: return "Composites";
        case 6: return lang::tr(english, "Non interpolables", "Not interpolable");
        case 7: return lang::tr(english, "Couleur", "Colour");
        case 8: return lang::tr(english, "Calques couleur", "Colour layers");
        // Kind 0, which lets every glyph through, has no name here and gives an empty text like an
        // unknown kind.
        default: return {};
    }
}

GlyphFilter::GlyphFilter(const model::Font& font, std::string_view master_id, std::uint8_t kind, std::uint8_t arg)
    : font_(font), master_id_(master_id), kind_(kind), arg_(arg) {
    // Only kind 8 needs to know which glyphs serve as colour layers of others. Collecting their
    // names once makes each later test a set lookup instead of another walk over the whole font.
    if (kind != 8) return;
    for (const model::Glyph& other : font.glyphs)
        for (const model::ColorLayer& c : other.color_layers) colour_sources_.insert(c.glyph);
}

bool GlyphFilter::operator()(const model::Glyph& glyph) const {
    switch (kind_) {
        // Kind 0 accepts everything, while a kind that is not listed accepts nothing.
        case 0: return true;
        case 1: return category_in(font_, glyph) == arg_;
        case 2: return static_cast<std::uint8_t>(glyphdata::script(glyph)) == arg_;
        // Kinds 3 and 4 are exact complements: a glyph without a layer for this master, or with a
        // layer holding neither contours nor components, passes 3 and fails 4. Both depend on the
        // master, so the same glyph can change sides when the master changes.
        case 3: {
            const model::Layer* layer = layer_in(glyph, master_id_);
            return !layer || (layer->contours.empty() && layer->components.empty());
        }
        case 4: {
            const model::Layer* layer = layer_in(glyph, master_id_);
            return layer && (!layer->contours.empty() || !layer->components.empty());
        }
        // One component is enough; a layer that mixes contours and components counts as a
        // composite too.
        case 5: {
            const model::Layer* layer = layer_in(glyph, master_id_);
            return layer && !layer->components.empty();
        }
        case 6: return interp::glyph_issue_in(font_, glyph, false).has_value();
        // Kinds 7 and 8 look at the two ends of the same link: 7 keeps the glyphs that have colour
        // layers, 8 keeps the glyphs that those layers name.
        case 7: return !glyph.color_layers.empty();
        case 8: return colour_sources_.contains(glyph.name);
        default: return false;
    }
}

// Counts run parallel to the filters given, so out[k] belongs to filters[k]. A glyph is counted in
// every row it passes, so the counts need not add up to the size of the font.
std::vector<std::size_t> filter_counts(const model::Font& font, std::string_view master_id,
                                       const std::vector<std::pair<std::uint8_t, std::uint8_t>>& filters) {
    std::vector<GlyphFilter> tests;
    tests.reserve(filters.size());
    for (const auto& [kind, arg] : filters) tests.emplace_back(font, master_id, kind, arg);
    std::vector<std::size_t> out(filters.size(), 0);
    // Category and script lookups are skipped altogether when no row asks for them.
    const auto asks = [&](std::uint8_t kind) { return std::ranges::any_of(filters, [&](const auto& f) { return f.first == kind; }); };
    const bool categories = asks(1), scripts = asks(2);
    for (const model::Glyph& glyph : font.glyphs) {
        // The category and the script are weighed once per glyph, whatever the rows asking.
        const auto category = categories ? category_in(font, glyph) : std::uint8_t{0};
        const auto script = scripts ? static_cast<std::uint8_t>(glyphdata::script(glyph)) : std::uint8_t{0};
        for (std::size_t k = 0; k < filters.size(); ++k) {
            const auto [kind, arg] = filters[k];
            // The placeholder 0 set when a lookup is skipped is also a real category and script
            // number. It does no harm because these comparisons are reached only for a kind that
            // some row asked for, and then the value was computed.
            const bool in = kind == 1 ? category == arg : kind == 2 ? script == arg : tests[k](glyph);
            out[k] += in ? 1 : 0;
        }
    }
    return out;
}

// Does the trimming, lowering and decoding once, so that matching and ranking can reuse the result
// for every glyph.
Search prepare_search(std::string_view text) {
    Search s;
    s.trimmed = std::string(trim_white(text));
    s.lower = lower_ascii(s.trimmed);
    const std::u32string cps = code_points(s.trimmed);
    // Counted in characters, not bytes: a typed "é" takes two bytes but is still a single
    // character and can match by code point. Two or more characters leave this unset.
    if (cps.size() == 1) s.single = static_cast<std::uint32_t>(cps[0]);
    return s;
}

namespace {

// The character test is case-sensitive, but the name test is not for ASCII letters. Typing "A"
// finds the glyph carrying U+0041 and also each glyph whose name contains an "a" in either case.
bool search_matches(const model::Glyph& glyph, const Search& search) {
    if (search.trimmed.empty()) return true;
    if (search.single && std::ranges::find(glyph.unicodes, *search.single) != glyph.unicodes.end()) return true;
    return lower_ascii(glyph.name).find(search.lower) != std::string::npos;
}

}  // namespace

// Returns indices into font.glyphs, not positions on screen. The order is font order without a
// search and ranked order with one.
std::vector<std::size_t> visible_glyphs(const model::Font& font, std::string_view master_id, std::uint8_t kind,
                                        std::uint8_t arg, const Search& search) {
    std::vector<std::size_t> out;
    out.reserve(font.glyphs.size());
    const GlyphFilter passes(font, master_id, kind, arg);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (passes(font.glyphs[i]) && search_matches(font.glyphs[i], search)) out.push_back(i);
    if (search.trimmed.empty()) return out;
    // What the designer typed first: the glyph of that exact name or character, then the
    // names that begin with the text, then the rest; each group in font order.
    auto rank = [&](std::size_t i) {
        const model::Glyph& glyph = font.glyphs[i];
        // The exact name is compared with its case. Typing "a" ranks glyph "a" 0, "acute" 1 and
        // "beta" 2; typing "A" leaves glyph "a" at 1, since only its lowered name begins with the
        // text.
        if (glyph.name == search.trimmed) return 0;
        if (search.single && std::ranges::find(glyph.unicodes, *search.single) != glyph.unicodes.end()) return 0;
        return lower_ascii(glyph.name).starts_with(search.lower) ? 1 : 2;
    };
    std::vector<std::pair<int, std::size_t>> ranked;
    ranked.reserve(out.size());
    for (std::size_t i : out) ranked.emplace_back(rank(i), i);
    // Pairs compare by rank and then by font index. The indices are distinct, so a plain sort
    // keeps font order inside each group.
    std::ranges::sort(ranked);
    for (std::size_t k = 0; k < ranked.size(); ++k) out[k] = ranked[k].second;
    return out;
}

std::string filter_bar_text(bool english, const model::Font& font, std::string_view master_id, std::uint8_t kind,
                            std::uint8_t arg) {
    // A single filter goes in, so exactly one count comes back and front() is always valid.
    const std::size_t count = filter_counts(font, master_id, {{kind, arg}}).front();
    if (english)
        return fmt::format("Filter: {} · {}\u00a0{}", filter_name(english, kind, arg), count,
                           count == 1 ? "glyph" : "glyphs");
    // French uses the singular for 0 as well as 1, unlike the English branch. The no-break spaces
    // keep the colon and the number from being parted from their words at a line end.
    return fmt::format("Filtre\u00a0: {} · {}\u00a0{}", filter_name(english, kind, arg), count,
                       count < 2 ? "glyphe" : "glyphes");
}

std::string all_glyphs_text(bool english, std::size_t count) {
    return fmt::format("{} ({})", lang::tr(english, "Tous les glyphes", "All glyphs"), count);
}

std::vector<std::pair<std::string, std::optional<std::uint32_t>>> missing_requested(const model::Font& font,
                                                                                    std::string_view request) {
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> out;
    for (const glyphdata::RequestEntry& e : glyphdata::parse_request(request)) {
        // An entry counts as present if the font has its name, or has its character under another
        // name, so nothing is offered that would duplicate an encoded glyph.
        if (font.glyph_index(e.name)) continue;
        if (e.code && font.glyph_for_char(*e.code)) continue;
        out.emplace_back(e.name, e.code);
    }
    return out;
}

namespace {

}  // namespace

EmptyPanel empty_panel_texts(bool english, const model::Font& font, std::string_view trimmed_search) {
    EmptyPanel panel;
    // The order of the cases matters: a search text is blamed first, then the filter, and the font
    // is called empty only when it truly holds no glyph.
    if (!trimmed_search.empty()) {
        panel.which = EmptyPanel::Case::NoMatch;
        panel.label = fmt::format("{} {}", lang::tr(english, "Aucun glyphe ne correspond à", "No glyph matches"),
                                  lang::in_quotes(english, trimmed_search));
        const auto missing = missing_requested(font, trimmed_search);
        // The button text is filled only when the search can be read as glyphs the font lacks;
        // otherwise it stays as the panel's default. One missing glyph is named, several are
        // counted.
        if (!missing.empty()) {
            panel.accent = true;
            if (missing.size() == 1) {
                panel.button = fmt::format("{} {}", lang::tr(english, "Ajouter", "Add"),
                                           lang::in_quotes(english, missing.front().first));
            } else {
                panel.button = fmt::format("{} {}\u00a0{}", lang::tr(english, "Ajouter", "Add"), missing.size(),
                                           lang::tr(english, "glyphes", "glyphs"));
            }
        }
        return panel;
    }
    if (!font.glyphs.empty()) {
        panel.which = EmptyPanel::Case::FilterEmpty;
        panel.label = lang::tr(english, "Aucun glyphe dans ce filtre.", "No glyph in this filter.");
        panel.button = lang::tr(english, "Afficher tous les glyphes", "Show all glyphs");
        return panel;
    }
    panel.which = EmptyPanel::Case::NoGlyphs;
    panel.label = lang::tr(english, "Cette fonte n\u2019a pas encore de glyphes.", "This font has no glyphs yet.");
    panel.button = lang::tr(english, "Ajouter des glyphes\u2026", "Add glyphs\u2026");
    panel.accent = true;
    return panel;
}

// ---- Grid geometry, cursor and clicks ----

GridGeometry grid_geometry(float cell, float width, std::size_t visible, float spacing, bool list) {
    GridGeometry g;
    // A cell is taller than wide and has 16 more units below the scaled part: a cell of 100 gives
    // a height of 128.
    g.cell_height = cell * 1.12f + 16.f;
    if (list) {
        g.columns = 1;
        g.pitch = 30.f + spacing;
    } else {
        // With a cell of 100 and a width of 1000, 984 / 104 = 9.46 gives 9 columns.
        const float n = std::floor((width - 16.f) / (cell + 4.f));
        // A width too small for one cell, or a division that is not finite, falls back to one
        // column. The column count is thus never 0, which the row division below and the focus
        // arithmetic depend on.
        g.columns = std::isfinite(n) && n >= 1.f ? static_cast<std::size_t>(n) : 1;
        g.pitch = g.cell_height + 4.f + spacing;
    }
    // Rounds up so that a partly filled last row counts: 20 glyphs in 9 columns give 28 / 9 = 3
    // rows. No visible glyph gives 0 rows.
    g.rows = (visible + g.columns - 1) / g.columns;
    return g;
}

// The result is half-open, from first up to but not including end, and is clamped to the existing
// rows.
RowRange row_range(std::size_t rows, float pitch, float spacing, float top, float bottom) {
    RowRange r;
    // Each row's pitch includes the spacing after it; the last row has nothing after it, so one
    // spacing is taken off. Without rows this would be negative, hence the floor at 0.
    r.content_height = std::max(0.f, static_cast<float>(rows) * pitch - spacing);
    // Written as a negation so that a NaN pitch is caught along with zero and negative ones before
    // anything is divided by it.
    if (rows == 0 || !(pitch > 0.f)) return r;
    const float first = std::floor(std::max(top, 0.f) / pitch);
    r.first = std::min(rows, static_cast<std::size_t>(first));
    // One row more than needed is included below the view. With a pitch of 100, a top of 250 and a
    // bottom of 600, first is 2 and end is 6 + 1 = 7, so rows 2 to 6 are covered.
    const float last = std::ceil(std::max(bottom, 0.f) / pitch) + 1.f;
    r.end = std::min(rows, static_cast<std::size_t>(last));
    // A bottom lying well above the top yields an empty range instead of a reversed one.
    if (r.end < r.first) r.end = r.first;
    return r;
}

namespace {

// Translates a font index into its place in the current visible order. A glyph that the filter or
// search hides has no position, even though it may still be focused or selected.
std::optional<std::size_t> position_of(const std::vector<std::size_t>& visible, std::optional<std::size_t> g) {
    if (!g) return std::nullopt;
    auto it = std::ranges::find(visible, *g);
    if (it == visible.end()) return std::nullopt;
    return static_cast<std::size_t>(it - visible.begin());
}

}  // namespace

std::optional<float> scroll_for_focus(const State& state, const std::vector<std::size_t>& visible,
                                      std::size_t columns, float pitch) {
    auto i = position_of(visible, state.focused_glyph);
    if (!i || columns == 0) return std::nullopt;
    const float y = static_cast<float>(*i / columns) * pitch;
    // A viewport shorter than a row is taken as one row high. Otherwise bringing the row's bottom
    // into view would push its top out, and the next call would scroll back.
    const float h = std::max(state.grid_viewport_height, pitch);
    // Scrolls by the least amount: a row above the view is aligned to its top, a row below to its
    // bottom. With pitch 100, height 350 and offset 0, row 4 spans 400 to 500, so the new offset
    // is 500 - 350 = 150.
    if (y < state.grid_scroll_offset) return y;
    if (y + pitch <= state.grid_scroll_offset + h) return std::nullopt;
    return y + pitch - h;
}

void move_cursor(State& state, const std::vector<std::size_t>& visible, long d, bool shift) {
    if (visible.empty()) return;
    // The starting glyph is the focused one, failing that the anchor, failing that a selected one.
    std::optional<std::size_t> start = state.focused_glyph;
    if (!start) start = state.selection_anchor;
    if (!start && !state.grid_selection.empty()) start = *state.grid_selection.begin();
    const auto start_pos = position_of(visible, start);
    const long n = static_cast<long>(visible.size());
    // Movement is counted in visible positions and stops at both ends. When the starting glyph is
    // hidden or there is none, the cursor goes to the first visible glyph whatever the step.
    const std::size_t next =
        start_pos ? static_cast<std::size_t>(std::clamp(static_cast<long>(*start_pos) + d, 0L, n - 1)) : 0;
    const std::size_t g = visible[next];
    if (!shift) {
        state.grid_selection = {g};
        state.selection_anchor = g;
    } else {
        std::size_t from = start_pos.value_or(0);
        // With shift the range runs from the anchor to the new position and replaces the
        // selection, so it shrinks when the cursor turns back. With the anchor at position 2 and
        // the cursor at 5, a step of -1 leaves 2 to 4 selected.
        if (auto anchor = position_of(visible, state.selection_anchor)) from = *anchor;
        const std::size_t lo = std::min(from, next);
        const std::size_t hi = std::max(from, next);
        state.grid_selection.clear();
        for (std::size_t k = lo; k <= hi; ++k) state.grid_selection.insert(visible[k]);
        // The first shifted move fixes the anchor at the glyph it started from, so later shifted
        // moves extend from the same place.
        if (!state.selection_anchor && start) state.selection_anchor = start;
    }
    state.focused_glyph = g;
    state.scroll_to_focus = true;
}

void apply_click(State& state, const std::vector<std::size_t>& visible, std::size_t g, bool shift, bool command) {
    state.focused_glyph = g;
    if (shift) {
        // Without an anchor only the clicked glyph is added. An anchor that is hidden counts as
        // the first visible position. Unlike a shifted cursor move, the range is added to the
        // existing selection, and the anchor stays where it was.
        const std::size_t from = position_of(visible, state.selection_anchor.value_or(g)).value_or(0);
        const std::size_t to = position_of(visible, g).value_or(0);
        // The size test keeps an empty visible list from being indexed, since both positions then
        // default to 0.
        for (std::size_t k = std::min(from, to); k <= std::max(from, to) && k < visible.size(); ++k)
            state.grid_selection.insert(visible[k]);
    } else if (command) {
        // erase returns how many elements it removed, so a selected glyph is dropped and an
        // unselected one is inserted. The anchor moves here in both cases.
        if (!state.grid_selection.erase(g)) state.grid_selection.insert(g);
        state.selection_anchor = g;
    } else {
        state.grid_selection = {g};
        state.selection_anchor = g;
    }
}

std::vector<std::size_t> open_targets(const State& state, std::size_t g) {
    // Acting on a glyph inside the selection acts on the whole selection; a glyph outside it is
    // taken alone and the selection is left as it is.
    if (state.grid_selection.contains(g)) return {state.grid_selection.begin(), state.grid_selection.end()};
    return {g};
}

std::vector<std::size_t> enter_targets(const State& state, const std::vector<std::size_t>& visible) {
    if (!state.grid_selection.empty()) return {state.grid_selection.begin(), state.grid_selection.end()};
    // Used only without a selection. The focused cell wins over the remembered cursor, and the
    // glyph must still be visible, so that a hidden one is not opened.
    const std::optional<std::size_t> g = state.cell_focus ? state.cell_focus : state.focused_glyph;
    if (position_of(visible, g)) return {*g};
    return {};
}

std::vector<std::string> names_of(const model::Font& font, const std::vector<std::size_t>& indices) {
    // Sorting a copy gives the names in font order whatever order the indices came in. Indices
    // past the end of the font are dropped.
    std::vector<std::size_t> sorted = indices;
    std::ranges::sort(sorted);
    std::vector<std::string> out;
    for (std::size_t i : sorted)
        if (i < font.glyphs.size()) out.push_back(font.glyphs[i].name);
    return out;
}

// ---- Cell content ----

namespace {

// Binding to a reference to an array of eight makes compilation fail if the table gets another
// size, which would break the masking with 7 used on it.
constexpr const MarkColour (&mark_colours)[8] = MARK_COLOURS;

}  // namespace

// The mask keeps every byte value inside the table by wrapping: mark 9 reads entry 1.
theme::Rgba mark_colour(std::uint8_t mark) { return mark_colours[mark & 7].colour; }

std::string_view mark_name(bool english, std::uint8_t mark) {
    return lang::tr(english, mark_colours[mark & 7].french, mark_colours[mark & 7].english);
}

std::string cell_description(bool english, const model::Glyph& glyph) {
    std::string text = glyph.name + "  ";
    if (!glyph.unicodes.empty()) text += code_point_text(glyph.unicodes.front());
    // Tests whether a mark is set, not its value, so a mark of 0 is described too.
    if (glyph.mark) {
        std::string name(mark_name(english, *glyph.mark));
        // Colour names are ASCII but for none; lowering the first letter is enough.
        if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
        text += fmt::format(" · {} {}", lang::tr(english, "étiquette", "label"), name);
    }
    return text;
}

std::optional<std::uint8_t> mark_from_key(std::string_view key) {
    // The first byte is skipped without being checked, and the rest must be a number from 0 to
    // 255. With any one-byte prefix, "12" and "+12" both give 12.
    if (key.size() < 2) return std::nullopt;
    std::string_view digits = key.substr(1);
    // from_chars does not accept a plus sign, so a single one is removed by hand. A minus sign is
    // refused by the unsigned parse.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses trailing text such as "12a", which from_chars alone would read as 12;
    // the limit keeps the cast to a byte from wrapping 256 to 0.
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// ---- The list ----

namespace {

// Short titles and long titles are separate because some headings are abbreviated. The base is the
// width a column starts from and the minimum is what shrinking stops at.
struct ColumnInfo {
    std::string_view title_en, title_fr, long_en, long_fr;
    float base, minimum;
};
// Rows are read by the numeric value of ListColumn, so they must stay in the order of its values.
// A row left out at the end would compile and leave a column with no title and zero widths.
constexpr ColumnInfo columns_table[settings::list_column_count] = {
    {"Preview", "Aperçu", "Preview", "Aperçu", 58, 40},
    {"Name", "Nom", "Name", "Nom", 150, 72},
    {"Unicode", "Unicode", "Unicode", "Unicode", 72, 62},
    {"Width", "Chasse", "Width", "Chasse", 68, 50},
    {"Left", "Gauche", "Left sidebearing", "Approche gauche", 68, 50},
    {"Right", "Droite", "Right sidebearing", "Approche droite", 68, 50},
    {"Nodes", "Nœuds", "Nodes", "Nœuds", 64, 44},
    {"Contours", "Contours", "Contours", "Contours", 64, 44},
    {"Comp.", "Comp.", "Components", "Composants", 64, 44},
    {"Label", "Étiquette", "Label", "Étiquette", 92, 52},
    {"Note", "Note", "Note", "Note", 140, 48},
    {"Export", "Export", "Export", "Export", 56, 44},
};

const ColumnInfo& info(ListColumn c) { return columns_table[static_cast<std::size_t>(c)]; }

}  // namespace

std::string_view column_title(bool english, ListColumn column) {
    return lang::tr(english, info(column).title_fr, info(column).title_en);
}
std::string_view column_long_title(bool english, ListColumn column) {
    return lang::tr(english, info(column).long_fr, info(column).long_en);
}
float column_base_width(ListColumn column) { return info(column).base; }
float column_min_width(ListColumn column) { return info(column).minimum; }
bool numeric_column(ListColumn column) {
    const auto v = static_cast<int>(column);
    // The values 3 to 8 are the table rows from Width to Comp. Adding or moving a column among
    // them means changing these bounds, because list_order chooses between number and text sorting
    // by them.
    return v >= 3 && v <= 8;
}

std::vector<ListColumn> visible_columns(const std::vector<std::string>& hidden) {
    std::vector<ListColumn> out;
    for (int i = 0; i < settings::list_column_count; ++i) {
        const auto c = static_cast<ListColumn>(i);
        // The Name column is shown even if its key is in the hidden list, so the list cannot end
        // up without columns.
        if (c == ListColumn::Name || std::ranges::find(hidden, settings::list_column_key(c)) == hidden.end())
            out.push_back(c);
    }
    return out;
}

std::vector<float> column_widths(const std::vector<ListColumn>& columns, float available) {
    std::vector<float> w(columns.size(), 0.f);
    float fixed = 0.f;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Note is left out of the fixed sum because it takes the space that remains.
        if (columns[i] == ListColumn::Note) continue;
        w[i] = column_base_width(columns[i]);
        fixed += w[i];
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == ListColumn::Note) w[i] = std::max(available - fixed, 140.f);
    float total = 0.f;
    for (float x : w) total += x;
    float excess = total - available;
    // Takes width from one group of columns in proportion to what each has above its minimum. With
    // Name, Width and Note in 300, the start is 150 + 68 + 140 = 358, so the excess is 58. Name
    // and Note have 78 and 92 to spare, 170 in all, and end near 123.4 and 108.6, which brings the
    // total to 300.
    auto shrink = [&](auto&& in_pass) {
        float slack = 0.f;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (in_pass(columns[i])) slack += std::max(0.f, w[i] - column_min_width(columns[i]));
        if (excess > 0.f && slack > 0.f) {
            // Taking no more than the slack keeps the share at or below 1, so no column is pushed
            // below its minimum. What is left of the excess goes on to the next pass.
            const float take = std::min(slack, excess);
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (in_pass(columns[i])) w[i] -= std::max(0.f, w[i] - column_min_width(columns[i])) * take / slack;
            excess -= take;
        } else {
            excess = std::max(excess, 0.f);
        }
    };
    // The two wide text columns give way first; the narrow ones shrink only if that was not
    // enough.
    shrink([](ListColumn c) { return c == ListColumn::Name || c == ListColumn::Note; });
    shrink([](ListColumn c) { return c != ListColumn::Name && c != ListColumn::Note; });
    // Minimum widths win over the available space, so the sum may exceed it in a very narrow view.
    for (std::size_t i = 0; i < columns.size(); ++i) w[i] = std::max(w[i], column_min_width(columns[i]));
    return w;
}

void header_click(State& state, ListColumn clicked) {
    if (clicked == ListColumn::Preview) return;
    const bool same = state.list_sort_column == clicked;
    // Direction 0 is ascending, 1 descending and 2 unsorted. Clicking the same heading goes 0, 1,
    // 2 and back to 0, while another heading starts again at 0.
    switch (state.list_sort_direction) {
        case 0: state.list_sort_direction = same ? 1 : 0; break;
        case 1: state.list_sort_direction = same ? 2 : 0; break;
        default: state.list_sort_direction = 0; break;
    }
    state.list_sort_column = clicked;
}

// ---- Sidebearings ----

std::optional<std::pair<double, double>> measure_sidebearings(const model::Font& font, const model::Layer& layer,
                                                              std::string_view master_id) {
    // A brush-inked layer is measured on its inked outline.
    if (layer.ink) return edit::sidebearings(font, brush::inked(layer), master_id);
    return edit::sidebearings(font, layer, master_id);
}

// Entries and layer copies are parallel arrays with one slot per glyph of the font. A copy is the
// layer as it was when measured, and comparing against it tells which measures still hold.
void sidebearing_cache_upkeep(SidebearingCache& cache, const model::Font& font, std::string_view master_id,
                              std::uint64_t revision) {
    const std::size_t n = font.glyphs.size();
    // Another master or glyph count makes the slots meaningless, so everything is dropped at once.
    if (!cache.master || *cache.master != master_id || cache.entries.size() != n) {
        cache.master = std::string(master_id);
        cache.entries.assign(n, SidebearingEntry{});
        cache.layer_copies.assign(n, nullptr);
        cache.revision = revision;
        return;
    }
    // This runs for each row asked for, so the layer comparison is done only once per revision.
    if (cache.revision == revision) return;
    for (std::size_t i = 0; i < n; ++i) {
        const model::Layer* layer = layer_in(font.glyphs[i], master_id);
        const std::shared_ptr<const model::Layer>& copy = cache.layer_copies[i];
        // A layer with components is always treated as stale, because its outline depends on other
        // glyphs and can change while the layer itself stays equal. A glyph whose layer has gone
        // is stale only if a copy of it is still held.
        const bool stale = layer ? (!copy || !layer->components.empty() || !(*layer == *copy)) : copy != nullptr;
        if (stale) {
            cache.entries[i] = SidebearingEntry{};
            cache.layer_copies[i].reset();
        }
    }
    cache.revision = revision;
}

GlyphRowInfo row_info(State& state, const model::Font& font, std::string_view master_id, std::uint64_t revision,
                      std::size_t glyph_index, Clock::time_point now) {
    GlyphRowInfo out;
    if (glyph_index >= font.glyphs.size()) return out;
    const std::string master(master_id);
    const model::Layer* layer = layer_in(font.glyphs[glyph_index], master);
    // No layer gives the default row, without even a width.
    if (!layer) return out;
    out.width = layer->width;
    out.contours = layer->contours.size();
    out.components = layer->components.size();
    for (const model::Contour& c : layer->contours) out.nodes += c.nodes.size();
    // An empty outline has no sidebearings, so it returns before touching the cache or spending
    // measuring time.
    if (layer->contours.empty() && layer->components.empty()) return out;
    SidebearingCache& cache = state.sidebearing_cache;
    sidebearing_cache_upkeep(cache, font, master, revision);
    if (cache.master && glyph_index < cache.entries.size() &&
        cache.entries[glyph_index].kind != SidebearingEntry::Kind::Unmeasured) {
        const SidebearingEntry& e = cache.entries[glyph_index];
        // An Empty entry counts as an answer too: the sidebearings stay absent and the glyph is
        // not measured again.
        if (e.kind == SidebearingEntry::Kind::Measured) {
            out.lsb = e.lsb;
            out.rsb = e.rsb;
        }
        return out;
    }
    // The first measurement opens a 60 ms budget, kept in the state and shared by later calls. It
    // is compared with the time the caller passes in, not with the clock.
    if (!state.measure_deadline) state.measure_deadline = now + std::chrono::milliseconds(60);
    if (now > *state.measure_deadline) {
        // Past the deadline the row is returned with its width and counts but without
        // sidebearings, and the flag records that measuring remains to be done.
        state.measure_pending = true;
        return out;
    }
    // The copy itself is measured and then stored beside the result, so the later staleness test
    // compares with exactly what produced the numbers.
    auto copy = std::make_shared<const model::Layer>(*layer);
    const auto measured = measure_sidebearings(font, *copy, master);
    if (cache.master && glyph_index < cache.entries.size()) {
        SidebearingEntry e;
        e.kind = measured ? SidebearingEntry::Kind::Measured : SidebearingEntry::Kind::Empty;
        if (measured) {
            e.lsb = measured->first;
            e.rsb = measured->second;
        }
        cache.entries[glyph_index] = e;
        cache.layer_copies[glyph_index] = std::move(copy);
    }
    if (measured) {
        out.lsb = measured->first;
        out.rsb = measured->second;
    }
    return out;
}

std::size_t measure_workers() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; 4 is used then, and 8 is the
    // ceiling.
    return n == 0 ? 4 : std::min<std::size_t>(n, 8);
}

std::size_t chunk_size(std::size_t n, std::size_t workers) {
    // Rounds up so that the chunks never outnumber the workers: 10 glyphs for 4 workers give 13 /
    // 4 = 3, hence chunks of 3, 3, 3 and 1. The result is at least 1, so it can be divided by, and
    // 0 workers count as one.
    return std::max<std::size_t>(1, (n + std::max<std::size_t>(workers, 1) - 1) / std::max<std::size_t>(workers, 1));
}

// The font is read from several threads without a lock, so it must not be changed until this
// returns. The call blocks until every chunk has finished or stopped.
std::vector<MeasureResult> measure_glyphs(const model::Font& font, const std::vector<std::size_t>& glyphs,
                                          std::string_view master_id, progress::Progress& progress,
                                          std::size_t workers) {
    progress.total.store(glyphs.size());
    const std::size_t size = chunk_size(glyphs.size(), workers);
    const std::size_t chunks = (glyphs.size() + size - 1) / size;
    // One slot per chunk is made in advance. Each thread writes only its own slot and the outer
    // vector does not grow, so no lock is needed.
    std::vector<std::vector<MeasureResult>> parts(chunks);
    {
        // Destroying these threads at the end of the block joins them, so every part is complete
        // before the parts are gathered. Moving that gathering inside the block would read slots
        // still being written.
        std::vector<std::jthread> threads;
        threads.reserve(chunks);
        for (std::size_t k = 0; k < chunks; ++k) {
            // The chunk number is captured by value because the loop goes on changing it; the
            // things captured by reference outlive the joined threads.
            threads.emplace_back([&, k] {
                std::vector<MeasureResult> out;
                try {
                    for (std::size_t at = k * size; at < std::min(glyphs.size(), (k + 1) * size); ++at) {
                        // On cancellation the results already finished in this chunk are kept, and
                        // the glyphs not reached have no result at all.
                        if (progress.cancelled()) break;
                        MeasureResult r;
                        r.glyph = glyphs[at];
                        // Empty is the answer for a glyph without a layer or outline and for an
                        // index outside the font, so these are recorded as done and not asked for
                        // repeatedly.
                        r.entry.kind = SidebearingEntry::Kind::Empty;
                        if (r.glyph < font.glyphs.size()) {
                            if (const model::Layer* layer = layer_in(font.glyphs[r.glyph], master_id)) {
                                r.copy = std::make_shared<const model::Layer>(*layer);
                                if (auto m = measure_sidebearings(font, *r.copy, master_id)) {
                                    r.entry = {SidebearingEntry::Kind::Measured, m->first, m->second};
                                }
                            }
                        }
                        out.push_back(std::move(r));
                        progress.step();
                    }
                } catch (...) {
                    // The chunk's glyphs stay unmeasured and are asked for again later.
                    out.clear();
                }
                parts[k] = std::move(out);
            });
        }
    }
    std::vector<MeasureResult> joined;
    // Joining in chunk order restores the order of the glyphs given, however the threads finished,
    // with gaps where a chunk was cancelled or failed.
    for (auto& part : parts)
        for (auto& r : part) joined.push_back(std::move(r));
    return joined;
}

void store_measures(SidebearingCache& cache, std::vector<MeasureResult> results) {
    for (MeasureResult& r : results) {
        // Results whose index no longer fits the cache are dropped, as when the cache was rebuilt
        // for a smaller font. The entry and its layer copy are written together to keep the two
        // arrays in step.
        if (r.glyph >= cache.entries.size()) continue;
        cache.entries[r.glyph] = r.entry;
        cache.layer_copies[r.glyph] = std::move(r.copy);
    }
}

// Keeps the visible order, so glyphs are measured in the order they are listed. Empty entries are
// not returned, because they already have their answer.
std::vector<std::size_t> unmeasured(const SidebearingCache& cache, const std::vector<std::size_t>& visible) {
    std::vector<std::size_t> out;
    for (std::size_t g : visible)
        if (g < cache.entries.size() && cache.entries[g].kind == SidebearingEntry::Kind::Unmeasured) out.push_back(g);
    return out;
}

namespace {

std::string text_key(const model::Glyph& g, ListColumn column) {
    switch (column) {
        case ListColumn::Name: return lower_ascii(g.name);
        // Eight padded digits make text order equal numeric order: 00000041 comes before 0001F600.
        // The tilde sorts after digits and capital letters, so glyphs without a code point come
        // last when ascending and first when descending.
        case ListColumn::Unicode: return g.unicodes.empty() ? "~" : fmt::format("{:08X}", g.unicodes.front());
        case ListColumn::Mark: return g.mark ? std::to_string(*g.mark) : "~";
        case ListColumn::Note: return lower_ascii(g.note);
        // Exported glyphs get the lower key and so come first in ascending order.
        case ListColumn::Export: return g.export_ ? "0" : "1";
        default: return {};
    }
}

}  // namespace

std::vector<std::size_t> list_order(State& state, const model::Font& font, std::string_view master_id,
                                    std::uint64_t revision, std::vector<std::size_t> visible, Clock::time_point now) {
    const ListColumn column = state.list_sort_column;
    // Unsorted keeps the order received, which with a search is the ranking from visible_glyphs.
    if (state.list_sort_direction == 2 || column == ListColumn::Preview) return visible;
    const bool descending = state.list_sort_direction == 1;
    if (!numeric_column(column)) {
        std::vector<std::pair<std::string, std::size_t>> keyed;
        keyed.reserve(visible.size());
        for (std::size_t g : visible) keyed.emplace_back(text_key(font.glyphs[g], column), g);
        std::ranges::stable_sort(keyed, [&](const auto& a, const auto& b) {
            // Descending swaps the comparison instead of reversing the sorted list, so equal keys
            // keep their incoming order in both directions.
            return descending ? b.first < a.first : a.first < b.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) visible[i] = keyed[i].second;
        return visible;
    }
    std::vector<std::pair<std::optional<double>, std::size_t>> keyed;
    keyed.reserve(visible.size());
    for (std::size_t g : visible) {
        std::optional<double> v;
        if (column == ListColumn::Lsb || column == ListColumn::Rsb) {
            // Uses the same cache and time budget as the rows themselves. A glyph not yet measured
            // has no value here and sorts with the absent ones until a later call finds its
            // measure.
            const GlyphRowInfo r = row_info(state, font, master_id, revision, g, now);
            v = column == ListColumn::Lsb ? r.lsb : r.rsb;
        } else {
            const model::Layer* layer = layer_in(font.glyphs[g], master_id);
            // For the plain numbers a missing layer counts as 0 and sorts among the present
            // values, unlike missing sidebearings.
            double x = 0.0;
            if (layer) {
                if (column == ListColumn::Width) x = layer->width;
                if (column == ListColumn::Contours) x = static_cast<double>(layer->contours.size());
                if (column == ListColumn::Components) x = static_cast<double>(layer->components.size());
                if (column == ListColumn::Nodes)
                    for (const model::Contour& c : layer->contours) x += static_cast<double>(c.nodes.size());
            }
            v = x;
        }
        keyed.emplace_back(v, g);
    }
    // Absent values after every present one in both directions; NaN compares as equal.
    std::ranges::stable_sort(keyed, [&](const auto& a, const auto& b) {
        // When just one value is present it goes first; two absent values compare as equal and
        // keep their order.
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return descending ? *b.first < *a.first : *a.first < *b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) visible[i] = keyed[i].second;
    return visible;
}

// ---- Metric fields ----

std::string_view metric_label(bool english, ListColumn column) {
    switch (column) {
        case ListColumn::Lsb: return lang::tr(english, "Approche gauche", "Left sidebearing");
        case ListColumn::Rsb: return lang::tr(english, "Approche droite", "Right sidebearing");
        // Any column other than the two sidebearings is labelled as the width.
        default: return lang::tr(english, "Chasse", "Width");
    }
}

std::string range_message(bool english, ListColumn column, long long low, long long high) {
    auto bound = [](long long v) {
        std::string s = std::to_string(v);
        // Shows the typographic minus sign in place of the hyphen; parse_metric reads that sign
        // back as a minus.
        if (s.starts_with('-')) s = "\u2212" + s.substr(1);
        return s;
    };
    if (english) return fmt::format("{}: between {} and {}.", metric_label(english, column), bound(low), bound(high));
    return fmt::format("{}\u00a0: entre {} et {}.", metric_label(english, column), bound(low), bound(high));
}

std::expected<double, std::string> parse_metric(bool english, ListColumn column, std::string_view text) {
    std::string s(trim_white(text));
    std::string cleaned;
    for (std::size_t i = 0; i < s.size();) {
        // The minus sign U+2212 takes three bytes in UTF-8, hence the comparison and the step of
        // 3.
        if (s.compare(i, 3, "\u2212") == 0) {
            cleaned += '-';
            i += 3;
        } else {
            // A comma is a decimal point, never a thousands separator: "12,5" becomes 12.5, and
            // "1,234" is read as 1.234 and rounds to 1.
            cleaned += s[i] == ',' ? '.' : s[i];
            ++i;
        }
    }
    const std::string expected = lang::tr(english, "Nombre attendu.", "A number is expected.");
    // Decimal form only: optional sign, digits, optional fraction, optional exponent.
    std::size_t i = 0;
    if (i < cleaned.size() && (cleaned[i] == '+' || cleaned[i] == '-')) ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" are accepted while "."
    // and a lone sign are refused.
    std::size_t digits = 0;
    while (i < cleaned.size() && cleaned[i] >= '0' && cleaned[i] <= '9') ++i, ++digits;
    if (i < cleaned.size() && cleaned[i] == '.') {
        ++i;
        while (i < cleaned.size() && cleaned[i] >= '0' && cleaned[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::unexpected(expected);
    if (i < cleaned.size() && (cleaned[i] == 'e' || cleaned[i] == 'E')) {
        ++i;
        if (i < cleaned.size() && (cleaned[i] == '+' || cleaned[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < cleaned.size() && cleaned[i] >= '0' && cleaned[i] <= '9') ++i, ++exp_digits;
        // An exponent mark must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (exp_digits == 0) return std::unexpected(expected);
    }
    // Anything left over, such as a unit or an inner space, refuses the whole text instead of
    // using its leading number.
    if (i != cleaned.size()) return std::unexpected(expected);
    const char* begin = cleaned.c_str();
    // from_chars takes a leading minus but not a plus, so the plus that the scan allowed is
    // stepped over.
    if (*begin == '+') ++begin;
    double value = 0.0;
    auto [end, ec] = std::from_chars(begin, cleaned.c_str() + cleaned.size(), value);
    // A well-formed number too large for a double, such as 1e999, gets the general message instead
    // of the range message.
    if (ec == std::errc::result_out_of_range) return std::unexpected(expected);
    if (ec != std::errc() || !std::isfinite(value)) return std::unexpected(expected);
    // Rounding comes before the range test, so for a width 65535.4 becomes 65535 and is accepted,
    // while 65535.5 becomes 65536 and is refused.
    value = std::round(value);  // halves away from zero
    const bool width = column == ListColumn::Width;
    // A width cannot be negative and may reach 65535; sidebearings may lie on either side of zero,
    // from -32768 to 32767. Both bounds are themselves accepted.
    const double low = width ? 0.0 : -32768.0;
    const double high = width ? 65535.0 : 32767.0;
    if (value < low || value > high)
        return std::unexpected(
            range_message(english, column, static_cast<long long>(low), static_cast<long long>(high)));
    return value;
}

}  // namespace quillery::ui::fontview
