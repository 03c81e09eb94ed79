// The bodies of the top menus and their submenus. Each lists the entries whose command is
// built, in menu order; an entry appears under the same condition in every mode, so what
// the search finds is what the menus show.
#include <imgui.h>

#include <fmt/format.h>

#include "app/app/app.h"
#include "app/plantage/plantage.h"
#include "app/platform/platform.h"
#include "app/ui/common/common.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"

namespace quillery::menus {

namespace {

// The label of the interface language: English when the flag is set.
std::string_view tr(const app::App& app, std::string_view english, std::string_view french) {
    return app.english ? english : french;
}

void save_settings(app::App& app) {
    if (auto saved = app.settings.save(); !saved) app.status = saved.error();
}

}  // namespace

// ---- File ----

void recent_files_menu(app::App& app, MenuCtx& ctx) {
    // Opening reorders the list while the body runs: the entries are those of a copy.
    const std::vector<std::string> recent = app.settings.recent;
    for (const std::string& path : recent) {
        if (!menu_item(ctx, path)) continue;
        app.open_path(path);
    }
}

void file_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "New font", "Nouvelle fonte"), "Ctrl+N")) app.new_document();
    if (menu_item(ctx, tr(app, "Open…", "Ouvrir…"), "Ctrl+O")) app.open_dialog();
    submenu(ctx, tr(app, "Recent files", "Fichiers récents"), [&] { recent_files_menu(app, ctx); });
    separator(ctx);
    if (menu_item(ctx, tr(app, "Close the font", "Fermer la fonte"), "Ctrl+W")) app.close_document();
    if (menu_item(ctx, tr(app, "Save", "Enregistrer"), "Ctrl+S")) app.save();
    if (menu_item(ctx, tr(app, "Save as…", "Enregistrer sous…"), "Ctrl+Shift+S")) app.save_as();
    separator(ctx);
    if (menu_item(ctx, tr(app, "Font info…", "Infos de fonte…"), "Ctrl+I")) app.show_info = true;
    if (menu_item(ctx, tr(app, "Export as .glyphs…", "Exporter en .glyphs…"))) app.export_glyphs_file();
    if (menu_item(ctx, tr(app, "Export…", "Exporter…"), "Ctrl+E")) app.export_open = true;
}

// ---- Edit ----

void align_nodes_menu(app::App& app, MenuCtx& ctx) {
    static constexpr std::pair<const char*, const char*> labels[] = {
        {"Left", "À gauche"}, {"Center horizontally", "Centrer en largeur"}, {"Right", "À droite"},
        {"Top", "En haut"},   {"Center vertically", "Centrer en hauteur"},   {"Bottom", "En bas"},
        {"Distribute horizontally", "Répartir en largeur"}, {"Distribute vertically", "Répartir en hauteur"},
    };
    for (std::uint8_t kind = 0; kind < std::size(labels); ++kind) {
        if (kind == 6) separator(ctx);
        if (menu_item(ctx, tr(app, labels[kind].first, labels[kind].second))) app.align_nodes(kind);
    }
}

void edit_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Undo", "Annuler"), "Ctrl+Z")) app.undo_and_refresh();
    if (menu_item(ctx, tr(app, "Redo", "Rétablir"), "Ctrl+Shift+Z")) app.redo_and_refresh();
    separator(ctx);
    submenu(ctx, tr(app, "Align nodes", "Aligner les nœuds"), [&] { align_nodes_menu(app, ctx); });
    separator(ctx);
    plain_label(ctx, app.palette, tr(app, "Cut, copy, paste: usual shortcuts", "Couper, copier, coller\u00a0: raccourcis habituels"));
}

// ---- Glyph ----

// A counted entry: its label, a space and the length of the list it hands over.
std::string counted(std::string_view label, std::size_t n) { return fmt::format("{} ({})", label, n); }

void glyph_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Add glyphs…", "Ajouter des glyphes…"), "Ctrl+Shift+G")) {
        app.show_add_glyphs = true;
        app.doc().view = app::View::Font;
    }
    if (menu_item(ctx, tr(app, "Duplicate", "Dupliquer"), "Ctrl+D")) app.duplicate_glyphs();
    if (menu_item(ctx, tr(app, "Next glyph", "Glyphe suivant"), "End")) app.step_glyph(1);
    if (menu_item(ctx, tr(app, "Previous glyph", "Glyphe précédent"), "Home")) app.step_glyph(-1);
    separator(ctx);
    if (menu_item(ctx, tr(app, "Build composite", "Construire le composite"))) app.build_composites(false);
    if (menu_item(ctx, tr(app, "Build all empty composites", "Construire tous les composites vides")))
        app.build_composites(true);
    // The lists the overview's cards propose, computed once per revision for both; copies,
    // since a command may change the font and with it the cache.
    const ui::fontview::GlyphSuggestions& proposed = app.suggestions();
    const std::vector<std::uint32_t> composable = proposed.composable;
    if (menu_item(ctx, counted(tr(app, "Add the composable accented letters", "Ajouter les lettres accentuées composables"),
                               composable.size())))
        app.add_accented_letters(composable);
    const std::vector<std::string> ligatures = proposed.ligatures;
    if (menu_item(ctx, counted(tr(app, "Add the usual ligatures", "Ajouter les ligatures usuelles"), ligatures.size())))
        app.add_usual_ligatures(ligatures);
    if (menu_item(ctx, tr(app, "Create an alternate (.alt1, .alt2…)", "Créer une alternative (.alt1, .alt2…)")))
        app.create_alternates_for_targets();
    const std::vector<std::string> doubled = proposed.alternates;
    if (menu_item(ctx, counted(tr(app, "Alternates for doubled characters (letters, figures, punctuation)",
                                  "Alternatives pour les caractères doublés (lettres, chiffres, ponctuation)"),
                               doubled.size())))
        app.add_alternates(doubled);
    if (menu_item(ctx, tr(app, "Add anchors", "Poser les ancres"), "Ctrl+U")) app.add_anchors();
    if (menu_item(ctx, tr(app, "Decompose components", "Décomposer les composants"), "Ctrl+Shift+D"))
        app.decompose_components();
    separator(ctx);
    if (menu_item(ctx, tr(app, "Copy to background", "Copier dans l’arrière-plan"), "Ctrl+Shift+B")) app.background_op(0);
    if (menu_item(ctx, tr(app, "Swap with background", "Échanger avec l’arrière-plan"))) app.background_op(1);
    if (menu_item(ctx, tr(app, "Clear background", "Effacer l’arrière-plan"))) app.background_op(2);
    submenu(ctx, tr(app, "Background image", "Image de fond"), [&] { background_image_menu(app, ctx); });
    if (menu_item(ctx, tr(app, "Import an SVG into the glyph…", "Importer un SVG dans le glyphe…"), {},
                  tr(app, "An .svg file from Illustrator, Affinity or Inkscape: paths, shapes, groups; scale of your choice.",
                     "Fichier .svg d’Illustrator, Affinity ou Inkscape\u00a0: chemins, formes, groupes\u00a0; échelle au choix.")))
        ui::svgimport::import_file(app);
    if (menu_item(ctx, tr(app, "Paste an SVG", "Coller un SVG"), {},
                  tr(app, "Reads the SVG in the system clipboard (Ctrl+V does it too when it is text).",
                     "Lit le SVG du presse-papiers système (Ctrl+V le fait aussi quand c’est du texte).")))
        ui::svgimport::paste_from_clipboard(app);
    separator(ctx);
    submenu(ctx, tr(app, "Guides", "Repères"), [&] { guides_menu(app, ctx); });
    if (menu_item(ctx, tr(app, "Update metrics (keys)", "Mettre à jour les métriques (clés)"), "Ctrl+Alt+M"))
        app.update_metric_keys(true);
}

// ---- Path ----

void curvature_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Harmonize", "Harmoniser"), {},
                  tr(app, "Same curvature on both sides of the smooth nodes between two curves (selection, else the whole glyph); mode and fidelity in the Curvature panel.",
                     "Même courbure de part et d’autre des nœuds lisses entre deux courbes (sélection, sinon tout le glyphe)\u00a0; mode et fidélité dans le panneau Courbure.")))
        app.harmonize_nodes();
    if (menu_item(ctx, tr(app, "Balance handles (Tunni)", "Équilibrer les poignées (Tunni)"), {},
                  tr(app, "Both handles of a segment take the same proportion: the Tunni line becomes parallel to the chord.",
                     "Les deux poignées d’un segment prennent la même proportion\u00a0: la ligne de Tunni devient parallèle à la corde.")))
        app.balance_handles();
    if (menu_item(ctx, tr(app, "Curve to line without a kink", "Courbe vers droite sans à-coup"), {},
                  tr(app, "Where a line runs on into a curve, the curve starts with zero curvature.",
                     "Là où une droite se prolonge en courbe, la courbe naît avec une courbure nulle.")))
        app.smooth_line_curve_joins();
    separator(ctx);
    bool changed = menu_checkbox(ctx, tr(app, "Curvature comb", "Peigne de courbure"), app.settings.show_comb);
    changed = menu_checkbox(ctx, tr(app, "Tunni lines", "Lignes de Tunni"), app.settings.show_tunni) || changed;
    if (changed) save_settings(app);
}

void open_and_join_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Open the contour at the selected node", "Ouvrir le contour au nœud sélectionné"), {},
                  tr(app, "Scissors: a closed contour opens there, an open stroke is cut in two.",
                     "Ciseaux\u00a0: un contour fermé s’ouvre là, un trait ouvert est coupé en deux.")))
        app.open_at_node();
    if (menu_item(ctx, tr(app, "Open the selected corners", "Ouvrir les coins sélectionnés"), {},
                  tr(app, "Both segments of the corner are extended by 30 units and joined by a straight line (an overlap to tweak, merged on export).",
                     "Les deux segments du coin sont prolongés de 30 unités et reliés par une droite (chevauchement à retoucher, fusionné à l’export).")))
        app.open_selected_corners();
    if (menu_item(ctx, tr(app, "Reconnect the two selected nodes", "Reconnecter les deux nœuds sélectionnés"), {},
                  tr(app, "Inverse of opening a corner: the line between the two nodes vanishes, the neighbouring segments extend to where they cross.",
                     "Inverse d’ouvrir le coin\u00a0: la droite entre les deux nœuds disparaît, les segments voisins se prolongent jusqu’à leur croisement.")))
        app.reconnect_selected_nodes();
}

void flip_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Flip horizontal", "Miroir horizontal"))) app.flip_selection(true);
    if (menu_item(ctx, tr(app, "Flip vertical", "Miroir vertical"))) app.flip_selection(false);
}

void align_contours_menu(app::App& app, MenuCtx& ctx) {
    static constexpr std::pair<const char*, const char*> labels[] = {
        {"Left", "À gauche"}, {"Centred horizontally", "Centrés en largeur"}, {"Right", "À droite"},
        {"Top", "En haut"},   {"Centred vertically", "Centrés en hauteur"},   {"Bottom", "En bas"},
    };
    for (std::uint8_t kind = 0; kind < std::size(labels); ++kind)
        if (menu_item(ctx, tr(app, labels[kind].first, labels[kind].second))) app.align_contours_command(kind);
    separator(ctx);
    if (menu_item(ctx, tr(app, "Distribute horizontally", "Répartir en largeur"))) app.distribute_contours(true);
    if (menu_item(ctx, tr(app, "Distribute vertically", "Répartir en hauteur"))) app.distribute_contours(false);
    separator(ctx);
    plain_label(ctx, app.palette,
                tr(app, "Each contour touched by the selection is one object. A single contour aligns on the glyph frame (width, baseline, cap height).",
                   "Chaque contour touché par la sélection est un objet. Un seul contour s’aligne sur le cadre du glyphe (chasse, ligne de base, capitales)."));
}

void path_menu(app::App& app, MenuCtx& ctx) {
    // The layer commands without a condition of their own all take the one road.
    auto layer_command = [&](std::string_view english, std::string_view french, std::string_view shortcut,
                             const std::function<void(model::Layer&)>& operation) {
        if (!menu_item(ctx, tr(app, english, french), shortcut)) return;
        app.for_each_target_layer([&](model::Layer& layer) -> std::optional<std::string> {
            operation(layer);
            return std::nullopt;
        });
    };
    if (menu_item(ctx, tr(app, "Star node (continuous curvature)", "Nœud étoile (courbure continue)")))
        app.toggle_star_node();
    layer_command("Correct contour direction", "Corriger le sens des contours", "Ctrl+Shift+R",
                  [](model::Layer& layer) { edit::correct_directions(layer); });
    if (menu_item(ctx, tr(app, "Remove overlap", "Fusionner les chevauchements"), "Ctrl+Shift+O"))
        app.remove_overlap_command();
    static constexpr std::pair<const char*, const char*> combine[] = {
        {"Subtract the chosen contours", "Soustraire les contours choisis"},
        {"Intersect with the chosen contours", "Intersection avec les contours choisis"},
        {"Exclusive or with the chosen contours", "Ou exclusif avec les contours choisis"},
    };
    for (std::uint8_t code = 1; code <= 3; ++code)
        if (menu_item(ctx, tr(app, combine[code - 1].first, combine[code - 1].second))) app.combine_chosen(code);
    if (menu_item(ctx, tr(app, "Reverse contours", "Inverser les contours"))) {
        const auto selection = app.applicable_selection();
        app.for_each_target_layer([&](model::Layer& layer) -> std::optional<std::string> {
            for (std::size_t c = 0; c < layer.contours.size(); ++c) {
                const bool touched = selection.empty() || std::any_of(selection.begin(), selection.end(), [&](const auto& ref) {
                                         return ref.first == c;
                                     });
                if (touched) layer.contours[c].reverse();
            }
            return std::nullopt;
        });
    }
    layer_command("Add extremes", "Ajouter les extrêmes", {}, [](model::Layer& layer) { edit::add_extremes(layer); });
    layer_command("Round coordinates", "Arrondir les coordonnées", {}, [](model::Layer& layer) { round_layer(layer); });
    separator(ctx);
    if (menu_item(ctx, tr(app, "Smooth nodes", "Lisser les nœuds"), "Ctrl+Shift+L")) {
        const auto selection = app.applicable_selection();
        app.for_each_target_layer([&](model::Layer& layer) -> std::optional<std::string> {
            (void)edit::smooth_nodes(layer, selection);
            return std::nullopt;
        });
    }
    submenu(ctx, tr(app, "Curvature", "Courbure"), [&] { curvature_menu(app, ctx); });
    submenu(ctx, tr(app, "Open and join", "Ouvrir et joindre"), [&] { open_and_join_menu(app, ctx); });
    if (menu_item(ctx, tr(app, "Make the selected node first", "Nœud sélectionné en premier")))
        app.make_selected_node_first();
    if (menu_item(ctx, tr(app, "Retract handles", "Rétracter les poignées"), {},
                  tr(app, "Curved segments ending at the selected nodes become straight.",
                     "Les segments courbes qui aboutissent aux nœuds sélectionnés deviennent droits.")))
        app.retract_handles_command();
    if (menu_item(ctx, tr(app, "Duplicate the selected contours", "Dupliquer les contours sélectionnés"), "Ctrl+Alt+D"))
        app.duplicate_contours();
    submenu(ctx, tr(app, "Align contours", "Aligner les contours"), [&] { align_contours_menu(app, ctx); });
    separator(ctx);
    layer_command("Tidy up paths", "Mettre au net", "Ctrl+Alt+Shift+T", [](model::Layer& layer) { tidy_layer(layer); });
    separator(ctx);
    if (menu_item(ctx, tr(app, "Ink open paths", "Encrer les tracés ouverts"))) {
        const brush::Brush chosen = app.settings.brush;
        app.for_each_target_layer([&](model::Layer& layer) -> std::optional<std::string> {
            layer.ink = chosen;
            for (model::Contour& contour : layer.contours) contour.ink.reset();
            return std::nullopt;
        });
    }
    separator(ctx);
    submenu(ctx, tr(app, "Flip", "Miroir"), [&] { flip_menu(app, ctx); });
}

// ---- Filters, Automations ----

void filters_menu(app::App& app, MenuCtx& ctx) {
    static constexpr std::pair<const char*, const char*> entries[ui::filters::filter_kind_count] = {
        {"Round corners…", "Arrondir les coins…"},
        {"Offset curve…", "Décaler le contour…"},
        {"Fit curve…", "Ajuster les courbes…"},
        {"Simplify path…", "Simplifier le tracé…"},
        {"Redraw scan…", "Redessiner le scan…"},
        {"Transform…", "Transformer…"},
        {"Interpolate with background…", "Interpoler avec l’arrière-plan…"},
        {"Trace the background image…", "Vectoriser l’image de fond…"},
        {"Warp…", "Déformer…"},
        {"Envelope…", "Enveloppe…"},
    };
    for (std::uint8_t k = 0; k < ui::filters::filter_kind_count; ++k) {
        if (menu_item(ctx, tr(app, entries[k].first, entries[k].second))) app.open_filter(ui::filters::kind_from_byte(k));
    }
    separator(ctx);
    if (menu_item(ctx, tr(app, "Add 45° tangent nodes", "Ajouter les nœuds tangents à 45°"))) app.add_tangent_nodes_command();
}

void background_image_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Place an image…", "Placer une image…"), {},
                  tr(app, "PNG, JPEG, TIFF or BMP, shown behind the drawing to trace over or vectorise; never exported.",
                     "PNG, JPEG, TIFF ou BMP, affichée derrière le dessin pour être décalquée ou vectorisée\u00a0; "
                     "jamais exportée.")))
        app.place_background_image();
    if (menu_item(ctx, tr(app, "Fit to cap height", "Ajuster aux capitales"))) app.background_image_action(1);
    if (menu_item(ctx, tr(app, "Fit between descender and ascender", "Ajuster entre descendante et ascendante")))
        app.background_image_action(2);
    // The same request as Filters › Trace the background image….
    if (menu_item(ctx, tr(app, "Trace the image…", "Vectoriser l’image…"))) app.open_filter(ui::filters::kind_from_byte(7));
    if (menu_item(ctx, tr(app, "Realign to the drawing", "Recaler sur le dessin"), {},
                  tr(app, "For a drawing slanted, moved or scaled outside Quillery (script): the background is slanted, "
                          "moved and scaled so its ink lies under the outline as well as possible. Active glyph, or the "
                          "glyphs selected in the Font view.",
                     "Pour un dessin penché, déplacé ou mis à l’échelle hors de Quillery (script)\u00a0: le fond est "
                     "penché, déplacé et mis à l’échelle pour que son encre tombe au mieux sous le tracé. Glyphe actif, "
                     "ou glyphes sélectionnés dans la vue Fonte.")))
        app.realign_backgrounds();
    if (menu_item(ctx, tr(app, "Reset the background", "Réinitialiser le fond"), {},
                  tr(app, "The image and the specimen piece drop the slant, rotation or scale they followed with the "
                          "drawing.",
                     "L’image et le morceau de spécimen quittent le penchement, la rotation ou l’échelle suivis avec "
                     "le dessin.")))
        app.background_image_action(3);
    if (menu_item(ctx, tr(app, "Remove the image", "Retirer l’image"))) app.background_image_action(0);
}

void guides_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Horizontal, local", "Horizontal, local"))) app.add_symmetry_guide(false, 0.0);
    if (menu_item(ctx, tr(app, "Vertical, local", "Vertical, local"))) app.add_symmetry_guide(false, 90.0);
    if (menu_item(ctx, tr(app, "Horizontal, global (all glyphs)", "Horizontal, global (tous les glyphes)")))
        app.add_symmetry_guide(true, 0.0);
    if (menu_item(ctx, tr(app, "Vertical, global", "Vertical, global"))) app.add_symmetry_guide(true, 90.0);
    if (menu_item(ctx, tr(app, "Through two selected nodes", "Par deux nœuds sélectionnés")))
        app.guide_through_selected_nodes();
}

void automations_menu(app::App& app, MenuCtx& ctx) {
    // The font brush and the weight axis from the brush join once they are built.
    using ui::filters::AutomationKind;
    auto open = [&](const char* en, const char* fr, AutomationKind kind) {
        if (menu_item(ctx, tr(app, en, fr))) ui::filters::open(app, kind);
    };
    open("Bolder or lighter master…", "Master plus gras ou plus maigre…", AutomationKind::Weight);
    open("Italic master…", "Master italique…", AutomationKind::Italic);
    open("Condensed or extended master…", "Master condensé ou étendu…", AutomationKind::Width);
    separator(ctx);
    open("Small caps…", "Petites capitales…", AutomationKind::SmallCaps);
    open("Tabular figures", "Chiffres tabulaires", AutomationKind::TabularFigures);
    open("Superiors, inferiors, fractions…", "Exposants, indices, fractions…", AutomationKind::SmallForms);
    separator(ctx);
    open("Automatic spacing…", "Espacement automatique…", AutomationKind::Spacing);
    open("Automatic kerning…", "Crénage automatique…", AutomationKind::Kerning);
    if (menu_item(ctx, tr(app, "Command console…", "Console de commandes…"), "Ctrl+Shift+K")) app.console.open = true;
    if (menu_item(ctx, tr(app, "Place connection anchors (entry, exit)", "Poser les ancres de liaison (entry, exit)")))
        app.place_connection_anchors();
    if (menu_item(ctx, tr(app, "Recompute connection anchors from the drawing",
                          "Recalculer les ancres de liaison d’après le dessin")))
        app.refresh_connection_anchors();
    if (menu_item(ctx, tr(app, "Remove connection anchors (unjoined letters)",
                          "Retirer les ancres de liaison (lettres détachées)")))
        app.remove_connection_anchors();
    if (menu_item(ctx, tr(app, "Create initial and final forms", "Créer les formes initiales et finales")))
        app.add_init_fina_forms();
}

// ---- View ----

void snap_menu(app::App& app, MenuCtx& ctx, bool& changed) {
    settings::Settings& s = app.settings;
    const std::pair<std::pair<const char*, const char*>, bool*> rows[] = {
        {{"Snap", "Aimant"}, &s.snap},
        {{"Snap: metrics", "Aimant\u00a0: métriques"}, &s.snap_metrics},
        {{"Snap: guides", "Aimant\u00a0: repères"}, &s.snap_guides},
        {{"Snap: nodes", "Aimant\u00a0: nœuds"}, &s.snap_nodes},
        {{"Snap: grid", "Aimant\u00a0: grille"}, &s.snap_grid},
        {{"Snap: follow the italic angle", "Aimant\u00a0: suivre l’angle d’italique"}, &s.snap_italic},
    };
    for (const auto& [label, field] : rows)
        changed = menu_checkbox(ctx, tr(app, label.first, label.second), *field) || changed;
}

void interface_size_menu(app::App& app, MenuCtx& ctx) {
    if (menu_item(ctx, tr(app, "Enlarge the interface", "Agrandir l’interface"), "Ctrl+="))
        app.zoom_request = zoom_step(app.zoom_request.value_or(app.ui_zoom), 1);
    if (menu_item(ctx, tr(app, "Shrink the interface", "Réduire l’interface"), "Ctrl+-"))
        app.zoom_request = zoom_step(app.zoom_request.value_or(app.ui_zoom), -1);
    if (menu_item(ctx, tr(app, "Actual size of the interface", "Taille réelle de l’interface"))) app.zoom_request = 1.f;
}

void view_menu(app::App& app, MenuCtx& ctx) {
    settings::Settings& s = app.settings;
    ui::editview::EditView& edit_view = app.doc().edit_view;
    bool changed = false;
    auto setting = [&](std::string_view english, std::string_view french, bool& field) {
        const bool now = menu_checkbox(ctx, tr(app, english, french), field);
        changed = changed || now;
        return now;
    };
    setting("Metric lines", "Lignes de métriques", s.show_metrics);
    setting("Fill", "Remplissage", s.show_fill);
    setting("Other masters in background", "Autres masters en fond", s.show_masters);
    setting("Node coordinates", "Coordonnées des nœuds", s.show_coords);
    setting("Scan piece behind", "Morceau de scan en fond", s.show_scan);
    setting("Background follows transformations", "Le fond suit les transformations", s.backdrop_follows);
    setting("Ghost of empty glyphs", "Fantôme des glyphes vides", s.show_ghost);
    setting("Ghost also while drawing (Edit, Lab)", "Fantôme aussi pendant le dessin (Édition, Labo)", s.ghost_always);
    setting("Rulers", "Règles", s.show_rulers);
    if (setting("Proofs above the drawing", "Témoins au-dessus du dessin", s.show_witness) && s.show_witness)
        app.doc().view = app::View::Edit;
    if (menu_checkbox(ctx, tr(app, "Solid black (hold X)", "Noir plein (X tenu)"), edit_view.solid_black) &&
        edit_view.solid_black)
        app.doc().view = app::View::Edit;
    setting("Background", "Arrière-plan", s.show_background);
    setting("Guides", "Repères", s.show_guides);
    setting("Grid", "Grille", s.show_grid);
    separator(ctx);
    bool side_by_side = edit_view.side_by_side;
    if (menu_checkbox(ctx, tr(app, "Side by side", "Côte à côte"), side_by_side)) {
        app.doc().view = app::View::Edit;
        edit_view.side_by_side = side_by_side;
        if (side_by_side) {
            edit_view.text_mode = false;
            if (edit_view.edit_line.size() < 2) edit_view.compare_text = std::string();
        }
        edit_view.clear_selection();
        edit_view.fit_pending = true;
    }
    if (menu_checkbox(ctx, tr(app, "Side by side as a square (from 4 cells)", "Côte à côte en carré (dès 4 cases)"),
                      edit_view.square_grid))
        edit_view.fit_pending = true;
    if (menu_item(ctx, tr(app, "Compare with…", "Comparer avec…"), {},
                  tr(app, "Sets other glyphs beside the active glyph, each in its own cell (the H beside the N); click a cell to make it active.",
                     "Pose d’autres glyphes à côté du glyphe actif, chacun dans sa case (le H à côté du N)\u00a0; un clic dans une case la rend active."))) {
        app.doc().view = app::View::Edit;
        edit_view.compare_text = std::string();
    }
    separator(ctx);
    submenu(ctx, tr(app, "Interface size", "Taille de l’interface"), [&] { interface_size_menu(app, ctx); });
    submenu(ctx, tr(app, "Snap", "Aimant"), [&] { snap_menu(app, ctx, changed); });
    separator(ctx);
    if (menu_item(ctx, tr(app, "Light / dark theme", "Thème clair / sombre"))) {
        s.theme = s.theme == settings::Theme::Light ? settings::Theme::Dark : settings::Theme::Light;
        const bool light = s.theme == settings::Theme::Light;
        app.palette = theme::palette(light);
        if (ImGui::GetCurrentContext() != nullptr) theme::apply(ImGui::GetCurrentContext(), light);
        changed = true;
    }
    // The pass keeps the language it started with; the switch shows from the next frame.
    const bool english = app.english;
    if (menu_item(ctx, english ? "Français" : "English")) {
        const bool now_english = !english;
        app.english = now_english;
        s.lang = now_english ? settings::Lang::En : settings::Lang::Fr;
        for (app::Document& d : app.documents) {
            if (auto renamed = app::localized_untitled(d.font.info.family, d.path, now_english))
                d.font.info.family = *renamed;
        }
        changed = true;
    }
    if (changed) save_settings(app);
}

// ---- Help ----

namespace {

// The search field and its results, drawn only.
void menu_search(app::App& app, MenuCtx& ctx) {
    if (ctx.mode != MenuMode::Draw) return;
    ImGui::SetNextItemWidth(300.f);
    if (app.menu_query.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    char buffer[512];
    const std::size_t n = std::min(app.menu_query.size(), sizeof buffer - 1);
    std::copy_n(app.menu_query.data(), n, buffer);
    buffer[n] = '\0';
    const std::string hint(tr(app, "Search the menus…", "Rechercher dans les menus…"));
    if (ImGui::InputTextWithHint("##menu-search", hint.c_str(), buffer, sizeof buffer)) app.menu_query = buffer;
    ui::common::record_last_item(ui::common::Role::TextField, hint, true, false, true);
    if (is_blank(app.menu_query)) return;
    const std::vector<MenuEntry> results = search_results(app.menu_query, app.menu_index);
    if (results.empty()) {
        ui::common::tinted_label(app.palette, tr(app, "No entry matches", "Aucune entrée ne correspond"));
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const MenuEntry& entry = results[i];
        std::string text;
        for (const std::string& title : entry.path) text += title + " › ";
        text += entry.label;
        ImGui::PushID(static_cast<int>(i));
        const bool chosen = ImGui::MenuItem(text.c_str(), entry.shortcut.empty() ? nullptr : entry.shortcut.c_str());
        ui::common::record_last_item(ui::common::Role::Button, text, true, false, true);
        ImGui::PopID();
        if (chosen) {
            app.menu_request = MenuTarget{entry.path, entry.label};
            app.menu_query.clear();
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::Separator();
}

}  // namespace

void help_menu(app::App& app, MenuCtx& ctx) {
    menu_search(app, ctx);
    if (menu_item(ctx, tr(app, "Welcome screen", "Écran d’accueil"))) app.welcome_screen();
    if (menu_item(ctx, tr(app, "Open the demo font", "Ouvrir la fonte de démonstration")))
        app.add_document(demo::font(), std::nullopt);
    separator(ctx);
    if (menu_item(ctx, tr(app, "Crash reports…", "Rapports de plantage…"))) plantage::REPORTS_OPEN.store(true);
    if (const auto newer = update::available()) {
        if (menu_item(ctx, update::available_text(*newer, app.english))) platform::open_link(update::download_url(*newer));
    }
    if (menu_checkbox(ctx, tr(app, "Check for updates at launch", "Vérifier les mises à jour au lancement"),
                      app.settings.update_check))
        save_settings(app);
    if (menu_item(ctx, tr(app, "Check for updates now", "Vérifier les mises à jour maintenant")))
        update::start_check(platform::wake, true);
    separator(ctx);
    plain_label(ctx, app.palette, fmt::format("{} · {}", app::version_text, tr(app, "a type editor for Linux", "un éditeur de caractères pour Linux")));
}

}  // namespace quillery::menus
