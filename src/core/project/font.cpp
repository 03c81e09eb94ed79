// Project-file forms of the font record and of the records that stand directly in it:
// naming, axes, masters with their kerning, instances, rules, crossing sources, collision
// fixes and the module grid.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/board/board.h"
#include "core/model/tables.h"
#include "core/project/records.h"

namespace quillery::project::rec {

using json::Bool;
using json::F64;
using json::F64OrNull;
using json::field;
using json::Fixed;
using json::List;
using json::Map;
using json::Opt;
using json::Pair;
using json::Presence;
using json::Record;
using json::Str;
using json::U16;
using json::U32;
using json::U64;

namespace {

constexpr std::string_view kFixKinds[] = {"Ligature", "Alternate"};
using FixKindC = json::Enum<collide::FixKind, kFixKinds>;

const Record<model::NameRecord>& name_record() {
    using model::NameRecord;
    static const Record<NameRecord> rec{
        "struct NameRecord",
        {
            field<&NameRecord::id, U16>("id", req),
            field<&NameRecord::platform, U16>("platform"),
            field<&NameRecord::encoding, U16>("encoding"),
            field<&NameRecord::language, U16>("language"),
            field<&NameRecord::text, Str>("text", req),
        },
    };
    return rec;
}

struct NameRecordC {
    static bool read(Reader& r, model::NameRecord& v) { return json::read_record(r, name_record(), v); }
    static void write(std::string& o, const model::NameRecord& v) { json::write_record(o, name_record(), v); }
};

// The project form of each kind of table value.
template <class T>
struct TableForm;
template <>
struct TableForm<std::optional<std::uint16_t>> {
    using type = Opt<U16>;
};
template <>
struct TableForm<std::optional<bool>> {
    using type = Opt<Bool>;
};
template <>
struct TableForm<std::optional<std::string>> {
    using type = Opt<Str>;
};
template <class E, std::size_t N>
struct TableForm<std::optional<std::array<E, N>>> {
    using type = Opt<Fixed<std::conditional_t<std::is_same_v<E, std::uint8_t>, json::U8, json::U32>, N>>;
};
template <>
struct TableForm<std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>>> {
    using type = Opt<List<Pair<U16, U16>>>;
};
template <>
struct TableForm<std::vector<std::pair<std::uint16_t, std::string>>> {
    using type = List<Pair<U16, Str>>;
};
template <>
struct TableForm<std::vector<std::string>> {
    using type = List<Str>;
};
template <>
struct TableForm<std::vector<model::NameRecord>> {
    using type = List<NameRecordC>;
};

// One field per table value, under its project key, written only when the source states it.
const Record<model::TableValues>& table_values_record() {
    using model::TableValues;
    static const Record<TableValues> rec = [] {
        Record<TableValues> out{"struct TableValues", {}};
        TableValues::each([&](const model::TableField& d, auto member) {
            constexpr auto pointer = decltype(member)::pointer;
            using Form = typename TableForm<std::remove_cvref_t<decltype(std::declval<TableValues&>().*pointer)>>::type;
            out.fields.push_back(field<pointer, Form>(d.project_key, def, [](const TableValues& t) { return model::stated(t.*pointer); }));
        });
        return out;
    }();
    return rec;
}

struct TableValuesC {
    static bool read(Reader& r, model::TableBox& v) { return json::read_record(r, table_values_record(), *v); }
    static void write(std::string& o, const model::TableBox& v) { json::write_record(o, table_values_record(), *v); }
};

// Units per em as the font formats allow them: 16 to 16384. A font of 0 units per em would
// load and then fail far from its cause (a mark offset out of bounds at export), so the file
// is refused here, naming the value.
struct UpmC {
    static bool read(Reader& r, std::uint16_t& v) {
        if (!r.read_u16(v)) return false;
        if (v >= 16 && v <= 16384) return true;
        json::Number n;
        n.u = v;
        return r.invalid_value_range(n, "units per em from 16 to 16384", "des unités par cadratin de 16 à 16384");
    }
    static void write(std::string& o, std::uint16_t v) { json::write_u64(o, v); }
};

const Record<model::Info>& info_record() {
    using model::Info;
    static const Record<Info> rec{
        "struct Info",
        {
            field<&Info::family, Str>("family"),
            field<&Info::designer, Str>("designer"),
            field<&Info::designer_url, Str>("designer_url"),
            field<&Info::manufacturer, Str>("manufacturer"),
            field<&Info::manufacturer_url, Str>("manufacturer_url"),
            field<&Info::copyright, Str>("copyright"),
            field<&Info::license, Str>("license"),
            field<&Info::license_url, Str>("license_url"),
            field<&Info::description, Str>("description"),
            field<&Info::vendor_id, Str>("vendor_id"),
            field<&Info::version_major, U16>("version_major"),
            field<&Info::version_minor, U16>("version_minor"),
            field<&Info::upm, UpmC>("upm"),
            // Written only when the source states any, so that older files read as before.
            field<&Info::tables, TableValuesC>("tables", def, [](const Info& i) { return !i.tables->empty(); }),
        },
    };
    return rec;
}

const Record<model::Axis>& axis_record() {
    using model::Axis;
    static const Record<Axis> rec{
        "struct Axis",
        {
            field<&Axis::tag, Str>("tag", req),
            field<&Axis::name, Str>("name", req),
            field<&Axis::min, F64>("min", req),
            field<&Axis::default_, F64>("default", req),
            field<&Axis::max, F64>("max", req),
            field<&Axis::map, List<Pair<F64, F64>>>("map", def, [](const Axis& a) { return !a.map.empty(); }),
            field<&Axis::label, Str>("label", def, [](const Axis& a) { return !a.label.empty(); }),
        },
    };
    return rec;
}

const Record<model::LineMetrics>& line_metrics_record() {
    using model::LineMetrics;
    constexpr Presence opt = Presence::optional;
    static const Record<LineMetrics> rec{
        "struct LineMetrics",
        {
            field<&LineMetrics::hhea_ascender, Opt<F64>>("hhea_ascender", opt, [](const LineMetrics& m) { return m.hhea_ascender.has_value(); }),
            field<&LineMetrics::hhea_descender, Opt<F64>>("hhea_descender", opt, [](const LineMetrics& m) { return m.hhea_descender.has_value(); }),
            field<&LineMetrics::hhea_line_gap, Opt<F64>>("hhea_line_gap", opt, [](const LineMetrics& m) { return m.hhea_line_gap.has_value(); }),
            field<&LineMetrics::typo_ascender, Opt<F64>>("typo_ascender", opt, [](const LineMetrics& m) { return m.typo_ascender.has_value(); }),
            field<&LineMetrics::typo_descender, Opt<F64>>("typo_descender", opt, [](const LineMetrics& m) { return m.typo_descender.has_value(); }),
            field<&LineMetrics::typo_line_gap, Opt<F64>>("typo_line_gap", opt, [](const LineMetrics& m) { return m.typo_line_gap.has_value(); }),
            field<&LineMetrics::win_ascent, Opt<F64>>("win_ascent", opt, [](const LineMetrics& m) { return m.win_ascent.has_value(); }),
            field<&LineMetrics::win_descent, Opt<F64>>("win_descent", opt, [](const LineMetrics& m) { return m.win_descent.has_value(); }),
            field<&LineMetrics::underline_position, Opt<F64>>("underline_position", opt, [](const LineMetrics& m) { return m.underline_position.has_value(); }),
            field<&LineMetrics::underline_thickness, Opt<F64>>("underline_thickness", opt, [](const LineMetrics& m) { return m.underline_thickness.has_value(); }),
            field<&LineMetrics::strikeout_size, Opt<F64>>("strikeout_size", def, [](const LineMetrics& m) { return m.strikeout_size.has_value(); }),
            field<&LineMetrics::strikeout_position, Opt<F64>>("strikeout_position", def, [](const LineMetrics& m) { return m.strikeout_position.has_value(); }),
            field<&LineMetrics::subscript_x_size, Opt<F64>>("subscript_x_size", def, [](const LineMetrics& m) { return m.subscript_x_size.has_value(); }),
            field<&LineMetrics::subscript_y_size, Opt<F64>>("subscript_y_size", def, [](const LineMetrics& m) { return m.subscript_y_size.has_value(); }),
            field<&LineMetrics::subscript_x_offset, Opt<F64>>("subscript_x_offset", def, [](const LineMetrics& m) { return m.subscript_x_offset.has_value(); }),
            field<&LineMetrics::subscript_y_offset, Opt<F64>>("subscript_y_offset", def, [](const LineMetrics& m) { return m.subscript_y_offset.has_value(); }),
            field<&LineMetrics::superscript_x_size, Opt<F64>>("superscript_x_size", def, [](const LineMetrics& m) { return m.superscript_x_size.has_value(); }),
            field<&LineMetrics::superscript_y_size, Opt<F64>>("superscript_y_size", def, [](const LineMetrics& m) { return m.superscript_y_size.has_value(); }),
            field<&LineMetrics::superscript_x_offset, Opt<F64>>("superscript_x_offset", def, [](const LineMetrics& m) { return m.superscript_x_offset.has_value(); }),
            field<&LineMetrics::superscript_y_offset, Opt<F64>>("superscript_y_offset", def, [](const LineMetrics& m) { return m.superscript_y_offset.has_value(); }),
            field<&LineMetrics::caret_slope_rise, Opt<F64>>("caret_slope_rise", def, [](const LineMetrics& m) { return m.caret_slope_rise.has_value(); }),
            field<&LineMetrics::caret_slope_run, Opt<F64>>("caret_slope_run", def, [](const LineMetrics& m) { return m.caret_slope_run.has_value(); }),
            field<&LineMetrics::caret_offset, Opt<F64>>("caret_offset", def, [](const LineMetrics& m) { return m.caret_offset.has_value(); }),
        },
    };
    return rec;
}

struct LineMetricsC {
    static bool read(Reader& r, model::LineMetrics& v) { return json::read_record(r, line_metrics_record(), v); }
    static void write(std::string& o, const model::LineMetrics& v) { json::write_record(o, line_metrics_record(), v); }
};

const Record<model::Master>& master_record() {
    using model::Master;
    static const Record<Master> rec{
        "struct Master",
        {
            field<&Master::id, Str>("id"),
            field<&Master::name, Str>("name"),
            field<&Master::location, Map<F64>>("location"),
            field<&Master::ascender, F64OrNull>("ascender"),
            field<&Master::descender, F64OrNull>("descender"),
            field<&Master::x_height, F64OrNull>("x_height"),
            field<&Master::cap_height, F64OrNull>("cap_height"),
            field<&Master::italic_angle, F64OrNull>("italic_angle"),
            field<&Master::line_gap, F64OrNull>("line_gap"),
            // A first name given twice has its map replaced whole; null pairs read as NaN
            // and are removed by the repair that follows every load.
            field<&Master::kerning, Map<Map<F64OrNull>>>("kerning"),
            field<&Master::guides, List<GuideC>>("guides"),
            // Written only when the source declares any, so that older files read as before.
            field<&Master::declared, LineMetricsC>("line_metrics", def, [](const Master& m) { return !m.declared.empty(); }),
            field<&Master::numbers, Map<F64>>("numbers", def, [](const Master& m) { return !m.numbers.empty(); }),
            field<&Master::source_id, Str>("source_id", def, [](const Master& m) { return !m.source_id.empty(); }),
            field<&Master::source_index, Opt<U32>>("source_index", def, [](const Master& m) { return m.source_index.has_value(); }),
        },
    };
    return rec;
}

const Record<model::Instance>& instance_record() {
    using model::Instance;
    static const Record<Instance> rec{
        "struct Instance",
        {
            field<&Instance::name, Str>("name"),
            field<&Instance::location, Map<F64>>("location"),
            // The naming fields are written only when set, so that older files read as before.
            field<&Instance::family, Str>("family", def, [](const Instance& i) { return !i.family.empty(); }),
            field<&Instance::link_style, Str>("link_style", def, [](const Instance& i) { return !i.link_style.empty(); }),
            field<&Instance::bold, Bool>("bold", def, [](const Instance& i) { return i.bold; }),
            field<&Instance::italic, Bool>("italic", def, [](const Instance& i) { return i.italic; }),
            field<&Instance::linking_stated, Bool>("linking_stated", def, [](const Instance& i) { return i.linking_stated; }),
            field<&Instance::panose, Opt<Fixed<json::U8, 10>>>("panose", def,
                                                                [](const Instance& i) { return i.panose.has_value(); }),
            field<&Instance::fixed_pitch, Opt<Bool>>("fixed_pitch", def,
                                                      [](const Instance& i) { return i.fixed_pitch.has_value(); }),
            field<&Instance::replaced_features, List<Pair<Str, Str>>>("replaced_features", def,
                                                                     [](const Instance& i) { return !i.replaced_features.empty(); }),
            field<&Instance::style_map_family, Str>("style_map_family", def,
                                                    [](const Instance& i) { return !i.style_map_family.empty(); }),
            field<&Instance::style_map_style, Str>("style_map_style", def,
                                                   [](const Instance& i) { return !i.style_map_style.empty(); }),
            field<&Instance::production_names, Opt<Bool>>("production_names", def,
                                                           [](const Instance& i) { return i.production_names.has_value(); }),
            field<&Instance::metrics, LineMetricsC>("line_metrics", def, [](const Instance& i) { return !i.metrics.empty(); }),
        },
    };
    return rec;
}

const Record<model::RuleCondition>& rule_condition_record() {
    using model::RuleCondition;
    constexpr Presence opt = Presence::optional;
    static const Record<RuleCondition> rec{
        "struct RuleCondition",
        {
            field<&RuleCondition::axis, Str>("axis", Presence::required),
            field<&RuleCondition::min, Opt<F64>>("min", opt),
            field<&RuleCondition::max, Opt<F64>>("max", opt),
        },
    };
    return rec;
}

const Record<model::Rule>& rule_record() {
    using model::Rule;
    static const Record<Rule> rec{
        "struct Rule",
        {
            field<&Rule::name, Str>("name"),
            field<&Rule::axis, Str>("axis"),
            field<&Rule::min, F64>("min"),
            field<&Rule::max, F64>("max"),
            field<&Rule::subs, List<Pair<Str, Str>>>("subs"),
            // A rule of several conditions, and one whose substitutions go elsewhere than
            // "rvrn": written only then, so that older files read as before.
            field<&Rule::sets, List<List<RuleConditionC>>>("sets", def, [](const Rule& r) { return !r.sets.empty(); }),
            field<&Rule::feature, Str>("feature", def, [](const Rule& r) { return !r.feature.empty(); }),
        },
    };
    return rec;
}

const Record<model::CrossSource>& cross_record() {
    using model::CrossSource;
    static const Record<CrossSource> rec{
        "struct CrossSource",
        {
            field<&CrossSource::a, FontC>("a", req),
            field<&CrossSource::b, FontC>("b", req),
        },
    };
    return rec;
}

// The crossing sources, shared by copies of the font.
struct CrossC {
    static bool read(Reader& r, std::shared_ptr<const model::CrossSource>& v) {
        if (r.take_null()) {
            v.reset();
            return !r.failed();
        }
        auto cross = std::make_shared<model::CrossSource>();
        if (!json::read_record(r, cross_record(), *cross)) return false;
        v = std::move(cross);
        return true;
    }
    static void write(std::string& o, const std::shared_ptr<const model::CrossSource>& v) {
        if (v) json::write_record(o, cross_record(), *v);
        else json::write_null(o);
    }
};

// The pieces of a source's feature code; their text is the font's feature code, as it was
// when the pieces were written (see `read_font`).
constexpr std::string_view kPieceKinds[] = {"class", "prefix", "feature"};
using PieceKindC = json::Enum<model::FeaturePiece::Kind, kPieceKinds>;

const Record<model::FeaturePiece>& feature_piece_record() {
    using model::FeaturePiece;
    static const Record<FeaturePiece> rec{
        "struct FeaturePiece",
        {
            field<&FeaturePiece::kind, PieceKindC>("kind", req),
            field<&FeaturePiece::name, Str>("name"),
            field<&FeaturePiece::begin, U64>("begin"),
            field<&FeaturePiece::end, U64>("end"),
            field<&FeaturePiece::automatic, Bool>("automatic", def, [](const FeaturePiece& p) { return p.automatic; }),
            field<&FeaturePiece::disabled, Bool>("disabled", def, [](const FeaturePiece& p) { return p.disabled; }),
            field<&FeaturePiece::code, Str>("code", def, [](const FeaturePiece& p) { return !p.code.empty(); }),
            field<&FeaturePiece::notes, Str>("notes", def, [](const FeaturePiece& p) { return !p.notes.empty(); }),
            field<&FeaturePiece::labels, List<Pair<Str, Str>>>("labels", def, [](const FeaturePiece& p) { return !p.labels.empty(); }),
        },
    };
    return rec;
}

struct FeaturePieceC {
    static bool read(Reader& r, model::FeaturePiece& v) {
        v = model::FeaturePiece{};
        return json::read_record(r, feature_piece_record(), v);
    }
    static void write(std::string& o, const model::FeaturePiece& v) { json::write_record(o, feature_piece_record(), v); }
};

struct FeatureOriginC {
    static bool read(Reader& r, std::shared_ptr<const model::FeatureOrigin>& v) {
        if (r.take_null()) {
            v.reset();
            return !r.failed();
        }
        auto origin = std::make_shared<model::FeatureOrigin>();
        if (!List<FeaturePieceC>::read(r, origin->pieces)) return false;
        v = std::move(origin);
        return true;
    }
    static void write(std::string& o, const std::shared_ptr<const model::FeatureOrigin>& v) {
        if (v) List<FeaturePieceC>::write(o, v->pieces);
        else json::write_null(o);
    }
};

const Record<collide::Fix>& fix_record() {
    using collide::Fix;
    static const Record<Fix> rec{
        "struct Fix",
        {
            field<&Fix::first, Str>("first", req),
            field<&Fix::second, Str>("second", req),
            field<&Fix::kind, FixKindC>("kind", req),
        },
    };
    return rec;
}

// A lit cell names its column and row in a byte each: a grid has at most 256 of either.
// The rest is what the Lab lets a designer set, with room for a cell of any sensible size.
constexpr CountSpan kCellCountSpan{1, 256};
constexpr CountSpan kBelowSpan{0, 256};
constexpr Span kCellSpan{0.0, 100'000.0};
constexpr Span kBridgeSpan{0.0, 1.0};
constexpr Span kFilletSpan{0.0, 0.5};
constexpr Span kShapeSpan{1.0, 12.0};
constexpr Span kModuleSizeSpan{0.0, 4.0};

const Record<modules::ModuleStyle>& module_style_record() {
    using modules::ModuleStyle;
    static const Record<ModuleStyle> rec{
        "struct ModuleStyle",
        {
            field<&ModuleStyle::shape, FixedIn<kShapeSpan, 4>>("shape", req),
            field<&ModuleStyle::size, FixedIn<kModuleSizeSpan, 4>>("size", req),
        },
    };
    return rec;
}

const Record<modules::ModuleGrid>& module_grid_record() {
    using modules::ModuleGrid;
    static const Record<ModuleGrid> rec{
        "struct ModuleGrid",
        {
            field<&ModuleGrid::cols, U64In<kCellCountSpan>>("cols"),
            field<&ModuleGrid::rows, U64In<kCellCountSpan>>("rows"),
            field<&ModuleGrid::below, U64In<kBelowSpan>>("below"),
            field<&ModuleGrid::cell, F64In<kCellSpan>>("cell"),
            field<&ModuleGrid::bridge, F64In<kBridgeSpan>>("bridge"),
            field<&ModuleGrid::diagonals, Bool>("diagonals"),
            field<&ModuleGrid::fillet, F64In<kFilletSpan>>("fillet"),
            field<&ModuleGrid::style, ModuleStyleC>("style"),
            field<&ModuleGrid::per_master, Map<ModuleStyleC>>("per_master"),
        },
    };
    return rec;
}

const Record<model::Font>& font_record() {
    using model::Font;
    static const Record<Font> rec{
        "struct Font",
        {
            field<&Font::format, Str>("format"),
            field<&Font::info, InfoC>("info"),
            field<&Font::axes, List<AxisC>>("axes"),
            field<&Font::masters, List<MasterC>>("masters"),
            field<&Font::instances, List<InstanceC>>("instances"),
            field<&Font::glyphs, List<GlyphC>>("glyphs"),
            field<&Font::groups, Map<List<Str>>>("groups"),
            field<&Font::features, Str>("features"),
            field<&Font::rules, List<RuleC>>("rules"),
            field<&Font::fixes, List<FixC>>("fixes"),
            field<&Font::scans, List<ScanGlyphC>>("scans"),
            field<&Font::auto_features, Bool>("auto_features"),
            // Written where it is not a new font's: a source's "none" is written as null.
            field<&Font::feature_writers, Opt<List<FeatureWriterC>>>("feature_writers", def,
                                                                    [](const Font& f) {
                                                                        static const auto made_here = Font{}.feature_writers;
                                                                        return f.feature_writers != made_here;
                                                                    }),
            field<&Font::cross, CrossC>("cross", def, [](const Font& f) { return f.cross != nullptr; }),
            field<&Font::modules, Opt<ModuleGridC>>("modules", def, [](const Font& f) { return f.modules.has_value(); }),
            field<&Font::liquid, Opt<LiquidStyleC>>("liquid", def, [](const Font& f) { return f.liquid.has_value(); }),
            field<&Font::spacing, Opt<SpacingC>>("spacing", def, [](const Font& f) { return f.spacing.has_value(); }),
            field<&Font::liquid_masters, Map<LiquidStyleC>>("liquid_masters", def,
                                                           [](const Font& f) { return !f.liquid_masters.empty(); }),
            field<&Font::posters, List<PosterC>>("posters", def, [](const Font& f) { return !f.posters.empty(); }),
            field<&Font::boards, List<BoardC>>("boards", def, [](const Font& f) { return !board::all_empty(f.boards); }),
            field<&Font::palettes, List<List<RgbaC>>>("palettes", def, [](const Font& f) { return !f.palettes.empty(); }),
            field<&Font::classes_from_anchors, Bool>("classes_from_anchors", def, [](const Font& f) { return f.classes_from_anchors; }),
            // Written while the feature code is still the text of its source's pieces.
            field<&Font::feature_origin, FeatureOriginC>("feature_pieces", def,
                                                         [](const Font& f) { return f.feature_origin && f.feature_origin->text == f.features; }),
            // Where the feature code's includes are read: the folder of the font's source.
            field<&Font::include_folder, Str>("include_folder", def, [](const Font& f) { return !f.include_folder.empty(); }),
        },
    };
    return rec;
}

}  // namespace

bool read_info(Reader& r, model::Info& v) {
    v = model::Info{};
    return json::read_record(r, info_record(), v);
}
void write_info(std::string& o, const model::Info& v) { json::write_record(o, info_record(), v); }
bool read_axis(Reader& r, model::Axis& v) { return json::read_record(r, axis_record(), v); }
void write_axis(std::string& o, const model::Axis& v) { json::write_record(o, axis_record(), v); }
bool read_master(Reader& r, model::Master& v) {
    v = model::Master{};
    return json::read_record(r, master_record(), v);
}
void write_master(std::string& o, const model::Master& v) { json::write_record(o, master_record(), v); }
bool read_instance(Reader& r, model::Instance& v) { return json::read_record(r, instance_record(), v); }
void write_instance(std::string& o, const model::Instance& v) { json::write_record(o, instance_record(), v); }
bool read_rule_condition(Reader& r, model::RuleCondition& v) { return json::read_record(r, rule_condition_record(), v); }
void write_rule_condition(std::string& o, const model::RuleCondition& v) { json::write_record(o, rule_condition_record(), v); }
bool read_rule(Reader& r, model::Rule& v) { return json::read_record(r, rule_record(), v); }
void write_rule(std::string& o, const model::Rule& v) { json::write_record(o, rule_record(), v); }
bool read_fix(Reader& r, collide::Fix& v) { return json::read_record(r, fix_record(), v); }
void write_fix(std::string& o, const collide::Fix& v) { json::write_record(o, fix_record(), v); }
bool read_module_style(Reader& r, modules::ModuleStyle& v) { return json::read_record(r, module_style_record(), v); }
void write_module_style(std::string& o, const modules::ModuleStyle& v) {
    json::write_record(o, module_style_record(), v);
}
bool read_module_grid(Reader& r, modules::ModuleGrid& v) {
    v = modules::ModuleGrid{};
    if (!json::read_record(r, module_grid_record(), v)) return false;
    // The bounds every builder of module glyphs keeps to (modules::bound_dimensions): a file
    // never brings a grid that would take forever to draw.
    v.cols = std::clamp<std::uint64_t>(v.cols, 1, 64);
    v.rows = std::clamp<std::uint64_t>(v.rows, 1, 64);
    v.below = std::min<std::uint64_t>(v.below, 32);
    return true;
}
void write_module_grid(std::string& o, const modules::ModuleGrid& v) {
    json::write_record(o, module_grid_record(), v);
}
bool read_font(Reader& r, model::Font& v) {
    v = model::Font{};
    if (!json::read_record(r, font_record(), v)) return false;
    // The pieces hold the feature code they were saved with; pieces that do not fit in it are
    // none.
    if (v.feature_origin) {
        auto origin = std::make_shared<model::FeatureOrigin>(*v.feature_origin);
        origin->text = v.features;
        const bool fit = std::all_of(origin->pieces.begin(), origin->pieces.end(), [&](const model::FeaturePiece& p) {
            return p.begin <= p.end && p.end <= origin->text.size();
        });
        if (fit) v.feature_origin = std::move(origin);
        else v.feature_origin.reset();
    }
    return true;
}
void write_font(std::string& o, const model::Font& v) { json::write_record(o, font_record(), v); }

}  // namespace quillery::project::rec
