// The derivation frame: source, location, refusal, axis, new master, per-glyph work, index.
#include "core/derive/internal.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"

namespace quillery::automate::detail {

double coordinate(const model::Font& font, std::string_view master_id, std::string_view tag, double fallback) {
    const model::Master* m = font.master(master_id);
    if (!m) return fallback;
    auto it = m->location.find(tag);
    return it == m->location.end() ? fallback : it->second;
}

MasterResult derive_master(model::Font& font, std::string_view source_id, std::string_view name,
                           std::string_view tag, std::string_view axis_name, double source_coord, double value,
                           const std::function<void(model::Layer&)>& per_layer, progress::Progress& progress) {
    const model::Master* source = font.master(source_id);
    if (!source) return std::unexpected(Message{"master not found", "master introuvable"});
    model::Location location = source->location;
    location.insert_or_assign(std::string(tag), value);
    if (auto refusal = check_free_location(font, location, {tag, source_coord})) {
        return std::unexpected(std::move(*refusal));
    }
    ensure_axis(font, tag, axis_name, source_coord, value);
    auto id = add_master_from(font, source_id, name, location);
    if (!id) return id;
    progress.total.store(font.glyphs.size(), std::memory_order_relaxed);
    for (auto& g : font.glyphs) {
        if (progress.cancelled()) break;
        progress.step();
        auto it = g.layers.find(*id);
        if (it != g.layers.end()) per_layer(it->second);
    }
    font.reindex();
    return id;
}

}  // namespace quillery::automate::detail
