// The command-line runners of the program's windowless modes and their small services.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillery::selftest {

// "en" when the saved settings speak English, else "fr": the language of `--lua` runs.
std::string language_code();

// `--batch`: applies the commands file to the font line by line, printing each message; `save`
// and `export` lines write into the output folder (default: the font's folder). The first
// failing line ends the run with its error.
std::expected<void, std::string> run_batch(const std::string& font_path, const std::string& commands_path,
                                           const std::optional<std::string>& output_folder);

// A file-system error's own message.
std::string error_text(const std::error_code& error);
// "ligne {} : {}" with the zero-based index plus one.
std::string line_error(std::size_t index, std::string_view message);

}  // namespace quillery::selftest
