// The in-memory font family: its records with their defaults, the lookups and
// structural edits that keep every reference consistent, contours and their paths,
// components and their cycles, axes and locations, kerning, repair of non-finite
// numbers, and the ordering keys that several outputs sort by.
//
// All records are plain values with public fields. Lists keep their order; maps are
// sorted by the bytes of their keys. Every copy owns all of its contents, except the
// crossing sources, which copies of a font share.
//
// The feature records of the design tools (brushes, seams, liquid strokes, module
// grids, collision fixes, scans, posters, boards, spacing) are declared here, in the
// namespace of the module that owns their behaviour, because the font holds them.
#pragma once

#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/geom/geom.h"

// ---------------------------------------------------------------------------------
// Feature records held by layers and contours
// ---------------------------------------------------------------------------------

namespace quillery::brush {

enum class Nib : std::uint8_t { Round, Broad };

// Defaults are those of the default brush, the third preset "Pinceau".
struct Brush {
    std::string name = "Pinceau";
    Nib nib = Nib::Round;
    double min = 8.0;
    double max = 130.0;
    double gamma = 1.4;
    double taper = 90.0;
    double angle = 0.0;
    double edge = 0.0;
    double smoothing = 0.6;
    double melt = 0.0;
    bool soft_pressure = false;

    friend bool operator==(const Brush&, const Brush&) = default;
};

}  // namespace quillery::brush

namespace quillery::seam {

enum class SeamKind : std::uint8_t { Bridge, Tangent, Spiro };
enum class Continuity : std::uint8_t { Angle, Tangent, Curvature };

struct Params {
    Continuity continuity = Continuity::Angle;
    double tension = 0.0;
    double ease = 0.0;
    bool live = false;

    friend bool operator==(const Params&, const Params&) = default;
};

struct Seam {
    std::uint32_t id = 0;
    SeamKind kind = SeamKind::Bridge;
    Params params;
    std::optional<std::uint64_t> target;  // tangent seams: index of the contour rested on
    std::uint8_t parts = 1;
    // Fingerprint of the last solve and whether it reached its continuity; never saved.
    std::optional<std::pair<std::uint64_t, bool>> cache;

    // The solver's cache is a memo of work done, not part of the drawing: two seams
    // that differ only there describe the same layer.
    friend bool operator==(const Seam& l, const Seam& r) {
        return l.id == r.id && l.kind == r.kind && l.params == r.params && l.target == r.target &&
               l.parts == r.parts;
    }
};

}  // namespace quillery::seam

namespace quillery::scan {

// A raster image placed in font units: top-left corner (x, y), `scale` font units per
// pixel, rows growing downwards, then the optional `xform`.
struct ScanImage {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::vector<std::uint8_t> png;
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    std::optional<geom::Affine> xform;

    // Replaces the image's own transform X (identity when absent) by `t` composed after
    // X; stores it as absent when within 1e-9 of the identity. True when one is stored.
    bool follow(const geom::Affine& t);

    friend bool operator==(const ScanImage&, const ScanImage&) = default;
};

}  // namespace quillery::scan

// ---------------------------------------------------------------------------------
// Outline records
// ---------------------------------------------------------------------------------

namespace quillery::model {

using geom::Affine;
using geom::BezPath;
using geom::PathEl;
using geom::Point;
using Brush = brush::Brush;
using Seam = seam::Seam;
using ScanImage = scan::ScanImage;

// A map keyed by text, sorted by the bytes of its keys; looked up without building a
// string from a view.
template <class V>
using NameMap = std::map<std::string, V, std::less<>>;

// A location: axis tag to value in user coordinates. A missing axis is at its default.
using Location = NameMap<double>;

// Process-wide: whether whole-layer transforms also move the placed image and scan
// transform. On at start; the application copies its setting in before every frame.
extern std::atomic<bool> BACKGROUND_FOLLOWS;

enum class NodeKind : std::uint8_t { Move, Line, Curve, Off };

inline bool is_on_curve(NodeKind k) { return k != NodeKind::Off; }

struct Node {
    double x = 0.0;
    double y = 0.0;
    NodeKind kind = NodeKind::Line;
    bool smooth = false;
    bool star = false;
    std::optional<double> w;
    std::optional<double> cap;
    std::optional<std::uint32_t> seam;
    std::optional<double> a;

    Point pos() const { return {x, y}; }
    friend bool operator==(const Node&, const Node&) = default;
};

// One piece of a contour between two consecutive on-curve nodes.
struct Segment {
    enum class Kind : std::uint8_t { Line, Quad, Cubic };
    Kind kind = Kind::Line;
    // Line: p0 → p1. Quad: p0, control p1, end p2. Cubic: p0, p1, p2, end p3. A cubic with
    // more than two handles uses the first and the last as its controls.
    Point p0, p1, p2, p3;
    std::vector<std::size_t> offs;  // positions of every handle between the two nodes
    std::size_t start = 0;
    std::size_t end = 0;

    Point end_point() const { return kind == Kind::Line ? p1 : kind == Kind::Quad ? p2 : p3; }
};

struct Contour {
    std::vector<Node> nodes;
    bool closed = false;
    std::optional<Brush> ink;  // present: a skeleton stroke drawn with that brush

    std::vector<Segment> segments() const;
    void append_to(BezPath& path) const;
    BezPath path() const;
    // Signed area, positive counter-clockwise with y up (no closing edge when open).
    double area() const;
    void reverse();
    void detect_smooth();
    // Repairs non-finite node positions; returns how many nodes had one.
    std::size_t sanitize();

    static std::vector<Contour> from_path_elements(std::span<const PathEl> elements);

    friend bool operator==(const Contour&, const Contour&) = default;
};

struct Component {
    std::string base;
    Affine xform;
    bool aligned = false;

    // One component per name: identity transform, not aligned.
    static std::vector<Component> list_from_names(const std::vector<std::string>& names);

    friend bool operator==(const Component&, const Component&) = default;
};

struct Anchor {
    std::string name;
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct Guide {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    bool locked = false;

    friend bool operator==(const Guide&, const Guide&) = default;
};

struct Note {
    double x = 0.0;
    double y = 0.0;
    std::string text;

    friend bool operator==(const Note&, const Note&) = default;
};

// The drawing of one glyph in one master (or at one intermediate location). A
// default-constructed layer is the empty layer.
struct Layer {
    double width = 0.0;
    std::vector<Contour> contours;
    std::vector<Component> components;
    std::vector<Anchor> anchors;
    std::vector<Guide> guides;
    std::optional<Brush> ink;
    std::vector<Contour> background;
    std::optional<std::string> lsb_key;
    std::optional<std::string> rsb_key;
    std::optional<std::string> width_key;
    std::vector<Note> notes;
    std::optional<ScanImage> image;
    std::optional<Affine> scan_xform;  // absent and identity mean the same
    std::vector<Seam> seams;

    // The layer's own drawing, without components or background.
    BezPath outline() const;
    // Moves nodes, components and anchors.
    void transform(const Affine& t);
    // Moves the placed image and a present scan transform.
    void transform_backdrop(const Affine& t);
    // `transform`, then the backdrop while BACKGROUND_FOLLOWS is on.
    void transform_all(const Affine& t);

    // Field by field; 0 equals −0 and a NaN equals nothing.
    friend bool operator==(const Layer&, const Layer&) = default;
};

// True when absent, or when each of the six numbers is strictly within 1e-9 of the identity.
bool scan_xform_is_identity(const std::optional<Affine>& xform);

}  // namespace quillery::model

// ---------------------------------------------------------------------------------
// Feature records held by glyphs and by the font
// ---------------------------------------------------------------------------------

namespace quillery::scan {

// One drawing taken from a scan for a named glyph.
struct ScanGlyph {
    std::string name;
    model::Layer layer;
    std::optional<ScanImage> image;

    friend bool operator==(const ScanGlyph&, const ScanGlyph&) = default;
};

}  // namespace quillery::scan

namespace quillery::liquid {

struct LiquidNode {
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;

    friend bool operator==(const LiquidNode&, const LiquidNode&) = default;
};

struct LiquidStroke {
    std::vector<LiquidNode> nodes;

    friend bool operator==(const LiquidStroke&, const LiquidStroke&) = default;
};

// Defaults are the built-in style used when neither the master nor the font has one.
struct LiquidStyle {
    double mass = 1.0;
    double melt = 40.0;
    double tension = 0.0;
    double wobble = 0.0;
    double smooth = 0.5;
    bool mirror = false;
    double step = 6.0;
    double radius = 60.0;
    double pressure_min = 0.2;
    double pressure_curve = 1.0;
    double spacing = 0.5;

    friend bool operator==(const LiquidStyle&, const LiquidStyle&) = default;
};

}  // namespace quillery::liquid

namespace quillery::modules {

struct ModuleStyle {
    std::array<double, 4> shape = {2.0, 2.0, 2.0, 2.0};  // superellipse exponents
    std::array<double, 4> size = {1.0, 1.0, 1.0, 1.0};

    friend bool operator==(const ModuleStyle&, const ModuleStyle&) = default;
};

struct ModuleGrid {
    std::uint64_t cols = 5;
    std::uint64_t rows = 8;
    std::uint64_t below = 2;
    double cell = 0.0;  // 0 or less: derived from the master's cap height
    double bridge = 1.0;
    bool diagonals = true;
    double fillet = 0.0;
    ModuleStyle style;
    model::NameMap<ModuleStyle> per_master;

    friend bool operator==(const ModuleGrid&, const ModuleGrid&) = default;
};

}  // namespace quillery::modules

namespace quillery::collide {

enum class FixKind : std::uint8_t { Ligature, Alternate };

struct Fix {
    std::string first;
    std::string second;
    FixKind kind = FixKind::Ligature;

    friend bool operator==(const Fix&, const Fix&) = default;
};

}  // namespace quillery::collide

namespace quillery::automate {

struct SpacingParams {
    double space = 60.0;
    double depth = 15.0;

    friend bool operator==(const SpacingParams&, const SpacingParams&) = default;
};

}  // namespace quillery::automate

namespace quillery::poster {

using Rgb = std::array<std::uint8_t, 3>;

enum class Align : std::uint8_t { Left, Center, Right, Justify, JustifyAll };
enum class Face : std::uint8_t { Font, Label, LabelBold };
enum class ShapeKind : std::uint8_t { Rect, Ellipse, Line, Path };

// Page measures are millimetres from the top-left corner, y downward.
struct PageGrid {
    std::uint64_t columns = 6;
    double gutter = 5.0;
    std::uint64_t rows = 0;
    double row_gutter = 5.0;
    double baseline = 14.0;  // points
    bool show = true;

    friend bool operator==(const PageGrid&, const PageGrid&) = default;
};

struct TextFrame {
    double x = 0.0;
    double y = 0.0;
    double w = 80.0;
    double h = 40.0;
    std::string text;
    std::string master;
    std::vector<std::pair<std::string, float>> vars;
    double size = 12.0;
    double leading = 0.0;
    double tracking = 0.0;
    Align align = Align::Left;
    std::vector<std::string> features;
    Rgb color = {17, 17, 17};
    Face face = Face::Font;

    friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

struct ShapeItem {
    ShapeKind kind = ShapeKind::Rect;
    double x = 0.0;
    double y = 0.0;
    double w = 40.0;
    double h = 40.0;
    std::optional<Rgb> fill = Rgb{17, 17, 17};
    std::optional<Rgb> stroke;
    double stroke_width = 0.3;
    std::vector<model::Contour> path;

    friend bool operator==(const ShapeItem&, const ShapeItem&) = default;
};

struct ImageItem {
    double x = 0.0;
    double y = 0.0;
    double w = 10.0;
    double h = 10.0;
    std::vector<std::uint8_t> png;
    double opacity = 1.0;

    friend bool operator==(const ImageItem&, const ImageItem&) = default;
};

// Variants in file order: Text, Shape.
using Item = std::variant<TextFrame, ShapeItem>;

struct Poster {
    std::string name = "Affiche";
    double width = 210.0;
    double height = 297.0;
    std::array<double, 4> margins = {15.0, 15.0, 15.0, 15.0};  // top, right, bottom, left
    PageGrid grid;
    Rgb background = {255, 255, 255};
    std::vector<Item> items;
    std::vector<ImageItem> images;

    friend bool operator==(const Poster&, const Poster&) = default;
};

}  // namespace quillery::poster

namespace quillery::board {

struct Drawing {
    std::string name;
    model::Layer layer;
    bool locked = false;

    friend bool operator==(const Drawing&, const Drawing&) = default;
};

struct TextLine {
    std::string text;
    std::string master;
    double size = 1000.0;
    double x = 0.0;
    double y = 0.0;
    bool locked = false;

    friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct Picture {
    scan::ScanImage image{1, 1, {}, 0.0, 0.0, 1.0, std::nullopt};
    double opacity = 1.0;
    bool locked = true;

    friend bool operator==(const Picture&, const Picture&) = default;
};

// Defaults: the default master's metrics.
struct Staff {
    double x = 0.0;
    double y = 0.0;
    double width = 1000.0;
    std::string master;
    double ascender = 800.0;
    double cap_height = 700.0;
    double x_height = 500.0;
    double descender = -200.0;
    bool locked = false;

    friend bool operator==(const Staff&, const Staff&) = default;
};

struct GlyphCopy {
    std::string glyph;
    std::string master;
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    bool locked = false;

    friend bool operator==(const GlyphCopy&, const GlyphCopy&) = default;
};

// Variants in file order: Drawing, Text, Image, Staff, Guide, GlyphCopy.
using BoardItem = std::variant<Drawing, TextLine, Picture, Staff, model::Guide, GlyphCopy>;

struct Board {
    std::string name = "Planche";
    std::vector<BoardItem> items;
    model::Layer canvas;

    // Makes every number finite in place; returns the number of repairs.
    std::size_t sanitize();
    // True when `sanitize` would repair nothing and keep every item.
    bool is_finite() const;

    friend bool operator==(const Board&, const Board&) = default;
};

}  // namespace quillery::board

namespace quillery::sfnt {
// What an import of a font binary read and dropped; defined by the importer. The font
// only keeps it, immutable, for its messages.
struct ImportReport;
}  // namespace quillery::sfnt

// ---------------------------------------------------------------------------------
// The font family
// ---------------------------------------------------------------------------------

namespace quillery::model {

using Fix = collide::Fix;
using ScanGlyph = scan::ScanGlyph;
using LiquidStroke = liquid::LiquidStroke;
using LiquidStyle = liquid::LiquidStyle;
using ModuleGrid = modules::ModuleGrid;
using SpacingParams = automate::SpacingParams;
using Poster = poster::Poster;
using Board = board::Board;
using ImportReport = sfnt::ImportReport;

// Kerning: first side → second side → value. A side is a glyph or a group name.
using KerningMap = NameMap<NameMap<double>>;
// A colour of a palette: red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;

inline constexpr std::string_view KERN1_PREFIX = "public.kern1.";
inline constexpr std::string_view KERN2_PREFIX = "public.kern2.";

struct Info {
    std::string family = "Sans titre";
    std::string designer;
    std::string designer_url;
    std::string manufacturer;
    std::string manufacturer_url;
    std::string copyright;
    std::string license;
    std::string license_url;
    std::string description;
    std::string vendor_id = "NONE";
    std::uint16_t version_major = 1;
    std::uint16_t version_minor = 0;
    std::uint16_t upm = 1000;

    friend bool operator==(const Info&, const Info&) = default;
};

// `default_` stands for the axis default (a reserved word in C++).
struct Axis {
    std::string tag;
    std::string name;
    double min = 0.0;
    double default_ = 0.0;
    double max = 0.0;
    std::vector<std::pair<double, double>> map;  // (user, design); fewer than two finite pairs: none

    // User value to design value through the finite pairs of `map`.
    double to_design(double user) const;
    // User value to −1 … 1, linear in design coordinates on each side of the default.
    double normalize(double user) const;

    friend bool operator==(const Axis&, const Axis&) = default;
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

    friend bool operator==(const Master&, const Master&) = default;
};

struct Instance {
    std::string name;
    Location location;

    friend bool operator==(const Instance&, const Instance&) = default;
};

// Substitutions applied while the location on `axis` lies in [min, max].
struct Rule {
    std::string name;
    std::string axis;
    double min = 0.0;
    double max = 0.0;
    std::vector<std::pair<std::string, std::string>> subs;  // (from, to)

    friend bool operator==(const Rule&, const Rule&) = default;
};

struct ColorLayer {
    std::string glyph;
    std::uint16_t color = 0;  // palette entry; 0xFFFF is the text colour

    friend bool operator==(const ColorLayer&, const ColorLayer&) = default;
};

// `export_` stands for the export flag (a reserved word in C++). A default-constructed
// glyph is exported, as one made by `make`; the project reader sets it false when the
// record leaves the key out.
struct Glyph {
    std::string name;
    std::vector<std::uint32_t> unicodes;
    NameMap<Layer> layers;  // master id or brace key → layer
    bool export_ = true;
    std::optional<std::uint8_t> mark;
    std::string note;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> modules;  // (column, row)
    std::vector<LiquidStroke> liquid;
    NameMap<std::vector<Contour>> liquid_base;
    std::vector<ColorLayer> color_layers;

    // A glyph with that name and code point, exported, without layers.
    static Glyph make(std::string name, std::optional<std::uint32_t> code_point = std::nullopt);

    // Copies of the layer keys, in key order.
    std::vector<std::string> layer_ids() const;

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

struct CrossSource;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using NameIndex = std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>>;

struct KernLookup;

// What opening a file repaired, dropped or could not carry over. The readers and the finishing
// step of opening fill it; the application words it in its own language. Never saved.
struct ImportNotes {
    // A designspace rule that kept only its first condition.
    struct DroppedConditions {
        std::string rule;
        std::string axis;
        std::size_t count = 0;
        friend bool operator==(const DroppedConditions&, const DroppedConditions&) = default;
    };
    std::size_t repaired = 0;                  // non-finite numbers set back to their defaults
    std::vector<std::string> broken_cycles;    // "A → B → A"; the last component was removed
    std::vector<std::string> quadratic_paths;  // "glyph (layer)": a path the reader cannot carry
    std::vector<std::string> lost_code_points; // "glyph: code": not a Unicode scalar
    std::vector<DroppedConditions> dropped_conditions;

    // Nothing was repaired, broken or lost.
    bool empty() const {
        return repaired == 0 && broken_cycles.empty() && quadratic_paths.empty() && lost_code_points.empty() &&
               dropped_conditions.empty();
    }
    friend bool operator==(const ImportNotes&, const ImportNotes&) = default;
};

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
    std::shared_ptr<const CrossSource> cross;  // shared by copies of the font
    std::optional<ModuleGrid> modules;
    std::optional<LiquidStyle> liquid;
    std::optional<SpacingParams> spacing;
    NameMap<LiquidStyle> liquid_masters;
    std::vector<Poster> posters;
    std::vector<Board> boards;
    std::vector<std::vector<Rgba>> palettes;

    // Never saved.
    NameIndex name_index;  // a cache: lookups verify every entry they use
    // Code point → first glyph encoding it; kept and verified as `name_index` is.
    std::unordered_map<std::uint32_t, std::size_t> char_index;
    ImportNotes load_notes;
    std::shared_ptr<const ImportReport> import_report;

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
    // Applies the rules for a location, then removes them all.
    void apply_rules(const Location& location);

    // --- repair ---
    bool is_finite() const;
    std::size_t sanitize();

    // --- kerning ---
    double kern_value(std::string_view master_id, std::string_view left, std::string_view right) const;
    KernLookup kern_lookup(std::string_view master_id) const;
    void set_kern(std::string_view master_id, std::string_view first, std::string_view second, double value);
    void set_kern_group(std::string_view glyph_name, std::string_view prefix, std::string_view name);
    std::optional<std::string> group_of(std::string_view glyph_name, std::string_view prefix) const;
};

// The two source fonts of a crossing.
struct CrossSource {
    Font a;
    Font b;
};

// The kerning of one master prepared for many look-ups. Refers into the font it was
// built from: valid while that font is unchanged; read-only, shareable across threads.
struct KernLookup {
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> first_groups;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> second_groups;
    const KerningMap* pairs = nullptr;
    double lowest = 0.0;  // never above 0

    double value(std::string_view left, std::string_view right) const;
};

std::vector<std::string> master_ids(const std::vector<Master>& masters);

// --- locations ---
double location_distance_sq(const std::vector<Axis>& axes, const Master& master, const Location& location);
// {tag=value,...} in tag order; integral values without a fraction.
std::string brace_key(const Location& location);
std::optional<Location> brace_location(std::string_view text);

// --- edge lists for scan-line filling (non-zero winding) ---
struct Edge {
    Point from;
    Point to;

    friend bool operator==(const Edge&, const Edge&) = default;
};
// Every subpath closed; in the path's units.
std::vector<Edge> edge_list(const BezPath& path, double tolerance);
// Points multiplied by `scale` after flattening; closed only where the path closes.
std::vector<Edge> scaled_edge_list(const BezPath& path, double tolerance, double scale);

// ---------------------------------------------------------------------------------
// Ordering keys, each applied by its user with a stable sort
// ---------------------------------------------------------------------------------
namespace order {

// Number after the last ".alt" (the whole name without one); 0 when it does not read.
std::uint32_t alt_number(std::string_view glyph_name);
// "DFLT" first, then script tag, then "dflt" first, then language tag. True when a < b.
bool language_system_order(const std::pair<std::string, std::string>& a,
                           const std::pair<std::string, std::string>& b);
// More words first, then byte order.
bool word_count_order(std::string_view a, std::string_view b);
// More ligature pieces (both names) first, then first name, then second name.
bool ligature_pair_order(const std::pair<std::string, std::string>& a,
                         const std::pair<std::string, std::string>& b);
// Fewer axes first, then names and magnitudes pairwise.
bool location_order(const Location& a, const Location& b);

// A mark's pixel box, rows counted from the top of the image.
struct PixelBox {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
};
// Median of top + bottom over the group's marks (upper middle for an even count).
// The group holds at least one index into `marks`.
std::uint64_t line_key(std::span<const std::size_t> group, std::span<const PixelBox> marks);

}  // namespace order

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
