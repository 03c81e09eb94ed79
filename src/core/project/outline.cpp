// Project-file forms of the outline elements and of the stroke records: nodes, contours,
// components, anchors, guides, notes, colour layers, brushes, seams, liquid strokes and
// styles, spacing parameters.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/project/records.h"

namespace quillery::project::rec {

using json::Bool;
using json::F64;
using json::F64OrNull;
using json::field;
using json::List;
using json::Map;
using json::Opt;
using json::Presence;
using json::Record;
using json::Str;
using json::U16;
using json::U32;
using json::U64;
using json::U8;

namespace {

// read_plain_node spells these four names out again for its fast path, so a new or renamed kind
// has to be changed in both places.
constexpr std::string_view kNodeKinds[] = {"Move", "Line", "Curve", "Off"};
constexpr std::string_view kSeamKinds[] = {"bridge", "tangent", "spiro"};
// The position in this list is the enum value: read_continuity casts the index it finds to
// seam::Continuity and write_seam indexes the list with the cast enum. "curvature" stands at 2 and
// becomes the enumerator with value 2, so a reordering here would change what saved files mean.
constexpr std::string_view kContinuities[] = {"angle", "tangent", "curvature"};
constexpr std::string_view kNibs[] = {"Round", "Broad"};

// What the brush, liquid and seam panels let a designer set, and generous places and radii.
constexpr Span kThinSpan{1.0, 400.0};
constexpr Span kThickSpan{1.0, 600.0};
constexpr Span kGammaSpan{0.05, 20.0};
constexpr Span kTaperSpan{0.0, 400.0};
constexpr Span kNibAngleSpan{-90.0, 90.0};
constexpr Span kEdgeSpan{0.0, 200.0};  // 0 for a round nib, which has no edge
// Shared by a brush's smoothing and melt and by a liquid style's wobble and smooth; a change made
// for one of them moves the limits of all four.
constexpr Span kShareSpan{0.0, 1.0};
constexpr Span kMassSpan{0.2, 3.0};
// Bounds the melt of a liquid style. A brush's melt is a share and takes kShareSpan instead.
constexpr Span kMeltSpan{0.0, 200.0};
constexpr Span kTensionSpan{-1.0, 1.0};
constexpr Span kStepSpan{2.0, 20.0};
constexpr Span kRadiusSpan{1.0, 400.0};
// Bounds the radius stored on a single liquid node, which may be 0; kRadiusSpan bounds the radius
// setting of a liquid style, which starts at 1.
constexpr Span kNodeRadiusSpan{0.0, 100'000.0};
constexpr Span kPressureMinSpan{0.02, 1.0};
constexpr Span kPressureCurveSpan{0.3, 3.0};
constexpr Span kSpacingSpan{0.1, 1.0};
// A seam's tension and ease are shares (0 to 1) in the panel; a file may hold a little more.
constexpr Span kSeamShareSpan{-100.0, 100.0};


using NodeKindC = json::Enum<model::NodeKind, kNodeKinds>;
using SeamKindC = json::Enum<seam::SeamKind, kSeamKinds>;
using NibC = json::Enum<brush::Nib, kNibs>;

// The full form of a node, used for all writing and for reading whatever read_plain_node turns
// down. x and y also take null, which is how a place without a number gets through a file;
// bound_contours leaves such a place alone. The fast path expects x, y, kind, smooth and star in
// this order, so another order or a new field here makes it step aside more often, though the
// table still reads the node.
const Record<model::Node>& node_record() {
    using model::Node;
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid and later calls cost nothing. The language makes this first construction safe
    // across threads. The other tables here work the same way.
    static const Record<Node> rec{
        "struct Node",
        {
            field<&Node::x, F64OrNull>("x", req),
            field<&Node::y, F64OrNull>("y", req),
            field<&Node::kind, NodeKindC>("kind", req),
            field<&Node::smooth, Bool>("smooth", def, [](const Node& n) { return n.smooth; }),
            field<&Node::star, Bool>("star", def, [](const Node& n) { return n.star; }),
            field<&Node::w, Opt<F64>>("w", def, [](const Node& n) { return n.w.has_value(); }),
            field<&Node::cap, Opt<F64>>("cap", def, [](const Node& n) { return n.cap.has_value(); }),
            field<&Node::seam, Opt<U32>>("seam", def, [](const Node& n) { return n.seam.has_value(); }),
            field<&Node::a, Opt<F64>>("a", def, [](const Node& n) { return n.a.has_value(); }),
        },
    };
    return rec;
}

// Contours made of nodes and a closed flag are mostly read by read_plain_contour. One with an ink
// brush has a comma where the fast path wants the closing brace, so it is read through this table
// from its start.
const Record<model::Contour>& contour_record() {
    using model::Contour;
    static const Record<Contour> rec{
        "struct Contour",
        {
            field<&Contour::nodes, Gathered<NodeC, model::Node>>("nodes", req),
            field<&Contour::closed, Bool>("closed", req),
            field<&Contour::ink, Opt<BrushC>>("ink", def, [](const Contour& c) { return c.ink.has_value(); }),
        },
    };
    return rec;
}

// The lambdas name the condition under which an optional field is worth writing: aligned when it
// is true, piece and anchor when they are not empty.
const Record<model::Component>& component_record() {
    using model::Component;
    static const Record<Component> rec{
        "struct Component",
        {
            field<&Component::base, Str>("base", req),
            field<&Component::xform, AffineC>("xform", req),
            field<&Component::aligned, Bool>("aligned", def, [](const Component& c) { return c.aligned; }),
            field<&Component::piece, Map<F64>>("piece", def, [](const Component& c) { return !c.piece.empty(); }),
            field<&Component::anchor, Str>("anchor", def, [](const Component& c) { return !c.anchor.empty(); }),
        },
    };
    return rec;
}

const Record<model::Anchor>& anchor_record() {
    using model::Anchor;
    static const Record<Anchor> rec{
        "struct Anchor",
        {
            field<&Anchor::name, Str>("name", req),
            field<&Anchor::x, F64OrNull>("x", req),
            field<&Anchor::y, F64OrNull>("y", req),
        },
    };
    return rec;
}

const Record<model::Guide>& guide_record() {
    using model::Guide;
    static const Record<Guide> rec{
        "struct Guide",
        {
            field<&Guide::x, F64OrNull>("x", req),
            field<&Guide::y, F64OrNull>("y", req),
            field<&Guide::angle, F64OrNull>("angle", req),
            field<&Guide::locked, Bool>("locked", def, [](const Guide& g) { return g.locked; }),
        },
    };
    return rec;
}

const Record<model::Note>& note_record() {
    using model::Note;
    static const Record<Note> rec{
        "struct Note",
        {
            field<&Note::x, F64OrNull>("x", req),
            field<&Note::y, F64OrNull>("y", req),
            field<&Note::text, Str>("text", req),
        },
    };
    return rec;
}

const Record<model::ColorLayer>& color_layer_record() {
    using model::ColorLayer;
    static const Record<ColorLayer> rec{
        "struct ColorLayer",
        {
            field<&ColorLayer::glyph, Str>("glyph", req),
            field<&ColorLayer::color, U16>("color", req),
        },
    };
    return rec;
}

const Record<model::FeatureWriter>& feature_writer_record() {
    using model::FeatureWriter;
    static const Record<FeatureWriter> rec{
        "struct FeatureWriter",
        {
            field<&FeatureWriter::class_name, Str>("class", req),
            field<&FeatureWriter::mode, Str>("mode", def, [](const FeatureWriter& w) { return !w.mode.empty(); }),
        },
    };
    return rec;
}

// Apart from soft_pressure, no field carries a write condition. read_brush fills the brush with
// defaults before this table is used, so a field missing from a file keeps its default.
const Record<brush::Brush>& brush_record() {
    using brush::Brush;
    static const Record<Brush> rec{
        "struct Brush",
        {
            field<&Brush::name, Str>("name"),
            field<&Brush::nib, NibC>("nib"),
            field<&Brush::min, F64In<kThinSpan>>("min"),
            field<&Brush::max, F64In<kThickSpan>>("max"),
            field<&Brush::gamma, F64In<kGammaSpan>>("gamma"),
            field<&Brush::taper, F64In<kTaperSpan>>("taper"),
            field<&Brush::angle, F64In<kNibAngleSpan>>("angle"),
            field<&Brush::edge, F64In<kEdgeSpan>>("edge"),
            field<&Brush::smoothing, F64In<kShareSpan>>("smoothing"),
            field<&Brush::melt, F64In<kShareSpan>>("melt"),
            field<&Brush::soft_pressure, Bool>("soft_pressure", def,
                                               [](const Brush& b) { return b.soft_pressure; }),
        },
    };
    return rec;
}

// Places go through Units and the radius through its own span, so a liquid node, unlike an outline
// node, has no null form here for x and y.
const Record<liquid::LiquidNode>& liquid_node_record() {
    using liquid::LiquidNode;
    static const Record<LiquidNode> rec{
        "struct LiquidNode",
        {
            field<&LiquidNode::x, Units>("x", req),
            field<&LiquidNode::y, Units>("y", req),
            field<&LiquidNode::r, F64In<kNodeRadiusSpan>>("r", req),
        },
    };
    return rec;
}

const Record<liquid::LiquidStroke>& liquid_stroke_record() {
    using liquid::LiquidStroke;
    static const Record<LiquidStroke> rec{
        "struct LiquidStroke",
        {field<&LiquidStroke::nodes, List<LiquidNodeC>>("nodes", req)},
    };
    return rec;
}

const Record<liquid::LiquidStyle>& liquid_style_record() {
    using liquid::LiquidStyle;
    static const Record<LiquidStyle> rec{
        "struct LiquidStyle",
        {
            field<&LiquidStyle::mass, F64In<kMassSpan>>("mass"),
            field<&LiquidStyle::melt, F64In<kMeltSpan>>("melt"),
            field<&LiquidStyle::tension, F64In<kTensionSpan>>("tension"),
            field<&LiquidStyle::wobble, F64In<kShareSpan>>("wobble"),
            field<&LiquidStyle::smooth, F64In<kShareSpan>>("smooth"),
            field<&LiquidStyle::mirror, Bool>("mirror"),
            field<&LiquidStyle::step, F64In<kStepSpan>>("step"),
            field<&LiquidStyle::radius, F64In<kRadiusSpan>>("radius"),
            field<&LiquidStyle::pressure_min, F64In<kPressureMinSpan>>("pressure_min"),
            field<&LiquidStyle::pressure_curve, F64In<kPressureCurveSpan>>("pressure_curve"),
            field<&LiquidStyle::spacing, F64In<kSpacingSpan>>("spacing"),
        },
    };
    return rec;
}

// Both values are plain numbers with no span, unlike the brush and liquid settings above.
const Record<automate::SpacingParams>& spacing_record() {
    using automate::SpacingParams;
    static const Record<SpacingParams> rec{
        "struct SpacingParams",
        {
            field<&SpacingParams::space, F64>("space"),
            field<&SpacingParams::depth, F64>("depth"),
        },
    };
    return rec;
}

// A seam's continuity comes from a value set aside while the seam object was read, so it
// is read with the rules of a buffered value: an empty object stands for null, and the
// type names differ from a direct read.
bool read_continuity(Reader& r, seam::Continuity& out) {
    // Two forms are accepted: a plain name such as "tangent", or an object with that name as its
    // single key and null or {} as its value. Both {"tangent":null} and {"tangent":{}} give the
    // name "tangent", found at index 1.
    int c = r.peek();
    // Sets the result from the position of the name. An unknown name reports the permitted ones
    // and leaves the result as it was.
    auto match = [&](const std::string& name) {
        for (std::size_t i = 0; i < std::size(kContinuities); ++i)
            if (kContinuities[i] == name) {
                out = static_cast<seam::Continuity>(i);
                return true;
            }
        return r.unknown_variant(name, kContinuities);
    };
    if (c == '"') {
        std::string name;
        return r.read_string(name) && match(name);
    }
    if (c != '{') return r.invalid_type("string or map");
    if (!r.enter_object("a map")) return false;
    bool first = true, more = false;
    std::string_view key;
    if (!r.next_key(first, key, more)) return false;
    // An empty object names no variant, so it is refused before the key is used.
    if (!more) return r.fail("invalid value: map, expected map with a single key");
    // The second next_key call below writes into the same key variable, so the name is copied out
    // while it still holds the first key.
    std::string name(key);
    // The value of a unit variant: null, or an empty object.
    if (r.peek() == '{') {
        // The inner object may stand for "no data" only while it is empty; {"tangent":{"x":1}} is
        // refused at the first inner key.
        if (!r.enter_object("unit")) return false;
        bool f2 = true, m2 = false;
        std::string_view k2;
        if (!r.next_key(f2, k2, m2)) return false;
        if (m2) return r.invalid_type_found("map", "unit");
        r.leave();
    } else if (!r.take_null()) {
        return r.invalid_type("unit");
    }
    // An error recorded while the value was looked at stops the read here, before another key is
    // asked for.
    if (r.failed()) return false;
    if (!r.next_key(first, key, more)) return false;
    if (more) return r.fail("invalid value: map, expected map with a single key");
    r.leave();
    // The name is looked up last, after the object has been closed, so a fault in the object's
    // shape is reported ahead of an unknown name.
    return match(name);
}

}  // namespace

// The six numbers are read into a local array first, so a short or faulty list leaves the
// transform untouched. Their order is a, b, c, d, e, f, and the writer below has to keep the same
// one.
bool AffineC::read(Reader& r, geom::Affine& t) {
    std::array<double, 6> v{};
    if (!json::Fixed<F64, 6>::read(r, v)) return false;
    t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

void AffineC::write(std::string& o, const geom::Affine& t) {
    json::Fixed<F64, 6>::write(o, std::array<double, 6>{t.a, t.b, t.c, t.d, t.e, t.f});
}

namespace {

// Whether the text at `p` starts with `word`; steps over it when it does.
bool take(const char*& p, const char* end, std::string_view word) {
    // The length is compared first so that memcmp never reads past the end of the text. On a miss
    // the pointer stays put, which lets callers try one word after another from the same place.
    if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    return true;
}

// A node as the writer writes it, read straight from the text: {"x":…,"y":…,"kind":"…"}
// with ,"smooth":true and ,"star":true after when set, plain numbers, no white space.
// Any other form leaves the reader and the node as they were: the record's table then
// reads it, with its messages.
bool read_plain_node(Reader& r, model::Node& v) {
    // A node opens one more level. At the limit the fast path steps aside and the table decides
    // what to report.
    if (r.depth() >= json::max_depth) return false;
    const std::string_view text = r.text();
    // Parsing moves this local pointer and not the reader. The reader is moved once, at the very
    // end, so each early return leaves it where it was.
    const char* p = text.data() + r.offset();
    const char* const end = text.data() + text.size();
    double x = 0, y = 0;
    // A failed scan gives a null pointer and overwrites p with it; the return on the same line
    // keeps that pointer from being used.
    if (!take(p, end, "{\"x\":") || !(p = json::scan_plain_number(p, end, x))) return false;
    if (!take(p, end, ",\"y\":") || !(p = json::scan_plain_number(p, end, y))) return false;
    if (!take(p, end, ",\"kind\":\"")) return false;
    model::NodeKind kind;
    // The closing quote belongs to the word compared, so a longer name that merely starts with
    // "Off" does not pass for it.
    if (take(p, end, "Off\"")) kind = model::NodeKind::Off;
    else if (take(p, end, "Curve\"")) kind = model::NodeKind::Curve;
    else if (take(p, end, "Line\"")) kind = model::NodeKind::Line;
    else if (take(p, end, "Move\"")) kind = model::NodeKind::Move;
    else return false;
    // Each flag may be missing by itself, since a miss does not move the pointer. A flag written
    // as false, star before smooth, or a further field such as w leaves something other than the
    // closing brace here, and the node goes to the table.
    const bool smooth = take(p, end, ",\"smooth\":true");
    const bool star = take(p, end, ",\"star\":true");
    if (p >= end || *p != '}') return false;
    // The node is first touched here, once its whole text has matched, so the table never starts
    // from a half-filled node.
    v.x = x;
    v.y = y;
    v.kind = kind;
    // Left out, a flag keeps the value the node started with, as the table reads it.
    if (smooth) v.smooth = true;
    if (star) v.star = true;
    // The pointer stands on the closing brace and the reader has to continue after it. For
    // {"x":1.0,"y":2.0,"kind":"Off"} starting at offset 0, the brace is at 29 and the reader goes
    // to 30.
    r.seek(static_cast<std::size_t>(p + 1 - text.data()));
    return true;
}

// A contour as the writer writes it: {"nodes":[…],"closed":…}, without white space
// between its own tokens. Each node is read by `read_node`, as the table would read it,
// so a fault inside a node is the table's own, and ends the read. Any other form of the
// contour itself puts the reader back where it started and answers false with the reader
// not failed: the table then reads the contour from there.
bool read_plain_contour(Reader& r, model::Contour& v) {
    // The contour, its node list and a node: deeper than that, the table says so.
    if (r.depth() + 3 > json::max_depth) return false;
    // The start is kept because nodes are read through the reader itself, which moves it;
    // give_back needs the place to return to.
    const std::string_view text = r.text();
    const std::size_t start = r.offset();
    const char* p = text.data() + start;
    const char* const end = text.data() + text.size();
    if (!take(p, end, "{\"nodes\":[")) return false;
    // Scratch space kept per thread, so its memory is reused from contour to contour. Sharing it
    // is possible because a node holds no contours: nothing called in the loop can come back into
    // this function and clear the list.
    thread_local std::vector<model::Node> nodes;
    nodes.clear();
    r.seek(static_cast<std::size_t>(p - text.data()));
    (void)r.descend();  // the contour
    (void)r.descend();  // its nodes
    // Undoes the two descents and the movement of the reader, so that the table can read the
    // contour again from its first brace. It fits faults in the contour's own form, where no error
    // has been recorded yet.
    auto give_back = [&] {
        r.leave();
        r.leave();
        r.seek(start);
        return false;
    };
    p = text.data() + r.offset();
    // An empty node list is handled apart, because the loop below wants a node first and again
    // after each comma. A trailing comma therefore fails the brace test and goes back to the
    // table.
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            if (p >= end || *p != '{') return give_back();
            r.seek(static_cast<std::size_t>(p - text.data()));
            // Each node starts from its defaults, which is what its left-out flags then keep.
            model::Node& node = nodes.emplace_back();
            // A node with extra fields, such as w or seam, is read by its table and the contour
            // stays on this path. If that read fails too, the error is already recorded, so the
            // function returns without give_back and read_contour does not try again.
            if (!read_plain_node(r, node) && !read_node(r, node)) return false;
            // The node was read through the reader, so the local pointer is stale and has to be
            // taken from the reader's offset again.
            p = text.data() + r.offset();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            return give_back();
        }
    }
    bool closed = false;
    // The contour's closing brace is part of both words. With an ink field after "closed" neither
    // of them matches, and the whole contour is handed back.
    if (take(p, end, ",\"closed\":true}")) closed = true;
    else if (!take(p, end, ",\"closed\":false}")) return give_back();
    r.leave();
    r.leave();
    r.seek(static_cast<std::size_t>(p - text.data()));
    // The contour is changed only from here on; after a give_back the table meets it as the caller
    // passed it. The nodes are copied rather than moved out, which leaves the scratch list its
    // memory, and the reserve keeps the copy to at most one allocation.
    v.nodes.clear();
    v.nodes.reserve(nodes.size());
    v.nodes.insert(v.nodes.end(), nodes.begin(), nodes.end());
    v.closed = closed;
    return true;
}

}  // namespace

// White space is skipped first because the fast path compares the text at the exact offset. When
// that path turns the node down, the reader has not moved and the table starts at the same brace.
bool read_node(Reader& r, model::Node& v) {
    r.skip_ws();
    return read_plain_node(r, v) || json::read_record(r, node_record(), v);
}
void write_node(std::string& o, const model::Node& v) { json::write_record(o, node_record(), v); }
// Two things can make the fast path answer false: a form it does not know, which the table may
// still read, or a fault inside a node. The check of failed() tells them apart and keeps the table
// from reading on after a recorded error.
bool read_contour(Reader& r, model::Contour& v) {
    r.skip_ws();
    if (read_plain_contour(r, v)) return true;
    return !r.failed() && json::read_record(r, contour_record(), v);
}
void write_contour(std::string& o, const model::Contour& v) { json::write_record(o, contour_record(), v); }
// Nothing is reset here, in contrast to read_brush: a field left out of the file keeps what the
// caller's object held, so callers should pass a fresh component. The same goes for the guide
// reader and the feature writer's mode.
bool read_component(Reader& r, model::Component& v) { return json::read_record(r, component_record(), v); }
void write_component(std::string& o, const model::Component& v) { json::write_record(o, component_record(), v); }
bool read_anchor(Reader& r, model::Anchor& v) { return json::read_record(r, anchor_record(), v); }
void write_anchor(std::string& o, const model::Anchor& v) { json::write_record(o, anchor_record(), v); }
bool read_guide(Reader& r, model::Guide& v) { return json::read_record(r, guide_record(), v); }
void write_guide(std::string& o, const model::Guide& v) { json::write_record(o, guide_record(), v); }
bool read_note(Reader& r, model::Note& v) { return json::read_record(r, note_record(), v); }
void write_note(std::string& o, const model::Note& v) { json::write_record(o, note_record(), v); }
bool read_color_layer(Reader& r, model::ColorLayer& v) { return json::read_record(r, color_layer_record(), v); }
void write_color_layer(std::string& o, const model::ColorLayer& v) {
    json::write_record(o, color_layer_record(), v);
}
bool read_feature_writer(Reader& r, model::FeatureWriter& v) { return json::read_record(r, feature_writer_record(), v); }
void write_feature_writer(std::string& o, const model::FeatureWriter& v) {
    json::write_record(o, feature_writer_record(), v);
}
bool read_brush(Reader& r, brush::Brush& v) {
    v = brush::Brush{};  // every absent value comes from the default brush
    return json::read_record(r, brush_record(), v);
}
void write_brush(std::string& o, const brush::Brush& v) { json::write_record(o, brush_record(), v); }
bool read_liquid_node(Reader& r, liquid::LiquidNode& v) { return json::read_record(r, liquid_node_record(), v); }
void write_liquid_node(std::string& o, const liquid::LiquidNode& v) {
    json::write_record(o, liquid_node_record(), v);
}
bool read_liquid_stroke(Reader& r, liquid::LiquidStroke& v) {
    return json::read_record(r, liquid_stroke_record(), v);
}
void write_liquid_stroke(std::string& o, const liquid::LiquidStroke& v) {
    json::write_record(o, liquid_stroke_record(), v);
}
// Resets the style first, as read_brush does, so that settings absent from the file come from the
// defaults and not from an earlier use of the object.
bool read_liquid_style(Reader& r, liquid::LiquidStyle& v) {
    v = liquid::LiquidStyle{};
    return json::read_record(r, liquid_style_record(), v);
}
void write_liquid_style(std::string& o, const liquid::LiquidStyle& v) {
    json::write_record(o, liquid_style_record(), v);
}
bool read_spacing(Reader& r, automate::SpacingParams& v) {
    v = automate::SpacingParams{};
    return json::read_record(r, spacing_record(), v);
}
void write_spacing(std::string& o, const automate::SpacingParams& v) { json::write_record(o, spacing_record(), v); }

// Written by hand rather than through a table because the joint parameters sit in a nested struct
// but appear as keys of the seam itself. read_seam has to know the same eight keys.
void write_seam(std::string& o, const seam::Seam& s) {
    bool first = true;
    o.push_back('{');
    json::write_key(o, "id", first);
    json::write_u64(o, s.id);
    json::write_key(o, "kind", first);
    SeamKindC::write(o, s.kind);
    json::write_key(o, "continuity", first);
    // Indexes the list directly, so the enum value must be 0, 1 or 2.
    json::write_string(o, kContinuities[static_cast<std::size_t>(s.params.continuity)]);
    json::write_key(o, "tension", first);
    json::write_f64(o, s.params.tension);
    json::write_key(o, "ease", first);
    json::write_f64(o, s.params.ease);
    json::write_key(o, "live", first);
    json::write_bool(o, s.params.live);
    if (s.target) {
        json::write_key(o, "target", first);
        json::write_u64(o, *s.target);
    }
    // A count of 1 is left out. read_seam starts from a default Seam, so this works as long as
    // that default is 1 as well.
    if (s.parts != 1) {
        json::write_key(o, "parts", first);
        json::write_u64(o, s.parts);
    }
    o.push_back('}');
}

// A seam keeps its joint parameters inline: its own keys are read at once, every other
// key is set aside and the parameters are read from those once the object has ended.
bool read_seam(Reader& r, seam::Seam& s) {
    if (r.peek() == '[') return r.invalid_type("struct Seam");
    if (!r.enter_object("struct Seam")) return false;
    // Reset after the object has been opened: from here on a key that is absent leaves the
    // default, while a value that is no object leaves the caller's seam alone.
    s = seam::Seam{};
    bool has_id = false, has_kind = false, has_target = false, has_parts = false;
    // The key is copied because the view from next_key is overwritten on the next turn; for the
    // value its offset in the text is enough, since the reader can be sent back to it.
    struct Aside {
        std::string key;
        std::size_t offset;
    };
    std::vector<Aside> aside;
    bool first = true, more = false;
    std::string_view key;
    for (;;) {
        if (!r.next_key(first, key, more)) return false;
        if (!more) break;
        // Guards the seam's own keys: a second "id", for instance, fails before its value is read.
        auto once = [&](bool& seen) {
            if (seen) return r.duplicate_field(key);
            seen = true;
            return true;
        };
        if (key == "id") {
            if (!once(has_id) || !r.read_u32(s.id)) return false;
        } else if (key == "kind") {
            if (!once(has_kind) || !SeamKindC::read(r, s.kind)) return false;
        } else if (key == "target") {
            if (!once(has_target) || !Opt<U64>::read(r, s.target)) return false;
        } else if (key == "parts") {
            if (!once(has_parts) || !r.read_u8(s.parts)) return false;
        } else {
            aside.push_back({std::string(key), 0});
            // White space is skipped before the offset is noted, so the later read begins right at
            // the value. skip_value then passes over it without storing anything, which lets
            // parameters stand before, between or after the seam's own keys.
            r.skip_ws();
            aside.back().offset = r.offset();
            if (!r.skip_value()) return false;
        }
    }
    r.leave();
    // id and kind must be present, target and parts need not be. This comes before the parameters
    // are looked at, so a missing id is reported ahead of a bad tension.
    if (!has_id) return r.missing_field("id");
    if (!has_kind) return r.missing_field("kind");

    // The parameters: errors found now stand where the seam ended.
    const std::size_t end = r.offset();
    r.pin_errors_at(end);
    // The flags, the names and the switch cases below share one numbering: index 1 is "tension" in
    // all three.
    bool has[4] = {false, false, false, false};
    static constexpr std::string_view names[] = {"continuity", "tension", "ease", "live"};
    bool ok = true;
    for (const auto& a : aside) {
        std::size_t i = 0;
        while (i < 4 && names[i] != a.key) ++i;
        // A key that is no parameter either is ignored, even when it occurs twice.
        if (i == 4) continue;
        if (has[i]) {
            ok = r.duplicate_field(names[i]);
            break;
        }
        has[i] = true;
        // Goes back to the value set aside. For {"id":3,"ease":0.5,"kind":"spiro"} that is the
        // offset of 0.5, although the object has long been closed.
        r.seek(a.offset);
        const int depth = r.depth();
        switch (i) {
        case 0: ok = read_continuity(r, s.params.continuity); break;
        case 1: ok = F64In<kSeamShareSpan>::read(r, s.params.tension); break;
        case 2: ok = F64In<kSeamShareSpan>::read(r, s.params.ease); break;
        case 3: ok = r.read_bool(s.params.live); break;
        }
        (void)depth;
        if (!ok) break;
    }
    // Puts the reader back behind the seam, whatever value was read last, so the caller continues
    // with the text that follows.
    r.seek(end);
    if (ok) {
        // All four parameters are required, and the first one missing in the order of names is the
        // one reported, whatever the order in the file.
        for (std::size_t i = 0; i < 4; ++i)
            if (!has[i]) {
                ok = r.missing_field(names[i]);
                break;
            }
    }
    // The pin must not outlive this seam, or later errors would be placed at its end. That is why
    // the loop above leaves with break and not with return.
    r.pin_errors_at(std::nullopt);
    return ok;
}

void bound_contours(std::vector<model::Contour>& contours, const Span& span) {
    // Each coordinate is bounded by itself. With a span of -100 to 100 a node at (250, 30) moves
    // to (100, 30), and an infinite place lands on the nearer end of the span.
    for (model::Contour& c : contours)
        for (model::Node& n : c.nodes) {
            // A node left without a number is the repair's to drop, not a place to move.
            if (!std::isnan(n.x)) n.x = std::clamp(n.x, span.lo, span.hi);
            if (!std::isnan(n.y)) n.y = std::clamp(n.y, span.lo, span.hi);
        }
}

// Leaves the object open, as in {"Text": with nothing after it; the caller writes the payload and
// then the closing brace.
void write_variant_key(std::string& o, std::string_view name) {
    o.push_back('{');
    json::write_string(o, name);
    o.push_back(':');
}

// The payload reader is a plain function pointer, so the lambdas passed in cannot capture
// anything. The object to fill travels as out, and the callback must cast it back to the very type
// the caller passed.
bool read_data_variant(Reader& r, std::span<const std::string_view> names, std::span<const std::string_view> kinds,
                       bool (*read_payload)(Reader&, std::size_t index, void* out), void* out) {
    int c = r.peek();
    std::size_t index = 0;
    if (c == '"') {
        std::string name;
        if (!r.read_string(name)) return false;
        // A bare string can name a variant but carries no data, so a known name is an error too.
        // It is reported with the kind from the parallel list, which therefore needs an entry for
        // each name.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return r.invalid_type_found("unit variant", kinds[i]);
        return r.unknown_variant(name, names);
    }
    if (c != '{') {
        if (c < 0) return r.fail("EOF while parsing a value");
        return r.fail_at("expected value", r.offset() + 1);
    }
    if (!json::enter_variant(r, names, index)) return false;
    // The index is the position of the key in names, and the callback picks the type to build from
    // it. By the time a payload fails, the callback may already have replaced the caller's object.
    if (!read_payload(r, index, out)) return false;
    if (!r.end_single_member_object()) return false;
    r.leave();
    return true;
}

}  // namespace quillery::project::rec
