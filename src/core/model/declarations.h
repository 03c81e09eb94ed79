// The records of the font family, by name only: a header that only passes them by reference or
// pointer includes this one instead of theirs, so that a change of a record rebuilds only the
// files that read it.
#pragma once

#include <array>
#include <cstdint>

namespace quillery::model {
struct Font;         // core/model/font.h
struct Axis;         // core/model/font.h
struct Master;       // core/model/font.h
struct Instance;     // core/model/font.h
struct Rule;         // core/model/font.h
struct CrossSource;  // core/model/font.h
struct Glyph;        // core/model/glyph.h
struct ColorLayer;   // core/model/glyph.h
struct Layer;        // core/model/layer.h
struct Contour;      // core/model/layer.h
struct Component;    // core/model/layer.h
struct Anchor;       // core/model/layer.h
struct Node;         // core/model/layer.h
struct Segment;      // core/model/layer.h
struct ImportNotes;  // core/model/import_notes.h

// A colour of a palette: red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;
}  // namespace quillery::model
namespace quillery::scan {
struct ScanGlyph;  // core/model/scan.h
}  // namespace quillery::scan
namespace quillery::poster {
struct Poster;  // core/model/poster.h
}  // namespace quillery::poster
namespace quillery::board {
struct Board;  // core/model/board.h
}  // namespace quillery::board
