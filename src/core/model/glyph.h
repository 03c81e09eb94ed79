// The glyph record: its names, code points, layers by master, and what it keeps beside its
// outlines (liquid strokes, colour layers, the category its source states).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <concepts>
#include <utility>
#include <vector>

#include "core/model/layer.h"
#include "core/model/liquid.h"
#include "core/model/maps.h"

namespace quillery::model {

using LiquidStroke = liquid::LiquidStroke;

struct ColorLayer {
    std::string glyph;
    std::uint16_t color = 0;  // palette entry; 0xFFFF is the text colour

    friend bool operator==(const ColorLayer&, const ColorLayer&) = default;
};

// The category a source states for a glyph, each part empty where it states none: the Glyphs
// app's category and subcategory ("Mark" and "Nonspacing", "Letter" and "Ligature"), and the
// OpenType class of a UFO's public.openTypeCategories ("base", "mark", "ligature", "component",
// "unassigned"), which, when given, classes the glyph in the layout tables.
struct StatedCategory {
    std::string category;
    std::string sub_category;
    std::string opentype;

    bool empty() const { return category.empty() && sub_category.empty() && opentype.empty(); }
    friend bool operator==(const StatedCategory&, const StatedCategory&) = default;
};

// The parts a smart glyph is drawn from. Each axis runs from its bottom value to its top value;
// each layer is a pole: it draws the glyph at the bottom (1) or the top (2) of each axis, as
// `selection` says for the master and intermediate layers (by layer key) and `layers` for the
// pole layers beside them (each tied to the master whose layer it varies). An axis a layer's
// selection leaves out is at its bottom. A component naming the glyph draws, in each layer,
// the interpolation of that layer's poles at its piece values (model::smart_drawing).
struct SmartAxis {
    std::string name;
    double bottom = 0.0;
    double top = 0.0;
    std::string bottom_name;  // the poles' names as the source states them, empty where it states none
    std::string top_name;

    friend bool operator==(const SmartAxis&, const SmartAxis&) = default;
};

struct SmartLayer {
    std::string master;  // the master id (layer key) whose layer this pole varies
    std::string name;
    NameMap<std::uint8_t> selection;  // axis name → 1 (bottom) or 2 (top)
    Layer layer;

    friend bool operator==(const SmartLayer&, const SmartLayer&) = default;
};

struct SmartParts {
    std::vector<SmartAxis> axes;
    NameMap<NameMap<std::uint8_t>> selection;  // layer key → axis name → 1 or 2
    std::vector<SmartLayer> layers;

    bool empty() const { return axes.empty() && selection.empty() && layers.empty(); }
    // Whether a component naming the glyph draws otherwise than its own layer: it has axes and
    // pole layers beside its own.
    bool varies() const { return !axes.empty() && !layers.empty(); }
    friend bool operator==(const SmartParts&, const SmartParts&) = default;
};

// `export_` stands for the export flag (a reserved word in C++). A default-constructed
// glyph is exported, as one made by `make`; the project reader sets it false when the
// record leaves the key out. A new member also takes a line at the end of the project file's
// glyph record (its array form is read by position) and a copy in the compiler's
// `with_one_layer`, whose bindings list every member (src/core/project/records.h says both).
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
    StatedCategory stated;
    // The name the binary gives the glyph, when its source states one; empty: derived at export.
    std::string production;
    // Its smart-component axes and poles; empty for a glyph that is no smart glyph.
    SmartParts smart;

    // A glyph with that name and code point, exported, without layers.
    static Glyph make(std::string name, std::optional<std::uint32_t> code_point = std::nullopt);

    // Copies of the layer keys, in key order.
    std::vector<std::string> layer_ids() const;

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// One pole a smart drawing interpolates: its selection and its layer.
struct SmartPole {
    const NameMap<std::uint8_t>* selection = nullptr;
    const Layer* layer = nullptr;
};

// The selection of a smart glyph's layer under `key` (master or intermediate); none when the
// glyph states none there (every axis at its bottom).
const NameMap<std::uint8_t>* smart_selection(const Glyph& glyph, std::string_view key);
// Whether two selections put every axis of `glyph` at the same pole.
bool same_poles(const Glyph& glyph, const NameMap<std::uint8_t>* a, const NameMap<std::uint8_t>* b);
// The layer `own` (with its selection) of the smart glyph `glyph` drawn at the values `piece`:
// each axis value is placed between the axis's bottom and top (clamped to them), and the poles
// that differ from `own` on some axes are interpolated as masters at the corners of those axes,
// `own` at the origin. Poles at the same corner as an earlier one, or as `own`, are skipped.
// None when a pole does not interpolate with `own` (other contours, nodes, components or anchors).
std::optional<Layer> smart_drawing(const Glyph& glyph, const Layer& own, const NameMap<std::uint8_t>* own_selection,
                                   const std::vector<SmartPole>& poles, const NameMap<double>& piece);
// The same for the glyph's layer under a master's id, with the pole layers tied to that master;
// none when the glyph has no layer there.
std::optional<Layer> smart_drawing(const Glyph& glyph, std::string_view key, const NameMap<double>& piece);

// The glyph's layers are walked by the font, before its other records.
template <class G, class W>
    requires std::same_as<std::remove_const_t<G>, Glyph>
void walk_numbers(G& g, W& w) {
    for (auto& stroke : g.liquid) w.record(stroke);
    for (auto& [key, list] : g.liquid_base) w.contours(list);
    for (auto& axis : g.smart.axes) {
        w.number(axis.bottom, 0.0);
        w.number(axis.top, 0.0);
    }
    for (auto& pole : g.smart.layers) walk_numbers(pole.layer, w);
}

}  // namespace quillery::model
