// Reading the add-glyphs box and suggesting names for the naming field.
#include <unordered_set>

#include "core/glyphdata/internal.h"

namespace quillery::glyphdata {
namespace {

using internal::is_scalar;

bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The entries so far, with the names and code points they hold.
class EntryList {
public:
    void add(std::string name, std::optional<std::uint32_t> code) {
        if (names_.contains(name)) return;
        if (code && codes_.contains(*code)) return;
        names_.insert(name);
        if (code) codes_.insert(*code);
        entries_.push_back({std::move(name), code});
    }
    void add_char(std::uint32_t c) { add(name_for_char(c), c); }
    std::vector<RequestEntry> take() { return std::move(entries_); }

private:
    std::vector<RequestEntry> entries_;
    std::unordered_set<std::string> names_;
    std::unordered_set<std::uint32_t> codes_;
};

std::vector<std::string_view> split_at_white_space(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = std::string_view::npos;
    for (const internal::CharSpan& span : internal::decode_utf8_spans(text)) {
        if (internal::is_white_space(span.c)) {
            if (start != std::string_view::npos) tokens.push_back(text.substr(start, span.begin - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = span.begin;
        }
    }
    if (start != std::string_view::npos) tokens.push_back(text.substr(start));
    return tokens;
}

bool read_range(EntryList& list, const std::u32string& chars) {
    if (chars.size() != 3 || chars[1] != U'-' || chars[0] == U'-' || chars[2] == U'-') return false;
    const std::uint32_t lo = std::min<std::uint32_t>(chars[0], chars[2]);
    const std::uint32_t hi = std::min<std::uint32_t>(std::max<std::uint32_t>(chars[0], chars[2]), lo + 2000);
    for (std::uint32_t c = lo; c <= hi; ++c)
        if (is_scalar(c) && !is_control(c)) list.add_char(c);
    return true;
}

bool read_code_point(EntryList& list, std::string_view token) {
    if (token.size() < 4 || token.size() > 8) return false;
    if (!(token.starts_with("U+") || token.starts_with("u+") || token.starts_with("0x"))) return false;
    std::string_view digits = token.substr(2);
    if (digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t value = 0;
    for (char ch : digits) {
        int v = -1;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        if (v < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(v);
    }
    if (digits.empty() || !is_scalar(value)) return false;
    list.add_char(value);
    return true;
}

}  // namespace

std::vector<RequestEntry> parse_request(std::string_view text) {
    EntryList list;
    for (std::string_view token : split_at_white_space(text)) {
        const std::u32string chars = internal::decode_utf8(token);
        if (read_range(list, chars)) continue;
        if (read_code_point(list, token)) continue;
        if (token.find('.') != std::string_view::npos) {
            list.add(std::string(token), std::nullopt);
            continue;
        }
        if (token.find('_') != std::string_view::npos) {
            std::optional<std::uint32_t> code = char_for_name(token);
            if (code && !is_scalar(*code)) code.reset();
            list.add(std::string(token), code);
            continue;
        }
        if (chars.size() >= 2) {
            const std::optional<std::uint32_t> code = char_for_name(token);
            if (code && is_scalar(*code)) {
                list.add(is_generated_name(token) ? name_for_char(*code) : std::string(token), code);
                continue;
            }
        }
        for (char32_t c : chars)
            if (!is_control(c)) list.add_char(c);
    }
    return list.take();
}

std::vector<Suggestion> suggest_names(std::string_view query, std::size_t max_count) {
    const std::string_view trimmed = internal::trim_white_space(query);
    if (trimmed.empty()) return {};

    std::vector<Suggestion> result;
    std::unordered_set<std::string_view> seen;
    const std::u32string query_chars = internal::decode_utf8(trimmed);
    std::string first_name;
    if (query_chars.size() == 1) {
        first_name = name_for_char(query_chars[0]);
        result.push_back({first_name, query_chars[0]});
        seen.insert(first_name);
    }

    const std::string lower_query = internal::to_lower_full(trimmed);
    std::vector<Suggestion> groups[3];
    const auto& chars = repertoire();
    const auto& names = internal::repertoire_names();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] < 0x21) continue;
        const std::string& name = names[i];
        if (is_generated_name(name) || seen.contains(name)) continue;
        int group = -1;
        if (name.starts_with(trimmed)) {
            group = 0;
        } else {
            const std::string lower = internal::to_lower_full(name);
            if (lower.starts_with(lower_query)) group = 1;
            else if (lower.find(lower_query) != std::string::npos) group = 2;
        }
        if (group < 0) continue;
        seen.insert(name);
        groups[group].push_back({name, chars[i]});
    }
    for (auto& group : groups)
        for (auto& s : group) result.push_back(std::move(s));
    if (result.size() > max_count) result.resize(max_count);
    return result;
}

}  // namespace quillery::glyphdata
