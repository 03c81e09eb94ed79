// The font-wide table values a UFO's fontinfo.plist states beside the font's information: the
// name records the info has no field for, the head flags, the OS/2 Unicode ranges and code
// pages, the gasp ranges; and each master's line metrics (hhea, OS/2 and post metrics,
// strikeout, subscript, superscript and caret). The export writes them back under the same keys
// (the hhea, OS/2 and post metrics by `set_line_metrics`, export.cpp), so that a source read and
// written keeps them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <map>

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/ufo/detail.h"

namespace quillery::ufo::detail {

files::ReadError refusal(Fault kind, std::string_view key, std::string detail, std::string within) {
    files::ReadError e = refused(kind, std::move(detail));
    e.name = key;
    e.within = std::move(within);
    return e;
}

// A number as the file writes it, "nan" and "inf" included.
std::string stated_text(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return number_text(v);
}

// A value that is no finite number, as the file writes it.
files::ReadError not_number(std::string_view key, const Plist& v) {
    if (v.is_number()) return refusal(Fault::info_not_number, key, stated_text(v.number));
    if (v.is_string()) {
        files::ReadError e = refusal(Fault::info_not_number, key, v.text);
        e.value = 1;
        return e;
    }
    return refusal(Fault::info_not_number, key, fmt::format("<{}>", plist_element(v)));
}

namespace {

// A value that is no text: its number as the file writes it, else its element.
files::ReadError not_text_value(std::string_view key, const Plist& v) {
    return refusal(Fault::info_not_text, key, v.is_number() ? stated_text(v.number) : fmt::format("<{}>", plist_element(v)));
}

// The name IDs a fontinfo key of its own holds (Windows English); the others go in
// openTypeNameRecords.
constexpr std::pair<std::uint16_t, std::string_view> NAME_KEYS[] = {
    {5, "openTypeNameVersion"}, {7, "trademark"}, {19, "openTypeNameSampleText"}};

std::string list_text(const std::vector<double>& numbers) {
    std::string out;
    for (double n : numbers) out += (out.empty() ? "" : ", ") + number_text(n);
    return "[" + out + "]";
}

// ---- Reading a stated value, its checks beside it ----
//
// Each value of the info is read and checked in one place, its row of `INFO_ROWS` below, under
// the key its line of `model::TableValues::each` gives. A value no field of the binary can hold
// (a bit or a number that is no whole number, a number past its field, a list of another length
// or an element of another kind than the key's) is refused, naming its key, as the reader of the
// folder refuses it (`info_fault`) and the compiler never builds it; a value a UFO compiler
// builds otherwise than it is written (a bit past its field, PANOSE digits past the tenth, a
// creation date that is no date, a size stated twice in the gasp ranges) is read as the compiler
// builds it and said, "key value → value".

using Refusal = std::optional<files::ReadError>;

bool integral(const Plist& v) { return v.is_number() && std::isfinite(v.number) && v.number == std::trunc(v.number); }

// A value of another element than the one its key takes.
files::ReadError wrong_element(std::string_view key, const Plist& v, std::string_view expected) {
    return refusal(Fault::info_wrong_element, key, plist_element(v), std::string(expected));
}

// A whole number from `low` to `high`.
std::expected<double, files::ReadError> whole_in(const Plist& v, std::string_view key, double low, double high) {
    if (!v.is_number() || !std::isfinite(v.number)) return std::unexpected(not_number(key, v));
    if (!integral(v)) return std::unexpected(refusal(Fault::info_not_integer, key, stated_text(v.number)));
    if (v.number < low || v.number > high)
        return std::unexpected(
            refusal(Fault::info_out_of_range, key, number_text(v.number), fmt::format("{} … {}", number_text(low), number_text(high))));
    return v.number;
}

// A 16-bit field of a record: `record`'s `field`, which the record must state.
std::expected<std::uint16_t, files::ReadError> record_u16(const Plist& record, std::string_view key, std::string_view field) {
    const Plist* v = record.find(field);
    if (!v) return std::unexpected(refusal(Fault::info_missing_key, key, std::string(field)));
    auto n = whole_in(*v, fmt::format("{} {}", key, field), 0, 65535);
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<std::uint16_t>(*n);
}

// The bits of a bit list, each a whole number from 0 to `below` - 1: a bit past the field's is
// left out, as UFO compilers leave it out, and said.
std::expected<std::vector<int>, files::ReadError> bit_list(const Plist& v, std::string_view key, int below, std::vector<std::string>& said) {
    if (!v.is_array()) return std::unexpected(wrong_element(key, v, "array"));
    std::vector<int> out;
    std::vector<double> stated, kept;
    for (const Plist& item : v.items) {
        if (!item.is_number() || !std::isfinite(item.number)) return std::unexpected(not_number(key, item));
        if (!integral(item)) return std::unexpected(refusal(Fault::info_not_integer, key, stated_text(item.number)));
        stated.push_back(item.number);
        if (item.number >= 0 && item.number < below) {
            out.push_back(static_cast<int>(item.number));
            kept.push_back(item.number);
        }
    }
    if (kept.size() != stated.size()) said.push_back(fmt::format("{} {} → {}", key, list_text(stated), list_text(kept)));
    return out;
}

std::expected<std::uint16_t, files::ReadError> bit_mask(const Plist& v, std::string_view key, std::vector<std::string>& said) {
    auto bits = bit_list(v, key, 16, said);
    if (!bits) return std::unexpected(std::move(bits.error()));
    std::uint16_t mask = 0;
    for (int b : *bits) mask |= static_cast<std::uint16_t>(1u << b);
    return mask;
}

template <std::size_t N>
std::expected<std::array<std::uint32_t, N>, files::ReadError> bit_words(const Plist& v, std::string_view key, std::vector<std::string>& said) {
    auto bits = bit_list(v, key, static_cast<int>(32 * N), said);
    if (!bits) return std::unexpected(std::move(bits.error()));
    std::array<std::uint32_t, N> out{};
    for (int b : *bits) out[static_cast<std::size_t>(b / 32)] |= 1u << (b % 32);
    return out;
}

template <std::size_t N>
Plist bits_plist(const std::array<std::uint32_t, N>& words) {
    Plist list = Plist::array();
    for (std::size_t b = 0; b < 32 * N; ++b)
        if (words[b / 32] & (1u << (b % 32))) list.items.push_back(Plist::integer(static_cast<double>(b)));
    return list;
}

// Usage permissions that exclude each other (bits 1, 2 and 3 of the embedding type).
Refusal exclusive_fault(const std::vector<int>& bits, std::string_view key) {
    std::vector<int> exclusive;
    for (int n : bits)
        if (n >= 1 && n <= 3 && std::find(exclusive.begin(), exclusive.end(), n) == exclusive.end()) exclusive.push_back(n);
    if (exclusive.size() < 2) return std::nullopt;
    std::sort(exclusive.begin(), exclusive.end());
    std::string text;
    for (int n : exclusive) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return refusal(Fault::info_exclusive_bits, key, text);
}

// The creation date UFO compilers write for a date they cannot read: the start of 1970.
constexpr std::string_view UNREAD_DATE = "1970/01/01 00:00:00";

bool is_head_date(std::string_view s) { return s.size() == 19 && files::starts_with_date_time(s, '/'); }

// What the rows fill: the values, and where what is read as another is said.
struct Reading {
    model::TableValues& tables;
    std::vector<std::string>& said;
};

// One value of the info: its key, and how the value stated under it is read and checked
// (never called when the info leaves the key out).
struct InfoRow {
    std::string_view key;
    Refusal (*read)(const Plist& v, std::string_view key, Reading& r);
};

using model::TableValues;

// A text under a key of its own that holds a name (Windows English).
template <std::uint16_t ID>
Refusal own_name(const Plist& v, std::string_view key, Reading& r) {
    if (!v.is_string()) return not_text_value(key, v);
    r.tables.names.push_back({ID, 3, 1, 0x409, v.text});
    return std::nullopt;
}

// The rows, in the order of `TableValues::each` (the name records' own keys first, then their
// list), which is the order a reading says what it read as another.
const InfoRow INFO_ROWS[] = {
    {key_of<&TableValues::fs_type>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto bits = bit_list(v, key, 16, r.said);
         if (!bits) return std::move(bits.error());
         if (auto fault = exclusive_fault(*bits, key)) return fault;
         std::uint16_t mask = 0;
         for (int b : *bits) mask |= static_cast<std::uint16_t>(1u << b);
         r.tables.fs_type = mask;
         return std::nullopt;
     }},
    // A UFO compiler sets no fsSelection bit of its own: a missing list states none (below).
    {key_of<&TableValues::selection>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto mask = bit_mask(v, key, r.said);
         if (!mask) return std::move(mask.error());
         r.tables.selection = *mask;
         return std::nullopt;
     }},
    // Ten digits; those past the tenth are left out, as UFO compilers leave them out, and said.
    {key_of<&TableValues::panose>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         if (!v.is_array()) return wrong_element(key, v, "array");
         if (v.items.size() < 10) {
             files::ReadError e = refusal(Fault::info_wrong_length, key, "10");
             e.value = v.items.size();
             return e;
         }
         std::array<std::uint8_t, 10> panose{};
         for (std::size_t i = 0; i < 10; ++i) {
             auto digit = whole_in(v.items[i], key, 0, 255);
             if (!digit) return std::move(digit.error());
             panose[i] = static_cast<std::uint8_t>(*digit);
         }
         r.tables.panose = panose;
         if (v.items.size() > 10) {
             auto digits = [&](std::size_t n) {
                 std::string out;
                 for (std::size_t i = 0; i < n; ++i)
                     out += (i ? ", " : "") + (v.items[i].is_number() ? number_text(v.items[i].number) : std::string("?"));
                 return "[" + out + "]";
             };
             r.said.push_back(fmt::format("{} {} → {}", key, digits(v.items.size()), digits(10)));
         }
         return std::nullopt;
     }},
    {key_of<&TableValues::fixed_pitch>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         if (v.kind != Plist::Kind::Bool) return wrong_element(key, v, "true/> or <false");
         r.tables.fixed_pitch = v.flag;
         return std::nullopt;
     }},
    {NAME_KEYS[0].second, own_name<NAME_KEYS[0].first>},
    {NAME_KEYS[1].second, own_name<NAME_KEYS[1].first>},
    {NAME_KEYS[2].second, own_name<NAME_KEYS[2].first>},
    // Each record states its four 16-bit fields and its text.
    {key_of<&TableValues::names>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         if (!v.is_array()) return wrong_element(key, v, "array");
         for (const Plist& record : v.items) {
             if (!record.is_dict()) return wrong_element(key, record, "dict");
             model::NameRecord out;
             for (auto [field, value] : {std::pair{"nameID", &out.id}, std::pair{"platformID", &out.platform},
                                         std::pair{"encodingID", &out.encoding}, std::pair{"languageID", &out.language}}) {
                 auto n = record_u16(record, key, field);
                 if (!n) return std::move(n.error());
                 *value = *n;
             }
             // A record's text is a text: a number there is no name.
             const Plist* text = record.find("string");
             if (!text) return refusal(Fault::info_missing_key, key, "string");
             if (!text->is_string()) return not_text_value(fmt::format("{} string", key), *text);
             out.text = text->text;
             r.tables.names.push_back(std::move(out));
         }
         return std::nullopt;
     }},
    {key_of<&TableValues::head_flags>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto mask = bit_mask(v, key, r.said);
         if (!mask) return std::move(mask.error());
         r.tables.head_flags = *mask;
         return std::nullopt;
     }},
    // A creation date that is no date is the start of 1970, as UFO compilers write it, and said.
    {key_of<&TableValues::created>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         if (!v.is_string()) return not_text_value(key, v);
         r.tables.created = is_head_date(v.text) ? v.text : std::string(UNREAD_DATE);
         if (*r.tables.created != v.text) r.said.push_back(fmt::format("{} {} → {}", key, lang::quote(v.text), UNREAD_DATE));
         return std::nullopt;
     }},
    {key_of<&TableValues::lowest_rec_ppem>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto n = whole_in(v, key, 0, 65535);
         if (!n) return std::move(n.error());
         r.tables.lowest_rec_ppem = static_cast<std::uint16_t>(*n);
         return std::nullopt;
     }},
    {key_of<&TableValues::unicode_ranges>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto words = bit_words<4>(v, key, r.said);
         if (!words) return std::move(words.error());
         r.tables.unicode_ranges = *words;
         return std::nullopt;
     }},
    {key_of<&TableValues::code_pages>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         auto words = bit_words<2>(v, key, r.said);
         if (!words) return std::move(words.error());
         r.tables.code_pages = *words;
         return std::nullopt;
     }},
    // Each range states its size (16 bits) and its behaviour bits (0 to 15); by size, a size
    // stated twice taking its last behaviour, as the compilers take it, and said.
    {key_of<&TableValues::gasp>(),
     [](const Plist& v, std::string_view key, Reading& r) -> Refusal {
         if (!v.is_array()) return wrong_element(key, v, "array");
         std::map<std::uint16_t, std::uint16_t> ranges;
         std::vector<double> twice;
         for (const Plist& record : v.items) {
             if (!record.is_dict()) return wrong_element(key, record, "dict");
             auto ppem = record_u16(record, key, "rangeMaxPPEM");
             if (!ppem) return std::move(ppem.error());
             const std::string bits_key = fmt::format("{} rangeGaspBehavior", key);
             const Plist* behaviour = record.find("rangeGaspBehavior");
             if (!behaviour) return refusal(Fault::info_missing_key, key, "rangeGaspBehavior");
             if (!behaviour->is_array()) return wrong_element(bits_key, *behaviour, "array");
             std::uint16_t bits = 0;
             for (const Plist& b : behaviour->items) {
                 if (!b.is_number() || !std::isfinite(b.number)) return not_number(bits_key, b);
                 if (!integral(b)) return refusal(Fault::info_not_integer, bits_key, stated_text(b.number));
                 if (b.number < 0 || b.number > 15) return refusal(Fault::info_bit_out_of_range, bits_key, stated_text(b.number));
                 bits |= static_cast<std::uint16_t>(1u << static_cast<int>(b.number));
             }
             if (ranges.contains(*ppem)) twice.push_back(*ppem);
             ranges[*ppem] = bits;
         }
         if (!twice.empty()) r.said.push_back(fmt::format("{} rangeMaxPPEM {} → {}", key, list_text(twice), ranges.size()));
         r.tables.gasp.emplace(ranges.begin(), ranges.end());
         return std::nullopt;
     }},
};

// The values of the font lib: the variable font's own naming (name ID → text) and the flag of
// the production names. What the lib gives of another kind is left out, as the lib's other keys
// of another kind are, and said.
void read_lib_values(const Plist& lib, model::TableValues& tables, std::vector<std::string>& said) {
    if (const Plist* names = lib.find(key_of<&TableValues::variable_names>())) {
        if (!names->is_dict()) said.push_back(fmt::format("{} <{}> → <dict/>", key_of<&TableValues::variable_names>(), plist_element(*names)));
        else
            for (const auto& [key, text] : names->dict) {
                char* end = nullptr;
                const unsigned long id = std::strtoul(key.c_str(), &end, 10);
                if (!key.empty() && *end == 0 && id <= 0xFFFF && text.is_string())
                    tables.variable_names.emplace_back(static_cast<std::uint16_t>(id), text.text);
            }
    }
    if (const Plist* use = lib.find(key_of<&TableValues::production_names>())) {
        // On unless the flag turns them off.
        if (use->kind == Plist::Kind::Bool) {
            if (!use->flag) tables.production_names = false;
        }
        else said.push_back(fmt::format("{} <{}> → <true/>", key_of<&TableValues::production_names>(), plist_element(*use)));
    }
}

}  // namespace

const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>>& stated_metric_keys() {
    static const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>> keys = {
        {"openTypeOS2StrikeoutSize", &model::LineMetrics::strikeout_size},
        {"openTypeOS2StrikeoutPosition", &model::LineMetrics::strikeout_position},
        {"openTypeOS2SubscriptXSize", &model::LineMetrics::subscript_x_size},
        {"openTypeOS2SubscriptYSize", &model::LineMetrics::subscript_y_size},
        {"openTypeOS2SubscriptXOffset", &model::LineMetrics::subscript_x_offset},
        {"openTypeOS2SubscriptYOffset", &model::LineMetrics::subscript_y_offset},
        {"openTypeOS2SuperscriptXSize", &model::LineMetrics::superscript_x_size},
        {"openTypeOS2SuperscriptYSize", &model::LineMetrics::superscript_y_size},
        {"openTypeOS2SuperscriptXOffset", &model::LineMetrics::superscript_x_offset},
        {"openTypeOS2SuperscriptYOffset", &model::LineMetrics::superscript_y_offset},
        {"openTypeHheaCaretSlopeRise", &model::LineMetrics::caret_slope_rise},
        {"openTypeHheaCaretSlopeRun", &model::LineMetrics::caret_slope_run},
        {"openTypeHheaCaretOffset", &model::LineMetrics::caret_offset}};
    return keys;
}

bool table_value_key(model::UfoPlace place, std::string_view key) {
    bool kept = false;
    model::TableValues::each([&](const model::TableField& d, auto) { kept = kept || (d.ufo_place == place && d.ufo_key == key); });
    return kept;
}

bool stated_value_key(std::string_view key) {
    for (const auto& [id, k] : NAME_KEYS)
        if (k == key) return true;
    for (const auto& [k, field] : stated_metric_keys())
        if (k == key) return true;
    return table_value_key(model::UfoPlace::fontinfo, key);
}

std::optional<files::ReadError> read_stated_values(const Plist& info, const Plist* lib, model::TableValues& tables,
                                                  std::vector<std::string>& said) {
    Reading reading{tables, said};
    for (const InfoRow& row : INFO_ROWS)
        if (const Plist* v = info.find(row.key))
            if (auto fault = row.read(*v, row.key, reading)) return fault;
    if (!tables.selection) tables.selection = 0;
    if (lib) read_lib_values(*lib, tables, said);
    return std::nullopt;
}

std::optional<files::ReadError> stated_value_fault(const Plist& info) {
    model::TableValues tables;
    std::vector<std::string> said;
    return read_stated_values(info, nullptr, tables, said);
}

const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>>& line_metric_keys() {
    static const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>> keys = {
        {"openTypeHheaAscender", &model::LineMetrics::hhea_ascender},
        {"openTypeHheaDescender", &model::LineMetrics::hhea_descender},
        {"openTypeHheaLineGap", &model::LineMetrics::hhea_line_gap},
        {"openTypeOS2TypoAscender", &model::LineMetrics::typo_ascender},
        {"openTypeOS2TypoDescender", &model::LineMetrics::typo_descender},
        {"openTypeOS2TypoLineGap", &model::LineMetrics::typo_line_gap},
        {"openTypeOS2WinAscent", &model::LineMetrics::win_ascent},
        {"openTypeOS2WinDescent", &model::LineMetrics::win_descent},
        {"postscriptUnderlinePosition", &model::LineMetrics::underline_position},
        {"postscriptUnderlineThickness", &model::LineMetrics::underline_thickness}};
    return keys;
}

std::optional<files::ReadError> read_stated_metrics(const Plist& info, model::LineMetrics& declared) {
    for (const auto& [key, field] : line_metric_keys())
        if (const Plist* v = info.find(key); v && v->is_number() && std::isfinite(v->number)) declared.*field = v->number;
    std::optional<files::ReadError> fault;
    for (const auto& [key, field] : stated_metric_keys())
        if (const Plist* v = info.find(key)) {
            if (v->is_number() && std::isfinite(v->number)) declared.*field = v->number;
            else if (!fault) fault = not_number(key, *v);
        }
    if (fault) return fault;
    // The post and hhea tables hold the underline and the caret's offset in whole units of 16
    // bits, rounded from the value.
    for (const std::string_view key : {"postscriptUnderlinePosition", "postscriptUnderlineThickness", "openTypeHheaCaretOffset"}) {
        const Plist* v = info.find(key);
        if (!v || !v->is_number()) continue;
        if (!std::isfinite(v->number) || std::round(v->number) < -32768 || std::round(v->number) > 32767)
            return refusal(Fault::info_out_of_range, key, stated_text(v->number), "-32768 … 32767");
    }
    return std::nullopt;
}

void set_stated_values(Plist& fi, const model::TableValues& tables) {
    Plist records = Plist::array();
    for (const auto& r : tables.names) {
        const bool windows_english = r.platform == 3 && r.encoding == 1 && r.language == 0x409;
        const auto own = std::find_if(std::begin(NAME_KEYS), std::end(NAME_KEYS), [&](const auto& k) { return k.first == r.id; });
        if (windows_english && own != std::end(NAME_KEYS) && !fi.find(own->second)) {
            fi.set(std::string(own->second), Plist::string(r.text));
            continue;
        }
        Plist record = Plist::dictionary();
        record.set("nameID", Plist::integer(r.id));
        record.set("platformID", Plist::integer(r.platform));
        record.set("encodingID", Plist::integer(r.encoding));
        record.set("languageID", Plist::integer(r.language));
        record.set("string", Plist::string(r.text));
        records.items.push_back(std::move(record));
    }
    if (!records.items.empty()) fi.set(std::string(key_of<&model::TableValues::names>()), std::move(records));
    if (tables.head_flags) {
        Plist list = Plist::array();
        for (int b = 0; b < 16; ++b)
            if (*tables.head_flags & (1u << b)) list.items.push_back(Plist::integer(b));
        fi.set(std::string(key_of<&model::TableValues::head_flags>()), std::move(list));
    }
    if (tables.created) fi.set(std::string(key_of<&model::TableValues::created>()), Plist::string(*tables.created));
    if (tables.lowest_rec_ppem) fi.set(std::string(key_of<&model::TableValues::lowest_rec_ppem>()), Plist::integer(*tables.lowest_rec_ppem));
    if (tables.unicode_ranges) fi.set(std::string(key_of<&model::TableValues::unicode_ranges>()), bits_plist(*tables.unicode_ranges));
    if (tables.code_pages) fi.set(std::string(key_of<&model::TableValues::code_pages>()), bits_plist(*tables.code_pages));
    if (tables.gasp) {
        Plist list = Plist::array();
        for (const auto& [ppem, bits] : *tables.gasp) {
            Plist record = Plist::dictionary();
            record.set("rangeMaxPPEM", Plist::integer(ppem));
            Plist behaviour = Plist::array();
            for (int b = 0; b < 16; ++b)
                if (bits & (1u << b)) behaviour.items.push_back(Plist::integer(b));
            record.set("rangeGaspBehavior", std::move(behaviour));
            list.items.push_back(std::move(record));
        }
        fi.set(std::string(key_of<&model::TableValues::gasp>()), std::move(list));
    }
}

void set_stated_metrics(Plist& fi, const model::LineMetrics& declared) {
    for (const auto& [key, field] : stated_metric_keys())
        if (const auto& v = declared.*field) fi.set(std::string(key), Plist::integer(std::round(*v)));
}

}  // namespace quillery::ufo::detail

namespace quillery::ufo {

std::expected<model::TableValues, files::ReadError> stated_values(const Plist& info, const Plist* lib, std::vector<std::string>* said) {
    model::TableValues tables;
    std::vector<std::string> own;
    if (auto fault = detail::read_stated_values(info, lib, tables, said ? *said : own)) return std::unexpected(std::move(*fault));
    return tables;
}

model::LineMetrics stated_metrics(const Plist& info) {
    model::LineMetrics declared;
    detail::read_stated_metrics(info, declared);
    return declared;
}

}  // namespace quillery::ufo
