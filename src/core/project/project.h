// The project file (.quillery): the whole font family as one compact JSON text, read
// back with repairs, and written to disk so that a crash never leaves half a file.
//
// These are the font model's load and save services; they live beside the model so
// that the model's header stays free of file and JSON concerns.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/read_error.h"
#include "core/json/json.h"
#include "core/lang/lang.h"
#include "core/model/declarations.h"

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
// components). An empty text is `empty_project`, one the JSON reader refuses `invalid_project`.
std::expected<model::Font, files::ReadError> from_json(std::string_view text);

// Reads a whole file; text that is not UTF-8 is refused with the offset of its first bad byte,
// and so is a JSON text without a project format tag ("quillery/…", or "sorrelwyn/…" of the
// earlier files), which would otherwise read as an empty font (`not_project`).
std::expected<model::Font, files::ReadError> load(const std::filesystem::path& path);

// The format tag a project text stores (its "format" member, or the first element of the
// array form), none when it has none or the text does not start as a record.
std::optional<std::string> stored_format(std::string_view text);
// Whether a format tag names a project format, of this version or any other.
bool is_project_tag(std::string_view tag);

// Refuses a text that would not reopen and a target that is not a regular file (a folder,
// device, pipe or socket is left as it is). Writes the text to a temporary sibling of a name
// no other writer uses (created exclusively, links never followed), then renames it over the
// target; the stale temporaries of the target are removed first. When the folder refuses
// the temporary file, the target is rewritten in place, never without a copy: its previous
// version is first copied into `keep_folder` (the save is refused, nothing written, when no
// keep folder is given or the copy cannot be made), `before_rewrite` is told where the copy
// is before the rewrite starts (a kill during it leaves a damaged target and that copy
// whole), the copy is removed once the new version is whole on disk, and a rewrite that
// fails puts the old bytes back and names the copy in its error.
std::expected<void, lang::Text> save(const model::Font& font, const std::filesystem::path& path,
                                     const std::filesystem::path& keep_folder = {},
                                     const std::function<void(const std::filesystem::path&)>& before_rewrite = {});

// Refuses a project text that `load` would refuse (not UTF-8, or not a document the reader
// takes), so that a save never leaves a file that does not reopen.
std::expected<void, files::ReadError> check_reopens(std::string_view text);

// The plain temporary sibling: the target with its extension replaced by "quillery.tmp". A save
// never writes there (another program's file may stand at that name): its own temporary is
// `files::fresh_temporary_path` of the target.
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
// The board items' forms: core/project/board_items.h.

}  // namespace quillery::project
