// The drawings taken from a scan, held by the font.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "core/model/image.h"
#include "core/model/layer.h"

namespace quillery::scan {

// One drawing taken from a scan for a named glyph.
struct ScanGlyph {
    std::string name;
    model::Layer layer;
    std::optional<ScanImage> image;

    friend bool operator==(const ScanGlyph&, const ScanGlyph&) = default;
};

template <class S, class W>
    requires std::same_as<std::remove_const_t<S>, ScanGlyph>
void walk_numbers(S& s, W& w) {
    w.record(s.layer);
    w.record(s.image);
}

}  // namespace quillery::scan
