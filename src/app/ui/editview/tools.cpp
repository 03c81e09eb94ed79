// The tool table, the tool rail beside the canvas, the tool switch and the small texts the
// tools share (key symbols in hints, the unaligned-components message).
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/settings/settings.h"
#include "app/theme/scripts.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/editview/brush.h"
#include "app/ui/editview/editview.h"
#include "app/ui/editview/internal.h"
#include "app/ui/editview/pressure.h"
#include "core/edit/edit.h"
#include "core/model/font.h"

namespace quillery::ui::editview {

using icons::Icon;

// The order of the entries is the order of the buttons in the rail, and tool_options finds the
// name of the current tool here too. The list is a function-local static: it is built on the first
// call, and the reference stays valid until the program ends. Each entry holds the shortcut text,
// the French name, the tool, its icon and the English name. A new entry has to go with tool_count,
// since rail_button_size divides the height by that constant and not by the length of this list.
const std::vector<ToolRailEntry>& tool_table() {
    static const std::vector<ToolRailEntry> table = {
        {"V", "Sélection", Tool::Select, Icon::Pointer, "Select"},
        {"Q", "Lasso", Tool::Lasso, Icon::Lasso, "Lasso"},
        {"P", "Plume", Tool::Pen, Icon::PenNib, "Pen"},
        {"O", "Spiro", Tool::Spiro, Icon::Spiro, "Spiro"},
        {"C", "Crayon", Tool::Pencil, Icon::Pencil, "Pencil"},
        {"A", "Adoucir", Tool::Smooth, Icon::Smooth, "Smooth"},
        {"B", "Pinceau", Tool::Brush, Icon::Brush, "Brush"},
        {"Shift+L", "Liquide", Tool::Liquid, Icon::Drop, "Liquid"},
        {"E", "Couteau", Tool::Knife, Icon::Knife, "Knife"},
        {"J", "Couture", Tool::Seam, Icon::Seam, "Seam"},
        {"Shift+E", "Gomme", Tool::Eraser, Icon::Eraser, "Eraser"},
        {"Shift+M", "Constructeur de formes", Tool::ShapeBuilder, Icon::ShapeBuilder, "Shape builder"},
        {"F", "Rectangle", Tool::Rect, Icon::Rectangle, "Rectangle"},
        {"Shift+F", "Ellipse", Tool::Ellipse, Icon::Circle, "Ellipse"},
        {"G", "Polygone", Tool::Polygon, Icon::Pentagon, "Polygon"},
        {"R", "Rotation", Tool::Rotate, Icon::Rotate, "Rotate"},
        {"S", "Échelle", Tool::Scale, Icon::Scale, "Scale"},
        {"T", "Texte", Tool::Text, Icon::Text, "Text"},
        {"N", "Annotation", Tool::Note, Icon::Annotation, "Annotation"},
        {"L", "Mesure", Tool::Measure, Icon::Ruler, "Measure"},
        {"H", "Main", Tool::Hand, Icon::Hand, "Hand"},
        {"Z", "Zoom", Tool::Zoom, Icon::Zoom, "Zoom"},
    };
    return table;
}

// Shares the height between tool_count buttons once the n - 1 gaps between them are taken off,
// then rounds down so that the column does not grow past its space by fractions. With 22 buttons
// and a spacing of 4, a height of 700 gives (700 - 84) / 22 = 28; a height of 800 gives 32.5, held
// at 30; a height of 600 gives 23.5, raised to 24, and the column is then taller than the space.
float rail_button_size(float available_height, float spacing) {
    const float n = static_cast<float>(tool_count);
    return std::floor(std::clamp((available_height - (n - 1.f) * spacing) / n, 24.f, 30.f));
}

// Both names come from the table entry, and the shortcut goes through mac_shortcut so that the
// tooltip writes keys the same way as the hints built by expand_key_placeholders.
std::string rail_tooltip(bool english, const ToolRailEntry& entry) {
    return fmt::format("{} ({})", lang::tr(english, entry.french, entry.english), common::mac_shortcut(entry.shortcut));
}

void tool_rail(EditView& view, const CanvasContext& ctx) {
    const theme::Palette p = *ctx.palette;
    // The size is worked out once per frame, before the first button is drawn, because the
    // available height shrinks as items are added.
    const float size = rail_button_size(ImGui::GetContentRegionAvail().y, ImGui::GetStyle().ItemSpacing.y);
    for (const ToolRailEntry& entry : tool_table()) {
        const std::string tip = rail_tooltip(ctx.english, entry);
        // A click goes through select_tool and does not write view.tool here: changing tools can
        // also alter the layer being drawn and has to leave an undo step.
        if (common::icon_toggle(p, entry.icon, view.tool == entry.tool, tip, size).clicked) {
            select_tool(view, ctx, entry.tool);
        }
    }
}

// Switches tools and turns whatever the switch does to the outline into an undo step. The layer
// being edited is looked up first, a copy is kept if a pen contour is in progress, and set_tool
// then gets a pointer to the live layer. Without a host there is no font to edit, so set_tool gets
// a null layer and nothing is recorded.
void select_tool(EditView& view, const CanvasContext& ctx, Tool tool) {
    model::Layer* edited = nullptr;
    std::optional<std::size_t> glyph;
    if (ctx.host != nullptr) {
        model::Font& font = ctx.host->font();
        glyph = view.current_glyph_index(font);
        if (glyph) {
            // The lookup uses find because a glyph may have no layer with this id; edited then
            // stays null and neither a copy nor a step is made.
            auto it = font.glyphs[*glyph].layers.find(ctx.layer_id);
            if (it != font.glyphs[*glyph].layers.end()) edited = &it->second;
        }
    }
    // The contour in progress may be removed: that removal is a step of its own.
    std::optional<model::Layer> before;
    // The copy has to be taken before set_tool, which may change the layer through the pointer. It
    // is limited to the case of a pen contour in progress, so an ordinary tool switch does not pay
    // for copying a whole layer.
    if (edited != nullptr && view.pen_contour) before = *edited;
    const bool changed = set_tool(view, tool, edited);
    if (ctx.host != nullptr) {
        // All three conditions are needed: set_tool reported a change, there is an earlier state
        // to return to, and the glyph it belongs to is known. The copy is moved into the step, so
        // before must not be read after this block.
        if (changed && before && glyph) {
            ctx.host->commit_glyph_step(*glyph, std::move(*before), lang::tr(ctx.english, "Plume", "Pen"));
            ctx.host->touch_glyph(*glyph);
        }
        // The action is recorded for each switch made with a host, whether or not the outline
        // changed.
        ctx.host->record_action(fmt::format("outil {}", tool_name(tool)));
    }
}

// Gives the symbol of one modifier key. The name is passed to mac_shortcut with a plus after it,
// the form a modifier has inside a shortcut such as Shift+L, and any plus left at the end is then
// removed. If the text came back unchanged, "Shift+" would end as "Shift".
std::string key_symbol(std::string_view key) {
    std::string s = common::mac_shortcut(std::string(key) + "+");
    while (!s.empty() && s.back() == '+') s.pop_back();
    return s;
}

// Replaces the markers {alt}, {shift}, {cmd} and {ctrl} in a hint with key symbols. The texts from
// tool_hint still hold these markers, so they must pass through here before they are shown. Text
// without markers comes back as it was, and a marker may occur several times.
std::string expand_key_placeholders(std::string_view text) {
    std::string out(text);
    auto replace_all = [&](std::string_view from, const std::string& to) {
        std::size_t at = 0;
        while ((at = out.find(from, at)) != std::string::npos) {
            out.replace(at, from.size(), to);
            // The search resumes after the inserted text, so a replacement is not searched again
            // and the loop ends even if a symbol contained the marker itself.
            at += to.size();
        }
    };
    replace_all("{alt}", key_symbol("Alt"));
    replace_all("{shift}", key_symbol("Shift"));
    // The {cmd} marker takes the symbol of "Ctrl" as shortcuts write it, while {ctrl} below is a
    // fixed character for the Control key itself. The two markers are not interchangeable in a
    // hint.
    replace_all("{cmd}", key_symbol("Ctrl"));
    replace_all("{ctrl}", "\u2303");
    return out;
}

// Builds one message for the whole list, or nothing when the list is empty, so the caller can tell
// "no message" from an empty text. The names are joined in the order given: "acute" and "grave"
// become "acute, grave".
std::optional<std::string> unaligned_components_message(bool english, const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& n : names) {
        // The separator goes in front of a name once something has been written, which leaves no
        // comma at the start or the end.
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    // Both language versions are formatted before tr picks one, since they are plain arguments.
    return lang::tr(english, fmt::format("Composant désaligné (Composants \u203a Aligné pour le replacer)\u00a0: {}", joined),
                    fmt::format("Component unaligned (Components \u203a Aligned to snap it back): {}", joined));
}

}  // namespace quillery::ui::editview

namespace quillery::ui::editview {

// Gives the one-line help of a tool with its key markers still in place; tool_options expands them
// when it draws the text. A new marker in one of these texts must also be added to
// expand_key_placeholders, or it would be shown as written. The two languages carry their own
// markers, so a change to one text has to be repeated in the other.
std::string_view tool_hint(bool english, Tool tool) {
    switch (tool) {
        case Tool::Select:
            return lang::tr(english, "Clic sur un nœud, un segment ou dans un contour · glisser : déplacer, cadre · {shift} : ajoute à la sélection · {alt} + clic sur un segment : droite ou courbe",
                            "Click a node, a segment or inside a contour · drag: move, marquee · {shift}: add to the selection · {alt} + click a segment: line or curve");
        case Tool::Lasso:
            return lang::tr(english, "Glisser pour cerner les nœuds à sélectionner · {shift}\u00a0: ajoute à la sélection",
                            "Drag around the nodes to select · {shift}: add to the selection");
        case Tool::Pen:
            return lang::tr(english, "Clic\u00a0: point d’angle · glisser\u00a0: poignées de courbe · premier nœud\u00a0: fermer · bout d’un tracé ouvert\u00a0: le prolonger · Entrée ou Échap\u00a0: terminer",
                            "Click: corner point · drag: curve handles · first node: close · end of an open path: continue it · Enter or Esc: finish");
        case Tool::Spiro:
            return lang::tr(english, "Clic\u00a0: point lisse · {alt} + clic\u00a0: point d’angle · premier point\u00a0: fermer · Entrée\u00a0: terminer · les poignées sont calculées, la courbure reste continue",
                            "Click: smooth point · {alt} + click: corner point · first point: close · Enter: finish · handles are computed, curvature stays continuous");
        case Tool::Seam:
            return lang::tr(english, "Clic sur un point à coudre (bout ouvert\u00a0: Pont · nœud\u00a0: Tangence) ou sur le tracé d’un contour fermé (Bord à bord) · réglages dans le panneau Couture",
                            "Click a point to sew (open end: Bridge · node: Tangent) or the outline of a closed contour (Edge to edge) · settings in the Seam panel");
        case Tool::Knife:
            return lang::tr(english, "Glisser un segment à travers un contour fermé\u00a0: là où il entre puis ressort, le contour est fendu en deux\u00a0; au-delà des deux bouts, rien n’est coupé",
                            "Drag a line across a contour: it is cut into two closed contours");
        case Tool::Eraser:
            return lang::tr(english, "Frottez\u00a0: le passage est retiré des contours fermés · les squelettes ne bougent pas",
                            "Rub: the stroke is removed from the closed contours · skeletons stay");
        case Tool::ShapeBuilder:
            return lang::tr(english, "Clic dans un chevauchement\u00a0: les contours fermés qui s’y superposent fusionnent · {alt} + clic\u00a0: la zone commune est retirée (un seul contour\u00a0: supprimé)",
                            "Click an overlap: the closed contours there merge · {alt} + click: the shared area is removed (a single contour: deleted)");
        case Tool::Rotate:
            return lang::tr(english, "Glisser autour du centre de la sélection · {shift}\u00a0: pas de 15°",
                            "Drag around the selection centre · {shift}: 15° steps");
        case Tool::Scale:
            return lang::tr(english, "Glisser depuis le centre de la sélection · {alt}\u00a0: échelle libre en x et y",
                            "Drag from the selection centre · {alt}: free x and y scale");
        // Rect and Ellipse share a text because Shift does the same for both: it makes the sides
        // or the axes equal.
        case Tool::Rect:
        case Tool::Ellipse:
            return lang::tr(english, "Glisser pour tracer · {shift}\u00a0: carré ou cercle",
                            "Drag to draw · {shift}: square or circle");
        case Tool::Polygon:
            return lang::tr(english, "Glisser depuis le centre · {shift}\u00a0: premier sommet en haut, pas de 15°",
                            "Drag from the centre · {shift}: first vertex up, 15° steps");
        case Tool::Pencil:
            return lang::tr(english, "Dessinez à main levée\u00a0: le trait devient des courbes, fermées si les bouts se touchent · Tracé \u203a Simplifier pour lisser davantage",
                            "Draw freehand: the stroke becomes curves, closed when the ends meet · Path \u203a Simplify to smooth further");
        case Tool::Smooth:
            return lang::tr(english, "Frottez un tracé\u00a0: la portion frottée se lisse et perd des nœuds, ses deux bouts restent en place · les contours sélectionnés seuls s’il y a une sélection",
                            "Rub a path: the rubbed portion gets smoother and loses nodes, its two ends stay put · selected contours only when there is a selection");
        case Tool::Note:
            return lang::tr(english, "Clic\u00a0: poser la note · glisser\u00a0: déplacer · Suppr\u00a0: retirer · les notes restent dans le fichier, jamais dans la fonte",
                            "Click: place the note · drag: move · Delete: remove · notes stay in the file, never in the font");
        case Tool::Text:
            return lang::tr(english, "Tapez du texte · flèches\u00a0: curseur · {alt} + flèches\u00a0: crénage de la paire",
                            "Type text · arrows: caret · {alt} + arrows: kern the pair");
        case Tool::Measure:
            return lang::tr(english, "Glisser entre deux points pour mesurer", "Drag between two points to measure");
        case Tool::Hand:
            return lang::tr(english, "Glisser pour déplacer la vue · la barre d’espace le fait avec n’importe quel outil",
                            "Drag to pan · the space bar does it with any tool");
        case Tool::Zoom:
            return lang::tr(english, "Clic\u00a0: agrandir · {alt} + clic\u00a0: réduire · pincer ou {cmd} + molette\u00a0: zoom continu",
                            "Click: zoom in · {alt} + click: zoom out · pinch or {cmd} + wheel: continuous zoom");
        // Brush and Liquid arrive here and get an empty text. tool_options returns before asking
        // for a hint for either of them.
        default: return {};
    }
}

// Describes the measured line as length, signed offsets and angle. A line from (0, 0) to (3, 4)
// reads "5.0 u · Δx 3 · Δy 4 · 53.1°". The result is empty when there is no line or when it is too
// short to measure, and tool_options then shows the hint of the tool.
std::optional<std::string> measure_readout(const std::optional<std::pair<Vec2d, Vec2d>>& line) {
    if (!line) return std::nullopt;
    const double dx = line->second.x - line->first.x, dy = line->second.y - line->first.y;
    const double d = std::hypot(dx, dy);
    // Written as a negated comparison so that a NaN length is refused as well: NaN > 0.5 is false,
    // whereas a test for d <= 0.5 would let it through. A length of exactly 0.5 is refused too.
    if (!(d > 0.5)) return std::nullopt;
    // Rounding a small negative number gives negative zero, which would be printed as "-0". An
    // offset of -0.3 rounds to -0.0, compares equal to 0.0 and is replaced by plain zero.
    auto whole = [](double v) { return std::round(v) == 0.0 ? 0.0 : std::round(v); };
    // The length keeps one decimal while the offsets are whole, so the printed numbers need not
    // agree exactly. atan2 gives an angle from -180° to 180°, measured from the first point to the
    // second, so drawing the line the other way turns the angle by 180°.
    return fmt::format("{:.1f} u · Δx {:.0f} · Δy {:.0f} · {:.1f}°", d, whole(dx), whole(dy),
                       std::atan2(dy, dx) * 180.0 / 3.14159265358979323846);
}

// Draws the snap switch and the menu of its targets, for the Select, Pen and Spiro tools. Both
// edit the live settings through a reference and report into one flag, so a frame saves the
// settings at most once. Without a host there are no settings and nothing is drawn.
void snap_control(const CanvasContext& ctx) {
    if (ctx.host == nullptr) return;
    settings::Settings& s = ctx.host->settings();
    const theme::Palette& p = *ctx.palette;
    bool changed = false;
    // The tooltip is expanded here because it uses the same key markers as the tool hints.
    const std::string tip = expand_key_placeholders(
        lang::tr(ctx.english, "Les nœuds glissés et les clics de plume rejoignent les nœuds, repères, métriques et grille à moins de 6\u00a0px · {ctrl} tenu\u00a0: sans aimant ni arrondi à l’unité (dixième d’unité) · {shift}\u00a0: angles 0, 45, 90°",
                 "Dragged nodes and pen clicks join nearby nodes, guides, metrics and grid within 6 px · hold {ctrl}: no snapping and no rounding to whole units (tenths) · {shift}: 0, 45, 90° angles"));
    if (common::with_tooltip(common::chip(p, lang::tr(ctx.english, "Aimant", "Snap"), s.snap), s.snap, tip).clicked) {
        s.snap = !s.snap;
        changed = true;
    }
    ImGui::SameLine();
    if (common::icon_toggle(p, icons::Icon::ChevronDown, false, lang::tr(ctx.english, "Cibles de l’aimant",
                                                                         "Snap targets"), 30.f).clicked) {
        // ImGui opens a popup by name and BeginPopup has to find the same name in the same ID
        // scope, so the two strings must stay identical. The popup then stays open over later
        // frames without a new click.
        ImGui::OpenPopup("##snap-targets");
    }
    if (ImGui::BeginPopup("##snap-targets")) {
        // The flag goes in by reference, so a change made in the popup reaches the save at the end
        // of the function.
        snap_popup(ctx.english, changed, s);
        ImGui::EndPopup();
    }
    if (changed) ctx.host->save_settings();
}

std::optional<geom::Rect> drawn_bounds(const model::Layer& layer) {
    // The box of the drawing as the path of its outline gives it, measured without building
    // that path for a layer without ink (a big drawing is measured on every frame).
    const std::optional<geom::Rect> box = edit::selection_bounds(layer, {});
    // The result is empty when the layer gives no box, when the box is empty or when one of its
    // sides is infinite or NaN. Callers can thus format the numbers without testing them again.
    if (!box) return std::nullopt;
    const geom::Rect r = *box;
    if (r.is_empty() || !std::isfinite(r.x0) || !std::isfinite(r.x1) || !std::isfinite(r.y0) || !std::isfinite(r.y1)) {
        return std::nullopt;
    }
    return r;
}

// Gives x, y, width and height as text, in the order in which select_options pairs them with its
// four labels. The smaller coordinate of each axis is taken as the origin and the sizes are
// absolute, so a rectangle with swapped corners reads the same.
std::array<std::string, 4> bounds_values(const geom::Rect& b) {
    // Each number is padded on the right to five characters so that the controls after it do not
    // shift as digits come and go: 42 becomes "42" and three spaces. Longer numbers are not cut.
    // Negative zero is replaced by zero, as in measure_readout.
    auto whole = [](double v) {
        const double r = std::round(v);
        return fmt::format("{:<5}", fmt::format("{:.0f}", r == 0.0 ? 0.0 : r));
    };
    const double x0 = std::min(b.x0, b.x1), y0 = std::min(b.y0, b.y1);
    // The sizes are rounded from the exact difference and not from the rounded corners. With sides
    // at 0.4 and 10.6 the origin reads 0 and the width 10, although 10.6 alone would round to 11.
    return {whole(x0), whole(y0), whole(std::fabs(b.x1 - b.x0)), whole(std::fabs(b.y1 - b.y0))};
}

// Counts the nodes that aligning can act on, leaving out the curve handles in the selection. The
// count decides whether the align buttons appear (from 2) and whether the distribute pair joins
// them (from 3).
std::size_t selected_on_curve_count(const model::Layer& layer, const std::set<NodeRef>& selection) {
    std::size_t n = 0;
    for (const NodeRef& r : selection) {
        // The selection holds pairs of contour index and node index, which can outlive the nodes
        // they pointed to. Both indices are checked from left to right before the node is read, so
        // a stale pair is skipped.
        if (r.first < layer.contours.size() && r.second < layer.contours[r.first].nodes.size() &&
            model::is_on_curve(layer.contours[r.first].nodes[r.second].kind)) {
            ++n;
        }
    }
    return n;
}

// Tells whether the buttons fit in the row or must go into a menu. From three nodes on, the
// distribute label and its two buttons are drawn as well, so the limit rises from 310 to 470. A
// width equal to the limit does not count as fitting. These limits go with the button size and
// labels of align_buttons and have to follow them.
bool align_row_fits(std::size_t on_curve, float available_width) {
    return on_curve >= 3 ? available_width > 470.f : available_width > 310.f;
}

namespace {

// The align buttons (and, from three nodes, the distribute pair); the clicked modes are kept.
void align_buttons(bool english, const theme::Palette& p, std::size_t n, std::optional<std::uint8_t>& align,
                   std::optional<std::uint8_t>& distribute) {
    struct Button {
        icons::Icon icon;
        const char* english;
        const char* french;
    };
    // The position in this table is the mode number handed to align_nodes: 0 is left, 1 horizontal
    // centre, 2 right, 3 top, 4 vertical centre, 5 bottom. Reordering the rows would change what
    // the buttons do, not just where they stand.
    static constexpr Button aligns[] = {
        {icons::Icon::AlignLeft, "Left", "À gauche"},
        {icons::Icon::AlignCentre, "Center horizontally", "Centrer en largeur"},
        {icons::Icon::AlignRight, "Right", "À droite"},
        {icons::Icon::AlignTop, "Top", "En haut"},
        {icons::Icon::AlignMiddle, "Center vertically", "Centrer en hauteur"},
        {icons::Icon::AlignBottom, "Bottom", "En bas"},
    };
    common::tinted_label(p, lang::tr(english, "Aligner", "Align"));
    for (std::uint8_t mode = 0; mode < 6; ++mode) {
        ImGui::SameLine();
        if (common::icon_toggle(p, aligns[mode].icon, false, lang::tr(english, aligns[mode].french,
                                                                      aligns[mode].english), 30.f).clicked) {
            // The click is stored and not applied here. The caller runs it once the buttons, and
            // the popup that may hold them, are finished, so the same function serves the open row
            // and the folded menu.
            align = mode;
        }
    }
    // Equal gaps need at least one node between two outer ones, so with two nodes the row ends
    // here and distribute stays as the caller set it.
    if (n < 3) return;
    ImGui::SameLine(0.f, 6.f + theme::item_spacing.x);
    common::tinted_label(p, lang::tr(english, "Répartir", "Distribute"));
    ImGui::SameLine();
    if (common::icon_toggle(p, icons::Icon::SpaceHorizontal, false, lang::tr(english, "Écarts égaux en largeur",
                                                                             "Equal horizontal gaps"), 30.f)
            .clicked) {
        // Modes 6 and 7 continue the numbering of the align table, because select_options sends
        // both kinds to the same align_nodes call.
        distribute = 6;
    }
    ImGui::SameLine();
    if (common::icon_toggle(p, icons::Icon::SpaceVertical, false, lang::tr(english, "Écarts égaux en hauteur",
                                                                           "Equal vertical gaps"), 30.f)
            .clicked) {
        distribute = 7;
    }
}

}  // namespace

namespace {

// The pressure of the selected skeleton nodes and the caps of the selected open ends of an
// inked layer. A field's undo step is taken at its first change, never on focus alone: one
// step per drag or typing.
void inked_layer_options(EditView& view, const CanvasContext& ctx, std::size_t glyph) {
    // These two flags remember between frames that the current gesture on a field already has its
    // undo step. ImGui redraws the field each frame and reports many small changes during one
    // drag, so without them a single drag would fill the undo history. They are static, so one
    // pair serves all views.
    static bool pressure_step = false;
    static bool angle_step = false;
    const theme::Palette& p = *ctx.palette;
    // The caller must have a host, a glyph with this layer, and ink on the layer: at() throws for
    // an unknown layer id, and the ink is dereferenced further down without a test.
    model::Layer& layer = ctx.host->font().glyphs[glyph].layers.at(ctx.layer_id);
    std::vector<std::pair<std::size_t, std::size_t>> skeleton;
    for (const auto& [c, n] : view.selected_nodes) {
        // Pressure applies to skeletons, which are the open contours here, so nodes of closed
        // contours are left out. Indices that no longer exist are skipped by the same test, before
        // the node kind is read.
        if (c >= layer.contours.size() || layer.contours[c].closed || n >= layer.contours[c].nodes.size()) continue;
        if (model::is_on_curve(layer.contours[c].nodes[n].kind)) skeleton.emplace_back(c, n);
    }
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    if (skeleton.empty()) {
        common::row_tinted_label(
            p, expand_key_placeholders(lang::tr(ctx.english,
                   "Calque encré : sélectionnez un nœud du squelette pour régler sa pression (champ, ou {alt} + molette).",
                   "Inked layer: select a skeleton node to set its pressure (field, or {alt} + wheel).")));
    } else {
        const char* label = lang::tr(ctx.english, "Pression", "Pressure");
        common::row_tinted_label(p, label);
        ImGui::SameLine();
        const model::Node& first = layer.contours[skeleton[0].first].nodes[skeleton[0].second];
        // The field shows the pressure of the first selected node, even when the others differ. A
        // node without a stored pressure counts as 1.0 and so reads 100 %.
        double percent = 100.0 * first.w.value_or(1.0);
        const common::Response r =
            common::drag_value(label, "##node-pressure", percent, 1.f, lang::tr(ctx.english, "%.0f %%", "%.0f%%"), 0, 100, 70.f);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", expand_key_placeholders(
                                        lang::tr(ctx.english, "Largeur du trait en ce nœud, entre la largeur fine et la largeur épaisse "
                                                              "du pinceau · {alt} + molette sur le canevas",
                                                 "Stroke width at this node, between the brush’s thin and thick widths · "
                                                 "{alt} + wheel on the canvas"))
                                        .c_str());
        if (r.changed) {
            // The checkpoint has to come before the write, since it stands for the glyph as it
            // was. During one drag from 100 to 80 it is taken at the first change, and the later
            // frames add to the same step.
            if (!pressure_step) ctx.host->checkpoint_glyph(glyph, label);
            pressure_step = true;
            const double w = std::clamp(percent / 100.0, 0.0, 1.0);
            model::Layer& edited = ctx.host->font().glyphs[glyph].layers.at(ctx.layer_id);
            // All selected skeleton nodes receive the same value: a field moved to 80 stores 0.8
            // in each of them, whatever they held before.
            for (const auto& [c, n] : skeleton) edited.contours[c].nodes[n].w = w;
            ctx.host->touch_glyph(glyph);
        }
        // The gesture ends when the field is neither held nor focused. The test comes after the
        // write, so a value applied in the very frame of release still belongs to the step of its
        // gesture.
        if (!r.held && !r.focused) pressure_step = false;
        ImGui::SameLine();
        // The width beside the field follows the value just entered. A value that is not finite is
        // shown as full pressure, which keeps it out of the width computation.
        const double shown = std::isfinite(percent) ? percent / 100.0 : 1.0;
        common::mono_label(p, fmt::format("= {:.0f}", pressure_width(*layer.ink, shown)));
    }

    // The layer is fetched again because the pressure field above may have taken a checkpoint and
    // written to the font in this same frame.
    const model::Layer& current = ctx.host->font().glyphs[glyph].layers.at(ctx.layer_id);
    std::vector<edit::OpenEnd> ends;
    // Keeps the open ends whose node is selected. A skeleton selected only in its middle gives
    // none, and the cap controls are then left out.
    for (const edit::OpenEnd& e : edit::open_ends(current))
        if (view.selected_nodes.contains({e.contour, e.node})) ends.push_back(e);
    if (ends.empty()) return;
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    common::row_tinted_label(p, lang::tr(ctx.english, "Bout", "End"));
    ImGui::SameLine();
    // An empty cap means a round end, and a value is the angle of a straight cut. The two chips
    // and the angle show the state of the first selected end, while a change below is written to
    // all of them.
    const std::optional<double> cap = current.contours[ends[0].contour].nodes[ends[0].node].cap;
    const bool round_clicked = common::chip(p, lang::tr(ctx.english, "Rond", "Round"), !cap).clicked;
    ImGui::SameLine();
    const bool cut_clicked = common::chip(p, lang::tr(ctx.english, "Coupé", "Cut"), cap.has_value()).clicked;
    double angle = cap.value_or(0.0);
    bool angle_changed = false;
    bool angle_let_go = true;
    // The angle field also appears in the frame where Cut is clicked, so it does not wait for the
    // cap to be stored. In that frame the click makes the change, so an edit of the field counts
    // just for an end that was already cut.
    if (cap || cut_clicked) {
        ImGui::SameLine();
        const common::Response r = common::drag_value(lang::tr(ctx.english, "Angle de la ligne de coupe", "Cut line angle"),
                                                      "##cap-angle", angle, 1.f, "%.0f°", -180, 360, 60.f);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", lang::tr(ctx.english, "Angle de la ligne de coupe : 0° horizontale, 90° verticale.",
                                             "Angle of the cut line: 0° horizontal, 90° vertical."));
        angle_changed = r.changed && cap.has_value();
        angle_let_go = !r.held && !r.focused;
    }
    // The value a field applies as it lets go (Enter after typing, the end of a drag) still
    // belongs to its gesture: the step taken so far is read before the gesture ends.
    const bool angle_step_taken = angle_step;
    // When the angle field is not drawn, angle_let_go keeps its initial true, so a gesture cannot
    // stay open after its field has gone.
    if (angle_let_go) angle_step = false;
    if (!round_clicked && !cut_clicked && !angle_changed) return;
    const char* label = lang::tr(ctx.english, "Bout du trait", "Stroke cap");
    // This has to be a full copy: current refers to the live layer, which edited changes a few
    // lines below. Read after the write, it would give an undo step equal to the new state.
    const model::Layer before = current;
    // Round removes the cap. Cut and a change of angle both store the angle passed through
    // cut_angle: for an end that was round this starts from 0, for one already cut it starts from
    // its present angle.
    const std::optional<double> set = round_clicked ? std::nullopt : std::optional(cut_angle(angle));
    // An end that already has this cap changes nothing and keeps no step.
    if (std::ranges::none_of(ends, [&](const edit::OpenEnd& e) {
            return current.contours[e.contour].nodes[e.node].cap != set;
        }))
        return;
    model::Layer& edited = ctx.host->font().glyphs[glyph].layers.at(ctx.layer_id);
    for (const edit::OpenEnd& e : ends) edited.contours[e.contour].nodes[e.node].cap = set;
    if (angle_changed) {
        // A drag on the angle is one step, taken at its first change.
        if (!angle_step_taken) ctx.host->commit_glyph_step(glyph, before, label);
        // The flag stays up while the field is held or focused. Over a drag of three frames, the
        // first commits the copy and raises the flag, the second only writes the angle, and the
        // release writes the last value and lowers it for the next gesture.
        angle_step = !angle_let_go;
    } else {
        ctx.host->commit_glyph_step(glyph, before, label);
    }
    ctx.host->touch_glyph(glyph);
}

}  // namespace

// The display switches, saved once however many were clicked.
static void display_switches(const CanvasContext& ctx) {
    // The caller must have checked that there is a host, since the settings belong to it.
    const theme::Palette& p = *ctx.palette;
    settings::Settings& s = ctx.host->settings();
    // Each switch names a bool field of the settings through a pointer to member, so one loop can
    // draw and flip them all. A further switch needs a new row here and no other change in this
    // function.
    struct Switch {
        const char* english;
        const char* french;
        bool settings::Settings::*field;
    };
    static constexpr Switch switches[] = {
        {"Metrics", "Métriques", &settings::Settings::show_metrics}, {"Fill", "Remplissage", &settings::Settings::show_fill},
        {"Masters", "Masters", &settings::Settings::show_masters},    {"Rulers", "Règles", &settings::Settings::show_rulers},
        {"Proofs", "Témoins", &settings::Settings::show_witness},     {"Comb", "Peigne", &settings::Settings::show_comb},
        {"Tunni", "Tunni", &settings::Settings::show_tunni},
    };
    bool clicked = false;
    for (std::size_t i = 0; i < std::size(switches); ++i) {
        if (i > 0) ImGui::SameLine();
        // This is a reference into the live settings: the flip below takes effect at once, and the
        // save at the end merely keeps it.
        bool& on = s.*(switches[i].field);
        if (common::chip(p, lang::tr(ctx.english, switches[i].french, switches[i].english), on).clicked) {
            on = !on;
            clicked = true;
        }
    }
    if (clicked) ctx.host->save_settings();
}

// The button that joins the two strokes whose ends touch (the same as Ctrl+J).
static void join_strokes_button(const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    const theme::Rgba accent = p[theme::Accent];
    // Derives the hover colour by scaling each of the four channels of the accent, alpha included,
    // to 85 %: 200 becomes 170. The factor is below 1, so the rounded result fits in a byte again.
    const auto by = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 0.85)); };
    const theme::Rgba hover{by(accent.r), by(accent.g), by(accent.b), by(accent.a)};
    const common::Response r = common::custom_button(
        {lang::tr(ctx.english, "Fusionner les traits", "Join strokes"), p[theme::OnAccent]}, accent, accent, hover);
    if (r.hovered)
        ImGui::SetTooltip("%s", fmt::format("{} ({}).",
                                     lang::tr(ctx.english, "Deux bouts se touchent\u00a0: les deux traits deviennent un seul "
                                                           "squelette",
                                              "Two ends touch: the two strokes become one skeleton"),
                                     common::mac_shortcut("Ctrl+J")).c_str());
    if (r.clicked) ctx.host->join_touching_strokes();
}

// Fills the option bar of the Select tool from left to right: bounds, display switches, snap,
// alignment, ink and the join button. Each group has its own condition and most bring their own
// divider, so the bar stays tidy when one is absent. The layer is looked up once and may be null,
// and the groups that write to the font or the settings also need a host.
static void select_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    auto divider = [&] {
        ImGui::SameLine();
        common::divider(p);
        ImGui::SameLine();
    };
    // With a host the font comes from it, otherwise from the context, which must then hold one
    // because the pointer is dereferenced without a test.
    const model::Font& font = ctx.host != nullptr ? ctx.host->font() : *ctx.font;
    const model::Layer* layer = nullptr;
    std::size_t glyph = 0;
    if (auto g = view.current_glyph_index(font)) {
        glyph = *g;
        auto it = font.glyphs[*g].layers.find(ctx.layer_id);
        if (it != font.glyphs[*g].layers.end()) layer = &it->second;
    }

    // Bounds of the selection, or of the whole outline as drawn.
    if (layer != nullptr) {
        std::optional<geom::Rect> bounds;
        // A selection is measured on the edited layer. With nothing selected, the layer as
        // displayed is measured if the brush service offers one, which requires both the service
        // and its display_layer function to be set. Otherwise the measure falls back to the layer
        // itself.
        if (!view.selected_nodes.empty()) {
            bounds = edit::selection_bounds(*layer, view.selected_nodes);
        } else if (const auto shown = brush_services() != nullptr && brush_services()->display_layer
                                          ? brush_services()->display_layer(glyph, ctx.layer_id)
                                          : nullptr) {
            bounds = drawn_bounds(*shown);
        } else {
            bounds = drawn_bounds(*layer);
        }
        if (bounds) {
            const auto values = bounds_values(*bounds);
            // The labels match the order of bounds_values; L stands for the width in both
            // languages.
            static constexpr const char* names[] = {"X", "Y", "L", "H"};
            for (std::size_t i = 0; i < 4; ++i) {
                if (i > 0) ImGui::SameLine();
                common::tinted_label(p, names[i]);
                ImGui::SameLine();
                common::mono_label(p, values[i]);
            }
            divider();
        }
    }

    if (ctx.host != nullptr) {
        display_switches(ctx);
        divider();
    }
    snap_control(ctx);

    // Align and distribute, folded into one button's menu when the strip is narrow.
    const std::size_t n = layer != nullptr ? selected_on_curve_count(*layer, view.selected_nodes) : 0;
    if (n >= 2 && ctx.host != nullptr) {
        divider();
        // Both start empty each frame, and a value in either means that its button was clicked in
        // this frame.
        std::optional<std::uint8_t> align, distribute;
        if (align_row_fits(n, ImGui::GetContentRegionAvail().x)) {
            align_buttons(ctx.english, p, n, align, distribute);
        } else {
            if (common::icon_toggle(p, icons::Icon::AlignLeft, false, lang::tr(ctx.english, "Aligner et répartir",
                                                                               "Align and distribute"), 30.f).clicked) {
                ImGui::OpenPopup("##align-menu");
            }
            if (ImGui::BeginPopup("##align-menu")) {
                align_buttons(ctx.english, p, n, align, distribute);
                // A menu popup does not close by itself on a toggle button, so it is closed as
                // soon as a mode has been chosen.
                if (align || distribute) ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        }
        // The edits run after the row or popup is complete, so the font is not changed while the
        // buttons are still being drawn.
        if (align) ctx.host->align_nodes(*align);
        if (distribute) ctx.host->align_nodes(*distribute);
    }

    // The pressure and caps of an inked layer's skeleton.
    if (layer != nullptr && layer->ink && ctx.host != nullptr)
        if (const auto glyph = view.current_glyph_index(font)) inked_layer_options(view, ctx, *glyph);

    // Two stroke ends left touching by the last move or stroke.
    if (view.join_hint && ctx.host != nullptr) {
        divider();
        join_strokes_button(ctx);
    }
}

namespace {

// One test sentence with its menu label, in both languages. The English text comes before the
// French in each pair, the reverse of the argument order of lang::tr, so test_sentence has to name
// the fields and cannot pass them in sequence.
struct SentenceRow {
    const char* english_label;
    const char* french_label;
    const char* english;
    const char* french;
};

// Moments of type history, then the measures, ligatures, kerning pairs and accents that a
// designer proofs against.
constexpr SentenceRow sentence_rows[] = {
        {"Gutenberg, 1450", "Gutenberg, 1450", "Around 1450 in Mainz, Gutenberg cast movable metal type in a hand mould and printed with an oil-based ink.", "Vers 1450 à Mayence, Gutenberg fond des caractères mobiles en métal dans un moule à main et imprime avec une encre grasse."},
        {"Jenson, 1470", "Jenson, 1470", "In Venice in 1470 Nicolas Jenson cut one of the first roman types, the model for centuries of book faces.", "À Venise en 1470, Nicolas Jenson grave l’un des premiers romains, modèle de siècles de caractères de labeur."},
        {"Aldus and Griffo, 1501", "Alde et Griffo, 1501", "In 1501 Aldus Manutius printed a pocket Virgil in the first italic, cut by Francesco Griffo.", "En 1501, Alde Manuce imprime un Virgile de poche dans le premier italique, gravé par Francesco Griffo."},
        {"Garamont, 1540s", "Garamont, années 1540", "Claude Garamont’s romans, cut in Paris around 1540, spread across Europe through the foundries of Antwerp and Frankfurt.", "Les romains de Claude Garamont, gravés à Paris vers 1540, gagnent l’Europe par les fonderies d’Anvers et de Francfort."},
        {"Romain du roi, 1692", "Romain du roi, 1692", "In 1692 a commission of the Académie des sciences drew the Romain du roi on a fine grid for the royal printing house.", "En 1692, une commission de l’Académie des sciences dessine le Romain du roi sur une grille fine pour l’Imprimerie royale."},
        {"Caslon, 1734", "Caslon, 1734", "William Caslon’s specimen sheet of 1734 made his sturdy old-style romans the standard of English printing.", "Le spécimen de William Caslon, en 1734, fait de ses robustes elzévirs la norme de l’imprimerie anglaise."},
        {"Baskerville, 1757", "Baskerville, 1757", "John Baskerville’s Virgil of 1757 paired sharper types with smooth wove paper and a deep black ink.", "Le Virgile de John Baskerville, en 1757, associe des caractères plus nets à un papier vélin lisse et à une encre d’un noir profond."},
        {"Fournier, 1764", "Fournier, 1764", "Pierre-Simon Fournier’s Manuel typographique of 1764 set out a system of points to measure type.", "Le Manuel typographique de Pierre-Simon Fournier, en 1764, propose un système de points pour mesurer les caractères."},
        {"Didot, 1780s", "Didot, années 1780", "The Didot family refined the typographic point and cut romans with hairline serifs and a strong vertical stress.", "La famille Didot affine le point typographique et grave des romains aux empattements filiformes et à l’axe vertical marqué."},
        {"Bodoni, 1818", "Bodoni, 1818", "Bodoni’s Manuale tipografico, published by his widow in 1818, shows some three hundred faces cut in Parma.", "Le Manuale tipografico de Bodoni, publié par sa veuve en 1818, montre quelque trois cents caractères gravés à Parme."},
        {"Slab serifs, 1817", "Égyptiennes, 1817", "Vincent Figgins showed an Antique with heavy square serifs in 1817, a face made for posters.", "Vincent Figgins montre en 1817 une Antique aux lourds empattements carrés, un caractère fait pour l’affiche."},
        {"First sans serif, 1816", "Premier linéale, 1816", "William Caslon IV showed a roman without serifs in 1816, the first sans serif in a printed specimen.", "William Caslon IV montre en 1816 un romain sans empattements, le premier linéale d’un spécimen imprimé."},
        {"Linotype, 1886", "Linotype, 1886", "Ottmar Mergenthaler’s Linotype of 1886 cast whole lines of type from a keyboard, for the newspapers.", "La Linotype d’Ottmar Mergenthaler, en 1886, fond des lignes entières depuis un clavier, pour les journaux."},
        {"Monotype, 1897", "Monotype, 1897", "Tolbert Lanston’s Monotype punched a paper ribbon on one machine and cast single letters on another.", "La Monotype de Tolbert Lanston perfore un ruban de papier sur une machine et fond des lettres séparées sur une autre."},
        {"Johnston, 1916", "Johnston, 1916", "Edward Johnston drew a sans serif for the London Underground in 1916, still the voice of its signs.", "Edward Johnston dessine en 1916 un linéale pour le métro de Londres, toujours la voix de sa signalétique."},
        {"Futura, 1927", "Futura, 1927", "Paul Renner’s Futura, issued in 1927, built its letters from circles, triangles and squares.", "Le Futura de Paul Renner, paru en 1927, construit ses lettres avec des cercles, des triangles et des carrés."},
        {"Times New Roman, 1932", "Times New Roman, 1932", "The Times of London first appeared in Times New Roman on 3 October 1932.", "Le Times de Londres paraît pour la première fois en Times New Roman le 3 octobre 1932."},
        {"Helvetica, 1957", "Helvetica, 1957", "Max Miedinger and Eduard Hoffmann drew the Neue Haas Grotesk in 1957; it became Helvetica in 1960.", "Max Miedinger et Eduard Hoffmann dessinent la Neue Haas Grotesk en 1957\u00a0; elle devient l’Helvetica en 1960."},
        {"Univers, 1957", "Univers, 1957", "Adrian Frutiger’s Univers of 1957 planned twenty-one weights and widths at once, numbered rather than named.", "L’Univers d’Adrian Frutiger, en 1957, prévoit d’emblée vingt et une graisses et chasses, numérotées plutôt que nommées."},
        {"Phototypesetting, 1950s", "Photocomposition, années 1950", "Phototypesetting exposed letters from a film negative onto paper and freed type from metal.", "La photocomposition expose les lettres d’un négatif sur du papier et libère le caractère du métal."},
        {"PostScript, 1984", "PostScript, 1984", "Adobe’s PostScript of 1984 described letters as outlines of Bézier curves, printed sharp at any size.", "Le PostScript d’Adobe, en 1984, décrit les lettres par des contours en courbes de Bézier, nets à toute taille."},
        {"OpenType, 1996", "OpenType, 1996", "Microsoft and Adobe announced OpenType in 1996: one font file for both outline formats, with rich layout rules.", "Microsoft et Adobe annoncent OpenType en 1996\u00a0: un seul fichier pour les deux formats de contours, avec de riches règles de composition."},
        {"Cicero, pica, point", "Cicéro, pica, point", "A cicero is 12 Didot points (4.51 mm), a pica 12 Anglo-American points (4.22 mm), and the PostScript point exactly 1/72 of an inch.", "Un cicéro vaut 12 points Didot (4,51 mm), un pica 12 points anglo-américains (4,22 mm), et le point PostScript exactement 1/72 de pouce."},
        {"f ligatures", "Ligatures du f", "The fi, fl, ff, ffi and ffl ligatures keep the hook of the f from striking the dot of the i; in Turkish, the dotless ı rules them out.", "Les ligatures fi, fl, ff, ffi et ffl évitent que la crosse du f heurte le point du i\u00a0; en turc, l'ı sans point les interdit."},
        {"Kerning pairs", "Paires à créner", "The pairs AV, Ta, To, Ty, Ya, LT, PA and F. call for kerning that WAVY, VOYAGE and TYPO reveal at once.", "Les paires AV, Ta, To, Ty, Ya, LT, PA et F. réclament un crénage que WAVY, VOYAGE et TYPO révèlent aussitôt."},
        {"Diacritics", "Diacritiques", "Œuvre, cœur, Æsir, façade, être, naïve, hâte, où, Noël: accents test the anchors above the bowls and beneath the ç.", "Œuvre, cœur, Æsir, façade, être, naïf, hâte, où, Noël\u00a0: les accents éprouvent les ancres au-dessus des panses et sous le ç."},
};

}  // namespace

// Valid rows run from 0 to one less than this number, and the sentence menu loops over that range.
std::size_t test_sentence_count() { return std::size(sentence_rows); }

// A row past the end gives the last sentence instead of reading outside the table. The table must
// keep at least one row for this to hold, since its size minus one is computed without a sign.
TestSentence test_sentence(bool english, std::size_t row) {
    const SentenceRow& r = sentence_rows[std::min(row, std::size(sentence_rows) - 1)];
    return lang::tr(english, TestSentence{r.french_label, r.french}, TestSentence{r.english_label, r.english});
}

// Replaces the edited line with the glyphs of the sentence, in the language of the interface, and
// switches to the Text tool so that typing can go on from there. The caret goes after the last
// glyph and the last glyph becomes the current one: for a line of 5 glyphs, cursor is 5 and
// current is 4.
void choose_test_sentence(bool english, EditView& view, const model::Font& font, std::size_t row) {
    view.set_glyphs(glyph_names_for_text(test_sentence(english, row).sentence, font));
    view.tool = Tool::Text;
    view.cursor = view.edit_line.size();
    // An empty line needs its own case, because the size is unsigned and 0 - 1 would wrap to a
    // huge index.
    view.current = view.edit_line.empty() ? 0 : view.edit_line.size() - 1;
}

// Finds the direction of the line when the user has not forced one. A shared direction that is
// explicitly left or right wins; otherwise the first glyph with a strong direction decides, the
// usual rule for bidirectional text. In a line made of digits followed by Hebrew and then Latin
// letters, the digits are passed over and the first Hebrew letter gives true. A line with no
// strong character counts as left to right.
bool detected_rtl(const EditView& view, const model::Font& font, bidi::Dir shared) {
    if (shared == bidi::Dir::Ltr) return false;
    if (shared == bidi::Dir::Rtl) return true;
    for (const std::string& name : view.edit_line) {
        const auto c = char_for_glyph_name(view, font, name);
        // A glyph whose name leads to no character says nothing about direction, so it is passed
        // over and does not end the search.
        if (!c) continue;
        const bidi::Class k = bidi::class_of(*c);
        if (k == bidi::Class::L) return false;
        // Arabic letters have a class of their own, AL, beside the R of Hebrew, and both mean
        // right to left.
        if (k == bidi::Class::R || k == bidi::Class::AL) return true;
    }
    return false;
}

// The stored direction is 0 for left to right, 1 for right to left and 2 for automatic. A click
// flips what is shown, and goes back to automatic whenever that gives the wanted result. With
// detected text running right to left, 2 is shown as on and a click gives 0; the next click finds
// 0 different from the detection and returns to 2.
std::uint8_t direction_after_click(std::uint8_t direction, bool detected) {
    const bool shown = direction == 2 ? detected : direction == 1;
    // Here the forced direction goes against the detected one, so automatic shows the opposite of
    // the present state, which is the flip asked for, and later changes of the text are followed
    // again.
    if (shown != detected) return 2;
    return shown ? 0 : 1;
}

namespace {

void text_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    const model::Font& font = ctx.host != nullptr ? ctx.host->font() : *ctx.font;
    const bool detected = detected_rtl(view, font, ctx.shared_direction);
    // Must use the same reading of the three values as direction_after_click, or the chip would
    // show one state and a click would start from another.
    const bool shown = view.direction == 2 ? detected : view.direction == 1;
    const common::Response chip = common::with_tooltip(
        common::chip(p, lang::tr(ctx.english, "Droite à gauche", "Right to left"), shown), shown,
        lang::tr(ctx.english, "Pose la ligne depuis la droite\u00a0; s’allume seule pour un texte arabe ou hébreu. Les mots de l’autre direction et les chiffres restent dans leur sens, les lettres arabes tapées prennent leurs formes contextuelles (fonte compilée)",
                 "Lays the line out from the right; turns on by itself for Arabic or Hebrew text. Words in the other direction and digits keep their own direction, typed Arabic letters take their contextual forms (compiled font)"));
    if (chip.clicked) {
        view.direction = direction_after_click(view.direction, detected);
        // A new direction moves the line, so the view is asked to fit it again.
        view.fit_pending = true;
    }
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    common::tinted_label(p, lang::tr(ctx.english, "Phrase d’essai", "Test sentence"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(220.f);
    if (ImGui::BeginCombo("##ev-sample", lang::tr(ctx.english, "choisir…", "choose…"))) {
        for (std::size_t row = 0; row < test_sentence_count(); ++row) {
            // The row number gives each entry its own ImGui ID, so two sentences with the same
            // label would still be separate entries.
            ImGui::PushID(static_cast<int>(row));
            // The label is copied into a string to give ImGui a null-terminated text; the
            // temporary lives until the end of the call, which is long enough.
            if (ImGui::Selectable(std::string(test_sentence(ctx.english, row).label).c_str(), false)) {
                choose_test_sentence(ctx.english, view, font, row);
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, lang::tr(ctx.english, "Phrase d’essai", "Test sentence"), true, false, true);
}

// A divider between two options of the bar.
void spaced_divider(const theme::Palette& p) {
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
}

// The Smooth tool: the radius and the strength of its brush, kept in the settings.
void smooth_options(const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    settings::Settings& s = ctx.host->settings();
    bool changed = false;
    common::tinted_label(p, lang::tr(ctx.english, "Rayon", "Radius"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(theme::slider_width);
    // The slider writes straight into the settings. The call stands on the right of the
    // assignment, so the slider is drawn whatever the flag holds.
    changed |= ImGui::SliderFloat("##smooth-radius", &s.smooth_radius, 4.f, 40.f, "");
    common::record_last_item(common::Role::TextField, lang::tr(ctx.english, "Rayon", "Radius"), true, true, true);
    ImGui::SameLine();
    common::mono_label(p, fmt::format("{:.0f} px", s.smooth_radius));
    ImGui::SameLine();
    common::tinted_label(p, lang::tr(ctx.english, "Force", "Strength"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(theme::slider_width);
    // The strength goes through a float because the slider works on one. It is written back only
    // when the slider moves, so drawing the bar does not round the stored value.
    float strength = static_cast<float>(s.smooth_strength);
    if (ImGui::SliderFloat("##smooth-strength", &strength, 0.2f, 1.5f, "")) {
        s.smooth_strength = strength;
        changed = true;
    }
    common::record_last_item(common::Role::TextField, lang::tr(ctx.english, "Force", "Strength"), true, true, true);
    ImGui::SameLine();
    common::mono_label(p, fmt::format("{:.1f}", s.smooth_strength));
    if (changed) ctx.host->save_settings();
}

// The Note tool: the text of the note to place.
void note_options(bool english, EditView& view, const theme::Palette& p) {
    common::tinted_label(p, lang::tr(english, "Texte", "Text"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(220.f);
    theme::note_text(view.note_text);
    // The string overload from imgui_stdlib resizes view.note_text while typing, so the length
    // needs no fixed buffer.
    ImGui::InputTextWithHint("##note-text", lang::tr(english, "note à poser", "note to place"), &view.note_text);
    common::record_last_item(common::Role::TextField, lang::tr(english, "Texte de la note",
                                                               "Note text"), true, false, true);
}

// The Eraser: its radius in font units.
void eraser_options(bool english, EditView& view, const theme::Palette& p) {
    common::tinted_label(p, lang::tr(english, "Rayon", "Radius"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.f);
    common::drag_scalar("##eraser-radius", ImGuiDataType_Double, &view.eraser_radius, 1.f, nullptr, nullptr, "%.0f u");
    // The drag has no limits of its own, since both bounds are null. This clamp holds the radius
    // between 2 and 300 units on each frame, typed values included.
    view.eraser_radius = std::clamp(view.eraser_radius, 2.0, 300.0);
}

// The Polygon tool: the number of sides and how deep the star's points go.
void polygon_options(bool english, EditView& view, const theme::Palette& p) {
    common::tinted_label(p, lang::tr(english, "Côtés", "Sides"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60.f);
    // ImGui edits a signed int while the view stores an unsigned count, hence the copy.
    int sides = static_cast<int>(view.polygon_sides);
    ImGui::DragInt("##polygon-sides", &sides, 0.1f, 3, 64);
    // The limits given to DragInt act on dragging, but a value typed into the field can go past
    // them. Clamping before the cast keeps a negative entry from becoming a huge number of sides;
    // typing 2 gives 3.
    view.polygon_sides = static_cast<unsigned>(std::clamp(sides, 3, 64));
    ImGui::SameLine();
    common::tinted_label(p, lang::tr(english, "Étoile", "Star"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120.f);
    float ratio = static_cast<float>(view.star_ratio);
    // The ratio stops at 0.95, short of 1, where the inner points would lie on the outer radius.
    // As with the smoothing strength, the stored value is written only when the slider moves.
    if (ImGui::SliderFloat("##star-ratio", &ratio, 0.f, 0.95f, "")) view.star_ratio = ratio;
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", lang::tr(english, "0\u00a0: polygone plein\u00a0; sinon rayon des creux en fraction du rayon",
                                         "0: plain polygon; else the inner radius as a fraction of the radius"));
    }
    ImGui::SameLine();
    // Zero switches the star off and is shown as a word, not as 0 %. A ratio of 0.5 reads 50 %.
    common::mono_label(p, view.star_ratio > 0.0 ? fmt::format("{:.0f}{}", view.star_ratio * 100.0, lang::tr(english, "\u00a0%",
                                                                                                            "%"))
                                                : std::string(lang::tr(english, "non", "off")));
}

// The Rotate tool: the angle of the drag in progress, and a step to apply to the selection.
void rotate_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    // The live angle is shown with its sign, and only while a rotation is being dragged; the
    // controls after it move aside for that time.
    if (view.drag == DragKind::Rotate) {
        common::mono_label(p, fmt::format("{:+.1f}°", view.transform_angle));
        spaced_divider(p);
    }
    common::tinted_label(p, "Angle");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.f);
    common::drag_scalar("##rotate-step", ImGuiDataType_Double, &view.rotate_step, 0.5f, nullptr, nullptr, "%.1f°");
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(ctx.english, "Appliquer", "Apply")).clicked && ctx.host != nullptr) {
        // The field is in degrees and rotate_selection gets radians: 15 becomes about 0.262.
        // Without a host the button is still drawn, but a click does nothing.
        ctx.host->rotate_selection(view.rotate_step * 3.14159265358979323846 / 180.0);
    }
}

// The Scale tool: the scale of the drag in progress, and a step to apply to the selection.
void scale_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    const char* pct = lang::tr(ctx.english, "\u00a0%", "%");
    if (view.drag == DragKind::Scale) {
        // The two axes are shown apart because a drag with Alt can scale them differently. They
        // are stored as factors, so 1.5 reads 150.0.
        common::mono_label(p, fmt::format("{:.1f}{} × {:.1f}{}", view.transform_scale.x * 100.0, pct,
                                          view.transform_scale.y * 100.0, pct));
        spaced_divider(p);
    }
    common::tinted_label(p, lang::tr(ctx.english, "Échelle", "Scale"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.f);
    common::drag_scalar("##scale-step", ImGuiDataType_Double, &view.scale_step, 0.5f, nullptr, nullptr,
                      lang::tr(ctx.english, "%.1f\u00a0%%", "%.1f%%"));
    // Clamping before the button is tested keeps the factor passed on between 0.01 and 10, so a
    // typed 0 or a negative value cannot flatten or mirror the selection.
    view.scale_step = std::clamp(view.scale_step, 1.0, 1000.0);
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(ctx.english, "Appliquer", "Apply")).clicked && ctx.host != nullptr) {
        // The step is a percentage and the host gets a single factor for both axes: 150 becomes
        // 1.5.
        ctx.host->scale_selection(view.scale_step / 100.0);
    }
}

}  // namespace

// Draws the bar of the current tool: its name, its own controls and then its hint. In the switch,
// a return means that the case has drawn all it needs, and a break leads on to the shared hint at
// the end. A tool without a case gets its name and hint alone.
void tool_options(EditView& view, const CanvasContext& ctx) {
    const theme::Palette& p = *ctx.palette;
    for (const ToolRailEntry& entry : tool_table()) {
        if (entry.tool == view.tool) common::strong_label(p, lang::tr(ctx.english, entry.french, entry.english));
    }
    // Liquid shows just its name, and leaving before the first divider avoids a divider with
    // nothing after it.
    if (view.tool == Tool::Liquid) return;
    auto next = [&] { ImGui::SameLine(); };
    auto divider = [&] {
        next();
        common::divider(p);
        next();
    };
    // Hints drawn through this helper have their key markers expanded, so a case can hand over the
    // raw text of tool_hint.
    auto hint = [&](std::string_view text) { common::tinted_label(p, expand_key_placeholders(text)); };
    divider();
    switch (view.tool) {
        case Tool::Select: select_options(view, ctx); return;
        case Tool::Pen:
            snap_control(ctx);
            divider();
            detail::pen_ink_options(view, ctx);
            divider();
            hint(tool_hint(ctx.english, view.tool));
            return;
        case Tool::Spiro:
            snap_control(ctx);
            divider();
            hint(tool_hint(ctx.english, view.tool));
            return;
        case Tool::Seam:
            // Once a first point is picked, the general hint gives way to what the second click
            // can be and how to cancel.
            if (view.seam_pick) {
                hint(lang::tr(ctx.english, "Puis\u00a0: un autre bout ouvert (Pont) ou un autre tracé (Tangence) · Échap\u00a0: annuler",
                              "Then: another open end (Bridge) or another path (Tangent) · Esc: cancel"));
            } else {
                hint(tool_hint(ctx.english, view.tool));
            }
            return;
        case Tool::Brush: detail::brush_tool_options(view, ctx); return;
        case Tool::Smooth:
            // The brush settings belong to the host. Without one the controls are skipped, and the
            // hint follows the divider already drawn.
            if (ctx.host == nullptr) break;
            smooth_options(ctx);
            divider();
            break;
        case Tool::Note:
            note_options(ctx.english, view, p);
            divider();
            break;
        case Tool::Eraser: eraser_options(ctx.english, view, p); break;
        case Tool::Polygon: polygon_options(ctx.english, view, p); break;
        case Tool::Rotate:
            rotate_options(view, ctx);
            divider();
            break;
        case Tool::Scale:
            scale_options(view, ctx);
            divider();
            break;
        case Tool::Text:
            text_options(view, ctx);
            divider();
            break;
        case Tool::Measure:
            // A measured line takes the place of the hint; without one, or with one too short to
            // read, the hint is shown.
            if (auto readout = measure_readout(view.tool_line)) {
                common::mono_label(p, *readout);
                return;
            }
            break;
        default: break;
    }
    // The Eraser and Polygon cases end without a divider of their own, so it is added here before
    // the hint. Adding one in their cases as well would draw it twice.
    if (view.tool == Tool::Eraser || view.tool == Tool::Polygon) divider();
    hint(tool_hint(ctx.english, view.tool));
}

}  // namespace quillery::ui::editview
