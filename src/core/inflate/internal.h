// What the files of the inflate module share beyond its public header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/inflate/inflate.h"

namespace quillery::inflate::detail {

// The exact distance transform of distance_transform, to the pixels that are set (or, with
// `unset`, to those that are not), written into `distance` (resized to the mask) and, when
// `nearest` is given, the index of that pixel into it.
void distances(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask, bool unset,
               std::vector<double>& distance, std::vector<std::uint32_t>* nearest);

// The same distances, to the set pixels (or with `unset` the others), computed only inside the
// window of columns x0 .. x1 − 1 and rows y0 .. y1 − 1, which must hold every set pixel nearest
// to a pixel of the window; outside it `distance` holds `outside`.
void distances_in(std::size_t width, std::size_t height, const std::vector<std::uint8_t>& mask, bool unset,
                  std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1, double outside,
                  std::vector<double>& distance);

// smooth_on_outline for several lists of values along one outline: the points' counts are summed
// once, and the grid of sums is kept from one list to the next. Only the first `counted` points
// count (each list of values must then hold that many); every point gets its mean.
struct OutlineWindows {
    void prepare(std::size_t width, std::size_t height, const std::vector<OutlinePoint>& points, std::size_t counted);
    std::vector<double> smooth(const std::vector<double>& values, std::size_t half);

private:
    std::size_t width = 0, height = 0;
    const std::vector<OutlinePoint>* points = nullptr;
    std::vector<std::uint32_t> count;
    std::vector<double> sum;
};

}  // namespace quillery::inflate::detail
