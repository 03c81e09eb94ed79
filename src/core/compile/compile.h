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
#include <utility>
#include <vector>

#include "core/files/read_error.h"
#include "core/lang/lang.h"
#include "core/geom/geom.h"
#include "core/model/declarations.h"
#include "core/model/feature_code.h"
#include "core/model/maps.h"

namespace quillery::ufo {
struct Sources;
}
namespace quillery::features {
struct SyntaxFault;
}

namespace quillery::compile {

using Bytes = std::vector<std::uint8_t>;
struct NameChange;

// Why no binary could be made, kept as data: what went wrong, where (the glyph, the master, the
// table, the line of feature code) and the values its message quotes. It is worded where it is
// shown, in the language of that place (`text`, `message_in`), so the builder never chooses the
// words; the words are in error.cpp.
struct Error {
    // The kinds in blocks, one per stage of a build in the order the stages run, then the
    // faults of any stage. A new kind goes at the end of its stage's block, with the fields it
    // fills; its words go where its block says (error.cpp). Callers name kinds, never their
    // numbers: the order is the reader's.
    enum class Kind : std::uint8_t {
        // ---- 1. The font model, before any source is made (pipeline.cpp): `model_fault`,
        // or a row of `fixed_words`.
        component_cycle,             // the glyphs of the cycle in `values`
        no_master,
        no_exported_glyph,
        bmp_too_large,               // too many BMP characters for too few glyphs (a fallback font)
        not_interpolable_glyphs,     // the glyph count in `values`, then at most 8 glyphs, each its name, its reason in French, in English

        // ---- 2. The sources of a build: the designspace, its axes and its UFOs (build.cpp,
        // variable.cpp, axes.cpp): `source_fault`, or a row of `fixed_words`.
        no_source,
        missing_source,              // the file name in `name`
        unreadable_source,           // the file name in `name`, the reader's error in `read` when it gave one
        read,                        // a reader's error, in `read`
        designspace_empty,           // no axis or no source
        no_default_master,
        same_location,               // the two masters in `values`
        // The design space (axes.cpp): `design_space_fault`. An axis's fault: its tag and its name first
        // in `values`, then the values quoted.
        axis_tag_invalid,
        axis_value_not_finite,       // then which value ("minimum", "default", "maximum"), the value
        axis_range_inverted,         // then the minimum, the maximum
        axis_default_outside,        // then the default, the minimum, the maximum
        axis_map_not_rising,         // then the two user values and their design values: user, design, user, design
        axes_same_tag,               // `values`: the tag, the two axes' names
        axes_same_name,              // `values`: the name, the two axes' tags
        // An instance's fault: its name (empty when unnamed), the axis's tag and name, the value,
        // and for `instance_outside_axis` the axis's lowest and highest values.
        instance_value_not_finite,
        instance_outside_axis,
        instance_not_a_number,       // as the reader names it, in `values`: "name (axis value)"

        // ---- 3. A glyph's outlines and components, as the glyph table and its variations
        // hold them (outlines.cpp, glyf.cpp, gvar.cpp, build.cpp): a row of `glyph_words`,
        // said "<what> : <glyph>", with " (master <master>, <value>)" when `master` is set
        // (the value in `values`).
        curve_not_quadratic,
        coordinate_not_finite,
        unreadable_contour,
        components_in_cycle,
        components_too_deep,
        transform_not_finite,
        too_many_placed_points,
        value_out_of_range,          // a coordinate or offset past 16 bits
        too_many_points,
        charstring_too_long,     // a glyph's CFF charstring past the 65,535 bytes its readers take
        advance_out_of_range,
        not_interpolable,            // a glyph the masters cannot interpolate
        delta_out_of_range,          // a glyph's variation delta past 16 bits
        // A warning, the font built: the inked strokes or the overlapping contours of `glyph`
        // could not be united (the union failed), its pieces exported as they stand.
        overlaps_not_merged,

        // ---- 4. Values a table cannot hold, found by the table's writer (the file of the
        // table's name), `table` naming it: `table_fault`, or a row of `fixed_words`.
        metric_out_of_range,         // a font metric, worded as a glyph's fault: its MVAR tag in `name`
        metric_delta_out_of_range,   // MVAR tag `name`; `values`: from master, its value, to master, its value, the delta
        kerning_delta_out_of_range,  // the pair `glyph` `name`; `values` as above
        anchor_delta_out_of_range,   // anchor `name` of `glyph`; `values` as above
        anchor_out_of_range,         // anchor `name` of `glyph` (in `master` when set); the value in `values`
        kerning_out_of_range,        // the pair `glyph` `name`; the value in `values`
        axis_value_out_of_range,     // axis tag `name`; the value in `values`
        name_too_long,               // `values`: the name ID, its length in bytes
        name_table_too_large,
        name_not_encodable,          // `values`: the name ID, platform, encoding, language, the text
        not_a_character,             // `glyph` maps the code point `values` (hex digits)
        cmap_too_large,
        glyf_too_large,
        too_many_glyphs,
        upm_out_of_range,
        glyph_name_refused,          // `glyph`'s name cannot be written (see `glyph_name_refusal`)
        table_value_out_of_range,    // the field `name` of `table`; `values`: the value, the field's lowest and highest
        vendor_not_ascii,            // the vendor `name` of `table` (OS/2): `values`, the text as stated
        // A warning, the font built: the colour layer `name` of `glyph` takes the palette entry
        // `values` past the palettes (COLR), written in the text colour.
        colour_past_palettes,

        // ---- 5. The feature code: the compiler's words in `detail` (at `line` of
        // "features.fea" when it is a parse fault), in French in `detail_fr`; as the font's code
        // ("code de features : …"), or the font's own line when its syntax is at fault
        // (`model_fault`). Where a kind holds the compiler's message in `values`, its French
        // follows it there.
        feature_code,
        font_feature_code,
        font_feature_syntax,  // at `line`; `values`: the column, the parser's message, the line's text (none when blank), the message in French
        // The same fault placed in the source's own piece of code: its name in `name`, its kind
        // ("class", "prefix", "feature") and the compiler's message in `values`, the line within
        // the piece in `line`.
        source_feature_code,
        // The same fault in a file the code includes: the file as the include names it in
        // `name`, the line in that file in `line`, the compiler's message in `values`.
        included_feature_code,

        // ---- Any stage. A fault of the program: its cause in `detail`; `internal_cause` is
        // the cause alone, as the builder of sources answers it. A text another module worded.
        internal,
        internal_cause,
        other,                       // a text another module worded, in `detail` (`detail_fr` when French differs)
    };
    Kind kind = Kind::other;
    std::string glyph;
    std::string master;
    std::string table;
    std::size_t line = 0;  // from 1; 0 when the fault is not in the feature code
    std::string name;      // what else the fault names (a tag, an anchor, the second glyph of a pair, a file)
    std::vector<std::string> values;
    std::string detail;
    std::string detail_fr;
    std::optional<files::ReadError> read;
    // The source file the record at fault is in (a UFO, a designspace, the file a font was opened
    // from), when the road that built knows it: the message begins with it, "file : fault", as a
    // reader's does. The kinds that name their file themselves (a source missing or unreadable, a
    // reader's error) and the program's own faults never take it.
    std::string file;

    // A text worded by another module, in the language it was made in.
    static Error worded(std::string text);
    // A text another module worded in both languages.
    static Error worded(lang::Text text);
    // The message in the language asked.
    std::string message_in(bool english) const;
    // Writes the English message, for logs and test failures.
    friend std::ostream& operator<<(std::ostream& out, const Error& error);
    // Two errors are equal when they are of one kind and read the same in both languages; an
    // error equals a text when its message in either language is that text.
    friend bool operator==(const Error& a, const Error& b);
    friend bool operator==(const Error& a, std::string_view text);
};

// The bytes of a font binary, or the error that says why none could be made.
using Result = std::expected<Bytes, Error>;

// The same result with its error worded in the language asked, for a caller whose own error is
// one text.
inline std::expected<Bytes, std::string> worded(Result&& result, bool english) {
    if (!result) return std::unexpected(result.error().message_in(english));
    return std::move(*result);
}

// ---------------------------------------------------------------------------------------------
// The pipeline

// What a caller asks of a build beside its binary. Each list given is added to:
// - `renamed` (the TrueType builds): each glyph the binary names otherwise than its production
//   name (or its own) says, each change once, in the order met, as the export and `--inspect`
//   report them (`name_changes_note`);
// - `warnings` (the CFF builds as well): what the feature compiler passed over and built on
//   without (an aalt that names a feature the code does not define), each once, in the order
//   met, placed as a fault of the code is (the source's piece of code, a file it includes, the
//   code the build writes) and worded where it is shown (`Error::text`): "feature code: feature
//   aalt, line 2: feature half has not been defined";
// - `glyph_order` is set to the glyph order of the binary made: each glyph's own name by glyph
//   id, where the binary names it by its production name. A road that finds a compiled glyph in
//   the font goes by this order, never by the binary's names.
// `own_names` keeps the glyphs' own names in the binary (the OpenType road names its charset
// itself).
struct BuildRequest {
    std::vector<NameChange>* renamed = nullptr;
    std::vector<Error>* warnings = nullptr;
    std::vector<std::string>* glyph_order = nullptr;
    bool own_names = false;
};

// A variable font when the font has an axis and two masters, otherwise a static font of its
// first master.
Result compile(const model::Font& font, const BuildRequest& request = {});
// All masters and axes, the components aligned first.
Result build_ttf(const model::Font& font, const BuildRequest& request = {});
// The same for a font whose components are aligned already (`align::resolved` changes nothing).
Result build_aligned_ttf(const model::Font& font, const BuildRequest& request = {});

// The font reduced to one static master (its rules applied, other layers removed).
model::Font single_master(const model::Font& font, std::string_view master_id);
// The same with its components aligned.
model::Font aligned_master(const model::Font& font, std::string_view master_id);
Result compile_master(const model::Font& font, std::string_view master_id, const BuildRequest& request = {});
// The static instance at a user location, interpolated from the masters.
Result compile_instance(const model::Font& font, const model::Location& location, std::string_view name,
                        const BuildRequest& request = {});
// The same for one of the font's instances, under its own family name when it has one.
Result compile_instance(const model::Font& font, const model::Instance& instance, const BuildRequest& request = {});
// The font an instance is built from: interpolated, its components aligned, the anchors
// rounded (`round_placements`), named as the instance (family and style). Its
// overlaps are merged by the compile_instance functions (`merge_overlaps`). Refused as the
// variable font is: no master, no master at the default location, two masters at one location.
std::expected<model::Font, Error> instance_font(const model::Font& font, const model::Instance& instance);
// The caret of a master's binary: hhea's slope (rise over run) and offset, which MVAR varies.
// Each value the master states is kept; one it leaves out is derived as UFO compilers derive it,
// from the master's italic angle and the values it states: upright, a rise of 1 and a run of 0;
// slanted, a rise of 1,000 (or its stated run over the angle's tangent) and the run the angle
// gives that rise; an offset of 0.
struct Caret {
    double rise = 1, run = 0, offset = 0;
    friend bool operator==(const Caret&, const Caret&) = default;
};
Caret master_caret(double italic_angle, std::optional<double> rise, std::optional<double> run, std::optional<double> offset);
Caret master_caret(const model::Master& master);
// The caret values derived for masters that leave out a value another master states, one item
// per value, "<master> <key> <value>" ("Bold openTypeHheaCaretSlopeRise 1"), in the masters'
// order. Each master's own caret, stated or so derived, is what its binary takes and what the
// variable font varies between the masters; a static instance interpolates the same values, so
// that it is the variable font at its location. Empty when the masters state the same keys.
std::vector<std::string> derived_caret_values(const model::Font& font);
// Unites the overlapping contours of each exported glyph of a static font (its first master's
// layers), as static fonts are published: a glyph of contours; a glyph of contours and
// components, its components drawn in first (TrueType holds no such mix), or of components one
// of which names a glyph left out of the font (the build draws that one in); a glyph of
// components alone as well when `composites` (CFF outlines hold no components). A glyph whose
// contours neither overlap nor wind against one another and turn as a union's turn (outer ones
// counter-clockwise), or whose layer is inked (the export merges its ink), stays as drawn; open
// contours stay beside the merged ones. A glyph whose union fails stays as drawn too. The
// names answered are those left unmerged, each once: the glyphs whose union failed, in the
// font's order, then the inked glyphs drawn into others whose ink could not be merged. The
// builds of static instances say each as a warning (`Error::Kind::overlaps_not_merged`), as
// they say the glyphs whose ink the sources could not merge.
std::vector<std::string> merge_overlaps(model::Font& font, bool composites);
// Anchors rounded to whole units, halves upwards, as a static instance is rounded once after its
// interpolation. Component offsets are left to the build, which rounds those it keeps and draws
// the others in at their own offsets, as a UFO instance's build does.
void round_placements(model::Font& font);
// A syntax fault of the font's own feature code (`features::syntax_error`) as an error, and
// where it is: "line 4, column 14: <message> — “<the line>”", in the language asked.
Error feature_syntax_error(const features::SyntaxFault& fault);
std::string feature_syntax_text(bool english, const features::SyntaxFault& fault);
// "the compiler stopped on an internal error: <cause>".
std::string internal_error_message(bool english, std::string_view cause);
Error internal_error(std::string_view cause);

// Why the export would refuse a glyph name (none when `model::binary_glyph_name` takes it): a
// name that is empty, holds a control character or malformed UTF-8 is left out of the
// sources, and one longer than 255 bytes cannot be written in the post table. Every road that
// names a glyph asks this first, so the designer hears the reason where the name is typed.
std::optional<std::string> glyph_name_refusal(bool english, std::string_view name);

// The names a binary gives the glyphs of `order` (its names in glyph order) from their
// production names, `production` giving none for a glyph that keeps its own. With no
// production name at all the names stay as they are; otherwise every name keeps only the
// letters, digits, "." and "_" of PostScript names, one longer than 63 characters falls back
// to the glyph's own name, an empty one to "glyph" and its index in five digits, and a name
// met before takes ".1", ".2", … after it.
// With `changes`, each glyph named otherwise than its production name (or its own) says is
// added to it.
struct NameChange {
    enum class Kind : std::uint8_t {
        too_long,  // the production name `wanted` is longer than 63 characters: the glyph's own name instead
        taken,     // `wanted` is a name an earlier glyph of the order has: a suffix added
    };
    Kind kind = Kind::taken;
    std::string glyph;
    std::string wanted;
    std::string written;
    friend bool operator==(const NameChange&, const NameChange&) = default;
};
std::vector<std::string> binary_glyph_names(const std::vector<std::string>& order,
                                            const std::function<std::optional<std::string>(const std::string&)>& production,
                                            std::vector<NameChange>* changes = nullptr);
// The changes a build noted (`renamed`) as one sentence in the language asked, the first eight
// named; empty for none.
std::string name_changes_note(bool english, const std::vector<NameChange>& changes);

struct OpenContours {
    std::string glyph;
    std::size_t count = 0;
};
// Exported glyphs with open contours that will not be filled, in glyph order.
std::vector<OpenContours> open_contour_glyphs(const std::vector<model::Glyph>& glyphs);

// Estimate of the 16-bit words a format 4 character map needs for the font's BMP characters.
std::size_t cmap4_words(const model::Font& font);

// The font's sources made in memory, then built.
Result build_from_sources(const model::Font& font, const BuildRequest& request = {});

// How the build gives each feature it can generate, for a font whose feature code is `code` and
// whose source names the feature writers `writers` (none: every writer in its default mode):
// made from the sources alone; made from the sources after the rules of the font's own block of
// that feature (a writer in the "append" mode, or a block whose insertion marker "# Automatic
// Code" follows rules of its own), or before them (the marker at the top of the block); left to
// the font's own block (a writer in the "skip" mode, the default: a kern, mark, mkmk or curs block
// the font writes replaces the generated one, the kerning pairs left out); or not made at all
// (the source names writers, but not the one of that feature).
enum class Generated : std::uint8_t { from_sources, after_font_block, font_code, left_out, before_font_block };
struct GeneratedFeatures {
    Generated kern = Generated::from_sources;
    Generated mark = Generated::from_sources;
    Generated mkmk = Generated::from_sources;
    Generated curs = Generated::from_sources;
    // The mark writer's features of the scripts that place marks above and below the base, and
    // the kerning writer's dist.
    Generated abvm = Generated::from_sources;
    Generated blwm = Generated::from_sources;
    Generated dist = Generated::from_sources;
    friend bool operator==(const GeneratedFeatures&, const GeneratedFeatures&) = default;
};
GeneratedFeatures generated_features(std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers);
// What the build does with kern, mark and mkmk for such a font, as one sentence in the language
// asked: each generated, generated after the font's own block, taken from its code, or not
// generated. With `built`, the feature tags of the font's last build, it says whether the font
// gets a mkmk feature: a font whose marks stack only in abvm and blwm, or take no other mark on
// their anchors, gets none.
std::string generated_features_note(bool english, std::string_view code, const std::optional<std::vector<model::FeatureWriter>>& writers,
                                    const std::vector<std::string>* built = nullptr);

// ---------------------------------------------------------------------------------------------
// The font builder

// Time spent in each stage of one build, in seconds.
struct StageTimes {
    double read = 0;      // the UFO read from disk
    double outlines = 0;  // quadratic conversion and glyph encoding
    double layout = 0;    // feature code generated and compiled (beside the outlines, on a thread of its own)
    double tables = 0;    // the other tables and the assembly
};

// Builds a static TrueType binary from a UFO folder, or a variable one from a designspace and
// its sources (fvar, avar, gvar and HVAR beside the default master's tables). Never throws.
std::expected<Bytes, Error> build_sources(const std::string& path, StageTimes* times = nullptr, const BuildRequest& request = {});
// The same from sources held in memory: nothing is read, `read` stays about 0.
std::expected<Bytes, Error> build_sources(const ufo::Sources& sources, StageTimes* times = nullptr,
                                          const BuildRequest& request = {});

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
// the model's own cubic outlines rounded to whole units, and PostScript hints. What the feature
// code left out as it built goes to `warnings`, as for the TrueType binary.
Result otf_from_compiled(const model::Font& font, std::vector<Error>* warnings = nullptr);
Result compile_master_otf(const model::Font& font, std::string_view master_id, std::vector<Error>* warnings = nullptr);
Result compile_instance_otf(const model::Font& font, const model::Location& location, std::string_view name,
                            std::vector<Error>* warnings = nullptr);
Result compile_instance_otf(const model::Font& font, const model::Instance& instance, std::vector<Error>* warnings = nullptr);
// The filled outline of one layer: its closed contours of at least two on-curve nodes (those of
// its inked form when it carries a brush) and its components resolved in the same master, at
// most sixteen levels below `depth` 0. The glyphs whose ink could not be merged are added to
// `unmerged` when given, each once.
geom::BezPath glyph_outline(const model::Font& font, const model::Layer& layer, std::string_view master_id, int depth,
                            std::vector<std::string>* unmerged = nullptr);

}  // namespace quillery::compile
