// Whether layers can be interpolated, and the first reason when they cannot.
#include <fmt/format.h>

#include <algorithm>

#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::interp {

namespace {

// No-break space: French sets it before a colon and between a number and its word.
constexpr std::string_view NBSP = "\u00A0";

std::vector<std::string> sorted_anchor_names(const model::Layer& layer) {
    std::vector<std::string> names;
    for (const auto& a : layer.anchors) names.push_back(a.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool same_type(model::NodeKind a, model::NodeKind b) {
    const bool off_a = a == model::NodeKind::Off, off_b = b == model::NodeKind::Off;
    if (off_a || off_b) return off_a == off_b;
    return a == b;
}

}  // namespace

std::optional<std::string> incompatibility_in(const model::Layer& first, const model::Layer& second, bool french) {
    if (first.contours.size() != second.contours.size())
        return french ? fmt::format("{}{}contours contre {}", first.contours.size(), NBSP, second.contours.size())
                      : fmt::format("{} contours against {}", first.contours.size(), second.contours.size());
    for (std::size_t c = 0; c < first.contours.size(); ++c) {
        const auto& a = first.contours[c];
        const auto& b = second.contours[c];
        if (a.nodes.size() != b.nodes.size())
            return french ? fmt::format("contour {}{}: {}{}nœuds contre {}", c + 1, NBSP, a.nodes.size(), NBSP, b.nodes.size())
                          : fmt::format("contour {}: {} nodes against {}", c + 1, a.nodes.size(), b.nodes.size());
        if (a.closed != b.closed)
            return french ? fmt::format("contour {}{}: ouvert d’un côté, fermé de l’autre", c + 1, NBSP)
                          : fmt::format("contour {}: open on one side, closed on the other", c + 1);
        for (std::size_t i = 0; i < a.nodes.size(); ++i)
            if (!same_type(a.nodes[i].kind, b.nodes[i].kind))
                return french ? fmt::format("contour {}, nœud {}{}: types différents", c + 1, i + 1, NBSP)
                              : fmt::format("contour {}, node {}: different types", c + 1, i + 1);
    }
    if (first.components.size() != second.components.size())
        return french ? fmt::format("{}{}composants contre {}", first.components.size(), NBSP, second.components.size())
                      : fmt::format("{} components against {}", first.components.size(), second.components.size());
    for (std::size_t i = 0; i < first.components.size(); ++i)
        if (first.components[i].base != second.components[i].base)
            return french ? fmt::format("composants différents{}: {} et {}", NBSP, first.components[i].base, second.components[i].base)
                          : fmt::format("different components: {} and {}", first.components[i].base, second.components[i].base);
    if (sorted_anchor_names(first) != sorted_anchor_names(second))
        return std::string(french ? "ancres différentes" : "different anchors");
    return std::nullopt;
}

std::vector<std::string> brace_layers(const model::NameMap<model::Layer>& layers) {
    std::vector<std::string> keys;
    for (const auto& [key, layer] : layers)
        if (!key.empty() && key.front() == '{') keys.push_back(key);
    return keys;
}

std::optional<std::string> glyph_issue_in(const model::Font& font, const model::Glyph& glyph, bool french) {
    if (font.masters.empty() || glyph.layers.empty()) return std::nullopt;
    auto first = glyph.layers.find(font.masters.front().id);
    if (first == glyph.layers.end()) return std::nullopt;
    const std::string sep = french ? std::string(NBSP) + ":" : ":";
    for (std::size_t m = 1; m < font.masters.size(); ++m) {
        const auto& master = font.masters[m];
        auto it = glyph.layers.find(master.id);
        if (it == glyph.layers.end())
            return fmt::format("{}{} {}", master.name, sep, french ? "calque absent" : "missing layer");
        if (auto why = incompatibility_in(first->second, it->second, french))
            return fmt::format("{}{} {}", master.name, sep, *why);
    }
    for (const auto& key : brace_layers(glyph.layers))
        if (auto why = incompatibility_in(first->second, glyph.layers.find(key)->second, french))
            return fmt::format("{}{} {}", key, sep, *why);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> glyph_issues(const model::Font& font) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& g : font.glyphs) {
        if (!g.export_) continue;
        if (auto why = glyph_issue_in(font, g, true)) out.emplace_back(g.name, *why);
    }
    return out;
}

}  // namespace quillery::interp
