// What the pointer does on the canvas: the hit-test under it, the press of each tool, the
// drags that follow it frame by frame and the release that ends them. Every change goes
// to the font through the canvas host as one undo step.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "app/ui/editview/seam_tools.h"
#include "core/curvature/curvature.h"
#include "core/seam/seam.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/project/project.h"

namespace quillery::ui::editview {

namespace {

using detail::edit_layer;
using detail::edited_layer;

double round_to(double v, double step) { return std::round(v / step) * step; }

Vec2d round_point(Vec2d p, double step) { return {round_to(p.x, step), round_to(p.y, step)}; }

// The contour index is tested first, so the node index is looked up in a contour that exists. Node
// references are kept across frames and can outlive an edit that removed what they name.
bool node_exists(const model::Layer& layer, std::size_t c, std::size_t n) {
    return c < layer.contours.size() && n < layer.contours[c].nodes.size();
}


// The selected nodes with the handles that travel with them: none of them may attract the
// drag, or a node would keep snapping back onto its own handles.
std::set<NodeRef> travelling_nodes(const model::Layer& layer, const std::set<NodeRef>& selection) {
    // Starting from the whole selection keeps references to missing nodes in the result. They do
    // no harm there, since they name nothing that could attract the drag.
    std::set<NodeRef> out = selection;
    for (const NodeRef& r : selection) {
        if (!node_exists(layer, r.first, r.second)) continue;
        const model::Contour& c = layer.contours[r.first];
        // A handle selected on its own brings no neighbour with it; an on-curve node brings the
        // handles on either side.
        if (!model::is_on_curve(c.nodes[r.second].kind)) continue;
        const std::size_t n = c.nodes.size();
        // The first and last nodes of an open contour lack a neighbour on one side. On a closed
        // contour the neighbours wrap round.
        const bool has_prev = r.second > 0 || c.closed, has_next = r.second + 1 < n || c.closed;
        if (has_prev) {
            // Adding n before taking 1 away keeps the unsigned index from wrapping below zero: for
            // node 0 of 8, (0 + 8 - 1) % 8 gives node 7.
            const std::size_t k = (r.second + n - 1) % n;
            if (!model::is_on_curve(c.nodes[k].kind)) out.insert({r.first, k});
        }
        if (has_next) {
            const std::size_t k = (r.second + 1) % n;
            if (!model::is_on_curve(c.nodes[k].kind)) out.insert({r.first, k});
        }
    }
    return out;
}

// Empties the three sets that move_selection works from. The selected note and the selected guide
// stay as they are.
void clear_sets(EditView& view) {
    view.selected_nodes.clear();
    view.selected_anchors.clear();
    view.selected_components.clear();
}

// Expects press() to have set drag_last and cleared moved. Whether the drag then follows a node or
// the bare pointer depends on view.grab, which the caller sets apart from this.
void start_move(EditView& view, Vec2d press) {
    view.drag = DragKind::Move;
    view.press_point = press;
}

// Kind 0 is a guide of the layer and kind 1 a guide of the master; other kinds, a missing master
// and an index out of range give null. The pointer leads into the list itself, so it holds only
// until that list grows or shrinks.
const model::Guide* guide_of(const model::Font& font, std::string_view master_id, const model::Layer& layer, GuideRef ref) {
    if (ref.kind == 0) return ref.index < layer.guides.size() ? &layer.guides[ref.index] : nullptr;
    if (ref.kind == 1) {
        const model::Master* m = font.master(master_id);
        return m != nullptr && ref.index < m->guides.size() ? &m->guides[ref.index] : nullptr;
    }
    return nullptr;
}

// The editable counterpart of guide_of, giving the whole list. Every kind but 0 is looked up in
// the master here, so callers that may hold another kind must rule it out first, as guide_drag and
// guide_release do. Null means no layer or no such master.
std::vector<model::Guide>* guide_list(model::Font& font, std::string_view master_id, model::Layer* layer, std::uint8_t kind) {
    if (kind == 0) return layer != nullptr ? &layer->guides : nullptr;
    for (model::Master& m : font.masters) {
        if (m.id == master_id) return &m.guides;
    }
    return nullptr;
}

// Must run before the list changes, so that the undo step holds the state without the change.
// Master guides live in the font, outside the glyph, so they take a font step and the glyph index
// goes unused.
void checkpoint_guide(const CanvasContext& ctx, bool master, std::size_t glyph) {
    if (master) {
        ctx.host->checkpoint_font(lang::tr(ctx.english, "Repère de master", "Master guide"));
    } else {
        ctx.host->checkpoint_glyph(glyph, lang::tr(ctx.english, "Repère", "Guide"));
    }
}

// The number is formatted with a point first and the point is then swapped for French: 12.34 gives
// "12.3" in English and "12,3" in French.
std::string one_decimal(bool english, double v) {
    std::string s = fmt::format("{:.1f}", v);
    if (!english) std::ranges::replace(s, '.', ',');
    return s;
}

}  // namespace

// ---- Hit-test ----

Hit hit_test(const CanvasContext& ctx, const model::Layer& layer, const std::vector<LineItem>& items, Vec2d p,
             Vec2d line_p, float zoom) {
    // The tests run from the smallest target to the largest and the first success is returned, so
    // their order is the priority: a node wins over the segment it sits on, and a segment over the
    // glyph's box. p is relative to the current glyph's origin, while line_p is in the coordinates
    // of the whole line and serves the boxes at the end.
    const model::Font& font = *ctx.font;
    const settings::Settings& settings = *ctx.settings;
    // Seven screen pixels turned into font units, so the reach feels the same at any zoom: at zoom
    // 2 it is 3.5 units, at zoom 0.5 it is 14. The other reaches below are fractions or multiples
    // of it.
    const double r = 7.0 / zoom;
    Hit hit;
    // Nodes: on-curve nodes win a tie with a handle on top of them.
    {
        const std::set<std::size_t> spiro = spiro_contours(layer);
        double best = r;
        bool found = false;
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            const auto& nodes = layer.contours[ci].nodes;
            const bool is_spiro = spiro.contains(ci);
            for (std::size_t ni = 0; ni < nodes.size(); ++ni) {
                const model::Node& n = nodes[ni];
                const bool on = model::is_on_curve(n.kind);
                // The handles of a spiro contour are solved from its on-curve points, so they
                // cannot be picked up by hand.
                if (!on && is_spiro) continue;
                // The small bonus settles the tie: with a node and a handle both 3 units away, the
                // node counts as 2.99 and wins whatever their order in the contour.
                const double d = std::hypot(n.x - p.x, n.y - p.y) - (on ? 0.01 : 0.0);
                // The first candidate may lie exactly at the limit; later ones must be strictly
                // nearer. Between equal distances the earlier node is therefore kept.
                if (d <= best && (!found || d < best)) {
                    best = d;
                    found = true;
                    hit = {HitKind::Node, 0, ci, ni, 0.0};
                }
            }
        }
        if (found) return hit;
    }
    if (settings.show_tunni) {
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            for (std::size_t i = 0; i < layer.contours[ci].nodes.size(); ++i) {
                // The first handle within reach is taken, not the nearest. Its index i travels in
                // hit.second to tunni_target and from there to curvature::drag_tunni.
                if (auto t = curvature::tunni_handle(layer.contours[ci], i); t && std::hypot(t->x - p.x, t->y - p.y) <= r) {
                    return {HitKind::Tunni, 0, ci, i, 0.0};
                }
            }
        }
    }
    for (std::size_t i = 0; i < layer.anchors.size(); ++i) {
        if (std::hypot(layer.anchors[i].x - p.x, layer.anchors[i].y - p.y) <= r) return {HitKind::Anchor, 0, i, 0, 0.0};
    }
    for (std::size_t i = 0; i < layer.notes.size(); ++i) {
        // Notes have a wider reach than nodes: 1.5 times 7 pixels, so 10.5 pixels on screen.
        if (std::hypot(layer.notes[i].x - p.x, layer.notes[i].y - p.y) <= 1.5 * r) return {HitKind::Note, 0, i, 0, 0.0};
    }
    // The reach is 5.6 pixels, shorter than that of a node. The position t along the segment is
    // kept in the hit because the Pen inserts its node there.
    if (auto s = edit::nearest_segment(layer, {p.x, p.y}); s && s->distance <= 0.8 * r) {
        return {HitKind::Segment, 0, s->contour, s->segment, s->t};
    }
    // Going backwards gives the press to the last component in the list where several overlap. The
    // test comes before the decrement, so the unsigned k runs from size - 1 down to 0 and an empty
    // list is skipped.
    for (std::size_t k = layer.components.size(); k-- > 0;) {
        const model::Component& c = layer.components[k];
        const geom::BezPath path = geom::transform(font.glyph_path(c.base, ctx.master_id), c.xform);
        // A component is hit anywhere in its filled area, not just near its outline. Inside a
        // counter the winding number is zero and the press goes through.
        if (geom::winding(path, {p.x, p.y}) != 0) return {HitKind::Component, 0, k, 0, 0.0};
    }
    if (settings.show_guides) {
        auto guides = [&](const std::vector<model::Guide>& list, std::uint8_t kind) -> std::optional<Hit> {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const model::Guide& g = list[i];
                const double a = g.angle * std::numbers::pi / 180.0;
                // The distance from the point to the endless line through the guide. At 0 degrees
                // it comes down to the difference in y, at 90 degrees to the difference in x. The
                // reach is 0.7 times 7 pixels, so 4.9 pixels.
                if (std::fabs(std::cos(a) * (p.y - g.y) - std::sin(a) * (p.x - g.x)) <= 0.7 * r) {
                    return Hit{HitKind::Guide, kind, i, 0, 0.0};
                }
            }
            return std::nullopt;
        };
        // The layer's own guides come first, so where one lies on a master guide the layer's guide
        // is the one picked.
        if (auto h = guides(layer.guides, 0)) return *h;
        if (const model::Master* m = font.master(ctx.master_id)) {
            if (auto h = guides(m->guides, 1)) return *h;
        }
    }
    // Nothing on the outline was hit, so the boxes of the line are tried last. They are laid out
    // along the line, hence line_p instead of p.
    const Metrics metrics = master_metrics(font, ctx.master_id);
    for (const LineItem& it : items) {
        if (it.kind == LineItem::Kind::Cell) {
            // The right and top edges are left out, so two cells that share an edge do not both
            // claim the point.
            if (line_p.x >= it.x0 && line_p.x < it.x1 && line_p.y >= it.y0 && line_p.y < it.y1) {
                return {HitKind::Cell, 0, it.entry, 0, 0.0};
            }
        } else if (line_p.y >= metrics.descender && line_p.y <= metrics.ascender && line_p.x >= it.x &&
                   line_p.x <= it.x + it.advance) {
            return {HitKind::Cell, 0, it.entry, 0, 0.0};
        }
    }
    return hit;
}

// ---- Transform box ----

Vec2d box_handle_point(double x0, double y0, double x1, double y1, int handle) {
    // Handles go clockwise from the top left corner: 0, 2, 4 and 6 are corners, and 1, 3, 5 and 7
    // the middles of the top, right, bottom and left sides. The y axis of the font points up, so
    // y1 is the top. A handle's opposite is four places further on.
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    // The double remainder brings any number into 0 to 7, negative ones included: box_press asks
    // for handle + 4, so 10 becomes 2, and -1 would become 7.
    switch (((handle % 8) + 8) % 8) {
        case 0: return {x0, y1};
        case 1: return {cx, y1};
        case 2: return {x1, y1};
        case 3: return {x1, cy};
        case 4: return {x1, y0};
        case 5: return {cx, y0};
        case 6: return {x0, y0};
        default: return {x0, cy};
    }
}

std::optional<int> transform_box_hit(std::optional<ImVec2> pointer, const std::set<NodeRef>& selection,
                                     const model::Layer& layer, Vec2d origin, ImVec2 canvas_origin, float zoom) {
    // One node alone has no box to stretch or turn, so a press on it stays a plain node press.
    if (!pointer || selection.size() < 2) return std::nullopt;
    const auto box = edit::selection_bounds(layer, selection);
    if (!box) return std::nullopt;
    auto sx = [&](double x) { return static_cast<float>(canvas_origin.x + (x + origin.x) * zoom); };
    // Screen y grows downwards and font y upwards, hence the subtraction here where sx adds.
    auto sy = [&](double y) { return static_cast<float>(canvas_origin.y - (y + origin.y) * zoom); };
    // The frame stands 6 pixels outside the selection, so its handles do not sit right on the
    // outermost nodes. This margin is in screen pixels and does not change with the zoom.
    float left = std::min(sx(box->x0), sx(box->x1)) - 6.f, right = std::max(sx(box->x0), sx(box->x1)) + 6.f;
    float top = std::min(sy(box->y0), sy(box->y1)) - 6.f, bottom = std::max(sy(box->y0), sy(box->y1)) + 6.f;
    // The two margins already take 12 pixels, so a selection no more than 2 pixels wide or high on
    // screen gets no handles. Nodes on one horizontal or vertical line fall under this at any
    // zoom.
    if (right - left <= 14.f || bottom - top <= 14.f) return std::nullopt;
    const float mx = (left + right) / 2.f, my = (top + bottom) / 2.f;
    // The order matches the numbering of box_handle_point, so the index returned here can be
    // passed straight to it.
    const ImVec2 handles[8] = {{left, top}, {mx, top}, {right, top}, {right, my}, {right, bottom}, {mx, bottom}, {left, bottom}, {left, my}};
    auto dist = [&](ImVec2 a) { return std::hypot(pointer->x - a.x, pointer->y - a.y); };
    for (int h = 0; h < 8; ++h) {
        // Handles are tested before the inside of the frame because half of each one's reach lies
        // inside it.
        if (dist(handles[h]) <= 6.f) return h;
    }
    // Inside the frame there is no hit, which lets the press through to the nodes, segments and
    // contours there.
    if (pointer->x >= left && pointer->x <= right && pointer->y >= top && pointer->y <= bottom) return std::nullopt;
    // Outside the frame, a ring between 6 and 20 pixels around each corner turns the selection.
    // The middles of the sides have no such ring.
    for (int h : {0, 2, 4, 6}) {
        const float d = dist(handles[h]);
        if (d > 6.f && d <= 20.f) return box_rotate;
    }
    return std::nullopt;
}

// ---- Moving the selection ----

std::vector<std::string> move_selection(model::Layer& layer, const EditView& view, double dx, double dy) {
    // Indices that no longer exist are skipped for anchors and components. The caller takes care
    // of the undo step and of touching the glyph; this changes the layer alone.
    edit::move_nodes(layer, view.selected_nodes, dx, dy);
    for (std::size_t a : view.selected_anchors) {
        if (a >= layer.anchors.size()) continue;
        layer.anchors[a].x += dx;
        layer.anchors[a].y += dy;
    }
    std::vector<std::string> unaligned;
    const bool offset = dx != 0.0 || dy != 0.0;  // NaN counts as an offset
    for (std::size_t k : view.selected_components) {
        if (k >= layer.components.size()) continue;
        model::Component& c = layer.components[k];
        // Only the translation part of the component's transform changes, so its scale and
        // rotation are kept.
        c.xform.e += dx;
        c.xform.f += dy;
        // Moving an aligned component by hand ends its alignment, and its base is reported so that
        // the user can be told. As the flag is then off, the following frames of the same drag do
        // not report it again. An offset of zero leaves the alignment alone.
        if (offset && c.aligned) {
            c.aligned = false;
            unaligned.push_back(c.base);
        }
    }
    return unaligned;
}

// ---- Select press ----

namespace {

// The on-curve nodes that start and end a contour's segment: its end node and the on-curve
// node before it.
std::pair<std::size_t, std::size_t> segment_ends(const model::Contour& c, std::size_t segment) {
    // Segments are counted by the on-curve node they end at. In a closed contour Curve, Off, Off,
    // Curve, Line, segment 0 ends at node 0 and starts at node 4, so it is the closing one;
    // segment 1 runs from node 0 to node 3. The caller checks that the segment exists, as j would
    // otherwise stay at 0.
    const std::size_t n = c.nodes.size();
    std::size_t j = 0;
    {
        std::size_t count = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (!model::is_on_curve(c.nodes[k].kind)) continue;
            // The first node of an open contour starts the path and ends no segment, so it is not
            // counted. On a closed contour it ends the closing segment.
            if (k == 0 && !c.closed) continue;
            if (count == segment) {
                j = k;
                break;
            }
            ++count;
        }
    }
    std::size_t i = j;
    // Walks back round the contour past the handles. The last step returns to j itself, so a
    // contour with a single on-curve node gives that node for both ends.
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t k = (j + n - step) % n;
        if (model::is_on_curve(c.nodes[k].kind)) {
            i = k;
            break;
        }
    }
    return {i, j};
}

// A press on a segment: Alt turns it between line and curve, otherwise its two ends are
// selected and move with the pointer.
void segment_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, Modifiers mods,
                   const model::Layer& layer, Vec2d press) {
    if (hit.first >= layer.contours.size()) return;
    if (mods.alt) {
        edit_layer(ctx, glyph, "Segment", [&](model::Layer& l) {
            if (hit.first < l.contours.size()) edit::toggle_segment(l.contours[hit.first], hit.second);
        });
        // Changing between line and curve can add or remove handles, after which the selected
        // indices would name other nodes.
        view.selected_nodes.clear();
        return;
    }
    const model::Contour& c = layer.contours[hit.first];
    const auto segments = c.segments();
    if (hit.second >= segments.size()) return;
    const auto [i, j] = segment_ends(c, hit.second);
    const NodeRef a{hit.first, i}, b{hit.first, j};
    // If both ends are already selected, the selection is left alone, so a larger selection can be
    // dragged by one of its segments. Otherwise the two ends replace it, or join it with Shift.
    if (!(view.selected_nodes.contains(a) && view.selected_nodes.contains(b))) {
        if (!mods.shift) clear_sets(view);
        view.selected_nodes.insert(a);
        view.selected_nodes.insert(b);
    }
    // The start of the segment is the node that snaps during the drag; the rest of the selection
    // keeps its distance to it. Its place at the press is stored as the origin for the directions
    // Shift allows.
    view.grab = EditView::Grab{a.first, a.second, {c.nodes[i].x, c.nodes[i].y}};
    start_move(view, press);
}

// A press on a guide selects it; Alt on an unlocked guide drags a copy of it away.
void guide_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, Modifiers mods,
                 const model::Layer& layer) {
    clear_sets(view);
    const bool master = hit.guide_kind == 1;
    const model::Guide* g = guide_of(*ctx.font, ctx.master_id, layer, {hit.guide_kind, hit.first});
    if (g == nullptr) return;
    if (mods.alt && !g->locked) {
        // Copied by value before the list grows: g can point into that same list, and push_back
        // may move its elements.
        model::Guide copy = *g;
        copy.locked = false;
        checkpoint_guide(ctx, master, glyph);
        auto* list = guide_list(ctx.host->font(), ctx.master_id, edited_layer(ctx, glyph), hit.guide_kind);
        if (list == nullptr) return;
        list->push_back(copy);
        // The undo step for the copy is already taken. Marking it here keeps guide_drag from
        // adding a second one, so a single undo removes the copy together with its move.
        view.drag_recorded = true;
        if (master) ctx.host->touch();
        else ctx.host->touch_glyph(glyph);
        view.selected_guide = GuideRef{hit.guide_kind, list->size() - 1};
        view.drag = DragKind::Guide;
        return;
    }
    view.selected_guide = GuideRef{hit.guide_kind, hit.first};
    // A locked guide can be selected but not dragged.
    if (!g->locked) view.drag = DragKind::Guide;
}

// In the current glyph's box, the smallest closed contour around the press, or else an inked
// open contour whose stroke covers it.
std::optional<std::size_t> contour_under_press(const EditView& view, const Hit& hit, const model::Layer& layer,
                                               Vec2d press) {
    std::optional<std::size_t> picked;
    // Only a press inside the current glyph's box is considered. A press on another glyph of the
    // line gives nothing, and select_press then starts a marquee.
    if (hit.kind == HitKind::Cell && hit.first == view.current) {
        double best_area = 0.0;
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            const model::Contour& c = layer.contours[ci];
            // Fewer than three nodes, handles included, cannot enclose an area.
            if (!c.closed || c.nodes.size() < 3) continue;
            if (geom::winding(c.path(), {press.x, press.y}) == 0) continue;
            // The sign of the area depends on the contour's direction, and a counter often runs
            // against its outer contour. The absolute value compares sizes alone: in the hole of
            // an O with areas 90000 and -20000, the inner contour is picked.
            const double area = std::fabs(c.area());
            if (!picked || area < best_area) {
                picked = ci;
                best_area = area;
            }
        }
        // An open contour has no inside, but its ink gives it a body. The press counts if it lies
        // within half of the larger ink value: with 40 and 80, up to 40 units from the centre
        // line.
        if (!picked && layer.ink) {
            if (auto s = edit::nearest_segment(layer, {press.x, press.y});
                s && s->contour < layer.contours.size() && !layer.contours[s->contour].closed &&
                s->distance <= std::max(layer.ink->min, layer.ink->max) / 2.0) {
                picked = s->contour;
            }
        }
    }
    return picked;
}

// The picked contour and, when it is closed, the closed contours wholly inside it, in order.
std::vector<std::size_t> contour_and_counters(const model::Layer& layer, std::size_t picked) {
    // The picked index must be valid. An open contour comes back alone, as it can hold no
    // counters.
    std::vector<std::size_t> group{picked};
    if (layer.contours[picked].closed) {
        const geom::BezPath outline = layer.contours[picked].path();
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            const model::Contour& c = layer.contours[ci];
            if (ci == picked || !c.closed || c.nodes.size() < 3) continue;
            bool inside = true;
            for (const model::Node& n : c.nodes) {
                // Only on-curve nodes are tested, because a handle may stick out of the outline
                // while the curve stays within. One node outside rules the contour out, so
                // contours that merely cross the picked one do not come along.
                if (model::is_on_curve(n.kind) && geom::winding(outline, {n.x, n.y}) == 0) {
                    inside = false;
                    break;
                }
            }
            if (inside) group.push_back(ci);
        }
        // The picked contour was put in first whatever its index; sorting returns it to its place
        // among the others.
        std::ranges::sort(group);
    }
    return group;
}

// The on-curve nodes of the contours join the selection (Shift takes them out again when all
// were selected); the node nearest the press is grabbed.
void select_contours(EditView& view, const model::Layer& layer, const std::vector<std::size_t>& group, Modifiers mods,
                     Vec2d press) {
    // Handles are left out of the pairs, so after a press on a contour the selection holds its
    // on-curve nodes.
    std::vector<NodeRef> pairs;
    for (std::size_t ci : group) {
        const auto& nodes = layer.contours[ci].nodes;
        for (std::size_t ni = 0; ni < nodes.size(); ++ni) {
            if (model::is_on_curve(nodes[ni].kind)) pairs.emplace_back(ci, ni);
        }
    }
    // When the group is already selected and Shift is not held, the branch below changes nothing,
    // so several selected contours can be dragged together by pressing one of them. The first test
    // matters because all_of is true of an empty list.
    const bool all = !view.selected_nodes.empty() &&
                     std::ranges::all_of(pairs, [&](const NodeRef& r) { return view.selected_nodes.contains(r); });
    if (all) {
        if (mods.shift) {
            for (const NodeRef& r : pairs) view.selected_nodes.erase(r);
        }
    } else {
        if (!mods.shift) clear_sets(view);
        view.selected_nodes.insert(pairs.begin(), pairs.end());
    }
    if (!pairs.empty()) {
        NodeRef best = pairs.front();
        double best_d = std::numeric_limits<double>::infinity();
        for (const NodeRef& r : pairs) {
            const model::Node& n = layer.contours[r.first].nodes[r.second];
            // The strict comparison keeps the earliest of equally near nodes. Grabbing the nearest
            // one puts the snapping close to where the user pressed.
            const double d = std::hypot(n.x - press.x, n.y - press.y);
            if (d < best_d) {
                best_d = d;
                best = r;
            }
        }
        const model::Node& n = layer.contours[best.first].nodes[best.second];
        view.grab = EditView::Grab{best.first, best.second, {n.x, n.y}};
    }
}

}  // namespace

void select_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, Modifiers mods,
                  const model::Layer& layer, Vec2d press) {
    // A grab left from an earlier press would steer the new drag by the wrong node. The cases that
    // need one set it again.
    view.grab.reset();
    switch (hit.kind) {
        case HitKind::Node: {
            const NodeRef ref{hit.first, hit.second};
            if (mods.shift) {
                // erase returns how many entries it removed, so Shift takes a selected node out
                // and puts an unselected one in.
                if (!view.selected_nodes.erase(ref)) view.selected_nodes.insert(ref);
            } else if (!view.selected_nodes.contains(ref)) {
                // Only an unselected node replaces the selection. Pressing one that is already
                // selected keeps the others, so they can be moved with it.
                clear_sets(view);
                view.selected_nodes.insert(ref);
            }
            if (node_exists(layer, ref.first, ref.second)) {
                const model::Node& n = layer.contours[ref.first].nodes[ref.second];
                view.grab = EditView::Grab{ref.first, ref.second, {n.x, n.y}};
            }
            start_move(view, press);
            return;
        }
        case HitKind::Anchor:
        case HitKind::Component: {
            auto& set = hit.kind == HitKind::Anchor ? view.selected_anchors : view.selected_components;
            if (mods.shift) {
                // With Shift an anchor or component is added but not taken out again, unlike a
                // node.
                set.insert(hit.first);
            } else if (!set.contains(hit.first)) {
                clear_sets(view);
                (hit.kind == HitKind::Anchor ? view.selected_anchors : view.selected_components).insert(hit.first);
            }
            // There is no grab for an anchor or component, so move_drag carries it by the
            // pointer's rounded offset and does not snap it.
            start_move(view, press);
            return;
        }
        case HitKind::Segment: segment_press(view, ctx, glyph, hit, mods, layer, press); return;
        case HitKind::Guide: guide_press(view, ctx, glyph, hit, mods, layer); return;
        case HitKind::Note:
            clear_sets(view);
            view.selected_note = hit.first;
            view.drag = DragKind::Note;
            return;
        case HitKind::Tunni:
            view.tunni_target = NodeRef{hit.first, hit.second};
            // No undo step is taken at the press. drag_frame takes it through once() when the drag
            // acts.
            view.drag_recorded = false;
            view.drag = DragKind::Tunni;
            return;
        case HitKind::Cell:
        case HitKind::Nothing: break;
    }

    // A glyph box or nothing: pick the contour under the press, with its counters.
    const std::optional<std::size_t> picked = contour_under_press(view, hit, layer, press);
    if (!picked) {
        // The marquee adds what it finds at release, so the clearing has to happen here; with
        // Shift the earlier selection is kept and extended.
        if (!mods.shift) clear_sets(view);
        view.drag = DragKind::Marquee;
        view.press_point = press;
        return;
    }
    select_contours(view, layer, contour_and_counters(layer, *picked), mods, press);
    start_move(view, press);
}

// ---- Pen press ----

void pen_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, Vec2d point) {
    // Four cases are tried in order: resume an open contour, close the one in progress, insert a
    // node in a segment, or else append a node. The first three return at once; only the last
    // starts the drag that pulls a handle out of the new node.
    const std::string label = lang::tr(ctx.english, "Plume", "Pen");
    model::Layer* layer = edited_layer(ctx, glyph);
    if (layer == nullptr) return;
    // Resuming an open contour from one of its ends.
    if (hit.kind == HitKind::Node && !view.pen_contour && hit.first < layer->contours.size() &&
        !layer->contours[hit.first].closed) {
        model::Contour& c = layer->contours[hit.first];
        const std::size_t last = c.nodes.empty() ? 0 : c.nodes.size() - 1;
        // The Pen appends at the back of the contour, so resuming from the first node means
        // reversing the contour first. That changes the node order in the font, hence the undo
        // step. A contour of one node needs no reversing, as its start is also its end.
        if (hit.second == 0 && c.nodes.size() > 1) {
            ctx.host->checkpoint_glyph(glyph, label);
            c.reverse();
            ctx.host->touch_glyph(glyph);
        }
        if (hit.second == 0 || hit.second == last) {
            view.pen_contour = hit.first;
            // Handles pulled out earlier belong to another stretch of drawing; kept, they would
            // bend the next segment.
            view.pen_out_handle.reset();
            view.pen_first_in_handle.reset();
            return;
        }
    }
    // Closing the contour in progress on its first node.
    if (hit.kind == HitKind::Node && view.pen_contour && hit.first == *view.pen_contour && hit.second == 0 &&
        *view.pen_contour < layer->contours.size()) {
        model::Contour& c = layer->contours[*view.pen_contour];
        // Two on-curve nodes are needed to close. With fewer the press goes on to the append case
        // at the end.
        const auto on = std::ranges::count_if(c.nodes, [](const model::Node& n) { return model::is_on_curve(n.kind); });
        if (on > 1) {
            ctx.host->checkpoint_glyph(glyph, label);
            // Both pending handles are taken and cleared in one go, so the next contour does not
            // inherit them.
            const auto handle = std::exchange(view.pen_out_handle, std::nullopt);
            const auto mirror = std::exchange(view.pen_first_in_handle, std::nullopt);
            // One handle is enough to make the closing segment a curve. A missing one is placed on
            // its own end of the segment: with the last node at (100, 0), the first at (0, 0) and
            // only an outgoing handle at (120, 50), the new handles are (120, 50) and (0, 0).
            if (handle || mirror) {
                Vec2d last_on{c.nodes.back().x, c.nodes.back().y};
                // The list may end with handles, so the search goes back to the last node on the
                // curve.
                for (std::size_t k = c.nodes.size(); k-- > 0;) {
                    if (model::is_on_curve(c.nodes[k].kind)) {
                        last_on = {c.nodes[k].x, c.nodes[k].y};
                        break;
                    }
                }
                const Vec2d a = handle.value_or(last_on);
                const Vec2d b = mirror.value_or(Vec2d{c.nodes.front().x, c.nodes.front().y});
                c.nodes.push_back(model::Node{a.x, a.y, model::NodeKind::Off});
                c.nodes.push_back(model::Node{b.x, b.y, model::NodeKind::Off});
                // A node's kind describes the segment that arrives at it. The first node was a
                // Move while the contour was open; once closed, the closing segment arrives there,
                // so it becomes Curve, or Line in the other branch.
                c.nodes.front().kind = model::NodeKind::Curve;
            } else {
                c.nodes.front().kind = model::NodeKind::Line;
            }
            c.closed = true;
            view.pen_contour.reset();
            ctx.host->touch_glyph(glyph);
            return;
        }
    }
    // A click on a segment inserts a node there.
    if (hit.kind == HitKind::Segment && !view.pen_contour && hit.first < layer->contours.size()) {
        ctx.host->checkpoint_glyph(glyph, label);
        // hit.t comes from the hit-test and says how far along the segment the node goes. If one
        // was inserted, it becomes the only selected node.
        if (auto n = edit::insert_point(layer->contours[hit.first], hit.second, hit.t)) {
            view.selected_nodes = {{hit.first, *n}};
        }
        ctx.host->touch_glyph(glyph);
        return;
    }
    ctx.host->checkpoint_glyph(glyph, label);
    // Taken in either case below, so a handle left over when a new contour begins is dropped
    // instead of shaping its first segment.
    const auto handle = std::exchange(view.pen_out_handle, std::nullopt);
    // The index can be out of date, for instance when the contour was removed since the last
    // press, so it is checked against the layer before use.
    if (!view.pen_contour || *view.pen_contour >= layer->contours.size()) {
        model::Contour c;
        // An open contour begins with a Move node, which no segment arrives at. Closing the
        // contour changes this kind.
        c.nodes.push_back(model::Node{point.x, point.y, model::NodeKind::Move});
        layer->contours.push_back(std::move(c));
        view.pen_contour = layer->contours.size() - 1;
        view.pen_first_in_handle.reset();
    } else {
        model::Contour& c = layer->contours[*view.pen_contour];
        // The handle pulled from the previous node makes this segment a curve. The second handle
        // starts on the new node itself, and pen_handle_drag moves it if the pointer is dragged.
        // With a handle at (50, 100) and a press at (200, 0), the contour gains (50, 100), (200,
        // 0) and the node (200, 0).
        if (handle) {
            c.nodes.push_back(model::Node{handle->x, handle->y, model::NodeKind::Off});
            c.nodes.push_back(model::Node{point.x, point.y, model::NodeKind::Off});
            c.nodes.push_back(model::Node{point.x, point.y, model::NodeKind::Curve});
        } else {
            c.nodes.push_back(model::Node{point.x, point.y, model::NodeKind::Line});
        }
    }
    view.selected_nodes.clear();
    // The button is still down: if the pointer now moves, pen_handle_drag pulls handles out of the
    // node just placed. A plain click leaves it as it is.
    view.drag = DragKind::PenHandle;
    ctx.host->touch_glyph(glyph);
}

// ---- Spiro press ----

std::set<std::size_t> spiro_contours(const model::Layer& layer) {
    // A seam is tied to its contour through the id its nodes carry. For each Spiro seam the search
    // stops at the first contour with such a node, so one seam marks one contour at most, and a
    // seam without nodes marks none.
    std::set<std::size_t> out;
    for (const model::Seam& s : layer.seams) {
        if (s.kind != seam::SeamKind::Spiro) continue;
        for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
            if (std::ranges::any_of(layer.contours[ci].nodes, [&](const model::Node& n) { return n.seam == s.id; })) {
                out.insert(ci);
                break;
            }
        }
    }
    return out;
}


void spiro_press(EditView& view, const CanvasContext& ctx, std::size_t glyph, const Hit& hit, bool alt, Vec2d point) {
    model::Layer* layer = edited_layer(ctx, glyph);
    // Without the edited layer there is nothing to draw in, and no step to keep.
    if (layer == nullptr) return;
    const std::string label = "Spiro";
    // pen_contour is shared with the Pen and may name a contour that has gone. Clearing it here
    // makes the indexing below valid.
    if (view.pen_contour && *view.pen_contour >= layer->contours.size()) view.pen_contour.reset();
    const auto on_curve = [](const model::Contour& c) {
        return std::ranges::count_if(c.nodes, [](const model::Node& n) { return model::is_on_curve(n.kind); });
    };
    const auto last_on = [](const model::Contour& c) {
        for (std::size_t k = c.nodes.size(); k-- > 0;)
            if (model::is_on_curve(c.nodes[k].kind)) return Vec2d{c.nodes[k].x, c.nodes[k].y};
        // Reached when no node lies on the curve; the contour must still have at least one node.
        return Vec2d{c.nodes.back().x, c.nodes.back().y};
    };
    const bool open_in_progress = view.pen_contour && !layer->contours[*view.pen_contour].closed;

    // Closing on the first node: straight handles on the closing segment, the seam solves them.
    if (open_in_progress && hit.kind == HitKind::Node && hit.first == *view.pen_contour && hit.second == 0 &&
        on_curve(layer->contours[hit.first]) >= 2) {
        ctx.host->checkpoint_glyph(glyph, label);
        model::Contour& c = layer->contours[*view.pen_contour];
        const Vec2d l = last_on(c);
        const Vec2d f{c.nodes.front().x, c.nodes.front().y};
        // The handles go at one third and two thirds of the straight line between the two nodes.
        // From (0, 0) to (90, 30) that is (30, 10) and (60, 20), which draws a straight segment
        // until it is solved.
        c.nodes.push_back(model::Node{l.x + (f.x - l.x) / 3.0, l.y + (f.y - l.y) / 3.0, model::NodeKind::Off});
        c.nodes.push_back(model::Node{l.x + 2.0 * (f.x - l.x) / 3.0, l.y + 2.0 * (f.y - l.y) / 3.0, model::NodeKind::Off});
        c.nodes.front().kind = model::NodeKind::Curve;
        c.closed = true;
        // The contour is finished, so the next press starts a new one.
        view.pen_contour.reset();
        ctx.host->touch_glyph(glyph);
        ctx.host->set_status(lang::tr(ctx.english, "Spiro fermé\u00a0: déplacez ses points, les poignées suivent.",
                                      "Spiro closed: move its points, the handles follow."));
        return;
    }

    if (open_in_progress) {
        const std::size_t ci = *view.pen_contour;
        // Tells the first extension of a path, which has yet to receive its seam, from the later
        // ones, which already have it.
        const bool already = spiro_contours(*layer).contains(ci);
        std::uint32_t id = 0;
        if (!already) {
            // One id names one seam in every master: it is taken over all the glyph's layers.
            const auto next = seam::next_id(ctx.host->font().glyphs[glyph]);
            // The id is asked for before the undo step and before any node is added, so a refusal
            // leaves the glyph as it was and shows its message alone.
            if (!next) {
                ctx.host->set_status(next.error().message(ctx.english));
                return;
            }
            id = *next;
        }
        ctx.host->checkpoint_glyph(glyph, label);
        model::Contour& c = layer->contours[ci];
        const Vec2d l = last_on(c);
        // Straight handles at the thirds, as when closing, so the segment is a valid curve before
        // the seam solves it.
        c.nodes.push_back(model::Node{l.x + (point.x - l.x) / 3.0, l.y + (point.y - l.y) / 3.0, model::NodeKind::Off});
        c.nodes.push_back(
            model::Node{l.x + 2.0 * (point.x - l.x) / 3.0, l.y + 2.0 * (point.y - l.y) / 3.0, model::NodeKind::Off});
        model::Node node{point.x, point.y, model::NodeKind::Curve};
        // Alt places a corner where the curve may break; otherwise the spiro runs smoothly through
        // the point.
        node.smooth = !alt;
        c.nodes.push_back(node);
        // The new nodes must be in the contour by now, as both calls work on the layer as it
        // stands. A contour that is already a spiro is solved again; one that is not yet becomes a
        // spiro under the id taken above.
        if (already) seam::solve_all(*layer, true);
        else (void)seam::make_spiro(*layer, ci, id);
    } else {
        ctx.host->checkpoint_glyph(glyph, label);
        model::Contour c;
        model::Node node{point.x, point.y, model::NodeKind::Move};
        node.smooth = !alt;
        c.nodes.push_back(node);
        layer->contours.push_back(std::move(c));
        view.pen_contour = layer->contours.size() - 1;
        // These belong to the Pen, which shares pen_contour. Without the reset, going on with the
        // Pen would use a handle from an older contour.
        view.pen_out_handle.reset();
        view.pen_first_in_handle.reset();
    }
    // Unlike the Pen, this starts no drag: there is no handle to pull, since the seam sets them.
    view.selected_nodes.clear();
    ctx.host->touch_glyph(glyph);
}

// ---- Seam press ----

void seam_press(EditView& view, const CanvasContext& ctx, const Hit& hit, const model::Layer& layer) {
    const auto second_hint = [&] {
        ctx.host->set_status(lang::tr(ctx.english,
            "Second clic\u00a0: un autre bout ouvert (Pont), un autre contour (Tangence), ou un autre contour fermé "
            "après un tracé (Bord à bord).",
            "Second click: another open end (Bridge), another contour (Tangent), or another closed contour after an "
            "outline (Edge to edge)."));
    };
    const bool on_node = hit.kind == HitKind::Node && node_exists(layer, hit.first, hit.second);
    const bool on_segment = hit.kind == HitKind::Segment && hit.first < layer.contours.size();
    const auto on_curve = [&](std::size_t c, std::size_t n) {
        return node_exists(layer, c, n) && model::is_on_curve(layer.contours[c].nodes[n].kind);
    };
    // An end of an open path: its first or last node, on the curve, of a path of two nodes or more.
    const auto open_end = [&](std::size_t c, std::size_t n) {
        if (!on_curve(c, n)) return false;
        const model::Contour& k = layer.contours[c];
        // The two ends of the same path both pass this test, so a bridge can also join a path to
        // itself.
        return !k.closed && k.nodes.size() >= 2 && (n == 0 || n + 1 == k.nodes.size());
    };

    if (!view.seam_pick) {
        if (on_segment && layer.contours[hit.first].closed) {
            // seam_pick_outline stands in place of a node index and means that the whole outline
            // was picked. It must not be used to index the nodes; the second click tests for it
            // before anything else.
            view.seam_pick = NodeRef{hit.first, seam_pick_outline};
            view.selected_nodes.clear();
            for (std::size_t n = 0; n < layer.contours[hit.first].nodes.size(); ++n)
                view.selected_nodes.emplace(hit.first, n);
        } else if (on_node && on_curve(hit.first, hit.second)) {
            view.seam_pick = NodeRef{hit.first, hit.second};
            // The selection serves to show what was picked; the pick itself is kept in seam_pick.
            view.selected_nodes = {{hit.first, hit.second}};
        } else {
            // seam_pick stays empty, so the next click is again treated as the first.
            ctx.host->set_status(lang::tr(ctx.english,
                "Cliquez d’abord un nœud, ou le tracé d’un contour fermé (Bord à bord).",
                "First click a node, or the outline of a closed contour (Edge to edge)."));
        }
        return;
    }

    // The pick is taken and cleared before anything is tested, so the second click ends the pair
    // whatever comes of it. After the hint, the user starts again with a first click.
    const NodeRef pick = *std::exchange(view.seam_pick, std::nullopt);
    const bool on_other = (on_node || on_segment) && hit.first != pick.first;
    if (pick.second == seam_pick_outline) {
        if (!on_other) return second_hint();
        // From an outline, a closed second contour asks for an edge to edge seam and an open one
        // for a tangent. The node index 0 in the request does not depend on where the contour was
        // clicked.
        const SeamRequest::Kind kind =
            layer.contours[hit.first].closed ? SeamRequest::Kind::EdgeToEdge : SeamRequest::Kind::Tangent;
        ctx.host->sew(SeamRequest{kind, pick, NodeRef{hit.first, 0}});
        return;
    }
    if (on_node && hit.first == pick.first && hit.second == pick.second) return;  // the pick is cancelled
    // This has to come before the tangent case: an open end of another path also counts as another
    // contour and would otherwise become a tangent.
    if (on_node && on_curve(hit.first, hit.second) && open_end(pick.first, pick.second) &&
        open_end(hit.first, hit.second)) {
        ctx.host->sew(SeamRequest{SeamRequest::Kind::Bridge, pick, NodeRef{hit.first, hit.second}});
        return;
    }
    if (on_other) {
        ctx.host->sew(SeamRequest{SeamRequest::Kind::Tangent, pick, NodeRef{hit.first, 0}});
        return;
    }
    second_hint();
}

// ---- Delete ----

bool delete_selection(EditView& view, const CanvasContext& ctx, std::size_t glyph) {
    const auto nodes = view.selected_nodes;
    const auto anchors = view.selected_anchors;
    const auto components = view.selected_components;
    // An empty selection removes nothing and leaves no step behind.
    const bool changed = edit_layer(ctx, glyph, lang::tr(ctx.english, "Supprimer", "Delete"), [&](model::Layer& l) {
        if (!nodes.empty()) edit::delete_nodes(l, nodes);
        // The kept items are gathered in a new list because the selected indices refer to the old
        // one. Erasing in place would shift them: with 1 and 3 selected, removing 1 first turns
        // the old 3 into 2.
        std::vector<model::Anchor> kept_anchors;
        for (std::size_t i = 0; i < l.anchors.size(); ++i) {
            if (!anchors.contains(i)) kept_anchors.push_back(std::move(l.anchors[i]));
        }
        l.anchors = std::move(kept_anchors);
        std::vector<model::Component> kept;
        for (std::size_t i = 0; i < l.components.size(); ++i) {
            if (!components.contains(i)) kept.push_back(std::move(l.components[i]));
        }
        l.components = std::move(kept);
    });
    // Cleared in any case, since the indices may now name other items or none.
    view.clear_selection();
    return changed;
}

// ---- The pointer of one frame ----

namespace {

// What the handlers of one frame share. P is the pointer relative to the glyph's origin, R the
// same point rounded to step; both are empty when there is no pointer. It holds references, so it
// must not outlive the call to interact that builds it.
struct PointerFrame {
    EditView& view;
    const CanvasContext& ctx;
    const PointerInput& in;
    std::size_t glyph;
    Vec2d origin;
    double step;
    std::optional<Vec2d> P, R;
};

// The snapping reach, 6 screen pixels in font units: 12 units at zoom 0.5, 3 units at zoom 2.
double tolerance(const EditView& view) { return 6.0 / view.zoom; }

// The time step of this frame; a sixtieth of a second outside a toolkit frame. The system
// hands the canvas no pen touches: a brush stroke's device pressure comes from the tablet.
double frame_seconds() {
    if (ImGui::GetCurrentContext() == nullptr) return 1.0 / 60.0;
    return static_cast<double>(ImGui::GetIO().DeltaTime);
}

// Takes the undo step of a drag just before its first change. drag_recorded then holds back
// further steps, so many frames make one undo. The English text comes first here, while lang::tr
// takes the French first.
void once(PointerFrame& f, const char* en, const char* fr) {
    if (f.view.drag_recorded) return;
    f.ctx.host->checkpoint_glyph(f.glyph, lang::tr(f.ctx.english, fr, en));
    f.view.drag_recorded = true;
}

void apply_transform(PointerFrame& f, const geom::Affine& m) {
    if (!f.view.drag_snapshot) return;
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    if (layer == nullptr) return;
    // Each frame starts again from the layer as it was at the press, so neither rounding nor
    // scaling builds up. Frames at 1.1 and then 1.2 end at 1.2 times the original, not at 1.32.
    model::Layer copy = *f.view.drag_snapshot;
    // The factor or angle passed in m must therefore be measured from the press, not from the
    // previous frame.
    edit::transform(copy, f.view.selected_nodes, m, f.ctx.settings->backdrop_follows);
    for (model::Contour& c : copy.contours) {
        for (model::Node& n : c.nodes) {
            n.x = round_to(n.x, f.step);
            n.y = round_to(n.y, f.step);
        }
    }
    *layer = std::move(copy);
    f.ctx.host->touch_glyph(f.glyph);
}

geom::Affine about(Vec2d pivot, const geom::Affine& m) {
    // Read from right to left: the pivot goes to the origin, m is applied and the pivot goes back.
    // Doubling about (100, 0) takes (150, 0) to (50, 0), then (100, 0), then (200, 0).
    return geom::Affine::translate(pivot.x, pivot.y) * m * geom::Affine::translate(-pivot.x, -pivot.y);
}

void move_drag(PointerFrame& f) {
    EditView& view = f.view;
    // Until the pointer has travelled far enough for moved to be set, a press stays a click and
    // the nodes keep their place.
    if (!view.moved || !f.R) return;
    const Vec2d R = *f.R;
    const Vec2d d{R.x - view.drag_last.x, R.y - view.drag_last.y};
    // R is rounded, so in many frames it does not change. Returning here spares the undo step and
    // the redraw when nothing moves.
    if (d.x == 0.0 && d.y == 0.0) return;
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    if (layer == nullptr) return;
    once(f, "Move", "Déplacer");
    const model::Font& font = f.ctx.host->font();
    const settings::Settings& settings = *f.ctx.settings;
    Vec2d move = d;
    std::optional<SnapResult> hint;
    // With a grabbed node, that node is placed and snapped first, and the selection then moves by
    // the same amount.
    if (view.grab && node_exists(*layer, view.grab->contour, view.grab->node)) {
        const model::Node& node = layer->contours[view.grab->contour].nodes[view.grab->node];
        const Vec2d now{node.x, node.y};
        // grab_target is where the node would be without snapping, adding up the pointer's
        // movement. If the node's snapped place were the base, small steps would keep snapping
        // back. With a node at 100 held by a line at 103, a pointer that has moved 10 units gives
        // 110, beyond a reach of 6, and the node comes free.
        const Vec2d base = view.grab_target.value_or(now);
        Vec2d T{base.x + d.x, base.y + d.y};
        view.grab_target = T;
        // Shift bends T after grab_target is stored, so releasing the key in mid-drag brings the
        // node back under the pointer.
        if (f.in.mods.shift) T = constrain_direction(view.grab->at, T, italic_slope(font, settings, f.ctx.master_id));
        Vec2d target;
        if (f.in.mods.control) {
            // Ctrl turns snapping off and rounds alone; interact has then already set the step to
            // 0.1.
            target = round_point(T, f.step);
        } else {
            SnapResult s = snap_point(f.ctx.english, font, settings, f.ctx.master_id, *layer,
                                      travelling_nodes(*layer, view.selected_nodes), std::nullopt, T, tolerance(view));
            if (s.snapped()) {
                target = round_snapped(s, f.step);
                hint = s;
            } else {
                target = round_point(T, f.step);
            }
            // A single open end dragged on its own gets a second try that aims at joining it. Its
            // reach is 8 pixels, and when it finds a place, that replaces the result of the
            // ordinary snapping.
            if (settings.snap && view.selected_nodes.size() == 1 && view.selected_anchors.empty() &&
                view.selected_components.empty()) {
                const auto ends = edit::open_ends(*layer);
                const bool is_end = std::ranges::any_of(ends, [&](const edit::OpenEnd& e) {
                    return e.contour == view.grab->contour && e.node == view.grab->node;
                });
                if (is_end) {
                    if (auto e = edit::snap_end(*layer, view.grab->contour, view.grab->node, {T.x, T.y}, 8.0 / view.zoom)) {
                        target = {e->x, e->y};
                        // A hint is filled in by hand so that the canvas and the status line show
                        // this snap like the others.
                        SnapResult end_hint;
                        end_hint.x = e->x;
                        end_hint.y = e->y;
                        end_hint.x_source = SnapSource{SnapKind::Node};
                        end_hint.y_source = SnapSource{SnapKind::Node};
                        hint = end_hint;
                    }
                }
            }
        }
        // Measured from the node's present place, so the offset includes what snapping and
        // rounding add: from 100 to a target of 103 the selection moves by 3, even if the pointer
        // moved by 1.
        move = {target.x - now.x, target.y - now.y};
        // The pointer's own position is stored, not the snapped one; the difference between them
        // lives in grab_target.
        view.drag_last = R;
        if (hint) {
            f.ctx.host->set_status(fmt::format("{} {}", lang::tr(f.ctx.english, "aimanté\u00a0:",
                                                                 "snapped:"), snap_description(f.ctx.english, *hint)));
        }
    } else if (view.grab) {
        // The grabbed node is no longer in the layer, so the selection follows the pointer's plain
        // offset.
        view.drag_last = R;
    } else {
        Vec2d T = R;
        if (f.in.mods.shift) {
            T = round_point(constrain_direction(view.press_point, R, italic_slope(font, settings, f.ctx.master_id)), f.step);
        }
        // The offset is taken between constrained points, and the constrained point is stored for
        // the next frame. If a press at (0, 0) is held to the horizontal, pointers at (10, 1) and
        // (20, 2) each add 10 in x and nothing in y.
        move = {T.x - view.drag_last.x, T.y - view.drag_last.y};
        view.drag_last = T;
    }
    // Set even when empty, so that a hint from an earlier frame goes out once the node is free.
    view.snap_hint = hint;
    const auto unaligned = move_selection(*layer, view, move.x, move.y);
    if (auto message = unaligned_components_message(f.ctx.english, unaligned)) f.ctx.host->set_status(*message);
    f.ctx.host->touch_glyph(f.glyph);
}

void pen_handle_drag(PointerFrame& f) {
    EditView& view = f.view;
    // Until the pointer has moved far enough the handles are not touched, so a click gives a node
    // without a handle of its own.
    if (!view.moved || !f.R || !view.pen_contour) return;
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    if (layer == nullptr || *view.pen_contour >= layer->contours.size()) return;
    model::Contour& c = layer->contours[*view.pen_contour];
    if (c.nodes.empty()) return;
    const model::Font& font = f.ctx.host->font();
    Vec2d target = *f.R;
    // pen_press has just appended this node, so it is the last one; the handle is pulled from it.
    const Vec2d L{c.nodes.back().x, c.nodes.back().y};
    if (f.in.mods.shift) {
        target = round_point(constrain_direction(L, target, italic_slope(font, *f.ctx.settings, f.ctx.master_id)), f.step);
    }
    view.snap_hint.reset();
    if (!f.in.mods.control) {
        std::set<NodeRef> excluded;
        const std::size_t n = c.nodes.size();
        // The last three nodes are the new node and the two handles before it. Left in, they would
        // attract the handle being pulled. Shorter contours leave out everything they have.
        for (std::size_t k = n >= 3 ? n - 3 : 0; k < n; ++k) excluded.insert({*view.pen_contour, k});
        SnapResult s = snap_point(f.ctx.english, font, *f.ctx.settings, f.ctx.master_id, *layer, excluded, std::nullopt,
                                  target, tolerance(view));
        if (s.snapped()) {
            target = round_snapped(s, f.step);
            view.snap_hint = s;
        }
    }
    // The outgoing handle is kept in the view and not in the contour, because it belongs to a
    // segment that does not exist yet. The next press of the Pen adds it, or the press that closes
    // the contour.
    view.pen_out_handle = target;
    // The incoming handle mirrors the outgoing one through the node: with the node at (100, 100)
    // and the pointer at (130, 140), it goes to (70, 60).
    const Vec2d M{2.0 * L.x - target.x, 2.0 * L.y - target.y};
    if (c.nodes.size() >= 2) {
        model::Node& last = c.nodes.back();
        // The segment is already a curve, so the node just before the last is its incoming handle
        // and only has to be moved.
        if (last.kind != model::NodeKind::Line) {
            model::Node& before = c.nodes[c.nodes.size() - 2];
            before.x = M.x;
            before.y = M.y;
            last.smooth = true;
        } else {
            // A straight segment becomes a curve on the first frame of the pull. Its first handle
            // stays on the previous node, where none was pulled. The node is then of kind Curve,
            // so later frames take the branch above and the handles are inserted once.
            Vec2d previous = L;
            for (std::size_t k = c.nodes.size() - 1; k-- > 0;) {
                if (model::is_on_curve(c.nodes[k].kind)) {
                    previous = {c.nodes[k].x, c.nodes[k].y};
                    break;
                }
            }
            const auto at = c.nodes.end() - 1;
            c.nodes.insert(at, {model::Node{previous.x, previous.y, model::NodeKind::Off},
                                model::Node{M.x, M.y, model::NodeKind::Off}});
            // back() is read again instead of using the reference above, because the insertion may
            // have moved the nodes in memory.
            c.nodes.back().kind = model::NodeKind::Curve;
            c.nodes.back().smooth = true;
        }
    } else {
        // The first node of a contour has no segment arriving yet. Its incoming handle waits in
        // the view until pen_press closes the contour.
        view.pen_first_in_handle = M;
        c.nodes.front().smooth = true;
    }
    f.ctx.host->touch_glyph(f.glyph);
}

void guide_drag(PointerFrame& f) {
    EditView& view = f.view;
    // A click on a guide (the first of a double click) leaves it where it is.
    if (!f.R || view.selected_guide.kind > 1 || !view.moved) return;
    model::Font& font = f.ctx.host->font();
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    const bool master = view.selected_guide.kind == 1;
    auto* list = guide_list(font, f.ctx.master_id, layer, view.selected_guide.kind);
    if (list == nullptr || view.selected_guide.index >= list->size()) return;
    Vec2d target = *f.R;
    view.snap_hint.reset();
    if (!f.in.mods.control) {
        // Without an edited layer a master guide can still be dragged; the empty layer then stands
        // in for snapping.
        static const model::Layer empty;
        SnapResult s = snap_point(f.ctx.english, font, *f.ctx.settings, f.ctx.master_id, layer ? *layer : empty, {},
                                  view.selected_guide, target, tolerance(view));
        target = round_snapped(s, f.step);
        if (s.snapped()) view.snap_hint = s;
    }
    // The move is worked out on a copy and compared first, so a frame that changes nothing takes
    // no undo step.
    model::Guide moved = (*list)[view.selected_guide.index];
    // A horizontal guide is defined by its height alone and a vertical one by its x, so the other
    // coordinate is left as it was. A slanted guide takes both.
    if (std::fabs(moved.angle) < 1e-6) {
        moved.y = target.y;
    } else if (std::fabs(moved.angle - 90.0) < 1e-6) {
        moved.x = target.x;
    } else {
        moved.x = target.x;
        moved.y = target.y;
    }
    if (moved == (*list)[view.selected_guide.index]) return;
    // Already set when the guide was created or copied by the same press; its creation and its
    // move are then undone together.
    if (!view.drag_recorded) {
        if (master) {
            f.ctx.host->checkpoint_font(lang::tr(f.ctx.english, "Déplacer un repère de master", "Move master guide"));
        } else {
            f.ctx.host->checkpoint_glyph(f.glyph, lang::tr(f.ctx.english, "Déplacer un repère", "Move guide"));
        }
        view.drag_recorded = true;
        // The font step copied the whole font: the list is still the same object.
    }
    (*list)[view.selected_guide.index] = moved;
    if (master) f.ctx.host->touch();
    else f.ctx.host->touch_glyph(f.glyph);
}

void transform_drag(PointerFrame& f) {
    EditView& view = f.view;
    if (!f.P) return;
    const Vec2d P = *f.P;
    switch (view.drag) {
        case DragKind::BoxRotate:
        case DragKind::Rotate: {
            // The box waits for real movement so that a click on its ring changes nothing. The
            // Rotate tool acts from the first frame.
            if (view.drag == DragKind::BoxRotate && !view.moved) return;
            // The angle between the pivot's directions to the press and to the pointer: from 30 to
            // 75 degrees the turn is 45 degrees, counted counter-clockwise as the y axis points
            // up. It is measured from the press, as apply_transform needs.
            double angle = std::atan2(P.y - view.pivot.y, P.x - view.pivot.x) -
                           std::atan2(view.press_point.y - view.pivot.y, view.press_point.x - view.pivot.x);
            if (f.in.mods.shift) {
                const double s = 15.0 * std::numbers::pi / 180.0;
                // Shift keeps to multiples of 15 degrees: 52 degrees is 3.47 steps, so 3 steps, or
                // 45 degrees.
                angle = std::round(angle / s) * s;
            }
            view.transform_angle = angle * 180.0 / std::numbers::pi;
            view.transform_scale = {1.0, 1.0};
            once(f, "Rotate", "Tourner");
            apply_transform(f, about(view.pivot, geom::Affine::rotate(angle)));
            return;
        }
        case DragKind::Scale: {
            const Vec2d a{view.press_point.x - view.pivot.x, view.press_point.y - view.pivot.y};
            const Vec2d b{P.x - view.pivot.x, P.y - view.pivot.y};
            double sx = 1.0, sy = 1.0;
            if (f.in.mods.alt) {
                // With Alt each axis has its own factor. A press less than one unit from the pivot
                // along an axis would make the ratio explode, so that axis keeps 1. The lower
                // limit is positive, so this tool does not mirror.
                sx = std::fabs(a.x) >= 1.0 ? std::clamp(b.x / a.x, 0.02, 50.0) : 1.0;
                sy = std::fabs(a.y) >= 1.0 ? std::clamp(b.y / a.y, 0.02, 50.0) : 1.0;
            } else {
                const double la = std::hypot(a.x, a.y);
                // Without Alt one factor serves both axes, the ratio of the distances to the
                // pivot: a press at 100 units and a pointer at 150 give 1.5.
                sx = sy = la >= 1.0 ? std::clamp(std::hypot(b.x, b.y) / la, 0.02, 50.0) : 1.0;
            }
            view.transform_angle = 0.0;
            view.transform_scale = {sx, sy};
            once(f, "Scale", "Mettre à l\u2019échelle");
            apply_transform(f, about(view.pivot, geom::Affine::scale(sx, sy)));
            return;
        }
        case DragKind::BoxScale: {
            if (!view.moved) return;
            const Vec2d A = view.scale_anchor, H = view.handle_start;
            // The factor brings the handle under the pointer while the anchor stays put. With the
            // anchor at 0 and the handle at 200, a pointer at 300 gives 1.5, and one at -100 gives
            // -0.5, which mirrors. A box less than half a unit wide keeps its width.
            double sx = std::fabs(H.x - A.x) >= 0.5 ? std::clamp((P.x - A.x) / (H.x - A.x), -50.0, 50.0) : 1.0;
            double sy = std::fabs(H.y - A.y) >= 0.5 ? std::clamp((P.y - A.y) / (H.y - A.y), -50.0, 50.0) : 1.0;
            const int h = view.drag_handle;
            // Handles 1 and 5, top and bottom, change the height alone; 3 and 7, right and left,
            // the width alone.
            if (h == 1 || h == 5) sx = 1.0;
            if (h == 3 || h == 7) sy = 1.0;
            // Even numbers are corners. Shift gives both axes the size of the factor on the axis
            // where the pointer is farther from the anchor; each keeps its own sign, so a mirrored
            // side stays mirrored.
            if (f.in.mods.shift && h % 2 == 0) {
                const double m = std::fabs(P.x - A.x) >= std::fabs(P.y - A.y) ? std::fabs(sx) : std::fabs(sy);
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            // A factor near zero would flatten the selection onto a line. The limit keeps the
            // sign: -0.01 becomes -0.02.
            if (std::fabs(sx) < 0.02) sx = std::copysign(0.02, sx);
            if (std::fabs(sy) < 0.02) sy = std::copysign(0.02, sy);
            view.transform_angle = 0.0;
            view.transform_scale = {sx, sy};
            once(f, "Scale", "Mettre à l\u2019échelle");
            apply_transform(f, about(A, geom::Affine::scale(sx, sy)));
            return;
        }
        default: return;
    }
}

void drag_frame(PointerFrame& f) {
    EditView& view = f.view;
    // Each kind of drag tests for itself whether P or R is there. Marquee and Shape have no case
    // because they do their work at the release, from the press point and the last pointer.
    switch (view.drag) {
        case DragKind::Move: move_drag(f); break;
        case DragKind::PenHandle: pen_handle_drag(f); break;
        case DragKind::Guide: guide_drag(f); break;
        case DragKind::Note: {
            model::Layer* layer = edited_layer(f.ctx, f.glyph);
            if (!f.R || !view.selected_note || layer == nullptr || *view.selected_note >= layer->notes.size()) break;
            model::Note& note = layer->notes[*view.selected_note];
            // Tested before the undo step, so a click on a note leaves no step behind.
            if (note.x == f.R->x && note.y == f.R->y) break;
            once(f, "Move note", "Déplacer une note");
            note.x = f.R->x;
            note.y = f.R->y;
            f.ctx.host->touch_glyph(f.glyph);
            break;
        }
        case DragKind::Tunni: {
            model::Layer* layer = edited_layer(f.ctx, f.glyph);
            if (!f.R || !view.tunni_target || layer == nullptr || view.tunni_target->first >= layer->contours.size()) break;
            once(f, "Tunni line", "Ligne de Tunni");
            // The second number is the index hit_test found the handle under. The glyph is marked
            // as changed only when the call reports that it did something.
            if (curvature::drag_tunni(layer->contours[view.tunni_target->first], view.tunni_target->second, f.R->x, f.R->y)) {
                f.ctx.host->touch_glyph(f.glyph);
            }
            break;
        }
        case DragKind::Rotate:
        case DragKind::Scale:
        case DragKind::BoxRotate:
        case DragKind::BoxScale: transform_drag(f); break;
        case DragKind::Measure:
        case DragKind::Knife:
            if (f.P && view.tool_line) view.tool_line->second = *f.P;
            break;
        case DragKind::BrushStroke: {
            const auto now = std::chrono::steady_clock::now();
            // Worked out before the tests below, so the pressure is updated on every frame of the
            // stroke, even those that add no sample.
            const double pressure = stroke_pressure(view, *f.ctx.settings, {}, f.in.pointer_screen, frame_seconds(), now);
            if (!f.P) break;
            if (!view.stroke_samples.empty()) {
                const BrushSample& last = view.stroke_samples.back();
                // Samples closer than half a screen pixel to the last one are dropped, 0.25 units
                // at zoom 2, so a resting pen does not pile up points.
                if (std::hypot(last.x - f.P->x, last.y - f.P->y) <= 0.5 / view.zoom) break;
            }
            const std::optional<double> angle = sample_nib_angle(view, *f.ctx.settings, now);
            view.stroke_samples.push_back(BrushSample{angle, f.P->x, f.P->y, pressure});
            break;
        }
        case DragKind::Lasso:
        case DragKind::Pencil:
        case DragKind::Smooth:
        case DragKind::Eraser:
            // The same half-pixel spacing as for the brush, on the shared trace that the release
            // of each of these tools then reads.
            if (f.P && (view.trace.empty() || std::hypot(view.trace.back().x - f.P->x, view.trace.back().y - f.P->y) > 0.5 / view.zoom)) {
                view.trace.push_back(*f.P);
            }
            break;
        default: break;
    }
}

bool point_in_polygon(const std::vector<Vec2d>& poly, double x, double y) {
    bool inside = false;
    // j trails one point behind i and starts at the last point, so the side that closes the
    // polygon is included. For an empty list the loop does not run, so the wrapped value of j is
    // not used.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2d a = poly[i], b = poly[j];
        // Counts the sides crossed by a ray going right from the point; an odd number means
        // inside. In a square from 0 to 10, the point (5, 5) crosses only the side at x = 10. The
        // first test also makes sure that b.y and a.y differ, so the division is valid.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

void shape_release(PointerFrame& f) {
    EditView& view = f.view;
    if (!view.moved || !f.R) return;
    const Vec2d S = view.press_point;
    Vec2d E = *f.R;
    if (f.in.mods.shift) {
        // Shift makes the box square by stretching the shorter side to the longer and keeping the
        // direction of each: from (0, 0), a pointer at (30, -50) becomes (50, -50). For a polygon
        // this changes the radius and the direction as well.
        const double m = std::max(std::fabs(E.x - S.x), std::fabs(E.y - S.y));
        E = {S.x + std::copysign(m, E.x - S.x), S.y + std::copysign(m, E.y - S.y)};
    }
    std::optional<model::Contour> contour;
    std::string label;
    const Tool tool = view.tool;
    if (tool == Tool::Rect || tool == Tool::Ellipse) {
        // A shape less than one unit wide or high is not added, and no undo step is taken.
        if (std::fabs(E.x - S.x) < 1.0 || std::fabs(E.y - S.y) < 1.0) return;
        label = tool == Tool::Rect ? "Rectangle" : "Ellipse";
        contour = tool == Tool::Rect ? edit::rect(S.x, S.y, E.x, E.y) : edit::ellipse(S.x, S.y, E.x, E.y);
    } else if (tool == Tool::Polygon) {
        // The press is the centre of the polygon and the pointer sets its radius.
        const double radius = std::hypot(E.x - S.x, E.y - S.y);
        if (radius < 2.0) return;
        label = lang::tr(f.ctx.english, "Polygone", "Polygon");
        contour = edit::polygon(view.polygon_sides, view.star_ratio > 0.0, S.x, S.y, radius, view.star_ratio);
        // Measured from straight up, so an upward drag leaves the polygon as edit::polygon draws
        // it and a drag to the right turns it by -90 degrees.
        double turn = std::atan2(E.y - S.y, E.x - S.x) - std::numbers::pi / 2.0;
        if (f.in.mods.shift) {
            const double s = 15.0 * std::numbers::pi / 180.0;
            turn = std::round(turn / s) * s;
        }
        const geom::Affine m = about(S, geom::Affine::rotate(turn));
        for (model::Node& n : contour->nodes) {
            const geom::Point q = m.apply({n.x, n.y});
            // The corners go to whole units whatever the step of the frame.
            n.x = std::round(q.x);
            n.y = std::round(q.y);
        }
    } else {
        return;
    }
    std::size_t index = 0;
    // The index is noted inside the edit, where the new contour is the last. Without a change
    // there is nothing to select.
    const bool added = edit_layer(f.ctx, f.glyph, label, [&](model::Layer& l) {
        l.contours.push_back(*contour);
        index = l.contours.size() - 1;
    });
    if (!added) return;
    view.selected_nodes.clear();
    for (std::size_t k = 0; k < contour->nodes.size(); ++k) view.selected_nodes.insert({index, k});
}

// The nodes and anchors inside the marquee join the selection.
void marquee_release(PointerFrame& f, const model::Layer& layer) {
    EditView& view = f.view;
    // The marquee is worked out from screen positions, since press_point was rounded to the step
    // and would shift its corner.
    const ImVec2 canvas_origin(f.in.min.x + view.pan.x, f.in.min.y + view.pan.y);
    auto to_font = [&](ImVec2 s) {
        // The inverse of the mapping in transform_box_hit: y is flipped, and the glyph's origin is
        // taken off after dividing by the zoom.
        return Vec2d{(s.x - canvas_origin.x) / view.zoom - f.origin.x, (canvas_origin.y - s.y) / view.zoom - f.origin.y};
    };
    // release() has checked that both positions are there before calling.
    const Vec2d a = to_font(*view.press_screen), b = to_font(*f.in.pointer_screen);
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto& nodes = layer.contours[ci].nodes;
        for (std::size_t ni = 0; ni < nodes.size(); ++ni) {
            // Handles are taken as well as on-curve nodes. A node exactly on the right or top edge
            // stays out.
            if (nodes[ni].x >= x0 && nodes[ni].x < x1 && nodes[ni].y >= y0 && nodes[ni].y < y1) view.selected_nodes.insert({ci, ni});
        }
    }
    for (std::size_t i = 0; i < layer.anchors.size(); ++i) {
        const model::Anchor& an = layer.anchors[i];
        if (an.x >= x0 && an.x < x1 && an.y >= y0 && an.y < y1) view.selected_anchors.insert(i);
    }
}

// The nodes and anchors inside the lasso's trace join the selection.
void lasso_release(EditView& view, const model::Layer& layer) {
    for (std::size_t ci = 0; ci < layer.contours.size(); ++ci) {
        const auto& nodes = layer.contours[ci].nodes;
        for (std::size_t ni = 0; ni < nodes.size(); ++ni) {
            if (point_in_polygon(view.trace, nodes[ni].x, nodes[ni].y)) view.selected_nodes.insert({ci, ni});
        }
    }
    for (std::size_t i = 0; i < layer.anchors.size(); ++i) {
        if (point_in_polygon(view.trace, layer.anchors[i].x, layer.anchors[i].y)) view.selected_anchors.insert(i);
    }
}

// The knife's line cuts the contours it crosses.
void knife_release(PointerFrame& f) {
    EditView& view = f.view;
    // The line is taken out of the view even when it proves too short to cut, so that it
    // disappears at the release.
    const auto line = std::exchange(view.tool_line, std::nullopt);
    if (!line || std::hypot(line->second.x - line->first.x, line->second.y - line->first.y) <= 1.0) return;
    std::size_t n = 0;
    if (edit_layer(f.ctx, f.glyph, lang::tr(f.ctx.english, "Couteau", "Knife"), [&](model::Layer& l) {
            // n is set from inside the edit, so it stays 0 if the edit does not run, and the
            // status line then reports 0.
            n = edit::knife(l, line->first.x, line->first.y, line->second.x, line->second.y);
        })) {
        // Cutting renumbers nodes and contours, so the old selection no longer fits.
        view.clear_selection();
    }
    f.ctx.host->set_status(common::count_noun(f.ctx.english, n, "contour coupé", "contours coupés", "contour cut", "contours cut"));
}

// The eraser's trace wipes what it went over.
void eraser_release(PointerFrame& f) {
    EditView& view = f.view;
    // The trace is moved out, which leaves the view ready for the next one on every path below.
    std::vector<Vec2d> trace = std::exchange(view.trace, {});
    if (trace.empty()) return;
    std::vector<geom::Point> points;
    for (const Vec2d& p : trace) points.push_back({p.x, p.y});
    if (edit_layer(f.ctx, f.glyph, lang::tr(f.ctx.english, "Gomme", "Eraser"),
                   [&](model::Layer& l) { edit::erase(l, points, view.eraser_radius); })) {
        view.clear_selection();
    }
}

// The angle or the scale a rotation or scaling ended at, in the status line.
void transform_status(PointerFrame& f) {
    const EditView& view = f.view;
    if (view.drag == DragKind::Rotate || view.drag == DragKind::BoxRotate) {
        // A negative number brings its own sign, so only the plus is added by hand: 12.5 reads
        // "+12.5°" and -12.5 reads "-12.5°".
        f.ctx.host->set_status(fmt::format("{} {}{}\u00b0", lang::tr(f.ctx.english, "Rotation", "Rotated"),
                                           view.transform_angle >= 0.0 ? "+" : "", one_decimal(f.ctx.english, view.transform_angle)));
    } else {
        const char* pct = lang::tr(f.ctx.english, "\u00a0%", "%");
        // Factors are shown as percentages: (1.5, 1) reads "150.0% × 100.0%". A mirrored axis
        // shows a negative one.
        f.ctx.host->set_status(fmt::format("{} {}{} \u00d7 {}{}", lang::tr(f.ctx.english, "Échelle", "Scaled"),
                                           one_decimal(f.ctx.english, 100.0 * view.transform_scale.x), pct,
                                           one_decimal(f.ctx.english, 100.0 * view.transform_scale.y), pct));
    }
}

// A guide dropped outside the canvas (or on a ruler) is removed.
void guide_release(PointerFrame& f, model::Layer* layer) {
    EditView& view = f.view;
    if (!f.in.pointer_screen || view.selected_guide.kind > 1) return;
    // The rulers take 16 pixels at the left and top, so dropping a guide on them counts as outside
    // while they are shown.
    const float inset = f.ctx.settings->show_rulers ? 16.f : 0.f;
    const ImVec2 p = *f.in.pointer_screen;
    const bool inside = p.x >= f.in.min.x + inset && p.x <= f.in.max.x && p.y >= f.in.min.y + inset && p.y <= f.in.max.y;
    if (inside) return;
    auto* list = guide_list(f.ctx.host->font(), f.ctx.master_id, layer, view.selected_guide.kind);
    if (list == nullptr || view.selected_guide.index >= list->size()) return;
    // After a real drag the step already holds the guide's first position, so one undo brings it
    // back there. Only a guide that did not move needs a step here.
    if (!view.drag_recorded) checkpoint_guide(f.ctx, view.selected_guide.kind == 1, f.glyph);
    const bool master = view.selected_guide.kind == 1;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(view.selected_guide.index));
    // The index would now name the next guide in the list, or none.
    view.selected_guide = GuideRef{};
    f.ctx.host->set_status(lang::tr(f.ctx.english, "Repère retiré", "Guide removed"));
    if (master) f.ctx.host->touch();
    else f.ctx.host->touch_glyph(f.glyph);
}

// After a move or a brush stroke: moved nodes dropped on a neighbour merge with it, and two
// stroke ends that touch are pointed out.
void dropped_nodes(PointerFrame& f, model::Layer& layer) {
    EditView& view = f.view;
    // Merging is for a move alone; a brush stroke passes here for the hint on touching ends. Nodes
    // merge within one unit.
    const std::size_t merged = view.drag == DragKind::Move ? edit::merge_dropped(layer, view.selected_nodes, 1.0) : 0;
    if (merged > 0) {
        view.selected_nodes.clear();
        f.ctx.host->set_status(common::count_noun(f.ctx.english, merged, "nœud fusionné avec son voisin",
                                                  "nœuds fusionnés avec leurs voisins", "node merged with its neighbour",
                                                  "nodes merged with their neighbours"));
        // No new undo step is taken: the merge belongs to the move that caused it.
        f.ctx.host->touch_glyph(f.glyph);
    }
    // Looked for after the merge, so ends that have just become one are not reported as touching.
    if (!edit::touching_ends(layer, 4.0).empty()) {
        view.join_hint = true;
        f.ctx.host->set_status(fmt::format("{} ({})",
                                           lang::tr(f.ctx.english, "Deux bouts se touchent\u00a0: Tracé \u203a Ouvrir et joindre \u203a "
                                                                   "Fusionner les traits qui se touchent",
                                                    "Two ends touch: Path \u203a Open and join \u203a Join touching "
                                                    "strokes"),
                                           common::mac_shortcut("Ctrl+J")));
    }
}

void release(PointerFrame& f) {
    EditView& view = f.view;
    // These steer a drag in progress and have no use in the work below, so they go first, whatever
    // the kind of drag.
    view.grab_target.reset();
    view.grab.reset();
    view.snap_hint.reset();
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    switch (view.drag) {
        case DragKind::Marquee:
            if (view.moved && f.in.pointer_screen && view.press_screen && layer != nullptr) marquee_release(f, *layer);
            break;
        case DragKind::Lasso:
            if (view.moved && view.trace.size() >= 3 && layer != nullptr) lasso_release(view, *layer);
            view.trace.clear();
            break;
        case DragKind::Shape: shape_release(f); break;
        case DragKind::BrushStroke: finish_brush_stroke(view, f.ctx, f.glyph, view.zoom); break;
        case DragKind::Pencil: finish_pencil_trace(view, f.ctx, f.glyph, view.zoom); break;
        case DragKind::Smooth: finish_smooth_trace(view, f.ctx, f.glyph, view.zoom); break;
        case DragKind::Knife: knife_release(f); break;
        case DragKind::Eraser: eraser_release(f); break;
        case DragKind::Rotate:
        case DragKind::Scale:
        case DragKind::BoxRotate:
        case DragKind::BoxScale:
            view.drag_snapshot.reset();
            // A press that changed nothing took no step, and then there is no angle or scale to
            // report.
            if (view.drag_recorded) transform_status(f);
            break;
        case DragKind::Guide: guide_release(f, layer); break;
        default: break;
    }
    if ((view.drag == DragKind::Move || view.drag == DragKind::BrushStroke) && view.moved && layer != nullptr) {
        dropped_nodes(f, *layer);
    }
    // Cleared last, because transform_status and dropped_nodes above still read the kind of drag.
    view.drag = DragKind::None;
    view.press_screen.reset();
}

// A press in a ruler band creates a guide there (an Alt press, a guide of the master), slanted
// with the italic angle on the left ruler when snapping follows it. False outside the bands.
bool ruler_press(PointerFrame& f) {
    EditView& view = f.view;
    const PointerInput& in = f.in;
    const ImVec2 p = *in.pointer_screen;
    // Each band leaves out the corner where the rulers meet, so a press there creates no guide.
    const bool top = p.y < in.min.y + 16.f && p.x >= in.min.x + 16.f;
    const bool left = p.x < in.min.x + 16.f && p.y >= in.min.y + 16.f;
    if (!(top || left)) return false;
    model::Font& font = f.ctx.host->font();
    double angle = 0.0;
    if (left) {
        angle = 90.0;
        if (const model::Master* m = font.master(f.ctx.master_id); m && f.ctx.settings->snap_italic) {
            const double a = std::fabs(m->italic_angle);
            // The guide leans with the letters: an italic angle of 12 degrees, of either sign,
            // gives 78. Under 0.05 degrees the font counts as upright, and beyond 60 the angle is
            // ignored; both keep the vertical.
            if (a >= 0.05 && a <= 60.0) angle = 90.0 - a;
        }
    }
    view.clear_selection();
    const std::uint8_t kind = in.mods.alt ? 1 : 0;
    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    auto* list = guide_list(font, f.ctx.master_id, layer, kind);
    // Without a list no guide is made, but the press is still used up and does not reach the
    // outline below the ruler.
    if (list != nullptr) {
        checkpoint_guide(f.ctx, kind == 1, f.glyph);
        // A whole-font step copies the font; the list pointer stays valid.
        list->push_back(model::Guide{f.R->x, f.R->y, angle, false});
        view.selected_guide = GuideRef{kind, list->size() - 1};
        // Guides may be hidden at this moment, and the new one has to be seen to be placed.
        f.ctx.host->show_guides();
        // The drag that follows belongs to the step taken above, so one undo removes the guide
        // wherever it was dropped.
        view.drag_recorded = true;
        view.drag = DragKind::Guide;
        if (kind == 1) f.ctx.host->touch();
        else f.ctx.host->touch_glyph(f.glyph);
    }
    return true;
}

// A Select press on a handle of the selection's box starts scaling it (about the opposite
// handle, or the centre with Alt), on its rotation ring rotating it. False elsewhere.
bool box_press(PointerFrame& f, const model::Layer& copy) {
    EditView& view = f.view;
    const PointerInput& in = f.in;
    const ImVec2 canvas_origin(in.min.x + view.pan.x, in.min.y + view.pan.y);
    const auto box = transform_box_hit(in.pointer_screen, view.selected_nodes, copy, f.origin, canvas_origin, view.zoom);
    if (!box) return false;
    const auto bounds = edit::selection_bounds(copy, view.selected_nodes);
    Vec2d centre{};
    geom::Rect b{};
    if (bounds) {
        b = *bounds;
        centre = {(b.x0 + b.x1) / 2.0, (b.y0 + b.y1) / 2.0};
    }
    view.pivot = centre;
    // The reference state for apply_transform, which works from it on every frame. It is shared as
    // const, so the drag cannot alter it.
    view.drag_snapshot = std::make_shared<const model::Layer>(copy);
    view.transform_angle = 0.0;
    view.transform_scale = {1.0, 1.0};
    if (*box == box_rotate) {
        view.drag = DragKind::BoxRotate;
    } else {
        // The handle's place on the selection itself, not on the frame drawn 6 pixels outside it,
        // so that a factor of 1 matches the true bounds.
        view.handle_start = box_handle_point(b.x0, b.y0, b.x1, b.y1, *box);
        // Four places on is the opposite handle: dragging the top right corner, 2, holds the
        // bottom left one, 6. With Alt the centre stays still and both sides move.
        view.scale_anchor = in.mods.alt ? centre : box_handle_point(b.x0, b.y0, b.x1, b.y1, *box + 4);
        view.drag = DragKind::BoxScale;
        view.drag_handle = static_cast<std::uint8_t>(*box);
    }
    return true;
}

// A press of the Pen or Spiro on the glyph's box or on nothing snaps, unless Ctrl is held.
Vec2d snapped_press(const PointerFrame& f, const Hit& hit, const model::Layer& copy, Vec2d point) {
    // On a node or segment the tool works from the hit, so the point stays as it is. With Ctrl it
    // is merely the rounded pointer.
    if (!f.in.mods.control && (hit.kind == HitKind::Cell || hit.kind == HitKind::Nothing)) {
        const SnapResult s = snap_point(f.ctx.english, f.ctx.host->font(), *f.ctx.settings, f.ctx.master_id, copy, {}, std::nullopt, point,
                                        tolerance(f.view));
        point = round_snapped(s, f.step);
    }
    return point;
}

// Where a Pen press puts its node: with Shift, in a constrained direction from the last
// on-curve node of the contour in progress; then snapped.
Vec2d pen_point(const PointerFrame& f, const Hit& hit, const model::Layer& copy) {
    const EditView& view = f.view;
    const model::Font& font = f.ctx.host->font();
    Vec2d point = *f.R;
    if (f.in.mods.shift && view.pen_contour && *view.pen_contour < copy.contours.size()) {
        const auto& nodes = copy.contours[*view.pen_contour].nodes;
        for (std::size_t k = nodes.size(); k-- > 0;) {
            if (model::is_on_curve(nodes[k].kind)) {
                // The direction is measured from a node on the curve; a handle at the end of the
                // list would give a wrong origin.
                point = round_point(constrain_direction({nodes[k].x, nodes[k].y}, point,
                                                        italic_slope(font, *f.ctx.settings, f.ctx.master_id)),
                                    f.step);
                break;
            }
        }
    }
    return snapped_press(f, hit, copy, point);
}

// A Brush press starts a stroke with its first sample.
void brush_press(PointerFrame& f) {
    EditView& view = f.view;
    // The last stroke's samples and pressure must be cleared before stroke_pressure is called, or
    // the new stroke would begin with the old one's values.
    view.stroke_samples.clear();
    view.speed_pressure = 1.0;
    view.last_pointer = f.in.pointer_screen;
    const auto now = std::chrono::steady_clock::now();
    const double pressure = stroke_pressure(view, *f.ctx.settings, {}, f.in.pointer_screen, frame_seconds(), now);
    const std::optional<double> angle = sample_nib_angle(view, *f.ctx.settings, now);
    // The sample keeps the exact pointer position, not the rounded one, so the stroke does not
    // take on the steps of the grid.
    view.stroke_samples.push_back(BrushSample{angle, f.P->x, f.P->y, pressure});
    view.drag = DragKind::BrushStroke;
}

// A Shape builder press merges the overlapping closed contours under it (Alt: carves the
// area out); a press where none overlap says how the tool works.
void shape_builder_press(PointerFrame& f) {
    const bool carve = f.in.mods.alt;
    // edit_layer says whether the layer changed, and that answer alone decides between the
    // confirmation and the instructions.
    if (edit_layer(f.ctx, f.glyph, lang::tr(f.ctx.english, "Constructeur de formes", "Shape builder"),
                   [&](model::Layer& l) { edit::shape_builder(l, carve, f.P->x, f.P->y); })) {
        f.view.clear_selection();
        f.ctx.host->set_status(carve ? lang::tr(f.ctx.english, "Zone retirée.", "Area removed.")
                                     : lang::tr(f.ctx.english, "Contours fusionnés.", "Contours merged."));
    } else {
        f.ctx.host->set_status(expand_key_placeholders(
            lang::tr(f.ctx.english, "Cliquez là où des contours fermés se chevauchent ({alt}\u00a0: zone à retirer).",
                     "Click where closed contours overlap ({alt}: area to remove).")));
    }
}

void press(PointerFrame& f, const Hit& hit) {
    EditView& view = f.view;
    const PointerInput& in = f.in;
    // Marks a press as open. interact looks for it before it measures the movement and before it
    // treats a release, so a release without its press does nothing.
    view.press_screen = in.pointer_screen;
    view.press_point = *f.R;
    view.drag_last = *f.R;
    // moved and drag_recorded start afresh for each press; together they decide whether the drag
    // has begun and whether its undo step is taken.
    view.moved = false;
    view.drag_recorded = false;
    view.edited_guide = GuideRef{};
    view.snap_hint.reset();
    const Tool tool = in.tool;

    // A press in a ruler band creates a guide there.
    if (f.ctx.settings->show_rulers && tool != Tool::Hand && tool != Tool::Zoom && in.pointer_screen && ruler_press(f)) {
        return;
    }

    model::Layer* layer = edited_layer(f.ctx, f.glyph);
    static const model::Layer empty;
    // A full copy, because a press can change the live layer while its handler still reads nodes
    // from the state the hit was found in. It also serves as the snapshot for scaling and
    // rotating.
    const model::Layer copy = layer != nullptr ? *layer : empty;
    switch (tool) {
        case Tool::Select: {
            // The box is asked first, since its handles can lie over other parts of the drawing
            // that would otherwise take the press.
            if (box_press(f, copy)) return;
            select_press(view, f.ctx, f.glyph, hit, in.mods, copy, *f.R);
            return;
        }
        case Tool::Lasso:
            if (!in.mods.shift) view.clear_selection();
            view.trace = {*f.P};
            view.drag = DragKind::Lasso;
            return;
        case Tool::Pen: {
            const Vec2d point = pen_point(f, hit, copy);
            pen_press(view, f.ctx, f.glyph, hit, point);
            return;
        }
        case Tool::Spiro: {
            const Vec2d point = snapped_press(f, hit, copy, *f.R);
            spiro_press(view, f.ctx, f.glyph, hit, in.mods.alt, point);
            return;
        }
        case Tool::Seam:
            if (layer != nullptr) seam_press(view, f.ctx, hit, copy);
            return;
        case Tool::Knife:
            // The line starts with no length; drag_frame moves its second end, and knife_release
            // ignores it if it stays within one unit.
            view.tool_line = std::pair{*f.P, *f.P};
            view.drag = DragKind::Knife;
            return;
        case Tool::Eraser:
            view.trace = {*f.P};
            view.drag = DragKind::Eraser;
            return;
        case Tool::Brush: brush_press(f); return;
        case Tool::Pencil:
        case Tool::Smooth:
            view.trace = {*f.P};
            view.drag = tool == Tool::Pencil ? DragKind::Pencil : DragKind::Smooth;
            return;
        case Tool::Note: annotation_press(view, f.ctx, f.glyph, hit, *f.R); return;
        case Tool::ShapeBuilder: shape_builder_press(f); return;
        case Tool::Rotate:
        case Tool::Scale: {
            // With no nodes selected the pivot stays at (0, 0), the glyph's origin.
            Vec2d centre{};
            if (!view.selected_nodes.empty()) {
                if (auto b = edit::selection_bounds(copy, view.selected_nodes)) centre = {(b->x0 + b->x1) / 2.0, (b->y0 + b->y1) / 2.0};
            }
            view.pivot = centre;
            view.drag_snapshot = std::make_shared<const model::Layer>(copy);
            view.transform_angle = 0.0;
            view.transform_scale = {1.0, 1.0};
            view.drag = tool == Tool::Rotate ? DragKind::Rotate : DragKind::Scale;
            return;
        }
        case Tool::Rect:
        case Tool::Ellipse:
        // Nothing is added yet: shape_release builds the contour from press_point and the place of
        // the release.
        case Tool::Polygon: view.drag = DragKind::Shape; return;
        case Tool::Measure:
            view.tool_line = std::pair{*f.P, *f.P};
            view.drag = DragKind::Measure;
            return;
        default: return;  // hand, zoom, text and liquid: nothing is pressed on the outline
    }
}

}  // namespace

void interact(EditView& view, const CanvasContext& ctx, const std::vector<LineItem>& items, const PointerInput& in) {
    if (ctx.host == nullptr) return;
    model::Font& font = ctx.host->font();
    const auto glyph = view.current_glyph_index(font);
    Vec2d origin{};
    for (const LineItem& it : items) {
        // Moves the work into the current glyph's coordinates. If it has no item in the line, the
        // origin stays at (0, 0).
        if (it.entry == view.current) origin = {it.x, it.y};
    }
    // Whole units by default; tenths with Ctrl held or when the settings do not ask for whole
    // coordinates.
    const double step = in.mods.control || !ctx.settings->int_coords ? 0.1 : 1.0;
    // The glyph index falls back to 0 merely to fill the structure. press, drag_frame and release
    // are called only when glyph has a value.
    PointerFrame f{view, ctx, in, glyph.value_or(0), origin, step, std::nullopt, std::nullopt};
    if (in.pointer) {
        f.P = Vec2d{in.pointer->x - origin.x, in.pointer->y - origin.y};
        f.R = round_point(*f.P, step);
    }

    // The text tool and the camera tools have their own roads.
    const bool glyph_tool = in.tool != Tool::Text && in.tool != Tool::Hand && in.tool != Tool::Zoom;
    Hit hit;
    if (in.live && glyph && !in.solid && f.P) {
        static const model::Layer empty;
        const model::Layer* layer = edited_layer(ctx, *glyph);
        // Taken before the press is handled. The double click below uses this same hit, so it
        // refers to the outline as it was before the press.
        hit = hit_test(ctx, layer != nullptr ? *layer : empty, items, *f.P, *in.pointer, view.zoom);
    }
    if (in.pressed && in.live && !in.solid && f.R && glyph_tool && in.tool != Tool::Liquid) {
        if (glyph) press(f, hit);
    } else if (in.pressed && in.live && in.tool == Tool::Text && in.pointer) {
        std::size_t best = 0;
        double best_d = std::numeric_limits<double>::infinity();
        // There is one caret place more than there are items, hence the <=: three glyphs have four
        // places, from before the first to after the last.
        for (std::size_t k = 0; k <= items.size(); ++k) {
            const double d = std::fabs(caret_x(items, k) - in.pointer->x);
            if (d < best_d) {
                best_d = d;
                best = k;
            }
        }
        view.cursor = std::min(best, view.edit_line.size());
        if (!view.edit_line.empty()) {
            // The glyph left of the caret becomes the current one: caret 3 selects glyph 2. Before
            // the first glyph, caret 0 selects glyph 0.
            view.set_current(std::min(view.edit_line.size() - 1, view.cursor == 0 ? 0 : view.cursor - 1));
        }
    }

    // Double click with the Select tool.
    if (in.double_clicked && in.live && !in.solid && glyph && in.tool == Tool::Select) {
        switch (hit.kind) {
            case HitKind::Node:
                edit_layer(ctx, *glyph, lang::tr(ctx.english, "Lisse ou angle", "Smooth or corner"),
                           [&](model::Layer& l) { edit::toggle_smooth(l, {{hit.first, hit.second}}); });
                break;
            case HitKind::Segment: {
                const model::Layer* layer = edited_layer(ctx, *glyph);
                if (layer != nullptr && hit.first < layer->contours.size()) {
                    view.selected_nodes.clear();
                    // All the contour's nodes are selected, handles included, unlike the single
                    // press, which takes the on-curve ones.
                    for (std::size_t k = 0; k < layer->contours[hit.first].nodes.size(); ++k) view.selected_nodes.insert({hit.first, k});
                }
                break;
            }
            case HitKind::Component: {
                const model::Layer* layer = edited_layer(ctx, *glyph);
                if (layer != nullptr && hit.first < layer->components.size()) {
                    // The component's base glyph goes into the line just after the current one and
                    // becomes current, so it can be edited beside the glyph that uses it.
                    const std::size_t at = std::min(view.current + 1, view.edit_line.size());
                    view.edit_line.insert(view.edit_line.begin() + static_cast<std::ptrdiff_t>(at), layer->components[hit.first].base);
                    view.set_current(at);
                    view.clear_selection();
                }
                break;
            }
            case HitKind::Guide:
                view.selected_guide = GuideRef{hit.guide_kind, hit.first};
                // Must come after the press above, which resets edited_guide even when both happen
                // in the same frame.
                view.edited_guide = view.selected_guide;
                break;
            case HitKind::Cell: view.set_current(hit.first); break;
            default: break;
        }
    }

    // The drag of this frame.
    if (in.down && view.press_screen && in.pointer_screen && !view.moved) {
        // A movement of up to 2.5 screen pixels still counts as a click. Once set, moved stays
        // true until the next press, so coming back to the start does not turn the drag into a
        // click again.
        if (std::hypot(in.pointer_screen->x - view.press_screen->x, in.pointer_screen->y - view.press_screen->y) > 2.5f) {
            view.moved = true;
        }
    }
    // Runs in the frame of the press too, as press() may just have set the kind of drag. It comes
    // before the release, so the last position is used before the drag ends.
    if (in.down && glyph && view.drag != DragKind::None && view.drag != DragKind::Pan) drag_frame(f);
    if (in.released && view.press_screen && view.drag != DragKind::Pan) {
        if (glyph) {
            release(f);
        } else {
            // The current glyph is gone, so there is nothing to finish; the state is cleared
            // without touching the font.
            view.drag = DragKind::None;
            view.press_screen.reset();
        }
    }
    // Catches whatever the release did not end. After a normal release the drag is already None
    // and this changes nothing more.
    if (!in.down && view.drag != DragKind::Pan) {
        // A stroke whose release never came (the pointer was lost) ends as on release.
        if (view.drag == DragKind::BrushStroke && glyph) finish_brush_stroke(view, ctx, *glyph, view.zoom);
        view.drag_snapshot.reset();
        view.drag = DragKind::None;
    }
}

}  // namespace quillery::ui::editview
