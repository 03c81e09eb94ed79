// The project file (.quillery): the whole font family as one compact JSON text, read
// back with repairs, and written to disk so that a crash never leaves half a file.
//
// These are the font model's load and save services; they live beside the model so
// that the model's header stays free of file and JSON concerns.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/model/model.h"

namespace quillery::project {

// The project text of a font. Mounted boards are taken back and non-finite numbers
// repaired on a copy first; the font itself is never changed.
std::expected<std::string, std::string> to_json(const model::Font& font);

// Whether two layers, or two glyphs, are saved alike: the same text in the project file
// once non-finite numbers are repaired, so caches never saved, signed zeros and absent
// identity transforms count as the file counts them. Costs what the records hold, not
// what the font holds. A glyph mounted as a board is not saved as a glyph: callers
// compare such a glyph through `to_json`.
bool same_saved(const model::Layer& a, const model::Layer& b);
bool same_saved(const model::Glyph& a, const model::Glyph& b);

// Reads a project text, then completes and repairs the font (a default master when
// there is none, non-finite numbers, the glyph-name index, component cycles, aligned
// components). Errors are French: "fichier vide", "fichier tronqué ou invalide (…)".
std::expected<model::Font, std::string> from_json(std::string_view text);

// Reads a whole file; text that is not UTF-8 is refused.
std::expected<model::Font, std::string> load(const std::filesystem::path& path);

// Writes the text to a temporary sibling opened without following links, then renames
// it over the target. When the folder refuses the temporary file, the target is
// rewritten in place and, should that fail, its old bytes are put back.
std::expected<void, std::string> save(const model::Font& font, const std::filesystem::path& path);

// The temporary sibling: the target with its extension replaced by "quillery.tmp".
std::filesystem::path temp_path(const std::filesystem::path& target);

// The major version of a format tag ("quillery/2.5" gives 2), none when it has none.
std::optional<std::uint32_t> format_version(std::string_view tag);

// Record forms shared with the clipboards and other texts of the application.
void write_font(std::string& out, const model::Font& font);
bool read_font(json::Reader& r, model::Font& font);
void write_layer(std::string& out, const model::Layer& layer);
bool read_layer(json::Reader& r, model::Layer& layer);
void write_contours(std::string& out, const std::vector<model::Contour>& contours);
bool read_contours(json::Reader& r, std::vector<model::Contour>& contours);
void write_components(std::string& out, const std::vector<model::Component>& components);
bool read_components(json::Reader& r, std::vector<model::Component>& components);
void write_board_items(std::string& out, const std::vector<board::BoardItem>& items);
bool read_board_items(json::Reader& r, std::vector<board::BoardItem>& items);

}  // namespace quillery::project
