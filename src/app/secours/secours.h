// Backups of open documents: the metadata record kept beside each backup copy.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillery::secours {

// One backup's metadata. The id, in lower-case hexadecimal, names the backup copy
// ("<id>.quillery") and the metadata file ("<id>.json") in the backup folder.
struct Meta {
    std::uint64_t id = 0;
    std::string family;
    std::optional<std::string> path;  // none: the document was never saved
    std::uint64_t saved = 0;          // seconds since the Unix epoch
    std::uint32_t pid = 0;            // process that wrote the copy

    bool operator==(const Meta&) const = default;
};

// Reads the whole text of a metadata file: the object form (keys in any order, unknown
// keys skipped) or the array form [id, family, path, saved, pid?]. The error is the
// reader's message with its position; callers skip rejected files silently.
std::expected<Meta, std::string> read_meta(std::string_view text);

// The file text: the five members in order, pretty-printed with a two-space indent,
// "path" null when never saved, no final line break.
std::string meta_text(const Meta& meta);

}  // namespace quillery::secours
