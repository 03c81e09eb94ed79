// The PostScript table: the italic angle, the underline, and the glyph names, those of the
// standard Macintosh set by their index and the others spelt out; the names are the glyphs'
// production names that the source's lib lists, unless it turns them off.
#include <fmt/format.h>

#include <algorithm>

#include <unordered_map>
#include <unordered_set>

#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/lang/lang.h"
#include "core/model/glyph_names.h"
#include "core/ufo/ufo.h"

namespace quillery::compile {

// Gives nothing when `model::binary_glyph_name` accepts the name, otherwise the message that
// refuses it. The length is looked at only after that, to choose the wording: a name that is both
// too long and malformed is reported as too long.
std::optional<std::string> glyph_name_refusal(bool english, std::string_view name) {
    if (model::binary_glyph_name(name)) return std::nullopt;
    const auto refused = [&](const char* fr, const char* en) { return std::string(lang::tr(english, fr, en)) + " : " + lang::quote(name); };
    if (name.size() > model::MAX_POST_NAME)
        return refused("nom de glyphe de plus de 255 octets (table post)", "a glyph name is longer than 255 bytes (post table)");
    return refused("nom de glyphe vide, avec un caractère de contrôle ou un UTF-8 invalide",
                   "a glyph name is empty, holds a control character or is not valid UTF-8");
}

// The result runs parallel to `order`, one name per glyph id. `production` gives nothing for a
// glyph without a stated name, and `changes` may be null when nobody wants the report. Glyphs are
// named in order, so on a clash the earlier glyph keeps the name and the later one takes a suffix.
std::vector<std::string> binary_glyph_names(const std::vector<std::string>& order,
                                            const std::function<std::optional<std::string>(const std::string&)>& production,
                                            std::vector<NameChange>* changes) {
    std::vector<std::optional<std::string>> wanted(order.size());
    bool any = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        wanted[i] = production(order[i]);
        any = any || wanted[i];
    }
    // With no production name at all, the glyphs' own names go back untouched, neither filtered
    // nor made unique. One stated name is enough to send every glyph through the loop below.
    if (!any) return order;
    std::vector<std::string> out(order.size());
    std::unordered_set<std::string> used;
    std::unordered_map<std::string, unsigned> suffixes;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A production name stated as empty counts as none, and the glyph's own name is used.
        const bool stated = wanted[i] && !wanted[i]->empty();
        std::string name = model::production_letters(stated ? *wanted[i] : order[i]);
        bool too_long = false;
        // Only a stated name can be reported as too long. An own name over the limit comes out of
        // this branch the same, not shortened.
        if (name.size() > model::MAX_PRODUCTION_NAME) {
            too_long = stated;
            name = model::production_letters(order[i]);
        }
        // Nothing left after the filtering: the glyph id makes the name, so id 7 gives glyph00007.
        if (name.empty()) name = fmt::format("glyph{:05}", i);
        // Taken after the fallbacks above, so that only a suffix added below counts as a name
        // already taken; letters changed by the filtering are not reported.
        const std::string before = name;
        if (used.contains(name)) {
            // The counter is kept for each base name, so later clashes go on from the last suffix
            // tried. For a, a.1, a the third glyph tries a.1, finds it used, and becomes a.2.
            unsigned& n = suffixes[name];
            std::string candidate;
            do candidate = fmt::format("{}.{}", name, ++n);
            while (used.contains(candidate));
            name = std::move(candidate);
        }
        used.insert(name);
        // One entry at most for a glyph: a name too long whose replacement was also taken is
        // listed as too long, with the suffixed name as the one written.
        if (changes && too_long) changes->push_back({NameChange::Kind::too_long, order[i], *wanted[i], name});
        else if (changes && name != before) changes->push_back({NameChange::Kind::taken, order[i], before, name});
        out[i] = std::move(name);
    }
    return out;
}

// The count covers all the changes, the list only the first eight: ten changes give the number 10,
// eight items and an ellipsis.
std::string name_changes_note(bool english, const std::vector<NameChange>& changes) {
    if (changes.empty()) return {};
    constexpr std::size_t shown = 8;
    std::string items;
    for (std::size_t i = 0; i < changes.size() && i < shown; ++i) {
        const NameChange& c = changes[i];
        const std::string item =
            c.kind == NameChange::Kind::too_long
                ? fmt::format(fmt::runtime(lang::tr(english, "{} en {} (son nom de production dépasse 63 caractères : son propre nom à la place)",
                                                    "{} as {} (its production name is longer than 63 characters: its own name instead)")),
                              lang::quote(c.glyph), lang::quote(c.written))
                : fmt::format(fmt::runtime(lang::tr(english, "{} en {} (le nom {} est déjà celui d’un glyphe avant lui)",
                                                    "{} as {} (the name {} is already an earlier glyph’s)")),
                              lang::quote(c.glyph), lang::quote(c.written), lang::quote(c.wanted));
        items += (items.empty() ? "" : ", ") + item;
    }
    if (changes.size() > shown) items += ", …";
    return fmt::format(fmt::runtime(lang::tr(english, "{} glyphe(s) nommé(s) autrement dans la fonte : {}.",
                                             "{} glyph(s) named otherwise in the binary: {}.")),
                       changes.size(), items);
}

}  // namespace quillery::compile

namespace quillery::compile::detail {

std::vector<std::string> Build::binary_names() const {
    std::vector<std::string> order;
    order.reserve(glyphs.size());
    for (const auto& g : glyphs) order.push_back(g.name);
    const ufo::Plist* names = ufo.lib.find(ufo::POSTSCRIPT_NAMES_KEY);
    if (request.own_names || !info.tables.production_names.value_or(true) || !names || !names->is_dict())
        return order;
    // Keys and values point into the source's lib, so the map serves only within this call. An
    // entry that is not a string is passed over, and its glyph counts as having no production
    // name.
    std::unordered_map<std::string_view, const std::string*> map;
    for (const auto& [name, value] : names->dict)
        if (value.is_string()) map.emplace(name, &value.text);
    std::vector<NameChange> changes;
    std::vector<std::string> out = binary_glyph_names(
        order,
        [&](const std::string& name) -> std::optional<std::string> {
            auto it = map.find(name);
            if (it == map.end()) return std::nullopt;
            return *it->second;
        },
        request.renamed ? &changes : nullptr);
    // Noted once for the caller's builds, as the export and --inspect say them; the list stops
    // at 4096 changes, so that the search for one noted before stays short.
    if (std::vector<NameChange>* renamed = request.renamed)
        for (NameChange& c : changes)
            if (renamed->size() < 4096 && std::find(renamed->begin(), renamed->end(), c) == renamed->end())
                renamed->push_back(std::move(c));
    return out;
}

// Version 2.0 of the table: a fixed header, one index per glyph, then the spelt-out names as
// length-prefixed strings.
Bytes Build::post_table() const {
    Writer post;
    post.u32(0x00020000);
    post.u32(static_cast<std::uint32_t>(fixed_16_16(info.italic_angle)));
    post.i16(i16_of(info.underline_position, "post", "underlinePosition"));
    post.i16(i16_of(info.underline_thickness, "post", "underlineThickness"));
    post.u32(info.tables.fixed_pitch.value_or(false) ? 1 : 0);
    for (int k = 0; k < 4; ++k) post.u32(0);
    // This count must equal the number of indexes written below; `binary_names` keeps to one name
    // per glyph.
    post.u16(static_cast<unsigned>(glyphs.size()));
    static const std::unordered_map<std::string_view, unsigned> mac_index = [] {
        std::unordered_map<std::string_view, unsigned> m;
        for (unsigned i = 0; i < MAC_GLYPH_NAMES.size(); ++i) m.emplace(MAC_GLYPH_NAMES[i], i);
        return m;
    }();
    // The strings come after the last index, so they are gathered here while the indexes go
    // straight to `post`.
    Writer extra;
    // Indexes below 258 mean the standard Macintosh names; 258 + k means string k of `extra`.
    // Names foo, bar, foo outside that set give 258, 259, 258.
    unsigned next_index = 258;
    // The keys are views of the strings in `names`, which must stay unchanged while this map is
    // used.
    std::unordered_map<std::string_view, unsigned> extra_index;
    const std::vector<std::string> names = binary_names();
    for (const std::string& name : names) {
        if (auto it = mac_index.find(name); it != mac_index.end()) {
            post.u16(it->second);
            continue;
        }
        // Own names returned as they stand may repeat; the repeats share one string.
        if (auto it = extra_index.find(name); it != extra_index.end()) {
            post.u16(it->second);
            continue;
        }
        // The length is written in a single byte, so a longer name stops the build instead of
        // being cut.
        if (name.size() > model::MAX_POST_NAME) throw fault(Error::Kind::glyph_name_refused, name);
        extra.u8(static_cast<unsigned>(name.size()));
        extra.o.insert(extra.o.end(), name.begin(), name.end());
        extra_index.emplace(name, next_index);
        post.u16(next_index++);
    }
    post.bytes(extra.o);
    return std::move(post.o);
}

}  // namespace quillery::compile::detail
