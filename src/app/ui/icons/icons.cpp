// The icon drawings. Each call builds its few point lists anew: the icons are cheap and
// drawn at whatever size and colour the widget asks for.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "app/ui/icons/icons.h"

namespace quillery::ui::icons {

namespace {

using Kind = Shape::Kind;

// Reads the numbers as x, y pairs: {3, 15, 6.5, 11.5} gives (3, 15) and (6.5, 11.5). The second
// loop test drops a lone last number, and it must come after the first, since `it + 1` is not
// valid once `it` is at the end.
Shape line(std::initializer_list<float> xy) {
    Shape s{Kind::Line, {}, 0.f};
    for (auto it = xy.begin(); it != xy.end() && it + 1 != xy.end(); it += 2) s.points.emplace_back(*it, *(it + 1));
    return s;
}

// Takes the same pairs as `line`. The first point is not repeated at the end, because `paint_icon`
// has ImGui draw the closing side from the kind.
Shape polygon(std::initializer_list<float> xy) {
    Shape s = line(xy);
    s.kind = Kind::Polygon;
    return s;
}

// The centre must be stored as the single point: `paint_icon` reads points[0] without looking at
// the count.
Shape circle(float cx, float cy, float r) { return Shape{Kind::Circle, {ImVec2(cx, cy)}, r}; }

float radians(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); }

// Arc A of the rotation icons: 306° of a circle, open at the top.
Shape arc_a() {
    // Fifteen points, about 21.9° apart, run from -63° to 243°. With y downwards, angles grow
    // clockwise on screen and 270° is the top, so the 54° gap is centred there. The ends fall near
    // (12.7, 5.2) and (7.3, 5.2), mirrored about x = 10, which lets both rotation icons use the
    // same arc.
    Shape s{Kind::Line, {}, 0.f};
    for (int i = 0; i <= 14; ++i) {
        const float a = radians(-63.0 + 306.0 * i / 14.0);
        s.points.emplace_back(10.f + 6.f * std::cos(a), 10.5f + 6.f * std::sin(a));
    }
    return s;
}

// Arc B of the ghost: the half circle over its head.
Shape arc_b() {
    // From 180° to 360° with y downwards, the arc starts at (4, 8), passes the top (10, 2) at i =
    // 7 and ends at (16, 8). The ghost's two other strokes meet it at those ends, so a change to
    // the centre or radius must be carried over to them.
    Shape s{Kind::Line, {}, 0.f};
    for (int i = 0; i <= 14; ++i) {
        const float a = radians(180.0 + 180.0 * i / 14.0);
        s.points.emplace_back(10.f + 6.f * std::cos(a), 8.f + 6.f * std::sin(a));
    }
    return s;
}

// The eye: over the top from (2, 10) to (18, 10), then back underneath, ending on the
// first point (26 points, (18, 10) twice).
Shape eye_outline() {
    Shape s{Kind::Line, {}, 0.f};
    // Half a sine wave, 5 units high: i = 6 gives (10, 5). The second loop mirrors it below,
    // through (10, 15), with x running backwards so that the stroke goes on without a jump.
    for (int i = 0; i <= 12; ++i) {
        s.points.emplace_back(2.f + 16.f * i / 12.f, 10.f - 5.f * std::sin(radians(180.0 * i / 12.0)));
    }
    for (int i = 0; i <= 12; ++i) {
        s.points.emplace_back(18.f - 16.f * i / 12.f, 10.f + 5.f * std::sin(radians(180.0 * i / 12.0)));
    }
    return s;
}

}  // namespace

// Shapes are painted in list order, so a later stroke lies over an earlier one. The switch has no
// default, which lets a compiler warn about an enumerator without a case; a value outside the
// enumeration falls through to the empty list and draws nothing.
std::vector<Shape> grid_shapes(Icon icon) {
    switch (icon) {
        case Icon::Pointer:
            return {polygon({5, 3, 5, 16, 8.5, 12.5, 11, 17.5, 13, 16.5, 10.5, 11.5, 15, 11.5})};
        case Icon::PenNib:
            return {polygon({4, 16, 6, 9, 12, 4, 16, 8, 11, 14}), line({6, 9, 11, 14})};
        case Icon::Brush:
            return {line({16.5, 3.5, 9, 11}), polygon({9, 11, 10.5, 12.5, 8.5, 16, 4, 16.5, 5, 12.5})};
        case Icon::Knife:
            return {line({4, 16, 15, 5}), polygon({13, 3, 17, 7, 15, 9, 11, 5}), line({4, 16, 7, 15, 9, 13})};
        case Icon::Seam:
            return {line({3, 15, 6.5, 11.5}),   line({13.5, 8.5, 17, 5}), line({8, 10.6, 9.2, 9.8}),
                    line({10.6, 9.2, 11.9, 8.6}), line({5, 10, 8, 13}),   line({12, 7, 15, 10})};
        case Icon::Spiro:
            // The three diamonds reach 1.8 units from their centres, which are the first, fourth
            // and last points of the curve: (3, 14), (11, 8) and (17.5, 10). Moving one of those
            // points means moving its diamond.
            return {line({3, 14, 5, 9.5, 8, 7, 11, 8, 13, 11, 15.5, 12.5, 17.5, 10}),
                    polygon({3, 12.2, 4.8, 14, 3, 15.8, 1.2, 14}), polygon({11, 6.2, 12.8, 8, 11, 9.8, 9.2, 8}),
                    polygon({17.5, 8.2, 19.3, 10, 17.5, 11.8, 15.7, 10})};
        case Icon::Pencil:
            return {polygon({4, 16, 5, 12, 13, 4, 16, 7, 8, 15}), line({5, 12, 8, 15}), line({11.5, 5.5, 14.5, 8.5})};
        case Icon::Smooth:
            return {line({3, 14, 5.5, 8.5, 8, 14, 10.5, 8.5, 12.5, 7.5, 14.5, 7.4, 16.5, 8.5, 17.5, 10})};
        case Icon::Rotate:
            return {arc_a(), line({12, 3, 15.5, 4, 14.5, 7.5}), circle(10, 10.5, 1.2f)};
        case Icon::RotateMirrored:
            // The arrowhead is that of Rotate with each x replaced by 20 - x: 12, 15.5 and 14.5
            // become 8, 4.5 and 5.5.
            return {arc_a(), line({8, 3, 4.5, 4, 5.5, 7.5}), circle(10, 10.5, 1.2f)};
        case Icon::Scale:
            return {polygon({3.5, 9, 11, 9, 11, 16.5, 3.5, 16.5}), line({8, 3.5, 16.5, 3.5, 16.5, 12}),
                    line({11, 9, 16.5, 3.5})};
        case Icon::Annotation:
            return {polygon({3.5, 4.5, 16.5, 4.5, 16.5, 12.5, 9, 12.5, 6, 16, 6, 12.5, 3.5, 12.5}),
                    line({6.5, 7.5, 13.5, 7.5}), line({6.5, 10, 11, 10})};
        case Icon::Rectangle:
            return {polygon({4.5, 5, 15.5, 5, 15.5, 15, 4.5, 15})};
        case Icon::Circle:
            return {circle(10, 10, 6)};
        case Icon::Text:
            return {line({4, 5, 16, 5}), line({10, 5, 10, 16}), line({7, 16, 13, 16})};
        case Icon::Ruler:
            return {polygon({3, 13, 13, 3, 17, 7, 7, 17}), line({6, 10, 8, 12}), line({9, 7, 11, 9}),
                    line({12, 4, 14, 6})};
        case Icon::Hand:
            return {line({10, 3, 10, 17}),       line({3, 10, 17, 10}),       line({8, 5, 10, 3, 12, 5}),
                    line({8, 15, 10, 17, 12, 15}), line({5, 8, 3, 10, 5, 12}), line({15, 8, 17, 10, 15, 12})};
        case Icon::Zoom:
            return {circle(9, 9, 5), line({13, 13, 17, 17})};
        case Icon::Plus:
            return {line({10, 4, 10, 16}), line({4, 10, 16, 10})};
        case Icon::Minus:
            return {line({4, 10, 16, 10})};
        case Icon::Ghost:
            // Three open strokes make one closed outline: up the left side to (4, 8), over the
            // head, then down from (16, 8) and along the wavy hem back to (4, 16).
            return {line({4, 16, 4, 8}), arc_b(), line({16, 8, 16, 16, 14, 14, 12, 16, 10, 14, 8, 16, 6, 14, 4, 16})};
        case Icon::Picture:
            return {polygon({4, 4, 16, 4, 16, 16, 4, 16}), line({4, 13, 8, 9, 11, 12, 13, 10, 16, 13})};
        case Icon::Eye:
            return {eye_outline(), circle(10, 10, 2.5f)};
        case Icon::EyeHidden:
            return {eye_outline(), circle(10, 10, 2.5f), line({4, 16, 16, 4})};
        case Icon::ChevronDown:
            return {line({6, 8, 10, 12, 14, 8})};
        case Icon::ChevronRight:
            return {line({8, 6, 12, 10, 8, 14})};
        case Icon::Close:
            return {line({6, 6, 14, 14}), line({14, 6, 6, 14})};
        case Icon::AlignLeft:
            // The bar is at x = 4 and both blocks start at x = 6, 9 and 6 units wide. AlignRight
            // mirrors these distances from its bar at 16, and the top and bottom versions apply
            // them to y. The centre and middle ones use 12 and 7 units, halved by the bar at 10.
            return {line({4, 3, 4, 17}), polygon({6, 6, 15, 6, 15, 9, 6, 9}), polygon({6, 11.5, 12, 11.5, 12, 14.5, 6, 14.5})};
        case Icon::AlignCentre:
            return {line({10, 3, 10, 17}), polygon({4, 6, 16, 6, 16, 9, 4, 9}),
                    polygon({6.5, 11.5, 13.5, 11.5, 13.5, 14.5, 6.5, 14.5})};
        case Icon::AlignRight:
            return {line({16, 3, 16, 17}), polygon({5, 6, 14, 6, 14, 9, 5, 9}), polygon({8, 11.5, 14, 11.5, 14, 14.5, 8, 14.5})};
        case Icon::AlignTop:
            return {line({3, 4, 17, 4}), polygon({6, 6, 9, 6, 9, 15, 6, 15}), polygon({11.5, 6, 14.5, 6, 14.5, 12, 11.5, 12})};
        case Icon::AlignMiddle:
            return {line({3, 10, 17, 10}), polygon({6, 4, 9, 4, 9, 16, 6, 16}),
                    polygon({11.5, 6.5, 14.5, 6.5, 14.5, 13.5, 11.5, 13.5})};
        case Icon::AlignBottom:
            return {line({3, 16, 17, 16}), polygon({6, 5, 9, 5, 9, 14, 6, 14}), polygon({11.5, 8, 14.5, 8, 14.5, 14, 11.5, 14})};
        case Icon::SpaceHorizontal:
            return {line({4, 5, 4, 15}), line({10, 5, 10, 15}), line({16, 5, 16, 15})};
        case Icon::SpaceVertical:
            return {line({5, 4, 15, 4}), line({5, 10, 15, 10}), line({5, 16, 15, 16})};
        case Icon::Lasso:
            return {line({4, 8, 5.5, 5, 10, 3.5, 14.5, 5, 16.5, 8, 14.5, 11, 10, 12.5, 6.5, 11.5, 5, 13, 6.5, 15, 6, 17.5})};
        case Icon::Pentagon:
            return {polygon({10, 3, 16.5, 7, 14.5, 15.5, 5.5, 15.5, 3.5, 7})};
        case Icon::Eraser:
            // The band across the body joins the midpoints of two opposite sides: (7, 7) lies
            // halfway between (11, 3) and (3, 11), and (13, 13) halfway between (17, 9) and (9,
            // 17).
            return {polygon({11, 3, 17, 9, 9, 17, 3, 11}), line({7, 7, 13, 13}), line({9, 17, 17, 17})};
        case Icon::ShapeBuilder:
            // The circles overlap between x = 7.5 and 12.5, and the plus, from 8 to 12, sits
            // inside that overlap.
            return {circle(7.5f, 10, 5), circle(12.5f, 10, 5), line({10, 8, 10, 12}), line({8, 10, 12, 10})};
        case Icon::BoardGuide:
            return {line({2, 11, 18, 11}), line({2, 3.5, 18, 3.5}), polygon({8, 5.5, 12, 5.5, 10, 8.5})};
        case Icon::Drop:
            return {polygon({10, 3, 12.6, 7.4, 14.6, 10.8, 15, 13, 13.6, 15.8, 10, 17, 6.4, 15.8, 5, 13, 5.4, 10.8, 7.4, 7.4})};
    }
    return {};
}

std::vector<Shape> layout(ImVec2 min, ImVec2 max, Icon icon) {
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    // One scale for both axes keeps circles round. A rectangle from (0, 0) to (40, 24) gives 24 /
    // 20 = 1.2 and an origin of (8, 0), so the grid's centre (10, 10) lands on (20, 12), the
    // middle of the rectangle.
    const float s = std::min(w, h) / 20.f;
    const ImVec2 origin((min.x + max.x) / 2.f - 10.f * s, (min.y + max.y) / 2.f - 10.f * s);
    std::vector<Shape> shapes = grid_shapes(icon);
    for (Shape& shape : shapes) {
        for (ImVec2& p : shape.points) p = ImVec2(origin.x + p.x * s, origin.y + p.y * s);
        // A radius is a length, so it is scaled but not shifted by the origin. Lines and polygons
        // carry 0 here and are unaffected.
        shape.radius *= s;
    }
    return shapes;
}

void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, Icon icon, ImU32 colour) {
    // The test is on the whole packed colour. One with zero alpha but other channels set passes
    // it, and ImGui's own stroke calls then draw nothing for it.
    if (painter == nullptr || colour == 0) return;
    for (const Shape& shape : layout(min, max, icon)) {
        switch (shape.kind) {
            case Kind::Line:
            case Kind::Polygon:
                // The closed flag adds the side from the last point to the first. The width is the
                // constant in points, not scaled by `layout`, so a small icon looks heavier than a
                // large one.
                painter->AddPolyline(shape.points.data(), static_cast<int>(shape.points.size()), colour,
                                     shape.kind == Kind::Polygon ? ImDrawFlags_Closed : ImDrawFlags_None, stroke_width);
                break;
            case Kind::Circle:
                // A segment count of 0 lets ImGui choose it from the radius.
                painter->AddCircle(shape.points[0], shape.radius, colour, 0, stroke_width);
                break;
        }
    }
}

}  // namespace quillery::ui::icons
