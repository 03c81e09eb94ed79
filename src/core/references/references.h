// The reference fonts of the free collection: families under the SIL Open Font License in a
// public font repository, fetched with `curl` into the references folder the first time one
// is chosen and read from there afterwards.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::references {

// One family of the free collection.
struct CollectionEntry {
    std::string_view name;       // "Pinyon Script"
    std::string_view key;        // its folder in the repository: "pinyonscript"
    std::string_view file;       // its preferred font file: "PinyonScript-Regular.ttf"
    std::string_view note;       // one line, in French only
    std::string_view designers;  // the designers' credit
    std::string_view page;       // the family's page in the public font directory
    unsigned size_kb = 0;
};

// The repository's raw-file host and its contents interface (build settings).
std::string_view raw_host();
std::string_view api_host();

// "[" → "%5B", "]" → "%5D", "," → "%2C"; nothing else.
std::string escape_file_name(std::string_view name);

// The "name" of every element of a JSON array that is an object with a string "name", in
// array order; nothing when the text is not a JSON array.
std::vector<std::string> listing_names(std::string_view json_text);

// A listing name as a file name of the references folder: its last path component, refused
// (none) when it is empty, ".", "..", starts with ".", holds a NUL byte or a backslash, or
// does not end in ".ttf" or ".otf".
std::optional<std::string> safe_file_name(std::string_view name);

// Runs `curl -sL --connect-timeout 10 --max-time 120 -w %{http_code} -o destination address`
// (by argv, found on the search path) and waits for it: the HTTP status it printed, trimmed
// ("000" when nothing was received), or "curl : {reason}" as an error when it cannot start.
std::expected<std::string, std::string> fetch(const std::string& address, const std::filesystem::path& destination);

// The entry's font file in `folder` (made when missing): a file kept from an earlier
// download (over 1000 bytes) serves again; otherwise it is downloaded, with its licence
// beside it as "{key}-OFL.txt". The error text when nothing could be fetched.
std::expected<std::filesystem::path, std::string> download_family(const CollectionEntry& entry,
                                                                   const std::filesystem::path& folder);

}  // namespace quillery::references
