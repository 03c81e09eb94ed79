// The colour sections' side in the application: what the Colour section of a glyph and
// the palette section are handed, and their actions as whole-font steps; and the weight
// axis drawn from the brush.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/app/filters.h"
#include "app/app/glyph_commands.h"
#include "app/app/inspector.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/side/side.h"
#include "core/color/color.h"
#include "core/derive/derive.h"
#include "core/project/project.h"

namespace quillery::ui::side {

using app::App;

namespace {

const char* colour_label() { return lang::tr("Couleur", "Colour"); }

void open_glyph_in_edit(app::Session& session, const std::string& name) {
    if (!session.doc().font.glyph_index(name)) return;
    session.doc().edit_view.set_glyphs({name});
    session.doc().view = app::View::Edit;
}

// "Create" of the make-colour-glyph form: the selection becomes the accent layer, the rest
// the base.
void make_colour_glyph(App& app, std::size_t g, const std::set<std::size_t>& selection, bool fallback) {
    plantage::set_last_action(fmt::format("panneau › {}", lang::tr("Créer", "Create")));
    std::string message;
    bool made_it = false;
    colour_step(app, colour_label(), [&](model::Font& font) {
        const std::string name = font.glyphs[g].name;
        auto made = color::make_color_glyph(font, g, selection, fallback);
        if (!made) {
            message = made.error();
            return;
        }
        made_it = true;
        message = fmt::format("{}{} {} {} + {}", name, lang::tr("\u00a0:", ":"),
                              lang::tr("glyphe couleur,", "colour glyph,"), made->first, made->second);
    });
    app.status = message;
    if (made_it) app.doc().edit_view.clear_selection();
}

// A new layer (empty, or the selected contours): its name in the status line.
void add_layer(App& app, std::size_t g, const std::set<std::size_t>& contours) {
    std::string added;
    colour_step(app, colour_label(), [&](model::Font& f) {
        if (auto made = color::add_layer(f, g, contours)) added = *made;
    });
    if (!added.empty()) app.status = fmt::format("{} {}", lang::tr("Calque ajouté\u00a0:", "Layer added:"), added);
}

// The list's requests and the layer buttons, in the order the section shows them.
void apply_layer_actions(App& app, std::size_t g, const ui::inspector::ColourContext& context,
                         const ui::inspector::ColourActions& a) {
    if (a.move_layer) {
        const auto [from, to] = *a.move_layer;
        if (colour_step(app, colour_label(), [&](model::Font& f) { color::move_layer(f, g, from, to); }))
            app.colour.selected_layer = to;
    }
    if (a.layer_colour) {
        const auto [row, index] = *a.layer_colour;
        colour_step(app, colour_label(), [&](model::Font& f) {
            if (row < f.glyphs[g].color_layers.size()) f.glyphs[g].color_layers[row].color = index;
        });
    }
    if (a.remove_layer) {
        const std::size_t row = *a.remove_layer;
        colour_step(app, colour_label(), [&](model::Font& f) {
            auto& list = f.glyphs[g].color_layers;
            if (row < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(row));
        });
    }
    if (a.add_empty_layer) add_layer(app, g, {});
    if (a.add_existing_layer) {
        const std::string wanted = *a.add_existing_layer;
        colour_step(app, colour_label(), [&](model::Font& font) { (void)color::add_existing_layer(font, g, wanted); });
    }
    if (a.selection_to_layer) add_layer(app, g, context.selection);
}

}  // namespace

bool colour_step(App& app, std::string_view label, const std::function<void(model::Font&)>& change) {
    app::cancel_preview(app);
    auto before = std::make_unique<model::Font>(app.doc().font);
    change(app.doc().font);
    // The project text covers every saved field: a change nobody saves is no change.
    const auto was = project::to_json(*before);
    const auto now = project::to_json(app.doc().font);
    if (was && now && *was == *now) return false;
    app.push_undo(std::string(label), app::FontSnapshot{std::move(before)});
    app.touch();
    return true;
}

void colour_section(App& app, std::size_t g) {
    ui::inspector::ColourContext context;
    context.palette = &app.palette;
    context.font = &app.doc().font;
    context.glyph = g;
    // The contours chosen in the editor, when it shows this glyph: the side panel's list and
    // the contours the node selection touches.
    if (app.doc().view == app::View::Edit && app.open_glyph() == g) {
        context.selection = app.doc().edit_view.selected_contours;
        for (std::size_t c : app::selected_contour_groups(app)) context.selection.insert(c);
    }
    const model::Glyph& glyph = app.doc().font.glyphs[g];
    if (auto it = glyph.layers.find(app.doc().master_id); it != glyph.layers.end()) {
        context.contours = it->second.contours.size();
        context.components = it->second.components.size();
    }
    const ui::inspector::ColourActions a = ui::inspector::draw_colour(context, app.colour);

    apply_layer_actions(app, g, context, a);
    if (a.open) open_glyph_in_edit(app, *a.open);
    if (a.rebuild_fallback) colour_step(app, colour_label(), [&](model::Font& f) { color::rebuild_fallback(f, g); });
    if (a.monochrome) colour_step(app, "Monochrome", [&](model::Font& f) { f.glyphs[g].color_layers.clear(); });
    if (a.make_colour_glyph) make_colour_glyph(app, g, context.selection, *a.make_colour_glyph);
}

namespace {

// The palette section's actions, each one whole-font step ("Palette"; a picker's drag is one).
void apply_palette_actions(App& app, const ui::inspector::PaletteActions& a) {
    ColourState& state = app.colour;
    if (a.ensure_palette) colour_step(app, colour_label(), [](model::Font& f) { color::ensure_palette(f); });
    if (a.add_palette && colour_step(app, "Palette", [](model::Font& f) { f.palettes.push_back(f.palettes.front()); }))
        state.current_palette = app.doc().font.palettes.size() - 1;
    if (a.drop_palette) {
        const std::size_t doomed = *a.drop_palette;
        if (colour_step(app, "Palette", [&](model::Font& f) {
                f.palettes.erase(f.palettes.begin() + static_cast<std::ptrdiff_t>(doomed));
            }))
            state.current_palette = doomed - 1;
    }
    if (a.picked) {
        // The first change of a gesture takes the step; the rest of the drag joins it.
        if (app.undo_field != a.picker_id) {
            app::cancel_preview(app);
            app.push_undo("Palette", app::FontSnapshot{std::make_unique<model::Font>(app.doc().font)});
            app.undo_field = a.picker_id;
        }
        app.doc().font.palettes[a.picked->palette][a.picked->index] = a.picked->colour;
        app.touch();
    } else if (a.picker_released) {
        app.end_field_gesture(*a.picker_released);
    }
    if (a.typed) {
        const ui::inspector::PaletteColour typed = *a.typed;
        colour_step(app, "Palette", [&](model::Font& f) { f.palettes[typed.palette][typed.index] = typed.colour; });
    }
    if (a.remove_colour) {
        const std::uint16_t index = *a.remove_colour;
        colour_step(app, "Palette", [&](model::Font& f) { color::remove_colour(f, index); });
    }
    if (a.add_colour) colour_step(app, "Palette", [](model::Font& f) { color::add_colour(f); });
    if (a.show_colour_glyphs) {
        app.doc().fontview_state.glyph_filter = 8;
        app.doc().view = app::View::Font;
    }
}

}  // namespace

void palette_section(App& app) {
    const ui::inspector::PaletteContext context{&app.palette, &app.doc().font, app.undo_field};
    apply_palette_actions(app, ui::inspector::draw_palettes(context, app.colour));
}

void palette_header_section(App& app) {
    const ui::inspector::PaletteContext context{&app.palette, &app.doc().font, app.undo_field};
    apply_palette_actions(
        app, ui::inspector::draw_palette_section(context, app.colour, app.inspector_layout.palette_open));
}

}  // namespace quillery::ui::side

namespace quillery::app {

void weight_axis_from_brush(App& app) {
    // The step is kept only when the derivation made its masters; a refusal leaves the font
    // and both histories as they were.
    app::cancel_preview(app);
    auto before = std::make_unique<model::Font>(app.doc().font);
    const std::string master = app.doc().master_id;
    auto made = automate::weight_axis_from_brush(app.doc().font, master, true, true, 0.6, 1.6);
    if (!made) {
        app.doc().font = *before;
        app.report_error(made.error());
        return;
    }
    app.push_undo(app.step_label(), FontSnapshot{std::move(before)});
    app.touch();
    std::vector<std::string> names;
    for (const std::string& id : *made)
        if (const model::Master* m = app.doc().font.master(id)) names.push_back(m->name);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
    app.status = fmt::format("{} {} · {}", lang::tr("Axe de graisse\u00a0: masters", "Weight axis: masters"), joined,
                         lang::tr("la fonte se compile en variable\u00a0; Aperçu › Axes et features pour la graisse",
                                  "the font compiles as variable; Preview › Axes and features for the weight"));
}

}  // namespace quillery::app
