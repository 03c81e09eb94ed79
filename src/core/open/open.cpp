/*
 * Turns a path into a font, and what the reading left aside into English or French sentences.
 * `open_font` picks a reader from the lower-cased extension alone. Glyphs and UFO sources then
 * pass through `noting_build`, which adds what the build will derive or omit; project files get a
 * check of their includes instead. The text functions only read the `ImportNotes` they are given:
 * `notes_summary` strings its sentences together and ends with `left_out_text`, while
 * `repairs_text` stands apart and has to be asked for by itself.
 */
#include "core/open/open.h"

#include <fmt/format.h>

#include "core/compile/compile.h"
#include "core/fea/fea.h"
#include "core/files/files.h"
#include "core/files/read_error.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "core/sfntimport/sfntimport.h"
#include "core/ufo/ufo.h"
#include "core/woff/woff.h"

namespace quillery::open {

namespace fs = std::filesystem;

std::string extension_of(std::string_view path) {
    // A folder named with a trailing separator ("Family.glyphspackage/", as a shell completes it)
    // is still that folder.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // The loop above stops at one character, so "/" stays whole here; its filename is empty and it
    // ends without an extension.
    std::string name = fs::path(path).filename().string();
    if (name == "..") return {};
    const auto dot = name.rfind('.');
    // The cut is made at the last dot: `Family.Bold.UFO` is cut after index 11 and gives `ufo`,
    // while `.ufo`, with its last dot at index 0, gives nothing.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    // The cast to unsigned char is needed because `std::tolower` is undefined for negative values
    // other than EOF, which the bytes of a non-ASCII name give where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Compares exactly, so the extension must already be in lower case, as `extension_of` returns it.
bool is_project_extension(std::string_view extension) { return extension == "quillery" || extension == "sorrelwyn"; }

const std::vector<FileKind>& file_kinds() {
    // Built on the first call and shared by reference afterwards. `open_font` does not consult
    // this table but tests its own strings, so an extension added here needs a branch there too;
    // without one, a listed file ends as `unrecognised_format`.
    static const std::vector<FileKind> kinds = {
        {"Quillery", {"quillery", "sorrelwyn"}},
        {"Glyphs", {"glyphs", "glyphspackage"}},
        {"UFO / designspace", {"ufo", "designspace"}},
        {"TrueType / OpenType / WOFF", {"ttf", "otf", "ttc", "otc", "woff", "woff2"}},
    };
    return kinds;
}

std::vector<std::string> openable_extensions() {
    std::vector<std::string> out;
    // Flattens the table kind by kind and copies each view into a string of its own, without
    // removing duplicates.
    for (const FileKind& kind : file_kinds())
        for (std::string_view ext : kind.extensions) out.emplace_back(ext);
    return out;
}

namespace {

// What the build makes of a source otherwise than it states, noted at opening: the kerning it
// leaves out, as the source asks, with its number of pairs; the caret values it derives for the
// masters that leave out what another master states.
std::expected<model::Font, files::ReadError> noting_build(std::expected<model::Font, files::ReadError> font) {
    // A failed read passes through as it is, since there is no font to put notes on.
    if (!font) return font;
    // Set before the early return below, because derived carets are noted whatever becomes of the
    // kerning.
    font->load_notes.derived = compile::derived_caret_values(*font);
    const compile::Generated kern = compile::generated_features(font->features, font->feature_writers).kern;
    // Two outcomes mean that the stored kerning goes unbuilt: the font's own code takes its place,
    // or the feature writers leave it out. For the others the kerning notes stay as the reader
    // left them.
    if (kern != compile::Generated::font_code && kern != compile::Generated::left_out) return font;
    // Pairs are summed over the masters, so one pair kerned in three masters counts three times.
    // Two masters that each have rows of 2 and 3 pairs give 10.
    std::size_t pairs = 0;
    for (const auto& m : font->masters)
        for (const auto& [first, row] : m.kerning) pairs += row.size();
    font->load_notes.unbuilt_kerning_pairs = pairs;
    // True selects the sentence about feature writers in `notes_summary`, false the one about the
    // kern feature. With no pairs it stays false, and the summary, which tests the count first,
    // says neither.
    font->load_notes.unbuilt_kerning_by_writers = pairs != 0 && kern == compile::Generated::left_out;
    return font;
}

}  // namespace

// A reader's error is handed on to the caller. The errors made here are for three cases: a binary
// that cannot be read from disk, a WOFF that cannot be unpacked, and an extension that no branch
// takes, which includes a path without one.
std::expected<model::Font, files::ReadError> open_font(const fs::path& path, const OpenOptions& options) {
    // Only the two UFO readers receive this option; the other branches do not look at
    // `backgrounds`.
    const ufo::ImportOptions sources{.backgrounds = options.backgrounds};
    using Kind = files::ReadError::Kind;
    const std::string ext = extension_of(path.string());
    if (is_project_extension(ext)) {
        // The project keeps its feature code's includes as written: a file no longer where its
        // source's folder puts it is said.
        auto font = project::load(path);
        // Guarded because a failed load has no font to look into. The includes are looked up with
        // the font's own `include_folder`; the path opened here is not passed.
        if (font) font->load_notes.unread_includes = fea::unread_includes(font->features, font->include_folder);
        return font;
    }
    // Both forms go to one importer, which gets the path and has to tell a single file from a
    // package folder itself.
    if (ext == "glyphs" || ext == "glyphspackage") return noting_build(glyphs::import(path.string()));
    if (ext == "ufo") return noting_build(ufo::import_ufo(path.string(), sources));
    if (ext == "designspace") return noting_build(ufo::import_designspace(path.string(), sources));
    files::ReadError e;
    if (ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc" || ext == "woff" || ext == "woff2") {
        auto file = files::read_bytes(path);
        if (!file) {
            // Only `io` is set and the kind keeps its default, unlike the unpacking failure below,
            // which sets a kind and a detail in each language.
            e.io = file.error();
            return std::unexpected(std::move(e));
        }
        // This is a view, not a copy: `file` owns the memory and must stay alive while `bytes` is
        // used, so the declaration cannot move out of this block without it.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
        if (ext == "woff" || ext == "woff2") {
            // WOFF data is unpacked first so that one importer serves all six binary extensions.
            // The extension, not the data's signature, chooses the unpacker: WOFF2 data in a file
            // named `.woff` goes to `unwoff1`.
            auto unpacked = ext == "woff" ? woff::unwoff1(bytes) : woff::unwoff2(bytes);
            if (!unpacked) {
                e.kind = Kind::unreadable_binary;
                // Both languages are filled in now, because the language is not known here and the
                // unpacker's own error value is not kept in `e`.
                e.detail = woff::text(unpacked.error(), true);
                e.detail_fr = woff::text(unpacked.error(), false);
                return std::unexpected(std::move(e));
            }
            return sfntimport::import(*unpacked);
        }
        return sfntimport::import(bytes);
    }
    e.kind = Kind::unrecognised_format;
    return std::unexpected(std::move(e));
}

namespace {

// A count with its thousands apart: "2,130" in English, "2 130" (no-break space) in French.
std::string count_text(std::size_t n, bool english) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits still to be written, this one included,
        // are a multiple of three. For 2130, i = 1 leaves 3, so the comma follows the 2. The test
        // on i keeps 130 from starting with a separator.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += english ? "," : "\u00a0";
        out += digits[i];
    }
    return out;
}

// Singular and plural are both spelled out in full because a French plural can change several
// words, as in `clé de métrique` and `clés de métrique`, or `autre calque` and `autres calques`.
struct LeftWords {
    model::ImportNotes::Left kind;
    const char* fr_one;
    const char* fr_many;
    const char* en_one;
    const char* en_many;
};

using Left = model::ImportNotes::Left;
// `left_out_text` walks the rows from top to bottom, so their order is the order of the sentence
// shown, whatever the order of the enum. Rows may be moved without touching any other code.
constexpr LeftWords left_words[] = {
    {Left::background_layers, "arrière-plan de calque", "arrière-plans de calques", "background layer", "background layers"},
    {Left::other_layers, "autre calque", "autres calques", "other layer", "other layers"},
    {Left::hints, "hint", "hints", "hint", "hints"},
    {Left::metrics_keys, "clé de métrique", "clés de métrique", "metrics key", "metrics keys"},
    {Left::custom_parameters, "paramètre personnalisé", "paramètres personnalisés", "custom parameter", "custom parameters"},
    {Left::colours, "couleur", "couleurs", "colour", "colours"},
    {Left::user_data, "donnée utilisateur", "données utilisateur", "user data entry", "user data entries"},
    {Left::guides, "guide", "guides", "guide", "guides"},
    {Left::alignment_zones, "zone d’alignement", "zones d’alignement", "alignment zone", "alignment zones"},
    {Left::stems, "fût", "fûts", "stem", "stems"},
    {Left::rtl_kerning, "paire de crénage de droite à gauche", "paires de crénage de droite à gauche",
     "right-to-left kerning pair", "right-to-left kerning pairs"},
    {Left::notes, "note", "notes", "note", "notes"},
    {Left::images, "image", "images", "image", "images"},
    {Left::font_lib_keys, "clé de la lib de la fonte", "clés de la lib de la fonte", "font lib key", "font lib keys"},
    {Left::glyph_lib_keys, "clé de lib de glyphe", "clés de lib de glyphe", "glyph lib key", "glyph lib keys"},
    {Left::info_keys, "clé d’information de la fonte", "clés d’information de la fonte", "font information key",
     "font information keys"},
};
// Stops the build when the number of rows and the enum's `count_` part ways, as when a kind is
// added without its words. It compares numbers only, so each kind still has to have exactly one
// row: a repeated row would be said and counted twice.
static_assert(std::size(left_words) == static_cast<std::size_t>(Left::count_));

}  // namespace

std::string left_out_text(const model::ImportNotes& notes, bool english) {
    std::vector<std::string> parts;
    // Sums the items, not the kinds, because it picks the verb: one hint alone gives "is", one
    // hint and one note give 2 and so "are".
    std::size_t total = 0;
    for (const LeftWords& w : left_words) {
        const std::size_t n = notes.left_count(w.kind);
        if (n == 0) continue;
        total += n;
        // The plural form is used for every count but 1; zero has already been skipped, so a part
        // is never written for a kind that lost nothing.
        std::string part = fmt::format("{} {}", count_text(n, english),
                                       n == 1 ? (english ? w.en_one : w.fr_one) : (english ? w.en_many : w.fr_many));
        // The custom parameters are named, each once in the file's order, with the number of
        // times the file states it when that is more than once.
        if (w.kind == Left::custom_parameters && notes.custom_parameter_names.size() == n) {
            // The names are listed only when there is one for each counted parameter; otherwise
            // the bare count stands, rather than beside a list that disagrees with it. A vector
            // with a linear search keeps the order of first appearance: A, B, A comes out as "A
            // ×2, B". The views point into `notes`, which outlives them.
            std::vector<std::pair<std::string_view, std::size_t>> names;
            for (const auto& name : notes.custom_parameter_names) {
                auto it = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.first == name; });
                if (it == names.end()) names.emplace_back(name, 1);
                else ++it->second;
            }
            std::string list;
            for (std::size_t i = 0; i < names.size(); ++i)
                list += names[i].second == 1 ? fmt::format("{}{}", i ? ", " : "", names[i].first)
                                             : fmt::format("{}{} \u00d7{}", i ? ", " : "", names[i].first, count_text(names[i].second, english));
            part += fmt::format(" ({})", list);
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    if (!parts.empty()) {
        std::string list;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // The last part is joined with the word, the earlier ones with commas: three parts
            // give "x, y and z", two give "x and y", and a single part gets no joint.
            if (i != 0) list += i + 1 == parts.size() ? (english ? " and " : " et ") : ", ";
            list += parts[i];
        }
        // The French form has no verb to agree, so `total` matters in English only.
        out = english ? fmt::format("{} {} not kept.", list, total == 1 ? "is" : "are")
                      : fmt::format("Non gardés\u00a0: {}.", list);
    }
    // These pairs stay in the font, so they are kept out of `total` and of the "not kept"
    // sentence. They get one of their own, even when nothing else was left out.
    if (const std::size_t n = notes.undefined_group_pairs; n != 0) {
        const std::string count = count_text(n, english);
        const std::string& ex = notes.undefined_group_example;
        std::string sentence =
            english ? (n == 1 ? fmt::format("1 kerning pair names a group the file does not define ({}): the font keeps "
                                            "it, but the build and the UFO export leave it out.",
                                            ex)
                              : fmt::format("{} kerning pairs name a group the file does not define (such as {}): the font "
                                            "keeps them, but the build and the UFO export leave them out.",
                                            count, ex))
                    : (n == 1 ? fmt::format("1 paire de crénage nomme un groupe que le fichier ne définit pas ({})\u00a0: "
                                            "la fonte la garde, mais la compilation et l’export UFO la laissent de côté.",
                                            ex)
                              : fmt::format("{} paires de crénage nomment un groupe que le fichier ne définit pas (comme "
                                            "{})\u00a0: la fonte les garde, mais la compilation et l’export UFO les laissent "
                                            "de côté.",
                                            count, ex));
        // The space is added only after a first sentence, so the text does not begin with a blank
        // when undefined groups are all there is to say.
        out += (out.empty() ? "" : " ") + sentence;
    }
    return out;
}

namespace {

// What was left out of a designspace rule, and why.
std::string dropped_rule_text(const model::ImportNotes::DroppedConditions& d, bool english) {
    using Reason = model::ImportNotes::DroppedConditions::Reason;
    // There is no default case, which lets compilers that warn of unhandled enumerators point here
    // when a reason is added. The meaning of `count` and `axis` changes with the reason, so each
    // case must word them for itself.
    switch (d.reason) {
    case Reason::unknown_axis:
        return english ? fmt::format("Rule “{}”: {} condition(s) name the axis {}, which the document does not declare; "
                                     "their sets were left out.",
                                     d.rule, d.count, d.axis)
                       : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: {} condition(s) nomment l’axe {}, que le document ne "
                                     "déclare pas\u00a0; leurs jeux sont écartés.",
                                     d.rule, d.count, d.axis);
    case Reason::not_a_number:
        // Here `count` is the number of conditions in the set that was dropped, where for an
        // unknown axis it is the number of conditions that name the axis. `value` holds the text
        // of the offending bound.
        return english ? fmt::format("Rule “{}”: a bound on the axis {} is not a number ({}); the set of {} condition(s) "
                                     "holding it was left out.",
                                     d.rule, d.axis, d.value, d.count)
                       : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: une borne sur l’axe {} n’est pas un nombre ({})\u00a0; "
                                     "le jeu de {} condition(s) qui la porte est écarté.",
                                     d.rule, d.axis, d.value, d.count);
    case Reason::inverted:
        return english ? fmt::format("Rule “{}”: on the axis {} the minimum is above the maximum ({}); the set of {} "
                                     "condition(s) holding it was left out.",
                                     d.rule, d.axis, d.value, d.count)
                       : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: sur l’axe {} le minimum dépasse le maximum ({})\u00a0; "
                                     "le jeu de {} condition(s) qui le porte est écarté.",
                                     d.rule, d.axis, d.value, d.count);
    case Reason::empty_set:
        return english ? fmt::format("Rule “{}”: a set without a condition was left out.", d.rule)
                       : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: un jeu sans condition est écarté.", d.rule);
    case Reason::missing_glyph:
        // In this case `axis` carries the name of the missing glyph, and `count` is a number of
        // substitutions, not of conditions.
        return english ? fmt::format("Rule “{}”: {} substitution(s) name the glyph {}, which the font does not have; "
                                     "no build applies them.",
                                     d.rule, d.count, d.axis)
                       : fmt::format("Règle «\u00a0{}\u00a0»\u00a0: {} substitution(s) nomment le glyphe {}, que la fonte "
                                     "n’a pas\u00a0; aucune compilation ne les applique.",
                                     d.rule, d.count, d.axis);
    }
    return {};
}

}  // namespace

std::string repairs_text(const model::ImportNotes& notes, bool english) {
    using Repair = model::ImportNotes::Repair;
    // Each entry ties a bit of `Repair::parts` to its French word, then its English one; swapping
    // the two would swap the languages. The order of the table is the order of the words after
    // each record.
    static constexpr std::pair<std::uint16_t, std::pair<const char*, const char*>> parts[] = {
        {Repair::nodes, {"nœuds", "nodes"}},
        {Repair::advance, {"chasse", "advance width"}},
        {Repair::components, {"composants", "components"}},
        {Repair::anchors, {"ancres", "anchors"}},
        {Repair::guides, {"guides", "guides"}},
        {Repair::notes, {"notes", "notes"}},
        {Repair::metrics, {"mesures", "metrics"}},
        {Repair::location, {"position", "location"}},
        {Repair::kerning, {"crénage", "kerning"}},
        {Repair::bounds, {"bornes", "bounds"}},
        {Repair::map, {"correspondance", "map"}},
        {Repair::other_values, {"autres valeurs", "other values"}},
    };
    constexpr std::size_t shown = 8;
    std::string out;
    // Eight repairs are all shown and nothing follows them; with nine, the first eight are shown
    // and the mark after the loop stands for the rest.
    for (std::size_t i = 0; i < notes.repairs.size() && i < shown; ++i) {
        const Repair& r = notes.repairs[i];
        std::string record;
        switch (r.record) {
        case Repair::Record::layer:
            // `fmt::runtime` is needed because the language chooses the format string at run time,
            // while fmt checks plain format strings at compile time. A layer is the one record
            // that takes two names, its own and that of the layer.
            record = fmt::format(fmt::runtime(english ? "{} in {}" : "{} dans {}"), r.name, r.layer);
            break;
        case Repair::Record::glyph: record = fmt::format("{} {}", english ? "glyph" : "glyphe", r.name); break;
        case Repair::Record::master: record = fmt::format("master {}", r.name); break;
        case Repair::Record::axis: record = fmt::format("{} {}", english ? "axis" : "axe", r.name); break;
        case Repair::Record::instance: record = fmt::format("instance {}", r.name); break;
        case Repair::Record::rule: record = fmt::format("{} {}", english ? "rule" : "règle", r.name); break;
        // This record has no name to show, so `r.name` is not used.
        case Repair::Record::other: record = english ? "other data" : "autres données"; break;
        }
        std::string what;
        // The bits are tested one by one, so a record with several repaired parts lists them all:
        // nodes and anchors give "nodes, anchors".
        for (const auto& [bit, words] : parts)
            if (r.parts & bit) what += (what.empty() ? "" : ", ") + std::string(english ? words.second : words.first);
        out += (out.empty() ? "" : english ? "; " : "\u00a0; ") + record + (english ? ": " : "\u00a0: ") + what;
    }
    if (notes.repairs.size() > shown) out += english ? "; …" : "\u00a0; …";
    return out;
}

// What the notes say of the glyph data beside the source: read (how many glyphs it classed, a
// name it lists twice) or not read, and why.
std::vector<std::string> glyph_data_sentences(const model::ImportNotes::GlyphData& data, bool english) {
    // There are three outcomes: data that was read gives one or two sentences, data that was not
    // read gives one with the cause, and data neither read nor at fault leaves the list empty.
    std::vector<std::string> out;
    if (data.read) {
        const std::size_t n = data.classed;
        const std::string count = count_text(n, english);
        out.push_back(english ? fmt::format("The glyph data beside the source (GlyphData.xml) was read: it classed {} glyph{}.", count,
                                       n == 1 ? "" : "s")
                         : fmt::format("Les données de glyphes à côté de la source (GlyphData.xml) ont été lues\u00a0: elles ont "
                                       "classé {} glyphe{}.",
                                       count, n == 1 ? "" : "s"));
        // Asked only of data that was read, after the count of classed glyphs. The example is
        // quoted before it is placed in the sentence.
        if (const std::size_t twice = data.doubled; twice != 0) {
            const std::string ex = lang::quote(data.doubled_example);
            out.push_back(english ? (twice == 1 ? fmt::format("It lists the name {} twice: the last record is taken.", ex)
                                           : fmt::format("It lists {} names twice (as {}): the last record of each is taken.",
                                                         count_text(twice, true), ex))
                             : (twice == 1 ? fmt::format("Elles donnent deux fois le nom {}\u00a0: le dernier enregistrement est "
                                                         "pris.",
                                                         ex)
                                           : fmt::format("Elles donnent {} noms deux fois (comme {})\u00a0: le dernier "
                                                         "enregistrement de chacun est pris.",
                                                         count_text(twice, false), ex)));
        }
    } else if (!data.fault.empty()) {
        // `data.fault` alone decides whether this is said, in French too, so whoever fills
        // `fault_fr` must also fill `fault`.
        out.push_back(english ? fmt::format("The glyph data beside the source was not read ({}): the built-in data classes the glyphs.",
                                       data.fault)
                         : fmt::format("Les données de glyphes à côté de la source n’ont pas été lues ({})\u00a0: les données "
                                       "intégrées classent les glyphes.",
                                       data.fault_fr));
    }
    return out;
}

// The sentences come in a fixed order, each behind a test of its own list or count, so notes with
// nothing to say give an empty string. A new kind of note needs such a test as well.
std::string notes_summary(const model::ImportNotes& notes, bool english) {
    // French sets a space before the colon; it is a no-break space so that the colon cannot wrap
    // to the start of a line.
    const char* separator = english ? ":" : "\u00a0:";
    std::string out;
    // Puts one space between sentences. An empty text passed in would still add that space, so
    // what may be empty is tested before the call.
    auto sentence = [&](const std::string& text) { out += (out.empty() ? "" : " ") + text; };
    auto join = [](const std::vector<std::string>& list) {
        std::string s;
        for (const auto& x : list) s += (s.empty() ? "" : ", ") + x;
        return s;
    };
    if (!notes.quadratic_paths.empty())
        sentence(fmt::format("{}{} {}.", english ? "Quadratic paths converted to cubic curves" : "Chemins quadratiques convertis en courbes cubiques",
                             separator, join(notes.quadratic_paths)));
    if (!notes.lost_code_points.empty())
        sentence(fmt::format("{}{} {}.", english ? "Unreadable code points left out" : "Points de code illisibles écartés",
                             separator, join(notes.lost_code_points)));
    // Each dropped entry gets its own sentence instead of a place in a joined list, since the
    // wording depends on its reason.
    for (const auto& d : notes.dropped_conditions) sentence(dropped_rule_text(d, english));
    if (!notes.left_instances.empty())
        sentence(fmt::format("{}{} {}.",
                             english ? "Instances left out, at a value that is not a number"
                                     : "Instances écartées, à une valeur qui n’est pas un nombre",
                             separator, join(notes.left_instances)));
    if (!notes.replaced.empty())
        sentence(fmt::format("{}{} {}.", english ? "Values read as others" : "Valeurs lues autrement", separator,
                             join(notes.replaced)));
    // `noting_build` fills this list for Glyphs and UFO sources, from what the build itself
    // computes, so the text describes the build's result and not a change to the font.
    if (!notes.derived.empty())
        sentence(fmt::format("{}{} {}.",
                             english ? "Values derived by the build for the masters that leave out what another master states, "
                                       "from each one's italic angle, and interpolated by the instances as the variable font varies "
                                       "them"
                                     : "Valeurs dérivées par la compilation pour les masters qui omettent ce qu’un autre master "
                                       "indique, de l’angle d’italique de chacun, et interpolées par les instances comme la fonte "
                                       "variable les fait varier",
                             separator, join(notes.derived)));
    // Only a count and one example are kept, not every glyph: a single case names the example as
    // the glyph concerned, several introduce it with "such as".
    if (const std::size_t n = notes.doubled_group_glyphs; n != 0) {
        const std::string count = count_text(n, english);
        const std::string& ex = notes.doubled_group_example;
        sentence(english ? (n == 1 ? fmt::format("1 glyph is in two kerning groups of one side ({}): the build uses the "
                                                 "first.",
                                                 ex)
                                   : fmt::format("{} glyphs are in two kerning groups of one side (such as {}): the build "
                                                 "uses the first.",
                                                 count, ex))
                         : (n == 1 ? fmt::format("1 glyphe est dans deux groupes de crénage d’un même côté ({})\u00a0: la "
                                                 "compilation prend le premier.",
                                                 ex)
                                   : fmt::format("{} glyphes sont dans deux groupes de crénage d’un même côté (comme "
                                                 "{})\u00a0: la compilation prend le premier.",
                                                 count, ex)));
    }
    // Zero covers two cases alike: kerning that the build does make, and kerning left out of a
    // font that has no pairs.
    if (const std::size_t n = notes.unbuilt_kerning_pairs; n != 0) {
        const std::string count = count_text(n, english);
        if (notes.unbuilt_kerning_by_writers)
            sentence(english ? fmt::format("The source's feature writers make no kerning: the build leaves out its {} kerning pair{}.",
                                           count, n == 1 ? "" : "s")
                             : fmt::format("Les générateurs de code de la source ne font pas de crénage\u00a0: la compilation laisse "
                                           "de côté ses {} paire{} de crénage.",
                                           count, n == 1 ? "" : "s"));
        else
            sentence(english ? fmt::format("The source's kern feature takes the place of its kerning: the build leaves out its {} "
                                           "kerning pair{}.",
                                           count, n == 1 ? "" : "s")
                             : fmt::format("La feature kern de la source tient lieu de son crénage\u00a0: la compilation laisse de "
                                           "côté ses {} paire{} de crénage.",
                                           count, n == 1 ? "" : "s"));
    }
    for (const std::string& text : glyph_data_sentences(notes.glyph_data, english)) sentence(text);
    // Each unread include has its own sentence, because its path and cause are its own;
    // `open_font` fills this list for project files.
    for (const auto& unread : notes.unread_includes)
        sentence(english ? fmt::format("The feature code includes {}, which cannot be read ({}): the code keeps the include, and "
                                       "the build needs the file.",
                                       unread.path, unread.cause)
                         : fmt::format("Le code de features inclut {}, qui ne peut pas être lu ({})\u00a0: le code garde "
                                       "l’inclusion, et la compilation a besoin du fichier.",
                                       unread.path, unread.cause_fr));
    // Tested for emptiness because `sentence` would otherwise add a trailing space. As the summary
    // already ends with this text, a caller that shows the summary should not add `left_out_text`
    // again.
    if (std::string left = left_out_text(notes, english); !left.empty()) sentence(left);
    return out;
}

}  // namespace quillery::open
