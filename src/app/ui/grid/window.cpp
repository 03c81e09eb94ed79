// The Writing grid window: the sheet or the photo on the left, the control panel on the right.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "app/ui/grid/grid.h"
#include "core/files/files.h"

namespace quillery::ui::grid {

namespace {

using theme::Palette;

// Draws the window in immediate mode: a sheet or photo view on the left, then the control panel,
// whose width is set here. The left views subtract 352 from the available width, this width plus
// 20 pixels of room, so the two numbers have to change together. Data arrives through read-only
// inputs; the panel writes reading settings straight through the edit pointers and turns button
// clicks into flags that travel back to the caller. Readings are not recomputed here, so a setting
// changed during a frame is drawn beside readings made with the earlier one. The palette, sheet,
// error, detection and readings pointers must be set before the window is drawn open, since the
// panel follows them without a null check.
constexpr float PANEL_W = 332.f;

ImU32 grey(int v) { return IM_COL32(v, v, v, 255); }

// Text left-aligned at `at`, vertically centred on it.
void centred_text(ImDrawList* dl, ImVec2 at, float size, ImU32 colour, std::string_view text) {
    // Only the height is centred: `at.x` stays the left edge, and half the measured height is
    // taken off `at.y`.
    ImFont* font = theme::font(theme::Family::Proportional, size);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
    dl->AddText(font, size, ImVec2(at.x, at.y - extent.y / 2), colour, text.data(), text.data() + text.size());
}

// Draws the sheet from its millimetre geometry, scaled to fit. The minimum of 200 × 300 pixels
// keeps the scale positive when the window is made very small.
void blank_sheet(const WindowInputs& in, float avail_w, float avail_h) {
    const float w = std::max(avail_w - 352.f, 200.f), h = std::max(avail_h, 300.f);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // The invisible button reserves the area in the layout, which the draw list calls below do not
    // do; the panel is then placed beside this item, and the record that follows refers to it.
    ImGui::InvisibleButton("##grid-sheet", ImVec2(w, h));
    common::record_last_item(common::Role::Canvas, lang::tr(in.english, "Feuille", "Sheet"), false, false, false);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Pixels per millimetre for an A4 page of 210 × 297 mm, limited by the tighter side. With 800
    // × 700 pixels, min(3.81, 2.36) = 2.36, so the page is about 495 pixels wide and starts about
    // 152 pixels in from the left; it stays aligned to the top.
    const float s = std::min(w / 210.f, h / 297.f);
    const ImVec2 o(top.x + (w - 210.f * s) / 2, top.y);
    const auto at = [&](double x, double y) { return ImVec2(o.x + static_cast<float>(x) * s, o.y + static_cast<float>(y) * s); };
    dl->AddRectFilled(at(0, 0), at(210, 297), IM_COL32_WHITE);
    dl->AddRect(at(0, 0), at(210, 297), in.palette->u32(theme::Border), 0.f, 0, 1.f);
    // The four corner squares are 7 mm wide and sit 10 mm from the page edges: 193 + 7 = 200 of
    // 210 across, 280 + 7 = 287 of 297 down.
    for (double x : {10.0, 193.0})
        for (double y : {10.0, 280.0}) dl->AddRectFilled(at(x, y), at(x + 7, y + 7), IM_COL32_BLACK);
    for (const geom::Rect& r : in.sheet->code_modules()) dl->AddRectFilled(at(r.x0, r.y0), at(r.x1, r.y1), IM_COL32_BLACK);
    centred_text(dl, at(21, 15.5), std::max(3.2f * s, 6.f), IM_COL32_BLACK, "QUILLERY");
    for (const qg::GridCell& c : in.sheet->cells) {
        dl->AddRect(at(c.rect.x0, c.rect.y0), at(c.rect.x1, c.rect.y1), grey(185), 0.f, 0, 0.6f);
        dl->AddLine(at(c.inner.x0, c.baseline_y), at(c.inner.x1, c.baseline_y), grey(205), 0.6f);
        // Cell characters are left out at 1.6 pixels per millimetre or less, a page at most 336
        // pixels wide. Above that, text is kept at 6 pixels or more, even where 2.6 mm would come
        // out smaller.
        if (s > 1.6f) {
            std::string text;
            files::append_utf8(text, c.ch);
            centred_text(dl, at(c.rect.x0 + 1.1, c.rect.y0 + 1.6), std::max(2.6f * s, 6.f), IM_COL32_BLACK, text);
        }
    }
}


std::string utf8(char32_t ch) {
    std::string text;
    files::append_utf8(text, ch);
    return text;
}

// Shows the photo scaled to fit and, once a sheet has been detected, overlays the corner marks and
// the cell frames projected onto it.
void photo_view(const WindowInputs& in, float avail_w, float avail_h) {
    const float tw = static_cast<float>(in.texture != 0 ? in.texture_w : 1);
    const float th = static_cast<float>(in.texture != 0 ? in.texture_h : 1);
    // The scale never enlarges the photo, and its floor of 0.05 also covers a window too narrow to
    // leave positive room. A 1333 × 1000 texture in 1160 × 720 pixels gives min(808 / 1333, 712 /
    // 1000) = 0.606.
    const float k = std::clamp(std::min((avail_w - 352.f) / tw, (avail_h - 8.f) / th), 0.05f, 1.f);
    ImGui::BeginChild("##grid-photo", ImVec2(std::max(avail_w - 352.f, 1.f), avail_h), false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    // Taken inside the child and before the image moves the cursor, so it is the image's top-left
    // corner with scrolling included; the overlay is placed relative to it.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (in.texture != 0) {
        ImGui::Image(in.texture, ImVec2(tw * k, th * k));
    } else {
        // Without a texture, a placeholder of the same computed size still gives the layout and
        // the record below an item to refer to.
        ImGui::Dummy(ImVec2(tw * k, th * k));
    }
    common::record_last_item(common::Role::Canvas, lang::tr(in.english, "Photo de la feuille", "Photo of the sheet"), false, false, false);
    if (in.detection != nullptr && *in.detection) {
        const qg::Detection& d = **in.detection;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Detected points are in full-size photo pixels, while the texture holds one pixel in
        // `display_step`, so both reductions apply. With k = 0.606 and a step of 3, f is 0.202,
        // and a corner at x = 3000 lands 606 pixels from the left edge.
        const float f = k / static_cast<float>(std::max<std::uint64_t>(in.display_step, 1));
        const auto screen = [&](geom::Point p) {
            return ImVec2(top.x + static_cast<float>(p.x) * f, top.y + static_cast<float>(p.y) * f);
        };
        for (const geom::Point& c : d.corners) {
            const ImVec2 m = screen(c);
            dl->AddRect(ImVec2(m.x - 7, m.y - 7), ImVec2(m.x + 7, m.y + 7), in.palette->u32(theme::Accent), 0.f, 0, 2.f);
        }
        // Turns the list of readings into one flag per sheet cell, so the loop below needs no
        // search. An index beyond the current sheet's cells is passed over rather than written
        // outside the vector.
        std::vector<bool> read(in.sheet->cells.size(), false);
        if (in.readings != nullptr)
            for (const qg::CellReading& r : *in.readings)
                if (r.index < read.size()) read[r.index] = true;
        for (std::size_t i = 0; i < in.sheet->cells.size(); ++i) {
            const geom::Rect& b = in.sheet->cells[i].inner;
            // Each corner goes through the homography separately, because a photo taken at an
            // angle turns a rectangle into a general quadrilateral. The corners follow the
            // perimeter, so the closed line does not cross itself, and q[0] remains the cell's own
            // top-left corner on a rotated photo; the character is placed there.
            const ImVec2 q[4] = {screen(qg::to_image(d.homography, {b.x0, b.y0})),
                                 screen(qg::to_image(d.homography, {b.x1, b.y0})),
                                 screen(qg::to_image(d.homography, {b.x1, b.y1})),
                                 screen(qg::to_image(d.homography, {b.x0, b.y1}))};
            if (read[i]) {
                dl->AddPolyline(q, 4, in.palette->u32(theme::Green), ImDrawFlags_Closed, 1.5f);
                const std::string ch = utf8(in.sheet->cells[i].ch);
                dl->AddText(theme::font(theme::Family::Proportional, 10.f), 10.f, ImVec2(q[0].x + 2, q[0].y + 1),
                            in.palette->u32(theme::Green), ch.c_str());
            } else {
                dl->AddPolyline(q, 4, in.palette->u32(theme::Outline), ImDrawFlags_Closed, 1.f);
            }
        }
    }
    // Dear ImGui requires this call after BeginChild whatever that returned, so a return added
    // above would have to close the child first.
    ImGui::EndChild();
}

// The first readings side by side on the master's metrics, and how many strokes or contours
// all of them hold.
void read_strip(const WindowInputs& in, bool strokes) {
    const Palette& p = *in.palette;
    const float w = ImGui::GetContentRegionAvail().x, h = 104.f;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // Reserves the strip before anything is painted, so the early return for an empty list takes
    // up the same height and the controls below do not jump.
    ImGui::Dummy(ImVec2(w, h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 bottom(top.x + w, top.y + h);
    dl->AddRectFilled(top, bottom, p.u32(theme::Field), 3.f);
    dl->AddRect(top, bottom, p.u32(theme::Border), 3.f, 0, 1.f);
    const std::vector<qg::CellReading>& readings = *in.readings;
    if (readings.empty()) {
        const std::string_view text = lang::tr(in.english, "Aperçu des cases lues", "Preview of the read cells");
        ImFont* font = theme::font(theme::Family::Proportional, 11.5f);
        const ImVec2 e = font->CalcTextSizeA(11.5f, FLT_MAX, 0.f, text.data(), text.data() + text.size());
        dl->AddText(font, 11.5f, ImVec2(top.x + (w - e.x) / 2, top.y + (h - e.y) / 2), p.u32(theme::SecondaryText),
                    text.data(), text.data() + text.size());
        return;
    }
    // At most nine readings are drawn and share the width, while the contour count further down
    // runs over the whole list.
    const std::size_t shown = std::min<std::size_t>(readings.size(), 9);
    double total = 0;
    for (std::size_t i = 0; i < shown; ++i) total += readings[i].glyph.layer.width;
    // Both divisors are held at 1 or more, so zero-width layers or equal ascender and descender
    // cannot cause a division by zero.
    total = std::max(total, 1.0);
    const double span = std::max(in.ascender - in.descender, 1.0);
    // Pixels per font unit, fitting both the summed widths with 8 pixels of margin at each side
    // and the metrics with 7 above and below. With w = 316, a total of 5000 and a span of 1000,
    // min(300 / 5000, 90 / 1000) = 0.06; an ascender of 800 then puts the baseline 7 + 48 = 55
    // pixels below the top.
    const float u = static_cast<float>(std::min((w - 16.0) / total, (h - 14.0) / span));
    const float baseline = top.y + 7.f + u * static_cast<float>(in.ascender);
    float pen = top.x + 8.f;
    std::size_t contours = 0;
    for (const qg::CellReading& r : readings) contours += r.glyph.layer.contours.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const model::Layer& layer = readings[i].glyph.layer;
        draw::fill_path(dl, layer.outline(), p.u32(theme::StrongText), pen, baseline, u);
        // An inked layer's contours are centrelines rather than edges, so they are traced in the
        // accent colour over the filled outline, showing the skeleton inside its stroke.
        if (layer.ink) {
            geom::BezPath lines;
            for (const model::Contour& c : layer.contours) c.append_to(lines);
            draw::stroke_path(dl, lines, p.u32(theme::Accent), 1.f, pen, baseline, u);
        }
        pen += static_cast<float>(layer.width) * u;
    }
    const std::string count = strip_count_text(in.english, contours, strokes);
    ImFont* font = theme::font(theme::Family::Proportional, 10.f);
    const ImVec2 e = font->CalcTextSizeA(10.f, FLT_MAX, 0.f, count.c_str());
    dl->AddText(font, 10.f, ImVec2(bottom.x - 6.f - e.x, bottom.y - 4.f - e.y), p.u32(theme::SecondaryText), count.c_str());
}

void label(float size, theme::Rgba colour, std::string_view text) {
    common::wrapped_label(theme::Family::Proportional, size, colour, text);
}

// How the sheet is read: the ink threshold, skeletons inked by the sheet's brush or fixed
// outlines, the strip of read cells and the stroke's preset.
void reading_settings(const WindowInputs& in, const WindowEdits& edits) {
    const Palette& p = *in.palette;
    common::row_tinted_label(p, lang::tr(in.english, "Seuil d'encre", "Ink threshold"));
    ImGui::SameLine();
    // The slider needs an int, so the byte goes through a local. The clamp matters because a value
    // typed into a Dear ImGui slider can fall outside its range, and a plain cast would wrap it:
    // 300 would become 44.
    int t = *edits.threshold_edit;
    ImGui::SetNextItemWidth(-1.f);
    if (ImGui::SliderInt("##grid-threshold", &t, 0, 255)) *edits.threshold_edit = static_cast<std::uint8_t>(std::clamp(t, 0, 255));
    common::record_last_item(common::Role::TextField, lang::tr(in.english, "Seuil d'encre", "Ink threshold"), false, true, true);
    // The value takes effect only when the slider is let go, so dragging from 128 to 90 changes
    // the real threshold, and with it the reading key, once instead of at every step. The test
    // refers to the last submitted item, so no other widget may be placed between the slider and
    // this line.
    if (ImGui::IsItemDeactivated() && *edits.threshold != *edits.threshold_edit) *edits.threshold = *edits.threshold_edit;
    ImGui::Checkbox(std::string(lang::tr(in.english, "Squelettes encrés au pinceau", "Skeletons inked by the brush")).c_str(),
                    &edits.params->skeletonize);
    common::record_last_item(common::Role::Toggle, lang::tr(in.english, "Squelettes encrés au pinceau", "Skeletons inked by the brush"),
                             true, false, true);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(lang::tr(in.english, 
            "Chaque lettre devient la ligne médiane de ses traits, avec la largeur locale en pression, encrée par un "
            "pinceau commun à toute la feuille : changer le pinceau change la lettre, la graisse devient un axe. "
            "Décoché : des contours figés, comme un spécimen scanné.",
            "Each letter becomes the centreline of its strokes, with the local width as pressure, inked by one brush "
            "shared by the whole sheet: change the brush and the letter changes, weight becomes an axis. Unchecked: "
            "fixed outlines, like a scanned specimen.")).c_str());
    // The first inked reading supplies the brush width shown for the sheet. Just after the box is
    // ticked the list may still hold plain contours; no layer then has ink and the line is left
    // out.
    if (edits.params->skeletonize) {
        for (const qg::CellReading& r : *in.readings)
            if (r.glyph.layer.ink) {
                common::tinted_label(p, fmt::format("{} {:.0f} – {:.0f} {}",
                                                    lang::tr(in.english, "Pinceau de la feuille : largeur", "Sheet brush: width"),
                                                    r.glyph.layer.ink->min, r.glyph.layer.ink->max, lang::tr(in.english, "unités", "units")));
                break;
            }
    }
    read_strip(in, edits.params->skeletonize);
    common::row_tinted_label(p, lang::tr(in.english, "Trait", "Stroke"));
    for (const StrokePreset& preset : stroke_presets()) {
        ImGui::SameLine();
        // A chip is marked only if the whole set of vector parameters equals its preset, so
        // settings that match none leave the row unmarked. Clicking replaces the whole set, not
        // single fields.
        if (common::chip(p, lang::tr(in.english, preset.french, preset.english), edits.params->vector == preset.vector).clicked)
            edits.params->vector = preset.vector;
    }
}

// Where the read cells go (into the master's glyphs or as ghosts), and the button that
// creates them.
void placement_section(const WindowInputs& in, const WindowEdits& edits, WindowActions& out) {
    const Palette& p = *in.palette;
    common::section_title(p, lang::tr(in.english, "Pose", "Placement"));
    const char* direct =
        lang::tr(in.english, "Dessiner dans les glyphes du master courant", "Draw into the glyphs of the current master");
    if (ImGui::RadioButton(direct, *edits.draw_direct)) *edits.draw_direct = true;
    common::record_last_item(common::Role::Toggle, direct, true, false, true);
    const char* ghosts = lang::tr(in.english, "Poser en fantômes scan, à adopter", "Lay as scan ghosts, to adopt");
    if (ImGui::RadioButton(ghosts, !*edits.draw_direct)) *edits.draw_direct = false;
    common::record_last_item(common::Role::Toggle, ghosts, true, false, true);
    common::paragraph(
        p, lang::tr(in.english, "En dessin direct, la case remplace les contours du glyphe, sa chasse est prise sur le dessin (approches "
                                "6 % du corps), et le morceau d'image reste en fond pour retoucher. Les cases vides ne touchent à rien.",
                    "Drawn directly, the cell replaces the glyph's outlines, its width is taken from the drawing "
                    "(sidebearings 6 % of the em), and the image piece stays behind for retouching. Empty cells change "
                    "nothing."));
    ImGui::Dummy(ImVec2(0.f, 6.f));
    const std::string create = fmt::format("{} ({})", lang::tr(in.english, "Créer les glyphes", "Create the glyphs"), in.readings->size());
    // The button is greyed out with nothing to create, and the click test checks for an empty list
    // again, so `create` is never requested without readings. The disabled state must be ended on
    // every path, or it would spread to the widgets that follow.
    ImGui::BeginDisabled(in.readings->empty());
    if (common::accent_button(p, create).clicked && !in.readings->empty()) out.create = true;
    ImGui::EndDisabled();
}

// Lays the panel out from top to bottom: instructions, sheet actions, import, then the outcome of
// the detection. The reading and placement controls exist only while there is a detection, so the
// create request cannot arise without one.
void control_panel(const WindowInputs& in, const WindowEdits& edits, WindowActions& out, float avail_h) {
    const Palette& p = *in.palette;
    ImGui::BeginChild("##grid-panel", ImVec2(PANEL_W, avail_h), false, ImGuiWindowFlags_None);
    common::small_mono_label(p, lang::tr(in.english, "GRILLE D'ÉCRITURE", "WRITING GRID"));
    common::paragraph(
        p, lang::tr(in.english, "Une feuille A4 de 135 cases : capitales, minuscules, chiffres, ponctuation, lettres accentuées. "
                                "Imprimez-la, écrivez un signe par case sur sa ligne de base, au feutre noir, puis photographiez ou "
                                "scannez la feuille entière, à plat. Les quatre carrés noirs calent la lecture ; la bande de code dit de "
                                "quelle fonte est la feuille.",
                    "An A4 sheet of 135 cells: capitals, lowercase, figures, punctuation, accented letters. Print it, write "
                    "one sign per cell on its baseline in black felt pen, then photograph or scan the whole sheet, flat. The "
                    "four black squares register the reading; the code strip says which font the sheet belongs to."));
    common::section_title(p, lang::tr(in.english, "Feuille", "Sheet"));
    const theme::Rgba accent = p[theme::Accent];
    if (common::with_tooltip(common::custom_button({lang::tr(in.english, "Enregistrer le PDF…", "Save the PDF…"), p[theme::OnAccent]},
                                                   accent, accent, accent.scaled(0.85f)),
                             false, lang::tr(in.english, "La feuille à imprimer, à l'échelle, en PDF.", "The sheet to print, to scale, as PDF."))
            .clicked)
        out.save = true;
    ImGui::SameLine();
    if (common::with_tooltip(common::palette_button(p, lang::tr(in.english, "Remplir dans l'app", "Fill in the app")), false,
                             lang::tr(in.english, "Pose les 135 cases dans la vue Édition : on dessine dans chaque case au pinceau, à la "
                                                  "plume ou au crayon.",
                                      "Lays the 135 cells in the Edit view: draw in each cell with the brush, pen or pencil."))
            .clicked)
        out.fill = true;
    // The code is shown as at least three hexadecimal digits, so 42 appears as 02A, the same form
    // as in the messages below and the import report.
    common::tinted_label(p, fmt::format("{} · {} {:03X} · {} {}", in.sheet->name, "code", in.sheet->id, "master",
                                        in.master_id));
    common::section_title(p, lang::tr(in.english, "Feuille remplie", "Filled sheet"));
    if (common::palette_button(p, lang::tr(in.english, "Importer une photo ou un scan…", "Import a photo or a scan…")).clicked)
        out.import = true;
    if (!in.sheet_name.empty()) label(11.f, p[theme::Text], in.sheet_name);
    if (*in.error) {
        label(11.5f, p[theme::Warning], fmt::format("{} : {}", lang::tr(in.english, "Repères non trouvés", "Markers not found"), **in.error));
        common::paragraph(p, lang::tr(in.english, "La feuille entière doit être dans l'image, avec ses quatre carrés noirs bien visibles, "
                                                  "sur un fond plus clair qu'eux.",
                                      "The whole sheet must be in the picture, its four black squares clearly visible, on "
                                      "a background lighter than them."));
    }
    if (*in.detection) {
        const qg::Detection& d = **in.detection;
        // The rotation is held in quarter turns: 1 is shown as 90°, and an upright photo gets no
        // mention of turning.
        const std::string turned =
            d.rotation != 0 ? fmt::format(" · {} {}°", lang::tr(in.english, "tournée de", "turned by"), d.rotation * 90) : std::string();
        common::tinted_label(p, fmt::format("{} · {:.1f} px/mm{}", lang::tr(in.english, "Repères trouvés", "Markers found"),
                                            d.px_per_mm, turned));
        // Three outcomes: a readable code equal to the sheet's id, a readable code that differs,
        // and an unreadable one. The last two only warn; the cell count, reading settings and
        // create button still follow, so a sheet with a damaged code strip remains usable.
        if (d.code_ok && d.code == in.sheet->id) {
            label(11.5f, p[theme::Green], fmt::format("{} ({:03X})", lang::tr(in.english, "Grille de cette fonte", "Grid of this font"), d.code));
        } else if (d.code_ok) {
            label(11.5f, p[theme::Warning], fmt::format("{} ({:03X}, {} {:03X})",
                                                        lang::tr(in.english, "Grille d'une autre fonte", "Grid of another font"),
                                                        d.code, lang::tr(in.english, "attendu", "expected"), in.sheet->id));
        } else {
            label(11.5f, p[theme::Warning], lang::tr(in.english, "Code illisible : vérifiez que c'est bien la grille de cette fonte",
                                                     "Code unreadable: check that this is the grid of this font"));
        }
        label(11.5f, p[theme::Text], fmt::format("{} {} {}", in.readings->size(),
                                                 lang::tr(in.english, "cases écrites sur", "written cells out of"), in.sheet->cells.size()));
        reading_settings(in, edits);
        placement_section(in, edits, out);
    }
    ImGui::EndChild();
}

}  // namespace

// The result starts with the caller's `open` and no requests, and a closed window returns just
// that. Otherwise the close button clears `out.open`, which the caller has to carry into the next
// frame for the window to stay closed.
WindowActions draw_window(const WindowInputs& in, const WindowEdits& edits, bool open) {
    WindowActions out;
    out.open = open;
    if (!open) return out;
    // This size applies only when Dear ImGui has no stored size for the window, so a size chosen
    // by the user is kept.
    ImGui::SetNextWindowSize(ImVec2(1180.f, 760.f), ImGuiCond_FirstUseEver);
    // Dear ImGui takes the window's identity from the part starting at "###", so the title can
    // change with the language while position and size are kept.
    const std::string title = fmt::format("{}###grid-window", lang::tr(in.english, "Grille d'écriture", "Writing grid"));
    if (ImGui::Begin(title.c_str(), &out.open, ImGuiWindowFlags_NoCollapse)) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        if (in.has_photo) photo_view(in, avail.x, avail.y);
        else blank_sheet(in, avail.x, avail.y);
        // Keeps the panel on the same row as the view just drawn; without it the panel would start
        // below the sheet or photo.
        ImGui::SameLine();
        control_panel(in, edits, out, avail.y);
    }
    // End is called even when Begin returns false, as Dear ImGui requires, so it stands outside
    // the condition.
    ImGui::End();
    return out;
}

}  // namespace quillery::ui::grid
