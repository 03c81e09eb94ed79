// Helpers shared by the files of the UFO module.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/files/read_error.h"
#include "core/model/font.h"
#include "core/model/glyph_names.h"
#include "core/model/tables.h"
#include "core/ufo/ufo.h"

namespace quillery::ufo::detail {

// Appends the text with the five XML escapes (and control characters as references).
void append_escaped(std::string& out, std::string_view text);
// Shortest text that reads back to the same double; integral values without a fraction.
std::string number_text(double v);
// The element a property-list value is written as ("integer", "string", "true", ...).
const char* plist_element(const Plist& value);
std::optional<double> parse_number(std::string_view text);
std::optional<double> attr_number(const pugi::xml_node& node, const char* name);
std::optional<std::string> attr_text(const pugi::xml_node& node, const char* name);
using Fault = files::ReadError::Kind;
// A reader's fault of that kind, quoting `detail` when the kind quotes a text.
files::ReadError refused(Fault kind, std::string detail = {});
// A stated value's fault of that kind, naming its key, and what the value must be `within`.
files::ReadError refusal(Fault kind, std::string_view key, std::string detail, std::string within = {});
// A number as the file writes it, "nan" and "inf" included.
std::string stated_text(double v);
// A value that is no finite number, as the file writes it.
files::ReadError not_number(std::string_view key, const Plist& v);
// Why a file's text is not one the readers take, placed where an editor shows it: UTF-16, or
// bytes that are not UTF-8 (such a text would be written on into every file exported after).
std::optional<files::ReadError> not_text(std::string_view text);
// The place (a byte offset in `text`, the text the library read) of a character reference
// the library decoded into bytes that are no UTF-8 (a surrogate, a code past U+10FFFF), in the
// text of an element that holds text alone or, with `attributes`, in an attribute value; none
// when every such value is UTF-8.
std::optional<std::size_t> non_character_reference(const pugi::xml_document& doc, std::string_view text, bool attributes);
// The fault of such a reference, placed at `at` in `text`, the reference quoted.
files::ReadError non_character_fault(std::string_view text, std::size_t at);
// A property-list value from its element. Only the text of the values it takes (keys, strings,
// numbers, data and dates) is read, and refused when a character reference in it names no
// character, the fault placed in `text`, the text the library read; the text of anything else
// (between elements, in an empty dictionary or array, in a true or false) is passed over.
std::expected<Plist, files::ReadError> plist_from_node(const pugi::xml_node& node, int depth, std::string_view text);
void append_plist(std::string& out, const Plist& value, int indent);
// The file's bytes; a failure names the file.
std::expected<std::string, files::ReadError> read_file(const std::string& path);
// Why an XML text could not be read, placed in `text` at the library's offset (or at `at`).
files::ReadError xml_error(const pugi::xml_parse_result& result, std::string_view text,
                           std::optional<std::size_t> at = std::nullopt);
// Fails with the file and the system's reason, in both languages.
std::expected<void, lang::Text> write_file(const std::string& path, std::string_view bytes);

// What reading back what the writers write gives, for values made in memory: a number (written
// as its shortest text, non-finite numbers as 0), the text of an element (control characters
// dropped, line ends made line feeds, white space alone read as nothing), a property list, a
// glyph file and a whole UFO (whose glyph names must differ; `file` names it in the error).
double read_back_number(double v);
std::string read_back_text(std::string_view text);
Plist read_back(const Plist& value);
void read_back(UfoGlyph& glyph);
std::expected<void, files::ReadError> read_back(UfoFont& ufo, std::string_view file);

// The font-wide table values fontinfo.plist states beside the font's information (stated.cpp):
// name records, head flags, Unicode ranges, code pages and gasp ranges for the whole font, and
// each master's strikeout, subscript, superscript and caret (their keys in `stated_metric_keys`).
const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>>& stated_metric_keys();
// Whether the key is one of those values', or a fontinfo key of a table value (`model::TableValues::each`).
bool stated_value_key(std::string_view key);
// Whether a table value is kept under the key, in the fontinfo.plist or the font lib as `place` says.
bool table_value_key(model::UfoPlace place, std::string_view key);
// The UFO key of the table value `M` (`model::TableValues::each`).
template <auto M>
constexpr std::string_view key_of() {
    return model::TableValues::field<M>().ufo_key;
}
static_assert(key_of<&model::TableValues::variable_names>() == VARIABLE_NAMES_KEY);
static_assert(key_of<&model::TableValues::production_names>() == USE_PRODUCTION_NAMES_KEY);
// The table values the info (and the font lib, when given) states, each read and checked in
// one place, its row in stated.cpp: a value no field of the binary can hold is refused, naming
// its key (the first such value); a value a UFO compiler builds otherwise than it is written (a
// bit past its field, a creation date that is no date) is read as the compiler builds it,
// "key value → value" in `said`. `tables` holds what was read before the refusal.
std::optional<files::ReadError> read_stated_values(const Plist& info, const Plist* lib, model::TableValues& tables,
                                                  std::vector<std::string>& said);
// The refusal of the info's table values, the values read for nothing else.
std::optional<files::ReadError> stated_value_fault(const Plist& info);
// The master's vertical metrics and underline (hhea, OS/2 typographic and Windows, post), which
// the export writes itself (`set_line_metrics`, export.cpp).
const std::vector<std::pair<std::string_view, std::optional<double> model::LineMetrics::*>>& line_metric_keys();
// Each of the master's line metrics (under `line_metric_keys` and `stated_metric_keys`) that
// the info states as a finite number, into `declared`; one that is no finite number is left
// out. Under `stated_metric_keys`, such a value (a text, "nan", "inf") is refused: the first is
// the refusal returned, naming its key (the folder's reader refuses with it, `info_fault`);
// else the first underline or caret offset past the 16 bits of its field.
// The one place that reads and checks these keys: the import fills the master from it and the
// compiler takes its values from it (`ufo::stated_metrics`).
std::optional<files::ReadError> read_stated_metrics(const Plist& info, model::LineMetrics& declared);
void set_stated_values(Plist& fi, const model::TableValues& tables);
void set_stated_metrics(Plist& fi, const model::LineMetrics& declared);

}  // namespace quillery::ufo::detail
