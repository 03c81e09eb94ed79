// The error every file reader of the program answers with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/lang/lang.h"

namespace quillery::files {

// Why a reader refused a file or a text, kept as data: what went wrong, where, and the values
// its message quotes. It is worded once, where it is shown, in the interface language of that
// place (`message`), so a reader never chooses the words.
struct ReadError {
    enum class Kind : std::uint8_t {
        io,                  // the system refused the file: `io`
        json,                // the JSON reader's fault: `detail` (English), `detail_fr`, at `line`, `column`
        base64_symbol,       // Base64: byte `value` at `offset` is no Base64 character
        base64_last_symbol,  // Base64: the last character `value` at `offset` leaves spare bits set
        base64_length,       // Base64: `value` characters do not make whole bytes
        base64_padding,      // Base64: the "=" padding is missing or misplaced
        not_utf8,            // text that is not UTF-8 at byte `offset` (at `line` and `column` when known)
        utf16,               // a UTF-16 text where UTF-8 is read
        empty_project,       // a project text of white space only
        invalid_project,     // a project text the JSON reader refuses: as `json`
        not_project,         // a JSON text without a project format tag
        would_not_reopen_utf8,  // a project text to save, not UTF-8 at byte `offset`
        would_not_reopen,       // a project text to save that the JSON reader refuses: as `json`
        unreadable_binary,   // a font binary the table reader or the WOFF unpacker refuses: its words in `detail`, `detail_fr`
        no_head_table,       // a font binary without a usable head table (a bitmap font?)
        no_maxp_table,       // a font binary without a usable maxp table
        unrecognised_format, // a file of no kind that opens
        file_too_large,      // a file of `value` bytes, larger than the `offset` bytes its reader takes at most
        // XML and property lists of UFO sources
        xml,                     // the XML library's fault at `line` and `column`: `detail` (English), `detail_fr`
        plist_too_deep,          // a property list nested too deeply
        plist_value_without_key,
        plist_key_without_value,
        plist_bad_number,        // the number's text in `detail`
        plist_unknown_element,   // the element's name in `detail`
        not_plist,               // no plist element
        empty_plist,
        // the files of a UFO folder
        not_dictionary,
        group_not_list,
        member_not_string,
        entry_not_dictionary,
        value_not_number,
        not_array,
        invalid_entry,
        no_default_layer,
        missing_file,
        invalid_file_name,
        duplicate_glyph,         // the glyph's name in `name`
        file_outside_folder,     // a contents list's file name that leaves its folder, in `name`
        file_listed_twice,       // a contents list's file name given to two glyphs, in `name`
        // values of fontinfo.plist that their fields cannot hold; the key in `name`, the value in `detail`
        info_not_integer,
        info_bit_out_of_range,   // a bit number of a bit list
        info_exclusive_bits,     // usage permissions that exclude each other (the bits in `detail`)
        info_wrong_length,       // a list of `value` items; the length expected in `detail`
        info_out_of_range,       // the range in `within`
        info_not_date,           // a date that is not "YYYY/MM/DD HH:MM:SS"
        info_not_file_date,      // a .glyphs file's date that is not "YYYY-MM-DD HH:MM:SS +ZZZZ"
        info_not_number,         // a value that is no finite number: as written in `detail`, `value` 1 when it is a text
        info_not_text,           // a value that is no text: as written in `detail`
        info_unknown_code_page,  // a code page no bit of the field stands for: as written in `detail`
        info_wrong_element,      // a value of another element than its key's: the file's in `detail`, the key's in `within`
        info_missing_key,        // a record without one of its keys: the key in `detail`
        not_ufo,
        missing_metainfo,
        unsupported_ufo_version,
        // glyph files; the glyph's name in `name`
        point_without_coordinates,
        unknown_point_type,
        component_without_base,
        not_glif,
        invalid_glyph_name,
        unreadable_code_point,
        anchor_without_coordinates,
        // designspace documents
        dimension_without_name,
        no_designspace_element,
        incomplete_axis,
        incomplete_axis_map,
        condition_without_name,
        incomplete_substitution,
        source_without_filename,
        designspace_without_sources,
        missing_layer,           // the source's name in `detail`, the layer's in `name`, its UFO in `within`
        axis_value_not_number,   // the axis's name in `name`, the attribute in `within` ("map input"), its text in `detail`
        default_not_among_values,  // a discrete axis: its name in `name`, its default in `detail`, its values in `within`
        discrete_axis,           // an axis of values instead of a range: its name in `name`, its values in `within`
        // (the .glyphs kinds come last) .glyphs property lists, at `line` and `column` (in characters); the file, when named, in `file`
        glyphs_end_of_file,
        glyphs_too_deep,
        glyphs_unexpected_character,  // the character in `detail`
        glyphs_missing,               // the missing character in `detail`
        glyphs_expected_string,
        glyphs_unterminated_string,
        glyphs_bad_unicode_escape,    // the escape in `detail`
        glyphs_unknown_escape,
        glyphs_unterminated_data,
        glyphs_bad_data,
        // .glyphs files and packages
        glyphs_io,                    // the system refused `file`: `io`
        not_glyphspackage,            // `file` is no .glyphspackage folder
        glyphs_invalid_plist,
        glyphs_no_upem,
        glyphs_invalid_upem,
        glyphs_no_master,
        glyphs_invalid_node,
        glyphs_invalid_value,         // the value's text in `detail`
        glyphs_bad_smart_component,   // the component's base in `name`, its glyph in `within`, why in `detail`
    };
    Kind kind = Kind::io;
    std::error_code io;
    // Where: the file the fault is in ("file : fault"), the designspace source that led to it
    // ("source : file : fault"), and whether the designspace itself is what could not be read.
    std::optional<std::string> file;
    std::optional<std::string> source;
    bool in_designspace = false;
    std::size_t line = 0;    // from 1; 0 when the reader has no line
    std::size_t column = 0;  // in characters (code points), from 1
    std::size_t offset = 0;  // in bytes, from 0
    std::uint64_t value = 0;
    std::string detail;
    std::string detail_fr;
    std::string name;
    std::string within;
    // The glyph whose record holds the fault, when the reader knows it.
    std::optional<std::string> glyph;

    // The message in the language asked.
    std::string message_in(bool english) const;
    // The message in both languages, for a caller whose own refusal is a `lang::Text`.
    lang::Text texts() const { return {message_in(true), message_in(false)}; }
    // Writes the English message, for logs and test failures.
    friend std::ostream& operator<<(std::ostream& out, const ReadError& error);
};

// The error placed at a byte offset of the text it was read from: its line and its column in
// characters (a UTF-8 byte order mark at the start is not counted).
void place_at(ReadError& error, std::string_view text, std::size_t offset);

// The same result with its error worded in the language asked, for a caller whose own error is
// one text.
template <class T>
std::expected<T, std::string> worded(std::expected<T, ReadError>&& result, bool english) {
    if (!result) return std::unexpected(result.error().message_in(english));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

}  // namespace quillery::files
