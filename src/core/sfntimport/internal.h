// Shared by the stages of the import: bounds-checked reading of OpenType layout structures
// (every read past the end gives 0 or nothing), and the stages' entry points.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/sfntimport/sfntimport.h"

namespace quillery::fea {
class GlyphMap;
}

namespace quillery::sfntimport::detail {

inline bool fits(Span b, std::size_t at, std::size_t n) { return at <= b.size() && b.size() - at >= n; }
inline std::uint16_t u16(Span b, std::size_t at) {
    return fits(b, at, 2) ? static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]) : 0;
}
inline std::int16_t i16(Span b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
inline std::uint32_t u32(Span b, std::size_t at) {
    return fits(b, at, 4) ? (std::uint32_t{u16(b, at)} << 16) | u16(b, at + 2) : 0;
}
// The bytes from `at` to the end, or nothing when `at` is 0 or leaves fewer than `min` bytes.
inline std::optional<Span> at_offset(Span b, std::size_t at, std::size_t min) {
    if (at == 0 || !fits(b, at, min)) return std::nullopt;
    return b.subspan(at);
}

// Tag bytes as text with white space trimmed at both ends ("TRK " → "TRK").
std::string tag_text(Span b, std::size_t at);

// The most entries one coverage or class table may expand to; a range table can claim far
// more glyphs than a font holds, and shared offsets would multiply them.
inline constexpr std::size_t max_table_entries = 1u << 20;
// The most records a layout stage writes (rules, pairs, anchors); real fonts stay far below.
inline constexpr std::size_t max_layout_entries = 4'000'000;

// Coverage in coverage order: (glyph, coverage index). Nothing when unreadable.
std::optional<std::vector<std::pair<std::uint16_t, std::uint32_t>>> read_coverage(Span table);
// ClassDef as glyph → class for the glyphs below `classes.size()`, which come in as 0 (glyphs the
// table does not list keep class 0). False, `classes` unchanged, when unreadable.
bool read_class_def(Span table, std::vector<std::uint16_t>& classes);

// A lookup with its subtables, extension subtables resolved to the tables they wrap. `type` is
// the wrapped type; nothing when the wrapped types disagree or the lookup cannot be read.
struct Lookup {
    std::uint16_t type = 0;
    std::uint16_t flag = 0;
    std::vector<Span> subtables;
};
// The lookup `index` of a LookupList (from its start to the end of the layout table).
// `extension_type` is 7 for GSUB, 9 for GPOS.
std::optional<Lookup> read_lookup(Span lookup_list, std::uint16_t index, std::uint16_t extension_type);

// An item variation store (GDEF's) with its deltas at a location.
class VarStore {
public:
    explicit VarStore(Span store) : store_(store) {}
    // The delta of (outer, inner) at normalised 2.14 coordinates; 0 when unreadable.
    double delta(std::uint16_t outer, std::uint16_t inner, const std::vector<std::int16_t>& coords) const;

private:
    Span store_;
};

// The value of one 2.14 coordinate.
inline double f2dot14(std::int16_t v) { return v / 16384.0; }
// Rounds half away from zero.
double round_half_away(double v);

// ---- Stages ----

// What the masters stage hands back to the driver.
struct MasterSet {
    std::vector<ImportMaster> masters;
    std::size_t default_index = 0;
};
MasterSet import_masters(const sfnt::Reader& reader, model::Font& font, const std::string& subfamily,
                         ImportReport& report);

// Where the paths drawn for the outlines begin their contours, kept for the components of
// TrueType composites at the masters other than the default: per master, per glyph, the
// elements of its path and the (element, point) of each move.
struct DrawnStarts {
    struct Start {
        std::uint32_t element;
        sfnt::Point p;
    };
    struct Master {
        std::vector<Start> starts;
        std::vector<std::uint32_t> begin;  // per glyph, then the end: its run of `starts`
        std::vector<std::uint32_t> elements;
    };
    std::vector<Master> masters;  // empty when nothing was kept
    std::span<const Start> of(std::size_t m, std::size_t g) const {
        const Master& x = masters[m];
        return std::span(x.starts).subspan(x.begin[g], x.begin[g + 1] - x.begin[g]);
    }
};
// Layers of every glyph in every master; returns the number of incompatible glyphs. The font's
// glyphs must exist, in glyph order. `starts` receives the contour starts of a TrueType font
// with more than one master.
std::size_t import_outlines(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
                            std::size_t default_index, DrawnStarts& starts);
// The same in runs of glyphs that may be drawn at the same time, each on its own thread: a
// run writes only its glyphs' layers. `finish` joins the runs' contour starts, once all are
// drawn, and returns the number of incompatible glyphs.
class OutlineJob {
public:
    OutlineJob(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
               std::size_t default_index, std::size_t chunk_glyphs);
    std::size_t chunks() const { return chunks_.size(); }
    void draw(std::size_t chunk);
    std::size_t finish(DrawnStarts& starts);

private:
    struct Chunk {
        std::vector<DrawnStarts::Master> starts;  // `begin` without its leading 0
        std::size_t incompatible = 0;
    };
    const sfnt::Reader& reader_;
    model::Font& font_;
    const std::vector<ImportMaster>& masters_;
    std::size_t default_index_;
    bool truetype_;
    bool keep_starts_;
    std::size_t chunk_glyphs_;
    std::vector<Chunk> chunks_;
    std::vector<bool> composite_;  // drawn without contours: their components replace them
};
// Missing x-heights and cap heights measured on "x" and "H".
void measure_heights(model::Font& font, std::size_t default_index);
// TrueType composites among the glyphs [begin, end) get their components back; runs of glyphs
// may be done at the same time.
void import_components(const sfnt::Reader& reader, model::Font& font, const std::vector<ImportMaster>& masters,
                       std::size_t default_index, const DrawnStarts& starts, std::size_t begin, std::size_t end);

// The layout stage, in parts that may run at the same time as the outlines: what GPOS holds,
// read first; kerning from the kern feature's pair lookups (or the legacy kern table), which
// writes the font's groups and masters' kerning only; anchors, once the outlines and heights
// are in place; substitutions (see below).
struct PositioningPlan {
    std::set<LangSys> systems;  // the language systems GPOS names
    bool gpos_usable = false;
    std::optional<Span> lookup_list;
    std::vector<std::uint16_t> kern_lookups;  // sorted
    std::vector<std::uint16_t> mark_lookups;  // mark-to-base and mark-to-mark
    // Kind (French key) → (count, features) of the lookups the model does not take over.
    std::map<std::string, std::pair<std::size_t, std::set<std::string>>> kinds;
    std::optional<VarStore> store;  // GDEF's
};
PositioningPlan plan_positioning(const sfnt::Reader& reader);
// The pair lookups' notes go to `pair_report`, the kern table's to `table_report`: the anchors'
// notes come between them.
void import_kerning(const sfnt::Reader& reader, const PositioningPlan& plan, model::Font& font,
                    const std::vector<std::string>& names, const std::vector<ImportMaster>& masters,
                    ImportReport& pair_report, ImportReport& table_report);
// Anchors from the mark lookups, then the notes on the GPOS lookups not taken over.
void import_anchors(const PositioningPlan& plan, model::Font& font, const std::vector<ImportMaster>& masters,
                    std::size_t default_index, ImportReport& report);
// Kerning from the kern feature's pair lookups; false when no pair data was found.
bool import_pair_kerning(Span lookup_list, const std::vector<std::uint16_t>& kern_lookups, model::Font& font,
                         const std::vector<std::string>& glyph_names, const std::vector<ImportMaster>& masters,
                         const VarStore* store, ImportReport& report);
// Substitutions as feature code, in parts: `prepare` reads the GSUB features and chooses the
// language systems (those of the substitutions and of `positioning_systems`), then
// `translate` (on as many threads as call it, each taking lookups until none is left) writes
// the blocks of their lookups and checks each alone, and `finish`, once every `translate` has
// returned, makes the feature code and checks what is left to check, and frees what the job
// kept. `glyph_map` gives the feature compiler's map of the glyph names (made beside the
// substitutions).
class SubstitutionJob {
public:
    SubstitutionJob(const sfnt::Reader& reader, const std::vector<std::string>& glyph_names,
                    const std::set<LangSys>& positioning_systems);
    ~SubstitutionJob();
    void prepare();
    void translate(const std::function<const fea::GlyphMap&()>& glyph_map);
    void finish(model::Font& font, const std::function<const fea::GlyphMap&()>& glyph_map, ImportReport& report);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Validation of generated feature code blocks by the feature-file parser.
struct Block {
    bool is_lookup = false;
    std::uint16_t lookup = 0;
    std::string text;
};
std::vector<std::string> validate_import_blocks(const std::vector<std::string>& header_lines, std::vector<Block>& blocks,
                                                const fea::GlyphMap& glyphs, ImportReport& report);

}  // namespace quillery::sfntimport::detail
