// The Glyph family: adding, duplicating and composing glyphs, anchors and components,
// the background and its image, SVG drawings, guides and metric keys.
#include "app/app/app.h"
#include "app/app/filters.h"
#include "app/ghosts/ghosts.h"
#include "app/app/glyph_commands.h"
#include "app/app/glyphset.h"
#include "app/app/keys_backgrounds.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/ui/svgimport/glue.h"
#include "app/app/commands/commands.h"

namespace quillery::app::commands {

namespace {

// Adding, duplicating and composing glyphs, anchors, components and the background.
void add_glyph_and_background(std::vector<Command>& out) {
    // The key and the menu entry do the same here: the panel is opened and never toggled.
    out.push_back({.id = "glyph.add_glyphs", .english = "Add glyphs…", .french = "Ajouter des glyphes…",
                   .shortcut = "Ctrl+Shift+G", .run = [](App& app, const Params&) {
                       app.add_glyphs.open = true;
                       // The document is also switched to its Font view, so the panel opens over
                       // that view whichever one was showing.
                       app.doc().view = View::Font;
                   }});
    // The Board view has Ctrl+D for itself.
    out.push_back({.id = "glyph.duplicate", .english = "Duplicate", .french = "Dupliquer", .shortcut = "Ctrl+D",
                   .run = [](App& app, const Params&) { app::duplicate_glyphs(app); },
                   .key_taken = [](const App& app) { return app.doc().view == View::Board; }});
    // The argument is the step: 1 here, and -1 for the previous glyph below.
    out.push_back({.id = "glyph.next", .english = "Next glyph", .french = "Glyphe suivant", .shortcut = "End",
                   .run = [](App& app, const Params&) { app.step_glyph(1); }});
    out.push_back({.id = "glyph.previous", .english = "Previous glyph", .french = "Glyphe précédent",
                   .shortcut = "Home", .run = [](App& app, const Params&) { app.step_glyph(-1); }});
    // The typed word and the shortcut reach this same entry, so "adopt" needs no separate command
    // that forwards to it.
    out.push_back({.id = "glyph.adopt_ghosts", .english = "Adopt the ghost", .french = "Adopter le fantôme",
                   .shortcut = "Ctrl+Shift+A", .run = [](App& app, const Params&) { app::adopt_ghosts(app); },
                   .word = "adopt"});
    // Both menu entries call build_composites; the flag is what separates them, false here and
    // true for all empty composites.
    out.push_back({.id = "glyph.build_composite", .english = "Build composite", .french = "Construire le composite",
                   .run = [](App& app, const Params&) { app::build_composites(app, false); }});
    out.push_back({.id = "glyph.build_empty_composites", .english = "Build all empty composites",
                   .french = "Construire tous les composites vides",
                   .run = [](App& app, const Params&) { app::build_composites(app, true); }});
    // "build_composites [empty]".
    out.push_back({.id = "glyph.build_composites", .run = [](App& app, const Params& p) {
                       // The size is tested first because front() needs an element. Only the exact
                       // word "empty" chooses the second command; no word, or any other, gives the
                       // plain build.
                       const bool empty = !p.words.empty() && p.words.front() == "empty";
                       // Forwards to the entries above by id, so the work itself is written in one
                       // place. The ids are plain strings that the compiler cannot check: renaming
                       // an entry means changing them here as well.
                       fire(app, empty ? "glyph.build_empty_composites" : "glyph.build_composite", p);
                   },
                   .word = "build_composites"});
    // The lists the overview's cards propose, computed once per revision for both; copies,
    // since the command changes the font and with it the cache. Their menu entries show
    // the length of the list.
    out.push_back({.id = "glyph.accented_letters", .english = "Add the composable accented letters",
                   .french = "Ajouter les lettres accentuées composables", .run = [](App& app, const Params&) {
                       // The missing & in the type is what makes the copy. A const reference would
                       // look much the same and compile, but it would be tied to the cache while
                       // the call below changes the font.
                       const std::vector<std::uint32_t> composable = app.session().suggestions().composable;
                       app::add_accented_letters(app, composable);
                   }});
    out.push_back({.id = "glyph.usual_ligatures", .english = "Add the usual ligatures",
                   .french = "Ajouter les ligatures usuelles", .run = [](App& app, const Params&) {
                       // Read when the command runs, not at registration, so the list belongs to
                       // the font as it is then. It is copied for the same reason as the accented
                       // letters.
                       const std::vector<std::string> ligatures = app.session().suggestions().ligatures;
                       app::add_usual_ligatures(app, ligatures);
                   }});
    // Works from the targets and is given no list, unlike the doubled alternates below, which pass
    // on the session's suggestions.
    out.push_back({.id = "glyph.create_alternate", .english = "Create an alternate (.alt1, .alt2…)",
                   .french = "Créer une alternative (.alt1, .alt2…)",
                   .run = [](App& app, const Params&) { app::create_alternates_for_targets(app); }});
    out.push_back({.id = "glyph.doubled_alternates",
                   .english = "Alternates for doubled characters (letters, figures, punctuation)",
                   .french = "Alternatives pour les caractères doublés (lettres, chiffres, ponctuation)",
                   .run = [](App& app, const Params&) {
                       // Takes the alternates list of the same suggestions that supply the
                       // accented letters and the ligatures, again by copy.
                       const std::vector<std::string> doubled = app.session().suggestions().alternates;
                       app::add_alternates(app, doubled);
                   }});
    out.push_back({.id = "glyph.add_anchors", .english = "Add anchors", .french = "Poser les ancres",
                   .shortcut = "Ctrl+U", .run = [](App& app, const Params&) { app::add_anchors(app); }});
    out.push_back({.id = "glyph.decompose", .english = "Decompose components", .french = "Décomposer les composants",
                   .shortcut = "Ctrl+Shift+D", .run = [](App& app, const Params&) { app::decompose_components(app); }});

    // The number picks the operation in background_op: 0 copies, 1 swaps, 2 clears. Only the copy
    // has a shortcut.
    out.push_back({.id = "glyph.background.copy", .english = "Copy to background",
                   .french = "Copier dans l’arrière-plan", .shortcut = "Ctrl+Shift+B",
                   .run = [](App& app, const Params&) { app::background_op(app, 0); }});
    // The number is the one difference from the copy above; passing 0 here would overwrite the
    // background instead of exchanging it.
    out.push_back({.id = "glyph.background.swap", .english = "Swap with background",
                   .french = "Échanger avec l’arrière-plan",
                   .run = [](App& app, const Params&) { app::background_op(app, 1); }});
    // Operation 2. These codes belong to background_op alone: background_image_action, used
    // further down, has its own, where 2 fits the image between descender and ascender.
    out.push_back({.id = "glyph.background.clear", .english = "Clear background", .french = "Effacer l’arrière-plan",
                   .run = [](App& app, const Params&) { app::background_op(app, 2); }});
    // "background [swap|clear]": a copy for any other word.
    out.push_back({.id = "glyph.background", .run = [](App& app, const Params& p) {
                       // A bare "background" gives an empty string, which matches neither word
                       // below and so ends as a copy. Testing for empty first keeps front() off an
                       // empty vector.
                       const std::string second = p.words.empty() ? std::string() : p.words.front();
                       // The comparisons are exact and tried in turn: "background swap" fires the
                       // swap, "background clear" the clear, and "background Swap" falls through
                       // to the copy. The original parameters are handed on unchanged.
                       fire(app, second == "swap"    ? "glyph.background.swap"
                                 : second == "clear" ? "glyph.background.clear"
                                                     : "glyph.background.copy",
                            p);
                   },
                   .word = "background"});
}

// The background image, SVG drawings, guides and metric keys.
void add_glyph_image_and_guides(std::vector<Command>& out) {
    out.push_back({.id = "glyph.image.place", .english = "Place an image…", .french = "Placer une image…",
                   .run = [](App& app, const Params&) { app::place_background_image(app); },
                   .tip_english = "PNG, JPEG, TIFF or BMP, shown behind the drawing to trace over or vectorise; never "
                                  "exported.",
                   .tip_french = "PNG, JPEG, TIFF ou BMP, affichée derrière le dessin pour être décalquée ou "
                                 "vectorisée\u00a0; jamais exportée."});
    // The second argument selects the action in background_image_action: 1 for the cap height, 2
    // for descender to ascender, 3 for the reset and 0 for the removal. The codes do not follow
    // the order of the entries, so moving an entry must not renumber it.
    out.push_back({.id = "glyph.image.fit_caps", .english = "Fit to cap height", .french = "Ajuster aux capitales",
                   .run = [](App& app, const Params&) { app::background_image_action(app, 1); }});
    // Action 2, which differs from the entry above in the height the image is fitted to.
    out.push_back({.id = "glyph.image.fit_ascender", .english = "Fit between descender and ascender",
                   .french = "Ajuster entre descendante et ascendante",
                   .run = [](App& app, const Params&) { app::background_image_action(app, 2); }});
    // The same request as Filters › Trace the background image….
    out.push_back({.id = "glyph.image.trace", .english = "Trace the image…", .french = "Vectoriser l’image…",
                   .run = [](App& app, const Params&) { ui::filters::open_filter(app::filter_host(app), ui::filters::kind_from_byte(7)); }});
    out.push_back({.id = "glyph.image.realign", .english = "Realign to the drawing",
                   .french = "Recaler sur le dessin",
                   .run = [](App& app, const Params&) { app::realign_backgrounds(app); }, .word = "realign",
                   .tip_english = "For a drawing slanted, moved or scaled outside Quillery (script): the background is "
                                  "slanted, moved and scaled so its ink lies under the outline as well as possible. "
                                  "Active glyph, or the glyphs selected in the Font view.",
                   .tip_french = "Pour un dessin penché, déplacé ou mis à l’échelle hors de Quillery (script)\u00a0: le "
                                 "fond est penché, déplacé et mis à l’échelle pour que son encre tombe au mieux sous "
                                 "le tracé. Glyphe actif, ou glyphes sélectionnés dans la vue Fonte."});
    // Action 3: the image stays and only loses its transformation, whereas action 0 in the next
    // entry takes it away.
    out.push_back({.id = "glyph.image.reset", .english = "Reset the background", .french = "Réinitialiser le fond",
                   .run = [](App& app, const Params&) { app::background_image_action(app, 3); },
                   .tip_english = "The image and the specimen piece drop the slant, rotation or scale they followed "
                                  "with the drawing.",
                   .tip_french = "L’image et le morceau de spécimen quittent le penchement, la rotation ou l’échelle "
                                 "suivis avec le dessin."});
    // Action 0 is the removal, so a zero passed by mistake to background_image_action would remove
    // the image and not do nothing.
    out.push_back({.id = "glyph.image.remove", .english = "Remove the image", .french = "Retirer l’image",
                   .run = [](App& app, const Params&) { app::background_image_action(app, 0); }});

    // The file import and the clipboard paste below share app.svg_paste, so a change to that state
    // affects both ways in.
    out.push_back({.id = "glyph.import_svg", .english = "Import an SVG into the glyph…",
                   .french = "Importer un SVG dans le glyphe…",
                   .run = [](App& app, const Params&) { ui::svgimport::import_file(app, app.svg_paste); },
                   .tip_english = "An .svg file from Illustrator, Affinity or Inkscape: paths, shapes, groups; scale of "
                                  "your choice.",
                   .tip_french = "Fichier .svg d’Illustrator, Affinity ou Inkscape\u00a0: chemins, formes, "
                                 "groupes\u00a0; échelle au choix."});
    // Differs from the import above in where the drawing comes from: the system clipboard and not
    // a file.
    out.push_back({.id = "glyph.paste_svg", .english = "Paste an SVG", .french = "Coller un SVG",
                   .run = [](App& app, const Params&) { ui::svgimport::paste_from_clipboard(app, app.svg_paste); },
                   .tip_english = "Reads the SVG in the system clipboard (Ctrl+V does it too when it is text).",
                   .tip_french = "Lit le SVG du presse-papiers système (Ctrl+V le fait aussi quand c’est du texte)."});

    // The flag tells a global guide from a local one, and the last argument is the angle in
    // degrees: 0 is horizontal and 90 vertical. The four entries cover the four combinations.
    out.push_back({.id = "glyph.guide.horizontal_local", .english = "Horizontal, local", .french = "Horizontal, local",
                   .run = [](App& app, const Params&) { app::add_symmetry_guide(app, false, 0.0); }});
    out.push_back({.id = "glyph.guide.vertical_local", .english = "Vertical, local", .french = "Vertical, local",
                   .run = [](App& app, const Params&) { app::add_symmetry_guide(app, false, 90.0); }});
    // Passing true makes the guide global, so it concerns all glyphs and not just the current one.
    out.push_back({.id = "glyph.guide.horizontal_global", .english = "Horizontal, global (all glyphs)",
                   .french = "Horizontal, global (tous les glyphes)",
                   .run = [](App& app, const Params&) { app::add_symmetry_guide(app, true, 0.0); }});
    out.push_back({.id = "glyph.guide.vertical_global", .english = "Vertical, global", .french = "Vertical, global",
                   .run = [](App& app, const Params&) { app::add_symmetry_guide(app, true, 90.0); }});
    // "guide global|local [v]": horizontal unless the third word is "v".
    out.push_back({.id = "glyph.guide", .run = [](App& app, const Params& p) {
                       // Anything but "global" in first place, including nothing at all, means a
                       // local guide. The test for empty protects words[0].
                       const bool global = !p.words.empty() && p.words[0] == "global";
                       // The "v" counts only as the second argument, and the size test protects
                       // words[1]. "guide global v" is vertical, while "guide v" has a single word
                       // and gives a horizontal local guide.
                       const bool vertical = p.words.size() > 1 && p.words[1] == "v";
                       // The two flags choose one of the four entries above by id. "guide" alone
                       // fires horizontal_local, and "guide local v" fires vertical_local. These
                       // ids must stay spelled as they are registered.
                       fire(app,
                            global ? (vertical ? "glyph.guide.vertical_global" : "glyph.guide.horizontal_global")
                                   : (vertical ? "glyph.guide.vertical_local" : "glyph.guide.horizontal_local"),
                            p);
                   },
                   .word = "guide"});
    // Has no angle to pass: the line is set by the two selected nodes, so this entry stands apart
    // from the four fixed directions and from the "guide" word.
    out.push_back({.id = "glyph.guide.through_nodes", .english = "Through two selected nodes",
                   .french = "Par deux nœuds sélectionnés",
                   .run = [](App& app, const Params&) { app::guide_through_selected_nodes(app); }});
    out.push_back({.id = "glyph.update_metrics", .english = "Update metrics (keys)",
                   .french = "Mettre à jour les métriques (clés)", .shortcut = "Ctrl+Alt+M",
                   .run = [](App& app, const Params&) { app::update_metric_keys(app, true); }});
}

}  // namespace

// Both helpers append to the same list, so the glyph and background commands come before the image
// and guide commands. They have internal linkage, which leaves this function as the way to
// register the family from elsewhere.
void add_glyph(std::vector<Command>& out) {
    add_glyph_and_background(out);
    add_glyph_image_and_guides(out);
}

}  // namespace quillery::app::commands
