// SVG import into the open glyph on the session: the Glyph menu's file and clipboard roads, the
// drawing that waits in the Paste an SVG window (`Paste`), the paste as one undo step and the
// script command `svg`. The window itself is svgimport.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/session.h"
#include "app/ui/svgimport/svgimport.h"
#include "core/svg/svg.h"

namespace quillery::ui::svgimport {

// Glyph menu: asks for an .svg file and imports it.
void import_file(app::Session& session, Paste& paste);
// Reads the file and opens the window on it, the file name as the source name.
void import_path(app::Session& session, Paste& paste, const std::string& path);
// Reads SVG text from the clipboard (the SVG type first, then plain text) and opens the window.
void paste_from_clipboard(app::Session& session, Paste& paste);
// Parses the text; when there is something to import, it waits in the window.
void open(app::Session& session, Paste& paste, std::string_view text, std::string source);
// The window, once per frame, and what its answer does.
void dialog(app::Session& session, Paste& paste);
// Fits the drawing with the scale choice and appends it to the edited layer of the open
// glyph as one undo step. Returns the number of contours added.
std::size_t apply(app::Session& session, const svg::ParsedSvg& drawing, std::uint8_t scale, std::string_view source);
// The scale choice as a fit, with the reference master's heights.
svg::Fit fit_for(const app::Session& session, std::uint8_t scale);
// The command `svg` of interface scripts: `words` are those after "svg".
void scenario_svg(app::Session& session, Paste& paste, const std::vector<std::string>& words);

// Where the clipboard's text comes from on Linux: the programs that read the SVG type and
// the list of types (xclip on X11, wl-paste on Wayland), run by argv.
struct ClipboardText {
    std::optional<std::string> text;
    bool pdf_only = false;
};
// `plain` is the toolkit's plain-text clipboard, read only when no SVG type is there.
ClipboardText read_clipboard(const std::function<std::optional<std::string>()>& plain);

}  // namespace quillery::ui::svgimport
