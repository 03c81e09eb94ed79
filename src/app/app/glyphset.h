// The glyph-set commands (glyphset.cpp): each one whole-font undo step, kept only when the
// font changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillery::app {

class Session;

// Removes the glyphs selected in the overview, in one undo step.
void delete_glyphs(app::Session& session);
// Adds those of the named usual ligatures the font lacks, letters side by side.
void add_usual_ligatures(app::Session& session, const std::vector<std::string>& names);
// Copies each named glyph as name.altN right after it.
void add_alternates(app::Session& session, const std::vector<std::string>& names);
// `add_alternates` on the target glyphs whose names hold no full stop.
void create_alternates_for_targets(app::Session& session);
// Adds the glyphs of these characters and composes them from base and marks.
void add_accented_letters(app::Session& session, const std::vector<std::uint32_t>& characters);
// Builds composites from their recipes: the target glyphs, or every empty glyph.
void build_composites(app::Session& session, bool all_empty);
// Copies each target glyph under name.N, without code points, right after it.
void duplicate_glyphs(app::Session& session);
// Adds the named glyphs the font lacks (by their characters) as empty glyphs and shows
// the Marks category.
void add_charset_glyphs(app::Session& session, const std::vector<std::string>& names);

}  // namespace quillery::app
