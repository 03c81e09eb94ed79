// Values that vary across the font's design space: normalisation of axis values, the
// interpolation model of a set of masters and the item variation store they go into.
// Private to the module.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fea/fea.h"

namespace quillery::fea::var {

// Sorted by axis tag; only axes away from the default are present.
using Location = std::vector<std::pair<std::string, double>>;
struct Triple {
    double lower = 0, peak = 0, upper = 0;
    bool operator==(const Triple&) const = default;
};
using Region = std::vector<std::pair<std::string, Triple>>;  // sorted by axis tag

// A user value of `axis` in normalised coordinates (-1 .. 0 .. 1), through the axis mapping.
double normalize(const Axis& axis, double user);

// The masters of a value, with the regions and delta weights that turn master values into
// deltas, in the master order of the OpenType interpolation model.
class Model {
public:
    // The default location ({}) must be among `locations`; no location may appear twice.
    static std::optional<Model> make(const std::vector<Location>& locations);
    // Deltas for master values given in the order of `make`'s locations; the first one is
    // the default value, the others belong to `supports()[1..]`.
    std::vector<double> deltas(const std::vector<double>& values) const;
    const std::vector<Region>& supports() const { return supports_; }

private:
    std::vector<Location> locations_;        // in model order
    std::vector<std::size_t> reverse_;       // model order -> caller order
    std::vector<Region> supports_;
    std::vector<std::map<std::size_t, double>> weights_;
};

// Gathers delta rows as the values are met, then packs them into an item variation store.
class StoreBuilder {
public:
    explicit StoreBuilder(std::vector<std::string> axis_tags) : tags_(std::move(axis_tags)) {}
    // `supports` without the default's empty one; `deltas` rounded, one per support.
    // Returns a provisional index, final once `finish` has mapped it.
    uint32_t store(const std::vector<Region>& supports, const std::vector<int>& deltas);
    bool empty() const { return rows_.empty(); }

    struct Packed {
        std::vector<uint8_t> bytes;                  // the ItemVariationStore
        std::unordered_map<uint32_t, uint32_t> map;  // provisional -> final index
    };
    Packed finish() const;

private:
    std::vector<std::string> tags_;
    std::vector<Region> regions_;
    std::map<std::vector<std::pair<std::size_t, int>>, uint32_t> rows_;  // (region, delta) -> provisional index
    std::vector<std::vector<std::pair<std::size_t, int>>> row_list_;
};

inline constexpr uint32_t no_variation_index = 0xFFFFFFFF;

}  // namespace quillery::fea::var
