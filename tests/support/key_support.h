// Metric keys in tests: which glyph the keys of a master lean on most.
#pragma once

#include <map>
#include <string>

#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::test {

// The glyph the most left and right keys of the master name (empty when no key names one).
inline std::string most_named(const model::Font& font, const std::string& master) {
    std::map<std::string, int> count;
    for (const auto& g : font.glyphs) {
        auto it = g.layers.find(master);
        if (it == g.layers.end()) continue;
        for (const auto* text : {&it->second.lsb_key, &it->second.rsb_key})
            if (*text)
                if (auto key = edit::parse_metric_key(**text); key && !key->auto_ && font.glyph(key->glyph)) ++count[key->glyph];
    }
    std::string best;
    for (const auto& [name, n] : count)
        if (best.empty() || n > count[best]) best = name;
    return best;
}

}  // namespace quillery::test
