// The inspector's Liquid tabs on the application.
#include <fmt/format.h>
#include <imgui.h>

#include "app/app/inspector.h"
#include "app/app/lab_gen.h"
#include "app/app/liquid.h"
#include "app/app/panels.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "core/glyphdata/glyphdata.h"

namespace quillery::ui::side {

using lang::tr;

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
    auto shown = liquid::active_glyph(app);
    if (!shown) return;
    const theme::Palette& p = app.palette;
    section_frame([&] {
        ImGui::PushTextWrapPos(0.f);
        ImGui::Dummy(ImVec2(0.f, 8.f));
        if (auto next = liquid::glyph_stepper(p, *shown, app.doc().font.glyphs)) {
            show_glyph(app, *next);
            shown = next;
        }
        liquid::ResultInput in;
        in.palette = &p;
        in.preview = liquid::preview_outline(app, *shown);
        std::tie(in.ascender, in.descender) = metrics(app);
        liquid::result_body(in);
        ImGui::PopTextWrapPos();
    });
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
    const theme::Palette& p = app.palette;
    section_frame([&] {
        ImGui::PushTextWrapPos(0.f);
        ImGui::Dummy(ImVec2(0.f, 8.f));
        const model::Font& font = app.doc().font;
        std::size_t drawn = 0;
        for (const auto& g : font.glyphs) drawn += g.liquid.empty() ? 0 : 1;
        common::tinted_label(p, fmt::format("{} {}", drawn, tr("glyphe(s) liquides", "liquid glyph(s)")));
        if (liquid::add_row(p, app.liquid_request)) liquid_request(app);
        ImGui::Dummy(ImVec2(0.f, 4.f));

        const auto [ascender, descender] = metrics(app);
        liquid::GridInput in;
        in.palette = &p;
        in.shown = liquid::active_glyph(app);
        in.height = std::max(ascender - descender, 100.0);
        in.descender = descender;
        const std::string& master = app.doc().master_id;
        const model::Font& now = app.doc().font;
        in.cells.reserve(now.glyphs.size());
        for (std::size_t i = 0; i < now.glyphs.size(); ++i) {
            const model::Glyph& g = now.glyphs[i];
            liquid::GridCell cell{g.name, !g.liquid.empty(), false, std::nullopt};
            if (cell.strokes) {
                const auto layer = g.layers.find(master);
                cell.in_font = layer != g.layers.end() && !layer->second.contours.empty();
                cell.preview = liquid::preview_outline(app, i);
            }
            in.cells.push_back(std::move(cell));
        }
        if (auto clicked = liquid::glyph_grid(in)) show_glyph(app, *clicked);
        ImGui::PopTextWrapPos();
    });
}

}  // namespace quillery::ui::side
