// Raster images that enter the editor and the ink on them: decoding PNG, JPEG, TIFF and BMP files
// to one 8-bit grey raster and encoding it back as PNG; a scanned sheet cut into ink marks, the
// marks read in lines like a page; marks traced into closed contours; and the ghosts that put the
// drawings read from a scan into a font. The records `ScanImage`, `ScanGlyph` and `GreyImage`, and
// the ring reductions, live with the font model (core/model) in this namespace.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/image.h"

namespace quillery::scan {

using geom::Point;

// ---- Decoding ----

// What becomes of an image's own transparency: composed on white, as a scan on paper shows it, or
// dropped, each pixel keeping its stored colour (a picture placed on a page, whose opacity is the
// item's own).
enum class Alpha { on_white, drop };

// PNG, JPEG, TIFF or BMP bytes, recognised by their content, to grey: colour becomes the luma
// 0.2126·R + 0.7152·G + 0.0722·B, transparency is composed on white or dropped, 16-bit samples are
// brought to 8 bits. An image whose decoded copy would exceed 512 MiB is refused before anything of
// that size is allocated. The error text is the decoder's own message.
std::expected<GreyImage, std::string> decode_grey(std::span<const std::uint8_t> bytes,
                                                  Alpha alpha = Alpha::on_white);

// An 8-bit greyscale PNG file holding the image.
std::expected<std::vector<std::uint8_t>, std::string> encode_grey_png(const GreyImage& image);

// ---- Ink marks ----

// One ink mark of a sheet: a 0/1 mask of its box, row by row; the box runs from (x0, y0)
// inclusive to (x1, y1) exclusive in image pixels, y downwards.
struct Blob {
    std::vector<std::uint8_t> mask;
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint64_t count = 0;  // ink pixels of the mask
    std::uint64_t line = 0;   // line of writing, in reading order

    std::uint64_t width() const { return x1 - x0; }
    std::uint64_t height() const { return y1 - y0; }
    // Stroke thickness estimate in pixels: twice the ink over the ink's exposed perimeter.
    double thickness() const;
    // The union box holding the ink of both; the count recounted, the line of `a`.
    static Blob merge(const Blob& a, const Blob& b);

    friend bool operator==(const Blob&, const Blob&) = default;
};

// A scanned or photographed sheet as grey pixels.
struct Specimen {
    std::vector<std::uint8_t> pixels;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    bool dark = false;  // light ink on a dark ground: the mean grey is below 110

    static std::expected<Specimen, std::string> load(std::span<const std::uint8_t> bytes);
    // The same pixels; `dark` from their mean.
    static Specimen from_grey(GreyImage grey);
    // Otsu's threshold of the pixels; 128 when the histogram cannot be split.
    std::uint8_t otsu() const;
    // The 8-connected pieces of ink at `threshold`, before any joining, in the order their first
    // pixel is met row by row.
    std::vector<Blob> components(std::uint8_t threshold) const;
    // The ink marks at `threshold` (on a light ground a pixel at most the threshold is ink, on a
    // dark ground a pixel above it), with dots, accents and broken strokes joined to their
    // sign, sorted by (line, x0).
    std::vector<Blob> blobs(std::uint8_t threshold) const;
};

// Otsu's threshold of a 256-bin histogram; 128 when it cannot be split.
std::uint8_t otsu_of(std::span<const std::uint64_t, 256> histogram);

// ---- Lines and reading order ----

// Lines of marks: each a list of indices into the marks, in reading order.
using Grouping = std::vector<std::vector<std::size_t>>;

// Sets every mark's `line` to its line in reading order and sorts them by (line, x0), stably.
void relines(std::vector<Blob>& marks);
// The lines of the marks in reading order (columns left to right, lines top to bottom, marks
// left to right).
Grouping reading_order(const std::vector<Blob>& marks);
// One flag per mark: kept marks smaller than `percent` % of the tallest line's median height and
// thinner than `percent` % of the thickest line's median thickness.
std::vector<bool> small_marks(const std::vector<Blob>& marks, const std::vector<bool>& kept, double percent);
// One flag per mark: its centre lies in the rectangle of the two corners (edges included).
std::vector<bool> in_rect(const std::vector<Blob>& marks, Point a, Point b);
// The kept flags of recomputed marks: all when every old mark was kept, otherwise those that
// overlap a kept old mark.
std::vector<bool> carry_selection(const std::vector<Blob>& old_marks, const std::vector<bool>& old_kept,
                                  const std::vector<Blob>& new_marks);
// The recursive cut of a page into columns and bands, then lines; `depth` bounds the recursion.
Grouping group_lines(const std::vector<Blob>& marks, const std::vector<std::size_t>& indices, unsigned depth);
// The lines of one block of marks.
Grouping lines_of(const std::vector<Blob>& marks, const std::vector<std::size_t>& indices);
// The gaps (start, length) between the intervals [start, end).
std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps(std::vector<std::pair<std::uint64_t, std::uint64_t>> intervals);

// ---- Vectorising ----

enum class VecEngine : std::uint8_t { Precise = 0, Classic = 1 };

struct VecParams {
    VecEngine engine = VecEngine::Precise;
    double close = 0.0;       // radius of a closing that fills slits (pixels); off at ≤ 0
    double ink = 0.0;         // signed growth of the ink (pixels)
    double speckle = 0.0;     // specks and holes below (speckle × height)² pixels go; off at ≤ 0
    double smooth = 1.1;      // scales the reduction and fitting tolerances
    double corner = 33.0;     // sharp-corner angle in degrees
    double straighten = 0.0;  // near-axis lines within this angle (degrees) become exact; off at ≤ 0

    friend bool operator==(const VecParams&, const VecParams&) = default;
};

// Maps a pixel position measured from the mark box's top-left corner (y down) to font units.
using ToFont = std::function<Point(Point)>;

// The closed contours of one mark, in font units.
std::vector<model::Contour> vectorize_with(const Blob& mark, const VecParams& params, const ToFont& to_font,
                                           double scale);
// Maps a pixel position of a mark (as ToFont does) to font units.
using MarkToFont = std::function<Point(const Blob&, Point)>;
// The contours of every mark, mark after mark, each traced by `vectorize_with` with `to_font`
// bound to it: the very same list as tracing them one by one, the marks traced on several
// threads (`to_font` is called from them). Simplifier failures count on the calling thread.
std::vector<model::Contour> vectorize_marks(std::span<const Blob> marks, const VecParams& params,
                                            const MarkToFont& to_font, double scale);
// The contours of every mark of a placed image, in font units before the image's `xform`. No
// threshold computes Otsu's; `light_ink` reads light ink on a dark ground.
std::vector<model::Contour> vectorize_image(const ScanImage& image, std::optional<std::uint8_t> threshold,
                                            bool light_ink, const VecParams& params);
// The same contours as a layer takes them: carried by the image's `xform`, turned the font's way
// and rounded to whole units (halves away from zero).
std::vector<model::Contour> trace_placed_image(const ScanImage& image, std::optional<std::uint8_t> threshold,
                                               bool light_ink, const VecParams& params);

// The padded grid a mark is traced on: the mask with a border of `pad` cells (at least one
// empty), after closing, growth and speck removal.
struct PreparedMask {
    Blob grid;
    std::uint64_t pad = 0;
};
PreparedMask prepare_mask(const Blob& mark, const VecParams& params);
// The grid dilated by a disc of `radius`.
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t>& grid, std::uint64_t w, std::uint64_t h,
                                 double radius);
// The pixel outlines of the 4-connected ink of the grid, as rings of pixel corners: outer
// boundaries clockwise on screen, holes counter-clockwise.
std::vector<std::vector<Point>> trace_rings(const Blob& grid);
// The classic engine on one ring: reduced, mapped, then fitted by the guarded simplifier.
std::vector<model::Contour> classic_ring(const std::vector<Point>& ring, const VecParams& params, std::uint64_t pad,
                                         const ToFont& to_font, double scale);
// Keeps the contours with two on-curve nodes or more and an area above one square unit.
void drop_tiny_contours(std::vector<model::Contour>& contours);
// Makes straight segments within `degrees` of horizontal or vertical exactly so.
void straighten_lines(std::vector<model::Contour>& contours, double degrees);
// The font position of pixel (px, py) of `mark` on the placed image.
Point image_point(const ScanImage& image, const Blob& mark, Point p);

// ---- Recognition ----

// The settings of one recognition of marks.
struct RecognizeParams {
    std::uint64_t side = 32;                                   // the compared rasters are side × side cells
    std::array<float, 4> weights = {300.0f, 500.0f, 700.0f, 900.0f};  // weights each letter is drawn at
    double profile_weight = 0.15;                              // share of the profile likeness in a score
    double case_penalty = 0.25;                                // a height that does not fit the letter's case
    double aspect_weight = 0.3;                                // factor of the log aspect-ratio difference
    bool blur = true;                                          // 3 × 3 mean of both rasters before comparing
};

// The outline of a character at a weight, in font units with y upwards; none when the font has
// no glyph for it. The application hands the ghost reference font's letters through it.
using LetterOutline = std::function<std::optional<geom::BezPath>(char32_t, float)>;
// Marks done so far → true to go on.
using MarkProgress = std::function<bool(std::uint64_t)>;

// The text the marks (in reading order, numbered by line) look like: one character per mark,
// the nearest of A–Z, a–z, 0–9 drawn by `letters` at each weight, a line feed at each change of
// line. Empty when there is no mark or no letter; none when `progress` asked to stop.
std::optional<std::string> recognize_progress(const std::vector<Blob>& marks, const LetterOutline& letters,
                                              const RecognizeParams& params, const MarkProgress& progress);
// Each cell the mean of itself and its neighbours inside the side × side raster.
std::vector<float> blur3(const std::vector<float>& raster, std::uint64_t side);
// The row sums then the column sums of the raster, each group divided by its total (at least 1e-6).
std::vector<float> profiles(const std::vector<float>& raster, std::uint64_t side);

// ---- Transcription units and line pairing ----

// One sign of a transcription: its characters and how many marks it stands for.
struct ScanUnit {
    std::string text;
    std::uint64_t marks = 1;

    friend bool operator==(const ScanUnit&, const ScanUnit&) = default;
};

// The transcription matched with the marks, line by line.
struct LinePairs {
    std::vector<std::pair<std::string, std::vector<std::size_t>>> pairs;  // text order
    // Per line: its index, the marks its units expect, the marks its line of ink holds.
    std::vector<std::tuple<std::size_t, std::uint64_t, std::uint64_t>> counts;
    bool several = false;  // the transcription has two lines or more

    friend bool operator==(const LinePairs&, const LinePairs&) = default;
};

// The units of one transcription line: characters, white space skipped; "[fi]" one mark of
// several characters, "[c+h]" several marks of one glyph. A bracket that opens no valid group is a
// unit of its own.
std::vector<ScanUnit> parse_units(std::string_view line);
// The glyph a unit's drawing goes to: the font's glyph of a single character, else the standard
// names of its characters joined with "_".
std::string unit_name(const model::Font& font, std::string_view text);
// Gives each unit of the transcription its next marks: line by line when the text has two lines
// or more, otherwise all marks in line order against the one line.
LinePairs pair_lines(std::string_view text, const std::vector<Blob>& marks);
// Gives the units their marks from `marks` in order, up to the first unit that finds too few.
void pair_line(const std::vector<ScanUnit>& units, const std::vector<std::size_t>& marks,
               std::vector<std::pair<std::string, std::vector<std::size_t>>>& out);

// ---- Ghosts ----

// Puts the ghosts into the font, in order: a missing glyph is created, an earlier ghost of the
// same name is replaced, and the glyph's scan transforms are cleared. Returns how many were given.
std::size_t install(model::Font& font, std::vector<ScanGlyph> ghosts);
// Removes every ghost named `name`, keeping the order of the others.
void retain_other_ghosts(std::vector<ScanGlyph>& ghosts, std::string_view name);

}  // namespace quillery::scan
