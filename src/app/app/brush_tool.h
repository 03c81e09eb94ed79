// What the brush tools ask of the application: the edited layer as the canvas draws it (inked
// strokes as their outline, prepared once per change), Bake, and the nib angle of a tilted pen.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "core/model/declarations.h"

namespace quillery::app {

class App;
class Session;

// The glyph's edited layer as drawn: a copy of it, or, when it carries an ink brush, its strokes
// inked into outlines by the installed inker. The last answer is kept in the application with
// the layer id, the font's revision and the glyph it was made for, and given again while they
// hold. None when the glyph lacks the edited layer.
std::shared_ptr<const model::Layer> display_layer(const App& app, std::size_t glyph_index);
// Bake: the inked strokes of every target glyph's edited layer (of every master's layer with
// `every_master`) become ordinary outlines and the layers lose their brush, in one step; when
// nothing was inked, no step is kept.
void ink_targets(Session& session, bool every_master);

}  // namespace quillery::app
