// Placing the marks of a composite on the anchors of its base and of the marks before them.
#include <utility>
#include <vector>

#include "core/align/align.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::align {
namespace {

const model::Layer* mark_layer_of(const model::Font& font, std::string_view glyph_name, std::string_view master_id) {
    const model::Glyph* glyph = font.glyph(glyph_name);
    if (glyph == nullptr) return nullptr;
    auto it = glyph->layers.find(std::string(master_id));
    return it == glyph->layers.end() ? nullptr : &it->second;
}

}  // namespace

void place_marks(const model::Font& font, model::Layer& layer, std::string_view master_id) {
    if (layer.components.size() < 2) return;
    const model::Component& base = layer.components[0];
    const model::Layer* base_layer = mark_layer_of(font, base.base, master_id);
    if (base_layer == nullptr) return;

    // Anchors available so far, by name; the first entry of a name is the one used.
    std::vector<std::pair<std::string, geom::Point>> table;
    for (const model::Anchor& a : base_layer->anchors) table.emplace_back(a.name, base.xform.apply({a.x, a.y}));
    auto find = [&table](std::string_view name) -> std::pair<std::string, geom::Point>* {
        for (auto& entry : table)
            if (entry.first == name) return &entry;
        return nullptr;
    };

    for (std::size_t k = 1; k < layer.components.size(); ++k) {
        model::Component& mark = layer.components[k];
        const model::Layer* mark_layer = mark_layer_of(font, mark.base, master_id);
        if (mark_layer == nullptr) continue;
        for (const model::Anchor& attach : mark_layer->anchors) {
            if (!attach.name.starts_with('_')) continue;
            const auto* target = find(std::string_view(attach.name).substr(1));
            if (target == nullptr) continue;
            const geom::Point shift = target->second - geom::Point{attach.x, attach.y};
            mark.xform = geom::Affine::translate(shift.x, shift.y);
            for (const model::Anchor& a : mark_layer->anchors) {
                if (a.name.starts_with('_')) continue;
                const geom::Point moved = geom::Point{a.x, a.y} + shift;
                if (auto* entry = find(a.name)) entry->second = moved;
                else table.emplace_back(a.name, moved);
            }
            break;
        }
    }
    layer.width = base_layer->width;
}

}  // namespace quillery::align
