// The module grid of the font, from which the modular glyphs are built.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/model/maps.h"

namespace quillery::modules {

struct ModuleStyle {
    std::array<double, 4> shape = {2.0, 2.0, 2.0, 2.0};  // superellipse exponents
    std::array<double, 4> size = {1.0, 1.0, 1.0, 1.0};

    friend bool operator==(const ModuleStyle&, const ModuleStyle&) = default;
};

template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, ModuleStyle>
void walk_numbers(S& s, W& w) {
    const ModuleStyle d;
    for (std::size_t i = 0; i < 4; ++i) {
        w.number(s.shape[i], d.shape[i]);
        w.number(s.size[i], d.size[i]);
    }
}

struct ModuleGrid {
    std::uint64_t cols = 5;
    std::uint64_t rows = 8;
    std::uint64_t below = 2;
    double cell = 0.0;  // 0 or less: derived from the master's cap height
    double bridge = 1.0;
    bool diagonals = true;
    double fillet = 0.0;
    ModuleStyle style;
    model::NameMap<ModuleStyle> per_master;

    friend bool operator==(const ModuleGrid&, const ModuleGrid&) = default;
};

template <class G, class W>
    requires std::same_as<std::remove_const_t<G>, ModuleGrid>
void walk_numbers(G& g, W& w) {
    const ModuleGrid d;
    w.number(g.cell, d.cell);
    w.number(g.bridge, d.bridge);
    w.number(g.fillet, d.fillet);
    w.record(g.style);
    for (auto& [id, s] : g.per_master) w.record(s);
}

}  // namespace quillery::modules
