// The update check's reading side: the version file (`Dispo`, a small JSON value whose
// links are kept only when they lead to the maker's own sites), version numbers, the
// fetch, and the texts of the outcomes. The check's thread and state belong to the
// application.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillery::update {

// The application's own version, compared with the site's answer.
inline constexpr std::string_view own_version = "1.3.0";
inline constexpr std::string_view user_agent = "Quillery/1.3.0";

// The maker's two https origins (scheme and host, no trailing "/"), settings of the build.
std::string_view product_site();
std::string_view shop_site();
// The product site followed by "/version.json" and by "/telechargement.html".
std::string builtin_endpoint();
std::string download_page();

struct Dispo {
    std::string version;
    std::string date;
    std::string url;
    std::string notes;
    bool operator==(const Dispo&) const = default;
};

enum class FetchError { Unreachable, Unreadable };

// The reply as a version file: an object (`version` required, `date`, `url`, `notes`
// optional, unknown members ignored, none twice) or an array of one to four strings in
// that order, then only white space. Links that break the link rule become empty.
std::expected<Dispo, FetchError> parse_dispo(std::string_view reply);
// Whether a link leads to one of the maker's sites and holds no white space, control
// character or backslash.
bool link_allowed(std::string_view link);

// Nothing but Unicode white space (also the empty text).
bool is_blank(std::string_view text);

// Three numbers compared in order; anything that cannot be read counts as 0.
struct Version {
    unsigned long long major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};
Version parse_version(std::string_view text);
bool is_newer(std::string_view version);

// "file://" links with their percent escapes decoded, bare paths as they are, "http(s)://"
// through `curl` found on the search path (run by argv; 5 s for the whole transfer).
std::expected<Dispo, FetchError> fetch(const std::string& endpoint);
// The path a "file://" endpoint names, percent escapes decoded (empty for "file://").
std::string file_url_path(std::string_view rest_after_scheme);

// A finished check: its answer and whether a user asked for it. `start_failed` carries the
// system's text when the worker thread could not be started.
struct Finished {
    std::expected<Dispo, FetchError> result;
    bool manual = false;
    std::optional<std::string> start_failed;
};
// The status text of a finished check in the interface language; none when the outcome is
// not reported (an automatic check that found nothing new or failed).
std::optional<std::string> status_text(const Finished& finished, bool english);

std::string available_text(const Dispo& dispo, bool english);
std::string download_url(const Dispo& dispo);

}  // namespace quillery::update
