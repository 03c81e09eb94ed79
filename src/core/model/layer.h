// The outline records: nodes, contours, components, anchors, guides, notes and the layer
// that holds them with its brush, seams and placed image.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/brush.h"
#include "core/model/guide.h"
#include "core/model/image.h"
#include "core/model/maps.h"
#include "core/model/seam.h"

// `walk_numbers` lists the record's numbers once, for the repair of non-finite numbers and
// for its check (core/model/model.h: `Font::sanitize`, `Font::is_finite`): `w.number(v, d)` puts d
// in place of a non-finite v, `w.record(r)` walks a record within, `w.transform(t)` and
// `w.drop_bad(list)` drop what has no finite value to fall back on.

namespace quillery::model {

using geom::Affine;
using geom::BezPath;
using geom::PathEl;
using geom::Point;
using Brush = brush::Brush;
using Seam = seam::Seam;
using ScanImage = scan::ScanImage;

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
    // Node coordinates to whole units, as `Layer::round_nodes` rounds them.
    void round_nodes();

    static std::vector<Contour> from_path_elements(std::span<const PathEl> elements);

    friend bool operator==(const Contour&, const Contour&) = default;
};

struct Component {
    std::string base;
    Affine xform;
    bool aligned = false;
    // A smart component's value on each axis of its base glyph (`Glyph::smart`), by axis name;
    // an axis left out is drawn as the base glyph's own layer has it.
    NameMap<double> piece;
    // The anchor of the glyphs before it that the component attaches to, where the source names
    // one ("top_2": the second part of a ligature); empty: the anchor its own attaching anchor
    // names ("_top" on "top").
    std::string anchor;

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

struct Note {
    double x = 0.0;
    double y = 0.0;
    std::string text;

    friend bool operator==(const Note&, const Note&) = default;
};

template <class A, class W>
    requires std::same_as<std::remove_const_t<A>, Anchor> || std::same_as<std::remove_const_t<A>, Note>
void walk_numbers(A& a, W& w) {
    w.number(a.x, 0.0);
    w.number(a.y, 0.0);
}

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

    // The layer's own drawing, without components or background. A layer with an ink brush
    // draws its strokes inked, through the inker the program installed (`set_inker`).
    BezPath outline() const;
    // Moves nodes, components and anchors.
    void transform(const Affine& t);
    // Moves the placed image and a present scan transform.
    void transform_backdrop(const Affine& t);
    // `transform`, then the backdrop when `backdrop_follows`.
    void transform_all(const Affine& t, bool backdrop_follows);
    // Node coordinates to multiples of 1 / `steps_per_unit` (1: whole units, 10: tenths),
    // halves away from zero, never a negative zero.
    void round_nodes(int steps_per_unit = 1);
    // Node coordinates, anchor positions and the width to whole units, as `round_nodes` rounds.
    void round_coordinates();

    // Field by field; 0 equals −0 and a NaN equals nothing.
    friend bool operator==(const Layer&, const Layer&) = default;
};

template <class L, class W>
    requires std::same_as<std::remove_const_t<L>, Layer>
void walk_numbers(L& l, W& w) {
    w.number(l.width, 0.0);
    w.contours(l.contours);
    w.contours(l.background);
    for (auto& c : l.components) {
        w.transform(c.xform);
        w.location(c.piece);
    }
    w.drop_bad(l.anchors);
    w.drop_bad(l.guides);
    w.drop_bad(l.notes);
    // Beyond the drawing: every other number that the file writes as a plain number.
    w.record(l.ink);
    w.record(l.image);
    w.transform(l.scan_xform);  // absent means the identity
    for (auto& s : l.seams) w.record(s);
}

// The inked form of a layer with an ink brush: closed contours only. The brush tools compute
// it and sit above the model, so every program installs theirs at start (brush::install_inker);
// until one is installed an inked layer draws its skeleton contours as they are.
using Inker = Layer (*)(const Layer&);
void set_inker(Inker inker);
Inker inker();

// True when absent, or when each of the six numbers is strictly within 1e-9 of the identity.
bool scan_xform_is_identity(const std::optional<Affine>& xform);

}  // namespace quillery::model
