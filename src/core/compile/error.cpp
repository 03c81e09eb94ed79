// The words of the compiler's errors, in both interface languages.
#include <fmt/format.h>

#include <ostream>

#include "core/compile/builder.h"
#include "core/compile/compile.h"
#include "core/features/features.h"
#include "core/interp/interp.h"
#include "core/lang/lang.h"

namespace quillery::compile {

namespace error_words {

using K = Error::Kind;

// The glyph faults said by one fixed text, then the glyph's name.
struct Words {
    K kind;
    // French comes before English here, in both tables and in the argument order of `lang::tr`.
    // Swapping the two strings of a row compiles without complaint and gives each reader the other
    // language.
    const char* fr;
    const char* en;
};
// `fault_text` searches this table before any switch, and `glyph_fault` appends " : " and the
// quoted glyph to the row's text, so each text must read well with a name after it. The
// `metric_out_of_range` row is the exception: a metric's name follows it, not a glyph's. A kind
// listed here never reaches the per-kind functions, so a case added there for it would have no
// effect.
constexpr Words glyph_words[] = {
    {K::curve_not_quadratic, "courbe impossible à convertir en quadratiques", "a curve cannot be converted to quadratics"},
    {K::coordinate_not_finite, "coordonnée non finie dans le glyphe", "a coordinate is not finite in the glyph"},
    {K::unreadable_contour, "contour illisible dans le glyphe", "unreadable contour in the glyph"},
    {K::components_in_cycle, "composants en cycle", "components in a cycle"},
    {K::components_too_deep, "composants imbriqués sur plus de 64 niveaux", "components nested more than 64 levels deep"},
    {K::transform_not_finite, "transformation non finie dans le glyphe", "a transform is not finite in the glyph"},
    {K::too_many_placed_points, "plus de 65 535 points une fois les composants placés",
     "more than 65,535 points once its components are placed"},
    {K::value_out_of_range, "valeur hors des 16 bits dans le glyphe", "a value does not fit in 16 bits in the glyph"},
    {K::too_many_points, "trop de points dans le glyphe", "too many points in the glyph"},
    {K::charstring_too_long, "tracé trop long pour un charstring CFF (plus de 65 535 octets) dans le glyphe",
     "the outline does not fit a CFF charstring (more than 65,535 bytes) in the glyph"},
    {K::advance_out_of_range, "chasse négative ou hors des 16 bits", "an advance width is negative or does not fit in 16 bits"},
    {K::not_interpolable, "glyphe non interpolable entre les masters", "a glyph does not interpolate between the masters"},
    {K::delta_out_of_range, "écart hors des 16 bits dans le glyphe", "a variation delta does not fit in 16 bits in the glyph"},
    {K::overlaps_not_merged, "exporté sans fusion des chevauchements (contours superposés, l’union a échoué)",
     "exported without merging overlaps (overlapping contours, the union failed)"},
    {K::metric_out_of_range, "mesure de la police hors des 16 bits", "a font metric does not fit in 16 bits"},
};

// The kinds said by one fixed text.
constexpr Words fixed_words[] = {
    {K::name_table_too_large, "table name trop grande", "the name table is too large"},
    {K::cmap_too_large, "table cmap trop grande pour le format 4", "the cmap table is too large for format 4"},
    {K::glyf_too_large, "table glyf trop grande", "the glyf table is too large"},
    {K::too_many_glyphs, "plus de 65 535 glyphes", "more than 65,535 glyphs"},
    {K::upm_out_of_range, "unitsPerEm hors de l’intervalle 16 à 16384", "unitsPerEm outside the range 16 to 16384"},
    {K::no_source, "aucune source à compiler", "no source to compile"},
    {K::designspace_empty, "le designspace n’a ni axe ni source", "the designspace has no axis or no source"},
    {K::no_master, "la fonte n’a aucun master à compiler", "the font has no master to compile"},
};

// The value at `i`, empty when the error holds fewer.
const std::string& value(const Error& e, std::size_t i) {
    // The fallback is static because the function returns a reference: a local string would be
    // gone before the caller read it. A missing value therefore prints as an empty text and does
    // not read past the end of `values`.
    static const std::string none;
    return i < e.values.size() ? e.values[i] : none;
}

// The compiler's words the value at `i` holds, in the language asked: the French ones follow
// the English ones, where the error holds them.
const std::string& compiler_words(const Error& e, std::size_t i, bool english) {
    // With `values` = {kind, english, french} and `i` = 1, French reads index 2. With only {kind,
    // english}, `i + 1` equals the size and French falls back to the English words. Values added
    // after the English words would be taken for the French ones.
    return english || i + 1 >= e.values.size() ? value(e, i) : value(e, i + 1);
}

// `detail`, or `detail_fr` in French where there is one.
const std::string& detail_in(const Error& e, bool english) { return english || e.detail_fr.empty() ? e.detail : e.detail_fr; }

// The separator goes before every item but the first one taken, so {"A", "B", "A"} from 0 with " →
// " gives "A → B → A". A `from` at or past the end gives an empty text.
std::string joined(const std::vector<std::string>& items, std::size_t from, std::string_view sep) {
    std::string out;
    for (std::size_t i = from; i < items.size(); ++i) out += (i > from ? std::string(sep) : "") + items[i];
    return out;
}

// A font metric of the MVAR table as the user knows it: its name and the key a source states it
// under, then whether the source states it or the build worked it out ("derived" in `detail`):
// "strikeout position (openTypeOS2StrikeoutPosition, worked out from the other metrics: the source
// states none)", or the tag itself for a tag of no such metric.
std::string metric_name(const Error& e, bool english) {
    // The tag is in `e.name`, and a null result means the table of words has no entry for it. That
    // test must stay ahead of the two formats below, which both dereference `m`.
    const detail::MvarMetricWords* m = detail::mvar_metric_words(e.name);
    if (m == nullptr) return lang::quote(e.name);
    // `detail` serves here as a marker compared with the exact word "derived", not as text to
    // show. Any other content, empty included, is worded as a metric the source states.
    if (e.detail == "derived")
        return fmt::format(fmt::runtime(lang::tr(english, "{} ({}, tirée des autres mesures : la source n’en donne pas)",
                                                 "{} ({}, worked out from the other metrics: the source states none)")),
                           lang::tr(english, m->fr, m->en), m->key);
    return fmt::format("{} ({})", lang::tr(english, m->fr, m->en), m->key);
}

// Builds "<text> : <who>", then, when a master is named, adds it with the first of `values`: "
// (master <name>, <value>)". An error with a master but no value would leave nothing after the
// comma, so whoever sets `master` should fill `values` too.
std::string glyph_fault(const Error& e, const char* fr, const char* en, bool english) {
    // For a font metric `e.name` holds the tag and there is no glyph to quote; for the other kinds
    // of the table the subject is `e.glyph`.
    const std::string who = e.kind == K::metric_out_of_range ? metric_name(e, english) : lang::quote(e.glyph);
    std::string text = std::string(lang::tr(english, fr, en)) + " : " + who;
    if (!e.master.empty()) text += fmt::format(" ({} {}, {})", lang::tr(english, "master", "master"), lang::quote(e.master), value(e, 0));
    return text;
}

// "<what>: from the master <a> (<value>) to the master <b> (<value>), the variation delta <d> does
// not fit the <table> table".
std::string delta_fault(const Error& e, std::string what, bool english) {
    // `values` is read by position: first master, its value, second master, its value, then the
    // delta. `what` is already formatted and goes in as an argument, not as part of the format, so
    // a brace in a glyph or anchor name is printed as it stands. `fmt::runtime` is needed because
    // the language picks the format while the program runs. A placeholder without an argument then
    // throws instead of failing to compile, so both languages must keep the same placeholders in
    // the same order.
    return fmt::format(fmt::runtime(lang::tr(english, "{} : du master {} ({}) au master {} ({}), l’écart de variation {} ne tient pas "
                                             "dans la table {} (de −32768 à 32767)",
                                             "{}: from the master {} ({}) to the master {} ({}), the variation delta {} "
                                             "does not fit the {} table (−32768 to 32767)")),
                       what, lang::quote(value(e, 0)), value(e, 1), lang::quote(value(e, 2)), value(e, 3), value(e, 4), e.table);
}

// Returns an empty text for a kind it does not handle, which `fault_text` takes as the sign to try
// the next function. A new case must therefore return some words, or the search goes on past it.
std::string table_fault(const Error& e, bool english) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    switch (e.kind) {
    case K::metric_delta_out_of_range:
        // The subject is worded first, then handed to `delta_fault`, which adds the two masters
        // and the delta. The three delta kinds share that one sentence and the layout of `values`
        // that it reads.
        return delta_fault(e, fmt::format(fmt::runtime(tr("mesure de la police {}", "font metric {}")), metric_name(e, english)), english);
    // The two sides of the pair travel in `glyph` and `name`, in that order, as they do for
    // `kerning_out_of_range` below.
    case K::kerning_delta_out_of_range:
        return delta_fault(e, fmt::format(fmt::runtime(tr("crénage {} {}", "kerning {} {}")), lang::quote(e.glyph), lang::quote(e.name)),
                           english);
    case K::anchor_delta_out_of_range:
        return delta_fault(e, fmt::format(fmt::runtime(tr("ancre {} du glyphe {}", "anchor {} of the glyph {}")), lang::quote(e.name),
                                          lang::quote(e.glyph)), english);
    case K::anchor_out_of_range:
        // Without a master the sentence leaves out the words about it, so that it does not print
        // an empty pair of quotes.
        if (e.master.empty())
            return fmt::format(fmt::runtime(tr("ancre {} du glyphe {} : la valeur {} ne tient pas dans la table GPOS (de −32768 à 32767)",
                                               "anchor {} of the glyph {}: the value {} does not fit the GPOS table (−32768 to 32767)")),
                               lang::quote(e.name), lang::quote(e.glyph), value(e, 0));
        return fmt::format(
            fmt::runtime(tr("ancre {} du glyphe {} dans le master {} : la valeur {} ne tient pas dans la table GPOS (de −32768 à 32767)",
                            "anchor {} of the glyph {} in the master {}: the value {} does not fit the GPOS table (−32768 to 32767)")),
            lang::quote(e.name), lang::quote(e.glyph), lang::quote(e.master), value(e, 0));
    case K::kerning_out_of_range:
        return fmt::format(fmt::runtime(tr("crénage {} {} : la valeur {} ne tient pas dans la table GPOS (de −32768 à 32767)",
                                           "kerning {} {}: the value {} does not fit the GPOS table (−32768 to 32767)")),
                           lang::quote(e.glyph), lang::quote(e.name), value(e, 0));
    // The upper bound is not a whole number because fvar stores 16.16 fixed-point values: the
    // largest is 32767 + 65535/65536, about 32767.99998.
    case K::axis_value_out_of_range:
        return fmt::format(fmt::runtime(tr("axe {} : la valeur {} ne tient pas dans la table fvar (de −32768 à 32767,99998)",
                                           "axis {}: the value {} does not fit the fvar table (−32768 to 32767.99998)")),
                           lang::quote(e.name), value(e, 0));
    // `values` holds the refused value, then the lowest and the highest the table takes. The
    // master is added only when `file` is empty: with a file set, `message_in` already puts it in
    // front of the whole sentence.
    case K::table_value_out_of_range:
        // The master whose information states it, when the build read it there and no file of
        // the master's names it already.
        return fmt::format(fmt::runtime(tr("{} : la valeur {} ne tient pas dans la table {} (de {} à {})",
                                           "{}: the value {} does not fit the {} table ({} to {})")),
                           e.name, value(e, 0), e.table, value(e, 1), value(e, 2)) +
               (e.master.empty() || !e.file.empty() ? std::string()
                                                    : fmt::format(" ({} {}, {})", tr("master", "master"), lang::quote(e.master), value(e, 0)));
    case K::vendor_not_ascii:
        return fmt::format(fmt::runtime(tr("{} : « {} » n’est pas fait de caractères ASCII imprimables, les seuls que la table {} tienne",
                                           "{}: “{}” is not made of printable ASCII characters, the only ones the {} table holds")),
                           e.name, value(e, 0), e.table);
    case K::colour_past_palettes:
        return fmt::format(fmt::runtime(tr("couleur {} du calque {} de {} absente des palettes : couleur du texte",
                                           "colour {} of the layer {} of {} is not in the palettes: the text colour")),
                           value(e, 0), e.name, e.glyph);
    // The first value is the name's number and the second its length in bytes. The limit printed
    // is the largest length the 16-bit field of a name record can state.
    case K::name_too_long:
        return fmt::format(fmt::runtime(tr("le nom n° {} fait {} octets ; la table name en permet 65 535",
                                           "name {} takes {} bytes; the name table allows 65,535")),
                           value(e, 0), value(e, 1));
    // Five values are expected: the name's number, three that go between the parentheses, and last
    // the text that could not be encoded, which alone is quoted.
    case K::name_not_encodable:
        return fmt::format(fmt::runtime(tr("le nom n° {} ({}, {}, {}) ne s’écrit pas dans le codage de son enregistrement : {}",
                                           "name {} ({}, {}, {}) cannot be written in its record's encoding: {}")),
                           value(e, 0), value(e, 1), value(e, 2), value(e, 3), lang::quote(value(e, 4)));
    // The sentence supplies "U+", so the value must hold the digits alone.
    case K::not_a_character:
        return fmt::format(fmt::runtime(tr("U+{} n’est pas un caractère et ne peut entrer dans la table cmap : {}",
                                           "U+{} is not a character and cannot be in the cmap table: {}")),
                           value(e, 0), lang::quote(e.glyph));
    default: return {};
    }
}

// Follows the same convention as `table_fault`: an empty text means the kind belongs to another
// function.
std::string model_fault(const Error& e, bool english) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    switch (e.kind) {
    // `values` holds the glyphs of the cycle in order and nothing else, since they are joined from
    // index 0: {"A", "B", "A"} reads "A → B → A".
    case K::component_cycle:
        return fmt::format(fmt::runtime(tr("composants en cycle : {} (un glyphe ne peut pas se contenir, même de proche en proche)",
                                           "component cycle: {} (a glyph cannot contain itself, even indirectly)")),
                           joined(e.values, 0, " → "));
    case K::no_exported_glyph: return tr("la fonte ne contient aucun glyphe à exporter", "the font holds no glyph to export");
    case K::bmp_too_large:
        return tr("table cmap trop grande pour le format 4 : trop de caractères du plan de base pour trop peu de glyphes "
                  "(fonte de repli comme LastResort) ; retirez des Unicode avant d'exporter",
                  "the cmap table is too large for format 4: too many characters of the basic plane for too few glyphs "
                  "(a fallback font such as LastResort); remove Unicode values before exporting");
    case K::not_interpolable_glyphs: {
        // The count, then each glyph named with its reason in French and in English.
        std::string listed;
        // Each glyph takes three values after the count at index 0. With seven values the loop
        // stops at 1 and at 4; with six the second group lacks its last value, `4 + 2 < 6` fails,
        // and it is left out whole.
        for (std::size_t i = 1; i + 2 < e.values.size(); i += 3) {
            const std::string& why = english ? value(e, i + 2) : value(e, i + 1);
            listed += (listed.empty() ? "" : ", ") + fmt::format("{} ({})", value(e, i), why);
        }
        // The number printed is the stated count, not the number of glyphs listed, and the
        // ellipsis depends on that count too: 8 ends plainly, 9 ends with "…". `std::stoul` throws
        // on a text that is no number, so the size is tested first and the count must be written
        // in digits.
        return fmt::format(fmt::runtime(tr("{} glyphe(s) non interpolable(s) : {}{}", "{} glyph(s) not interpolable: {}{}")),
                           value(e, 0), listed, e.values.size() > 1 && std::stoul(value(e, 0)) >= 9 ? "…" : "");
    }
    case K::font_feature_code: return tr("code de features : ", "feature code: ") + detail_in(e, english);
    // These are the positions `feature_syntax_error` fills: column, message, quoted line, French
    // message. Change the two together. An absent column becomes "0" because `std::stoul` throws
    // on an empty text.
    case K::font_feature_syntax:
        // The line in `line`; the column, the parser's message and the line's text in `values`.
        return tr("code de features, ", "feature code, ") +
               feature_syntax_text(english, {.line = e.line, .column = std::stoul(value(e, 0).empty() ? "0" : value(e, 0)),
                                    .message = value(e, 1), .quoted = value(e, 2), .message_fr = value(e, 3)});
    // `values` starts with the kind of block, then the compiler's words in English and, where
    // there are some, in French. That is why `compiler_words` is asked for index 1 here and for
    // index 0 in the included-file case, which has no kind.
    case K::source_feature_code: {
        const std::string kind = value(e, 0);
        // The kind is "written" alone or "written " followed by a block word. The prefix with its
        // space is 8 characters and "written" only 7, so the `min` keeps `substr` within the text:
        // "written" leaves an empty block and "written feature" leaves "feature".
        if (kind.starts_with("written")) {
            // In the code the build writes from the font's kerning, anchors and rules.
            const std::string block = kind.substr(std::min(kind.size(), std::string_view("written ").size()));
            if (block.empty())
                return fmt::format(fmt::runtime(tr("code de features écrit par la construction, ligne {} : {}",
                                                   "feature code written by the build, line {}: {}")),
                                   e.line, compiler_words(e, 1, english));
            return fmt::format(fmt::runtime(tr("code de features écrit par la construction : {} {}, ligne {} : {}",
                                               "feature code written by the build: {} {}, line {}: {}")),
                               block, e.name, e.line, compiler_words(e, 1, english));
        }
        // Any kind other than "class" and "prefix" is worded as a feature. The French and English
        // choices test the same words and must be extended together, or one language would name
        // the wrong sort of block.
        const char* fr = kind == "class" ? "code de features : classe {}, ligne {} : {}"
                         : kind == "prefix" ? "code de features : préfixe {}, ligne {} : {}"
                                            : "code de features : feature {}, ligne {} : {}";
        const char* en = kind == "class" ? "feature code: class {}, line {}: {}"
                         : kind == "prefix" ? "feature code: prefix {}, line {}: {}"
                                            : "feature code: feature {}, line {}: {}";
        return fmt::format(fmt::runtime(tr(fr, en)), e.name, e.line, compiler_words(e, 1, english));
    }
    case K::included_feature_code:
        return fmt::format(fmt::runtime(tr("code de features : fichier inclus {}, ligne {} : {}",
                                           "feature code: included file {}, line {}: {}")),
                           e.name, e.line, compiler_words(e, 0, english));
    // The cause is passed through `detail_in`, then worded by `internal_error_message`.
    // `message_in` adds no file in front of this kind.
    case K::internal: return internal_error_message(english, detail_in(e, english));
    default: return {};
    }
}

// An axis as a fault names it: "Weight (wght)", or its tag alone when it has no other name.
std::string axis_label(const std::string& tag, const std::string& name) {
    // With the tag "wght", the names "" and "wght" both give the quoted tag alone, which avoids
    // repeating it in parentheses.
    if (name.empty() || name == tag) return lang::quote(tag);
    return fmt::format("{} ({})", lang::quote(name), lang::quote(tag));
}

// Words the faults of axes and instances, and returns an empty text for the other kinds. The
// meaning of a position in `values` changes with the kind, so check the case before adding or
// moving a value.
std::string design_space_fault(const Error& e, bool english) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    // Picks the format by language and fills it with one list of arguments, so both sentences must
    // take their placeholders in the same order.
    auto say = [&](const char* fr, const char* en, auto&&... args) {
        return fmt::format(fmt::runtime(tr(fr, en)), std::forward<decltype(args)>(args)...);
    };
    // These two hold for the faults of a single axis. For two axes that share a tag or a name,
    // index 0 is what they share and 1 and 2 are the axes; for an instance, index 0 is the
    // instance and the axis follows at 1 and 2. Those cases read `values` directly for that
    // reason.
    const std::string& tag = value(e, 0);
    const std::string& name = value(e, 1);
    switch (e.kind) {
    case K::axis_tag_invalid:
        // The subject is the axis name when there is one, because the tag itself is at fault; the
        // tag then appears once more as the refused value. `axis_label` would print it twice.
        return say("axe {} : l’étiquette {} n’est pas une étiquette OpenType (un à quatre caractères ASCII imprimables, espaces à la fin seulement)",
                   "axis {}: the tag {} is not an OpenType tag (one to four printable ASCII characters, spaces only at the end)",
                   lang::quote(name.empty() ? tag : name), lang::quote(tag));
    case K::axis_value_not_finite: {
        // The end of the range arrives as an English word, used as a key and translated below.
        // Anything but "minimum" and "default" is worded as the maximum.
        const std::string& end = value(e, 2);
        const char* which = end == "minimum"   ? tr("le minimum", "minimum")
                            : end == "default" ? tr("la valeur par défaut", "default")
                                               : tr("le maximum", "maximum");
        return say("axe {} : {} {} n’est pas un nombre fini", "axis {}: the {} {} is not a finite number", axis_label(tag, name), which,
                   value(e, 3));
    }
    case K::axis_range_inverted:
        return say("axe {} : son minimum {} dépasse son maximum {}", "axis {}: its minimum {} is above its maximum {}", axis_label(tag, name),
                   value(e, 2), value(e, 3));
    case K::axis_default_outside:
        return say("axe {} : sa valeur par défaut {} est hors de son étendue ({} à {})", "axis {}: its default {} lies outside its range ({} to {})",
                   axis_label(tag, name), value(e, 2), value(e, 3), value(e, 4));
    case K::axis_map_not_rising:
        // The four values are two neighbouring points of the map, each as an input and its output,
        // so the reader sees which pair fails to rise.
        return say("axe {} : sa correspondance ne croît pas : {} donne {}, puis {} donne {}",
                   "axis {}: its map does not rise: {} gives {}, then {} gives {}", axis_label(tag, name), value(e, 2), value(e, 3),
                   value(e, 4), value(e, 5));
    case K::axes_same_tag:
        return say("les axes {} et {} portent la même étiquette {}", "the axes {} and {} share the tag {}", lang::quote(value(e, 1)),
                   lang::quote(value(e, 2)), lang::quote(value(e, 0)));
    case K::axes_same_name:
        return say("les axes {} et {} portent le même nom {}", "the axes {} and {} share the name {}", lang::quote(value(e, 1)),
                   lang::quote(value(e, 2)), lang::quote(value(e, 0)));
    case K::instance_value_not_finite:
    case K::instance_outside_axis: {
        // An instance without a name gets a placeholder in the reader's language, left unquoted so
        // that it is not taken for a real name.
        const std::string instance = value(e, 0).empty() ? tr("(sans nom)", "(unnamed)") : lang::quote(value(e, 0));
        const std::string axis = axis_label(value(e, 1), value(e, 2));
        if (e.kind == K::instance_value_not_finite)
            return say("instance {} : sa valeur {} sur l’axe {} n’est pas un nombre fini",
                       "instance {}: its value {} on the axis {} is not a finite number", instance, value(e, 3), axis);
        return say("instance {} : sa valeur {} sur l’axe {} est hors de l’axe ({} à {})",
                   "instance {}: its value {} on the axis {} lies outside the axis ({} to {})", instance, value(e, 3), axis, value(e, 4),
                   value(e, 5));
    }
    case K::instance_not_a_number:
        return say("instance {} : sa valeur n’est pas un nombre fini", "instance {}: its value is not a finite number", value(e, 0));
    default: return {};
    }
}

// `fault_text` asks this function last, so an empty text from here becomes the message itself. A
// new kind with no row and no case anywhere would show as an empty message.
std::string source_fault(const Error& e, bool english) {
    switch (e.kind) {
    case K::missing_source: return e.name + " : " + lang::tr(english, "source absente", "missing source");
    // When the reader left an error, its own words are the message; otherwise the source's name is
    // all there is to show.
    case K::unreadable_source: return e.read ? e.read->message_in(english) : e.name;
    case K::read: return e.read ? e.read->message_in(english) : std::string();
    case K::no_default_master: return interp::no_default_master_message(english);
    case K::same_location: return interp::same_location_message({value(e, 0), value(e, 1)}, english);
    // The refusal is worked out again from the glyph name when the message is asked for. If the
    // name yields none, the name alone is the message.
    case K::glyph_name_refused: return glyph_name_refusal(english, e.glyph).value_or(e.glyph);
    default: return {};
    }
}

}  // namespace error_words

// `detail_fr` stays empty, which the readers of `detail` take to mean that the same text serves in
// both languages.
Error Error::worded(std::string text) {
    Error e;
    e.kind = Kind::other;
    e.detail = std::move(text);
    return e;
}

Error Error::worded(lang::Text text) {
    Error e = worded(std::move(text.detail));
    // The comparison is with `e.detail` because `text.detail` was moved from on the line above and
    // no longer holds its words. Equal texts leave `detail_fr` empty, and French then falls back
    // to `detail`.
    if (text.detail_fr != e.detail) e.detail_fr = std::move(text.detail_fr);
    return e;
}

namespace error_words {

// The fault itself, without the file it is in.
std::string fault_text(const Error& e, bool english) {
    // The order of the search is tables first, then the kinds whose detail is the whole message,
    // then the four functions by family. Each of the first three functions is followed by the next
    // when it returns nothing.
    for (const Words& words : glyph_words)
        if (words.kind == e.kind) return glyph_fault(e, words.fr, words.en, english);
    for (const Words& words : fixed_words)
        if (words.kind == e.kind) return lang::tr(english, words.fr, words.en);
    // These kinds return at once, even with an empty detail, and do not go through the functions
    // below. `feature_code` is shown bare, whereas `font_feature_code` gets an introduction from
    // `model_fault`.
    switch (e.kind) {
    case K::feature_code:
    case K::internal_cause: return detail_in(e, english);
    case K::other: return english || e.detail_fr.empty() ? e.detail : e.detail_fr;
    default: break;
    }
    if (std::string text = design_space_fault(e, english); !text.empty()) return text;
    if (std::string text = table_fault(e, english); !text.empty()) return text;
    if (std::string text = model_fault(e, english); !text.empty()) return text;
    return source_fault(e, english);
}

// Whether the kind's message names its file already, or is a fault of no file.
bool names_no_file(K kind) {
    // A kind missing from this list gets `file` in front of its text whenever the error carries
    // one. Add here a new kind whose words already name the source, or the name would appear
    // twice.
    return kind == K::missing_source || kind == K::unreadable_source || kind == K::read || kind == K::internal ||
           kind == K::internal_cause;
}

}  // namespace error_words

std::string Error::message_in(bool english) const {
    using namespace error_words;
    // The text is made anew at each call from the error's fields, so a field such as `file` or
    // `master` filled in after the error was created still shows.
    std::string text = fault_text(*this, english);
    if (file.empty() || names_no_file(kind)) return text;
    return file + " : " + text;
}

// Streams have no language setting here, so the output is the English message.
std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.message_in(true); }

bool operator==(const Error& a, const Error& b) {
    // Two errors are equal when they are of one kind and read the same in both languages; a field
    // that no message shows does not count. `note_warning` relies on this to keep a warning once.
    // The kind is compared first, which spares building up to four messages when it differs.
    return a.kind == b.kind && a.message_in(true) == b.message_in(true) && a.message_in(false) == b.message_in(false);
}

// The text must be the whole message, file prefix included, in either language.
bool operator==(const Error& a, std::string_view text) { return a.message_in(true) == text || a.message_in(false) == text; }

std::string feature_syntax_text(bool english, const features::SyntaxFault& fault) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    // The French message is optional: without it the French sentence carries the English one
    // inside a French frame.
    std::string text = fmt::format(fmt::runtime(tr("ligne {}, colonne {} : {}", "line {}, column {}: {}")), fault.line, fault.column,
                                   english || fault.message_fr.empty() ? fault.message : fault.message_fr);
    // The quoted source line is added only when there is one, so a fault without it ends at its
    // message.
    if (!fault.quoted.empty()) text += fmt::format(fmt::runtime(tr(" — « {} »", " — “{}”")), fault.quoted);
    return text;
}

Error feature_syntax_error(const features::SyntaxFault& fault) {
    // The column goes into `values` as text, 12 becoming "12", and `model_fault` turns it back
    // into a number. The French message comes last, where an empty one still leaves the other
    // positions in place.
    return Error{.kind = Error::Kind::font_feature_syntax, .line = fault.line,
                 .values = {std::to_string(fault.column), fault.message, fault.quoted, fault.message_fr}};
}

Error internal_error(std::string_view cause) {
    Error e;
    e.kind = Error::Kind::internal;
    // An empty cause becomes "?" so that the message still has something to show in its place.
    // `detail_fr` is not set, so the cause reads the same in both languages.
    e.detail = cause.empty() ? "?" : std::string(cause);
    return e;
}

}  // namespace quillery::compile
