// Reading whole files, with errors that `lang::io_reason` can explain.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quillery::files {

// The whole file as bytes.
std::expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path);

// The whole file as UTF-8 text; content that is not valid UTF-8 fails with
// `lang::IoError::invalid_data`.
std::expected<std::string, std::error_code> read_text(const std::filesystem::path& path);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace quillery::files
