// The parameters of automatic spacing that the font keeps.
#pragma once

namespace quillery::automate {

struct SpacingParams {
    double space = 60.0;
    double depth = 15.0;

    friend bool operator==(const SpacingParams&, const SpacingParams&) = default;
};

template <class S, class W>
void walk_numbers(S& s, W& w) {
    const SpacingParams d;
    w.number(s.space, d.space);
    w.number(s.depth, d.depth);
}

}  // namespace quillery::automate
