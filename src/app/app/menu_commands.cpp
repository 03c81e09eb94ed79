// The commands the menus carry themselves: the Path menu's layer road and its members,
// combining with the chosen contours, the inline outline commands of its submenus, the
// Glyph menu's anchors and decomposition, the tangent nodes of the Filters menu and a few
// document entries. Every change takes the pending road: a command that fails or changes
// nothing leaves both histories as they were.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/brush_tool.h"
#include "app/app/filters.h"
#include "app/session/font_edit.h"
#include "app/app/fonts.h"
#include "app/app/glyph_commands.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/ui/common/common.h"
#include "core/morph/morph.h"
#include "core/brush/brush.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/open/open.h"

namespace quillery::menus {

// Contours are tidied in place first and the degenerate ones dropped afterwards, so the drop
// judges them as tidying left them. Dropping inside the loop would change the list being walked.
// What tidying reports for each contour is ignored.
void tidy_layer(model::Layer& layer) {
    for (model::Contour& contour : layer.contours) (void)edit::tidy_contour_with(contour, true);
    edit::drop_degenerate_contours(layer.contours);
}

}  // namespace quillery::menus

namespace quillery::app {

// Returns a copy of the selection, or an empty set when the current view does not draw outlines.
// Nodes selected in the Edit view stay stored after a switch to the Font view, for instance, but
// no longer count there. The Board view counts only while its board mode is on.
std::set<std::pair<std::size_t, std::size_t>> applicable_selection(const Session& session) {
    const Document& d = session.doc();
    if (d.view == View::Edit || (d.view == View::Board && d.edit_view.board_mode)) return d.edit_view.selected_nodes;
    return {};
}

// The shared road of most commands below: it applies the operation to the edited layer of every
// target. The operation returns nothing on success or the text of its error, and it may run once
// per glyph, so a counter it captures adds up over all of them. The result tells whether the font
// was changed.
bool run_target_layers_command(Session& session, const std::function<std::optional<std::string>(model::Layer&)>& operation) {
    const std::vector<std::size_t> chosen = session.targets();
    // Without targets nothing is touched, neither the selection nor the status line.
    if (chosen.empty()) return false;
    const std::string layer_id = session.edit_layer_id();
    // Taken before the run, because a command that goes through writes its own message, here an
    // empty one, over the status.
    const std::string status_before = session.status;
    // Adapts the operation to what the session expects: an error text becomes the unexpected
    // value, success an empty message.
    auto run = [&](model::Layer& layer) -> std::expected<std::string, std::string> {
        if (auto error = operation(layer)) return std::unexpected(std::move(*error));
        return std::string();
    };
    bool changed = false;
    // A single target goes through the glyph command, several through one font command, so a
    // change to many glyphs is one command and not one for each.
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        // A glyph without the edited layer is skipped without a word.
        if (g < session.doc().font.glyphs.size() && session.doc().font.glyphs[g].layers.contains(layer_id)) {
            changed = session.run_glyph_command(g, run);
        }
    } else {
        changed = session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
            for (std::size_t g : chosen) {
                model::Layer* layer = edit.layer(g, layer_id);
                if (!layer) continue;
                // The first error ends the loop and fails the whole command. With targets 3, 5 and
                // 8 and an error on 5, glyph 8 is never visited and no step is kept for glyph 3
                // either.
                if (auto outcome = run(*layer); !outcome) return outcome;
            }
            return std::string();
        });
    }
    // Operations may add, remove or renumber nodes, and the stored (contour, node) pairs could
    // then name others. The selection goes even when nothing changed, so a caller that wants it
    // back must copy it before the call and set it again afterwards.
    session.doc().edit_view.clear_selection();
    // The members write no status of their own when they succeed.
    if (changed) session.status = status_before;
    return changed;
}

// Bakes the ink of the targets into outlines, either in the edited layer alone or in every master.
// The second case cannot use run_target_layers_command, which knows a single layer id, so it
// repeats the same steps around a font command of its own.
void ink_targets(Session& session, bool every_master) {
    // Leaves a layer without ink as it is, so both roads can call it on whatever layer they reach.
    auto bake = [](model::Layer& layer) {
        if (layer.ink) layer = brush::ink_layer(layer, true);
    };
    if (!every_master) {
        app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
            bake(layer);
            return std::nullopt;
        });
        return;
    }
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    const std::string status_before = session.status;
    // The ids are copied out first, so the loop over the masters does not walk the font's own list
    // while the command is changing that font.
    std::vector<std::string> masters;
    for (const model::Master& m : session.doc().font.masters) masters.push_back(m.id);
    const bool changed = session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            for (const std::string& id : masters) {
                // Only inked layers are reached: the others stay out of the step.
                const model::Glyph& glyph = session.doc().font.glyphs[g];
                auto it = glyph.layers.find(id);
                // A glyph need not have a layer for every master. A missing one is passed over
                // like one without ink, before edit.layer is asked for it.
                if (it == glyph.layers.end() || !it->second.ink) continue;
                if (model::Layer* layer = edit.layer(g, id)) bake(*layer);
            }
        }
        return std::string();
    });
    session.doc().edit_view.clear_selection();
    if (changed) session.status = status_before;
}

// A failed union is turned into an error, so one failing glyph among several targets refuses the
// command for all of them.
void remove_overlap_command(Session& session) {
    const bool en = session.english;
    app::run_target_layers_command(session, [en](model::Layer& layer) -> std::optional<std::string> {
        if (edit::remove_overlap(layer)) return std::nullopt;
        return std::string(lang::tr(en, "L’union a échoué, le dessin est inchangé.", "The union failed, the drawing is unchanged."));
    });
}

// The count adds up over the targets: two nodes in one glyph and three in another are reported as
// five.
void retract_handles_command(Session& session) {
    const auto selection = app::applicable_selection(session);
    std::size_t total = 0;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        total += edit::retract_handles(layer, selection);
        return std::nullopt;
    });
    // Set after the shared road, which has just put the previous status back. The count is
    // reported even when it is zero.
    session.status = ui::common::count_noun(session.english, total, "nœud aux poignées rétractées", "nœuds aux poignées rétractées", "node with retracted handles",
                                    "nodes with retracted handles");
}

void make_selected_node_first(Session& session) {
    const auto& selected = session.doc().edit_view.selected_nodes;
    if (selected.size() != 1) {
        session.status = lang::tr(session.english, "Sélectionnez un seul nœud d’un contour fermé.", "Select a single node of a closed contour.");
        return;
    }
    // Copies the pair. `selected` refers to the live selection, which run_target_layers_command
    // empties, so nothing may be read through it after that call.
    const auto [c, n] = *selected.begin();
    app::run_target_layers_command(session, [c, n](model::Layer& layer) -> std::optional<std::string> {
        if (c >= layer.contours.size()) return std::nullopt;
        model::Contour& contour = layer.contours[c];
        // The same pair is tried on every target, and there it may name an open contour, a missing
        // node or an off-curve point. Such a layer is left alone without an error, since a contour
        // has to start on an on-curve node.
        if (!contour.closed || n >= contour.nodes.size() || contour.nodes[n].kind == model::NodeKind::Off)
            return std::nullopt;
        // Nodes A B C D with n = 2 become C D A B. The cycle is the same, so a closed contour
        // keeps its shape and only its starting point moves.
        std::rotate(contour.nodes.begin(), contour.nodes.begin() + static_cast<std::ptrdiff_t>(n), contour.nodes.end());
        return std::nullopt;
    });
    session.doc().edit_view.selected_nodes = {{c, 0}};
}

// Combines the contours touched by the selection with the others of the open glyph. The code is
// cast straight to edit::BooleanOp, so callers must pass the value of one of its enumerators.
void combine_chosen(Session& session, std::uint8_t code) {
    const auto glyph = session.open_glyph();
    if (!glyph) {
        session.status = lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition et sélectionnez des nœuds du contour à combiner.", "Open a glyph in the Edit view and select nodes of the contour to combine.");
        return;
    }
    // Keeps the contour indices only: selected nodes (0, 1), (0, 4) and (2, 3) give contours 0 and
    // 2. One node is enough to choose its contour.
    std::set<std::size_t> chosen;
    for (const auto& [c, n] : session.doc().edit_view.selected_nodes) chosen.insert(c);
    // Prepared ahead because two cases use it: a glyph without the edited layer, and a combination
    // that edit::boolean refuses.
    const std::string nothing = lang::tr(session.english, "Rien à combiner\u00a0: il faut des contours fermés des deux côtés.", "Nothing to combine: closed contours are needed on both sides.");
    if (chosen.empty()) {
        session.status = lang::tr(session.english, "Sélectionnez au moins un nœud du contour à combiner avec les autres.", "Select at least one node of the contour to combine with the others.");
        return;
    }
    if (!session.doc().font.glyphs[*glyph].layers.contains(session.edit_layer_id())) {
        session.status = nothing;
        return;
    }
    const std::string status_before = session.status;
    const auto op = static_cast<edit::BooleanOp>(code);
    // A refused combination keeps no step: the pending step is dropped, not undone.
    const bool changed = session.run_glyph_command(*glyph, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
        if (!edit::boolean(layer, chosen, op)) return std::unexpected(nothing);
        return std::string();
    });
    // The selection is cleared only on success, unlike on the shared road. After a refusal it
    // still names the same contours and the user can correct it, with the reason left in the
    // status line.
    if (changed) {
        session.doc().edit_view.clear_selection();
        session.status = status_before;
    }
}

// Adds the default anchors that are absent, in every master's layer of each target, all in one
// font command.
void add_anchors(Session& session) {
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    const std::string status_before = session.status;
    const bool changed = session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        const model::Font& font = edit.font();
        for (std::size_t g : chosen) {
            for (const model::Master& master : font.masters) {
                if (g >= font.glyphs.size() || !font.glyphs[g].layers.contains(master.id)) continue;
                const std::vector<model::Anchor> proposed = glyphdata::default_anchors(font, font.glyphs[g], master.id);
                std::vector<model::Anchor> missing;
                const model::Layer& now = font.glyphs[g].layers.find(master.id)->second;
                for (const model::Anchor& anchor : proposed) {
                    // Anchors are compared by name alone. If "top" and "bottom" are proposed and
                    // the layer already has "top", only "bottom" is added, and the existing "top"
                    // keeps its position.
                    const bool present = std::any_of(now.anchors.begin(), now.anchors.end(),
                                                     [&](const model::Anchor& a) { return a.name == anchor.name; });
                    if (!present) missing.push_back(anchor);
                }
                // edit.layer is asked for only once something is to be added, so a layer that is
                // already complete stays out of the step.
                if (missing.empty()) continue;
                model::Layer* layer = edit.layer(g, master.id);
                for (model::Anchor& anchor : missing) layer->anchors.push_back(std::move(anchor));
            }
        }
        return std::string();
    });
    session.doc().edit_view.clear_selection();
    if (changed) session.status = status_before;
}

void decompose_components(Session& session) {
    // The id goes to the decomposition together with the font, which is read while the target
    // layer is being replaced.
    const std::string layer_id = session.edit_layer_id();
    const model::Font* font = &session.doc().font;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        // The layer lives in the font the decomposition reads: it works on a copy.
        model::Layer copy = layer;
        edit::decompose(*font, copy, layer_id);
        // The finished copy takes the layer's place in one move, after the last read of the font
        // for this glyph.
        layer = std::move(copy);
        return std::nullopt;
    });
}

void add_tangent_nodes_command(Session& session) {
    app::run_target_layers_command(session, [](model::Layer& layer) -> std::optional<std::string> {
        edit::add_tangent_nodes(layer, {45.0, 135.0});
        return std::nullopt;
    });
}

void flip_selection(Session& session, bool horizontal) {
    // Two sets on purpose: `selection` is what the flip acts on and is empty outside the drawing
    // views, while `kept` is the stored selection, put back at the end whatever the view.
    const auto selection = app::applicable_selection(session);
    const auto kept = session.doc().edit_view.selected_nodes;
    const bool whole_units = session.settings.int_coords;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        // Bounds are measured in each layer, so every target flips about its own centre. A layer
        // where there is nothing to measure is left as it is.
        const auto bounds = edit::selection_bounds(layer, selection);
        if (!bounds) return std::nullopt;
        const double cx = (bounds->x0 + bounds->x1) / 2.0;
        const double cy = (bounds->y0 + bounds->y1) / 2.0;
        // A mirror about the centre sends x to 2·cx − x. With bounds from 100 to 300, cx is 200,
        // so 100 goes to 300 and 300 to 100: the drawing turns over without leaving its box. The
        // vertical flip does the same with y and cy.
        const geom::Affine m = horizontal ? geom::Affine{-1, 0, 0, 1, 2 * cx, 0} : geom::Affine{1, 0, 0, -1, 0, 2 * cy};
        edit::transform(layer, selection, m, session.settings.backdrop_follows);
        layer.round_nodes(whole_units ? 1 : 10);
        return std::nullopt;
    });
    session.doc().edit_view.selected_nodes = kept;
}

void align_contours_command(Session& session, std::uint8_t kind) {
    // Groups are indices of contours, not of nodes: each contour the selection touches moves as
    // one object.
    const std::set<std::size_t> groups = app::selected_contour_groups(session);
    if (groups.empty()) {
        session.status = lang::tr(session.english, "Sélectionnez des nœuds des contours à aligner.", "Select nodes of the contours to align.");
        return;
    }
    const model::Master* master = session.doc().font.master(session.doc().master_id);
    // The cap height is the current master's, or 700 when the font has no master with that id, so
    // the frame always has a top.
    const double cap = master ? master->cap_height : 700.0;
    const auto kept = session.doc().edit_view.selected_nodes;
    std::size_t total = 0;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        std::optional<geom::Rect> frame;
        // A single contour has no other to align with, so it gets the glyph frame, from the origin
        // to the layer's width and the cap height. It is built for each layer because widths
        // differ. With two or more contours the frame stays empty.
        if (groups.size() == 1) frame = geom::Rect{0.0, 0.0, layer.width, cap};
        total += edit::align_contours(layer, groups, kind, frame);
        return std::nullopt;
    });
    // The shared road has cleared the selection; putting it back lets the user align the same
    // contours again in another direction.
    session.doc().edit_view.selected_nodes = kept;
    session.status = ui::common::count_noun(session.english, total, "contour aligné", "contours alignés", "contour aligned", "contours aligned");
}

void open_at_node(Session& session) {
    const auto& selected = session.doc().edit_view.selected_nodes;
    if (selected.size() != 1) {
        session.status = lang::tr(session.english, "Sélectionnez un seul nœud\u00a0: le contour s’ouvre là.", "Select a single node: the contour opens there.");
        return;
    }
    // Copied before the run for the same reason as in make_selected_node_first: the set behind
    // `selected` is emptied on the way.
    const auto [c, n] = *selected.begin();
    // The message appears only if a layer really changed. The selection stays empty then, because
    // opening a contour changes its nodes and the old pair may no longer name the same one.
    if (app::run_target_layers_command(session, [c, n](model::Layer& layer) -> std::optional<std::string> {
            edit::break_at(layer, c, n);
            return std::nullopt;
        }))
        session.status = lang::tr(session.english, "Contour ouvert au nœud.", "Contour opened at the node.");
}

void open_selected_corners(Session& session) {
    const auto selection = app::applicable_selection(session);
    const auto kept = session.doc().edit_view.selected_nodes;
    std::size_t opened = 0;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        opened += edit::open_corners(layer, selection, 30.0);
        return std::nullopt;
    });
    // With no corner opened the pairs still name the same nodes and are put back. Once one is
    // opened the node list has changed, so the selection stays cleared.
    if (opened == 0) session.doc().edit_view.selected_nodes = kept;
    session.status = ui::common::count_noun(session.english, opened, "coin ouvert", "coins ouverts", "corner opened", "corners opened");
}

void reconnect_selected_nodes(Session& session) {
    const auto& selected = session.doc().edit_view.selected_nodes;
    // The same view test as in applicable_selection, written out because here a wrong view has to
    // end with a message instead of an empty set.
    const bool drawing = session.doc().view == View::Edit || (session.doc().view == View::Board && session.doc().edit_view.board_mode);
    if (selected.size() != 2 || !drawing) {
        session.status = lang::tr(session.english, "Sélectionnez les deux nœuds voisins d’un coin ouvert.", "Select the two neighbouring nodes of an open corner.");
        return;
    }
    // The set is ordered by contour, then by node, so a is the lower pair whichever node was
    // picked first: picking (1, 5) and then (1, 2) gives a = (1, 2). Both are copies and outlive
    // the clearing of the selection.
    const auto a = *selected.begin();
    const auto b = *std::next(selected.begin());
    const std::string refused = lang::tr(session.english, "Les deux nœuds doivent être voisins sur un même contour, avec des tangentes qui se croisent.", "The two nodes must be neighbours on one contour, with tangents that cross.");
    // A refusal fails the command, so its step is never kept.
    if (app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
            if (edit::reconnect_nodes(layer, a, b)) return std::nullopt;
            return refused;
        }))
        session.status = lang::tr(session.english, "Nœuds reconnectés en un coin.", "Nodes reconnected into a corner.");
}

void welcome_screen(App& app) {
    app.doc().view = View::Font;
    // Documents already open are kept: the welcome screen then goes over a new document instead of
    // the current one.
    if (app.holds_something()) {
        // Lowered while the new document is made and raised again as the last step, so the screen
        // ends up shown whatever happens to the flag in between.
        app.show_welcome = false;
        app.new_document();
    }
    app.show_welcome = true;
}

void export_glyphs_file(Session& session) {
    // The preview is ended first, so that the proposed name and the written font both come from
    // the document without it.
    session.cancel_preview();
    const std::string proposed = menus::glyphs_file_name(session.doc().font.info.family);
    auto chosen = session.services.dialogs->save_file({FileFilter{"Glyphs", {"glyphs"}}}, proposed);
    // The answer has two levels: the outer one fails when the dialog itself could not be used, the
    // inner one is empty when no file was chosen. The first is reported, the second ends the
    // command silently.
    if (!chosen) {
        session.report_error(chosen.error());
        return;
    }
    if (!*chosen) return;
    const std::string& path = **chosen;
    if (auto written = glyphs::write(session.doc().font, path); !written) {
        session.report_error(written.error().text(session.english));
        return;
    }
    // The notes below are appended to this line, so it has to be set first. With both present the
    // status reads "Written: path — what was left out — what was written otherwise"; an empty note
    // adds no dash.
    session.status = fmt::format("{} {}", lang::tr(session.english, "Écrit\u00a0:", "Written:"), path);
    // What was not read on opening is not in the file either.
    if (const std::string left = open::left_out_text(session.doc().font.load_notes, session.english); !left.empty())
        session.status += " \u2014 " + left;
    // A second, separate note: the one above concerns what was lost on opening, this one what the
    // format records in another form.
    if (const std::string otherwise = glyphs::written_otherwise_text(session.doc().font, session.english); !otherwise.empty())
        session.status += " \u2014 " + otherwise;
}

void cross_with_file(App& app) {
    app::cancel_preview(app);
    // Offers only the first of the opening filters. The answer has the same two levels as in
    // export_glyphs_file: an error is reported, an empty choice ends the command.
    auto chosen = app.services.dialogs->open_file({open_filters(app.english).front()});
    if (!chosen) {
        app.report_error(chosen.error());
        return;
    }
    if (!*chosen) return;
    const std::string& path = **chosen;
    LoadResult other = load_font_file(path);
    if (!other) {
        app.report_open_error(path, other.error());
        return;
    }
    // Both fonts are only the material: the result is a font of its own, which becomes a new
    // document further down.
    morph::CrossResult crossing = morph::cross_fonts(app.doc().font, *other);
    // Nothing crossed means the two fonts share no glyph: no character and no name in common.
    if (crossing.crossed == 0) {
        app.report_error(lang::tr(app.english, "Les deux fontes n’ont aucun caractère en commun.",
                                  "The two fonts have no character in common."));
        return;
    }
    // The counts are taken out before the font is moved from the result, so nothing is read from
    // `crossing` after that.
    const std::size_t crossed = crossing.crossed, strained = crossing.strained.size(),
                      unmatched = crossing.no_counterpart.size();
    // From here on app.doc() is the crossed document, so the order matters: set earlier, the flags
    // below would land on the first font. It is marked modified because it has not been saved
    // anywhere yet.
    app.add_document(std::move(crossing.font), std::nullopt);
    app.doc().modified = true;
    app.doc().preview.waterfall = true;  // the crossed axis shown from one end to the other
    app.doc().view = View::Cross;
    // With 210 glyphs crossed, 4 strained and 12 unmatched it reads "210 glyphs crossed · 4 under
    // high strain, swap advised · 12 without counterpart in the second font". Zero counts are
    // written out as well.
    app.status = fmt::format("{} {} · {} {} · {} {}", crossed, lang::tr(app.english, "glyphes croisés", "glyphs crossed"), strained,
                         lang::tr(app.english, "très tendus, échange conseillé", "under high strain, swap advised"), unmatched,
                         lang::tr(app.english, "sans équivalent dans la seconde fonte", "without counterpart in the second font"));
}

}  // namespace quillery::app
