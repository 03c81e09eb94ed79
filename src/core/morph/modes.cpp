// Morph and swap modes of a crossed glyph: the companion glyph, its kerning and group
// entries, and the substitution rule that swaps it in from the swap point on.
#include <algorithm>

#include "core/model/glyph.h"
#include "core/morph/internal.h"
#include "core/threads/threads.h"

namespace quillery::morph {

namespace {

bool is_swap_rule(const model::Rule& r) { return r.name == SWAP_RULE; }

// Whether a swap rule substitutes `companion` for `name`: only then is the companion glyph
// the crossing's own.
bool substitutes(const model::Font& font, std::string_view name, std::string_view companion) {
    for (const auto& r : font.rules) {
        if (!is_swap_rule(r)) continue;
        for (const auto& [from, to] : r.subs) {
            if (from == name && to == companion) return true;
        }
    }
    return false;
}

void remove_kerning_of(model::Font& font, const std::string& side) {
    for (auto& m : font.masters) {
        m.kerning.erase(side);
        for (auto& [first, row] : m.kerning) row.erase(side);
    }
}

}  // namespace

bool is_swapped(const model::Font& font, std::string_view name) {
    for (const auto& r : font.rules) {
        if (!is_swap_rule(r)) continue;
        for (const auto& pair : r.subs) {
            if (pair.first == name) return true;
        }
    }
    return false;
}

double swap_point(const model::Font& font) {
    for (const auto& r : font.rules) {
        if (is_swap_rule(r)) return r.min;
    }
    return 50.0;
}

bool advised(const Alternatives& alt, double threshold) {
    return !alt.empty && (alt.defect > 0.015 || alt.strain > threshold);
}

ModeNote apply_mode(model::Font& font, std::string_view name_view, const Alternatives& alt, bool swap) {
    const std::string name(name_view);
    if (!font.glyph_index(name)) return ModeNote::NoGlyph;
    const double point = swap_point(font);
    const std::string companion = name + std::string(MORPH_SUFFIX);

    if (font.glyph_index(companion)) {
        if (substitutes(font, name, companion)) {
            font.remove_glyphs({companion});
            remove_kerning_of(font, companion);
        } else if (swap) {
            // A glyph of the designer's that happens to carry the companion's name: it is
            // not the crossing's to delete, and the swap cannot be made without it.
            return ModeNote::ForeignCompanion;
        }
    }
    for (auto& r : font.rules) {
        if (!is_swap_rule(r)) continue;
        std::erase_if(r.subs, [&](const auto& pair) { return pair.first == name; });
    }

    const auto gi = font.glyph_index(name);
    if (!gi) return ModeNote::NoGlyph;
    model::Glyph& glyph = font.glyphs[*gi];
    glyph.layers.clear();
    if (swap) {
        glyph.layers.emplace("m01", alt.before.first);
        glyph.layers.emplace("m02", alt.before.second);
        model::Glyph morph_glyph = model::Glyph::make(companion);
        morph_glyph.layers.emplace("m01", alt.after.first);
        morph_glyph.layers.emplace("m02", alt.after.second);
        font.glyphs.insert(font.glyphs.begin() + static_cast<std::ptrdiff_t>(*gi) + 1, std::move(morph_glyph));
        font.reindex();
        for (auto& [group, members] : font.groups) {
            if (std::find(members.begin(), members.end(), name) != members.end()) members.push_back(companion);
        }
        for (auto& m : font.masters) {
            if (auto row = m.kerning.find(name); row != m.kerning.end()) {
                m.kerning.insert_or_assign(companion, row->second);
            }
            for (auto& [first, row] : m.kerning) {
                if (auto e = row.find(name); e != row.end()) row.insert_or_assign(companion, e->second);
            }
        }
        auto rule = std::find_if(font.rules.begin(), font.rules.end(), is_swap_rule);
        if (rule != font.rules.end()) {
            rule->subs.emplace_back(name, companion);
        } else {
            model::Rule r;
            r.name = std::string(SWAP_RULE);
            r.axis = "MRPH";
            r.subs.emplace_back(name, companion);
            r.min = point;
            r.max = 100.0;
            font.rules.push_back(std::move(r));
        }
    } else {
        glyph.layers.emplace("m01", alt.morph.first);
        glyph.layers.emplace("m02", alt.morph.second);
    }
    std::erase_if(font.rules, [](const model::Rule& r) { return is_swap_rule(r) && r.subs.empty(); });
    font.reindex();
    return ModeNote::None;
}

AutoSwap auto_swap(model::Font& font, double threshold) {
    AutoSwap out;
    const std::shared_ptr<const model::CrossSource> record = font.cross;
    if (!record) return out;
    const Cross cross = Cross::make(record->a, record->b);
    // The alternatives only read the two sources: prepared on every core, applied in order.
    std::vector<const model::Glyph*> exported;
    for (const auto& g : record->a.glyphs) {
        if (g.export_) exported.push_back(&g);
    }
    std::vector<std::optional<Alternatives>> alts(exported.size());
    threads::parallel_for(exported.size(), [&](std::size_t i) { alts[i] = cross.alternatives(exported[i]->name); });
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const model::Glyph& g = *exported[i];
        const auto& alt = alts[i];
        if (!alt) continue;
        const bool advise = advised(*alt, threshold);
        if (advise != is_swapped(font, g.name)) {
            if (apply_mode(font, g.name, *alt, advise) == ModeNote::ForeignCompanion) {
                out.skipped.push_back(g.name);
                continue;
            }
        }
        if (advise) out.swapped.push_back(g.name);
    }
    return out;
}

}  // namespace quillery::morph
