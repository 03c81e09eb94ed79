// The glyph record: its names, code points, layers by master, and what it keeps beside its
// outlines (liquid strokes, colour layers, the category its source states).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

    // A glyph with that name and code point, exported, without layers.
    static Glyph make(std::string name, std::optional<std::uint32_t> code_point = std::nullopt);

    // Copies of the layer keys, in key order.
    std::vector<std::string> layer_ids() const;

    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The glyph's layers are walked by the font, before its other records.
template <class G, class W>
    requires std::same_as<std::remove_const_t<G>, Glyph>
void walk_numbers(G& g, W& w) {
    for (auto& stroke : g.liquid) w.record(stroke);
    for (auto& [key, list] : g.liquid_base) w.contours(list);
}

}  // namespace quillery::model
