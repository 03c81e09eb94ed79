// Freehand tools and notes: the Pencil's trace fitted into a contour, the Smooth tool's
// trace fairing the spans it rubbed, and the Annotation tool's press.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "core/edit/edit.h"
#include "core/model/font.h"

namespace quillery::ui::editview {

using detail::edit_layer;
using detail::edited_layer;

// Turns a finished freehand stroke, or a press, into edits of one glyph's layer. The two trace
// functions take the stroke out of the view, scale their reach by the zoom and change the layer
// through edit_layer; the press handler adds or picks up a note. Indices noted inside the edit
// callbacks then set the view's new selection.
double pencil_tolerance(float zoom) {
    const double t = 2.5 / static_cast<double>(zoom);
    return std::isfinite(t) ? std::clamp(t, 1.0, 12.0) : 12.0;
}

void finish_pencil_trace(EditView& view, const CanvasContext& ctx, std::size_t glyph, float zoom) {
    // Taking the trace empties the view's copy even when an early return follows, so the next
    // stroke never starts with old points.
    const std::vector<Vec2d> trace = std::exchange(view.trace, {});
    if (trace.size() < 2 || ctx.host == nullptr) return;
    const double t = pencil_tolerance(zoom);
    // A stroke closes when it has at least 8 points and its ends nearly meet. At zoom 1 the
    // tolerance is 2.5, so a gap up to 15 closes; at zoom 4 it is 1, and the floor of 12 applies.
    const bool closed = trace.size() >= 8 &&
                        std::hypot(trace.back().x - trace.front().x, trace.back().y - trace.front().y) <= std::max(6.0 * t, 12.0);
    std::vector<geom::Point> points;
    points.reserve(trace.size());
    for (const Vec2d& p : trace) points.push_back({p.x, p.y});
    const std::optional<model::Contour> contour = edit::fit_trace(points, closed, false, t);
    if (!contour) return;
    std::size_t index = 0;
    const bool added = edit_layer(ctx, glyph, lang::tr(ctx.english, "Crayon", "Pencil"), [&](model::Layer& l) {
        l.contours.push_back(*contour);
        // The contour is appended, so its index is known only inside the edit; the selection below
        // needs it.
        index = l.contours.size() - 1;
    });
    if (!added) return;
    view.selected_nodes.clear();
    for (std::size_t k = 0; k < contour->nodes.size(); ++k) {
        // Off-curve handles stay out of the selection, though k still counts them.
        if (model::is_on_curve(contour->nodes[k].kind)) view.selected_nodes.insert({index, k});
    }
}

void finish_smooth_trace(EditView& view, const CanvasContext& ctx, std::size_t glyph, float zoom) {
    const std::vector<Vec2d> trace = std::exchange(view.trace, {});
    if (trace.size() < 2 || ctx.host == nullptr) return;
    const model::Layer* layer = edited_layer(ctx, glyph);
    if (layer == nullptr) return;
    std::set<std::size_t> chosen;
    for (const NodeRef& r : view.selected_nodes) {
        // Several nodes of one contour collapse into one entry, and indices past the layer's
        // contours are dropped before they can be used below.
        if (r.first < layer->contours.size()) chosen.insert(r.first);
    }
    // Smoothing falls back to every contour only when no node at all is selected.
    if (view.selected_nodes.empty()) {
        for (std::size_t ci = 0; ci < layer->contours.size(); ++ci) chosen.insert(ci);
    }
    // The radius setting is in screen terms: 20 at zoom 2 reaches 10 glyph units.
    const double radius = static_cast<double>(ctx.settings->smooth_radius) / static_cast<double>(zoom);
    const double strength = ctx.settings->smooth_strength;
    std::vector<geom::Point> points;
    points.reserve(trace.size());
    for (const Vec2d& p : trace) points.push_back({p.x, p.y});
    std::size_t n = 0;
    const bool changed = edit_layer(ctx, glyph, lang::tr(ctx.english, "Adoucir", "Smooth"), [&](model::Layer& l) {
        for (std::size_t ci : chosen) {
            if (edit::smooth_span(l.contours[ci], points, radius, strength)) ++n;
        }
    });
    // With no contour smoothed, the selection and the status line stay as they were.
    if (!changed || n == 0) return;
    view.selected_nodes.clear();
    const bool one = n == 1;
    ctx.host->set_status(fmt::format("{}\u00a0{}", n,
                                     lang::tr(ctx.english, (one ? "tracé adouci" : "tracés adoucis"),
                                              (one ? "path smoothed" : "paths smoothed"))));
}

void annotation_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, Vec2d press) {
    view.selected_nodes.clear();
    view.selected_anchors.clear();
    view.selected_components.clear();
    view.selected_guide = GuideRef{};
    view.selected_note.reset();
    // The contour in progress stays in the layer as it is, neither closed nor removed.
    view.pen_contour.reset();
    view.pen_out_handle.reset();
    view.pen_first_in_handle.reset();
    view.drag = DragKind::None;
    if (hit.kind == HitKind::Note) {
        // Pressing an existing note only selects it for dragging; the return keeps a second note
        // from being added on top.
        view.selected_note = hit.first;
        view.drag = DragKind::Note;
        return;
    }
    std::string text = view.note_text;
    // The unsigned type matters: std::isspace is undefined for negative values, which UTF-8 bytes
    // can be as plain char.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    const auto first = std::ranges::find_if_not(text, [&](char c) { return blank(static_cast<unsigned char>(c)); });
    text.erase(text.begin(), first);
    if (text.empty()) text = "note";
    std::size_t index = 0;
    // The host is tested first, so without one no edit is tried and no note is selected.
    if (ctx.host != nullptr && edit_layer(ctx, glyph, "Note", [&](model::Layer& l) {
            l.notes.push_back(model::Note{press.x, press.y, text});
            index = l.notes.size() - 1;
        })) {
        view.selected_note = index;
        // Dragging the new note on belongs to the step that placed it.
        view.drag_recorded = true;
    }
    // The new note follows the pointer at once, so that it can be placed by dragging.
    view.drag = DragKind::Note;
}

}  // namespace quillery::ui::editview
