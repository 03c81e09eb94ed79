// The anchors a composite takes from its components when a .glyphs source is exported.
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/align/align.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::align {
namespace {

bool attaches(const model::Anchor& a) { return a.name.size() > 1 && a.name.front() == '_'; }

struct Propagation {
    const model::Font& font;
    std::string key, fallback;
    std::vector<std::vector<model::Anchor>> out;
    std::vector<char> state;  // 0 not yet, 1 in progress, 2 done

    // The glyph's layer under the key, else under the fallback, with the key it is found under.
    std::pair<const model::Layer*, const std::string*> layer_of(std::size_t glyph) const {
        const auto& layers = font.glyphs[glyph].layers;
        if (auto it = layers.find(key); it != layers.end()) return {&it->second, &key};
        if (!fallback.empty())
            if (auto it = layers.find(fallback); it != layers.end()) return {&it->second, &fallback};
        return {nullptr, nullptr};
    }

    // The glyph's anchors, worked out first when it is a composite; none for a glyph without a
    // layer or one met again inside its own components.
    const std::vector<model::Anchor>* anchors_of(std::size_t glyph) {
        if (state[glyph] == 1) return nullptr;
        if (state[glyph] == 2) return &out[glyph];
        const model::Layer* layer = layer_of(glyph).first;
        if (!layer) {
            state[glyph] = 2;
            return &out[glyph];
        }
        state[glyph] = 1;
        out[glyph] = propagate(glyph, *layer);
        state[glyph] = 2;
        return &out[glyph];
    }

    std::vector<model::Anchor> propagate(std::size_t glyph, const model::Layer& layer) {
        std::vector<model::Anchor> own = layer.anchors;
        struct Part {
            const model::Component* component;
            const std::vector<model::Anchor>* anchors;
            std::size_t glyph;
        };
        std::vector<Part> bases, marks;
        for (const auto& c : layer.components) {
            auto index = font.glyph_index(c.base);
            if (!index) continue;
            const std::vector<model::Anchor>* anchors = anchors_of(*index);
            if (!anchors) continue;
            (std::any_of(anchors->begin(), anchors->end(), attaches) ? marks : bases).push_back({&c, anchors, *index});
        }
        if (bases.empty() && marks.empty()) return own;
        // A mark made of marks ("brevecomb_acutecomb") stands on the one drawn nearest the origin.
        const std::string& name = font.glyphs[glyph].name;
        if (bases.empty() && !name.starts_with('_') && name.find('_') != std::string::npos) {
            auto nearest = marks.begin();
            double best = std::numeric_limits<double>::infinity();
            for (auto it = marks.begin(); it != marks.end(); ++it) {
                auto [l, under] = layer_of(it->glyph);
                geom::Rect box = l ? geom::bbox(geom::transform(font.layer_path(*l, *under), it->component->xform)) : geom::Rect{};
                const double x = box.is_empty() ? it->component->xform.e : box.x0, y = box.is_empty() ? it->component->xform.f : box.y0;
                const double d = x * x + y * y;
                if (d < best) best = d, nearest = it;
            }
            bases.push_back(*nearest);
            marks.erase(nearest);
        }
        // The names the bases give, each once.
        std::vector<std::string> names;
        for (const Part& b : bases)
            for (const auto& a : *b.anchors)
                if (std::find(names.begin(), names.end(), a.name) == names.end()) names.push_back(a.name);
        std::map<std::string, geom::Point> added;
        for (const std::string& n : names) {
            if (std::any_of(own.begin(), own.end(), [&](const model::Anchor& a) { return a.name.starts_with(n); })) continue;
            std::vector<geom::Point> found;
            for (const Part& b : bases)
                for (const auto& a : *b.anchors)
                    if (a.name == n) {
                        found.push_back(b.component->xform.apply({a.x, a.y}));
                        break;
                    }
            if (found.size() == 1) added[n] = found.front();
            else
                for (std::size_t i = 0; i < found.size(); ++i) added[n + "_" + std::to_string(i + 1)] = found[i];
        }
        for (const Part& m : marks) {
            // A mark that names the anchor it sits on ("top_2") gives that anchor its own last
            // anchor, as fontmake's build of the source does, and replaces nothing else.
            if (!m.component->anchor.empty() && !m.anchors->empty())
                if (auto named = added.find(m.component->anchor); named != added.end()) {
                    named->second = m.component->xform.apply({m.anchors->back().x, m.anchors->back().y});
                    continue;
                }
            for (const auto& a : *m.anchors) {
                auto it = added.find(a.name);
                if (it == added.end()) continue;
                const std::string attach = "_" + a.name;
                if (std::any_of(m.anchors->begin(), m.anchors->end(), [&](const model::Anchor& x) { return x.name == attach; }))
                    it->second = m.component->xform.apply({a.x, a.y});
            }
        }
        for (const auto& [n, p] : added) own.push_back({n, p.x, p.y});
        return own;
    }
};

}  // namespace

std::vector<std::vector<model::Anchor>> propagated_anchors(const model::Font& font, std::string_view key, std::string_view fallback) {
    Propagation p{font, std::string(key), std::string(fallback), std::vector<std::vector<model::Anchor>>(font.glyphs.size()),
                  std::vector<char>(font.glyphs.size(), 0)};
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (font.glyphs[i].layers.contains(key)) p.anchors_of(i);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (!font.glyphs[i].layers.contains(key)) p.out[i].clear();
    return std::move(p.out);
}

std::vector<std::vector<model::Anchor>> propagated_anchors_of(const model::Font& font, std::string_view key,
                                                              std::span<const std::size_t> glyphs) {
    Propagation p{font, std::string(key), {}, std::vector<std::vector<model::Anchor>>(font.glyphs.size()),
                  std::vector<char>(font.glyphs.size(), 0)};
    std::vector<std::vector<model::Anchor>> out;
    out.reserve(glyphs.size());
    for (std::size_t g : glyphs) {
        const std::vector<model::Anchor>* anchors =
            g < font.glyphs.size() && font.glyphs[g].layers.contains(key) ? p.anchors_of(g) : nullptr;
        out.push_back(anchors ? *anchors : std::vector<model::Anchor>{});
    }
    return out;
}

}  // namespace quillery::align
