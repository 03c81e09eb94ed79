// The old-style property-list parser: one pass over the bytes, no copies beyond the
// values it builds. Nesting is bounded so that a hostile file cannot exhaust the stack.
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>


#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/glyphs/detail.h"
#include "core/glyphs/glyphs.h"
#include "core/files/files.h"
#include "core/lang/lang.h"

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

// Fills `v`, a value not yet set, in place: scalars are most of a file's values.
void typed_bare(std::string_view s, Value& v) {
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
    v.text.assign(s);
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
#endif

// A value of the top dictionary read apart from it: the glyph list, each element from its own
// bytes, or a kerning dictionary from its bytes.
struct Deferred {
    std::string_view key;
    std::size_t entry = 0;                 // position of the value among the top dictionary's values
    std::vector<std::string_view> elements;  // the text of each element (of the whole dictionary),
                                             // surrounding blanks included
};

class Parser {
public:
    explicit Parser(std::string_view text, std::vector<Deferred>* deferred = nullptr) : s_(text), deferred_(deferred) {}

    std::expected<Value, std::string> parse_top() {
        Value v;
        if (auto e = value(v, 0); !e.empty()) return std::unexpected(e + where());
        skip_ws();
        if (pos_ < s_.size()) return std::unexpected(unexpected_here() + where());
        return v;
    }

    // One element of a deferred list, at the depth the whole text puts it; false where the
    // bytes are not exactly one value.
    bool parse_element(Value& out, int depth) {
        if (!value(out, depth).empty()) return false;
        skip_ws();
        return pos_ == s_.size();
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<Deferred>* deferred_;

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
                const Block m = block_at(b + i);
                if (m.backslash != 0) break;
                const std::uint64_t inside = prefix_xor(m.quote) ^ (in_string ? ~std::uint64_t{0} : 0);
                const std::uint64_t outside = ~inside;
                const std::uint64_t closes = m.close & outside;
                const int close_count = bit_count(closes);
                if (close_count < depth) {
                    depth += bit_count(m.open & outside) - close_count;
                } else {
                    for (std::uint64_t bits = (m.open | m.close | m.comma) & outside; bits != 0; bits &= bits - 1) {
                        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
                        if (const int r = structural(at); r < 0) return std::nullopt;
                        else if (r > 0) return at;
                    }
                }
                in_string = (inside >> 63) != 0;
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

    void skip_ws() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') ++pos_;
            else break;
        }
    }

    // Where reading stopped, as a text editor counts: lines from 1, columns in characters from 1.
    std::string where() const {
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
        return fmt::format(fmt::runtime(lang::tr(" (ligne {}, colonne {})", " (line {}, column {})")), line, column);
    }

    std::string unexpected_here() const {
        if (pos_ >= s_.size()) return lang::tr("lecture impossible\u00a0: «\u00a0fin du fichier\u00a0»", "parsing failed: 'end of file'");
        return fmt::format(fmt::runtime(lang::tr("Caractère inattendu «\u00a0{}\u00a0»", "Unexpected character '{}'")), s_[pos_]);
    }

    std::string value(Value& out, int depth) {
        skip_ws();
        if (pos_ >= s_.size()) return lang::tr("lecture impossible\u00a0: «\u00a0fin du fichier\u00a0»", "parsing failed: 'end of file'");
        if (depth >= MAX_DEPTH) return lang::tr("lecture impossible\u00a0: «\u00a0imbrication trop profonde\u00a0»", "parsing failed: 'nesting too deep'");
        const char c = s_[pos_];
        if (c == '{') return dict(out, depth);
        if (c == '(') return array(out, depth);
        if (c == '"') {
            out.kind = Value::Kind::Text;
            return quoted(out.text);
        }
        if (c == '<') return data(out);
        if (is_bare(c)) {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && is_bare(s_[pos_])) ++pos_;
            typed_bare(s_.substr(start, pos_ - start), out);
            return {};
        }
        return unexpected_here();
    }

    std::string key(std::string& out) {
        skip_ws();
        if (pos_ >= s_.size()) return lang::tr("«\u00a0}\u00a0» manquant", "Missing '}'");
        if (s_[pos_] == '"') return quoted(out);
        if (!is_bare(s_[pos_])) return lang::tr("Texte attendu", "Expected string value");
        const std::size_t start = pos_;
        while (pos_ < s_.size() && is_bare(s_[pos_])) ++pos_;
        out.assign(s_.substr(start, pos_ - start));
        return {};
    }

    // Entries gathered at each depth before they move into their container at its final
    // size: growing every small dictionary one entry at a time cost more than parsing it.
    // A deque keeps the lists of the outer depths in place while deeper ones are added.
    std::deque<std::vector<Value>> items_at_;
    std::deque<std::vector<std::string>> keys_at_;

    template <class T>
    static std::vector<T>& gathered(std::deque<std::vector<T>>& at, int depth) {
        const auto d = static_cast<std::size_t>(depth);
        if (at.size() <= d) at.resize(d + 1);
        at[d].clear();
        return at[d];
    }

    template <class T>
    static void move_into(std::vector<T>& to, std::vector<T>& from) {
        to.reserve(to.size() + from.size());
        for (T& x : from) to.push_back(std::move(x));
        from.clear();
    }

    std::string dict(Value& out, int depth) {
        out.kind = Value::Kind::Dict;
        ++pos_;
        std::vector<std::string>& keys = gathered(keys_at_, depth);
        std::vector<Value>& items = gathered(items_at_, depth);
        for (;;) {
            skip_ws();
            if (pos_ >= s_.size()) return lang::tr("«\u00a0}\u00a0» manquant", "Missing '}'");
            if (s_[pos_] == '}') {
                ++pos_;
                move_into(out.keys, keys);
                move_into(out.items, items);
                return {};
            }
            std::string k;
            if (auto e = key(k); !e.empty()) return e;
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != '=') return lang::tr("«\u00a0=\u00a0» manquant", "Missing '='");
            ++pos_;
            Value& v = items.emplace_back();
            bool read = false;
            if (deferred_ && depth == 0 && k == "glyphs") {
                skip_ws();
                if (pos_ < s_.size() && s_[pos_] == '(')
                    if (auto split = split_list(pos_)) {
                        v.kind = Value::Kind::Array;
                        deferred_->push_back({GLYPHS, items.size() - 1, std::move(split->first)});
                        pos_ = split->second;
                        read = true;
                    }
            } else if (deferred_ && depth == 0 && (k == KERNING || k == KERNING_LTR)) {
                skip_ws();
                if (pos_ < s_.size() && s_[pos_] == '{')
                    if (auto end = skip_dict(pos_)) {
                        v.kind = Value::Kind::Dict;
                        deferred_->push_back({k == KERNING ? KERNING : KERNING_LTR, items.size() - 1,
                                              {s_.substr(pos_, *end - pos_)}});
                        pos_ = *end;
                        read = true;
                    }
            }
            if (!read)
                if (auto e = value(v, depth + 1); !e.empty()) return e;
            skip_ws();
            if (pos_ >= s_.size() || s_[pos_] != ';') return lang::tr("«\u00a0;\u00a0» manquant", "Missing ';'");
            ++pos_;
            keys.push_back(std::move(k));
        }
    }

    std::string array(Value& out, int depth) {
        out.kind = Value::Kind::Array;
        ++pos_;
        std::vector<Value>& items = gathered(items_at_, depth);
        for (;;) {
            skip_ws();
            if (pos_ >= s_.size()) return lang::tr("«\u00a0)\u00a0» manquant", "Missing ')'");
            if (s_[pos_] == ')') {
                ++pos_;
                move_into(out.items, items);
                return {};
            }
            if (auto e = value(items.emplace_back(), depth + 1); !e.empty()) return e;
            skip_ws();
            if (pos_ >= s_.size()) return lang::tr("«\u00a0)\u00a0» manquant", "Missing ')'");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ')') {
                ++pos_;
                move_into(out.items, items);
                return {};
            }
            return lang::tr("«\u00a0,\u00a0» manquant", "Missing ','");
        }
    }

    std::string quoted(std::string& out) {
        ++pos_;
        out.clear();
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
            if (pos_ >= s_.size()) return lang::tr("Texte non terminé", "Unterminated string");
            if (s_[pos_] == '"') {
                ++pos_;
                flush_high();
                return {};
            }
            ++pos_;  // backslash
            if (pos_ >= s_.size()) return lang::tr("Texte non terminé", "Unterminated string");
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
                    if (n == 0) return fmt::format(fmt::runtime(lang::tr("Séquence d’échappement Unicode invalide\u00a0: «\u00a0{}\u00a0»", "Invalid unicode escape sequence: '{}'")), "\\U");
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
                    return lang::tr("Échappement inconnu", "Unknown escape code");
            }
        }
    }

    std::string data(Value& out) {
        out.kind = Value::Kind::Data;
        ++pos_;
        std::string digits;
        for (;;) {
            if (pos_ >= s_.size()) return lang::tr("Bloc de données non terminé", "Unterminated data block");
            const char c = s_[pos_];
            if (c == '>') {
                ++pos_;
                break;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
                continue;
            }
            if (hex_digit(c) < 0) return lang::tr("Le bloc de données ne contient pas des paires de chiffres hexadécimaux", "Data block did not contain valid paired hex digits");
            digits += c;
            ++pos_;
        }
        if (digits.size() % 2 != 0) return lang::tr("Le bloc de données ne contient pas des paires de chiffres hexadécimaux", "Data block did not contain valid paired hex digits");
        for (std::size_t i = 0; i < digits.size(); i += 2)
            out.text += static_cast<char>(hex_digit(digits[i]) * 16 + hex_digit(digits[i + 1]));
        return {};
    }
};

}  // namespace

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    for (std::size_t i = keys.size(); i-- > 0;)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::optional<double> Value::as_number() const {
    if (kind == Kind::Integer) return static_cast<double>(integer);
    if (kind == Kind::Real) return real;
    if (kind == Kind::Text && !text.empty()) {
        double r = 0.0;
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(first, text.data() + text.size(), r, std::chars_format::general);
        if (ec == std::errc() && p == text.data() + text.size() && std::isfinite(r)) return r;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::as_integer() const {
    if (kind == Kind::Integer) return integer;
    if (kind == Kind::Text && !text.empty()) {
        std::int64_t i = 0;
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        auto [p, ec] = std::from_chars(first, text.data() + text.size(), i);
        if (ec == std::errc() && p == text.data() + text.size()) return i;
    }
    return std::nullopt;
}

std::expected<Value, std::string> parse_plist(std::string_view text) { return Parser(text).parse_top(); }

namespace detail {

std::optional<SplitTop> parse_top_splitting_glyphs(std::string_view text) {
    std::vector<Deferred> deferred;
    auto top = Parser(text, &deferred).parse_top();
    if (!top) return std::nullopt;
    // Only the one glyph list the import reads, each value read apart once, and none that anything
    // later in the file replaces.
    SplitTop out;
    bool glyphs = false;
    for (Deferred& d : deferred) {
        if (top->find(d.key) != &top->items[d.entry]) return std::nullopt;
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
    out.top = std::move(*top);
    return out;
}

bool parse_glyph_element(std::string_view bytes, Value& out) {
    // The top dictionary is depth 0 and the glyph list depth 1.
    return Parser(bytes).parse_element(out, 2);
}

bool parse_top_value(std::string_view bytes, Value& out) { return Parser(bytes).parse_element(out, 1); }

}  // namespace detail

}  // namespace quillery::glyphs
