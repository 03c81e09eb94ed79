// From SVG text to contours: the choice of the "svg" element, the index pass (style
// sheets, ids, elements never drawn), the root viewport and the walk of the tree.
#include <cmath>

#include "core/model/layer.h"
#include "core/svg/internal.h"
#include "core/svg/svg.h"

namespace quillery::svg {

using geom::Affine;
using geom::PathEl;

namespace {

constexpr std::uint32_t max_walk_depth = 64;
constexpr std::uint32_t max_use_depth = 8;

bool in(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

bool is_shape(std::string_view name) {
    return in(name, {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"});
}

bool is_finite(const model::Contour& c) {
    for (const model::Node& n : c.nodes)
        if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
    return true;
}

std::vector<PathEl> shape_outline(const Element& e) {
    const auto& a = e.attributes;
    if (e.name == "rect") return rect_outline(a);
    if (e.name == "circle") {
        const double r = length_attr(a, "r");
        return ellipse_outline(length_attr(a, "cx"), length_attr(a, "cy"), r, r);
    }
    if (e.name == "ellipse") return ellipse_outline(length_attr(a, "cx"), length_attr(a, "cy"), length_attr(a, "rx"), length_attr(a, "ry"));
    if (e.name == "line") {
        return {PathEl::move_to({length_attr(a, "x1"), length_attr(a, "y1")}),
                PathEl::line_to({length_attr(a, "x2"), length_attr(a, "y2")})};
    }
    // polyline, polygon
    const auto points = attr(a, "points");
    const std::vector<double> n = points ? number_list(*points) : std::vector<double>{};
    std::vector<PathEl> out;
    if (n.size() >= 2) {
        out.push_back(PathEl::move_to({n[0], n[1]}));
        for (std::size_t i = 2; i + 1 < n.size(); i += 2) out.push_back(PathEl::line_to({n[i], n[i + 1]}));
    }
    if (e.name == "polygon" && !n.empty()) out.push_back(PathEl::close_path());
    return out;
}

void walk_shape(WalkContext& context, const Element& e, const Affine& transform, const PaintState& paint) {
    if (++context.shapes > max_emitted_shapes) {
        context.too_complex = true;
        return;
    }
    if (!paint.fill && !paint.stroke) {
        context.ignored.push_back(Ignored::invisible_shape(e.name));
        return;
    }
    std::vector<PathEl> outline;
    const std::size_t room = max_outline_elements - context.outline_elements;
    if (e.name == "path") {
        auto read = parse_path_data(attr(e.attributes, "d").value_or(std::string_view()), room);
        if (!read) {
            context.ignored.push_back(Ignored::unreadable_path(std::move(read.error())));
            return;
        }
        outline = std::move(*read);
    } else {
        outline = shape_outline(e);
    }
    if (outline.size() > room) {
        context.too_complex = true;
        return;
    }
    context.outline_elements += outline.size();
    if (outline.empty()) return;
    if (paint.fill && e.name != "line") outline = close_subpaths(outline);
    for (PathEl& el : outline) {
        const int points = el.kind == PathEl::Kind::ClosePath ? 0
                           : el.kind == PathEl::Kind::QuadTo  ? 2
                           : el.kind == PathEl::Kind::CubicTo ? 3
                                                              : 1;
        for (int i = 0; i < points; ++i) el.p[i] = transform.apply(el.p[i]);
    }
    for (model::Contour& c : model::Contour::from_path_elements(outline)) {
        if (context.contours.size() >= max_drawn_contours) {
            context.too_complex = true;
            return;
        }
        if (c.closed) {
            std::size_t on = 0;
            for (const model::Node& n : c.nodes) on += model::is_on_curve(n.kind) ? 1 : 0;
            // A non-finite area (a coordinate out of range) is no area either.
            if (on < 3 || !(std::fabs(c.area()) >= 1e-9) || !is_finite(c)) {
                context.ignored.push_back(Ignored::degenerate_contour());
                continue;
            }
        } else if (c.nodes.size() < 2 || !is_finite(c)) {
            continue;
        }
        context.contours.push_back(std::move(c));
    }
}

void walk_use(WalkContext& context, const Element& e, const Affine& transform, const PaintState& paint,
              std::uint32_t depth) {
    auto href = attr(e.attributes, "href");
    if (!href) href = attr(e.attributes, "xlink:href");
    const std::string_view reference = href.value_or(std::string_view());
    const Element* target = nullptr;
    if (reference.starts_with('#')) {
        auto it = context.ids.find(std::string(reference.substr(1)));
        if (it != context.ids.end()) target = it->second;
    }
    if (!target) {
        context.ignored.push_back(Ignored::use_without_target(std::string(reference)));
        return;
    }
    if (context.use_depth >= max_use_depth) return;
    ++context.use_depth;
    const Affine placement = transform * Affine::translate(length_attr(e.attributes, "x"), length_attr(e.attributes, "y"));
    if (target->name == "symbol") {
        for (const Element& child : target->children) walk_element(context, child, placement, paint, depth + 1);
    } else {
        walk_element(context, *target, placement, paint, depth);
    }
    --context.use_depth;
}

}  // namespace

void index_document(const Element& svg, WalkContext& context) {
    if (svg.name == "style") context.styles.add_sheet(svg.text);
    if (auto id = attr(svg.attributes, "id")) context.ids.try_emplace(std::string(*id), &svg);
    if (in(svg.name, {"mask", "clipPath", "pattern", "filter", "linearGradient", "radialGradient"})) {
        auto id = attr(svg.attributes, "id");
        context.ignored.push_back(Ignored::unsupported(svg.name, id ? std::optional<std::string>(*id) : std::nullopt));
    }
    for (const Element& child : svg.children) index_document(child, context);
}

void walk_element(WalkContext& context, const Element& element, const Affine& parent_transform,
                  const PaintState& parent_paint, std::uint32_t depth) {
    if (context.too_complex) return;
    if (++context.walked > max_walked_elements) {
        context.too_complex = true;
        return;
    }
    if (depth > max_walk_depth) return;
    const PaintState paint = cascade(context.styles, element.name, element.attributes, parent_paint);
    if (paint.hidden) return;
    Affine transform = parent_transform;
    if (auto t = attr(element.attributes, "transform")) transform = parent_transform * parse_transform(*t);
    const bool mask = attr(element.attributes, "mask").has_value();
    if (mask || attr(element.attributes, "clip-path")) context.ignored.push_back(Ignored::clip_or_mask(element.name, mask));

    const std::string& name = element.name;
    if (name == "svg") {
        const Affine placed = transform * Affine::translate(length_attr(element.attributes, "x"), length_attr(element.attributes, "y"));
        for (const Element& child : element.children) walk_element(context, child, placed, paint, depth + 1);
    } else if (name == "use") {
        walk_use(context, element, transform, paint, depth);
    } else if (is_shape(name)) {
        walk_shape(context, element, transform, paint);
    } else if (in(name, {"defs", "desc", "title", "style", "metadata", "symbol", "marker"})) {
        return;
    } else if (in(name, {"text", "image", "mask", "clipPath", "pattern", "filter", "foreignObject", "linearGradient",
                         "radialGradient"})) {
        context.ignored.push_back(Ignored::unsupported(name));
    } else {
        // "g", "a", "switch" (every child, not only the first that fits) and unknown names.
        for (const Element& child : element.children) walk_element(context, child, transform, paint, depth + 1);
    }
}

std::expected<ParsedSvg, SvgError> parse(std::string_view text) {
    if (text.find('<') == std::string_view::npos && !detail::all_unicode_space(text))
        return std::unexpected(SvgError{SvgError::Kind::NotSvg});
    const Element root = read_xml(text);
    if (root.children.empty()) return std::unexpected(SvgError{SvgError::Kind::Empty});
    const Element& document = root.children.size() == 1 ? root.children.front() : root;
    const Element* svg = find_element(document, "svg");
    if (!svg) return std::unexpected(SvgError{SvgError::Kind::NoSvgElement});

    WalkContext context;
    index_document(*svg, context);

    ParsedSvg out;
    std::optional<std::array<double, 4>> view_box;
    if (auto v = attr(svg->attributes, "viewBox")) {
        const std::vector<double> n = number_list(*v);
        if (n.size() == 4 && n[2] > 0.0 && n[3] > 0.0) view_box = std::array<double, 4>{n[0], n[1], n[2], n[3]};
    }
    {
        auto w = attr(svg->attributes, "width");
        auto h = attr(svg->attributes, "height");
        const double width = w ? parse_length(*w).value_or(0.0) : 0.0;
        const double height = h ? parse_length(*h).value_or(0.0) : 0.0;
        if (width > 0.0 && height > 0.0) out.size = std::pair{width, height};
    }
    Affine root_transform{1, 0, 0, -1, 0, 0};
    if (out.size && view_box) {
        const auto [width, height] = *out.size;
        const auto [min_x, min_y, vw, vh] = *view_box;
        const double s = std::min(width / vw, height / vh);
        const double tx = (width - vw * s) / 2.0 - min_x * s;
        const double ty = (height - vh * s) / 2.0 - min_y * s;
        root_transform = {s, 0, 0, -s, tx, -ty};
    } else if (view_box) {
        root_transform = {1, 0, 0, -1, -(*view_box)[0], (*view_box)[1]};
    }
    for (const Element& child : svg->children) walk_element(context, child, root_transform, PaintState{}, 1);
    if (context.too_complex) return std::unexpected(SvgError{SvgError::Kind::TooComplex});

    out.contours = std::move(context.contours);
    out.ignored = std::move(context.ignored);
    geom::Rect box;
    for (const model::Contour& c : out.contours) box = box.union_with(geom::bbox(c.path()));
    if (!out.contours.empty() && !box.is_empty()) out.bounds = box;
    return out;
}

}  // namespace quillery::svg
