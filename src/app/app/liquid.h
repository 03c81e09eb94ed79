// The Liquid view's operations on the application: its interface-script commands, Apply and
// Apply to all with their status lines, the matter being edited, the base captured before a
// glyph's first stroke, the cached preview outline, and keeping the view's glyph in step
// with the glyph editor's edit line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app/app.h"
#include "app/ui/liquid/liquid.h"

namespace quillery::ui::liquid {

// One interface-script command of the Liquid view: the first word selects it, the others are
// its arguments. Unknown words, a missing active glyph where one is needed, and missing or
// unreadable numbers (non-finite ones included) do nothing and report nothing. Every change
// is one undo step, kept only when the font changed.
void run_command(app::App& app, const std::vector<std::string>& words);

// Writes the glyph's liquid outline into the current master: one step, a status line naming
// the glyph, and the first master the new outline cannot interpolate with. When no outline
// can be built nothing changes, no step is kept and the status says so.
void apply_to_glyph(app::App& app, std::size_t glyph_index);
// Writes every glyph with strokes into the current master, in one step, and counts them.
void apply_all(app::App& app);

// Before a glyph's first stroke: its drawing in every master becomes the liquid base, or the
// base is emptied when it has no drawing at all. Nothing when it already has strokes.
void ensure_base(model::Font& font, std::size_t glyph_index);
// The matter a style value is written to: the master's own when it has one, otherwise the
// font-wide matter (created with the defaults when absent).
model::LiquidStyle& style_mut(model::Font& font, std::string_view master_id);
model::LiquidStyle& style_mut(app::App& app);

// The glyph the view shows, as an index into the active font; none when it names no glyph.
std::optional<std::size_t> active_glyph(const app::App& app);

// The outline of the glyph's strokes for the current master, from `liquid_cache` when its
// inputs have not changed; none when it has no strokes or no outline can be built.
std::optional<LiquidPreview> preview_outline(app::App& app, std::size_t glyph_index);

// Decimal notation only: "inf", "nan" and anything not wholly a number give none.
std::optional<double> parse_number(std::string_view word);

}  // namespace quillery::ui::liquid

namespace quillery::ui::editview {

// Keeps the Liquid view's glyph and the glyph editor's edit line in step: the view follows
// the edit line unless the view itself changed glyph since the last call, in which case the
// edit line follows the view.
void sync_liquid_glyph(app::App& app);

}  // namespace quillery::ui::editview
