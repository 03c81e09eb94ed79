// The font builder, private to the module: the stages of one build and the table writers,
// one file per table (glyf.cpp, hmtx.cpp, name.cpp, gvar.cpp, ...), each with its checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cff/cff.h"
#include "core/compile/detail.h"
#include "core/fea/fea.h"
#include "core/interp/interp.h"
#include "core/model/font.h"

namespace quillery::compile::detail {

using Clock = std::chrono::steady_clock;
inline double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

inline constexpr double F2DOT14_MAX = 32767.0 / 16384.0;
inline constexpr int MAX_COMPONENT_DEPTH = 64;
// A TrueType glyph counts its points in 16 bits, once its components are placed too.
inline constexpr std::size_t MAX_DRAWN_POINTS = 65535;

// A glyph's fault ("<what is wrong> : <glyph>" once worded).
Error fault(Error::Kind kind, std::string_view glyph);
// A value of one master (or intermediate layer) that `table` cannot hold, naming the master
// and the value: "<what is wrong> : <glyph> (master <master>, <value>)". A font metric
// (`metric_out_of_range`) is named by its tag instead of a glyph.
Error master_value_fault(Error::Kind kind, std::string_view table, std::string_view glyph, std::string_view master, double value);
Error too_many_points(std::string_view glyph);
Error nested_too_deep(std::string_view glyph);
// A fault of the kinds worded by a fixed text, or of a table's values, in `table`.
Error table_fault(Error::Kind kind, std::string_view table, std::vector<std::string> values = {});
// The advance width `table` holds for the glyph: its width rounded, halves away from zero. A
// width that is negative or past 16 bits is refused (`advance_out_of_range`), with the master
// and the width as drawn when `master` is named.
int checked_advance(double width, std::string_view glyph, std::string_view table, std::string_view master = {});

// Runs `work(i)` for i in [0, n) on a few threads, sixteen glyphs at a time: as many as
// `set_loop_workers` allowed on the calling thread (0: one per processor, at most 8).
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& work);
unsigned loop_workers();
void set_loop_workers(unsigned workers);

// ---- numbers as the tables store them ----

inline unsigned f2dot14(double v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(font_round(v * 16384.0))); }
inline unsigned f2dot14_of(double v) { return f2dot14(std::clamp(v, -2.0, F2DOT14_MAX)); }
inline std::int32_t fixed_16_16(double v) { return static_cast<std::int32_t>(font_round(v * 65536.0)); }
// A value of a 16-bit field of a font-wide table (`field` as the table's own format names it),
// rounded, halves away from zero. A value the field cannot hold is refused
// (`table_value_out_of_range`, naming the table, the field and the value), never clamped.
unsigned u16_of(double v, std::string_view table, std::string_view field);
int i16_of(double v, std::string_view table, std::string_view field);

// ---- outlines (outlines.cpp) ----

std::vector<QContour> glyph_contours(const ufo::UfoGlyph& g, double tolerance);
// One glyph in several sources (null where a source lacks it), converted together so that the
// quadratic splines match point for point.
std::vector<std::vector<QContour>> glyph_contours_joint(const std::vector<const ufo::UfoGlyph*>& sources, double tolerance);

// ---- the glyph table (glyf.cpp) ----

// Where an offset of the feature code falls in the part the build writes (from written_from):
// the innermost feature or lookup block open there ("feature"/"lookup", its name) and the line
// inside it, its opening line being 1; outside every block, an empty kind and the line of the
// written part.
struct WrittenPlace {
    const char* kind;
    std::string name;
    std::size_t line;
};
WrittenPlace written_place(std::string_view code, std::size_t written_from, std::size_t offset);

struct IntBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
};

// One glyph as the glyph table holds it, with what the other tables read of it.
struct Encoded {
    Bytes data;
    IntBox box;
    // Flattened through components: the points and contours of the whole drawing.
    std::vector<std::pair<double, double>> flat;
    std::size_t contours = 0;
    std::size_t points = 0;
    int depth = 0;  // component nesting, 0 for a simple glyph
    std::size_t components = 0;
};

// ---- the horizontal metrics (hmtx.cpp) ----

struct HorizontalMetrics {
    Bytes hmtx;
    std::size_t long_metrics = 0;  // glyphs with an advance of their own; the rest repeat the last one
    int max_advance = 0, min_lsb = 0, min_rsb = 0, max_extent = 0;
    IntBox font_box;
    std::int64_t width_sum = 0, width_count = 0;  // the glyphs with an advance, for the OS/2 average
    // Every glyph that has an outline has its left side bearing at its xMin (head flags bit 1).
    bool lsb_at_x_min = true;
};

// ---- one build ----

struct Build {
    const ufo::UfoFont& ufo;
    StageTimes& times;
    FontInfo info;
    std::vector<TtGlyph> glyphs;
    std::vector<Encoded> encoded;
    std::vector<int> advances;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> cmap;
    std::map<std::string, Bytes> layout;
    fea::Compiled features;

    // For the masters of a variable font: the layer to draw from instead of the default one,
    // the glyph order to keep (the default master's), the glyphs' contours converted with the
    // other masters', extra names and tables, and the step that adds the variation tables.
    const ufo::UfoLayer* source_layer = nullptr;
    const std::vector<std::string>* forced_order = nullptr;
    const std::unordered_map<std::string, std::vector<QContour>>* converted = nullptr;
    // Glyphs drawn whole: their components are scaled or turned differently in the masters,
    // which variations of offsets alone cannot express.
    const std::set<std::string, std::less<>>* decomposed = nullptr;
    bool synthesized_notdef = false;  // the default master draws no .notdef: neither does this one
    std::vector<bool> present;  // per glyph of the order: drawn by this source
    std::vector<std::pair<unsigned, std::string>> extra_names;
    std::function<void(Build&, std::vector<cff::SfntTable>&)> variation_tables;
    // A variable font's own work on the outlines' thread, beside the layout tables: before the
    // outlines, and once the glyph table is made (what `variation_tables` then adds).
    std::function<void()> before_outlines;
    std::function<void(const Build&)> after_glyph_table;
    std::vector<fea::Axis> fea_axes;
    std::vector<KernMaster> kern_masters;
    // Feature code of the variable font's own (its substitution rules), given the glyph order.
    std::function<std::string(const std::vector<TtGlyph>&)> variable_code;
    // What the caller asks beside the binary: the glyphs it names otherwise (`binary_names`),
    // the feature compiler's warnings once the binary is made (`feature_warnings` holds them
    // meanwhile, each placed as a fault of the code would be), its glyph order, its names.
    BuildRequest request;
    std::vector<Error> feature_warnings;

    Bytes run();

    // Stages (outlines.cpp, glyf.cpp, layout_tables.cpp).
    const ufo::UfoLayer& drawn_layer() const;
    std::vector<const ufo::UfoGlyph*> glyph_order() const;
    std::vector<TtGlyph> named_glyphs(const std::vector<const ufo::UfoGlyph*>& order) const;
    void outlines(const std::vector<const ufo::UfoGlyph*>& order);
    void map_characters();
    void glyph_table(Bytes& glyf, Bytes& loca, bool& long_loca);
    std::optional<Error> compile_layout(const std::vector<TtGlyph>& named);

    // Tables made once the stages are done, each in the file of its name.
    HorizontalMetrics horizontal_metrics() const;
    Bytes head_table(const HorizontalMetrics& hm, bool long_loca) const;
    Bytes hhea_table(const HorizontalMetrics& hm) const;
    Bytes maxp_table() const;
    Bytes os2_table(const HorizontalMetrics& hm) const;
    Bytes name_table() const;
    Bytes cmap_table() const;
    Bytes post_table() const;
    Bytes gasp_table() const;  // only when the info states gasp ranges
    // The glyphs' names in the binary (post.cpp): their production names from the source's lib.
    std::vector<std::string> binary_names() const;

    // The outlines and the glyph table on a thread of their own (with `before_outlines` and
    // `after_glyph_table`), the layout tables meanwhile; the outlines' time counts from `t0`.
    void parallel_stages(Clock::time_point t0, const std::vector<const ufo::UfoGlyph*>& order, Bytes& glyf, Bytes& loca,
                         bool& long_loca);
};

// ---- the variable font (variable.cpp, gvar.cpp, hvar.cpp, fvar.cpp, avar.cpp, mvar.cpp, stat.cpp) ----

// A source of the designspace: a master UFO, or one layer of it holding the intermediate
// drawings of some glyphs, with its normalised design location.
struct VarSource {
    std::string name;
    const ufo::UfoFont* ufo = nullptr;
    const ufo::UfoLayer* layer = nullptr;
    bool sparse = false;
    interp::NormLocation location;
};

struct VarAxis {
    model::Axis axis;  // user values, with the user → design map
    double design_min = 0, design_default = 0, design_max = 0;
    double normalize_design(double d) const {
        d = std::clamp(d, std::min(design_min, design_max), std::max(design_min, design_max));
        if (d < design_default && design_min < design_default) return (d - design_default) / (design_default - design_min);
        if (d > design_default && design_max > design_default) return (d - design_default) / (design_max - design_default);
        return 0.0;
    }
};

// One region's deltas of a glyph: x and y per point, phantom points last.
struct Tuple {
    interp::Region region;
    std::vector<int> x, y;  // one per point, phantom points last
    std::vector<bool> kept;  // points written; empty: all of them
};

struct VarBuild {
    std::vector<VarAxis> axes;
    std::vector<VarSource> sources;
    std::size_t default_source = 0;
    std::vector<std::string> order;               // the default master's glyph order
    std::vector<std::vector<TtGlyph>> drawn;      // per source, per glyph
    std::vector<std::vector<bool>> present;       // per source, per glyph
    std::vector<std::vector<Tuple>> tuples;       // per glyph
    std::vector<std::vector<std::pair<interp::Region, int>>> advance_deltas;  // per glyph

    // The models of the sets of sources that draw a glyph alike, made once each; glyphs
    // are varied on several threads.
    class Models {
    public:
        const interp::Model& of(const std::vector<bool>& mask, const std::vector<interp::NormLocation>& locations,
                                const std::vector<std::string>& axis_order);

    private:
        std::mutex mutex_;
        std::map<std::vector<bool>, interp::Model> models_;  // by the sources present
    };
    // Per glyph: one list of numbers per source (points, then the four phantom points), or
    // nothing when the source does not draw it alike.
    void glyph_variations(std::size_t gi, const std::vector<int>& default_advances, Models& models);
    std::vector<double> peak_of(const interp::Region& r) const;
    Bytes gvar() const;
    // Advance variations: one delta set per glyph, in glyph order, in one store without a map.
    Bytes hvar() const;
};

// Deltas in model order, each computed from the rounded deltas before it, so that the font
// reproduces every master's integer coordinates exactly.
std::vector<std::vector<int>> rounded_deltas(const interp::Model& model, const std::vector<std::vector<double>>& values);

Bytes fvar_table(const std::vector<VarAxis>& axes, const std::vector<std::pair<unsigned, model::Location>>& instances,
                 unsigned first_axis_name);
std::optional<Bytes> avar_table(const std::vector<VarAxis>& axes);
// A metric the MVAR table varies: its registered tag, the key a source states it under, and its
// name in both languages, as the build's refusals name it. Null for a tag of no such metric.
struct MvarMetricWords {
    const char* tag;
    const char* key;
    const char* fr;
    const char* en;
};
const MvarMetricWords* mvar_metric_words(std::string_view tag);
std::optional<Bytes> mvar_table(const std::vector<VarAxis>& axes, const std::vector<VarSource>& sources);
// The axes alone, named from `first_axis_name` on.
Bytes stat_table(const std::vector<VarAxis>& axes, unsigned first_axis_name);

// The UFO a designspace source names, read once however many sources name it.
using UfoLookup = std::function<const ufo::UfoFont&(const std::string& filename)>;

Bytes build_variable(const ufo::Designspace* doc, const UfoLookup& source_ufo, StageTimes& times, Clock::time_point t0,
                     const BuildRequest& request);
Bytes build_variable_file(const std::string& path, StageTimes& times, const BuildRequest& request);

}  // namespace quillery::compile::detail
