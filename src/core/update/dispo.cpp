// The version file, its links, version numbers and the fetch. Uses nothing but the core,
// so the fuzz target of the reader builds it alone.

#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "core/update/update.h"
#include "core/files/files.h"
#include "core/json/json.h"

namespace quillery::update {

#ifndef QUILLERY_PRODUCT_SITE
#define QUILLERY_PRODUCT_SITE "https://quillery.app"
#endif
#ifndef QUILLERY_SHOP_SITE
#define QUILLERY_SHOP_SITE "https://shop.marblecove.app"
#endif

std::string_view product_site() { return QUILLERY_PRODUCT_SITE; }
std::string_view shop_site() { return QUILLERY_SHOP_SITE; }
std::string builtin_endpoint() { return std::string(product_site()) + "/version.json"; }
std::string download_page() { return std::string(product_site()) + "/telechargement.html"; }

namespace {

// Decodes one UTF-8 sequence at `i`; false (and one byte consumed) when it is not valid.
bool next_scalar(std::string_view s, std::size_t& i, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || !files::is_valid_utf8(s.substr(i, n))) {
        ++i;
        return false;
    }
    c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return true;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool is_blank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = 0;
        if (!next_scalar(s, i, c) || !is_unicode_space(c)) return false;
    }
    return true;
}

namespace {

// Every maximal invalid sequence becomes U+FFFD.
std::string lossy(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    bool in_bad = false;
    while (i < bytes.size()) {
        const std::size_t start = i;
        char32_t c = 0;
        if (next_scalar(bytes, i, c)) {
            out.append(bytes.substr(start, i - start));
            in_bad = false;
        } else if (!in_bad) {
            out += "\xEF\xBF\xBD";
            in_bad = true;
        }
    }
    return out;
}

// Trims the white space of Unicode at both ends.
std::string_view trim_unicode(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t i = begin;
        char32_t c = 0;
        if (!next_scalar(s, i, c) || !is_unicode_space(c)) break;
        begin = i;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t i = start;
        char32_t c = 0;
        if (!next_scalar(s, i, c) || i != end || !is_unicode_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

bool read_member(json::Reader& r, std::string& out, bool& seen, std::string_view key) {
    if (seen) return r.duplicate_field(key);
    seen = true;
    return r.read_string(out);
}

bool read_dispo(json::Reader& r, Dispo& out) {
    bool is_array = false;
    if (!r.enter_record("struct Dispo", is_array)) return false;
    bool first = true, more = false;
    if (is_array) {
        std::string* slots[] = {&out.version, &out.date, &out.url, &out.notes};
        std::size_t n = 0;
        for (;;) {
            if (!r.next_element(first, more)) return false;
            if (!more) break;
            if (n == 4) return r.fail("more than four elements");
            if (!r.read_string(*slots[n])) return false;
            ++n;
        }
        if (n == 0) return r.fail("empty array");
        r.leave();
        return true;
    }
    bool seen[4] = {false, false, false, false};
    static constexpr std::string_view keys[] = {"version", "date", "url", "notes"};
    std::string* slots[] = {&out.version, &out.date, &out.url, &out.notes};
    std::string_view key;
    for (;;) {
        if (!r.next_key(first, key, more)) return false;
        if (!more) break;
        std::size_t i = 0;
        while (i < 4 && keys[i] != key) ++i;
        if (i == 4) {
            if (!r.skip_value()) return false;
            continue;
        }
        const std::string_view name = keys[i];
        if (!read_member(r, *slots[i], seen[i], name)) return false;
    }
    if (!seen[0]) return r.missing_field("version");
    r.leave();
    return true;
}

bool site_prefix(std::string_view link, std::string_view site) {
    if (!link.starts_with(site)) return false;
    return link.size() == site.size() || link[site.size()] == '/';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::expected<Dispo, FetchError> reply_from_file(const std::string& path) {
    if (path.empty()) return std::unexpected(FetchError::Unreachable);
    auto bytes = files::read_bytes(path);
    if (!bytes) return std::unexpected(FetchError::Unreachable);
    return parse_dispo(lossy(*bytes));
}

// curl by argv, standard output captured, the rest to the null device.
std::expected<Dispo, FetchError> reply_from_curl(const std::string& endpoint) {
    auto run = files::run_capturing({"curl", "-fsSL", "--max-time", "5", "-A", std::string(user_agent), endpoint},
                                    std::string::npos);
    if (!run || !run->exited_cleanly || !files::is_valid_utf8(run->output)) return std::unexpected(FetchError::Unreachable);
    return parse_dispo(run->output);
}

}  // namespace

bool link_allowed(std::string_view link) {
    std::size_t i = 0;
    while (i < link.size()) {
        char32_t c = 0;
        if (!next_scalar(link, i, c) || is_unicode_space(c) || is_control(c) || c == U'\\') return false;
    }
    return site_prefix(link, product_site()) || site_prefix(link, shop_site());
}

std::expected<Dispo, FetchError> parse_dispo(std::string_view reply) {
    auto read = json::read_document<Dispo>(reply, read_dispo);
    if (!read || is_blank(read->version)) return std::unexpected(FetchError::Unreadable);
    if (!link_allowed(read->url)) read->url.clear();
    if (!link_allowed(read->notes)) read->notes.clear();
    return std::move(*read);
}

Version parse_version(std::string_view text) {
    text = trim_unicode(text);
    while (text.starts_with('v')) text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));
    unsigned long long parts[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const std::size_t dot = text.find('.');
        std::string_view part = trim_unicode(text.substr(0, dot));
        if (part.starts_with('+')) part.remove_prefix(1);
        unsigned long long value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (!part.empty() && ec == std::errc() && end == part.data() + part.size()) parts[k] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

bool is_newer(std::string_view version) { return parse_version(version) > parse_version(own_version); }

std::string file_url_path(std::string_view rest) {
    if (rest.starts_with("localhost")) rest.remove_prefix(9);
    std::string bytes;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        } else {
            bytes.push_back(rest[i]);
        }
    }
    return lossy(bytes);
}

std::expected<Dispo, FetchError> fetch(const std::string& endpoint) {
    const std::string_view t = trim_unicode(endpoint);
    if (t.starts_with("http://") || t.starts_with("https://")) return reply_from_curl(endpoint);
    if (t.starts_with("file://")) return reply_from_file(file_url_path(t.substr(7)));
    return reply_from_file(std::string(t));
}

std::optional<std::string> status_text(const Finished& f, bool english) {
    if (f.start_failed)
        return english ? fmt::format("Could not start the update check: {}.", *f.start_failed)
                       : fmt::format("Impossible de lancer la vérification des mises à jour\u00a0: {}.", *f.start_failed);
    if (f.result) {
        if (is_newer(f.result->version))
            return fmt::format("{} ({})", available_text(*f.result, english), english ? "Help menu" : "menu Aide");
        if (!f.manual) return std::nullopt;
        return english ? std::string("Quillery 1.3.0 is up to date.") : std::string("Quillery 1.3.0 est à jour.");
    }
    if (!f.manual) return std::nullopt;
    if (f.result.error() == FetchError::Unreachable)
        return english ? std::string("Could not check for updates (no connection?).")
                       : std::string("Impossible de vérifier les mises à jour (pas de connexion\u00a0?).");
    return english ? std::string("Could not check for updates: the server's response could not be read.")
                   : std::string("Impossible de vérifier les mises à jour\u00a0: réponse illisible du serveur.");
}

std::string available_text(const Dispo& dispo, bool english) {
    return english ? fmt::format("Quillery {} is available…", dispo.version)
                   : fmt::format("Quillery {} est disponible…", dispo.version);
}

std::string download_url(const Dispo& dispo) { return dispo.url.empty() ? download_page() : dispo.url; }

}  // namespace quillery::update
