// The Writing grid window beside the session: its state held for the life of the application, the
// printable sheet saved as PDF, the sheet's characters laid out in the glyph editor, a photo of a
// filled sheet imported and its cells read again whenever a setting of the reading changes, the
// readings put into the font, the `grid` words of interface scripts, and the window drawn each
// frame. What the window draws lives in grid.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session/session.h"
#include "app/ui/grid/grid.h"
#include "core/grid/grid.h"

namespace quillery::platform {
class Frame;
}

namespace quillery::ui::grid {

struct GridWindowState {
    // The imported photo as shown on screen (grey, subsampled by `display_step`); the toolkit's
    // handle, freed with its last holder.
    std::shared_ptr<const std::uint64_t> texture;
    std::string sheet_name;  // file name of the imported photo
    std::vector<quillery::grid::CellReading> readings;
    std::string read_key;              // the settings `readings` were read with
    std::optional<std::string> error;  // why the corner squares were not found
    std::optional<quillery::grid::Detection> detection;
    quillery::grid::ReadParams params = default_read_params();  // its threshold comes from `threshold`
    std::shared_ptr<const scan::Specimen> image;                // the imported photo, full size
    std::uint64_t display_step = 1;
    bool open = false;
    bool draw_direct = true;  // true: into the current master's glyphs; false: as scan ghosts
    std::uint8_t threshold = 128;
    std::uint8_t threshold_edit = 128;  // under the slider, copied into `threshold` when an edit ends
};

// The printable sheet of the open font and current master, written whole to `path`; the
// system's error text when it cannot be written.
std::optional<std::string> save_sheet_pdf(app::Session& session, const std::string& path);
// The current date in UTC, "YYYY-MM-DD".
std::string today();
// Lays the sheet's 135 characters out in the glyph editor, adding the glyphs the font lacks (one
// undo step, only then), and leaves for the Edit view.
void start_drawing_in_app(app::Session& session, GridWindowState& w);
// Puts the readings into the font (one undo step) as drawings or as scan ghosts, opens their
// glyphs in the Edit view and closes the window; the number put in, 0 without readings.
std::size_t apply_drawn_sheet(app::Session& session, GridWindowState& w);
// Loads a photo of a filled sheet, finds the sheet on it and reads its cells; the error text when
// the file cannot be read or decoded (nothing has changed then). With the dump flag, prints the
// report of what was found.
std::optional<std::string> import_filled_sheet(app::Session& session, GridWindowState& w, const std::string& path);
// The window's Import button: a file dialog for the photo of a filled sheet, which is imported;
// an error is reported with the chosen path. Cancelling does nothing.
void pick_filled_sheet(app::Session& session, GridWindowState& w);
// Reads the cells again when a setting of the reading, the font or the master changed.
void refresh_reading(app::Session& session, GridWindowState& w);
// The words of a `grid` script line after its first.
void script_command(app::Session& session, GridWindowState& w, const std::vector<std::string>& words);
// Once per frame: the window when it is open, and what was chosen in it.
void window(app::Session& session, GridWindowState& w, platform::Frame& frame);

}  // namespace quillery::ui::grid
