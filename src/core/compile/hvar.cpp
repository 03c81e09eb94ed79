// Horizontal metrics variations: the advance deltas of the glyphs in one item variation store.
#include <algorithm>

#include "core/compile/builder.h"

namespace quillery::compile::detail {

Bytes VarBuild::hvar() const {
    std::vector<interp::Region> regions;
    auto region_index = [&](const interp::Region& r) {
        auto it = std::find(regions.begin(), regions.end(), r);
        if (it != regions.end()) return static_cast<std::size_t>(it - regions.begin());
        regions.push_back(r);
        return regions.size() - 1;
    };
    std::vector<std::vector<std::pair<std::size_t, int>>> rows(order.size());
    for (std::size_t gi = 0; gi < order.size(); ++gi)
        for (const auto& [r, d] : advance_deltas[gi]) rows[gi].emplace_back(region_index(r), d);
    std::vector<int> width(regions.size(), 0);
    for (const auto& row : rows)
        for (auto [r, d] : row) width[r] = std::max(width[r], (d < -128 || d > 127) ? 2 : 1);
    std::vector<std::size_t> columns;
    for (int want : {2, 1})
        for (std::size_t r = 0; r < regions.size(); ++r)
            if (width[r] == want) columns.push_back(r);
    std::size_t words = 0;
    for (std::size_t r : columns) words += width[r] == 2;
    Writer regions_w;
    regions_w.u16(static_cast<unsigned>(axes.size()));
    regions_w.u16(static_cast<unsigned>(regions.size()));
    for (const auto& r : regions)
        for (const auto& a : axes) {
            auto it = r.find(a.axis.tag);
            const interp::Triple t = it != r.end() ? it->second : interp::Triple{};
            regions_w.u16(f2dot14_of(t.lower)), regions_w.u16(f2dot14_of(t.peak)), regions_w.u16(f2dot14_of(t.upper));
        }
    Writer data;
    data.u16(static_cast<unsigned>(order.size()));
    data.u16(static_cast<unsigned>(words));
    data.u16(static_cast<unsigned>(columns.size()));
    for (std::size_t r : columns) data.u16(static_cast<unsigned>(r));
    for (const auto& row : rows)
        for (std::size_t r : columns) {
            int v = 0;
            for (auto [rr, d] : row)
                if (rr == r) v += d;
            if (width[r] == 2) data.i16(v);
            else data.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
        }
    Writer store;
    store.u16(1);
    store.u32(12);  // region list after the header and the one data offset
    store.u16(1);
    store.u32(static_cast<std::uint32_t>(12 + regions_w.o.size()));
    store.bytes(regions_w.o);
    store.bytes(data.o);
    Writer w;
    w.u16(1), w.u16(0);
    w.u32(20);
    w.u32(0), w.u32(0), w.u32(0);
    w.bytes(store.o);
    return std::move(w.o);
}

}  // namespace quillery::compile::detail
