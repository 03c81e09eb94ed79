// The boards of the font: free drawings, text lines, pictures, staffs, guides and glyph
// copies laid out on a canvas.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/model/image.h"
#include "core/model/layer.h"

// `walk_numbers` lists the record's numbers once, for the repair of non-finite numbers and
// for its check (core/model/model.h: `Font::sanitize`, `Font::is_finite`): `w.number(v, d)` puts d
// in place of a non-finite v, `w.record(r)` walks a record within, `w.transform(t)` and
// `w.drop_bad(list)` drop what has no finite value to fall back on.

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

template <class D, class W>
    requires std::same_as<std::remove_const_t<D>, Drawing>
void walk_numbers(D& d, W& w) {
    w.record(d.layer);
}
template <class T, class W>
    requires std::same_as<std::remove_const_t<T>, TextLine>
void walk_numbers(T& t, W& w) {
    const TextLine d;
    w.number(t.x, d.x);
    w.number(t.y, d.y);
    w.number(t.size, d.size);
}
template <class P, class W>
    requires std::same_as<std::remove_const_t<P>, Picture>
void walk_numbers(P& p, W& w) {
    w.record(p.image);
    w.number(p.opacity, 1.0);
}
template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, Staff>
void walk_numbers(S& s, W& w) {
    const Staff d;
    w.number(s.x, d.x);
    w.number(s.y, d.y);
    w.number(s.width, d.width);
    w.number(s.ascender, d.ascender);
    w.number(s.cap_height, d.cap_height);
    w.number(s.x_height, d.x_height);
    w.number(s.descender, d.descender);
}
template <class C, class W>
    requires std::same_as<std::remove_const_t<C>, GlyphCopy>
void walk_numbers(C& c, W& w) {
    const GlyphCopy d;
    w.number(c.x, d.x);
    w.number(c.y, d.y);
    w.number(c.scale, d.scale);
}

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

// The canvas keeps every contour: a node without a finite position goes to the origin.
template <class B, class W>
    requires std::same_as<std::remove_const_t<B>, Board>
void walk_numbers(B& b, W& w) {
    for (auto& c : b.canvas.contours)
        for (auto& node : c.nodes) w.point_or_origin(node);
    w.record(b.canvas);
    w.drop_if(b.items, [](const BoardItem& item) {
        const auto* g = std::get_if<model::Guide>(&item);
        return g != nullptr && !(std::isfinite(g->x) && std::isfinite(g->y) && std::isfinite(g->angle));
    });
    for (auto& item : b.items)
        std::visit(
            [&w](auto& it) {
                if constexpr (!std::same_as<std::remove_cvref_t<decltype(it)>, model::Guide>) w.record(it);
            },
            item);
}

}  // namespace quillery::board
