// The posters of the font: pages of text frames, shapes and images.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/layer.h"

// `walk_numbers` lists the record's numbers once, for the repair of non-finite numbers and
// for its check (core/model/model.h: `Font::sanitize`, `Font::is_finite`): `w.number(v, d)` puts d
// in place of a non-finite v, `w.record(r)` walks a record within, `w.transform(t)` and
// `w.drop_bad(list)` drop what has no finite value to fall back on.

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

template <class G, class W>
    requires std::same_as<std::remove_const_t<G>, PageGrid>
void walk_numbers(G& g, W& w) {
    const PageGrid d;
    w.number(g.gutter, d.gutter);
    w.number(g.row_gutter, d.row_gutter);
    w.number(g.baseline, d.baseline);
}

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

template <class T, class W>
    requires std::same_as<std::remove_const_t<T>, TextFrame>
void walk_numbers(T& t, W& w) {
    const TextFrame d;
    w.number(t.x, d.x);
    w.number(t.y, d.y);
    w.number(t.w, d.w);
    w.number(t.h, d.h);
    w.number(t.size, d.size);
    w.number(t.leading, d.leading);
    w.number(t.tracking, d.tracking);
    w.drop_if(t.vars, [](const auto& v) { return !std::isfinite(v.second); });
}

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

template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, ShapeItem>
void walk_numbers(S& s, W& w) {
    const ShapeItem d;
    w.number(s.x, d.x);
    w.number(s.y, d.y);
    w.number(s.w, d.w);
    w.number(s.h, d.h);
    w.number(s.stroke_width, d.stroke_width);
    w.contours(s.path);
}

struct ImageItem {
    double x = 0.0;
    double y = 0.0;
    double w = 10.0;
    double h = 10.0;
    std::vector<std::uint8_t> png;
    double opacity = 1.0;

    friend bool operator==(const ImageItem&, const ImageItem&) = default;
};

template <class I, class W>
    requires std::same_as<std::remove_const_t<I>, ImageItem>
void walk_numbers(I& im, W& w) {
    const ImageItem d;
    w.number(im.x, d.x);
    w.number(im.y, d.y);
    w.number(im.w, d.w);
    w.number(im.h, d.h);
    w.number(im.opacity, d.opacity);
}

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

template <class P, class W>
    requires std::same_as<std::remove_const_t<P>, Poster>
void walk_numbers(P& p, W& w) {
    const Poster d;
    w.number(p.width, d.width);
    w.number(p.height, d.height);
    for (auto& m : p.margins) w.number(m, 15.0);
    w.record(p.grid);
    for (auto& item : p.items) std::visit([&w](auto& it) { w.record(it); }, item);
    for (auto& im : p.images) w.record(im);
}

}  // namespace quillery::poster
