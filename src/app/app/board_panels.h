// The Board view's sections of the inspector: the object inspector and the boards section,
// and the send-to-glyph window they open.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/geom/geom.h"

namespace quillery::app {
class App;
}
namespace quillery::model {
struct Font;
struct Master;
}

namespace quillery::ui::board {

// The properties of the selected objects; a numeric or text field's gesture is one undo step.
void objects_panel(app::App& app);
// The current board's name and counts, the ways to place things on it, its export.
void boards_panel(app::App& app);
// The send-to-glyph window while it is open.
void send_window(app::App& app);

// What the send window says about the typed target: the line under the field ("a · exists",
// "eacute U+00E9 · new glyph" or the invalid-name text; empty while the text names nothing)
// and whether Send may go with it.
struct SendNameStatus {
    std::string line;
    bool acceptable = false;
};
SendNameStatus send_name_status(const model::Font& font, std::string_view target_name);
// The rectangle of font units (y up) the send preview shows: the outline's bounds widened
// to hold x = 0, 0.6 × the cap height, the descender and the ascender.
geom::Rect send_preview_extent(const std::optional<geom::Rect>& bounds, const model::Master& master);
// The line under the send preview: "Regular · 2 contours", with " · brush kept" when the
// sent layer keeps its brush ink.
std::string send_preview_summary(std::string_view master_name, std::size_t contours, bool brush_kept);

}  // namespace quillery::ui::board

namespace quillery::ui::side {

// The Board view's lower Export tab: what an export of the whole board gives, then the
// export rows.
void board_export_note(app::App& app);

}  // namespace quillery::ui::side
