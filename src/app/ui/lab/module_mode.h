// The Lab's module mode on the session: the state the application keeps of it, the module grid it
// edits, the cached module outlines, the gradient of the module style, applying module
// outlines to the font, the Lab's script lines and the frames of the view, its options bar and
// its side panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/session/session.h"
#include "app/ui/lab/lab.h"
#include "core/model/declarations.h"

namespace quillery::ui::generative {
struct LabGenState;
}  // namespace quillery::ui::generative

namespace quillery::ui::lab {

// The module style's gradient as the style panel edits it; `applied` names the master and
// the style it was last read from or written to, so that it is read again only when either
// changed.
struct ModuleGradient {
    GradientKind kind = GradientKind::None;
    double shape_start = 2.0, shape_end = 2.0;
    double size_start = 1.0, size_end = 1.0;
    std::optional<std::pair<std::string, std::uint64_t>> applied;
};

enum class Paint : std::uint8_t { None, Light, Clear };

struct PreviewEntry {
    std::uint64_t key = 0;
    ModulePreview preview;
};

// Per window, not saved.
struct LabState {
    bool generative = false;
    // The generative mode's parameters, previews and workers (app/ui/lab/gen_mode.h), made on
    // first use; ending it stops and joins the workers.
    std::shared_ptr<generative::LabGenState> gen;
    // The glyph the Lab works on, by name, so that a deletion or a reordering never makes it
    // point at another glyph.
    std::optional<std::string> glyph;
    Paint paint = Paint::None;
    ModuleGradient gradient;
    // Glyph index → the outline built under a key of everything it depends on.
    std::unordered_map<std::size_t, PreviewEntry> previews;
    // The slider of the style panel whose drag holds the pending step.
    std::uint64_t style_field = 0;
};

// The Lab's glyph as an index: kept while its name still names a glyph, else the lowest
// selected glyph of the font view, else the first glyph with cells or liquid strokes, else
// glyph 0; none in an empty font.
std::optional<std::size_t> ensure_lab_glyph(app::Session& session, LabState& lab);

// The font's module grid, created with the defaults when it has none.
modules::ModuleGrid& grid_mut(app::Session& session);
// The grid the Lab shows: the font's, or the defaults when it has none; bounded.
modules::ModuleGrid shown_grid(const app::Session& session);
// The cell side in the current master (cap height 700 when no master has its identifier).
double effective_cell(const app::Session& session);

// The glyph's module outline in the current master, rebuilt only when the grid, the master,
// the glyph's cells or the cap height changed.
std::optional<ModulePreview> module_preview(app::Session& session, LabState& lab, std::size_t glyph_index);

// Reads the gradient from the current master's style unless it was last read from or written
// to that very style; writes it back as one step (kept only when the font changed).
void sync_module_gradient(app::Session& session, LabState& lab);
void apply_module_gradient(app::Session& session, LabState& lab);

// Writes the module outline into the current master's layer: one glyph (a one-glyph step) or
// every glyph with cells (one step); the status line says what happened, failure included.
bool apply_module_glyph(app::Session& session, std::size_t glyph_index);
std::size_t apply_module_all(app::Session& session);

// What a "lab" line hands on to the Liquid tool: opening its glyph in the Edit view ("mode
// liquid") and its own words ("liquid …", the words after "liquid"). Empty: nothing.
struct LiquidWords {
    std::function<void()> open;
    std::function<void(const std::vector<std::string>&)> run;
};

// One "lab" line of an interface script, its words after "lab".
void run_command(app::Session& session, LabState& lab, const std::vector<std::string>& words,
                 const LiquidWords& liquid = {});

// The frames: the central view, the options bar, the side panel's tabs.
void view(app::Session& session, LabState& lab);
void options_bar(app::Session& session, LabState& lab);
void side_tab(app::Session& session, LabState& lab, std::size_t tab);

}  // namespace quillery::ui::lab
