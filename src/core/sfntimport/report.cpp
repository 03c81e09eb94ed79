// The import report's texts and the localisation of the import comment lines.
#include <fmt/format.h>

#include "core/model/font.h"
#include "core/sfntimport/sfntimport.h"

namespace quillery::sfntimport {

namespace {

// Words an import report in French or English and switches the import comments in a font's
// features text between the two. Notes are stored as a kind plus raw values and turned into text
// only on request, so one report can be read in either language. summary chains what was read,
// what was lost and the licence statement. localize_import_notes relies on the same lost_text to
// recognise a line written earlier in the other language.
std::string join(const std::vector<std::string>& list, std::string_view separator) {
    std::string out;
    for (const auto& s : list) {
        // The separator depends on the text so far, not on the position: an empty first string
        // leaves no separator, while an empty string further on does.
        if (!out.empty()) out += separator;
        out += s;
    }
    return out;
}

}  // namespace

// The French labels double as keys. The positioning survey stores kinds such as "PairPos hors
// kern" in exactly this spelling; a label that differs from its entry would show up untranslated
// in English text.
std::span<const LookupKindWords> lookup_kind_words() {
    // Static storage keeps the returned span valid after the function ends.
    static constexpr LookupKindWords words[] = {
        {"contextuel", "contextual"},
        {"contextuel chaîné", "chained contextual"},
        {"inverse", "reverse"},
        {"PairPos hors kern", "PairPos outside kern"},
        {"CursivePos", "CursivePos"},
        {"MarkToLigature", "MarkToLigature"},
        {"SinglePos", "SinglePos"},
    };
    return words;
}

namespace {

// A kind of lookup in the language asked; a label of no known kind as it stands.
std::string lookup_kind(const std::string& label, bool french) {
    for (const LookupKindWords& w : lookup_kind_words())
        if (label == w.fr) return french ? w.fr : w.en;
    return label;
}

}  // namespace

// Picks the sentence for the kind and fills in the values by position. The order given to
// push_note must therefore match the indices used here.
std::string ImportNote::text(bool french) const {
    using K = Kind;
    auto v = [&](std::size_t i) -> const std::string& {
        // The lambda returns a reference, so the fallback has to outlive the call. A note with too
        // few values gets empty text in the gap instead of reading past the vector.
        static const std::string none;
        return i < values.size() ? values[i] : none;
    };
    auto say = [&](const char* fr, const char* en, auto&&... args) {
        // The format is chosen at run time, so the compiler cannot check it against the arguments.
        // Both languages must use placeholders that fit the same arguments in the same order; one
        // placeholder too many makes fmt throw.
        return fmt::format(fmt::runtime(french ? fr : en), std::forward<decltype(args)>(args)...);
    };
    switch (kind) {
    case K::colr_v1:
        return say("glyphes COLR v1 (dégradés, transformations) gardés monochromes", "COLR v1 glyphs (gradients, transforms) kept monochrome");
    case K::truetype_hinting: return say("hinting TrueType (à refaire à l’export)", "TrueType hinting (redo it on export)");
    case K::postscript_hints: return say("hints PostScript (recalculés à l’export)", "PostScript hints (recomputed on export)");
    case K::aat_tables: return say("tables AAT ({})", "AAT tables ({})", v(0));
    case K::bitmap_glyphs: return say("glyphes bitmap ou SVG ({})", "bitmap or SVG glyphs ({})", v(0));
    case K::vertical_metrics: return say("métriques verticales (vmtx)", "vertical metrics (vmtx)");
    case K::math_tables: return say("tables {}", "{} tables", v(0));
    case K::localized_names: return say("noms localisés ({} langue(s))", "localized names ({} language(s))", v(0));
    // The one kind worded from bounds instead of values; without bounds its text is empty.
    case K::damaged_table: return bounds ? sfnt::table_bounds_text(*bounds, french) : std::string();
    case K::unusable_revision:
        return say("révision de la fonte {} inutilisable : version 1.0 gardée", "font revision {} unusable: version 1.0 kept", v(0));
    case K::collection:
        return say("collection de {} fontes : seule la première est ouverte (une fonte à la fois)",
                   "collection of {} fonts: only the first one is opened (one font at a time)", v(0));
    case K::intermediate_positions:
        return say("{} position(s) intermédiaire(s) de gvar au-delà de {} masters (rendues par interpolation, approchées)",
                   "{} intermediate gvar position(s) beyond {} masters (approximated by interpolation)", v(0), v(1));
    case K::variations_without_outlines:
        return say("variations sans gvar ni CFF2 : seuls les métriques et le défaut sont relus",
                   "variations without gvar or CFF2: only metrics and the default are read");
    case K::incompatible_outlines:
        return say("{} glyphe(s) aux contours incompatibles entre masters, gardés tels qu’au défaut",
                   "{} glyph(s) with outlines incompatible between masters, kept as at the default", v(0));
    case K::kerning_cut:
        return say("crénage : plus de {} entrées, la suite n’est pas lue", "kerning: more than {} entries, the rest is not read", v(0));
    case K::kern_subtables:
        return say("table kern : {} sous-table(s) hors format 0", "kern table: {} subtable(s) other than format 0", v(0));
    case K::anchors_cut:
        return say("ancres : plus de {} entrées, la suite n’est pas lue", "anchors: more than {} entries, the rest is not read", v(0));
    // Only the kind is translated; the count and tags go in as stored. The values "PairPos hors
    // kern", "2" and "dist" read "GPOS PairPos outside kern: 2 lookup(s) (dist)" in English.
    case K::gpos_lookups: return say("GPOS {} : {} lookup(s) ({})", "GPOS {}: {} lookup(s) ({})", lookup_kind(v(0), french), v(1), v(2));
    case K::gsub_lookups: return say("GSUB {} : {} lookup(s) ({})", "GSUB {}: {} lookup(s) ({})", lookup_kind(v(0), french), v(1), v(2));
    case K::unwritable_substitutions:
        return say("{} substitution(s) aux noms de glyphes hors syntaxe FEA", "{} substitution(s) with glyph names outside FEA syntax", v(0));
    case K::mark_filtering:
        return say("GSUB : filtrage des marques ignoré (lookups {})", "GSUB: mark filtering ignored (lookups {})", v(0));
    case K::gsub_cut:
        return say("GSUB : plus de {} règles, la suite n’est pas lue", "GSUB: more than {} rules, the rest is not read", v(0));
    case K::rejected_blocks:
        return say("GSUB : {} bloc(s) refusé(s) par l’analyseur de features ({}) : « {} »",
                   "GSUB: {} block(s) rejected by the feature parser ({}): “{}”", v(0), v(1), v(2));
    }
    // Reached only by a kind that has no case above.
    return {};
}

void ImportReport::push_note(ImportNote::Kind kind, std::vector<std::string> values) {
    lost.push_back(ImportNote{.kind = kind, .values = std::move(values)});
}

// Keeps the notes in the order they were pushed. The wording has to be reproducible, because
// localize_import_notes compares whole lines built from it.
std::string ImportReport::lost_text(bool french) const {
    std::vector<std::string> notes;
    notes.reserve(lost.size());
    for (const ImportNote& note : lost) notes.push_back(note.text(french));
    return join(notes, french ? " ; " : "; ");
}

// The glyph count is always given and the other parts only when there is something to tell,
// masters from two upwards. A font with 250 glyphs, one master and nothing else reads "250
// glyphs".
std::string ImportReport::read_text(bool french) const {
    std::vector<std::string> parts;
    parts.push_back(fmt::format("{} {}", glyphs, french ? "glyphes" : "glyphs"));
    if (masters >= 2) parts.push_back(fmt::format("{} masters ({})", masters, join(axes, ", ")));
    if (instances != 0) parts.push_back(fmt::format("{} instances", instances));
    if (kern_pairs != 0)
        parts.push_back(fmt::format(fmt::runtime(french ? "crénage {} paires, {} groupes" : "kerning {} pairs, {} groups"), kern_pairs,
                                    kern_groups));
    if (anchors != 0) parts.push_back(fmt::format("{} {}", anchors, french ? "ancres" : "anchors"));
    if (gsub_lookups != 0)
        parts.push_back(fmt::format("GSUB {} lookups ({}{})", gsub_lookups, join(first_strings(feature_tags, 6), ", "),
                                    feature_tags.size() > 6 ? "…" : ""));
    return join(parts, ", ");
}

std::string ImportReport::licence_text(bool french) const {
    // A report without licence information is treated like one whose licence is unstated.
    const auto kind = licence ? licence->kind : propose::LicenceKind::Unstated;
    switch (kind) {
    case propose::LicenceKind::Free:
        return french ? "licence libre : modifications permises dans ses conditions"
                      : "free licence: changes allowed under its terms";
    case propose::LicenceKind::Commercial:
        return french ? "licence commerciale ou propriétaire : importer cette fonte n’en donne pas le droit de "
                        "modification"
                      : "commercial or proprietary licence: importing this font does not give you the right to modify it";
    case propose::LicenceKind::Unrecognised:
        return french ? "licence non reconnue (texte présent dans la table name, à lire) : importer cette fonte n’en "
                        "donne pas le droit de modification"
                      : "licence not recognised (text present in the name table, read it): importing this font does "
                        "not give you the right to modify it";
    // Leaves the switch for the final return, which also answers for any value outside the cases.
    case propose::LicenceKind::Unstated: break;
    }
    return french ? "licence non renseignée : importer une fonte n’en donne pas le droit de modification"
                  : "licence not stated: importing a font does not give you the right to modify it";
}

std::string ImportReport::summary(bool french) const {
    // French typography puts a space before the colon; the no-break one keeps the colon from
    // starting a new line.
    const char* k = french ? "\u00a0:" : ":";
    const std::string read = fmt::format("{}{} {}", french ? "relu" : "read", k, read_text(french));
    // With no losses the "not read" part is dropped entirely, instead of leaving a label with
    // nothing after it.
    if (lost.empty()) return fmt::format("{} — {}", read, licence_text(french));
    return fmt::format("{} — {}{} {} — {}", read, french ? "non relu" : "not read", k, lost_text(french),
                       licence_text(french));
}

std::vector<std::string> first_strings(const std::vector<std::string>& list, std::size_t n) {
    // The limit is clamped to the size, so asking for 6 of 4 strings copies all 4 and an empty
    // list gives an empty result.
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size()))};
}

// Goes through the features text line by line and replaces the import comments with their
// counterparts in the language asked. The import report is needed to rebuild the line listing the
// losses, so a font without one is left alone.
void localize_import_notes(model::Font& font, bool french) {
    if (!font.import_report) return;
    const ImportReport& report = *font.import_report;
    // Whole lines in both languages, matched exactly. A comment that was edited by hand, or
    // written with other wording, matches neither side and stays as it is.
    const std::pair<std::string, std::string> pairs[] = {
        {"# Import : non relu — " + report.lost_text(true), "# Import: not read — " + report.lost_text(false)},
        {"# Substitutions reprises de la fonte importée (simples, multiples, alternatives et ligatures ; les règles "
         "contextuelles ne sont pas reprises)",
         "# Substitutions taken from the imported font (single, multiple, alternate and ligature; contextual rules "
         "are not taken)"},
        {"# Systèmes d’écriture de la fonte importée : le crénage et les ancres jouent pour chacun",
         "# Writing systems of the imported font: kerning and anchors apply to each of them"},
    };
    std::string out;
    std::string_view text = font.features;
    bool first = true;
    while (true) {
        // On the last line find gives npos, and substr(0, npos) then takes all the rest.
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The carriage return is removed so that lines ending in CR LF can match. It is not put
        // back, so such text comes out with plain line feeds.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        std::string_view replaced = line;
        for (const auto& [fr, en] : pairs) {
            // The test is against line, not replaced, so a line already in the language asked
            // passes unchanged and a replacement is never translated back.
            if (french && line == en) replaced = fr;
            if (!french && line == fr) replaced = en;
        }
        // The line feed goes before every line but the first, which keeps their number: "a\nb\n"
        // splits into "a", "b" and an empty line, and joins back to the same text.
        if (!first) out += '\n';
        out += replaced;
        first = false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Trailing line feeds are not a difference: an untouched text keeps them as they are.
    auto trim = [](std::string_view s) {
        while (s.ends_with('\n')) s.remove_suffix(1);
        return s;
    };
    // The assignment has to wait until the loop is over, because text and line are views into
    // font.features.
    if (trim(out) != trim(font.features)) font.features = std::move(out);
}

}  // namespace quillery::sfntimport
