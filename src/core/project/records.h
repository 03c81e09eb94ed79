// Inside the project module: the reader and writer of every record of the project file,
// and the codecs that let one record's table name another record as a field kind.
//
// Each record's table (glyph.cpp, font.cpp, outline.cpp, poster.cpp) is also the order of its
// array form, which files may use and which is read by position: a new field goes at the end
// of its table, never between two others (the array-form rows of
// tests/core/project_records_test.cpp fail when one is). A new member of `model::Glyph` or
// `model::Font` is also copied in `with_one_layer` (src/core/compile/pipeline.cpp), whose
// bindings list every member: the build stops there until it is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/model/board.h"
#include "core/model/declarations.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/poster.h"
#include "core/model/scan.h"

namespace quillery::project::rec {

// How a record's key is read: it must be there, or its absence gives the default.
inline constexpr json::Presence req = json::Presence::required;
inline constexpr json::Presence def = json::Presence::defaulted;

using json::Reader;

// A list read into one the thread keeps, then moved into place at its final size: most
// lists of a file are short (a contour's nodes, a layer's contours and anchors), and
// growing each one an element at a time cost more than reading it. A list of one kind
// never holds a list of the same kind.
template <class C, class V>
struct Gathered {
    static bool read(Reader& r, std::vector<V>& v) {
        thread_local std::vector<V> scratch;
        if (!json::List<C>::read(r, scratch)) return false;
        v.clear();
        v.reserve(scratch.size());
        std::move(scratch.begin(), scratch.end(), std::back_inserter(v));
        return true;
    }
    static void write(std::string& o, const std::vector<V>& v) { json::List<C>::write(o, v); }
};

// The range a number of a record is kept within. A file may claim any size, count or place;
// beyond what the editor itself lets a designer set, the views and tools would lay out
// pages of 1e308 millimetres or grids of 10^18 cells, so a number read outside its range
// takes the nearest end of it.
struct Span {
    double lo, hi;
};
template <const Span& S>
struct F64In {
    static bool read(Reader& r, double& v) {
        if (!r.read_f64(v)) return false;
        v = std::clamp(v, S.lo, S.hi);
        return true;
    }
    static void write(std::string& o, double v) { json::write_f64(o, v); }
};
struct CountSpan {
    std::uint64_t lo, hi;
};
template <const CountSpan& S>
struct U64In {
    static bool read(Reader& r, std::uint64_t& v) {
        if (!r.read_u64(v)) return false;
        v = std::clamp(v, S.lo, S.hi);
        return true;
    }
    static void write(std::string& o, std::uint64_t v) { json::write_u64(o, v); }
};
template <const CountSpan& S>
struct U32In {
    static bool read(Reader& r, std::uint32_t& v) {
        if (!r.read_u32(v)) return false;
        v = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, S.lo, S.hi));
        return true;
    }
    static void write(std::string& o, std::uint32_t v) { json::write_u64(o, v); }
};
template <const Span& S, std::size_t N>
struct FixedIn {
    static bool read(Reader& r, std::array<double, N>& v) {
        if (!json::Fixed<json::F64, N>::read(r, v)) return false;
        for (double& x : v) x = std::clamp(x, S.lo, S.hi);
        return true;
    }
    static void write(std::string& o, const std::array<double, N>& v) { json::Fixed<json::F64, N>::write(o, v); }
};

// The ranges shared by several records.
inline constexpr Span kPageSpan{-10'000.0, 10'000.0};       // a place on a poster page, mm
inline constexpr Span kPageSizeSpan{0.0, 2'000.0};          // a size on a poster page, mm
inline constexpr Span kUnitsSpan{-1'000'000.0, 1'000'000.0};  // a place in font units
inline constexpr Span kUnitSizeSpan{0.0, 1'000'000.0};      // a size in font units
inline constexpr Span kOpacitySpan{0.0, 1.0};
inline constexpr Span kScaleSpan{-1'000.0, 1'000.0};        // a scale factor
using Units = F64In<kUnitsSpan>;
// Keeps the nodes of contours within a span (both coordinates).
void bound_contours(std::vector<model::Contour>& contours, const Span& span);

bool read_node(Reader& r, model::Node& v);
void write_node(std::string& o, const model::Node& v);
using NodeC = json::Via<model::Node, read_node, write_node>;

bool read_contour(Reader& r, model::Contour& v);
void write_contour(std::string& o, const model::Contour& v);
using ContourC = json::Via<model::Contour, read_contour, write_contour>;

bool read_component(Reader& r, model::Component& v);
void write_component(std::string& o, const model::Component& v);
using ComponentC = json::Via<model::Component, read_component, write_component>;

bool read_anchor(Reader& r, model::Anchor& v);
void write_anchor(std::string& o, const model::Anchor& v);
using AnchorC = json::Via<model::Anchor, read_anchor, write_anchor>;

bool read_guide(Reader& r, model::Guide& v);
void write_guide(std::string& o, const model::Guide& v);
using GuideC = json::Via<model::Guide, read_guide, write_guide>;

bool read_note(Reader& r, model::Note& v);
void write_note(std::string& o, const model::Note& v);
using NoteC = json::Via<model::Note, read_note, write_note>;

bool read_stated_category(Reader& r, model::StatedCategory& v);
void write_stated_category(std::string& o, const model::StatedCategory& v);
using StatedCategoryC = json::Via<model::StatedCategory, read_stated_category, write_stated_category>;

bool read_smart_parts(Reader& r, model::SmartParts& v);
void write_smart_parts(std::string& o, const model::SmartParts& v);
using SmartPartsC = json::Via<model::SmartParts, read_smart_parts, write_smart_parts>;

bool read_color_layer(Reader& r, model::ColorLayer& v);
void write_color_layer(std::string& o, const model::ColorLayer& v);
using ColorLayerC = json::Via<model::ColorLayer, read_color_layer, write_color_layer>;

bool read_feature_writer(Reader& r, model::FeatureWriter& v);
void write_feature_writer(std::string& o, const model::FeatureWriter& v);
using FeatureWriterC = json::Via<model::FeatureWriter, read_feature_writer, write_feature_writer>;

bool read_brush(Reader& r, brush::Brush& v);
void write_brush(std::string& o, const brush::Brush& v);
using BrushC = json::Via<brush::Brush, read_brush, write_brush>;

bool read_seam(Reader& r, seam::Seam& v);
void write_seam(std::string& o, const seam::Seam& v);
using SeamC = json::Via<seam::Seam, read_seam, write_seam>;

bool read_liquid_node(Reader& r, liquid::LiquidNode& v);
void write_liquid_node(std::string& o, const liquid::LiquidNode& v);
using LiquidNodeC = json::Via<liquid::LiquidNode, read_liquid_node, write_liquid_node>;

bool read_liquid_stroke(Reader& r, liquid::LiquidStroke& v);
void write_liquid_stroke(std::string& o, const liquid::LiquidStroke& v);
using LiquidStrokeC = json::Via<liquid::LiquidStroke, read_liquid_stroke, write_liquid_stroke>;

bool read_liquid_style(Reader& r, liquid::LiquidStyle& v);
void write_liquid_style(std::string& o, const liquid::LiquidStyle& v);
using LiquidStyleC = json::Via<liquid::LiquidStyle, read_liquid_style, write_liquid_style>;

bool read_spacing(Reader& r, automate::SpacingParams& v);
void write_spacing(std::string& o, const automate::SpacingParams& v);
using SpacingC = json::Via<automate::SpacingParams, read_spacing, write_spacing>;

bool read_scan_image(Reader& r, scan::ScanImage& v);
void write_scan_image(std::string& o, const scan::ScanImage& v);
using ScanImageC = json::Via<scan::ScanImage, read_scan_image, write_scan_image>;

bool read_scan_glyph(Reader& r, scan::ScanGlyph& v);
void write_scan_glyph(std::string& o, const scan::ScanGlyph& v);
using ScanGlyphC = json::Via<scan::ScanGlyph, read_scan_glyph, write_scan_glyph>;

bool read_layer(Reader& r, model::Layer& v);
void write_layer(std::string& o, const model::Layer& v);
using LayerC = json::Via<model::Layer, read_layer, write_layer>;

bool read_glyph(Reader& r, model::Glyph& v);
void write_glyph(std::string& o, const model::Glyph& v);
using GlyphC = json::Via<model::Glyph, read_glyph, write_glyph>;

bool read_module_style(Reader& r, modules::ModuleStyle& v);
void write_module_style(std::string& o, const modules::ModuleStyle& v);
using ModuleStyleC = json::Via<modules::ModuleStyle, read_module_style, write_module_style>;

bool read_module_grid(Reader& r, modules::ModuleGrid& v);
void write_module_grid(std::string& o, const modules::ModuleGrid& v);
using ModuleGridC = json::Via<modules::ModuleGrid, read_module_grid, write_module_grid>;

bool read_fix(Reader& r, collide::Fix& v);
void write_fix(std::string& o, const collide::Fix& v);
using FixC = json::Via<collide::Fix, read_fix, write_fix>;

bool read_poster(Reader& r, poster::Poster& v);
void write_poster(std::string& o, const poster::Poster& v);
using PosterC = json::Via<poster::Poster, read_poster, write_poster>;

bool read_board(Reader& r, board::Board& v);
void write_board(std::string& o, const board::Board& v);
using BoardC = json::Via<board::Board, read_board, write_board>;

bool read_board_item(Reader& r, board::BoardItem& v);
void write_board_item(std::string& o, const board::BoardItem& v);
using BoardItemC = json::Via<board::BoardItem, read_board_item, write_board_item>;

bool read_info(Reader& r, model::Info& v);
void write_info(std::string& o, const model::Info& v);
using InfoC = json::Via<model::Info, read_info, write_info>;

bool read_axis(Reader& r, model::Axis& v);
void write_axis(std::string& o, const model::Axis& v);
using AxisC = json::Via<model::Axis, read_axis, write_axis>;

bool read_master(Reader& r, model::Master& v);
void write_master(std::string& o, const model::Master& v);
using MasterC = json::Via<model::Master, read_master, write_master>;

bool read_instance(Reader& r, model::Instance& v);
void write_instance(std::string& o, const model::Instance& v);
using InstanceC = json::Via<model::Instance, read_instance, write_instance>;

bool read_rule_condition(Reader& r, model::RuleCondition& v);
void write_rule_condition(std::string& o, const model::RuleCondition& v);
using RuleConditionC = json::Via<model::RuleCondition, read_rule_condition, write_rule_condition>;

bool read_rule(Reader& r, model::Rule& v);
void write_rule(std::string& o, const model::Rule& v);
using RuleC = json::Via<model::Rule, read_rule, write_rule>;

bool read_font(Reader& r, model::Font& v);
void write_font(std::string& o, const model::Font& v);
using FontC = json::Via<model::Font, read_font, write_font>;

// A transform as six numbers [a, b, c, d, e, f].
struct AffineC {
    static bool read(Reader& r, geom::Affine& t);
    static void write(std::string& o, const geom::Affine& t);
};

// A colour of three or four bytes.
using RgbC = json::Fixed<json::U8, 3>;
using RgbaC = json::Fixed<json::U8, 4>;

// Reads a variant holding a record: {"Name": payload}. A bare name is refused with the
// invalid-type error expecting `kinds[i]` ("newtype variant" or "struct variant").
// `read_payload(i)` reads the payload of variant i.
bool read_data_variant(Reader& r, std::span<const std::string_view> names,
                       std::span<const std::string_view> kinds,
                       bool (*read_payload)(Reader&, std::size_t index, void* out), void* out);
void write_variant_key(std::string& o, std::string_view name);  // {"Name":

}  // namespace quillery::project::rec
