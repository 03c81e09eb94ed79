// The inspector's Liquid tabs on the session.
#include "app/ui/liquidtool/liquidtool.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"

namespace quillery::ui::side {

namespace {

// The current master's ascender and descender, 800 and −200 when it is not found.
std::pair<double, double> metrics(const app::Session& session) {
    if (const model::Master* m = session.doc().font.master(session.doc().master_id)) return {m->ascender, m->descender};
    return {800.0, -200.0};
}

// Keeps the glyph's name rather than its index, so the view does not depend on the glyph's place
// in the list. `index` is not checked here and must be valid for the session's font.
void show_glyph(app::Session& session, std::size_t index) {
    auto& state = session.doc().liquid_view;
    state.glyph = session.doc().font.glyphs[index].name;
    state.active.reset();
}

}  // namespace

// Draws nothing without an active glyph. The context borrows the palette and the glyph list by
// pointer, so it must not outlive this call. A glyph chosen in the tab is applied once drawing is
// over.
void liquid_result_tab(app::Session& session, liquid::PreviewCache& cache) {
    const auto shown = liquid::active_glyph(session);
    if (!shown) return;
    liquid::ResultTabContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    cx.shown = *shown;
    cx.glyphs = &session.doc().font.glyphs;
    cx.body.palette = &session.palette;
    cx.body.english = session.english;
    cx.body.preview = liquid::preview_outline(session, cache, *shown);
    std::tie(cx.body.ascender, cx.body.descender) = metrics(session);
    if (const liquid::TabActions actions = liquid::result_tab(cx); actions.show) show_glyph(session, *actions.show);
}

void liquid_request(app::Session& session, std::string& request, const AddGlyphs& add_glyphs) {
    const auto entries = glyphdata::parse_request(request);
    // Text that yields no entry is left in the field, so the user can go on editing it.
    if (entries.empty()) return;
    add_glyphs(entries);
    const model::Font& font = session.doc().font;
    // The lookup follows `add_glyphs`, so it finds the glyphs just added. The name is tried first,
    // then the character code, and the first entry found is shown: if the first of three entries
    // resolves, the other two are not looked up.
    for (const auto& e : entries) {
        auto gi = font.glyph_index(e.name);
        if (!gi && e.code) gi = font.glyph_for_char(*e.code);
        if (gi) {
            show_glyph(session, *gi);
            break;
        }
    }
    request.clear();
}

void liquid_glyphs_tab(app::Session& session, liquid::PreviewCache& cache, std::string& request,
                       const AddGlyphs& add_glyphs) {
    const model::Font& font = session.doc().font;
    liquid::GlyphsTabContext cx;
    cx.palette = &session.palette;
    cx.english = session.english;
    for (const auto& g : font.glyphs) cx.drawn += g.liquid.empty() ? 0 : 1;
    const auto [ascender, descender] = metrics(session);
    liquid::GridInput& in = cx.grid;
    in.palette = &session.palette;
    in.shown = liquid::active_glyph(session);
    // The floor of 100 keeps the cell height positive whatever the master holds: 800 and −200 give
    // 1000, while 50 and 0 give 100.
    in.height = std::max(ascender - descender, 100.0);
    in.descender = descender;
    const std::string& master = session.doc().master_id;
    in.cells.reserve(font.glyphs.size());
    // Each glyph gets a cell, even without strokes, so a cell's position equals its glyph's index.
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const model::Glyph& g = font.glyphs[i];
        liquid::GridCell cell{g.name, !g.liquid.empty(), false, std::nullopt};
        if (cell.strokes) {
            const auto layer = g.layers.find(master);
            // A layer made of components alone does not count, since contours are what is tested.
            cell.in_font = layer != g.layers.end() && !layer->second.contours.empty();
            cell.preview = liquid::preview_outline(session, cache, i);
        }
        in.cells.push_back(std::move(cell));
    }
    const liquid::TabActions actions = liquid::glyphs_tab(cx, request);
    // A cell clicked in the frame that adds glyphs names a glyph of the font before the request.
    if (actions.request) liquid_request(session, request, add_glyphs);
    else if (actions.show) show_glyph(session, *actions.show);
}

}  // namespace quillery::ui::side
