// A forward scanner of the XML of UFO files (glyph files and property lists), read straight from
// the text without a document tree. It accepts only what the XML library reads, and reads it as
// the library does (entities, white space in attributes and line ends in text); whatever it
// cannot follow makes its reader answer false, and the caller then reads the file through the
// library, which words the error.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/files/files.h"
#include "core/ufo/detail.h"

namespace quillery::ufo::detail {

class XmlScanner {
    // Byte classes: a name's first byte, a name's other bytes, white space, and the bytes after
    // which a text is not taken as it stands.
    enum : std::uint8_t { NAME_START = 1, NAME_REST = 2, SPACE = 4, TEXT_SPECIAL = 8 };
    static constexpr auto classes = [] {
        std::array<std::uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
            if (start) t[c] |= NAME_START | NAME_REST;
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') t[c] |= NAME_REST;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') t[c] |= SPACE;
            if (c == '&' || c == '\r') t[c] |= TEXT_SPECIAL;
        }
        return t;
    }();
    static std::uint8_t class_of(char c) { return classes[static_cast<unsigned char>(c)]; }

    // The text from `from` to `to` (both within it, unchecked: the scanner's own positions).
    std::string_view slice(std::size_t from, std::size_t to) const { return std::string_view(s_.data() + from, to - from); }

public:
    explicit XmlScanner(std::string_view text) : s_(text) {}

    struct Tag {
        std::string_view name;
        std::string_view attributes;
        bool closing = false;
        bool empty = false;
        std::size_t begin = 0;
        // The first attributes as they were read (name and raw value), so that finding one
        // does not read them again; `all_kept` when these are all of them.
        struct Attribute {
            std::string_view name, raw;
        };
        static constexpr std::size_t KEPT = 6;
        Attribute kept[KEPT];
        std::size_t count = 0;
        bool all_kept = true;
    };

    // The document element's start tag, past the prologue (white space, the declaration and
    // other processing instructions, comments, a document type without an internal subset);
    // false for anything else before it, a zero byte anywhere (where the library stops) or a
    // byte-order mark.
    bool first_element(Tag& tag) {
        if (s_.find('\0') != std::string_view::npos || s_.starts_with("\xEF\xBB\xBF")) return false;
        for (;;) {
            skip_space();
            if (pos_ >= s_.size() || s_[pos_] != '<') return false;
            const std::string_view rest = s_.substr(pos_);
            if (rest.starts_with("<?")) {
                if (rest.size() < 3 || !is_name_start(rest[2])) return false;
                const auto end = s_.find("?>", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else if (rest.starts_with("<!--")) {
                if (!skip_past("<!--", "-->")) return false;
            } else if (rest.starts_with("<!DOCTYPE")) {
                std::size_t i = pos_ + 9;
                for (;; ++i) {
                    if (i >= s_.size()) return false;
                    const char c = s_[i];
                    if (c == '"' || c == '\'') {
                        const auto close = s_.find(c, i + 1);
                        if (close == std::string_view::npos) return false;
                        i = close;
                    } else if (c == '<' || c == '[') {
                        return false;
                    } else if (c == '>') {
                        break;
                    }
                }
                pos_ = i + 1;
            } else if (rest.size() > 1 && rest[1] != '!') {
                return tag_at(tag) && !tag.closing;
            } else {
                return false;
            }
        }
    }

    // A whole property-list file: its root's first element as a value, whatever else the root
    // holds passed over, as the property-list reader reads the library's tree.
    bool plist_document(Plist& out) {
        Tag tag;
        if (!first_element(tag) || tag.name != "plist" || tag.empty) return false;
        Tag child;
        if (!next(child) || child.closing || !plist_value(child, out, 0)) return false;
        for (;;) {
            if (!next(child)) return false;
            if (child.closing) return child.name == "plist" && at_end();
            if (!skip_element(child)) return false;
        }
    }

    // Nothing but white space after the document element.
    bool at_end() {
        skip_space();
        return pos_ == s_.size();
    }

    // The text of the element whose start tag was just read, as the library gives it (its
    // character data, line ends made line feeds, references decoded; white space alone is no
    // text), its end tag read; false when it holds anything but text.
    bool element_text(const Tag& start, std::string& out) {
        out.clear();
        if (start.empty) return true;
        const auto lt = s_.find('<', pos_);
        if (lt == std::string_view::npos) return false;
        const std::string_view raw = slice(pos_, lt);
        pos_ = lt;
        // The end tag, most often written plainly.
        const std::size_t after = lt + 2 + start.name.size();
        if (after < s_.size() && s_[lt + 1] == '/' && s_[after] == '>' &&
            std::memcmp(s_.data() + lt + 2, start.name.data(), start.name.size()) == 0) {
            pos_ = after + 1;
        } else {
            Tag end;
            if (lt + 1 >= s_.size() || s_[lt + 1] != '/' || !tag_at(end) || end.name != start.name) return false;
        }
        std::size_t first = 0;
        while (first < raw.size() && is_space(raw[first])) ++first;
        if (first == raw.size()) return true;
        std::uint8_t seen = 0;
        for (const char c : raw) seen |= class_of(c);
        if (!(seen & TEXT_SPECIAL)) {
            out.assign(raw);
            return true;
        }
        return decode(raw, out, false);
    }

    // A property-list value from its start tag, as the property-list reader makes it of the
    // library's tree; false for anything that reader refuses (nesting too deep included).
    bool plist_value(const Tag& start, Plist& p, int depth) {
        if (depth > 200) return false;
        const std::string_view tag = start.name;
        if (named(tag, "dict")) {
            p.kind = Plist::Kind::Dict;
            if (start.empty) return true;
            std::string key;
            bool have_key = false;
            Tag child;
            for (;;) {
                if (!next(child)) return false;
                if (child.closing) return named(child.name, "dict") && !have_key;
                if (named(child.name, "key")) {
                    if (!element_text(child, key)) return false;
                    have_key = true;
                    continue;
                }
                if (!have_key) return false;
                Plist& value = p.dict.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(key)), std::forward_as_tuple()).second;
                if (!plist_value(child, value, depth + 1)) return false;
                have_key = false;
            }
        }
        if (named(tag, "array")) {
            p.kind = Plist::Kind::Array;
            if (start.empty) return true;
            Tag child;
            for (;;) {
                if (!next(child)) return false;
                if (child.closing) return named(child.name, "array");
                if (!plist_value(child, p.items.emplace_back(), depth + 1)) return false;
            }
        }
        if (named(tag, "string") || named(tag, "data") || named(tag, "date")) {
            p.kind = named(tag, "string") ? Plist::Kind::String : named(tag, "data") ? Plist::Kind::Data : Plist::Kind::Date;
            return element_text(start, p.text);
        }
        if (named(tag, "integer") || named(tag, "real")) {
            p.kind = named(tag, "integer") ? Plist::Kind::Integer : Plist::Kind::Real;
            std::string text;
            if (!element_text(start, text)) return false;
            const auto v = parse_number(text);
            if (!v) return false;
            p.number = *v;
            return true;
        }
        if (named(tag, "true") || named(tag, "false")) {
            p.kind = Plist::Kind::Bool;
            p.flag = named(tag, "true");
            return skip_element(start);
        }
        return false;
    }

protected:
    std::string_view s_;
    std::size_t pos_ = 0;
    // Markup declarations and processing instructions are checked as the library checks them;
    // the outline reader passes them over unchecked (as it always has).
    bool strict_ = true;

    void skip_space() {
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    }

    // Past the first `end` after the `opening` of what stands at `pos_` (a comment's "<!--"
    // does not end in its own dashes: "<!-->" is not a whole comment).
    bool skip_past(std::string_view opening, std::string_view end) {
        const auto at = s_.find(end, pos_ + opening.size());
        if (at == std::string_view::npos) return false;
        pos_ = at + end.size();
        return true;
    }

    // The next start or end tag; text, comments, processing instructions and CDATA are passed
    // over (a document type only when not strict: it has no place inside an element).
    bool next(Tag& tag) {
        for (;;) {
            const auto lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) return false;
            pos_ = lt;
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] != '!' && s_[pos_ + 1] != '?') return tag_at(tag);
            const std::string_view rest = s_.substr(pos_);
            if (rest.starts_with("<!--")) {
                if (!skip_past("<!--", "-->")) return false;
            } else if (rest.starts_with("<?")) {
                if (strict_ && (rest.size() < 3 || !is_name_start(rest[2]))) return false;
                if (!skip_past("<?", "?>")) return false;
            } else if (rest.starts_with("<![CDATA[")) {
                if (!skip_past("<![CDATA[", "]]>")) return false;
            } else if (rest.starts_with("<!")) {
                if (strict_) return false;
                // A document type with an internal subset is not for this scanner.
                const auto gt = s_.find('>', pos_);
                if (gt == std::string_view::npos || s_.substr(pos_, gt - pos_).find('[') != std::string_view::npos) return false;
                pos_ = gt + 1;
            } else {
                return tag_at(tag);
            }
        }
    }

    // The tag at `pos_`, its attributes checked as the library checks them: each a name, '=',
    // and a quoted value, apart from the name or value before it.
    bool tag_at(Tag& tag) {
        tag.name = tag.attributes = {};
        tag.closing = tag.empty = false;
        tag.count = 0;
        tag.all_kept = true;
        tag.begin = pos_;
        const std::size_t n = s_.size();
        std::size_t i = pos_ + 1;
        if (i < n && s_[i] == '/') {
            tag.closing = true;
            ++i;
        }
        const std::size_t name_start = i;
        if (i >= n || !(class_of(s_[i]) & NAME_START)) return false;
        for (++i; i < n && (class_of(s_[i]) & NAME_REST); ++i) {
        }
        tag.name = slice(name_start, i);
        const std::size_t attrs_start = i;
        if (tag.closing) {
            // An end tag holds nothing but white space after its name.
            while (i < n && is_space(s_[i])) ++i;
            if (i >= n || s_[i] != '>') return false;
            pos_ = i + 1;
            return true;
        }
        for (;;) {
            const std::size_t before_space = i;
            while (i < n && is_space(s_[i])) ++i;
            if (i >= n) return false;
            const char c = s_[i];
            if (c == '>' || c == '/') {
                if (c == '/' && (i + 1 >= n || s_[i + 1] != '>')) return false;
                tag.empty = c == '/';
                tag.attributes = slice(attrs_start, i);
                pos_ = i + (tag.empty ? 2 : 1);
                return true;
            }
            if (i == before_space || !(class_of(c) & NAME_START)) return false;
            const std::size_t key_start = i;
            for (++i; i < n && (class_of(s_[i]) & NAME_REST); ++i) {
            }
            const std::string_view key = slice(key_start, i);
            while (i < n && is_space(s_[i])) ++i;
            if (i >= n || s_[i] != '=') return false;
            for (++i; i < n && is_space(s_[i]); ++i) {
            }
            if (i >= n || (s_[i] != '"' && s_[i] != '\'')) return false;
            // Values are short: looked for byte by byte.
            const char quote = s_[i];
            std::size_t close = i + 1;
            while (close < n && s_[close] != quote) ++close;
            if (close >= n) return false;
            if (tag.count < Tag::KEPT) tag.kept[tag.count++] = {key, slice(i + 1, close)};
            else tag.all_kept = false;
            i = close + 1;
        }
    }

    // Names as the XML library reads them: a letter, '_', ':' or a byte above 127 first, then
    // those, digits, '-' and '.'.
    static bool is_name_start(char c) { return class_of(c) & NAME_START; }
    static bool is_name(std::string_view name) {
        if (name.empty() || !is_name_start(name[0])) return false;
        for (const char c : name.substr(1))
            if (!(class_of(c) & NAME_REST)) return false;
        return true;
    }

    static bool is_space(char c) { return class_of(c) & SPACE; }

    // Whether a name is that word (compared in a few instructions: names are short).
    static bool named(std::string_view name, std::string_view word) {
        return name.size() == word.size() && std::memcmp(name.data(), word.data(), word.size()) == 0;
    }

    // Passes over the element whose start tag was just read, its content included; false when
    // its markup does not read (end tags that close other elements).
    bool skip_element(const Tag& start) {
        if (start.empty) return true;
        std::vector<std::string_view> open{start.name};
        Tag tag;
        while (!open.empty()) {
            if (!next(tag)) return false;
            if (tag.closing) {
                if (!named(tag.name, open.back())) return false;
                open.pop_back();
            } else if (!tag.empty) {
                open.push_back(tag.name);
            }
        }
        return true;
    }

    // Hands each attribute's name and raw value to `take` in order, until it answers true; false
    // when the attributes cannot be read as name="value" up to there (never for the attributes
    // of a tag read here, checked as they were read).
    template <class Take>
    static bool walk_attributes(std::string_view attrs, Take&& take) {
        std::size_t i = 0;
        while (i < attrs.size()) {
            while (i < attrs.size() && is_space(attrs[i])) ++i;
            if (i >= attrs.size()) break;
            const std::size_t key_start = i;
            while (i < attrs.size() && attrs[i] != '=' && !is_space(attrs[i])) ++i;
            const std::string_view key = attrs.substr(key_start, i - key_start);
            while (i < attrs.size() && is_space(attrs[i])) ++i;
            if (i >= attrs.size() || attrs[i] != '=' || !is_name(key)) return false;
            ++i;
            while (i < attrs.size() && is_space(attrs[i])) ++i;
            if (i >= attrs.size() || (attrs[i] != '"' && attrs[i] != '\'')) return false;
            const char quote = attrs[i++];
            const auto close = attrs.find(quote, i);
            if (close == std::string_view::npos) return false;
            const std::string_view raw = attrs.substr(i, close - i);
            i = close + 1;
            // The next attribute stands apart from the value.
            if (i < attrs.size() && !is_space(attrs[i])) return false;
            if (take(key, raw)) return true;
        }
        return true;
    }

    // The raw values of the named attributes of a tag read here (the first of each name).
    template <std::size_t N>
    static void named_attributes(const Tag& tag, const std::string_view (&names)[N], std::optional<std::string_view> (&raw)[N]) {
        auto take = [&](std::string_view key, std::string_view value) {
            for (std::size_t k = 0; k < N; ++k)
                if (!raw[k] && named(key, names[k])) {
                    raw[k] = value;
                    break;
                }
            return false;
        };
        if (!tag.all_kept) {
            walk_attributes(tag.attributes, take);
            return;
        }
        for (std::size_t a = 0; a < tag.count; ++a) take(tag.kept[a].name, tag.kept[a].raw);
    }

    // The value of an attribute as the library gives it; none when the tag has no such
    // attribute, and false in `ok` when the value is not for this scanner.
    static std::optional<std::string> attribute(const Tag& tag, std::string_view name, bool& ok) {
        const std::string_view names[1] = {name};
        std::optional<std::string_view> raw[1];
        named_attributes(tag, names, raw);
        if (!raw[0]) return std::nullopt;
        std::optional<std::string> value(std::in_place);
        if (!decode(*raw[0], *value, true)) ok = false;
        return value;
    }

    // A raw attribute value as the library gives it: itself when it holds no reference and no
    // white space to turn into spaces, else decoded into `storage`; none when it cannot be
    // decoded.
    static std::optional<std::string_view> value_text(std::string_view raw, std::string& storage) {
        if (raw.find_first_of("&<\t\n\r") == std::string_view::npos) return raw;
        if (!decode(raw, storage, true)) return std::nullopt;
        return std::string_view(storage);
    }

    // Character and entity references decoded into `out`, and white space as the library
    // reads it: in an attribute every tab and line end becomes a space (a carriage return and
    // line feed one space), in text a carriage return (with its line feed) becomes a line feed.
    // False for what this scanner leaves to the library: a '<' in an attribute, a reference
    // the library would leave as it stands or that would give no character.
    static bool decode(std::string_view raw, std::string& out, bool attribute_value) {
        out.clear();
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r') {
                out += attribute_value ? ' ' : '\n';
                if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                continue;
            }
            if (attribute_value && (c == '\t' || c == '\n')) {
                out += ' ';
                continue;
            }
            if (attribute_value && c == '<') return false;
            if (c != '&') {
                out += c;
                continue;
            }
            const auto semi = raw.find(';', i);
            if (semi == std::string_view::npos) return false;
            const std::string_view ref = raw.substr(i + 1, semi - i - 1);
            i = semi;
            if (ref == "amp") out += '&';
            else if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                std::uint32_t code = 0;
                auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code == 0 ||
                    code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                files::append_utf8(out, code);
            } else {
                return false;
            }
        }
        return true;
    }
};

}  // namespace quillery::ufo::detail
