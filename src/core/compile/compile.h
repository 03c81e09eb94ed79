// Compiling the font model into TrueType binaries held in memory.
//
// Two layers: the pipeline (`compile`, `build_ttf`, `compile_master`, ...) answers the bytes of
// a binary or one line of text, and turns the model into UFO sources held in memory (those the
// UFO export would write, as reading them back gives them); the font builder (`build_sources`)
// assembles the binary from such sources, or from sources on disk: cubic outlines converted to
// quadratics, metrics, naming, character map and the layout tables compiled from the feature
// code plus the kerning, mark and cursive code made from the sources.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/model.h"

namespace quillery::ufo {
struct Sources;
}

namespace quillery::compile {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a font binary, or the one line of text that says why none could be made.
using Result = std::expected<Bytes, std::string>;

// ---------------------------------------------------------------------------------------------
// The pipeline

// A variable font when the font has an axis and two masters, otherwise a static font of its
// first master.
Result compile(const model::Font& font);
// All masters and axes, the components aligned first.
Result build_ttf(const model::Font& font);
// The same for a font whose components are aligned already (`align::resolved` changes nothing).
Result build_aligned_ttf(const model::Font& font);
// The font reduced to one static master (its rules applied, other layers removed).
model::Font single_master(const model::Font& font, std::string_view master_id);
// The same with its components aligned.
model::Font aligned_master(const model::Font& font, std::string_view master_id);
Result compile_master(const model::Font& font, std::string_view master_id);
// The static instance at a user location, interpolated from the masters.
Result compile_instance(const model::Font& font, const model::Location& location, std::string_view name);
// The same for one of the font's instances, under its own family name when it has one.
Result compile_instance(const model::Font& font, const model::Instance& instance);
// The font an instance is built from: interpolated, its components aligned, their offsets and
// the anchors rounded (`round_placements`), named as the instance (family and style). Its
// overlaps are merged by the compile_instance functions (`merge_overlaps`).
std::expected<model::Font, std::string> instance_font(const model::Font& font, const model::Instance& instance);
// Unites the overlapping contours of each exported glyph of a static font (its first master's
// layers), as static fonts are published: a glyph of contours; a glyph of contours and
// components, its components drawn in first (TrueType holds no such mix), or of components one
// of which names a glyph left out of the font (the build draws that one in); a glyph of
// components alone as well when `composites` (CFF outlines hold no components). A glyph whose
// contours neither overlap nor wind against one another and turn as a union's turn (outer ones
// counter-clockwise), or whose layer is inked (the export merges its ink), stays as drawn; open
// contours stay beside the merged ones. A glyph whose union fails stays as drawn too: its name
// is answered and noted as unmerged (brush::note_unmerged).
std::vector<std::string> merge_overlaps(model::Font& font, bool composites);
// Component offsets and anchors rounded to whole units, halves upwards, as a static instance
// is rounded once after its interpolation.
void round_placements(model::Font& font);
// "the compiler stopped on an internal error: <cause>".
std::string internal_error_message(std::string_view cause);

// Why the export would refuse a glyph name (none when `model::binary_glyph_name` takes it): a
// name that is empty, holds a control character or malformed UTF-8 is left out of the
// sources, and one longer than 255 bytes cannot be written in the post table. Every road that
// names a glyph asks this first, so the designer hears the reason where the name is typed.
std::optional<std::string> glyph_name_refusal(std::string_view name);

// The names a binary gives the glyphs of `order` (its names in glyph order) from their
// production names, `production` giving none for a glyph that keeps its own. With no
// production name at all the names stay as they are; otherwise every name keeps only the
// letters, digits, "." and "_" of PostScript names, one longer than 63 characters falls back
// to the glyph's own name, an empty one to "glyph" and its index in five digits, and a name
// met before takes ".1", ".2", … after it.
std::vector<std::string> binary_glyph_names(const std::vector<std::string>& order,
                                            const std::function<std::optional<std::string>(const std::string&)>& production);

struct OpenContours {
    std::string glyph;
    std::size_t count = 0;
};
// Exported glyphs with open contours that will not be filled, in glyph order.
std::vector<OpenContours> open_contour_glyphs(const std::vector<model::Glyph>& glyphs);
std::optional<std::string> open_contours_notice(const model::Font& font);

// Estimate of the 16-bit words a format 4 character map needs for the font's BMP characters.
std::size_t cmap4_words(const model::Font& font);

// The font's sources made in memory, then built.
Result build_from_sources(const model::Font& font);

// How the build gives each feature it can generate, for a font whose feature code is `code` and
// whose source names the feature writers `writers` (none: every writer in its default mode):
// made from the sources alone; made from the sources after the rules of the font's own block of
// that feature (a writer in the "append" mode, or a block holding the insertion marker "# Automatic
// Code"); left to the font's own block (a writer in the "skip" mode, the default: a kern, mark,
// mkmk or curs block the font writes replaces the generated one, the kerning pairs left out); or
// not made at all (the source names writers, but not the one of that feature).
enum class Generated : std::uint8_t { from_sources, after_font_block, font_code, left_out };
struct GeneratedFeatures {
    Generated kern = Generated::from_sources;
    Generated mark = Generated::from_sources;
    Generated mkmk = Generated::from_sources;
    Generated curs = Generated::from_sources;
    friend bool operator==(const GeneratedFeatures&, const GeneratedFeatures&) = default;
};
GeneratedFeatures generated_features(std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers);
// What the build does with kern, mark and mkmk for such a font, as one sentence in the thread's
// language: each generated, generated after the font's own block, taken from its code, or not
// generated.
std::string generated_features_note(std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers);

// ---------------------------------------------------------------------------------------------
// The font builder

enum class ErrorKind { feature_code, internal, other };

struct BuildError {
    ErrorKind kind = ErrorKind::other;
    std::string text;
};

// Time spent in each stage of one build, in seconds.
struct StageTimes {
    double read = 0;      // the UFO read from disk
    double outlines = 0;  // quadratic conversion and glyph encoding
    double layout = 0;    // feature code generated and compiled (beside the outlines, on a thread of its own)
    double tables = 0;    // the other tables and the assembly
};

// Builds a static TrueType binary from a UFO folder, or a variable one from a designspace and
// its sources (fvar, avar, gvar and HVAR beside the default master's tables). Never throws.
std::expected<Bytes, BuildError> build_sources(const std::string& path, StageTimes* times = nullptr);
// The same from sources held in memory: nothing is read, `read` stays about 0.
std::expected<Bytes, BuildError> build_sources(const ufo::Sources& sources, StageTimes* times = nullptr);

// ---------------------------------------------------------------------------------------------
// Cubic to quadratic conversion

// The largest distance allowed between a cubic and its quadratic spline, in em.
inline constexpr double QUADRATIC_MAX_ERROR_EM = 0.001;

using Cubic = std::array<geom::Point, 4>;

// One cubic per master, all converted with the same number of quadratic pieces so that the
// splines stay compatible. Each answer is the spline's points: the start, the off-curve
// points (on-curve points between them implied at their midpoints), the end. None when no
// spline of at most 100 pieces keeps within `max_error`.
std::optional<std::vector<std::vector<geom::Point>>> curves_to_quadratic(std::span<const Cubic> curves,
                                                                         double max_error);

}  // namespace quillery::compile

// ---------------------------------------------------------------------------------------------
// The OpenType road: CFF-flavoured binaries made from the TrueType ones

namespace quillery::compile {

// A CFF-flavoured OpenType binary of a font whose first master is the one to publish (a font
// made by `single_master` or an instance): the TrueType binary's glyph order, names and tables,
// the model's own cubic outlines rounded to whole units, and PostScript hints.
Result otf_from_compiled(const model::Font& font);
Result compile_master_otf(const model::Font& font, std::string_view master_id);
Result compile_instance_otf(const model::Font& font, const model::Location& location, std::string_view name);
Result compile_instance_otf(const model::Font& font, const model::Instance& instance);
// The filled outline of one layer: its closed contours of at least two on-curve nodes (those of
// its inked form when it carries a brush) and its components resolved in the same master, at
// most sixteen levels below `depth` 0.
geom::BezPath glyph_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id, int depth);

}  // namespace quillery::compile
