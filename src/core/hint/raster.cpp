// The hinted raster: shaped lines drawn through FreeType at a pixel size, with the font's own
// hinting (TrueType instructions, or the CFF hinter) or without, then filled by the poster
// rasteriser. One FreeType library per call, so calls share nothing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/hint/hint.h"
#include "core/poster/poster.h"

namespace quillery::hint {

namespace {

// Draws lines of shaped glyphs into one coverage image. render_lines_dir opens the font in
// FreeType, sets the variation axes and then the size, and sends each glyph through draw_glyph,
// whose callbacks fill a Pen with outline elements already placed in image coordinates. The
// outlines gather per line, because right-to-left lines can be shifted only once the widest line
// is known. The image is then sized, and all lines are filled in a single pass.
std::string freetype_text(FT_Error error) {
    if (const char* text = FT_Error_String(error)) return text;
    return fmt::format("FreeType error {}", error);
}

// Releases the face before the library that owns it, on every return path. Either pointer may
// still be null when opening failed.
struct Library {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

// Halves away from zero.
double round_half_away(double v) { return std::round(v); }

Pen* pen_of(void* user) { return static_cast<Pen*>(user); }
// FreeType gives coordinates in 1/64 pixel, so 96 becomes 1.5. Returning 0 lets the decomposition
// go on; another value would stop it.
int ft_move(const FT_Vector* to, void* user) {
    Pen* pen = pen_of(user);
    if (!pen->elements.empty()) pen->close();
    pen->move_to(static_cast<float>(to->x / 64.0), static_cast<float>(to->y / 64.0));
    return 0;
}
int ft_line(const FT_Vector* to, void* user) {
    pen_of(user)->line_to(static_cast<float>(to->x / 64.0), static_cast<float>(to->y / 64.0));
    return 0;
}
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    pen_of(user)->quad_to(static_cast<float>(c->x / 64.0), static_cast<float>(c->y / 64.0), static_cast<float>(to->x / 64.0),
                          static_cast<float>(to->y / 64.0));
    return 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    pen_of(user)->cubic_to(static_cast<float>(c1->x / 64.0), static_cast<float>(c1->y / 64.0), static_cast<float>(c2->x / 64.0),
                           static_cast<float>(c2->y / 64.0), static_cast<float>(to->x / 64.0), static_cast<float>(to->y / 64.0));
    return 0;
}

// FreeType reports outlines as closed contours without a close call: each contour gets one
// (the move callback closes the contour before it). The pen is fresh for every glyph.
bool draw_glyph(FT_Face face, std::uint32_t glyph, FT_Int32 flags, Pen& pen, std::optional<double>& advance) {
    if (FT_Load_Glyph(face, glyph, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // Set before the format test, so a glyph without an outline still reports its advance. If
    // loading fails, it stays empty and the caller uses the shaped advance.
    advance = slot->advance.x / 64.0;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    static const FT_Outline_Funcs funcs = {ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &pen) != 0) return false;
    if (!pen.elements.empty()) pen.close();
    return true;
}

}  // namespace

// Points pass through at(), which adds the origin and flips y: with the origin at y 50, a point 10
// pixels up is stored as 40.
void Pen::move_to(float x, float y) { elements.push_back({sfnt::PathElement::move_to, {at(x, y)}}); }
void Pen::line_to(float x, float y) { elements.push_back({sfnt::PathElement::line_to, {at(x, y)}}); }
void Pen::quad_to(float x1, float y1, float x, float y) { elements.push_back({sfnt::PathElement::quad_to, {at(x1, y1), at(x, y)}}); }
void Pen::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
    elements.push_back({sfnt::PathElement::curve_to, {at(x1, y1), at(x2, y2), at(x, y)}});
}
void Pen::close() { elements.push_back({sfnt::PathElement::close, {}}); }

RasterLayout raster_layout(float pixel_size) {
    RasterLayout out;
    out.ppem = std::clamp(pixel_size, 4.0f, 96.0f);
    out.margin = static_cast<int>(std::ceil(out.ppem));
    // Size 12 gives margin 12 and advance max(14, 16) = 16. At size 4 the rounded 5.2 is only 5,
    // so margin + 2 = 6 applies.
    out.line_advance = std::max(out.margin + 2, static_cast<int>(round_half_away(out.ppem * 1.3f)));
    return out;
}

std::expected<LinesRaster, std::string> render_lines_dir(std::span<const std::uint8_t> font,
                                                         const std::vector<std::vector<sfnt::ShapedGlyph>>& lines,
                                                         const std::vector<bool>& rtl, float pixel_size, float tracking,
                                                         std::span<const sfnt::VariationSetting> variations, bool hinted) {
    Library ft;
    if (FT_Error e = FT_Init_FreeType(&ft.lib)) return std::unexpected(freetype_text(e));
    // FreeType reads from the caller's bytes without copying them, so they must stay valid until
    // ft is destroyed. Index 0 takes the first face of a collection.
    if (FT_Error e = FT_New_Memory_Face(ft.lib, font.data(), static_cast<FT_Long>(font.size()), 0, &ft.face))
        return std::unexpected(freetype_text(e));
    const RasterLayout layout = raster_layout(pixel_size);

    // The location: user values through fvar (and avar, which FreeType applies).
    FT_MM_Var* mm = nullptr;
    if ((ft.face->face_flags & FT_FACE_FLAG_MULTIPLE_MASTERS) && FT_Get_MM_Var(ft.face, &mm) == 0 && mm) {
        // Starts from the default of each axis, so axes not named in variations keep it. Values
        // are 16.16 fixed point, 700 being 45875200, and are clamped to the axis range; unknown
        // tags match nothing, and a repeated tag takes its last value.
        std::vector<FT_Fixed> coords(mm->num_axis);
        for (FT_UInt a = 0; a < mm->num_axis; ++a) coords[a] = mm->axis[a].def;
        for (const auto& v : variations) {
            auto tag = sfnt::setting_tag(v.tag);
            if (!tag) continue;
            for (FT_UInt a = 0; a < mm->num_axis; ++a)
                if (mm->axis[a].tag == cff::tag_number(*tag))
                    coords[a] = std::clamp(static_cast<FT_Fixed>(std::lround(v.value * 65536.0)), mm->axis[a].minimum, mm->axis[a].maximum);
        }
        FT_Set_Var_Design_Coordinates(ft.face, mm->num_axis, coords.data());
        FT_Done_MM_Var(ft.lib, mm);
    }
    // At 72 dpi one point is one pixel, so the size is ppem in 1/64 units: 12.5 becomes 800. Width
    // 0 means the same as the height.
    if (FT_Error e = FT_Set_Char_Size(ft.face, 0, static_cast<FT_F26Dot6>(std::lround(layout.ppem * 64.0)), 72, 72))
        return std::unexpected(freetype_text(e));
    // Avoids a division by zero for faces that report no em size.
    const double upem = ft.face->units_per_EM ? ft.face->units_per_EM : 1;
    const float s = static_cast<float>(layout.ppem / upem);
    const double ascent = ft.face->ascender * static_cast<double>(s);
    const double descent = ft.face->descender * static_cast<double>(s);

    // Automatic hinting is switched off so that hinted drawing shows only the font's own hints.
    const FT_Int32 hinted_flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT | FT_LOAD_TARGET_NORMAL;
    const FT_Int32 plain_flags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
    const int m = layout.margin;
    const int L = layout.line_advance;

    struct Line {
        sfnt::Path elements;
        double width = 0;
    };
    std::vector<Line> drawn;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Line line;
        // A whole number, so hinted outlines stay on the pixel grid vertically. With size 12 and
        // an ascent of 9.6, the first baseline is 12 + 10 = 22 and the second 38.
        const double baseline = static_cast<double>(k) * L + m + std::ceil(ascent);
        double x = m;
        for (const auto& g : lines[k]) {
            Pen pen;
            pen.origin = {x + static_cast<double>(static_cast<float>(g.x_offset) * s), baseline - static_cast<double>(static_cast<float>(g.y_offset) * s)};
            // Hinted outlines are fitted to whole pixels; a fractional origin would move their
            // stems off the grid again.
            if (hinted) pen.origin = {round_half_away(pen.origin.x), round_half_away(pen.origin.y)};
            std::optional<double> hinted_advance;
            // A glyph that cannot be drawn adds no outline but still moves x, so the rest of the
            // line keeps its place.
            if (draw_glyph(ft.face, g.glyph, hinted ? hinted_flags : plain_flags, pen, hinted_advance))
                line.elements.insert(line.elements.end(), pen.elements.begin(), pen.elements.end());
            double advance = static_cast<float>(g.x_advance) * s;
            // Hinted lines step by the loaded glyph's advance; the shaped one serves only when
            // loading failed. Tracking, in font units, is added unrounded, also after the last
            // glyph.
            if (hinted) advance = round_half_away(hinted_advance ? *hinted_advance : advance);
            x += advance + static_cast<double>(tracking * s);
        }
        // This is the end position of x, left margin included, so an empty line has width m.
        line.width = x;
        drawn.push_back(std::move(line));
    }

    double widest = 0;
    for (const auto& line : drawn) widest = std::max(widest, line.width);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        // Lines beyond the end of rtl count as left-to-right.
        if (k >= rtl.size() || !rtl[k]) continue;
        // Rounded to whole pixels to keep hinted outlines on the grid: 120 - 80.4 moves a line by
        // 40.
        const double shift = round_half_away(widest - drawn[k].width);
        if (shift == 0) continue;
        for (auto& e : drawn[k].elements)
            for (auto& p : e.p) p.x += shift;
    }

    // The empty case is handled apart because size() - 1 would wrap around.
    const double lines_height = drawn.empty() ? 0 : static_cast<double>(drawn.size() - 1) * L;
    // widest already holds the left margin, so m is added once for the right one. In the height,
    // descent is negative: one line with margin 12, ascent 9.6 and descent -2.4 needs 24 + 10 + 3
    // = 37 rows.
    const double raw_width = std::ceil(widest + m);
    const double raw_height = std::max(0.0, std::ceil(lines_height + 2.0 * m + std::ceil(ascent) - std::floor(descent)));
    LinesRaster out;
    // The limits bound the size of the image without scaling the outlines, so parts beyond them
    // fall outside it. The lower limit keeps both sides at least 1.
    out.width = static_cast<unsigned>(std::clamp(raw_width, 1.0, 4096.0));
    out.height = static_cast<unsigned>(std::clamp(raw_height, 1.0, 2048.0));
    sfnt::Path all;
    for (const auto& line : drawn) all.insert(all.end(), line.elements.begin(), line.elements.end());
    out.coverage = poster::rasterize(all, out.width, out.height, 1.0);
    return out;
}

}  // namespace quillery::hint
