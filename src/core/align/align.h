// Component alignment: components whose `aligned` flag is set take their offsets from
// anchors ("_top" on a mark sits on "top" of the glyph below it) and composites of
// aligned, unscaled components take the width of their base.
//
// Resolution runs after every change of the font, after loading and importing, after
// building composites and before compiling (on a copy).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/layer.h"

namespace quillery::model {
struct Font;
}  // namespace quillery::model

namespace quillery::align {

// True when any component of any layer has `aligned` set; stops at the first.
bool has_aligned(const model::Font& font);

// Places the aligned components of `layer` against the layers of its base and mark
// glyphs stored under `master_id`. True when something changed.
bool resolve_layer(const model::Font& font, model::Layer& layer, std::string_view master_id);

// Resolves every layer of every glyph with an aligned component, in up to 8 passes,
// until a pass changes nothing. Returns the number of layer rewrites over all passes.
std::size_t resolve_all(model::Font& font);

// A resolved copy of the font, or none when resolution would change nothing.
std::optional<model::Font> resolved(const model::Font& font);

// Sets the flag on every component of the named glyphs, then resolves the whole font.
// Returns how many flags changed.
std::size_t set_aligned(model::Font& font, const std::vector<std::string>& names, bool flag);

// Moves each mark component of a composite layer so that its first "_" anchor that finds a
// partner sits on the anchor of that name of the base or of an earlier mark; gives the
// layer the base's width. Missing glyphs, layers and partners are passed over.
void place_marks(const model::Font& font, model::Layer& layer, std::string_view master_id);

// Marks a freshly built composite: the first component is aligned exactly when it
// sits at the origin, every later one is aligned.
void mark_aligned(model::Font& font, std::size_t glyph_index);

}  // namespace quillery::align
