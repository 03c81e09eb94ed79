// Commands on the selection of the glyph editor: aligning and spreading nodes and
// contours, duplicating contours, scaling and rotating. Each goes the pending road, so a
// command that changes nothing or fails leaves both histories as they were.
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/plantage/plantage.h"
#include "core/curvature/curvature.h"
#include "core/edit/edit.h"

namespace quillery::app {

namespace {

// Changes one edited layer; an error message makes the command fail.
using LayerOperation = std::function<std::optional<std::string>(std::size_t glyph, model::Layer&)>;

// Runs `operation` on the edited layer of each chosen glyph, skipping glyphs without
// that layer: one layer step for one glyph, one whole-font step for several. True when
// the font changed; the caller writes its own status over the road's.
bool on_target_layers(App& app, const std::vector<std::size_t>& chosen, const LayerOperation& operation) {
    // The id is read once, before either road starts, so all the chosen glyphs are edited in the
    // same layer. An empty `chosen` takes the several-glyph road below, where the loop has nothing
    // to visit.
    const std::string layer_id = app.edit_layer_id();
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        // The range test must come first: it short-circuits, so `glyphs[g]` is not read with an
        // index past the end. A single glyph without the layer gets a message, whereas among
        // several glyphs it is passed over silently.
        if (g >= app.doc().font.glyphs.size() || !app.doc().font.glyphs[g].layers.contains(layer_id)) {
            app.status = app.english ? "This glyph has no drawing in the edited layer."
                                     : "Ce glyphe n’a pas de dessin dans le calque édité.";
            return false;
        }
        return app.run_glyph_command(g, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
            // `operation` answers the other way round from the road: a value is an error,
            // `nullopt` is success. The empty string returned below is therefore a success without
            // a message.
            if (auto error = operation(g, layer)) return std::unexpected(std::move(*error));
            return std::string();
        });
    }
    return app.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            model::Layer* layer = edit.layer(g, layer_id);
            if (!layer) continue;
            // The first error ends the loop and fails the whole font step, so glyphs later in
            // `chosen` are not visited. A caller that counts inside `operation` may by then have
            // counted the earlier ones.
            if (auto error = operation(g, *layer)) return std::unexpected(std::move(*error));
        }
        return std::string();
    });
}

// Whether the node selection, rather than the whole layer, is what a transformation acts on.
bool acts_on_selection(const App& app) { return app.doc().view == View::Edit; }

// Halves away from zero; a negative zero becomes zero, so that files never carry "-0".
double round_half_away(double v) { return std::round(v) + 0.0; }

// Every node of the layer to whole units, or to tenths.
void round_nodes(model::Layer& layer, bool whole_units) {
    // Goes over the whole layer, including nodes outside the selection. With tenths, 12.34 becomes
    // 123.4, then 123, then 12.3; with whole units it becomes 12. A value of -0.04 gives -0.4,
    // rounds to negative zero, and is stored as plain 0.
    for (model::Contour& contour : layer.contours) {
        for (model::Node& node : contour.nodes) {
            if (whole_units) {
                node.x = round_half_away(node.x);
                node.y = round_half_away(node.y);
            } else {
                node.x = round_half_away(node.x * 10.0) / 10.0;
                node.y = round_half_away(node.y * 10.0) / 10.0;
            }
        }
    }
}

// One infinite or NaN coordinate is enough to refuse the layer; a layer without nodes passes.
bool finite_nodes(const model::Layer& layer) {
    for (const model::Contour& contour : layer.contours)
        for (const model::Node& node : contour.nodes)
            if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
    return true;
}

}  // namespace

// The selection holds (contour, node) pairs, and the set folds several nodes of one contour into
// one index: {(0,1), (0,4), (2,0)} gives {0, 2}. An empty selection gives an empty set, which the
// callers treat differently: distributing refuses it, duplicating takes it as all contours.
std::set<std::size_t> App::selected_contour_groups() const {
    std::set<std::size_t> out;
    for (const auto& [contour, node] : doc().edit_view.selected_nodes) out.insert(contour);
    return out;
}

// Modes 0 to 5 align and follow the order of the `align_modes` table in the Edit family (left,
// hcenter, right, top, vcenter, bottom). Mode 6 distributes horizontally, and 7 or above
// distributes vertically. Reordering that table without changing the tests here would make menu
// entries run the wrong operation.
void App::align_nodes(std::uint8_t mode) {
    const bool en = english;
    const auto glyph = open_glyph();
    if (!glyph) {
        status = en ? "Open a glyph in the Edit view." : "Ouvrez un glyphe dans la vue Édition.";
        return;
    }
    // A copy, so the operation works from the selection as it was when the command was called,
    // whatever happens to the view's own set while the command runs.
    const edit::NodeSelection selection = doc().edit_view.selected_nodes;
    std::size_t moved = 0;
    on_target_layers(*this, {*glyph}, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // Assigned rather than added, since exactly one glyph is handed over. The count stays 0
        // when the operation does not run.
        moved = mode >= 6 ? edit::distribute_nodes(layer, selection, mode == 6) : edit::align_nodes(layer, selection, mode);
        return std::nullopt;
    });
    if (en) {
        status = fmt::format("{}\u00a0{} · at least two nodes are needed (three to distribute)", moved,
                             moved == 1 ? "node moved" : "nodes moved");
    } else {
        // French uses the singular for zero as well as one, hence `< 2` here against `== 1` in
        // English: "0 nœud déplacé" but "0 nodes moved".
        status = fmt::format("{}\u00a0{} · il faut au moins deux nœuds (trois pour répartir)", moved,
                             moved < 2 ? "nœud déplacé" : "nœuds déplacés");
    }
}

void App::distribute_contours(bool horizontal) {
    const bool en = english;
    const std::set<std::size_t> groups = selected_contour_groups();
    // Counts distinct contours, not nodes: five selected nodes spread over two contours are still
    // refused.
    if (groups.size() < 3) {
        status = en ? "Select nodes of at least three contours." : "Sélectionnez des nœuds d’au moins trois contours.";
        return;
    }
    const auto selection = doc().edit_view.selected_nodes;
    std::size_t total = 0;
    // The contour indices come from the one selection but are applied to the edited layer of each
    // target glyph, so contour 2 means the third contour in each of them. The total adds up over
    // the glyphs.
    on_target_layers(*this, targets(), [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        total += edit::distribute_contours(layer, groups, horizontal);
        return std::nullopt;
    });
    // Put back whether or not the command changed anything, so the same contours can be
    // distributed again at once.
    doc().edit_view.selected_nodes = selection;
    if (en) {
        status = fmt::format("{}\u00a0{}", total, total == 1 ? "contour distributed" : "contours distributed");
    } else {
        status = fmt::format("{}\u00a0{}", total, total < 2 ? "contour réparti" : "contours répartis");
    }
}

void App::duplicate_contours() {
    // Free drawing on a board belongs to the canvas; until it sets it, only the Edit view acts.
    if (doc().view != View::Edit) return;
    const bool en = english;
    plantage::set_last_action(fmt::format("panneau › {}", en ? "Duplicate contours" : "Dupliquer les contours"));
    // Taken before the command runs, because the selection is replaced by the copies at the end.
    const std::set<std::size_t> groups = selected_contour_groups();
    const std::vector<std::size_t> chosen = targets();
    if (chosen.empty()) {
        doc().edit_view.selected_nodes.clear();
        status = en ? "No active glyph." : "Aucun glyphe actif.";
        return;
    }
    std::set<std::pair<std::size_t, std::size_t>> copies;
    const bool changed = on_target_layers(*this, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // Worked out afresh for each layer: with nothing selected, all contours of that layer are
        // duplicated, and the number of contours can differ from glyph to glyph.
        std::set<std::size_t> contours = groups;
        if (contours.empty())
            for (std::size_t c = 0; c < layer.contours.size(); ++c) contours.insert(c);
        // Indices mean something only within their own layer, so those of the previous glyph are
        // dropped. After a command on several glyphs the set describes the copies in the last
        // layer visited.
        copies.clear();
        // The returned indices name the new contours in the layer as it stands after duplication,
        // so they can index `layer.contours` directly. If 3 comes back and that contour has four
        // nodes, (3,0) to (3,3) are added.
        for (std::size_t c : edit::duplicate_contours(layer, contours, 20.0, 20.0))
            for (std::size_t n = 0; n < layer.contours[c].nodes.size(); ++n) copies.emplace(c, n);
        return std::nullopt;
    });
    if (!changed) return;  // the road's status says why
    // Reached only after a real change, so a failed command does not swap the selection for copies
    // that are not in the font.
    doc().edit_view.selected_nodes = std::move(copies);
    status = en ? "Contours duplicated (offset by 20 units); drag them."
                : "Contours dupliqués (décalés de 20\u00a0unités)\u00a0; glissez-les.";
}

namespace {

// The road shared by scaling and rotating: `map` builds the affine map about a centre.
void transform_selection(App& app, const std::function<geom::Affine(geom::Point)>& map) {
    const auto selection = app.doc().edit_view.selected_nodes;
    const std::vector<std::size_t> chosen = app.targets();
    if (chosen.empty()) return;
    const bool whole_units = app.settings.int_coords;
    // An empty set stands for the whole layer. That is what the other views pass, and also what
    // the Edit view passes when no node is selected.
    const edit::NodeSelection nodes = acts_on_selection(app) ? selection : edit::NodeSelection{};
    const bool en = app.english;
    const std::string before = app.status;
    const bool changed = on_target_layers(app, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // Measured per layer, so with several targets each glyph is transformed about its own
        // centre rather than a common one. A layer with no bounds is left as it is without failing
        // the command for the others.
        const auto bounds = edit::selection_bounds(layer, nodes);
        if (!bounds) return std::nullopt;
        edit::transform(layer, nodes, map(bounds->center()));
        // Rounding comes before the finite check on purpose: multiplying by ten for the tenths can
        // itself overflow, and the check then catches that too. One layer that fails makes the
        // command fail for all the targets.
        round_nodes(layer, whole_units);
        // A finite factor can still carry coordinates past the largest number.
        if (!finite_nodes(layer))
            return en ? std::string("The result does not fit: coordinates would be infinite.")
                      : std::string("Le résultat ne tient pas\u00a0: des coordonnées seraient infinies.");
        return std::nullopt;
    });
    app.doc().edit_view.selected_nodes = selection;
    // The commands have no message of their own: a change leaves the status line as it was.
    if (changed) app.status = before;
}

}  // namespace

void App::scale_selection(double factor) {
    // Stops infinities as well as NaN. Zero and negative factors go through: zero collapses the
    // nodes onto the centre, and -1 turns them by half a turn about it.
    if (!std::isfinite(factor)) {
        status = english ? "The scale factor is not a number." : "Le facteur d’échelle n’est pas un nombre.";
        return;
    }
    transform_selection(*this, [&](geom::Point c) {
        // The last two values are the translation that keeps the centre fixed. With factor 2 and
        // centre (100, 50) they are -100 and -50, so x = 100 maps to 200 - 100 = 100, while x =
        // 110 maps to 120.
        return geom::Affine{factor, 0.0, 0.0, factor, (1.0 - factor) * c.x, (1.0 - factor) * c.y};
    });
}

void App::rotate_selection(double angle) {
    if (!std::isfinite(angle)) {
        status = english ? "The angle is not a number." : "L’angle n’est pas un nombre.";
        return;
    }
    // The angle is in radians, as `std::sin` and `std::cos` take it.
    const double s = std::sin(angle);
    const double k = std::cos(angle);
    transform_selection(*this, [&](geom::Point c) {
        // Maps x to k·x - s·y plus the fifth value, and y to s·x + k·y plus the sixth. For a
        // quarter turn about (100, 50), s is 1 and k about 0, so the translation is (150, -50):
        // the centre stays put and (110, 50) goes to (100, 60).
        return geom::Affine{k, s, -s, k, c.x - k * c.x + s * c.y, c.y - s * c.x - k * c.y};
    });
}

}  // namespace quillery::app

namespace quillery::app {

namespace {

// The selection the target curvature commands hand to their operation: the node
// selection in the Edit view, the whole layer elsewhere.
edit::NodeSelection command_selection(const App& app) {
    return acts_on_selection(app) ? app.doc().edit_view.selected_nodes : edit::NodeSelection{};
}

// The shared road of the three target commands; the selection is the same afterwards.
void on_targets_keeping_selection(App& app, const std::function<void(model::Layer&, const edit::NodeSelection&)>& op) {
    const auto kept = app.doc().edit_view.selected_nodes;
    const edit::NodeSelection selection = command_selection(app);
    const std::vector<std::size_t> chosen = app.targets();
    // Without targets `op` is not called, so the callers' totals stay at zero and they report that
    // there was nothing to do.
    if (!chosen.empty()) {
        on_target_layers(app, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
            op(layer, selection);
            return std::nullopt;
        });
    }
    app.doc().edit_view.selected_nodes = kept;
}

}  // namespace

void App::smooth_line_curve_joins() {
    curvature::CurveToLineCount total;
    on_targets_keeping_selection(*this, [&](model::Layer& layer, const edit::NodeSelection& selection) {
        const auto count = curvature::curve_to_line(layer, selection);
        total.smoothed += count.smoothed;
        total.left += count.left;
    });
    const std::size_t s = total.smoothed;
    const std::size_t l = total.left;
    // A join counts as either smoothed or left, so a zero sum means none was found. If some were
    // found but all were left, the next branch still reports them, as in "0 joins smoothed · 2
    // left (handles too short)".
    if (s + l == 0) {
        status = english ? "No line → curve join to smooth." : "Aucune jonction droite → courbe à adoucir.";
    } else if (l > 0) {
        if (english) {
            status = fmt::format("{}\u00a0{} · {}\u00a0{}", s, s == 1 ? "join smoothed" : "joins smoothed", l,
                                 l == 1 ? "left (handle too short)" : "left (handles too short)");
        } else {
            status = fmt::format("{}\u00a0{} · {}\u00a0{}", s, s < 2 ? "jonction adoucie" : "jonctions adoucies", l,
                                 l == 1 ? "laissée (poignée trop courte)" : "laissées (poignées trop courtes)");
        }
    } else if (english) {
        status = fmt::format("{}\u00a0{}", s, s == 1 ? "line → curve join smoothed" : "line → curve joins smoothed");
    } else {
        status = fmt::format("{}\u00a0{}", s, s < 2 ? "jonction droite → courbe adoucie" : "jonctions droite → courbe adoucies");
    }
}

void App::balance_handles() {
    std::size_t total = 0;
    on_targets_keeping_selection(*this, [&](model::Layer& layer, const edit::NodeSelection& selection) {
        // Adds up over all the target glyphs, so the status gives one figure for the whole
        // command.
        total += curvature::balance(layer, selection);
    });
    if (total == 0) {
        status = english ? "Handles already balanced." : "Poignées déjà équilibrées.";
    } else if (english) {
        status = fmt::format("{}\u00a0{}", total, total == 1 ? "segment balanced" : "segments balanced");
    } else {
        status = fmt::format("{}\u00a0{}", total, total == 1 ? "segment équilibré" : "segments équilibrés");
    }
}

void App::harmonize_nodes() {
    const bool handles = settings.harmonize_handles;
    const double percent = settings.harmonize_fidelity;
    // A fidelity that is not a number reads as the default.
    const double fidelity = std::clamp(std::isfinite(percent) ? percent / 100.0 : 0.5, 0.0, 1.0);
    curvature::HarmonizeCount total;
    on_targets_keeping_selection(*this, [&](model::Layer& layer, const edit::NodeSelection& selection) {
        for (std::size_t c = 0; c < layer.contours.size(); ++c) {
            // The contour is handed over alone, so its index goes with it to match the (contour,
            // node) pairs of the selection.
            const auto count = curvature::harmonize_contour(layer.contours[c], c, selection, handles, fidelity);
            total.harmonized += count.harmonized;
            total.held_back += count.held_back;
        }
    });
    const std::size_t h = total.harmonized;
    const std::size_t k = total.held_back;
    // Nodes held back count as found, so this message appears only when there were no candidates;
    // otherwise the count may read "0 nodes harmonized · 2 held back by shape fidelity".
    if (h + k == 0) {
        status = english ? "Nothing to harmonize: aim at smooth nodes between two curves."
                         : "Rien à harmoniser\u00a0: visez des nœuds lisses entre deux courbes.";
        return;
    }
    const std::string noun = english ? (h == 1 ? "node harmonized" : "nodes harmonized")
                                     : (h < 2 ? "nœud harmonisé" : "nœuds harmonisés");
    status = fmt::format("{}\u00a0{}", h, noun);
    if (k > 0) {
        status += fmt::format(" · {}\u00a0{}", k,
                              english ? "held back by shape fidelity"
                                      : (k == 1 ? "retenu par la fidélité à la forme" : "retenus par la fidélité à la forme"));
    }
}

void App::slide_node(double distance) {
    const auto glyph = open_glyph();
    if (!glyph) return;
    if (!std::isfinite(distance)) {
        status = english ? "The distance is not a number." : "La distance n’est pas un nombre.";
        return;
    }
    // Checked ahead because this command calls the glyph road directly instead of going through
    // `on_target_layers`. Without the layer it returns and leaves the status alone.
    if (!doc().font.glyphs[*glyph].layers.contains(edit_layer_id())) return;
    const auto selection = doc().edit_view.selected_nodes;
    const bool en = english;
    std::size_t moved = 0;
    const bool changed = run_glyph_command(
        *glyph,
        [&](model::Layer& layer) -> std::expected<std::string, std::string> {
            // The contour index is tested before use, since a selected pair may not exist in this
            // layer. Pairs that cannot slide are passed over, and one success is enough.
            for (const auto& [c, n] : selection)
                if (c < layer.contours.size() && curvature::slide_node(layer.contours[c], n, distance)) ++moved;
            // Returned as an error so that the command fails and adds no undo step. Unlike the
            // neighbouring commands, this one writes no status afterwards: the texts returned here
            // are its messages.
            if (moved == 0)
                return std::unexpected(en ? std::string("Slide: select a smooth node between two curves.")
                                          : std::string("Glisser\u00a0: sélectionnez un nœud lisse entre deux courbes."));
            return en ? std::string("Node slid along its curve, drawing unchanged (Ctrl + Alt + ← →, Shift: by 10).")
                      : std::string("Nœud glissé le long de sa courbe, dessin inchangé (Ctrl + Alt + ← →, Maj\u00a0: par 10).");
        },
        en ? "Slide along the curve" : "Glisser le long de la courbe");
    (void)changed;
}

void App::toggle_star_node() {
    const auto glyph = open_glyph();
    if (!glyph) {
        status = english ? "No active glyph." : "Aucun glyphe actif.";
        return;
    }
    const edit::NodeSelection selection = doc().edit_view.selected_nodes;
    std::size_t toggled = 0;
    on_target_layers(*this, {*glyph}, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        toggled = edit::toggle_star(layer, selection);
        return std::nullopt;
    });
    // Also reached when the operation did not run, for instance when the glyph lacks the edited
    // layer; this hint then replaces the message set by `on_target_layers`.
    if (toggled == 0) {
        status = english ? "Select a node between two curves (a handle on each side)."
                         : "Sélectionnez un nœud entre deux courbes (deux poignées de chaque côté).";
    } else if (english) {
        status = fmt::format("{}\u00a0{}", toggled, toggled == 1 ? "star node toggled" : "star nodes toggled");
    } else {
        status = fmt::format("{}\u00a0{}", toggled, toggled == 1 ? "nœud étoile basculé" : "nœuds étoile basculés");
    }
}

}  // namespace quillery::app
