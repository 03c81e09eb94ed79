// The Path family: the commands on the contours and nodes of the target glyphs. The layer
// commands take `app::run_target_layers_command`, one undo step for all the targets.
#include <algorithm>
#include <set>

#include "app/app/app.h"
#include "app/app/brush_tool.h"
#include "app/app/glyph_commands.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/app/seams.h"
#include "app/app/skeletonise.h"
#include "app/ui/editview/editview.h"
#include "core/edit/edit.h"

namespace quillery::app::commands {

namespace {

// A command that changes each target layer in the same way, without a failure of its own.
std::function<void(App&, const Params&)> on_layers(void (*operation)(model::Layer&)) {
    // The operation is a plain function pointer, so a lambda given to on_layers must capture
    // nothing. Commands that need a selection or a brush call run_target_layers_command
    // themselves, as reverse_contours and ink_open_paths do. The pointer is captured by value
    // because the returned function is stored in the command table and runs long after on_layers
    // has returned.
    return [operation](App& app, const Params&) {
        // The optional string is where a layer reports a failure. Returning nullopt for each layer
        // means that these commands never report one, and anything the operation itself returns is
        // dropped by its wrapper lambda.
        app::run_target_layers_command(app, [operation](model::Layer& layer) -> std::optional<std::string> {
            operation(layer);
            return std::nullopt;
        });
    };
}

// Reverses the contours that hold at least one selected node, or every contour when nothing is
// selected. The selection is read once, before the layers are visited, and its indices are then
// applied to each target layer in turn.
void reverse_contours(Session& session) {
    const auto selection = app::applicable_selection(session);
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        // The loop runs over the layer's own contours and looks each one up in the selection, not
        // the other way round. A selected index that this layer does not have is therefore passed
        // over, never used to index the vector.
        for (std::size_t c = 0; c < layer.contours.size(); ++c) {
            // Selection entries are pairs of contour and node, so one contour can appear several
            // times. With (0,2), (0,3) and (2,1) selected, contours 0 and 2 are each reversed
            // once. Looping over the entries instead would reverse contour 0 twice and leave it as
            // it was.
            const bool touched = selection.empty() || std::any_of(selection.begin(), selection.end(),
                                                                  [&](const auto& ref) { return ref.first == c; });
            if (touched) layer.contours[c].reverse();
        }
        return std::nullopt;
    });
}

// The same selection is handed to every target layer. Unlike reverse_contours, nothing here treats
// an empty selection apart: it goes as it is to edit::smooth_nodes, which decides what it covers.
void smooth_nodes(Session& session) {
    const auto selection = app::applicable_selection(session);
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        (void)edit::smooth_nodes(layer, selection);
        return std::nullopt;
    });
}

// Gives each target layer the brush of the settings as its ink, and clears the ink held by its
// contours so that the layer's value is the only one left. Every contour loses its own ink, closed
// ones included, and the points are not touched here.
void ink_open_paths(Session& session) {
    // A copy, so all the target layers receive the same brush even if the settings were to change
    // while the command runs.
    const brush::Brush chosen = session.settings.brush;
    app::run_target_layers_command(session, [&](model::Layer& layer) -> std::optional<std::string> {
        layer.ink = chosen;
        // A contour that kept its own ink would still carry a brush other than the one just
        // chosen, so the reset belongs with the assignment above.
        for (model::Contour& contour : layer.contours) contour.ink.reset();
        return std::nullopt;
    });
}

// The canvas's value, else the first word read as a number.
std::optional<double> value_of(const Params& p) {
    // The number set by the caller wins over the words. With number 5 and the words "12", the
    // result is 5; without a number it is 12. No number and no words gives nullopt, and the
    // commands that use this function then do nothing.
    if (p.number) return p.number;
    return p.words.empty() ? std::nullopt : decimal_number(p.words.front());
}

// Every contour the node selection touches becomes a spiro, in ascending order.
void convert_selection_to_spiro(Session& session) {
    // A set keeps one entry per contour however many of its nodes are selected: (3,0), (1,4) and
    // (1,5) give 1 and then 3. It is also filled completely before the first request, so the loop
    // at the end does not walk selected_nodes while requests are changing the document.
    std::set<std::size_t> contours;
    for (const auto& [c, n] : session.doc().edit_view.selected_nodes) contours.insert(c);
    // Without a selection there is no fallback to the whole glyph here: the command only explains
    // itself in the status line and leaves the font alone.
    if (contours.empty()) {
        session.status = lang::tr(session.english, "Sélectionnez un nœud du contour à convertir.", "Select a node of the contour to convert.");
        return;
    }
    // The requests take the same path as the script words "seam spiro C", one request per contour,
    // so a conversion behaves alike from the menu and from a script.
    for (const std::size_t c : contours) apply_sew_request(session, SewRequest{SewRequest::Spiro{c}});
}

// Shared by the Spiro and Seam tools. The view is switched as well as the tool, so that the
// shortcut also works from another view. Both values belong to the active document, and other open
// documents keep their own view and tool.
void choose_edit_tool(Session& session, ui::editview::Tool tool) {
    session.doc().view = View::Edit;
    session.doc().edit_view.tool = tool;
}

// One row of the alignment entries. The members are views, not strings, so they must point at text
// that outlives the command table, as the literals below do.
struct AlignContours {
    std::string_view id;
    std::string_view english;
    std::string_view french;
};
// The order of the rows is part of their meaning: the position of a row is the kind handed to
// align_contours_command, from 0 for left and 1 for horizontal centre to 5 for bottom. A row
// inserted or moved here shifts those numbers, so the command must change with it.
constexpr AlignContours align_contours[] = {
    {"path.align_contours.left", "Left", "À gauche"},
    {"path.align_contours.hcenter", "Centred horizontally", "Centrés en largeur"},
    {"path.align_contours.right", "Right", "À droite"},
    {"path.align_contours.top", "Top", "En haut"},
    {"path.align_contours.vcenter", "Centred vertically", "Centrés en hauteur"},
    {"path.align_contours.bottom", "Bottom", "En bas"},
};

// Contour directions, overlaps and the chosen contours, extremes, rounding and smoothing;
// sewing, Spiro and the Seam tool.
void add_path_contours_and_seams(std::vector<Command>& out) {
    // The word is what scripts type, and the id is what fire and the menus use. Both are looked up
    // as text, so renaming either one silently cuts off whoever still uses the old spelling.
    out.push_back({.id = "path.star_node", .english = "Star node (continuous curvature)",
                   .french = "Nœud étoile (courbure continue)",
                   .run = [](App& app, const Params&) { app::toggle_star_node(app); }, .word = "star"});
    // The braces around the call let the lambda return nothing whatever edit::correct_directions
    // returns, which is what the function pointer type of on_layers asks for.
    out.push_back({.id = "path.correct_directions", .english = "Correct contour direction",
                   .french = "Corriger le sens des contours", .shortcut = "Ctrl+Shift+R",
                   .run = on_layers([](model::Layer& layer) { edit::correct_directions(layer); })});
    // Goes through a function of its own, not on_layers, because the latter has no way of passing
    // on a failure.
    out.push_back({.id = "path.remove_overlap", .english = "Remove overlap", .french = "Fusionner les chevauchements",
                   .shortcut = "Ctrl+Shift+O", .run = [](App& app, const Params&) { app::remove_overlap_command(app); }});
    // The three entries for the chosen contours share combine_chosen and differ only in the
    // number: 1 subtracts, 2 intersects and 3 takes the exclusive or. The numbers must stay in
    // step with that function.
    out.push_back({.id = "path.subtract_chosen", .english = "Subtract the chosen contours",
                   .french = "Soustraire les contours choisis",
                   .run = [](App& app, const Params&) { app::combine_chosen(app, 1); }});
    out.push_back({.id = "path.intersect_chosen", .english = "Intersect with the chosen contours",
                   .french = "Intersection avec les contours choisis",
                   .run = [](App& app, const Params&) { app::combine_chosen(app, 2); }});
    out.push_back({.id = "path.exclude_chosen", .english = "Exclusive or with the chosen contours",
                   .french = "Ou exclusif avec les contours choisis",
                   .run = [](App& app, const Params&) { app::combine_chosen(app, 3); }});
    out.push_back({.id = "path.reverse_contours", .english = "Reverse contours", .french = "Inverser les contours",
                   .run = [](App& app, const Params&) { reverse_contours(app); }});
    out.push_back({.id = "path.add_extremes", .english = "Add extremes", .french = "Ajouter les extrêmes",
                   .run = on_layers([](model::Layer& layer) { edit::add_extremes(layer); })});
    out.push_back({.id = "path.round_coordinates", .english = "Round coordinates",
                   .french = "Arrondir les coordonnées", .run = on_layers([](model::Layer& layer) { layer.round_coordinates(); })});
    // The selection matters here, and on_layers only takes an operation without captures, hence
    // the separate function above.
    out.push_back({.id = "path.smooth_nodes", .english = "Smooth nodes", .french = "Lisser les nœuds",
                   .shortcut = "Ctrl+Shift+L", .run = [](App& app, const Params&) { smooth_nodes(app); }});

    // Takes no parameters: the kind of seam follows from what is selected, as the tip explains.
    // Scripts that want to name the contours and nodes use the "seam" word with "edge", "bridge"
    // or "tangent" instead.
    out.push_back({.id = "path.sew", .english = "Sew the selection", .french = "Coudre la sélection",
                   .run = [](App& app, const Params&) { sew_selection(app); },
                   .tip_english = "Two ends of open paths: Bridge. A node of each of two closed contours: Edge to edge "
                                  "(joined, filleted junction). Settings in the Seam panel.",
                   .tip_french = "Deux bouts de tracés ouverts\u00a0: Pont. Un nœud de chacun de deux contours fermés\u00a0: "
                                 "Bord à bord (réunis, jonction en congés). Réglages dans le panneau Couture."});
    out.push_back({.id = "path.unsew", .english = "Unsew", .french = "Découdre",
                   .run = [](App& app, const Params&) { unsew(app); }});
    out.push_back({.id = "path.convert_to_spiro", .english = "Convert to Spiro", .french = "Convertir en Spiro",
                   .run = [](App& app, const Params&) { convert_selection_to_spiro(app); },
                   .tip_english = "The selected contours keep their points; their handles are recalculated for "
                                  "continuous curvature and follow every edit. Unsew makes them ordinary.",
                   .tip_french = "Les contours sélectionnés gardent leurs points\u00a0; leurs poignées sont recalculées "
                                 "pour une courbure continue, et suivent chaque retouche. Découdre les rend ordinaires."});
    out.push_back({.id = "path.spiro_tool", .english = "Spiro tool", .french = "Outil Spiro", .shortcut = "O",
                   .run = [](App& app, const Params&) { choose_edit_tool(app, ui::editview::Tool::Spiro); },
                   .tip_english = "Click: smooth point · Alt + click: corner point · handles are computed.",
                   .tip_french = "Clic\u00a0: point lisse · Alt + clic\u00a0: point d’angle · les poignées sont calculées."});
    out.push_back({.id = "path.seam_tool", .english = "Seam tool", .french = "Outil Couture", .shortcut = "J",
                   .run = [](App& app, const Params&) { choose_edit_tool(app, ui::editview::Tool::Seam); },
                   .tip_english = "Click a point, then another end (Bridge) or another path (Tangent).",
                   .tip_french = "Clic sur un point, puis sur un autre bout (Pont) ou sur un autre tracé (Tangence)."});
}

// Curvature and Tunni, their displays, and the edits of the selected nodes and contours.
void add_path_curvature_and_nodes(std::vector<Command>& out) {
    // The script line "curvature harmonize" first writes the mode and fidelity to the settings and
    // then fires this id, so the entry itself needs no parameters.
    out.push_back({.id = "path.harmonize", .english = "Harmonize", .french = "Harmoniser",
                   .run = [](App& app, const Params&) { app::harmonize_nodes(app); }, .word = "harmonize_nodes",
                   .tip_english = "Same curvature on both sides of the smooth nodes between two curves (selection, else "
                                  "the whole glyph); mode and fidelity in the Curvature panel.",
                   .tip_french = "Même courbure de part et d’autre des nœuds lisses entre deux courbes (sélection, "
                                 "sinon tout le glyphe)\u00a0; mode et fidélité dans le panneau Courbure."});
    out.push_back({.id = "path.balance_handles", .english = "Balance handles (Tunni)",
                   .french = "Équilibrer les poignées (Tunni)",
                   .run = [](App& app, const Params&) { app::balance_handles(app); }, .word = "balance_handles",
                   .tip_english = "Both handles of a segment take the same proportion: the Tunni line becomes "
                                  "parallel to the chord.",
                   .tip_french = "Les deux poignées d’un segment prennent la même proportion\u00a0: la ligne de Tunni "
                                 "devient parallèle à la corde."});
    out.push_back({.id = "path.line_curve_joins", .english = "Curve to line without a kink",
                   .french = "Courbe vers droite sans à-coup",
                   .run = [](App& app, const Params&) { app::smooth_line_curve_joins(app); },
                   .word = "smooth_line_curve_joins",
                   .tip_english = "Where a line runs on into a curve, the curve starts with zero curvature.",
                   .tip_french = "Là où une droite se prolonge en courbe, la courbe naît avec une courbure nulle."});
    // The run function flips the setting and the state function returns its address, which lets a
    // menu show whether the display is on. The pointer leads straight into app.settings, so it
    // must name the same field that run changes.
    out.push_back({.id = "path.curvature_comb", .english = "Curvature comb", .french = "Peigne de courbure",
                   .run = [](App& app, const Params&) {
                       app.settings.show_comb = !app.settings.show_comb;
                       // Saved at once, so the choice is kept for the next run. The script line
                       // "curvature comb" writes the same field without saving it.
                       save_settings(app);
                   },
                   .state = [](App& app) { return &app.settings.show_comb; }});
    // The same pairing as the curvature comb, on the other display switch: run, state and the
    // script line "curvature tunni" all work on show_tunni.
    out.push_back({.id = "path.tunni_lines", .english = "Tunni lines", .french = "Lignes de Tunni",
                   .run = [](App& app, const Params&) {
                       app.settings.show_tunni = !app.settings.show_tunni;
                       save_settings(app);
                   },
                   .state = [](App& app) { return &app.settings.show_tunni; }});

    // Both entries show Ctrl+J; the key runs the second, which joins touching strokes when
    // the selection holds no two ends.
    out.push_back({.id = "path.join_strokes", .english = "Join touching strokes",
                   .french = "Fusionner les traits qui se touchent", .shortcut = "Ctrl+J",
                   .run = [](App& app, const Params&) { app::join_touching_strokes(app); }, .word = "join",
                   .tip_english = "Two skeletons whose ends touch become one stroke; a stroke whose two ends touch "
                                  "becomes a loop.",
                   .tip_french = "Deux squelettes dont les bouts se touchent deviennent un seul trait\u00a0; un trait "
                                 "dont les deux bouts se touchent devient une boucle.",
                   .key_elsewhere = true});
    // This entry has no key_elsewhere, which is what leaves it the key. If both entries carried
    // the flag, or neither did, the shared Ctrl+J would no longer have exactly one owner.
    out.push_back({.id = "path.join_selected_ends", .english = "Join the two selected ends",
                   .french = "Joindre les deux bouts sélectionnés", .shortcut = "Ctrl+J",
                   .run = [](App& app, const Params&) { app::join_selected_ends(app); }, .word = "join_selected_ends",
                   .tip_english = "Two selected open ends are joined by a straight segment; both ends of one stroke "
                                  "close it.",
                   .tip_french = "Deux bouts de traits ouverts sélectionnés sont reliés par un segment droit\u00a0; "
                                 "les deux bouts d’un même trait le ferment."});
    out.push_back({.id = "path.open_at_node", .english = "Open the contour at the selected node",
                   .french = "Ouvrir le contour au nœud sélectionné",
                   .run = [](App& app, const Params&) { app::open_at_node(app); },
                   .tip_english = "Scissors: a closed contour opens there, an open stroke is cut in two.",
                   .tip_french = "Ciseaux\u00a0: un contour fermé s’ouvre là, un trait ouvert est coupé en deux."});
    // The length of 30 units appears here only as text, in both tips. It is not passed to
    // open_selected_corners, so a change of the length there means correcting the two tips by
    // hand.
    out.push_back({.id = "path.open_corners", .english = "Open the selected corners",
                   .french = "Ouvrir les coins sélectionnés",
                   .run = [](App& app, const Params&) { app::open_selected_corners(app); },
                   .tip_english = "Both segments of the corner are extended by 30 units and joined by a straight line "
                                  "(an overlap to tweak, merged on export).",
                   .tip_french = "Les deux segments du coin sont prolongés de 30 unités et reliés par une droite "
                                 "(chevauchement à retoucher, fusionné à l’export)."});
    out.push_back({.id = "path.reconnect_nodes", .english = "Reconnect the two selected nodes",
                   .french = "Reconnecter les deux nœuds sélectionnés",
                   .run = [](App& app, const Params&) { app::reconnect_selected_nodes(app); },
                   .tip_english = "Inverse of opening a corner: the line between the two nodes vanishes, the "
                                  "neighbouring segments extend to where they cross.",
                   .tip_french = "Inverse d’ouvrir le coin\u00a0: la droite entre les deux nœuds disparaît, les "
                                 "segments voisins se prolongent jusqu’à leur croisement."});
    // Only the starting point of the contour is concerned. Node indices count from that point, so
    // indices noted before this command may name other nodes after it.
    out.push_back({.id = "path.first_node", .english = "Make the selected node first",
                   .french = "Nœud sélectionné en premier",
                   .run = [](App& app, const Params&) { app::make_selected_node_first(app); }});
    out.push_back({.id = "path.retract_handles", .english = "Retract handles", .french = "Rétracter les poignées",
                   .run = [](App& app, const Params&) { app::retract_handles_command(app); },
                   .tip_english = "Curved segments ending at the selected nodes become straight.",
                   .tip_french = "Les segments courbes qui aboutissent aux nœuds sélectionnés deviennent droits."});
    out.push_back({.id = "path.duplicate_contours", .english = "Duplicate the selected contours",
                   .french = "Dupliquer les contours sélectionnés", .shortcut = "Ctrl+Alt+D",
                   .run = [](App& app, const Params&) { app::duplicate_contours(app); }, .word = "duplicate_contours"});
}

// Aligning and distributing contours, tidying, skeletonising and inking, flips, and the
// transforms of the canvas's handles and keys.
void add_path_arrangement_and_ink(std::vector<Command>& out) {
    // The counter is an 8-bit integer because that is the type of the kind passed on, and the six
    // rows fit it easily.
    for (std::uint8_t kind = 0; kind < std::size(align_contours); ++kind) {
        const AlignContours& a = align_contours[kind];
        // The kind is captured by value because the loop variable is gone by the time the command
        // runs. The row itself is not captured: its texts are copied into the command as views of
        // literals.
        out.push_back({.id = a.id, .english = a.english, .french = a.french,
                       .run = [kind](App& app, const Params&) { app::align_contours_command(app, kind); }});
    }
    // The flag tells the direction: true spreads the contours horizontally, false vertically.
    out.push_back({.id = "path.distribute_contours.h", .english = "Distribute horizontally",
                   .french = "Répartir en largeur",
                   .run = [](App& app, const Params&) { app::distribute_contours(app, true); }});
    out.push_back({.id = "path.distribute_contours.v", .english = "Distribute vertically",
                   .french = "Répartir en hauteur",
                   .run = [](App& app, const Params&) { app::distribute_contours(app, false); }});
    // "distribute_contours [v]": horizontally unless the word is "v".
    out.push_back({.id = "path.distribute_contours", .run = [](App& app, const Params& p) {
                       // The emptiness test must come first, since front() on an empty vector is
                       // undefined. "distribute_contours v" gives the vertical entry, while
                       // "distribute_contours" and "distribute_contours x" both give the
                       // horizontal one.
                       const bool vertical = !p.words.empty() && p.words.front() == "v";
                       // Fires the menu entry by its id and does not call the function directly,
                       // so that the script and the menu share one definition of each direction.
                       fire(app, vertical ? "path.distribute_contours.v" : "path.distribute_contours.h", p);
                   },
                   .word = "distribute_contours"});

    // A named function fits on_layers as well as a lambda does, provided that it takes a layer by
    // reference and returns nothing.
    out.push_back({.id = "path.tidy", .english = "Tidy up paths", .french = "Mettre au net",
                   .shortcut = "Ctrl+Alt+Shift+T", .run = on_layers(menus::tidy_layer)});
    // Path › Skeletonise the drawing: one entry per mode, each with its preset.
    out.push_back({.id = "path.skeletonise_editable", .english = "Editable (few nodes)", .french = "Éditable (nœuds rares)",
                   .run = [](App& app, const Params&) { skeletonise(app, skeletonize::preset(skeletonize::Mode::Editable)); },
                   .tip_english = "Few nodes, well placed: the skeleton is easy to rework. Overlap around 90%.",
                   .tip_french = "Peu de nœuds, bien placés : le squelette se retouche à la main. Recouvrement de "
                                 "l’ordre de 90\u00a0%."});
    out.push_back({.id = "path.skeletonise_faithful", .english = "Faithful", .french = "Fidèle",
                   .run = [](App& app, const Params&) { skeletonise(app, skeletonize::preset(skeletonize::Mode::Faithful)); },
                   .tip_english = "More nodes, thicks and thins followed closely. Overlap around 93%.",
                   .tip_french = "Plus de nœuds, les pleins et déliés suivis de près. Recouvrement de l’ordre de "
                                 "93\u00a0%."});
    // The three modes differ only in the preset they hand to skeletonise. The script word below
    // builds its preset in the same way, so both routes give the same result for the same mode.
    out.push_back({.id = "path.skeletonise_exact", .english = "Exact", .french = "Exact",
                   .run = [](App& app, const Params&) { skeletonise(app, skeletonize::preset(skeletonize::Mode::Exact)); },
                   .tip_english = "As close as possible to the original drawing, at the cost of many nodes.",
                   .tip_french = "Le dessin d’origine au plus près, au prix de nombreux nœuds."});
    // The script line "skeletonize [mode]": any other word, or none, is Editable.
    out.push_back({.id = "path.skeletonise", .run = [](App& app, const Params& p) {
                       // Two cases end in nullopt, no word and a word that mode_from_word does not
                       // know, and value_or on the next line turns both into Editable.
                       const auto mode = p.words.empty() ? std::nullopt : skeletonize::mode_from_word(p.words.front());
                       skeletonise(app, skeletonize::preset(mode.value_or(skeletonize::Mode::Editable)));
                   },
                   .word = "skeletonize"});
    out.push_back({.id = "path.ink_open_paths", .english = "Ink open paths", .french = "Encrer les tracés ouverts",
                   .run = [](App& app, const Params&) { ink_open_paths(app); }});
    out.push_back({.id = "path.bake_ink", .english = "Bake the ink", .french = "Figer l’encrage",
                   .run = [](App& app, const Params&) { ink_targets(app, false); }});
    // As with the distribution, the flag picks the direction: true for the horizontal flip, false
    // for the vertical one.
    out.push_back({.id = "path.flip_horizontal", .english = "Flip horizontal", .french = "Miroir horizontal",
                   .run = [](App& app, const Params&) { app::flip_selection(app, true); }});
    out.push_back({.id = "path.flip_vertical", .english = "Flip vertical", .french = "Miroir vertical",
                   .run = [](App& app, const Params&) { app::flip_selection(app, false); }});

    // The transforms of the canvas's handles and keys, also script words with their value.
    out.push_back({.id = "path.scale_selection", .run = [](App& app, const Params& p) {
                       // A missing or unreadable value makes the command do nothing, where a
                       // default could change the drawing by surprise. Any number that is read,
                       // zero and negative ones included, goes on unchanged to
                       // app::scale_selection.
                       if (auto value = value_of(p)) app::scale_selection(app, *value);
                   },
                   .word = "scale_selection"});
    out.push_back({.id = "path.rotate_selection", .run = [](App& app, const Params& p) {
                       if (auto value = value_of(p)) app::rotate_selection(app, *value);
                   },
                   .word = "rotate_selection"});
    // Without a word of its own, this command is reached by its id. The script line "seam slide D"
    // fires it with D already placed in number, which value_of prefers to the words.
    out.push_back({.id = "path.slide_node", .run = [](App& app, const Params& p) {
                       if (auto value = value_of(p)) app::slide_node(app, *value);
                   }});
}

}  // namespace

// The helpers only append, so commands already in the table stay and the entries of this family
// keep the order in which they are written.
void add_path(std::vector<Command>& out) {
    add_path_contours_and_seams(out);
    add_path_curvature_and_nodes(out);
    add_path_arrangement_and_ink(out);
}

}  // namespace quillery::app::commands
