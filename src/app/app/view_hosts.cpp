// The hosts the application hands the views that reach past the session: the font
// overview's and the welcome screen's (the other windows' flags, the command table, the
// glyph-set commands the table lacks, the ghosts), and the font-info window's (the other
// open documents of the active font's family).
#include "app/app/app.h"
#include "app/app/commands/commands.h"
#include "app/ghosts/ghosts.h"
#include "app/app/glyphset.h"
#include "app/app/inspector.h"

namespace quillery::app {

App::operator ui::fontview::Host() {
    return {
        .session = session_,
        .measure_task = measure_task,
        .repaint = fontview_repaint,
        .add_glyphs_open = add_glyphs.open,
        .ghost = [this](std::size_t glyph, ui::draw::GlyphMeshCache& meshes, ui::draw::GlyphMeshCache::Clock::time_point now) {
            return ghost_within(session_, glyph, meshes, now);
        },
        .fire = [this](std::string_view id, std::vector<std::string> words) { commands::fire(*this, id, {.words = std::move(words)}); },
        .delete_glyphs = [this] { delete_glyphs(session_); },
        .add_charset_glyphs = [this](std::vector<std::string> names) { add_charset_glyphs(session_, names); },
    };
}

App::operator ui::welcome::Host() {
    return {
        .session = session_,
        .wordmark = logo,
        .shown = show_welcome,
        .fire = [this](std::string_view id, std::vector<std::string> words) { commands::fire(*this, id, {.words = std::move(words)}); },
    };
}

App::operator ui::info::Host() {
    std::vector<Document*> family;
    const std::size_t active = active_index();
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (i != active && documents[i].font.info.family == doc().font.info.family) family.push_back(&documents[i]);
    return {
        .session = session_,
        .info = info,
        .family = std::move(family),
        .documents = documents.size(),
        .palettes = [this] { ui::side::palette_section(inspector_host(*this)); },
    };
}

}  // namespace quillery::app
