// Values that vary across the font's design space: normalisation of axis values, the
// interpolation model of a set of masters and the item variation store they go into.
// Used inside the module and by the font builder, whose metric variations go into the same
// kind of store.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fea/fea.h"
#include "core/interp/interp.h"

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
// deltas: the design-space model of the interpolation module, so that a variable value of the
// feature code and the outlines of the same masters vary alike.
class Model {
public:
    // The default location ({}) must be among `locations`; no location may appear twice.
    static std::optional<Model> make(const std::vector<Location>& locations);
    // Deltas for master values given in the order of `make`'s locations; the first one is
    // the default value, the others belong to `supports()[1..]`.
    std::vector<double> deltas(const std::vector<double>& values) const { return model_.deltas_of(values); }
    const std::vector<Region>& supports() const { return supports_; }

private:
    interp::Model model_;
    std::vector<Region> supports_;  // in model order
};

// Gathers delta rows as the values are met, then packs them into an item variation store.
class StoreBuilder {
public:
    explicit StoreBuilder(std::vector<std::string> axis_tags) : tags_(std::move(axis_tags)) {}
    // `supports` without the default's empty one; `deltas` rounded, one per support.
    // Returns a provisional index, final once `finish` has mapped it.
    uint32_t store(const std::vector<Region>& supports, const std::vector<int>& deltas);
    // The same with the supports' places among the regions, as `regions` gives them: a
    // caller whose values share their supports finds them once.
    uint32_t store(const std::vector<std::size_t>& regions, const std::vector<int>& deltas);
    // The places of `supports` among the regions, the new ones added.
    std::vector<std::size_t> regions(const std::vector<Region>& supports);
    bool empty() const { return rows_.empty(); }

    struct Packed {
        std::vector<uint8_t> bytes;                  // the ItemVariationStore
        std::unordered_map<uint32_t, uint32_t> map;  // provisional -> final index
    };
    Packed finish() const;

private:
    std::vector<std::string> tags_;
    std::vector<Region> regions_;
    using Row = std::vector<std::pair<std::size_t, int>>;  // (region, delta), by region
    struct RowHash {
        std::size_t operator()(const Row& row) const noexcept;
    };
    std::unordered_map<Row, uint32_t, RowHash> rows_;  // -> provisional index
    std::vector<Row> row_list_;
    Row scratch_;  // the row being looked up
};

inline constexpr uint32_t no_variation_index = 0xFFFFFFFF;

}  // namespace quillery::fea::var
