// Painting the colour glyphs of a compiled font. FreeType reads the COLR paint graph (version 1);
// the walk over it is ours, with its own cycle and depth limits, and calls the painter as a
// shaping library's paint callbacks would. Version 0 layer lists come from our own reader.
// Outlines come from the OpenType reader at the requested location.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <cmath>
#include <cstring>
#include <memory>

#include "core/color/color.h"
#include "core/model/layer.h"

namespace quillery::color {

namespace {

using Span = std::span<const std::uint8_t>;

std::uint16_t u16(Span b, std::size_t at) { return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]); }
std::uint32_t u32(Span b, std::size_t at) { return (std::uint32_t{u16(b, at)} << 16) | u16(b, at + 2); }

// Palette 0, or empty when any count or offset of the table does not hold.
std::vector<model::Rgba> first_palette(std::optional<Span> cpal) {
    if (!cpal || cpal->size() < 12) return {};
    const Span t = *cpal;
    const std::size_t entries = u16(t, 2), palettes = u16(t, 4), records = u16(t, 6), at = u32(t, 8);
    if (palettes == 0 || t.size() < 12 + 2 * palettes || at == 0 || at > t.size()) return {};
    if ((t.size() - at) / 4 < records || entries == 0) return {};
    const std::size_t first = u16(t, 12);
    if (first + entries > records) return {};
    std::vector<model::Rgba> out;
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t r = at + 4 * (first + e);
        out.push_back({t[r + 2], t[r + 1], t[r], t[r + 3]});
    }
    return out;
}

struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, dx = 0, dy = 0;
};

struct Clip {
    bool glyph = false;
    std::uint32_t id = 0;
    Affine transform;
};

double fixed(FT_Fixed v) { return static_cast<double>(v) / 65536.0; }

constexpr int MAX_DEPTH = 64;
constexpr int MAX_PAINTS = 10000;

struct Painter {
    std::vector<model::Rgba> palette;
    std::vector<Affine> transforms{Affine{}};
    std::vector<Clip> clips;
    std::vector<Shape> shapes;
    const sfnt::Reader* font = nullptr;
    sfnt::Coords coords;

    // t applies first, the transforms already on the stack after it.
    void push_transform(float e, float f, float g, float h, float l, float m) {
        const Affine& a = transforms.back();
        const double E = e, F = f, G = g, H = h, L = l, M = m;
        transforms.push_back({a.xx * E + a.xy * F, a.yx * E + a.yy * F, a.xx * G + a.xy * H, a.yx * G + a.yy * H,
                              a.dx + a.xx * L + a.xy * M, a.dy + a.yx * L + a.yy * M});
    }
    void pop_transform() {
        if (transforms.size() > 1) transforms.pop_back();
    }
    void push_clip_glyph(std::uint32_t glyph) { clips.push_back({true, glyph, transforms.back()}); }
    void push_clip_box() { clips.push_back({false, 0, {}}); }
    void pop_clip() {
        if (!clips.empty()) clips.pop_back();
    }
    // A brush's colour: its palette index and alpha (0 to 1).
    void fill(std::uint16_t index, double alpha) {
        const Clip* clip = nullptr;
        for (auto it = clips.rbegin(); it != clips.rend(); ++it)
            if (it->glyph) {
                clip = &*it;
                break;
            }
        if (!clip) return;
        std::optional<model::Rgba> color;
        if (index != 0xFFFF) {
            model::Rgba c = index < palette.size() ? palette[index] : model::Rgba{0, 0, 0, 255};
            const double a = std::round(std::clamp(alpha, 0.0, 1.0) * c[3]);
            c[3] = static_cast<std::uint8_t>(std::clamp(a, 0.0, 255.0));
            color = c;
        }
        sfnt::Path path = font->outline(clip->id, coords);
        const Affine& t = clip->transform;
        for (auto& e : path)
            for (auto& p : e.p) {
                const double x = p.x, y = p.y;
                p.x = t.xx * x + t.xy * y + t.dx;
                p.y = t.yx * x + t.yy * y + t.dy;
            }
        shapes.push_back({std::move(path), color});
    }
};

struct FtLibrary {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~FtLibrary() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

// The walk of one paint graph; false when it must give nothing.
class Walk {
public:
    Walk(FT_Face face, Painter& painter) : face_(face), p_(painter) {}

    bool paint(FT_OpaquePaint opaque, int depth) {
        if (depth > MAX_DEPTH || ++visited_ > MAX_PAINTS) return false;
        // A paint reached again from itself would never end.
        for (const auto* on : stack_)
            if (on == opaque.p) return false;
        FT_COLR_Paint paint;
        if (!FT_Get_Paint(face_, opaque, &paint)) return false;
        stack_.push_back(opaque.p);
        const bool ok = dispatch(paint, depth);
        stack_.pop_back();
        return ok;
    }

    bool colr_glyph(FT_UInt glyph, int depth) {
        for (auto g : glyphs_)
            if (g == glyph) return false;
        FT_OpaquePaint root{nullptr, 0};
        if (!FT_Get_Color_Glyph_Paint(face_, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root)) return false;
        glyphs_.push_back(glyph);
        const bool ok = paint(root, depth + 1);
        glyphs_.pop_back();
        return ok;
    }

private:
    bool with_transform(const Affine& t, FT_OpaquePaint child, int depth) {
        p_.push_transform(static_cast<float>(t.xx), static_cast<float>(t.yx), static_cast<float>(t.xy), static_cast<float>(t.yy),
                          static_cast<float>(t.dx), static_cast<float>(t.dy));
        const bool ok = paint(child, depth + 1);
        p_.pop_transform();
        return ok;
    }

    // Around a centre: `t` already moves the centre to the origin first; this moves it back.
    bool centred(const Affine& t, double cx, double cy, FT_OpaquePaint child, int depth) {
        p_.push_transform(1, 0, 0, 1, static_cast<float>(cx), static_cast<float>(cy));
        const bool ok = with_transform(t, child, depth);
        p_.pop_transform();
        return ok;
    }

    bool gradient(FT_ColorLine line) {
        FT_ColorStop stop;
        FT_ColorStopIterator it = line.color_stop_iterator;
        if (!FT_Get_Colorline_Stops(face_, &stop, &it)) return true;  // no stop paints nothing
        p_.fill(stop.color.palette_index, static_cast<double>(stop.color.alpha) / 16384.0);
        return true;
    }

    bool dispatch(const FT_COLR_Paint& paint, int depth) {
        switch (paint.format) {
        case FT_COLR_PAINTFORMAT_COLR_LAYERS: {
            FT_LayerIterator it = paint.u.colr_layers.layer_iterator;
            FT_OpaquePaint layer{nullptr, 0};
            while (FT_Get_Paint_Layers(face_, &it, &layer))
                if (!this->paint(layer, depth + 1)) return false;
            return true;
        }
        case FT_COLR_PAINTFORMAT_SOLID:
            p_.fill(paint.u.solid.color.palette_index, static_cast<double>(paint.u.solid.color.alpha) / 16384.0);
            return true;
        case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT: return gradient(paint.u.linear_gradient.colorline);
        case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT: return gradient(paint.u.radial_gradient.colorline);
        case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT: return gradient(paint.u.sweep_gradient.colorline);
        case FT_COLR_PAINTFORMAT_GLYPH: {
            p_.push_clip_glyph(paint.u.glyph.glyphID);
            const bool ok = this->paint(paint.u.glyph.paint, depth + 1);
            p_.pop_clip();
            return ok;
        }
        case FT_COLR_PAINTFORMAT_COLR_GLYPH: return colr_glyph(paint.u.colr_glyph.glyphID, depth);
        case FT_COLR_PAINTFORMAT_TRANSFORM: {
            const auto& a = paint.u.transform.affine;
            return with_transform({fixed(a.xx), fixed(a.yx), fixed(a.xy), fixed(a.yy), fixed(a.dx), fixed(a.dy)},
                                  paint.u.transform.paint, depth);
        }
        case FT_COLR_PAINTFORMAT_TRANSLATE:
            return with_transform({1, 0, 0, 1, fixed(paint.u.translate.dx), fixed(paint.u.translate.dy)}, paint.u.translate.paint, depth);
        case FT_COLR_PAINTFORMAT_SCALE: {
            const auto& s = paint.u.scale;
            const double sx = fixed(s.scale_x), sy = fixed(s.scale_y), cx = fixed(s.center_x), cy = fixed(s.center_y);
            return centred({sx, 0, 0, sy, -cx * sx, -cy * sy}, cx, cy, s.paint, depth);
        }
        case FT_COLR_PAINTFORMAT_ROTATE: {
            const auto& r = paint.u.rotate;
            const double a = fixed(r.angle) * M_PI, c = std::cos(a), s = std::sin(a), cx = fixed(r.center_x), cy = fixed(r.center_y);
            return centred({c, s, -s, c, -(c * cx - s * cy), -(s * cx + c * cy)}, cx, cy, r.paint, depth);
        }
        case FT_COLR_PAINTFORMAT_SKEW: {
            const auto& k = paint.u.skew;
            const double x = std::tan(-fixed(k.x_skew_angle) * M_PI), y = std::tan(fixed(k.y_skew_angle) * M_PI);
            const double cx = fixed(k.center_x), cy = fixed(k.center_y);
            return centred({1, y, x, 1, -(cx + x * cy), -(y * cx + cy)}, cx, cy, k.paint, depth);
        }
        case FT_COLR_PAINTFORMAT_COMPOSITE:
            // Blending is not honoured: the backdrop, then the source, into the same list.
            return this->paint(paint.u.composite.backdrop_paint, depth + 1) && this->paint(paint.u.composite.source_paint, depth + 1);
        default: return false;
        }
    }

    FT_Face face_;
    Painter& p_;
    std::vector<const FT_Byte*> stack_;
    std::vector<FT_UInt> glyphs_;
    int visited_ = 0;
};

}  // namespace

std::optional<std::vector<Shape>> painted(Span font, std::uint32_t glyph, std::span<const sfnt::VariationSetting> variations) {
    auto reader = sfnt::Reader::open(font);
    if (!reader) return std::nullopt;
    const auto colr = reader->directory().table(cff::make_tag("COLR"));
    if (!colr || colr->size() < 14) return std::nullopt;

    FtLibrary ft;
    if (FT_Init_FreeType(&ft.lib) != 0) return std::nullopt;
    if (FT_New_Memory_Face(ft.lib, font.data(), static_cast<FT_Long>(font.size()), 0, &ft.face) != 0) return std::nullopt;

    Painter painter;
    painter.font = &*reader;
    painter.coords = reader->normalize(variations);
    painter.palette = first_palette(reader->directory().table(cff::make_tag("CPAL")));

    FT_OpaquePaint root{nullptr, 0};
    if (FT_Get_Color_Glyph_Paint(ft.face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root)) {
        Walk walk(ft.face, painter);
        if (!walk.colr_glyph(glyph, 0)) return std::nullopt;
        return std::move(painter.shapes);
    }
    // Version 0: our own bounds-checked reader. FreeType's layer iterator stops at a palette
    // index past the palette, where the layer must still be painted (opaque black).
    const auto layers = read_layers_v0(font, glyph);
    if (!layers) return std::nullopt;
    for (const auto& [layer_glyph, color_index] : *layers) {
        painter.push_clip_glyph(layer_glyph);
        painter.fill(color_index, 1.0);
        painter.pop_clip();
    }

    return std::move(painter.shapes);
}

}  // namespace quillery::color
