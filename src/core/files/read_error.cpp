// The words of the readers' errors, in both interface languages.
#include <fmt/format.h>

#include <algorithm>
#include <ostream>

#include "core/files/read_error.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

namespace quillery::files {

namespace {

// The JSON reader's fault with its place, as the other JSON tools say it.
std::string json_text(const ReadError& e, bool english) {
    // French falls back to the English words when the reader left `detail_fr` empty, so a fault is
    // not blank merely for want of a translation. The reference binds to a field of `e`, so the
    // text is copied only on return.
    const std::string& said = english || e.detail_fr.empty() ? e.detail : e.detail_fr;
    if (e.line == 0) return said;
    return english ? fmt::format("{} at line {} column {}", said, e.line, e.column)
                   : fmt::format("{} à la ligne {}, colonne {}", said, e.line, e.column);
}

// A number of bytes with its thousands apart: "7,516,192,768" in English, "7 516 192 768"
// (no-break spaces) in French.
std::string byte_count(std::uint64_t n, bool english) {
    // An unsigned number becomes bare digits, with no sign and no grouping, so the length alone
    // decides where the separators go. Zero gives "0".
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits still to write, itself included, are a
        // multiple of three. For 1234567 that is i = 1 (6 left) and i = 4 (3 left), giving
        // "1,234,567". Without the `i != 0` test, 123456 would begin with a separator.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += english ? "," : "\u00a0";
        out += digits[i];
    }
    return out;
}

// The UFO kinds said by one fixed text, then the glyph's name where the kind quotes one.
struct Words {
    // The tables are searched by this field, so the order of their rows is free, but a kind needs
    // a single row in its table: `fault_text` stops at the first match, while `glyphs_text` keeps
    // the last.
    ReadError::Kind kind;
    const char* fr;
    const char* en;
};
using K = ReadError::Kind;
// These texts are joined to what follows them, not formatted, so a brace in one would print as it
// stands. A row that quotes something ends in the space that parts it from the quoted word:
// "duplicate glyph: " followed by "A.alt".
constexpr Words fixed_words[] = {
    {K::plist_too_deep, "liste de propriétés trop imbriquée", "property list nested too deeply"},
    {K::plist_value_without_key, "valeur sans clé dans un dictionnaire", "value without a key in a dictionary"},
    {K::plist_key_without_value, "clé sans valeur dans un dictionnaire", "key without a value in a dictionary"},
    {K::plist_bad_number, "nombre illisible : ", "unreadable number: "},
    {K::plist_unknown_element, "élément inconnu dans une liste de propriétés : ", "unknown property-list element: "},
    {K::not_plist, "pas de liste de propriétés", "not a property list"},
    {K::empty_plist, "liste de propriétés vide", "empty property list"},
    {K::not_dictionary, "pas un dictionnaire", "not a dictionary"},
    {K::group_not_list, "groupe qui n’est pas une liste", "group that is not a list"},
    {K::member_not_string, "membre qui n’est pas un texte", "member that is not a string"},
    {K::entry_not_dictionary, "entrée qui n’est pas un dictionnaire", "entry that is not a dictionary"},
    {K::value_not_number, "valeur qui n’est pas un nombre", "value that is not a number"},
    {K::not_array, "pas une liste", "not a list"},
    {K::invalid_entry, "entrée invalide", "invalid entry"},
    {K::no_default_layer, "pas de calque par défaut", "no default layer"},
    {K::missing_file, "fichier manquant", "missing file"},
    {K::invalid_file_name, "nom de fichier invalide", "invalid file name"},
    {K::duplicate_glyph, "glyphe en double : ", "duplicate glyph: "},
    {K::file_outside_folder, "fichier hors de son dossier : ", "file outside its folder: "},
    {K::file_listed_twice, "fichier de glyphe listé deux fois : ", "glyph file listed twice: "},
    {K::not_ufo, "pas un dossier UFO", "not a UFO folder"},
    {K::missing_metainfo, "metainfo.plist manquant", "missing metainfo.plist"},
    {K::unsupported_ufo_version, "version de format UFO non prise en charge", "unsupported UFO format version"},
    {K::point_without_coordinates, "point sans coordonnées dans le glyphe ", "point without coordinates in glyph "},
    {K::unknown_point_type, "type de point inconnu dans le glyphe ", "unknown point type in glyph "},
    {K::component_without_base, "composant sans base dans le glyphe ", "component without a base in glyph "},
    {K::not_glif, "pas un fichier de glyphe", "not a glyph file"},
    {K::invalid_glyph_name, "nom de glyphe invalide", "invalid glyph name"},
    {K::unreadable_code_point, "code Unicode illisible dans le glyphe ", "unreadable code point in glyph "},
    {K::anchor_without_coordinates, "ancre sans coordonnées dans le glyphe ", "anchor without coordinates in glyph "},
    {K::dimension_without_name, "dimension sans nom", "dimension without a name"},
    {K::no_designspace_element, "pas d’élément designspace", "no designspace element"},
    {K::incomplete_axis, "axe incomplet (name, tag, default)", "incomplete axis (name, tag, default)"},
    {K::incomplete_axis_map, "correspondance d’axe incomplète", "incomplete axis map"},
    {K::condition_without_name, "condition sans nom", "condition without a name"},
    {K::incomplete_substitution, "substitution incomplète", "incomplete substitution"},
    {K::source_without_filename, "source sans filename", "source without a filename"},
    {K::designspace_without_sources, "designspace sans source", "designspace without sources"},
};

// The fault itself, without the files that lead to it.
std::string fault_text(const ReadError& e, bool english) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    // A kind is worded either by a case here or by a row of `fixed_words`, searched after the
    // switch. Because there is a `default`, the usual compiler warning about an unhandled
    // enumerator stays quiet: whoever adds a kind must remember to give it one or the other.
    switch (e.kind) {
    case K::io: return lang::io_reason(e.io, english);
    case K::json: return json_text(e, english);
    // `value` is a number, so the symbol is shown by its byte value: "*" at offset 3 reads
    // "Invalid symbol 42, offset 3." The text is picked at run time, hence `fmt::runtime`: its
    // placeholders are not checked at compile time, and both languages must use the same ones in
    // the same order.
    case K::base64_symbol:
        return fmt::format(fmt::runtime(tr("Symbole invalide {}, position {}.", "Invalid symbol {}, offset {}.")), e.value, e.offset);
    case K::base64_last_symbol:
        return fmt::format(fmt::runtime(tr("Dernier symbole invalide {}, position {}.", "Invalid last symbol {}, offset {}.")), e.value,
                           e.offset);
    case K::base64_length: return fmt::format(fmt::runtime(tr("Longueur invalide\u00a0: {}", "Invalid input length: {}")), e.value);
    case K::base64_padding: return tr("Remplissage invalide", "Invalid padding");
    // The line and column win when they are known; a zero line leaves the byte offset, which
    // counts from 0.
    case K::not_utf8:
        if (e.line != 0)
            return fmt::format(fmt::runtime(tr("texte UTF-8 invalide à la ligne {}, colonne {}", "invalid UTF-8 text at line {}, column {}")),
                               e.line, e.column);
        return fmt::format("{} {}", tr("texte UTF-8 invalide à l’octet", "invalid UTF-8 text at byte"), e.offset);
    case K::utf16: return tr("texte en UTF-16 : seul l’UTF-8 est lu", "UTF-16 text: only UTF-8 is read");
    case K::empty_project: return tr("fichier vide", "empty file");
    case K::invalid_project:
        return fmt::format("{} ({})", tr("fichier tronqué ou invalide", "truncated or invalid file"), json_text(e, english));
    case K::not_project: return tr("ce n’est pas un .quillery", "not a .quillery");
    case K::would_not_reopen_utf8:
        return fmt::format("{} {}", tr("le texte à enregistrer ne se relirait pas : UTF-8 invalide à l’octet",
                                      "the text to save would not read back: invalid UTF-8 at byte"),
                           e.offset);
    case K::would_not_reopen:
        return fmt::format("{} ({})", tr("le texte à enregistrer ne se relirait pas", "the text to save would not read back"),
                           json_text(e, english));
    // The words arrive ready in `detail` and `detail_fr`, with the same fallback to English as in
    // `json_text`. No place is added.
    case K::unreadable_binary: return english || e.detail_fr.empty() ? e.detail : e.detail_fr;
    case K::no_head_table:
        return tr("fonte sans table head (fonte bitmap ?) : non prise en charge", "font without a head table (bitmap font?): not supported");
    case K::no_maxp_table: return tr("fonte sans table maxp : non prise en charge", "font without a maxp table: not supported");
    case K::unrecognised_format: return tr("format non reconnu", "unrecognised format");
    // `offset` is the size limit here, not a position. With `value` 5000 and `offset` 4096 the
    // message is "file too large: 5,000 bytes, for 4,096 at most". Both numbers are grouped for
    // the language before they enter the sentence.
    case K::file_too_large:
        return fmt::format(fmt::runtime(tr("fichier trop grand\u00a0: {} octets, pour {} au plus", "file too large: {} bytes, for {} at most")),
                           byte_count(e.value, english), byte_count(e.offset, english));
    // A zero line means that only the byte is known. The two forms count differently: line and
    // column start at 1, the byte at 0.
    case K::xml:
        if (e.line != 0)
            return english ? fmt::format("{} (line {}, column {})", e.detail, e.line, e.column)
                                   : fmt::format("{} (ligne {}, colonne {})", e.detail_fr, e.line, e.column);
        return english ? fmt::format("{} (byte {})", e.detail, e.offset) : fmt::format("{} (octet {})", e.detail_fr, e.offset);
    case K::missing_layer:
        return english ? fmt::format("{}: layer “{}” not found in {}", e.detail, e.name, e.within)
                               : fmt::format("{} : calque « {} » introuvable dans {}", e.detail, e.name, e.within);
    case K::axis_value_not_number:
        return english ? fmt::format("axis “{}”: {} “{}” is not a number", e.name, e.within, lang::quote(e.detail))
                               : fmt::format("axe « {} » : {} « {} » n’est pas un nombre", e.name, e.within, lang::quote(e.detail));
    // The default and the list of values are already text when they get here, so they are printed
    // as the reader wrote them: `detail` "0.5" and `within` "0, 1" end in "its default 0.5 is not
    // among its values (0, 1)".
    case K::default_not_among_values:
        return english ? fmt::format("axis “{}”: its default {} is not among its values ({})", e.name, e.detail, e.within)
                               : fmt::format("axe « {} » : sa valeur par défaut {} n’est pas parmi ses valeurs ({})", e.name,
                                             e.detail, e.within);
    case K::discrete_axis:
        return english ? fmt::format("axis “{}”: a discrete axis (values {}), along which no variable font varies: the "
                                             "build takes axes with a minimum and a maximum",
                                             e.name, e.within)
                               : fmt::format("axe « {} » : axe discret (valeurs {}), le long duquel aucune fonte variable ne "
                                             "varie : la compilation prend des axes à minimum et maximum",
                                             e.name, e.within);
    // The `info_` kinds all open with the key in `name`, so that the message starts with the entry
    // to mend, as in "unitsPerEm: 12.5 is not an integer".
    case K::info_not_integer:
        return fmt::format(fmt::runtime(tr("{} : {} n’est pas un entier", "{}: {} is not an integer")), e.name, e.detail);
    case K::info_bit_out_of_range:
        return fmt::format(fmt::runtime(tr("{} : le bit {} est hors de 0 à 15", "{}: bit {} is outside 0 to 15")), e.name, e.detail);
    case K::info_exclusive_bits:
        return fmt::format(fmt::runtime(tr("{} : les bits {} s’excluent (un seul des bits 1, 2 et 3)",
                                           "{}: bits {} exclude each other (one of bits 1, 2 and 3 at most)")),
                           e.name, e.detail);
    // The two counts come from fields of different types: the number found is `value`, the number
    // expected is the text in `detail`. With 9 and "10" the message ends in "9 values, 10
    // expected".
    case K::info_wrong_length:
        return fmt::format(fmt::runtime(tr("{} : {} valeurs, {} attendues", "{}: {} values, {} expected")), e.name, e.value, e.detail);
    case K::info_out_of_range:
        return fmt::format(fmt::runtime(tr("{} : {} est hors de {}", "{}: {} is outside {}")), e.name, e.detail, e.within);
    case K::info_not_date:
        return fmt::format(fmt::runtime(tr("{} : « {} » n’est pas une date AAAA/MM/JJ HH:MM:SS", "{}: “{}” is not a date YYYY/MM/DD HH:MM:SS")),
                           e.name, lang::quote(e.detail));
    case K::info_not_file_date:
        return fmt::format(fmt::runtime(tr("{} : « {} » n’est pas une date AAAA-MM-JJ HH:MM:SS +ZZZZ",
                                           "{}: “{}” is not a date YYYY-MM-DD HH:MM:SS +ZZZZ")),
                           e.name, lang::quote(e.detail));
    // `value` serves as a flag here: when it is not zero, the input was a text and is shown in
    // quotation marks, which tells the text “12” from a bare 12. Otherwise `detail` is printed as
    // it is.
    case K::info_not_number:
        if (e.value != 0)
            return fmt::format(fmt::runtime(tr("{} : « {} » n’est pas un nombre", "{}: “{}” is not a number")), e.name, lang::quote(e.detail));
        return fmt::format(fmt::runtime(tr("{} : {} n’est pas un nombre", "{}: {} is not a number")), e.name, e.detail);
    case K::info_not_text:
        return fmt::format(fmt::runtime(tr("{} : {} n’est pas un texte", "{}: {} is not a text")), e.name, e.detail);
    case K::info_unknown_code_page:
        return fmt::format(fmt::runtime(tr("{} : {} n’est ni une page de code du champ ni « bit N » (0 à 63)",
                                           "{}: {} is neither a code page of the field nor “bit N” (0 to 63)")),
                           e.name, e.detail);
    // The element found comes first, then the one the key takes: `detail` "string" and `within`
    // "integer" give "<string> where the key takes <integer>". Swapping the fields would still
    // compile and would say the reverse.
    case K::info_wrong_element:
        return fmt::format(fmt::runtime(tr("{} : <{}> là où la clé prend <{}>", "{}: <{}> where the key takes <{}>")), e.name,
                           e.detail, e.within);
    case K::info_missing_key:
        return fmt::format(fmt::runtime(tr("{} : un enregistrement sans clé {}", "{}: a record without the key {}")), e.name, e.detail);
    default: break;
    }
    // Two rows quote the input, kept in `detail`; the others get `name` appended. The append is
    // unconditional, so a kind whose row quotes nothing must arrive with an empty `name`, or that
    // name would be glued to the end of its sentence.
    const bool quotes_input = e.kind == K::plist_bad_number || e.kind == K::plist_unknown_element;
    for (const Words& words : fixed_words)
        if (words.kind == e.kind) return tr(words.fr, words.en) + (quotes_input ? e.detail : e.name);
    // Reached by a kind with neither a case nor a row: its bare `detail` is the whole message, and
    // may be empty.
    return e.detail;
}

// The glyph a fault is in, before the fault.
std::string in_glyph(const ReadError& e, std::string text, bool english) {
    // A fault that belongs to no known glyph passes through unchanged, so callers need not test
    // for it first.
    if (!e.glyph) return text;
    // `text` goes in as an argument, so braces inside an already worded fault are printed and not
    // read as placeholders.
    return fmt::format(fmt::runtime(lang::tr(english, "glyphe «\u00a0{}\u00a0» : {}", "glyph “{}”: {}")), lang::quote(lossy_utf8(*e.glyph)),
                       text);
}

// The .glyphs reader's kinds, each worded whole with the file it names.
constexpr Words glyphs_words[] = {
    {K::glyphs_end_of_file, "lecture impossible\u00a0: «\u00a0fin du fichier\u00a0»", "parsing failed: 'end of file'"},
    {K::glyphs_too_deep, "lecture impossible\u00a0: «\u00a0imbrication trop profonde\u00a0»", "parsing failed: 'nesting too deep'"},
    {K::glyphs_unexpected_character, "Caractère inattendu «\u00a0{}\u00a0»", "Unexpected character '{}'"},
    {K::glyphs_missing, "«\u00a0{}\u00a0» manquant", "Missing '{}'"},
    {K::glyphs_expected_string, "Texte attendu", "Expected string value"},
    {K::glyphs_unterminated_string, "Texte non terminé", "Unterminated string"},
    {K::glyphs_bad_unicode_escape, "Séquence d’échappement Unicode invalide\u00a0: «\u00a0{}\u00a0»", "Invalid unicode escape sequence: '{}'"},
    {K::glyphs_unknown_escape, "Échappement inconnu", "Unknown escape code"},
    {K::glyphs_unterminated_data, "Bloc de données non terminé", "Unterminated data block"},
    {K::glyphs_bad_data, "Le bloc de données ne contient pas des paires de chiffres hexadécimaux",
     "Data block did not contain valid paired hex digits"},
    {K::glyphs_invalid_plist, "Liste de propriétés invalide", "Invalid plist"},
    {K::glyphs_no_upem, "Pas d’unités par em", "No upem"},
    {K::glyphs_invalid_upem, "Unités par em invalides", "Invalid upem"},
    {K::glyphs_no_master, "fichier Glyphs sans master", "Glyphs file without a master"},
    {K::glyphs_invalid_node, "Valeur invalide\u00a0: nœud", "Invalid value: node"},
};

// The test leans on the order of the enumerators: the kinds from `glyphs_end_of_file` to
// `glyphs_bad_data` must stay together, since `glyphs_text` gives a line and a column to whatever
// falls between them. A kind without a place belongs after `glyphs_bad_data`.
bool is_glyphs_syntax(K kind) { return kind >= K::glyphs_end_of_file && kind <= K::glyphs_bad_data; }

// A .glyphs reader's fault: a property-list fault with its place (and its file, when named),
// or a fault of the file or its content.
std::string glyphs_text(const ReadError& e, bool english) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    // The kinds that need more than `detail`, or need it quoted, are worded first and return at
    // once; the others go through `glyphs_words`. This one names the file inside its sentence, and
    // an absent file leaves an empty place there.
    if (e.kind == K::glyphs_io)
        return fmt::format(fmt::runtime(tr("Échec de lecture\u00a0: {}\u00a0: {}", "IO failure: {}: {}")), e.file.value_or(""),
                           lang::io_reason(e.io, english));
    if (e.kind == K::not_glyphspackage)
        return fmt::format(fmt::runtime(tr("Ce n’est pas un dossier .glyphspackage\u00a0: {}", "Not a .glyphspackage directory: {}")),
                           e.file.value_or(""));
    if (e.kind == K::glyphs_invalid_value)
        return in_glyph(e, fmt::format(fmt::runtime(tr("Valeur invalide\u00a0: {}", "Invalid value: {}")), lang::quote(e.detail)), english);
    // The sentence names the glyph itself, from `within`, so it does not pass through `in_glyph`,
    // which would name a glyph a second time if `glyph` were set.
    if (e.kind == K::glyphs_bad_smart_component)
        return fmt::format(fmt::runtime(tr("Composant intelligent «\u00a0{}\u00a0» invalide dans le glyphe «\u00a0{}\u00a0»\u00a0: {}",
                                           "Bad smart component '{}' in glyph '{}': {}")),
                           lossy_utf8(e.name), lossy_utf8(e.within), english || e.detail_fr.empty() ? e.detail : e.detail_fr);
    std::string text;
    // Unlike those of `fixed_words`, these rows are format strings: "Missing '{}'" with `detail`
    // "]" gives "Missing ']'". Rows without a placeholder ignore the argument, and a literal brace
    // in a row would have to be doubled.
    for (const Words& words : glyphs_words)
        if (words.kind == e.kind) text = fmt::format(fmt::runtime(tr(words.fr, words.en)), e.detail);
    // Faults of the content have no place to show, so they end here with at most the glyph in
    // front.
    if (!is_glyphs_syntax(e.kind)) return in_glyph(e, std::move(text), english);
    text += fmt::format(fmt::runtime(tr(" (ligne {}, colonne {})", " (line {}, column {})")), e.line, e.column);
    text = in_glyph(e, std::move(text), english);
    if (!e.file) return text;
    return fmt::format(fmt::runtime(tr("Lecture impossible de {}\u00a0: {}", "Unable to parse {}: {}")), *e.file, text);
}

}  // namespace

// Fills only the place; the kind and the quoted values stay as the reader set them. `offset` must
// refer to this same `text`, or the line and column will point elsewhere.
void place_at(ReadError& error, std::string_view text, std::size_t offset) {
    // An editor shows no byte order mark: the columns of the first line start after it.
    const std::size_t mark = text.size() - without_bom(text).size();
    // `mark` is 3 when the text starts with a UTF-8 mark, otherwise 0. Offset 5 after a mark is
    // thus looked up as offset 2 of the text that follows it. Taking the smaller of `mark` and
    // `offset` keeps the subtraction from wrapping below zero when the offset falls inside the
    // mark: offset 1 becomes 0.
    const TextPlace place = place_of(text.substr(std::min(mark, offset)), offset - std::min(mark, offset));
    // The stored offset still counts the mark's bytes, so it stays a true position in the text
    // given, unlike the line and column.
    error.offset = offset;
    error.line = place.line;
    error.column = place.column;
}

std::string ReadError::message_in(bool english) const {
    // This relies on the .glyphs kinds being the last of the enumeration: any kind added after
    // them would be worded by `glyphs_text`. These messages return here, without the file, source
    // and designspace prefixes below.
    if (kind >= Kind::glyphs_end_of_file) return glyphs_text(*this, english);
    // The message is built from the inside out, the glyph nearest to the fault, then the file, the
    // source and the designspace. With source "Bold.ufo", file "a.glif" and glyph "a" it starts
    // "Bold.ufo : a.glif : glyph “a”: ". Changing the order of these steps changes what seems to
    // contain what.
    std::string text = in_glyph(*this, fault_text(*this, english), english);
    if (file) text = *file + " : " + text;
    if (source) text = *source + " : " + text;
    // The outermost words tell a designspace the system refused (`io`) from one that was read but
    // not understood (every other kind that gets here).
    if (in_designspace)
        text = lang::tr(english, kind == Kind::io ? "lecture du designspace impossible\u00a0: " : "designspace illisible\u00a0: ",
                        kind == Kind::io ? "failed to read designspace file: " : "failed to deserialize designspace: ") +
               text;
    return text;
}

std::ostream& operator<<(std::ostream& out, const ReadError& error) { return out << error.message_in(true); }

}  // namespace quillery::files
