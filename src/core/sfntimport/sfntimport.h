// Opening font binaries as editable fonts: a TrueType or OpenType font (the first font of a
// collection, or the sfnt data unpacked from WOFF and WOFF2) becomes a `model::Font` with its
// names, code points, cubic contours and components per master, kerning, anchors, substitutions
// as feature code and colour layers, plus a report of what it read and what it left behind.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/read_error.h"
#include "core/model/declarations.h"
#include "core/propose/propose.h"
#include "core/sfnt/bounds.h"
#include "core/sfnt/sfnt.h"

namespace quillery::sfntimport {

using Span = std::span<const std::uint8_t>;

// ---- The import report ----

// One thing an import did not read, kept as data: its kind and the values its words quote. It
// is worded where the report is shown (`text`), in the language of that place.
struct ImportNote {
    enum class Kind : std::uint8_t {
        // Tables the model does not take over.
        colr_v1,                 // COLR v1 glyphs (gradients, transforms), kept monochrome
        truetype_hinting,
        postscript_hints,
        aat_tables,              // the tags present, joined, in `values`
        bitmap_glyphs,           // the tags present, joined, in `values`
        vertical_metrics,
        math_tables,             // the tags present, joined, in `values`
        localized_names,         // the number of languages in `values`
        damaged_table,           // where the table stops fitting, in `bounds`
        // Values and fonts replaced or left.
        unusable_revision,       // the revision, to three decimals, in `values`
        collection,              // the number of fonts in `values`
        // Masters and outlines.
        intermediate_positions,  // `values`: the positions left out, the most masters taken
        variations_without_outlines,
        incompatible_outlines,   // the number of glyphs in `values`
        // Layout read in part.
        kerning_cut,             // `values`: the most entries read
        kern_subtables,          // `values`: the subtables other than format 0
        anchors_cut,             // `values`: the most entries read
        gpos_lookups,            // `values`: the kind of lookup (`lookup_kind_words`), their number, the feature tags
        gsub_lookups,            // `values`: the kind of lookup (`lookup_kind_words`), their number, the feature tags
        unwritable_substitutions,  // `values`: their number
        mark_filtering,          // `values`: the lookups, joined
        gsub_cut,                // `values`: the most rules read
        rejected_blocks,         // `values`: their number, the features, the parser's first words
    };
    Kind kind = Kind::colr_v1;
    std::vector<std::string> values = {};
    std::optional<sfnt::TableBounds> bounds = {};
    // The note in French or in English.
    std::string text(bool french) const;
    friend bool operator==(const ImportNote&, const ImportNote&) = default;
};

// The kinds of lookups a note names, in French (the label the readers give them: "PairPos hors
// kern", "contextuel chaîné") and in English.
struct LookupKindWords {
    const char* fr;
    const char* en;
};
std::span<const LookupKindWords> lookup_kind_words();

// What an import read and what it left behind, as data; a language is chosen only when a text
// is made. Travels with the font, never saved.
struct ImportReport {
    std::vector<std::string> axes;          // axis tags, in axis order
    std::vector<std::string> feature_tags;  // substitution features taken over
    std::vector<ImportNote> lost;
    std::uint64_t glyphs = 0;
    std::uint64_t masters = 0;
    std::uint64_t instances = 0;
    std::uint64_t kern_pairs = 0;
    std::uint64_t kern_groups = 0;
    std::uint64_t anchors = 0;
    std::uint64_t gsub_lookups = 0;
    std::optional<propose::LicenceKind> licence;

    void push_note(ImportNote::Kind kind, std::vector<std::string> values = {});
    // Notes joined by " ; " in French, "; " in English.
    std::string lost_text(bool french) const;
    // "2478 glyphs, 3 masters (wght), ..."
    std::string read_text(bool french) const;
    std::string licence_text(bool french) const;
    // The whole report in one line: what was read, what was not, the licence sentence.
    std::string summary(bool french) const;
};

// The first n texts of the list (fewer when it is shorter).
std::vector<std::string> first_strings(const std::vector<std::string>& list, std::size_t n);

// Rewrites the import comment lines of the font's feature code into the given language; does
// nothing for a font that was not imported from a binary.
void localize_import_notes(model::Font& font, bool french);

// ---- The import ----

// The editable font of a font binary's bytes (borrowed). Fails only when the bytes are not a
// readable font, or lack a usable head or maxp table; everything else degrades to defaults
// or to a note in the report (a damaged table's note names the table, the structure in it and
// the byte of the file at which it stops fitting).
std::expected<model::Font, files::ReadError> import(Span bytes);

// A tidy four-character vendor identifier: "{0x..}" escapes removed, printable ASCII only,
// padded with spaces; empty stays empty.
std::string clean_vendor_id(std::string_view text);
// The master an editor shows first: the default master of an imported font, otherwise the
// first master; empty when the font has none.
std::string initial_master(const model::Font& font);
// The axes' tags, in order.
std::vector<std::string> head_strings(const std::vector<model::Axis>& axes);

// ---- Stages of the import, open to tests ----

// A master as the import stages see it: its identifier and its normalised location, one 2.14
// value per axis (none for a static font).
struct ImportMaster {
    std::string id;
    std::vector<std::int16_t> coords;
};

// A drawn path as contours of model nodes. Closed contours of two nodes or more take a closing
// decision (whether the last node repeated the first and was dropped): computed when
// `decisions` is null, otherwise taken in order from it (false past its end).
struct PathContours {
    std::vector<model::Contour> contours;
    std::vector<bool> decisions;
};
PathContours contours_from_path(const sfnt::Path& path, const std::vector<bool>* decisions = nullptr);

// avar segment maps in table order, as (from, to) pairs of normalised values.
std::vector<std::vector<std::pair<double, double>>> avar_maps(Span avar);

// Feature tag → (script, language) → sorted lookup indices, from a ScriptList and FeatureList
// (each running from its start to the end of the layout table).
using LangSys = std::pair<std::string, std::string>;
using FeatureMap = std::map<std::string, std::map<LangSys, std::vector<std::uint16_t>>>;
FeatureMap feature_lookup_map(std::optional<Span> script_list, Span feature_list);

// A glyph name as feature code can write it (keywords escaped), or nothing when it cannot.
std::optional<std::string> fea_glyph_name(std::string_view name);
// "languagesystem {} {};" lines, DFLT first, each script's dflt first.
std::vector<std::string> language_system_lines(const std::set<LangSys>& systems);

}  // namespace quillery::sfntimport
