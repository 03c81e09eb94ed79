// The parse tree of feature code, shared by the parser, the checks and the table builders
// of this module only (the public interface is fea.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/fea/fea.h"
#include "core/lang/lang.h"

namespace quillery::fea {

// The arguments of a message: text taken from the feature code is cut to a readable length
// (a token may be a megabyte long); numbers and the rest pass as they are.
inline std::string message_arg(std::string_view s) { return lang::quote(s); }
inline std::string message_arg(const std::string& s) { return lang::quote(s); }
inline std::string message_arg(const char* s) { return lang::quote(s); }
template <class T>
const T& message_arg(const T& v) { return v; }

// A message in both languages, worded where it is found: whoever shows it chooses.
struct Words {
    std::string en;
    std::string fr;
};
inline Words words(const char* fr, const char* en) { return {en, fr}; }

// A message in both languages, its arguments passed through `message_arg`.
template <typename... Args>
Words msg(const char* fr, const char* en, Args&&... args) {
    return {fmt::format(fmt::runtime(en), message_arg(args)...), fmt::format(fmt::runtime(fr), message_arg(args)...)};
}

struct Span {
    uint32_t begin = 0;
    uint32_t end = 0;
    uint16_t source = 0;  // index into Document::sources
};

struct GlyphItem {
    enum class Kind : uint8_t { glyph, range, cls, cid, cid_range };
    Kind kind = Kind::glyph;
    // Glyph names, or the class name without '@': views into the source text, which the
    // document keeps alive, so that reading a class of a thousand glyphs allocates nothing.
    std::string_view a, b;
    uint32_t cid_a = 0, cid_b = 0;
    Span span;
};

// The items of an expression. Most expressions are one glyph or one class reference, so the
// first item is held in place and only the others are allocated.
class GlyphItems {
public:
    template <typename Self>
    class Iter {
    public:
        Iter(Self* owner, std::size_t at) : owner_(owner), at_(at) {}
        auto& operator*() const { return (*owner_)[at_]; }
        Iter& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iter& o) const { return at_ == o.at_; }

    private:
        Self* owner_;
        std::size_t at_;
    };
    void push_back(const GlyphItem& item) {
        if (size_ == 0) first_ = item;
        else rest_.push_back(item);
        ++size_;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    GlyphItem& operator[](std::size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
    const GlyphItem& operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
    Iter<GlyphItems> begin() { return {this, 0}; }
    Iter<GlyphItems> end() { return {this, size_}; }
    Iter<const GlyphItems> begin() const { return {this, 0}; }
    Iter<const GlyphItems> end() const { return {this, size_}; }

private:
    GlyphItem first_;
    std::vector<GlyphItem> rest_;
    std::size_t size_ = 0;
};

// A glyph, a class reference or a bracketed class, as written.
struct GlyphExpr {
    GlyphItems items;
    bool bracketed = false;
    bool is_null = false;  // the NULL glyph of a deletion
    Span span;
    bool single_glyph() const {
        return !bracketed && items.size() == 1 &&
               (items[0].kind == GlyphItem::Kind::glyph || items[0].kind == GlyphItem::Kind::cid);
    }
};

struct Device {
    std::vector<std::pair<int, int>> entries;  // (ppem size, delta)
};

// A number that varies across the design space: its value at user locations (axis tag and
// user value, as written), the default location among them. The parser takes its lists from
// the document's arena (a kerning lookup holds thousands of them); a copy takes its own.
struct VarScalar {
    using Location = std::pmr::vector<std::pair<std::string, double>>;
    VarScalar() = default;
    explicit VarScalar(std::pmr::memory_resource* arena) : masters(arena) {}
    std::pmr::vector<std::pair<Location, int>> masters;
    Span span;
};

struct ValueRecord {
    int x_placement = 0, y_placement = 0, x_advance = 0, y_advance = 0;
    std::optional<Device> devices[4];  // x placement, y placement, x advance, y advance
    std::optional<VarScalar> vars[4];  // in place of the plain numbers
    bool is_null = false;              // <NULL>
    bool vertical = false;             // written as a lone number in a vertical feature
    bool single = false;               // written as a lone number
    Span span;
};

struct Anchor {
    bool is_null = false;
    int x = 0, y = 0;
    std::optional<int> contour_point;
    std::optional<Device> x_device, y_device;
    std::optional<VarScalar> x_var, y_var;  // in place of x and y
    Span span;
};

struct NameEntry {
    uint16_t platform_id = 3, encoding_id = 1, language_id = 0x409;
    std::string text;  // decoded UTF-8
    // Code pages: the bytes the name table keeps when the string holds characters of two bytes
    // (the text shows each of them as U+FFFD); empty otherwise.
    std::vector<uint8_t> stored;
    Span span;
};

struct LookupName {
    std::string name;
    Span span;
};

struct MarkPart {  // <anchor ...> mark @CLASS
    Anchor anchor;
    std::string mark_class;
    Span class_span;
};

// STAT pieces.
struct StatLocation {
    std::string tag;
    std::vector<double> values;
    Span span;
};

enum class StmtKind : uint8_t {
    language_system,
    class_def,
    mark_class,
    feature,
    lookup_block,
    lookup_ref,
    lookupflag,
    script,
    language,
    subtable,
    feature_ref,
    sub,
    pos,
    ignore_sub,
    ignore_pos,
    size_parameters,
    feature_names,
    cv_parameters,
    size_menu_name,
    table,
    table_field,  // one statement inside a `table` block
    condition_set,  // name; locations: axis tag with (minimum, maximum) user values
    variation,      // feature tag in name, condition set in name2, rules in body
};

enum class SubKind : uint8_t { single, multiple, alternate, ligature, reverse, chain };
enum class PosKind : uint8_t { single, pair, cursive, mark_base, mark_lig, mark_mark, chain };

struct Stmt;
// Blocks are read statement by statement into place: a list never moves the (large) statements
// already read, where a vector would move all of them each time it grows (a kerning feature holds
// thousands), and an empty one (the body of every rule) allocates nothing, where a deque
// allocates its map and a first block. The parser takes the nodes, and the expressions of the
// rules, from the document's arena (see Document).
using Stmts = std::pmr::list<Stmt>;
using GlyphExprs = std::pmr::vector<GlyphExpr>;

struct Stmt {
    Stmt() = default;
    // A statement whose block and rule expressions are allocated from `arena`.
    explicit Stmt(std::pmr::memory_resource* arena)
        : body(arena), prefix(arena), input(arena), suffix(arena), replacement(arena), lookups(arena) {}

    StmtKind kind = StmtKind::feature;
    Span span;
    std::string name;   // tag, lookup name, class name (without '@'), script, field keyword
    std::string name2;  // language tag, cvParameters entry name
    bool use_extension = false;
    bool include_dflt = true;
    bool required = false;
    bool enumerated = false;
    bool has_marks = false;
    bool single_as_multiple = false;  // a single substitution read as a multiple one of its block
    uint16_t flags = 0;  // lookupflag bits without the class and set parts
    SubKind sub_kind = SubKind::single;
    PosKind pos_kind = PosKind::single;

    std::optional<GlyphExpr> glyphs;       // class definition value, markClass glyphs,
                                           // cursive/base/lig/mark target, table field glyphs
    std::optional<GlyphExpr> mark_attach;  // lookupflag MarkAttachmentType
    std::optional<GlyphExpr> mark_filter;  // lookupflag UseMarkFilteringSet
    Stmts body;

    GlyphExprs prefix, input, suffix, replacement;
    std::pmr::vector<std::vector<LookupName>> lookups;  // per input position
    std::vector<std::optional<ValueRecord>> values;    // per input position
    std::vector<std::vector<MarkPart>> components;     // mark rules: one list per component
    std::vector<Anchor> anchors;                       // cursive entry/exit, markClass anchor
    std::vector<NameEntry> names;
    std::vector<double> numbers;                       // parameters, table field numbers
    std::vector<std::optional<VarScalar>> number_vars; // ligature carets given as variable values, by number
    std::vector<GlyphExpr> glyph_classes;              // GlyphClassDef's four classes
    std::vector<std::string> words;                    // BASE tags, STAT tags, vendor text
    std::vector<StatLocation> locations;               // STAT AxisValue locations
    std::vector<Stmt> base_scripts;                    // BASE script records (name, name2, numbers)
};

struct Source {
    std::string name;
    std::string_view text;
    std::shared_ptr<const std::string> owner;  // holds `text`, unless the caller keeps it alive
};

// Memory handed out in order from blocks of 32 KB (a larger request gets a block of its own),
// all released with the arena; a release alone does nothing. The blocks stay below the size from
// which the C library gives freed memory back to the system, where the growing blocks of a
// monotonic buffer soon reach it: each compile would then map and touch its memory afresh.
// Arenas of one family (a document's) compare equal: a release does nothing and all of them
// live as long as the document, so a list made in one may take the nodes of a list made in
// another, as the parts of a text read at the same time join the document's statements.
class Arena final : public std::pmr::memory_resource {
public:
    Arena() = default;
    // An arena of the family of `family`.
    explicit Arena(const Arena* family) : family_(family->family_) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() override;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override {
        if (this == &o) return true;
        const auto* other = dynamic_cast<const Arena*>(&o);
        return other && other->family_ == family_;
    }
    struct Block {
        Block* previous;
    };
    const Arena* family_ = this;
    Block* last_ = nullptr;
    std::byte* at_ = nullptr;
    std::byte* end_ = nullptr;
};

// The statements' nodes and their rules' expressions (hundreds of blocks of a few hundred bytes
// for a font's code) come from one arena, released at once with the document rather than one by
// one; the parts of a long text read at the same time each have an arena of the family.
struct Document {
    Arena arena;
    std::vector<Source> sources;
    std::vector<std::unique_ptr<Arena>> part_arenas;
    Stmts statements{&arena};
};

// How the strings of a name-table encoding are written: UTF-16 (\XXXX escapes), a code page of
// single and double bytes (\XX escapes, the string's bytes read as a whole), or not at all.
enum class NameEncoding : uint8_t { utf16, bytes, unsupported };
NameEncoding name_encoding(uint16_t platform, uint16_t encoding, uint16_t language);
// The character of one byte of a code page, none when the byte is not a character alone.
std::optional<char32_t> decode_name_byte(uint16_t platform, uint16_t encoding, uint16_t language, uint8_t byte);
// The bytes of a code-page string read as a whole, as they come from escapes and literal
// characters: a byte that is no character alone starts a character of two bytes with the
// next one. The text, and the bytes to store when there are characters of two bytes (each
// kept as written, each single character encoded back); the error is the first byte that
// is not a character.
struct CodePageText {
    std::string text;
    std::vector<uint8_t> stored;
};
std::expected<CodePageText, unsigned> decode_name_bytes(uint16_t platform, uint16_t encoding, uint16_t language,
                                                        const std::vector<uint8_t>& bytes);

// Parses `text` in place: the tree points into it, so the caller keeps it alive as long as the
// tree (the root is not copied; included files are held by the tree).
ParseResult parse_in_place(std::string_view text, std::string_view file_name, const GlyphMap& glyphs,
                           const Resolver& resolver);

Diagnostic make_diagnostic(const Document& doc, Span span, Words text,
                           Level level = Level::error);

// Builds every table from a tree; `validate_only` stops before binary output.
struct BuildOutput {
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings;
    Compiled compiled;
    bool internal_failure = false;
};
BuildOutput build(const Document& doc, const GlyphMap& glyphs, bool validate_only,
                  const std::vector<uint16_t>& existing_names, const std::vector<Axis>& axes);

}  // namespace quillery::fea
