// Property lists: read by our scanner (the XML library for what it does not take), written by
// hand (fast, and the layout stays ours).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/ufo/detail.h"
#include "core/ufo/scan.h"

namespace quillery::ufo {

Plist Plist::string(std::string s) {
    Plist p;
    p.kind = Kind::String;
    p.text = std::move(s);
    return p;
}

// The value is kept as given; the fraction is dropped only when it is written or passed through
// read_back.
Plist Plist::integer(double v) {
    Plist p;
    p.kind = Kind::Integer;
    p.number = v;
    return p;
}

Plist Plist::real(double v) {
    Plist p;
    p.kind = Kind::Real;
    p.number = v;
    return p;
}

Plist Plist::array(std::vector<Plist> items) {
    Plist p;
    p.kind = Kind::Array;
    p.items = std::move(items);
    return p;
}

// Relies on a default-built Plist being of kind Dict.
Plist Plist::dictionary() { return Plist{}; }

// Returns the first match, or null when the key is absent or the value is no dictionary. The
// pointer leads into `dict`, so a later set that adds a key can leave it dangling.
const Plist* Plist::find(std::string_view key) const {
    if (kind != Kind::Dict) return nullptr;
    for (const auto& [k, v] : dict)
        if (k == key) return &v;
    return nullptr;
}

// Turns a value of any kind into a dictionary. An existing key keeps its place and gets the new
// value; a new one goes last, so the written order follows the order of insertion.
void Plist::set(std::string key, Plist value) {
    kind = Kind::Dict;
    for (auto& [k, v] : dict)
        if (k == key) {
            v = std::move(value);
            return;
        }
    dict.emplace_back(std::move(key), std::move(value));
}

namespace detail {

namespace {
// Bounds the recursion of plist_from_node, and so its use of the stack. The root is at depth 0, so
// depth 200 still passes and 201 is refused.
constexpr int MAX_DEPTH = 200;
}

// Serves both values and dictionary keys. What it drops must match what read_back_text drops.
void append_escaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Without the cast, bytes of 0x80 and above would be negative where char is signed,
            // and non-ASCII letters would be dropped as control characters.
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\n' && ch != '\t' && ch != '\r') {
                // XML 1.0 has no form for most control characters; they are dropped.
                break;
            }
            out += ch;
        }
    }
}

// The element a property-list value is written as.
const char* plist_element(const Plist& value) {
    switch (value.kind) {
    case Plist::Kind::String: return "string";
    case Plist::Kind::Integer: return "integer";
    case Plist::Kind::Real: return "real";
    // A boolean has no content: the element's name is its value.
    case Plist::Kind::Bool: return value.flag ? "true" : "false";
    case Plist::Kind::Array: return "array";
    case Plist::Kind::Dict: return "dict";
    case Plist::Kind::Data: return "data";
    case Plist::Kind::Date: return "date";
    }
    return "?";
}

// Gives the shortest text that reads back as the same double, except that NaN, infinities and
// minus zero become "0". read_back_number must follow the same exceptions.
std::string number_text(double v) {
    if (!std::isfinite(v)) return "0";
    if (v == 0.0) return "0";
    // Whole numbers go through an integer because to_chars on a double picks the shorter form,
    // which for 100000 is "1e+05". Below 1e15 the cast to long long cannot overflow.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        return std::string(buf, r.ptr);
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The counterpart of number_text: the values written as "0" come back as 0, and all others survive
// the round trip exactly.
double read_back_number(double v) { return std::isfinite(v) && v != 0.0 ? v : 0.0; }

// Predicts what a text becomes after append_escaped and a parse, without doing either. A change to
// how text is written or read has to be made here too.
std::string read_back_text(std::string_view text) {
    // Most texts are glyph names and plain words: nothing changes.
    const bool plain = std::none_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    // Also true for an empty text, where nothing is found either.
    const bool blank = text.find_first_not_of(" \t\n\r") == std::string_view::npos;
    // A tab or line break makes the text not plain, so it takes the longer road below even where
    // nothing changes in the end.
    if (plain && !blank) return std::string(text);
    if (blank) return {};
    // Control characters go first, as in the writer, because dropping one can bring a CR and an LF
    // together: CR, U+0001, LF must end up as a single line break.
    std::string kept;
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\n' || ch == '\t' || ch == '\r') kept += ch;
    // The reader takes an element holding white space alone for an empty one.
    if (kept.find_first_not_of(" \t\n\r") == std::string::npos) return {};
    std::string out;
    // An XML parser turns CR LF, and a CR alone, into LF, so "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != '\r') {
            out += kept[i];
            continue;
        }
        out += '\n';
        if (i + 1 < kept.size() && kept[i + 1] == '\n') ++i;
    }
    return out;
}

// Gives the value as it would be after being written by append_plist and parsed again. Only the
// field that belongs to the kind is carried over, since no other is written.
Plist read_back(const Plist& value) {
    Plist out;
    out.kind = value.kind;
    switch (value.kind) {
    case Plist::Kind::String:
    case Plist::Kind::Data:
    case Plist::Kind::Date: out.text = read_back_text(value.text); break;
    // Truncated before the zero check, as the writer does: 2.7 gives 2, and -0.5 gives minus zero,
    // which becomes 0.
    case Plist::Kind::Integer: out.number = read_back_number(std::isfinite(value.number) ? std::trunc(value.number) : 0.0); break;
    case Plist::Kind::Real: out.number = read_back_number(value.number); break;
    case Plist::Kind::Bool: out.flag = value.flag; break;
    case Plist::Kind::Array:
        out.items.reserve(value.items.size());
        for (const auto& item : value.items) out.items.push_back(read_back(item));
        break;
    case Plist::Kind::Dict:
        out.dict.reserve(value.dict.size());
        // Keys go through the same text rules as values. Two keys that become equal this way both
        // stay, as they would in the file.
        for (const auto& [key, item] : value.dict) out.dict.emplace_back(read_back_text(key), read_back(item));
        break;
    }
    return out;
}

// The whole text must be one number once outer white space is gone; "12px" and an empty text give
// none.
std::optional<double> parse_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // std::from_chars takes no leading plus, so it is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Whole numbers of up to 15 digits, most of a glyph file's, are exact as doubles: read
    // straight from their digits (a minus zero stays one).
    if (const std::size_t sign = text.front() == '-' ? 1 : 0; text.size() > sign && text.size() - sign <= 15) {
        // 15 digits stay below 2^53, so neither the sum nor the conversion loses anything. Text
        // such as "12.5" stops the loop at the dot and falls through to from_chars.
        std::int64_t n = 0;
        std::size_t k = sign;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) n = n * 10 + (text[k] - '0');
        // The sign is applied to the double, not the integer, which has no minus zero: "-0" gives
        // -0.0.
        if (k == text.size()) return sign ? -static_cast<double>(n) : static_cast<double>(n);
    }
    double v = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The second test refuses leftovers after a valid start; the first also catches numbers out of
    // a double's range, such as "1e999".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// None stands both for a missing attribute and for one that holds no number; a caller that must
// tell them apart can use attr_text.
std::optional<double> attr_number(const pugi::xml_node& node, const char* name) {
    auto a = node.attribute(name);
    if (!a) return std::nullopt;
    return parse_number(a.value());
}

// A missing attribute gives none, while an empty one gives an empty string.
std::optional<std::string> attr_text(const pugi::xml_node& node, const char* name) {
    auto a = node.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

namespace {

// The code a character reference at `at` ("&#…;") names; none when no reference of digits
// and a ";" starts there.
std::optional<std::uint64_t> reference_code(std::string_view text, std::size_t at) {
    // `at` must not lie past the end of the text, or substr throws.
    if (text.substr(at, 2) != "&#") return std::nullopt;
    std::size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    std::uint64_t code = 0;
    const std::size_t first = i;
    for (; i < text.size() && text[i] != ';'; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0) return std::nullopt;
        // The cap keeps long digit runs from wrapping round to a valid code: at UINT64_MAX / 16,
        // one more step of times 16 plus 15 still fits. The capped value stays far above the last
        // Unicode code.
        code = std::min<std::uint64_t>(code * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit), UINT64_MAX / 16);
    }
    // Refuses "&#;", which has no digits, and a run that reaches the end of the text without a
    // ";".
    if (i == first || i == text.size()) return std::nullopt;
    return code;
}

// Codes past U+10FFFF and the surrogate halves, which have no valid UTF-8 form.
bool names_no_character(std::uint64_t code) { return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF); }

// The first reference naming no character in `text` from `from` to the end of the markup or
// text that starts there (the next '<' past it); `from` itself when there is none.
std::size_t first_non_character(std::string_view text, std::size_t from) {
    // The search for "<" starts one past `from`, since `from` may itself be the "<" of a tag. With
    // no further "<", find gives npos and the min picks the end of the text.
    const std::size_t end = std::min(text.size(), text.find('<', std::min(text.size(), from + 1)));
    for (std::size_t at = text.find("&#", from); at < end; at = text.find("&#", at + 1))
        if (auto code = reference_code(text, at); code && names_no_character(*code)) return at;
    return from;
}

// The offset the library gives a node, as a byte offset of its text (an element's is that of
// its name: its "<" is one before).
std::size_t node_offset(const pugi::xml_node& node, std::string_view text) {
    // The library gives a negative offset when it has none; the start of the text then stands in.
    const std::ptrdiff_t at = node.offset_debug();
    if (at < 0) return 0;
    const auto offset = static_cast<std::size_t>(at);
    return std::min(text.size(), node.type() == pugi::node_element && offset > 0 ? offset - 1 : offset);
}

// The text of a value's element as the property-list reader takes it (the element's first
// character data); a character reference in it to no character is refused, placed in `text`.
std::expected<const char*, files::ReadError> taken_text(const pugi::xml_node& node, std::string_view text) {
    // An element without character data gives an empty string here, not null.
    const pugi::xml_text data = node.text();
    const char* value = data.get();
    // The source has passed not_text before it is parsed, so invalid UTF-8 at this point comes
    // from a reference the library expanded, such as "&#xD800;".
    if (!files::is_valid_utf8(value))
        return std::unexpected(non_character_fault(text, first_non_character(text, node_offset(data.data(), text))));
    // Points into the document's own memory, so it has to be copied before the document goes.
    return value;
}

}  // namespace

// Builds a value from one element, calling itself for the contents of dictionaries and arrays. The
// first fault ends the whole read and is passed up unchanged. `text` is the source the document
// was loaded from, needed only to place faults.
std::expected<Plist, files::ReadError> plist_from_node(const pugi::xml_node& node, int depth, std::string_view text) {
    if (depth > MAX_DEPTH) return std::unexpected(refused(Fault::plist_too_deep));
    std::string_view tag = node.name();
    Plist p;
    if (tag == "dict") {
        p.kind = Plist::Kind::Dict;
        std::string key;
        bool have_key = false;
        for (auto child : node.children()) {
            // Comments and loose text between the entries are passed over.
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) == "key") {
                auto taken = taken_text(child, text);
                if (!taken) return std::unexpected(std::move(taken.error()));
                key = *taken;
                have_key = true;
                continue;
            }
            // Keys and values have to alternate; `have_key` is true only between a key and its
            // value.
            if (!have_key) return std::unexpected(refused(Fault::plist_value_without_key));
            auto v = plist_from_node(child, depth + 1, text);
            if (!v) return v;
            // Entries are appended without a search, so duplicates are kept in file order and find
            // returns the first. The moved-from `key` is assigned again before its next use, since
            // `have_key` is cleared below.
            p.dict.emplace_back(std::move(key), std::move(*v));
            have_key = false;
        }
        // Catches a last key that is followed by no value.
        if (have_key) return std::unexpected(refused(Fault::plist_key_without_value));
    } else if (tag == "array") {
        p.kind = Plist::Kind::Array;
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            auto v = plist_from_node(child, depth + 1, text);
            if (!v) return v;
            p.items.push_back(std::move(*v));
        }
    } else if (tag == "true" || tag == "false") {
        p.kind = Plist::Kind::Bool;
        p.flag = tag == "true";
    } else if (tag == "string" || tag == "data" || tag == "date" || tag == "integer" || tag == "real") {
        auto taken = taken_text(node, text);
        if (!taken) return std::unexpected(std::move(taken.error()));
        if (tag == "integer" || tag == "real") {
            p.kind = tag == "integer" ? Plist::Kind::Integer : Plist::Kind::Real;
            // Both kinds are parsed alike, so an integer element holding "2.5" keeps 2.5 in
            // memory.
            auto v = parse_number(*taken);
            if (!v) return std::unexpected(refused(Fault::plist_bad_number, *taken));
            p.number = *v;
        } else {
            p.kind = tag == "string" ? Plist::Kind::String : tag == "data" ? Plist::Kind::Data : Plist::Kind::Date;
            p.text = *taken;
        }
    } else {
        return std::unexpected(refused(Fault::plist_unknown_element, std::string(tag)));
    }
    return p;
}

namespace {
// `indent` must not be negative: the cast would make it an enormous count.
void indent_to(std::string& out, int indent) { out.append(static_cast<std::size_t>(indent), '\t'); }
}  // namespace

// Expects `out` to be at the start of a line and leaves it there, since each branch ends with a
// line break; the recursive calls depend on that.
void append_plist(std::string& out, const Plist& value, int indent) {
    indent_to(out, indent);
    switch (value.kind) {
    case Plist::Kind::String:
        out += "<string>";
        append_escaped(out, value.text);
        out += "</string>\n";
        break;
    case Plist::Kind::Integer: {
        // The finite check comes first, so that NaN and infinities are written as 0.
        double v = std::isfinite(value.number) ? std::trunc(value.number) : 0.0;
        out += "<integer>" + number_text(v) + "</integer>\n";
        break;
    }
    case Plist::Kind::Real: out += "<real>" + number_text(value.number) + "</real>\n"; break;
    case Plist::Kind::Bool: out += value.flag ? "<true/>\n" : "<false/>\n"; break;
    case Plist::Kind::Data:
        out += "<data>";
        append_escaped(out, value.text);
        out += "</data>\n";
        break;
    case Plist::Kind::Date:
        out += "<date>";
        append_escaped(out, value.text);
        out += "</date>\n";
        break;
    case Plist::Kind::Array:
        // An empty container is written as one self-closing element, and so is an empty dictionary
        // below.
        if (value.items.empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const auto& item : value.items) append_plist(out, item, indent + 1);
        indent_to(out, indent);
        out += "</array>\n";
        break;
    case Plist::Kind::Dict:
        if (value.dict.empty()) {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        // Entries are written in stored order, unsorted, with each key and its value at the same
        // depth.
        for (const auto& [k, v] : value.dict) {
            indent_to(out, indent + 1);
            out += "<key>";
            append_escaped(out, k);
            out += "</key>\n";
            append_plist(out, v, indent + 1);
        }
        indent_to(out, indent);
        out += "</dict>\n";
        break;
    }
}

std::expected<std::string, files::ReadError> read_file(const std::string& path) {
    auto bytes = files::read_bytes(path);
    if (!bytes) {
        // Only the system's error and the path are filled in: the file could not be read, so there
        // is no position in it to give.
        files::ReadError e;
        e.io = bytes.error();
        e.file = path;
        return std::unexpected(std::move(e));
    }
    // Moved, so a large file is not copied.
    return std::move(*bytes);
}

// None means the text can be parsed. UTF-16 is tested first to get a fault of its own; otherwise
// it could be reported as broken UTF-8 at some byte.
std::optional<files::ReadError> not_text(std::string_view text) {
    if (files::is_utf16(text)) return refused(Fault::utf16);
    const auto at = files::invalid_utf8_at(text);
    if (!at) return std::nullopt;
    files::ReadError e = refused(Fault::not_utf8);
    files::place_at(e, text, *at);
    return e;
}

// Gives the offset of the first reference to no character in a loaded document, or none. It looks
// for expanded values that are not valid UTF-8, so `text` must have passed not_text first, or
// broken source bytes would count as references.
std::optional<std::size_t> non_character_reference(const pugi::xml_document& doc, std::string_view text, bool attributes) {
    // Walked without recursion: the library nests as deep as the file does.
    for (pugi::xml_node node = doc.first_child(); node;) {
        if (node.type() == pugi::node_element) {
            // The text of an element of text alone: what a reader takes (the text between the
            // elements of a dictionary or a glyph is passed over, by the scanners too, and so is
            // all the text of a property list's dictionary, array or document that holds no
            // element).
            bool elements = false;
            // A single child element is enough to make the loose text around it count as passed
            // over.
            for (const pugi::xml_node child : node.children()) elements = elements || child.type() == pugi::node_element;
            const std::string_view name = node.name();
            if (!elements && name != "dict" && name != "array" && name != "plist")
                for (const pugi::xml_node child : node.children())
                    if (child.type() == pugi::node_pcdata && !files::is_valid_utf8(child.value()))
                        return first_non_character(text, node_offset(child, text));
            // An attribute has no offset of its own here, so the search starts at the element's
            // "<" and covers its tag.
            if (attributes)
                for (const pugi::xml_attribute a : node.attributes())
                    if (!files::is_valid_utf8(a.value())) return first_non_character(text, node_offset(node, text));
        }
        // Goes down first; with no child, it climbs until a node has a next sibling and moves
        // there. Climbing past the document leaves an empty node, which ends the loop.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return std::nullopt;
}

files::ReadError non_character_fault(std::string_view text, std::size_t at) {
    const std::size_t end = text.find(';', at);
    // Quotes the reference up to its ";", but at most 24 bytes, so that a long run of digits does
    // not fill the message. Without a ";" nothing is quoted.
    const std::string reference(text.substr(at, end == std::string_view::npos ? 0 : std::min<std::size_t>(end + 1 - at, 24)));
    files::ReadError e = refused(Fault::xml, "the character reference " + reference + " names no character");
    e.detail_fr = "la référence de caractère " + reference + " ne désigne aucun caractère";
    files::place_at(e, text, at);
    return e;
}

// The common start of the faults here: it sets kind and detail, and callers that know the position
// add it with files::place_at.
files::ReadError refused(Fault kind, std::string detail) {
    files::ReadError e;
    e.kind = kind;
    e.detail = std::move(detail);
    return e;
}

// The library words the fault in English only, so the French wording is chosen here by status;
// those not listed keep the general one. `at` replaces the library's own offset when given.
files::ReadError xml_error(const pugi::xml_parse_result& result, std::string_view text, std::optional<std::size_t> at) {
    const char* fr = "XML invalide";
    switch (result.status) {
        case pugi::status_unrecognized_tag: fr = "balise XML non reconnue"; break;
        case pugi::status_bad_pi: fr = "instruction de traitement XML invalide"; break;
        case pugi::status_bad_comment: fr = "commentaire XML invalide"; break;
        case pugi::status_bad_cdata: fr = "section CDATA invalide"; break;
        case pugi::status_bad_doctype: fr = "déclaration de type de document invalide"; break;
        case pugi::status_bad_pcdata: fr = "texte XML invalide"; break;
        case pugi::status_bad_start_element: fr = "balise ouvrante invalide"; break;
        case pugi::status_bad_attribute: fr = "attribut invalide"; break;
        case pugi::status_bad_end_element: fr = "balise fermante invalide"; break;
        case pugi::status_end_element_mismatch: fr = "balise fermante sans balise ouvrante assortie"; break;
        case pugi::status_no_document_element: fr = "document XML sans élément"; break;
        case pugi::status_append_invalid_root: fr = "racine XML invalide"; break;
        default: break;
    }
    files::ReadError e = refused(Fault::xml, result.description());
    e.detail_fr = fr;
    // A negative offset is raised to 0 before the cast, which would otherwise make it a huge
    // position.
    files::place_at(e, text, at.value_or(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0))));
    return e;
}

std::expected<void, lang::Text> write_file(const std::string& path, std::string_view bytes) {
    // The system's own reason on failure (a full disk says so, not "input/output error").
    auto failed = [&](int error) { return std::unexpected(lang::io_text(std::error_code(error, std::generic_category()), path)); };
    // An existing file is emptied at once. O_NOFOLLOW makes the open fail when the last part of
    // the path is a symbolic link, and O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile. The umask narrows the 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
    // `bytes` skip it and give an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            // A signal interrupted the call before anything was written; the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            // Saved before close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return failed(errno);
    return {};
}

}  // namespace detail

std::expected<Plist, files::ReadError> parse_plist(std::string_view text) {
    // Only UTF-8 is read, whichever road the text takes: the library takes any bytes as they
    // come (a UTF-16 byte order mark after a document type would read as text between elements).
    if (auto fault = detail::not_text(text)) return std::unexpected(std::move(*fault));
    // The common files are read straight from the text; the library reads the others (and
    // words what is wrong with them).
    if (Plist scanned; detail::XmlScanner(text).plist_document(scanned)) return scanned;
    // Reached when the scanner gives up, for whatever reason; what it had filled in is discarded.
    // The document owns the nodes, and plist_from_node copies what it needs before it is
    // destroyed.
    pugi::xml_document doc;
    // The encoding is stated so that the library does not guess one from the first bytes.
    auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) return std::unexpected(detail::xml_error(res, text));
    auto root = doc.child("plist");
    if (!root) return std::unexpected(detail::refused(detail::Fault::not_plist));
    // The first child element is the root value; comments or text before it do not count.
    for (auto child : root.children())
        if (child.type() == pugi::node_element) return detail::plist_from_node(child, 0, text);
    // Reached for a plist element with no element in it, such as "<plist/>".
    return std::unexpected(detail::refused(detail::Fault::empty_plist));
}

std::string write_plist(const Plist& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The root value starts at indent 0, level with the plist element itself.
    detail::append_plist(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace quillery::ufo
