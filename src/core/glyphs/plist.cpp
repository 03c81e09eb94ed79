// The old-style property-list parser: one pass over the bytes, no copies beyond the
// values it builds. Nesting is bounded so that a hostile file cannot exhaust the stack.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLERY_GLYPHS_AVX2 1
#endif

#include "core/glyphs/detail.h"
#include "core/glyphs/glyphs.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::glyphs {

namespace {

constexpr int MAX_DEPTH = 512;

constexpr std::string_view GLYPHS = "glyphs", KERNING = "kerning", KERNING_LTR = "kerningLTR";

constexpr auto BARE = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                         c == '$' || c == '-' || c == '.' || c == '/' || c == ':' || c == '_';
    return t;
}();

bool is_bare(char c) { return BARE[static_cast<unsigned char>(c)]; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}


bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Bare strings that look numeric but are names or hexadecimal code points stay text.
bool stays_text(std::string_view s) {
    bool hex_only = true, has_letter = false;
    for (char c : s) {
        if ((c >= 'A' && c <= 'F')) has_letter = true;
        else if (!(c >= '0' && c <= '9')) hex_only = false;
    }
    if (hex_only && has_letter) return true;
    if (s.size() >= 2 && s[0] == '0') {
        bool digits = true;
        for (char c : s) digits = digits && c >= '0' && c <= '9';
        if (digits) return true;
    }
    const char first = static_cast<char>(s.empty() ? 0 : s[0] | 0x20);
    if (first != 'n' && first != 'i') return false;
    return iequals(s, "nan") || iequals(s, "inf") || iequals(s, "infinity");
}

// Points `n` at the bytes `t`, which outlive it; a text too long for the count is copied
// into `owned`, where the node finds it.
[[gnu::noinline]] void set_long_bytes(detail::Node& n, std::string_view t, std::deque<std::string>& owned) {
    n.chars = reinterpret_cast<const char*>(&owned.emplace_back(t));
    n.count = detail::Node::LONG_TEXT;
}

// The run of decimal digits at `q`, gathered unsigned (a run too long for the caller's limit
// wraps instead of overflowing; the caller counts the digits from where `q` stops).
[[gnu::always_inline]] inline std::uint64_t gather_digits(const char*& q, const char* end) {
    std::uint64_t n = 0;
    while (q < end && static_cast<unsigned char>(*q - '0') < 10) n = n * 10 + static_cast<unsigned>(*q++ - '0');
    return n;
}

[[gnu::always_inline]] inline void set_bytes(detail::Node& n, std::string_view t, std::deque<std::string>& owned) {
    if (t.size() < detail::Node::LONG_TEXT) [[likely]] {
        n.chars = t.data();
        n.count = static_cast<std::uint32_t>(t.size());
        return;
    }
    set_long_bytes(n, t, owned);
}

// Fills `v`, a value not yet set, in place: scalars are most of a file's values.
void typed_bare(std::string_view s, detail::Node& v, std::deque<std::string>& owned) {
    // Most are plain decimal integers: read in place, as below would read them. A leading zero
    // before more digits keeps the number text, and long ones take the general road.
    {
        const std::size_t first = s[0] == '-' ? 1 : 0;
        const std::size_t digits = s.size() - first;
        if (digits > 0 && digits <= 18 && !(first == 0 && digits >= 2 && s[0] == '0')) {
            std::int64_t n = 0;
            std::size_t k = first;
            for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) n = n * 10 + (s[k] - '0');
            if (k == s.size()) {
                v.kind = Value::Kind::Integer;
                v.integer = first ? -n : n;
                return;
            }
        }
    }
    // Words ("l", "LINE", glyph names) are text: a number starts with a digit or a point,
    // after its sign.
    {
        const char c = s.size() > 1 && s[0] == '-' ? s[1] : s[0];
        if (!((c >= '0' && c <= '9') || c == '.')) {
            v.kind = Value::Kind::Text;
            set_bytes(v, s, owned);
            return;
        }
    }
    // Then plain decimals, "-12.5" (see `plain_decimal`): the value the general road below
    // gives too.
    if (s.find('.') != std::string_view::npos)
        if (double r; detail::plain_decimal(s, r)) {
            v.kind = Value::Kind::Real;
            v.real = r;
            return;
        }
    if (!stays_text(s)) {
        std::string_view digits = s;
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        std::int64_t i = 0;
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(first, s.data() + s.size(), i);
        if (!digits.empty() && ec == std::errc() && p == s.data() + s.size()) {
            v.kind = Value::Kind::Integer;
            v.integer = i;
            return;
        }
        double r = 0.0;
        auto [q, ec2] = std::from_chars(first, s.data() + s.size(), r, std::chars_format::general);
        if (!digits.empty() && ec2 == std::errc() && q == s.data() + s.size() && (digits[0] == '.' || (digits[0] >= '0' && digits[0] <= '9'))) {
            v.kind = Value::Kind::Real;
            v.real = r;
            return;
        }
    }
    v.kind = Value::Kind::Text;
    set_bytes(v, s, owned);
}

#if defined(__SSE2__)
// Where in 64 bytes the bytes are that matter to splitting a list: one bit per byte.
struct Block {
    std::uint64_t quote, backslash, open, close, comma;
};

Block block_at(const char* p) {
    Block m{};
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        auto bits = [&](__m128i eq) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * k);
        };
        auto has = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        m.quote |= bits(has('"'));
        m.backslash |= bits(has('\\'));
        m.open |= bits(_mm_or_si128(has('('), has('{')));
        m.close |= bits(_mm_or_si128(has(')'), has('}')));
        m.comma |= bits(has(','));
    }
    return m;
}

#if defined(QUILLERY_GLYPHS_AVX2)
// The same, 32 bytes at a time, on processors that have the instructions.
[[gnu::target("avx2")]] Block block_at_avx2(const char* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i quote = _mm256_set1_epi8('"'), backslash = _mm256_set1_epi8('\\'), comma = _mm256_set1_epi8(',');
    const __m256i paren = _mm256_set1_epi8('('), brace = _mm256_set1_epi8('{');
    const __m256i close_paren = _mm256_set1_epi8(')'), close_brace = _mm256_set1_epi8('}');
    auto both = [](int low, int high) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
    };
    Block m;
    m.quote = both(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, quote)), _mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, quote)));
    m.backslash = both(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, backslash)),
                       _mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, backslash)));
    m.open = both(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, paren), _mm256_cmpeq_epi8(lo, brace))),
                  _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, paren), _mm256_cmpeq_epi8(hi, brace))));
    m.close = both(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, close_paren), _mm256_cmpeq_epi8(lo, close_brace))),
                   _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, close_paren), _mm256_cmpeq_epi8(hi, close_brace))));
    m.comma = both(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, comma)), _mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, comma)));
    return m;
}

#endif

// Each bit the parity of the bits up to it: set from an opening quote to just before its closing one.
std::uint64_t prefix_xor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Set bits, without the library call that std::popcount becomes on a target without the instruction.
int bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// What splitting a list needs of 64 bytes, given whether they start inside a string.
struct Summary {
    std::uint64_t backslash;   // the backslashes (a block with one goes to the byte loop)
    std::uint64_t inside;      // the bytes inside strings
    std::uint64_t structural;  // the brackets and commas outside strings
    int opens, closes;         // the brackets outside strings
};

Summary summary_of(const Block& m, bool in_string) {
    Summary s;
    s.backslash = m.backslash;
    s.inside = prefix_xor(m.quote) ^ (in_string ? ~std::uint64_t{0} : 0);
    const std::uint64_t outside = ~s.inside;
    s.structural = (m.open | m.close | m.comma) & outside;
    s.opens = bit_count(m.open & outside);
    s.closes = bit_count(m.close & outside);
    return s;
}

#if defined(QUILLERY_GLYPHS_AVX2)
// The same from the wider instructions, the parity by a carry-less product with all ones.
[[gnu::target("avx2,pclmul,popcnt")]] Summary summary_avx2(const char* p, bool in_string) {
    const Block m = block_at_avx2(p);
    Summary s;
    s.backslash = m.backslash;
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(m.quote)), _mm_set1_epi8(-1), 0);
    s.inside = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) ^ (in_string ? ~std::uint64_t{0} : 0);
    const std::uint64_t outside = ~s.inside;
    s.structural = (m.open | m.close | m.comma) & outside;
    s.opens = static_cast<int>(_mm_popcnt_u64(m.open & outside));
    s.closes = static_cast<int>(_mm_popcnt_u64(m.close & outside));
    return s;
}

// (The processor is looked at before the built-in tests are used: this runs among the constructors.)
const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
                                                 __builtin_cpu_supports("popcnt"));
#endif
#endif

// A value of the top dictionary read apart from it: the glyph list, each element from its own
// bytes, or a kerning dictionary from its bytes.
struct Deferred {
    std::string_view key;
    std::size_t entry = 0;                 // position of the value among the top dictionary's values
    std::vector<std::string_view> elements;  // the text of each element (of the whole dictionary),
                                             // surrounding blanks included
};

using detail::Doc;
using detail::Fault;
using detail::Node;

// Builds the nodes of one text into a document: each container's values are gathered at its
// depth, then moved side by side into the pool when it closes, so the pool holds every
// container's values in one run; the pool's positions become pointers once it stops growing.
class Parser {
public:
    Parser(std::string_view text, Doc& doc, std::vector<Deferred>* deferred = nullptr)
        : s_(text), doc_(doc), deferred_(deferred) {}

    // The whole text as one value; the fault with its place otherwise.
    std::optional<files::ReadError> parse_top() {
        if (!start(0)) return placed();
        skip_ws();
        if (pos_ < s_.size()) {
            unexpected_here();
            return placed();
        }
        finish();
        return std::nullopt;
    }

    // One element of a deferred list, at the depth the whole text puts it; false where the
    // bytes are not exactly one value.
    bool parse_element(int depth) {
        if (!start(depth)) return false;
        skip_ws();
        if (pos_ != s_.size()) return false;
        finish();
        return true;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    Doc& doc_;
    std::vector<Deferred>* deferred_;
    // The values of the containers still open, each container's after its own node; the
    // top value is the first.
    // Nodes in use at the front of a vector whose own size is the room made so far, so that
    // adding one is a store and a count.
    class Nodes {
    public:
        explicit Nodes(detail::NodeVector& v) : v_(v) {}
        std::size_t size() const { return n_; }
        Node& operator[](std::size_t i) { return v_[i]; }
        [[gnu::always_inline]] Node& push() {
            if (n_ == v_.size()) [[unlikely]]
                grow(1);
            Node& x = v_[n_++];
            x = Node{};
            return x;
        }
        // The nodes of `from` from `first` on, added at the end.
        void append(Nodes& from, std::size_t first) {
            const std::size_t k = from.n_ - first;
            if (n_ + k > v_.size()) grow(k);
            std::copy(from.v_.begin() + static_cast<std::ptrdiff_t>(first), from.v_.begin() + static_cast<std::ptrdiff_t>(from.n_),
                      v_.begin() + static_cast<std::ptrdiff_t>(n_));
            n_ += k;
            from.n_ = first;
        }
        // Memory for at least `room` nodes more; the vector grows into it by doubling, so that a
        // guess too large costs no more than the address space.
        void reserve(std::size_t room) { v_.reserve(n_ + room); }
        void clear() { n_ = 0; }
        // Drops the nodes from `first` on.
        void truncate(std::size_t first) { n_ = first; }

    private:
        // Doubling, but into the memory reserved first while it holds what is needed: a guess just
        // short of twice the room would otherwise be moved whole.
        [[gnu::noinline]] void grow(std::size_t k) {
            std::size_t size = std::max(v_.size() * 2, n_ + k + 256);
            if (size > v_.capacity() && n_ + k <= v_.capacity()) size = v_.capacity();
            v_.resize(size);
        }
        detail::NodeVector& v_;
        std::size_t n_ = 0;
    };
    Nodes stack_{doc_.scratch};
    Nodes pool_{doc_.pool};
    files::ReadError error_;
    // While the top dictionary's glyph list is read: where the element being read starts
    // (npos between elements), so that a fault inside it names its glyph.
    bool in_glyph_list_ = false;
    std::size_t glyph_start_ = std::string_view::npos;

    bool start(int depth) {
        // The pool's room is kept from a document read before.
        doc_.root = Node{};
        doc_.owned.clear();
        // About one node for every four bytes of a glyph list; the pool grows past that if need be.
        // (A text whose glyph list is read apart keeps few of its nodes.)
        if (!deferred_) pool_.reserve(s_.size() / 4);
        stack_.clear();
        stack_.push();
        return value(0, depth);
    }

    bool fail(Fault kind, std::string_view detail = {}) {
        error_.kind = kind;
        error_.detail.assign(detail);
        return false;
    }

    // Positions in the pool become pointers once it has stopped growing.
    void finish() {
        doc_.root = stack_[0];
        Node* const base = doc_.pool.data();
        auto link = [base](Node& n) {
            if (n.kind == Value::Kind::Array || n.kind == Value::Kind::Dict) n.children = n.count > 0 ? base + n.first : nullptr;
        };
        for (std::size_t i = 0; i < pool_.size(); ++i) link(base[i]);
        link(doc_.root);
    }

    // From `i`, outside any string, calls `event(at)` for each comma and closing bracket outside
    // strings and outside the brackets opened from `i` on, in order; `event` gives 0 to go on, 1
    // to stop there (the position is returned) or -1 to give up. None where it gives up or where
    // the text ends first, also inside a string.
    template <class Event>
    std::optional<std::size_t> scan(std::size_t i, Event&& event) const {
        // Bytes that matter; everything else is skipped a byte at a time.
        static constexpr auto special = [] {
            std::array<bool, 256> t{};
            for (unsigned char c : std::string_view("\"(){},")) t[c] = true;
            return t;
        }();
        const char* const b = s_.data();
        const std::size_t n = s_.size();
        int depth = 0;
        auto structural = [&](std::size_t at) {
            const char c = b[at];
            if (c == '{' || c == '(') {
                ++depth;
                return 0;
            }
            if (depth == 0) return event(at);
            if (c != ',') --depth;
            return 0;
        };
        for (;;) {
#if defined(__SSE2__)
            // 64 bytes at a time: the quotes, and whether the block starts inside a string, give
            // which bytes are inside strings, so only the brackets and commas outside strings are
            // looked at, and not even those where the block cannot close the bracket it is in.
            // A block with a backslash goes to the byte loop below, from outside strings.
            bool in_string = false;
            while (i + 64 <= n) {
#if defined(QUILLERY_GLYPHS_AVX2)
                const Summary m = HAS_AVX2 ? summary_avx2(b + i, in_string) : summary_of(block_at(b + i), in_string);
#else
                const Summary m = summary_of(block_at(b + i), in_string);
#endif
                if (m.backslash != 0) break;
                if (m.closes < depth) {
                    depth += m.opens - m.closes;
                } else {
                    for (std::uint64_t bits = m.structural; bits != 0; bits &= bits - 1) {
                        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
                        if (const int r = structural(at); r < 0) return std::nullopt;
                        else if (r > 0) return at;
                    }
                }
                in_string = (m.inside >> 63) != 0;
                i += 64;
            }
            if (in_string) {
                i = past_string(i);
                if (i == std::string_view::npos) return std::nullopt;
            }
#endif
            // Byte by byte over the next stretch, or to the end.
            const std::size_t until = std::min(n, i + 64);
            while (i < until) {
                while (i < until && !special[static_cast<unsigned char>(b[i])]) ++i;
                if (i >= until) break;
                if (b[i] == '"') {
                    i = past_string(i + 1);
                    if (i == std::string_view::npos) return std::nullopt;
                } else {
                    if (const int r = structural(i); r < 0) return std::nullopt;
                    else if (r > 0) return i;
                    ++i;
                }
            }
            if (i >= n) return std::nullopt;
        }
    }

    static bool blank(std::string_view t) {
        for (char c : t)
            if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) return false;
        return true;
    }

    // From the '(' of a list, its elements' bytes and the position past its ')', found by
    // brackets and quotes alone. None where the shape is anything but plain (an empty element,
    // an unterminated string, a stray closing bracket): the caller then reads the list in line.
    std::optional<std::pair<std::vector<std::string_view>, std::size_t>> split_list(std::size_t open) const {
        std::vector<std::string_view> out;
        std::size_t start = open + 1;
        const auto end = scan(start, [&](std::size_t at) {
            const std::string_view element = s_.substr(start, at - start);
            if (s_[at] == ',') {
                if (blank(element)) return -1;
                out.push_back(element);
                start = at + 1;
                return 0;
            }
            if (s_[at] != ')') return -1;
            if (!blank(element)) out.push_back(element);  // a trailing comma, or an empty list
            return 1;
        });
        if (!end) return std::nullopt;
        return std::pair{std::move(out), *end + 1};
    }

    // From the '{' of a dictionary, the position past its '}', found the same way.
    std::optional<std::size_t> skip_dict(std::size_t open) const {
        const auto end = scan(open + 1, [&](std::size_t at) {
            if (s_[at] == ',') return 0;
            return s_[at] == '}' ? 1 : -1;
        });
        if (!end) return std::nullopt;
        return *end + 1;
    }

    // The position of the first quote or backslash from `i` on, or the size of the text.
    std::size_t quote_or_backslash(std::size_t i) const {
        const char* const b = s_.data();
        const std::size_t n = s_.size();
#if defined(__SSE2__)
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')))));
            if (stops != 0) return i + static_cast<std::size_t>(std::countr_zero(stops));
            i += 16;
        }
#endif
        while (i < n && b[i] != '"' && b[i] != '\\') ++i;
        return i;
    }

    // From just inside a quoted string, the position past its closing quote, or npos.
    std::size_t past_string(std::size_t i) const {
        for (;;) {
            i = quote_or_backslash(i);
            if (i >= s_.size()) return std::string_view::npos;
            if (s_[i] == '"') return i + 1;
            i += 2;  // a backslash and the byte it escapes
        }
    }

    [[gnu::always_inline]] inline void skip_ws() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c > ' ') return;  // most of the time
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++pos_;
            else return;
        }
    }

    // The fault placed where reading stopped, as a text editor counts: lines from 1, columns in
    // characters from 1.
    files::ReadError placed() const {
        const std::size_t at = std::min(pos_, s_.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            const auto c = static_cast<unsigned char>(s_[i]);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        files::ReadError e = error_;
        e.line = line;
        e.column = column;
        if (glyph_start_ != std::string_view::npos)
            e.glyph = detail::glyph_name_in(s_.substr(glyph_start_, at - glyph_start_));
        return e;
    }

    bool unexpected_here() {
        if (pos_ >= s_.size()) return fail(Fault::glyphs_end_of_file);
        return fail(Fault::glyphs_unexpected_character, std::string_view(&s_[pos_], 1));
    }

    bool value(std::size_t at, int depth) {
        skip_ws();
        if (pos_ >= s_.size()) return fail(Fault::glyphs_end_of_file);
        if (depth >= MAX_DEPTH) return fail(Fault::glyphs_too_deep);
        const char c = s_[pos_];
        if (c == '{') return dict(at, depth);
        if (c == '(') return array(at, depth);
        if (c == '"') return quoted(stack_[at]);
        if (c == '<') return data(stack_[at]);
        if (is_bare(c)) {
            bare(stack_[at]);
            return true;
        }
        return unexpected_here();
    }

    // A bare word from the current position, which is on one of its bytes, into the node at `at`.
    [[gnu::always_inline]] inline void bare(Node& out) {
        const char* const begin = s_.data() + pos_;
        const char* const end = s_.data() + s_.size();
        const char* q = begin;
        // A plain decimal integer is read as the word is scanned, as `typed_bare` would read
        // it: at most 18 digits, no leading zero before more digits unless signed.
        const bool negative = *q == '-';
        if (negative) ++q;
        const char* const digits = q;
        const std::uint64_t n = gather_digits(q, end);
        const auto count = static_cast<std::size_t>(q - digits);
        if ((q == end || !is_bare(*q)) && count > 0 && count <= 18 && !(!negative && count >= 2 && *digits == '0')) {
            out.kind = Value::Kind::Integer;
            out.integer = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
            pos_ = static_cast<std::size_t>(q - s_.data());
            return;
        }
        const bool word = count == 0 && (q == end || *q != '.');  // "l", "LINE", a name: text
        while (q < end && is_bare(*q)) ++q;
        pos_ = static_cast<std::size_t>(q - s_.data());
        if (word) {
            text_node(out, std::string_view(begin, static_cast<std::size_t>(q - begin)));
            return;
        }
        typed_bare(std::string_view(begin, static_cast<std::size_t>(q - begin)), out, doc_.owned);
    }

    bool key(Node& out) {
        skip_ws();
        if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, "}");
        if (s_[pos_] == '"') {
            if (!quoted(out)) return false;
        } else {
            if (!is_bare(s_[pos_])) return fail(Fault::glyphs_expected_string);
            const std::size_t start = pos_;
            while (pos_ < s_.size() && is_bare(s_[pos_])) ++pos_;
            text_node(out, std::string_view(s_.data() + start, pos_ - start));
        }
        detail::key_head(out.text(), out.head);
        return true;
    }

    void text_node(Node& out, std::string_view t) {
        out.kind = Value::Kind::Text;
        set_bytes(out, t, doc_.owned);
    }

    // The container at `at` has closed: its values, from `from` to the top of the stack, move
    // into the pool.
    // (No container can hold 2^32 values: their nodes alone would fill 64 GB.)
    void close(std::size_t at, std::size_t from, std::size_t count) {
        Node& out = stack_[at];
        out.count = static_cast<std::uint32_t>(count);
        out.first = pool_.size();
        pool_.append(stack_, from);
    }

    // The values of a container read so far straight into the pool (from `first`) go to the
    // stack, where the values of a container that holds containers gather.
    void to_stack(std::size_t first) {
        stack_.append(pool_, first);
    }

    // Whether the value at the current position is a scalar that reads in place.
    bool scalar_ahead(int depth) const {
        if (pos_ >= s_.size() || depth + 1 >= MAX_DEPTH) return false;
        const char c = s_[pos_];
        return c == '"' || is_bare(c);
    }

    // A quoted or bare scalar, `scalar_ahead`, into `out`.
    [[gnu::always_inline]] inline bool scalar(Node& out) {
        if (s_[pos_] == '"') return quoted(out);
        bare(out);
        return true;
    }

    // Most containers hold scalars alone: their values are written straight into the pool, where
    // they stay, until a container among them sends what was read to the stack.
    bool dict(std::size_t at, int depth) {
        stack_[at].kind = Value::Kind::Dict;
        ++pos_;
        const std::size_t from = stack_.size();
        bool key_read = false;  // the stack's top is a key whose value comes next
        if (!(deferred_ && depth == 0)) {
            const std::size_t first = pool_.size();
            for (;;) {
                skip_ws();
                if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, "}");
                if (s_[pos_] == '}') {
                    ++pos_;
                    Node& out = stack_[at];
                    out.count = static_cast<std::uint32_t>((pool_.size() - first) / 2);
                    out.first = first;
                    return true;
                }
                if (!key(pool_.push())) return false;
                skip_ws();
                if (pos_ >= s_.size() || s_[pos_] != '=') return fail(Fault::glyphs_missing, "=");
                ++pos_;
                skip_ws();
                if (!scalar_ahead(depth)) {
                    to_stack(first);
                    key_read = true;
                    break;
                }
                if (!scalar(pool_.push())) return false;
                skip_ws();
                if (pos_ >= s_.size() || s_[pos_] != ';') return fail(Fault::glyphs_missing, ";");
                ++pos_;
            }
        }
        for (;;) {
            std::size_t k = stack_.size() - 1;
            if (!key_read) {
                skip_ws();
                if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, "}");
                if (s_[pos_] == '}') {
                    ++pos_;
                    close(at, from, (stack_.size() - from) / 2);
                    return true;
                }
                k = stack_.size();
                if (!key(stack_.push())) return false;
                skip_ws();
                if (pos_ >= s_.size() || s_[pos_] != '=') return fail(Fault::glyphs_missing, "=");
                ++pos_;
            }
            key_read = false;
            const std::size_t v = stack_.size();
            stack_.push();
            bool read = false;
            if (deferred_ && depth == 0) {
                const std::string_view name = stack_[k].text();
                const std::size_t entry = (v - from) / 2;
                if (name == GLYPHS) {
                    skip_ws();
                    if (pos_ < s_.size() && s_[pos_] == '(')
                        if (auto split = split_list(pos_)) {
                            stack_[v].kind = Value::Kind::Array;
                            deferred_->push_back({GLYPHS, entry, std::move(split->first)});
                            pos_ = split->second;
                            read = true;
                        }
                } else if (name == KERNING || name == KERNING_LTR) {
                    skip_ws();
                    if (pos_ < s_.size() && s_[pos_] == '{')
                        if (auto end = skip_dict(pos_)) {
                            stack_[v].kind = Value::Kind::Dict;
                            deferred_->push_back({name == KERNING ? KERNING : KERNING_LTR, entry, {s_.substr(pos_, *end - pos_)}});
                            pos_ = *end;
                            read = true;
                        }
                }
            }
            if (!read) {
                skip_ws();
                in_glyph_list_ = depth == 0 && stack_[k].text() == GLYPHS;
                if (pos_ < s_.size() && is_bare(s_[pos_]) && depth + 1 < MAX_DEPTH) bare(stack_[v]);
                else if (!value(v, depth + 1)) return false;
                in_glyph_list_ = false;
            }
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != ';') return fail(Fault::glyphs_missing, ";");
            ++pos_;
        }
    }

    // A list of plain integers and words with nothing between them but commas, "(52,-9,l)", as
    // the general reading below reads it, in one go: most lists of a file are such nodes and
    // points. False, with nothing read, for anything else (blanks, quotes, decimals, a list in
    // the list, an empty list, a trailing comma), which the general reading then takes.
    // The values' depth is the list's plus one, below the limit.
    [[gnu::always_inline]] inline bool tuple(Node& out) {
        const char* const text = s_.data();
        const char* const end = text + s_.size();
        const char* q = text + pos_ + 1;
        const std::size_t first = pool_.size();
        for (;;) {
            if (q == end) break;
            const char* const begin = q;
            const bool negative = *q == '-';
            if (negative) ++q;
            const char* const digits = q;
            const std::uint64_t n = gather_digits(q, end);  // a long run is refused below
            const auto count = static_cast<std::size_t>(q - digits);
            if (q == end || (*q != ',' && *q != ')')) {
                // A word: "l", "LINE", a name (as `bare` tells them from numbers).
                if (count != 0 || negative || !is_bare(*begin) || *begin == '.') break;
                while (q < end && is_bare(*q)) ++q;
                if (q == end || (*q != ',' && *q != ')')) break;
                text_node(pool_.push(), std::string_view(begin, static_cast<std::size_t>(q - begin)));
            } else {
                if (count == 0 || count > 18 || (!negative && count >= 2 && *digits == '0')) break;
                Node& v = pool_.push();
                v.kind = Value::Kind::Integer;
                v.integer = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
            }
            if (*q++ == ')') {
                pos_ = static_cast<std::size_t>(q - text);
                out.kind = Value::Kind::Array;
                out.count = static_cast<std::uint32_t>(pool_.size() - first);
                out.first = first;
                return true;
            }
        }
        pool_.truncate(first);
        return false;
    }

    bool array(std::size_t at, int depth) {
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] > ' ' && depth + 1 < MAX_DEPTH && tuple(stack_[at])) return true;
        stack_[at].kind = Value::Kind::Array;
        ++pos_;
        const std::size_t from = stack_.size();
        {
            const std::size_t first = pool_.size();
            for (;;) {
                skip_ws();
                if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, ")");
                if (s_[pos_] == ')') break;
                if (!scalar_ahead(depth)) {
                    to_stack(first);
                    return array_on_stack(at, depth, from);
                }
                if (!scalar(pool_.push())) return false;
                skip_ws();
                if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, ")");
                if (s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (s_[pos_] == ')') break;
                return fail(Fault::glyphs_missing, ",");
            }
            ++pos_;
            Node& out = stack_[at];
            out.count = static_cast<std::uint32_t>(pool_.size() - first);
            out.first = first;
            return true;
        }
    }

    // The rest of an array, its values from `from` on the stack.
    bool array_on_stack(std::size_t at, int depth, std::size_t from) {
        for (;;) {
            skip_ws();
            if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, ")");
            if (s_[pos_] == ')') {
                ++pos_;
                close(at, from, stack_.size() - from);
                return true;
            }
            const std::size_t v = stack_.size();
            stack_.push();
            const bool glyph = in_glyph_list_ && depth == 1;
            if (glyph) {
                glyph_start_ = pos_;
                in_glyph_list_ = false;  // nothing deeper is the glyph list
            }
            if (is_bare(s_[pos_]) && depth + 1 < MAX_DEPTH) bare(stack_[v]);  // as `value` reads it, without the call
            else if (s_[pos_] == '(' && depth + 2 < MAX_DEPTH && tuple(stack_[v])) {}  // as `array` reads it
            else if (!value(v, depth + 1)) return false;
            if (glyph) {
                glyph_start_ = std::string_view::npos;
                in_glyph_list_ = true;
            }
            skip_ws();
            if (pos_ >= s_.size()) return fail(Fault::glyphs_missing, ")");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ')') {
                ++pos_;
                close(at, from, stack_.size() - from);
                return true;
            }
            return fail(Fault::glyphs_missing, ",");
        }
    }

    // A quoted string: a view of its bytes when it holds no escape, else unescaped into the
    // document.
    bool quoted(Node& node) {
        ++pos_;
        {
            const std::size_t start = pos_;
            const std::size_t stop = quote_or_backslash(pos_);
            if (stop < s_.size() && s_[stop] == '"') {
                text_node(node, s_.substr(start, stop - start));
                pos_ = stop + 1;
                return true;
            }
        }
        std::string& out = doc_.owned.emplace_back();
        text_node(node, {});
        std::uint32_t high = 0;  // a high surrogate waiting for its partner, or 0
        auto flush_high = [&] {
            if (high != 0) files::append_utf8(out, 0xFFFD);
            high = 0;
        };
        for (;;) {
            // Copy the plain run in one piece.
            const std::size_t start = pos_;
            pos_ = quote_or_backslash(pos_);
            if (pos_ > start) {
                flush_high();
                out.append(s_.substr(start, pos_ - start));
            }
            if (pos_ >= s_.size()) return fail(Fault::glyphs_unterminated_string);
            if (s_[pos_] == '"') {
                ++pos_;
                flush_high();
                text_node(node, out);
                return true;
            }
            ++pos_;  // backslash
            if (pos_ >= s_.size()) return fail(Fault::glyphs_unterminated_string);
            const char e = s_[pos_++];
            switch (e) {
                case '"': flush_high(); out += '"'; break;
                case '\\': flush_high(); out += '\\'; break;
                case 'n': flush_high(); out += '\n'; break;
                case 'r': flush_high(); out += '\r'; break;
                case 't': flush_high(); out += '\t'; break;
                case 'U': {
                    std::uint32_t unit = 0;
                    int n = 0;
                    while (n < 4 && pos_ < s_.size() && hex_digit(s_[pos_]) >= 0) {
                        unit = unit * 16 + static_cast<std::uint32_t>(hex_digit(s_[pos_++]));
                        ++n;
                    }
                    if (n == 0) return fail(Fault::glyphs_bad_unicode_escape, "\\U");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        flush_high();
                        high = unit;
                    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        if (high != 0) {
                            files::append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                            high = 0;
                        } else {
                            files::append_utf8(out, 0xFFFD);
                        }
                    } else {
                        flush_high();
                        files::append_utf8(out, unit);
                    }
                    break;
                }
                default:
                    if (e >= '0' && e <= '3' && pos_ + 1 < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7' &&
                        s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '7') {
                        flush_high();
                        const std::uint32_t code =
                            static_cast<std::uint32_t>((e - '0') * 64 + (s_[pos_] - '0') * 8 + (s_[pos_ + 1] - '0'));
                        pos_ += 2;
                        files::append_utf8(out, code);
                        break;
                    }
                    return fail(Fault::glyphs_unknown_escape);
            }
        }
    }

    bool data(Node& node) {
        node.kind = Value::Kind::Data;
        ++pos_;
        std::string digits;
        for (;;) {
            if (pos_ >= s_.size()) return fail(Fault::glyphs_unterminated_data);
            const char c = s_[pos_];
            if (c == '>') {
                ++pos_;
                break;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
                continue;
            }
            if (hex_digit(c) < 0) return fail(Fault::glyphs_bad_data);
            digits += c;
            ++pos_;
        }
        if (digits.size() % 2 != 0) return fail(Fault::glyphs_bad_data);
        std::string& out = doc_.owned.emplace_back();
        out.reserve(digits.size() / 2);
        for (std::size_t i = 0; i < digits.size(); i += 2)
            out += static_cast<char>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
        set_bytes(node, out, doc_.owned);
        return true;
    }
};

}  // namespace

namespace {

std::optional<std::int64_t> integer_of_text(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t i = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(first, text.data() + text.size(), i);
    if (ec == std::errc() && p == text.data() + text.size()) return i;
    return std::nullopt;
}

}  // namespace

// Text read as a number or an integer, as both kinds of value read it.
std::optional<double> detail::number_of_text(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double r = 0.0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [p, ec] = std::from_chars(first, text.data() + text.size(), r, std::chars_format::general);
    if (ec == std::errc() && p == text.data() + text.size() && std::isfinite(r)) return r;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    for (std::size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::optional<double> Value::as_number() const {
    if (kind == Kind::Integer) return static_cast<double>(integer);
    if (kind == Kind::Real) return real;
    if (kind == Kind::Text) return detail::number_of_text(text);
    return std::nullopt;
}

std::optional<std::int64_t> Value::as_integer() const {
    if (kind == Kind::Integer) return integer;
    if (kind == Kind::Text) return integer_of_text(text);
    return std::nullopt;
}

std::expected<Value, files::ReadError> parse_plist(std::string_view text) {
    Doc doc;
    if (auto e = detail::parse_doc(text, doc)) return std::unexpected(std::move(*e));
    return detail::to_value(doc.root);
}

namespace detail {

const Node* Node::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    const std::size_t size = key.size();
    // A key's kind (always text), first bytes and length lie in its first eight bytes: one
    // comparison tells most keys apart.
    static_assert(offsetof(Node, head) == 1 && offsetof(Node, count) == 4);
    Node probe;
    probe.kind = Kind::Text;
    key_head(key, probe.head);
    probe.count = static_cast<std::uint32_t>(size);
    std::uint64_t want;
    std::memcpy(&want, &probe, 8);
    if (size >= LONG_TEXT) want = ~std::uint64_t{0};  // no key node has such a count
    for (std::size_t i = count; i-- > 0;) {
        const Node& k = children[2 * i];
        std::uint64_t have;
        std::memcpy(&have, &k, 8);
        if (have != want) continue;
        std::size_t j = 3;
        while (j < size && k.chars[j] == key[j]) ++j;
        if (j >= size) return &children[2 * i + 1];
    }
    return nullptr;
}

std::optional<double> Node::text_number() const {
    if (kind == Kind::Text) return number_of_text(text());
    return std::nullopt;
}

std::optional<std::int64_t> Node::as_integer() const {
    if (kind == Kind::Integer) return integer;
    if (kind == Kind::Text) return integer_of_text(text());
    return std::nullopt;
}

std::optional<files::ReadError> parse_doc(std::string_view text, Doc& out) { return Parser(text, out).parse_top(); }

std::optional<std::string> glyph_name_in(std::string_view element) {
    // The glyph's own key: at the element's top level, so that a "glyphname" in a nested
    // record or inside a string is never taken for it.
    int depth = 0;
    for (std::size_t i = 0; i < element.size(); ++i) {
        const char c = element[i];
        if (c == '"') {
            for (++i; i < element.size() && element[i] != '"'; ++i)
                if (element[i] == '\\') ++i;
            continue;
        }
        if (c == '{' || c == '(') ++depth;
        else if (c == '}' || c == ')') --depth;
        if (depth != 1 || !element.substr(i).starts_with("glyphname")) continue;
        if (i > 0 && is_bare(element[i - 1])) continue;
        std::size_t q = i + 9;
        while (q < element.size() && (element[q] == ' ' || element[q] == '\t' || element[q] == '\n' || element[q] == '\r')) ++q;
        if (q >= element.size() || element[q] != '=') continue;
        ++q;
        while (q < element.size() && (element[q] == ' ' || element[q] == '\t' || element[q] == '\n' || element[q] == '\r')) ++q;
        if (q >= element.size()) return std::nullopt;
        std::size_t end = q;
        if (element[q] == '"') {
            for (end = q + 1; end < element.size() && element[end] != '"'; ++end)
                if (element[end] == '\\') ++end;
            if (end >= element.size()) return std::nullopt;
            return std::string(element.substr(q + 1, end - q - 1));
        }
        while (end < element.size() && is_bare(element[end])) ++end;
        if (end == q) return std::nullopt;
        return std::string(element.substr(q, end - q));
    }
    return std::nullopt;
}

Value to_value(const Node& n) {
    Value v;
    v.kind = n.kind;
    switch (n.kind) {
        case Value::Kind::Text:
        case Value::Kind::Data: v.text.assign(n.text()); break;
        case Value::Kind::Integer: v.integer = n.integer; break;
        case Value::Kind::Real: v.real = n.real; break;
        case Value::Kind::Array:
            v.items.reserve(n.count);
            for (const Node& x : n.items()) v.items.push_back(to_value(x));
            break;
        case Value::Kind::Dict:
            v.keys.reserve(n.count);
            v.items.reserve(n.count);
            for (std::size_t i = 0; i < n.count; ++i) {
                v.keys.emplace_back(n.key(i));
                v.items.push_back(to_value(n.value(i)));
            }
            break;
    }
    return v;
}

namespace {

// The node of `v` with its children's nodes in the pool, at positions linked afterwards.
Node node_of(const Value& v, detail::NodeVector& pool) {
    Node n;
    n.kind = v.kind;
    switch (v.kind) {
        case Value::Kind::Text:
        case Value::Kind::Data:
            if (v.text.size() < Node::LONG_TEXT) {
                n.chars = v.text.data();
                n.count = static_cast<std::uint32_t>(v.text.size());
            } else {
                n.chars = reinterpret_cast<const char*>(&v.text);
                n.count = Node::LONG_TEXT;
            }
            break;
        case Value::Kind::Integer: n.integer = v.integer; break;
        case Value::Kind::Real: n.real = v.real; break;
        case Value::Kind::Array:
        case Value::Kind::Dict: {
            const bool dict = v.kind == Value::Kind::Dict;
            std::vector<Node> children;
            children.reserve(v.items.size() * (dict ? 2 : 1));
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (dict) {
                    Node& k = children.emplace_back();
                    if (v.keys[i].size() < Node::LONG_TEXT) {
                        k.chars = v.keys[i].data();
                        k.count = static_cast<std::uint32_t>(v.keys[i].size());
                    } else {
                        k.chars = reinterpret_cast<const char*>(&v.keys[i]);
                        k.count = Node::LONG_TEXT;
                    }
                    key_head(v.keys[i], k.head);
                }
                children.push_back(node_of(v.items[i], pool));
            }
            n.count = static_cast<std::uint32_t>(v.items.size());
            n.first = pool.size();
            pool.insert(pool.end(), children.begin(), children.end());
            break;
        }
    }
    return n;
}

void link_children(Node& n, Node* base) {
    if (n.kind == Value::Kind::Array || n.kind == Value::Kind::Dict) n.children = n.count > 0 ? base + n.first : nullptr;
}

}  // namespace

void from_value(const Value& v, Doc& out) {
    out.clear();
    out.root = node_of(v, out.pool);
    Node* const base = out.pool.data();
    for (Node& n : out.pool) link_children(n, base);
    link_children(out.root, base);
}

std::optional<SplitTop> parse_top_splitting_glyphs(std::string_view text) {
    std::vector<Deferred> deferred;
    SplitTop out;
    if (Parser(text, out.top, &deferred).parse_top()) return std::nullopt;
    const Node& top = out.top.root;
    // Only the one glyph list the import reads, each value read apart once, and none that anything
    // later in the file replaces.
    bool glyphs = false;
    for (Deferred& d : deferred) {
        if (top.find(d.key) != &top.value(d.entry)) return std::nullopt;
        if (d.key == GLYPHS) {
            if (glyphs) return std::nullopt;
            glyphs = true;
            out.glyphs = std::move(d.elements);
        } else {
            for (const auto& [key, bytes] : out.dicts)
                if (key == d.key) return std::nullopt;
            out.dicts.emplace_back(d.key, d.elements.front());
        }
    }
    if (!glyphs) return std::nullopt;
    return out;
}

bool parse_glyph_element(std::string_view bytes, Doc& out) {
    // The top dictionary is depth 0 and the glyph list depth 1.
    return Parser(bytes, out).parse_element(2);
}

bool parse_top_value(std::string_view bytes, Doc& out) { return Parser(bytes, out).parse_element(1); }

}  // namespace detail

}  // namespace quillery::glyphs
