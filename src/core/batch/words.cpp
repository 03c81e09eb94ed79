// The table of words of the batch language: each word's arguments, its help in both
// languages, the function that runs it and how a failed line is put back. The parser, the
// undo journal, the console's routing and its help are all read from here.
#include <algorithm>

#include "core/batch/internal.h"

namespace quillery::batch {

namespace {

using namespace detail;

// clang-format off
constexpr Word WORDS[] = {
    // The state and font-wide switches.
    {"select", "all | upper | lower | digits | noms…", "all | upper | lower | digits | names…",
     "choisit les glyphes visés", "chooses the target glyphs", select_command, false, false},
    {"master", "id | nom", "id | name", "choisit le master de travail", "chooses the master to work in",
     master_command, false, false},
    {"language", "list | add nom", "list | add name", "couverture des langues, ou ajoute les glyphes d’une langue",
     "language coverage, or adds the glyphs of a language", language_command, false, false},
    {"autofeatures", "on | off", "on | off", "features régénérées après chaque commande",
     "features regenerated after each command", autofeatures_command, false, false},
    // The drawing of the target layers.
    {"offset", "dx dy [expand|contract|stroke] [round] [keep|grid]", "dx dy [expand|contract|stroke] [round] [keep|grid]",
     "décale les contours", "offsets the contours", offset_command, true},
    {"round", "[rayon]", "[radius]", "arrondit les angles", "rounds the corners", round_command, true},
    {"fit", "[pct]", "[pct]", "ajuste les poignées des courbes", "fits the curves' handles", fit_command, true},
    {"tidy", "", "", "retire les nœuds superflus", "removes needless nodes", tidy_command, true},
    {"smooth", "", "", "lisse les nœuds", "smooths the nodes", smooth_command, true},
    {"balance", "", "", "équilibre les poignées des segments", "balances the segments' handles", balance_command, true},
    {"overlap", "", "", "fusionne les chevauchements", "removes overlaps", overlap_command, true},
    {"correct", "", "", "corrige le sens des contours", "corrects the contours' direction", correct_command, true},
    {"simplify", "[tolérance] [curves]", "[tolerance] [curves]", "simplifie les contours", "simplifies the contours",
     simplify_command, true},
    {"extremes", "", "", "ajoute les nœuds aux extrêmes", "adds nodes at the extremes", extremes_command, true},
    {"harmonize", "[nodes|handles] [fidélité]", "[nodes|handles] [fidelity]", "harmonise les courbures aux jonctions",
     "harmonizes the curvature at the joins", harmonize_command, true},
    {"transform", "rotate|scale|slant valeur", "rotate|scale|slant value", "tourne, met à l’échelle ou penche",
     "rotates, scales or slants", transform_command, true},
    {"curvetoline", "", "", "adoucit les jonctions droite → courbe", "smooths the line → curve joins",
     curvetoline_command, true},
    {"redraw", "[tolérance]", "[tolerance]", "redessine les contours avec moins de nœuds",
     "redraws the contours with fewer nodes", redraw_command},
    {"skeletonize", "[pixels] [editable|faithful|exact]", "[pixels] [editable|faithful|exact]",
     "change les dessins pleins en traits de squelette", "turns filled drawings into skeleton strokes",
     skeletonize_command},
    {"align-zones", "[marge]", "[margin]", "aligne les bords proches sur les zones",
     "aligns the edges near a zone on it", align_zones_command},
    // Metrics, kerning, components, anchors, zones.
    {"metrics-update", "", "", "applique les clés de métrique", "applies the metrics keys", metrics_update_command},
    {"kern-clean", "[seuil]", "[threshold]", "retire les paires de crénage inutiles", "removes needless kerning pairs",
     kern_clean_command},
    {"autokern", "[force] [all] [replace]", "[strength] [all] [replace]", "crénage automatique", "automatic kerning",
     autokern_command},
    {"autospace", "[blanc] [profondeur]", "[space] [depth]", "approches automatiques", "automatic spacing",
     autospace_command},
    {"kerngroups", "propose [seuil] | compress [seuil]", "propose [threshold] | compress [threshold]",
     "propose ou compresse les groupes de crénage", "proposes or compresses kerning groups", kerngroups_command},
    {"space-classes", "", "", "espace par classes d’approche", "spaces by spacing classes", space_classes_command},
    {"components", "align [off] | resolve", "align [off] | resolve", "aligne ou résout les composants",
     "aligns or resolves the components", components_command},
    {"anchors", "[hauteur] | refresh | off", "[height] | refresh | off", "ancres de liaison", "connection anchors",
     anchors_command},
    {"zones", "[tolérance]", "[tolerance]", "relève les zones et les bords hors zone",
     "reports the zones and the edges off them", zones_command},
    {"rules", "[tolérance]", "[tolerance]", "relève les règles de dessin", "reports the drawing rules", rules_command},
    {"rule-stems", "[tolérance]", "[tolerance]", "relève les fûts hors règle", "reports the stems off the rules",
     rule_stems_command},
    // Derived masters and glyph sets.
    {"weight", "nom wght dx dy [exact]", "name wght dx dy [exact]", "dérive un master de graisse",
     "derives a weight master", weight_command},
    {"italic", "nom degrés", "name degrees", "dérive un master italique", "derives an italic master", italic_command},
    {"width", "nom pct [nostems]", "name pct [nostems]", "dérive un master de chasse", "derives a width master",
     width_command},
    {"weightaxis", "[light] [bold]", "[light] [bold]", "dérive l’axe de graisse", "derives the weight axis",
     weightaxis_command},
    {"smallcaps", "[pct] [compensate]", "[pct] [compensate]", "ajoute les petites capitales", "adds small capitals",
     smallcaps_command},
    {"smallforms", "[sups] [subs] [frac]", "[sups] [subs] [frac]", "ajoute exposants, indices et fractions",
     "adds superiors, inferiors and fractions", smallforms_command},
    {"tabular", "", "", "ajoute les chiffres tabulaires", "adds tabular figures", tabular_command},
    {"forms", "", "", "ajoute les formes initiales et finales", "adds initial and final forms", forms_command},
};
// clang-format on

}  // namespace

std::span<const Word> words() { return WORDS; }

const Word* find_word(std::string_view word) {
    const auto* it = std::find_if(std::begin(WORDS), std::end(WORDS), [&](const Word& w) { return w.word == word; });
    return it == std::end(WORDS) ? nullptr : it;
}

std::vector<std::string> help_lines(bool english) {
    std::vector<std::string> out;
    out.reserve(std::size(WORDS));
    for (const Word& w : WORDS) {
        const std::string_view arguments = english ? w.arguments_en : w.arguments_fr;
        const std::string_view help = english ? w.help_en : w.help_fr;
        out.push_back(fmt::format("{}{}{}{} {}", w.word, arguments.empty() ? "" : " ", arguments, english ? ":" : "\u00a0:", help));
    }
    return out;
}

}  // namespace quillery::batch
