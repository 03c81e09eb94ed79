// The one JSON reader and writer of the program: project files, settings, clipboards and
// backup records all go through it.
//
// Writing appends compact text to a std::string: no white space, keys in the order the
// caller writes them, numbers in their shortest exact form. Reading is strict about the
// grammar and reports the first fault with its line and column (in characters); a reader stops at
// that first error and keeps it.
//
// Records are described once by a table of fields (key, presence, reader, writer); the
// same table reads the object form, the array form, and writes the object form.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/files/read_error.h"

namespace quillery::json {

// Objects and arrays nest at most this deep while records are read (the top level is 1).
inline constexpr int max_depth = 127;

// ---------------------------------------------------------------------------------------
// Writing

void write_f64(std::string& out, double value);  // shortest exact form; null when not finite
void write_f32(std::string& out, float value);   // same, for 32-bit values
void write_u64(std::string& out, std::uint64_t value);
void write_i64(std::string& out, std::int64_t value);
void write_bool(std::string& out, bool value);
void write_null(std::string& out);
void write_string(std::string& out, std::string_view text);   // quoted and escaped
void write_base64(std::string& out, std::string_view bytes);  // one quoted Base64 text

std::string base64_encode(std::string_view bytes);
// Canonical standard Base64 only; the error is one of the Base64 kinds, worded as other
// Base64 decoders word it ("Invalid symbol 10, offset 4.").
std::expected<std::string, files::ReadError> base64_decode(std::string_view text);

// An object being written: members are separated by commas and written as "key":value.
class Object {
public:
    explicit Object(std::string& out) : out_(out) { out_.push_back('{'); }
    // Writes the separator, the key and the colon; the caller appends the value.
    std::string& key(std::string_view key);
    void close() { out_.push_back('}'); }
    std::string& out() { return out_; }

private:
    std::string& out_;
    bool first_ = true;
};

// An array being written.
class Array {
public:
    explicit Array(std::string& out) : out_(out) { out_.push_back('['); }
    std::string& next();  // writes the separator before an element
    void close() { out_.push_back(']'); }

private:
    std::string& out_;
    bool first_ = true;
};

// Field writers: one member of an open object.
void write_str_field(Object& o, std::string_view key, std::string_view value);
void write_bool_field(Object& o, std::string_view key, bool value);
void write_f64_field(Object& o, std::string_view key, double value);
void write_opt_f64_field(Object& o, std::string_view key, const std::optional<double>& value);
void write_u8_field(Object& o, std::string_view key, std::uint8_t value);
void write_u16_field(Object& o, std::string_view key, std::uint16_t value);
void write_u32_field(Object& o, std::string_view key, std::uint32_t value);
void write_u64_field(Object& o, std::string_view key, std::uint64_t value);
void write_opt_u64_field(Object& o, std::string_view key, const std::optional<std::uint64_t>& value);
void write_opt_str_field(Object& o, std::string_view key, const std::optional<std::string>& value);
void write_base64_field(Object& o, std::string_view key, std::string_view bytes);
void write_f64x4_field(Object& o, std::string_view key, const std::array<double, 4>& values);
void write_opt_affine_field(Object& o, std::string_view key,
                            const std::optional<std::array<double, 6>>& value);

// ---------------------------------------------------------------------------------------
// Documents held whole: reports and records written for people and other tools, where the
// writer assembles a value before it knows all its members.

// A JSON value of any kind. Objects keep their members sorted by key (ascending bytes), so a
// document comes out in one order whoever filled it.
struct Value {
    using Items = std::vector<Value>;
    using Members = std::map<std::string, Value, std::less<>>;
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Items, Members> data;

    Value() : data(nullptr) {}
    Value(std::nullptr_t) : data(nullptr) {}
    Value(bool b) : data(b) {}
    Value(int v) : data(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : data(v) {}
    Value(std::uint64_t v) : data(v) {}
    Value(unsigned v) : data(static_cast<std::uint64_t>(v)) {}
    Value(double v) : data(v) {}  // not finite: written as null
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(Items items) : data(std::move(items)) {}
    Value(Members members) : data(std::move(members)) {}

    static Value object() { return Value(Members{}); }
    static Value array() { return Value(Items{}); }

    bool is_object() const { return std::holds_alternative<Members>(data); }
    bool is_array() const { return std::holds_alternative<Items>(data); }
    // The member of that key, made null first when missing; the value becomes an object when it
    // is not one.
    Value& operator[](std::string_view key);
    // The member of that key, or none (also when the value is not an object).
    const Value* find(std::string_view key) const;
    // Appends an element; the value becomes an array when it is not one.
    void push(Value v);

    friend bool operator==(const Value&, const Value&) = default;
};

// Compact text: no white space.
std::string write_compact(const Value& value);
// Indented by two spaces a level, one member or element a line, ": " after keys; empty objects
// and arrays as {} and []. No line feed at the end.
std::string write_pretty(const Value& value);
// Writes the pretty text and a line feed as the whole file, through a temporary file renamed
// over the target. The error is the system's message.
std::expected<void, std::string> write_pretty_file(const std::filesystem::path& file, const Value& value);

// ---------------------------------------------------------------------------------------
// Reading

struct Error {
    std::string message;     // in English, in the words other JSON tools use
    std::string message_fr;  // the same in French
    std::size_t line = 0;    // from 1
    std::size_t column = 0;  // in characters, from 1
    // "message at line L column C", in the language asked.
    std::string text_in(bool english) const;
    // The fault as the readers answer it (`files::ReadError::Kind::json`).
    files::ReadError read_error() const;
};

// A parsed JSON number, kept as the parser found it: a non-negative integer, a negative
// integer, or a float (also integers too large for 64 bits).
struct Number {
    enum class Kind : std::uint8_t { unsigned_int, signed_int, floating } kind = Kind::unsigned_int;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    double as_f64() const;
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    std::size_t offset() const { return pos_; }
    void seek(std::size_t offset) { pos_ = offset; }
    bool failed() const { return failed_; }
    const Error& error() const { return error_; }

    // Records the first error at the current position (or the given offset) and returns false.
    bool fail(std::string_view message);
    bool fail_at(std::string_view message, std::size_t offset);
    // When set, every error is placed at that offset (values re-read after their object ended).
    void pin_errors_at(std::optional<std::size_t> offset) { pinned_ = offset; }

    [[gnu::always_inline]] void skip_ws() {
        // Compact text has no white space: most calls find a token at once.
        if (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') return;
        skip_ws_run();
    }
    // The next byte after white space, or -1 at the end of the text.
    [[gnu::always_inline]] int peek() {
        skip_ws();
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
    }
    bool at_end();
    // Consumes null when it comes next.
    bool take_null();

    // Scalars. Each skips white space first and reports the invalid-type error naming the
    // expected type ("f64", "u32", "a string", ...) for a value of another kind.
    bool read_f64(double& out);          // a number; null is an error
    bool read_f64_or_null(double& out);  // null gives NaN
    bool read_f32(float& out);
    bool read_u8(std::uint8_t& out);
    bool read_u16(std::uint16_t& out);
    bool read_u32(std::uint32_t& out);
    bool read_u64(std::uint64_t& out);
    bool read_bool(bool& out);
    bool read_string(std::string& out);
    bool read_bytes(std::string& out);  // a string holding canonical Base64
    bool read_number(Number& out);      // any JSON number (no type check)

    // Reads and drops any well-formed value, without recursion and at any depth.
    bool skip_value();

    // Containers. `enter_object`/`enter_array` consume the opening bracket and count one
    // nesting level; a different value is the invalid-type error naming `expected`.
    bool enter_object(std::string_view expected);
    bool enter_array(std::string_view expected);
    // Opens whichever of "{" or "[" comes next; `is_array` tells which.
    bool enter_record(std::string_view expected, bool& is_array);
    // Next member of the open object: on true, `more` tells whether a key was read (the
    // colon consumed, the value next) or the closing brace; the key stays valid until the
    // next key is read.
    bool next_key(bool& first, std::string_view& key, bool& more);
    // Next element of the open array: `more` false at the closing bracket.
    bool next_element(bool& first, bool& more);
    // After the last expected element of a fixed-length array or an array-form record.
    bool end_array();
    // Ends the open object after its only member (enumerations): "}" or "expected value".
    bool end_single_member_object();
    void leave() { --depth_; }
    bool descend();  // counts one level; "recursion limit exceeded" past the limit
    int depth() const { return depth_; }

    // The invalid-type error for the value that comes next: "invalid type: {found}, expected {}".
    bool invalid_type(std::string_view expected);
    // A found value already known ("map", "sequence", "unit variant", "null", ...).
    bool invalid_type_found(std::string_view found, std::string_view expected, std::size_t offset = std::string::npos);
    bool invalid_length(std::size_t count, std::string_view expected);
    bool invalid_value_integer(const Number& n, std::string_view expected);
    // The invalid-value error for a number of the right type outside what a field allows,
    // the range said in each language ("units per em from 16 to 16384").
    bool invalid_value_range(const Number& n, std::string_view expected_en, std::string_view expected_fr);
    bool duplicate_field(std::string_view key);
    bool missing_field(std::string_view key);
    bool unknown_variant(std::string_view name, std::span<const std::string_view> names);

private:
    void skip_ws_run();
    bool parse_string(std::string& out);  // after the opening quote
    bool parse_ident(std::string_view rest);
    bool expect_value_start();
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type);
    // Both forms of a message, at `offset` (npos: the current position).
    bool fail_both(std::string english, std::string french, std::size_t offset = std::string::npos);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    Error error_;
    std::optional<std::size_t> pinned_;
    std::string key_;
};

// The quick road for the numbers a writer makes: an optional minus, digits, an optional
// fraction, no exponent. Returns where the number ends, with `out` holding what
// `Reader::read_f64` reads from it; null for any other form, or one it leaves to the
// general reader.
const char* scan_plain_number(const char* p, const char* end, double& out);

// Describes a number as the invalid-type and invalid-value errors quote it.
std::string describe_number(const Number& n);

// Reads a whole document with `read_value` and requires only white space after it.
// The error is the reader's fault with its position.
template <class T, class F>
std::expected<T, files::ReadError> read_document(std::string_view text, F&& read_value) {
    Reader r(text);
    T value{};
    if (!read_value(r, value)) return std::unexpected(r.error().read_error());
    r.skip_ws();
    if (!r.at_end()) {
        r.fail_at("trailing characters", r.offset() + 1);
        return std::unexpected(r.error().read_error());
    }
    return value;
}

// ---------------------------------------------------------------------------------------
// Enumerations: written as the variant's name; read from the name in a string or from a
// single-member object {"Name": null}.

// Reads a variant without data; `index` gets its position in `names`.
bool read_unit_enum(Reader& r, std::span<const std::string_view> names, std::size_t& index);

// At the "{" of a single-member object {"Name": payload}: enters it and reads the key, which must
// be one of `names` (`index` gets its position), and the colon. The caller then reads the
// payload, `end_single_member_object` and `leave`.
bool enter_variant(Reader& r, std::span<const std::string_view> names, std::size_t& index);

// ---------------------------------------------------------------------------------------
// Records described by a table of fields.

enum class Presence : std::uint8_t {
    required,   // missing: "missing field `key`"
    defaulted,  // missing: keeps the value the record started with
    optional,   // missing from an object: keeps its start value (none); missing from an array: an error
};

namespace detail {
struct FieldInfo {
    std::string_view key;
    Presence presence;
};
}  // namespace detail

template <class T>
struct Field : detail::FieldInfo {
    bool (*read)(Reader&, T&);
    void (*write)(std::string&, const T&);
    bool (*written)(const T&) = nullptr;  // null: always written
};

// The array form holds the values by position, in the order of `fields`: a field added to a
// record goes at the end of its table (a file written before it ends its arrays earlier and
// reads the field's default); one added in the middle would read an older file's later values
// into the wrong fields.
template <class T>
struct Record {
    std::string_view type_name;  // "struct Node"; a short array form reads "struct Node with 9 elements"
    std::vector<Field<T>> fields;
    bool array_form = true;  // whether a JSON array is accepted in place of the object
};

namespace detail {
// Keys are short: compared in place rather than through a library call.
inline bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
bool array_record_ended(Reader& r, const FieldInfo* const* infos, std::size_t from, std::size_t count,
                        std::string_view type_name);
bool missing_required(Reader& r, const FieldInfo* const* infos, std::size_t count, std::uint64_t seen);
}  // namespace detail

// Reads one record in object form (keys in any order, unknown keys skipped) or, when the
// record allows it, in array form (values in field order).
template <class T>
bool read_record(Reader& r, const Record<T>& rec, T& out) {
    const std::size_t count = rec.fields.size();
    if (!rec.array_form && r.peek() == '[') return r.invalid_type(rec.type_name);
    bool is_array = false;
    if (!r.enter_record(rec.type_name, is_array)) return false;
    bool first = true, more = false;
    if (is_array) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!r.next_element(first, more)) return false;
            if (!more) {
                const detail::FieldInfo* infos[64];
                for (std::size_t j = 0; j < count; ++j) infos[j] = &rec.fields[j];
                return detail::array_record_ended(r, infos, i, count, rec.type_name);
            }
            if (!rec.fields[i].read(r, out)) return false;
        }
        if (!r.end_array()) return false;
        r.leave();
        return true;
    }
    std::uint64_t seen = 0;
    std::size_t next = 0;  // keys usually come in field order: try the expected one first
    std::string_view key;
    for (;;) {
        if (!r.next_key(first, key, more)) return false;
        if (!more) break;
        std::size_t i = next;
        if (i >= count || !detail::same_key(rec.fields[i].key, key)) {
            i = 0;
            while (i < count && !detail::same_key(rec.fields[i].key, key)) ++i;
        }
        if (i == count) {
            if (!r.skip_value()) return false;
            continue;
        }
        if (seen & (std::uint64_t{1} << i)) return r.duplicate_field(rec.fields[i].key);
        seen |= std::uint64_t{1} << i;
        next = i + 1;
        if (!rec.fields[i].read(r, out)) return false;
    }
    // Only the fields not seen are looked at: most records leave out their defaulted ones.
    const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    for (std::uint64_t unseen = all & ~seen; unseen != 0; unseen &= unseen - 1) {
        if (rec.fields[static_cast<std::size_t>(std::countr_zero(unseen))].presence != Presence::required) continue;
        const detail::FieldInfo* infos[64];
        for (std::size_t j = 0; j < count; ++j) infos[j] = &rec.fields[j];
        if (!detail::missing_required(r, infos, count, seen)) return false;
        break;
    }
    r.leave();
    return true;
}

void write_key(std::string& out, std::string_view key, bool& first);

template <class T>
void write_record(std::string& out, const Record<T>& rec, const T& value) {
    out.push_back('{');
    bool first = true;
    for (const auto& f : rec.fields) {
        if (f.written && !f.written(value)) continue;
        if (!first) out.push_back(',');
        first = false;
        // Record keys are plain ASCII and need no escaping.
        out.push_back('"');
        out.append(f.key);
        out.append("\":", 2);
        f.write(out, value);
    }
    out.push_back('}');
}

// ---------------------------------------------------------------------------------------
// Codecs: how one value kind is read and written. A codec is a type with
//   static bool read(Reader&, V&);  static void write(std::string&, const V&);

struct F64 {
    static bool read(Reader& r, double& v) { return r.read_f64(v); }
    static void write(std::string& o, double v) { write_f64(o, v); }
};
struct F64OrNull {
    static bool read(Reader& r, double& v) { return r.read_f64_or_null(v); }
    static void write(std::string& o, double v) { write_f64(o, v); }
};
struct F32 {
    static bool read(Reader& r, float& v) { return r.read_f32(v); }
    static void write(std::string& o, float v) { write_f32(o, v); }
};
struct Str {
    static bool read(Reader& r, std::string& v) { return r.read_string(v); }
    static void write(std::string& o, const std::string& v) { write_string(o, v); }
};
struct Bool {
    static bool read(Reader& r, bool& v) { return r.read_bool(v); }
    static void write(std::string& o, bool v) { write_bool(o, v); }
};
struct U8 {
    static bool read(Reader& r, std::uint8_t& v) { return r.read_u8(v); }
    static void write(std::string& o, std::uint8_t v) { write_u64(o, v); }
};
struct U16 {
    static bool read(Reader& r, std::uint16_t& v) { return r.read_u16(v); }
    static void write(std::string& o, std::uint16_t v) { write_u64(o, v); }
};
struct U32 {
    static bool read(Reader& r, std::uint32_t& v) { return r.read_u32(v); }
    static void write(std::string& o, std::uint32_t v) { write_u64(o, v); }
};
struct U64 {
    static bool read(Reader& r, std::uint64_t& v) { return r.read_u64(v); }
    static void write(std::string& o, std::uint64_t v) { write_u64(o, v); }
};
// Bytes in a std::string or a std::vector<std::uint8_t>.
struct Bytes {
    static bool read(Reader& r, std::string& v) { return r.read_bytes(v); }
    static bool read(Reader& r, std::vector<std::uint8_t>& v) {
        std::string s;
        if (!r.read_bytes(s)) return false;
        v.assign(s.begin(), s.end());
        return true;
    }
    static void write(std::string& o, const std::string& v) { write_base64(o, v); }
    static void write(std::string& o, const std::vector<std::uint8_t>& v) {
        write_base64(o, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
};

// An enumeration without data whose variants are numbered in the order of `Names`.
template <class E, const auto& Names>
struct Enum {
    static bool read(Reader& r, E& e) {
        std::size_t i = 0;
        if (!read_unit_enum(r, Names, i)) return false;
        e = static_cast<E>(i);
        return true;
    }
    static void write(std::string& o, E e) { write_string(o, Names[static_cast<std::size_t>(e)]); }
};

// null for none; null is also what a non-finite optional number becomes.
template <class C>
struct Opt {
    template <class V>
    static bool read(Reader& r, std::optional<V>& v) {
        if (r.take_null()) {
            v.reset();
            return !r.failed();
        }
        return C::read(r, v.emplace());
    }
    template <class V>
    static void write(std::string& o, const std::optional<V>& v) {
        if (v) C::write(o, *v);
        else write_null(o);
    }
};

template <class C>
struct List {
    template <class V>
    static bool read(Reader& r, std::vector<V>& v) {
        if (!r.enter_array("a sequence")) return false;
        v.clear();
        bool first = true, more = false;
        for (;;) {
            if (!r.next_element(first, more)) return false;
            if (!more) break;
            if (!C::read(r, v.emplace_back())) return false;
        }
        r.leave();
        return true;
    }
    template <class V>
    static void write(std::string& o, const std::vector<V>& v) {
        o.push_back('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) o.push_back(',');
            C::write(o, v[i]);
        }
        o.push_back(']');
    }
};

// A map keyed by text: written in ascending byte order; a repeated key keeps the later value.
template <class C>
struct Map {
    template <class M>
    static bool read(Reader& r, M& m) {
        using V = typename M::mapped_type;
        if (!r.enter_object("a map")) return false;
        m.clear();
        bool first = true, more = false;
        std::string_view key;
        for (;;) {
            if (!r.next_key(first, key, more)) return false;
            if (!more) break;
            V value{};
            std::string k(key);
            if (!C::read(r, value)) return false;
            m.insert_or_assign(std::move(k), std::move(value));
        }
        r.leave();
        return true;
    }
    template <class M>
    static void write(std::string& o, const M& m) {
        o.push_back('{');
        bool first = true;
        for (const auto& [k, v] : m) {
            if (!first) o.push_back(',');
            first = false;
            write_string(o, k);
            o.push_back(':');
            C::write(o, v);
        }
        o.push_back('}');
    }
};

namespace detail {
bool enter_fixed(Reader& r, std::string_view expected);
bool fixed_element(Reader& r, std::size_t index, std::string_view expected);
std::string_view fixed_array_text(std::size_t n);
}  // namespace detail

// An array of exactly N values: "an array of length N".
template <class C, std::size_t N>
struct Fixed {
    template <class V>
    static bool read(Reader& r, std::array<V, N>& v) {
        std::string_view expected = detail::fixed_array_text(N);
        if (!detail::enter_fixed(r, expected)) return false;
        for (std::size_t i = 0; i < N; ++i) {
            if (!detail::fixed_element(r, i, expected) || !C::read(r, v[i])) return false;
        }
        if (!r.end_array()) return false;
        r.leave();
        return true;
    }
    template <class V>
    static void write(std::string& o, const std::array<V, N>& v) {
        o.push_back('[');
        for (std::size_t i = 0; i < N; ++i) {
            if (i) o.push_back(',');
            C::write(o, v[i]);
        }
        o.push_back(']');
    }
};

// Two values of possibly different kinds: "a tuple of size 2".
template <class C1, class C2>
struct Pair {
    template <class A, class B>
    static bool read(Reader& r, std::pair<A, B>& v) {
        constexpr std::string_view expected = "a tuple of size 2";
        if (!detail::enter_fixed(r, expected)) return false;
        if (!detail::fixed_element(r, 0, expected) || !C1::read(r, v.first)) return false;
        if (!detail::fixed_element(r, 1, expected) || !C2::read(r, v.second)) return false;
        if (!r.end_array()) return false;
        r.leave();
        return true;
    }
    template <class A, class B>
    static void write(std::string& o, const std::pair<A, B>& v) {
        o.push_back('[');
        C1::write(o, v.first);
        o.push_back(',');
        C2::write(o, v.second);
        o.push_back(']');
    }
};

// A record codec made of a reader and a writer function.
template <class T, bool (*R)(Reader&, T&), void (*W)(std::string&, const T&)>
struct Via {
    static bool read(Reader& r, T& v) { return R(r, v); }
    static void write(std::string& o, const T& v) { W(o, v); }
};

namespace detail {
template <class M>
struct member_of;
template <class T, class V>
struct member_of<V T::*> {
    using owner = T;
    using value = V;
};
}  // namespace detail

// One field of a record table from a member pointer and the codec of its kind.
template <auto M, class C>
Field<typename detail::member_of<decltype(M)>::owner> field(
    std::string_view key, Presence presence = Presence::defaulted,
    bool (*written)(const typename detail::member_of<decltype(M)>::owner&) = nullptr) {
    using T = typename detail::member_of<decltype(M)>::owner;
    return Field<T>{{key, presence}, [](Reader& r, T& t) { return C::read(r, t.*M); },
                    [](std::string& o, const T& t) { C::write(o, t.*M); }, written};
}

}  // namespace quillery::json
