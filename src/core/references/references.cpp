// The free collection's download: `curl` by argv with time limits, the folder listing as a
// fallback when the preferred file has moved, listing names kept inside the folder.
#include "core/references/references.h"

#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "core/files/files.h"
#include "core/json/json.h"

namespace quillery::references {

#ifndef QUILLERY_REFERENCES_RAW_HOST
#define QUILLERY_REFERENCES_RAW_HOST "https://raw.githubusercontent.com"
#endif
#ifndef QUILLERY_REFERENCES_API_HOST
#define QUILLERY_REFERENCES_API_HOST "https://api.github.com"
#endif

std::string_view raw_host() { return QUILLERY_REFERENCES_RAW_HOST; }
std::string_view api_host() { return QUILLERY_REFERENCES_API_HOST; }

namespace {

constexpr std::uintmax_t least_font_size = 1000;

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Invalid UTF-8 bytes become U+FFFD.
std::string lenient_utf8(std::string_view bytes) {
    if (files::is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
        else out += "\uFFFD";
    }
    return out;
}

std::uintmax_t size_of(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(file, ec);
    return ec ? 0 : n;
}

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

std::string raw_base(const CollectionEntry& entry) {
    return fmt::format("{}/google/fonts/main/ofl/{}", raw_host(), entry.key);
}

}  // namespace

std::string escape_file_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '[') out += "%5B";
        else if (c == ']') out += "%5D";
        else if (c == ',') out += "%2C";
        else out.push_back(c);
    }
    return out;
}

std::vector<std::string> listing_names(std::string_view json_text) {
    json::Reader r(json_text);
    r.skip_ws();
    if (r.peek() != '[') return {};
    std::vector<std::string> found;
    bool first = true, more = false;
    if (!r.enter_array("a listing")) return {};
    for (;;) {
        if (!r.next_element(first, more)) return {};
        if (!more) break;
        r.skip_ws();
        if (r.peek() != '{') {
            if (!r.skip_value()) return {};
            continue;
        }
        if (!r.enter_object("an entry")) return {};
        bool first_key = true, more_keys = false;
        std::optional<std::string> name;
        for (;;) {
            std::string_view key;
            if (!r.next_key(first_key, key, more_keys)) return {};
            if (!more_keys) break;
            r.skip_ws();
            if (key == "name" && r.peek() == '"') {
                std::string value;
                if (!r.read_string(value)) return {};
                if (!name) name = std::move(value);
            } else if (!r.skip_value()) {
                return {};
            }
        }
        if (name) found.push_back(std::move(*name));
    }
    r.skip_ws();
    if (!r.at_end()) return {};
    return found;
}

std::optional<std::string> safe_file_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return std::nullopt;
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty() || name.front() == '.') return std::nullopt;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!lower.ends_with(".ttf") && !lower.ends_with(".otf")) return std::nullopt;
    return std::string(name);
}

std::expected<std::string, std::string> fetch(const std::string& address, const std::filesystem::path& destination) {
    // Only the status code is written to standard output: three digits, nothing longer is kept.
    auto run = files::run_capturing({"curl", "-sL", "--connect-timeout", "10", "--max-time", "120", "-w", "%{http_code}",
                                     "-o", destination.string(), address},
                                    4096);
    if (!run) return std::unexpected(fmt::format("curl : {}", std::strerror(run.error())));
    return std::string(trim(lenient_utf8(run->output)));
}

std::expected<std::filesystem::path, std::string> download_family(const CollectionEntry& entry,
                                                                   const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    const std::filesystem::path font = folder / std::string(entry.file);
    if (size_of(font) > least_font_size) return font;

    const std::string base = raw_base(entry);
    const std::filesystem::path licence = folder / fmt::format("{}-OFL.txt", entry.key);
    const std::filesystem::path listing = folder / fmt::format("{}.json", entry.key);
    auto first = fetch(fmt::format("{}/{}", base, escape_file_name(entry.file)), font);
    if (!first) return std::unexpected(first.error());
    if (*first == "200" && size_of(font) > least_font_size) {
        (void)fetch(base + "/OFL.txt", licence);
        return font;
    }
    auto listed = fetch(fmt::format("{}/repos/google/fonts/contents/ofl/{}", api_host(), entry.key), listing);
    if (!listed) return std::unexpected(listed.error());
    if (*listed == "200") {
        const std::string text = files::read_bytes(listing).value_or(std::string());
        std::optional<std::string> chosen;
        const std::vector<std::string> names = listing_names(text);
        for (int pass = 0; pass < 3 && !chosen; ++pass) {
            for (const std::string& n : names) {
                const bool fits = pass == 0   ? n.ends_with(".ttf") && n.find('[') != std::string::npos &&
                                                  n.find("Italic") == std::string::npos
                                  : pass == 1 ? n.ends_with("Regular.ttf")
                                              : n.ends_with(".ttf");
                if (!fits) continue;
                // Only the last component of a name serves, and only as a font file of the folder.
                if (std::optional<std::string> safe = safe_file_name(n)) {
                    chosen = *safe;
                    break;
                }
            }
        }
        if (chosen) {
            const std::filesystem::path file = folder / *chosen;
            auto second = fetch(fmt::format("{}/{}", base, escape_file_name(*chosen)), file);
            if (!second) return std::unexpected(second.error());
            if (*second == "200") {
                (void)fetch(base + "/OFL.txt", licence);
                remove_quietly(listing);
                return file;
            }
            if (file != font) remove_quietly(file);
        }
    }
    remove_quietly(font);
    remove_quietly(listing);
    return std::unexpected(fmt::format("{} : téléchargement impossible (code {}) ; vérifiez la connexion, ou prenez le fichier sur {}",
                                       entry.name, *first, entry.page));
}

}  // namespace quillery::references
