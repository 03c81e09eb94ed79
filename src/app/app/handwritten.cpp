// The New handwritten font assistant's creation of the font of its setup as the active
// document, the brush ready, which is the application's (the window: app/ui/handwritten).
#include <utility>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/lang/lang.h"
#include "app/ui/handwritten/handwritten.h"
#include "core/cursive/cursive.h"
#include "core/model/glyph.h"

namespace quillery::app {

void create_handwritten_font(App& app) {
    const cursive::Setup setup = app.handwritten.setup;
    model::Font font = cursive::new_font(setup);
    app.add_document(std::move(font), std::nullopt);
    // The core builds the font without its feature code: the touch generates it (the
    // connection anchors' curs, the forms' calt).
    app.touch();
    app.settings.brush_skeleton = true;
    (void)ui::editview::set_tool(app.doc().edit_view, ui::editview::Tool::Brush, nullptr);
    if (setup.brush) {
        app.settings.brush = *setup.brush;
        app.settings.brush_preset = app.handwritten.brush;
    }
    app.handwritten.open = false;
    std::vector<std::string> names;
    for (char32_t c : {U'a', U'b', U'c'}) {
        if (auto g = app.doc().font.glyph_for_char(c)) names.push_back(app.doc().font.glyphs[*g].name);
    }
    if (!names.empty()) app.doc().edit_view.set_glyphs(std::move(names));
    app.doc().view = app::View::Edit;
    app.show_welcome = false;
    app.status = lang::tr(app.english, "Fonte manuscrite créée\u00a0: dessinez les squelettes, le pinceau fait le trait.",
                          "Handwritten font created: draw the skeletons, the brush makes the stroke.");
}
}  // namespace quillery::app
