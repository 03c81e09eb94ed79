// The Liquid canvas: the shown glyph fitted into the area with its metric lines, its current
// drawing, the liquid outline and the strokes as chains of circles; the pointer and keys read
// into one gesture record for the application to act on.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/editview/editview.h"
#include "app/ui/liquid/liquid.h"
#include "core/model/glyph.h"

namespace quillery::ui::liquid {

namespace {

// Scales all four channels, not alpha alone: (200, 100, 0, 255) at 0.16 becomes (32, 16, 0, 41).
// The factor must lie between 0 and 1 for the channels to stay within a byte.
ImU32 faded(const theme::Rgba& c, float f) {
    return IM_COL32(static_cast<int>(std::lround(c.r * f)), static_cast<int>(std::lround(c.g * f)),
                    static_cast<int>(std::lround(c.b * f)), static_cast<int>(std::lround(c.a * f)));
}

// Names its font and size explicitly, so the canvas text does not depend on the font that is
// current in ImGui. Passing both ends of the view means it need not be terminated.
void text(ImDrawList* dl, float size, ImVec2 at, ImU32 colour, std::string_view s) {
    dl->AddText(theme::font(theme::Family::Proportional, size), size, at, colour, s.data(), s.data() + s.size());
}

// The strip of glyphs along the bottom; the glyph index of a clicked cell.
std::optional<std::size_t> strip(const CanvasInput& in, float left, float right, float bottom) {
    const theme::Palette& P = *in.palette;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Fits the span from descender to ascender into 50 pixels. The floor of 100 units covers a
    // font whose metrics are zero or reversed.
    const double t = 50.0 / std::max(in.ascender - in.descender, 100.0);
    // The descender is normally negative and so lifts the baseline. With 800 and -200 the scale is
    // 0.05 and the baseline lies 28 pixels above the bottom; the ascender then reaches 68 above
    // it, just where the buttons start.
    const float baseline = bottom - 18.f + static_cast<float>(in.descender * t);
    const auto layout = strip_layout(in.strip, left + 20.f, right, t);
    std::optional<std::size_t> picked;
    // Runs over the layout, not over the cells: the layout stops where the strip is full, and cell
    // k belongs to place k.
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const StripCell& cell = in.strip[k];
        const auto [x, w] = layout[k];
        const bool shown = in.shown && *in.shown == cell.index;
        ImGui::SetCursorScreenPos(ImVec2(x, bottom - 68.f));
        // The glyph's index as id stays with the glyph when cells before it come or go.
        ImGui::PushID(static_cast<int>(cell.index));
        if (ImGui::InvisibleButton("liquid-strip", ImVec2(w, 50.f))) picked = cell.index;
        ImGui::PopID();
        common::record_last_item(common::Role::Button, cell.name, true, false, true);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", cell.name.c_str());
        if (cell.preview) {
            draw::fill_path(dl, cell.preview->path, P.u32(shown ? theme::StrongText : theme::SecondaryText), x, baseline,
                            static_cast<float>(t));
        } else {
            // Measured with the same font and size that text() draws with, otherwise the name
            // would sit off centre.
            const ImVec2 size = theme::font(theme::Family::Proportional, 14.f)->CalcTextSizeA(14.f, 1e9f, 0.f, cell.name.c_str());
            text(dl, 14.f, ImVec2(x + (w - size.x) / 2.f, bottom - 43.f - size.y / 2.f), P.u32(theme::FaintMark), cell.name);
        }
        if (shown) dl->AddLine(ImVec2(x, bottom - 12.f), ImVec2(x + w, bottom - 12.f), P.u32(theme::Accent), 2.f);
    }
    return picked;
}

}  // namespace

std::string no_glyph_placeholder(bool english) {
    return std::string(lang::tr(english, "Aucun glyphe : ajoutez-en dans la vue Fonte.", "No glyph: add some in the Font view."));
}

// Indices of the glyphs that have liquid strokes, in font order, plus the shown one even if it has
// none yet, so that the strip can mark it.
std::vector<std::size_t> strip_glyphs(const std::vector<model::Glyph>& glyphs, std::optional<std::size_t> shown) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (!glyphs[i].liquid.empty() || (shown && *shown == i)) out.push_back(i);
    return out;
}

// Gives each cell its left edge and width until the row is full. With left 20, right 120 and three
// cells without preview, the first two start at 20 and 62; the third would end at 134, beyond the
// limit of 100, and is dropped.
std::vector<std::pair<float, float>> strip_layout(const std::vector<StripCell>& cells, float left, float right,
                                                  double t) {
    std::vector<std::pair<float, float>> out;
    float x = left;
    for (const StripCell& c : cells) {
        // At least 14 pixels, so that a very narrow or zero-width glyph can still be clicked.
        const float w = c.preview ? std::max(static_cast<float>(c.preview->width * t), 14.f) : 30.f;
        // Stops at the first cell that does not fit, even if a later one would, so the result
        // stays a prefix of the cells and shares their positions.
        if (x + w > right - 20.f) break;
        out.emplace_back(x, w);
        x += w + 12.f;
    }
    return out;
}

std::vector<MetricLabel> metric_labels(bool english, double ascender, double cap_height, double x_height, double descender) {
    struct Metric {
        double value;
        std::string_view name;
    };
    const Metric metrics[] = {Metric{ascender, lang::tr(english, "ascendante", "ascender")}, Metric{cap_height, lang::tr(english, "capitales", "cap height")},
                              Metric{x_height, lang::tr(english, "hauteur d'x", "x-height")}, Metric{0.0, lang::tr(english, "ligne de base", "baseline")},
                              Metric{descender, lang::tr(english, "descendante", "descender")}};
    // Metrics of one height share one line and one label, their names joined.
    std::vector<MetricLabel> out;
    for (std::size_t i = 0; i < std::size(metrics); ++i) {
        const Metric& m = metrics[i];
        // A height already met was labelled together with its first metric. The comparison is
        // exact, so 700 and 700.4 get two lines although both labels read 700.
        if (std::any_of(metrics, metrics + i, [&](const Metric& o) { return o.value == m.value; })) continue;
        std::string names;
        // Collects the names from the whole list: an ascender and a cap height of 700 give the one
        // label "ascender · cap height 700".
        for (const Metric& o : metrics)
            if (o.value == m.value) names += (names.empty() ? "" : " \u00b7 ") + std::string(o.name);
        out.push_back({m.value, fmt::format("{} {:.0f}", names, m.value)});
    }
    return out;
}

// Fits the glyph between the header and the strip and returns origin and scale. For an area of
// 1000 by 800, metrics 800 and -200 and a width of 500, height allows 580 / 1000 = 0.58 and width
// 800 / 500 = 1.6. The scale is 0.58 and the origin (355, 549), which centres the span from 85 to
// 665.
Placement place(double left, double top, double right, double bottom, double ascender, double descender, double width) {
    const double area_top = top + 50, area_bottom = bottom - 100;
    // Both floors keep the divisions below away from zero when the metrics or the width are
    // missing.
    const double H = std::max(ascender - descender, 100.0);
    const double W = std::max(width, 400.0);
    double s = std::min((area_bottom - area_top - 70) / H, (right - left - 200) / W);
    // Held to 0.05..4. The test is written so that a negative scale from a tiny area, or one that
    // is not a number, also ends at 0.05; later code divides by the scale and relies on it being
    // positive.
    s = s > 0.05 ? (s < 4.0 ? s : 4.0) : 0.05;
    const double cx = (left + right) / 2, cy = (area_top + area_bottom) / 2;
    return {cx - W * s / 2, cy + (ascender + descender) * s / 2, s};
}

// Finds the node whose centre is nearest to p, in font units, among those within reach. On a tie
// the earlier node wins.
std::optional<NodeRef> node_at(const std::vector<model::LiquidStroke>& strokes, geom::Point p, double scale, double mass) {
    std::optional<NodeRef> best;
    double best_distance = 0;
    for (std::size_t s = 0; s < strokes.size(); ++s)
        for (std::size_t n = 0; n < strokes[s].nodes.size(); ++n) {
            const auto& node = strokes[s].nodes[n];
            const double d = std::hypot(node.x - p.x, node.y - p.y);
            // Reach is the drawn radius or 8 screen pixels, whichever is more. At a scale of 0.5
            // that is at least 16 units, so small nodes stay easy to hit when zoomed out.
            if (d > std::max(8.0 / scale, node.r * mass)) continue;
            if (!best || d < best_distance) {
                best = NodeRef{s, n};
                best_distance = d;
            }
        }
    return best;
}

namespace {

// The header (glyph, code point, strokes and nodes), the hint of the mode, and the line
// saying the outline is not in the font yet.
void header_and_hint(const CanvasInput& in, ImDrawList* dl, float left, float top) {
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    std::size_t nodes = 0;
    for (const auto& st : in.strokes) nodes += st.nodes.size();
    // Needs a glyph name; canvas() returns before this call when there is none.
    std::string header = *in.glyph;
    if (in.code_point) header += fmt::format(" · U+{:04X}", *in.code_point);
    header += fmt::format(" · {} {} · {} {}", in.strokes.size(), lang::tr(english, "trait(s)", "stroke(s)"), nodes, lang::tr(english, "nœuds", "nodes"));
    text(dl, 13.f, ImVec2(left + 20, top + 14), P.u32(theme::SecondaryText), header);
    text(dl, 11.f, ImVec2(left + 20, top + 32), P.u32(theme::FaintMark),
         in.mode == Mode::Draw
             ? lang::tr(english, "glisser : tracer un trait (la pression du stylet règle le rayon) · clic : une goutte · V : déplacer",
                        "drag: draw a stroke (pen pressure sets the radius) · click: a drop · V: move")
             : lang::tr(english, "clic : choisir · Maj+clic : ajouter · double-clic : le trait · glisser dans le vide : cerner · glisser : "
                                 "déplacer · flèches : décaler · Alt+molette : rayons · J K I S · Suppr · D : tracer",
                        "click: pick · Shift+click: add · double-click: the stroke · drag in empty space: marquee · drag: move · "
                        "arrows: nudge · Alt+wheel: radii · J K I S · Delete · D: draw"));
    if (!in.strokes.empty() && !in.in_font)
        text(dl, 12.5f, ImVec2(left + 20, top + 50), P.u32(theme::Warning),
             lang::tr(english, "Pas encore dans la fonte : « Appliquer au glyphe » écrit cette silhouette dans le calque.",
                      "Not in the font yet: “Apply to glyph” writes this outline into the layer."));
}

// The metric lines with their names and values, the sidebearings and the width.
void metric_lines(const CanvasInput& in, ImDrawList* dl, const editview::ViewMapping& mapping, float left, float right,
                  float top, float bottom) {
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    auto sx = [&](double x) { return editview::glyph_to_screen(mapping, x, 0.0).x; };
    auto sy = [&](double y) { return editview::glyph_to_screen(mapping, 0.0, y).y; };
    const float oy = static_cast<float>(mapping.oy);
    for (const MetricLabel& m : metric_labels(english, in.ascender, in.cap_height, in.x_height, in.descender)) {
        const float y = sy(m.height);
        // The baseline, at height 0, gets its own colour to stand out from the other metrics.
        dl->AddLine(ImVec2(left, y), ImVec2(right, y), P.u32(m.height == 0 ? theme::Outline : theme::StrongLine));
        const ImVec2 size = theme::font(theme::Family::Proportional, 11.f)->CalcTextSizeA(11.f, 1e9f, 0.f, m.label.c_str());
        text(dl, 11.f, ImVec2(right - 20 - size.x, y - 14), P.u32(theme::FaintMark), m.label);
    }
    // The two sidebearings span the same height as the interaction widget, clear of the header and
    // the strip.
    for (double x : {0.0, in.width})
        dl->AddLine(ImVec2(sx(x), top + 50), ImVec2(sx(x), bottom - 100), P.u32(theme::StrongLine));
    text(dl, 11.f, ImVec2(sx(in.width) + 4, oy + 4), P.u32(theme::FaintMark),
         fmt::format("{} {:.0f}", lang::tr(english, "chasse", "width"), in.width));
}

// The strokes as chains of circles, one a node at its radius, the picked ones in the accent.
void strokes(const CanvasInput& in, ImDrawList* dl, const editview::ViewMapping& mapping) {
    const theme::Palette& P = *in.palette;
    auto at = [&](double x, double y) { return editview::glyph_to_screen(mapping, x, y); };
    for (std::size_t si = 0; si < in.strokes.size(); ++si) {
        const auto& st = in.strokes[si];
        // Written as n + 1 < size because size() - 1 would wrap around for a stroke without nodes.
        // A single node gives a circle and no line.
        for (std::size_t n = 0; n + 1 < st.nodes.size(); ++n)
            dl->AddLine(at(st.nodes[n].x, st.nodes[n].y), at(st.nodes[n + 1].x, st.nodes[n + 1].y), P.u32(theme::FaintMark));
        for (std::size_t n = 0; n < st.nodes.size(); ++n) {
            const auto& node = st.nodes[n];
            const bool picked = in.selected.contains(NodeRef{si, n});
            const ImVec2 c = at(node.x, node.y);
            // The same radius times mass that node_at uses for its reach, so what is drawn is what
            // can be hit. A negative radius is drawn as 0.
            dl->AddCircle(c, static_cast<float>(std::max(node.r * in.mass * mapping.s, 0.0)), P.u32(picked ? theme::Accent : theme::Outline),
                          0, picked ? 1.6f : 1.f);
            dl->AddCircleFilled(c, 3.f, P.u32(picked ? theme::Accent : theme::SecondaryText));
        }
    }
}

// The pointer in font units, the node under it, the press becoming a drag, clicks, the wheel
// and the keys, read into the gesture.
void pointer_and_keys(const CanvasInput& in, const Placement& pl, bool hovered, bool active, CanvasGesture& g) {
    ImGuiIO& io = ImGui::GetIO();
    // While the button is held the pointer is followed outside the widget too, so a drag does not
    // break off at the edge.
    if (active) g.pointer = pl.to_font(io.MousePos.x, io.MousePos.y);
    else if (hovered) g.pointer = pl.to_font(io.MousePos.x, io.MousePos.y);
    if (g.pointer) g.hovered = node_at(in.strokes, *g.pointer, pl.s, in.mass);
    g.shift = io.KeyShift;
    if (active) g.press_origin = pl.to_font(io.MouseClickedPos[0].x, io.MouseClickedPos[0].y);
    // Whether the press became a drag lives in the toolkit's storage, under the widget's id.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID drag_key = ImGui::GetID("liquid-canvas");
    // Each frame builds a new gesture, so whether the present press is already a drag has to be
    // remembered between frames.
    bool dragging = storage->GetBool(drag_key, false);
    // A press becomes a drag once it moves past ImGui's threshold. That frame reports both
    // drag_start and dragging.
    if (active && !dragging && ImGui::IsMouseDragging(ImGuiMouseButton_Left, io.MouseDragThreshold)) {
        dragging = true;
        g.drag_start = true;
    }
    if (dragging && active) g.dragging = true;
    // A release ends either a drag or a click, not both: after a drag drag_end is set, and a press
    // that stayed within the threshold gives a click.
    if (dragging && !active) {
        dragging = false;
        g.drag_end = true;
    } else if (ImGui::IsItemDeactivated()) {
        g.click = true;
    }
    storage->SetBool(drag_key, dragging);
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) g.double_click = true;
    if (hovered && io.KeyAlt && io.MouseWheel != 0.f) g.wheel = io.MouseWheel * 40.f;
    // The keys count while the pointer is over the canvas and no other part claims the keyboard,
    // so typing in a field does not edit strokes.
    if (hovered && in.keyboard_free) {
        // This one repeats while the key is held, which suits nudging; key() below passes false
        // and fires once per press.
        auto pressed = [](ImGuiKey k) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k)); };
        auto key = [](int c) { return ImGui::IsKeyPressed(c, false); };
        g.remove = pressed(ImGuiKey_Delete) || pressed(ImGuiKey_Backspace);
        g.select_all = io.KeyCtrl && key('A');
        const int step = io.KeyShift ? 10 : 1;
        // If both arrows of a pair are down, left wins over right and up over down. Up is positive
        // because font coordinates grow upwards.
        if (pressed(ImGuiKey_LeftArrow)) g.nudge_x = -step;
        else if (pressed(ImGuiKey_RightArrow)) g.nudge_x = step;
        if (pressed(ImGuiKey_UpArrow)) g.nudge_y = step;
        else if (pressed(ImGuiKey_DownArrow)) g.nudge_y = -step;
        // Leaves combinations with Ctrl to other commands: Ctrl+S must not smooth the selection.
        if (!io.KeyCtrl) {
            g.join = key('J');
            g.cut = key('K');
            g.insert = key('I');
            g.smooth = key('S');
            if (key('D')) g.mode = Mode::Draw;
            if (key('V')) g.mode = Mode::Move;
        }
    }
}

}  // namespace

// Draws the canvas for one frame and returns what the pointer and keys did. The strokes are not
// changed here. The interaction widget is submitted first, the drawing follows on the draw list,
// and the strip with its own buttons comes last.
CanvasGesture canvas(const CanvasInput& in) {
    CanvasGesture g;
    const theme::Palette& P = *in.palette;
    const bool english = in.english;
    if (!in.glyph) {
        ImGui::BeginChild("##liquid-empty");
        ImGui::PushTextWrapPos(0.f);
        ImGui::TextUnformatted(no_glyph_placeholder(english).c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        return g;
    }
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Lower limits for a collapsed window: at a height of 160 the widget still gets 10 pixels
    // between header and strip.
    const float left = min.x, top = min.y, right = min.x + std::max(avail.x, 1.f), bottom = min.y + std::max(avail.y, 160.f);
    const Placement pl = place(left, top, right, bottom, in.ascender, in.descender, in.width);
    g.scale = pl.s;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float ox = static_cast<float>(pl.ox), oy = static_cast<float>(pl.oy), s = static_cast<float>(pl.s);
    // The glyph editor's mapping, the glyph at the origin of the fitted placement.
    const editview::ViewMapping mapping{pl.ox, pl.oy, pl.s, 0.0, 0.0};
    auto at = [&](double x, double y) { return editview::glyph_to_screen(mapping, x, y); };
    auto sx = [&](double x) { return at(x, 0.0).x; };
    auto sy = [&](double y) { return at(0.0, y).y; };

    // The interaction widget over the drawing area.
    ImGui::SetCursorScreenPos(ImVec2(left, top + 50));
    // Leaves out 50 pixels at the top and 100 at the bottom, so it does not overlap the strip's
    // buttons, which start 68 above the bottom.
    ImGui::InvisibleButton("liquid-canvas", ImVec2(std::max(right - left, 1.f), std::max(bottom - 100 - (top + 50), 1.f)),
                           ImGuiButtonFlags_MouseButtonLeft);
    common::record_last_item(common::Role::Canvas, lang::tr(english, "Zone de dessin Liquide", "Liquid canvas"), true, true, false);
    // The placement in the registry, as the glyph canvas records its camera: scale, origin.
    if (common::Element* element = common::registry().latest())
        element->values = fmt::format("zoom={:.6g} origin={:.3f},{:.3f} glyph={:.3f},{:.3f}", pl.s, pl.ox, pl.oy, pl.ox, pl.oy);
    // Both refer to the last item, so they are read before the strip submits its buttons.
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();

    // Header, hint and the "not in the font yet" line.
    header_and_hint(in, dl, left, top);

    // Metric lines and the width.
    metric_lines(in, dl, mapping, left, right, top, bottom);

    // The placed image and the scan piece behind everything drawn.
    for (const Backdrop& b : in.backdrops) {
        const std::array<ImVec2, 4> corners = editview::quad_to_screen(mapping, b.corners);
        draw::image_quad(dl, b.texture, corners.data(), IM_COL32(255, 255, 255, b.alpha));
    }
    // The ghost proposal over them, under the drawing.
    if (in.ghost) in.ghost(dl, static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(s));

    // The current drawing, the liquid outline, the strokes.
    if (!in.drawing.empty()) {
        draw::fill_path(dl, in.drawing, faded(P[theme::StrongText], 0.16f), ox, oy, s);
        draw::stroke_path(dl, in.drawing, P.u32(theme::SecondaryText), 1.f, ox, oy, s);
    }
    if (in.preview) draw::fill_path(dl, in.preview->path, P.u32(theme::StrongText), ox, oy, s);
    strokes(in, dl, mapping);
    if (in.preview) {
        const std::string caption = fmt::format("{} · {:.0f}", *in.glyph, in.preview->width);
        const ImVec2 size = theme::font(theme::Family::Proportional, 11.f)->CalcTextSizeA(11.f, 1e9f, 0.f, caption.c_str());
        text(dl, 11.f, ImVec2(sx(in.preview->width / 2) - size.x / 2, oy + 22), P.u32(theme::FaintMark), caption);
    }
    if (in.marquee) {
        const auto& m = *in.marquee;
        // The two corners come in font units and in the order of the drag. Taking min and max on
        // screen sorts them for a drag in either direction and for the flipped vertical axis.
        const ImVec2 a(std::min(sx(m[0]), sx(m[2])), std::min(sy(m[1]), sy(m[3])));
        const ImVec2 b(std::max(sx(m[0]), sx(m[2])), std::max(sy(m[1]), sy(m[3])));
        dl->AddRectFilled(a, b, faded(P[theme::Accent], 0.08f));
        dl->AddRect(a, b, P.u32(theme::Accent));
    }

    // Pointer and gestures.
    pointer_and_keys(in, pl, hovered, active, g);
    g.strip_pick = strip(in, left, right, bottom);
    // Puts the cursor under the canvas, since the strip left it at its last button.
    ImGui::SetCursorScreenPos(ImVec2(left, bottom));
    return g;
}

}  // namespace quillery::ui::liquid
