// The command-line runners of the program's windowless modes and their small services.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/files/read_error.h"
#include "core/model/declarations.h"
#include "core/model/maps.h"

namespace quillery::sfnt {
struct ShapedGlyph;
class Compiled;
}  // namespace quillery::sfnt

namespace quillery::selftest {

// Writes `text` and a line feed to standard output at once (a run's lines reach a pipe as they
// are printed).
void print_line(std::string_view text);
// The milliseconds since `start` (0 if the clock reads earlier).
long long elapsed_ms(std::chrono::steady_clock::time_point start);

// "en" when the saved settings speak English, else "fr": the language of `--lua` runs.
std::string language_code();

// The runners below speak two languages: their own lines (when they have any in both) follow
// the saved settings, while what the readers and the compiler say is worded in `english`.

// `--batch`: applies the commands file to the font line by line, printing each message; `save`
// and `export` lines write into the output folder (default: the font's folder). The first
// failing line ends the run with its error.
std::expected<void, std::string> run_batch(bool english, const std::string& font_path, const std::string& commands_path,
                                           const std::optional<std::string>& output_folder);

// `--cross`: crosses font a with font b, applies the automatic swap when asked, prints the
// crossing's counts, saves the crossed font as a project and, with a TTF path, compiles it there.
std::expected<void, std::string> run_cross(bool english, const std::string& font_a, const std::string& font_b,
                                           const std::string& output, const std::optional<std::string>& ttf,
                                           bool auto_swap);

// `--inspect`: prints the report on the file (`inspect_report`) and, with an output path,
// compiles the font there and prints what the compiled font holds.
std::expected<void, std::string> run_inspect(bool english, const std::string& path, const std::optional<std::string>& output);
// The lines `--inspect` prints about a font read from a file, each ending in a line feed.
std::string inspect_report(const model::Font& font);

// `--selftest`: saves and rereads the demonstration font, writes and rereads its sources,
// compiles the variable font and the instances into `folder` and shapes "Ho" with the
// result. Progress lines ("ok  …") go to standard output.
std::expected<void, std::string> run(bool english, const std::filesystem::path& folder);
// Glyph lists of equal length that are equal glyph by glyph, in every field (a NaN never
// equals).
bool same_glyphs(std::span<const model::Glyph> a, std::span<const model::Glyph> b);
// The glyph names of a shaped run, as the font the binary was built from names them ("" past
// the last glyph).
std::vector<std::string> shaped_names(std::span<const sfnt::ShapedGlyph> run, const sfnt::Compiled& font);

// Texts as the modes print lists ["a", "b"] (quotes and backslashes escaped) and
// locations {"wght": 400.0} (tag order, whole values with a decimal point).
std::string list_form(std::span<const std::string> items);
std::string map_form(const model::Location& location);

// A file-system error's own message.
std::string error_text(const std::error_code& error);
// "{} : {}" with the path and `lang::io_reason` of a failed write, in the language asked.
std::string file_error(bool english, const std::filesystem::path& path, const std::error_code& error);
// Why a font could not be opened, naming the file opened (a designspace, a project) where the
// reader's words name no file.
std::string open_error(bool english, const std::string& path, const files::ReadError& error);
// "ligne {} : {}" with the zero-based index plus one.
std::string line_error(std::size_t index, std::string_view message);

}  // namespace quillery::selftest
