// The inspector's Liquid tabs on the application.
#include "app/app/lab_gen.h"
#include "app/app/liquid.h"
#include "app/app/panels.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::ui::side {

namespace {

// The current master's ascender and descender, 800 and −200 when it is not found.
std::pair<double, double> metrics(const app::App& app) {
    if (const model::Master* m = app.doc().font.master(app.doc().master_id)) return {m->ascender, m->descender};
    return {800.0, -200.0};
}

void show_glyph(app::App& app, std::size_t index) {
    auto& state = app.doc().liquid_view;
    state.glyph = app.doc().font.glyphs[index].name;
    state.active.reset();
}

}  // namespace

void liquid_result_tab(app::App& app) {
    const auto shown = liquid::active_glyph(app);
    if (!shown) return;
    liquid::ResultTabContext cx;
    cx.palette = &app.palette;
    cx.shown = *shown;
    cx.glyphs = &app.doc().font.glyphs;
    cx.body.palette = &app.palette;
    cx.body.preview = liquid::preview_outline(app, *shown);
    std::tie(cx.body.ascender, cx.body.descender) = metrics(app);
    if (const liquid::TabActions actions = liquid::result_tab(cx); actions.show) show_glyph(app, *actions.show);
}

void liquid_request(app::App& app) {
    const auto entries = glyphdata::parse_request(app.liquid_request);
    if (entries.empty()) return;
    addglyphs::add_glyphs(app, entries);
    const model::Font& font = app.doc().font;
    for (const auto& e : entries) {
        auto gi = font.glyph_index(e.name);
        if (!gi && e.code) gi = font.glyph_for_char(*e.code);
        if (gi) {
            show_glyph(app, *gi);
            break;
        }
    }
    app.liquid_request.clear();
}

void liquid_glyphs_tab(app::App& app) {
    const model::Font& font = app.doc().font;
    liquid::GlyphsTabContext cx;
    cx.palette = &app.palette;
    for (const auto& g : font.glyphs) cx.drawn += g.liquid.empty() ? 0 : 1;
    const auto [ascender, descender] = metrics(app);
    liquid::GridInput& in = cx.grid;
    in.palette = &app.palette;
    in.shown = liquid::active_glyph(app);
    in.height = std::max(ascender - descender, 100.0);
    in.descender = descender;
    const std::string& master = app.doc().master_id;
    in.cells.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const model::Glyph& g = font.glyphs[i];
        liquid::GridCell cell{g.name, !g.liquid.empty(), false, std::nullopt};
        if (cell.strokes) {
            const auto layer = g.layers.find(master);
            cell.in_font = layer != g.layers.end() && !layer->second.contours.empty();
            cell.preview = liquid::preview_outline(app, i);
        }
        in.cells.push_back(std::move(cell));
    }
    const liquid::TabActions actions = liquid::glyphs_tab(cx, app.liquid_request);
    // A cell clicked in the frame that adds glyphs names a glyph of the font before the request.
    if (actions.request) liquid_request(app);
    else if (actions.show) show_glyph(app, *actions.show);
}

}  // namespace quillery::ui::side
