// Finding and breaking component cycles: a glyph must never contain itself.
#include <algorithm>
#include <unordered_set>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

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
    // Searching again from every glyph costs the square of the glyph count on long component
    // chains. Instead one depth-first walk (iterative: chains may be 100,000 glyphs deep) finds
    // the strongly connected groups of glyphs by their lowest reachable discovery number; a
    // glyph lies on a cycle when its group has more than one glyph or it uses itself. The chain
    // is then sought from the first such glyph in glyph order only.
    const std::size_t n = glyphs.size();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::vector<std::size_t>> next(n);
    std::vector<char> uses_itself(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& base : component_bases(glyphs[i].name)) {
            const auto j = glyph_index(base);
            if (!j) continue;
            if (*j == i) uses_itself[i] = 1;
            else next[i].push_back(*j);
        }
    }
    // Colours: white (`order` none), grey (on `open`), black (finished, its group known).
    std::vector<std::size_t> order(n, none), low(n, 0);
    std::vector<char> grey(n, 0), on_cycle(n, 0);
    std::vector<std::size_t> open;  // grey glyphs not yet assigned to a group
    struct Frame {
        std::size_t glyph;
        std::size_t child;
    };
    std::vector<Frame> walk;
    std::size_t counter = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] != none) continue;
        walk.push_back({root, 0});
        order[root] = low[root] = counter++;
        grey[root] = 1;
        open.push_back(root);
        while (!walk.empty()) {
            Frame& top = walk.back();
            const std::size_t v = top.glyph;
            if (top.child < next[v].size()) {
                const std::size_t w = next[v][top.child++];
                if (order[w] == none) {
                    order[w] = low[w] = counter++;
                    grey[w] = 1;
                    open.push_back(w);
                    walk.push_back({w, 0});
                } else if (grey[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            walk.pop_back();
            if (!walk.empty()) low[walk.back().glyph] = std::min(low[walk.back().glyph], low[v]);
            if (low[v] != order[v]) continue;
            // v roots a group: everything above it on `open` belongs to it.
            const auto first = std::find(open.rbegin(), open.rend(), v).base() - 1;
            const bool group = open.end() - first > 1;
            for (auto it = first; it != open.end(); ++it) {
                grey[*it] = 0;
                if (group) on_cycle[*it] = 1;
            }
            open.erase(first, open.end());
            if (uses_itself[v]) on_cycle[v] = 1;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (on_cycle[i]) return component_cycle_with(glyphs[i].name, component_bases(glyphs[i].name));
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
