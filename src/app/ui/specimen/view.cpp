// Drawing the Scanned-specimen window: the image canvas, the column and the ink-marks panel.
#include "app/ui/specimen/view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"

namespace quillery::ui::specimen {

namespace {

using theme::Palette;
namespace common = ui::common;

// Only the alpha changes, the colour channels pass through as they are. Rounding goes to the
// nearest step: an alpha of 255 scaled by 0.6 gives 153. `f` must lie between 0 and 1, or the
// result no longer fits the byte it is cast to.
ImU32 scaled_alpha(theme::Rgba c, float f) {
    // Premultiplied channels scaled by `f`, rounded, back to straight alpha for the toolkit.
    const auto ch = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * f)); };
    theme::Rgba out{c.r, c.g, c.b, ch(c.a)};
    return out.u32();
}

// The tones are those captions_of hands out: 1 for a mark or line to check, 2 for a kept mark that
// the card reading uses nowhere, and 0, like any other value, for the accent colour.
ImU32 tone_colour(const Palette& p, std::uint8_t tone) {
    return tone == 1 ? p.u32(theme::Warning) : tone == 2 ? p.u32(theme::SecondaryText) : p.u32(theme::Accent);
}

// What the drawing functions share during one call of draw_window. It holds references and owns
// nothing, so it must not outlive that call. User actions either change `w` directly or are left
// as requests in `out` for the caller.
struct Frame {
    SpecimenWindow& w;
    const ViewInputs& in;
    const Palette& p;
    const SpecimenReading& reading;
    const Captions& captions;
    // Taken once, before anything is drawn. A job that a control starts midway through the frame
    // does not change it, so the controls after that one are greyed out from the next frame on.
    bool busy;
    ViewOutputs& out;
};

// Three coordinate systems meet here: screen pixels, texture pixels (drawn at scale `s`) and image
// pixels, in which the marks and the drag's start are kept. Input is handled before drawing, so a
// click already shows in the faint boxes of the same frame, while the captions still come from the
// reading made earlier.
void image_canvas(Frame& f, float s) {
    SpecimenWindow& w = f.w;
    const float tw = static_cast<float>(std::max<std::uint64_t>(f.in.texture_w, 1));
    const float th = static_cast<float>(std::max<std::uint64_t>(f.in.texture_h, 1));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(tw * s, th * s);
    // The button gives the canvas its size in the layout and catches the mouse; the picture is
    // painted over it afterwards. The toolkit asserts on an invisible button with a zero side,
    // hence the minimum of one pixel.
    ImGui::InvisibleButton("##specimen-canvas", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", lang::tr(f.in.english, "Taches de l'image : clic pour retenir ou écarter une tache, cadre pour "
                                                       "retenir ce qu'il contient",
                                         "Marks on the image: click to keep or discard a mark, drag a frame to keep "
                                         "what it contains"));
    // Screen pixels per image pixel, as one texture pixel stands for `display_step` image pixels.
    // With s = 0.5 and a step of 2, k is 0.25, so a pointer 100 screen pixels from the origin is
    // at 400 in the image. The lower bound of 1 keeps a step of 0 from dividing by zero.
    const float k = s / static_cast<float>(std::max<std::uint64_t>(w.display_step, 1));
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const ImVec2 pointer((mouse.x - origin.x) / k, (mouse.y - origin.y) / k);
    const bool pointer_known = ImGui::IsMousePosValid(&mouse);

    // A running job ends a drag at once. Otherwise a frame begun before the job could be applied,
    // after it, to marks other than those the user was framing.
    if (f.busy) {
        w.dragging = false;
    } else {
        if (ImGui::IsItemActivated()) {
            w.dragging = true;
            w.drag_start = {pointer.x, pointer.y};
        }
        // Deactivation comes with the release of the button even when the pointer has left the
        // canvas, so a frame may end outside the image. Without a valid pointer position nothing
        // is selected.
        if (ImGui::IsItemDeactivated() && w.dragging && pointer_known) {
            w.dragging = false;
            // The distance is measured in image pixels and multiplied by `k`, so that the limit is
            // 3 screen pixels at every zoom. At k = 0.25, a move of 8 image pixels is 2 on screen
            // and still counts as a click.
            const bool moved = std::hypot(pointer.x - w.drag_start.first, pointer.y - w.drag_start.second) * k > 3.f;
            if (moved) {
                const ImGuiIO& io = ImGui::GetIO();
                // Alt wins when both keys are held. The keys are read on release, so the user can
                // still change the kind of selection while dragging.
                const int kind = io.KeyAlt ? 2 : io.KeyShift ? 1 : 0;
                select_in_frame(w, w.drag_start.first, w.drag_start.second, pointer.x, pointer.y, kind);
            } else {
                // A click: the smallest mark under the pointer changes sides.
                std::optional<std::size_t> best;
                // Boxes can lie inside one another, and the smallest is taken so that an inner
                // mark stays within reach: with a 40 by 50 box (2000) around a 5 by 5 one (25), a
                // click in the inner box picks that one. Of two equal areas the earlier mark wins.
                // The area is that of the box, not of the ink.
                std::uint64_t best_area = 0;
                for (std::size_t i = 0; i < w.marks.size(); ++i) {
                    const Blob& b = w.marks[i];
                    if (pointer.x < b.x0 || pointer.x > b.x1 || pointer.y < b.y0 || pointer.y > b.y1) continue;
                    const std::uint64_t area = b.width() * b.height();
                    if (!best || area < best_area) best = i, best_area = area;
                }
                if (best) {
                    // The flags may be fewer than the marks. A missing flag means kept, so the
                    // list is filled with 1 before it is indexed, and the click then turns that 1
                    // into 0.
                    if (w.keep.size() < w.marks.size()) w.keep.resize(w.marks.size(), 1);
                    w.keep[*best] = !w.keep[*best];
                    // The kept marks, their order and their line numbers all derive from the
                    // flags, so every change to `keep` must be followed by this call.
                    rebuild_kept(w);
                }
            }
        }
    }

    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (f.in.texture) dl->AddImage(f.in.texture, origin, ImVec2(origin.x + size.x, origin.y + size.y));
    const float d = s / static_cast<float>(std::max<std::uint64_t>(w.display_step, 1));
    // The way back from image to screen coordinates, the inverse of the one used for `pointer`.
    // Everything drawn over the picture goes through it and so stays in place at any zoom.
    const auto at = [&](double x, double y) {
        return ImVec2(origin.x + static_cast<float>(x) * d, origin.y + static_cast<float>(y) * d);
    };
    // Marks without a place in the reading order, whether discarded or too small, get a faint box.
    // `order` runs parallel to `marks`, and an index past its end counts as having no place. The
    // marks that do have one are boxed by the captions below.
    for (std::size_t i = 0; i < w.marks.size(); ++i)
        if (i >= w.order.size() || !w.order[i])
            dl->AddRect(at(w.marks[i].x0, w.marks[i].y0), at(w.marks[i].x1, w.marks[i].y1),
                        scaled_alpha(f.p[theme::FaintMark], 0.6f));
    ImFont* mono = theme::font(theme::Family::Monospace, 9.5f);
    // The text stands above its box, with its bottom 2 pixels over the top edge. A label without
    // text draws the box alone, and its colour is then the only sign of what is wrong.
    for (const MarkLabel& l : f.captions.labels) {
        const ImU32 colour = tone_colour(f.p, l.tone);
        const ImVec2 a = at(l.x0, l.y0);
        dl->AddRect(a, at(l.x1, l.y1), colour);
        if (l.text) dl->AddText(mono, 9.5f, ImVec2(a.x, a.y - 2.f - 9.5f), colour, l.text->c_str());
    }
    ImFont* body = theme::font(theme::Family::Proportional, 10.5f);
    for (const LineBox& b : f.captions.boxes) {
        const ImVec2 a = at(b.x0, b.y0), c = at(b.x1, b.y1);
        dl->AddRect(ImVec2(a.x - 3, a.y - 3), ImVec2(c.x + 3, c.y + 3), f.p.u32(theme::Warning), 2.f, 0, 1.5f);
        dl->AddText(body, 10.5f, ImVec2(a.x - 3, c.y + 3 + 2), f.p.u32(theme::Warning),
                    lang::tr(f.in.english, "non transcrite", "not transcribed"));
    }
    // `dragging` can stay set when the button was released while the pointer position was unknown,
    // so the canvas must also be active, or the rectangle would go on following the mouse.
    if (w.dragging && ImGui::IsItemActive()) {
        const ImVec2 a = at(w.drag_start.first, w.drag_start.second);
        dl->AddRectFilled(a, mouse, scaled_alpha(f.p[theme::Accent], 0.08f));
        dl->AddRect(a, mouse, f.p.u32(theme::Accent));
    }
}

void label(const Palette& p, std::size_t entry, std::string_view text) {
    common::wrapped_label(theme::Family::Proportional, 11.5f, p[entry], text);
}

// A hint under a control, wrapped to the panel's width.
void note(const Palette& p, std::string_view text) {
    common::wrapped_label(theme::Family::Proportional, 11.f, p[theme::SecondaryText], text);
}

// Counts the units line by line, so that line breaks are not counted as characters; a carriage
// return before the break is dropped for the same reason. In "ab\ncd" the first pass reads "ab"
// and sets `start` to 3, the second reads "cd" and sets it to 6, past the size of 5, which ends
// the loop. An empty text makes one pass over an empty line.
std::size_t characters_of(std::string_view text) {
    std::size_t c = 0, start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        c += fiche::text_units(line).size();
        start = end + 1;
    }
    return c;
}

// The two languages differ at zero: French keeps the singular below 2 ("0 caractère"), English
// uses it for 1 only ("0 characters"). The no-break space keeps the number and its word on the
// same line when the label wraps.
std::string character_phrase(bool english, std::size_t c) {
    return lang::tr(english, fmt::format("{}\u00a0{}", c, c < 2 ? "caractère" : "caractères"),
                    fmt::format("{}\u00a0{}", c, c == 1 ? "character" : "characters"));
}

// The reading report; returns the count the create button shows.
std::size_t reading_report(Frame& f, std::size_t characters) {
    const Palette& p = f.p;
    // The variant has two forms, each with its own report: a card reading returns the number of
    // signs it names, a pairing the number of its pairs. The returned count ignores the warnings,
    // so a doubtful reading can still be built.
    if (const auto* card = std::get_if<fiche::CardReading>(&f.reading)) {
        std::size_t named = 0;
        // Points into the lines of the reading, which outlives the frame. Only lines that have a
        // `reading` are collected, which is why the loop below may dereference it without a test.
        std::vector<const fiche::CardLine*> flagged;
        for (const fiche::CardLine& l : card->lines) {
            named += l.named.size();
            if (l.reading && l.reading->flagged) flagged.push_back(&l);
        }
        // Green needs all three: no line to check, no text left without marks, and no large line
        // left without text. The number of cuts is shown but does not change the colour.
        const bool clean = flagged.empty() && card->unplaced_text.empty() && card->untranscribed.empty();
        const std::string head =
            card->has_text ? fmt::format("{} · {} {}", character_phrase(f.in.english, characters), named,
                                         lang::tr(f.in.english, "nommé(s) par alignement tolérant", "named by tolerant alignment"))
                           : fmt::format("{} {}", named,
                                         lang::tr(f.in.english, "signe(s) nommé(s) par leur place (alphabets, chiffres)",
                                                  "sign(s) named by their place (alphabets, figures)"));
        label(p, clean ? theme::Green : theme::Warning, head);
        if (card->cuts > 0)
            common::tinted_label(p, fmt::format("{} {}", card->cuts,
                                                lang::tr(f.in.english, "lettre(s) soudée(s) coupée(s) suivant la pente",
                                                         "fused letter pair(s) cut along the slant")));
        // Each list stops at eight rows, so that a poor reading does not push the controls below
        // it out of reach. Line numbers are kept from 0 and shown from 1.
        for (std::size_t i = 0; i < std::min<std::size_t>(flagged.size(), 8); ++i) {
            const fiche::LineReading& r = *flagged[i]->reading;
            std::string text = fmt::format("{} {} : {} ({} {:.2f})", lang::tr(f.in.english, "ligne", "line"), r.text_line + 1,
                                           lang::tr(f.in.english, "à relire", "to check"), lang::tr(f.in.english, "coût", "cost"), r.cost);
            if (!r.missing.empty())
                text += fmt::format(" · {} {}", lang::tr(f.in.english, "introuvables :", "not found:"), fmt::join(r.missing, " "));
            label(p, theme::Warning, text);
        }
        for (std::size_t i = 0; i < std::min<std::size_t>(card->unplaced_text.size(), 8); ++i)
            label(p, theme::Warning,
                  fmt::format("{} {} {} : {}", lang::tr(f.in.english, "ligne", "line"), card->unplaced_text[i].first + 1,
                              lang::tr(f.in.english, "du texte sans ligne de taches", "of the text matches no line of marks"),
                              card->unplaced_text[i].second));
        for (std::size_t i = 0; i < std::min<std::size_t>(card->untranscribed.size(), 8); ++i)
            label(p, theme::Warning,
                  fmt::format("{} {} {}", lang::tr(f.in.english, "Une grande ligne de", "A large line of"),
                              card->untranscribed[i].signs,
                              lang::tr(f.in.english, "signes n'est pas transcrite (cadre orange)",
                                       "signs is not transcribed (orange frame)")));
        return named;
    }
    const auto& pairs = std::get<scan::LinePairs>(f.reading);
    std::vector<std::tuple<std::size_t, std::uint64_t, std::uint64_t>> off;
    // Each entry holds a line, its number of characters and its number of marks. An entry of 5
    // characters for 6 marks goes into `off`; equal numbers are left out.
    for (const auto& c : pairs.counts)
        if (std::get<1>(c) != std::get<2>(c)) off.push_back(c);
    // The test on `characters` keeps an empty transcription from showing green merely because no
    // line disagrees.
    const bool matched = off.empty() && characters > 0;
    label(p, matched ? theme::Green : theme::Warning,
          fmt::format("{} · {} {}", character_phrase(f.in.english, characters), pairs.pairs.size(),
                      lang::tr(f.in.english, "associé(s) à une tache", "paired with a mark")));
    // Only worth saying when there are two or more lines of marks: with a single line, a text
    // without breaks already matches the layout.
    if (!pairs.several && characters > 0 && f.captions.lines >= 2)
        label(p, theme::Warning,
              lang::tr(f.in.english, "Le texte n'a pas de retour à la ligne : les caractères suivent l'ordre de lecture d'un bout à "
                                     "l'autre, et un écart décale toute la suite. Tapez une ligne de texte par ligne de taches.",
                       "The text has no line breaks: characters follow the reading order end to end, and one slip "
                       "shifts everything after it. Type one line of text per line of marks."));
    for (std::size_t i = 0; i < std::min<std::size_t>(off.size(), 8); ++i)
        label(p, theme::Warning,
              line_caption(f.in.english, std::get<0>(off[i]), std::get<1>(off[i]), std::get<2>(off[i]),
                           pairs.several));
    // With 11 lines that disagree, eight are listed and this row announces the other 3.
    if (off.size() > 8)
        label(p, theme::Warning, fmt::format("… {} {}", off.size() - 8, lang::tr(f.in.english, "autres lignes", "more lines")));
    return pairs.pairs.size();
}

// Draws a caption, then a slider that starts at `label_width` and fills the rest of the row, and
// returns true in the frames where the value changes. `format` is a printf pattern of the toolkit,
// so a literal percent sign is written twice.
bool slider_row(const Palette& p, const char* id, std::string_view text, double& value, double lo, double hi,
                const char* format, std::string_view hover, float label_width = 110.f) {
    common::colored_label(p[theme::SecondaryText], text);
    ImGui::SameLine(label_width);
    ImGui::SetNextItemWidth(-1.f);
    const bool changed = ImGui::SliderScalar(id, ImGuiDataType_Double, &value, &lo, &hi, format);
    // A string view need not end with a zero byte, so its length is passed along with the pointer.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
    return changed;
}

struct Preset {
    const char* fr;
    const char* en;
    // The entries of PRESETS are initialised by position, so they must follow this order: close,
    // ink, speckle, smooth, corner, straighten. It is not the order in which the sliders appear.
    double close, ink, speckle, smooth, corner, straighten;
};
constexpr Preset PRESETS[] = {
    {"Net", "Clean", 0, 0, 0, 1.1, 33, 0},
    {"Impression ancienne", "Old print", 1.5, -0.8, 0.04, 1.6, 40, 4},
    {"Manuscrit", "Handwriting", 1.0, 0, 0.03, 2.2, 55, 0},
};

// Draws the preview glyphs side by side on a common baseline, at the largest scale at which both
// their height and their total width fit the field. The dummy item reserves the space in the
// layout, since drawing on the list does not move the cursor.
void preview_area(Frame& f) {
    const Palette& p = f.p;
    const float W = ImGui::GetContentRegionAvail().x, H = 96.f;
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(W, H));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, ImVec2(a.x + W, a.y + H), p.u32(theme::Field), 3.f);
    dl->AddRect(a, ImVec2(a.x + W, a.y + H), p.u32(theme::Border), 3.f);
    const SpecimenWindow& w = f.w;
    if (w.previews.empty()) {
        const char* text = w.preview_job ? lang::tr(f.in.english, "Aperçu en cours…", "Preview in progress…")
                                         : lang::tr(f.in.english, "Aperçu : associez des caractères aux taches",
                                                    "Preview: pair characters with marks");
        ImFont* font = theme::font(theme::Family::Proportional, 11.5f);
        const ImVec2 size = font->CalcTextSizeA(11.5f, FLT_MAX, 0.f, text);
        dl->AddText(font, 11.5f, ImVec2(a.x + (W - size.x) / 2, a.y + (H - size.y) / 2), p.u32(theme::SecondaryText),
                    text);
        return;
    }
    const double A = f.in.ascender, D = f.in.descender;
    double S = 0;
    std::size_t nodes = 0;
    for (const auto& [name, layer] : w.previews) {
        S += layer.width;
        // Only points on the curve are counted, each test adding 0 or 1; control points are left
        // out of the number shown.
        for (const model::Contour& c : layer.contours)
            for (const model::Node& n : c.nodes) nodes += model::is_on_curve(n.kind);
    }
    // The height leaves 6 pixels above and below, the width 8 on each side. With an ascender of
    // 800 and a descender of -200 the height gives 84 / 1000 = 0.084. In a field 320 wide, glyphs
    // 3000 wide in total give 304 / 3000, about 0.101, so 0.084 is used.
    double s = (H - 12) / (A - D);
    const double other = (W - 16) / std::max(S, 1.0);
    // When ascender and descender are equal, the division gives infinity and the minimum falls
    // back on the width. A NaN has to be caught separately, since it would pass through the
    // minimum.
    s = std::isnan(s) ? other : std::min(s, other);
    // In the example above the baseline lies 6 + 67.2 = 73.2 pixels down, and the descender ends
    // 16.8 lower, at 90, which leaves the same 6 pixels at the bottom.
    const float base = a.y + 6 + static_cast<float>(A * s);
    float pen = a.x + 8;
    for (const auto& [name, layer] : w.previews) {
        draw::fill_path(dl, layer.outline(), p.u32(theme::StrongText), pen, base, static_cast<float>(s));
        pen += static_cast<float>(layer.width * s);
    }
    const std::string count = fmt::format("{} {}", nodes, lang::tr(f.in.english, "nœuds", "nodes"));
    ImFont* font = theme::font(theme::Family::Proportional, 9.5f);
    const ImVec2 size = font->CalcTextSizeA(9.5f, FLT_MAX, 0.f, count.c_str());
    dl->AddText(font, 9.5f, ImVec2(a.x + W - 6 - size.x, a.y + H - 6 - size.y), p.u32(theme::SecondaryText),
                count.c_str());
}

// The ink threshold; letting go of the slider finds the marks again.
void threshold_section(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    const bool busy = f.busy;
    common::section_title(p, lang::tr(f.in.english, "Seuil d'encre", "Ink threshold"));
    ImGui::BeginDisabled(busy);
    int t = w.slider_threshold;
    ImGui::SetNextItemWidth(-1.f);
    // The toolkit lets the user type a value into a slider, and a typed value may go past the
    // limits. The clamp brings 300 back to 255, where the cast alone would wrap it to 44.
    if (ImGui::SliderInt("##threshold", &t, 0, 255)) w.slider_threshold = static_cast<std::uint8_t>(std::clamp(t, 0, 255));
    // The search starts once, on release, and not at each step of the drag; it is skipped when the
    // slider is back at the threshold the present marks were found with. The job is tested again
    // here because `busy` dates from the start of the frame. The compound assignment keeps a
    // failure already noted in this frame.
    if (ImGui::IsItemDeactivatedAfterEdit() && w.slider_threshold != w.marks_threshold && !w.job)
        f.out.spawn_failed |= !start_marks_job(w, w.slider_threshold);
    ImGui::EndDisabled();
}

// The kept marks: their count, keeping all, none or the others, the band of large lines,
// and leaving out the small marks.
void kept_marks_section(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    const bool busy = f.busy;
    common::section_title(p, lang::tr(f.in.english, "Taches retenues", "Kept marks"));
    const std::size_t kept = w.kept.size();
    label(p, theme::Text,
          fmt::format("{} {} {}", kept,
                      lang::tr(f.in.english, kept < 2 ? "tache retenue sur" : "taches retenues sur",
                               kept == 1 ? "mark kept out of" : "marks kept out of"),
                      w.marks.size()));
    note(
        p, lang::tr(f.in.english, "Clic sur une tache : la retenir ou l'écarter. Cadre tracé à la souris : ne retenir que ce qu'il "
                                  "contient ; avec Maj, l'ajouter ; avec Option (Alt), l'écarter. Seules les taches retenues sont "
                                  "numérotées, reconnues et vectorisées.",
                    "Click a mark to keep or discard it. Drag a frame: keep only what it contains; with Shift, add "
                    "it; with Option (Alt), discard it. Only kept marks are numbered, recognised and vectorised."));
    ImGui::BeginDisabled(busy);
    int choice = -1;
    if (common::palette_button(p, lang::tr(f.in.english, "Tout retenir", "Keep all")).clicked) choice = 0;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(f.in.english, "Tout écarter", "Discard all")).clicked) choice = 1;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(f.in.english, "Inverser", "Invert")).clicked) choice = 2;
    if (choice >= 0) {
        // Keep all writes 1, discard all writes 0, and invert turns 0 into 1 and any other value
        // into 0. The loop changes the user's choice only; the filter on small marks is applied
        // again by the rebuild.
        for (std::uint8_t& k : w.keep) k = choice == 0 ? 1 : choice == 1 ? 0 : !k;
        rebuild_kept(w);
    }
    ImGui::EndDisabled();
    // Needs the image itself as well as a free job slot, since the band is searched for in the
    // picture and not among the marks.
    ImGui::BeginDisabled(busy || !w.specimen);
    const auto band = common::with_tooltip(
        common::palette_button(p, lang::tr(f.in.english, "Repérer les lignes de caractères", "Find the lines of characters")), false,
        lang::tr(f.in.english, "Fiche de spécimen (Schriftenkartei, DIN 16517) ou planche d'alphabets : ne retient que la bande des "
                               "lignes de grands caractères, au seuil d'encre de cette bande, sans les poussières ; l'en-tête et le "
                               "petit texte partent.",
                 "Specimen card (Schriftenkartei, DIN 16517) or alphabet sheet: keeps only the band of "
                 "large-character lines, at that band's ink threshold, without specks; the heading and small text "
                 "go."));
    if (band.clicked) f.out.spawn_failed |= !start_band_job(w);
    ImGui::EndDisabled();
    ImGui::BeginDisabled(busy);
    // The rebuild runs at each change while the slider moves, so the boxes follow the drag. The
    // flags in `keep` are not touched here: back at 0, the marks that were left out return with
    // the choice the user had made.
    if (slider_row(p, "##small", lang::tr(f.in.english, "Ignorer les petites taches", "Ignore small marks"), w.small_size, 0, 90,
                   "%.0f %%",
                   lang::tr(f.in.english, "Écarte les taches dont la hauteur et la graisse du trait restent sous ce pourcentage de "
                                          "la plus grande ligne retenue : légendes, numéros et petit texte partent, la ponctuation "
                                          "d'un grand corps (point, virgule, trait d'union) reste. 0 : arrêt.",
                            "Discards marks whose height and stroke weight both stay below this percentage of the "
                            "largest kept line: captions, numbers and small text go, the punctuation of a large size "
                            "(full stop, comma, hyphen) stays. 0: off."),
                   160.f))
        rebuild_kept(w);
    ImGui::EndDisabled();
}

// The characters of the marks, recognised or typed; the number of glyphs they make.
std::size_t characters_section(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    const bool busy = f.busy;
    common::section_title(p, lang::tr(f.in.english, "Caractères, ligne par ligne", "Characters, line by line"));
    ImGui::BeginDisabled(busy || !f.in.reference || w.kept.empty());
    const auto recognise = common::with_tooltip(
        common::palette_button(p, lang::tr(f.in.english, "Reconnaître", "Recognise")), false,
        lang::tr(f.in.english, "Compare la silhouette de chaque tache retenue aux lettres et chiffres de la fonte de référence et "
                               "propose le caractère le plus proche, une ligne de texte par ligne de taches. À relire : o et O, l et "
                               "I se ressemblent.",
                 "Compares each kept mark's silhouette with the reference font's letters and figures and proposes the "
                 "closest character, one line of text per line of marks. Check it: o and O, l and I look alike."));
    // Only a request: the outlines of the reference font are not at hand here, so the caller has
    // to start the job with them.
    if (recognise.clicked) f.out.recognise = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    common::tinted_label(p, lang::tr(f.in.english, "ou tapez-les", "or type them"));
    // Edited in place, and still open to typing while a job runs. `f.reading` was made before this
    // edit, so in the frame of a keystroke the number of characters is already new while the named
    // or paired signs are still those of the old text.
    ImGui::InputTextMultiline("##transcription", &w.transcription, ImVec2(-1.f, 120.f));
    note(p, lang::tr(f.in.english, "[ff] : une tache pour plusieurs lettres (ligature f_f). [c+h] : deux taches "
                                   "réunies en un glyphe c_h.",
                     "[ff]: one mark for several letters (ligature f_f). [c+h]: two marks joined into "
                     "one glyph c_h."));
    return reading_report(f, characters_of(w.transcription));
}

// The vectorising engine, its settings and their presets.
void vectorising_section(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    common::section_title(p, "Vectorisation");
    // A reference, so each control below writes straight into the window's state. None of them is
    // disabled during a job.
    scan::VecParams& v = w.vectorising;
    if (common::chip(p, lang::tr(f.in.english, "Précis", "Precise"), v.engine == scan::VecEngine::Precise).clicked)
        v.engine = scan::VecEngine::Precise;
    ImGui::SameLine();
    if (common::chip(p, lang::tr(f.in.english, "Classique", "Classic"), v.engine == scan::VecEngine::Classic).clicked)
        v.engine = scan::VecEngine::Classic;
    slider_row(p, "##smooth", lang::tr(f.in.english, "Lissage", "Smoothing"), v.smooth, 0.3, 4, "%.2f px",
               lang::tr(f.in.english, "Écart toléré entre le trait scanné et la courbe.", "Tolerated gap between the scanned stroke "
                                                                                          "and the curve."));
    slider_row(p, "##corner", lang::tr(f.in.english, "Angles vifs", "Sharp corners"), v.corner, 10, 90, "%.0f°",
               lang::tr(f.in.english, "Jonction plus ouverte que cet angle : lissée en courbe.",
                        "Joins wider than this angle are smoothed into curves."));
    slider_row(p, "##ink", lang::tr(f.in.english, "Encre", "Ink"), v.ink, -4, 4, "%.1f px",
               lang::tr(f.in.english, "Négatif : amincit le trait ; positif : l'épaissit.",
                        "Negative: thins the stroke; positive: thickens it."));
    slider_row(p, "##close", lang::tr(f.in.english, "Bouchage", "Closing"), v.close, 0, 6, "%.1f px",
               lang::tr(f.in.english, "Comble les fentes et les petits trous jusqu'à ce rayon avant le tracé.",
                        "Fills cracks and small holes up to this radius before tracing."));
    slider_row(p, "##speckle", lang::tr(f.in.english, "Poussières", "Specks"), v.speckle, 0, 0.2, "%.2f",
               lang::tr(f.in.english, "Retire les îlots et trous plus petits que cette fraction de la hauteur de la lettre.",
                        "Removes islands and holes smaller than this fraction of the letter height."));
    slider_row(p, "##straighten", lang::tr(f.in.english, "Redressement", "Straighten"), v.straighten, 0, 10, "%.1f°",
               lang::tr(f.in.english, "Les segments presque horizontaux ou verticaux y sont alignés.",
                        "Nearly horizontal or vertical segments are aligned to them."));
    for (std::size_t i = 0; i < std::size(PRESETS); ++i) {
        const Preset& pr = PRESETS[i];
        // No record is kept of the preset chosen: a chip is lit when all six values are equal to
        // its own. Exact comparison works because a click copies the very same numbers, and moving
        // any one slider puts the chip out. The engine plays no part in it.
        const bool selected = v.close == pr.close && v.ink == pr.ink && v.speckle == pr.speckle &&
                              v.smooth == pr.smooth && v.corner == pr.corner && v.straighten == pr.straighten;
        if (i > 0) ImGui::SameLine();
        if (common::chip(p, lang::tr(f.in.english, pr.fr, pr.en), selected).clicked) {
            v.close = pr.close, v.ink = pr.ink, v.speckle = pr.speckle;
            v.smooth = pr.smooth, v.corner = pr.corner, v.straighten = pr.straighten;
        }
    }
}

// What is created from the marks, and the button that creates the `count` of them.
void creation_section(Frame& f, std::size_t count) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    const bool busy = f.busy;
    common::section_title(p, lang::tr(f.in.english, "Création", "Creation"));
    // The position in this table is the value stored in `creation`, so the order must stay ghosts,
    // glyphs, new font.
    const char* modes[3][2] = {{"Fantômes", "Ghosts"}, {"Glyphes", "Glyphs"}, {"Nouvelle fonte", "New font"}};
    for (std::uint8_t m = 0; m < 3; ++m) {
        if (m > 0) ImGui::SameLine();
        if (common::chip(p, lang::tr(f.in.english, modes[m][0], modes[m][1]), w.creation == m).clicked) w.creation = m;
    }
    if (w.creation == 1)
        ImGui::Checkbox(lang::tr(f.in.english, "Métriques du master tirées de la planche", "Master metrics taken from the sheet"),
                        &w.sheet_metrics);
    const char* create = w.creation == 0   ? lang::tr(f.in.english, "Créer les fantômes", "Create the ghosts")
                         : w.creation == 1 ? lang::tr(f.in.english, "Créer les glyphes", "Create the glyphs")
                                           : lang::tr(f.in.english, "Créer la fonte", "Create the font");
    // `count` is what the reading report returned for this frame. With nothing named or paired the
    // button is disabled, so a build cannot be requested from here.
    ImGui::BeginDisabled(count == 0 || busy);
    if (common::accent_button(p, fmt::format("{} ({})", create, count)).clicked) f.out.build = true;
    ImGui::EndDisabled();
    note(p, lang::tr(f.in.english, "Chaque fantôme garde son morceau de scan en fond dans la vue Édition, pour "
                                   "redessiner par-dessus. Ce que vous scannez reste sous votre responsabilité : un "
                                   "dessin de caractère récent peut être protégé.",
                     "Each ghost keeps its piece of scan behind it in the Edit view, to redraw over. "
                     "What you scan stays your responsibility: a recent typeface design may be "
                     "protected."));
}

// Stacks the sections from top to bottom. The order matters in two places: the characters section
// returns the count that the creation section needs, and the preview is started before its area is
// drawn, so that the area can say at once that one is in progress.
void marks_panel(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    threshold_section(f);
    kept_marks_section(f);
    const std::size_t count = characters_section(f);

    common::section_title(p, lang::tr(f.in.english, "Mise à l'échelle", "Scaling"));
    // The radio buttons work on an int while the state keeps a byte, hence the copy before them
    // and the write back after them.
    int scaling = w.scaling;
    ImGui::RadioButton(lang::tr(f.in.english, "Capitales et chiffres à la hauteur de capitales", "Capitals and figures at cap height"),
                       &scaling, SCALE_CAP);
    ImGui::RadioButton(lang::tr(f.in.english, "Minuscules courtes à la hauteur d'x", "Short lowercase at x-height"), &scaling,
                       SCALE_X_HEIGHT);
    w.scaling = static_cast<std::uint8_t>(scaling);

    vectorising_section(f);
    // Called in every frame. The key it receives was fixed before the window was drawn, and a
    // preview starts only when that key has changed and no other preview is running.
    f.out.spawn_failed |= !start_preview(w, f.in.preview_key);
    preview_area(f);

    creation_section(f, count);
}

void side_column(Frame& f) {
    SpecimenWindow& w = f.w;
    const Palette& p = f.p;
    ImGui::BeginGroup();
    std::string title = w.name;
    // The cast to unsigned char is required: a byte of an accented letter can be negative as a
    // plain char, and toupper is undefined for such values.
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    common::small_mono_label(p, title);
    if (w.specimen)
        label(p, theme::SecondaryText,
              fmt::format("{} × {} px{}", w.specimen->w, w.specimen->h,
                          w.specimen->dark ? lang::tr(f.in.english, " · négatif", " · negative") : ""));
    if (w.job) {
        label(p, theme::Text, stage_caption(f.in.english, w.job->stage));
        const std::uint64_t total = w.job->total;
        // The worker raises the counter while this runs. Capping it at the total keeps the bar
        // within its length and, as both numbers are unsigned, keeps `total - done` from wrapping
        // round to a huge remaining time.
        const std::uint64_t done = std::min<std::uint64_t>(w.job->done->load(), total);
        if (total != 0) {
            const double elapsed =
                std::max(0.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - w.job->started).count());
            common::progress_bar(p, std::min(1.f, static_cast<float>(done) / static_cast<float>(total)),
                                 ImVec2(320.f, 6.f), p[theme::Accent]);
            std::string text = fmt::format("{:.0f} % · {} / {}", 100.0 * static_cast<double>(done) / total, done, total);
            // The estimate assumes a steady pace: 40 of 100 done after 10 seconds leaves 10 × 60 /
            // 40 = 15 seconds. It waits for 5 seconds, as early figures would jump about, and for
            // a first finished item, as it divides by `done`.
            if (elapsed > 5.0 && done > 0)
                text += fmt::format(" · {}", fmt::format(fmt::runtime(lang::tr(f.in.english, "encore environ {} s", "about {} s left")),
                                                         std::ceil(elapsed * (total - done) / done)));
            label(p, theme::Text, text);
        } else {
            common::spinner(14.f, p[theme::Accent]);
        }
        // This relies on the order of the stages: only recognition and the making of glyphs come
        // after FindLines and offer the button. A new stage must be placed with that in mind.
        if (w.job->stage > SpecimenStage::FindLines &&
            common::palette_button(p, lang::tr(f.in.english, "Annuler", "Cancel")).clicked)
            f.out.cancel = true;
    }
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::BeginChild("##marks-panel", ImVec2(320.f, 0.f));
    // Hints and reports wrap at the column's edge (its scroll bar left clear).
    ImGui::PushTextWrapPos(0.f);
    marks_panel(f);
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::EndGroup();
}

}  // namespace

// Turns a reading into boxes ready to draw, with a label for each kept mark and, for a card
// reading, a frame around each large line that has no text. The labels hold copies of the
// coordinates, so they stay valid when a click later in the frame rebuilds the kept marks.
Captions captions_of(const SpecimenWindow& w, const SpecimenReading& reading) {
    Captions out;
    const auto box = [&](const Blob& b, std::optional<std::string> text, std::uint8_t tone) {
        return MarkLabel{std::move(text), b.x0, b.y0, b.x1, b.y1, tone};
    };
    if (const auto* card = std::get_if<fiche::CardReading>(&reading)) {
        std::vector<bool> used(w.kept.size(), false);
        for (const fiche::CardLine& line : card->lines) {
            const std::uint8_t tone = line.reading ? (line.reading->flagged ? 1 : 0) : 0;
            for (std::size_t s = 0; s < line.signs.size(); ++s) {
                std::optional<std::string> text;
                for (const fiche::NamedSign& n : line.named)
                    if (n.sign == s) text = n.text;
                const fiche::Sign& sign = line.signs[s];
                for (std::size_t k = 0; k < sign.blobs.size(); ++k) {
                    const std::size_t m = sign.blobs[k];
                    // The indices come from the reading and are checked against the kept marks of
                    // this moment; one beyond the end is passed over.
                    if (m >= w.kept.size()) continue;
                    used[m] = true;
                    // A sign made of several marks shows its text on the first and "+" on the
                    // others: an "i" in two marks reads "i" and "+". A sign without a name gets no
                    // text and the warning tone, whatever the tone of its line.
                    const std::uint8_t t = text ? tone : 1;
                    out.labels.push_back(box(w.kept[m], k == 0 ? text : (text ? std::optional<std::string>("+") : std::nullopt), t));
                }
            }
        }
        for (std::size_t m = 0; m < w.kept.size(); ++m)
            if (!used[m]) out.labels.push_back(box(w.kept[m], std::nullopt, 2));
        for (const fiche::BandReport& b : card->untranscribed) out.boxes.push_back({b.x0, b.y0, b.x1, b.y1});
    } else {
        const auto& pairs = std::get<scan::LinePairs>(reading);
        std::vector<std::optional<std::string>> texts(w.kept.size());
        // Texts are laid out by index of the kept mark. A pair with the text "x" on marks 3 and 4
        // gives "x" at 3 and "+" at 4; marks that no pair mentions stay empty and are shown in the
        // warning tone.
        for (const auto& [text, marks] : pairs.pairs)
            for (std::size_t k = 0; k < marks.size(); ++k)
                if (marks[k] < texts.size()) texts[marks[k]] = k == 0 ? text : std::string("+");
        std::vector<std::size_t> off_lines;
        // Only a text of several lines can be compared line by line. Without line breaks the list
        // stays empty, and just the marks without a pair are coloured.
        if (pairs.several)
            for (const auto& [line, chars, marks] : pairs.counts)
                if (chars != marks) off_lines.push_back(line);
        for (std::size_t i = 0; i < w.kept.size(); ++i) {
            const bool off = std::find(off_lines.begin(), off_lines.end(), w.kept[i].line) != off_lines.end();
            // The number is the mark's place in reading order, counted from 1: the third kept mark
            // paired with "a" reads "3 a", and without a pair just "3". It lets the user find
            // where the text and the marks drift apart.
            const std::string text = texts[i] ? fmt::format("{} {}", i + 1, *texts[i]) : fmt::format("{}", i + 1);
            out.labels.push_back(box(w.kept[i], text, !texts[i] || off ? 1 : 0));
        }
    }
    // Takes the line of the last kept mark as the highest, which holds because `kept` is in
    // reading order; lines count from 0, so a last line of 4 means 5 lines.
    out.lines = w.kept.empty() ? 0 : w.kept.back().line + 1;
    return out;
}

// Draws the whole window for one frame and returns what the user asked for. Changes to the marks,
// the text and the settings are made in `w` along the way; recognition, build and cancel are only
// reported. `reading` must stay alive for the whole call, since the frame refers to it.
ViewOutputs draw_window(SpecimenWindow& w, const ViewInputs& in, const SpecimenReading& reading) {
    ViewOutputs out;
    const Captions captions = captions_of(w, reading);
    Frame f{w, in, *in.palette, reading, captions, w.job.has_value(), out};
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float sw = vp->WorkSize.x, sh = vp->WorkSize.y;
    ImGui::SetNextWindowSize(ImVec2(std::min(sw - 40.f, 1240.f), std::min(sh - 120.f, 760.f)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(200, 200), ImVec2(sw, sh - 24.f));
    bool open = true;
    // The toolkit identifies the window by the part after "###" alone, so its position and size
    // survive a change of language. End must be called even when Begin returns false for a
    // collapsed window, which is why it stands outside the test.
    if (ImGui::Begin(lang::tr(in.english, "Spécimen scanné###specimen-window", "Scanned specimen###specimen-window"), &open)) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float tw = static_cast<float>(std::max<std::uint64_t>(in.texture ? in.texture_w : 1, 1));
        const float th = static_cast<float>(std::max<std::uint64_t>(in.texture ? in.texture_h : 1, 1));
        // The column takes 320 of the 340 pixels, the rest is the gap. In a space of 1200 by 700,
        // a texture of 2000 by 1000 gives 860 / 2000 = 0.43 and 692 / 1000 = 0.692, so 0.43 is
        // used and the whole image shows.
        float s = std::min((avail.x - 340.f) / tw, (avail.y - 8.f) / th);
        if (std::isnan(s)) s = std::isnan((avail.x - 340.f) / tw) ? (avail.y - 8.f) / th : (avail.x - 340.f) / tw;
        // The picture is never enlarged beyond its texture, and never shrunk below a twentieth,
        // where the scroll bars take over. In a window narrower than the column the ratio is
        // negative and the lower limit applies.
        s = std::clamp(s, 0.05f, 1.f);
        // A width of zero or less has another meaning for a child window: it is measured from the
        // space that remains. The minimum of 1 keeps a narrow window from giving the image the
        // place of the column.
        ImGui::BeginChild("##specimen-image", ImVec2(std::max(avail.x - 340.f, 1.f), 0.f), false,
                          ImGuiWindowFlags_HorizontalScrollbar);
        image_canvas(f, s);
        ImGui::EndChild();
        ImGui::SameLine();
        side_column(f);
    }
    ImGui::End();
    // The close button is only reported; `w.open` is left for the caller to change.
    out.open = open;
    return out;
}

}  // namespace quillery::ui::specimen
