// The record of a layer that a resolution rewrote, apart from core/align/align.h so that the
// files that only align need not include the layers' header.
#pragma once

#include <cstddef>
#include <string>

#include "core/model/layer.h"

namespace quillery::align {

// A layer as it was before a resolution first rewrote it.
struct Rewritten {
    std::size_t glyph = 0;
    std::string layer_id;
    model::Layer before;
};

}  // namespace quillery::align
