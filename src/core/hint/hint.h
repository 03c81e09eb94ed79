// TrueType autohinting by the external `ttfautohint` program, and the raster of shaped lines
// drawn hinted (the font's own instructions, or the CFF hinter) or unhinted at a pixel size.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/lang.h"
#include "core/sfnt/sfnt.h"

namespace quillery::hint {

using Bytes = std::vector<std::uint8_t>;

struct HintSettings {
    std::uint32_t min_size = 8;   // pixels per em
    std::uint32_t max_size = 50;
    bool strong_stems = false;    // "--strong-stem-width=gGD"
    bool snap_x_height = true;    // clear: "--x-height-snapping-exceptions=-"
    bool operator==(const HintSettings&) const = default;
};

// ---- The autohinter ----

// Where the program is looked for, in order: beside the executable (when its folder is known),
// the bundle's resources, the vendored copy, each non-empty `PATH` entry, then the usual system
// folders. A pure function of its arguments.
std::vector<std::string> ttfautohint_candidates(const std::optional<std::string>& exe_folder, std::string_view path_env);
// The first candidate that names an existing file (not a folder).
std::optional<std::string> first_existing(const std::vector<std::string>& candidates);
// The candidates of the running program and the current `PATH`.
std::optional<std::string> ttfautohint_path();

// The program's arguments after its name, ending with the two file paths.
std::vector<std::string> ttfautohint_args(const HintSettings& settings, const std::string& in, const std::string& out);

// The hinted binary, or "ttfautohint introuvable", "ttfautohint : {}" with the program's trimmed
// error output (both the same in either language), or the system's text when the private
// folder, the files or the process fail, in both languages.
std::expected<Bytes, lang::Text> ttfautohint_with(std::span<const std::uint8_t> ttf, const HintSettings& settings);
// The same with the candidates given, for callers (and tests) that choose where to look.
std::expected<Bytes, lang::Text> ttfautohint_from(const std::vector<std::string>& candidates, std::span<const std::uint8_t> ttf,
                                                   const HintSettings& settings);

// ---- The hinted raster ----

struct LinesRaster {
    std::vector<float> coverage;  // row by row from the top, `width` values per row
    unsigned width = 1;
    unsigned height = 1;
};

// Receives a glyph outline in pixels, y up, and keeps it y down at the glyph's origin.
class Pen {
public:
    sfnt::Path elements;
    sfnt::Point origin;
    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();

private:
    sfnt::Point at(float x, float y) const { return {origin.x + x, origin.y - y}; }
};

// The margin and line advance of the raster at a pixel size.
struct RasterLayout {
    float ppem = 4;
    int margin = 4;
    int line_advance = 6;
};
RasterLayout raster_layout(float pixel_size);

// Lines of shaped glyphs (visual order) drawn at the pixel size (clamped to 4…96) into one
// coverage image; right-to-left lines end at the widest line's right edge. Fails only when the
// font cannot be opened or its hinting prepared, with FreeType's text.
std::expected<LinesRaster, std::string> render_lines_dir(std::span<const std::uint8_t> font,
                                                         const std::vector<std::vector<sfnt::ShapedGlyph>>& lines,
                                                         const std::vector<bool>& rtl, float pixel_size, float tracking,
                                                         std::span<const sfnt::VariationSetting> variations, bool hinted);

}  // namespace quillery::hint
