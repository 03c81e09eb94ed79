// The Glyph tab's side in the application: what the identity of one targeted glyph, its
// components and anchors, and the batch commands of several are handed, and what their
// actions change (renames, code points, groups, flags, anchors, components), each through
// the undo steps the sections always took.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/ghosts/ghosts.h"
#include "app/lang/lang.h"
#include "app/plantage/plantage.h"
#include "app/session/font_edit.h"
#include "app/session/session.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/inspector/fields.h"
#include "app/ui/inspector/host.h"
#include "app/ui/inspector/inspector.h"
#include "app/ui/inspector/parts.h"
#include "core/compile/compile.h"
#include "app/ui/side/side.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/interp/interp.h"

namespace quillery::ui::side {

namespace {

// Halves away from zero; never a negative zero.
using inspector::round_away;

std::string trimmed(std::string_view text) { return std::string(fontview::trim_white(text)); }

bool scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

const model::Layer* master_layer(const app::Session& session, std::size_t glyph_index) {
    const model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return nullptr;
    const model::Glyph& glyph = font.glyphs[glyph_index];
    auto it = glyph.layers.find(session.doc().master_id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

model::Layer* master_layer(app::Session& session, std::size_t glyph_index) {
    return const_cast<model::Layer*>(master_layer(std::as_const(session), glyph_index));
}

// Names the panel command about to run: its undo step takes the name.
void panel_action(std::string_view label) { plantage::set_last_action(fmt::format("panneau › {}", label)); }

// Sets the glyph's only code point right after a rename, inside the rename's step.
void set_sole_code_point(app::Session& session, std::size_t glyph_index, std::uint32_t c) {
    model::Font& font = session.doc().font;
    font.glyphs[glyph_index].unicodes = {c};
    font.reindex();
    session.doc().inspector.identity_glyph.reset();
    session.touch();
}

// A whole-font step labelled `label` around `change`, which the font then holds.
template <class F>
void font_field_step(app::Session& session, std::string_view label, F&& change) {
    session.checkpoint_font(std::string(label));
    change(session.doc().font);
    session.touch();
}

// The name field's commits: a proposal renames and gives the glyph its character when it
// has none; a typed name does as much when the name reads as one character.
void apply_name(app::Session& session, std::size_t g, const ui::inspector::IdentityActions& a) {
    if (a.chosen_name) {
        const auto& [name, character] = *a.chosen_name;
        const model::Font& font = session.doc().font;
        if (rename_glyph(session, g, name) && font.glyphs[g].unicodes.empty() && scalar(character) &&
            !font.glyph_for_char(character))
            set_sole_code_point(session, g, character);
    } else if (a.typed_name && rename_glyph(session, g, *a.typed_name)) {
        const std::string& t = *a.typed_name;
        const model::Font& font = session.doc().font;
        const auto c = glyphdata::char_for_name(t);
        if (font.glyphs[g].unicodes.empty() && t.find('.') == std::string::npos && c && scalar(*c) &&
            !font.glyph_for_char(*c)) {
            set_sole_code_point(session, g, *c);
            session.status = fmt::format("Unicode U+{:04X} {}", *c,
                                         lang::tr(session.english, "déduit du nom", "deduced from the name"));
        }
    }
}

// The code points, the proposals, the groups, the export flag and the label.
void apply_identity_fields(app::Session& session, std::size_t g, const ui::inspector::IdentityActions& a) {
    if (a.code_points) {
        if (*a.code_points != session.doc().font.glyphs[g].unicodes)
            font_field_step(session, "Unicode", [&](model::Font& font) {
                font.glyphs[g].unicodes = *a.code_points;
                font.reindex();
            });
        session.doc().inspector.identity_glyph.reset();
    }
    if (a.suggested_name) rename_glyph(session, g, *a.suggested_name);
    if (a.suggested_code) {
        session.checkpoint_font("Unicode");
        session.doc().font.glyphs[g].unicodes = {*a.suggested_code};
        session.doc().font.reindex();
        session.doc().inspector.identity_glyph.reset();
        session.touch();
    }
    if (a.group) {
        const std::string name = session.doc().font.glyphs[g].name;
        font_field_step(session, lang::tr(session.english, "Groupe de crénage", "Kerning group"),
                        [&](model::Font& font) { font.set_kern_group(name, a.group->first, a.group->second); });
    }
    if (a.exported)
        font_field_step(session, lang::tr(session.english, "Exporter le glyphe", "Export glyph"),
                        [&](model::Font& font) { font.glyphs[g].export_ = *a.exported; });
    if (a.mark)
        font_field_step(session, lang::tr(session.english, "Étiquette", "Label"),
                        [&](model::Font& font) { font.glyphs[g].mark = *a.mark; });
}

// The identity section of one glyph.
void glyph_identity(const InspectorHost& host, std::size_t g) {
    app::Session& session = host.session;
    const model::Font& font = session.doc().font;
    ui::inspector::IdentityContext ctx;
    ctx.palette = &session.palette;
    ctx.english = session.english;
    ctx.font = &font;
    ctx.glyph = g;
    ctx.name = font.glyphs[g].name;
    ctx.master_id = session.doc().master_id;
    const model::Layer* layer = master_layer(session, g);
    ctx.empty = !layer || (layer->contours.empty() && layer->components.empty());
    if (ctx.empty) ctx.ghost = app::ghost_of(host.session, g, false);
    if (font.masters.size() > 1) ctx.issue = interp::glyph_issue_in(font, font.glyphs[g], !session.english);
    ctx.meshes = &session.glyph_meshes;
    ctx.revision = session.revision;
    ctx.edit_view = session.doc().view == app::View::Edit;
    const ui::inspector::IdentityActions a = ui::inspector::draw_identity(ctx, session.doc().inspector);

    apply_name(session, g, a);
    apply_identity_fields(session, g, a);
    if (a.open_in_edit) {
        const std::string name = session.doc().font.glyphs[g].name;
        session.doc().edit_view.set_glyphs({name});
        session.doc().view = app::View::Edit;
    }
    if (a.adopt_ghost) app::adopt_ghosts(host.session);
}

}  // namespace

// ---------------------------------------------------------------------------------
// The sections
// ---------------------------------------------------------------------------------

bool rename_glyph(app::Session& session, std::size_t glyph_index, std::string_view text) {
    model::Font& font = session.doc().font;
    if (glyph_index >= font.glyphs.size()) return false;
    const std::string wanted = trimmed(text);
    const std::string old = font.glyphs[glyph_index].name;
    if (wanted == old) return false;
    if (wanted.empty() || font.glyph_index(wanted)) {
        session.doc().inspector.name_field = old;
        session.status = lang::tr(session.english, "Nom vide ou déjà utilisé.", "Empty or already used name.");
        return false;
    }
    if (auto refusal = compile::glyph_name_refusal(session.english, wanted)) {
        session.doc().inspector.name_field = old;
        session.status = *refusal;
        return false;
    }
    session.checkpoint_font(lang::tr(session.english, "Renommer le glyphe", "Rename glyph"));
    if (!font.rename_glyph(old, wanted)) {
        session.drop_last_checkpoint();
        session.doc().inspector.name_field = old;
        session.status = lang::tr(session.english, "Nom vide ou déjà utilisé.", "Empty or already used name.");
        return false;
    }
    for (std::string& entry : session.doc().edit_view.edit_line)
        if (entry == old) entry = wanted;
    session.doc().inspector.identity_glyph.reset();
    session.touch();
    return true;
}

void glyph_sections(const InspectorHost& host) {
    app::Session& session = host.session;
    const std::vector<std::size_t> targets = session.targets();
    if (targets.empty()) {
        ui::inspector::no_target_note(session.english, session.palette);
        return;
    }
    if (targets.size() >= 2) {
        multi_selection(host, targets.size());
        return;
    }
    const std::size_t g = targets.front();
    load_identity_fields(session, g);
    glyph_identity(host, g);
    colour_section(host, g);
    components_section(host, g);
    anchors_section(host, g);
}

// ---------------------------------------------------------------------------------
// Several glyphs
// ---------------------------------------------------------------------------------

void master_layers_command(app::Session& session, std::uint8_t command) {
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    const std::vector<std::string> masters = model::master_ids(session.doc().font.masters);
    const std::string before = session.status;
    const bool changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            for (const std::string& id : masters) {
                model::Layer* layer = edit.layer(g, id);
                if (!layer) continue;
                model::Layer copy = *layer;
                switch (command) {
                    case 0: edit::correct_directions(copy); break;
                    case 1: copy.round_coordinates(); break;
                    case 2:
                        for (model::Anchor& proposed :
                             glyphdata::default_anchors(edit.font(), edit.font().glyphs[g], id)) {
                            const bool present = std::any_of(copy.anchors.begin(), copy.anchors.end(),
                                                             [&](const model::Anchor& a) { return a.name == proposed.name; });
                            if (!present) copy.anchors.push_back(std::move(proposed));
                        }
                        break;
                    default: edit::place_marks(edit.font(), copy, id); break;
                }
                *layer = std::move(copy);
            }
        }
        return std::string();
    });
    // No message of their own: a change leaves the status line as it was.
    if (changed) session.status = before;
    session.doc().edit_view.clear_selection();
}

void multi_selection(const InspectorHost& host, std::size_t count) {
    app::Session& session = host.session;
    const ui::inspector::MultiActions a = ui::inspector::draw_multi_selection(session.english, session.palette, count);
    if (a.build_composites) host.roads.build_composites();
    if (a.adopt_ghosts) app::adopt_ghosts(host.session);
    if (a.master_command) {
        panel_action(a.master_command->second);
        master_layers_command(session, a.master_command->first);
    }
}

// ---------------------------------------------------------------------------------
// Anchors
// ---------------------------------------------------------------------------------

void anchors_section(const InspectorHost& host, std::size_t glyph_index) {
    app::Session& session = host.session;
    const model::Layer* layer = master_layer(session, glyph_index);
    if (!layer) return;
    const std::string master = session.doc().master_id;
    const ui::inspector::AnchorsActions a = ui::inspector::draw_anchors(
        ui::inspector::PartsContext{&session.palette, session.english, layer}, host.layout, session.doc().inspector);
    const char* label = lang::tr(session.english, "Ancre", "Anchor");
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        const ui::inspector::AnchorField& f = a.fields[i];
        // The step keeps the layer that changes: the current master's, even while another
        // layer is edited in the canvas.
        checkpoint_field(session, f.x_field, glyph_index, label, master);
        checkpoint_field(session, f.y_field, glyph_index, label, master);
        if (f.x_field.changed || f.y_field.changed) {
            model::Layer* target = master_layer(session, glyph_index);
            if (target && i < target->anchors.size()) {
                target->anchors[i].x = f.x;
                target->anchors[i].y = f.y;
            }
            field_edited(session);
        }
        end_field(session, f.x_field);
        end_field(session, f.y_field);
    }
    if (a.remove) {
        session.checkpoint_layer(glyph_index, master,
                                 lang::tr(session.english, "Supprimer une ancre", "Delete anchor"));
        model::Layer* target = master_layer(session, glyph_index);
        if (target && *a.remove < target->anchors.size())
            target->anchors.erase(target->anchors.begin() + static_cast<std::ptrdiff_t>(*a.remove));
        session.doc().edit_view.selected_anchors.clear();
        session.touch();
    }
    if (a.add && master_layer(session, glyph_index)) {
        session.checkpoint_layer(glyph_index, master, lang::tr(session.english, "Ajouter une ancre", "Add anchor"));
        model::Layer* target = master_layer(session, glyph_index);
        model::Anchor anchor;
        anchor.name = *a.add;
        anchor.x = round_away(target->width / 2.0);
        anchor.y = 0.0;
        target->anchors.push_back(std::move(anchor));
        session.touch();
    }
    if (a.defaults) {
        panel_action(lang::tr(session.english, "Ancres usuelles", "Default anchors"));
        master_layers_command(session, 2);
    }
}

// ---------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------

namespace {

// "Decompose": the components of every target's edited layer become contours, one step.
void decompose_targets(app::Session& session) {
    panel_action(lang::tr(session.english, "Décomposer", "Decompose"));
    const std::vector<std::size_t> chosen = session.targets();
    const std::string layer_id = session.edit_layer_id();
    const std::string before = session.status;
    auto decompose = [&](model::Layer& target) {
        model::Layer copy = target;
        edit::decompose(session.doc().font, copy, layer_id);
        target = std::move(copy);
    };
    bool changed = false;
    if (chosen.size() == 1) {
        changed = session.run_glyph_command(chosen.front(), [&](model::Layer& target) -> std::expected<std::string, std::string> {
            decompose(target);
            return std::string();
        });
    } else if (chosen.size() > 1) {
        changed = session.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
            for (std::size_t g : chosen)
                if (model::Layer* target = edit.layer(g, layer_id)) decompose(*target);
            return std::string();
        });
    }
    if (changed) session.status = before;
    if (!chosen.empty()) session.doc().edit_view.clear_selection();
}

}  // namespace

void components_section(const InspectorHost& host, std::size_t glyph_index) {
    app::Session& session = host.session;
    const model::Layer* layer = master_layer(session, glyph_index);
    if (!layer || layer->components.empty()) return;
    const std::string master = session.doc().master_id;
    const ui::inspector::ComponentsActions a = ui::inspector::draw_components(
        ui::inspector::PartsContext{&session.palette, session.english, layer}, host.layout);
    if (a.align) host.roads.align_component(glyph_index, a.align->first, a.align->second);
    if (a.remove) {
        session.checkpoint_layer(glyph_index, master,
                                 lang::tr(session.english, "Supprimer un composant", "Delete component"));
        model::Layer* target = master_layer(session, glyph_index);
        if (target && *a.remove < target->components.size())
            target->components.erase(target->components.begin() + static_cast<std::ptrdiff_t>(*a.remove));
        session.doc().edit_view.selected_components.clear();
        session.touch();
    }
    if (a.snap) {
        panel_action(lang::tr(session.english, "Replacer sur les ancres", "Snap to anchors"));
        master_layers_command(session, 3);
    }
    if (a.decompose) decompose_targets(session);
}

}  // namespace quillery::ui::side
