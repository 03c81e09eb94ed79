// The records of the font family that have headers of their own, by name only: a header that
// only passes them by reference or pointer includes this one instead of theirs, so that a
// change of a record rebuilds only the files that read it.
#pragma once

namespace quillery::model {
struct Glyph;       // core/model/glyph.h
struct ColorLayer;  // core/model/glyph.h
struct Layer;       // core/model/layer.h
struct Contour;     // core/model/layer.h
struct Component;   // core/model/layer.h
struct Anchor;      // core/model/layer.h
struct Node;        // core/model/layer.h
struct Segment;     // core/model/layer.h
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
