// The font view: the overview of every glyph of the active document.
//
// Every view, panel and window of the interface follows the shape of this module:
// - its own folder src/app/ui/<name>/ with one header <name>.h, namespace quillery::ui::<name>;
// - `State`: what it remembers between frames, held by whoever owns it (a per-document
//   state lives in the document, so switching documents brings it back as it was);
// - `Actions`: what the user asked of it in this frame, as plain data;
// - `draw`: reads only what it is handed (never the whole application state), draws into
//   the toolkit's current window and returns its actions. The frame applies them once the
//   view is drawn, so a view never calls the application's commands in mid-drawing.
#pragma once

#include <cstddef>
#include <set>
#include <string_view>

namespace quillery::model {
struct Font;
}
namespace quillery::theme {
struct Palette;
}

namespace quillery::ui::fontview {

// Kept per document.
struct State {
    std::set<std::size_t> grid_selection;  // glyph indices, ordered
};

// The view asks nothing of the application yet: the glyph grid brings its own requests.
struct Actions {};

// `title` is the view's tab label in the interface language.
Actions draw(const model::Font& font, const State& state, const theme::Palette& p, std::string_view title);

}  // namespace quillery::ui::fontview
