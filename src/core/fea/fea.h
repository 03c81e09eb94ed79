// OpenType feature-file compiler: parse, validate against a glyph map, compile to tables.
//
// The three stages are separate so that a caller may stop after any of them: the check of
// feature code parses alone, the import validates, the font build compiles. Every
// diagnostic carries a byte span in the source it comes from.
//
// The tables equal the peer compiler's (fontTools feaLib) except where its output is plainly
// worse, on purpose:
// - `useExtension` makes extension lookups, as the syntax says; the peer reads it and ignores it.
// - An unknown field in `table OS/2` is an error; the peer drops it without a word.
// - A name string with a character its legacy code page cannot hold is an error where it is
//   written; the peer accepts it and fails when the font is saved.
//
// Where the installed peer (fontTools 4.38) is older than the behaviour of the newer one whose
// dumps the shared cases hold, the newer one is followed:
// - `subtable;` breaks cursive and mark attachment lookups too: the syntax makes the statement
//   end the current subtable of any lookup, and the newer peer honours it there; the installed
//   one drops it with a warning. A glyph given again after a break keeps its first subtable.
// - A lookup named more than once in a feature is listed once (it is applied once per feature
//   anyway), and the language systems whose feature holds the same lookups, in any order, share
//   the record of the first one; the order within a feature does not change what it does.
// - Inline single, multiple and ligature substitutions of one contextual lookup share one
//   lookup per kind when they agree on every glyph they both replace, looking back to the last
//   subtable break (inline alternates only with the rule just before, when its context is the
//   same); consecutive rules that differ only in their single input glyph become one rule over
//   a class. A class of glyphs deleted in context (`by NULL`) is one rule over the class; the
//   installed peer makes a rule, and a subtable, per glyph.
// - The format of a contextual subtable (1, 2 or 3) is chosen by the size of the whole lookup,
//   parts shared between its subtables counted once, the lower format winning a tie; the
//   installed peer measures each subtable alone.
// - The alternates of `aalt` come in the order written: its own rules first, then the features
//   in the order it names them; the installed peer sorts them by glyph identifier.
// - Classes of equal size are numbered by ascending glyph names (class definitions of pair and
//   contextual subtables).
// - A variable value that is the same at every master is written as a plain value; the
//   installed peer adds a device pointing at no variation. A mark class's variable anchor keeps
//   its variation in every lookup; the installed peer loses it after the first one. An inline
//   variable value equal to one a contextual lookup already holds for the glyph shares its
//   lookup, as plain values do; the installed peer stores each variable value afresh, so that
//   equal values never match.
// One behaviour of the newer peer is not followed: the regions of variable values stop at the
// outermost master of each axis, as the outlines' variation model does, where the newer peer
// stretches them to the axis ends; fonts whose masters sit at the axis ends get the same tables.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lang/lang.h"
#include "core/model/import_notes.h"

namespace quillery::fea {

// Glyph names with their glyph identifiers (glyph order).
class GlyphMap {
public:
    GlyphMap() = default;
    // Name n gets identifier n; at most 65,536 names are entered, later duplicates are ignored.
    static GlyphMap from_names(const std::vector<std::string>& names);
    void add(std::string_view name, uint16_t id);
    std::optional<uint16_t> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }
    // The name of an identifier, or "" when none was entered for it.
    const std::string& name(uint16_t id) const;
    std::size_t size() const { return names_.size(); }
    // Every identifier below size(), ordered by name (byte-wise, ties by identifier): the order
    // in which glyph classes are sorted. Made once by from_names, and again by each add().
    const std::vector<uint16_t>& name_order() const { return name_order_; }

private:
    std::vector<uint16_t> name_order_;
    // Enters a name without sorting again; false when the name was there.
    bool insert(std::string_view name, uint16_t id);
    void sort_names();
    // Names are looked up for every glyph the code names: an open-addressed table (a power of
    // two of slots, linear probing) of the entered names, with a hash read a word at a time.
    // A slot holds what a look-up compares, so that it touches the slot and the name's bytes
    // (all names side by side in `pool_`) and nothing else.
    struct Slot {
        uint32_t hash = 0;    // the high half of the name's hash
        uint32_t offset = 0;  // of the name in pool_
        uint32_t length = 0;
        uint16_t id = 0;
        bool used = false;
    };
    std::string pool_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;           // names entered
    std::vector<std::string> names_;  // by identifier
    void rehash(std::size_t slots);
};

enum class Level { warning, error };

// A diagnostic is worded in both languages where it is found; whoever shows it chooses.
struct Diagnostic {
    Level level = Level::error;
    std::string message;     // English
    std::string message_fr;  // French
    const std::string& message_in(bool english) const { return english ? message : message_fr; }
    std::size_t begin = 0;  // byte offsets in `file`, end exclusive
    std::size_t end = 0;
    std::string file;  // the source name: the root file's name or an included path
};

// Why the resolver could not give a file.
struct LoadError {
    std::string path;
    std::string cause;     // "absent", or the system's reason, in English
    std::string cause_fr;  // the same in French ("absent" as well)
    const std::string& cause_in(bool english) const { return english ? cause : cause_fr; }
};

// Answers `include(...)` requests (and the root file for `parse_file`) with file contents.
// `from` is the name of the including source, so relative paths can be resolved.
using Resolver = std::function<std::expected<std::shared_ptr<const std::string>, LoadError>(
    std::string_view path, std::string_view from)>;

// Reads files from disk, relative paths against the including file's folder.
Resolver file_resolver();
// Reads the files a font's feature code includes, as its build reads them: a relative path
// against `folder` (the folder the font's source lies in), then against the including file's
// own folder, never out of `folder`, as written or through a link; an absolute path where it
// names. A file that is not there is refused with the path that was looked at. Without a
// folder, a relative path is refused: the font has none to read it from.
Resolver include_resolver(const std::filesystem::path& folder);

// An `include(file)` statement of feature code, outside comments and strings: its bytes
// (`include` to the closing parenthesis) and the path as written, blanks around it left out.
struct IncludeStatement {
    std::size_t begin = 0, end = 0;
    std::string path;
};
std::vector<IncludeStatement> include_statements(std::string_view text);

// Feature code with each `include(file)` statement replaced by the file's own code (itself
// made whole, nested at most 50 deep), on a line of its own, and where each byte of the
// result came from: what a build reads, so that what it makes of the code (the writers'
// look at its language systems and features) sees the included code too. An include the
// resolver cannot answer is kept as written, and the first such is named with its reason.
struct Expanded {
    std::string text;
    // The code itself (first, `path` empty) and each file put in place, the path as its
    // statement names it.
    struct File {
        std::string path;
        std::shared_ptr<const std::string> text;
    };
    std::vector<File> files;
    // Stretches of `text` copied from one of `files`, in order; the line feeds put around an
    // included text belong to none.
    struct Stretch {
        std::size_t begin = 0, end = 0;  // in `text`
        std::size_t file = 0;            // in `files`
        std::size_t from = 0;            // the offset of `begin` in that file's text
    };
    std::vector<Stretch> stretches;
    std::optional<LoadError> unread;
    // The file byte `offset` of `text` came from and its offset there (a line feed put in
    // place counts as the end of the stretch before it).
    std::pair<std::size_t, std::size_t> origin(std::size_t offset) const;
};
// `from` names the source the code was read from, so that nested paths can be tried against
// their including file's folder.
Expanded expand_includes(std::string_view text, std::string_view from, const Resolver& resolver);

// The files that feature code includes (itself or through the files it includes), copied from
// the folder they are read from (as `include_resolver` reads them) into another one, each at
// its path as written under `to`, so that the code reads them there as it did from `from`. A
// file named by an absolute path is read where it names, from either folder, and is not
// copied; a file that cannot be read is not copied and is named in `unread`. Files in place
// already (the two folders are one) are left as they are. Fails only when a copy cannot be
// written, with the reason in both languages.
struct CopiedIncludes {
    std::vector<LoadError> unread;
    std::vector<std::filesystem::path> written;
};
std::expected<CopiedIncludes, lang::Text> copy_includes(std::string_view code, const std::filesystem::path& from,
                                                        const std::filesystem::path& to);
// The files that feature code includes, itself or through the files it includes, that
// `include_resolver(folder)` cannot read, each once, with the resolver's reason in English
// and in French (what opening a source or a project says of them).
std::vector<model::ImportNotes::UnreadInclude> unread_includes(std::string_view code, const std::filesystem::path& folder);
// Serves `text` for `name` (compared as paths, so a trailing separator does not matter);
// any other path fails with the cause "absent". Nothing on disk is touched.
Resolver memory_resolver(std::string name, std::shared_ptr<const std::string> text);

// The parse tree; opaque outside the module.
struct Document;

struct ParseResult {
    std::shared_ptr<const Document> tree;  // null only when the root source cannot be read
    std::vector<Diagnostic> diagnostics;
    bool has_errors() const;
};

// Parses `text` named `file_name`. The glyph map tells glyph names with hyphens from ranges;
// an empty map treats every hyphenated name as a glyph name. Parsing stops at the first error.
// A long text is read in parts on up to `at_most` threads (0: one per processor, as
// threads::Spread counts them); a caller whose other threads keep the processors busy asks for 1.
ParseResult parse(std::shared_ptr<const std::string> text, std::string_view file_name,
                  const GlyphMap& glyphs, const Resolver& resolver, unsigned at_most = 0);
ParseResult parse(std::string_view text, std::string_view file_name, const GlyphMap& glyphs);
ParseResult parse_file(const std::filesystem::path& path, const GlyphMap& glyphs);

// An axis of a variable font, in user values. `map` holds the axis mapping's (user value,
// design value) pairs, empty when the axis has none.
struct Axis {
    std::string tag;
    double min = 0, default_value = 0, max = 0;
    std::vector<std::pair<double, double>> map;
};

// Semantic checks of a tree without parse errors: unknown glyphs, bad ranges, undefined
// classes, lookups, anchors and value records, misplaced statements, conflicting rules.
// Variable values and feature variations need the font's `axes`; without them they are errors.
std::vector<Diagnostic> validate(const Document& tree, const GlyphMap& glyphs, const std::vector<Axis>& axes = {});

// A name-table record the feature code asks for (table name, featureNames, STAT, ...).
struct NameRecord {
    uint16_t platform_id = 3;
    uint16_t encoding_id = 1;
    uint16_t language_id = 0x409;
    uint16_t name_id = 0;
    std::string text;  // UTF-8
    std::vector<uint8_t> stored;  // code pages: the bytes to store when the text cannot give them back
};

// The bytes the name table stores for a record: UTF-16BE for the Unicode encodings, the code
// page of the record's platform, encoding and (for Macintosh Roman) language otherwise (its
// stored bytes when it has them); none when the encoding is unknown or a character has no code
// in it.
std::optional<std::vector<uint8_t>> encode_name(const NameRecord& record);

// Values of `table hhea`/`vhea`/`OS/2`/`head` blocks; only the ones the code sets.
struct MetricOverrides {
    std::optional<double> font_revision;                // head
    std::map<std::string, int32_t> hhea;                // caretoffset, ascender, descender, linegap
    std::map<std::string, int32_t> vhea;                // verttypoascender, ...
    std::map<std::string, int64_t> os2;                 // fstype, typoascender, ..., weightclass
    std::vector<uint8_t> os2_panose;                    // 10 bytes when set
    std::string os2_vendor;                             // 4 characters when set
    std::vector<int> os2_unicode_ranges;                // bit numbers
    std::vector<int> os2_code_pages;                    // code page numbers
    std::map<uint16_t, int16_t> vmtx_vert_origin_y;     // glyph -> VertOriginY
    std::map<uint16_t, int16_t> vmtx_vert_advance_y;    // glyph -> VertAdvanceY
};

struct Compiled {
    // Binary tables by tag: any of GSUB, GPOS, GDEF, BASE, STAT, present only when not empty.
    std::map<std::string, std::vector<uint8_t>> tables;
    std::vector<NameRecord> names;  // sorted as the name table stores them
    MetricOverrides metrics;
    std::vector<Diagnostic> warnings;
};

enum class ErrorKind { feature_code, internal, other };

struct Error {
    ErrorKind kind = ErrorKind::other;
    std::string text;     // English
    std::string text_fr;  // French
    const std::string& text_in(bool english) const { return english ? text : text_fr; }
    std::vector<Diagnostic> diagnostics;  // the feature-code errors, first one first
};

// Compiles a tree. `existing_names` lists name IDs the font already uses, so that names made
// for featureNames and STAT take the first free IDs from 256. `axes` are the font's axes in
// their order (the order of the variation regions), empty for a static font.
std::expected<Compiled, Error> compile(const Document& tree, const GlyphMap& glyphs,
                                       const std::vector<uint16_t>& existing_names = {},
                                       const std::vector<Axis>& axes = {});
// Parse, validate and compile in one call.
std::expected<Compiled, Error> compile_text(std::string_view text, std::string_view file_name,
                                            const GlyphMap& glyphs, const Resolver& resolver = {},
                                            const std::vector<Axis>& axes = {});

// "file:line:column: message" for a diagnostic, with line and column counted in `text`, the
// message in the language asked.
std::string describe(const Diagnostic& d, std::string_view text, bool english);

}  // namespace quillery::fea
