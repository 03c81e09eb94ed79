// The naming table: the names made from the info, those of the variable font's axes and
// instances, and those the feature code gives, in UTF-16 or in the code page of their record
// (Macintosh, Windows CJK).
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "core/compile/builder.h"
#include "core/lang/lang.h"

namespace quillery::compile::detail {

namespace {

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0xFFFD;
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        out.push_back(ok && c <= 0x10FFFF ? c : 0xFFFD);
        i += ok ? n : 1;
    }
    return out;
}

Bytes utf16be(std::string_view s) {
    Writer w;
    for (char32_t c : code_points(s)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            w.u16(0xD800 + (c >> 10));
            w.u16(0xDC00 + (c & 0x3FF));
        } else {
            w.u16(c);
        }
    }
    return w.o;
}

struct NameKey {
    unsigned platform, encoding, language, id;
    auto operator<=>(const NameKey&) const = default;
};

Bytes write_names(const std::map<NameKey, Bytes>& names) {
    Writer w, strings;
    w.u16(0);
    w.u16(static_cast<unsigned>(names.size()));
    w.u16(static_cast<unsigned>(6 + 12 * names.size()));
    std::map<Bytes, std::size_t> shared;
    for (const auto& [k, b] : names) {
        if (b.size() > 0xFFFF)
            throw table_fault(Error::Kind::name_too_long, "name", {std::to_string(k.id), std::to_string(b.size())});
        auto it = shared.find(b);
        std::size_t at;
        if (it != shared.end()) {
            at = it->second;
        } else {
            at = strings.o.size();
            strings.bytes(b);
            shared.emplace(b, at);
        }
        if (at > 0xFFFF) throw table_fault(Error::Kind::name_table_too_large, "name");
        w.u16(k.platform), w.u16(k.encoding), w.u16(k.language), w.u16(k.id);
        w.u16(static_cast<unsigned>(b.size()));
        w.u16(static_cast<unsigned>(at));
    }
    w.bytes(strings.o);
    return w.o;
}

}  // namespace

Bytes Build::name_table() const {
    std::map<NameKey, Bytes> names;
    auto put = [&](int id, const std::string& text) {
        if (text.empty()) return;
        auto cps = code_points(text);
        bool wide = std::any_of(cps.begin(), cps.end(), [](char32_t c) { return c > 0xFFFF; });
        names[{3, wide ? 10u : 1u, 0x409, static_cast<unsigned>(id)}] = utf16be(text);
    };
    // The trademark and the sample text are the first Windows English records of theirs the
    // source states (a UFO's keys of their own); the other names its info gives or the build makes.
    const std::vector<model::NameRecord>& stated = info.tables.names;
    auto own_record = [&](std::uint16_t id) {
        return std::find_if(stated.begin(), stated.end(),
                            [&](const model::NameRecord& r) { return r.id == id && r.platform == 3 && r.encoding == 1 && r.language == 0x409; });
    };
    const auto own_records = {own_record(5), own_record(7), own_record(19)};
    auto given = [&](int id) {
        if (id == 7 || id == 19) {
            const auto* text = info.tables.name(static_cast<std::uint16_t>(id));
            return text ? *text : std::string();
        }
        auto it = info.names.find(id);
        return it != info.names.end() ? it->second : std::string();
    };
    std::string style = info.style_map_style;
    for (std::size_t k = 0; k < style.size(); ++k)
        if (k == 0 || style[k - 1] == ' ') style[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(style[k])));
    put(0, given(0));
    put(1, info.style_map_family);
    put(2, style);
    put(3, given(3));
    put(4, info.full_name);
    put(5, given(5));
    put(6, info.postscript_name);
    for (int id = 7; id <= 14; ++id) put(id, given(id));
    if (info.preferred_family != info.style_map_family) put(16, info.preferred_family);
    if (info.preferred_subfamily != style) put(17, info.preferred_subfamily);
    for (int id : {18, 19, 21, 22}) put(id, given(id));
    // The source's own records, in the encoding of their platform, each in place of the name of
    // its key; a text its code page cannot hold is refused.
    for (auto at = stated.begin(); at != stated.end(); ++at) {
        if (std::find(own_records.begin(), own_records.end(), at) != own_records.end()) continue;
        const model::NameRecord& r = *at;
        fea::NameRecord record;
        record.platform_id = static_cast<std::uint16_t>(r.platform), record.encoding_id = static_cast<std::uint16_t>(r.encoding);
        record.language_id = static_cast<std::uint16_t>(r.language), record.name_id = static_cast<std::uint16_t>(r.id);
        record.text = r.text;
        auto bytes = fea::encode_name(record);
        if (!bytes)
            throw table_fault(Error::Kind::name_not_encodable, "name",
                              {std::to_string(r.id), std::to_string(r.platform), std::to_string(r.encoding), std::to_string(r.language),
                               r.text});
        names[{r.platform, r.encoding, r.language, r.id}] = std::move(*bytes);
    }
    for (const auto& [id, text] : extra_names) {
        // An empty text given for a name the info made leaves that name out.
        if (text.empty()) {
            names.erase({3, 1, 0x409, id});
            names.erase({3, 10, 0x409, id});
        }
        put(static_cast<int>(id), text);
        // The names of the axes and instances also in a Macintosh record, as variable font
        // builders write them, when Mac Roman holds the text.
        if (id >= 256 && !text.empty()) {
            fea::NameRecord mac;
            mac.platform_id = 1, mac.encoding_id = 0, mac.language_id = 0, mac.name_id = static_cast<std::uint16_t>(id);
            mac.text = text;
            if (auto bytes = fea::encode_name(mac)) names[{1, 0, 0, id}] = std::move(*bytes);
        }
    }
    // The feature code's records in their own encoding (the compiler accepts only records that
    // their code page can hold).
    for (const auto& r : features.names)
        names[{r.platform_id, r.encoding_id, r.language_id, r.name_id}] = fea::encode_name(r).value_or(utf16be(r.text));
    return write_names(names);
}

}  // namespace quillery::compile::detail
