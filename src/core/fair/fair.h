// Curve fairing: the point-level steps that smooth a densely sampled run of an outline before it
// is fitted again with cubics (Gaussian smoothing with odd reflection at open ends, the bounded
// and tapered displacement of twice smoothing) and the small list builders of the refitting.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/knot.h"

namespace quillery::fair {

using geom::Point;

// One sample of a run: a position with the optional stroke width and angle (degrees) that the
// nodes it came from carry.
struct Sample {
    double x = 0.0;
    double y = 0.0;
    std::optional<double> w;
    std::optional<double> a;

    Point pos() const { return {x, y}; }
    friend bool operator==(const Sample&, const Sample&) = default;
};

// exp(−k²/(2σ²)) for k = −radius … radius (2·radius + 1 values, not normalised).
std::vector<double> gaussian_weights(double sigma, std::size_t radius);

// Each point replaced by the weighted mean of its neighbours, `weights` centred on it
// (2·radius + 1 values summing to `weight_sum`). A closed run wraps; an open run is extended by
// odd reflection through its end points, so those two come out unchanged.
std::vector<Point> convolve_run(std::span<const Point> points, bool closed, std::span<const double> weights,
                                double weight_sum, std::size_t radius);

// Twice smoothing: each point moves by S1 + S2 − P (the residual's smoothing gives back part of
// the shrinking), faded in over one smoothing `amount` from the ends of an open run and never
// farther than 0.75·amount. The three lists have the same length.
std::vector<Point> faired_points(std::span<const Point> points, std::span<const Point> first_smoothing,
                                 std::span<const Point> residual_smoothing, bool closed, double spacing,
                                 double amount);

// Each index minus `base`, followed by `closing` when there is one.
std::vector<std::size_t> relative_indices(std::span<const std::size_t> indices, std::size_t base,
                                          std::optional<std::size_t> closing);

// For each fitted segment, given by the sample index of its end: the sample record at that index
// (modulo the number of records) and the faired point at that index.
struct SegmentEnd {
    Sample sample;
    Point point;
    friend bool operator==(const SegmentEnd&, const SegmentEnd&) = default;
};
std::vector<SegmentEnd> segment_ends(std::span<const std::size_t> end_indices, std::span<const Sample> samples,
                                     std::span<const Point> faired);

// ---- Fairing of runs and the distance between drawings ----

// The larger of the two one-sided distances between the drawings flattened within 0.25 unit;
// the largest finite double when either flattens to fewer than 2 points.
double deviation(const geom::BezPath& a, const geom::BezPath& b);

// Re-fits the run of `m` segments from knot `i0` (indices wrapping on a closed contour; the
// whole ring when closed and m equals the knot count) with smooth cubics: corners sharper than
// `theta` degrees stay, samples are smoothed by `s` units (0: not at all) and fitted within
// tolerance `d`. New knots and handles are rounded to whole units. The result holds the knots of
// the whole contour (a closed one beginning with the run); none when the run is invalid or a piece
// cannot be fitted.
std::optional<std::vector<edit::Knot>> refit_run(const std::vector<edit::Knot>& knots, bool closed, std::size_t i0,
                                                 std::size_t m, double s, double d, double theta);

// A refit samples its run every half unit or closer, and its fit costs a projection of every
// sample per round at every depth: a run whose samples would pass this bound (a stroke offset
// out to 10^18 units) is not fitted, which would run for minutes, and `refit_run` gives none.
inline constexpr std::size_t MAX_FIT_SAMPLES = 400'000;
// Whether a refit of the whole contour with smoothing `s` and tolerance `d` keeps within
// MAX_FIT_SAMPLES, measured on the chords between its knots (never longer than the outline).
bool within_fit_samples(const std::vector<edit::Knot>& knots, bool closed, double s, double d);

}  // namespace quillery::fair
