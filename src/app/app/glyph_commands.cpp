// Commands on the selection of the glyph editor: aligning and spreading nodes and
// contours, duplicating contours, scaling and rotating. Each goes the pending road, so a
// command that changes nothing or fails leaves both histories as they were.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/app/brush_tool.h"
#include "app/session/font_edit.h"
#include "app/app/glyph_commands.h"
#include "app/plantage/plantage.h"
#include "app/ui/common/common.h"
#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/project/project.h"

namespace quillery::app {

namespace {

// Changes one edited layer; an error message makes the command fail.
using LayerOperation = std::function<std::optional<std::string>(std::size_t glyph, model::Layer&)>;

// Runs `operation` on the edited layer of each chosen glyph, skipping glyphs without
// that layer: one layer step for one glyph, one whole-font step for several. True when
// the font changed; the caller writes its own status over the road's.
bool on_target_layers(Session& session, const std::vector<std::size_t>& chosen, const LayerOperation& operation) {
    // An empty `chosen` falls through to the whole-font branch below, where the loop has no turn:
    // `operation` is not called and a caller's counters keep their starting values.
    const std::string layer_id = session.edit_layer_id();
    if (chosen.size() == 1) {
        const std::size_t g = chosen.front();
        // The range test must stand before the lookup, since `||` stops there and `glyphs[g]` is
        // not read for a stale index. Here a missing layer ends with a message; with several
        // glyphs it is passed over in silence.
        if (g >= session.doc().font.glyphs.size() || !session.doc().font.glyphs[g].layers.contains(layer_id)) {
            session.status = lang::tr(session.english, "Ce glyphe n’a pas de dessin dans le calque édité.", "This glyph has no drawing in the edited layer.");
            return false;
        }
        // Success returns an empty message because the wording depends on counts the caller holds,
        // which are complete only after this call returns.
        return session.run_glyph_command(g, [&](model::Layer& layer) -> std::expected<std::string, std::string> {
            if (auto error = operation(g, layer)) return std::unexpected(std::move(*error));
            return std::string();
        });
    }
    // The glyphs share one command: the first error returned by `operation` ends the loop and
    // fails the step, so changes already made to earlier glyphs are not kept either.
    return session.run_font_command([&](FontEdit& edit) -> std::expected<std::string, std::string> {
        for (std::size_t g : chosen) {
            model::Layer* layer = edit.layer(g, layer_id);
            if (!layer) continue;
            if (auto error = operation(g, *layer)) return std::unexpected(std::move(*error));
        }
        return std::string();
    });
}

// Whether the node selection, rather than the whole layer, is what a transformation acts on.
bool acts_on_selection(const Session& session) { return session.doc().view == View::Edit; }

// One infinity or NaN in either coordinate is enough for false; a layer without nodes counts as
// finite.
bool finite_nodes(const model::Layer& layer) {
    for (const model::Contour& contour : layer.contours)
        for (const model::Node& node : contour.nodes)
            if (!std::isfinite(node.x) || !std::isfinite(node.y)) return false;
    return true;
}

}  // namespace

// The selection holds pairs of contour and node, so several nodes of one contour collapse into one
// entry: (0,1), (0,2) and (3,0) give {0, 3}. The indexes are not compared with a layer here.
std::set<std::size_t> selected_contour_groups(const Session& session) {
    std::set<std::size_t> out;
    for (const auto& [contour, node] : session.doc().edit_view.selected_nodes) out.insert(contour);
    return out;
}

void align_nodes(Session& session, std::uint8_t mode) {
    const auto glyph = session.open_glyph();
    if (!glyph) {
        session.status = lang::tr(session.english, "Ouvrez un glyphe dans la vue Édition.", "Open a glyph in the Edit view.");
        return;
    }
    const edit::NodeSelection selection = session.doc().edit_view.selected_nodes;
    // Written from inside the operation, so it stays 0 when the glyph has no drawing in the edited
    // layer and the operation never runs.
    std::size_t moved = 0;
    on_target_layers(session, {*glyph}, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // Modes below 6 go to the alignment unchanged. From 6 on the nodes are spread, and the
        // comparison supplies the direction: 6 passes true for horizontal, 7 passes false for
        // vertical.
        moved = mode >= 6 ? edit::distribute_nodes(layer, selection, mode == 6) : edit::align_nodes(layer, selection, mode);
        return std::nullopt;
    });
    session.status = fmt::format("{} · {}", ui::common::count_noun(session.english, moved, "nœud déplacé", "nœuds déplacés", "node moved", "nodes moved"),
                         lang::tr(session.english, "il faut au moins deux nœuds (trois pour répartir)",
                                  "at least two nodes are needed (three to distribute)"));
}

void distribute_contours(Session& session, bool horizontal) {
    const std::set<std::size_t> groups = app::selected_contour_groups(session);
    // Equal gaps need at least two gaps to compare, hence three contours. Several nodes on one
    // contour count once, because the groups are a set.
    if (groups.size() < 3) {
        session.status = lang::tr(session.english, "Sélectionnez des nœuds d’au moins trois contours.", "Select nodes of at least three contours.");
        return;
    }
    // Kept as a copy and written back after the command, so the same nodes are selected whatever
    // the road did to the selection meanwhile.
    const auto selection = session.doc().edit_view.selected_nodes;
    std::size_t total = 0;
    on_target_layers(session, session.targets(), [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // The contour indexes come from the one node selection and are applied by number to each
        // target layer; the count adds up over the glyphs.
        total += edit::distribute_contours(layer, groups, horizontal);
        return std::nullopt;
    });
    session.doc().edit_view.selected_nodes = selection;
    session.status = ui::common::count_noun(session.english, total, "contour réparti", "contours répartis", "contour distributed", "contours distributed");
}

void duplicate_contours(Session& session) {
    // Free drawing on a board belongs to the canvas; until it sets it, only the Edit view acts.
    if (session.doc().view != View::Edit) return;
    plantage::set_last_action(fmt::format("panneau › {}", lang::tr(session.english, "Dupliquer les contours", "Duplicate contours")));
    // Left empty when no node is selected; the operation below then takes the whole layer.
    const std::set<std::size_t> groups = app::selected_contour_groups(session);
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) {
        session.doc().edit_view.selected_nodes.clear();
        session.status = lang::tr(session.english, "Aucun glyphe actif.", "No active glyph.");
        return;
    }
    std::set<std::pair<std::size_t, std::size_t>> copies;
    const bool changed = on_target_layers(session, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // A fresh copy for each layer: when no contour is chosen it is filled from this layer's
        // own contour count. Filling `groups` itself would carry the first glyph's indexes over to
        // the next glyph.
        std::set<std::size_t> contours = groups;
        if (contours.empty())
            for (std::size_t c = 0; c < layer.contours.size(); ++c) contours.insert(c);
        // Starts again for each glyph, so after several targets the pairs describe the last layer
        // reached. A copy that lands at index 3 with four nodes gives (3,0) to (3,3).
        copies.clear();
        for (std::size_t c : edit::duplicate_contours(layer, contours, 20.0, 20.0))
            for (std::size_t n = 0; n < layer.contours[c].nodes.size(); ++n) copies.emplace(c, n);
        return std::nullopt;
    });
    if (!changed) return;  // the road's status says why
    // Set only once the font is known to have changed: after a failed command these pairs could
    // name contours that the kept layer does not have.
    session.doc().edit_view.selected_nodes = std::move(copies);
    session.status = lang::tr(session.english, "Contours dupliqués (décalés de 20\u00a0unités)\u00a0; glissez-les.", "Contours duplicated (offset by 20 units); drag them.");
}

namespace {

// The road shared by scaling and rotating: `map` builds the affine map about a centre.
void transform_selection(Session& session, const std::function<geom::Affine(geom::Point)>& map) {
    const auto selection = session.doc().edit_view.selected_nodes;
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    const bool whole_units = session.settings.int_coords;
    // An empty selection stands for the whole layer. That is what the other views pass, and also
    // what the Edit view passes when no node is selected there.
    const edit::NodeSelection nodes = acts_on_selection(session) ? selection : edit::NodeSelection{};
    const std::string before = session.status;
    const bool changed = on_target_layers(session, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        // Measured inside the operation, so each glyph is scaled or turned about its own centre
        // and not about one shared point. It has to come before the transformation, which moves
        // the bounds.
        const auto bounds = edit::selection_bounds(layer, nodes);
        // Nothing to measure means nothing to transform: the layer stays as it is, and this is not
        // an error, so the other glyphs still go through.
        if (!bounds) return std::nullopt;
        edit::transform(layer, nodes, map(bounds->center()), session.settings.backdrop_follows);
        // Rounding follows the transformation and comes before the finite test, so the test sees
        // the coordinates that would be stored.
        layer.round_nodes(whole_units ? 1 : 10);
        // A finite factor can still carry coordinates past the largest number.
        if (!finite_nodes(layer))
            return std::string(lang::tr(session.english, "Le résultat ne tient pas\u00a0: des coordonnées seraient infinies.",
                                        "The result does not fit: coordinates would be infinite."));
        return std::nullopt;
    });
    // Put back whether the command changed the font, failed or did nothing; the transformation
    // moves nodes without renumbering them, so the pairs still fit.
    session.doc().edit_view.selected_nodes = selection;
    // The commands have no message of their own: a change leaves the status line as it was.
    if (changed) session.status = before;
}

}  // namespace

void scale_selection(Session& session, double factor) {
    // Refused before any layer is touched, since NaN or infinity would spread to each transformed
    // coordinate.
    if (!std::isfinite(factor)) {
        session.status = lang::tr(session.english, "Le facteur d’échelle n’est pas un nombre.", "The scale factor is not a number.");
        return;
    }
    transform_selection(session, [&](geom::Point c) {
        // The last two numbers shift the result so that the centre stays put. With factor 2 and
        // centre (100, 50) the shift is (-100, -50): the centre maps to itself, and (110, 50) goes
        // to (120, 50), twice as far from it.
        return geom::Affine{factor, 0.0, 0.0, factor, (1.0 - factor) * c.x, (1.0 - factor) * c.y};
    });
}

void rotate_selection(Session& session, double angle) {
    if (!std::isfinite(angle)) {
        session.status = lang::tr(session.english, "L’angle n’est pas un nombre.", "The angle is not a number.");
        return;
    }
    const double s = std::sin(angle);
    const double k = std::cos(angle);
    transform_selection(session, [&](geom::Point c) {
        // A rotation about the origin followed by the shift that brings the centre back. For a
        // quarter turn s is 1 and k is 0; about (100, 50) the shift is (150, -50), so (110, 50)
        // goes to (100, 60), directly above the centre.
        return geom::Affine{k, s, -s, k, c.x - k * c.x + s * c.y, c.y - s * c.x - k * c.y};
    });
}

}  // namespace quillery::app

namespace quillery::app {

namespace {

// The selection the target curvature commands hand to their operation: the node
// selection in the Edit view, the whole layer elsewhere.
edit::NodeSelection command_selection(const Session& session) {
    return acts_on_selection(session) ? session.doc().edit_view.selected_nodes : edit::NodeSelection{};
}

// A command on the edited layer of every target glyph, counted in up to two numbers.
// Both functions capture by value: above the task threshold they run on the task's thread.
using Counts = std::array<std::size_t, 2>;
// `change` does the work on one layer and returns its counts; `say` turns the summed counts into
// the status text and must also have a sentence for zeros; `title` names the background task and
// is not used for a command run at once. A command with a single count leaves the second at 0.
struct TargetCommand {
    std::function<Counts(model::Layer&)> change;
    std::function<std::string(bool english, const Counts&)> say;
    std::string title;
};

// The command over the copy of a font: the totals, and whether a layer changed. Stops with
// none when `progress` asks to.
std::optional<std::pair<Counts, bool>> target_command_p(model::Font& font, const std::vector<std::size_t>& chosen,
                                                        const std::string& layer_id, const TargetCommand& command,
                                                        progress::Progress& progress) {
    Counts total{};
    bool changed = false;
    // Set before the loop so that progress has its full length from the start. Each glyph then
    // makes one step, also when it is out of range or lacks the layer, so an uncancelled run
    // reaches the total.
    progress.total.store(chosen.size());
    for (std::size_t g : chosen) {
        // Asked between glyphs, so a layer already begun is finished first. Stopping returns no
        // counts, and the caller turns that into an error instead of delivering a half-changed
        // font.
        if (progress.cancelled()) return std::nullopt;
        if (g < font.glyphs.size()) {
            auto it = font.glyphs[g].layers.find(layer_id);
            if (it != font.glyphs[g].layers.end()) {
                // The command works on a copy so that the layer before and after can be compared.
                model::Layer copy = it->second;
                const Counts n = command.change(copy);
                // Counts are added before the comparison below, so they report what the command
                // says it did, even for a layer whose saved form comes out the same.
                total[0] += n[0];
                total[1] += n[1];
                // A layer counts as changed by its saved content; when that is equal the old layer
                // stays in place and the copy is dropped.
                if (!project::same_saved(copy, it->second)) {
                    it->second = std::move(copy);
                    changed = true;
                }
            }
        }
        progress.step();
    }
    return std::pair{total, changed};
}

// Runs a target command: at once, as one kept-when-changed step, below the task threshold;
// above it as the current background task, whose result is one undo step. The status line
// says the totals (at once) or the task's progress.
void run_target_command(Session& session, const std::vector<std::size_t>& chosen, TargetCommand command) {
    // No target still gets an answer: zero counts make `say` return the command's sentence for
    // nothing to do.
    if (chosen.empty()) {
        session.status = command.say(session.english, Counts{});
        return;
    }
    const std::string layer_id = session.edit_layer_id();
    // A number of targets equal to the threshold already takes the background road.
    if (chosen.size() >= App::target_task_threshold) {
        // Copied out first because `command` is moved into the closure within the same call, and
        // the order in which arguments are evaluated is not fixed: reading the title there could
        // find it already emptied.
        std::string title = command.title;
        // The task's thread speaks the session's language, taken when the task starts.
        session.start_task(std::move(title), [english = static_cast<bool>(session.english), chosen, layer_id,
                                              command = std::move(command)](
                                             model::Font font, progress::Progress& progress)
                                             -> std::expected<AutomationResult, std::string> {
            // `font` is the task's own parameter, taken by value, so the layers are changed there
            // and handed back in the result, not written to the session from this function.
            auto outcome = target_command_p(font, chosen, layer_id, command, progress);
            if (!outcome) return std::unexpected(std::string(lang::tr(english, "annulé", "cancelled")));
            std::string message = command.say(english, outcome->first);
            // The last field is true when no layer changed, the reverse of what `target_command_p`
            // reports.
            return AutomationResult{std::move(font), false, std::move(message), !outcome->second};
        });
        return;
    }
    Counts total{};
    // Capturing by reference works on this road because the operation runs before
    // `on_target_layers` returns; the task above needs its values copied.
    on_target_layers(session, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        const Counts n = command.change(layer);
        total[0] += n[0];
        total[1] += n[1];
        return std::nullopt;
    });
    session.status = command.say(session.english, total);
}

// The curvature commands keep the node selection as it was.
void curvature_command(Session& session, TargetCommand command) {
    const auto kept = session.doc().edit_view.selected_nodes;
    run_target_command(session, session.targets(), std::move(command));
    // Restored as soon as `run_target_command` returns. On the background road that is once the
    // task has been handed over, not when its result arrives.
    session.doc().edit_view.selected_nodes = kept;
}

std::string say_line_curve(bool english, const Counts& n) {
    using ui::common::count_noun;
    const std::size_t s = n[0];
    const std::size_t l = n[1];
    if (s + l == 0) return lang::tr(english, "Aucune jonction droite → courbe à adoucir.", "No line → curve join to smooth.");
    // Joins left alone are reported even when none was smoothed. Counts {3, 1} say three joins
    // smoothed and one left; {3, 0} use the longer wording below, which names the line and the
    // curve because no second part follows.
    if (l > 0) {
        // Of the handles left, French and English both take the singular for one alone.
        const std::string left = fmt::format("{}\u00a0{}", l,
                                             l == 1 ? lang::tr(english, "laissée (poignée trop courte)", "left (handle too short)")
                                                    : lang::tr(english, "laissées (poignées trop courtes)", "left (handles too short)"));
        return count_noun(english, s, "jonction adoucie", "jonctions adoucies", "join smoothed", "joins smoothed") + " · " + left;
    }
    return count_noun(english, s, "jonction droite → courbe adoucie", "jonctions droite → courbe adoucies", "line → curve join smoothed",
                      "line → curve joins smoothed");
}

std::string say_balanced(bool english, const Counts& n) {
    const std::size_t total = n[0];
    if (total == 0) return lang::tr(english, "Poignées déjà équilibrées.", "Handles already balanced.");
    // Never zero here: the French singular for one alone is the same as below two.
    return ui::common::count_noun(english, total, "segment équilibré", "segments équilibrés", "segment balanced", "segments balanced");
}

std::string say_harmonized(bool english, const Counts& n) {
    const std::size_t h = n[0];
    const std::size_t k = n[1];
    if (h + k == 0)
        return lang::tr(english, "Rien à harmoniser\u00a0: visez des nœuds lisses entre deux courbes.", "Nothing to harmonize: aim at smooth nodes between two curves.");
    // The first part is written even for zero harmonized nodes, so counts {0, 2} still give a full
    // sentence with the two held back after it.
    std::string out = ui::common::count_noun(english, h, "nœud harmonisé", "nœuds harmonisés", "node harmonized", "nodes harmonized");
    if (k > 0)
        out += fmt::format(" · {}\u00a0{}", k,
                           lang::tr(english, k == 1 ? "retenu par la fidélité à la forme" : "retenus par la fidélité à la forme",
                                    "held back by shape fidelity"));
    return out;
}

std::string say_joined(bool english, const Counts& n) {
    const std::size_t total = n[0];
    if (total == 0) return lang::tr(english, "Aucun bout ne touche un autre bout.", "No end touches another end.");
    return ui::common::count_noun(english, total, "fusion de traits", "fusions de traits", "stroke join", "stroke joins");
}

}  // namespace

void smooth_line_curve_joins(Session& session) {
    const edit::NodeSelection selection = command_selection(session);
    // The selection is captured by value: with many targets the closure outlives this call and
    // runs on another thread, where the live selection must not be read.
    curvature_command(session, {[selection](model::Layer& layer) {
                                  const auto count = curvature::curve_to_line(layer, selection);
                                  return Counts{count.smoothed, count.left};
                              },
                              say_line_curve, lang::tr(session.english, "Adoucir les jonctions droite → courbe", "Smooth line → curve joins")});
}

void balance_handles(Session& session) {
    const edit::NodeSelection selection = command_selection(session);
    // Balancing has one number to report; the second stays 0 and `say_balanced` does not read it.
    curvature_command(session, {[selection](model::Layer& layer) { return Counts{curvature::balance(layer, selection), 0}; },
                              say_balanced, lang::tr(session.english, "Équilibrer les poignées", "Balance handles")});
}

void harmonize_nodes(Session& session) {
    // Settings are read here into plain values for the closure, so a task already started keeps
    // the settings it began with.
    const bool handles = session.settings.harmonize_handles;
    // The setting is a percentage and becomes a share from 0 to 1: 50 gives 0.5, 150 is held at 1,
    // and -10 at 0.
    const double percent = session.settings.harmonize_fidelity;
    // A fidelity that is not a number reads as the default.
    const double fidelity = std::clamp(std::isfinite(percent) ? percent / 100.0 : 0.5, 0.0, 1.0);
    const edit::NodeSelection selection = command_selection(session);
    curvature_command(session, {[selection, handles, fidelity](model::Layer& layer) {
                                  Counts n{};
                                  // The operation takes one contour at a time, so the index `c`
                                  // goes with it to match the contour against the selection's
                                  // pairs of contour and node.
                                  for (std::size_t c = 0; c < layer.contours.size(); ++c) {
                                      const auto count =
                                          curvature::harmonize_contour(layer.contours[c], c, selection, handles, fidelity);
                                      n[0] += count.harmonized;
                                      n[1] += count.held_back;
                                  }
                                  return n;
                              },
                              say_harmonized, lang::tr(session.english, "Harmoniser", "Harmonize")});
}

void join_touching_strokes(Session& session) {
    const std::vector<std::size_t> chosen = session.targets();
    // No node selection is passed: the whole edited layer of each target is searched for touching
    // ends, in whatever view the command is called.
    run_target_command(session, chosen,
                       {[](model::Layer& layer) { return Counts{edit::join_touching(layer, touching_tolerance), 0}; },
                        say_joined, lang::tr(session.english, "Fusionner les traits qui se touchent", "Join touching strokes")});
    // Unlike the curvature commands, this one does not keep the selection: merging strokes changes
    // the contours, so old pairs could name other nodes or none. It is cleared even when no end
    // was joined.
    session.doc().edit_view.clear_selection();
    session.doc().edit_view.join_hint = false;
}

void join_selected_ends(Session& session) {
    ui::editview::EditView& view = session.doc().edit_view;
    // Free drawing on a board counts once the board sets its flag; until then the Edit view only.
    const bool drawing = session.doc().view == View::Edit || (session.doc().view == View::Board && view.board_mode);
    // Any number of nodes other than two, or a view where nothing is drawn, turns the command into
    // joining touching strokes.
    if (view.selected_nodes.size() != 2 || !drawing) {
        app::join_touching_strokes(session);
        return;
    }
    // The selection is an ordered set, so `a` is the lower pair and not the node picked first:
    // with (2,0) and (0,5) selected, `a` is (0,5). The test above guarantees that both exist.
    const edit::NodeRef a = *view.selected_nodes.begin();
    const edit::NodeRef b = *std::next(view.selected_nodes.begin());
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) {
        app::join_touching_strokes(session);
        return;
    }
    const std::string layer_id = session.edit_layer_id();
    bool joined = false;
    // The flag of the last target reached decides; without it nothing is kept and the
    // touching strokes are joined instead.
    auto outcome = [&]() -> std::expected<std::string, std::string> {
        // The error makes the road discard the attempt, so the fallback starts from the unchanged
        // font. Its text is empty because the fallback writes the status line itself.
        if (!joined) return std::unexpected(std::string());
        return std::string(lang::tr(session.english, "Bouts joints par un segment droit.", "Ends joined by a straight segment."));
    };
    // `outcome` must be called after the join inside each command, since it reads the flag the
    // join has just set.
    if (chosen.size() == 1) {
        session.run_glyph_command(chosen.front(), [&](model::Layer& layer) {
            joined = edit::join_ends(layer, a, b);
            return outcome();
        });
    } else {
        session.run_font_command([&](FontEdit& font_edit) {
            // The same two pairs are tried in each target glyph. A glyph without the edited layer
            // leaves the flag as the previous glyph set it.
            for (std::size_t g : chosen)
                if (model::Layer* layer = font_edit.layer(g, layer_id)) joined = edit::join_ends(*layer, a, b);
            return outcome();
        });
    }
    // Cleared on both outcomes and before the fallback: after a successful join the two pairs may
    // no longer name the same nodes.
    session.doc().edit_view.clear_selection();
    if (!joined) app::join_touching_strokes(session);
}

void set_node_stroke_param(Session& session, std::optional<double> cap) {
    const std::vector<std::size_t> chosen = session.targets();
    if (chosen.empty()) return;
    // None is a valid request, for round ends, and passes this test; a number has to be finite.
    if (cap && !std::isfinite(*cap)) {
        session.status = lang::tr(session.english, "L’angle n’est pas un nombre.", "The angle is not a number.");
        return;
    }
    const edit::NodeSelection selection = session.doc().edit_view.selected_nodes;
    const std::string before = session.status;
    const bool changed = on_target_layers(session, chosen, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        for (const auto& [c, n] : selection) {
            // The pairs were chosen on one glyph but are applied to each target, whose contours
            // may be fewer or shorter, so pairs that do not fit are skipped. The contour index is
            // tested first because the other two tests read that contour. Closed contours have no
            // ends to cut.
            if (c >= layer.contours.size() || layer.contours[c].closed || n >= layer.contours[c].nodes.size()) continue;
            // Assigns the optional as a whole, so none erases an angle set earlier.
            layer.contours[c].nodes[n].cap = cap;
        }
        return std::nullopt;
    });
    session.doc().edit_view.clear_selection();
    // The command has no message of its own.
    if (changed) session.status = before;
}

std::optional<geom::Rect> layer_bounds(const Session& session, std::size_t glyph_index) {
    const std::shared_ptr<const model::Layer> layer = session.display_layer(glyph_index);
    // No layer and a layer without contours give the same answer, none, so a caller need not tell
    // them apart.
    if (!layer || layer->contours.empty()) return std::nullopt;
    geom::BezPath path;
    for (const model::Contour& contour : layer->contours) contour.append_to(path);
    // Contours may be present and still add nothing to the path; there is then no box to compute.
    if (path.empty()) return std::nullopt;
    return geom::bbox(path);
}

std::optional<model::Seam> selected_seam(const Session& session) {
    const auto glyph = session.open_glyph();
    if (!glyph) return std::nullopt;
    const model::Glyph& g = session.doc().font.glyphs[*glyph];
    auto it = g.layers.find(session.edit_layer_id());
    if (it == g.layers.end()) return std::nullopt;
    const model::Layer& layer = it->second;
    // Goes through the set in order of contour, then node, so the first node is the lowest pair
    // and not the one selected first.
    for (const auto& [c, n] : session.doc().edit_view.selected_nodes) {
        // A pair that does not fit the edited layer is passed over, and the search goes on with
        // the next.
        if (c >= layer.contours.size() || n >= layer.contours[c].nodes.size()) continue;
        const auto id = layer.contours[c].nodes[n].seam;
        if (!id) continue;
        // The first node with a seam id settles the answer. If (0,1) has none, (0,4) has 7 and
        // (2,0) has 9, only seam 7 is looked up; when the layer has no seam 7 the result is none,
        // and 9 is not tried.
        for (const model::Seam& seam : layer.seams)
            if (seam.id == *id) return seam;
        return std::nullopt;
    }
    return std::nullopt;
}

void slide_node(Session& session, double distance) {
    const auto glyph = session.open_glyph();
    if (!glyph) return;
    if (!std::isfinite(distance)) {
        session.status = lang::tr(session.english, "La distance n’est pas un nombre.", "The distance is not a number.");
        return;
    }
    // Checked before the command starts, so a glyph without the edited layer leaves the status
    // line untouched.
    if (!session.doc().font.glyphs[*glyph].layers.contains(session.edit_layer_id())) return;
    const auto selection = session.doc().edit_view.selected_nodes;
    std::size_t moved = 0;
    const bool changed = session.run_glyph_command(
        *glyph,
        [&](model::Layer& layer) -> std::expected<std::string, std::string> {
            // Each selected node is tried in turn, and those that cannot slide are simply not
            // counted. The contour index is tested here; the node index goes to
            // `curvature::slide_node` as it is.
            for (const auto& [c, n] : selection)
                if (c < layer.contours.size() && curvature::slide_node(layer.contours[c], n, distance)) ++moved;
            // With no node moved the command fails, so no step is kept and the message tells which
            // kind of node is needed. One node that slid is enough for success.
            if (moved == 0)
                return std::unexpected(std::string(lang::tr(session.english, "Glisser\u00a0: sélectionnez un nœud lisse entre deux courbes.",
                                                            "Slide: select a smooth node between two curves.")));
            // This text is returned to the road instead of being written to the status afterwards,
            // as most commands here do; so the success and failure messages take the same way.
            return std::string(lang::tr(session.english, "Nœud glissé le long de sa courbe, dessin inchangé (Ctrl + Alt + ← →, Maj\u00a0: par 10).",
                                        "Node slid along its curve, drawing unchanged (Ctrl + Alt + ← →, Shift: by 10)."));
        },
        lang::tr(session.english, "Glisser le long de la courbe", "Slide along the curve"));
    (void)changed;
}

void toggle_star_node(Session& session) {
    const auto glyph = session.open_glyph();
    if (!glyph) {
        session.status = lang::tr(session.english, "Aucun glyphe actif.", "No active glyph.");
        return;
    }
    // Copied before the command, so the operation uses the nodes that were selected when it was
    // called.
    const edit::NodeSelection selection = session.doc().edit_view.selected_nodes;
    std::size_t toggled = 0;
    on_target_layers(session, {*glyph}, [&](std::size_t, model::Layer& layer) -> std::optional<std::string> {
        toggled = edit::toggle_star(layer, selection);
        return std::nullopt;
    });
    // Zero covers two cases, no suitable node in the selection and no drawing in the edited layer;
    // both end with this advice, which replaces the road's own status.
    if (toggled == 0) {
        session.status = lang::tr(session.english, "Sélectionnez un nœud entre deux courbes (deux poignées de chaque côté).", "Select a node between two curves (a handle on each side).");
    } else {
        session.status = ui::common::count_noun(session.english, toggled, "nœud étoile basculé", "nœuds étoile basculés", "star node toggled", "star nodes toggled");
    }
}

}  // namespace quillery::app
