// SVG drawings: the lenient reader (its own XML, CSS subset and path data), the fitting of a
// drawing into glyph contours, the file reader and the texts of what could not be read.
// The reader never writes SVG and never fails on malformed input: only three kinds of text
// (and drawings too large to expand) are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/declarations.h"

namespace quillery::svg {

// ---------------------------------------------------------------------------------------------
// Recognising SVG text

// Whether a text is an SVG drawing: after its leading white space (any Unicode white
// space) it begins with "<?xml", or it contains "<svg" anywhere.
bool is_svg(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Errors and the report of skipped content. Texts take `french` (true for French).

struct SvgError {
    enum class Kind : std::uint8_t { Read, NotSvg, Empty, NoSvgElement, TooComplex };
    Kind kind = Kind::Empty;
    std::string path;       // Read: the path as passed (invalid UTF-8 replaced)
    std::error_code error;  // Read: why the system refused it

    std::string message(bool french) const;
    // The display form, where no language is passed: the French message.
    std::string to_string() const { return message(true); }
    friend bool operator==(const SvgError&, const SvgError&) = default;
};

struct Ignored {
    enum class Kind : std::uint8_t { Unsupported, ClipOrMask, InvisibleShape, UnreadablePath, UseWithoutTarget, DegenerateContour };
    Kind kind = Kind::DegenerateContour;
    std::string element;            // Unsupported, ClipOrMask, InvisibleShape
    std::optional<std::string> id;  // Unsupported
    bool mask = false;              // ClipOrMask
    std::string detail;             // UnreadablePath: the path reader's French text
    std::string href;               // UseWithoutTarget, as written

    static Ignored unsupported(std::string element, std::optional<std::string> id = std::nullopt);
    static Ignored clip_or_mask(std::string element, bool mask);
    static Ignored invisible_shape(std::string element);
    static Ignored unreadable_path(std::string detail);
    static Ignored use_without_target(std::string href);
    static Ignored degenerate_contour();

    // The short name items are counted under.
    std::string group(bool french) const;
    // The detailed label.
    std::string label(bool french) const;
    friend bool operator==(const Ignored&, const Ignored&) = default;
};

// The word shown for an element name ("clipPath" → "clipping path"; unknown names as written).
std::string element_term(std::string_view element, bool french);

// ---------------------------------------------------------------------------------------------
// The document tree

struct Attribute {
    std::string name;   // prefixes kept ("xlink:href")
    std::string value;  // entity-decoded
    friend bool operator==(const Attribute&, const Attribute&) = default;
};

struct Element {
    std::string name;  // local name (after the last ":")
    std::vector<Attribute> attributes;
    std::vector<Element> children;
    std::string text;  // character data, concatenated

    friend bool operator==(const Element&, const Element&) = default;
};

// The reader never nests elements deeper than this (the tree's recursion stays bounded):
// start tags below it become children of the element at this depth, so document order is
// kept and nothing is lost.
inline constexpr std::size_t max_xml_depth = 256;

// Reads a text into a tree under a nameless pseudo-root. Never fails.
Element read_xml(std::string_view text);

// The five named entities and decimal (&#65;) or lower-case hexadecimal (&#x41;) references;
// anything else stays as written.
std::string decode_entities(std::string_view text);

// The first element named `name` in pre-order (the element itself first); none when absent.
const Element* find_element(const Element& element, std::string_view name);

// ---------------------------------------------------------------------------------------------
// Numbers, lengths, path data and shapes (in the element's own user space, y down)

// Reads numbers one after another; separators are white space and commas.
struct NumberCursor {
    std::string_view text;
    std::size_t pos = 0;

    explicit NumberCursor(std::string_view t) : text(t) {}
    std::optional<double> next();
    void skip_separators();
};

// Every number a fresh cursor yields up to its first failure.
std::vector<double> number_list(std::string_view text);
// A length converted to px: a number and an optional absolute unit (px, pt, pc, mm, cm, in).
std::optional<double> parse_length(std::string_view text);
// The value of the first attribute of that name.
std::optional<std::string_view> attr(const std::vector<Attribute>& attributes, std::string_view name);
// `parse_length` of the first attribute of that name; 0 when absent or unreadable.
double length_attr(const std::vector<Attribute>& attributes, std::string_view name);

// The elements of a "d" attribute, or the reader's French error text. Reading stops once it
// holds more than `max_elements` elements (the caller then sees a result over its bound).
std::expected<std::vector<geom::PathEl>, std::string> parse_path_data(std::string_view data,
                                                                      std::size_t max_elements = SIZE_MAX);
// Every open subpath closed.
std::vector<geom::PathEl> close_subpaths(const std::vector<geom::PathEl>& elements);
std::vector<geom::PathEl> rect_outline(const std::vector<Attribute>& attributes);
std::vector<geom::PathEl> ellipse_outline(double cx, double cy, double rx, double ry);

// ---------------------------------------------------------------------------------------------
// Style rules

struct PaintState {
    bool fill = true;
    bool stroke = false;
    bool hidden = false;
    friend bool operator==(const PaintState&, const PaintState&) = default;
};

struct Declaration {
    std::string property;  // trimmed, ASCII lower case
    std::string value;     // trimmed, as written
    friend bool operator==(const Declaration&, const Declaration&) = default;
};

// Selector key ("*", a name, ".class", "#id") to its declarations in the order met.
struct StyleRules {
    std::unordered_map<std::string, std::vector<Declaration>> rules;

    // Adds the rules of one style sheet.
    void add_sheet(std::string_view sheet);
    const std::vector<Declaration>* find(std::string_view key) const;
};

std::vector<Declaration> parse_declarations(std::string_view block);
void apply_property(PaintState& state, std::string_view property, std::string_view value);
// The element's paint state from its parent's: "*", name, class and id rules, then the
// presentation attributes, then its "style" attribute.
PaintState cascade(const StyleRules& rules, std::string_view name, const std::vector<Attribute>& attributes,
                   const PaintState& parent);

// The value of a "transform" attribute; unreadable functions count as the identity.
geom::Affine parse_transform(std::string_view value);

// ---------------------------------------------------------------------------------------------
// Parsing a document

struct ParsedSvg {
    std::optional<std::pair<double, double>> size;  // declared width and height in px
    std::vector<model::Contour> contours;           // y up, the viewport's top edge at y = 0
    std::vector<Ignored> ignored;
    geom::Rect bounds{0, 0, 0, 0};  // tight box of the contours; all 0 without contours
};

// A drawing stops expanding past this many shapes (nested "use" elements multiply them):
// it is then refused as too complex.
inline constexpr std::size_t max_emitted_shapes = 100000;
// Elements walked, "use" expansions included, before the drawing is refused as too complex.
// Far above any drawing a glyph is pasted from (an icon walks a few hundred); a nested "use"
// bomb is refused after a tenth of a second, three seconds under the sanitizers at 2,000,000.
inline constexpr std::size_t max_walked_elements = 200000;
// Outline elements (moves, lines, curves, closes; an arc counts as the curves it becomes) of
// every shape drawn, "use" expansions included, before the drawing is refused as too complex.
// Far above a traced glyph; it keeps a paste within a second or so.
inline constexpr std::size_t max_outline_elements = 100000;
// Contours of the whole drawing, "use" copies included, before it is refused as too complex:
// the fit sets each contour's direction from its nesting among all the others, work that grows
// with the square of their number (10,000 stacked copies of one square, 800 bytes of nested
// "use", took 3 s; under the sanitizers, minutes). A traced glyph holds a few dozen contours;
// at the bound the fit takes a fifth of a second.
inline constexpr std::size_t max_drawn_contours = 2000;

struct WalkContext {
    std::vector<model::Contour> contours;
    std::vector<Ignored> ignored;
    StyleRules styles;
    std::unordered_map<std::string, const Element*> ids;
    std::uint32_t use_depth = 0;
    std::size_t shapes = 0;
    std::size_t walked = 0;
    std::size_t outline_elements = 0;
    bool too_complex = false;
};

// The index pass over the "svg" element and its descendants: style sheets, ids, and the
// report of elements that are never drawn.
void index_document(const Element& svg, WalkContext& context);
// Walks one element with its parent's transform and paint state; the "svg" element's
// children are at depth 1.
void walk_element(WalkContext& context, const Element& element, const geom::Affine& parent_transform,
                  const PaintState& parent_paint, std::uint32_t depth);

std::expected<ParsedSvg, SvgError> parse(std::string_view text);
// Reads a file as UTF-8 and parses it.
std::expected<ParsedSvg, SvgError> read_file(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Fitting a drawing into a glyph

struct Fit {
    enum class Kind : std::uint8_t { Units, CapHeight, XHeight, Factor };
    Kind kind = Kind::Units;
    double value = 0.0;  // the target height, or the factor

    static Fit units() { return {Kind::Units, 0.0}; }
    static Fit cap_height(double target) { return {Kind::CapHeight, target}; }
    static Fit x_height(double target) { return {Kind::XHeight, target}; }
    static Fit factor(double f) { return {Kind::Factor, f}; }
};

struct Fitted {
    std::vector<model::Contour> contours;
    std::size_t dropped = 0;
};

// Scaled, moved so that the drawing's lower left corner sits at the origin, close nodes
// merged, degenerate contours dropped (and counted), directions corrected.
Fitted fit_counted(const ParsedSvg& drawing, const Fit& fit);

}  // namespace quillery::svg
