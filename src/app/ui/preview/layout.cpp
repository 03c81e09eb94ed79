// Setting the sample text: paragraphs, their direction, greedy wrapping at spaces with
// widths measured by shaping, the waterfall's locations, the keys of the layout caches,
// and the glyph shapes of the compiled font.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/ui/preview/internal.h"
#include "app/ui/preview/preview.h"
#include "core/color/color.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace quillery::ui::preview {

std::vector<sfnt::FeatureSetting> feature_list(const PreviewState& state) {
    std::vector<sfnt::FeatureSetting> out;
    out.reserve(state.features.size());
    for (const auto& [tag, on] : state.features) out.push_back({tag, on});
    return out;
}

std::vector<sfnt::VariationSetting> location_of(const AxisValues& values) {
    std::vector<sfnt::VariationSetting> out;
    out.reserve(values.size());
    for (const auto& [tag, value] : values) out.push_back({tag, value});
    return out;
}

AxisValues location_with(const AxisValues& values, std::string_view tag, float value) {
    AxisValues out = values;
    for (auto& entry : out) {
        if (entry.first == tag) {
            entry.second = value;
            break;
        }
    }
    return out;
}

std::string location_key(std::span<const sfnt::VariationSetting> location) {
    std::string out;
    for (const auto& v : location) out += fmt::format("{}={};", v.tag, v.value);
    return out;
}

std::string features_key(std::span<const sfnt::FeatureSetting> features) {
    std::string out;
    for (const auto& f : features) out += fmt::format("{}{};", f.on ? '+' : '-', f.tag);
    return out;
}

std::string_view dir_name(Dir dir) {
    switch (dir) {
        case Dir::Ltr: return "ltr";
        case Dir::Rtl: return "rtl";
        default: return "auto";
    }
}

Dir paragraph_direction(std::string_view paragraph, Dir dir) {
    if (dir == Dir::Ltr || dir == Dir::Rtl) return dir;
    for (char32_t c : detail::decode(paragraph)) {
        const bidi::Class k = bidi::class_of(c);
        if (k == bidi::Class::L) return Dir::Ltr;
        if (k == bidi::Class::R || k == bidi::Class::AL) return Dir::Rtl;
    }
    return Dir::Ltr;
}

std::vector<std::string> paragraphs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        std::string_view piece = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (lf != std::string_view::npos && piece.ends_with('\r')) piece.remove_suffix(1);
        out.emplace_back(piece);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return out;
}

std::vector<std::string> wrap_paragraph(std::string_view paragraph, const MeasureFn& measure, float wrap_width,
                                        float space_width) {
    std::vector<std::string> lines;
    std::string current;
    float w = 0.f;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
        const std::size_t space = paragraph.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? paragraph.size() : space;
        const std::string_view word = paragraph.substr(at, end - at);
        at = end + 1;
        if (!word.empty()) {
            const float width = measure(word);
            if (current.empty()) {
                current = word;
                w = width;
            } else if (wrap_width >= space_width + w + width) {
                current += ' ';
                current += word;
                w += width + space_width;
            } else {
                lines.push_back(std::move(current));
                current = word;
                w = width;
            }
        }
        if (space == std::string_view::npos) break;
    }
    if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
    return lines;
}

std::vector<Line> layout_lines(std::string_view text, Dir dir, const MeasureFn& measure, float wrap_width,
                               float space_width) {
    std::vector<Line> out;
    for (const std::string& paragraph : paragraphs(text)) {
        const Dir resolved = paragraph_direction(paragraph, dir);
        for (std::string& line : wrap_paragraph(paragraph, measure, wrap_width, space_width)) {
            out.push_back({std::move(line), resolved});
        }
    }
    if (out.empty()) out.push_back({"", paragraph_direction("", dir)});
    return out;
}

namespace {

double shaped_sum(const sfnt::Compiled& compiled, std::string_view run, std::span<const sfnt::FeatureSetting> features,
                  std::span<const sfnt::VariationSetting> location, Dir dir, float tracking) {
    const sfnt::ShapedLine line = compiled.shape_line(run, features, location, std::nullopt, dir);
    double sum = 0.0;
    for (const auto& g : line.glyphs) sum += g.x_advance + tracking;
    return sum;
}

}  // namespace

float shape_sample(MeasureContext& context, std::string_view run) {
    if (auto it = context.cache.find(run); it != context.cache.end()) return it->second;
    float width = 0.f;
    if (context.compiled) {
        width = static_cast<float>(
            shaped_sum(*context.compiled, run, context.features, context.location, context.direction, context.tracking));
    }
    context.cache.emplace(std::string(run), width);
    return width;
}

float measure_word(MeasureContext& context, std::string_view run) {
    if (auto it = context.cache.find(run); it != context.cache.end()) return it->second;
    float width = 0.f;
    if (context.compiled) {
        const float units = static_cast<float>(
            shaped_sum(*context.compiled, run, context.features, context.location, context.direction, context.tracking));
        width = units * context.scale;
    }
    context.cache.emplace(std::string(run), width);
    return width;
}

float measure_word_widest(const WidestContext& context, std::string_view run) {
    float widest = 0.f;
    bool any = false;
    if (!context.compiled) return 0.f;
    for (const auto& location : context.locations) {
        const float units = static_cast<float>(
            shaped_sum(*context.compiled, run, context.features, location, context.direction, context.tracking));
        const float width = units * context.scale;
        widest = any ? std::max(widest, width) : width;
        any = true;
    }
    return widest;
}

float waterfall_value(const sfnt::CompiledAxis& axis, int step) {
    return axis.min + (axis.max - axis.min) * static_cast<float>(step) / 6.f;
}

std::vector<std::vector<sfnt::VariationSetting>> waterfall_locations(const AxisValues& values,
                                                                     const sfnt::CompiledAxis& axis) {
    std::vector<std::vector<sfnt::VariationSetting>> out;
    for (int i = 0; i <= 6; ++i) out.push_back(location_of(location_with(values, axis.tag, waterfall_value(axis, i))));
    return out;
}

namespace {

geom::BezPath bez_of(const sfnt::Path& path) {
    geom::BezPath out;
    for (const auto& el : path) {
        auto p = [&](int i) { return geom::Point{el.p[i].x, el.p[i].y}; };
        switch (el.kind) {
            case sfnt::PathElement::move_to: out.move_to(p(0)); break;
            case sfnt::PathElement::line_to: out.line_to(p(0)); break;
            case sfnt::PathElement::quad_to: out.quad_to(p(0), p(1)); break;
            case sfnt::PathElement::curve_to: out.curve_to(p(0), p(1), p(2)); break;
            case sfnt::PathElement::close: out.close_path(); break;
        }
    }
    return out;
}

}  // namespace

namespace {

// A glyph's fill within the budget the font view's cells and the Board view keep: a drawing
// past it (a contour of tens of thousands of nodes winding round itself) is filled by its
// thinned stand-in in a bounded time instead of holding the frame for seconds.
draw::FillMesh bounded_fill(const geom::BezPath& path, float tolerance) {
    bool reduced = false;
    return draw::tessellate_fill_within(path, tolerance, draw::GlyphMeshCache::cell_point_budget, reduced);
}

}  // namespace

draw::ColouredList compiled_glyph_shapes(const sfnt::Compiled& compiled, std::uint32_t glyph,
                                         std::span<const sfnt::VariationSetting> location, float tolerance) {
    auto out = std::make_shared<std::vector<draw::ColouredMesh>>();
    if (compiled.has_colr()) {
        if (auto shapes = color::painted(compiled.bytes(), glyph, location)) {
            for (const color::Shape& shape : *shapes) {
                out->push_back({bounded_fill(bez_of(shape.path), tolerance),
                                shape.color ? draw::colour_from_rgba(*shape.color) : std::nullopt});
            }
            return out;
        }
    }
    out->push_back({bounded_fill(bez_of(compiled.outline(glyph, location)), tolerance), std::nullopt});
    return out;
}

}  // namespace quillery::ui::preview
