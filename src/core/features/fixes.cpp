// Recording the answers to collisions: the fix, the glyph it needs, and the feature code rebuilt.
#include <algorithm>
#include <cmath>

#include "core/collide/collide.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::collide {

namespace {

// The layers `set_fix` gives a new ligature: the two glyphs as components side by side, the
// second placed after the first's kerned advance, and the caret between them.
model::NameMap<model::Layer> ligature_layers(const model::Font& font, std::string_view first,
                                             std::string_view second) {
    model::NameMap<model::Layer> layers;
    const model::Glyph* a = font.glyph(first);
    const model::Glyph* b = font.glyph(second);
    if (!a || !b) return layers;
    for (const auto& master : font.masters) {
        const auto la = a->layers.find(master.id);
        const auto lb = b->layers.find(master.id);
        if (la == a->layers.end() || lb == b->layers.end()) continue;
        const double shift = la->second.width + font.kern_value(master.id, first, second);
        const double placed = std::round(shift);
        model::Layer layer;
        layer.width = std::round(lb->second.width + shift);
        layer.components.push_back({std::string(first), model::Affine::identity(), false});
        layer.components.push_back({std::string(second), model::Affine::translate(placed, 0.0), false});
        layer.anchors.push_back({"caret_1", placed, 0.0});
        layers[master.id] = std::move(layer);
    }
    return layers;
}

bool has_contour(const model::Glyph& glyph) {
    return std::any_of(glyph.layers.begin(), glyph.layers.end(),
                       [](const auto& entry) { return !entry.second.contours.empty(); });
}

bool alternate_untouched(const model::Font& font, std::string_view first) {
    const model::Glyph* alternate = font.glyph(std::string(first) + ".short");
    const model::Glyph* base = font.glyph(first);
    return !alternate || !base || alternate->layers == base->layers;
}

void insert_after(model::Font& font, std::optional<std::size_t> after, model::Glyph glyph) {
    const std::size_t at = after ? *after + 1 : font.glyphs.size();
    font.glyphs.insert(font.glyphs.begin() + static_cast<std::ptrdiff_t>(at), std::move(glyph));
    font.reindex();
}

}  // namespace

bool fix_untouched(const model::Font& font, const Fix& fix) {
    if (fix.kind == FixKind::Alternate) return alternate_untouched(font, fix.first);
    const model::Glyph* ligature = font.glyph(fix_glyph_name(fix));
    return !ligature || !has_contour(*ligature);
}

void set_fix(model::Font& font, std::string_view first, std::string_view second, std::optional<FixKind> kind) {
    const auto same_pair = [&](const Fix& f) { return f.first == first && f.second == second; };
    const auto found = std::find_if(font.fixes.begin(), font.fixes.end(), same_pair);
    if (found != font.fixes.end() && kind && found->kind == *kind) return;
    if (found != font.fixes.end()) {
        const Fix old = *found;
        std::erase_if(font.fixes, same_pair);
        const std::string glyph = fix_glyph_name(old);
        if (old.kind == FixKind::Ligature) {
            // Only the glyph exactly as recording made it goes: a ligature the designer built
            // (a composite "f_i" drawn before the answer, say) has other layers and stays.
            const model::Glyph* ligature = font.glyph(glyph);
            if (ligature && !has_contour(*ligature) && ligature->layers == ligature_layers(font, first, second))
                font.remove_glyphs({glyph});
        } else {
            const bool shared = std::any_of(font.fixes.begin(), font.fixes.end(), [&](const Fix& f) {
                return f.kind == FixKind::Alternate && f.first == old.first;
            });
            if (!shared && font.glyph(glyph) && font.glyph(old.first) && alternate_untouched(font, old.first))
                font.remove_glyphs({glyph});
        }
    } else if (!kind) {
        return;
    }
    if (!kind) {
        features::regenerate(font);
        return;
    }
    const Fix fix{std::string(first), std::string(second), *kind};
    const std::string name = fix_glyph_name(fix);
    if (*kind == FixKind::Ligature) {
        if (!font.glyph(name)) {
            model::Glyph glyph = model::Glyph::make(name);
            glyph.layers = ligature_layers(font, first, second);
            insert_after(font, font.glyph_index(second), std::move(glyph));
        }
    } else if (!font.glyph(name)) {
        if (const auto base = font.glyph_index(first)) {
            model::Glyph glyph = model::Glyph::make(name);
            glyph.layers = font.glyphs[*base].layers;
            insert_after(font, base, std::move(glyph));
        }
    }
    font.fixes.push_back(fix);
    features::regenerate(font);
}

}  // namespace quillery::collide
