// The inspector's frame and the properties stack of the Edit view: metrics, transformation,
// background image, guides, kerning, interpolation, curvature and the path actions.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/app/board_panels.h"
#include "app/app/brush_tool.h"
#include "app/app/cross.h"
#include "app/app/font_edit.h"
#include "app/app/inspector.h"
#include "app/app/lab_gen.h"
#include "app/app/liquid.h"
#include "app/app/poster.h"
#include "app/app/preview.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "core/edit/edit.h"
#include "core/interp/interp.h"

namespace quillery::ui::side {

namespace common = ui::common;
using app::App;
using theme::Family;

namespace {

// Width of the label cell at the left of a row. labelled_drag subtracts it from the width it is
// given, and the Groups and Keys rows of the metrics section use it directly, so changing it moves
// those rows together and keeps their fields in line.
constexpr float label_column = 56.f;


// Halves away from zero; never a negative zero.
double round_away(double v) { return std::round(v) + 0.0; }

// Asks ImGui about the last submitted item, so the call has to come right after the widget it
// explains, before another item is drawn. The text goes through "%.*s" because a string_view need
// not end in a zero byte and because a percent sign in a translation must not be read as a format.
void tooltip_on_hover(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// A text button keeps its label as its name; `text` only shows on hover.
common::Response hover_text(common::Response response, bool, std::string_view text) {
    // Goes by the response's own hover flag, not by ImGui's last item, so it still holds when the
    // widget submitted further items after its clickable part. The response is handed back as it
    // came, which lets callers read `.clicked` on the same expression.
    if (response.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    return response;
}


// Looks the layer up in the live font and gives null when the glyph index is past the end or the
// glyph has no layer of that id. The sections call it at the moment of writing, after the
// checkpoint, rather than keep a pointer from the start of the frame.
model::Layer* edited_layer(App& app, std::size_t glyph_index, const std::string& layer_id) {
    model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return nullptr;
    auto it = font.glyphs[glyph_index].layers.find(layer_id);
    return it == font.glyphs[glyph_index].layers.end() ? nullptr : &it->second;
}

// ---- Metrics ----

// One group field: the glyph's group of `prefix` without it, committed when the field
// loses the focus. Without focus the text is cut to the field and shown whole on hover.
void group_field(App& app, std::size_t glyph_index, std::string& buffer, std::string_view prefix, const char* hint,
                 const char* id_text, float width) {
    // The field is two widgets that take turns. At rest it is a read-only box over a shortened
    // copy of the text; once clicked, a second box with its own id edits the full buffer. The font
    // is written when that second box is deactivated, not on each keystroke.
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    ImGui::PushFont(mono);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(theme::button_padding.x, (theme::interact_height - 11.f) / 2.f));
    ImGui::SetNextItemWidth(width);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID(id_text);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Hashed with the field's own id as seed, so the left and right group fields each get their
    // own counter in the window's storage, which lasts from frame to frame.
    const ImGuiID want_edit = ImHashStr("edit-requested", 0, id);
    // Number of frames left in which to ask for the keyboard focus. A click on the resting box
    // stores 3; each following frame asks again and stores 2, then 1, then 0 until the editor
    // becomes active, which sets it to 0 at once. If focus is never gained, the resting box comes
    // back.
    const int edit_pending = storage->GetInt(want_edit, 0);
    const std::string label = fmt::format("{} ({})", lang::tr("Groupes", "Groups"), hint);
    // The editor stays while it is the active item, even after the counter has reached 0. The
    // counter covers the frames between the click and the moment when the focus arrives.
    if (GImGui->ActiveId != id && edit_pending == 0) {
        // A temporary string, cut to the width inside the frame padding on both sides. The box is
        // read-only and bound to this copy, so the shortened text can't find its way into
        // `buffer`.
        std::string shown = layout_group_text(mono, 11.f, buffer, width - 2.f * theme::button_padding.x, INFINITY);
        const std::string idle_id = std::string(id_text) + "#idle";
        ImGui::InputTextWithHint(idle_id.c_str(), hint, &shown, ImGuiInputTextFlags_ReadOnly);
        if (ImGui::IsItemActivated()) storage->SetInt(want_edit, 3);
        if (ImGui::IsItemHovered() && !buffer.empty()) ImGui::SetTooltip("%s", buffer.c_str());
    } else {
        // Focus has to be requested before the widget it is meant for, since the call applies to
        // the next item submitted. Whether it worked is read after the widget, two lines below.
        if (edit_pending > 0) ImGui::SetKeyboardFocusHere();
        ImGui::InputTextWithHint(id_text, hint, &buffer);
        if (edit_pending > 0) storage->SetInt(want_edit, ImGui::IsItemActive() ? 0 : edit_pending - 1);
        if (ImGui::IsItemDeactivated()) {
            model::Font& font = app.doc().font;
            const std::string name = font.glyphs[glyph_index].name;
            std::string wanted(buffer);
            const auto first = wanted.find_first_not_of(" \t\r\n\v\f");
            // Trims whitespace at both ends: for two spaces, "AB" and a space, first is 2 and the
            // last kept index is 3, so the length is 3 - 2 + 1 = 2. A field holding nothing but
            // whitespace becomes the empty string, tested first because npos can't be used as a
            // start.
            wanted = first == std::string::npos ? std::string() : wanted.substr(first, wanted.find_last_not_of(" \t\r\n\v\f") - first + 1);
            std::string old;
            // The stored group carries its prefix, while the field shows the name without it. The
            // min keeps substr from throwing when a stored name is shorter than the prefix; the
            // old name then counts as empty.
            if (auto group = font.group_of(name, prefix)) old = group->substr(std::min(group->size(), prefix.size()));
            buffer = wanted;
            // Compared with what the font holds now, so clicking into the field and leaving it
            // unchanged adds no checkpoint and doesn't touch the document. The checkpoint comes
            // before set_kern_group, while the font still has the old group.
            if (wanted != old) {
                app.checkpoint_font(lang::tr("Groupe de crénage", "Kerning group"));
                font.set_kern_group(name, prefix, wanted);
                app.touch();
            }
        }
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
    // Describes the last item, which is whichever of the two boxes was drawn this frame. Another
    // widget submitted before this line would be recorded in its place.
    common::record_last_item(common::Role::TextField, label, true, false, true);
}

// One metric-key field, 52 points wide.
void key_field(App& app, std::size_t glyph_index, const std::string& layer_id, std::optional<std::string> model::Layer::*key,
               const char* hint, const char* side, bool drifted) {
    // One function serves the left, right and width keys: `key` is a pointer to member that picks
    // the optional string to read and write. `side` only forms the widget id, while `hint` is the
    // example shown in an empty field.
    const theme::Palette& p = app.palette;
    model::Layer* layer = edited_layer(app, glyph_index, layer_id);
    if (!layer) return;
    // A missing key is shown as an empty text, which lets the hint appear. The string is a fresh
    // copy each frame, so an edit lasts only because it is written back below in the frame that
    // reports the change.
    std::string text = (layer->*key).value_or(std::string());
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::SetNextItemWidth(52.f);
    ImGui::PushStyleColor(ImGuiCol_Text, (drifted ? p[theme::Warning] : p[theme::StrongText]).vec4());
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.f, (theme::interact_height - 12.5f) / 2.f));
    const bool changed = ImGui::InputTextWithHint(fmt::format("##key-{}", side).c_str(), hint, &text);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // Taken straight after the input box, since it reads ImGui's last item. The recording and the
    // tooltip below depend on that same item still being the last one.
    const common::Response r = last_item_response(changed);
    common::record_last_item(common::Role::TextField, fmt::format("{} {}", lang::tr("Clés",
                                                                                    "Keys"), hint), true, false, true);
    if (drifted)
        tooltip_on_hover(lang::tr("La valeur ne suit pas la clé\u00a0: Glyphe › Mettre à jour les métriques.",
                                  "The value does not follow the key: Glyph › Update metrics."));
    if (r.changed) {
        // The checkpoint has to precede the write, or it would record the font with the new key
        // already in place. The layer is then looked up again instead of reusing the pointer from
        // the top of the function.
        checkpoint_field(app, r, glyph_index, lang::tr("Clé de métrique", "Metric key"));
        if (model::Layer* target = edited_layer(app, glyph_index, layer_id)) {
            const auto first = text.find_first_not_of(" \t\r\n\v\f");
            // Blank input removes the key altogether rather than storing an empty string, so a
            // layer with no key has one single representation. Any other text is stored trimmed at
            // both ends, as in group_field.
            if (first == std::string::npos) {
                (target->*key).reset();
            } else {
                target->*key = text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
            }
        }
        field_edited(app);
    }
    // Runs in every frame the field is drawn, changed or not, and after the write. The frame in
    // which an edit finishes need not be one in which the value changes.
    end_field(app, r);
}

// A labelled drag field `width` wide (label column included).
common::Response labelled_drag(const App& app, std::string_view label, const char* id, double& value, float speed,
                               float width, const char* format = "%.0f", double min = 0.0, double max = 0.0) {
    common::field_label(app.palette, label, label_column);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    // The drag gets what the label cell and the gap leave. With a width of 150 and a gap of 8 that
    // is 150 - 56 - 8 = 86; in a very narrow panel it stops shrinking at 24, and the row may then
    // be wider than asked.
    return common::drag_value(label, id, value, speed, format, min, max,
                              std::max(width - label_column - theme::item_spacing.x, 24.f));
}

// ---- Transformation ----

geom::Affine button_affine(const App& app, std::uint8_t button, geom::Point c) {
    // Button numbers are those that transform_section puts into `fired`: 0 move, 1 scale, 2 and 3
    // rotate, 4 slant. The six coefficients map x to a·x + c·y + e and y to b·x + d·y + f. Apart
    // from the move, which ignores `c`, the last two are chosen so that the point `c` stays where
    // it is.
    switch (button) {
        case 0: return geom::Affine{1.0, 0.0, 0.0, 1.0, app.inspector_layout.move_delta[0], app.inspector_layout.move_delta[1]};
        case 1: {
            // At 200 % with c.x = 100, s is 2 and the offset is (1 - 2) · 100 = -100: a point at
            // 100 stays at 100 and one at 110 goes to 120.
            const double s = app.inspector_layout.scale_percent / 100.0;
            return geom::Affine{s, 0.0, 0.0, s, (1.0 - s) * c.x, (1.0 - s) * c.y};
        }
        case 2:
        case 3: {
            // Button 2 turns by the entered angle and button 3 by its opposite; a negative entry
            // swaps the two. At 90° on button 2, k is 0 and s is 1, so a point 10 to the right of
            // the centre lands 10 above it in y.
            const double theta = (button == 2 ? 1.0 : -1.0) * app.inspector_layout.rotation_angle * M_PI / 180.0;
            const double k = std::cos(theta);
            const double s = std::sin(theta);
            return geom::Affine{k, s, -s, k, c.x - k * c.x + s * c.y, c.y - s * c.x - k * c.y};
        }
        default: {
            // The x shift grows with the height above c.y. At 45° t is 1, so a point 10 above the
            // centre moves 10 to the right, one 10 below moves 10 to the left, and the centre
            // height keeps its place. The angle field stops at ±60, well away from 90° where the
            // tangent has no bound.
            const double t = std::tan(app.inspector_layout.slant_angle * M_PI / 180.0);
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
    std::shared_ptr<const model::Layer> shown;
    std::uint64_t revision = 0;
    std::string layer_id;
    // Empty is a remembered answer as well: a layer without bearings is not measured again on each
    // frame, because the key decides about reuse and not whether a value is present.
    std::optional<std::pair<double, double>> value;
};
// A single slot shared by all documents and glyphs. Showing another layer replaces the entry, so
// going back and forth between two glyphs measures at each switch, while staying on one costs a
// comparison.
BearingsMemo bearings_memo;
// Counts real measurements and not calls, so a number that stands still while frames are drawn
// means that the memo is answering. sidebearings_measured hands it to other code.
std::uint64_t bearings_measured = 0;

std::optional<std::pair<double, double>> memo_sidebearings(const App& app, const std::shared_ptr<const model::Layer>& shown,
                                                           const model::Layer& fallback, const std::string& layer_id) {
    // Without a shared layer there is no identity to compare in later frames, so the fallback is
    // measured on every call and the memo is left alone.
    if (!shown) {
        ++bearings_measured;
        return edit::sidebearings(app.doc().font, fallback, layer_id);
    }
    BearingsMemo& memo = bearings_memo;
    // The pointers are compared, not the contents of the layers. Any edit that should refresh the
    // bearings therefore has to show up as another shared layer or another revision.
    if (memo.shown == shown && memo.revision == app.revision && memo.layer_id == layer_id) return memo.value;
    ++bearings_measured;
    memo = BearingsMemo{shown, app.revision, layer_id, edit::sidebearings(app.doc().font, *shown, layer_id)};
    return memo.value;
}

}  // namespace

// Gives the running total since the program started. It isn't reset, so a caller interested in one
// stretch of work compares two readings.
std::uint64_t sidebearings_measured() { return bearings_measured; }

// Builds the project's Response from a plain ImGui widget, so that raw inputs can go through the
// same checkpoint and end-of-field calls as the project's own fields. `changed` must be passed in,
// since it is the widget's return value. Call it before submitting another item.
common::Response last_item_response(bool changed) {
    common::Response r;
    r.id = ImGui::GetItemID();
    r.min = ImGui::GetItemRectMin();
    r.max = ImGui::GetItemRectMax();
    r.changed = changed;
    r.hovered = ImGui::IsItemHovered();
    r.clicked = ImGui::IsItemClicked();
    r.held = ImGui::IsItemActive();
    // A raw input has no separate focus state here: being the active item counts both as held and
    // as focused.
    r.focused = r.held;
    return r;
}

// ---------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------

void no_active_glyph_note(const theme::Palette& p) {
    section_frame([&] {
        common::paragraph(p, lang::tr("Aucun glyphe actif\u00a0: ouvrez-en un depuis la vue Fonte, ou tapez du texte "
                                      "avec l’outil Texte.",
                                      "No active glyph: open one from the Font view, or type text with the Text tool."));
    });
}

// Fills the text buffers that the identity and group fields edit. The buffers outlive the frame,
// so this decides when the font's values may overwrite what they hold. An index past the end
// leaves them as they are.
void load_identity_fields(App& app, std::size_t glyph_index) {
    const model::Font& font = app.doc().font;
    if (glyph_index >= font.glyphs.size()) return;
    const std::string& name = font.glyphs[glyph_index].name;
    // Another glyph loads them; so does a change of the font (an undo of a group change)
    // while no text is being typed, or a later focus would commit a name the font dropped.
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    // Example: "A" was loaded at revision 7 and an undo leads to 8. With no text being typed the
    // buffers are reloaded; during typing they are kept, and the reload happens on a later call
    // once typing has ended, because the stored revision is still 7. Another glyph name reloads
    // even while typing.
    if (app.doc().inspector.identity_glyph == name && (app.doc().inspector.identity_revision == app.revision || typing)) return;
    app.doc().inspector.identity_glyph = name;
    app.doc().inspector.identity_revision = app.revision;
    // Returns the group name without its prefix, or an empty text when the glyph is in no such
    // group. group_field cuts the name in the same way before comparing, so a freshly loaded
    // buffer equals the font's value and commits nothing.
    auto strip = [&](std::string_view prefix) {
        auto group = font.group_of(name, prefix);
        return group ? group->substr(std::min(group->size(), prefix.size())) : std::string();
    };
    // The prefixes look crossed but follow from the pair: a glyph's left side meets its neighbour
    // when it stands second, hence KERN2 for the left field, and its right side when it stands
    // first, hence KERN1. kerning_section uses the same roles when it looks for groups.
    app.doc().inspector.left_group_field = strip(model::KERN2_PREFIX);
    app.doc().inspector.right_group_field = strip(model::KERN1_PREFIX);
    app.doc().inspector.name_field = name;
    app.doc().inspector.unicode_field = code_points_field(font.glyphs[glyph_index].unicodes);
    // The text has just been produced from the glyph's own code points, so a mark left by an
    // earlier unreadable entry no longer applies.
    app.doc().inspector.unicode_field_unreadable = false;
}

// Picks the content by view first, then by tab, so the same tab number means something different
// in each view. Each view's branch returns, which lets the code after the last one assume the Edit
// view. A view without a branch draws nothing.
void inspector(App& app, std::size_t tab) {
    const app::Document& d = app.doc();
    if (d.view == app::View::Font) {
        if (tab == 0) {
            glyph_sections(app);
        } else {
            section_frame([&] { font_summary(app); });
            // Puts the palette's widgets in their own id scope, so their ids can't collide with
            // equal ones elsewhere in the same window. The pop has to match it whether the section
            // is open or closed.
            ImGui::PushID("palette-section");
            header_section(app, lang::tr("Couleurs", "Colours"), app.inspector_layout.palette_open,
                           [&] { palette_section(app); });
            ImGui::PopID();
        }
        return;
    }
    if (d.view == app::View::Collisions) {
        if (tab == 0) ui::collide::pair_section(app);
        else ui::collide::languages_section(app);
        return;
    }
    if (d.view == app::View::Board) {
        if (tab == 0) ui::board::objects_panel(app);
        else ui::board::boards_panel(app);
        return;
    }
    if (d.view == app::View::Cross) {
        // This view has a single panel, so the tab number is ignored. The Lab and Preview branches
        // below pass it on instead and leave the choice to the function they call.
        ui::cross::side_section(app);
        return;
    }
    if (d.view == app::View::Lab) {
        ui::lab::side_tab(app, tab);
        return;
    }
    if (d.view == app::View::Preview) {
        app::preview_dock_upper(app, tab);
        return;
    }
    if (d.view == app::View::Poster) {
        if (tab == 0) ui::poster::element_tab(app);
        else ui::poster::page_tab(app);
        return;
    }
    if (d.view != app::View::Edit) return;  // the other views' sections come with their views
    const ui::editview::EditView& ev = d.edit_view;
    // The Liquid tool swaps the first two tabs of the Edit view for its own and keeps the masters
    // as the third. In board mode the test fails and the usual tabs are shown even with that tool
    // selected.
    if (ev.tool == ui::editview::Tool::Liquid && !ev.board_mode) {
        if (tab == 0) {
            liquid_result_tab(app);
        } else if (tab == 1) {
            liquid_glyphs_tab(app);
        } else {
            masters_list(app);
        }
        return;
    }
    if (tab == 0) {
        properties_stack(app);
    } else if (tab == 1) {
        glyph_sections(app);
    } else {
        masters_list(app);
    }
}

// Draws the sections from top to bottom in one pass. Several of them change the font as they are
// drawn, so what later sections need is copied out beforehand. With no open glyph it shows a note,
// and with no layer of the edited id it draws nothing.
void properties_stack(App& app) {
    const theme::Palette& p = app.palette;
    const auto g = app.open_glyph();
    if (!g) {
        no_active_glyph_note(p);
        return;
    }
    const std::size_t glyph_index = *g;
    const std::string layer_id = app.edit_layer_id();
    // Has to come before the metrics section, whose group fields edit these buffers; otherwise the
    // first frame after a change of glyph would show the previous glyph's groups.
    load_identity_fields(app, glyph_index);
    const model::Font& font = app.doc().font;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto found = glyph.layers.find(layer_id);
    if (found == glyph.layers.end()) return;
    // A full copy, not a reference: the metrics and transform sections write to this very layer,
    // and the later sections go on reading it in the same frame. They all see the drawing as it
    // was at the start, and references into it, such as the background image, stay valid.
    const model::Layer layer = found->second;

    // Side bearings are measured on the layer as drawn, its inked strokes as their outline.
    const std::shared_ptr<const model::Layer> drawn = display_layer(app, glyph_index);
    header_section(app, lang::tr("Métriques", "Metrics"), app.inspector_layout.metrics_open, [&] {
        // When there is no display layer, the copied layer stands in both for the shown width and
        // for the measurement. Edits don't go to the drawn layer: the section takes the layer id
        // and writes to the layer in the font.
        metrics_section(app, glyph_index, layer_id, drawn ? *drawn : layer, memo_sidebearings(app, drawn, layer, layer_id));
    });
    header_section(app, lang::tr("Transformation", "Transform"), app.inspector_layout.transform_open,
                   [&] { transform_section(app, glyph_index, layer, layer_id); });
    if (layer.image) section_frame([&] { background_image_section(app, glyph_index, layer_id, *layer.image); });

    // Both guide lists are copies as well, because the section's buttons can add a guide while the
    // rows come from these lists. The global ones belong to the current master and stay empty when
    // that master isn't found.
    std::vector<model::Guide> global;
    if (const model::Master* master = app.doc().font.master(app.doc().master_id)) global = master->guides;
    const std::vector<model::Guide> local = layer.guides;
    header_section(app, guides_header(global.size(), local.size()), app.inspector_layout.guides_open,
                   [&] { guides_section(app, global, local); });
    header_section(app, lang::tr("Crénage", "Kerning"), app.inspector_layout.kerning_open,
                   [&] { kerning_section(app, glyph_index, layer_id); });
    // With a single master there is nothing to compare or copy to, so the section is left out
    // entirely.
    if (app.doc().font.masters.size() > 1)
        header_section(app, "Interpolation", app.inspector_layout.interpolation_open,
                       [&] { interpolation_section(app, glyph_index, layer.contours, layer_id); });

    components_section(app, glyph_index);
    anchors_section(app, glyph_index);

    // The open state is an optional: unset until the first visit, when it follows the comb
    // setting, and from then on its own value. Turning the comb on or off later no longer opens or
    // closes the section.
    if (!app.inspector_layout.curvature_open) app.inspector_layout.curvature_open = app.settings.show_comb;
    // header_section works on a plain bool, so the optional is unpacked here and written back
    // after the call. Without the write-back, a click on the header would be forgotten by the next
    // frame.
    bool curvature = *app.inspector_layout.curvature_open;
    header_section(app, lang::tr("Courbure", "Curvature"), curvature, [&] {
        const std::vector<curvature::CurvatureJump> jumps = curvature::jumps(layer);
        const auto selection = app.doc().edit_view.selected_nodes;
        std::size_t kinks = 0;
        std::size_t joins = 0;
        for (const curvature::CurvatureJump& j : jumps) {
            // With nodes selected, the two counts cover those nodes alone; with none selected they
            // cover the layer. They feed the button labels, while the full list is passed on for
            // the summary. With three kinks of which one is selected, the button gets 1 and the
            // summary 3.
            if (!selection.empty() && !selection.contains({j.contour, j.node})) continue;
            (j.line ? joins : kinks) += 1;
        }
        curvature_section(app, jumps, selection, kinks, joins);
    });
    app.inspector_layout.curvature_open = curvature;
    seam_stack_entry(app, glyph_index, layer_id, layer);

    ImGui::Dummy(ImVec2(0.f, 6.f));
    section_frame([&] { path_actions(app); });
}

// ---------------------------------------------------------------------------------
// Metrics
// ---------------------------------------------------------------------------------

void metrics_section(App& app, std::size_t glyph_index, const std::string& layer_id, const model::Layer& shown,
                     const std::optional<std::pair<double, double>>& bearings) {
    const theme::Palette& p = app.palette;
    const float row = ImGui::GetContentRegionAvail().x;
    // Half the row less half the gap, rounded down so that two fields and the gap between them
    // can't exceed the row by a fraction of a pixel.
    const float half = std::floor((row - theme::item_spacing.x) / 2.f);

    // Left and Width.
    common::Response left_r;
    // When there are no bearings to show, the Left and Right fields are left out and Width moves
    // to the start of the row. The SameLine sits inside this block for that reason.
    if (bearings) {
        // The field starts from a whole number, so a bearing of 12.4 is shown and dragged as 12.
        // Looking at it changes nothing: the rounded value is written only when the field reports
        // a change. The rounding helper also turns -0.4 into a plain 0, not "-0".
        double left = round_away(bearings->first);
        left_r = labelled_drag(app, lang::tr("Gauche", "Left"), "##metric-left", left, 1.f, half);
        if (left_r.changed) {
            checkpoint_field(app, left_r, glyph_index, lang::tr("Approche gauche", "Left sidebearing"));
            if (model::Layer* target = edited_layer(app, glyph_index, layer_id)) {
                // set_lsb gets the font as well as the layer to change. The work is done on a copy
                // outside the font, so the layer it modifies isn't at the same time part of the
                // font it is given; the result is moved back in afterwards.
                model::Layer copy = *target;
                edit::set_lsb(app.doc().font, copy, layer_id, left);
                *target = std::move(copy);
            }
            field_edited(app);
        }
        end_field(app, left_r);
        ImGui::SameLine(0.f, theme::item_spacing.x);
    }
    double width = shown.width;
    const common::Response width_r = labelled_drag(app, lang::tr("Chasse",
                                                                 "Width"), "##metric-width", width, 1.f, half);
    if (width_r.changed) {
        checkpoint_field(app, width_r, glyph_index, lang::tr("Chasse", "Width"));
        // Limited to zero before rounding: -3 is stored as 0 and 512.5 as 513. The starting value
        // came from the drawn layer, but the result goes to the edited layer in the font.
        if (model::Layer* target = edited_layer(app, glyph_index, layer_id)) target->width = round_away(std::max(width, 0.0));
        field_edited(app);
    }
    end_field(app, width_r);

    // Right.
    if (bearings) {
        double right = round_away(bearings->second);
        const common::Response right_r = labelled_drag(app, lang::tr("Droite",
                                                                     "Right"), "##metric-right", right, 1.f, half);
        if (right_r.changed) {
            checkpoint_field(app, right_r, glyph_index, lang::tr("Approche droite", "Right sidebearing"));
            if (model::Layer* target = edited_layer(app, glyph_index, layer_id)) {
                // Same detour as for the left side: change a copy beside the font, then put it
                // back.
                model::Layer copy = *target;
                edit::set_rsb(app.doc().font, copy, layer_id, right);
                *target = std::move(copy);
            }
            field_edited(app);
        }
        end_field(app, right_r);
    }

    // Groups.
    common::field_label(p, lang::tr("Groupes", "Groups"), label_column);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const float rest = ImGui::GetContentRegionAvail().x;
    // The two group fields share what the label leaves on the row, with 64 as the least width for
    // each, so in a narrow panel the row may run over instead of making the text unreadable.
    const float field = std::max(std::floor((rest - theme::item_spacing.x) / 2.f), 64.f);
    group_field(app, glyph_index, app.doc().inspector.left_group_field, model::KERN2_PREFIX, lang::tr("gauche",
                                                                                      "left"), "##group-left", field);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    group_field(app, glyph_index, app.doc().inspector.right_group_field, model::KERN1_PREFIX, lang::tr("droit",
                                                                                       "right"), "##group-right", field);

    // Keys.
    common::field_label(p, lang::tr("Clés", "Keys"), label_column);
    const std::string name = app.doc().font.glyphs[glyph_index].name;
    // Drift means that a stored metric no longer agrees with its key, and it is worked out for the
    // whole row at once. The name is copied first, as the checks below compare against it while
    // the key fields may be writing to the font.
    const std::vector<edit::MetricDrift> drift = edit::metric_key_drift_in(app.doc().font, layer_id, name);
    // Matches on both glyph and side, since the list may hold several entries. The side words are
    // fixed tokens compared with MetricDrift::side and also used in the widget ids, so they stay
    // in French whatever the interface language.
    auto drifted = [&](std::string_view side) {
        return std::any_of(drift.begin(), drift.end(),
                           [&](const edit::MetricDrift& d) { return d.glyph == name && d.side == side; });
    };
    // The drift list was taken before the first key field was drawn, so a key edited in this frame
    // gets its warning colour updated in the next one.
    key_field(app, glyph_index, layer_id, &model::Layer::lsb_key, "=H · =auto", "gauche", drifted("gauche"));
    key_field(app, glyph_index, layer_id, &model::Layer::rsb_key, "=|H", "droite", drifted("droite"));
    key_field(app, glyph_index, layer_id, &model::Layer::width_key, "=H+10", "chasse", drifted("chasse"));
}

// ---------------------------------------------------------------------------------
// Transformation
// ---------------------------------------------------------------------------------

void transform_command(App& app, std::uint8_t button, std::string_view label) {
    plantage::set_last_action(fmt::format("panneau › {}", label));
    app::Document& d = app.doc();
    // A copy, because the selection is cleared at the end of this function and then put back from
    // here.
    const auto selection = d.edit_view.selected_nodes;
    const std::vector<std::size_t> chosen = app.targets();
    if (chosen.empty()) return;
    // Node indices mean something only where nodes are being edited: the Edit view, or the Board
    // view in board mode. Elsewhere an empty selection is passed, which stands for the whole
    // layer, so a selection left over from editing doesn't limit the command.
    const bool on_selection = d.view == app::View::Edit || (d.view == app::View::Board && d.edit_view.board_mode);
    const edit::NodeSelection nodes = on_selection ? selection : edit::NodeSelection{};
    const bool whole_units = app.settings.int_coords;
    auto apply = [&](model::Layer& layer) {
        // Bounds are taken for each layer in turn, so with several glyphs chosen each one scales,
        // turns or slants about its own centre. A layer with no bounds, having nothing to
        // transform, is left as it is.
        const auto bounds = edit::selection_bounds(layer, nodes);
        if (!bounds) return;
        edit::transform(layer, nodes, button_affine(app, button, bounds->center()));
        // Rounding runs over all nodes of the layer, not just the transformed ones. With whole
        // units 12.34 becomes 12; without, it is kept to a tenth: 123.4 rounds to 123 and gives
        // 12.3. Skipping this would let repeated rotations leave long fractions behind.
        for (model::Contour& contour : layer.contours) {
            for (model::Node& node : contour.nodes) {
                node.x = whole_units ? round_away(node.x) : round_away(node.x * 10.0) / 10.0;
                node.y = whole_units ? round_away(node.y) : round_away(node.y * 10.0) / 10.0;
            }
        }
    };
    const std::string before = app.status;
    bool changed = false;
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        // Checked beforehand so that no command is started for a glyph that lacks the edited
        // layer. In the font-wide branch the same check is made per glyph, and those without the
        // layer are passed over.
        if (edited_layer(app, g, app.edit_layer_id())) {
            changed = app.run_glyph_command(g, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
                apply(layer);
                return std::string();
            });
        }
    } else {
        const std::string layer_id = app.edit_layer_id();
        changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
            for (std::size_t g : chosen)
                if (model::Layer* layer = edit.layer(g, layer_id)) apply(*layer);
            return std::string();
        });
    }
    // The command itself succeeds with an empty message, so the status line from before is put
    // back after a change. When nothing was changed, whatever the command left there remains.
    if (changed) app.status = before;
    // Clears the rest of the selection state, then restores the nodes, so that the same button can
    // be pressed again on the same nodes. This is sound because a transformation moves nodes
    // without adding, removing or reordering any, and their index pairs still name the same
    // points.
    app.doc().edit_view.clear_selection();
    app.doc().edit_view.selected_nodes = selection;
}

void transform_section(App& app, std::size_t glyph_index, const model::Layer& layer, const std::string& layer_id) {
    const theme::Palette& p = app.palette;
    const auto selection = app.doc().edit_view.selected_nodes;
    std::optional<geom::Rect> bounds;
    if (!selection.empty()) {
        common::tinted_label(p, lang::tr("Sélection", "Selection"));
        bounds = edit::selection_bounds(layer, selection);
    } else {
        common::tinted_label(p, lang::tr("Calque entier", "Whole layer"));
        // With nothing selected the box comes from the app's own bounds for the glyph, not from
        // the `layer` copy used for a selection.
        bounds = app.layer_contour_bounds(glyph_index);
    }
    if (bounds) {
        // The glyph index is part of the id, so a drag or a text entry begun on one glyph isn't
        // carried over to the fields of another.
        ImGui::PushID(fmt::format("transform-grid{}", glyph_index).c_str());
        const float row = ImGui::GetContentRegionAvail().x;
        const float letter = 14.f;
        // A row holds two letters, two cells and three gaps of 6. For a row of 260 that gives (260
        // - 28 - 18) / 2 = 107 per cell, and never less than 24.
        const float cell = std::max(std::floor((row - 2.f * letter - 3.f * 6.f) / 2.f), 24.f);
        double x = bounds->x0;
        double y = bounds->y0;
        common::field_label(p, "X", letter);
        ImGui::SameLine(0.f, 6.f);
        const common::Response xr = common::drag_value("X", "##grid-x", x, 1.f, "%.0f", 0.0, 0.0, cell);
        ImGui::SameLine(0.f, 6.f);
        common::field_label(p, "Y", letter);
        ImGui::SameLine(0.f, 6.f);
        const common::Response yr = common::drag_value("Y", "##grid-y", y, 1.f, "%.0f", 0.0, 0.0, cell);
        common::field_label(p, lang::tr("L", "W"), letter);
        ImGui::SameLine(0.f, 6.f);
        // The width and height are plain labels of varying length, so the position is remembered
        // and the "H" is placed one cell and one gap further on. That puts it right under the "Y"
        // of the row above, whatever the number's length.
        const float mono_x = ImGui::GetCursorPosX();
        ImGui::AlignTextToFramePadding();
        // Read-only figures, rounded to the nearest integer with halves going to the even side in
        // the default rounding mode, so a width of 100.5 reads 100 here where round_away would
        // give 101.
        common::mono_label(p, fmt::format("{}", static_cast<long long>(std::nearbyint(bounds->width()))));
        ImGui::SameLine(mono_x + cell + 6.f);
        common::field_label(p, "H", letter);
        ImGui::SameLine(0.f, 6.f);
        common::mono_label(p, fmt::format("{}", static_cast<long long>(std::nearbyint(bounds->height()))));
        ImGui::PopID();
        if (xr.changed || yr.changed) {
            const char* label = lang::tr("Position du nœud", "Node position");
            checkpoint_field(app, xr, glyph_index, label);
            checkpoint_field(app, yr, glyph_index, label);
            // The shift is measured from the unrounded corner, so the corner lands exactly on the
            // entered value: from 10.4 to 20 the shift is 9.6. Both axes are computed whenever
            // either field changes, so an edit of X also brings Y to a whole unit, for instance
            // from 5.3 to 5.
            const double dx = round_away(x) - bounds->x0;
            const double dy = round_away(y) - bounds->y0;
            if (model::Layer* target = edited_layer(app, glyph_index, layer_id))
                edit::transform(*target, selection, geom::Affine{1.0, 0.0, 0.0, 1.0, dx, dy});
            field_edited(app);
        }
        // Both fields are closed each frame, after the write, even when just one of them changed.
        end_field(app, xr);
        end_field(app, yr);
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));

    const float row = ImGui::GetContentRegionAvail().x;
    // Buttons note their number and label here and the command runs after the last row. The rows
    // are thus all drawn from the same state, and at most one command runs per frame. The numbers
    // are those button_affine switches on.
    std::optional<std::pair<std::uint8_t, std::string>> fired;
    // Move.
    {
        const std::string move = lang::tr("Déplacer", "Move");
        const float button = ImGui::CalcTextSize(move.c_str()).x + 2.f * theme::button_padding.x;
        const float field = std::max(std::floor((row - button - 2.f * theme::item_spacing.x) / 2.f), 30.f);
        // The entered amounts live in the inspector's layout state and not in the glyph. Dragging
        // them changes no outline, and the value is still there for the next press: x 10 pressed
        // twice moves by 20.
        common::drag_value(lang::tr("Déplacement x",
                                    "Move x"), "##move-x", app.inspector_layout.move_delta[0], 1.f, "x %.0f", 0.0, 0.0, field);
        tooltip_on_hover(lang::tr("Déplacement x", "Move x"));
        ImGui::SameLine(0.f, theme::item_spacing.x);
        common::drag_value(lang::tr("Déplacement y",
                                    "Move y"), "##move-y", app.inspector_layout.move_delta[1], 1.f, "y %.0f", 0.0, 0.0, field);
        tooltip_on_hover(lang::tr("Déplacement y", "Move y"));
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::palette_button(p, move).clicked) fired = {0, move};
    }
    // Scale.
    {
        const std::string scale = lang::tr("Mettre à l’échelle", "Scale");
        const float button = ImGui::CalcTextSize(scale.c_str()).x + 2.f * theme::button_padding.x;
        // The lower limit of 1 % keeps the factor above zero, since a scale of 0 would collapse
        // the outline to a point that no later scaling could open again. The percent sign is
        // doubled because the text is a printf format.
        common::drag_value(lang::tr("Échelle", "Scale"), "##scale-percent", app.inspector_layout.scale_percent, 1.f,
                           lang::tr("%.0f\u00a0%%", "%.0f%%"), 1.0, 1000.0,
                           std::max(row - button - theme::item_spacing.x, 30.f));
        tooltip_on_hover(lang::tr("Échelle", "Scale"));
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::palette_button(p, scale).clicked) fired = {1, scale};
    }
    // Rotate and slant.
    {
        const std::string slant = lang::tr("Incliner", "Slant");
        const float button = ImGui::CalcTextSize(slant.c_str()).x + 2.f * theme::button_padding.x;
        const float icons = 2.f * theme::interact_height + 2.f * theme::item_spacing.x;
        // Both angle fields get half of what is left after the two icon buttons, the Slant button,
        // the wider gap of 12 and the remaining gaps, and at least 30 each.
        const float field = std::max(std::floor((row - icons - 12.f - button - 3.f * theme::item_spacing.x) / 2.f), 30.f);
        common::drag_value(lang::tr("Angle de rotation",
                                    "Rotation angle"), "##rotation-angle", app.inspector_layout.rotation_angle, 0.5f,
                           lang::tr("%.1f\u00a0°", "%.1f°"), 0.0, 0.0, field);
        tooltip_on_hover(lang::tr("Angle de rotation", "Rotation angle"));
        ImGui::SameLine(0.f, theme::item_spacing.x);
        const std::string left = lang::tr("Tourner à gauche", "Rotate left");
        const std::string right = lang::tr("Tourner à droite", "Rotate right");
        // These use the toggle widget for its icon but pass a constant false for its state, so
        // they act as push buttons and don't stay lit.
        if (common::icon_toggle(p, icons::Icon::RotateMirrored, false, left, theme::interact_height).clicked)
            fired = {2, left};
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::icon_toggle(p, icons::Icon::Rotate, false, right, theme::interact_height).clicked) fired = {3, right};
        ImGui::SameLine(0.f, 12.f);
        common::drag_value(lang::tr("Angle d’inclinaison", "Slant angle"), "##slant-angle", app.inspector_layout.slant_angle, 0.5f,
                           lang::tr("%.1f\u00a0°", "%.1f°"), -60.0, 60.0, field);
        tooltip_on_hover(lang::tr("Angle d’inclinaison", "Slant angle"));
        ImGui::SameLine(0.f, theme::item_spacing.x);
        if (common::palette_button(p, slant).clicked) fired = {4, slant};
    }
    if (fired) transform_command(app, fired->first, fired->second);
}

// ---------------------------------------------------------------------------------
// Background image
// ---------------------------------------------------------------------------------

void background_image_section(App& app, std::size_t glyph_index, const std::string& layer_id,
                              const scan::ScanImage& image) {
    const theme::Palette& p = app.palette;
    common::section_title(p, lang::tr("Image de fond", "Background image"));
    // Position and scale are edited in local copies, with the scale shown as a percentage. `image`
    // refers to the caller's copy of the layer, so changing it would have no effect on the font.
    double x = image.x;
    double top = image.y;
    double percent = image.scale * 100.0;
    const float row = ImGui::GetContentRegionAvail().x;
    const float half = std::floor((row - theme::item_spacing.x) / 2.f);
    const common::Response xr = labelled_drag(app, "X", "##image-x", x, 1.f, half);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const common::Response tr_ = labelled_drag(app, lang::tr("Haut", "Top"), "##image-top", top, 1.f, half);
    const common::Response sr = labelled_drag(app, lang::tr("Échelle", "Scale"), "##image-scale", percent, 0.5f, row,
                                              lang::tr("%.0f\u00a0%%", "%.0f%%"), 1.0, 5000.0);
    const char* label = lang::tr("Transformer", "Transform");
    // All three fields are checkpointed before the write below, which stores all three values
    // together. Doing it after would record the image in its new place.
    for (const common::Response* r : {&xr, &tr_, &sr}) checkpoint_field(app, *r, glyph_index, label);
    if (xr.changed || tr_.changed || sr.changed) {
        // The image is tested again on the live layer, since this function was called on the
        // strength of a copy made earlier in the frame.
        if (model::Layer* target = edited_layer(app, glyph_index, layer_id); target && target->image) {
            target->image->x = x;
            target->image->y = top;
            // 150 % is stored as 1.5. The field is given the same limits, but the value is clamped
            // once more so that the stored scale stays between 0.01 and 50 whatever comes back
            // from the field.
            target->image->scale = std::clamp(percent, 1.0, 5000.0) / 100.0;
        }
        field_edited(app);
    }
    for (const common::Response* r : {&xr, &tr_, &sr}) end_field(app, *r);
    common::tinted_label(p, fmt::format("{} × {} px · {}", image.w, image.h,
                                        lang::tr("affichée derrière le dessin, jamais exportée",
                                                 "shown behind the drawing, never exported")));
    // The argument selects the action: 1 for the cap-height button here, 0 for removal at the end
    // of the row.
    if (common::palette_button(p, lang::tr("Capitales", "Cap height")).clicked) app.background_image_action(1);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, lang::tr("Vectoriser…", "Trace…")).clicked) {
        // Any running preview is dropped before the tracing filter opens, so the filter doesn't
        // start on top of a preview belonging to something else.
        app.cancel_preview();
        app.open_filter(ui::filters::FilterKind::BgVectorize);
    }
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, lang::tr("Retirer", "Remove")).clicked) app.background_image_action(0);
}

// ---------------------------------------------------------------------------------
// Guides
// ---------------------------------------------------------------------------------

void guides_section(App& app, const std::vector<model::Guide>& global, const std::vector<model::Guide>& local) {
    const theme::Palette& p = app.palette;
    ui::editview::EditView& ev = app.doc().edit_view;
    // A click is noted while the rows are drawn and applied once both lists are done, so the
    // highlighted row can't change halfway through the lists.
    std::optional<ui::editview::GuideRef> clicked;
    auto rows = [&](const std::vector<model::Guide>& list, std::uint8_t kind) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Both lists may hold the same indices, so the kind is worked into the id: global row
            // 3 gets 100003 and local row 3 gets 3. They stay apart as long as there are fewer
            // than 100000 local guides.
            ImGui::PushID(static_cast<int>(kind * 100000 + i));
            const bool selected = ev.selected_guide == ui::editview::GuideRef{kind, i};
            if (common::list_row(p, selected, guide_row_text(list[i]), guide_row_secondary(kind == 1, list[i].locked))
                    .clicked)
                clicked = ui::editview::GuideRef{kind, i};
            ImGui::PopID();
        }
    };
    // Kind 1 stands for a global guide and 0 for a local one, here, in the secondary text and in
    // the GuideRef that is stored as the selection. These numbers have to stay in step.
    rows(global, 1);
    rows(local, 0);
    if (clicked) {
        // Clearing comes first and the new guide second, so that the clicked guide is what remains
        // selected, in place of any nodes selected before.
        ev.clear_selection();
        ev.selected_guide = *clicked;
    }
    if (common::palette_button(p, "+ Horizontal").clicked) app.add_symmetry_guide(false, 0.0);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, "+ Vertical").clicked) app.add_symmetry_guide(false, 90.0);
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const bool shown = app.settings.show_guides;
    if (common::palette_button(p, shown ? lang::tr("Masquer", "Hide") : lang::tr("Afficher", "Show")).clicked) {
        // The setting takes effect at once in memory, but is written to disk only outside
        // automation mode, so a scripted run leaves the user's saved preferences as they were.
        app.settings.show_guides = !shown;
        if (!app::automation_mode.load()) (void)app.settings.save();
    }
    common::paragraph(p, lang::tr(fmt::format("Glissez depuis une règle pour poser un repère\u00a0; {}glisser\u00a0: repère "
                                  "global. Double-cliquez un repère pour le régler.",
                                  common::mac_shortcut("Alt+")),
                                  fmt::format("Drag from a ruler to add a guide; {}drag: global guide. Double-click a guide to adjust it.",
                                  common::mac_shortcut("Alt+"))));
}

// ---------------------------------------------------------------------------------
// Kerning
// ---------------------------------------------------------------------------------

void kerning_section(App& app, std::size_t glyph_index, const std::string& layer_id) {
    const theme::Palette& p = app.palette;
    const ui::editview::EditView& ev = app.doc().edit_view;
    const std::string name = app.doc().font.glyphs[glyph_index].name;
    std::vector<std::pair<std::string, std::string>> pairs;
    // The neighbours come from the line of text being edited. With A, V, A on the line and the
    // middle one current, the pairs are A·V and V·A; at either end one pair is missing, and alone
    // there is none. The test for at least 1 comes first because subtracting from an unsigned 0
    // would wrap around.
    if (ev.current >= 1 && ev.current - 1 < ev.edit_line.size()) pairs.emplace_back(ev.edit_line[ev.current - 1], name);
    if (ev.current + 1 < ev.edit_line.size()) pairs.emplace_back(name, ev.edit_line[ev.current + 1]);
    for (const auto& [left, right] : pairs) {
        model::Font& font = app.doc().font;
        double value = font.kern_value(layer_id, left, right);
        const std::string text = fmt::format("{} · {}", left, right);
        ImGui::PushID(text.c_str());
        ImFont* mono = theme::font(Family::Monospace, 11.f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Reserves a fixed cell of 70 by 22 and paints the names over it directly, shortened to
        // 68, so the drag field starts at the same place whatever the length of the glyph names.
        ImGui::Dummy(ImVec2(70.f, 22.f));
        const std::string shown = fit_to_width(mono, 11.f, text, 68.f);
        ImGui::GetWindowDrawList()->AddText(mono, 11.f, ImVec2(at.x, at.y + (22.f - 11.f) / 2.f), p.u32(theme::Text),
                                            shown.c_str());
        ImGui::SameLine(0.f, theme::item_spacing.x);
        const common::Response r = common::drag_value(text, "##kern", value, 1.f, "%.0f");
        ImGui::PopID();
        if (r.changed) {
            // True at the first change of a drag: no field step is held, it belongs to another
            // field, or no target has been chosen. Later changes of the same drag skip the block,
            // so one drag takes one snapshot of the font and keeps one target.
            if (app.undo_field == 0 || app.undo_field != r.id || !app.kern_target) {
                // The whole font is copied here, before set_kern below, so the held step contains
                // the value from before the drag. As it is a full copy, it must not be made on
                // every frame of a drag.
                app.hold_field_step(app::UndoEntry{app::FontSnapshot{std::make_unique<model::Font>(font)},
                                                   fmt::format("{} {}{}", lang::tr("Crénage", "Kerning"), left, right),
                                                   app.services.clock->now()});
                app.undo_field = r.id;
                std::string first = left;
                std::string second = right;
                const model::Master* master = font.master(layer_id);
                // Decides which entry the drag changes. If the master already lists this very
                // glyph pair, that entry is edited. Otherwise each side is replaced by its kerning
                // group if it has one: dragging A·V then changes the value shared by the groups of
                // A and V, and a side without a group keeps its glyph name.
                const bool exception =
                    master && master->kerning.contains(left) && master->kerning.at(left).contains(right);
                if (!exception) {
                    if (auto group = font.group_of(left, model::KERN1_PREFIX)) first = *group;
                    if (auto group = font.group_of(right, model::KERN2_PREFIX)) second = *group;
                }
                app.kern_target = std::pair{first, second};
            }
            font.set_kern(layer_id, app.kern_target->first, app.kern_target->second, round_away(value));
            field_edited(app);
        }
        end_field(app, r);
        // Once end_field has closed the step the target is forgotten, so the next drag chooses
        // again and takes account of groups or pair entries that have changed meanwhile.
        if (app.undo_field == 0) app.kern_target.reset();
    }
    if (!pairs.empty()) {
        common::paragraph(p, lang::tr(fmt::format("Outil Texte\u00a0: {} crènent la paire au curseur.",
                                      common::mac_shortcut("Alt+flèches")),
                                      fmt::format("Text tool: {} kern the pair at the caret.", common::mac_shortcut("Alt+arrows"))));
    } else {
        common::paragraph(p, lang::tr("Placez le glyphe entre d’autres (outil Texte) pour créner ses paires.",
                                      "Put the glyph between others (Text tool) to kern its pairs."));
    }
}

// ---------------------------------------------------------------------------------
// Interpolation
// ---------------------------------------------------------------------------------

void interpolation_section(App& app, std::size_t glyph_index, const std::vector<model::Contour>& contours,
                           const std::string& layer_id) {
    const theme::Palette& p = app.palette;
    const model::Font& font = app.doc().font;
    // The last argument asks for the message in French when the interface isn't in English. An
    // empty result means that the masters can be interpolated, and the message itself is otherwise
    // shown as it is.
    const auto issue = interp::glyph_issue_in(font, font.glyphs[glyph_index], !lang::english());
    if (issue) {
        common::note_label(p[theme::Warning], *issue);
    } else {
        common::note_label(p[theme::SecondaryText], lang::tr("Compatible entre tous les masters.",
                                                             "Compatible across all masters."));
    }
    // Counts the contours and nodes of the copied layer handed in, as a figure to compare by eye
    // from one master to the next.
    std::size_t nodes = 0;
    for (const model::Contour& c : contours) nodes += c.nodes.size();
    common::mono_label(p, contour_node_counts(contours.size(), nodes));
    const std::string label = lang::tr("Copier ce calque vers les autres masters",
                                       "Copy this layer to the other masters");
    const common::Response r = hover_text(
        common::palette_button(p, label), false,
        lang::tr("Point de départ compatible\u00a0: il reste à ajuster les graisses dans chaque master.",
                 "Compatible starting point: weights still have to be adjusted in each master."));
    if (!r.clicked) return;
    plantage::set_last_action(fmt::format("panneau › {}", lang::tr("Copier le calque vers les masters",
                                                                   "Copy layer to masters")));
    const std::string before = app.status;
    const bool changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        model::Glyph* glyph = edit.glyph(glyph_index);
        if (!glyph) return std::string();
        auto source = glyph->layers.find(layer_id);
        // A glyph or layer that can't be found ends the command with an empty message and no edit,
        // so nothing is reported as an error.
        if (source == glyph->layers.end()) return std::string();
        // Copied by value before the loop, because the loop inserts into the very container that
        // `source` points into.
        const model::Layer copy = source->second;
        // Overwrites the layer of each other master, or creates it where the glyph had none;
        // whatever was drawn there is replaced. If the edited layer isn't a master's own, no id is
        // skipped and all masters receive the copy.
        for (const std::string& id : model::master_ids(edit.font().masters))
            if (id != layer_id) glyph->layers.insert_or_assign(id, copy);
        return std::string();
    });
    if (changed) app.status = before;
}

// ---------------------------------------------------------------------------------
// Curvature
// ---------------------------------------------------------------------------------

void curvature_section(App& app, const std::vector<curvature::CurvatureJump>& jumps,
                       const std::set<std::pair<std::size_t, std::size_t>>& selection, std::size_t kinks,
                       std::size_t joins) {
    const theme::Palette& p = app.palette;
    settings::Settings& s = app.settings;
    bool changed = false;
    // A value from the settings file outside the slider's range is brought back at once.
    const float clamped = std::clamp(s.comb_scale, 0.2f, 5.f);
    // A scale of 12 becomes 5, and one of 0.01 becomes 0.2. Infinity or a NaN has no sensible
    // nearest limit and goes to 1. Marking it as changed makes the repaired value go to disk with
    // the save below.
    if (clamped != s.comb_scale || !std::isfinite(s.comb_scale)) {
        s.comb_scale = std::isfinite(s.comb_scale) ? clamped : 1.f;
        changed = true;
    }
    // The `|=` matters: it evaluates the right side each time, so the widget is drawn even when
    // `changed` is already true. Written with `||`, the controls after a change would vanish for a
    // frame.
    changed |= ImGui::Checkbox(lang::tr("Afficher le peigne", "Show the comb"), &s.show_comb);
    common::record_last_item(common::Role::Toggle, lang::tr("Afficher le peigne", "Show the comb"), true, false, true);
    changed |= ImGui::Checkbox(lang::tr("Marquer les à-coups", "Mark the kinks"), &s.comb_marks);
    common::record_last_item(common::Role::Toggle, lang::tr("Marquer les à-coups",
                                                            "Mark the kinks"), true, false, true);
    common::tinted_label(p, lang::tr("Échelle du peigne", "Comb scale"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 40.f));
    // The logarithmic scale fits a factor: 0.2 and 5 are a fifth and five times, so 1 lies in the
    // middle of the slider. The empty format leaves the number out.
    changed |= ImGui::SliderFloat("##comb-scale", &s.comb_scale, 0.2f, 5.f, "",
                                  ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, lang::tr("Échelle du peigne", "Comb scale"), true, true, true);

    // Totals for the layer, used in the summary paragraph. The `kinks` and `joins` passed in may
    // be limited to the selection and are used for the button labels.
    std::size_t all_kinks = 0;
    std::size_t all_joins = 0;
    for (const curvature::CurvatureJump& j : jumps) (j.line ? all_joins : all_kinks) += 1;
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, jumps.empty() ? curvature_summary(0, 0) : curvature_summary(all_kinks, all_joins));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    common::strong_label(p, selection.empty() ? lang::tr("Harmoniser le glyphe", "Harmonize the glyph")
                                              : lang::tr("Harmoniser la sélection", "Harmonize the selection"));
    // The two chips show one boolean from its two sides, so exactly one of them is lit. Pressing
    // the one already lit changes nothing in the setting, though it still triggers a save.
    if (hover_text(common::chip(p, lang::tr("Par les nœuds", "By nodes"), !s.harmonize_handles), false,
                             lang::tr("Le nœud glisse entre ses poignées, qui ne bougent pas.",
                                      "The node slides between its handles, which stay."))
            .clicked) {
        s.harmonize_handles = false;
        changed = true;
    }
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (hover_text(common::chip(p, lang::tr("Par les poignées", "By handles"), s.harmonize_handles), false,
                             lang::tr("Le nœud reste\u00a0; ses deux poignées se partagent autrement leur longueur.",
                                      "The node stays; its two handles share their length differently."))
            .clicked) {
        s.harmonize_handles = true;
        changed = true;
    }
    common::tinted_label(p, lang::tr("Fidélité à la forme", "Shape fidelity"));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    const std::string percent = fmt::format("{:.0f}{}%", s.harmonize_fidelity, lang::tr("\u00a0", ""));
    // Leaves 40 at the right for the percentage that follows on the same row, and keeps the slider
    // itself at 40 or more in a narrow panel.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 40.f, 40.f));
    changed |= ImGui::SliderFloat("##fidelity", &s.harmonize_fidelity, 0.f, 100.f, "", ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, lang::tr("Fidélité à la forme",
                                                               "Shape fidelity"), true, true, true);
    tooltip_on_hover(lang::tr("Borne l’écart au dessin d’origine\u00a0: à 0, la correction est entière.",
                              "Limits the departure from the original drawing: at 0 the correction is complete."));
    ImGui::SameLine(0.f, theme::item_spacing.x);
    common::mono_label(p, percent);
    // One save for all the controls above, however many reported a change in this frame, and none
    // in automation mode. It stands before the action buttons, so the settings are already up to
    // date when one of them is pressed.
    if (changed && !app::automation_mode.load()) (void)s.save();

    // The label carries the number of kinks counted by the caller, so it changes with the
    // selection. The button is offered even when that number is 0.
    if (common::accent_button(p, harmonize_label(kinks)).clicked) app.harmonize_nodes();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    if (hover_text(common::palette_button(p, lang::tr("Équilibrer les poignées (Tunni)", "Balance handles (Tunni)")),
                             false,
                             lang::tr("Même proportion pour les deux poignées de chaque segment\u00a0: la ligne de Tunni "
                                      "devient parallèle à la corde.",
                                      "The same proportion for both handles of each segment: the Tunni line becomes "
                                      "parallel to the chord."))
            .clicked)
        app.balance_handles();
    if (hover_text(common::palette_button(p, line_curve_label(joins)), false,
                             lang::tr("La courbe naît avec une courbure nulle là où commence la droite.",
                                      "The curve starts with zero curvature where the line begins."))
            .clicked)
        app.smooth_line_curve_joins();
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::paragraph(p, lang::tr("Une étape d’annulation par geste. Les nœuds étoile restent vivants\u00a0; Harmoniser agit "
                                  "une fois, sur la sélection ou sur tout le calque.",
                                  "One undo step per action. Star nodes stay live; Harmonize acts once, on the selection or "
                                  "on the whole layer."));
}

// ---------------------------------------------------------------------------------
// Path actions
// ---------------------------------------------------------------------------------

void path_actions(App& app) {
    const theme::Palette& p = app.palette;
    // The press is noted first and handled after all three buttons are drawn: 0 corrects
    // directions, 1 adds extremes, 2 merges overlaps. Returning early from inside the row would
    // leave later buttons undrawn for that frame.
    std::optional<std::uint8_t> clicked;
    if (hover_text(common::palette_button(p, lang::tr("Corriger le sens", "Fix direction")), false,
                             common::mac_shortcut("Ctrl+Shift+R"))
            .clicked)
        clicked = 0;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (common::palette_button(p, lang::tr("Extrêmes", "Extremes")).clicked) clicked = 1;
    ImGui::SameLine(0.f, theme::item_spacing.x);
    if (hover_text(common::accent_button(p, lang::tr("Fusionner", "Merge")), false,
                             common::mac_shortcut("Ctrl+Shift+O"))
            .clicked)
        clicked = 2;
    if (!clicked) return;
    const std::vector<std::size_t> chosen = app.targets();
    if (chosen.empty()) return;
    const std::string before = app.status;
    // Works on the first target and no other, unlike transform_command, which goes through all the
    // chosen glyphs.
    const bool changed = app.run_glyph_command(chosen.front(), [&](model::Layer& layer) -> std::expected<std::string, std::string> {
        switch (*clicked) {
            case 0: edit::correct_directions(layer); break;
            case 1: edit::add_extremes(layer); break;
            default:
                // A failed union is returned as an error, so the command doesn't count as a change
                // and the earlier status line isn't put back over the outcome below.
                if (!edit::remove_overlap(layer))
                    return std::unexpected(lang::tr(std::string("l’union a échoué, le dessin est inchangé"),
                                                    std::string("the union failed, the drawing is unchanged")));
        }
        return std::string();
    });
    // No message of their own: a change leaves the status line as it was.
    if (changed) app.status = before;
    // These actions can add, remove or reorder nodes, so the index pairs of the old selection
    // might name other points. It is dropped here, whereas a transformation keeps it. This also
    // happens when the command failed.
    app.doc().edit_view.clear_selection();
}

}  // namespace quillery::ui::side
