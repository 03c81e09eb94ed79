// The canvas drawing: the glyphs of the edit line, cells, kerning labels, metric lines,
// grids and guides, components, the outline with its colour layers, the curvature comb,
// kinks and Tunni lines, nodes, handles, anchors and notes, then the caret and the rulers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <unicode/utf8.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/theme/scripts.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/seam_tools.h"
#include "core/curvature/curvature.h"
#include "core/edit/edit.h"
#include "core/brush/brush.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/scan.h"
#include "core/propose/propose.h"
#include "core/scan/scan.h"
#include "core/seam/seam.h"

namespace quillery::ui::editview {

std::vector<ImVec2> stack_labels(const std::vector<ImVec2>& wanted, const std::vector<ImVec2>& sizes) {
    std::vector<ImVec2> placed;
    placed.reserve(wanted.size());
    auto overlaps = [&](ImVec2 at, ImVec2 size) {
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const ImVec2 o = placed[k], os = sizes[k];
            if (at.x < o.x + os.x && o.x < at.x + size.x && at.y < o.y + os.y && o.y < at.y + size.y) return &placed[k];
        }
        return static_cast<ImVec2*>(nullptr);
    };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        ImVec2 at = wanted[i];
        const ImVec2 size = i < sizes.size() ? sizes[i] : ImVec2(0.f, 0.f);
        // Up above whatever it meets, a bounded number of times (a crowd of anchors on one
        // spot still ends).
        for (std::size_t tries = 0; tries <= placed.size(); ++tries) {
            const ImVec2* hit = overlaps(at, size);
            if (hit == nullptr) break;
            at.y = hit->y - size.y - 1.f;
        }
        placed.push_back(at);
    }
    return placed;
}

namespace {

using theme::Family;

enum class Anchor : std::uint8_t { TopLeft, BottomLeft, TopCentre, Centre, LeftMiddle };

ImVec2 text_size(Family family, float size, std::string_view text) {
    ImFont* f = theme::font(family, size);
    if (f == nullptr) return ImVec2(0, 0);
    return f->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
}

void text_at(ImDrawList* painter, Family family, float size, ImVec2 at, Anchor anchor, ImU32 colour,
             std::string_view text) {
    ImFont* f = theme::font(family, size);
    if (f == nullptr || text.empty()) return;
    const ImVec2 s = f->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
    ImVec2 p = at;
    switch (anchor) {
        case Anchor::TopLeft: break;
        case Anchor::BottomLeft: p.y -= s.y; break;
        case Anchor::TopCentre: p.x -= s.x / 2.f; break;
        case Anchor::Centre: p = ImVec2(at.x - s.x / 2.f, at.y - s.y / 2.f); break;
        case Anchor::LeftMiddle: p.y -= s.y / 2.f; break;
    }
    theme::note_text(text);
    painter->AddText(f, size, p, colour, text.data(), text.data() + text.size());
}

std::string utf8_of(char32_t c) {
    std::string out;
    char buf[4];
    std::int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), n, 4, static_cast<UChar32>(c), error);
    if (!error) out.assign(buf, static_cast<std::size_t>(n));
    return out;
}

std::string whole_text(double v) { return fmt::format("{:.0f}", std::round(v) == 0.0 ? 0.0 : std::round(v)); }

// Everything one frame's drawing reads, gathered once.
struct PaintFrame {
    ImDrawList* painter;
    const EditView& view;
    const CanvasContext& ctx;
    const model::Font& font;
    const settings::Settings& settings;
    const theme::Palette& palette;
    const std::vector<LineItem>& items;
    ImVec2 min, max;
    float ox, oy, zoom;
    double gx = 0.0, gy = 0.0;  // the current entry's glyph origin
    Metrics metrics;
    const LineItem* current = nullptr;
    const model::Glyph* glyph = nullptr;
    const model::Layer* layer = nullptr;  // the edited layer; the empty layer when missing
    model::Layer empty_layer;
    // Where the hit-test looks for what the pointer is over (font units from the line origin):
    // none when the canvas is not live or the solid preview is shown.
    std::optional<Vec2d> hover_pointer;

    ImU32 P(std::size_t i) const { return palette.u32(i); }
    // The edited glyph's place on screen.
    ViewMapping mapping() const { return {ox, oy, zoom, gx, gy}; }
    ImVec2 g(double x, double y) const { return glyph_to_screen(mapping(), x, y); }
    ImVec2 g(geom::Point p) const { return g(p.x, p.y); }
    float glyph_ox() const { return static_cast<float>(ox + gx * zoom); }
    float glyph_oy() const { return static_cast<float>(oy - gy * zoom); }
};

// Fills a glyph of the line at its origin: colour meshes in their colours, else its plain mesh.
void fill_glyph(const PaintFrame& f, std::size_t glyph, std::string_view layer_id, double x, double y, ImU32 ink) {
    if (f.ctx.meshes == nullptr) return;
    const float px = static_cast<float>(f.ox + x * f.zoom);
    const float py = static_cast<float>(f.oy - y * f.zoom);
    if (auto coloured = f.ctx.meshes->coloured(f.font, f.ctx.revision, glyph, layer_id); coloured && !(*coloured)->empty()) {
        for (const draw::ColouredMesh& m : **coloured) draw::place_mesh(f.painter, m.mesh, m.colour.value_or(ink), px, py, f.zoom);
        return;
    }
    const draw::SharedMesh mesh = f.ctx.meshes->plain(f.font, f.ctx.revision, glyph, layer_id);
    draw::place_mesh(f.painter, *mesh, ink, px, py, f.zoom);
}

std::string_view layer_for(const PaintFrame& f, const LineItem& item) {
    if (&item == f.current && item.glyph < f.font.glyphs.size() && f.font.glyphs[item.glyph].layers.contains(f.ctx.layer_id)) {
        return f.ctx.layer_id;
    }
    return f.ctx.master_id;
}

// A horizontal hairline on a whole pixel row (the toolkit centres lines half a pixel in),
// so metric lines stay sharp whatever fraction the camera's origin has.
float crisp(double y) { return static_cast<float>(std::floor(y)); }

void cells(const PaintFrame& f) {
    for (const LineItem& it : f.items) {
        if (it.kind != LineItem::Kind::Cell) continue;
        const bool cur = &it == f.current;
        const ImVec2 a(static_cast<float>(f.ox + it.x0 * f.zoom), static_cast<float>(f.oy - it.y1 * f.zoom));
        const ImVec2 b(static_cast<float>(f.ox + it.x1 * f.zoom), static_cast<float>(f.oy - it.y0 * f.zoom));
        f.painter->AddRect(a, b, cur ? f.P(theme::Accent) : f.P(theme::Border), 0.f, 0, cur ? 1.5f : 1.f);
        const double heights[] = {f.metrics.ascender, f.metrics.cap_height, f.metrics.x_height, 0.0, f.metrics.descender};
        for (double h : heights) {
            const float y = crisp(f.oy - (it.y + h) * f.zoom);
            f.painter->AddLine(ImVec2(static_cast<float>(f.ox + (it.x0 + 8) * f.zoom), y),
                               ImVec2(static_cast<float>(f.ox + (it.x1 - 8) * f.zoom), y),
                               h == 0.0 ? f.P(theme::StrongLine) : f.P(theme::Rule), 1.f);
        }
        if (f.zoom > 0.045f) {
            const model::Glyph& g = f.font.glyphs[it.glyph];
            std::string label = g.name;
            if (!g.unicodes.empty()) {
                const std::uint32_t c = g.unicodes.front();
                if (c < 0x110000 && (c < 0xD800 || c > 0xDFFF)) label = utf8_of(c) + "  " + g.name;
            }
            text_at(f.painter, Family::Proportional, f.zoom > 0.12f ? 12.5f : 10.f, ImVec2(a.x + 4.f, a.y + 2.f),
                    Anchor::TopLeft, cur ? f.P(theme::Accent) : f.P(theme::SecondaryText), label);
        }
    }
}

void kerning_labels(const PaintFrame& f) {
    for (std::size_t i = 1; i < f.items.size(); ++i) {
        const std::string& left = f.font.glyphs[f.items[i - 1].glyph].name;
        const std::string& right = f.font.glyphs[f.items[i].glyph].name;
        const double k = f.font.kern_value(f.ctx.master_id, left, right);
        if (k == 0.0) continue;
        const double r = std::round(k);
        const std::string text = std::isnan(k) ? std::string("NaN") : fmt::format("{}{:.0f}", r < 0 || std::signbit(r) ? "-" : "+", std::fabs(r));
        const LineItem& it = f.items[i];
        text_at(f.painter, Family::Monospace, 10.f,
                ImVec2(static_cast<float>(f.ox + it.x * f.zoom),
                       static_cast<float>(f.oy - (it.y + f.metrics.descender) * f.zoom + 6.0)),
                Anchor::TopCentre, f.P(theme::SecondaryText), text);
    }
}

float label_column(const PaintFrame& f) { return f.min.x + (f.settings.show_rulers ? 24.f : 8.f); }

// The unit grid when zoomed in far enough, and the grid of the settings.
void grids(const PaintFrame& f) {
    const float left = f.min.x, right = f.max.x, top = f.min.y, bottom = f.max.y;
    // Unit grid.
    if (unit_grid_shown(f.zoom, f.settings.int_coords)) {
        const ImU32 c = draw::faded(f.P(theme::Rule), 0.45f);
        for (double x = f.gx + std::floor((left - f.ox) / f.zoom - f.gx); x <= (right - f.ox) / f.zoom; x += 1.0) {
            const float sx = static_cast<float>(f.ox + x * f.zoom);
            f.painter->AddLine(ImVec2(sx, top), ImVec2(sx, bottom), c, 1.f);
        }
        for (double y = f.gy + std::floor((f.oy - bottom) / f.zoom - f.gy); y <= (f.oy - top) / f.zoom; y += 1.0) {
            const float sy = static_cast<float>(f.oy - y * f.zoom);
            f.painter->AddLine(ImVec2(left, sy), ImVec2(right, sy), c, 1.f);
        }
    }
    // Grid.
    if (f.settings.show_grid) {
        if (auto step = grid_step(f.settings.grid_step, f.zoom)) {
            const ImU32 c = f.P(theme::Rule);
            for (double s = *step * std::floor(((left - f.ox) / f.zoom - f.gx) / *step); f.gx + s <= (right - f.ox) / f.zoom; s += *step) {
                const float sx = static_cast<float>(f.ox + (f.gx + s) * f.zoom);
                f.painter->AddLine(ImVec2(sx, top), ImVec2(sx, bottom), c, 1.f);
            }
            for (double s = *step * std::floor(((f.oy - bottom) / f.zoom - f.gy) / *step); f.gy + s <= (f.oy - top) / f.zoom; s += *step) {
                const float sy = static_cast<float>(f.oy - (f.gy + s) * f.zoom);
                f.painter->AddLine(ImVec2(left, sy), ImVec2(right, sy), c, 1.f);
            }
        }
    }
}

// The metric lines with their names, the sidebearings and the width label.
void draw_metric_lines(const PaintFrame& f) {
    const float left = f.min.x, right = f.max.x;
    const double width = f.layer->width;
    for (const MetricLine& line : metric_lines(f.ctx.english, f.metrics)) {
        const float y = crisp(f.oy - (line.y + f.gy) * f.zoom);
        if (!f.view.side_by_side) f.painter->AddLine(ImVec2(left, y), ImVec2(right, y), f.P(theme::Rule), 1.f);
        f.painter->AddLine(ImVec2(f.glyph_ox(), y), ImVec2(static_cast<float>(f.ox + (f.gx + width) * f.zoom), y),
                           f.P(theme::StrongLine), 1.f);
        if (!f.view.side_by_side)
            text_at(f.painter, Family::Proportional, 11.5f, ImVec2(label_column(f), y - 2.f), Anchor::BottomLeft,
                    f.P(theme::SecondaryText), line.label);
    }
    // Sidebearing lines, slanted by the italic angle while italic snapping is on.
    double t = 0.0;
    const double a = std::fabs(f.metrics.italic_angle);
    if (f.settings.snap_italic && f.font.master(f.ctx.master_id) && a >= 0.05 && a <= 60.0) {
        t = std::tan(a * std::numbers::pi / 180.0);
    }
    for (double x : {0.0, width}) {
        const double y0 = f.metrics.descender - 120.0, y1 = f.metrics.ascender + 120.0;
        draw::dashed_polyline(f.painter, {f.g(x + t * y0, y0), f.g(x + t * y1, y1)}, false, f.P(theme::Outline), 1.f, 6.f, 5.f);
    }
    // Width label.
    const std::string label = fmt::format("{}  \u00b7  {}", f.glyph ? f.glyph->name : std::string(), whole_text(width));
    text_at(f.painter, Family::Monospace, 10.f,
            ImVec2(static_cast<float>(f.ox + (f.gx + width / 2.0) * f.zoom),
                   static_cast<float>(f.oy - (f.gy + f.metrics.descender) * f.zoom + 18.0)),
            Anchor::TopCentre, f.P(theme::SecondaryText), label);
}

// One guide across the canvas with its label (`kind` 1: the master's, 0: the layer's).
void guide_line(const PaintFrame& f, const model::Guide& gd, std::uint8_t kind, std::size_t index) {
    const double width = f.layer->width;
    const bool selected = f.view.selected_guide == GuideRef{kind, index};
    ImVec2 a, b;
    std::string value;
    bool horizontal = false;
    if (std::fabs(gd.angle) < 1e-6) {
        horizontal = true;
        a = f.g(-3000.0, gd.y);
        b = f.g(width + 3000.0, gd.y);
        value = whole_text(gd.y);
    } else if (std::fabs(gd.angle - 90.0) < 1e-6) {
        a = f.g(gd.x, -3000.0);
        b = f.g(gd.x, 3000.0);
        value = whole_text(gd.x);
    } else {
        const double r = gd.angle * std::numbers::pi / 180.0;
        a = f.g(gd.x - 3000.0 * std::cos(r), gd.y - 3000.0 * std::sin(r));
        b = f.g(gd.x + 3000.0 * std::cos(r), gd.y + 3000.0 * std::sin(r));
        value = whole_text(gd.angle) + "\u00b0";
    }
    const ImU32 stroke = selected ? f.P(theme::Accent)
                         : kind == 1 ? draw::faded(f.P(theme::Accent), 0.55f)
                                     : draw::faded(f.P(theme::Warning), 0.7f);
    f.painter->AddLine(a, b, stroke, selected ? 2.f : 1.f);
    const std::string prefix = kind == 1 ? lang::tr(f.ctx.english, "rep\u00e8re", "guide")
                                         : lang::tr(f.ctx.english, "rep\u00e8re local", "local guide");
    const std::string label = prefix + " " + value;
    const ImU32 colour = selected ? f.P(theme::Accent) : f.P(theme::SecondaryText);
    if (horizontal) {
        text_at(f.painter, Family::Proportional, 10.f, ImVec2(label_column(f), a.y + 2.f), Anchor::TopLeft, colour, label);
    } else {
        const ImVec2 at = f.g(gd.x, gd.y);
        text_at(f.painter, Family::Proportional, 10.f, ImVec2(at.x + 4.f, at.y - 4.f), Anchor::BottomLeft, colour, label);
    }
}

void metrics_and_guides(const PaintFrame& f) {
    grids(f);
    if (f.settings.show_metrics && !f.view.board_mode) draw_metric_lines(f);
    // Other masters.
    if (f.settings.show_masters && !f.view.board_mode && f.glyph) {
        for (const model::Master& m : f.font.masters) {
            if (m.id == f.ctx.master_id) continue;
            auto it = f.glyph->layers.find(m.id);
            if (it == f.glyph->layers.end()) continue;
            geom::BezPath path;
            f.font.append_layer_path(it->second, m.id, geom::Affine{}, 0, path);
            draw::stroke_path(f.painter, path, f.P(theme::Outline), 1.f, f.glyph_ox(), f.glyph_oy(), f.zoom);
        }
    }
    // Background drawing.
    if (f.settings.show_background && !f.layer->background.empty()) {
        geom::BezPath path;
        for (const model::Contour& c : f.layer->background) c.append_to(path);
        draw::stroke_path(f.painter, path, draw::faded(f.P(theme::Warning), 0.75f), 1.f, f.glyph_ox(), f.glyph_oy(), f.zoom);
    }
    // Guides: the master's, then the layer's.
    if (f.settings.show_guides) {
        if (!f.view.board_mode) {
            if (const model::Master* m = f.font.master(f.ctx.master_id)) {
                for (std::size_t i = 0; i < m->guides.size(); ++i) guide_line(f, m->guides[i], 1, i);
            }
        }
        for (std::size_t i = 0; i < f.layer->guides.size(); ++i) guide_line(f, f.layer->guides[i], 0, i);
    }
}


// A placed image: its corners (with `m` after its own transform) at the glyph origin, the
// whole texture tinted white at `alpha`.
void placed_image(const PaintFrame& f, const scan::ScanImage& image, const geom::Affine& m, const std::string& key,
                  const std::string& name, std::uint8_t alpha) {
    if (f.ctx.images == nullptr) return;
    const auto decode = [&image](std::span<const std::uint8_t>) -> std::optional<draw::ImageCache::Grey> {
        auto grey = image.decode();
        if (!grey) return std::nullopt;
        return draw::ImageCache::Grey{grey->width, grey->height, std::move(grey->pixels)};
    };
    auto texture = f.ctx.images->texture(key, image.png, image.w, image.h, f.ctx.revision, name, decode);
    if (!texture) return;
    const std::array<ImVec2, 4> corners = quad_to_screen(f.mapping(), image.corners(m));
    draw::image_quad(f.painter, *texture, corners.data(), IM_COL32(255, 255, 255, alpha));
}

void images(const PaintFrame& f) {
    if (f.settings.show_background && f.layer->image) {
        const std::string key = f.glyph->name + "#image";
        placed_image(f, *f.layer->image, geom::Affine{}, key, "image-" + key, 110);
    }
    if (f.settings.show_scan) {
        for (const scan::ScanGlyph& s : f.font.scans) {
            if (s.name != f.glyph->name || !s.image) continue;
            placed_image(f, *s.image, f.layer->scan_xform.value_or(geom::Affine{}), s.name, "scan-" + s.name, 70);
            break;
        }
    }
}

void components(const PaintFrame& f) {
    for (std::size_t i = 0; i < f.layer->components.size(); ++i) {
        const model::Component& c = f.layer->components[i];
        geom::BezPath path;
        if (const model::Glyph* base = f.font.glyph(c.base)) {
            if (auto it = base->layers.find(f.ctx.master_id); it != base->layers.end()) {
                f.font.append_layer_path(it->second, f.ctx.master_id, c.xform, 1, path);
            }
        }
        if (f.view.selected_components.contains(i)) {
            draw::fill_path(f.painter, path, draw::faded(f.P(theme::Accent), 0.45f), f.glyph_ox(), f.glyph_oy(), f.zoom);
            draw::stroke_path(f.painter, path, f.P(theme::Accent), 1.f, f.glyph_ox(), f.glyph_oy(), f.zoom);
        } else {
            draw::fill_path(f.painter, path, draw::faded(f.P(theme::SecondaryText), 0.55f), f.glyph_ox(), f.glyph_oy(), f.zoom);
        }
    }
}

// The ghost of the edited glyph behind its drawing, with a caption naming its source and
// advance width above the ascender (and above the anchors).
void ghost(const PaintFrame& f) {
    if (!f.settings.show_ghost || f.view.board_mode || !f.ctx.ghost || !f.current) return;
    const bool contours = !f.layer->contours.empty();
    const bool drawn = contours || !f.layer->components.empty();
    if (drawn && !f.settings.ghost_always) return;
    const draw::SharedGhost g = f.ctx.ghost(f.current->glyph, drawn);
    if (!g || !g->proposal) return;
    draw::fill_path(f.painter, g->path, draw::faded(f.P(theme::StrongText), 0.08f), f.glyph_ox(), f.glyph_oy(), f.zoom);
    draw::stroke_path(f.painter, g->path, f.P(theme::FaintMark), 1.f, f.glyph_ox(), f.glyph_oy(), f.zoom);
    const propose::ProposalSource& source = g->proposal->source;
    bool commercial = false;
    std::string from;
    if (source.kind == propose::ProposalSource::FromReference && f.ctx.reference) {
        const propose::Reference& ref = *f.ctx.reference;
        commercial = ref.licence_kind().kind == propose::LicenceKind::Commercial;
        const std::string licence = commercial ? std::string() : " \u00b7 " + ref.licence_short(!f.ctx.english);
        from = fmt::format("{}, {} {}{}", ref.family, lang::tr(f.ctx.english, "graisse", "weight"),
                           whole_text(std::isfinite(source.weight) ? source.weight : 0.f), licence);
    } else {
        from = ui::proposal_label(f.ctx.english, source);
    }
    const std::string caption = fmt::format("{} {} \u00b7 {} {}", lang::tr(f.ctx.english, "fantôme\u00a0:", "ghost:"), from,
                                            lang::tr(f.ctx.english, "chasse", "width"), whole_text(g->width));
    const float x = f.glyph_ox();
    const float wrap = std::max(f.max.x - x - 12.f, 120.f);
    float bottom = static_cast<float>(f.oy - (f.gy + f.metrics.ascender) * f.zoom - 10.0);
    for (const model::Anchor& a : f.layer->anchors)
        bottom = std::min(bottom, static_cast<float>(f.oy - (f.gy + a.y) * f.zoom - 26.0));
    ImFont* mono = theme::font(Family::Monospace, 10.f);
    if (mono == nullptr) return;
    const ImVec2 size = mono->CalcTextSizeA(10.f, FLT_MAX, wrap, caption.c_str());
    const float top = bottom - size.y;
    f.painter->AddText(mono, 10.f, ImVec2(x, top), f.P(theme::SecondaryText), caption.c_str(), nullptr, wrap);
    if (commercial) {
        const std::string warning(lang::tr(f.ctx.english, "licence commerciale\u00a0: redessinez, n\u2019adoptez pas ce fantôme tel quel",
                                           "commercial licence: redraw, do not adopt this ghost as is"));
        const ImVec2 w = mono->CalcTextSizeA(10.f, FLT_MAX, wrap, warning.c_str());
        f.painter->AddText(mono, 10.f, ImVec2(x, top - 2.f - w.y), f.P(theme::Warning), warning.c_str(), nullptr, wrap);
    }
}


// ---- Budgets of a big drawing ----
// A glyph may hold hundreds of thousands of contours or nodes (a file received, a trace gone
// wrong). What one frame hands the toolkit for the edited layer stays within these budgets,
// whatever the drawing's size; a drawing under them is drawn exactly as always.
constexpr std::size_t stroke_element_budget = 30000;  // outline elements stroked a frame
constexpr std::size_t marker_budget = 4000;           // node markers drawn a frame

// The screen box of the points of `path`'s elements [first, last).
struct ScreenBox {
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    void add(ImVec2 p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool meets(ImVec2 min, ImVec2 max, float margin) const {
        return x1 >= min.x - margin && x0 <= max.x + margin && y1 >= min.y - margin && y0 <= max.y + margin;
    }
};

// The outline of a layer of more nodes than the budget, read from its contours without
// building its whole path: only the contours that reach the canvas, each distinct one once (a
// stack of copies of one contour is one outline on screen), leaving out those smaller than a
// pixel (the fill shows them), until the budget is spent.
void stroke_within(const PaintFrame& f, const std::vector<model::Contour>& contours, ImU32 colour, float width) {
    const float ox = f.glyph_ox(), oy = f.glyph_oy();
    std::unordered_set<std::size_t> seen;
    geom::BezPath kept;
    for (const model::Contour& c : contours) {
        if (kept.elements.size() >= stroke_element_budget) break;
        if (c.nodes.empty()) continue;
        // Every node, handles included, lies within the box of its contour's control points.
        ScreenBox box;
        std::size_t h = c.nodes.size() * 2 + (c.closed ? 1 : 0);
        for (const model::Node& n : c.nodes) {
            box.add(ImVec2(ox + static_cast<float>(n.x) * f.zoom, oy - static_cast<float>(n.y) * f.zoom));
            h = h * 1000003u ^ static_cast<std::size_t>(n.kind);
            h = h * 1000003u ^ std::hash<double>()(n.x);
            h = h * 1000003u ^ std::hash<double>()(n.y);
        }
        const bool visible = box.meets(f.min, f.max, width + 1.f) && (box.x1 - box.x0 >= 1.f || box.y1 - box.y0 >= 1.f);
        // Distinct by their hash: two different contours of one hash (all but impossible)
        // leave one of them unstroked for a frame, while the fill still shows it.
        if (visible && seen.insert(h).second) c.append_to(kept);
    }
    // On screen, a point within half a pixel of the last one kept adds nothing: a contour of
    // a million nodes is stroked as the few thousand points its outline covers.
    if (!(width > 0.f) || (colour >> IM_COL32_A_SHIFT) == 0) return;
    std::size_t points = 0;
    for (draw::Polyline& line : draw::stroke_polylines(kept, ox, oy, f.zoom)) {
        std::vector<ImVec2> thin;
        thin.reserve(std::min<std::size_t>(line.points.size(), 4096));
        for (const ImVec2& p : line.points) {
            if (!thin.empty() && std::fabs(p.x - thin.back().x) < 0.5f && std::fabs(p.y - thin.back().y) < 0.5f) continue;
            thin.push_back(p);
        }
        if (thin.size() < 2) continue;
        points += thin.size();
        if (points > 2 * stroke_element_budget) break;
        // The toolkit's indices are 16 bits and a thick line takes four vertices a point: a
        // long line goes in pieces that each fit, the last one back to the start when closed.
        constexpr std::size_t piece = 8000;
        if (thin.size() <= piece) {
            f.painter->AddPolyline(thin.data(), static_cast<int>(thin.size()), colour,
                                   line.closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
            continue;
        }
        if (line.closed) thin.push_back(thin.front());
        for (std::size_t start = 0; start + 1 < thin.size(); start += piece - 1) {
            const std::size_t count = std::min(piece, thin.size() - start);
            f.painter->AddPolyline(thin.data() + start, static_cast<int>(count), colour, ImDrawFlags_None, width);
        }
    }
}

// The font palette entry as a toolkit colour: none for the text colour, black past the end.
std::optional<ImU32> font_colour(const model::Font& font, std::uint16_t index) {
    if (index == 0xFFFF) return std::nullopt;
    if (font.palettes.empty() || index >= font.palettes.front().size()) return IM_COL32(0, 0, 0, 255);
    return draw::colour_from_rgba(font.palettes.front()[index]);
}

void outline(const PaintFrame& f) {
    // Inked strokes show as their outline, prepared once per revision by the host. A big
    // drawing is read from that layer's contours, never copied into one path per frame.
    std::shared_ptr<const model::Layer> held;
    const model::Layer* shown = f.layer;
    if (const BrushServices* lent = brush_services(); f.current != nullptr && lent != nullptr && lent->display_layer) {
        held = lent->display_layer(f.current->glyph, f.ctx.layer_id);
        if (held) shown = held.get();
    }
    std::size_t nodes_shown = 0;
    for (const model::Contour& c : shown->contours) nodes_shown += c.nodes.size();
    const bool big = nodes_shown > stroke_element_budget && (held || !f.layer->ink);
    // Filled from the glyph's mesh the other views share (its thinned stand-in), made once
    // per revision, instead of being thinned and tessellated again on every frame.
    const bool shared_fill = big && f.ctx.meshes != nullptr && f.current != nullptr && f.layer->components.empty();
    const bool path_needed = !big || (f.settings.show_fill && !shared_fill);
    const geom::BezPath display = !path_needed          ? geom::BezPath{}
                                  : f.current != nullptr ? display_outline(f.ctx, f.current->glyph, *f.layer)
                                                         : f.layer->outline();
    bool colour_mode = false;
    const model::Glyph* legend = nullptr;
    if (f.settings.show_color && f.glyph) {
        if (!f.glyph->color_layers.empty()) {
            for (const model::ColorLayer& cl : f.glyph->color_layers) {
                const std::optional<ImU32> colour = font_colour(f.font, cl.color);
                const ImU32 fill = colour ? draw::faded(*colour, 0.55f) : draw::faded(f.P(theme::StrongText), 0.22f);
                draw::fill_path(f.painter, f.font.glyph_path(cl.glyph, f.ctx.layer_id), fill, f.glyph_ox(), f.glyph_oy(), f.zoom);
            }
            colour_mode = true;
            legend = f.glyph;
        } else {
            for (const model::Glyph& other : f.font.glyphs) {
                auto it = std::ranges::find_if(other.color_layers, [&](const model::ColorLayer& cl) { return cl.glyph == f.glyph->name; });
                if (it == other.color_layers.end()) continue;
                const std::string_view id = f.glyph->layers.contains(f.ctx.layer_id) ? std::string_view(f.ctx.layer_id) : std::string_view(f.ctx.master_id);
                geom::BezPath path;
                if (auto l = f.glyph->layers.find(id); l != f.glyph->layers.end()) path = f.font.layer_path(l->second, id);
                const std::optional<ImU32> colour = font_colour(f.font, it->color);
                const ImU32 fill = colour ? draw::faded(*colour, 0.55f) : draw::faded(f.P(theme::StrongText), 0.22f);
                draw::fill_path(f.painter, path, fill, f.glyph_ox(), f.glyph_oy(), f.zoom);
                colour_mode = true;
                legend = &other;
                break;
            }
        }
    }
    if (f.settings.show_fill && !colour_mode) {
        const ImU32 fill = draw::faded(f.P(theme::StrongText), 0.1f);
        if (shared_fill) {
            draw::place_mesh(f.painter, *f.ctx.meshes->plain(f.font, f.ctx.revision, f.current->glyph, f.ctx.layer_id), fill,
                             f.glyph_ox(), f.glyph_oy(), f.zoom);
        } else {
            draw::fill_path(f.painter, display, fill, f.glyph_ox(), f.glyph_oy(), f.zoom);
        }
    }
    if (big) {
        stroke_within(f, shown->contours, f.P(theme::StrongText), 1.2f);
    } else {
        draw::stroke_path(f.painter, display, f.P(theme::StrongText), 1.2f, f.glyph_ox(), f.glyph_oy(), f.zoom);
    }
    if (colour_mode && legend) {
        float widest = 0.f;
        for (const model::ColorLayer& cl : legend->color_layers) widest = std::max(widest, text_size(Family::Monospace, 10.f, cl.glyph).x);
        const float w = legend->color_layers.empty() ? 40.f : widest + 40.f;
        const auto rows = static_cast<float>(legend->color_layers.size());
        const ImVec2 a(f.max.x - w - 18.f, f.min.y + 16.f);
        const ImVec2 b(a.x + w, a.y + 20.f * rows + 12.f);
        f.painter->AddRectFilled(a, b, f.P(theme::Panel), 3.f);
        f.painter->AddRect(a, b, f.P(theme::Border), 3.f, 0, 1.f);
        for (std::size_t i = 0; i < legend->color_layers.size(); ++i) {
            const model::ColorLayer& cl = legend->color_layers[i];
            const float y = a.y + 16.f + 20.f * static_cast<float>(i);
            std::optional<theme::Rgba> swatch;
            if (cl.color != 0xFFFF) {
                const ImU32 c = font_colour(f.font, cl.color).value_or(IM_COL32(0, 0, 0, 255));
                swatch = theme::Rgba{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                     static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>(c >> 24)};
            }
            common::colour_swatch(f.painter, ImVec2(a.x + 10.f, y - 6.f), ImVec2(a.x + 22.f, y + 6.f), swatch, f.palette);
            text_at(f.painter, Family::Monospace, 10.f, ImVec2(a.x + 30.f, y), Anchor::LeftMiddle,
                    cl.glyph == f.glyph->name ? f.P(theme::Accent) : f.P(theme::Text), cl.glyph);
        }
    }
    // Centre lines of inked strokes.
    if (f.layer->ink) {
        geom::BezPath path;
        for (const model::Contour& c : f.layer->contours) {
            if (!c.closed) c.append_to(path);
        }
        draw::stroke_path(f.painter, path, f.P(theme::Accent), 1.f, f.glyph_ox(), f.glyph_oy(), f.zoom);
    }
}

// The joints of the edited layer's seams: a bridge as orange dashes along all its pieces
// between two rings, a tangent seam as a ring with a short dashed line along its direction.
void seams(const PaintFrame& f) {
    const ImU32 orange = f.P(theme::Warning);
    for (const model::Seam& s : f.layer->seams) {
        const seam::SeamShape shape = seam::shape(*f.layer, s);
        if (shape.kind == seam::SeamShape::Kind::Bridge) {
            const auto& p = shape.p;
            std::vector<ImVec2> points;
            constexpr int steps = 24;
            points.push_back(f.g(p[0]));
            for (std::size_t k = 0; k + 3 < p.size(); k += 3) {
                for (int i = 1; i <= steps; ++i) {
                    const double t = static_cast<double>(i) / steps, u = 1.0 - t;
                    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    points.push_back(f.g(a * p[k].x + b * p[k + 1].x + c * p[k + 2].x + d * p[k + 3].x,
                                         a * p[k].y + b * p[k + 1].y + c * p[k + 2].y + d * p[k + 3].y));
                }
            }
            draw::dashed_polyline(f.painter, points, false, orange, 3.f, 6.f, 4.f);
            f.painter->AddCircle(points.front(), 4.5f, orange, 0, 1.5f);
            f.painter->AddCircle(points.back(), 4.5f, orange, 0, 1.5f);
        } else if (shape.kind == seam::SeamShape::Kind::Tangent) {
            const ImVec2 c = f.g(shape.p[0]);
            const auto dx = static_cast<float>(shape.direction.x), dy = static_cast<float>(shape.direction.y);
            f.painter->AddCircle(c, 6.f, orange, 0, 1.5f);
            draw::dashed_polyline(f.painter, {ImVec2(c.x - 16.f * dx, c.y + 16.f * dy), ImVec2(c.x + 16.f * dx, c.y - 16.f * dy)},
                                  false, orange, 1.2f, 3.f, 3.f);
        }
    }
}

// The rubber bands of the Seam tool (from the first pick) and the Spiro tool (from the last
// point of the contour in progress) to the pointer.
void seam_and_spiro_bands(const PaintFrame& f, std::optional<ImVec2> pointer) {
    const EditView& view = f.view;
    if (!pointer) return;
    const auto& contours = f.layer->contours;
    if (view.tool == Tool::Seam && view.seam_pick) {
        const auto [c, n] = *view.seam_pick;
        if (c < contours.size() && n < contours[c].nodes.size()) {
            const ImVec2 at = f.g(contours[c].nodes[n].x, contours[c].nodes[n].y);
            f.painter->AddCircle(at, 6.f, f.P(theme::Warning), 0, 2.f);
            draw::dashed_polyline(f.painter, {at, *pointer}, false, f.P(theme::Warning), 1.2f, 5.f, 3.f);
        }
    }
    if (view.tool == Tool::Spiro && view.pen_contour && *view.pen_contour < contours.size() &&
        !contours[*view.pen_contour].closed) {
        const auto& nodes = contours[*view.pen_contour].nodes;
        for (std::size_t k = nodes.size(); k-- > 0;) {
            if (!model::is_on_curve(nodes[k].kind)) continue;
            draw::dashed_polyline(f.painter, {f.g(nodes[k].x, nodes[k].y), *pointer}, false, f.P(theme::Accent), 1.2f,
                                  5.f, 3.f);
            break;
        }
    }
}

void curvature_displays(const PaintFrame& f) {
    const double em = f.font.info.upm < 17 ? 16.0 : static_cast<double>(f.font.info.upm);
    if (f.settings.show_comb) {
        const ImU32 tooth = draw::faded(f.P(theme::Accent), 0.45f);
        for (const model::Contour& c : f.layer->contours) {
            for (const auto& run : curvature::comb(c, 24)) {
                std::vector<ImVec2> tips;
                tips.reserve(run.size());
                for (const curvature::CombSample& s : run) {
                    double l = f.settings.comb_scale * s.k * em * em * 0.006;
                    l = std::clamp(l, -0.1 * em, 0.1 * em);
                    const ImVec2 tip = f.g(s.x - s.nx * l, s.y - s.ny * l);
                    f.painter->AddLine(f.g(s.x, s.y), tip, tooth, 0.8f);
                    tips.push_back(tip);
                }
                if (tips.size() >= 2) f.painter->AddPolyline(tips.data(), static_cast<int>(tips.size()), f.P(theme::Accent), 0, 1.4f);
            }
        }
        if (f.settings.comb_marks) {
            for (const curvature::CurvatureJump& j : curvature::collect_jumps(f.layer->contours)) {
                const ImVec2 at = f.g(j.x, j.y);
                f.painter->AddCircle(at, 7.f, f.P(theme::Warning), 0, 2.f);
            }
        }
    }
    if (f.settings.show_tunni) {
        for (std::size_t ci = 0; ci < f.layer->contours.size(); ++ci) {
            const model::Contour& c = f.layer->contours[ci];
            const std::size_t n = c.nodes.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (!c.closed && i + 3 >= n) break;
                const auto& a = c.nodes[i];
                const auto& b = c.nodes[(i + 1) % n];
                const auto& d = c.nodes[(i + 2) % n];
                const auto& e = c.nodes[(i + 3) % n];
                if (!model::is_on_curve(a.kind) || model::is_on_curve(b.kind) || model::is_on_curve(d.kind) || !model::is_on_curve(e.kind)) continue;
                const auto ratios = curvature::tunni_ratios(c, i);
                if (!ratios) continue;
                const bool lit = f.view.drag == DragKind::Tunni && f.view.tunni_target == NodeRef{ci, i};
                const ImU32 colour = lit ? f.P(theme::Accent) : f.P(theme::SecondaryText);
                const ImVec2 p = f.g(b.x, b.y), q = f.g(d.x, d.y);
                draw::dashed_polyline(f.painter, {p, q}, false, colour, 1.f, 4.f, 3.f);
                const ImVec2 mid((p.x + q.x) / 2.f, (p.y + q.y) / 2.f);
                f.painter->AddRectFilled(ImVec2(mid.x - 3.f, mid.y - 3.f), ImVec2(mid.x + 3.f, mid.y + 3.f), f.P(theme::WorkArea), 1.f);
                f.painter->AddRect(ImVec2(mid.x - 3.f, mid.y - 3.f), ImVec2(mid.x + 3.f, mid.y + 3.f), colour, 1.f, 0, 1.f);
                if (lit) {
                    const char* pc = lang::tr(f.ctx.english, "\u00a0%", "%");
                    text_at(f.painter, Family::Monospace, 10.f, ImVec2(mid.x + 8.f, mid.y + 4.f), Anchor::TopLeft, f.P(theme::Text),
                            fmt::format("{}{} \u00b7 {}{}", whole_text(ratios->r1 * 100.0), pc, whole_text(ratios->r2 * 100.0), pc));
                }
            }
        }
    }
}

void kink_boxes(const PaintFrame& f, std::optional<ImVec2> pointer) {
    if (!f.settings.show_comb || !f.settings.comb_marks || !pointer) return;
    for (const curvature::CurvatureJump& j : curvature::collect_jumps(f.layer->contours)) {
        const ImVec2 at = f.g(j.x, j.y);
        if (std::hypot(pointer->x - at.x, pointer->y - at.y) >= 12.f) continue;
        const std::string label = j.line ? lang::tr(f.ctx.english, "Droite \u2192 courbe sans transition",
                                                    "Line \u2192 curve with no transition")
                                         : lang::tr(f.ctx.english, "\u00c0-coup de courbure", "Curvature kink");
        auto dec = [&](double v) {
            std::string s = fmt::format("{:.1f}", std::fabs(v));
            if (!f.ctx.english) std::ranges::replace(s, '.', ',');
            return s;
        };
        const std::string text = fmt::format("{} \u00b7 {} \u2192 {}", label, dec(j.k_in), dec(j.k_out));
        const ImVec2 s = text_size(Family::Monospace, 10.f, text);
        const ImVec2 a(at.x + 10.f, at.y - s.y - 10.f);
        const ImVec2 b(a.x + s.x + 8.f, a.y + s.y + 4.f);
        f.painter->AddRectFilled(a, b, f.P(theme::Faint), 3.f);
        f.painter->AddRect(a, b, f.P(theme::Warning), 3.f, 0, 1.f);
        text_at(f.painter, Family::Monospace, 10.f, ImVec2(a.x + 4.f, a.y + 2.f), Anchor::TopLeft, f.P(theme::Warning), text);
    }
}

void star_points(ImVec2 c, float r, ImVec2 out[8]) {
    const float k = 2.1213f;
    out[0] = ImVec2(c.x, c.y - r);
    out[1] = ImVec2(c.x + k, c.y - k);
    out[2] = ImVec2(c.x + r, c.y);
    out[3] = ImVec2(c.x + k, c.y + k);
    out[4] = ImVec2(c.x, c.y + r);
    out[5] = ImVec2(c.x - k, c.y + k);
    out[6] = ImVec2(c.x - r, c.y);
    out[7] = ImVec2(c.x - k, c.y - k);
}

// The marker of a node that is not a spiro point: a circle off the curve, a star, a circle
// for a smooth node, a square for a corner.
void node_marker(const PaintFrame& f, ImVec2 at, const model::Node& node, bool sel) {
    const ImU32 p1 = f.P(theme::WorkArea), p10 = f.P(theme::StrongText), p12 = f.P(theme::SecondaryText),
                p14 = f.P(theme::Accent);
    const ImU32 fill = sel ? p14 : p1;
    if (!model::is_on_curve(node.kind)) {
        const float r = sel ? 4.f : 3.f;
        f.painter->AddCircleFilled(at, r, fill, 12);
        f.painter->AddCircle(at, r, sel ? p14 : p12, 12, 1.f);
    } else if (node.star) {
        const float r = sel ? 7.5f : 6.5f;
        ImVec2 pts[8];
        star_points(at, r, pts);
        // The star is not convex: its inner square and its four points.
        const ImVec2 inner[4] = {pts[1], pts[3], pts[5], pts[7]};
        f.painter->AddConvexPolyFilled(inner, 4, fill);
        for (int k = 0; k < 8; k += 2) f.painter->AddTriangleFilled(pts[k], pts[(k + 1) % 8], pts[(k + 7) % 8], fill);
        f.painter->AddPolyline(pts, 8, sel ? p14 : p10, ImDrawFlags_Closed, 1.5f);
    } else if (node.smooth) {
        const float r = sel ? 5.f : 4.f;
        f.painter->AddCircleFilled(at, r, fill, 16);
        f.painter->AddCircle(at, r, sel ? p14 : p10, 16, 1.5f);
    } else {
        const float h = sel ? 4.5f : 3.5f;
        f.painter->AddRectFilled(ImVec2(at.x - h, at.y - h), ImVec2(at.x + h, at.y + h), fill);
        f.painter->AddRect(ImVec2(at.x - h + 0.75f, at.y - h + 0.75f), ImVec2(at.x + h - 0.75f, at.y + h - 0.75f),
                           sel ? p14 : p10, 0.f, 0, 1.5f);
    }
}

// The nodes of a layer of more nodes than the marker budget: only those on the canvas, one
// marker per screen pixel (a stack of copies shows each corner once, a selected node's
// marker winning its pixel), without handle lines or start arrows; when even the distinct
// places pass the budget, the selected nodes alone (up to the budget), as the fill and the
// outline already show the drawing. False, drawing nothing, for a layer within the budget.
bool dense_nodes(const PaintFrame& f) {
    std::size_t total = 0;
    for (const model::Contour& c : f.layer->contours) total += c.nodes.size();
    if (total <= marker_budget) return false;
    constexpr float margin = 8.f;
    auto on_canvas = [&](ImVec2 at) {
        return at.x >= f.min.x - margin && at.x <= f.max.x + margin && at.y >= f.min.y - margin && at.y <= f.max.y + margin;
    };
    struct Marker {
        ImVec2 at;
        const model::Node* node;
        bool sel;
    };
    std::vector<Marker> markers;
    std::unordered_map<std::uint64_t, std::size_t> by_pixel;
    bool over = false;
    for (std::size_t ci = 0; ci < f.layer->contours.size() && !over; ++ci) {
        const model::Contour& c = f.layer->contours[ci];
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const ImVec2 at = f.g(c.nodes[i].x, c.nodes[i].y);
            if (!on_canvas(at)) continue;
            const bool sel = !f.view.selected_nodes.empty() && f.view.selected_nodes.contains(NodeRef{ci, i});
            const auto px = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(at.x)));
            const auto py = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(at.y)));
            const auto [it, fresh] = by_pixel.try_emplace((std::uint64_t{px} << 32) | py, markers.size());
            if (fresh) {
                if (markers.size() >= marker_budget) {
                    over = true;
                    break;
                }
                markers.push_back({at, &c.nodes[i], sel});
            } else if (sel && !markers[it->second].sel) {
                markers[it->second] = {at, &c.nodes[i], true};
            }
        }
    }
    if (over) {
        std::size_t drawn = 0;
        for (const NodeRef& r : f.view.selected_nodes) {
            if (drawn >= marker_budget) break;
            if (r.first >= f.layer->contours.size() || r.second >= f.layer->contours[r.first].nodes.size()) continue;
            const model::Node& node = f.layer->contours[r.first].nodes[r.second];
            const ImVec2 at = f.g(node.x, node.y);
            if (!on_canvas(at)) continue;
            node_marker(f, at, node, true);
            ++drawn;
        }
        return true;
    }
    for (const Marker& m : markers) node_marker(f, m.at, *m.node, m.sel);
    return true;
}

// The lines from the on-curve nodes of a contour to their off-curve handles.
void handle_lines(const PaintFrame& f, const model::Contour& c, ImU32 colour) {
    const std::size_t n = c.nodes.size();
    auto on = [&](std::size_t i) { return model::is_on_curve(c.nodes[i].kind); };
    auto pos = [&](std::size_t i) { return f.g(c.nodes[i].x, c.nodes[i].y); };
    if (!on(0)) {
        if (c.closed && n > 1 && on(n - 1)) {
            f.painter->AddLine(pos(n - 1), pos(0), colour, 1.f);
        } else if (n > 1 && on(1)) {
            f.painter->AddLine(pos(1), pos(0), colour, 1.f);
        }
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (on(i + 1)) continue;
        if (on(i)) {
            f.painter->AddLine(pos(i), pos(i + 1), colour, 1.f);
        } else {
            std::optional<std::size_t> j;
            if (i + 2 < n) j = i + 2;
            else if (i + 2 == n && c.closed) j = 0;
            if (j && on(*j)) f.painter->AddLine(pos(*j), pos(i + 1), colour, 1.f);
        }
    }
}

// The arrow at a contour's start, along its first segment.
void start_arrow(const PaintFrame& f, const model::Contour& c, ImU32 colour) {
    const auto segs = c.segments();
    if (!segs.empty()) {
        const model::Segment& s = segs.front();
        geom::Point d{};
        if (s.kind == model::Segment::Kind::Line) {
            d = {s.p1.x - s.p0.x, s.p1.y - s.p0.y};
        } else if (s.kind == model::Segment::Kind::Cubic) {
            d = {3.0 * (s.p1.x - s.p0.x), 3.0 * (s.p1.y - s.p0.y)};
            if (std::hypot(d.x, d.y) < 1e-6) d = {s.p3.x - s.p0.x, s.p3.y - s.p0.y};
        } else {
            d = {s.p2.x - s.p0.x, s.p2.y - s.p0.y};
        }
        const double len = std::hypot(d.x, d.y);
        if (len > 1e-6) {
            const ImVec2 S = f.g(s.p0);
            const ImVec2 E = f.g(s.p0.x + d.x / len, s.p0.y + d.y / len);
            ImVec2 u(E.x - S.x, E.y - S.y);
            const float ul = std::hypot(u.x, u.y);
            if (ul > 0.f) u = ImVec2(u.x / ul, u.y / ul);
            const ImVec2 tip(S.x + 16.f * u.x, S.y + 16.f * u.y);
            const ImVec2 base(S.x + 9.f * u.x, S.y + 9.f * u.y);
            const ImVec2 side(-u.y * 4.f, u.x * 4.f);
            f.painter->AddTriangleFilled(tip, ImVec2(base.x + side.x, base.y + side.y), ImVec2(base.x - side.x, base.y - side.y), colour);
        }
    }
}

// A spiro point: a diamond where it is smooth, a square at a corner; outlined in the accent
// while selected or under the pointer.
void spiro_marker(const PaintFrame& f, ImVec2 at, const model::Node& node, bool sel, bool hovered) {
    const ImU32 p1 = f.P(theme::WorkArea), p10 = f.P(theme::StrongText), p14 = f.P(theme::Accent);
    const ImU32 fill = sel ? p14 : p1;
    const float sz = sel ? 6.f : 5.f;
    const ImU32 edge = sel || hovered ? p14 : p10;
    if (node.smooth) {
        const ImVec2 diamond[4] = {ImVec2(at.x, at.y - sz), ImVec2(at.x + sz, at.y), ImVec2(at.x, at.y + sz),
                                   ImVec2(at.x - sz, at.y)};
        f.painter->AddConvexPolyFilled(diamond, 4, fill);
        f.painter->AddPolyline(diamond, 4, edge, ImDrawFlags_Closed, 1.5f);
    } else {
        const float h = 0.8f * sz;
        f.painter->AddRectFilled(ImVec2(at.x - h, at.y - h), ImVec2(at.x + h, at.y + h), fill);
        f.painter->AddRect(ImVec2(at.x - h + 0.75f, at.y - h + 0.75f),
                           ImVec2(at.x + h - 0.75f, at.y + h - 0.75f), edge, 0.f, 0, 1.5f);
    }
}

// The dashed box around two or more selected nodes, with its handles under the Select tool.
void selection_box(const PaintFrame& f) {
    const ImU32 p1 = f.P(theme::WorkArea), p14 = f.P(theme::Accent);
    if (f.view.selected_nodes.size() >= 2) {
        if (auto box = edit::selection_bounds(*f.layer, f.view.selected_nodes)) {
            ImVec2 a = f.g(box->x0, box->y1), b = f.g(box->x1, box->y0);
            a = ImVec2(a.x - 6.f, a.y - 6.f);
            b = ImVec2(b.x + 6.f, b.y + 6.f);
            draw::dashed_polyline(f.painter, {a, ImVec2(b.x, a.y), b, ImVec2(a.x, b.y)}, true, p14, 1.f, 6.f, 4.f);
            if (b.x - a.x > 14.f && b.y - a.y > 14.f && f.view.tool == Tool::Select) {
                const float mx = (a.x + b.x) / 2.f, my = (a.y + b.y) / 2.f;
                for (ImVec2 h : {a, ImVec2(mx, a.y), ImVec2(b.x, a.y), ImVec2(b.x, my), b, ImVec2(mx, b.y), ImVec2(a.x, b.y), ImVec2(a.x, my)}) {
                    f.painter->AddRectFilled(ImVec2(h.x - 3.5f, h.y - 3.5f), ImVec2(h.x + 3.5f, h.y + 3.5f), p1, 1.f);
                    f.painter->AddRect(ImVec2(h.x - 3.5f, h.y - 3.5f), ImVec2(h.x + 3.5f, h.y + 3.5f), p14, 1.f, 0, 1.f);
                }
            }
        }
    }
}

// Anchors, their labels stacked where anchors lie close together (bottom and ogonek).
void anchors(const PaintFrame& f) {
    const ImU32 p1 = f.P(theme::WorkArea), p20 = f.P(theme::Warning);
    std::vector<ImVec2> label_at;
    std::vector<ImVec2> label_size;
    for (const model::Anchor& a : f.layer->anchors) {
        const ImVec2 at = f.g(a.x, a.y);
        const ImVec2 ts = text_size(Family::Monospace, 10.f, a.name);
        label_at.emplace_back(at.x + 6.f, at.y - ts.y - 10.f);
        label_size.emplace_back(ts.x + 4.f, ts.y + 2.f);
    }
    const std::vector<ImVec2> boxes = stack_labels(label_at, label_size);
    for (std::size_t i = 0; i < f.layer->anchors.size(); ++i) {
        const model::Anchor& a = f.layer->anchors[i];
        const bool sel = f.view.selected_anchors.contains(i);
        const float s = sel ? 6.f : 4.5f;
        const ImVec2 at = f.g(a.x, a.y);
        const ImVec2 pts[4] = {ImVec2(at.x, at.y - s), ImVec2(at.x + s, at.y), ImVec2(at.x, at.y + s), ImVec2(at.x - s, at.y)};
        f.painter->AddConvexPolyFilled(pts, 4, sel ? p20 : p1);
        f.painter->AddPolyline(pts, 4, p20, ImDrawFlags_Closed, 1.2f);
        const ImVec2 box = boxes[i];
        f.painter->AddRectFilled(box, ImVec2(box.x + label_size[i].x, box.y + label_size[i].y), p1, 2.f);
        text_at(f.painter, Family::Monospace, 10.f, ImVec2(box.x + 2.f, box.y + 1.f), Anchor::TopLeft, p20, a.name);
    }
}

// The notes, each a dot with its text in a box.
void notes(const PaintFrame& f) {
    const ImU32 p10 = f.P(theme::StrongText), p14 = f.P(theme::Accent), p20 = f.P(theme::Warning);
    for (std::size_t i = 0; i < f.layer->notes.size(); ++i) {
        const model::Note& note = f.layer->notes[i];
        const ImU32 colour = f.view.selected_note == i ? p14 : p20;
        const ImVec2 at = f.g(note.x, note.y);
        f.painter->AddCircleFilled(at, 3.5f, colour);
        const ImVec2 ts = text_size(Family::Proportional, 11.5f, note.text);
        const ImVec2 box(at.x + 8.f, at.y - ts.y - 8.f);
        const ImVec2 end(box.x + ts.x + 10.f, box.y + ts.y + 6.f);
        f.painter->AddRectFilled(box, end, f.P(theme::Faint), 3.f);
        f.painter->AddRect(box, end, colour, 3.f, 0, 1.f);
        text_at(f.painter, Family::Proportional, 11.5f, ImVec2(box.x + 5.f, box.y + 3.f), Anchor::TopLeft, p10, note.text);
    }
}

void nodes(const PaintFrame& f) {
    const ImU32 p13 = f.P(theme::FaintMark);
    const std::set<std::size_t> spiro = spiro_contours(*f.layer);
    // A spiro point under the pointer is outlined in the accent, as a selected one is.
    std::optional<NodeRef> hovered;
    if (!spiro.empty() && f.hover_pointer) {
        const Vec2d p = *f.hover_pointer;
        const Hit hit = hit_test(f.ctx, *f.layer, f.items, Vec2d{p.x - f.gx, p.y - f.gy}, p, f.zoom);
        if (hit.kind == HitKind::Node) hovered = NodeRef{hit.first, hit.second};
    }
    const bool dense = dense_nodes(f);
    for (std::size_t ci = 0; ci < f.layer->contours.size() && !dense; ++ci) {
        const model::Contour& c = f.layer->contours[ci];
        const std::size_t n = c.nodes.size();
        if (n == 0) continue;
        const bool is_spiro = spiro.contains(ci);
        // Handle lines (a spiro's handles are the solver's, not the designer's).
        if (!is_spiro) handle_lines(f, c, p13);
        start_arrow(f, c, p13);
        // Nodes.
        for (std::size_t i = 0; i < n; ++i) {
            const model::Node& node = c.nodes[i];
            const bool sel = f.view.selected_nodes.contains(NodeRef{ci, i});
            const ImVec2 at = f.g(node.x, node.y);
            if (is_spiro) {
                if (!model::is_on_curve(node.kind)) continue;
                spiro_marker(f, at, node, sel, hovered == NodeRef{ci, i});
            } else {
                node_marker(f, at, node, sel);
            }
        }
    }
    selection_box(f);
    anchors(f);
    notes(f);
}

void coordinates(const PaintFrame& f) {
    if (!f.settings.show_coords || f.view.selected_nodes.size() != 1) return;
    const auto [ci, ni] = *f.view.selected_nodes.begin();
    if (ci >= f.layer->contours.size() || ni >= f.layer->contours[ci].nodes.size()) return;
    const model::Node& node = f.layer->contours[ci].nodes[ni];
    const ImVec2 at = f.g(node.x, node.y);
    text_at(f.painter, Family::Monospace, 10.f, ImVec2(at.x + 10.f, at.y + 10.f), Anchor::TopLeft, f.P(theme::Text),
            whole_text(node.x) + ", " + whole_text(node.y));
}

void rulers(const PaintFrame& f) {
    const float left = f.min.x, top = f.min.y, right = f.max.x, bottom = f.max.y;
    const ImU32 band = f.P(theme::Panel);
    f.painter->AddRectFilled(ImVec2(left, top), ImVec2(right, top + 16.f), band);
    f.painter->AddRectFilled(ImVec2(left, top), ImVec2(left + 16.f, bottom), band);
    f.painter->AddLine(ImVec2(left, top + 15.5f), ImVec2(right, top + 15.5f), f.P(theme::Border), 1.f);
    f.painter->AddLine(ImVec2(left + 15.5f, top), ImVec2(left + 15.5f, bottom), f.P(theme::Border), 1.f);
    const double step = ruler_step(f.zoom);
    const double minor = step / 5.0;
    const ImU32 tick = f.P(theme::FaintMark);
    for (double v = minor * std::floor(((left - f.ox) / f.zoom) / minor); v <= (right - f.ox) / f.zoom; v += minor) {
        const float x = static_cast<float>(f.ox + v * f.zoom);
        if (x < left + 16.f) continue;
        if (std::fabs(step * std::round(v / step) - v) < 1e-6) {
            f.painter->AddLine(ImVec2(x, top + 9.f), ImVec2(x, top + 16.f), tick, 1.f);
            text_at(f.painter, Family::Monospace, 10.f, ImVec2(x + 3.f, top + 1.f), Anchor::TopLeft, f.P(theme::SecondaryText), whole_text(v));
        } else {
            f.painter->AddLine(ImVec2(x, top + 13.f), ImVec2(x, top + 16.f), tick, 1.f);
        }
    }
    for (double v = minor * std::floor(((f.oy - bottom) / f.zoom) / minor); v <= (f.oy - top) / f.zoom; v += minor) {
        const float y = static_cast<float>(f.oy - v * f.zoom);
        if (y < top + 16.f) continue;
        if (std::fabs(step * std::round(v / step) - v) < 1e-6) {
            f.painter->AddLine(ImVec2(left + 9.f, y), ImVec2(left + 16.f, y), tick, 1.f);
            // The label reads upwards: its vertices are turned by −90° about its anchor.
            const std::string label = whole_text(v);
            const int first = f.painter->VtxBuffer.Size;
            const ImVec2 anchor(left + 1.f, y - 3.f);
            text_at(f.painter, Family::Monospace, 10.f, anchor, Anchor::TopLeft, f.P(theme::SecondaryText), label);
            for (int i = first; i < f.painter->VtxBuffer.Size; ++i) {
                ImVec2& p = f.painter->VtxBuffer[i].pos;
                const ImVec2 d(p.x - anchor.x, p.y - anchor.y);
                p = ImVec2(anchor.x + d.y, anchor.y - d.x);
            }
        } else {
            f.painter->AddLine(ImVec2(left + 13.f, y), ImVec2(left + 16.f, y), tick, 1.f);
        }
    }
    f.painter->AddRectFilled(ImVec2(left, top), ImVec2(left + 16.f, top + 16.f), band);
}

// Where the drag in progress snapped: a line along the guide, metric or grid line it came
// from, a ring on a node, a dot on a grid point; and its description beside the pointer.
void snap_indicator(const PaintFrame& f, std::optional<ImVec2> pointer) {
    if (!f.view.snap_hint) return;
    const SnapResult& r = *f.view.snap_hint;
    const ImU32 colour = f.P(theme::Accent);
    const ImVec2 at = f.g(r.x, r.y);
    auto source = [&](const SnapSource& s, bool x_axis) {
        switch (s.kind) {
            case SnapKind::Node: f.painter->AddCircle(at, 4.f, colour, 16, 1.f); break;
            case SnapKind::Grid: f.painter->AddCircleFilled(at, 2.5f, colour); break;
            case SnapKind::Guide:
            case SnapKind::Metric:
                if (r.oblique && x_axis) {
                    f.painter->AddLine(f.g(r.x - 4000.0 * r.direction.x, r.y - 4000.0 * r.direction.y),
                                       f.g(r.x + 4000.0 * r.direction.x, r.y + 4000.0 * r.direction.y), colour, 1.f);
                } else if (r.oblique) {
                    // The x line already follows the guide.
                } else if (x_axis && r.slanted) {
                    const double n = std::hypot(r.slope, 1.0);
                    const double ux = r.slope / n, uy = 1.0 / n;
                    f.painter->AddLine(f.g(r.x - 4000.0 * ux, r.y - 4000.0 * uy), f.g(r.x + 4000.0 * ux, r.y + 4000.0 * uy), colour, 1.f);
                } else if (x_axis) {
                    f.painter->AddLine(ImVec2(at.x, f.min.y), ImVec2(at.x, f.max.y), colour, 1.f);
                } else {
                    f.painter->AddLine(ImVec2(f.min.x, at.y), ImVec2(f.max.x, at.y), colour, 1.f);
                }
                break;
        }
    };
    if (r.x_source) source(*r.x_source, true);
    if (r.y_source) source(*r.y_source, false);
    if (!pointer) return;
    const std::string text = snap_description(f.ctx.english, r);
    ImDrawList* bubble = ImGui::GetForegroundDrawList();
    const ImVec2 size = text_size(Family::Monospace, 11.f, text);
    const ImVec2 a(pointer->x + 14.f, pointer->y - 28.f);
    const ImVec2 b(a.x + size.x + 12.f, a.y + size.y + 6.f);
    bubble->AddRectFilled(a, b, f.P(theme::Field), 3.f);
    bubble->AddRect(a, b, colour, 3.f, 0, 1.f);
    text_at(bubble, Family::Monospace, 11.f, ImVec2(a.x + 6.f, a.y + 3.f), Anchor::TopLeft, f.P(theme::StrongText), text);
}

}  // namespace

// The brush stroke being drawn: its samples smoothed and resampled as the stroke will be,
// each a disc (round nib) or a nib footprint (broad), joined by quadrilaterals.
void brush_preview(const PaintFrame& f) {
    const std::vector<BrushSample>& captured = f.view.stroke_samples;
    if (f.view.drag != DragKind::BrushStroke || captured.empty()) return;
    const brush::Brush& b = f.settings.brush;
    std::vector<brush::StrokeSample> samples;
    samples.reserve(captured.size());
    for (const BrushSample& s : captured) samples.push_back(brush::StrokeSample{s.angle, s.x, s.y, s.pressure});
    const double radius = preview_smoothing_radius(b);
    if (radius > 0.0) samples = brush::smooth(samples, radius);
    samples = brush::resample(samples, std::max(2.0 / static_cast<double>(f.zoom), 0.5));
    const ImU32 ink = f.P(theme::Text);
    std::vector<ImVec2> at;
    std::vector<float> r;
    for (const brush::StrokeSample& s : samples) {
        at.push_back(f.g(s.x, s.y));
        r.push_back(std::max(static_cast<float>(stroke_width_at(b, s.pressure) * f.zoom * 0.5), 0.6f));
    }
    const float a = static_cast<float>(b.angle * std::numbers::pi / 180.0);
    const ImVec2 d(std::cos(a), -std::sin(a));
    const bool broad = b.nib == brush::Nib::Broad;
    for (std::size_t i = 1; i < at.size(); ++i) {
        const ImVec2 A = at[i - 1], B = at[i];
        if (broad) {
            f.painter->AddQuadFilled(ImVec2(A.x - d.x * r[i - 1], A.y - d.y * r[i - 1]), ImVec2(A.x + d.x * r[i - 1], A.y + d.y * r[i - 1]),
                                     ImVec2(B.x + d.x * r[i], B.y + d.y * r[i]), ImVec2(B.x - d.x * r[i], B.y - d.y * r[i]), ink);
            continue;
        }
        ImVec2 n(-(B.y - A.y), B.x - A.x);
        const float len = std::hypot(n.x, n.y);
        n = len > 0.f ? ImVec2(n.x / len, n.y / len) : ImVec2(B.x - A.x, B.y - A.y);
        f.painter->AddQuadFilled(ImVec2(A.x + n.x * r[i - 1], A.y + n.y * r[i - 1]), ImVec2(B.x + n.x * r[i], B.y + n.y * r[i]),
                                 ImVec2(B.x - n.x * r[i], B.y - n.y * r[i]), ImVec2(A.x - n.x * r[i - 1], A.y - n.y * r[i - 1]), ink);
    }
    const float t = std::max(static_cast<float>(b.edge * f.zoom * 0.5), 0.6f);
    const ImVec2 across(-d.y, d.x);
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (!broad) {
            f.painter->AddCircleFilled(at[i], r[i], ink);
            continue;
        }
        const ImVec2 c = at[i];
        f.painter->AddQuadFilled(ImVec2(c.x - d.x * r[i] - across.x * t, c.y - d.y * r[i] - across.y * t),
                                 ImVec2(c.x + d.x * r[i] - across.x * t, c.y + d.y * r[i] - across.y * t),
                                 ImVec2(c.x + d.x * r[i] + across.x * t, c.y + d.y * r[i] + across.y * t),
                                 ImVec2(c.x - d.x * r[i] + across.x * t, c.y - d.y * r[i] + across.y * t), ink);
    }
    if (f.settings.brush_skeleton && captured.size() >= 2) {
        std::vector<ImVec2> line;
        for (const BrushSample& s : captured) line.push_back(f.g(s.x, s.y));
        f.painter->AddPolyline(line.data(), static_cast<int>(line.size()), f.P(theme::Accent), 0, 1.5f);
    }
}

// The brush's footprint under the pointer at the pressure in force.
void brush_cursor(const PaintFrame& f, ImVec2 pointer) {
    const brush::Brush& b = f.settings.brush;
    const bool stroking = f.view.drag == DragKind::BrushStroke;
    double p = 1.0;
    if (stroking) p = f.view.stroke_samples.empty() ? 1.0 : f.view.stroke_samples.back().pressure;
    else if (f.view.touch_force) p = *f.view.touch_force;
    const double w = stroke_width_at(b, p);
    const ImU32 ink = f.P(theme::Accent);
    if (b.nib == brush::Nib::Broad) {
        const float a = static_cast<float>(b.angle * std::numbers::pi / 180.0);
        const ImVec2 d(std::cos(a), -std::sin(a)), across(-d.y, d.x);
        const float l = std::max(static_cast<float>(w * f.zoom * 0.5), 1.f);
        const float t = std::max(static_cast<float>(b.edge * f.zoom * 0.5), 0.6f);
        const ImVec2 c = pointer;
        f.painter->AddQuad(ImVec2(c.x - d.x * l - across.x * t, c.y - d.y * l - across.y * t),
                           ImVec2(c.x + d.x * l - across.x * t, c.y + d.y * l - across.y * t),
                           ImVec2(c.x + d.x * l + across.x * t, c.y + d.y * l + across.y * t),
                           ImVec2(c.x - d.x * l + across.x * t, c.y - d.y * l + across.y * t), ink, 1.f);
    } else {
        const float r = std::max(static_cast<float>(w * f.zoom * 0.5), 1.f);
        f.painter->AddCircle(pointer, r, ink, 0, 1.f);
        const float r0 = std::max(static_cast<float>(std::max(b.min, 1.0) * f.zoom * 0.5), 1.f);
        if (!stroking && r > r0 + 2.f) {
            // Dashes of 3 points with gaps of 3 along the circle, in 36 pieces.
            const ImU32 faint = draw::faded(ink, 0.7f);
            const float circumference = 2.f * std::numbers::pi_v<float> * r0;
            for (int i = 0; i < 36; ++i) {
                const float s0 = circumference * static_cast<float>(i) / 36.f;
                if (std::fmod(s0, 6.f) >= 3.f) continue;
                const float a0 = s0 / r0, a1 = circumference * static_cast<float>(i + 1) / 36.f / r0;
                f.painter->AddLine(ImVec2(pointer.x + r0 * std::cos(a0), pointer.y + r0 * std::sin(a0)),
                                   ImVec2(pointer.x + r0 * std::cos(a1), pointer.y + r0 * std::sin(a1)), faint, 1.f);
            }
        }
    }
    f.painter->AddCircleFilled(pointer, 1.5f, ink);
}

void paint(ImDrawList* painter, const PaintInput& input) {
    const EditView& view = *input.view;
    const CanvasContext& ctx = *input.context;
    PaintFrame f{painter, view, ctx, *ctx.font, *ctx.settings, *ctx.palette, *input.items, input.min, input.max,
            input.min.x + view.pan.x, input.min.y + view.pan.y, view.zoom};
    f.metrics = master_metrics(f.font, ctx.master_id);
    for (const LineItem& it : f.items) {
        if (it.entry == view.current) f.current = &it;
    }
    if (f.current) {
        f.gx = f.current->x;
        f.gy = f.current->y;
        f.glyph = &f.font.glyphs[f.current->glyph];
        auto it = f.glyph->layers.find(ctx.layer_id);
        f.layer = it != f.glyph->layers.end() ? &it->second : &f.empty_layer;
        if (input.live && !input.solid) f.hover_pointer = input.pointer;
    }
    const Tool tool = input.tool_in_effect;

    // Solid black: only the glyphs.
    if (input.solid && !f.items.empty()) {
        for (const LineItem& it : f.items) fill_glyph(f, it.glyph, layer_for(f, it), it.x, it.y, f.P(theme::StrongText));
        return;
    }
    if (view.edit_line.empty()) {
        text_at(painter, Family::Proportional, 13.5f, ImVec2((f.min.x + f.max.x) / 2.f, (f.min.y + f.max.y) / 2.f),
                Anchor::Centre, f.P(theme::SecondaryText),
                lang::tr(f.ctx.english, "Double-cliquez un glyphe dans la vue Fonte, ou tapez du texte avec l\u2019outil Texte (T).",
                         "Double-click a glyph in the Font view, or type text with the Text tool (T)."));
    }
    if (!view.board_mode) {
        if (view.side_by_side) {
            cells(f);
        } else {
            painter->AddLine(ImVec2(f.min.x, f.oy), ImVec2(f.max.x, f.oy), f.P(theme::StrongLine), 1.f);
        }
    }
    for (const LineItem& it : f.items) {
        if (&it == f.current && tool != Tool::Text) continue;
        fill_glyph(f, it.glyph, ctx.master_id, it.x, it.y, tool == Tool::Text ? f.P(theme::StrongText) : f.P(theme::SecondaryText));
    }
    if (!f.items.empty() && !view.side_by_side && !view.board_mode) kerning_labels(f);

    if (tool != Tool::Text && f.glyph) {
        metrics_and_guides(f);
        components(f);
        images(f);
        ghost(f);
        outline(f);
        seams(f);
        seam_and_spiro_bands(f, input.pointer_screen);
        curvature_displays(f);
        nodes(f);
        kink_boxes(f, input.pointer_screen);
        coordinates(f);
        snap_indicator(f, input.pointer_screen);
        if (tool == Tool::Brush) {
            brush_preview(f);
            if (input.live && input.pointer_screen) brush_cursor(f, *input.pointer_screen);
        }
    }
    if (tool == Tool::Text) {
        const float x = static_cast<float>(f.ox + caret_x(f.items, view.cursor) * f.zoom);
        painter->AddLine(ImVec2(x, static_cast<float>(f.oy - f.metrics.descender * f.zoom)),
                         ImVec2(x, static_cast<float>(f.oy - f.metrics.ascender * f.zoom)), f.P(theme::Accent), 1.5f);
    }
    if (view.drag == DragKind::Marquee && view.press_screen && input.pointer_screen && view.moved) {
        painter->AddRectFilled(*view.press_screen, *input.pointer_screen, f.P(theme::AccentTint));
        painter->AddRect(*view.press_screen, *input.pointer_screen, f.P(theme::Accent), 0.f, 0, 1.f);
    }
    if (view.drag == DragKind::Knife && view.tool_line) {
        painter->AddLine(f.g(view.tool_line->first.x, view.tool_line->first.y), f.g(view.tool_line->second.x, view.tool_line->second.y),
                         f.P(theme::Accent), 1.f);
    }
    if (tool == Tool::Measure && view.tool_line) {
        const Vec2d a = view.tool_line->first, b = view.tool_line->second;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double d = std::hypot(dx, dy);
        if (d > 0.5) {
            const ImVec2 sb = f.g(b.x, b.y);
            painter->AddLine(f.g(a.x, a.y), sb, f.P(theme::Warning), 1.f);
            text_at(painter, Family::Monospace, 10.f, ImVec2(sb.x + 10.f, sb.y - 10.f), Anchor::BottomLeft, f.P(theme::Text),
                    fmt::format("{:.1f}  (\u0394x {}, \u0394y {}, {:.1f}\u00b0)", d, whole_text(dx), whole_text(dy),
                                std::atan2(dy, dx) * 180.0 / std::numbers::pi));
        }
    }
    if (f.settings.show_rulers) rulers(f);
}

std::vector<MetricLine> metric_lines(bool english, const Metrics& metrics) {
    struct Row {
        double v;
        const char* en;
        const char* fr;
    };
    const Row rows[] = {{metrics.ascender, "ascender", "ascendante"},
                        {metrics.cap_height, "cap height", "capitales"},
                        {metrics.x_height, "x-height", "hauteur d\u2019x"},
                        {0.0, "baseline", "ligne de base"},
                        {metrics.descender, "descender", "descendante"}};
    std::vector<MetricLine> out;
    for (const Row& row : rows) {
        const std::string name = lang::tr(english, row.fr, row.en);
        auto same = std::ranges::find(out, row.v, &MetricLine::y);
        if (same == out.end()) {
            out.push_back({row.v, name});
        } else if (row.v == 0.0 && std::string_view(row.en) == "baseline") {
            same->label = name + " \u00b7 " + same->label;  // the baseline names its line first
        } else {
            same->label += " \u00b7 " + name;
        }
    }
    for (MetricLine& line : out)
        if (line.y != 0.0) line.label += " " + whole_text(line.y);
    return out;
}

}  // namespace quillery::ui::editview
