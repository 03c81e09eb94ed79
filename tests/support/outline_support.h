// Reads glyph outlines of real fonts, in font units, through FreeType.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/model/font.h"
#include "core/model/layer.h"

namespace quillery::test {

// The outline in a loaded glyph slot as one path with every contour closed; empty when the slot
// holds no outline.
inline geom::BezPath slot_path(FT_GlyphSlot slot) {
    geom::BezPath path;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return path;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* p = static_cast<geom::BezPath*>(u);
        if (!p->elements.empty()) p->close_path();
        p->move_to({double(to->x), double(to->y)});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        static_cast<geom::BezPath*>(u)->line_to({double(to->x), double(to->y)});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        static_cast<geom::BezPath*>(u)->quad_to({double(c->x), double(c->y)}, {double(to->x), double(to->y)});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        static_cast<geom::BezPath*>(u)->curve_to({double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)},
                                                 {double(to->x), double(to->y)});
        return 0;
    };
    if (FT_Outline_Decompose(&slot->outline, &funcs, &path) != 0) return {};
    if (!path.elements.empty()) path.close_path();
    return path;
}

// The unscaled outline of every glyph of a font file, in glyph order; a glyph without an outline
// (or that cannot be loaded) gives an empty path. Nothing when the file cannot be read.
inline std::vector<geom::BezPath> font_outlines(const std::filesystem::path& font_file) {
    std::vector<geom::BezPath> out;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return out;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face) == 0) {
        out.reserve(std::size_t(face->num_glyphs));
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                out.push_back(slot_path(face->glyph));
            else
                out.emplace_back();
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

// The contours of the glyph of a character, unscaled; none when the font or glyph cannot be read.
inline std::optional<std::vector<model::Contour>> glyph_contours(const std::filesystem::path& font_file,
                                                                 char32_t ch) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
    std::optional<std::vector<model::Contour>> out;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face) == 0) {
        const FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (gi != 0 && FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            out = model::Contour::from_path_elements(slot_path(face->glyph).elements);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

inline model::Layer layer_of(std::initializer_list<model::Contour> cs) {
    model::Layer l;
    l.contours = cs;
    return l;
}

// The signed area of the closed contours together: counters subtract from the ink around them.
inline double net_area(const model::Layer& l) {
    double a = 0;
    for (const auto& c : l.contours)
        if (c.closed) a += c.area();
    return a;
}

inline geom::Rect box_of(const model::Contour& c) { return geom::bbox(c.path()); }

inline std::vector<geom::Point> positions(const model::Contour& c) {
    std::vector<geom::Point> out;
    for (const auto& n : c.nodes) out.push_back(n.pos());
    return out;
}

}  // namespace quillery::test
