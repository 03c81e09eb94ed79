// The interface's icons: vector strokes on a 20 × 20 grid, drawn at any size and colour.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

namespace quillery::ui::icons {

// The 41 icons; the value is the icon's number.
enum class Icon : std::uint8_t {
    Pointer = 0, PenNib = 1, Brush = 2, Knife = 3, Seam = 4, Spiro = 5, Pencil = 6, Smooth = 7,
    Rotate = 8, RotateMirrored = 9, Scale = 10, Annotation = 11, Rectangle = 12, Circle = 13,
    Text = 14, Ruler = 15, Hand = 16, Zoom = 17, Plus = 18, Minus = 19, Ghost = 20, Picture = 21,
    Eye = 22, EyeHidden = 23, ChevronDown = 24, ChevronRight = 25, Close = 26, AlignLeft = 27,
    AlignCentre = 28, AlignRight = 29, AlignTop = 30, AlignMiddle = 31, AlignBottom = 32,
    SpaceHorizontal = 33, SpaceVertical = 34, Lasso = 35, Pentagon = 36, Eraser = 37,
    ShapeBuilder = 38, BoardGuide = 39, Drop = 40,
};
inline constexpr int icon_count = 41;

// Stroke width in points, whatever the icon's size.
inline constexpr float stroke_width = 1.2f;

// One stroked shape: an open polyline, a polyline closed back to its first point, or a
// circle (points[0] its centre).
struct Shape {
    enum class Kind : std::uint8_t { Line, Polygon, Circle } kind = Kind::Line;
    std::vector<ImVec2> points;
    float radius = 0.f;
};

// The icon's shapes, in painting order, on the grid (y downwards, (10, 10) the centre).
std::vector<Shape> grid_shapes(Icon icon);

// The shapes mapped into the largest square centred in the rectangle (min, max).
std::vector<Shape> layout(ImVec2 min, ImVec2 max, Icon icon);

// Strokes the icon centred in the rectangle in `colour`; a fully transparent colour draws
// nothing.
void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, Icon icon, ImU32 colour);

}  // namespace quillery::ui::icons
