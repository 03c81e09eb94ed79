// The in-memory font family: its records with their defaults, the lookups and
// structural edits that keep every reference consistent, contours and their paths,
// components and their cycles, axes and locations, kerning, repair of non-finite
// numbers, and the ordering keys that several outputs sort by.
//
// All records are plain values with public fields. Lists keep their order; maps are
// sorted by the bytes of their keys. Every copy owns all of its contents, except the
// crossing sources, which copies of a font share.
//
// The font's information (core/model/info.h), the table values it holds in a box
// (core/model/tables.h), kerning (core/model/kerning.h), the glyph (core/model/glyph.h), its
// layers (core/model/layer.h), what opening a file noted (core/model/import_notes.h) and the
// feature code's writers and pieces (core/model/feature_code.h) have headers of their own. So do the records of the design
// tools (brushes, seams, liquid strokes, module grids, collision fixes, scans, posters, boards,
// spacing), in the namespace of the module that owns their behaviour. The font holds them all;
// this header only declares the glyph, the layer, the scans, the posters and the boards, and
// leaves out the table values: a file that reads one of them includes its header, so that a
// change of the glyph or of the layer rebuilds only the files that use them
// (core/model/model.h brings everything).
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/brush.h"
#include "core/model/collide.h"
#include "core/model/declarations.h"
#include "core/model/edges.h"
#include "core/model/feature_code.h"
#include "core/model/guide.h"
#include "core/model/image.h"
#include "core/model/import_notes.h"
#include "core/model/info.h"
#include "core/model/kerning.h"
#include "core/model/rings.h"
#include "core/model/liquid.h"
#include "core/model/maps.h"
#include "core/model/modules.h"
#include "core/model/order.h"
#include "core/model/seam.h"
#include "core/model/spacing.h"

namespace quillery::sfntimport {
// What an import of a font binary read and dropped; defined by the importer. The font
// only keeps it, immutable, for its messages.
struct ImportReport;
}  // namespace quillery::sfntimport

// ---------------------------------------------------------------------------------
// The font family
// ---------------------------------------------------------------------------------

namespace quillery::model {

using geom::Affine;
using geom::BezPath;
using geom::PathEl;
using geom::Point;
using Brush = brush::Brush;
using Seam = seam::Seam;
using ScanImage = scan::ScanImage;
using LiquidStroke = liquid::LiquidStroke;
using Fix = collide::Fix;
using ScanGlyph = scan::ScanGlyph;
using LiquidStyle = liquid::LiquidStyle;
using ModuleGrid = modules::ModuleGrid;
using SpacingParams = automate::SpacingParams;
using Poster = poster::Poster;
using Board = board::Board;
using ImportReport = sfntimport::ImportReport;


// `default_` stands for the axis default (a reserved word in C++).
struct Axis {
    std::string tag;
    std::string name;
    double min = 0.0;
    double default_ = 0.0;
    double max = 0.0;
    std::vector<std::pair<double, double>> map;  // (user, design); fewer than two finite pairs: none
    // The axis's name as the binary shows it (a designspace's English label name); empty: `name`.
    std::string label = {};

    // User value to design value through the finite pairs of `map`.
    double to_design(double user) const;
    // Design value back to user value through the same pairs; outside them, the nearest end.
    double to_user(double design) const;
    // User value to −1 … 1, linear in design coordinates on each side of the default.
    double normalize(double user) const;

    friend bool operator==(const Axis&, const Axis&) = default;
};

// Line metrics a source declares for the binary's hhea, OS/2 and post tables, with the OS/2
// strikeout, subscript and superscript and the hhea caret. Each one left out is derived from the
// master's ascender, descender, line gap and x-height (the underline, subscript and superscript
// from the units per em, the caret's slope from the italic angle, its offset 0) when the font is
// compiled.
struct LineMetrics {
    std::optional<double> hhea_ascender;
    std::optional<double> hhea_descender;
    std::optional<double> hhea_line_gap;
    std::optional<double> typo_ascender;
    std::optional<double> typo_descender;
    std::optional<double> typo_line_gap;
    std::optional<double> win_ascent;
    std::optional<double> win_descent;
    std::optional<double> underline_position;
    std::optional<double> underline_thickness;
    std::optional<double> strikeout_size;
    std::optional<double> strikeout_position;
    std::optional<double> subscript_x_size;
    std::optional<double> subscript_y_size;
    std::optional<double> subscript_x_offset;
    std::optional<double> subscript_y_offset;
    std::optional<double> superscript_x_size;
    std::optional<double> superscript_y_size;
    std::optional<double> superscript_x_offset;
    std::optional<double> superscript_y_offset;
    // The caret's slope (rise over run: 1 and 0 upright) and the shift of a slanted caret.
    std::optional<double> caret_slope_rise;
    std::optional<double> caret_slope_run;
    std::optional<double> caret_offset;

    bool empty() const {
        bool none = true;
        each([&](const char*, std::optional<double> LineMetrics::* field) { none = none && !(this->*field); });
        return none;
    }
    // Each field in declaration order, for the readers and writers that list them all.
    template <class F>
    static void each(F&& f) {
        f("hhea_ascender", &LineMetrics::hhea_ascender);
        f("hhea_descender", &LineMetrics::hhea_descender);
        f("hhea_line_gap", &LineMetrics::hhea_line_gap);
        f("typo_ascender", &LineMetrics::typo_ascender);
        f("typo_descender", &LineMetrics::typo_descender);
        f("typo_line_gap", &LineMetrics::typo_line_gap);
        f("win_ascent", &LineMetrics::win_ascent);
        f("win_descent", &LineMetrics::win_descent);
        f("underline_position", &LineMetrics::underline_position);
        f("underline_thickness", &LineMetrics::underline_thickness);
        f("strikeout_size", &LineMetrics::strikeout_size);
        f("strikeout_position", &LineMetrics::strikeout_position);
        f("subscript_x_size", &LineMetrics::subscript_x_size);
        f("subscript_y_size", &LineMetrics::subscript_y_size);
        f("subscript_x_offset", &LineMetrics::subscript_x_offset);
        f("subscript_y_offset", &LineMetrics::subscript_y_offset);
        f("superscript_x_size", &LineMetrics::superscript_x_size);
        f("superscript_y_size", &LineMetrics::superscript_y_size);
        f("superscript_x_offset", &LineMetrics::superscript_x_offset);
        f("superscript_y_offset", &LineMetrics::superscript_y_offset);
        f("caret_slope_rise", &LineMetrics::caret_slope_rise);
        f("caret_slope_run", &LineMetrics::caret_slope_run);
        f("caret_offset", &LineMetrics::caret_offset);
    }
    friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

struct Master {
    std::string id = "m01";
    std::string name = "Regular";
    Location location;
    double ascender = 800.0;
    double descender = -200.0;
    double x_height = 500.0;
    double cap_height = 700.0;
    double italic_angle = 0.0;
    double line_gap = 0.0;
    KerningMap kerning;
    std::vector<Guide> guides;
    LineMetrics declared;  // what the source declares; empty: all derived
    // The master's number values by name, which the feature code reads as `$name` (a .glyphs
    // source's numbers); the font's code takes the values of every master as one variable value.
    NameMap<double> numbers;
    // The id and the place the master has in the source it was read from (a .glyphs file's
    // master id, its position among the file's masters), which a .glyphs export writes back;
    // empty and none for a master made here.
    std::string source_id;
    std::optional<std::uint32_t> source_index;

    friend bool operator==(const Master&, const Master&) = default;
};

template <class A, class W>
    requires std::same_as<std::remove_const_t<A>, Axis>
void walk_numbers(A& a, W& w) {
    w.number(a.default_, std::isfinite(a.min) ? a.min : std::isfinite(a.max) ? a.max : 0.0);
    w.number(a.min, a.default_);
    w.number(a.max, a.default_);
    w.drop_if(a.map, [](const auto& p) { return !std::isfinite(p.first) || !std::isfinite(p.second); });
}

template <class M, class W>
    requires std::same_as<std::remove_const_t<M>, Master>
void walk_numbers(M& m, W& w) {
    const Master d;
    w.number(m.ascender, d.ascender);
    w.number(m.descender, d.descender);
    w.number(m.x_height, d.x_height);
    w.number(m.cap_height, d.cap_height);
    w.number(m.italic_angle, d.italic_angle);
    w.number(m.line_gap, d.line_gap);
    w.location(m.location);
    w.location(m.numbers);
    w.drop_bad(m.guides);
    w.kerning(m.kerning);
    LineMetrics::each([&](const char*, std::optional<double> LineMetrics::* field) {
        if (auto& v = m.declared.*field) w.number(*v, 0.0);
    });
}

// `family` empty: the font's family. `bold`, `italic` and `link_style` are the style linking a
// source declares (the style the instance is the bold or italic of); the names follow them when
// `linking_stated` (a .glyphs source states the linking of every instance, none being a style of
// its own), else they are derived from the style name.
struct Instance {
    std::string name;
    Location location;
    std::string family;
    std::string link_style;
    bool bold = false;
    bool italic = false;
    bool linking_stated = false;
    // The panose and the monospaced flag the source states for this instance's binary alone, in
    // place of the font's.
    std::optional<std::array<std::uint8_t, 10>> panose = {};
    std::optional<bool> fixed_pitch = {};
    // Features whose code this instance's binary replaces, in the source's order: (tag, code).
    std::vector<std::pair<std::string, std::string>> replaced_features = {};
    // The style-map family and style names the source states (a .glyphs instance's
    // styleMapFamilyNames and styleMapStyleNames), which its .glyphs export writes back; the
    // build links the styles by `link_style`, `bold` and `italic`, as fontmake builds the source.
    std::string style_map_family;
    std::string style_map_style;
    // Whether this instance's binary names its glyphs by their production names, where the
    // source states it for the instance alone (a .glyphs instance's "Don't use Production
    // Names"); none: as the font says.
    std::optional<bool> production_names = {};
    // The line metrics the source states for this instance's binary alone, in place of the
    // values interpolated from the masters.
    LineMetrics metrics = {};

    friend bool operator==(const Instance&, const Instance&) = default;
};

// One condition of a rule: the location on `axis` (a tag) lies in [min, max], user values; an
// end left unset is open.
struct RuleCondition {
    std::string axis;
    std::optional<double> min;
    std::optional<double> max;

    friend bool operator==(const RuleCondition&, const RuleCondition&) = default;
};

// Substitutions applied while the location on `axis` lies in [min, max]. A rule read from a
// designspace may hold several sets of conditions instead (`sets`: the rule holds where all the
// conditions of one set hold); `axis`, `min` and `max` then repeat its first condition for the
// readers of one range. `feature` is the feature the substitutions go in, "rvrn" when empty.
struct Rule {
    std::string name;
    std::string axis;
    double min = 0.0;
    double max = 0.0;
    std::vector<std::pair<std::string, std::string>> subs;  // (from, to)
    std::vector<std::vector<RuleCondition>> sets = {};
    std::string feature = {};

    friend bool operator==(const Rule&, const Rule&) = default;
};

template <class R, class W>
    requires std::same_as<std::remove_const_t<R>, Rule>
void walk_numbers(R& r, W& w) {
    w.bound(r.min);
    w.bound(r.max);
    for (auto& set : r.sets)
        for (auto& c : set) {
            if (c.min) w.bound(*c.min);
            if (c.max) w.bound(*c.max);
        }
}

// The font's rules as a variable font's feature variations hold them. Rules of one feature
// whose regions are the same join into one list of substitutions (the first rule's substitution
// of a glyph wins); where the regions of several lists overlap, a record for the overlap comes
// before the records of each alone, so that the first record whose box holds applies every list
// that holds there, in rule order, each to what the lists before it made.
struct RulePlan {
    struct Record {
        std::vector<RuleCondition> box;  // every end set; only the axes it narrows
        std::vector<std::size_t> lists;  // into `lists`, in the order they apply
    };
    std::string feature;  // "rvrn" when the rules name none
    std::vector<std::vector<std::pair<std::string, std::string>>> lists;
    std::vector<Record> records;
};
// One plan per feature, in the order the rules first name them. A rule whose conditions name an
// axis of none of `axes` never holds.
std::vector<RulePlan> plan_rules(const std::vector<Axis>& axes, const std::vector<Rule>& rules);
// Whether `box` holds at `location` (an axis left out is at its default).
bool box_holds(const std::vector<Axis>& axes, const std::vector<RuleCondition>& box, const Location& location);

struct CrossSource;


// A new member also takes a line at the end of the project file's font record (its array form
// is read by position) and a copy in the compiler's `with_one_layer`, whose bindings list every
// member (src/core/project/records.h says both).
struct Font {
    std::string format = "quillery/1";
    Info info;
    std::vector<Axis> axes;
    std::vector<Master> masters{Master{}};
    std::vector<Instance> instances;
    std::vector<Glyph> glyphs;
    NameMap<std::vector<std::string>> groups;
    std::string features;
    std::vector<Rule> rules;
    std::vector<Fix> fixes;
    std::vector<ScanGlyph> scans;
    bool auto_features = false;
    // The writers the source names, which alone generate code at build time; none: the source
    // names none, and every writer runs in its default mode (each leaves a feature of the font's
    // own code alone). A font made here, or a project that names none, appends its kerning pairs
    // after a kern block of its own, as projects always have been built.
    std::optional<std::vector<FeatureWriter>> feature_writers = std::vector<FeatureWriter>{
        {"KernFeatureWriter", "append"}, {"MarkFeatureWriter", "skip"}, {"GdefFeatureWriter", "skip"}, {"CursFeatureWriter", "skip"}};
    // Whether the glyphs' classes in the layout tables are those their anchors make (a glyph
    // with an answered "_X" anchor is a mark, the others take marks by their anchors), as a UFO
    // compiler makes them for a UFO that states none; otherwise they follow the glyphs' stated
    // classes and categories (`glyphdata::layout_class`).
    bool classes_from_anchors = false;
    std::shared_ptr<const CrossSource> cross;  // shared by copies of the font
    std::optional<ModuleGrid> modules;
    std::optional<LiquidStyle> liquid;
    std::optional<SpacingParams> spacing;
    NameMap<LiquidStyle> liquid_masters;
    std::vector<Poster> posters;
    std::vector<Board> boards;
    std::vector<std::vector<Rgba>> palettes;
    // The folder the feature code's `include(file)` statements are read from, as the font's
    // source has them: the folder its source lies in (absolute); empty for a font made here,
    // whose relative includes have nowhere to be read from. The statements stay as written.
    std::string include_folder;

    // Never saved.
    NameIndex name_index;  // a cache: lookups verify every entry they use
    // Code point → first glyph encoding it; kept and verified as `name_index` is.
    std::unordered_map<std::uint32_t, std::size_t> char_index;
    ImportNotes load_notes;
    std::shared_ptr<const ImportReport> import_report;
    // Where the feature code came from, when its source keeps it in pieces; shared by copies.
    std::shared_ptr<const FeatureOrigin> feature_origin;

    // Defined where the glyph, the layer and the other records it holds are complete
    // (core/model/font.cpp), so that this header need not include them.
    Font();
    Font(const Font&);
    Font(Font&&) noexcept;
    Font& operator=(const Font&);
    Font& operator=(Font&&) noexcept;
    ~Font();

    // --- lookups and structural edits ---
    std::optional<std::size_t> glyph_index(std::string_view name) const;
    const Glyph* glyph(std::string_view name) const;
    Glyph* glyph(std::string_view name);
    // First glyph in glyph order that encodes the code point.
    std::optional<std::size_t> glyph_for_char(std::uint32_t code_point) const;
    // Rebuilds `name_index` and `char_index`; gives layers of glyphs with a scanned image an identity scan transform.
    void reindex();
    // Position of the new glyph, or of the existing one of that name (the given one is dropped).
    std::size_t add_glyph(Glyph glyph);
    bool rename_glyph(std::string_view old_name, std::string_view new_name);
    void remove_glyphs(const std::vector<std::string>& names);
    std::string add_master(std::string_view name, std::string_view source_id);
    // Never leaves the font without a master.
    void remove_master(std::string_view id);
    const Master& default_master() const;
    const Master* master(std::string_view id) const;
    Master* master_mut(std::string_view id);
    LiquidStyle liquid_style(std::string_view master_id) const;

    // --- outline paths with components resolved (at most 16 levels below the start) ---
    BezPath layer_path(const Layer& layer, std::string_view master_id) const;
    BezPath glyph_path(std::string_view glyph_name, std::string_view master_id) const;
    void append_layer_path(const Layer& layer, std::string_view master_id, const Affine& t, int depth,
                           BezPath& out) const;

    // --- component cycles ---
    std::vector<std::string> component_bases(std::string_view glyph_name) const;
    std::optional<std::vector<std::string>> component_cycle_with(std::string_view glyph_name,
                                                                 const std::vector<std::string>& bases) const;
    std::optional<std::vector<std::string>> component_cycle() const;
    std::vector<std::string> break_component_cycles();

    // --- rules ---
    // Applies the rules for a location as the variable font's substitutions apply there
    // (`plan_rules`), then removes them all.
    void apply_rules(const Location& location);

    // --- repair ---
    bool is_finite() const;
    // Repairs every non-finite number (see repair.h) and answers how many changes it made; with
    // `where`, each record repaired is added to it, with the values repaired.
    std::size_t sanitize(std::vector<ImportNotes::Repair>* where = nullptr);

    // --- kerning ---
    double kern_value(std::string_view master_id, std::string_view left, std::string_view right) const;
    KernLookup kern_lookup(std::string_view master_id) const;
    // The glyph pairs that a glyph–group pair and a group–glyph pair of the masters both cover
    // (the glyph of the one in the other's group): a master applies the glyph–group pair where
    // it lists it, else the group–glyph pair, so the value of such a pair between masters
    // interpolates each master's own value for it, which no one of the two pairs holds.
    std::vector<std::pair<std::string, std::string>> crossed_kern_pairs() const;
    void set_kern(std::string_view master_id, std::string_view first, std::string_view second, double value);
    void set_kern_group(std::string_view glyph_name, std::string_view prefix, std::string_view name);
    std::optional<std::string> group_of(std::string_view glyph_name, std::string_view prefix) const;
};

// The two source fonts of a crossing.
struct CrossSource {
    Font a;
    Font b;
};

std::vector<std::string> master_ids(const std::vector<Master>& masters);

// --- locations ---
double location_distance_sq(const std::vector<Axis>& axes, const Master& master, const Location& location);
// {tag=value,...} in tag order; integral values without a fraction.
std::string brace_key(const Location& location);
std::optional<Location> brace_location(std::string_view text);

}  // namespace quillery::model

// ---------------------------------------------------------------------------------
// Axis values of imported variable fonts
// ---------------------------------------------------------------------------------
namespace quillery::sfnt {

// round(v) when within 0.01 of it, else rounded to three decimals; halves away from zero.
double snap_axis_value(double v);
double axis_value_from_normalized(const model::Axis& axis, float c);
double axis_value_from_fixed(const std::array<std::uint8_t, 4>& bytes);

}  // namespace quillery::sfnt
