// The picture of the Board view's objects canvas, back to front: grid or origin mark, the
// items, the free drawing, the selection frame, the marquee and the hint of an empty board.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/theme/theme.h"
#include "app/ui/board/board.h"
#include "app/ui/board/cursor.h"
#include "app/ui/draw/draw.h"
#include "core/board/board.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/planche/planche.h"
#include "core/scan/scan.h"

namespace quillery::ui::board {

namespace {

using quillery::board::Board;
using quillery::board::BoardItem;
using quillery::board::Drawing;
using quillery::board::GlyphCopy;
using quillery::board::Picture;
using quillery::board::Staff;
using quillery::board::TextLine;

ImU32 col(const theme::Palette& p, std::size_t i) { return p[i].u32(); }

// The master id a record names when the font has it, else the current master.
std::string master_or_current(const model::Font& font, const std::string& id, std::string_view current) {
    for (const model::Master& m : font.masters)
        if (m.id == id) return id;
    // A record whose master has been removed from the font is therefore still painted, in the
    // current master, instead of disappearing.
    return std::string(current);
}

// Gives one contour as a path of its own, so that a selected contour can be stroked apart from the
// rest of the drawing.
geom::BezPath contour_path(const model::Contour& c) {
    geom::BezPath path;
    c.append_to(path);
    return path;
}

}  // namespace

// One entry per item index; an entry holds the line and the font revision it was placed for.
struct PlacedLines {
    // The full line is kept, not just its index, because indices shift. If item 0 is deleted, the
    // line that was at 1 is now looked up at 0, differs from the stored one and is placed again.
    struct Entry {
        std::uint64_t revision = 0;
        TextLine line;
        std::vector<quillery::board::PlacedGlyph> glyphs;
    };
    // Indexed like the board's items, so slots of items that are not text stay empty.
    std::vector<std::optional<Entry>> entries;
};

namespace {

// The line's glyphs as `layout` places them, placed again only when the font's revision or
// the line changed (kerning lookups make `layout` far too slow for every line every frame).
const std::vector<quillery::board::PlacedGlyph>& placed_line(BoardView& view, std::size_t index, const TextLine& line,
                                                             const model::Font& font, std::uint64_t revision) {
    // The returned reference points into the cache, and a later call with a higher index may
    // resize the vector and move its entries. Use the result before asking for another line.
    if (!view.placed_lines) view.placed_lines = std::make_shared<PlacedLines>();
    auto& entries = view.placed_lines->entries;
    if (entries.size() <= index) entries.resize(index + 1);
    std::optional<PlacedLines::Entry>& entry = entries[index];
    if (!entry || entry->revision != revision || entry->line != line)
        entry = PlacedLines::Entry{revision, line, quillery::board::layout(line, font)};
    return entry->glyphs;
}

// The grid when shown (its lines 5 points apart at least), else the origin's cross.
void paint_grid(const PaintContext& context, float zoom, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min,
                ImVec2 canvas_max, geom::Point low, geom::Point high) {
    const theme::Palette& p = *context.palette;
    const settings::Settings& s = *context.settings;
    // The positive step is required by the divisions below. A shown grid that is too dense paints
    // nothing, not even the cross: with a step of 10, a zoom of 0.4 gives 4 points and no lines,
    // while 0.5 gives 5 and draws them.
    if (s.show_grid && s.grid_step > 0) {
        const double step = s.grid_step;
        if (step * zoom >= 5.0) {
            // Starts at the first multiple of the step inside the view: for a left edge at -23 and
            // a step of 10, ceil(-2.3) is -2, so the first line is at -20.
            for (double x = std::ceil(low.x / step) * step; x <= high.x; x += step) {
                const float sx = m.to_screen({x, 0}).x;
                // The axis is recognised within half a step rather than by equality, since
                // repeated addition may land slightly off zero. No other grid line can come that
                // close.
                dl->AddLine(ImVec2(sx, canvas_min.y), ImVec2(sx, canvas_max.y),
                            col(p, std::abs(x) < step / 2 ? theme::StrongLine : theme::Rule));
            }
            for (double y = std::ceil(low.y / step) * step; y <= high.y; y += step) {
                const float sy = m.to_screen({0, y}).y;
                dl->AddLine(ImVec2(canvas_min.x, sy), ImVec2(canvas_max.x, sy),
                            col(p, std::abs(y) < step / 2 ? theme::StrongLine : theme::Rule));
            }
        }
    } else {
        // The arms are 8 points long on screen whatever the zoom.
        const ImVec2 o = m.to_screen({0, 0});
        dl->AddLine(ImVec2(o.x - 8.f, o.y), ImVec2(o.x + 8.f, o.y), col(p, theme::StrongLine));
        dl->AddLine(ImVec2(o.x, o.y - 8.f), ImVec2(o.x, o.y + 8.f), col(p, theme::StrongLine));
    }
}

// Paints one item of the board; `target` when its nodes are shown (the one selected drawing
// or glyph copy).
class ItemPainter {
public:
    // Stores references to the context, view and mapping, so these must outlive the painter.
    // `paint` creates one per frame and sets the three public fields before each visit; a stale
    // `index` would make text lines and pictures use another item's cache slot.
    ItemPainter(const PaintContext& context, BoardView& view, ImDrawList* dl, const Mapping& m, geom::Point low,
                geom::Point high)
        : c_(context), p_(*context.palette), font_(*context.font), view_(view), dl_(dl), m_(m), low_(low), high_(high) {}

    std::size_t index = 0;
    bool selected = false;
    bool target = false;

    void operator()(const Drawing& it) const {
        const float zoom = view_.zoom;
        const ImVec2 origin = m_.origin;
        // Closed contours are filled and open ones stroked; filling an open contour would close it
        // visually.
        const auto [closed, open] = quillery::board::split_open(it.layer);
        // The drawing being edited is filled in a light tint so its nodes stay readable, and only
        // if the setting asks for it. Other drawings are filled regardless of the setting.
        if (!target || c_.settings->show_fill)
            draw::fill_path(dl_, closed, col(p_, target ? theme::AccentTint : theme::StrongText), origin.x, origin.y, zoom);
        // The target is left out here because all its contours, open ones included, are stroked
        // just below.
        if (!target) draw::stroke_path(dl_, open, col(p_, theme::StrongText), 1.f, origin.x, origin.y, zoom);
        // Ink may sit on the layer or on a single contour, and either is enough. Such a drawing
        // gets its contour lines painted over the fill even when it is not the target.
        const bool inked =
            it.layer.ink.has_value() || std::ranges::any_of(it.layer.contours, [](const auto& c) { return c.ink.has_value(); });
        if (target || inked) {
            geom::BezPath all;
            for (const model::Contour& c : it.layer.contours) c.append_to(all);
            draw::stroke_path(dl_, all, col(p_, target ? theme::Text : theme::SecondaryText), 1.f, origin.x, origin.y,
                              zoom);
        }
        if (target) paint_node_markers(dl_, p_, it.layer.contours, m_, view_.node_selection);
    }

    void operator()(const TextLine& it) const {
        const std::string master = master_or_current(font_, it.master, c_.master_id);
        for (const quillery::board::PlacedGlyph& g : placed_line(view_, index, it, font_, c_.revision)) {
            const draw::SharedMesh mesh = glyph_mesh(g.glyph, master);
            // A missing mesh may only be late, and an empty one has nothing to paint, so the glyph
            // is skipped and the rest of the line still appears.
            if (!mesh || mesh->empty()) continue;
            const ImVec2 at = m_.to_screen({g.x, g.y});
            draw::place_mesh(dl_, *mesh, col(p_, theme::StrongText), at.x, at.y, view_.zoom * static_cast<float>(g.scale));
        }
        // A line of nothing but spaces would be invisible on the canvas, so a label marks its
        // position. It is set at a fixed 11.5 points and raised by that height so that it sits on
        // the line's origin.
        if (quillery::board::trim_space(it.text).empty()) {
            const ImVec2 at = m_.to_screen({it.x, it.y});
            const std::string label = lang::tr(c_.english, "Texte vide", "Empty text");
            ImFont* f = theme::font(theme::Family::Proportional, 11.5f);
            const float size = 11.5f;
            dl_->AddText(f, size, ImVec2(at.x, at.y - size), col(p_, theme::SecondaryText), label.c_str());
        }
    }

    void operator()(const Picture& it) const {
        const scan::ScanImage& image = it.image;
        // Keyed by a hash of the picture's bytes: a replaced picture is decoded anew.
        const std::string key = fmt::format("board-image-{}", index);
        const auto decode = [](std::span<const std::uint8_t> png) -> std::optional<draw::ImageCache::Grey> {
            auto grey = scan::decode_grey(png);
            if (!grey) return std::nullopt;
            return draw::ImageCache::Grey{grey->width, grey->height, std::move(grey->pixels)};
        };
        auto texture = c_.images->texture(key, image.png, image.w, image.h, c_.revision, key, decode);
        // Without a texture, the picture is left out for this frame.
        if (!texture) return;
        const double w = image.scale * image.w, h = image.scale * image.h;
        // The stored position is the top left corner, and board y grows upwards, so the height is
        // subtracted. A 200 by 100 picture at (10, 300) with scale 0.5 reaches right to 110 and
        // down to 250. The corners go clockwise from the top left.
        const ImVec2 corners[4] = {m_.to_screen({image.x, image.y}), m_.to_screen({image.x + w, image.y}),
                                   m_.to_screen({image.x + w, image.y - h}), m_.to_screen({image.x, image.y - h})};
        // Finiteness is tested first because clamping doesn't repair a NaN, and converting one to
        // an integer is undefined. Such an opacity counts as fully opaque; 0.5 becomes an alpha of
        // 127.
        const double a = std::isfinite(it.opacity) ? std::clamp(it.opacity, 0.0, 1.0) : 1.0;
        draw::image_quad(dl_, *texture, corners, IM_COL32(255, 255, 255, static_cast<int>(a * 255.0)));
    }

    void operator()(const Staff& it) const {
        static constexpr const char* labels[] = {"desc", "base", "x", "cap", "asc"};
        // Heights are relative to the staff's own baseline at `it.y` and must stay in the same
        // order as the labels.
        const double ys[] = {it.descender, 0.0, it.x_height, it.cap_height, it.ascender};
        for (int k = 0; k < 5; ++k) {
            const ImVec2 a = m_.to_screen({it.x, it.y + ys[k]});
            const ImVec2 b = m_.to_screen({it.x + it.width, it.y + ys[k]});
            dl_->AddLine(a, b, col(p_, selected ? theme::Accent : theme::Outline), 1.f);
            // Labels keep their 10 point size at any zoom, so they are dropped when the staff's
            // lines are drawn close together. Each one ends 4 points left of its line and is
            // centred on it vertically.
            if (view_.zoom > 0.08f) {
                ImFont* f = theme::font(theme::Family::Monospace, 10.f);
                const ImVec2 size = f->CalcTextSizeA(10.f, 1e9f, 0.f, labels[k]);
                dl_->AddText(f, 10.f, ImVec2(a.x - 4.f - size.x, a.y - size.y / 2.f), col(p_, theme::FaintMark),
                             labels[k]);
            }
        }
    }

    void operator()(const model::Guide& it) const {
        // Width plus height is never less than the view's diagonal, so a guide whose point lies in
        // the view runs to its edges at any angle. A view of 800 by 600 gives 1400, against a
        // diagonal of 1000.
        const double reach = (high_.x - low_.x) + (high_.y - low_.y);
        const double r = it.angle * 3.14159265358979323846 / 180.0;
        const double dx = std::cos(r) * reach, dy = std::sin(r) * reach;
        dl_->AddLine(m_.to_screen({it.x - dx, it.y - dy}), m_.to_screen({it.x + dx, it.y + dy}),
                     selected ? col(p_, theme::Accent) : IM_COL32(0x4a, 0xc8, 0xde, 0xff), 1.f);
    }

    void operator()(const GlyphCopy& it) const {
        // A copy whose glyph is no longer in the font paints nothing.
        const auto glyph = font_.glyph_index(it.glyph);
        if (!glyph) return;
        const std::string master = master_or_current(font_, it.master, c_.master_id);
        const draw::SharedMesh mesh = glyph_mesh(*glyph, master);
        if (mesh && !mesh->empty()) {
            const ImVec2 at = m_.to_screen({it.x, it.y});
            draw::place_mesh(dl_, *mesh, col(p_, target ? theme::AccentTint : theme::StrongText), at.x, at.y,
                             view_.zoom * static_cast<float>(quillery::board::copy_scale(it)));
        }
        if (target) {
            // This layer's nodes are already in board coordinates, so they are drawn with the
            // mapping alone, whereas the mesh above needs the copy's position and scale.
            const model::Layer layer = quillery::board::layer(it, font_);
            geom::BezPath all;
            for (const model::Contour& c : layer.contours) c.append_to(all);
            draw::stroke_path(dl_, all, col(p_, theme::Text), 1.f, m_.origin.x, m_.origin.y, view_.zoom);
            paint_node_markers(dl_, p_, layer.contours, m_, view_.node_selection);
        }
    }

private:
    // The glyph's mesh as the font view's cells have it: past the cells' point budget their
    // thinned stand-in, and none once the frame's few builds are spent (the glyph is then drawn
    // on a later frame, which the view asks for).
    draw::SharedMesh glyph_mesh(std::size_t glyph, const std::string& master) const {
        auto mesh = c_.meshes->cell_shapes(font_, c_.revision, glyph, master, draw::GlyphMeshCache::Clock::now());
        // An empty optional means the mesh is still to come, which is different from a null mesh
        // inside it. Callers see null in both cases, so the flag is what keeps the distinction and
        // it has to be set here.
        if (!mesh) view_.meshes_pending = true;
        return mesh.value_or(nullptr);
    }

    const PaintContext& c_;
    const theme::Palette& p_;
    const model::Font& font_;
    BoardView& view_;
    ImDrawList* dl_;
    const Mapping& m_;
    geom::Point low_, high_;
};

// The one selected drawing or glyph copy, whose nodes are shown.
std::optional<std::size_t> node_target_of(const BoardView& view, const std::vector<BoardItem>& items) {
    // Nodes are shown for a single object only. The range check guards against a selection that
    // outlived its item, and texts, pictures, staves and guides never qualify.
    if (view.item_selection.size() != 1) return std::nullopt;
    const std::size_t i = *view.item_selection.begin();
    if (i < items.size() && (std::holds_alternative<Drawing>(items[i]) || std::holds_alternative<GlyphCopy>(items[i])))
        return i;
    return std::nullopt;
}

// The free drawing, then its selected contours.
void paint_free_drawing(const theme::Palette& p, const BoardView& view, const Board& board, ImDrawList* dl,
                        const Mapping& m) {
    if (board.canvas.contours.empty()) return;
    const auto [closed, open] = quillery::board::split_open(board.canvas);
    draw::fill_path(dl, closed, col(p, theme::StrongText), m.origin.x, m.origin.y, view.zoom);
    draw::stroke_path(dl, open, col(p, theme::StrongText), 1.f, m.origin.x, m.origin.y, view.zoom);
    // Painted after the whole drawing and slightly thicker, so the accent stays visible over
    // neighbouring contours.
    for (std::size_t i : view.path_selection)
        if (i < board.canvas.contours.size())
            draw::stroke_path(dl, contour_path(board.canvas.contours[i]), col(p, theme::Accent), 1.5f, m.origin.x,
                              m.origin.y, view.zoom);
}

// The selection frame and its handles, unless the selection is free-drawing paths, guides
// alone or shown nodes.
void paint_selection_frame(const PaintContext& context, const BoardView& view, ImDrawList* dl, const Mapping& m,
                           bool has_node_target) {
    const auto& b = context.selection_bounds;
    if (!b) return;
    const theme::Palette& p = *context.palette;
    const std::vector<BoardItem>& items = context.board->items;
    // Starts true for any selection and is cleared by the first item that is not a guide: two
    // guides get no frame, a guide and a picture do.
    bool only_guides = !view.item_selection.empty();
    for (std::size_t i : view.item_selection)
        if (i < items.size() && !std::holds_alternative<model::Guide>(items[i])) only_guides = false;
    // Both conditions are needed, as a node selection may remain while no single drawing or copy
    // is selected.
    const bool nodes_shown = !view.node_selection.empty() && has_node_target;
    if (!view.path_selection.empty() || only_guides || nodes_shown) return;
    // The top left corner on screen takes the larger board y, because the two axes point in
    // opposite directions.
    const ImVec2 a = m.to_screen({b->x0, b->y1}), c = m.to_screen({b->x1, b->y0});
    dl->AddRect(a, c, col(p, theme::Accent), 0.f, 0, 1.f);
    // The handles are squares of 7 points on screen, independent of the zoom.
    for (ImVec2 corner : {a, ImVec2(c.x, a.y), c, ImVec2(a.x, c.y)})
        dl->AddRectFilled(ImVec2(corner.x - 3.5f, corner.y - 3.5f), ImVec2(corner.x + 3.5f, corner.y + 3.5f),
                          col(p, theme::Accent), 1.f);
}

void paint_marquee(const theme::Palette& p, const BoardView& view, ImDrawList* dl, const Mapping& m) {
    // Requiring movement keeps a plain click on the canvas from flashing a rectangle.
    if (!std::holds_alternative<DragMarquee>(view.drag) || !view.press_point || !view.moved) return;
    const ImVec2 a = m.to_screen(*view.press_point), c = m.to_screen(view.pointer);
    // Sorted per axis, so the rectangle is well formed whichever way the pointer was dragged.
    const ImVec2 lo(std::min(a.x, c.x), std::min(a.y, c.y)), hi(std::max(a.x, c.x), std::max(a.y, c.y));
    const theme::Rgba accent = p[theme::Accent];
    auto tint = [](std::uint8_t v) { return static_cast<int>(std::lround(v * 0.08)); };
    dl->AddRectFilled(lo, hi, IM_COL32(tint(accent.r), tint(accent.g), tint(accent.b), tint(accent.a)));
    dl->AddRect(lo, hi, col(p, theme::Accent), 0.f, 0, 1.f);
}

void paint_empty_hint(bool english, const theme::Palette& p, ImDrawList* dl, ImVec2 canvas_min, ImVec2 canvas_size) {
    const std::string hint = lang::tr(
        english,
        "Planche vide\u00a0: un canevas libre. Dessinez avec les outils du rail (plume, pinceau, Spiro…), posez un "
        "texte (T), une portée (M) ou un glyphe (panneau Planche).",
        "Empty board: a free canvas. Draw with the rail tools (pen, brush, Spiro…), place a text (T), a staff (M) "
        "or a glyph (Board panel).");
    ImFont* f = theme::font(theme::Family::Proportional, 12.5f);
    // Leaves 40 points on either side but never wraps narrower than 100: a canvas 600 wide wraps
    // at 520, one 150 wide at 100. Measuring and drawing must use the same value, or the text
    // would be off centre.
    const float wrap = std::max(canvas_size.x - 80.f, 100.f);
    const ImVec2 size = f->CalcTextSizeA(12.5f, 1e9f, wrap, hint.c_str());
    const ImVec2 at(canvas_min.x + (canvas_size.x - size.x) / 2.f, canvas_min.y + (canvas_size.y - size.y) / 2.f);
    dl->AddText(f, 12.5f, at, col(p, theme::SecondaryText), hint.c_str(), nullptr, wrap);
}

}  // namespace

void paint_node_markers(ImDrawList* dl, const theme::Palette& p, const std::vector<model::Contour>& contours,
                        const Mapping& m, const std::set<NodePair>& selection) {
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const auto& nodes = contours[c].nodes;
        const std::size_t n = nodes.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Off-curve nodes get no marker of their own; they appear as handles of the on-curve
            // node next to them.
            if (nodes[i].kind == model::NodeKind::Off) continue;
            const ImVec2 at = m.to_screen({nodes[i].x, nodes[i].y});
            // Adding `n` before subtracting keeps the unsigned index from wrapping below zero at
            // the first node.
            for (std::size_t j : {(i + n - 1) % n, (i + 1) % n}) {
                if (j == i || nodes[j].kind != model::NodeKind::Off) continue;
                // A gap other than 1 means the pair joins the last node to the first. With five
                // nodes, node 0 has node 4 as its previous neighbour, a gap of 4, which is a real
                // link only when the contour is closed.
                const std::size_t gap = j > i ? j - i : i - j;
                if (gap != 1 && !contours[c].closed) continue;
                const ImVec2 h = m.to_screen({nodes[j].x, nodes[j].y});
                dl->AddLine(at, h, col(p, theme::FaintMark), 1.f);
                dl->AddCircleFilled(h, 2.5f, col(p, theme::SecondaryText));
            }
            const bool selected = selection.contains({c, i});
            const ImU32 fill = selected ? col(p, theme::Accent) : col(p, theme::WorkArea);
            const ImU32 line = selected ? col(p, theme::Accent) : col(p, theme::Text);
            // Smooth nodes are round and corners square. The marker comes after the handle lines
            // so that it covers their ends.
            if (nodes[i].smooth) {
                dl->AddCircleFilled(at, 3.5f, fill);
                dl->AddCircle(at, 3.5f, line, 0, 1.f);
            } else {
                dl->AddRectFilled(ImVec2(at.x - 3.f, at.y - 3.f), ImVec2(at.x + 3.f, at.y + 3.f), fill);
                dl->AddRect(ImVec2(at.x - 3.f, at.y - 3.f), ImVec2(at.x + 3.f, at.y + 3.f), line);
            }
        }
    }
}

void paint(const PaintContext& context, BoardView& view, ImDrawList* dl, const Mapping& m, ImVec2 canvas_min,
           ImVec2 canvas_size) {
    const theme::Palette& p = *context.palette;
    const Board& board = *context.board;
    const std::vector<BoardItem>& items = board.items;
    // Only drops slots past the last item; `placed_line` adds them as needed. Without this,
    // layouts of deleted lines would stay in memory.
    if (view.placed_lines && view.placed_lines->entries.size() > items.size())
        view.placed_lines->entries.resize(items.size());
    const ImVec2 canvas_max(canvas_min.x + canvas_size.x, canvas_min.y + canvas_size.y);
    // Board y grows upwards, so the lowest board point is the canvas's bottom left corner and the
    // highest its top right.
    const geom::Point low = m.to_board(ImVec2(canvas_min.x, canvas_max.y));
    const geom::Point high = m.to_board(ImVec2(canvas_max.x, canvas_min.y));

    paint_grid(context, view.zoom, dl, m, canvas_min, canvas_max, low, high);
    // The flag and the mesh budget are reset once per frame, before the first item, since all
    // items share them. Resetting the flag after the loop would lose the request for another
    // frame.
    view.meshes_pending = false;
    context.meshes->begin_budget(draw::GlyphMeshCache::Clock::now());
    const std::optional<std::size_t> node_target = node_target_of(view, items);
    ItemPainter painter(context, view, dl, m, low, high);
    for (std::size_t index = 0; index < items.size(); ++index) {
        painter.index = index;
        painter.selected = view.item_selection.contains(index);
        // An empty `node_target` compares unequal to every index, so no item is then a target.
        painter.target = node_target == index;
        // Items are painted in list order, so later ones cover earlier ones.
        std::visit(painter, items[index]);
    }
    paint_free_drawing(p, view, board, dl, m);
    paint_selection_frame(context, view, dl, m, node_target.has_value());
    paint_marquee(p, view, dl, m);
    if (items.empty() && board.canvas.contours.empty())
        paint_empty_hint(context.english, p, dl, canvas_min, canvas_size);
}

void paint_canvas(const PaintContext& context, BoardView& view, ImVec2 canvas_min, ImVec2 canvas_size) {
    // The list belongs to the current ImGui window, so this must be called while that window is
    // being built.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 canvas_max(canvas_min.x + canvas_size.x, canvas_min.y + canvas_size.y);
    // Intersected with the clip already in force, so items reaching beyond the canvas don't paint
    // over the surrounding panels. It must be popped before returning.
    dl->PushClipRect(canvas_min, canvas_max, true);
    dl->AddRectFilled(canvas_min, canvas_max, (*context.palette)[theme::WorkArea].u32());
    paint(context, view, dl, mapping_of(view, canvas_min), canvas_min, canvas_size);
    dl->PopClipRect();
    // The cursor is requested only while the canvas is hovered, leaving other parts of the window
    // to choose their own.
    if (view.hovered) platform::ask_cursor(cursor_of(view.board_tool));
}

}  // namespace quillery::ui::board
