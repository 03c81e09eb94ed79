// Reading, naming and settling fonts outside the application state: the helpers of opening,
// the untitled font, the font list's sort keys and the import threads' progress.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app/app.h"
#include "core/model/declarations.h"

namespace quillery::app {

// The extension of a path's last component in lower case ("" when it has none).
std::string extension_of(std::string_view path);
// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD (paths of dropped or
// opened files).
std::string lossy_string(std::string_view bytes);
// A family name reduced to its letters and digits, in lower case: two names of one family
// written differently meet on it.
std::string family_key(std::string_view family);
// Reads a font by extension.
LoadResult load_font_file(const std::string& path);
// The Open dialog's filters: every kind that opens, then each kind alone.
std::vector<FileFilter> open_filters(bool english);
// The editable font of a TrueType or OpenType font's bytes; the bytes are released on return.
LoadResult import_binary_font(std::vector<std::uint8_t> bytes);
std::string file_name_of(const model::Font& font, const std::optional<std::string>& path);
model::Font untitled_font(bool english);
// What a change in the window brings along, run over a whole font that no window holds: the
// generated feature code, the metric keys of every master, component alignment, star nodes
// and live seams. The `--lua` mode settles a script's font so before saving it, as the
// window does when it takes a script's font back. A key that moves a drawing moves its
// backdrop too when `backdrop_follows`.
void settle_font(model::Font& font, bool backdrop_follows);
std::optional<std::string> localized_untitled(std::string_view family, const std::optional<std::string>& path,
                                              bool english);
// The font list's sort key of a glyph for a column.
std::string glyph_sort_key(const model::Font& font, int column, std::size_t glyph_index);
// Progress callbacks of the import threads.
struct StoreProgress {
    std::shared_ptr<std::atomic<std::uint64_t>> count;
    std::shared_ptr<std::atomic<bool>> cancel;
    bool operator()(std::uint64_t n) const;
};
inline bool ignore_progress(std::uint64_t) { return true; }

}  // namespace quillery::app
