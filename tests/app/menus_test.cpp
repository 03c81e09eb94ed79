// The menu tree without a window: what a Collect pass lists in each language, that an
// Activate pass fires exactly the entry it names (and says so when none matches), the
// folding and search of the menu search, and the commands the menus carry themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app/menu_commands.h"
#include "app_test_util.h"
#include "app/plantage/plantage.h"
#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
using menus::MenuCtx;
using menus::MenuEntry;
using menus::MenuMode;

struct MenusBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit MenusBench(bool english = true) { app.english = english; }

    std::vector<MenuEntry> collect() {
        MenuCtx ctx;
        ctx.mode = MenuMode::Collect;
        app::run_menus_hidden(app, ctx);
        return ctx.entries;
    }
    // Fires an entry the way the menu search does: requested now, fired by the next frame's pass.
    void fire(std::vector<std::string> path, std::string label) {
        app.menu_search.request = menus::MenuTarget{std::move(path), std::move(label)};
        app::menu_passes(app);
    }
    model::Layer& layer(const char* glyph) { return app.doc().font.glyph(glyph)->layers.at(app.doc().master_id); }
    void open(const std::string& glyph, std::set<std::pair<std::size_t, std::size_t>> selection = {}) {
        app.doc().view = app::View::Edit;
        app.doc().edit_view.set_glyphs({glyph});
        app.doc().edit_view.selected_nodes = std::move(selection);
    }
};

// "Top|Sub" path, label, shortcut.
struct Row {
    const char* path;
    const char* label;
    const char* shortcut = "";
};

std::vector<std::string> split_path(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        out.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return out;
        start = bar + 1;
    }
}

std::vector<MenuEntry> entries_of(const std::vector<Row>& rows) {
    std::vector<MenuEntry> out;
    for (const Row& r : rows) out.push_back(MenuEntry{split_path(r.path), r.label, r.shortcut});
    return out;
}

const std::string recent_path = "/tmp/menus › recent.quillery";

// The built entries of every menu, in menu order, as the Parts' tables give them.
const std::vector<Row> english_golden = {
    {"File", "New font", "Ctrl+N"}, {"File", "New handwritten font…"}, {"File", "Open…", "Ctrl+O"}, {"File", "Open UFO folder…"}, {"File|Recent files", "/tmp/menus › recent.quillery"}, {"File", "Cross with another font…"}, {"File", "Import a scanned specimen…"}, {"File", "Import a folder of cards…"}, {"File", "Writing grid…"},
    {"File", "Close the font", "Ctrl+W"}, {"File", "Save", "Ctrl+S"}, {"File", "Save as…", "Ctrl+Shift+S"},
    {"File", "Font info…", "Ctrl+I"}, {"File", "Export as .glyphs…"}, {"File", "Export…", "Ctrl+E"},
    {"File", "Review in Quillery Control", "Ctrl+Shift+C"},
    {"Edit", "Undo", "Ctrl+Z"}, {"Edit", "Redo", "Ctrl+Shift+Z"},
    {"Edit|Align nodes", "Left"}, {"Edit|Align nodes", "Center horizontally"}, {"Edit|Align nodes", "Right"},
    {"Edit|Align nodes", "Top"}, {"Edit|Align nodes", "Center vertically"}, {"Edit|Align nodes", "Bottom"},
    {"Edit|Align nodes", "Distribute horizontally"}, {"Edit|Align nodes", "Distribute vertically"},
    {"Glyph", "Add glyphs…", "Ctrl+Shift+G"}, {"Glyph", "Duplicate", "Ctrl+D"},
    {"Glyph", "Next glyph", "End"}, {"Glyph", "Previous glyph", "Home"}, {"Glyph", "Adopt the ghost", "Ctrl+Shift+A"}, {"Glyph", "Build composite"},
    {"Glyph", "Build all empty composites"}, {"Glyph", "Add the composable accented letters (0)"},
    {"Glyph", "Add the usual ligatures (0)"}, {"Glyph", "Create an alternate (.alt1, .alt2…)"},
    {"Glyph", "Alternates for doubled characters (letters, figures, punctuation) (0)"}, {"Glyph", "Add anchors", "Ctrl+U"},
    {"Glyph", "Decompose components", "Ctrl+Shift+D"}, {"Glyph", "Copy to background", "Ctrl+Shift+B"},
    {"Glyph", "Swap with background"}, {"Glyph", "Clear background"},
    {"Glyph|Background image", "Place an image…"}, {"Glyph|Background image", "Fit to cap height"},
    {"Glyph|Background image", "Fit between descender and ascender"}, {"Glyph|Background image", "Trace the image…"},
    {"Glyph|Background image", "Realign to the drawing"}, {"Glyph|Background image", "Reset the background"},
    {"Glyph|Background image", "Remove the image"},
    {"Glyph", "Import an SVG into the glyph…"}, {"Glyph", "Paste an SVG"},
    {"Glyph|Guides", "Horizontal, local"}, {"Glyph|Guides", "Vertical, local"},
    {"Glyph|Guides", "Horizontal, global (all glyphs)"}, {"Glyph|Guides", "Vertical, global"},
    {"Glyph|Guides", "Through two selected nodes"},
    {"Glyph", "Update metrics (keys)", "Ctrl+Alt+M"},
    {"Path", "Star node (continuous curvature)"}, {"Path", "Correct contour direction", "Ctrl+Shift+R"},
    {"Path", "Remove overlap", "Ctrl+Shift+O"}, {"Path", "Subtract the chosen contours"},
    {"Path", "Intersect with the chosen contours"}, {"Path", "Exclusive or with the chosen contours"},
    {"Path", "Reverse contours"}, {"Path", "Add extremes"}, {"Path", "Round coordinates"},
    {"Path", "Smooth nodes", "Ctrl+Shift+L"},
    {"Path|Seam", "Sew the selection"}, {"Path|Seam", "Unsew"}, {"Path|Seam", "Convert to Spiro"},
    {"Path|Seam", "Spiro tool", "O"}, {"Path|Seam", "Seam tool", "J"},
    {"Path|Curvature", "Harmonize"}, {"Path|Curvature", "Balance handles (Tunni)"},
    {"Path|Curvature", "Curve to line without a kink"}, {"Path|Curvature", "Curvature comb"}, {"Path|Curvature", "Tunni lines"},
    {"Path|Open and join", "Join touching strokes", "Ctrl+J"},
    {"Path|Open and join", "Join the two selected ends", "Ctrl+J"},
    {"Path|Open and join", "Open the contour at the selected node"}, {"Path|Open and join", "Open the selected corners"},
    {"Path|Open and join", "Reconnect the two selected nodes"},
    {"Path", "Make the selected node first"}, {"Path", "Retract handles"},
    {"Path", "Duplicate the selected contours", "Ctrl+Alt+D"},
    {"Path|Align contours", "Left"}, {"Path|Align contours", "Centred horizontally"}, {"Path|Align contours", "Right"},
    {"Path|Align contours", "Top"}, {"Path|Align contours", "Centred vertically"}, {"Path|Align contours", "Bottom"},
    {"Path|Align contours", "Distribute horizontally"}, {"Path|Align contours", "Distribute vertically"},
    {"Path", "Tidy up paths", "Ctrl+Alt+Shift+T"}, {"Path", "Simplify path…"}, {"Path", "Redraw scan…"},
    {"Path|Skeletonise the drawing", "Editable (few nodes)"}, {"Path|Skeletonise the drawing", "Faithful"},
    {"Path|Skeletonise the drawing", "Exact"},
    {"Path", "Ink open paths"}, {"Path", "Bake the ink"},
    {"Path|Flip", "Flip horizontal"}, {"Path|Flip", "Flip vertical"},
    {"Filters", "Round corners…"}, {"Filters", "Offset curve…"}, {"Filters", "Fit curve…"},
    {"Filters", "Simplify path…"}, {"Filters", "Redraw scan…"}, {"Filters", "Transform…"},
    {"Filters", "Interpolate with background…"}, {"Filters", "Trace the background image…"},
    {"Filters", "Warp…"}, {"Filters", "Envelope…"},
    {"Filters", "Add 45° tangent nodes"},
    {"Automations", "Font brush…"},
    {"Automations", "Weight axis from the brush"}, {"Automations", "Bolder or lighter master…"}, {"Automations", "Italic master…"},
    {"Automations", "Condensed or extended master…"}, {"Automations", "Small caps…"},
    {"Automations", "Tabular figures"}, {"Automations", "Superiors, inferiors, fractions…"},
    {"Automations", "Automatic spacing…"}, {"Automations", "Automatic kerning…"},
    {"Automations", "Command console…", "Ctrl+Shift+K"},
    {"Automations", "Place connection anchors (entry, exit)"},
    {"Automations", "Recompute connection anchors from the drawing"},
    {"Automations", "Remove connection anchors (unjoined letters)"},
    {"Automations", "Create initial and final forms"},
    {"Scripts", "Scripts window…"}, {"Scripts", "Run a Lua script…"}, {"Scripts", "Open the plugins folder"},
    {"View", "Metric lines"}, {"View", "Fill"}, {"View", "Other masters in background"}, {"View", "Node coordinates"},
    {"View", "Scan piece behind"}, {"View", "Background follows transformations"}, {"View", "Ghost of empty glyphs"},
    {"View", "Ghost also while drawing (Edit, Lab)"}, {"View", "Rulers"}, {"View", "Proofs above the drawing"},
    {"View", "Solid black (hold X)"}, {"View", "Background"}, {"View", "Guides"}, {"View", "Grid"},
    {"View", "Side by side"}, {"View", "Side by side as a square (from 4 cells)"}, {"View", "Compare with…"},
    {"View|Board", "Send to glyph…"}, {"View|Board", "Place a glyph on the board…"}, {"View|Board", "Staff from master"},
    {"View|Board", "Export…"},
    {"View|Interface size", "Enlarge the interface", "Ctrl+="}, {"View|Interface size", "Shrink the interface", "Ctrl+-"},
    {"View|Interface size", "Actual size of the interface"},
    {"View|Snap", "Snap"}, {"View|Snap", "Snap: metrics"}, {"View|Snap", "Snap: guides"}, {"View|Snap", "Snap: nodes"},
    {"View|Snap", "Snap: grid"}, {"View|Snap", "Snap: follow the italic angle"},
    {"View|Ghost reference font:  \u00b7 ", "Choose a font (TTF, OTF, WOFF)…"}, {"View|Ghost reference font:  \u00b7 ", "Inter Variable (built in, OFL)"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Pinyon Script \u2014 anglaise calligraphiée, liaisons fines"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Dancing Script \u2014 cursive vive et liée, quatre graisses"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Caveat \u2014 écriture courante au feutre, lettres détachées"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Kalam \u2014 écriture à la main ronde et posée"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Great Vibes \u2014 script élégant aux capitales ornées"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Sacramento \u2014 monoligne liée, trait fin régulier"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Allura \u2014 cursive légère pour les titres"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Parisienne \u2014 script à l’ancienne, boucles généreuses"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Cookie \u2014 script rétro au pinceau, épais"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Alex Brush \u2014 pinceau calligraphique contrasté"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Playball \u2014 script sportif rond et lié"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Source Serif 4 \u2014 romain de texte, pour les capitales et chiffres"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Literata \u2014 romain de lecture aux formes calligraphiques"},
    {"View|Ghost reference font:  \u00b7 |Free collection (OFL, downloaded on demand)", "Recursive \u2014 cinq axes, dont un cursif décontracté"},
    {"View", "Light / dark theme"}, {"View", "Français"},
    {"Help", "Welcome screen"}, {"Help", "Open the demo font"}, {"Help", "Crash reports…"},
    {"Help", "Check for updates at launch"}, {"Help", "Check for updates now"},
};

const std::vector<Row> french_golden = {
    {"Fichier", "Nouvelle fonte", "Ctrl+N"}, {"Fichier", "Nouvelle fonte manuscrite…"}, {"Fichier", "Ouvrir…", "Ctrl+O"}, {"Fichier", "Ouvrir un dossier UFO…"},
    {"Fichier|Fichiers récents", "/tmp/menus › recent.quillery"}, {"Fichier", "Croiser avec une autre fonte…"}, {"Fichier", "Importer un spécimen scanné…"}, {"Fichier", "Importer un dossier de fiches…"}, {"Fichier", "Grille d’écriture…"},
    {"Fichier", "Fermer la fonte", "Ctrl+W"}, {"Fichier", "Enregistrer", "Ctrl+S"},
    {"Fichier", "Enregistrer sous…", "Ctrl+Shift+S"}, {"Fichier", "Infos de fonte…", "Ctrl+I"},
    {"Fichier", "Exporter en .glyphs…"},
    {"Fichier", "Exporter…", "Ctrl+E"}, {"Fichier", "Relire dans Quillery Control", "Ctrl+Shift+C"},
    {"Édition", "Annuler", "Ctrl+Z"}, {"Édition", "Rétablir", "Ctrl+Shift+Z"},
    {"Édition|Aligner les nœuds", "À gauche"}, {"Édition|Aligner les nœuds", "Centrer en largeur"},
    {"Édition|Aligner les nœuds", "À droite"}, {"Édition|Aligner les nœuds", "En haut"},
    {"Édition|Aligner les nœuds", "Centrer en hauteur"}, {"Édition|Aligner les nœuds", "En bas"},
    {"Édition|Aligner les nœuds", "Répartir en largeur"}, {"Édition|Aligner les nœuds", "Répartir en hauteur"},
    {"Glyphe", "Ajouter des glyphes…", "Ctrl+Shift+G"}, {"Glyphe", "Dupliquer", "Ctrl+D"},
    {"Glyphe", "Glyphe suivant", "End"}, {"Glyphe", "Glyphe précédent", "Home"}, {"Glyphe", "Adopter le fantôme", "Ctrl+Shift+A"}, {"Glyphe", "Construire le composite"},
    {"Glyphe", "Construire tous les composites vides"}, {"Glyphe", "Ajouter les lettres accentuées composables (0)"},
    {"Glyphe", "Ajouter les ligatures usuelles (0)"}, {"Glyphe", "Créer une alternative (.alt1, .alt2…)"},
    {"Glyphe", "Alternatives pour les caractères doublés (lettres, chiffres, ponctuation) (0)"},
    {"Glyphe", "Poser les ancres", "Ctrl+U"},
    {"Glyphe", "Décomposer les composants", "Ctrl+Shift+D"}, {"Glyphe", "Copier dans l’arrière-plan", "Ctrl+Shift+B"},
    {"Glyphe", "Échanger avec l’arrière-plan"}, {"Glyphe", "Effacer l’arrière-plan"},
    {"Glyphe|Image de fond", "Placer une image…"}, {"Glyphe|Image de fond", "Ajuster aux capitales"},
    {"Glyphe|Image de fond", "Ajuster entre descendante et ascendante"}, {"Glyphe|Image de fond", "Vectoriser l’image…"},
    {"Glyphe|Image de fond", "Recaler sur le dessin"}, {"Glyphe|Image de fond", "Réinitialiser le fond"},
    {"Glyphe|Image de fond", "Retirer l’image"},
    {"Glyphe", "Importer un SVG dans le glyphe…"}, {"Glyphe", "Coller un SVG"},
    {"Glyphe|Repères", "Horizontal, local"}, {"Glyphe|Repères", "Vertical, local"},
    {"Glyphe|Repères", "Horizontal, global (tous les glyphes)"}, {"Glyphe|Repères", "Vertical, global"},
    {"Glyphe|Repères", "Par deux nœuds sélectionnés"},
    {"Glyphe", "Mettre à jour les métriques (clés)", "Ctrl+Alt+M"},
    {"Tracé", "Nœud étoile (courbure continue)"}, {"Tracé", "Corriger le sens des contours", "Ctrl+Shift+R"},
    {"Tracé", "Fusionner les chevauchements", "Ctrl+Shift+O"}, {"Tracé", "Soustraire les contours choisis"},
    {"Tracé", "Intersection avec les contours choisis"}, {"Tracé", "Ou exclusif avec les contours choisis"},
    {"Tracé", "Inverser les contours"}, {"Tracé", "Ajouter les extrêmes"}, {"Tracé", "Arrondir les coordonnées"},
    {"Tracé", "Lisser les nœuds", "Ctrl+Shift+L"},
    {"Tracé|Couture", "Coudre la sélection"}, {"Tracé|Couture", "Découdre"}, {"Tracé|Couture", "Convertir en Spiro"},
    {"Tracé|Couture", "Outil Spiro", "O"}, {"Tracé|Couture", "Outil Couture", "J"},
    {"Tracé|Courbure", "Harmoniser"}, {"Tracé|Courbure", "Équilibrer les poignées (Tunni)"},
    {"Tracé|Courbure", "Courbe vers droite sans à-coup"}, {"Tracé|Courbure", "Peigne de courbure"},
    {"Tracé|Courbure", "Lignes de Tunni"},
    {"Tracé|Ouvrir et joindre", "Fusionner les traits qui se touchent", "Ctrl+J"},
    {"Tracé|Ouvrir et joindre", "Joindre les deux bouts sélectionnés", "Ctrl+J"},
    {"Tracé|Ouvrir et joindre", "Ouvrir le contour au nœud sélectionné"},
    {"Tracé|Ouvrir et joindre", "Ouvrir les coins sélectionnés"},
    {"Tracé|Ouvrir et joindre", "Reconnecter les deux nœuds sélectionnés"},
    {"Tracé", "Nœud sélectionné en premier"}, {"Tracé", "Rétracter les poignées"},
    {"Tracé", "Dupliquer les contours sélectionnés", "Ctrl+Alt+D"},
    {"Tracé|Aligner les contours", "À gauche"}, {"Tracé|Aligner les contours", "Centrés en largeur"},
    {"Tracé|Aligner les contours", "À droite"}, {"Tracé|Aligner les contours", "En haut"},
    {"Tracé|Aligner les contours", "Centrés en hauteur"}, {"Tracé|Aligner les contours", "En bas"},
    {"Tracé|Aligner les contours", "Répartir en largeur"}, {"Tracé|Aligner les contours", "Répartir en hauteur"},
    {"Tracé", "Mettre au net", "Ctrl+Alt+Shift+T"}, {"Tracé", "Simplifier le tracé…"}, {"Tracé", "Redessiner le scan…"},
    {"Tracé|Squelettiser le dessin", "Éditable (nœuds rares)"}, {"Tracé|Squelettiser le dessin", "Fidèle"},
    {"Tracé|Squelettiser le dessin", "Exact"},
    {"Tracé", "Encrer les tracés ouverts"}, {"Tracé", "Figer l’encrage"},
    {"Tracé|Miroir", "Miroir horizontal"}, {"Tracé|Miroir", "Miroir vertical"},
    {"Filtres", "Arrondir les coins…"}, {"Filtres", "Décaler le contour…"}, {"Filtres", "Ajuster les courbes…"},
    {"Filtres", "Simplifier le tracé…"}, {"Filtres", "Redessiner le scan…"}, {"Filtres", "Transformer…"},
    {"Filtres", "Interpoler avec l’arrière-plan…"}, {"Filtres", "Vectoriser l’image de fond…"},
    {"Filtres", "Déformer…"}, {"Filtres", "Enveloppe…"},
    {"Filtres", "Ajouter les nœuds tangents à 45°"},
    {"Automatisations", "Pinceau de la fonte…"},
    {"Automatisations", "Axe de graisse depuis le pinceau"}, {"Automatisations", "Master plus gras ou plus maigre…"}, {"Automatisations", "Master italique…"},
    {"Automatisations", "Master condensé ou étendu…"}, {"Automatisations", "Petites capitales…"},
    {"Automatisations", "Chiffres tabulaires"}, {"Automatisations", "Exposants, indices, fractions…"},
    {"Automatisations", "Espacement automatique…"}, {"Automatisations", "Crénage automatique…"},
    {"Automatisations", "Console de commandes…", "Ctrl+Shift+K"},
    {"Automatisations", "Poser les ancres de liaison (entry, exit)"},
    {"Automatisations", "Recalculer les ancres de liaison d’après le dessin"},
    {"Automatisations", "Retirer les ancres de liaison (lettres détachées)"},
    {"Automatisations", "Créer les formes initiales et finales"},
    {"Scripts", "Fenêtre Scripts…"}, {"Scripts", "Exécuter un script Lua…"}, {"Scripts", "Ouvrir le dossier des greffons"},
    {"Affichage", "Lignes de métriques"}, {"Affichage", "Remplissage"}, {"Affichage", "Autres masters en fond"},
    {"Affichage", "Coordonnées des nœuds"}, {"Affichage", "Morceau de scan en fond"},
    {"Affichage", "Le fond suit les transformations"}, {"Affichage", "Fantôme des glyphes vides"},
    {"Affichage", "Fantôme aussi pendant le dessin (Édition, Labo)"}, {"Affichage", "Règles"},
    {"Affichage", "Témoins au-dessus du dessin"}, {"Affichage", "Noir plein (X tenu)"}, {"Affichage", "Arrière-plan"},
    {"Affichage", "Repères"}, {"Affichage", "Grille"},
    {"Affichage", "Côte à côte"}, {"Affichage", "Côte à côte en carré (dès 4 cases)"}, {"Affichage", "Comparer avec…"},
    {"Affichage|Planche", "Envoyer vers le glyphe…"}, {"Affichage|Planche", "Poser un glyphe sur la planche…"},
    {"Affichage|Planche", "Portée depuis le master"}, {"Affichage|Planche", "Exporter…"},
    {"Affichage|Taille de l’interface", "Agrandir l’interface", "Ctrl+="},
    {"Affichage|Taille de l’interface", "Réduire l’interface", "Ctrl+-"},
    {"Affichage|Taille de l’interface", "Taille réelle de l’interface"},
    {"Affichage|Aimant", "Aimant"}, {"Affichage|Aimant", "Aimant\u00a0: métriques"}, {"Affichage|Aimant", "Aimant\u00a0: repères"},
    {"Affichage|Aimant", "Aimant\u00a0: nœuds"}, {"Affichage|Aimant", "Aimant\u00a0: grille"},
    {"Affichage|Aimant", "Aimant\u00a0: suivre l’angle d’italique"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 ", "Choisir une fonte (TTF, OTF, WOFF)…"}, {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 ", "Inter Variable (intégrée, OFL)"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Pinyon Script \u2014 anglaise calligraphiée, liaisons fines"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Dancing Script \u2014 cursive vive et liée, quatre graisses"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Caveat \u2014 écriture courante au feutre, lettres détachées"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Kalam \u2014 écriture à la main ronde et posée"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Great Vibes \u2014 script élégant aux capitales ornées"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Sacramento \u2014 monoligne liée, trait fin régulier"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Allura \u2014 cursive légère pour les titres"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Parisienne \u2014 script à l’ancienne, boucles généreuses"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Cookie \u2014 script rétro au pinceau, épais"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Alex Brush \u2014 pinceau calligraphique contrasté"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Playball \u2014 script sportif rond et lié"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Source Serif 4 \u2014 romain de texte, pour les capitales et chiffres"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Literata \u2014 romain de lecture aux formes calligraphiques"},
    {"Affichage|Fonte de référence des fantômes\u00a0:  \u00b7 |Collection libre (OFL, téléchargée à la demande)", "Recursive \u2014 cinq axes, dont un cursif décontracté"},
    {"Affichage", "Thème clair / sombre"}, {"Affichage", "English"},
    {"Aide", "Écran d’accueil"}, {"Aide", "Ouvrir la fonte de démonstration"}, {"Aide", "Rapports de plantage…"},
    {"Aide", "Vérifier les mises à jour au lancement"}, {"Aide", "Vérifier les mises à jour maintenant"},
};

// The View menu's Test sentence submenu, before the theme switch: an entry per sentence of
// the type history, titled in the menu's language, then All sentences.
std::vector<Row> with_test_sentences(std::vector<Row> rows, bool english) {
    const char* path = english ? "View|Test sentence in the preview" : "Affichage|Phrase d’essai dans l’aperçu";
    const std::string_view theme = english ? "Light / dark theme" : "Thème clair / sombre";
    std::vector<Row> block;
    for (const ui::preview::HistoryRow& r : ui::preview::history())
        block.push_back({path, english ? r.english_title.data() : r.french_title.data()});
    block.push_back({path, english ? "All sentences" : "Toutes les phrases"});
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.label == theme; });
    rows.insert(at, block.begin(), block.end());
    return rows;
}

std::string describe(const std::vector<MenuEntry>& entries) {
    std::string out;
    for (const MenuEntry& e : entries) out += menus::menu_action_text(e.path, e.label) + " [" + e.shortcut + "]\n";
    return out;
}

TEST(Menus, CollectListsEveryBuiltEntryInBothLanguages) {
    for (bool english : {true, false}) {
        MenusBench b(english);
        b.app.settings.recent = {recent_path};
        const auto expected = entries_of(with_test_sentences(english ? english_golden : french_golden, english));
        const auto collected = b.collect();
        EXPECT_EQ(describe(collected), describe(expected)) << (english ? "English" : "French");
    }
}

TEST(Menus, ActivateFiresEachEntryOnceAndRecordsIt) {
    MenusBench probe;
    probe.app.settings.recent = {recent_path};
    // The counted entries' labels hold the font's counts: the probe lists the font fired on.
    probe.app.doc().font = demo::font();
    for (const MenuEntry& entry : probe.collect()) {
        MenusBench b;
        b.app.settings.recent = {recent_path};
        b.app.doc().font = demo::font();
        MenuCtx ctx;
        ctx.mode = MenuMode::Activate;
        ctx.target = menus::MenuTarget{entry.path, entry.label};
        const auto before = std::chrono::steady_clock::now();
        app::run_menus_hidden(b.app, ctx);
        EXPECT_TRUE(ctx.done) << menus::menu_action_text(entry.path, entry.label);
        EXPECT_TRUE(ctx.entries.empty());
        // Items record the full path; checkboxes fired by the search record nothing.
        if (!entry.shortcut.empty()) {
            const auto label = plantage::last_action_since(before);
            ASSERT_TRUE(label.has_value()) << entry.label;
        }
    }
}

TEST(Menus, ARequestThatMatchesNothingSaysSo) {
    struct Case {
        bool english;
        std::vector<std::string> path;
        std::string label;
        const char* status;
    };
    const Case cases[] = {
        {false, {"File"}, "Save", "Entrée de menu introuvable"},           // other language
        {true, {"Fichier"}, "Enregistrer", "Menu entry not found"},        // other language
        {true, {"Edit"}, "Left", "Menu entry not found"},                  // too shallow
        {true, {"Edit", "Align nodes", "Left"}, "Left", "Menu entry not found"},  // too deep
        {true, {"File", "Recent files"}, "/tmp/gone.quillery", "Menu entry not found"},  // stale label
        {true, {"Path"}, "remove overlap", "Menu entry not found"},        // case counts
    };
    for (const Case& c : cases) {
        MenusBench b(c.english);
        b.app.settings.recent = {recent_path};
        b.app.status = "before";
        b.fire(c.path, c.label);
        EXPECT_EQ(b.app.status, c.status) << c.label;
        EXPECT_FALSE(b.app.menu_search.request.has_value());
    }
}

TEST(Menus, OnlyTheFirstOfTwoEqualEntriesFires) {
    MenuCtx ctx;
    ctx.mode = MenuMode::Activate;
    ctx.path = {"Path"};
    ctx.target = menus::MenuTarget{{"Path"}, "Twice"};
    bool value = false;
    EXPECT_FALSE(menus::menu_item(ctx, "Other"));
    EXPECT_TRUE(menus::menu_item(ctx, "Twice"));
    EXPECT_FALSE(menus::menu_item(ctx, "Twice"));
    EXPECT_FALSE(menus::menu_checkbox(ctx, "Twice", value));
    EXPECT_FALSE(value);
    // A checkbox flips once and does not record an action.
    MenuCtx box;
    box.mode = MenuMode::Activate;
    box.target = menus::MenuTarget{{}, "Grid"};
    plantage::set_last_action("earlier");
    EXPECT_TRUE(menus::menu_checkbox(box, "Grid", value));
    EXPECT_FALSE(menus::menu_checkbox(box, "Grid", value));
    EXPECT_TRUE(value);
    EXPECT_EQ(menus::menu_action_text({}, "Grid"), " › Grid");
    EXPECT_EQ(menus::menu_action_text({"File", "Recent files"}, "/a › b"), "File › Recent files › /a › b");
}

TEST(Menus, SearchFiringASettingSavesItLikeAClick) {
    MenusBench b;
    ASSERT_FALSE(b.app.settings.show_grid);
    b.fire({"View"}, "Grid");
    EXPECT_TRUE(b.app.settings.show_grid);
    const auto file = b.env.dir / "config" / "quillery" / "settings.json";
    const auto text = files::read_text(file);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\"show_grid\": true"), std::string::npos) << *text;
    // Interface size changes the zoom, not the settings file.
    b.app.ui_zoom = 1.04f;
    b.fire({"View", "Interface size"}, "Enlarge the interface");
    EXPECT_FLOAT_EQ(*b.app.zoom_request, 1.1f);
}

TEST(Menus, LanguageSwitchRenamesOnlyUntitledFontsWithoutAStep) {
    MenusBench b(false);
    b.app.doc().font.info.family = "Sans titre";
    b.fire({"Affichage"}, "English");
    EXPECT_TRUE(b.app.english);
    EXPECT_EQ(b.app.doc().font.info.family, "Untitled");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_FALSE(b.app.doc().modified);
    // The index was made in French: its entries no longer fire.
    b.fire({"Affichage"}, "Grille");
    EXPECT_EQ(b.app.status, "Menu entry not found");
}

TEST(Menus, FoldingTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"ŒUVRE œuvre", "oeuvre oeuvre"},
        {"Écran d’accueil", "ecran d accueil"},
        {"l'été…", "l ete "},
        {"Ça", "ca"},
        {"Straße", "straße"},
        {"Aimant\u00a0: grille", "aimant\u00a0: grille"},
        {"ÀÁÂÃÄÅ Æ ÇÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý ÿ", "aaaaaa ae ceeee iiii n ooooo uuuu y y"},
        {"ð ø þ 45°", "ð ø þ 45°"},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(menus::fold_search_text(text), folded) << text;
}

TEST(Menus, SearchFindsWordsInAnyOrderAndKeepsTheFirstFourteen) {
    MenusBench b(false);
    b.app.settings.recent = {recent_path};
    b.app.menu_search.query = "  fonte   ouvrir ";
    app::menu_passes(b.app);
    const auto found = menus::search_results(b.app.menu_search.query, b.app.menu_search.index);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].label, "Ouvrir la fonte de démonstration");
    // A path title counts as a word; accents and case fold away.
    // (The test sentence "Variables et écrans" of the View menu comes before it.)
    const auto screens = menus::search_results("ECRAN", b.app.menu_search.index);
    EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [](const MenuEntry& e) { return e.label == "Écran d’accueil"; }));
    const auto path = menus::search_results("trace", b.app.menu_search.index);
    EXPECT_EQ(path.size(), menus::MAX_MENU_RESULTS);
    EXPECT_EQ(path.front().label, "Nœud étoile (courbure continue)");
    EXPECT_TRUE(menus::search_results(" \u3000 ", b.app.menu_search.index).empty());
    // A blank query runs no Collect pass: the index stays.
    const auto kept = b.app.menu_search.index;
    b.app.menu_search.query = " \t";
    b.app.doc().font.info.family = "changed";
    b.app.settings.recent.clear();
    app::menu_passes(b.app);
    EXPECT_EQ(b.app.menu_search.index, kept);
    const std::vector<std::string> words = {"nœud", "ouv"};
    EXPECT_FALSE(menus::search_entry_matches(words, MenuEntry{{"Tracé"}, "Ouvrir", ""}));
    EXPECT_TRUE(menus::search_entry_matches(menus::search_words("NŒUD ouv"), MenuEntry{{"Tracé"}, "Ouvrir un nœud", ""}));
}

TEST(Menus, ZoomStepsAndMenuHeight) {
    const std::tuple<float, int, float> cases[] = {
        {5.f, 1, 5.f}, {0.2f, -1, 0.2f}, {1.04f, 1, 1.1f}, {1.f, -1, 0.9f}, {4.96f, 1, 5.f}, {0.25f, -1, 0.2f},
    };
    for (const auto& [from, direction, to] : cases) EXPECT_FLOAT_EQ(menus::zoom_step(from, direction), to) << from;
    EXPECT_EQ(menus::menu_max_height(200.f), 120.f);
    EXPECT_EQ(menus::menu_max_height(1000.f), 880.f);
    EXPECT_EQ(menus::glyphs_file_name("A/B:C"), "A-B-C.glyphs");
    EXPECT_EQ(menus::glyphs_file_name(""), ".glyphs");
}

TEST(Menus, NodePosition) {
    model::Font font;
    auto a = model::Glyph::make("A", 0x41);
    a.layers.emplace(font.masters.front().id, test::square_layer());
    font.add_glyph(std::move(a));
    font.reindex();
    const std::string m = font.masters.front().id;
    EXPECT_EQ(menus::node_position(font, 0, m, {0, 2}), (std::pair{100.0, 100.0}));
    EXPECT_FALSE(menus::node_position(font, 0, m, {0, 4}));
    EXPECT_FALSE(menus::node_position(font, 0, "other", {0, 0}));
    EXPECT_FALSE(menus::node_position(font, 1, m, {0, 0}));
}

// ---- the commands ----

model::Contour menus_square(double x0, double y0, double size) {
    model::Contour c;
    c.closed = true;
    for (auto [x, y] : {std::pair{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        c.nodes.push_back(n);
    }
    return c;
}

// A font of "A" (a 300 square with a 100 square inside) and "B" (one square), one master.
model::Font squares_font() {
    model::Font font;
    auto a = model::Glyph::make("A", 0x41);
    model::Layer la;
    la.width = 500;
    la.contours = {menus_square(0, 0, 300), menus_square(100, 100, 100)};
    a.layers.emplace(font.masters.front().id, la);
    font.add_glyph(std::move(a));
    auto b = model::Glyph::make("B", 0x42);
    model::Layer lb;
    lb.width = 500;
    lb.contours = {menus_square(0, 0, 100)};
    b.layers.emplace(font.masters.front().id, lb);
    font.add_glyph(std::move(b));
    font.reindex();
    return font;
}

double area_of(const model::Layer& layer) {
    double total = 0;
    for (const model::Contour& c : layer.contours) {
        double a = 0;
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const auto& p = c.nodes[i];
            const auto& q = c.nodes[(i + 1) % c.nodes.size()];
            a += p.x * q.y - q.x * p.y;
        }
        total += a / 2;
    }
    return total;
}

TEST(MenuCommands, CombiningWithTheChosenSquare) {
    struct Case {
        const char* label;
        double area;  // absolute value of the signed area sum
        std::size_t contours;
    };
    const Case cases[] = {
        {"Subtract the chosen contours", 80000, 2},
        {"Intersect with the chosen contours", 10000, 1},
        {"Exclusive or with the chosen contours", 80000, 2},
    };
    for (const Case& c : cases) {
        MenusBench b;
        b.app.doc().font = squares_font();
        b.open("A", {{1, 0}});
        b.fire({"Path"}, c.label);
        EXPECT_EQ(b.layer("A").contours.size(), c.contours) << c.label;
        EXPECT_NEAR(std::abs(area_of(b.layer("A"))), c.area, 1.0) << c.label;
        ASSERT_EQ(b.app.doc().undo.size(), 1u);
        EXPECT_EQ(b.app.doc().undo.back().label, std::string(c.label) + " · A");
    }
    // Every closed contour chosen: refused, and the history is exactly as it was.
    MenusBench b;
    b.app.doc().font = squares_font();
    b.open("A", {{0, 1}, {1, 0}});
    b.app.checkpoint_layer(0, b.app.doc().master_id, "undone");
    ASSERT_TRUE(b.app.undo_step());
    b.fire({"Path"}, "Subtract the chosen contours");
    EXPECT_EQ(b.app.status, "Nothing to combine: closed contours are needed on both sides.");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_EQ(b.app.doc().redo.size(), 1u);
    b.open("A");
    b.fire({"Path"}, "Subtract the chosen contours");
    EXPECT_EQ(b.app.status, "Select at least one node of the contour to combine with the others.");
    b.app.doc().edit_view.edit_line.clear();
    b.fire({"Path"}, "Subtract the chosen contours");
    EXPECT_EQ(b.app.status, "Open a glyph in the Edit view and select nodes of the contour to combine.");
}

TEST(MenuCommands, LayerRoadMembers) {
    // Round coordinates: halves away from zero, anchors and the width too.
    {
        MenusBench b;
        b.app.doc().font = squares_font();
        b.layer("A").contours[0].nodes[0].x = 10.5;
        b.layer("A").contours[0].nodes[0].y = -3.5;
        b.layer("A").contours[0].nodes[1].x = 0.49999999999999994;
        b.layer("A").width = 499.5;
        b.app.doc().fontview_state.grid_selection = {0, 1};
        b.fire({"Path"}, "Round coordinates");
        EXPECT_EQ(b.layer("A").contours[0].nodes[0].x, 11);
        EXPECT_EQ(b.layer("A").contours[0].nodes[0].y, -4);
        EXPECT_EQ(b.layer("A").contours[0].nodes[1].x, 0);
        EXPECT_EQ(b.layer("A").width, 500);
        // Two targets, one changed: one whole-font step, labelled with the count.
        ASSERT_EQ(b.app.doc().undo.size(), 1u);
        EXPECT_EQ(b.app.doc().undo.back().label, "Round coordinates · 2\u00a0glyphs");
    }
    // Reverse contours in the Edit view: only the contour the selection touches.
    {
        MenusBench b;
        b.app.doc().font = squares_font();
        const auto before = b.layer("A");
        b.open("A", {{1, 2}});
        b.fire({"Path"}, "Reverse contours");
        EXPECT_EQ(b.layer("A").contours[0].nodes[1].y, before.contours[0].nodes[1].y);
        EXPECT_NE(b.layer("A").contours[1].nodes[1].x, before.contours[1].nodes[1].x);
        EXPECT_TRUE(b.app.doc().edit_view.selected_nodes.empty());
    }
    // Make the selected node first: rotation, the pair (c, 0) selected; two nodes refused.
    {
        MenusBench b;
        b.app.doc().font = squares_font();
        const auto third = b.layer("A").contours[1].nodes[2];
        b.open("A", {{1, 2}});
        b.fire({"Path"}, "Make the selected node first");
        EXPECT_EQ(b.layer("A").contours[1].nodes[0].x, third.x);
        EXPECT_EQ(b.layer("A").contours[1].nodes[0].y, third.y);
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes, (std::set<std::pair<std::size_t, std::size_t>>{{1, 0}}));
        b.app.doc().edit_view.selected_nodes = {{0, 0}, {0, 1}};
        const std::size_t steps = b.app.doc().undo.size();
        b.fire({"Path"}, "Make the selected node first");
        EXPECT_EQ(b.app.status, "Select a single node of a closed contour.");
        EXPECT_EQ(b.app.doc().undo.size(), steps);
    }
    // Retract handles with no target: the count 0, plural in English, singular in French.
    for (bool english : {true, false}) {
        MenusBench b(english);
        b.app.doc().view = app::View::Poster;
        b.fire({english ? "Path" : "Tracé"}, english ? "Retract handles" : "Rétracter les poignées");
        EXPECT_EQ(b.app.status, english ? "0\u00a0nodes with retracted handles" : "0\u00a0nœud aux poignées rétractées");
    }
}

TEST(MenuCommands, IdleCommandsKeepNoStep) {
    // Commands that change nothing push no undo entry and leave redo alone.
    using Selection = std::set<std::pair<std::size_t, std::size_t>>;
    struct Case {
        std::vector<std::string> path;
        const char* label;
        Selection selection;
    };
    const Case cases[] = {
        {{"Path"}, "Correct contour direction", {}},
        {{"Path"}, "Round coordinates", {}},
        {{"Path"}, "Add extremes", {}},
        {{"Path", "Open and join"}, "Open the selected corners", {}},
        {{"Path", "Open and join"}, "Reconnect the two selected nodes", {{0, 0}, {0, 2}}},
        {{"Filters"}, "Add 45° tangent nodes", {}},
        {{"Glyph"}, "Add anchors", {}},
    };
    for (const Case& c : cases) {
        MenusBench b;
        b.app.doc().font = squares_font();
        edit::correct_directions(b.layer("B"));
        b.open("B", c.selection);
        // Add anchors on a glyph that already has every proposed anchor: run it twice.
        if (std::string(c.label) == "Add anchors") b.fire(c.path, c.label);
        b.app.checkpoint_layer(1, b.app.doc().master_id, "undone");
        ASSERT_TRUE(b.app.undo_step());
        const std::string text = *project::to_json(b.app.doc().font);
        const std::size_t undo = b.app.doc().undo.size();
        b.fire(c.path, c.label);
        EXPECT_EQ(b.app.doc().undo.size(), undo) << c.label;
        EXPECT_EQ(b.app.doc().redo.size(), 1u) << c.label;
        EXPECT_EQ(*project::to_json(b.app.doc().font), text) << c.label;
    }
}

TEST(MenuCommands, FlipRoundsByTheIntCoordsSetting) {
    // Bounds 0 .. 200, centre 100: 0.04 lands on 199.96 and 199.7 on 0.3, then rounded.
    for (bool whole : {true, false}) {
        MenusBench b;
        b.app.doc().font = squares_font();
        b.app.settings.int_coords = whole;
        model::Layer& l = b.layer("B");
        l.contours = {menus_square(0, 0, 200)};
        l.contours[0].nodes[0].x = 0.04;
        l.contours[0].nodes[3].x = 199.7;
        b.open("B", {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
        b.fire({"Path", "Flip"}, "Flip horizontal");
        EXPECT_DOUBLE_EQ(b.layer("B").contours[0].nodes[0].x, 200.0) << whole;
        EXPECT_DOUBLE_EQ(b.layer("B").contours[0].nodes[3].x, whole ? 0.0 : 0.3) << whole;
        // The selection survives the flip.
        EXPECT_EQ(b.app.doc().edit_view.selected_nodes.size(), 4u);
    }
}

TEST(MenuCommands, AlignOneContourOnTheGlyphFrame) {
    MenusBench b;
    b.app.doc().font = squares_font();
    b.open("A", {{1, 0}});
    b.fire({"Path", "Align contours"}, "Top");
    // Top of the frame: the master's cap height.
    const double cap = b.app.doc().font.masters.front().cap_height;
    double top = -1e9;
    for (const auto& n : b.layer("A").contours[1].nodes) top = std::max(top, n.y);
    EXPECT_EQ(top, cap);
    EXPECT_EQ(b.app.status, "1\u00a0contour aligned");
    // No master under the current id: the frame's top is 700.
    b.app.doc().master_id = "missing";
    b.app.doc().font.glyph("A")->layers.emplace("missing", squares_font().glyphs[0].layers.begin()->second);
    b.open("A", {{1, 0}});
    b.fire({"Path", "Align contours"}, "Top");
    top = -1e9;
    for (const auto& n : b.app.doc().font.glyph("A")->layers.at("missing").contours[1].nodes) top = std::max(top, n.y);
    EXPECT_EQ(top, 700);
    b.open("A", {});
    b.fire({"Path", "Align contours"}, "Top");
    EXPECT_EQ(b.app.status, "Select nodes of the contours to align.");
}

TEST(MenuCommands, AFailedUnionSaysSoAndKeepsNoStep) {
    MenusBench b;
    b.app.doc().font = squares_font();
    model::Layer& l = b.layer("A");
    l.contours[1].nodes[0].x = std::numeric_limits<double>::quiet_NaN();
    b.open("A");
    b.fire({"Path"}, "Remove overlap");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_EQ(b.app.status, "The union failed, the drawing is unchanged.");
    EXPECT_TRUE(std::isnan(b.layer("A").contours[1].nodes[0].x));
    // A union that works keeps one step and leaves the status alone.
    MenusBench ok;
    ok.app.doc().font = squares_font();
    ok.open("A");
    ok.app.status = "kept";
    ok.fire({"Path"}, "Remove overlap");
    EXPECT_EQ(ok.layer("A").contours.size(), 1u);
    EXPECT_EQ(ok.app.doc().undo.size(), 1u);
    EXPECT_EQ(ok.app.status, "kept");
}

TEST(MenuCommands, WelcomeScreenParksAFontThatHoldsSomething) {
    MenusBench b;
    b.app.show_welcome = false;
    b.app.doc().view = app::View::Edit;
    b.fire({"Help"}, "Welcome screen");
    EXPECT_EQ(b.app.documents.size(), 1u);
    EXPECT_TRUE(b.app.show_welcome);
    EXPECT_EQ(b.app.doc().view, app::View::Font);
    b.app.doc().font = squares_font();
    b.fire({"Help"}, "Welcome screen");
    EXPECT_EQ(b.app.documents.size(), 2u);
    EXPECT_TRUE(b.app.show_welcome);
}

TEST(MenuCommands, ExportAsGlyphsWritesTheChosenFile) {
    MenusBench b;
    b.app.doc().font = squares_font();
    const auto file = b.env.dir / "out.glyphs";
    b.made.dialogs->files.push_back(std::optional<std::string>(file.string()));
    b.fire({"File"}, "Export as .glyphs…");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(b.app.status, "Written: " + file.string());
    // A font with feature code hears how the file holds it.
    b.app.doc().font.features = "feature liga { sub f i by fi; } liga;\n";
    b.made.dialogs->files.push_back(std::optional<std::string>(file.string()));
    b.fire({"File"}, "Export as .glyphs…");
    EXPECT_EQ(b.app.status, "Written: " + file.string() +
                                " \u2014 the feature code is written as one prefix: its classes, features and prefixes joined, "
                                "without their automatic flags");
    // A .glyphs source's classes, prefixes and features are written as read: nothing to say.
    auto source = glyphs::import((std::filesystem::path(QUILLERY_SOURCE_DIR) / "tests/fixtures/glyphs-pieces/Pieces.glyphs").string());
    ASSERT_TRUE(source) << source.error();
    b.app.doc().font = std::move(*source);
    b.made.dialogs->files.push_back(std::optional<std::string>(file.string()));
    b.fire({"File"}, "Export as .glyphs…");
    EXPECT_EQ(b.app.status, "Written: " + file.string());
    // Cancelled: nothing at all.
    b.app.status = "same";
    b.fire({"File"}, "Export as .glyphs…");
    EXPECT_EQ(b.app.status, "same");
}

}  // namespace
}  // namespace quillery

namespace quillery {
namespace {

TEST(Tablet, HandlerKeepsPenValuesAndPassesEveryEventOn) {
    using app::TabletEvent;
    using app::TabletEventType;
    app::reset_tablet_state();
    const auto origin = app::tablet_clock_origin();
    EXPECT_FALSE(app::tablet_state().last_event_ms);
    EXPECT_FALSE(app::tablet_pressure(origin));
    struct Case {
        TabletEvent event;
        bool stored;
        float pressure, tilt_x, tilt_y;
        bool tilt_seen, rotation_seen;
    };
    const Case cases[] = {
        // A plain mouse click leaves everything alone.
        {{TabletEventType::LeftMouseDown, 0, 0.7, 0.5, 0.5, 30}, false, 0.f, 0.f, 0.f, false, false},
        // No tilt or rotation reported: the flags stay down.
        {{TabletEventType::TabletPoint, 0, 0.5, 0.005, -0.01, 0.0}, true, 0.5f, 0.005f, -0.01f, false, false},
        // A pen click marked as a tablet point counts; values are clamped.
        {{TabletEventType::LeftMouseDown, app::tablet_point_subtype, 1.5, 1.5, -2, 12}, true, 1.f, 1.f, -1.f, true, true},
        {{TabletEventType::LeftMouseDragged, app::tablet_point_subtype, -0.2, 0, 0, 0}, true, 0.f, 0.f, 0.f, true, true},
        {{TabletEventType::Other, app::tablet_point_subtype, 0.9, 0, 0, 0}, false, 0.f, 0.f, 0.f, true, true},
    };
    for (const Case& c : cases) {
        const app::TabletState before = app::tablet_state();
        const auto now = origin + std::chrono::milliseconds(1500);
        const TabletEvent out = app::tablet_event_handler(c.event, now);
        EXPECT_EQ(out.pressure, c.event.pressure);
        EXPECT_EQ(out.type, c.event.type);
        const app::TabletState s = app::tablet_state();
        if (!c.stored) {
            EXPECT_EQ(s.pressure, before.pressure);
            EXPECT_EQ(s.last_event_ms, before.last_event_ms);
        } else {
            EXPECT_EQ(s.pressure, c.pressure);
            EXPECT_EQ(s.tilt_x, c.tilt_x);
            EXPECT_EQ(s.tilt_y, c.tilt_y);
            EXPECT_EQ(s.last_event_ms, std::optional<std::uint64_t>(1500));
        }
        EXPECT_EQ(s.tilt_seen, c.tilt_seen);
        EXPECT_EQ(s.rotation_seen, c.rotation_seen);
    }
    // A sample counts for 300 ms.
    EXPECT_TRUE(app::tablet_pressure(origin + std::chrono::milliseconds(1800)));
    EXPECT_FALSE(app::tablet_pressure(origin + std::chrono::milliseconds(1801)));
    EXPECT_EQ(app::tablet_ms_since_origin(origin - std::chrono::seconds(1)), 0u);
    app::reset_tablet_state();
}

}  // namespace
}  // namespace quillery
