// The inspector's frame and the properties stack of the Edit view: metrics, transformation,
// background image, guides, kerning, interpolation, curvature and the path actions.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/session/font_edit.h"
#include "app/session/session.h"
#include "app/ui/common/common.h"
#include "app/ui/inspector/fields.h"
#include "app/ui/inspector/host.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "app/ui/side/side.h"
#include "core/edit/edit.h"
#include "core/interp/interp.h"

namespace quillery::ui::side {

namespace common = ui::common;

namespace {

// Halves away from zero; never a negative zero.
using inspector::round_away;

// Finds the live layer to write to, and returns null when the index is past the last glyph or the
// glyph has no layer of that id. Callers look it up right before they write and skip the write on
// null. The pointer leads into the font's own map, so use it at once and don't keep it from one
// frame to the next.
model::Layer* edited_layer(app::Session& session, std::size_t glyph_index, const std::string& layer_id) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return nullptr;
    auto it = font.glyphs[glyph_index].layers.find(layer_id);
    return it == font.glyphs[glyph_index].layers.end() ? nullptr : &it->second;
}

// ---- Metrics ----

// A metric field's change to the edited layer, as a field gesture: `change` writes the value.
template <class F>
void metric_field(app::Session& session, const ui::inspector::MetricField& f, std::size_t glyph_index, const std::string& layer_id,
                  const char* label, F&& change) {
    // The order matters: the checkpoint is taken before the layer is touched, so that the undo
    // step holds the old value, and field_edited comes after the write.
    if (f.field.changed) {
        checkpoint_field(session, f.field, glyph_index, label);
        // The layer is looked up after the checkpoint, so no pointer is held across that call.
        // When the layer is gone the value is dropped, but the gesture still runs its course.
        if (model::Layer* target = edited_layer(session, glyph_index, layer_id)) change(*target, f.value);
        field_edited(session);
    }
    // Called whether or not the value changed on this frame, since a gesture can end on a frame
    // where the value stays still.
    end_field(session, f.field);
}

// ---- Transformation ----

geom::Affine button_affine(const InspectorLayout& layout, std::uint8_t button, geom::Point c) {
    // The six numbers a, b, c, d, tx, ty give x' = a·x + c·y + tx and y' = b·x + d·y + ty. Apart
    // from the plain move, each case picks its translation so that the centre `c` stays in place.
    // The numbers are those the transform section reports in `fired`, and whatever is not 0 to 3
    // falls to the slant.
    switch (button) {
        case 0: return geom::Affine{1.0, 0.0, 0.0, 1.0, layout.move_delta[0], layout.move_delta[1]};
        case 1: {
            // With 150 % and a centre at x = 200, s is 1.5 and the translation -100: x = 200 stays
            // at 200, and x = 300 goes to 350.
            const double s = layout.scale_percent / 100.0;
            return geom::Affine{s, 0.0, 0.0, s, (1.0 - s) * c.x, (1.0 - s) * c.y};
        }
        case 2:
        case 3: {
            // Buttons 2 and 3 share the matrix and differ only by the sign of the angle. A quarter
            // turn with button 2 around (100, 0) has k = 0 and s = 1, and takes (200, 0) to (100,
            // 100).
            const double theta = (button == 2 ? 1.0 : -1.0) * layout.rotation_angle * M_PI / 180.0;
            const double k = std::cos(theta);
            const double s = std::sin(theta);
            return geom::Affine{k, s, -s, k, c.x - k * c.x + s * c.y, c.y - s * c.x - k * c.y};
        }
        default: {
            // The shift grows with the height above the centre, which itself does not move. At 45°
            // with c.y = 350, a point at y = 700 goes 350 to the right and one at y = 0 goes 350
            // to the left; heights are unchanged.
            const double t = std::tan(layout.slant_angle * M_PI / 180.0);
            return geom::Affine{1.0, 0.0, t, 1.0, -t * c.y, 0.0};
        }
    }
}

// The side bearings last measured for the metrics section: measuring builds the whole
// outline with its components, far too much for every frame of a big drawing. The shown
// layer is the one `display_layer` keeps while the edited layer and the revision stay as
// they are, so the same shared layer (held here, never a stale address) with the same
// revision and layer id has the same bearings.
struct BearingsMemo {
    // Shared ownership keeps the measured layer alive until another one is memoized, so its
    // address cannot be given to a new layer in the meantime. That is what makes comparing
    // pointers enough.
    std::shared_ptr<const model::Layer> shown;
    std::uint64_t revision = 0;
    std::string layer_id;
    // An empty result is kept like any other, so a layer without bearings is not measured again on
    // each frame either.
    std::optional<std::pair<double, double>> value;
};
// A single entry for the whole program: going back and forth between two layers measures at each
// switch. No lock protects it, so it must stay on one thread.
BearingsMemo bearings_memo;
// Goes up once per real measurement and never on a memo hit, so the difference between two
// readings tells how often the outline was built.
std::uint64_t bearings_measured = 0;

std::optional<std::pair<double, double>> memo_sidebearings(const app::Session& session, const std::shared_ptr<const model::Layer>& shown,
                                                           const model::Layer& fallback, const std::string& layer_id) {
    // Without a shared layer there is nothing to hold on to, so the fallback is measured on each
    // call and the memo is left as it was.
    if (!shown) {
        ++bearings_measured;
        return edit::sidebearings(session.doc().font, fallback, layer_id);
    }
    BearingsMemo& memo = bearings_memo;
    // The three parts must all match. The layer is compared by address and not by content, and the
    // revision is needed because measuring also reads the rest of the font, where a component may
    // have changed.
    if (memo.shown == shown && memo.revision == session.revision && memo.layer_id == layer_id) return memo.value;
    ++bearings_measured;
    // The entry is replaced as a whole, so the key and the value cannot come from two different
    // measurements.
    memo = BearingsMemo{shown, session.revision, layer_id, edit::sidebearings(session.doc().font, *shown, layer_id)};
    return memo.value;
}

}  // namespace

// Lets code outside this namespace read the counter without being able to set it.
std::uint64_t sidebearings_measured() { return bearings_measured; }

// ---------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------

void load_identity_fields(app::Session& session, std::size_t glyph_index) {
    const model::Font& font = session.doc().font;
    // A stale index leaves the fields as they are.
    if (glyph_index >= font.glyphs.size()) return;
    const std::string& name = font.glyphs[glyph_index].name;
    // Another glyph loads them; so does a change of the font (an undo of a group change)
    // while no text is being typed, or a later focus would commit a name the font dropped.
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    // Identity goes by name, so a renamed glyph reloads even while text is being typed. For the
    // same glyph, typing holds the reload back without storing the new revision: the two still
    // differ once typing ends, and the next call then loads the fields. The context is tested
    // first because GetIO needs one.
    if (session.doc().inspector.identity_glyph == name && (session.doc().inspector.identity_revision == session.revision || typing)) return;
    session.doc().inspector.identity_glyph = name;
    session.doc().inspector.identity_revision = session.revision;
    // Turns a full group name into the text of the field, by cutting the prefix length off its
    // front; a glyph in no group gives an empty field. The `min` matters because `substr` throws
    // when it starts past the end of the string.
    auto strip = [&](std::string_view prefix) {
        auto group = font.group_of(name, prefix);
        return group ? group->substr(std::min(group->size(), prefix.size())) : std::string();
    };
    // The sides look crossed but are not. In a pair, the glyph's left side meets its neighbour
    // when the glyph comes second, hence KERN2 for the left field; its right side counts when it
    // comes first, hence KERN1.
    session.doc().inspector.left_group_field = strip(model::KERN2_PREFIX);
    session.doc().inspector.right_group_field = strip(model::KERN1_PREFIX);
    session.doc().inspector.name_field = name;
    session.doc().inspector.unicode_field = code_points_field(font.glyphs[glyph_index].unicodes);
    // The text was just written from the font, so an earlier mark for unreadable input no longer
    // applies.
    session.doc().inspector.unicode_field_unreadable = false;
}

void properties_stack(const InspectorHost& host) {
    app::Session& session = host.session;
    const theme::Palette& p = session.palette;
    // Without an open glyph the note is the whole stack, and no section below has to handle that
    // case.
    const auto g = session.open_glyph();
    if (!g) {
        ui::inspector::no_active_glyph_note(session.english, p);
        return;
    }
    const std::size_t glyph_index = *g;
    const std::string layer_id = session.edit_layer_id();
    // Must run before the metrics section, which hands these same inspector fields to its drawing
    // code.
    load_identity_fields(session, glyph_index);
    const model::Font& font = session.doc().font;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto found = glyph.layers.find(layer_id);
    if (found == glyph.layers.end()) return;
    // A copy, because a section may change or replace the live layer while later ones still read
    // it. The whole stack therefore shows one state of the layer, and an edit appears in it on the
    // next frame.
    const model::Layer layer = found->second;
    ui::inspector::InspectorLayout& layout = host.layout;

    // Side bearings are measured on the layer as drawn, its inked strokes as their outline.
    const std::shared_ptr<const model::Layer> drawn = session.display_layer(glyph_index);
    // The bearings are asked for only when the section is open, so a closed one costs no
    // measurement. When there is no drawn layer, the frame's copy stands in for it.
    if (ui::inspector::header(p, lang::tr(session.english, "Métriques", "Metrics"), layout.metrics_open))
        metrics_section(session, glyph_index, layer_id, drawn ? *drawn : layer, memo_sidebearings(session, drawn, layer, layer_id));
    if (ui::inspector::header(p, lang::tr(session.english, "Transformation", "Transform"), layout.transform_open))
        transform_section(host, glyph_index, layer, layer_id);
    // The image passed here belongs to the frame's copy, so the reference stays good even when the
    // section removes the image from the live layer.
    if (layer.image) background_image_section(host, glyph_index, layer_id, *layer.image);

    std::vector<model::Guide> global;
    // When the id matches no master, the list stays empty and only the local guides are shown.
    if (const model::Master* master = session.doc().font.master(session.doc().master_id)) global = master->guides;
    const std::vector<model::Guide> local = layer.guides;
    if (ui::inspector::header(p, guides_header(session.english, global.size(), local.size()), layout.guides_open))
        guides_section(session, global, local);
    if (ui::inspector::header(p, lang::tr(session.english, "Crénage", "Kerning"), layout.kerning_open))
        kerning_section(host, glyph_index, layer_id);
    // The count is tested first, so a font with a single master does not even get the header.
    if (session.doc().font.masters.size() > 1 && ui::inspector::header(p, "Interpolation", layout.interpolation_open))
        interpolation_section(session, glyph_index, layer.contours, layer_id);

    components_section(host, glyph_index);
    anchors_section(host, glyph_index);

    if (ui::inspector::curvature_header(session.english, p, layout, session.settings.show_comb)) {
        const std::vector<curvature::CurvatureJump> jumps = curvature::jumps(layer);
        // Copied so that the counts below and the section use the same set of nodes.
        const auto selection = session.doc().edit_view.selected_nodes;
        std::size_t kinks = 0;
        std::size_t joins = 0;
        for (const curvature::CurvatureJump& j : jumps) {
            // An empty selection counts everything. Take jumps at (0,2), (0,5) and (1,0), of which
            // only (0,5) touches a line: with nothing selected that is 2 kinks and 1 join; with
            // (0,5) and (1,0) selected, 1 of each.
            if (!selection.empty() && !selection.contains({j.contour, j.node})) continue;
            (j.line ? joins : kinks) += 1;
        }
        // The full list goes along with the narrowed counts, since the section's summary speaks of
        // the whole layer and its buttons of the selection.
        curvature_section(host, jumps, selection, kinks, joins);
    }
    seam_stack_entry(host, glyph_index, layer_id, layer);
    path_actions(session);
}

// ---------------------------------------------------------------------------------
// Metrics
// ---------------------------------------------------------------------------------

void metrics_section(app::Session& session, std::size_t glyph_index, const std::string& layer_id, const model::Layer& shown,
                     const std::optional<std::pair<double, double>>& bearings) {
    model::Font& font = session.doc().font;
    ui::inspector::MetricsContext context;
    context.palette = &session.palette;
    context.english = session.english;
    context.font = &font;
    context.glyph = font.glyphs[glyph_index].name;
    context.bearings = bearings;
    context.width = shown.width;
    // Two layers are in play: the width and bearings come from the layer as drawn, while this one,
    // null when missing, is the one the fields write to.
    context.edited = edited_layer(session, glyph_index, layer_id);
    const std::vector<edit::MetricDrift> drift = edit::metric_key_drift_in(font, layer_id, context.glyph);
    // Compared as text with the side named in each drift, so these stay in French in both
    // interface languages; a translation would make no drift match. The order is left, right,
    // width, the same as in the key fields below.
    const char* sides[] = {"gauche", "droite", "chasse"};
    for (std::size_t i = 0; i < 3; ++i)
        context.drifted[i] = std::any_of(drift.begin(), drift.end(), [&](const edit::MetricDrift& d) {
            return d.glyph == context.glyph && d.side == sides[i];
        });
    const ui::inspector::MetricsActions a = ui::inspector::draw_metrics(context, session.doc().inspector);

    // A sidebearing is set on a copy of the layer, which then replaces it.
    // The left one moves the drawing, and the backdrop with it when the setting says so.
    const auto bearing = [&](bool left) {
        // `left` is captured by value because the returned lambda outlives this call's parameter.
        // The references are fine, as they name things that last as long as metrics_section
        // itself.
        return [&session, &layer_id, left](model::Layer& target, double value) {
            // While the bearing is worked out, the font passed beside the copy still holds the
            // untouched layer.
            model::Layer copy = target;
            if (left)
                edit::set_lsb(session.doc().font, copy, layer_id, value, session.settings.backdrop_follows);
            else
                edit::set_rsb(session.doc().font, copy, layer_id, value);
            target = std::move(copy);
        };
    };
    // A side without a field in the result is skipped. The width has no such test, since its field
    // is always there.
    if (a.left)
        metric_field(session, *a.left, glyph_index, layer_id,
                     lang::tr(session.english, "Approche gauche", "Left sidebearing"), bearing(true));
    // Negative input stops at zero and the rest becomes a whole number: -20 gives 0 and 512.5
    // gives 513.
    metric_field(session, a.width, glyph_index, layer_id, lang::tr(session.english, "Chasse", "Width"),
                 [](model::Layer& target, double value) { target.width = round_away(std::max(value, 0.0)); });
    if (a.right)
        metric_field(session, *a.right, glyph_index, layer_id,
                     lang::tr(session.english, "Approche droite", "Right sidebearing"), bearing(false));
    if (a.group) {
        // A group belongs to the font and not to a layer, so the step saved here is a font one,
        // taken before the change. `touch` comes last, once the font holds the new group.
        session.checkpoint_font(lang::tr(session.english, "Groupe de crénage", "Kerning group"));
        session.doc().font.set_kern_group(context.glyph, a.group->first, a.group->second);
        session.touch();
    }
    if (!a.keys) return;
    // Pointers to members let one loop serve the three keys. Their order must follow that of
    // `a.keys`, as only the index ties a field to its key.
    std::optional<std::string> model::Layer::*keys[] = {&model::Layer::lsb_key, &model::Layer::rsb_key,
                                                        &model::Layer::width_key};
    for (std::size_t i = 0; i < 3; ++i) {
        const ui::inspector::KeyField& f = (*a.keys)[i];
        if (f.field.changed) {
            checkpoint_field(session, f.field, glyph_index, lang::tr(session.english, "Clé de métrique", "Metric key"));
            if (model::Layer* target = edited_layer(session, glyph_index, layer_id)) {
                // Clearing the text removes the key altogether, so a layer never gets an empty key
                // from here.
                if (f.text.empty()) (target->*keys[i]).reset();
                else target->*keys[i] = f.text;
            }
            field_edited(session);
        }
        end_field(session, f.field);
    }
}

// ---------------------------------------------------------------------------------
// Transformation
// ---------------------------------------------------------------------------------

void transform_command(const InspectorHost& host, std::uint8_t button, std::string_view label) {
    app::Session& session = host.session;
    // Recorded before the tests below, so a click that ends up doing nothing is noted too.
    plantage::set_last_action(fmt::format("panneau › {}", label));
    app::Document& d = session.doc();
    // Copied, as it is needed again after the selection is cleared at the end.
    const auto selection = d.edit_view.selected_nodes;
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    // Node selections count only in the Edit view and on the board while it is in board mode.
    // Elsewhere the empty set is used, which stands for the whole layer, so a selection left over
    // from editing does not narrow the command.
    const bool on_selection = d.view == app::View::Edit || (d.view == app::View::Board && d.edit_view.board_mode);
    const edit::NodeSelection nodes = on_selection ? selection : edit::NodeSelection{};
    const bool whole_units = session.settings.int_coords;
    auto apply = [&](model::Layer& layer) {
        // Measured for each layer, so that with several glyphs each one turns or scales around its
        // own centre. A layer without bounds is left alone, rounding included.
        const auto bounds = edit::selection_bounds(layer, nodes);
        if (!bounds) return;
        edit::transform(layer, nodes, button_affine(host.layout, button, bounds->center()), session.settings.backdrop_follows);
        for (model::Contour& contour : layer.contours) {
            for (model::Node& node : contour.nodes) {
                // The result is put back on the grid: 12.34 becomes 12 with whole units, otherwise
                // 123.4, then 123, then 12.3.
                node.x = whole_units ? round_away(node.x) : round_away(node.x * 10.0) / 10.0;
                node.y = whole_units ? round_away(node.y) : round_away(node.y * 10.0) / 10.0;
            }
        }
    };
    // The commands below return an empty message, so the earlier status is put back after a
    // change. When nothing changed it is not restored, and what the command reported stays
    // readable.
    const std::string before = session.status;
    bool changed = false;
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        // Tested beforehand, so that no glyph command starts for a layer that does not exist.
        if (edited_layer(session, g, session.edit_layer_id())) {
            changed = session.run_glyph_command(g, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
                apply(layer);
                return std::string();
            });
        }
    } else {
        const std::string layer_id = session.edit_layer_id();
        // Several glyphs go through one font command rather than one command each. Those without
        // the layer are passed over, and the others are still transformed.
        changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
            for (std::size_t g : chosen)
                if (model::Layer* layer = edit.layer(g, layer_id)) apply(*layer);
            return std::string();
        });
    }
    if (changed) session.status = before;
    // Clears everything that is selected, then puts the nodes back, so the same button can be
    // pressed again. The indices still hold because a transformation neither adds nor removes
    // nodes.
    session.doc().edit_view.clear_selection();
    session.doc().edit_view.selected_nodes = selection;
}

void transform_section(const InspectorHost& host, std::size_t glyph_index, const model::Layer& layer,
                       const std::string& layer_id) {
    app::Session& session = host.session;
    const auto selection = session.doc().edit_view.selected_nodes;
    ui::inspector::TransformContext context;
    context.palette = &session.palette;
    context.english = session.english;
    context.glyph = glyph_index;
    context.on_selection = !selection.empty();
    // Measured on the frame's copy for a selection, and taken from the session for the whole
    // glyph. The position fields and the shift below both start from this box.
    context.bounds = context.on_selection ? edit::selection_bounds(layer, selection)
                                          : app::layer_contour_bounds(session, glyph_index);
    const ui::inspector::TransformActions a = ui::inspector::draw_transform(context, host.layout);
    // Without bounds there is no origin to count a shift from, so the position fields are not
    // handled at all; the buttons further down still are.
    if (context.bounds) {
        // The position fields move the selection (or the layer) as one field gesture.
        if (a.x_field.changed || a.y_field.changed) {
            const char* label = lang::tr(session.english, "Position du nœud", "Node position");
            checkpoint_field(session, a.x_field, glyph_index, label);
            checkpoint_field(session, a.y_field, glyph_index, label);
            // The field gives where the left edge must land, and the shift is what is missing:
            // with the edge at 100.5 and 120 typed, dx is 19.5 and the edge ends exactly on 120.
            const double dx = round_away(a.x) - context.bounds->x0;
            const double dy = round_away(a.y) - context.bounds->y0;
            if (model::Layer* target = edited_layer(session, glyph_index, layer_id))
                edit::transform(*target, selection, geom::Affine{1.0, 0.0, 0.0, 1.0, dx, dy},
                                session.settings.backdrop_follows);
            field_edited(session);
        }
        end_field(session, a.x_field);
        end_field(session, a.y_field);
    }
    // Handled after the fields, so their gesture has been dealt with before the command makes its
    // own step.
    if (a.fired) transform_command(host, a.fired->first, a.fired->second);
}

// ---------------------------------------------------------------------------------
// Background image
// ---------------------------------------------------------------------------------

void background_image_section(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id,
                              const scan::ScanImage& image) {
    app::Session& session = host.session;
    const ui::inspector::ImageActions a = ui::inspector::draw_background_image(ui::inspector::ImageContext{
        &session.palette, session.english, image.x, image.y, image.scale, image.w, image.h});
    const char* label = lang::tr(session.english, "Transformer", "Transform");
    // The responses of the three fields all go through here before anything is written, so the
    // step holds the image as it was.
    for (const common::Response& r : a.fields) checkpoint_field(session, r, glyph_index, label);
    // One changed field writes all three values. That is harmless for the other two, because the
    // drawing code starts them from the image's current values.
    if (std::ranges::any_of(a.fields, [](const common::Response& r) { return r.changed; })) {
        if (model::Layer* target = edited_layer(session, glyph_index, layer_id); target && target->image) {
            target->image->x = a.x;
            target->image->y = a.top;
            // Back from per cent to a factor: 250 gives 2.5. The clamp keeps the factor between
            // 0.01 and 50, so the image cannot reach a zero or negative size.
            target->image->scale = std::clamp(a.percent, 1.0, 5000.0) / 100.0;
        }
        field_edited(session);
    }
    for (const common::Response& r : a.fields) end_field(session, r);
    // The buttons act once the field gestures have been closed above, so the two don't mix.
    if (a.fit_cap_height) app::background_image_action(session, 1);
    if (a.trace) {
        host.roads.trace_image();
    }
    if (a.remove) app::background_image_action(session, 0);
}

// ---------------------------------------------------------------------------------
// Guides
// ---------------------------------------------------------------------------------

void guides_section(app::Session& session, const std::vector<model::Guide>& global, const std::vector<model::Guide>& local) {
    ui::editview::EditView& ev = session.doc().edit_view;
    const ui::inspector::GuidesActions a = ui::inspector::draw_guides(
        ui::inspector::GuidesContext{&session.palette, session.english, &global, &local, ev.selected_guide.kind,
                                     ev.selected_guide.index, session.settings.show_guides});
    if (a.select) {
        // Cleared first and set second: in this order the clicked guide ends up selected, whatever
        // the clearing resets.
        ev.clear_selection();
        ev.selected_guide = ui::editview::GuideRef{a.select->first, a.select->second};
    }
    // The last argument is the angle in degrees, 0 for a horizontal guide and 90 for a vertical
    // one.
    if (a.add_horizontal) app::add_symmetry_guide(session, false, 0.0);
    if (a.add_vertical) app::add_symmetry_guide(session, false, 90.0);
    if (a.toggle_shown) {
        session.settings.show_guides = !session.settings.show_guides;
        session.save_settings();
    }
}

// ---------------------------------------------------------------------------------
// Kerning
// ---------------------------------------------------------------------------------

namespace {

// A pair's field: the first change of a gesture holds a whole-font step and chooses the entry
// the gesture writes (the exception when there is one, else the groups' entry), so that a
// value that removes an exception does not then write over the groups' entry.
void kern_field_edited(const InspectorHost& host, const std::string& layer_id, const std::string& left, const std::string& right,
                       const common::Response& r, double value) {
    app::Session& session = host.session;
    if (r.changed) {
        model::Font& font = session.doc().font;
        // A gesture starts when no field is held, when another field is, or when no target has
        // been chosen yet. Later frames of the same drag skip this block, so the font is copied
        // once and not on each mouse move.
        if (session.undo_field == 0 || session.undo_field != r.id || !host.layout.kern_target) {
            session.hold_field_step(
                app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(font)},
                               fmt::format("{} {}{}", lang::tr(session.english, "Crénage", "Kerning"), left, right),
                               session.services.clock->now()});
            // Marks this field as the one being dragged, which is what makes the next frame skip
            // the block.
            session.undo_field = r.id;
            std::string first = left;
            std::string second = right;
            const model::Master* master = font.master(layer_id);
            // An exception is an entry under the two glyph names themselves. The `contains` tests
            // come first because `at` throws on a missing key.
            const bool exception = master && master->kerning.contains(left) && master->kerning.at(left).contains(right);
            if (!exception) {
                // Each side is replaced on its own, so a glyph without a group keeps its name. If
                // the left glyph has a group and the right one has none, the entry written is
                // group against glyph.
                if (auto group = font.group_of(left, model::KERN1_PREFIX)) first = *group;
                if (auto group = font.group_of(right, model::KERN2_PREFIX)) second = *group;
            }
            host.layout.kern_target = std::pair{first, second};
        }
        // Writes to the target chosen at the start and not to one looked up again, since the write
        // itself may have changed which entries exist.
        font.set_kern(layer_id, host.layout.kern_target->first, host.layout.kern_target->second, round_away(value));
        field_edited(session);
    }
    end_field(session, r);
    // Dropped only when no field is held any more. The other pair's field also passes here on each
    // frame, and must not clear the target of a drag still going on.
    if (session.undo_field == 0) host.layout.kern_target.reset();
}

}  // namespace

void kerning_section(const InspectorHost& host, std::size_t glyph_index, const std::string& layer_id) {
    app::Session& session = host.session;
    const ui::editview::EditView& ev = session.doc().edit_view;
    const std::string name = session.doc().font.glyphs[glyph_index].name;
    ui::inspector::KerningContext context{&session.palette, session.english, {}};
    // The index is unsigned, so `current - 1` at 0 would wrap to a huge number; hence the first
    // test. With A V A on the line and the middle glyph current, the pairs are A V, then V A.
    if (ev.current >= 1 && ev.current - 1 < ev.edit_line.size())
        context.pairs.push_back({ev.edit_line[ev.current - 1], name, 0.0});
    if (ev.current + 1 < ev.edit_line.size()) context.pairs.push_back({name, ev.edit_line[ev.current + 1], 0.0});
    // Replaces the zeros put in above by the value in force for the pair on this layer's master.
    for (ui::inspector::KernPair& pair : context.pairs)
        pair.value = session.doc().font.kern_value(layer_id, pair.left, pair.right);
    const ui::inspector::KerningActions a = ui::inspector::draw_kerning(context);
    // Fields and pairs are matched by index, which holds because the drawing code returns one
    // field per pair, in the same order.
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        const ui::inspector::KernPair& pair = context.pairs[i];
        kern_field_edited(host, layer_id, pair.left, pair.right, a.fields[i].field, a.fields[i].value);
    }
}

// ---------------------------------------------------------------------------------
// Interpolation
// ---------------------------------------------------------------------------------

void interpolation_section(app::Session& session, std::size_t glyph_index, const std::vector<model::Contour>& contours,
                           const std::string& layer_id) {
    const model::Font& font = session.doc().font;
    ui::inspector::InterpolationContext context{&session.palette, session.english, {}, contours.size(), 0};
    context.issue = interp::glyph_issue_in(font, font.glyphs[glyph_index], !session.english);
    for (const model::Contour& c : contours) context.nodes += c.nodes.size();
    // Everything below runs only on the frame of the click.
    if (!ui::inspector::draw_interpolation(context).copy_to_masters) return;
    plantage::set_last_action(fmt::format(
        "panneau › {}", lang::tr(session.english, "Copier le calque vers les masters", "Copy layer to masters")));
    const std::string before = session.status;
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Glyph* glyph = edit.glyph(glyph_index);
        if (!glyph) return std::string();
        auto source = glyph->layers.find(layer_id);
        if (source == glyph->layers.end()) return std::string();
        // The source is copied before the loop writes to the map it lives in.
        const model::Layer copy = source->second;
        // Each other master gets the entire layer, not only the contours: its width, guides,
        // metric keys and background image come along. An existing layer is overwritten, a missing
        // one is created.
        for (const std::string& id : model::master_ids(edit.font().masters))
            if (id != layer_id) glyph->layers.insert_or_assign(id, copy);
        return std::string();
    });
    if (changed) session.status = before;
}

// ---------------------------------------------------------------------------------
// Curvature
// ---------------------------------------------------------------------------------

void curvature_section(const InspectorHost& host, const std::vector<curvature::CurvatureJump>& jumps,
                       const std::set<std::pair<std::size_t, std::size_t>>& selection, std::size_t kinks,
                       std::size_t joins) {
    app::Session& session = host.session;
    settings::Settings& s = session.settings;
    ui::inspector::CurvatureContext context;
    context.palette = &session.palette;
    context.english = session.english;
    // Filled by position, so the order must stay that of the fields in CurvatureSettings.
    context.settings = {s.show_comb, s.comb_marks, s.comb_scale, s.harmonize_handles, s.harmonize_fidelity};
    context.jumps = !jumps.empty();
    // These totals cover the whole layer, while `kinks` and `joins` from the caller are limited to
    // the selection when there is one.
    for (const curvature::CurvatureJump& j : jumps) (j.line ? context.all_joins : context.all_kinks) += 1;
    context.on_selection = !selection.empty();
    context.kinks = kinks;
    context.joins = joins;
    const ui::inspector::CurvatureActions a = ui::inspector::draw_curvature(context);
    // Filled only when a control was used, so the settings are not saved on each frame. They are
    // written before the buttons are handled, so that Harmonize finds the current ones.
    if (a.settings) {
        s.show_comb = a.settings->show_comb;
        s.comb_marks = a.settings->comb_marks;
        s.comb_scale = a.settings->comb_scale;
        s.harmonize_handles = a.settings->harmonize_handles;
        s.harmonize_fidelity = a.settings->harmonize_fidelity;
        session.save_settings();
    }
    if (a.harmonize) host.roads.harmonize_nodes();
    if (a.balance_handles) host.roads.balance_handles();
    if (a.smooth_joins) host.roads.smooth_joins();
}

// ---------------------------------------------------------------------------------
// Path actions
// ---------------------------------------------------------------------------------

void path_actions(app::Session& session) {
    const std::optional<std::uint8_t> clicked = ui::inspector::draw_path_actions(session.english, session.palette);
    if (!clicked) return;
    const std::vector<std::size_t> chosen = session.targets();
    // An empty list would make `front` undefined. Only the first target is worked on, unlike the
    // transformations, which take them all.
    if (chosen.empty()) return;
    const std::string before = session.status;
    const bool changed = session.run_glyph_command(chosen.front(), [&](model::Layer& layer) -> std::expected<std::string, std::string> {
        // The numbers are those given out by path_actions_body: 0 for the direction, 1 for the
        // extremes, 2 for the merge.
        switch (*clicked) {
            case 0: edit::correct_directions(layer); break;
            case 1: edit::add_extremes(layer); break;
            // The one action here that can fail. The error is returned through the command, so
            // `changed` is expected to be false and the message to stay in the status line.
            default:
                if (!edit::remove_overlap(layer))
                    return std::unexpected(lang::tr(session.english,
                                                    std::string("l’union a échoué, le dessin est inchangé"),
                                                    std::string("the union failed, the drawing is unchanged")));
        }
        return std::string();
    });
    // No message of their own: a change leaves the status line as it was.
    if (changed) session.status = before;
    // Nodes are named by contour and position, and these actions can add, remove or reorder them.
    // A kept selection could point to other nodes, which is why it is not put back as after a
    // transformation.
    session.doc().edit_view.clear_selection();
}

}  // namespace quillery::ui::side
