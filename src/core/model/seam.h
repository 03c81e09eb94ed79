// The seam records held by layers: joins between contours and how they are solved.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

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

template <class S, class W>
void walk_numbers(S& s, W& w) {
    w.number(s.params.tension, 0.0);
    w.number(s.params.ease, 0.0);
}

}  // namespace quillery::seam
