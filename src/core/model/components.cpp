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
        // exhaust the call stack.
        std::vector<std::vector<std::string>> stack{{b}};
        std::unordered_set<std::string> visited;
        while (!stack.empty()) {
            std::vector<std::string> path = std::move(stack.back());
            stack.pop_back();
            const std::string& last = path.back();
            if (!visited.insert(last).second) continue;
            for (auto& c : component_bases(last)) {
                if (c == g) {
                    std::vector<std::string> chain;
                    chain.reserve(path.size() + 2);
                    chain.push_back(g);
                    chain.insert(chain.end(), path.begin(), path.end());
                    chain.push_back(g);
                    return chain;
                }
                if (visited.contains(c)) continue;
                auto longer = path;
                longer.push_back(std::move(c));
                stack.push_back(std::move(longer));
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
