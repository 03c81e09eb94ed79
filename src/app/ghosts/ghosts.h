// The ghosts and their reference font, and the reference font's free collection (ghosts.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/draw/draw.h"
#include "core/references/references.h"

namespace quillery::propose {
struct Reference;
}

namespace quillery::app {

class Session;

// The reference font, restored from the settings when nothing has installed one yet.
const propose::Reference* ghost_reference(Session& session);
// The ghost of a glyph of the active font in the current master; `drawn` asks for it
// behind a drawn layer too.
ui::draw::SharedGhost ghost_of(Session& session, std::size_t glyph_index, bool drawn);
// The ghost of an empty glyph for the font overview, made within the frame's mesh budget
// of `meshes`; none while it waits for a later frame.
std::optional<ui::draw::SharedGhost> ghost_within(Session& session, std::size_t glyph_index, ui::draw::GlyphMeshCache& meshes,
                                                  ui::draw::GlyphMeshCache::Clock::time_point now);
// The ghosts of the target glyphs become their drawings, master by master, in one undo
// step; a drawing from the reference font leaves its source and licence in the note.
void adopt_ghosts(Session& session);
// Installs the reference font from the file (the built-in one without a path); false,
// with the refusal on the status line and nothing else changed, when it cannot serve.
bool set_reference_font(Session& session, const std::optional<std::string>& path);
void choose_reference_font(Session& session);
// Entry `index` of `FREE_COLLECTION`, downloaded when needed, becomes the reference.
void set_collection_reference(Session& session, std::size_t index);
// The reference's family name and short licence text, empty when there is none.
std::string reference_name(const Session& session);
std::string reference_licence_short(const Session& session);

// The free collection of reference fonts: open-licence families of the public font
// repository, downloaded when first chosen (View › Ghost reference font › Free collection).
extern const std::array<references::CollectionEntry, 14> FREE_COLLECTION;
// A reference's licence text as the status line shows it: "OFL" for the Open Font License,
// else the text, cut to 59 characters and "…" past 60.
std::string reference_licence_caption(std::string_view licence);

}  // namespace quillery::app
