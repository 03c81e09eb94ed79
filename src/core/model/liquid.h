// The liquid strokes of glyphs and their styles, held by glyphs, masters and the font.
#pragma once

#include <concepts>
#include <type_traits>
#include <vector>

namespace quillery::liquid {

struct LiquidNode {
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;

    friend bool operator==(const LiquidNode&, const LiquidNode&) = default;
};

template <class N, class W>
    requires std::same_as<std::remove_const_t<N>, LiquidNode>
void walk_numbers(N& n, W& w) {
    w.number(n.x, 0.0);
    w.number(n.y, 0.0);
    w.number(n.r, 0.0);
}

struct LiquidStroke {
    std::vector<LiquidNode> nodes;

    friend bool operator==(const LiquidStroke&, const LiquidStroke&) = default;
};

template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, LiquidStroke>
void walk_numbers(S& s, W& w) {
    w.drop_bad(s.nodes);
}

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

template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, LiquidStyle>
void walk_numbers(S& s, W& w) {
    const LiquidStyle d;
    w.number(s.mass, d.mass);
    w.number(s.melt, d.melt);
    w.number(s.tension, d.tension);
    w.number(s.wobble, d.wobble);
    w.number(s.smooth, d.smooth);
    w.number(s.step, d.step);
    w.number(s.radius, d.radius);
    w.number(s.pressure_min, d.pressure_min);
    w.number(s.pressure_curve, d.pressure_curve);
    w.number(s.spacing, d.spacing);
}

}  // namespace quillery::liquid
