// Parser of feature code into the tree of tree.h.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <expected>
#include <map>

#include "core/fea/lexer.h"
#include "core/fea/tree.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/threads/threads.h"

namespace quillery::fea {


// Walks the chain from the newest block to the oldest and returns the raw memory of each. No
// destructor of an object placed in the arena runs here, so whatever such an object owns outside
// the arena has to be released by its own container first.
Arena::~Arena() {
    while (last_) {
        // The link lives inside the block, so it has to be read before the block is deleted.
        Block* previous = last_->previous;
        ::operator delete(last_);
        last_ = previous;
    }
}

// Bump allocation: a request is cut from the room between at_ and end_ when it fits there,
// otherwise from a new block. A request returns nothing to the arena on its own; blocks go back
// together in the destructor.
void* Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
    constexpr std::size_t block_size = 32 * 1024;
    // Bytes needed to bring at_ up to the alignment, which has to be a power of two for the mask
    // to work. With an address ending in 13 and an alignment of 8, -13 & 7 is 3, and the request
    // starts at 16.
    const std::size_t pad = static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(at_)) & (alignment - 1);
    if (at_ && pad + bytes <= static_cast<std::size_t>(end_ - at_)) {
        std::byte* p = at_ + pad;
        at_ = p + bytes;
        return p;
    }
    // A new block: its header, then the request aligned (the header keeps the alignment of
    // new for ordinary requests).
    const std::size_t header = std::max(sizeof(Block), alignment);
    // The limit is a quarter of a block, 8192 bytes with the header. Giving such a request its own
    // block avoids abandoning the unused tail of the current one for it.
    const bool own = header + bytes > block_size / 4;
    // The extra alignment bytes cover the padding added to p below, which is at most alignment -
    // 1, so the request still ends inside its block.
    const std::size_t size = own ? header + bytes + alignment : block_size;
    auto* block = static_cast<Block*>(::operator new(size));
    // Both sorts of block are linked, so last_ is the newest block and not necessarily the one
    // that at_ points into. The destructor depends on this chain alone.
    block->previous = last_;
    last_ = block;
    std::byte* base = reinterpret_cast<std::byte*>(block);
    std::byte* p = base + header;
    p += static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(p)) & (alignment - 1);
    // A request of its own block leaves the current block in use for the smaller ones.
    if (own) return p;
    // Whatever was left of the former current block is given up here. That block stays in the
    // chain and its contents stay valid.
    at_ = p + bytes;
    end_ = base + size;
    return p;
}

Diagnostic make_diagnostic(const Document& doc, Span span, Words text, Level level) {
    Diagnostic d;
    d.level = level;
    d.message = std::move(text.en);
    d.message_fr = std::move(text.fr);
    d.begin = span.begin;
    // A span whose end lies before its beginning becomes an empty one at begin, so readers of a
    // diagnostic may rely on end >= begin.
    d.end = std::max(span.begin, span.end);
    // The bounds test leaves the file name empty for a span that names no source of the document.
    if (span.source < doc.sources.size()) d.file = doc.sources[span.source].name;
    return d;
}

// ---- Glyph map ----

namespace {

// Mixes the name eight bytes at a time, then the remaining tail. The length enters the starting
// value, because the tail is padded with zeros and names that differ just in trailing zero bytes
// would otherwise hash alike. Whole words are copied in the machine's byte order, so the result is
// good for tables in memory and not for storing.
uint64_t name_hash(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last bytes as a little-endian word, without a call for a copy of variable length.
    uint64_t w = 0;
    // For a name of 11 bytes the loop above took one word, and the three left go to bits 0, 8 and
    // 16 of w. When the length is a multiple of 8, w stays 0 and the last mixing step still runs.
    for (std::size_t k = 0; i + k < s.size(); ++k) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i + k])) << (8 * k);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Whether `n` bytes at `a` and `b` are equal, a word at a time: names are short, shorter than
// a call to memcmp costs.
bool same_bytes(const char* a, const char* b, std::size_t n) {
    // memcpy reads the words without asking for aligned addresses, since names start anywhere in
    // the pool. The caller has compared the lengths already: n counts for both sides.
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n; ++a, ++b, --n)
        if (*a != *b) return false;
    return true;
}

}  // namespace

// Inserts the names with their index as glyph id and sorts once at the end, where calling add()
// for each would sort again every time. When a name occurs twice the first index keeps it: for a,
// a, b the map finds a at 0 and b at 2, and name(1) is empty.
GlyphMap GlyphMap::from_names(const std::vector<std::string>& names) {
    GlyphMap map;
    // Ids are 16 bits wide, so names past index 65535 are left out.
    const std::size_t count = std::min<std::size_t>(names.size(), 65536);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += names[i].size();
    map.pool_.reserve(bytes);
    // The table is sized so that no insertion below has to grow it: 100 names ask for 200 slots,
    // rounded up to 256. The size must be a power of two, because positions are taken with a mask.
    map.rehash(std::bit_ceil(std::max<std::size_t>(16, 2 * count)));
    for (std::size_t i = 0; i < count; ++i) map.insert(names[i], static_cast<uint16_t>(i));
    map.sort_names();
    return map;
}

// Moves the entries into a table of `slots` slots, a power of two greater than the number of
// entries. The pool is not touched, so the offsets kept in the slots stay good.
void GlyphMap::rehash(std::size_t slots) {
    std::vector<Slot> old(slots, Slot{});
    // After the swap slots_ is the new empty table and `old` holds the former entries.
    old.swap(slots_);
    const std::size_t mask = slots - 1;
    for (const Slot& e : old) {
        if (!e.used) continue;
        // A slot keeps just the high half of its hash, while the position comes from the low bits,
        // so the hash has to be computed again from the name in the pool.
        const uint64_t h = name_hash(std::string_view(pool_).substr(e.offset, e.length));
        std::size_t at = h & mask;
        while (slots_[at].used) at = (at + 1) & mask;
        slots_[at] = e;
    }
}

// Builds the ids ordered by name. Ids without a name have an empty string in names_ and come
// first, in id order because the sort is stable. It has to run after names_ changes, or
// name_order_ would not cover the new ids.
void GlyphMap::sort_names() {
    name_order_.resize(names_.size());
    for (std::size_t i = 0; i < name_order_.size(); ++i) name_order_[i] = static_cast<uint16_t>(i);
    std::stable_sort(name_order_.begin(), name_order_.end(), [&](uint16_t a, uint16_t b) { return names_[a] < names_[b]; });
}

// A refused duplicate changes nothing, so the order is rebuilt just when the name went in.
void GlyphMap::add(std::string_view name, uint16_t id) {
    if (insert(name, id)) sort_names();
}

// Puts a name in the table without sorting; callers run sort_names() afterwards. It returns false
// and leaves the map as it was when the name is known. A second name for the same id is accepted:
// both are then found, and name() gives the later one.
bool GlyphMap::insert(std::string_view name, uint16_t id) {
    if (find(name)) return false;
    // Keeps the table at most half full, which the probing loops need in order to meet a free
    // slot. An empty map starts at 16 slots; the ninth name needs 18, more than 16, and doubles
    // the table to 32.
    if (2 * (count_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    // The hash is taken before the position is, and the mask after any growth above: a mask from
    // the former size would send the entry to a place where find() does not look.
    const uint64_t h = name_hash(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = h & mask;
    while (slots_[at].used) at = (at + 1) & mask;
    slots_[at] = {static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(name.size()),
                  id, true};
    pool_.append(name);
    ++count_;
    // Ids may come in any order. The gap below a high id is filled with empty names.
    if (names_.size() <= id) names_.resize(static_cast<std::size_t>(id) + 1);
    names_[id] = std::string(name);
    return true;
}

// Linear probing from the position of the low hash bits up to the first free slot. No entry is
// removed from the table in the shown methods, so a free slot proves that the name is absent.
std::optional<uint16_t> GlyphMap::find(std::string_view name) const {
    // With no slots the mask below would wrap to the largest value and the loop would read outside
    // the table.
    if (slots_.empty()) return std::nullopt;
    const uint64_t h = name_hash(name);
    const uint32_t high = static_cast<uint32_t>(h >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = h & mask; slots_[at].used; at = (at + 1) & mask) {
        const Slot& e = slots_[at];
        // The cheap comparisons come first: the bytes in the pool are read just for a slot whose
        // high hash half and length both agree.
        if (e.hash == high && e.length == name.size() && same_bytes(pool_.data() + e.offset, name.data(), name.size()))
            return e.id;
    }
    return std::nullopt;
}

// The reference for an unknown id is to one shared empty string, so callers need no test and the
// reference stays valid.
const std::string& GlyphMap::name(uint16_t id) const {
    static const std::string empty;
    return id < names_.size() ? names_[id] : empty;
}

// ---- Resolvers ----

namespace {

// Splits at slashes and drops empty parts, so a//b/ and /a/b both give a and b. A leading slash is
// thereby not told apart, and a component such as . is kept as it is. An empty path gives an empty
// list.
std::vector<std::string> path_components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) out.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

}  // namespace

Resolver memory_resolver(std::string name, std::shared_ptr<const std::string> text) {
    return [name = std::move(name), text = std::move(text)](
               std::string_view path, std::string_view) -> std::expected<std::shared_ptr<const std::string>, LoadError> {
        // Comparing components rather than strings lets doubled or trailing slashes match. The
        // returned pointer shares the text that the lambda holds.
        if (path_components(path) == path_components(name)) return text;
        // Nothing is read from disk here: the text held is all there is.
        return std::unexpected(LoadError{std::string(path), "not read: building reads no file, the features come from the font",
                                         "non lu : la compilation ne lit aucun fichier, les features viennent de la fonte"});
    };
}

// The path is tried relative to the directory of the including file: b.fea included from
// fonts/a.fea is read as fonts/b.fea. An absolute path, or an empty `from`, leaves it as given,
// which for a relative path means the working directory.
Resolver file_resolver() {
    return [](std::string_view path, std::string_view from) -> std::expected<std::shared_ptr<const std::string>, LoadError> {
        std::filesystem::path p(path);
        if (p.is_relative() && !from.empty()) p = std::filesystem::path(from).parent_path() / p;
        // A failed read comes back as a LoadError with the reason in English and then in French,
        // the order of its fields.
        auto text = files::read_text(p);
        if (!text)
            return std::unexpected(LoadError{std::string(path), lang::io_reason(text.error(), true), lang::io_reason(text.error(), false)});
        return std::make_shared<const std::string>(std::move(*text));
    };
}

// ---- Parser ----

namespace {

// The tags in which a plain number as value record means a vertical advance; parse_position asks
// with the tag of the feature being read.
bool is_vertical_feature(std::string_view tag) {
    return tag == "vkrn" || tag == "vpal" || tag == "vhal" || tag == "valt";
}

// Pads with spaces to four characters, the form in which expect_tag stores tags, so that the two
// compare equal. A longer text is returned whole.
std::string padded_tag(std::string_view t) {
    std::string s(t);
    while (s.size() < 4) s.push_back(' ');
    return s;
}

// Recursive descent with one token of lookahead: next_ is looked at to choose a case, advance()
// consumes it, and cur_ is then the token just read. The parse_ and expect_ methods return false
// on failure after recording the error through fail(), or because the lexer failed; callers pass
// the false up and reading stops at the first error. Glyph names are kept as views into the source
// text, and classes by name, so little is resolved here apart from named anchors, named value
// records and hyphenated ranges.
class Parser {
public:
    // Reads into the document's statements, from its arena.
    Parser(Document& doc, const GlyphMap& glyphs, const Resolver& resolver)
        : Parser(doc, doc.arena, doc.statements, glyphs, resolver) {}
    // Reads into `out`, from `arena` (of the document's family): a part of the root text.
    Parser(Document& doc, Arena& arena, Stmts& out, const GlyphMap& glyphs, const Resolver& resolver)
        : doc_(doc), arena_(&arena), out_(out), glyphs_(glyphs), lexer_(doc, resolver) {}

    // Source 0 is the root text, which parse_source puts in the document before it makes the
    // parser.
    std::vector<Diagnostic> run() {
        lexer_.push_source(0);
        return read_statements();
    }

    // How the part [begin, end) of the root text ended, for the joining of parts read apart.
    struct PartEnd {
        // The first token failed to read: read on from the part before, the statement that
        // ended there would have been dropped, unless it was an empty one.
        bool failed_first_token = false;
        bool last_empty = false;  // the last statement read was a lone ";"
    };
    // Reads one part of the root text. The first token is fetched here rather than in
    // read_statements, since whether that very token failed has to be noted before the reading
    // goes on.
    std::vector<Diagnostic> run_part(std::size_t begin, std::size_t end, PartEnd& part) {
        lexer_.push_range(0, begin, end);
        advance();
        part.failed_first_token = lexer_.failed();
        return read_statements(&part);
    }

private:
    // Where a statement stands. A lookup block inside a feature is read as `lookup`, so statements
    // reserved for the feature level are refused there.
    enum class Context { top, feature, lookup };

    // Reads top-level statements up to the end of the text or the first error. Statements before
    // the error stay in out_, the one that failed is taken out. `part` is given when run_part has
    // fetched the first token already; fetching again would skip it.
    std::vector<Diagnostic> read_statements(PartEnd* part = nullptr) {
        if (!part) advance();
        while (ok() && next_.type != Tok::eof) {
            // The statement is made in the list and filled there. One that fails or leaves nothing
            // in the tree has to be popped again.
            Stmt& st = out_.emplace_back(arena_);
            if (!parse_statement(st, Context::top)) {
                out_.pop_back();
                break;
            }
            const bool empty = !has_content(st);
            if (empty) out_.pop_back();
            // Overwritten at each statement, so after the loop it tells about the last one that
            // was read successfully.
            if (part) part->last_empty = empty;
        }
        std::vector<Diagnostic> out;
        // At most one diagnostic results. A lexer error goes before the parser's own, since fail()
        // records nothing once the lexer has failed.
        if (lexer_.failed()) out.push_back(lexer_.error);
        else if (!error_.message.empty()) out.push_back(error_);
        return out;
    }

    Document& doc_;
    Arena* arena_;
    // Refers to a list owned by the caller: the document's own, or that of a part.
    Stmts& out_;
    const GlyphMap& glyphs_;
    Lexer lexer_;
    // cur_ is the token last consumed and next_ the one to come. Error spans therefore use next_
    // for something unexpected ahead and cur_ for a value that was read and refused.
    Token cur_, next_;
    // The first error. An empty message means that there is none, so an error must not be recorded
    // with an empty text.
    Diagnostic error_;
    std::string feature_tag_;  // of the feature block being read
    // Named anchors and value records by name, filled as their definitions are read. A use sees
    // just the definitions above it, and gets a copy, so a later definition of the same name does
    // not change rules already read.
    std::map<std::string, Anchor, std::less<>> anchor_defs_;
    std::map<std::string, ValueRecord, std::less<>> value_defs_;
    static constexpr const char* empty_marker = "\x01";

    // Tested by loops as well as at the end of statements: the lexer can fail while a token is
    // fetched ahead, without a parse method noticing.
    bool ok() const { return error_.message.empty() && !lexer_.failed(); }
    // Statements that did their work while being read, such as definitions and lone semicolons,
    // carry the marker as name. Whoever made the statement drops it.
    static bool has_content(const Stmt& st) { return st.name != empty_marker; }

    // After this call next_ may come from a lexer that has failed; ok() tells.
    void advance() {
        cur_ = next_;
        next_ = lexer_.next();
    }
    // Keeps the first error and ignores later ones, and returns false so that a caller can write
    // return fail(...). It may therefore be called after a failure without hiding the cause.
    bool fail(Span span, Words text) {
        if (ok()) error_ = make_diagnostic(doc_, span, std::move(text));
        return false;
    }
    bool fail_next(Words text) { return fail(next_.span, std::move(text)); }

    // Whether a token's text is `word`: the first character settles most comparisons, the
    // words asked for being known keywords and symbols.
    static bool text_is(std::string_view text, std::string_view word) {
        // word[0] is read just when both have the same nonzero length, so an empty word is
        // harmless.
        return text.size() == word.size() && (text.empty() || (text[0] == word[0] && text == word));
    }
    // Matches symbols and names alike, and not a string whose content happens to be the word. A
    // backslash stays in the token text, so \by does not count as the keyword by. Callers that
    // must tell a symbol from a name test the type too.
    bool next_is(std::string_view sym) const {
        return (next_.type == Tok::symbol || next_.type == Tok::name) && text_is(next_.text, sym);
    }
    bool expect_symbol(std::string_view sym) {
        if (next_.type == Tok::symbol && text_is(next_.text, sym)) {
            advance();
            return true;
        }
        return fail_next(msg("« {} » attendu", "expected \"{}\"", sym));
    }
    bool expect_keyword(std::string_view word) {
        if (next_.type == Tok::name && text_is(next_.text, word)) {
            advance();
            return true;
        }
        return fail_next(msg("« {} » attendu", "expected \"{}\"", word));
    }
    bool expect_name(std::string& out) {
        if (next_.type != Tok::name) return fail_next(words("nom attendu", "expected a name"));
        advance();
        out = std::string(cur_.text);
        return true;
    }
    // Reads a tag of at most four characters and pads it: ss1 becomes ss1 and one space. A number
    // token is accepted because a tag may consist of digits. The backslash that keeps a tag from
    // being a keyword is not counted in the length.
    bool expect_tag(std::string& out) {
        if (next_.type != Tok::name && next_.type != Tok::number)
            return fail_next(words("étiquette attendue", "expected a tag"));
        advance();
        std::string_view t = cur_.text;
        if (!t.empty() && t[0] == '\\') t.remove_prefix(1);
        if (t.size() > 4) return fail(cur_.span, words("une étiquette a au plus 4 caractères", "tags cannot be longer than 4 characters"));
        out.assign(t);
        out.resize(4, ' ');
        return true;
    }
    // Reads a decimal integer into an int; a hexadecimal one is refused.
    bool expect_number(int& out) {
        if (next_.type != Tok::number && next_.type != Tok::octal)
            return fail_next(words("nombre attendu", "expected a number"));
        advance();
        // A leading zero reads as decimal here; either reading may be too long for an int.
        const double v = cur_.type == Tok::octal ? cur_.fvalue : static_cast<double>(cur_.value);
        // The test has to come before the cast, as converting a double outside the range of int is
        // undefined. Written as a negation it refuses a NaN too.
        if (!(v >= -2147483647.0 && v <= 2147483647.0)) return fail(cur_.span, words("nombre hors limites", "number out of range"));
        out = static_cast<int>(v);
        return true;
    }
    // Takes decimal, octal and hexadecimal with the value the lexer gave them. The result is not
    // limited here: each caller tests the range it can store.
    bool expect_any_number(long long& out) {
        if (next_.type != Tok::number && next_.type != Tok::octal && next_.type != Tok::hex)
            return fail_next(words("nombre attendu", "expected a number"));
        advance();
        out = cur_.value;
        return true;
    }
    bool expect_float_or_number(double& out) {
        if (next_.type != Tok::number && next_.type != Tok::flt && next_.type != Tok::octal)
            return fail_next(words("nombre attendu", "expected a number"));
        advance();
        // fvalue is used for whole numbers too, so 700 and 700.0 give the same result.
        out = cur_.fvalue;
        return true;
    }
    // Accepts the signed and the unsigned 16-bit range together: -200 and 40000 pass, -32769 and
    // 65536 do not.
    bool expect_int16(int& out) {
        if (!expect_number(out)) return false;
        if (out < -32768 || out > 65535) return fail(cur_.span, words("nombre hors limites", "number out of range"));
        return true;
    }
    // Extends a span to the last token consumed. If that token comes from another source, as after
    // an include, the positions cannot be compared and the span stays as it was.
    Span span_from(Span start) const {
        Span s = start;
        if (cur_.span.source == start.source) s.end = std::max(start.end, cur_.span.end);
        return s;
    }

    // ---- Glyphs and classes ----

    bool glyph_name(std::string_view& out) {
        // The result is a view into the source text without its backslash; the limit of 63
        // characters applies to the name without it. Whether the font has such a glyph is not
        // asked here.
        if (next_.type == Tok::name) {
            advance();
            std::string_view t = cur_.text;
            if (!t.empty() && t[0] == '\\') t.remove_prefix(1);
            if (t.size() > 63) return fail(cur_.span, words("un nom de glyphe ne doit pas dépasser 63 caractères",
                                                                "glyph names must not be longer than 63 characters"));
            out = t;
            return true;
        }
        return fail_next(words("nom de glyphe attendu", "expected a glyph name"));
    }

    // Splits "a-b" into two glyphs of the map when the whole is not a glyph name.
    bool split_range(std::string_view name, Span span, std::string_view& a, std::string_view& b) {
        // Tries each hyphen except one at either end and counts the cuts whose two sides are both
        // glyphs. With glyphs a, b, c and a-b, the text a-b-c is cut once, into a-b and c. If b-c
        // were a glyph too there would be two readings, and the range is refused as ambiguous.
        int found = 0;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            if (name[i] != '-') continue;
            std::string_view l = name.substr(0, i), r = name.substr(i + 1);
            if (glyphs_.contains(l) && glyphs_.contains(r)) {
                ++found;
                a = l;
                b = r;
            }
        }
        if (found == 1) return true;
        if (found > 1)
            return fail(span, msg("l’intervalle « {} » est ambigu ; écrivez-le avec des espaces autour du tiret",
                                  "ambiguous glyph range \"{}\"; write it with spaces around the hyphen", name));
        return fail(span, msg("« {} » n’est pas un glyphe de la fonte, ni un intervalle de glyphes",
                              "\"{}\" is neither a glyph of the font nor a glyph range", name));
    }

    // Reads a glyph, a CID, a class name or a bracketed list into items, in the order written.
    // `accept_name` allows a bare glyph or CID, and `accept_null` the word NULL, which would
    // otherwise be read as a glyph name. Inside brackets glyphs and classes are accepted whatever
    // these flags say. Empty brackets give an expression without items.
    bool parse_glyph_expr(GlyphExpr& out, bool accept_name, bool accept_null) {
        out = GlyphExpr{};
        out.span = next_.span;
        if (accept_null && next_.type == Tok::name && text_is(next_.text, "NULL")) {
            advance();
            out.is_null = true;
            return true;
        }
        if (accept_name && next_.type == Tok::name) {
            GlyphItem item;
            item.span = next_.span;
            if (!glyph_name(item.a)) return false;
            // A hyphen is also a legal character of a glyph name, so the whole name is looked up
            // first. With an empty glyph map nothing can be decided and the text is kept as one
            // name.
            if (item.a.find('-') != std::string::npos && glyphs_.size() > 0 && !glyphs_.contains(item.a)) {
                item.kind = GlyphItem::Kind::range;
                // item.a is both the source of the text and the place for the first half, so the
                // whole is kept in a view of its own.
                const std::string_view whole = item.a;
                if (!split_range(whole, item.span, item.a, item.b)) return false;
                out.bracketed = true;  // a range is a class
            }
            out.items.push_back(std::move(item));
            return true;
        }
        if (accept_name && next_.type == Tok::cid) {
            advance();
            GlyphItem item;
            item.kind = GlyphItem::Kind::cid;
            item.cid_a = static_cast<uint32_t>(cur_.value);
            item.span = cur_.span;
            out.items.push_back(item);
            return true;
        }
        if (next_.type == Tok::glyph_class) {
            advance();
            GlyphItem item;
            item.kind = GlyphItem::Kind::cls;
            item.a = cur_.text;
            item.span = cur_.span;
            out.items.push_back(std::move(item));
            return true;
        }
        if (!(next_.type == Tok::symbol && text_is(next_.text, "["))) {
            return fail_next(accept_name ? words("glyphe ou classe de glyphes attendu", "expected a glyph or a glyph class")
                                         : words("classe de glyphes attendue", "expected a glyph class"));
        }
        advance();
        out.bracketed = true;
        // The end of the text stops this loop through the last branch, which fails on a token that
        // is neither a glyph, a class nor the bracket.
        while (ok() && !(next_.type == Tok::symbol && text_is(next_.text, "]"))) {
            GlyphItem item;
            item.span = next_.span;
            if (next_.type == Tok::name) {
                if (!glyph_name(item.a)) return false;
                // A range written with spaces arrives as name, hyphen symbol, name. No lookup is
                // needed to split it, which is why the ambiguity message of split_range advises
                // this form.
                if (next_is("-") && next_.type == Tok::symbol) {
                    advance();
                    item.kind = GlyphItem::Kind::range;
                    if (!glyph_name(item.b)) return false;
                    item.span = span_from(item.span);
                } else if (item.a.find('-') != std::string::npos && glyphs_.size() > 0 && !glyphs_.contains(item.a)) {
                    item.kind = GlyphItem::Kind::range;
                    const std::string_view whole = item.a;
                    if (!split_range(whole, item.span, item.a, item.b)) return false;
                }
            } else if (next_.type == Tok::cid) {
                advance();
                item.kind = GlyphItem::Kind::cid;
                item.cid_a = static_cast<uint32_t>(cur_.value);
                if (next_.type == Tok::symbol && text_is(next_.text, "-")) {
                    advance();
                    if (next_.type != Tok::cid) return fail_next(words("CID attendu", "expected a CID"));
                    advance();
                    item.kind = GlyphItem::Kind::cid_range;
                    // Both ends are kept as read, and the item's span grows to cover them.
                    item.cid_b = static_cast<uint32_t>(cur_.value);
                    item.span = span_from(item.span);
                }
            } else if (next_.type == Tok::glyph_class) {
                advance();
                item.kind = GlyphItem::Kind::cls;
                item.a = cur_.text;
            } else {
                return fail_next(words("nom de glyphe, « ] » ou classe attendu",
                                         "expected a glyph name, a glyph class or \"]\""));
            }
            out.items.push_back(std::move(item));
        }
        if (!expect_symbol("]")) return false;
        out.span = span_from(out.span);
        return true;
    }

    // ---- Value records, anchors, devices ----

    bool parse_device(std::optional<Device>& out) {
        // Reads <device NULL>, which clears `out`, or pairs of size and delta: <device 11 -1, 12
        // 1> gives the entries (11, -1) and (12, 1). A delta has to fit in a signed byte and a
        // size in 16 bits.
        if (!expect_symbol("<") || !expect_keyword("device")) return false;
        if (next_is("NULL")) {
            advance();
            out.reset();
            return expect_symbol(">");
        }
        Device d;
        for (;;) {
            int size = 0, delta = 0;
            if (!expect_number(size) || !expect_number(delta)) return false;
            if (delta < -128 || delta > 127)
                return fail(cur_.span, words("valeur de device hors limites (-128..127)",
                                               "device value out of valid range (-128..127)"));
            if (size < 0 || size > 65535) return fail(cur_.span, words("taille hors limites", "size out of range"));
            d.entries.emplace_back(size, delta);
            if (next_.type == Tok::symbol && text_is(next_.text, ",")) {
                advance();
                continue;
            }
            break;
        }
        out = std::move(d);
        return expect_symbol(">");
    }

    // Tells whether a value record follows a glyph: a number, an angle bracket, or the parenthesis
    // of a variable value.
    bool is_next_value() const {
        return next_.type == Tok::number || (next_.type == Tok::symbol && (text_is(next_.text, "<") || text_is(next_.text, "(")));
    }

    // (wght=200:-100 wght=900,wdth=150:-150): values at user locations. Written without
    // spaces, ":-100" reads as one name, so the value may come inside it.
    bool parse_var_scalar(VarScalar& out) {
        // Reads locations and their values up to the closing parenthesis. The example above gives
        // two masters: one with wght 200 and value -100, one with wght 900 and wdth 150 and value
        // -150. Empty parentheses are refused.
        out.masters.clear();
        out.span = next_.span;
        if (!expect_symbol("(")) return false;
        out.masters.reserve(4);
        while (!next_is(")")) {
            VarScalar::Location location(arena_);
            for (;;) {
                // A name token that begins with a colon is the value of a location, so it cannot
                // stand where an axis is due.
                if (next_.type != Tok::name || next_.text.front() == ':')
                    return fail_next(words("nom d’axe attendu", "expected an axis name"));
                std::string axis;
                if (!expect_tag(axis) || !expect_symbol("=")) return false;
                double value = 0;
                if (!expect_float_or_number(value)) return false;
                location.emplace_back(axis, value);
                if (!next_is(",")) break;
                advance();
            }
            if (next_.type != Tok::name || next_.text.front() != ':')
                return fail_next(words("« : » attendu avant la valeur", "expected \":\" before the value"));
            advance();
            int value = 0;
            // What follows the colon within the same token. When it is empty the value was written
            // after a space and is a number token of its own.
            const std::string_view rest = cur_.text.substr(1);
            if (rest.empty()) {
                if (!expect_int16(value)) return false;
            } else {
                const bool negative = rest.front() == '-';
                const std::string_view digits = negative ? rest.substr(1) : rest;
                // At most six digits, so that the sum below stays under a million and cannot
                // overflow an int before the range is tested.
                if (digits.empty() || digits.size() > 6 ||
                    !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return fail(cur_.span, words("nombre attendu après « : »", "expected a number after \":\""));
                for (char c : digits) value = value * 10 + (c - '0');
                if (negative) value = -value;
                if (value < -32768 || value > 32767) return fail(cur_.span, words("nombre hors limites", "number out of range"));
            }
            out.masters.emplace_back(std::move(location), value);
        }
        if (out.masters.empty()) return fail_next(words("valeur attendue", "expected a value"));
        advance();
        out.span = span_from(out.span);
        return true;
    }

    // One number of a value record or an anchor, plain or variable.
    bool parse_coordinate(int& plain, std::optional<VarScalar>& var) {
        // A variable number goes to `var` and leaves `plain` as it was, which is 0 in a fresh
        // record. Readers have to look at `var` first.
        if (next_is("(")) {
            VarScalar s(arena_);
            if (!parse_var_scalar(s)) return false;
            var = std::move(s);
            return true;
        }
        return expect_int16(plain);
    }

    // Reads the forms of a value record: a lone number or variable value, <NULL>, <name>, or four
    // numbers with optional devices. A lone number is an advance in the writing direction, so -50
    // sets y_advance when `vertical` is true and x_advance otherwise.
    bool parse_value_record(ValueRecord& v, bool vertical) {
        v = ValueRecord{};
        v.span = next_.span;
        if (next_is("(")) {
            v.single = true;
            v.vertical = vertical;
            // vars runs parallel to the four fields: 0 and 1 for the placements, 2 for x_advance,
            // 3 for y_advance. The index has to agree with the field chosen beside it.
            if (!parse_coordinate(vertical ? v.y_advance : v.x_advance, v.vars[vertical ? 3 : 2])) return false;
            v.span = span_from(v.span);
            return true;
        }
        if (next_.type == Tok::number) {
            int n = 0;
            if (!expect_int16(n)) return false;
            v.single = true;
            v.vertical = vertical;
            (vertical ? v.y_advance : v.x_advance) = n;
            v.span = cur_.span;
            return true;
        }
        if (!expect_symbol("<")) return false;
        if (next_.type == Tok::name) {
            std::string name;
            if (!expect_name(name)) return false;
            // NULL is tested before the definitions are searched, so it cannot be taken for the
            // name of one.
            if (name == "NULL") {
                v.is_null = true;
                if (!expect_symbol(">")) return false;
                v.span = span_from(v.span);
                return true;
            }
            auto it = value_defs_.find(name);
            if (it == value_defs_.end())
                return fail(cur_.span, msg("valueRecordDef « {} » inconnu", "unknown valueRecordDef \"{}\"", name));
            // The copied record brings the span of its definition. The span of the use is put
            // back, so that later errors point at the rule.
            Span s = v.span;
            v = it->second;
            v.span = s;
            // A definition may have been a lone number; used through its name in angle brackets
            // the record no longer counts as single.
            v.single = false;
        } else {
            if (!parse_coordinate(v.x_placement, v.vars[0]) || !parse_coordinate(v.y_placement, v.vars[1]) ||
                !parse_coordinate(v.x_advance, v.vars[2]) || !parse_coordinate(v.y_advance, v.vars[3]))
                return false;
            if (next_.type == Tok::symbol && text_is(next_.text, "<")) {
                // Once one device is given, all are expected, in the order of the fields; <device
                // NULL> fills a place that has none.
                for (auto& d : v.devices)
                    if (!parse_device(d)) return false;
            }
        }
        // Set after the copy as well, since valueRecordDef reads its record as horizontal whatever
        // feature uses it later.
        v.vertical = vertical;
        if (!expect_symbol(">")) return false;
        v.span = span_from(v.span);
        return true;
    }

    // Reads <anchor NULL>, <anchor name> or <anchor x y>, the last with either a contour point or
    // a pair of devices. As with value records, a named anchor is copied and given the span of its
    // use.
    bool parse_anchor(Anchor& a) {
        a = Anchor{};
        a.span = next_.span;
        if (!expect_symbol("<") || !expect_keyword("anchor")) return false;
        if (next_is("NULL")) {
            advance();
            a.is_null = true;
            if (!expect_symbol(">")) return false;
            a.span = span_from(a.span);
            return true;
        }
        if (next_.type == Tok::name) {
            std::string name;
            if (!expect_name(name)) return false;
            // Just the anchors defined before this place are in the map.
            auto it = anchor_defs_.find(name);
            if (it == anchor_defs_.end()) return fail(cur_.span, msg("ancre « {} » inconnue", "unknown anchor \"{}\"", name));
            Span s = a.span;
            a = it->second;
            a.span = s;
            if (!expect_symbol(">")) return false;
            a.span = span_from(a.span);
            return true;
        }
        if (!parse_coordinate(a.x, a.x_var) || !parse_coordinate(a.y, a.y_var)) return false;
        if (next_is("contourpoint")) {
            advance();
            int point = 0;
            if (!expect_number(point)) return false;
            if (point < 0 || point > 65535) return fail(cur_.span, words("point de contour hors limites", "contour point out of range"));
            a.contour_point = point;
        }
        if (next_.type == Tok::symbol && text_is(next_.text, "<")) {
            // The error points at the bracket of the first device, before any device is read.
            if (a.contour_point) return fail_next(words("une ancre ne peut avoir à la fois un point de contour et des devices",
                                                          "an anchor cannot have both a contour point and device tables"));
            if (!parse_device(a.x_device) || !parse_device(a.y_device)) return false;
        }
        if (!expect_symbol(">")) return false;
        a.span = span_from(a.span);
        return true;
    }

    // ---- Rules ----

    struct Pattern {
        // The lists take their memory from the arena of the statement they will move into. With
        // the same arena on both sides a move hands over the storage instead of copying the
        // elements.
        explicit Pattern(std::pmr::memory_resource* arena) : prefix(arena), glyphs(arena), suffix(arena), lookups(arena) {}
        GlyphExprs prefix, glyphs, suffix;
        std::pmr::vector<std::vector<LookupName>> lookups;
        std::vector<std::optional<ValueRecord>> values;
        bool has_marks = false;
    };

    bool starts_glyph_expr() const {
        return next_.type == Tok::name || next_.type == Tok::cid || next_.type == Tok::glyph_class ||
               (next_.type == Tok::symbol && text_is(next_.text, "["));
    }

    // A <NULL> record counts as no value here, though the optional is filled. Places that refuse
    // even <NULL> test the optional itself.
    static bool value_set(const std::optional<ValueRecord>& v) { return v && !v->is_null; }

    // `out.values` is empty when the pattern has no value record at all (most rules: a record
    // is large), else it has one per glyph or class read.
    // Expressions are large: a list of them starts with room for a few rather than growing
    // (and moving them) one by one.
    static void append(GlyphExprs& list, GlyphExpr&& g) {
        if (list.empty()) list.reserve(4);
        list.push_back(std::move(g));
    }

    // Reads the glyphs of a rule up to by, from, a semicolon or a comma, which stays in next_ for
    // the caller. Glyphs before the first marked one go to the prefix, marked ones to the middle,
    // later ones to the suffix: a b' c' d gives a, then b and c, then d. `out` is filled just on
    // success. After that `glyphs` has at least one entry and `lookups` has one list for each
    // entry of `glyphs`.
    bool parse_pattern(Pattern& out, bool vertical) {
        GlyphExprs prefix(arena_), glyphs(arena_), suffix(arena_);
        std::vector<std::optional<ValueRecord>> values;
        std::pmr::vector<std::vector<LookupName>> lookups(arena_);
        bool has_marks = false;
        while (ok() && !(next_is("by") || next_is("from") || next_is(";") || next_is(","))) {
            if (!starts_glyph_expr()) return fail_next(words("« ; » attendu", "expected \";\""));
            GlyphExpr g;
            if (!parse_glyph_expr(g, true, false)) return false;
            bool marked = false;
            if (next_.type == Tok::symbol && text_is(next_.text, "'")) {
                advance();
                marked = has_marks = true;
            }
            if (marked) {
                // A marked glyph after an unmarked one that followed the run would begin a second
                // run.
                if (!suffix.empty())
                    return fail(cur_.span, words("une seule suite de glyphes marqués (') est permise",
                                                   "at most one run of marked (') glyphs or classes is allowed"));
                append(glyphs, std::move(g));
            } else if (!glyphs.empty()) {
                append(suffix, std::move(g));
            } else {
                append(prefix, std::move(g));
            }
            if (is_next_value()) {
                ValueRecord v;
                if (!parse_value_record(v, vertical)) return false;
                // Fills the places of earlier glyphs that had no value; the size counts the glyph
                // just added, hence the minus one. For a b 10 c the vector is empty until b is
                // read, is then brought to one empty place for a, and receives 10 as its second
                // entry.
                values.resize(prefix.size() + glyphs.size() + suffix.size() - 1);
                values.emplace_back(std::move(v));
            }
            std::vector<LookupName> list;
            while (next_is("lookup") && next_.type == Tok::name) {
                advance();
                if (!marked) return fail(cur_.span, words("« lookup » ne peut suivre qu’un glyphe marqué",
                                                             "lookups can only follow marked glyphs"));
                LookupName l;
                if (!expect_name(l.name)) return false;
                l.span = cur_.span;
                list.push_back(std::move(l));
            }
            // An entry is added even when the list is empty, so that the position in `lookups` is
            // that of the marked glyph.
            if (marked) lookups.push_back(std::move(list));
        }
        // The loop also ends when the lexer has failed, and the lists are then incomplete.
        if (!ok()) return false;
        if (prefix.empty() && glyphs.empty() && suffix.empty())
            return fail_next(words("glyphe ou classe de glyphes attendu", "expected a glyph or a glyph class"));
        out.has_marks = has_marks;
        if (values.empty()) {
            out.prefix = std::move(prefix);
            out.glyphs = std::move(glyphs);
            out.suffix = std::move(suffix);
            // Nothing was marked, so the glyphs collected as prefix are the whole pattern and
            // become the input. The suffix needs glyphs before it to be filled, so both are empty
            // together in this case.
            if (out.glyphs.empty() && out.suffix.empty()) {
                out.glyphs = std::move(out.prefix);
                out.prefix.clear();
            }
            out.lookups = std::move(lookups);
            if (out.lookups.empty()) out.lookups.assign(out.glyphs.size(), {});
            return true;
        }
        // Glyphs after the last value still lack a place. From here on an index into `values` runs
        // through prefix, marked glyphs and suffix in this order.
        values.resize(prefix.size() + glyphs.size() + suffix.size());
        // Without marks the values already stand beside their glyphs, and no rule about the
        // context applies.
        if (glyphs.empty() && suffix.empty()) {
            out.glyphs = std::move(prefix);
            out.lookups.assign(out.glyphs.size(), {});
            out.values = std::move(values);
            return true;
        }
        const std::size_t np = prefix.size(), ng = glyphs.size();
        const Span here = cur_.span;
        // For a' with b before it, as in b 10 a', the value would belong to a glyph that the rule
        // just looks at. <NULL> is let through.
        for (std::size_t i = 0; i < np; ++i)
            if (value_set(values[i]))
                return fail(here, words("pas de valeur de position dans le contexte arrière",
                                          "positioning cannot be applied in the backtrack glyph sequence"));
        auto any_in = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to && i < values.size(); ++i)
                if (value_set(values[i])) return true;
            return false;
        };
        const char* fr = "les valeurs de position ne sont permises que dans la suite marquée, ou après le dernier "
                         "glyphe quand un seul glyphe est marqué";
        const char* en = "positioning values are allowed only in the marked glyph sequence, or after the final "
                         "glyph node when only one glyph node is marked";
        // Values inside the marked run: a' 10 b' 20 c has the values 10, 20 and none. The part for
        // the context is cut off, leaving one place for each marked glyph.
        if (any_in(np, np + ng)) {
            if (any_in(np + ng, values.size())) return fail(here, words(fr, en));
            values = std::vector<std::optional<ValueRecord>>(values.begin() + static_cast<long>(np),
                                                              values.begin() + static_cast<long>(np + ng));
        } else if (!values.empty() && value_set(values.back())) {
            // A value after the whole sequence: a' b c 10 has just its last place set, and 10
            // becomes the value of a. With several marked glyphs it would not be clear which one
            // is meant, so that is refused.
            if (ng > 1 || any_in(0, values.size() - 1)) return fail(here, words(fr, en));
            values = {values.back()};
        } else if (any_in(0, values.size())) {
            return fail(here, words(fr, en));
        } else {
            // No value is set; <NULL> records of the marked glyphs still count as empty values.
            values = std::vector<std::optional<ValueRecord>>(values.begin() + static_cast<long>(np),
                                                              values.begin() + static_cast<long>(np + ng));
        }
        out.prefix = std::move(prefix);
        out.glyphs = std::move(glyphs);
        out.suffix = std::move(suffix);
        out.lookups = std::move(lookups);
        out.values = std::move(values);
        return true;
    }

    static bool any_lookups(const Pattern& p) {
        for (auto& l : p.lookups)
            if (!l.empty()) return true;
        return false;
    }

    // Reads the pattern and the replacement, then derives the kind of substitution from the number
    // of glyphs on each side, from NULL and from lookup calls. `reverse` is set for rsub and
    // reversesub. The order of the tests matters: each return removes a case that the later ones
    // take as excluded.
    bool parse_substitute(Stmt& st, bool reverse) {
        st.kind = StmtKind::sub;
        Pattern p(arena_);
        if (!parse_pattern(p, false)) return false;
        // Even a <NULL> record is refused here, as the optional is tested and not value_set().
        for (auto& v : p.values)
            if (v) return fail(v->span, words("une substitution ne peut contenir de valeurs",
                                                "substitution statements cannot contain values"));
        GlyphExprs repl(arena_);
        std::string keyword;
        if (next_is("by")) {
            advance();
            keyword = "by";
            while (ok() && !next_is(";")) {
                if (!starts_glyph_expr()) return fail_next(words("« ; » attendu", "expected \";\""));
                GlyphExpr g;
                // NULL is accepted in any place while reading. Whether it stands alone is tested
                // below, where the number of replacements is known.
                if (!parse_glyph_expr(g, true, true)) return false;
                append(repl, std::move(g));
            }
        } else if (next_is("from")) {
            advance();
            keyword = "from";
            GlyphExpr g;
            // Bare glyphs are not accepted after from, so a lone alternate has to be written in
            // brackets.
            if (!parse_glyph_expr(g, false, false)) return false;
            repl.push_back(std::move(g));
        }
        if (!expect_symbol(";")) return false;
        const bool lookups = any_lookups(p);
        // Without a replacement the rule needs to call lookups. A contextual rule with neither
        // would have nothing to do.
        if (repl.empty() && !lookups)
            return fail(cur_.span, words("« by », « from » ou des appels de lookups attendus",
                                           "expected \"by\", \"from\" or explicit lookup references"));
        st.prefix = std::move(p.prefix);
        st.input = std::move(p.glyphs);
        st.suffix = std::move(p.suffix);
        st.lookups = std::move(p.lookups);
        st.has_marks = p.has_marks;
        if (keyword == "from") {
            if (reverse) return fail(st.span, words("« from » n’est pas permis dans une substitution inverse",
                                                      "reverse chaining substitutions do not support \"from\""));
            // An alternate rule maps one glyph to a list, so a class before from is refused even
            // if the pattern has one element. Context around that glyph is allowed.
            if (st.input.size() != 1 || !st.input[0].single_glyph())
                return fail(st.span, words("un seul glyphe attendu avant « from »", "expected a single glyph before \"from\""));
            st.sub_kind = SubKind::alternate;
            st.replacement = std::move(repl);
            return true;
        }
        // NULL after by means deletion. The list is cleared, so deletion is known from this flag
        // alone; a count of zero replacements would otherwise look like a rule that calls lookups.
        bool deletion = repl.size() == 1 && repl[0].is_null;
        if (deletion) repl.clear();
        for (auto& r : repl)
            if (r.is_null) return fail(r.span, words("NULL n’est permis que seul après « by »", "NULL is only allowed alone after \"by\""));
        const std::size_t n_old = st.input.size(), n_new = repl.size();
        st.replacement = std::move(repl);
        // sub a by b. Either side may be a class, which is one element here; the sizes of the
        // classes are not compared at this point.
        if (!reverse && n_old == 1 && n_new == 1 && !lookups) {
            st.sub_kind = SubKind::single;
            return true;
        }
        // sub a by NULL is kept as a multiple substitution with an empty replacement.
        if (deletion && n_old == 1 && !lookups) {
            st.sub_kind = SubKind::multiple;
            return true;
        }
        // sub f_i by f i: one element on the left, several on the right.
        if (!reverse && n_old == 1 && n_new > 1 && !lookups) {
            st.sub_kind = SubKind::multiple;
            return true;
        }
        // sub f i by f_i: several elements on the left, one on the right.
        if (!reverse && n_old > 1 && n_new == 1 && !lookups) {
            st.sub_kind = SubKind::ligature;
            return true;
        }
        // The reverse form replaces one element by one and calls no lookup; each condition has a
        // message of its own.
        if (reverse) {
            if (n_old != 1) return fail(st.span, words("une substitution inverse ne remplace qu’un glyphe ou une classe",
                                                         "in reverse chaining single substitutions, only a single glyph or glyph class can be replaced"));
            if (n_new != 1) return fail(st.span, words("une substitution inverse prend un seul glyphe ou une classe après « by »",
                                                         "in reverse chaining single substitutions, the replacement must be a single glyph or glyph class"));
            if (lookups) return fail(st.span, words("une substitution inverse ne peut appeler de lookups",
                                                      "reverse chaining substitutions cannot call named lookups"));
            st.sub_kind = SubKind::reverse;
            return true;
        }
        // What remains has several glyphs on both sides, or lookup calls, or deletes more than one
        // glyph.
        if (n_old > 1 && n_new > 1)
            return fail(st.span, words("la substitution de plusieurs glyphes par plusieurs glyphes n’est pas prise en charge",
                                         "direct substitution of multiple glyphs by multiple glyphs is not supported"));
        // A replacement together with lookup calls, or NULL for several glyphs, ends here. Past
        // this line there is no replacement, and the rule just calls lookups on the marked glyphs.
        if (n_new != 0 || deletion) return fail(st.span, words("substitution invalide", "invalid substitution statement"));
        st.sub_kind = SubKind::chain;
        return true;
    }

    // Reads pairs of an anchor and a mark class for as long as an angle bracket follows. An empty
    // result is legal and stands for a component without attachment.
    bool parse_mark_parts(std::vector<MarkPart>& out) {
        while (ok() && next_.type == Tok::symbol && text_is(next_.text, "<")) {
            MarkPart part;
            if (!parse_anchor(part.anchor)) return false;
            // A lone <anchor NULL> says that a ligature component has no anchor. It adds no part,
            // but the caller still stores the empty list. Followed by mark it is kept with its
            // class.
            if (part.anchor.is_null && !next_is("mark")) continue;
            if (!expect_keyword("mark")) return false;
            if (next_.type != Tok::glyph_class)
                return fail_next(words("classe de marques attendue", "expected a mark class"));
            advance();
            part.mark_class = std::string(cur_.text);
            part.class_span = cur_.span;
            out.push_back(std::move(part));
        }
        return ok();
    }

    // The words cursive, base, ligature and mark announce an attachment rule with syntax of its
    // own. Anything else is read as a pattern and sorted afterwards: lookup calls make a chain,
    // two bare glyphs a pair, the rest a single positioning. `enumerated` is legal for pairs and
    // refused in the attachment and single forms.
    bool parse_position(Stmt& st, bool enumerated) {
        st.kind = StmtKind::pos;
        st.enumerated = enumerated;
        // feature_tag_ is empty outside a feature, so rules of a lookup at the top level read
        // plain numbers as horizontal advances.
        const bool vertical = is_vertical_feature(feature_tag_);
        if (next_is("cursive") || next_is("base") || next_is("ligature") || next_is("mark")) {
            std::string word(next_.text);
            advance();
            if (enumerated) return fail(cur_.span, words("« enumerate » n’est permis qu’avec des positionnements de paires",
                                                           "\"enumerate\" is only allowed with pair positionings"));
            GlyphExpr g;
            if (!parse_glyph_expr(g, true, false)) return false;
            st.glyphs = std::move(g);
            if (word == "cursive") {
                st.pos_kind = PosKind::cursive;
                Anchor entry, exit;
                if (!parse_anchor(entry) || !parse_anchor(exit)) return false;
                st.anchors = {entry, exit};
                return expect_symbol(";");
            }
            st.pos_kind = word == "base" ? PosKind::mark_base : word == "mark" ? PosKind::mark_mark : PosKind::mark_lig;
            std::vector<MarkPart> parts;
            if (!parse_mark_parts(parts)) return false;
            st.components.push_back(std::move(parts));
            if (st.pos_kind == PosKind::mark_lig) {
                // The parts read above belong to the first component, and each ligComponent starts
                // the next one. An entry is stored even when empty, so that position in
                // `components` is the number of the component in the ligature.
                while (ok() && next_is("ligComponent")) {
                    advance();
                    std::vector<MarkPart> more;
                    if (!parse_mark_parts(more)) return false;
                    st.components.push_back(std::move(more));
                }
            }
            return expect_symbol(";");
        }
        Pattern p(arena_);
        if (!parse_pattern(p, vertical)) return false;
        if (!expect_symbol(";")) return false;
        st.has_marks = p.has_marks;
        if (any_lookups(p)) {
            for (auto& v : p.values)
                if (value_set(v)) return fail(v->span, words("pas de valeur quand « lookup » est présent",
                                                               "if \"lookup\" is present, no values must be specified"));
            st.pos_kind = PosKind::chain;
            st.prefix = std::move(p.prefix);
            st.input = std::move(p.glyphs);
            st.suffix = std::move(p.suffix);
            st.lookups = std::move(p.lookups);
            return true;
        }
        // Two glyphs without marks or context. With a mark the same two glyphs would be a
        // contextual rule and go on below.
        if (p.prefix.empty() && p.suffix.empty() && p.glyphs.size() == 2 && !p.has_marks) {
            st.pos_kind = PosKind::pair;
            p.values.resize(2);
            // In pos A V -50 the value stands after the second glyph but applies to the first: the
            // values read are none and -50, and are turned round to -50 and none. In pos A -50 V
            // 20 the first place is filled and the order stays.
            if (!p.values[0]) std::reverse(p.values.begin(), p.values.end());
            st.input = std::move(p.glyphs);
            st.values = std::move(p.values);
            return true;
        }
        if (enumerated) return fail(st.span, words("« enumerate » n’est permis qu’avec des positionnements de paires",
                                                     "\"enumerate\" is only allowed with pair positionings"));
        st.pos_kind = PosKind::single;
        // The vector is empty when the pattern has no record at all; below it is indexed by glyph.
        if (p.values.size() < p.glyphs.size()) p.values.resize(p.glyphs.size());
        // Without marked glyphs every glyph is positioned: one without a value would be
        // dropped without a word.
        if (!p.has_marks)
            for (std::size_t i = 0; i < p.glyphs.size(); ++i)
                if (!p.values[i])
                    return fail(p.glyphs[i].span, words("une valeur est attendue après chaque glyphe d’un positionnement simple",
                                                           "a value is expected after each glyph of a single positioning"));
        st.prefix = std::move(p.prefix);
        st.input = std::move(p.glyphs);
        st.suffix = std::move(p.suffix);
        st.values = std::move(p.values);
        st.lookups = std::move(p.lookups);
        return true;
    }

    // Reads one or more patterns separated by commas and makes a rule of each. The first becomes
    // the statement itself and the others go to `extra`, because a caller hands over room for one
    // statement only.
    bool parse_ignore(Stmt& st, std::vector<Stmt>& extra) {
        if (!(next_is("sub") || next_is("substitute") || next_is("pos") || next_is("position")))
            return fail_next(words("« substitute » ou « position » attendu", "expected \"substitute\" or \"position\""));
        advance();
        const bool is_sub = cur_.text == "sub" || cur_.text == "substitute";
        bool first = true;
        for (;;) {
            Pattern p(arena_);
            Stmt rule(arena_);
            rule.kind = is_sub ? StmtKind::ignore_sub : StmtKind::ignore_pos;
            rule.span = st.span;
            if (!parse_pattern(p, false)) return false;
            if (any_lookups(p)) return fail(st.span, words("pas de lookups dans « ignore »", "no lookups can be specified for \"ignore\""));
            rule.prefix = std::move(p.prefix);
            rule.input = std::move(p.glyphs);
            rule.suffix = std::move(p.suffix);
            if (first) {
                rule.span = st.span;
                // Replaces the whole statement, kind and span included, which is why both are set
                // in `rule` before.
                st = std::move(rule);
                first = false;
            } else {
                // These rules keep the span of the word ignore, while parse_statement later
                // extends the span of the first to the end of the statement.
                extra.push_back(std::move(rule));
            }
            if (next_.type == Tok::symbol && text_is(next_.text, ",")) {
                advance();
                continue;
            }
            break;
        }
        return expect_symbol(";");
    }

    // Reads either one number, taken as the complete flag word, or a list of names. The two glyph
    // arguments are kept as expressions and set no bit in `flags`.
    bool parse_lookupflag(Stmt& st) {
        st.kind = StmtKind::lookupflag;
        if (next_.type == Tok::number) {
            int v = 0;
            if (!expect_number(v)) return false;
            if (v < 0 || v > 65535) return fail(cur_.span, words("valeur de lookupflag hors limites", "lookupflag value out of range"));
            st.flags = static_cast<uint16_t>(v);
            return expect_symbol(";");
        }
        static const std::pair<std::string_view, uint16_t> bits[] = {
            {"RightToLeft", 1}, {"IgnoreBaseGlyphs", 2}, {"IgnoreLigatures", 4}, {"IgnoreMarks", 8}};
        std::vector<std::string> seen;
        while (ok() && !next_is(";")) {
            if (next_.type != Tok::name) return fail_next(words("« ; » attendu", "expected \";\""));
            std::string word(next_.text);
            // A name is refused the second time, even for a bit that is already set.
            if (std::find(seen.begin(), seen.end(), word) != seen.end())
                return fail_next(msg("« {} » ne peut être donné qu’une fois", "\"{}\" can be specified only once", word));
            advance();
            seen.push_back(word);
            bool known = false;
            for (auto& [w, b] : bits)
                if (word == w) {
                    // Names are combined: RightToLeft IgnoreMarks gives 1 | 8, that is 9.
                    st.flags |= b;
                    known = true;
                }
            if (known) continue;
            if (word == "MarkAttachmentType") {
                GlyphExpr g;
                if (!parse_glyph_expr(g, false, false)) return false;
                st.mark_attach = std::move(g);
            } else if (word == "UseMarkFilteringSet") {
                GlyphExpr g;
                if (!parse_glyph_expr(g, false, false)) return false;
                st.mark_filter = std::move(g);
            } else {
                return fail(cur_.span, msg("valeur de lookupflag inconnue : « {} »", "unknown lookupflag value \"{}\"", word));
            }
        }
        // Reached without a name when the statement is just lookupflag and a semicolon. Clearing
        // the flags is written with the number 0.
        if (seen.empty()) return fail_next(words("valeur de lookupflag attendue", "expected a lookupflag value"));
        return expect_symbol(";");
    }

    // Reads a string with up to three numbers before it: none, the platform, or platform, encoding
    // and language. After the string is decoded, `text` holds it as UTF-8; for encodings made of
    // bytes `stored` is taken over from the decoder as well.
    bool parse_name_spec(NameEntry& e, bool allow_mac) {
        e = NameEntry{};
        e.span = next_.span;
        long long platform = 3, enc = -1, language = -1;
        if (next_.type == Tok::number || next_.type == Tok::hex || next_.type == Tok::octal) {
            if (!expect_any_number(platform)) return false;
            if (platform != 1 && platform != 3) return fail(cur_.span, words("identifiant de plate-forme 1 ou 3 attendu", "expected platform id 1 or 3"));
            // Encoding and language come together: once the second number is there, the third is
            // required.
            if (next_.type == Tok::number || next_.type == Tok::hex || next_.type == Tok::octal) {
                if (!expect_any_number(enc) || !expect_any_number(language)) return false;
            }
        }
        (void)allow_mac;
        // Fills in what was not given: 0 and 0 for platform 1, 1 and 0x409 for platform 3. A value
        // of 0 or less counts as not given, so the 16-bit casts below do not meet a negative
        // number.
        if (platform == 1) {
            if (enc <= 0) enc = 0;
            if (language <= 0) language = 0;
        } else {
            if (enc <= 0) enc = 1;
            if (language <= 0) language = 0x409;
        }
        if (enc > 65535 || language > 65535) return fail(cur_.span, words("nombre hors limites", "number out of range"));
        e.platform_id = static_cast<uint16_t>(platform);
        e.encoding_id = static_cast<uint16_t>(enc);
        e.language_id = static_cast<uint16_t>(language);
        // The encoding decides how a backslash in the string is read: as a byte in two hexadecimal
        // digits, or as a UTF-16 unit in four.
        const NameEncoding kind = name_encoding(e.platform_id, e.encoding_id, e.language_id);
        if (kind == NameEncoding::unsupported)
            return fail(cur_.span, words("codage non pris en charge", "unsupported encoding"));
        if (next_.type != Tok::string) return fail_next(words("chaîne attendue", "expected a string"));
        advance();
        if (kind == NameEncoding::bytes) {
            // Escapes and literal characters make one string of bytes, read as a whole.
            std::vector<uint8_t> bytes;
            if (!code_page_bytes(cur_.text, e, bytes))
                return fail(cur_.span, words("un caractère de ce nom n’existe pas dans son codage",
                                               "a character of this name does not exist in its encoding"));
            auto text = decode_name_bytes(e.platform_id, e.encoding_id, e.language_id, bytes);
            if (!text) return fail(cur_.span, msg("l’octet \\{:02X} n’est pas un caractère dans ce codage",
                                                  "byte \\{:02X} is not a character in this encoding", text.error()));
            e.text = std::move(text->text);
            e.stored = std::move(text->stored);
        } else {
            e.text = unescape_utf16(cur_.text);
        }
        // A trial encoding of the finished text. It reports a character that cannot be written
        // while the place in the source is still known.
        NameRecord probe{e.platform_id, e.encoding_id, e.language_id, 0, e.text, e.stored};
        if (!encode_name(probe))
            return fail(cur_.span, words("un caractère de ce nom n’existe pas dans son codage",
                                           "a character of this name does not exist in its encoding"));
        e.span = span_from(e.span);
        return true;
    }

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Unicode strings escape UTF-16 units as \XXXX; surrogate pairs join.
    static std::string unescape_utf16(std::string_view s) {
        std::string out;
        std::vector<uint32_t> units;  // pending UTF-16 units, to join surrogate pairs
        // Escaped units are collected rather than written at once, since a high surrogate needs
        // the unit after it. Each one that finds no partner becomes U+FFFD.
        auto flush = [&]() {
            for (std::size_t i = 0; i < units.size(); ++i) {
                uint32_t u = units[i];
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                    // For \D83D\DE00 the high part is 0x3D shifted by 10, 0xF400, and the low part
                    // 0x200; with 0x10000 this gives 0x1F600.
                    files::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                    ++i;
                } else if (u >= 0xD800 && u < 0xE000) {
                    files::append_utf8(out, 0xFFFD);
                } else {
                    files::append_utf8(out, u);
                }
            }
            units.clear();
        };
        for (std::size_t i = 0; i < s.size();) {
            // An escape is a backslash and four digits, five characters in all. If it is cut short
            // or has another character in it, the backslash is copied as an ordinary character.
            if (s[i] == '\\' && i + 5 <= s.size()) {
                uint32_t v = 0;
                bool good = true;
                for (std::size_t k = 0; good && k < 4; ++k) {
                    int h = hex_value(s[i + 1 + k]);
                    if (h < 0) good = false;
                    else v = v * 16 + static_cast<uint32_t>(h);
                }
                if (good) {
                    units.push_back(v);
                    i += 5;
                    continue;
                }
            }
            // The pending units go out before the literal character to keep the order. Two
            // surrogates with a literal character between them therefore do not join.
            flush();
            out.push_back(s[i]);
            ++i;
        }
        flush();
        return out;
    }

    // The other encodings escape bytes of their code page as \XX; literal characters are
    // encoded in it. False when a literal character has no code there.
    static bool code_page_bytes(std::string_view s, const NameEntry& e, std::vector<uint8_t>& out) {
        // Goes through the string once and appends to `out`. Escapes are stored without a test, so
        // the caller can join a character of several bytes out of them; decode_name_bytes tests
        // the whole afterwards.
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\\' && i + 3 <= s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
                out.push_back(static_cast<uint8_t>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
                i += 3;
                continue;
            }
            const auto lead = static_cast<unsigned char>(s[i]);
            if (lead < 0x80) {
                out.push_back(lead);
                ++i;
                continue;
            }
            // The length of the UTF-8 sequence, from its first byte. The character is then encoded
            // alone, through a record with the same platform, encoding and language.
            const std::size_t n = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            NameRecord one{e.platform_id, e.encoding_id, e.language_id, 0, std::string(s.substr(i, n)), {}};
            auto b = encode_name(one);
            if (!b) return false;
            out.insert(out.end(), b->begin(), b->end());
            i += n;
        }
        return true;
    }

    // ---- Blocks ----

    bool parse_block_body(Stmt& block, Context ctx) {
        // Reads the statements between the braces into `block` and leaves the name after the
        // closing brace to the caller. On failure the block keeps the statements read before, but
        // each caller passes the false up, so the enclosing statement is dropped at the top.
        if (!expect_symbol("{")) return false;
        while (ok() && !next_is("}")) {
            // Tested here so that the message asks for the closing brace; parse_statement would
            // ask for a statement.
            if (next_.type == Tok::eof) return fail_next(words("« } » attendu", "expected \"}\""));
            // Read in place: a statement is large, and moving it costs as much as reading it.
            Stmt& st = block.body.emplace_back(arena_);
            if (!parse_statement(st, ctx)) {
                block.body.pop_back();
                return false;
            }
            if (!has_content(st)) {
                block.body.pop_back();
            } else {
                // The further rules of an ignore statement follow its first one, in the order
                // written. The list is emptied after each statement, so nothing is carried into
                // another block.
                while (!pending_.empty()) {
                    block.body.push_back(std::move(pending_.front()));
                    pending_.erase(pending_.begin());
                }
            }
        }
        if (!expect_symbol("}")) return false;
        // Done when the block is complete, since the decision depends on the last rules of either
        // kind.
        singles_as_multiples(block.body);
        return true;
    }

    // A multiple substitution of one glyph reads as a single substitution: a block whose last
    // single and last multiple substitutions are both without context makes every single
    // substitution of it a multiple one, so that they share its lookups (each of a block's
    // substitutions counts, contextual ones too).
    static void singles_as_multiples(Stmts& body) {
        // For sub a by b; sub c by d e; both flags are true at the end, and the first rule becomes
        // a multiple one with single_as_multiple set. If a later single substitution has context,
        // `single` ends false and nothing changes. Just the statements directly in this block
        // count; a nested lookup was treated when its own body closed.
        bool single = false, multiple = false;
        for (const Stmt& st : body) {
            if (st.kind != StmtKind::sub) continue;
            const bool plain = st.prefix.empty() && st.suffix.empty() && !st.has_marks;
            if (st.sub_kind == SubKind::single) single = plain;
            else if (st.sub_kind == SubKind::multiple) multiple = plain;
        }
        if (!single || !multiple) return;
        for (Stmt& st : body)
            if (st.kind == StmtKind::sub && st.sub_kind == SubKind::single) {
                st.sub_kind = SubKind::multiple;
                st.single_as_multiple = true;
            }
    }

    // Rules that parse_ignore made beyond the first. An ignore statement is accepted inside blocks
    // only, so parse_block_body is the one place that has to take them out.
    std::vector<Stmt> pending_;

    // Reads the name after a closing brace and compares it with the one that opened the block.
    // `is_tag` allows a token made of digits and pads the text, as the opening tag was padded: ss1
    // has to equal ss1 with a space.
    bool parse_end_name(const std::string& name, bool is_tag) {
        if (next_.type != Tok::name && !(is_tag && next_.type == Tok::number))
            return fail_next(msg("« {} » attendu après « }} »", "expected \"{}\" after \"}}\"", name));
        advance();
        std::string got(cur_.text);
        if (!got.empty() && got[0] == '\\') got.erase(0, 1);
        if (is_tag) got = padded_tag(got);
        if (got != name) return fail(cur_.span, msg("« {} » attendu après « }} »", "expected \"{}\" after \"}}\"", name));
        return expect_symbol(";");
    }

    bool parse_feature(Stmt& st, Context ctx) {
        st.kind = StmtKind::feature;
        // parse_statement treats the word inside a feature as a reference, so this refuses a
        // feature block inside a lookup.
        if (ctx != Context::top) return fail(cur_.span, words("un bloc feature ne peut être imbriqué", "feature blocks cannot be nested"));
        if (!expect_tag(st.name)) return false;
        return parse_feature_rest(st);
    }

    // [useExtension] { rules } TAG; after the tag of a feature or variation block.
    bool parse_feature_rest(Stmt& st) {
        if (next_is("useExtension")) {
            advance();
            st.use_extension = true;
        }
        // Set for the length of the body, nested lookups included, so that parse_position knows
        // the writing direction. It is cleared on failure too, before the result is returned.
        feature_tag_ = st.name;
        bool good = parse_block_body(st, Context::feature) && parse_end_name(st.name, true);
        feature_tag_.clear();
        return good;
    }

    // conditionset NAME { wght 700 900; ... } NAME;
    bool parse_condition_set(Stmt& st) {
        st.kind = StmtKind::condition_set;
        if (!expect_name(st.name) || !expect_symbol("{")) return false;
        while (ok() && !next_is("}")) {
            StatLocation c;
            c.span = next_.span;
            double lo = 0, hi = 0;
            if (!expect_tag(c.tag) || !expect_float_or_number(lo) || !expect_float_or_number(hi)) return false;
            // The limits are stored as the two values of a location, minimum first. Equal limits
            // are legal.
            c.values = {lo, hi};
            c.span = span_from(c.span);
            // An axis may occur once in a set. The list is short, so it is searched from the start
            // for each new axis.
            for (auto& other : st.locations)
                if (other.tag == c.tag)
                    return fail(c.span, msg("l’axe « {} » est déjà dans ce jeu de conditions",
                                            "axis \"{}\" is already in this condition set", c.tag));
            if (lo > hi) return fail(c.span, words("le minimum dépasse le maximum", "the minimum is above the maximum"));
            st.locations.push_back(std::move(c));
            if (!expect_symbol(";")) return false;
        }
        return expect_symbol("}") && parse_end_name(st.name, false);
    }

    // variation TAG CONDITIONSET [useExtension] { rules } TAG;
    bool parse_variation(Stmt& st) {
        st.kind = StmtKind::variation;
        // `name` is the feature tag and `name2` the condition set. Whether a set of that name
        // exists is not tested while reading.
        if (!expect_tag(st.name) || !expect_name(st.name2)) return false;
        return parse_feature_rest(st);
    }

    // One keyword opens two statements: lookup NAME; refers to a lookup, lookup NAME { ... } NAME;
    // defines it. The token after the name decides.
    bool parse_lookup(Stmt& st, Context ctx) {
        std::string name;
        if (!expect_name(name)) return false;
        Span name_span = cur_.span;
        if (next_is(";") && next_.type == Tok::symbol) {
            advance();
            if (ctx == Context::top) return fail(st.span, words("un appel de lookup doit être dans un bloc feature",
                                                                   "lookup references must be inside a feature block"));
            st.kind = StmtKind::lookup_ref;
            st.name = name;
            st.span = span_from(st.span);
            (void)name_span;
            return true;
        }
        st.kind = StmtKind::lookup_block;
        st.name = name;
        if (ctx == Context::lookup) return fail(st.span, words("un bloc lookup ne peut être imbriqué dans un autre",
                                                                 "lookup blocks cannot be nested"));
        // Asked after the context test, so a nested block is refused before any part of it is
        // read.
        if (next_is("useExtension")) {
            advance();
            st.use_extension = true;
        }
        return parse_block_body(st, Context::lookup) && parse_end_name(name, false);
    }

    // Reads { name ...; name ...; } followed by a semicolon and appends to `st.names`. Unlike a
    // feature block it has no name after the brace. Stray semicolons between entries are skipped.
    bool parse_names_block(Stmt& st) {
        if (!expect_symbol("{")) return false;
        while (ok() && !next_is("}")) {
            if (next_is(";")) {
                advance();
                continue;
            }
            if (!expect_keyword("name")) return false;
            NameEntry e;
            if (!parse_name_spec(e, true) || !expect_symbol(";")) return false;
            st.names.push_back(std::move(e));
        }
        return expect_symbol("}") && expect_symbol(";");
    }

    // Each parameter becomes a table_field statement in the body, in the order written. The label
    // fields hold names, and each Character holds one number, so several characters give several
    // statements.
    bool parse_cv_parameters(Stmt& st) {
        if (!expect_symbol("{")) return false;
        while (ok() && !next_is("}")) {
            if (next_is(";")) {
                advance();
                continue;
            }
            if (next_.type != Tok::name) return fail_next(words("instruction attendue", "expected a statement"));
            std::string word(next_.text);
            Span span = next_.span;
            advance();
            if (word == "FeatUILabelNameID" || word == "FeatUITooltipTextNameID" || word == "SampleTextNameID" ||
                word == "ParamUILabelNameID") {
                Stmt sub;
                sub.kind = StmtKind::table_field;
                sub.span = span;
                sub.name = word;
                if (!parse_names_block(sub)) return false;
                st.body.push_back(std::move(sub));
            } else if (word == "Character") {
                Stmt sub;
                sub.kind = StmtKind::table_field;
                sub.span = span;
                sub.name = word;
                long long c = 0;
                if (!expect_any_number(c)) return false;
                // The limit is what fits in 24 bits. Numbers are kept as doubles, which hold such
                // integers exactly.
                if (c < 0 || c > 0xFFFFFF) return fail(cur_.span, words("caractère hors limites", "character value out of range"));
                sub.numbers.push_back(static_cast<double>(c));
                if (!expect_symbol(";")) return false;
                st.body.push_back(std::move(sub));
            } else {
                return fail(span, msg("instruction inattendue « {} »", "unexpected statement \"{}\"", word));
            }
        }
        return expect_symbol("}") && expect_symbol(";");
    }

    // `st` is a statement just made: callers read statements in place.
    // "@name = [...];"
    bool parse_class_def(Stmt& st) {
        // The class name is still the token ahead, since no keyword introduces this statement. The
        // right side has to be a class: brackets or another class name, not a bare glyph.
        advance();
        st.kind = StmtKind::class_def;
        st.name = std::string(cur_.text);
        if (!expect_symbol("=")) return false;
        GlyphExpr g;
        if (!parse_glyph_expr(g, false, false)) return false;
        st.glyphs = std::move(g);
        if (!expect_symbol(";")) return false;
        // parse_statement returns this result directly, so the span has to be completed here.
        st.span = span_from(st.span);
        return true;
    }

    // "markClass <glyphs> <anchor> @name;"
    bool parse_mark_class(Stmt& st) {
        // Accepts a bare glyph or a class before the anchor. The anchor is the only entry of
        // st.anchors, and st.name is the mark class it adds to.
        st.kind = StmtKind::mark_class;
        GlyphExpr g;
        Anchor a;
        if (!(parse_glyph_expr(g, true, false) && parse_anchor(a))) return false;
        if (next_.type != Tok::glyph_class) return fail_next(words("nom de classe de marques attendu", "expected a mark class name"));
        advance();
        st.name = std::string(cur_.text);
        st.glyphs = std::move(g);
        st.anchors.push_back(a);
        return expect_symbol(";");
    }

    // "anchorDef <x> <y> [contourpoint <n>] name;": a named anchor for the rules that follow.
    bool parse_anchor_def() {
        Anchor a;
        a.span = next_.span;
        int x = 0, y = 0;
        // The chain stops at the first part that fails, and the definition is stored just when the
        // closing semicolon was read too. A repeated name replaces the earlier anchor for the
        // rules that follow.
        bool good = expect_int16(x) && expect_int16(y);
        if (good) {
            a.x = x;
            a.y = y;
            if (next_is("contourpoint")) {
                advance();
                int point = 0;
                good = expect_number(point);
                a.contour_point = point;
            }
        }
        std::string name;
        good = good && expect_name(name) && expect_symbol(";");
        if (good) anchor_defs_[name] = a;
        return good;
    }

    // "anon TAG { ... } TAG;": data for other tools, skipped unread as far as its closing
    // "} TAG;". False when the block does not close.
    bool skip_anonymous_block(Span start) {
        // The opening brace is the token ahead when the skip begins, so the lexer stands just
        // behind it and no token of the block's content has been read.
        std::string tag;
        if (!expect_tag(tag)) return false;
        if (!next_is("{")) return fail_next(msg("« {} » attendu", "expected \"{}\"", "{"));
        while (!tag.empty() && tag.back() == ' ') tag.pop_back();
        if (!lexer_.skip_anonymous(tag))
            return fail(start, msg("« }} {}; » attendu pour fermer le bloc anonyme", "expected \"}} {};\" to close the anonymous block", tag));
        // The former lookahead was the opening brace. It is replaced by a token read from where
        // the skip ended, and the closing brace, tag and semicolon are then consumed normally.
        next_ = lexer_.next();
        std::string end_tag;
        return expect_symbol("}") && expect_tag(end_tag) && expect_symbol(";");
    }

    // "language TAG [exclude_dflt | include_dflt] [required];"
    bool parse_language(Stmt& st) {
        // The options may come in any order, and of two that contradict each other the last
        // counts. An unknown word ends the loop and fails at the semicolon.
        st.kind = StmtKind::language;
        bool good = expect_tag(st.name2);
        while (good && next_.type == Tok::name) {
            if (text_is(next_.text, "exclude_dflt") || text_is(next_.text, "excludeDFLT")) st.include_dflt = false;
            else if (text_is(next_.text, "include_dflt") || text_is(next_.text, "includeDFLT")) st.include_dflt = true;
            else if (text_is(next_.text, "required")) st.required = true;
            else break;
            advance();
        }
        return good && expect_symbol(";");
    }

    // "parameters <design size> <subfamily> [<low> <high>];" of the size feature.
    bool parse_size_parameters(Stmt& st) {
        // Stores four numbers: design size, subfamily, and the two ends of the range, which are 0
        // when not given.
        st.kind = StmtKind::size_parameters;
        double design = 0;
        bool good = parse_decipoint(design);
        int subfamily = 0;
        good = good && expect_number(subfamily);
        double lo = 0, hi = 0;
        // The range may be left out when the subfamily is 0. With another subfamily it is
        // required, and without it the error comes from parse_decipoint.
        if (good && (next_.type == Tok::number || next_.type == Tok::flt || subfamily != 0))
            good = parse_decipoint(lo) && parse_decipoint(hi);
        st.numbers = {design, static_cast<double>(subfamily), lo, hi};
        return good && expect_symbol(";");
    }

    // Reads one statement into `st`, which the caller has just made, by its first word.
    // Definitions and table, conditionset and variation blocks are sorted out first; after the
    // test for the top level, the remaining words are legal inside blocks only. A caller has to
    // drop `st` when the result is false or has_content() says that it is empty.
    bool parse_statement(Stmt& st, Context ctx) {
        st.span = next_.span;
        if (next_.type == Tok::symbol && text_is(next_.text, ";")) {
            advance();
            st.name = empty_marker;
            // Returns without asking ok(), unlike the end of this method. If the token after this
            // semicolon cannot be read, the failure is noticed by the caller's loop.
            return true;
        }
        if (next_.type == Tok::glyph_class) return parse_class_def(st);
        if (next_.type != Tok::name) return fail_next(words("instruction attendue", "expected a statement"));
        const std::string_view word = next_.text;  // into the source, which outlives the parse
        advance();
        bool good = false;
        if (word == "languagesystem") {
            st.kind = StmtKind::language_system;
            good = expect_tag(st.name) && expect_tag(st.name2) && expect_symbol(";");
        } else if (word == "feature") {
            // Inside a feature the word refers to another feature by tag, as in feature smcp;.
            if (ctx == Context::feature) {
                st.kind = StmtKind::feature_ref;
                good = expect_tag(st.name) && expect_symbol(";");
            } else {
                good = parse_feature(st, ctx);
            }
        } else if (word == "lookup") {
            good = parse_lookup(st, ctx);
        } else if (word == "table") {
            if (ctx != Context::top) return fail(st.span, words("un bloc table doit être au niveau supérieur", "table blocks must be at the top level"));
            good = parse_table(st);
        } else if (word == "markClass") {
            good = parse_mark_class(st);
        } else if (word == "anchorDef") {
            good = parse_anchor_def();
            st.name = empty_marker;
        } else if (word == "valueRecordDef") {
            ValueRecord v;
            std::string name;
            good = parse_value_record(v, false) && expect_name(name) && expect_symbol(";");
            // A record of the same name defined earlier is replaced. Rules already read hold
            // copies.
            if (good) value_defs_[name] = v;
            st.name = empty_marker;
        } else if (word == "anon" || word == "anonymous") {
            // Data for other tools: skipped unread, as far as its closing "} TAG;".
            if (ctx != Context::top)
                return fail(st.span, msg("un bloc {} doit être au niveau supérieur", "{} blocks must be at the top level", word));
            if (!skip_anonymous_block(st.span)) return false;
            good = true;
            st.name = empty_marker;
        } else if (word == "conditionset" || word == "variation") {
            if (ctx != Context::top)
                return fail(st.span, msg("un bloc {} doit être au niveau supérieur", "{} blocks must be at the top level", word));
            good = word == "conditionset" ? parse_condition_set(st) : parse_variation(st);
        } else if (ctx == Context::top) {
            return fail(cur_.span, msg("instruction inattendue « {} » au niveau supérieur",
                                       "unexpected statement \"{}\" at the top level", word));
        } else if (word == "sub" || word == "substitute" || word == "rsub" || word == "reversesub") {
            good = parse_substitute(st, word == "rsub" || word == "reversesub");
        } else if (word == "pos" || word == "position") {
            good = parse_position(st, false);
        } else if (word == "enum" || word == "enumerate") {
            if (!(next_is("pos") || next_is("position")))
                return fail_next(words("« position » attendu après « enumerate »", "expected \"position\" after \"enumerate\""));
            advance();
            good = parse_position(st, true);
        } else if (word == "ignore") {
            // Rules beyond the first are left in pending_ for parse_block_body.
            good = parse_ignore(st, pending_);
        } else if (word == "lookupflag") {
            good = parse_lookupflag(st);
        } else if (word == "subtable") {
            st.kind = StmtKind::subtable;
            good = expect_symbol(";");
        } else if (word == "script") {
            st.kind = StmtKind::script;
            good = expect_tag(st.name) && expect_symbol(";");
        } else if (word == "language") {
            good = parse_language(st);
        } else if (word == "parameters" && ctx == Context::feature) {
            good = parse_size_parameters(st);
        } else if (word == "sizemenuname" && ctx == Context::feature) {
            st.kind = StmtKind::size_menu_name;
            NameEntry e;
            good = parse_name_spec(e, true) && expect_symbol(";");
            st.names.push_back(std::move(e));
        } else if (word == "featureNames" && ctx == Context::feature) {
            st.kind = StmtKind::feature_names;
            good = parse_names_block(st);
        } else if (word == "cvParameters" && ctx == Context::feature) {
            st.kind = StmtKind::cv_parameters;
            good = parse_cv_parameters(st);
        } else {
            return fail(cur_.span, msg("instruction inattendue ou non prise en charge « {} »",
                                       "unexpected or unsupported statement \"{}\"", word));
        }
        st.span = span_from(st.span);
        // ok() also covers the token fetched ahead. A complete statement is therefore dropped when
        // the token after it cannot be read, which the joining of parts in parse_source has to
        // reproduce.
        return good && ok();
    }

    // A number with a decimal point is in points, a whole number in tenths of a point: 10.5 and
    // 105 both give 10.5.
    bool parse_decipoint(double& out) {
        if (next_.type == Tok::flt) {
            advance();
            out = cur_.fvalue;
            return true;
        }
        if (next_.type == Tok::number) {
            advance();
            out = static_cast<double>(cur_.value) / 10.0;
            return true;
        }
        return fail_next(words("nombre entier ou décimal attendu", "expected an integer or floating-point number"));
    }

    // ---- Tables ----

    // A ligature's caret positions: numbers, each plain or variable (a caret that moves with the
    // masters); `number_vars` holds the variable ones by their place among the numbers.
    bool caret_positions(Stmt& f) {
        for (;;) {
            if (next_is("(")) {
                VarScalar s(arena_);
                if (!parse_var_scalar(s)) return false;
                // Brings the list up to the numbers read so far, so that the variable one lands at
                // the same index. For 100 (wght=400:200) 300 the numbers are 100, 0 and 300, and
                // number_vars has two entries, the second one filled. It may thus be shorter than
                // `numbers`.
                f.number_vars.resize(f.numbers.size());
                f.numbers.push_back(0);
                f.number_vars.push_back(std::move(s));
            } else if (next_.type == Tok::number || next_.type == Tok::flt || next_.type == Tok::hex || next_.type == Tok::octal) {
                advance();
                f.numbers.push_back(cur_.type == Tok::flt ? cur_.fvalue : static_cast<double>(cur_.value));
            } else {
                break;
            }
        }
        if (f.numbers.empty()) return fail_next(words("nombre attendu", "expected a number"));
        return expect_symbol(";");
    }

    // Collects numbers of any notation up to the first other token and then tests how many there
    // are. A negative `count_max` means no upper limit.
    bool field_numbers(Stmt& f, int count_min, int count_max) {
        while (next_.type == Tok::number || next_.type == Tok::flt || next_.type == Tok::hex || next_.type == Tok::octal) {
            advance();
            f.numbers.push_back(cur_.type == Tok::flt ? cur_.fvalue : static_cast<double>(cur_.value));
        }
        const int n = static_cast<int>(f.numbers.size());
        if (n < count_min || (count_max >= 0 && n > count_max))
            return fail_next(words("nombre attendu", "expected a number"));
        return expect_symbol(";");
    }

    // Reads the table tag, then each field as a statement in the body whose name is the field's
    // keyword. The lookup of the tag comes before the brace, so an unknown table is refused
    // without reading its content.
    bool parse_table(Stmt& st) {
        st.kind = StmtKind::table;
        if (!expect_tag(st.name)) return false;
        static const std::vector<std::string> known = {"GDEF", "head", "hhea", "name", "OS/2", "vhea", "vmtx", "BASE", "STAT"};
        if (std::find(known.begin(), known.end(), st.name) == known.end())
            return fail(cur_.span, msg("table « {} » non prise en charge", "unsupported table \"{}\"", st.name));
        if (!expect_symbol("{")) return false;
        while (ok() && !next_is("}")) {
            if (next_.type == Tok::eof) return fail_next(words("« } » attendu", "expected \"}\""));
            if (next_is(";")) {
                advance();
                continue;
            }
            if (next_.type != Tok::name) return fail_next(words("instruction attendue", "expected a statement"));
            Stmt f;
            f.kind = StmtKind::table_field;
            f.span = next_.span;
            f.name = std::string(next_.text);
            advance();
            if (!parse_table_field(st.name, f)) return false;
            f.span = span_from(f.span);
            st.body.push_back(std::move(f));
        }
        return expect_symbol("}") && parse_end_name(st.name, true);
    }

    // The span is that of the field's first word, since nothing after it has been understood.
    bool unknown_field(const Stmt& f, const std::string& table) {
        return fail(f.span, msg("instruction « {} » inattendue ou non prise en charge dans la table {}",
                                "unexpected or unsupported statement \"{}\" in table {}", f.name, table));
    }

    // Chooses the syntax by table and field name. `f` holds its own name already; numbers, names,
    // words and glyphs are filled in as the field needs. The closing semicolon is read on each
    // successful path.
    bool parse_table_field(const std::string& table, Stmt& f) {
        const std::string& w = f.name;
        if (table == "GDEF") {
            if (w == "GlyphClassDef") {
                // Four classes separated by three commas, any of which may be empty. GlyphClassDef
                // @BASE,,@MARK,; stores @BASE, an empty expression, @MARK and an empty expression.
                // The list has four entries on success, so a class is known by its index.
                for (int i = 0; i < 4; ++i) {
                    GlyphExpr g;
                    if (!(next_is(",") || next_is(";"))) {
                        if (!parse_glyph_expr(g, false, false)) return false;
                    }
                    f.glyph_classes.push_back(std::move(g));
                    if (i < 3 && !expect_symbol(",")) return false;
                }
                return expect_symbol(";");
            }
            if (w == "Attach" || w == "LigatureCaretByPos" || w == "LigatureCaretByIndex") {
                GlyphExpr g;
                if (!parse_glyph_expr(g, true, false)) return false;
                f.glyphs = std::move(g);
                // Caret positions may be variable, which field_numbers does not read. The two
                // other fields take one or more plain numbers.
                if (w == "LigatureCaretByPos") return caret_positions(f);
                return field_numbers(f, 1, -1);
            }
            return unknown_field(f, table);
        }
        if (table == "head") {
            if (w == "FontRevision") {
                if (next_.type != Tok::flt && next_.type != Tok::number) return fail_next(words("nombre décimal attendu", "expected a floating-point number"));
                advance();
                f.numbers.push_back(cur_.fvalue);
                if (cur_.fvalue < 0) return fail(cur_.span, words("la révision de la fonte ne peut être négative", "font revision numbers must be positive"));
                return expect_symbol(";");
            }
            return unknown_field(f, table);
        }
        if (table == "hhea") {
            if (w == "CaretOffset" || w == "Ascender" || w == "Descender" || w == "LineGap") return field_numbers(f, 1, 1);
            return unknown_field(f, table);
        }
        if (table == "vhea") {
            if (w == "VertTypoAscender" || w == "VertTypoDescender" || w == "VertTypoLineGap") return field_numbers(f, 1, 1);
            return unknown_field(f, table);
        }
        if (table == "vmtx") {
            if (w == "VertOriginY" || w == "VertAdvanceY") {
                GlyphExpr g;
                if (!parse_glyph_expr(g, true, false)) return false;
                f.glyphs = std::move(g);
                return field_numbers(f, 1, 1);
            }
            return unknown_field(f, table);
        }
        if (table == "name") {
            if (w == "nameid") {
                long long id = 0;
                if (!expect_any_number(id)) return false;
                // The id is the first number after the keyword, and any further ones are read by
                // parse_name_spec as platform, encoding and language.
                if (id < 0 || id > 32767) return fail(cur_.span, words("un identifiant de nom ne peut dépasser 32767", "name id value cannot be greater than 32767"));
                f.numbers.push_back(static_cast<double>(id));
                NameEntry e;
                if (!parse_name_spec(e, true)) return false;
                f.names.push_back(std::move(e));
                return expect_symbol(";");
            }
            return unknown_field(f, table);
        }
        if (table == "OS/2") {
            static const std::vector<std::string> numeric = {"FSType", "TypoAscender", "TypoDescender", "TypoLineGap",
                                                             "winAscent", "winDescent", "XHeight", "CapHeight",
                                                             "WeightClass", "WidthClass", "LowerOpSize", "UpperOpSize",
                                                             "FamilyClass"};
            if (std::find(numeric.begin(), numeric.end(), w) != numeric.end()) return field_numbers(f, 1, 1);
            // Exactly ten numbers, while the range fields after it take one or more.
            if (w == "Panose") return field_numbers(f, 10, 10);
            if (w == "UnicodeRange" || w == "CodePageRange") return field_numbers(f, 1, -1);
            if (w == "Vendor") {
                if (next_.type != Tok::string) return fail_next(words("chaîne attendue", "expected a string"));
                advance();
                f.words.emplace_back(cur_.text);
                return expect_symbol(";");
            }
            return unknown_field(f, table);
        }
        if (table == "BASE") return parse_base_field(f, table);
        if (table == "STAT") return parse_stat_field(f);
        return unknown_field(f, table);
    }

    // The field names carry the axis in front, as in HorizAxis.MinMax, and arrive as one token.
    // The same code reads both axes, and the full name kept in `f` tells them apart.
    bool parse_base_field(Stmt& f, const std::string& table) {
        const std::string& w = f.name;
        if (w == "HorizAxis.BaseTagList" || w == "VertAxis.BaseTagList") {
            while (ok() && !next_is(";")) {
                std::string tag;
                if (!expect_tag(tag)) return false;
                f.words.push_back(tag);
            }
            return expect_symbol(";");
        }
        if (w == "HorizAxis.BaseScriptList" || w == "VertAxis.BaseScriptList") {
            // Each script is a record of its own with two tags and a run of numbers: latn romn
            // -120 0 gives name latn, name2 romn and the numbers -120 and 0. A comma leads to the
            // next record.
            for (;;) {
                Stmt rec;
                rec.span = next_.span;
                if (!expect_tag(rec.name) || !expect_tag(rec.name2)) return false;
                while (next_.type == Tok::number) {
                    int n = 0;
                    if (!expect_int16(n)) return false;
                    rec.numbers.push_back(n);
                }
                rec.span = span_from(rec.span);
                f.base_scripts.push_back(std::move(rec));
                if (next_is(",")) {
                    advance();
                    continue;
                }
                break;
            }
            return expect_symbol(";");
        }
        if (w == "HorizAxis.MinMax" || w == "VertAxis.MinMax") {
            std::string script, language;
            int lo = 0, hi = 0;
            // Reads, for example, latn dflt -200, 900: the tags go to `words` and the two extents
            // to `numbers`, the minimum first.
            if (!expect_tag(script) || !expect_tag(language) || !expect_int16(lo) || !expect_symbol(",") ||
                !expect_int16(hi))
                return false;
            if (next_is(","))
                return fail_next(words("les extrêmes propres à une feature ne sont pas pris en charge dans la table BASE",
                                         "feature-specific extents are not supported in the BASE table"));
            f.words = {script, language};
            f.numbers = {static_cast<double>(lo), static_cast<double>(hi)};
            return expect_symbol(";");
        }
        return unknown_field(f, table);
    }

    // Reads the fields of the STAT table. For DesignAxis the tag is words[0], the order
    // numbers[0], and the names follow in a block.
    bool parse_stat_field(Stmt& f) {
        const std::string& w = f.name;
        if (w == "ElidedFallbackName") return parse_names_block(f);
        if (w == "ElidedFallbackNameID") return field_numbers(f, 1, 1);
        if (w == "DesignAxis") {
            std::string tag;
            if (!expect_tag(tag)) return false;
            f.words.push_back(tag);
            int order = 0;
            if (!expect_number(order)) return false;
            f.numbers.push_back(order);
            return parse_names_block(f);
        }
        if (w == "AxisValue") {
            if (!expect_symbol("{")) return false;
            bool has_flags = false;
            while (ok() && !next_is("}")) {
                if (next_is(";")) {
                    advance();
                    continue;
                }
                if (next_is("location")) {
                    advance();
                    StatLocation loc;
                    loc.span = cur_.span;
                    if (!expect_tag(loc.tag)) return false;
                    while (next_.type == Tok::number || next_.type == Tok::flt) {
                        advance();
                        loc.values.push_back(cur_.fvalue);
                    }
                    // One to three values are accepted. Their number is kept in the location as it
                    // stands.
                    if (loc.values.empty() || loc.values.size() > 3)
                        return fail(cur_.span, words("une position a une, deux ou trois valeurs", "a location has one, two or three values"));
                    // Each axis may be given once within an AxisValue.
                    for (auto& other : f.locations)
                        if (other.tag == loc.tag)
                            return fail(loc.span, msg("position déjà donnée pour l’axe « {} »", "location already defined for axis \"{}\"", loc.tag));
                    f.locations.push_back(std::move(loc));
                    if (!expect_symbol(";")) return false;
                } else if (next_is("name")) {
                    advance();
                    NameEntry e;
                    if (!parse_name_spec(e, true) || !expect_symbol(";")) return false;
                    f.names.push_back(std::move(e));
                } else if (next_is("flag")) {
                    advance();
                    has_flags = true;
                    int flags = 0;
                    while (next_.type == Tok::name) {
                        // The names are combined as bits: both together give 3. A second flag
                        // statement replaces the value of the first, since `numbers` is assigned
                        // and not appended to.
                        if (text_is(next_.text, "OlderSiblingFontAttribute")) flags |= 1;
                        else if (text_is(next_.text, "ElidableAxisValueName")) flags |= 2;
                        else return fail_next(msg("drapeau inconnu « {} »", "unknown flag \"{}\"", std::string(next_.text)));
                        advance();
                    }
                    f.numbers = {static_cast<double>(flags)};
                    if (!expect_symbol(";")) return false;
                } else {
                    return fail_next(words("« location », « name » ou « flag » attendu", "expected \"location\", \"name\" or \"flag\""));
                }
            }
            // Puts a 0 in place when no flag statement came, so `numbers` has one entry on success
            // and can be read without a test.
            if (!has_flags) f.numbers = {0};
            // If the loop above ended through a lexer failure, fail() records nothing here and the
            // first cause is kept.
            if (f.locations.empty()) return fail(f.span, words("AxisValue sans position", "AxisValue without a location"));
            if (f.names.empty()) return fail(f.span, words("AxisValue sans nom", "AxisValue without a name"));
            return expect_symbol("}") && expect_symbol(";");
        }
        return unknown_field(f, "STAT");
    }
};

}  // namespace

// Warnings alone do not count, so a result may carry diagnostics and still be free of errors.
bool ParseResult::has_errors() const {
    for (auto& d : diagnostics)
        if (d.level == Level::error) return true;
    return false;
}

namespace {

// A text this long is cut into parts read at the same time, when threads are to be had.
constexpr std::size_t part_bytes = 24 * 1024;

// Where `text` may be cut into parts read apart: after a ";" outside every block, string and
// comment, which ends a statement of the top level. At most `parts` - 1 cuts, near equal
// lengths apart; none when the text is not to be cut: it includes files, has anonymous blocks
// (read raw) or definitions that later statements read (the parts would not see them), or its
// strings or blocks do not close.
std::vector<std::size_t> part_cuts(std::string_view text, std::size_t parts) {
    // A plain search of the text. It also hits these words in comments or inside glyph names,
    // which costs just the parallel reading and not the result.
    for (std::string_view word : {"include", "anon", "anchorDef", "valueRecordDef"})
        if (text.find(word) != std::string_view::npos) return {};
    // Positions just behind the top-level semicolons, in ascending order as the text is scanned
    // once. The binary search below relies on that order.
    std::vector<std::size_t> ends;
    const std::size_t n = text.size();
    const char* s = text.data();
    std::size_t depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '#':
            while (i + 1 < n && s[i + 1] != '\n' && s[i + 1] != '\r') ++i;
            break;
        case '"': {
            // Jumps to the closing quote, so that braces, semicolons and number signs inside a
            // string are not counted.
            const void* close = std::memchr(s + i + 1, '"', n - i - 1);
            if (!close) return {};
            i = static_cast<std::size_t>(static_cast<const char*>(close) - s);
            break;
        }
        case '{': ++depth; break;
        case '}':
            // A closing brace without an opening one: the text is read as one piece, and the
            // parser reports the error at its place.
            if (depth == 0) return {};
            --depth;
            break;
        case ';':
            // The semicolon after a block's closing name is at depth 0 again, so a feature block
            // counts as one statement and is not cut.
            if (depth == 0) ends.push_back(i + 1);
            break;
        default: break;
        }
    }
    if (depth != 0) return {};
    std::vector<std::size_t> cuts;
    for (std::size_t k = 1; k < parts; ++k) {
        // The first statement end at or after each equal share. With 100000 bytes and 4 parts the
        // targets are 25000, 50000 and 75000.
        const auto at = std::lower_bound(ends.begin(), ends.end(), k * n / parts);
        // An end at the very end of the text would leave an empty part behind it.
        if (at == ends.end() || *at >= n) break;
        // A block longer than a share gives the same end for two targets. It is taken once, so
        // there may be fewer parts than asked for.
        if (cuts.empty() || *at > cuts.back()) cuts.push_back(*at);
    }
    return cuts;
}

// Reads the root text in one go, or in parts on several threads when it is long enough and can be
// cut. Both ways are meant to give the same statements and the same diagnostic.
ParseResult parse_source(Source root, const GlyphMap& glyphs, const Resolver& resolver, unsigned at_most = 0) {
    ParseResult result;
    auto doc = std::make_shared<Document>();
    doc->sources.push_back(std::move(root));
    const std::string_view text = doc->sources.front().text;
    std::vector<std::size_t> cuts;
    // Below two parts' length, 49152 bytes, the worker count is not even asked for.
    if (text.size() >= 2 * part_bytes) {
        const unsigned workers = threads::worker_count(at_most);
        // The length limits the number of parts too: 102400 bytes make at most 4 parts, however
        // many workers there are.
        if (workers > 1) cuts = part_cuts(text, std::min<std::size_t>(workers, text.size() / part_bytes));
    }
    if (cuts.empty()) {
        Parser parser(*doc, glyphs, resolver);
        result.diagnostics = parser.run();
        result.tree = std::move(doc);
        return result;
    }
    // Each part is read into statements of its own, from an arena of the document's family;
    // the parts then join in order as far as the first that fails, which gives the diagnostics
    // (the parts after it would not have been read).
    const std::size_t parts = cuts.size() + 1;
    struct Part {
        // The arena is declared before the statements that use it, so it is constructed first and
        // destroyed last. The list holds a pointer to the arena object, which stays in place when
        // a Part is moved, as it is held by a unique_ptr.
        explicit Part(const Arena* family) : arena(std::make_unique<Arena>(family)), statements(arena.get()) {}
        std::unique_ptr<Arena> arena;
        Stmts statements;
        std::vector<Diagnostic> diagnostics;
        Parser::PartEnd end;
    };
    std::vector<Part> read;
    // Room for all parts at once, so that adding one does not move those already made.
    read.reserve(parts);
    for (std::size_t k = 0; k < parts; ++k) read.emplace_back(&doc->arena);
    // The task for part k writes its results to read[k] and to no other part, so the tasks need no
    // lock for them. `read` is not resized while they run.
    threads::parallel_for(parts, [&](std::size_t k) {
        Part& part = read[k];
        Parser parser(*doc, *part.arena, part.statements, glyphs, resolver);
        // Part k runs from the cut before it to the cut after it; the first begins at 0 and the
        // last ends with the text.
        part.diagnostics = parser.run_part(k == 0 ? 0 : cuts[k - 1], k < cuts.size() ? cuts[k] : text.size(), part.end);
    });
    for (std::size_t k = 0; k < parts; ++k) {
        Part& part = read[k];
        // Reading in one go fetches the token after a statement's semicolon before that statement
        // is accepted. If the first token of this part failed, the last statement of the part
        // before would have been dropped with it, so it is removed now. A lone semicolon is
        // accepted without that test and left nothing in the list, so in that case the statement
        // before it stays.
        if (k > 0 && part.end.failed_first_token && !read[k - 1].end.last_empty && !doc->statements.empty())
            doc->statements.pop_back();
        // Splicing links the nodes into the document's list without copying them. It requires both
        // lists to have equal allocators, which is why the part arenas are made from the
        // document's one.
        doc->statements.splice(doc->statements.end(), part.statements);
        // The nodes still lie in the part's memory, so the arena has to live as long as the
        // document.
        doc->part_arenas.push_back(std::move(part.arena));
        if (!part.diagnostics.empty()) {
            result.diagnostics = std::move(part.diagnostics);
            // Reading in one go stops at the first error, so the later parts are left out together
            // with their diagnostics.
            break;
        }
    }
    // The parts not joined go with their arenas.
    result.tree = std::move(doc);
    return result;
}

}  // namespace

ParseResult parse(std::shared_ptr<const std::string> text, std::string_view file_name, const GlyphMap& glyphs,
                  const Resolver& resolver, unsigned at_most) {
    // A null pointer is read as an empty text.
    if (!text) text = std::make_shared<const std::string>();
    // Taken before the pointer is moved. Moving a shared_ptr does not move the string, so the view
    // stays valid, and the source keeps the owner beside it.
    const std::string_view view = *text;
    return parse_source({std::string(file_name), view, std::move(text)}, glyphs, resolver, at_most);
}

// No owner is stored with the source. The caller has to keep the text alive and unchanged for as
// long as the tree is used, because glyph names in it are views into this text.
ParseResult parse_in_place(std::string_view text, std::string_view file_name, const GlyphMap& glyphs,
                           const Resolver& resolver) {
    return parse_source({std::string(file_name), text, nullptr}, glyphs, resolver);
}

ParseResult parse(std::string_view text, std::string_view file_name, const GlyphMap& glyphs) {
    // The text is copied into a string that the document owns, so the caller's view need not
    // outlive the call. The resolver is an empty one.
    return parse(std::make_shared<const std::string>(text), file_name, glyphs, Resolver{});
}

ParseResult parse_file(const std::filesystem::path& path, const GlyphMap& glyphs) {
    auto text = files::read_text(path);
    // An unreadable file gives a result with one diagnostic and without a tree, so callers have to
    // look before they use the tree.
    if (!text) {
        ParseResult r;
        Diagnostic d;
        d.message = fmt::format("cannot read \"{}\": {}", path.string(), lang::io_reason(text.error(), true));
        d.message_fr = fmt::format("impossible de lire « {} » : {}", path.string(), lang::io_reason(text.error(), false));
        d.file = path.string();
        r.diagnostics.push_back(std::move(d));
        return r;
    }
    // The path also serves as the name of the root source, the one that includes with relative
    // paths are resolved against.
    return parse(std::make_shared<const std::string>(std::move(*text)), path.string(), glyphs, file_resolver());
}

// Turns the byte offset of a diagnostic into a line and a column, both counted from 1. `text` has
// to be the text of the source that the diagnostic names, as the offset has no meaning in another.
std::string describe(const Diagnostic& d, std::string_view text, bool english) {
    std::size_t line = 1, col = 1;
    // An offset past the end is taken as the end, so a diagnostic about the end of the text can be
    // described too.
    const std::size_t end = std::min(d.begin, text.size());
    // An editor shows no byte order mark.
    for (std::size_t i = text.starts_with("\xEF\xBB\xBF") ? std::min<std::size_t>(3, end) : 0; i < end; ++i) {
        // Columns count characters and not bytes: continuation bytes of UTF-8 are passed over. In
        // a line with b, é and a semicolon, the semicolon is the fourth byte but gets column 3.
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++col;
        }
    }
    return fmt::format("{}:{}:{}: {}", d.file, line, col, d.message_in(english));
}

}  // namespace quillery::fea
