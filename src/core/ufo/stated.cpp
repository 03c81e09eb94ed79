// The font-wide table values a UFO's fontinfo.plist states beside the font's information: the
// name records the info has no field for, the head flags, the OS/2 Unicode ranges and code
// pages, the gasp ranges, and each master's strikeout, subscript and superscript. The export
// writes them back under the same keys, so that a source read and written keeps them.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/ufo/detail.h"

namespace quillery::ufo::detail {

namespace {

// The name IDs a fontinfo key of its own holds (Windows English); the others go in
// openTypeNameRecords.
constexpr std::pair<std::uint16_t, std::string_view> NAME_KEYS[] = {
    {5, "openTypeNameVersion"}, {7, "trademark"}, {19, "openTypeNameSampleText"}};

std::string list_text(const std::vector<double>& numbers) {
    std::string out;
    for (double n : numbers) out += (out.empty() ? "" : ", ") + number_text(n);
    return "[" + out + "]";
}

template <std::size_t N>
std::optional<std::array<std::uint32_t, N>> bit_words(const Plist& info, std::string_view key, std::vector<std::string>& replaced) {
    auto bits = stated_bits(info, key, static_cast<int>(32 * N), replaced);
    if (!bits) return std::nullopt;
    std::array<std::uint32_t, N> out{};
    for (int b : *bits) out[static_cast<std::size_t>(b / 32)] |= 1u << (b % 32);
    return out;
}

template <std::size_t N>
Plist bit_list(const std::array<std::uint32_t, N>& words) {
    Plist list = Plist::array();
    for (std::size_t b = 0; b < 32 * N; ++b)
        if (words[b / 32] & (1u << (b % 32))) list.items.push_back(Plist::integer(static_cast<double>(b)));
    return list;
}

std::optional<std::uint16_t> u16_number(const Plist* v) {
    if (!v || !v->is_number() || !(v->number >= 0 && v->number <= 65535) || v->number != std::floor(v->number)) return std::nullopt;
    return static_cast<std::uint16_t>(v->number);
}

std::vector<model::NameRecord> name_records(const Plist& info) {
    std::vector<model::NameRecord> out;
    for (const auto& [id, key] : NAME_KEYS)
        if (const Plist* v = info.find(key); v && v->is_string()) out.push_back({id, 3, 1, 0x409, v->text});
    if (const Plist* list = info.find(key_of<&model::TableValues::names>()); list && list->is_array())
        for (const Plist& r : list->items) {
            auto id = u16_number(r.find("nameID")), platform = u16_number(r.find("platformID"));
            auto encoding = u16_number(r.find("encodingID")), language = u16_number(r.find("languageID"));
            const Plist* text = r.find("string");
            if (!id || !platform || !encoding || !language || !text || !text->is_string()) continue;
            out.push_back({*id, *platform, *encoding, *language, text->text});
        }
    return out;
}

std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> gasp_ranges(const Plist& info) {
    const Plist* list = info.find(key_of<&model::TableValues::gasp>());
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const Plist& r : list->items) {
        auto ppem = u16_number(r.find("rangeMaxPPEM"));
        const Plist* behaviour = r.find("rangeGaspBehavior");
        if (!ppem || !behaviour || !behaviour->is_array()) continue;
        std::uint16_t bits = 0;
        for (const auto& b : behaviour->items)
            if (b.is_number() && b.number >= 0 && b.number < 16) bits |= static_cast<std::uint16_t>(1u << static_cast<int>(b.number));
        out.emplace_back(*ppem, bits);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The creation date UFO compilers write for a date they cannot read: the start of 1970.
constexpr std::string_view UNREAD_DATE = "1970/01/01 00:00:00";

bool is_head_date(std::string_view s) { return s.size() == 19 && files::starts_with_date_time(s, '/'); }

}  // namespace

std::optional<std::vector<int>> stated_bits(const Plist& info, std::string_view key, int below, std::vector<std::string>& replaced) {
    const Plist* v = info.find(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<int> out;
    std::vector<double> stated, kept;
    for (const auto& item : v->items) {
        if (!item.is_number()) continue;
        stated.push_back(item.number);
        if (item.number >= 0 && item.number < below && item.number == std::floor(item.number)) {
            out.push_back(static_cast<int>(item.number));
            kept.push_back(item.number);
        }
    }
    // A bit past the field's is left out, as UFO compilers leave it out, and said.
    if (kept.size() != stated.size()) replaced.push_back(fmt::format("{} {} → {}", key, list_text(stated), list_text(kept)));
    return out;
}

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

void read_stated_values(const Plist& info, model::TableValues& tables, std::vector<std::string>& replaced) {
    tables.names = name_records(info);
    if (auto bits = stated_bits(info, key_of<&model::TableValues::head_flags>(), 16, replaced)) {
        std::uint16_t flags = 0;
        for (int b : *bits) flags |= static_cast<std::uint16_t>(1u << b);
        tables.head_flags = flags;
    }
    // A creation date that is no date is the start of 1970, as UFO compilers write it, and said.
    if (const Plist* v = info.find(key_of<&model::TableValues::created>()); v && v->is_string()) {
        tables.created = is_head_date(v->text) ? v->text : std::string(UNREAD_DATE);
        if (*tables.created != v->text)
            replaced.push_back(fmt::format("{} {} → {}", key_of<&model::TableValues::created>(), lang::quote(v->text), UNREAD_DATE));
    }
    tables.lowest_rec_ppem = u16_number(info.find(key_of<&model::TableValues::lowest_rec_ppem>()));
    tables.unicode_ranges = bit_words<4>(info, key_of<&model::TableValues::unicode_ranges>(), replaced);
    tables.code_pages = bit_words<2>(info, key_of<&model::TableValues::code_pages>(), replaced);
    tables.gasp = gasp_ranges(info);
}

void read_stated_metrics(const Plist& info, model::LineMetrics& declared) {
    for (const auto& [key, field] : stated_metric_keys())
        if (const Plist* v = info.find(key); v && v->is_number() && std::isfinite(v->number)) declared.*field = v->number;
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
    if (tables.unicode_ranges) fi.set(std::string(key_of<&model::TableValues::unicode_ranges>()), bit_list(*tables.unicode_ranges));
    if (tables.code_pages) fi.set(std::string(key_of<&model::TableValues::code_pages>()), bit_list(*tables.code_pages));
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
