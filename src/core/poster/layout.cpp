// Setting text frames: the label faces, line breaking, leading, tracking and alignment, and the
// painted paths of a whole poster.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/assets/assets.h"
#include "core/poster/poster.h"

namespace quillery::poster {

namespace {

// The once_flag can be neither copied nor moved, so each slot has to stay where it is;
// label_typesetter keeps them as function statics.
struct LabelFont {
    std::once_flag once;
    std::unique_ptr<CompiledTypesetter> typesetter;
};

// Each face is built on first use, once per process, and then only read: safe to share.
const Typesetter* label_font(LabelFont& slot, std::string_view file) {
    // Returning early still counts as done for call_once, so a missing or unreadable face leaves
    // the pointer null for the rest of the run and is not tried again.
    std::call_once(slot.once, [&] {
        const assets::Bytes bytes = assets::find(file);
        if (bytes.empty()) return;
        auto compiled = sfnt::Compiled::create(sfnt::Bytes(bytes.begin(), bytes.end()));
        if (!compiled) return;
        slot.typesetter = std::make_unique<CompiledTypesetter>(std::make_shared<const sfnt::Compiled>(std::move(*compiled)));
    });
    return slot.typesetter.get();
}

std::vector<sfnt::VariationSetting> frame_variations(const TextFrame& frame) {
    std::vector<sfnt::VariationSetting> out;
    // The frame's settings belong to the open font's axes, so the label faces get none.
    if (frame.face != Face::Font) return out;
    out.reserve(frame.vars.size());
    for (const auto& [tag, value] : frame.vars) out.push_back({tag, value});
    return out;
}

}  // namespace

const Typesetter* label_typesetter(Face face) {
    switch (face) {
    case Face::Font: return nullptr;
    case Face::Label: {
        static LabelFont regular;
        return label_font(regular, "DejaVuSansMono.ttf");
    }
    case Face::LabelBold: {
        static LabelFont bold;
        return label_font(bold, "DejaVuSansMono-Bold.ttf");
    }
    }
    return nullptr;
}

// A label face that could not be loaded falls back to the open font. The reference is either to a
// static or to the caller's font, so it must not outlive the latter.
const Typesetter& face_typesetter(Face face, const Typesetter& font) {
    const Typesetter* label = label_typesetter(face);
    return label ? *label : font;
}

namespace {

// Where the line that starts at glyph `start` ends and where the next one starts: at a space
// that overflows, after the last space that fits, or at the glyph that overflows when no
// space does; the whole rest when it fits.
template <class Width, class Space>
std::pair<std::size_t, std::size_t> break_line(std::size_t start, std::size_t n, double limit, const Width& width_of,
                                               const Space& is_space) {
    double width = 0;
    std::optional<std::size_t> last_space;
    for (std::size_t i = start; i < n; ++i) {
        width += width_of(i);
        // The test on i lets the first glyph stay even when it is wider than the limit; without it
        // an overwide glyph would never be placed and layout_text would loop forever.
        if (i > start && width > limit) {
            if (is_space(i)) return {i, i + 1};
            // With glyphs of width 1 and a limit of 4, "ab cd" overflows at d, so the line ends at
            // the space, index 2, and the next starts at 3. A space at the very start is not used,
            // as it would leave an empty line.
            if (last_space && *last_space > start) return {*last_space, *last_space + 1};
            return {i, i};
        }
        if (is_space(i)) last_space = i;
    }
    return {n, n};
}

}  // namespace

TextLayout layout_text(const TextFrame& frame, const Poster& poster, const Typesetter& font) {
    const Typesetter& ts = face_typesetter(frame.face, font);
    const std::vector<sfnt::VariationSetting> vars = frame_variations(frame);
    const double upem = std::max(ts.units_per_em(), 1.0);
    const auto [asc, desc] = ts.vertical_metrics();

    // The frame's own leading comes first, then the page grid, then 1.25 times the size: 10 points
    // give 12.5.
    const double leading = frame.leading > 0 ? frame.leading : poster.grid.baseline > 0 ? poster.grid.baseline : 1.25 * frame.size;
    const double step = leading * MM_PER_PT;
    const bool snaps = frame.leading <= 0 && poster.grid.baseline > 0;
    const double s = frame.size * MM_PER_PT / upem;
    // Tracking is in thousandths of an em, turned into font units here so that it can be added to
    // the advances before scaling.
    const double t = upem * frame.tracking / 1000;

    double b = frame.y + asc * s;
    if (snaps)
        if (const auto grid = baseline_at_or_after(poster, b - step * 0.5)) b = *grid;
    const double limit = frame.w + 0.000001;
    const double bottom = frame.y + frame.h;

    std::vector<sfnt::FeatureSetting> features;
    features.reserve(frame.features.size());
    for (const std::string& f : frame.features) features.push_back({f, true});

    TextLayout out;
    std::string_view rest(frame.text);
    while (true) {
        const std::size_t lf = rest.find('\n');
        const std::string_view para = rest.substr(0, lf);
        const std::vector<sfnt::ShapedGlyph> glyphs = ts.shape(para, features, vars);
        const std::size_t n = glyphs.size();
        // An empty paragraph still takes a line, so blank lines keep their height and an empty
        // text yields one line without glyphs.
        if (n == 0) {
            if (b - desc * s > bottom) {
                out.overflow = true;
                return out;
            }
            out.lines.push_back({{}, b});
            b += step;
        }
        auto is_space = [&](std::size_t i) {
            const std::uint32_t c = glyphs[i].cluster;
            // The cluster is used as a byte offset into the paragraph. Only a plain space matches,
            // so a no-break space neither breaks a line nor stretches.
            return c < para.size() && para[c] == ' ';
        };
        auto width_of = [&](std::size_t i) { return (glyphs[i].x_advance + t) * s; };
        std::size_t start = 0;
        while (start < n) {
            const auto [end, next] = break_line(start, n, limit, width_of, is_space);
            // The check comes before the line is placed: lines already set are kept, and the rest
            // of the text is dropped with overflow set.
            if (b - desc * s > bottom + 0.000001) {
                out.overflow = true;
                return out;
            }
            std::size_t kept_end = end;
            // A space left at the end would shift right-aligned and centred lines and count as a
            // gap in justified ones.
            if (kept_end > start && is_space(kept_end - 1)) --kept_end;
            double natural = 0;
            std::size_t spaces = 0;
            for (std::size_t i = start; i < kept_end; ++i) {
                natural += width_of(i);
                if (is_space(i)) ++spaces;
            }
            double pen = frame.x, extra = 0;
            switch (frame.align) {
            case Align::Left: break;
            case Align::Center: pen = (frame.w - natural) * 0.5 + frame.x; break;
            case Align::Right: pen = (frame.x + frame.w) - natural; break;
            case Align::Justify:
                // The last line of a paragraph has end == n and keeps its natural width;
                // JustifyAll stretches it as well. A line of 44 in a frame of 50 with three spaces
                // gets 2 more at each.
                if (spaces > 0 && end != n) extra = (frame.w - natural) / static_cast<double>(spaces);
                break;
            case Align::JustifyAll:
                if (spaces > 0) extra = (frame.w - natural) / static_cast<double>(spaces);
                break;
            }
            LayoutLine line{{}, b};
            line.glyphs.reserve(kept_end - start);
            for (std::size_t i = start; i < kept_end; ++i) {
                const sfnt::ShapedGlyph& g = glyphs[i];
                // Font units grow upwards and the page downwards, so the vertical offset is
                // subtracted.
                line.glyphs.push_back({pen + g.x_offset * s, b - g.y_offset * s, s, g.glyph});
                pen += width_of(i);
                if (is_space(i)) pen += extra;
            }
            out.lines.push_back(std::move(line));
            b += step;
            start = next;
        }
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return out;
}

// The variations must be those used for shaping, or the outlines would not match the advances;
// render_paths takes both from frame_variations.
Path text_path(std::span<const LayoutLine> lines, const Typesetter& font, std::span<const sfnt::VariationSetting> variations) {
    Path out;
    for (const LayoutLine& line : lines)
        for (const PlacedGlyph& g : line.glyphs) {
            const sfnt::Path outline = font.outline(g.glyph, variations);
            for (PathElement e : outline) {
                for (sfnt::Point& p : e.p) p = {g.x + g.scale * p.x, g.y - g.scale * p.y};
                out.push_back(e);
            }
        }
    return out;
}

// Paths come out in item order, so later items lie on top. A shape with neither stroke nor fill
// adds nothing.
std::vector<PaintedPath> render_paths(const Poster& poster, const Typesetter& font) {
    std::vector<PaintedPath> out;
    for (const Item& item : poster.items) {
        if (const auto* frame = std::get_if<TextFrame>(&item)) {
            const TextLayout layout = layout_text(*frame, poster, font);
            Path path = text_path(layout.lines, face_typesetter(frame->face, font), frame_variations(*frame));
            if (!path.empty()) out.push_back({std::move(path), frame->color, std::nullopt});
            continue;
        }
        const ShapeItem& shape = std::get<ShapeItem>(item);
        // Text frames have already been handled above, so shape_path has a value here.
        Path path = *shape_path(item);
        const double width = shape.stroke_width > 0.05 ? shape.stroke_width : 0.05;
        // A line has no area, so its fill is ignored and without a stroke it is left out.
        if (shape.kind == ShapeKind::Line) {
            if (shape.stroke) out.push_back({std::move(path), std::nullopt, PaintStroke{*shape.stroke, width}});
        } else if (shape.stroke) {
            out.push_back({std::move(path), shape.fill, PaintStroke{*shape.stroke, width}});
        } else if (shape.fill) {
            out.push_back({std::move(path), shape.fill, std::nullopt});
        }
    }
    return out;
}

}  // namespace quillery::poster
