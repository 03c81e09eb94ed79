// The operation dialog's content: one column of widgets per filter kind, the hint, the
// live-preview switch, the Apply / Cancel bar and the scope note.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/filters/filters.h"

namespace quillery::ui::filters {

namespace {

using theme::Palette;

// Used by dialog_body for both the item width and the text wrap, so hints break where the widgets
// end.
constexpr float column_width = 290.f;

// A label at 11.5 points in `colour` that does not wrap.
void small_label(theme::Rgba colour, std::string_view text) {
    common::styled_label(common::StyledText{text, colour, theme::Family::Proportional, 11.5f});
}

// Picks the decimals from the slider's step: 1 shows none, 0.5 and 0.1 show one, and 0.005 shows
// three.
const char* format_for(double step) {
    if (step >= 1.0) return "%.0f";
    if (step >= 0.1) return "%.1f";
    return "%.3f";
}

// A check box whose accessible name is its label and whose state the registry knows.
bool check_box(std::string_view label, bool& value) {
    // ImGui wants a null-terminated string, which a string_view does not promise. The label is
    // also the widget's ID, so two boxes with the same label under one ID scope would clash.
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    // Has to follow the check box directly, since it describes the last item submitted.
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    // Written after the click was handled, so the registry holds the new state; latest() may
    // return null.
    if (common::Element* e = common::registry().latest()) e->selected = value;
    return changed;
}

bool integer_slider(const Palette& p, std::string_view label, std::uint64_t& value, std::uint64_t lo, std::uint64_t hi) {
    small_label(p[theme::SecondaryText], label);
    // An out-of-range value is corrected as soon as the slider is drawn. That correction is not
    // reported: the result speaks of the user's change alone.
    value = std::clamp(value, lo, hi);
    // ImGui does not draw what follows "##" but still uses it for the ID, so the label appears
    // once, above the slider.
    const std::string id = fmt::format("##{}", label);
    // A negative width stretches the slider to the right edge, overriding the item width pushed by
    // the dialog.
    ImGui::SetNextItemWidth(-1.f);
    const bool changed = ImGui::SliderScalar(id.c_str(), ImGuiDataType_U64, &value, &lo, &hi, "%llu",
                                             ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, label, true, true, true);
    value = std::clamp(value, lo, hi);
    return changed;
}

void hint(const Palette& p, std::string_view text) { common::tinted_label(p, text); }

void offset_mode_row(bool english, OffsetMode& mode) {
    const std::pair<OffsetMode, std::string_view> choices[] = {
        {OffsetMode::Expand, lang::tr(english, "Épaissir", "Expand")},
        {OffsetMode::Contract, lang::tr(english, "Amincir", "Contract")},
        {OffsetMode::Stroke, lang::tr(english, "Trait", "Stroke")},
    };
    bool first = true;
    // The buttons act as a radio group: the one equal to `mode` is drawn selected, and clicking it
    // again changes nothing.
    for (const auto& [value, label] : choices) {
        if (!first) ImGui::SameLine(0.f, 4.f);
        first = false;
        if (common::selectable_button(mode == value, label).clicked) mode = value;
    }
}

// The background vectorisation: its engine and the tracer's numbers.
void vectorize_widgets(bool english, Params& params, const Palette& p) {
    small_label(p[theme::SecondaryText], lang::tr(english, "Moteur", "Engine"));
    engine_row(english, params.v_engine);
    number_slider(p, lang::tr(english, "Seuil d'encre (0\u00a0: automatique)",
                              "Ink threshold (0: automatic)"), params.threshold, 0,
                  250, 1);
    number_slider(p, lang::tr(english, "Lissage", "Smoothing"), params.v_smooth, 0.3, 6, 0.1);
    number_slider(p, lang::tr(english, "Angle vif à partir de (°)",
                              "Sharp corner from (°)"), params.v_corner, 10, 120, 1);
    // The fine step of 0.005 is what needs format_for's three decimals.
    number_slider(p, lang::tr(english, "Poussières (fraction de la hauteur)", "Speckles (fraction of the height)"),
                  params.v_speckle, 0, 0.2, 0.005);
    number_slider(p, lang::tr(english, "Bouchage des fentes (px)", "Gap closing (px)"), params.v_close, 0, 8, 0.5);
    check_box(lang::tr(english, "Encre claire sur fond sombre", "Light ink on a dark background"), params.invert);
    check_box(lang::tr(english, "Remplacer les contours existants", "Replace the existing outlines"), params.replace);
    hint(p, lang::tr(english, "L'image de fond se place par Glyphe › Image de fond\u00a0; sa position et son échelle se règlent "
                              "dans le panneau latéral. Les contours obtenus sont des courbes à retoucher.",
                     "The background image is placed via Glyph › Background image; its position and scale are set "
                     "in the side panel. The outlines are curves to touch up."));
}

// The envelope: how far each corner of the selection box moves.
void envelope_widgets(bool english, Params& params, const Palette& p) {
    const theme::Rgba label_colour = p[theme::SecondaryText];
    // Rows are in reading order, but the indices run counter-clockwise from the bottom left: 0
    // bottom left, 1 bottom right, 2 top right, 3 top left. Code that reads `env` relies on that
    // order, not on the order on screen.
    envelope_corner_row(english, "Haut gauche", "Top left", 3, params.env, label_colour);
    envelope_corner_row(english, "Haut droite", "Top right", 2, params.env, label_colour);
    envelope_corner_row(english, "Bas gauche", "Bottom left", 0, params.env, label_colour);
    envelope_corner_row(english, "Bas droite", "Bottom right", 1, params.env, label_colour);
    // Clears the eight values together, x and y of the four corners.
    if (common::palette_button(p, lang::tr(english, "Remettre à zéro", "Reset")).clicked) params.env.fill(0.0);
    hint(p, lang::tr(english, "Chaque coin de la boîte de la sélection est déplacé de ces valeurs\u00a0; le dessin suit par "
                              "interpolation bilinéaire.",
                     "Each corner of the selection box moves by these values; the drawing follows by bilinear "
                     "interpolation."));
}

// Shows the fields of one kind and leaves the other members of `params` alone, so they keep their
// values when the kind changes. The cases return nothing: the widgets write straight into
// `params`.
void kind_widgets(bool english, Params& params, const Palette& p, FilterKind kind) {
    switch (kind) {
        case FilterKind::RoundCorners:
            number_slider(p, lang::tr(english, "Rayon (unités)", "Radius (units)"), params.radius, 1, 200, 1);
            hint(p, lang::tr(english, "Les nœuds d'angle choisis deviennent des arcs tangents aux deux segments\u00a0; les nœuds lisses ne bougent pas.",
                             "Chosen corner nodes become arcs tangent to both segments; smooth nodes stay."));
            return;
        case FilterKind::Offset:
            // Both distances start at 0.5, so they are neither zero nor negative; thinning is
            // chosen with the mode buttons below, not with a sign.
            number_slider(p, lang::tr(english, "Décalage horizontal", "Horizontal offset"), params.dx, 0.5, 200, 0.5);
            number_slider(p, lang::tr(english, "Décalage vertical", "Vertical offset"), params.dy, 0.5, 200, 0.5);
            offset_mode_row(english, params.mode);
            corners_row(english, params.round_joins);
            check_box(lang::tr(english, "Conserver la hauteur du dessin", "Keep the drawing height"), params.keep_height);
            hint(p, lang::tr(english, "«\u00a0Trait\u00a0» développe les contours ouverts et fermés en traits de l'épaisseur donnée.",
                             "“Stroke” expands open and closed paths into strokes of the given thickness."));
            return;
        case FilterKind::FitCurve:
            number_slider(p, lang::tr(english, "Longueur des poignées (%)", "Handle length (%)"), params.pct, 1, 100, 1);
            hint(p, lang::tr(english, "En pourcentage de la distance entre le nœud et le croisement des tangentes\u00a0: 55\u00a0% donne "
                                      "l'arc de cercle, plus donne une courbe plus carrée.",
                             "Percentage of the distance from the node to where the tangents cross: 55% gives a circular "
                             "arc, more gives a squarer curve."));
            return;
        // The braces give `label` a scope of its own; without them the later cases would jump over
        // its initialisation, which C++ rejects.
        case FilterKind::Simplify: {
            number_slider(p, lang::tr(english, "Tolérance (unités)", "Tolerance (units)"), params.tolerance, 0.5, 30, 0.5);
            const std::string label = lang::tr(english, "Garder les courbes", "Keep curves");
            check_box(label, params.keep_curves);
            // Asks about the last item, so it must stay right after the check box; a widget put in
            // between would take over the tooltip.
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", lang::tr(english, "Pour un tracé de scan\u00a0: une portion courbe ne devient jamais une droite, "
                                                          "même à forte tolérance.",
                                                 "For a scanned path: a curved portion never becomes a straight line, even "
                                                 "at a high tolerance."));
            hint(p, lang::tr(english, "Chaque contour est rejoué en courbes avec moins de nœuds\u00a0; les bosses plus petites que la "
                                      "tolérance disparaissent.",
                             "Each path is refitted with fewer curve nodes; bumps smaller than the tolerance vanish."));
            return;
        }
        case FilterKind::Redraw:
            number_slider(p, lang::tr(english, "Écart toléré à l'encre (unités pour 1000)",
                                      "Tolerance to the ink (units per 1000)"),
                          params.redraw_tolerance, 1, 15, 0.5);
            hint(p, lang::tr(english, "Chaque contour fermé est refait avec des nœuds aux angles, aux extrémités et aux jonctions "
                                      "droite/courbe\u00a0; le tremblé de l'impression disparaît. Un contour n'est remplacé que s'il "
                                      "s'allège et reste fidèle à son encre.",
                             "Each closed path is redrawn with nodes at corners, extremes and line/curve joins; the print "
                             "wobble goes away. A path is replaced only if it gets lighter and stays true to its ink."));
            return;
        case FilterKind::Transform:
            // The text is the same in both languages, so it skips lang::tr; "Copies" and "Position
            // (%)" do the same.
            number_slider(p, "Rotation (°)", params.angle, -180, 180, 0.5);
            number_slider(p, lang::tr(english, "Échelle horizontale (%)", "Horizontal scale (%)"), params.sx, 10, 300, 0.5);
            number_slider(p, lang::tr(english, "Échelle verticale (%)", "Vertical scale (%)"), params.sy, 10, 300, 0.5);
            number_slider(p, lang::tr(english, "Inclinaison (°)", "Slant (°)"), params.slant, -45, 45, 0.5);
            // A whole count, hence the integer slider; 0 is allowed and stands for no copies.
            integer_slider(p, "Copies", params.copies, 0, 24);
            hint(p, lang::tr(english, "Autour du centre de la sélection. Avec des copies, l'original reste et chaque copie reçoit "
                                      "la transformation une fois de plus que la précédente (rosace, escalier).",
                             "Around the selection centre. With copies, the original stays and each copy gets the "
                             "transformation once more than the previous one (rosette, staircase)."));
            return;
        case FilterKind::Interpolate:
            // The range passes both ends by 50 so that the drawing can be extrapolated either way.
            number_slider(p, "Position (%)", params.t, -50, 150, 1);
            hint(p, lang::tr(english, "0\u00a0: le dessin, 100\u00a0: l'arrière-plan, au-delà\u00a0: extrapolation. Seuls les contours "
                                      "compatibles bougent\u00a0: même rang, même nombre de nœuds (Glyphe › Copier dans "
                                      "l'arrière-plan, puis modifiez le dessin).",
                             "0: the drawing, 100: the background, beyond: extrapolation. Only compatible outlines move: "
                             "same rank, same node count (Glyph › Copy to background, then edit the drawing)."));
            return;
        case FilterKind::BgVectorize:
            vectorize_widgets(english, params, p);
            return;
        case FilterKind::Warp:
            warp_kind_row(english, params.warp_kind);
            // The sign reverses the warp. The steps start from -100 by 1, so an exact 0 can be
            // reached.
            number_slider(p, lang::tr(english, "Intensité (%)", "Amount (%)"), params.warp_amount, -100, 100, 1);
            hint(p, lang::tr(english, "Nœuds et poignées sont déplacés dans la boîte de la sélection\u00a0; les segments longs suivent "
                                      "mieux après Tracé › Ajouter les extrêmes ou un point au milieu.",
                             "Nodes and handles move within the selection box; long segments follow better after Path › "
                             "Add extremes or a midpoint."));
            return;
        case FilterKind::Envelope:
            envelope_widgets(english, params, p);
            return;
        // Nothing is drawn for this kind; the dialog still shows its preview switch and buttons.
        case FilterKind::None: return;
    }
}

}  // namespace

// Draws a label and a slider that keeps `value` within [lo, hi] and puts user changes on the step
// grid. Returns true when the user changed the slider; a correction made on entry is not reported.
// `lo` must not exceed `hi`, as std::clamp requires.
bool number_slider(const Palette& p, std::string_view label, double& value, double lo, double hi, double step) {
    small_label(p[theme::SecondaryText], label);
    // Written as a negated >= so that a NaN, for which comparisons are false, also becomes `lo`; a
    // plain < would let it through.
    if (!(value >= lo)) value = lo;
    if (value > hi) value = hi;
    const std::string id = fmt::format("##{}", label);
    ImGui::SetNextItemWidth(-1.f);
    // AlwaysClamp holds numbers typed into the slider to the range as well as dragged ones.
    bool changed = ImGui::SliderScalar(id.c_str(), ImGuiDataType_Double, &value, &lo, &hi, format_for(step),
                                       ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, label, true, true, true);
    // Snapping waits for a change, so a stored value off the grid is kept until the user moves the
    // slider. The test on `step` avoids a division by zero.
    if (changed && step > 0) {
        // On the slider's steps from its low end; typed values too.
        const double stepped = lo + std::round((value - lo) / step) * step;
        // With lo 0.5 and step 0.5, 3.3 is 5.6 steps up, rounds to 6 and gives 3.5. The clamp
        // catches a last step that lands past `hi`, through rounding or a range that is not a
        // whole number of steps.
        value = std::clamp(stepped, lo, hi);
    }
    // std::round and std::clamp both pass a NaN through, so the lower bound is checked once more.
    if (!(value >= lo)) value = lo;
    return changed;
}

// Takes no palette, unlike its neighbours in the dialog, and reads the current theme's instead.
void corners_row(bool english, bool& round_joins) {
    small_label(theme::current_palette()[theme::SecondaryText], lang::tr(english, "Angles", "Corners"));
    ImGui::SameLine(0.f, 6.f);
    if (common::selectable_button(!round_joins, lang::tr(english, "vifs", "sharp")).clicked) round_joins = false;
    ImGui::SameLine(0.f, 4.f);
    if (common::selectable_button(round_joins, lang::tr(english, "ronds", "round")).clicked) round_joins = true;
}

void warp_kind_row(bool english, WarpKind& warp_kind) {
    const std::pair<WarpKind, std::string_view> choices[] = {
        {WarpKind::Arc, "Arc"},
        {WarpKind::Bulge, lang::tr(english, "Renflement", "Bulge")},
        {WarpKind::Perspective, lang::tr(english, "Trapèze", "Perspective")},
        {WarpKind::Wave, lang::tr(english, "Vague", "Wave")},
        {WarpKind::Flag, lang::tr(english, "Drapeau", "Flag")},
    };
    // The flag keeps SameLine away from the first button, which would otherwise join the line of
    // whatever was drawn before the row.
    bool first = true;
    for (const auto& [value, label] : choices) {
        if (!first) ImGui::SameLine(0.f, 4.f);
        first = false;
        if (common::selectable_button(warp_kind == value, label).clicked) warp_kind = value;
    }
}

void engine_row(bool english, VectorEngine& v_engine) {
    const Palette& p = theme::current_palette();
    // Read once, before the chips: both show the state from the start of the frame, and a click
    // appears in them on the next one.
    const bool precise = v_engine == VectorEngine::Precise;
    if (common::with_tooltip(common::chip(p, lang::tr(english, "Précis", "Precise"), precise), precise,
                             lang::tr(english, "Polygone optimal, sommets au sous-pixel, puis courbes ou angles vifs\u00a0: des "
                                               "courbes fidèles, sans crans.",
                                      "Optimal polygon, subpixel vertices, then curves or sharp corners: faithful "
                                      "curves, no jaggies."))
            .clicked)
        v_engine = VectorEngine::Precise;
    ImGui::SameLine(0.f, 4.f);
    if (common::with_tooltip(common::chip(p, lang::tr(english, "Classique", "Classic"), !precise), !precise,
                             lang::tr(english, "L'ancien moteur, plus anguleux.", "The former engine, more angular."))
            .clicked)
        v_engine = VectorEngine::Classic;
}

void envelope_corner_row(bool english, std::string_view french, std::string_view english_label, std::size_t index,
                         std::array<double, 8>& env, theme::Rgba label_colour) {
    // `env` holds eight values, so index 3 is the last whose pair fits: 2 * 3 + 1 = 7. A larger
    // index draws nothing.
    if (index > 3) return;
    const std::string_view label = lang::tr(english, french, english_label);
    // The fields share the ID "##v"; this corner ID and the axis ID below tell the eight apart.
    // They also stay the same when the language changes, unlike an ID made from the label.
    ImGui::PushID(static_cast<int>(index));
    small_label(label_colour, label);
    // Half of the remaining width less 8, but at least 40; the field is later held to 88. With 290
    // left this gives 141, so 88 is used; with 140 left it gives 66.
    const float field = std::max((ImGui::GetContentRegionAvail().x - 8.f) / 2.f, 40.f);
    for (int axis = 0; axis < 2; ++axis) {
        ImGui::SameLine(0.f, 4.f);
        // Pushes the x field right so that the fields line up under one another whatever the
        // label's length. A label 60 wide gets 100 - 60 - 4 = 36 of extra space; from 96 on it
        // gets none.
        if (axis == 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, 100.f - ImGui::CalcTextSize(label.data(), label.data() + label.size()).x - 4.f));
        const std::string name = fmt::format("{} {}", label, axis == 0 ? "x" : "y");
        ImGui::SetNextItemWidth(std::min(field, 88.f));
        // Each corner owns two neighbouring values, x then y: the top right corner, index 2, uses
        // env[4] and env[5].
        double& value = env[2 * index + static_cast<std::size_t>(axis)];
        ImGui::PushID(axis);
        // The null bounds leave the drag unlimited, so a corner can move either way. A change is
        // rounded to whole units; adding 0.0 turns the -0.0 that rounding -0.4 yields into a plain
        // 0, which would otherwise print as "-0".
        if (common::drag_scalar("##v", ImGuiDataType_Double, &value, 1.0f, nullptr, nullptr,
                              axis == 0 ? "x %.0f" : "y %.0f"))
            value = std::round(value) + 0.0;
        // The spoken name joins corner and axis, as in "Top left x", because the field itself
        // shows just its axis and value.
        common::record_last_item(common::Role::TextField, name, true, true, true);
        ImGui::PopID();
    }
    ImGui::PopID();
}

// Writes `result` on a click alone: true for Apply, false for Cancel. Without a click it is left
// as it was, so the caller must pass it in empty to tell the three cases apart.
void action_bar(bool english, const Palette& p, std::optional<bool>& result) {
    const theme::Rgba accent = p[theme::Accent];
    // The hover colour is the accent at 85 percent, alpha included: 200 becomes 170 and 255
    // becomes 217.
    auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.85)); };
    const theme::Rgba hover{scaled(accent.r), scaled(accent.g), scaled(accent.b), scaled(accent.a)};
    const common::StyledText apply{lang::tr(english, "Appliquer", "Apply"), p[theme::OnAccent]};
    if (common::custom_button(apply, accent, accent, hover).clicked) result = true;
    ImGui::SameLine(0.f, 6.f);
    if (common::palette_button(p, lang::tr(english, "Annuler", "Cancel")).clicked) result = false;
}

// Lays out the column from top to bottom. `params` and `preview` are changed in place as the user
// edits, before an answer is given; `answer` is set by the action bar alone.
void dialog_body(bool english, Params& params, bool& preview, const Palette& p, FilterKind kind,
                 std::optional<bool>& answer) {
    // A 290-point column from the left edge, its edges on 1/32 point.
    const float x = std::round(ImGui::GetCursorScreenPos().x * 32.f) / 32.f;
    // Moves the cursor to the rounded x and keeps y: 10.02 * 32 = 320.64 rounds to 321, which
    // gives 10.03125. It precedes the group and the wrap position because both start from the
    // cursor.
    ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(column_width);
    // The wrap position is counted in window coordinates, hence GetCursorPosX and not the screen x
    // used above.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + column_width);
    kind_widgets(english, params, p, kind);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    check_box(lang::tr(english, "Aperçu sur le glyphe édité", "Preview on the edited glyph"), preview);
    ImGui::Dummy(ImVec2(0.f, 6.f));
    action_bar(english, p, answer);
    common::tinted_label(p, lang::tr(english, "S'applique aux nœuds sélectionnés, sinon au glyphe entier\u00a0; dans la vue Fonte, "
                                              "aux glyphes sélectionnés.",
                                     "Applies to the selected nodes, else to the whole glyph; in the Font view, to the "
                                     "selected glyphs."));
    // The pushes are undone in reverse order; ImGui expects its stacks balanced before the window
    // ends.
    ImGui::PopTextWrapPos();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}

// Runs one frame of the dialog. An empty result means the user has not decided yet, true means
// Apply, and false means Cancel or the window closed; the caller acts on it and ends the dialog.
// `context.palette` must not be null.
std::optional<bool> dialog_window(const DialogContext& context, DialogState& state) {
    // Read once, so that title, heading and widgets agree within the frame.
    const FilterKind kind = state.kind;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Set when the window appears and not again, so the user can drag it elsewhere. On a viewport
    // 1440 wide starting at 0 it opens at x = 800.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x - 640.f, viewport->Pos.y + 72.f),
                            ImGuiCond_Appearing);
    // The width is imposed on each frame, while a height of 0 lets the window fit its content,
    // which differs from kind to kind.
    ImGui::SetNextWindowSize(ImVec2(300.f, 0.f), ImGuiCond_Always);
    // The title follows the language; the window stays the same window.
    const std::string title = fmt::format("{}###filter-dialog", kind_title(context.english, kind));
    // ImGui sets this to false when the title bar's close button is clicked.
    bool open = true;
    std::optional<bool> answer;
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // The title bar is no widget of ours: it is announced as the window's heading.
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        common::Element heading;
        heading.id = window->ID;
        heading.role = common::Role::Heading;
        heading.label = std::string(kind_title(context.english, kind));
        // The rectangle covers the title bar alone, not the body, whose widgets record themselves.
        heading.min = window->Pos;
        heading.max = ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->TitleBarHeight());
        heading.window = window->Name;
        common::registry().record(std::move(heading));
        dialog_body(context.english, state.params, state.live_preview, *context.palette, kind, answer);
    }
    // End is called even when Begin returned false; ImGui requires the pair either way.
    ImGui::End();
    // Closing the window counts as Cancel, but an answer already given by a button in the same
    // frame is kept.
    if (!open && !answer) answer = false;
    return answer;
}

}  // namespace quillery::ui::filters
