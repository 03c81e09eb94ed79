// The lenient XML reader: one pass, never fails. Closing tags close whatever is open,
// unquoted values run to white space or ">", unterminated comments keep what was read.
#include <charconv>

#include "core/files/files.h"
#include "core/svg/svg.h"

namespace quillery::svg {

namespace {

// Form feed counts as white space here, although XML itself does not list it.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True for an empty view as well, which is why run() tests for empty data separately.
bool all_space(std::string_view s) {
    for (char c : s)
        if (!is_xml_space(c)) return false;
    return true;
}

// The character an entity name stands for; none when it is not one we know.
std::optional<char32_t> entity_value(std::string_view name) {
    // The names are matched case-sensitively, so "&LT;" stays as written.
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "amp") return U'&';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    // At least one character must follow "#", otherwise digits[0] below would read past the view.
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    std::string_view digits = name.substr(1);
    int base = 10;
    // Only a lower-case "x" selects base 16. With "&#X41;" the "X" fails the decimal digit test
    // and the reference stays as written, while the hex digits themselves may be in either case.
    if (digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        const bool ok = base == 10 ? (c >= '0' && c <= '9')
                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (!ok) return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // A number too large for 32 bits, such as "&#4294967296;", sets an error code here instead of
    // wrapping round to a small character.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Values past the last Unicode code point and the surrogate range are not characters and have
    // no valid UTF-8 form.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Keeps the open elements by value on a stack, with the nameless pseudo-root at the bottom. An
// element joins its parent's children only when it closes. Since siblings close before the next
// one opens, children stay in document order.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) { stack_.emplace_back(); }

    Element run() {
        while (pos_ < text_.size()) {
            const std::size_t lt = text_.find('<', pos_);
            if (lt == std::string_view::npos) {
                // The rest, decoded, without the white-space test.
                stack_.back().text += decode_entities(text_.substr(pos_));
                break;
            }
            const std::string_view data = text_.substr(pos_, lt - pos_);
            // White space alone between two tags is dropped, but mixed data keeps its surrounding
            // spaces. Pieces split by child elements are joined, so "a<b/>c" gives the parent the
            // text "ac".
            if (!data.empty() && !all_space(data)) stack_.back().text += decode_entities(data);
            pos_ = lt;
            if (!markup()) break;
        }
        while (stack_.size() > 1) close_innermost();
        // The root is moved out, so a Reader is good for one run only.
        return std::move(stack_.front());
    }

private:
    bool starts(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

    // One piece of markup at `pos_`; false when reading stops.
    bool markup() {
        // The comment and CDATA tests must come before the general "<!" test, which would match
        // both of them.
        if (starts("<!--")) {
            const std::size_t end = text_.find("-->", pos_ + 4);
            if (end == std::string_view::npos) return false;
            pos_ = end + 3;
            return true;
        }
        if (starts("<![CDATA[")) {
            const std::size_t from = pos_ + 9;
            const std::size_t end = text_.find("]]>", from);
            // CDATA is added raw: entities are not decoded and white space is kept. Without "]]>"
            // it takes the rest of the text.
            stack_.back().text += text_.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
            pos_ = end == std::string_view::npos ? text_.size() : end + 3;
            return true;
        }
        if (starts("<?")) {
            const std::size_t end = text_.find("?>", pos_ + 2);
            if (end == std::string_view::npos) return false;
            pos_ = end + 2;
            return true;
        }
        if (starts("<!")) {
            const std::size_t gt = text_.find('>', pos_ + 2);
            const std::size_t bracket = text_.find('[', pos_ + 2);
            // A "[" before the first ">" means a DOCTYPE with an internal subset, whose
            // declarations contain ">" themselves. In <!DOCTYPE svg [<!ENTITY a "b">]> stopping at
            // the first ">" would leave "]>" behind as text.
            if (bracket != std::string_view::npos && bracket < gt) {
                const std::size_t end = text_.find("]>", bracket);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
                return true;
            }
            if (gt == std::string_view::npos) return false;
            pos_ = gt + 1;
            return true;
        }
        if (starts("</")) {
            // The tag's name is never compared. Elements kept flat are the innermost ones still
            // open, so their closing tags are used up first. With nothing open, a stray closing
            // tag is skipped.
            if (overflow_ > 0) {
                --overflow_;
            } else if (stack_.size() > 1) {
                close_innermost();
            }
            const std::size_t gt = text_.find('>', pos_ + 2);
            pos_ = gt == std::string_view::npos ? text_.size() : gt + 1;
            return true;
        }
        start_tag();
        return true;
    }

    void start_tag() {
        std::size_t i = pos_ + 1;
        const std::size_t name_start = i;
        while (i < text_.size() && !is_xml_space(text_[i]) && text_[i] != '/' && text_[i] != '>') ++i;
        Element element;
        element.name = local_name(text_.substr(name_start, i - name_start));
        bool self_closing = false;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '>') {
                ++i;
                break;
            }
            if (is_xml_space(c)) {
                ++i;
                continue;
            }
            // A slash anywhere outside a value marks the tag as self-closing, not just one right
            // before ">".
            if (c == '/') {
                self_closing = true;
                ++i;
                continue;
            }
            const std::size_t attr_start = i;
            while (i < text_.size() && !is_xml_space(text_[i]) && text_[i] != '/' && text_[i] != '=' && text_[i] != '>') ++i;
            Attribute attribute{std::string(text_.substr(attr_start, i - attr_start)), {}};
            // The search for "=" uses its own index, so in <a b c="1"> the attribute "b" gets an
            // empty value and "c" is still read from its start.
            std::size_t j = i;
            while (j < text_.size() && is_xml_space(text_[j])) ++j;
            if (j < text_.size() && text_[j] == '=') {
                ++j;
                while (j < text_.size() && is_xml_space(text_[j])) ++j;
                if (j < text_.size() && (text_[j] == '"' || text_[j] == '\'')) {
                    const char quote = text_[j];
                    const std::size_t from = j + 1;
                    const std::size_t end = text_.find(quote, from);
                    attribute.value = decode_entities(
                        text_.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
                    j = end == std::string_view::npos ? text_.size() : end + 1;
                } else {
                    // A slash belongs to an unquoted value: <a b=c/> gives "c/" and leaves the
                    // element open.
                    const std::size_t from = j;
                    while (j < text_.size() && !is_xml_space(text_[j]) && text_[j] != '>') ++j;
                    attribute.value = decode_entities(text_.substr(from, j - from));
                }
                i = j;
            }
            element.attributes.push_back(std::move(attribute));
        }
        pos_ = i;
        // The stack includes the pseudo-root, so a size of 257 means 256 open elements. A 257th
        // nested <g> becomes a finished child of the 256th and raises overflow_ to 1. Its </g>
        // lowers it to 0, and the next </g> closes the 256th.
        if (self_closing || stack_.size() > max_xml_depth) {
            // Below the depth limit an element is kept flat; its closing tag is still counted.
            if (!self_closing) ++overflow_;
            stack_.back().children.push_back(std::move(element));
        } else {
            stack_.push_back(std::move(element));
        }
    }

    // Needs an element above the pseudo-root; both callers check that the stack holds more than
    // one.
    void close_innermost() {
        Element done = std::move(stack_.back());
        stack_.pop_back();
        stack_.back().children.push_back(std::move(done));
    }

    // A view only, so the caller's text must outlive the run. The finished tree holds its own
    // copies.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Element> stack_;
    std::size_t overflow_ = 0;  // start tags kept flat below the depth limit, not closed yet
};

}  // namespace

std::string decode_entities(std::string_view text) {
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Everything in `text` before this index is already in `out`. Decoded characters are never
    // scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    std::size_t copied = 0;
    // The next semicolon only moves forward, so a text of many ampersands stays linear.
    std::size_t semicolon = 0;
    bool semicolon_known = false;
    while (amp != std::string_view::npos) {
        if (!semicolon_known || (semicolon != std::string_view::npos && semicolon <= amp)) {
            semicolon = text.find(';', amp + 1);
            semicolon_known = true;
        }
        if (semicolon == std::string_view::npos) break;
        if (auto c = entity_value(text.substr(amp + 1, semicolon - amp - 1))) {
            out.append(text.substr(copied, amp - copied));
            files::append_utf8(out, *c);
            copied = semicolon + 1;
            amp = text.find('&', copied);
        } else {
            // Only this ampersand is passed over, as a real entity may start before the same
            // semicolon. In "&a&lt;" the name "a&lt" is unknown, then the ampersand at 2 reuses
            // the semicolon at 5 and the result is "&a<".
            amp = text.find('&', amp + 1);
        }
    }
    out.append(text.substr(copied));
    return out;
}

Element read_xml(std::string_view text) { return Reader(text).run(); }

// The result points into the given tree and is valid only while that tree lives unchanged. The
// recursion goes as deep as the tree, which max_xml_depth bounds for trees from read_xml.
const Element* find_element(const Element& element, std::string_view name) {
    if (element.name == name) return &element;
    for (const Element& child : element.children)
        if (const Element* found = find_element(child, name)) return found;
    return nullptr;
}

}  // namespace quillery::svg
