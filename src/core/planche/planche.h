// What the boards do with their objects: the geometry of every item (labels, text layout,
// outlines, rectangles), hit-testing, sending objects to glyphs through a staff, and a board
// or its selection turned into a one-page poster. The records and what the project file
// needs of them (mounting included) are core/board's; these operations sit above the
// outline editing, the glyph naming data and the brush. They keep the name they are known by,
// `board::`, as the records do.
//
// Rectangles are in board units (font units, y up). An item may have no rectangle (a guide
// is infinite): that answer is none, distinct from an empty rectangle.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/board.h"
#include "core/model/declarations.h"
#include "core/model/poster.h"

namespace quillery::model {
struct Font;
struct Master;
}  // namespace quillery::model

namespace quillery::board {

// ---- Geometry of the items ----

// One glyph set by a text line: its origin goes to (x, y) and it is scaled by `scale`
// board units per font unit.
struct PlacedGlyph {
    std::size_t glyph = 0;
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;

    friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

// The master with that id, else the font's first master.
const model::Master& resolved_master(const model::Font& font, std::string_view master_id);
// size ÷ units per em (0 counts as 1) when the size is finite and above 0; otherwise 1.
double text_scale(const TextLine& line, const model::Font& font);
// The copy's scale when finite and above 0; otherwise 1.
double copy_scale(const GlyphCopy& copy);

// The name shown in the objects list, in French when `french` is set.
std::string label(const BoardItem& item, const model::Font& font, bool french);

// The glyphs of the line in text order, with kerning; a space without a glyph moves the pen
// by a third of an em and breaks kerning, other characters without a glyph are skipped.
std::vector<PlacedGlyph> layout(const TextLine& line, const model::Font& font);
// The placed glyphs' outlines, components followed one level.
geom::BezPath outline(const TextLine& line, const model::Font& font);
// The metric box of the line (at least half a cap height wide) united with its outline's.
geom::Rect bounds(const TextLine& line, const model::Font& font);

// The glyph's layer for the resolved master, components decomposed, without anchors,
// guides, notes, background or image, scaled about its origin and moved to (x, y).
model::Layer layer(const GlyphCopy& copy, const model::Font& font);
// The em box (at least 50 units wide) united with the outline's rectangle.
geom::Rect bounds(const GlyphCopy& copy, const model::Font& font);

std::optional<geom::Rect> bounds(const BoardItem& item, const model::Font& font);
geom::BezPath outline(const BoardItem& item, const model::Font& font);
// The item as a layer: drawings, text lines with an outline and glyph copies.
std::optional<model::Layer> as_layer(const BoardItem& item, const model::Font& font);
// The canvas contours' rectangle united with every item rectangle; none when neither exists.
std::optional<geom::Rect> bounds(const Board& board, const model::Font& font);

// The contours of the layer (inked first when it carries brush ink) as two paths: the closed
// ones, to fill, and the open ones, to stroke.
std::pair<geom::BezPath, geom::BezPath> split_open(const model::Layer& layer);

// The tight rectangle of a path; none when the path draws nothing.
std::optional<geom::Rect> path_rect(const geom::BezPath& path);
// The smaller minimum and larger maximum per coordinate; a NaN gives way to the other.
geom::Rect unite(const geom::Rect& a, const geom::Rect& b);

// The text without white space (Unicode's) at either end.
std::string_view trim_space(std::string_view text);

// ---- Hit-testing ----

// Whether some segment of the path passes within `distance` of the point (curves measured
// to half a unit).
bool path_near(const geom::BezPath& path, geom::Point point, double distance);
// The sum of the winding numbers of the path's segments around the point (an open subpath
// is not closed).
int segment_winding(const geom::BezPath& path, geom::Point point);
// The topmost unlocked item near the point, within `tolerance`.
std::optional<std::size_t> item_at(const model::Font& font, const std::vector<BoardItem>& items, geom::Point point,
                                   double tolerance);
bool item_locked(const BoardItem& item);

// ---- Sending objects to glyphs ----

// A name the board may give a glyph it makes: ".notdef", or 1 to 63 ASCII letters, digits, ".",
// "-" or "_" that start with a letter or "_".
bool valid_glyph_name(std::string_view name);

// A glyph the board makes is named by `valid_glyph_name`.
struct ResolvedName {
    std::string name;
    std::optional<char32_t> character;

    friend bool operator==(const ResolvedName&, const ResolvedName&) = default;
};
// The character a trimmed text names: itself when it is one character, or "U+"/"u+" and
// 2 to 6 hexadecimal digits of a Unicode scalar value.
std::optional<char32_t> named_character(std::string_view text);
// The glyph name a text designates, with the character it carries (none for suffixed names).
ResolvedName resolve_glyph_name(std::string_view text);
// The glyph of that name, else the glyph carrying the character the text names.
std::optional<std::size_t> target_glyph(const model::Font& font, std::string_view text);
// A copy of the target glyph (under its own name) at (x, y), scale 1, unlocked.
std::optional<BoardItem> glyph_copy(const model::Font& font, std::string_view text, std::string_view master_id, double x,
                                    double y);

// The board-to-glyph mapping of a staff for a master: the staff's baseline start goes to the
// origin, its cap height to the master's. The identity without a staff.
geom::Affine staff_frame(const std::optional<Staff>& staff, const model::Master& master);
// Whether two brushes ink alike (names, smoothing and melt aside).
bool same_brush(const model::Brush& a, const model::Brush& b);

// The items at `positions` as one layer mapped through the staff frame; items drawn with a
// brush other than the first one come inked.
model::Layer collect_layer(const model::Font& font, const Board& board, const std::vector<std::size_t>& positions,
                           const std::optional<Staff>& staff, const model::Master& master);
// Adds the items (or puts them in place of the drawing, `replace`) to the target glyph's
// layer for the master, creating the glyph when the text designates a valid new name. The
// glyph's index, or none when nothing was changed (no such master or board, refused name).
std::optional<std::size_t> send_to_glyph(model::Font& font, std::size_t board_position,
                                         const std::vector<std::size_t>& positions, std::string_view target,
                                         std::string_view master_id, const std::optional<Staff>& staff, bool replace);
std::vector<model::Guide> guides_relative(const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                                          const model::Master& master);
// Appends the mapped guides missing from the glyph's layer (or the master's guides when no
// glyph is named); the number appended.
std::size_t apply_guides(model::Font& font, const std::optional<Staff>& staff, const std::vector<model::Guide>& guides,
                         std::string_view master_id, const std::optional<std::string>& glyph_name);

// ---- Boards as posters ----

// The board as one page: 0.1 mm per unit, 10 mm margins; outlines filled or stroked, staves
// and guides as rules, pictures with their opacity; the canvas on top.
poster::Poster to_poster(const model::Font& font, const Board& board);
// A board of the selected items (guides left out) and canvas contours.
Board selection(const Board& board, const std::set<std::size_t>& items, const std::set<std::size_t>& contours);

}  // namespace quillery::board
