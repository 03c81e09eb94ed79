// Removing kerning pairs that do nothing or can no longer apply.
#include <algorithm>
#include <cmath>

#include "core/edit/internal.h"
#include "core/model/font.h"

namespace quillery::edit {

namespace {
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The first group in name order with the prefix that lists the glyph.
const std::string* side_group(const model::Font& font, std::string_view glyph, std::string_view prefix) {
    for (const auto& [name, members] : font.groups) {
        if (name.size() < 13 || !starts_with(name, prefix)) continue;
        if (std::find(members.begin(), members.end(), glyph) != members.end()) return &name;
    }
    return nullptr;
}
}  // namespace

KerningCleanup cleanup_kerning(model::Font& font, std::string_view master_id, double threshold) {
    KerningCleanup counts;
    const auto m = std::find_if(font.masters.begin(), font.masters.end(),
                                [&](const model::Master& x) { return x.id == master_id; });
    if (m == font.masters.end()) return counts;
    const model::KerningMap& old = m->kerning;
    auto exists = [&](std::string_view side) {
        if (starts_with(side, "public.kern")) {
            const auto g = font.groups.find(side);
            return g != font.groups.end() && !g->second.empty();
        }
        return font.glyph_index(side).has_value();
    };
    model::KerningMap fresh;
    for (const auto& [first, row] : old) {
        for (const auto& [second, value] : row) {
            if (value == 0.0) {
                ++counts.zero;
                continue;
            }
            if (!exists(first) || !exists(second)) {
                ++counts.missing;
                continue;
            }
            if (threshold > 0 && std::fabs(value) < threshold) {
                ++counts.below_threshold;
                continue;
            }
            if (!starts_with(first, "public.kern") && !starts_with(second, "public.kern") && !font.groups.empty()) {
                const auto* g1 = side_group(font, first, model::KERN1_PREFIX);
                const auto* g2 = side_group(font, second, model::KERN2_PREFIX);
                if (g1 && g2) {
                    const auto r = old.find(*g1);
                    if (r != old.end()) {
                        const auto v = r->second.find(*g2);
                        if (v != r->second.end() && v->second == value) {
                            ++counts.redundant;
                            continue;
                        }
                    }
                }
            }
            fresh[first][second] = value;
        }
    }
    m->kerning = std::move(fresh);
    return counts;
}

}  // namespace quillery::edit
