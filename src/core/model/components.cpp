// Finding and breaking component cycles: a glyph must never contain itself.
#include <algorithm>
#include <unordered_set>

#include "core/model/model.h"

namespace quillery::model {

std::vector<std::string> Font::component_bases(std::string_view glyph_name) const {
    std::vector<std::string> bases;
    const Glyph* g = glyph(glyph_name);
    if (!g) return bases;
    for (const auto& [key, layer] : g->layers) {
        for (const auto& c : layer.components) {
            if (std::find(bases.begin(), bases.end(), c.base) == bases.end()) bases.push_back(c.base);
        }
    }
    return bases;
}

std::optional<std::vector<std::string>> Font::component_cycle_with(std::string_view glyph_name,
                                                                   const std::vector<std::string>& bases) const {
    const std::string g(glyph_name);
    for (const auto& b : bases) {
        if (b == g) return std::vector<std::string>{g, g};
        // Depth first with an explicit stack of paths: deep component chains cannot
        // exhaust the call stack. Each path is stored as its last name and a link to the
        // path it extends, so pushing a path costs one entry, not a copy.
        struct Step {
            std::string name;
            std::size_t parent;
        };
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::vector<Step> steps{{b, none}};
        std::vector<std::size_t> stack{0};
        std::unordered_set<std::string> visited;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            if (!visited.insert(steps[at].name).second) continue;
            for (auto& c : component_bases(steps[at].name)) {
                if (c == g) {
                    std::vector<std::string> chain{g};
                    for (std::size_t i = at; i != none; i = steps[i].parent) chain.push_back(steps[i].name);
                    std::reverse(chain.begin() + 1, chain.end());
                    chain.push_back(g);
                    return chain;
                }
                if (visited.contains(c)) continue;
                steps.push_back({std::move(c), at});
                stack.push_back(steps.size() - 1);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> Font::component_cycle() const {
    for (const auto& g : glyphs) {
        auto bases = component_bases(g.name);
        if (bases.empty()) continue;
        if (auto chain = component_cycle_with(g.name, bases)) return chain;
    }
    return std::nullopt;
}

std::vector<std::string> Font::break_component_cycles() {
    std::vector<std::string> broken;
    for (int pass = 0; pass < 1000; ++pass) {
        auto chain = component_cycle();
        if (!chain) break;
        const std::string& from = (*chain)[chain->size() - 2];
        const std::string& to = chain->back();
        if (Glyph* g = glyph(from)) {
            for (auto& [key, layer] : g->layers) {
                std::erase_if(layer.components, [&](const Component& c) { return c.base == to; });
            }
        }
        std::string text;
        for (std::size_t i = 0; i < chain->size(); ++i) {
            if (i) text += " \u2192 ";
            text += (*chain)[i];
        }
        broken.push_back(std::move(text));
    }
    return broken;
}

}  // namespace quillery::model
