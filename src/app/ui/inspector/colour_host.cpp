// The colour sections' side in the application: what the Colour section of a glyph and
// the palette section are handed, and their actions as whole-font steps; and the weight
// axis drawn from the brush.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/session/session.h"
#include "app/ui/inspector/host.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/side/side.h"
#include "core/color/color.h"
#include "core/derive/derive.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery::ui::side {

namespace {

const char* colour_label(bool english) { return lang::tr(english, "Couleur", "Colour"); }

void open_glyph_in_edit(app::Session& session, const std::string& name) {
    // A layer can name a glyph the font doesn't have; the view and the glyphs shown then stay as
    // they are.
    if (!session.doc().font.glyph_index(name)) return;
    session.doc().edit_view.set_glyphs({name});
    session.doc().view = app::View::Edit;
}

// "Create" of the make-colour-glyph form: the selection becomes the accent layer, the rest
// the base.
void make_colour_glyph(app::Session& session, std::size_t g, const std::set<std::size_t>& selection, bool fallback) {
    plantage::set_last_action(fmt::format("panneau › {}", lang::tr(session.english, "Créer", "Create")));
    // Both are filled inside the change, which colour_step runs before it returns, and read after
    // it, so the status line can tell a success from a refusal.
    std::string message;
    bool made_it = false;
    colour_step(session, colour_label(session.english), [&](model::Font& font) {
        // A copy, not a reference: making the glyphs can grow font.glyphs, and a reference into it
        // would then dangle when the message is written.
        const std::string name = font.glyphs[g].name;
        auto made = color::make_color_glyph(font, g, selection, fallback);
        if (!made) {
            message = made.error();
            return;
        }
        made_it = true;
        message = fmt::format("{}{} {} {} + {}", name, lang::colon(session.english),
                              lang::tr(session.english, "glyphe couleur,", "colour glyph,"), made->first, made->second);
    });
    session.status = message;
    // A refusal keeps the selection, so the user can adjust it and try again.
    if (made_it) session.doc().edit_view.clear_selection();
}

// A new layer (empty, or the selected contours): its name in the status line.
void add_layer(app::Session& session, std::size_t g, const std::set<std::size_t>& contours) {
    // Stays empty when color::add_layer refuses; the status line then keeps its earlier text.
    std::string added;
    colour_step(session, colour_label(session.english), [&](model::Font& f) {
        if (auto made = color::add_layer(f, g, contours)) added = *made;
    });
    if (!added.empty())
        session.status = fmt::format("{} {}", lang::tr(session.english, "Calque ajouté\u00a0:", "Layer added:"), added);
}

// The list's requests and the layer buttons, in the order the section shows them.
void apply_layer_actions(const InspectorHost& host, std::size_t g, const ui::inspector::ColourContext& context,
                         const ui::inspector::ColourActions& a) {
    // Each request is a step of its own, with its own undo entry. The row numbers are those of the
    // list as it was drawn.
    app::Session& session = host.session;
    if (a.move_layer) {
        const auto [from, to] = *a.move_layer;
        // The selection follows the moved layer to its new row, but only when the font really
        // changed.
        if (colour_step(session, colour_label(session.english),
                        [&](model::Font& f) { color::move_layer(f, g, from, to); }))
            host.colour.selected_layer = to;
    }
    if (a.layer_colour) {
        const auto [row, index] = *a.layer_colour;
        colour_step(session, colour_label(session.english), [&](model::Font& f) {
            // A row past the end changes nothing, and colour_step then records no step.
            if (row < f.glyphs[g].color_layers.size()) f.glyphs[g].color_layers[row].color = index;
        });
    }
    if (a.remove_layer) {
        const std::size_t row = *a.remove_layer;
        colour_step(session, colour_label(session.english), [&](model::Font& f) {
            auto& list = f.glyphs[g].color_layers;
            if (row < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(row));
        });
    }
    if (a.add_empty_layer) add_layer(session, g, {});
    if (a.add_existing_layer) {
        const std::string wanted = *a.add_existing_layer;
        colour_step(session, colour_label(session.english),
                    [&](model::Font& font) { (void)color::add_existing_layer(font, g, wanted); });
    }
    if (a.selection_to_layer) add_layer(session, g, context.selection);
}

}  // namespace

// The common path of the whole-font changes: copies the font, runs `change` on the live one, and
// records an undo step only if the saved text differs. Returns whether it did, so callers can
// update their own state, such as a selected row, just for a real change. `change` runs before the
// return and may capture locals by reference.
bool colour_step(app::Session& session, std::string_view label, const std::function<void(model::Font&)>& change) {
    // Cancelled before the copy, so that the snapshot holds the font as it stands without a
    // running preview.
    session.cancel_preview();
    auto before = std::make_unique<model::Font>(session.doc().font);
    change(session.doc().font);
    // The project text covers every saved field: a change nobody saves is no change.
    const auto was = project::to_json(*before);
    const auto now = project::to_json(session.doc().font);
    // Setting a layer to the colour it already has gives two equal texts and no step. If either
    // text can't be made, the change counts as real: better an undo step too many than a change
    // that can't be undone.
    if (was && now && *was == *now) return false;
    // The snapshot is moved into the history here, so `before` is empty afterwards; the comparison
    // has to come first.
    session.push_undo(std::string(label), app::FontSnapshot{std::move(before)});
    session.touch();
    return true;
}

// Runs in two stages: the context is filled and the section drawn from it, then the returned
// actions are applied. Changing the font during the draw would pull the glyphs and layers from
// under the code that is reading them.
void colour_section(const InspectorHost& host, std::size_t g) {
    app::Session& session = host.session;
    ui::inspector::ColourContext context;
    context.palette = &session.palette;
    context.english = session.english;
    context.font = &session.doc().font;
    context.glyph = g;
    // The contours chosen in the editor, when it shows this glyph: the side panel's list and
    // the contours the node selection touches.
    if (session.doc().view == app::View::Edit && session.open_glyph() == g) {
        context.selection = session.doc().edit_view.selected_contours;
        // The set drops duplicates: contours 0 and 2 from the list with 2 and 3 from the nodes
        // give 0, 2 and 3.
        for (std::size_t c : host.roads.selected_contour_groups()) context.selection.insert(c);
    }
    const model::Glyph& glyph = session.doc().font.glyphs[g];
    // The counts are those of the current master's drawing. A glyph without a layer for it leaves
    // them at their defaults.
    if (auto it = glyph.layers.find(session.doc().master_id); it != glyph.layers.end()) {
        context.contours = it->second.contours.size();
        context.components = it->second.components.size();
    }
    const ui::inspector::ColourActions a = ui::inspector::draw_colour(context, host.colour);

    apply_layer_actions(host, g, context, a);
    // After the layer actions, so the name is looked up in the font as they left it.
    if (a.open) open_glyph_in_edit(session, *a.open);
    if (a.rebuild_fallback)
        colour_step(session, colour_label(session.english), [&](model::Font& f) { color::rebuild_fallback(f, g); });
    // Only the list of layers is cleared; the glyphs it named stay in the font.
    if (a.monochrome) colour_step(session, "Monochrome", [&](model::Font& f) { f.glyphs[g].color_layers.clear(); });
    if (a.make_colour_glyph) make_colour_glyph(session, g, context.selection, *a.make_colour_glyph);
}

namespace {

// The palette section's actions, each one whole-font step ("Palette"; a picker's drag is one).
void apply_palette_actions(const InspectorHost& host, const ui::inspector::PaletteActions& a) {
    app::Session& session = host.session;
    ColourState& state = host.colour;
    if (a.ensure_palette)
        colour_step(session, colour_label(session.english), [](model::Font& f) { color::ensure_palette(f); });
    // The new palette starts as a copy of the first and becomes the current one: with 2 palettes
    // before, the size is 3 and the index 2.
    if (a.add_palette && colour_step(session, "Palette", [](model::Font& f) { f.palettes.push_back(f.palettes.front()); }))
        state.current_palette = session.doc().font.palettes.size() - 1;
    if (a.drop_palette) {
        const std::size_t doomed = *a.drop_palette;
        if (colour_step(session, "Palette", [&](model::Font& f) {
                f.palettes.erase(f.palettes.begin() + static_cast<std::ptrdiff_t>(doomed));
            }))
            state.current_palette = doomed - 1;
    }
    // A picker sends a colour at each change of a drag, so this path writes to the font directly:
    // through colour_step, every change would be an undo entry of its own and would cost a copy
    // and two texts of the whole font.
    if (a.picked) {
        // The first change of a gesture takes the step; the rest of the drag joins it.
        if (session.undo_field != a.picker_id) {
            session.cancel_preview();
            // Taken before the colour is written below, so a single undo brings back the colour
            // from before the drag.
            session.push_undo("Palette", app::FontSnapshot{std::make_unique<model::Font>(session.doc().font)});
            session.undo_field = a.picker_id;
        }
        session.doc().font.palettes[a.picked->palette][a.picked->index] = a.picked->colour;
        session.touch();
    } else if (a.picker_released) {
        session.end_field_gesture(*a.picker_released);
    }
    if (a.typed) {
        const ui::inspector::PaletteColour typed = *a.typed;
        // A typed colour arrives complete, so it needs no gesture; typing the same value again
        // records no step.
        colour_step(session, "Palette", [&](model::Font& f) { f.palettes[typed.palette][typed.index] = typed.colour; });
    }
    if (a.remove_colour) {
        const std::uint16_t index = *a.remove_colour;
        colour_step(session, "Palette", [&](model::Font& f) { color::remove_colour(f, index); });
    }
    if (a.add_colour) colour_step(session, "Palette", [](model::Font& f) { color::add_colour(f); });
    // Changes what is shown and not the font, so there is no undo step.
    if (a.show_colour_glyphs) {
        session.doc().fontview_state.glyph_filter = 8;
        session.doc().view = app::View::Font;
    }
}

}  // namespace

void palette_section(const InspectorHost& host) {
    app::Session& session = host.session;
    // The running gesture's field goes along with the font, so the drawing code gets the same
    // undo_field that the actions are checked against.
    const ui::inspector::PaletteContext context{&session.palette, session.english, &session.doc().font,
                                                session.undo_field};
    apply_palette_actions(host, ui::inspector::draw_palettes(context, host.colour));
}

// Differs from palette_section in what it draws, with an open state kept in the host's layout; the
// actions and the colour state are shared, so both behave alike.
void palette_header_section(const InspectorHost& host) {
    app::Session& session = host.session;
    const ui::inspector::PaletteContext context{&session.palette, session.english, &session.doc().font,
                                                session.undo_field};
    apply_palette_actions(host,
                          ui::inspector::draw_palette_section(context, host.colour, host.layout.palette_open));
}

}  // namespace quillery::ui::side

namespace quillery::app {

void weight_axis_from_brush(Session& session) {
    // The step is kept only when the derivation made its masters; a refusal leaves the font
    // and both histories as they were.
    session.cancel_preview();
    auto before = std::make_unique<model::Font>(session.doc().font);
    const std::string master = session.doc().master_id;
    auto made = automate::weight_axis_from_brush(session.doc().font, master, true, true, 0.6, 1.6,
                                                 session.settings.backdrop_follows);
    if (!made) {
        // The derivation works on the live font and may have changed part of it before refusing,
        // so the whole copy is put back.
        session.doc().font = *before;
        session.report_error(made.error().text(session.english));
        return;
    }
    session.push_undo(session.step_label(), FontSnapshot{std::move(before)});
    session.touch();
    std::vector<std::string> names;
    for (const std::string& id : *made)
        if (const model::Master* m = session.doc().font.master(id)) names.push_back(m->name);
    std::string joined;
    // The separator goes before each name but the first: "Light" and "Bold" give "Light, Bold".
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
    session.status = fmt::format(
        "{} {} · {}", lang::tr(session.english, "Axe de graisse\u00a0: masters", "Weight axis: masters"), joined,
        lang::tr(session.english, "la fonte se compile en variable\u00a0; Aperçu › Axes et features pour la graisse",
                 "the font compiles as variable; Preview › Axes and features for the weight"));
}

}  // namespace quillery::app
