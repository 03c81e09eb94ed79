// The View family: the display switches of the canvas, side by side and comparison, the
// interface size, the snapping switches, the theme and the interface language.
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/ghosts/ghosts.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/ui/preview/sentences.h"

namespace quillery::app::commands {

namespace {

// The sample replaced whole, the document's temporary sample dropped, the Preview shown.
void show_preview_sample(Session& session, std::string sample) {
    // The sample belongs to the settings, so it outlasts the current document; the override and
    // the view are changed on the current document alone.
    session.settings.sample = std::move(sample);
    session.doc().preview.sample_override.reset();
    session.doc().view = View::Preview;
    save_settings(session);
}

// A switch of the settings, saved when it flips.
Command setting_switch(std::string_view id, std::string_view english, std::string_view french,
                       bool settings::Settings::*field, std::string_view shortcut = {}) {
    // The pointer to member lets one pair of lambdas serve whichever bool is named: with
    // `&S::show_grid`, `run` flips `app.settings.show_grid` and `state` points at it. It is
    // captured by value because both lambdas outlive this call.
    return {.id = id, .english = english, .french = french, .shortcut = shortcut,
            .run = [field](App& app, const Params&) {
                app.settings.*field = !(app.settings.*field);
                save_settings(app);
            },
            .state = [field](App& app) { return &(app.settings.*field); }};
}

// The reference font, and what the Edit view shows: metrics, fill, masters, ghosts, rulers,
// proofs, solid black, the background, guides and the grid.
void add_view_reference_and_displays(std::vector<Command>& out) {
    using S = settings::Settings;
    out.push_back({.id = "view.reference.choose", .english = "Choose a font (TTF, OTF, WOFF)…",
                   .french = "Choisir une fonte (TTF, OTF, WOFF)…",
                   .run = [](App& app, const Params&) { app::choose_reference_font(app); }});
    // nullopt in place of a font is what selects the built-in reference.
    out.push_back({.id = "view.reference.builtin", .english = "Inter Variable (built in, OFL)",
                   .french = "Inter Variable (intégrée, OFL)",
                   .run = [](App& app, const Params&) { app::set_reference_font(app, std::nullopt); }});
    // An entry per family of the free collection, labelled by its row: the row's index is its word.
    out.push_back({.id = "view.reference.collection", .run = [](App& app, const Params& p) {
                       if (p.words.empty()) return;
                       // A word that doesn't parse as an index is ignored. Larger values are
                       // capped before the cast, so 1500 is passed on as 1000 and the conversion
                       // to size_t can't truncate.
                       if (auto n = unsigned_index(p.words.front()))
                           app::set_collection_reference(app, *n > 1000 ? 1000 : static_cast<std::size_t>(*n));
                   }});
    out.push_back(setting_switch("view.metrics", "Metric lines", "Lignes de métriques", &S::show_metrics));
    out.push_back(setting_switch("view.fill", "Fill", "Remplissage", &S::show_fill));
    out.push_back(setting_switch("view.masters", "Other masters in background", "Autres masters en fond",
                                 &S::show_masters));
    out.push_back(setting_switch("view.coordinates", "Node coordinates", "Coordonnées des nœuds", &S::show_coords));
    out.push_back(setting_switch("view.scan", "Scan piece behind", "Morceau de scan en fond", &S::show_scan));
    out.push_back(setting_switch("view.backdrop_follows", "Background follows transformations",
                                 "Le fond suit les transformations", &S::backdrop_follows));
    out.push_back(setting_switch("view.ghost", "Ghost of empty glyphs", "Fantôme des glyphes vides", &S::show_ghost));
    out.push_back(setting_switch("view.ghost_always", "Ghost also while drawing (Edit, Lab)",
                                 "Fantôme aussi pendant le dessin (Édition, Labo)", &S::ghost_always));
    out.push_back(setting_switch("view.rulers", "Rulers", "Règles", &S::show_rulers));
    // The proofs are drawn in the Edit view, which they bring forward.
    Command witness = setting_switch("view.witness", "Proofs above the drawing", "Témoins au-dessus du dessin",
                                     &S::show_witness);
    // Only `run` is replaced; the id, the labels and the `state` made by `setting_switch` still
    // apply, so this body must keep flipping the same `show_witness` field that `state` points to.
    witness.run = [](App& app, const Params&) {
        app.settings.show_witness = !app.settings.show_witness;
        // Turning the proofs off leaves the user in whichever view is open.
        if (app.settings.show_witness) app.doc().view = View::Edit;
        save_settings(app);
    };
    out.push_back(std::move(witness));
    // Solid black belongs to the document's editor, not to the settings.
    out.push_back({.id = "view.solid_black", .english = "Solid black (hold X)", .french = "Noir plein (X tenu)",
                   .run = [](App& app, const Params&) {
                       // A reference, so the flip lands in the document's own editor. Each
                       // document keeps its own value, and nothing is saved to the settings. As
                       // with the proofs, only switching on brings the Edit view forward.
                       bool& solid = app.doc().edit_view.solid_black;
                       solid = !solid;
                       if (solid) app.doc().view = View::Edit;
                   },
                   .state = [](App& app) { return &app.doc().edit_view.solid_black; }});
    out.push_back(setting_switch("view.background", "Background", "Arrière-plan", &S::show_background));
    // A switch shows its state in its menu, not its key.
    out.push_back(setting_switch("view.guides", "Guides", "Repères", &S::show_guides, "Ctrl+;"));
    out.push_back(setting_switch("view.grid", "Grid", "Grille", &S::show_grid, "Ctrl+'"));
}

// Side by side and comparing, the interface's zoom, snapping, the test sentences, the theme
// and the language.
void add_view_cells_zoom_and_snap(std::vector<Command>& out) {
    using S = settings::Settings;
    out.push_back({.id = "view.side_by_side", .english = "Side by side", .french = "Côte à côte",
                   .run = [](App& app, const Params&) {
                       ui::editview::EditView& edit_view = app.doc().edit_view;
                       // Set before the flip, so the Edit view comes forward whether side by side
                       // is being turned on or off.
                       app.doc().view = View::Edit;
                       edit_view.side_by_side = !edit_view.side_by_side;
                       if (edit_view.side_by_side) {
                           // Entering side by side leaves text mode; leaving side by side doesn't
                           // bring it back.
                           edit_view.text_mode = false;
                           // With fewer than two entries in the line there is nothing to set side
                           // by side yet, so the comparison text is started empty, just as
                           // view.compare does. A line of two or more is used as it stands.
                           if (edit_view.edit_line.size() < 2) edit_view.compare_text = std::string();
                       }
                       // The selection is dropped and a new fit requested in both directions,
                       // since the layout of the cells changes either way.
                       edit_view.clear_selection();
                       edit_view.fit_pending = true;
                   },
                   .state = [](App& app) { return &app.doc().edit_view.side_by_side; }});
    out.push_back({.id = "view.square_grid", .english = "Side by side as a square (from 4 cells)",
                   .french = "Côte à côte en carré (dès 4 cases)",
                   .run = [](App& app, const Params&) {
                       ui::editview::EditView& edit_view = app.doc().edit_view;
                       // Changes the arrangement alone: it neither turns side by side on nor
                       // switches to the Edit view, but the new layout still needs a fit.
                       edit_view.square_grid = !edit_view.square_grid;
                       edit_view.fit_pending = true;
                   },
                   .state = [](App& app) { return &app.doc().edit_view.square_grid; }});
    out.push_back({.id = "view.compare", .english = "Compare with…", .french = "Comparer avec…",
                   .run = [](App& app, const Params&) {
                       app.doc().view = View::Edit;
                       // Starts from empty text, so whatever was being compared before is
                       // discarded.
                       app.doc().edit_view.compare_text = std::string();
                   },
                   .tip_english = "Sets other glyphs beside the active glyph, each in its own cell (the H beside the "
                                  "N); click a cell to make it active.",
                   .tip_french = "Pose d’autres glyphes à côté du glyphe actif, chacun dans sa case (le H à côté du "
                                 "N)\u00a0; un clic dans une case la rend active."});

    out.push_back({.id = "view.zoom_in", .english = "Enlarge the interface", .french = "Agrandir l’interface",
                   .shortcut = "Ctrl+=", .run = [](App& app, const Params&) {
                       // Only a request is recorded; `ui_zoom` isn't touched here. Stepping from a
                       // pending request, if there is one, makes repeated presses add up: two
                       // presses before the request is taken give two steps, where starting from
                       // `ui_zoom` would give one.
                       app.zoom_request = menus::zoom_step(app.zoom_request.value_or(app.ui_zoom), 1);
                   },
                   .repeat = true});
    out.push_back({.id = "view.zoom_out", .english = "Shrink the interface", .french = "Réduire l’interface",
                   .shortcut = "Ctrl+-", .run = [](App& app, const Params&) {
                       app.zoom_request = menus::zoom_step(app.zoom_request.value_or(app.ui_zoom), -1);
                   },
                   .repeat = true});
    // An absolute value, so it replaces a pending step instead of adding to it.
    out.push_back({.id = "view.zoom_reset", .english = "Actual size of the interface",
                   .french = "Taille réelle de l’interface",
                   .run = [](App& app, const Params&) { app.zoom_request = 1.f; }});

    // Each snapping switch flips its own field, so turning the general one off and on again keeps
    // the choice of metrics, guides, nodes, grid and italic angle.
    out.push_back(setting_switch("view.snap", "Snap", "Aimant", &S::snap));
    out.push_back(setting_switch("view.snap_metrics", "Snap: metrics", "Aimant\u00a0: métriques", &S::snap_metrics));
    out.push_back(setting_switch("view.snap_guides", "Snap: guides", "Aimant\u00a0: repères", &S::snap_guides));
    out.push_back(setting_switch("view.snap_nodes", "Snap: nodes", "Aimant\u00a0: nœuds", &S::snap_nodes));
    out.push_back(setting_switch("view.snap_grid", "Snap: grid", "Aimant\u00a0: grille", &S::snap_grid));
    out.push_back(setting_switch("view.snap_italic", "Snap: follow the italic angle",
                                 "Aimant\u00a0: suivre l’angle d’italique", &S::snap_italic));

    // The preview's test sentences: a row of the type history (its index the word) or every
    // row, in place of the sample, shown in the Preview.
    out.push_back({.id = "view.test_sentence",
                   .run = [](App& app, const Params& p) {
                       const auto row = p.words.empty() ? std::nullopt : unsigned_index(p.words.front());
                       // A missing or unreadable word ends here as well as a row past the end:
                       // with 12 rows, 0 to 11 pass and 12 is refused. The check comes before the
                       // cast and the lookup, which rely on it.
                       if (!row || *row >= ui::preview::history().size()) return;
                       show_preview_sample(app, std::string(ui::preview::history_text(app.english, static_cast<std::size_t>(*row))));
                   },
                   .word = "sentence"});
    out.push_back({.id = "view.all_sentences", .english = "All sentences", .french = "Toutes les phrases",
                   .run = [](App& app, const Params&) { show_preview_sample(app, ui::preview::all_history_text(app.english)); },
                   .word = "sentences"});

    out.push_back({.id = "view.theme", .english = "Light / dark theme", .french = "Thème clair / sombre",
                   .run = [](App& app, const Params&) {
                       settings::Settings& s = app.settings;
                       s.theme = s.theme == settings::Theme::Light ? settings::Theme::Dark : settings::Theme::Light;
                       const bool light = s.theme == settings::Theme::Light;
                       // The palette and the ImGui style are both derived from the theme and must
                       // change together with it, or the interface would mix light and dark
                       // colours.
                       app.palette = theme::palette(light);
                       // The guard lets the command run with no ImGui context; the setting and the
                       // palette still change.
                       if (ImGui::GetCurrentContext() != nullptr) theme::apply(ImGui::GetCurrentContext(), light);
                       save_settings(app);
                   }});
    // Labelled with the language it switches to, in that language.
    out.push_back({.id = "view.language", .english = "Français", .french = "English",
                   .run = [](App& app, const Params&) {
                       const bool now_english = !app.english;
                       app.english = now_english;
                       // The running flag and the saved setting hold the same choice in two forms,
                       // so they are updated together.
                       app.settings.lang = now_english ? settings::Lang::En : settings::Lang::Fr;
                       // Goes through all open documents, not just the current one. A family name
                       // is replaced only when `localized_untitled` returns a new one; otherwise
                       // it is left alone.
                       for (Document& d : app.documents) {
                           if (auto renamed = localized_untitled(d.font.info.family, d.path, now_english))
                               d.font.info.family = *renamed;
                       }
                       save_settings(app);
                   }});
}

}  // namespace

// A failed save puts its error in the session's status and undoes nothing: the changed setting
// stays in effect in memory. A successful save leaves the status as it was.
void save_settings(Session& session) {
    if (auto saved = session.settings.save(); !saved) session.status = saved.error();
}

// Both helpers append to the same list, so the reference and display entries come before the
// cells, zoom and snapping ones in the table.
void add_view(std::vector<Command>& out) {
    add_view_reference_and_displays(out);
    add_view_cells_zoom_and_snap(out);
}

}  // namespace quillery::app::commands
