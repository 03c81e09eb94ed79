// The bridge to the companion application "Quillery Control": each side owns a link
// scheme, and a program hands glyphs to the other side by having the desktop open a link of
// that side's scheme with that side's application. On Linux a side is known by its
// desktop-file id and launched with `gio launch`; incoming links arrive through the
// documents-from-outside queue.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::passerelle {

enum class Side { Application, Companion };

// "quillery" / "quillery-control".
std::string_view scheme(Side side);
// The desktop-file id of a side: the build's setting, or the value of
// `QUILLERY_PASSERELLE_QUILLERY` / `QUILLERY_PASSERELLE_CONTROL` when set (even empty).
std::string identifier(Side side);

struct Request {
    std::optional<std::string> file;  // "fichier"
    std::string family;               // "famille"
    std::vector<std::string> names;   // "noms"
    std::vector<std::uint32_t> codes; // "codes", parallel to the names, 0 for none
    bool operator==(const Request&) const = default;
};

struct SendError {
    enum class Kind { NotInstalled, Failed } kind = Kind::Failed;
    std::string message;  // Failed only
};

// UTF-8 bytes with letters, digits, "-", "_", ".", "~" and "/" kept, every other byte as
// "%XX" in upper case.
std::string encode(std::string_view value);
// The hand-off link of a request for the receiving side; none when the request names no glyph.
std::optional<std::string> request_url(Side side, const Request& request);
// A received link of the side's scheme read back; none for another scheme or a request
// with neither file nor names.
std::optional<Request> parse_request(Side side, std::string_view url);
// Whether the path names a font source that opens as a document, by its extension.
bool is_source_document(const std::filesystem::path& path);

// `<id>.desktop` in the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, in that
// order; none when the side is not installed.
std::optional<std::filesystem::path> desktop_file(Side side);
// Runs `gio launch <desktop file> <argument>` by argv and waits for it.
std::expected<void, SendError> launch(Side side, const std::string& argument);
// Opens the file first when asked (and set), then the hand-off link when there are names.
std::expected<void, SendError> send_to_control(Side side, const Request& request, bool open_file_first);

// The requests of the side's scheme among the links received since the last call, in
// arrival order; other links are dropped.
std::vector<Request> take_requests(Side side);

// ---- texts of the request handling ----
// "From Quillery Control: a b" / "Depuis Quillery Control : a b".
std::string found_text(const Request& request, bool english);
// "“a b” is not in Family." / "« a b » est introuvable dans Family."
std::string missing_text(const Request& request, std::string_view family, bool english);
// "Open the source of “Family” in Quillery to edit “a b”."
std::string timeout_text(const Request& request, bool english);
// The family letters and digits, lower-cased: how requests and fonts are matched.
std::string family_key(std::string_view family);

}  // namespace quillery::passerelle
