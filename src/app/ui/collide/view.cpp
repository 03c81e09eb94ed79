// The Collisions view: the pairs of the shown scan with their kerning, depth, contact zone and
// answer, and the answer buttons of each row.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/ui/collide/collide.h"
#include "app/ui/common/common.h"
#include "app/ui/draw/draw.h"
#include "core/features/features.h"
#include "core/model/font.h"
#include "core/model/glyph.h"

namespace quillery::ui::collide {

namespace {

using theme::Family;
using theme::Palette;

// A text painted at a point and listed with the frame's widgets, so the dump shows it.
void paint_text(ImDrawList* dl, Family family, float size, ImU32 colour, ImVec2 at, std::string_view text,
                bool centre_y) {
    ImFont* font = theme::font(family, size);
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
    // The point is moved before both the painting and the record, so the recorded rectangle is
    // where the text really is.
    if (centre_y) at.y -= ts.y / 2.f;
    dl->AddText(font, size, at, colour, text.data(), text.data() + text.size());
    common::Element e;
    e.role = common::Role::Label;
    e.label = std::string(text);
    e.min = at;
    e.max = ImVec2(at.x + ts.x, at.y + ts.y);
    // Text scrolled out of the window's clip rectangle is still recorded, but marked as not
    // visible.
    e.visible = ImGui::GetCurrentWindow()->ClipRect.Overlaps(ImRect(e.min, e.max));
    e.window = ImGui::GetCurrentWindow()->Name;
    common::registry().record(std::move(e));
}

// The width of "0" in the face, at least 1.
float digit_width(Family family, float size) {
    const ImVec2 ts = theme::font(family, size)->CalcTextSizeA(size, FLT_MAX, 0.f, "0");
    return std::max(ts.x, 1.f);
}

// The first `n` characters, "…" added when the text was longer.
std::string cut_chars(std::string_view text, std::size_t n) {
    // Counts UTF-8 characters, not bytes: after each lead byte the inner loop skips the
    // continuation bytes (10xxxxxx), so a character is never split. For "A · B" and n = 3, at
    // stops at 4 because "·" takes two bytes, and the result is "A ·…", n characters plus the
    // ellipsis. With n = 0 a text that is not empty becomes "…" alone.
    std::size_t at = 0, count = 0;
    while (at < text.size() && count < n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++count;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}


// One answer button of a pair: active when it stands for the pair's answer. True when clicked.
bool answer_button(const Palette& p, std::string_view text, bool active, ImVec2 at) {
    // The button is drawn at the cursor, so this moves the cursor and leaves it moved;
    // pair_answers puts it back after the row's last button.
    ImGui::SetCursorScreenPos(at);
    const common::StyledText styled{text, active ? p[theme::OnAccent] : p[theme::Text], Family::Proportional, 12.5f};
    const std::optional<theme::Rgba> fill = active ? std::optional(p[theme::Accent]) : std::nullopt;
    const theme::Rgba stroke = active ? p[theme::Accent] : p[theme::Border];
    return common::custom_button(styled, fill, stroke, p[theme::Hover]).clicked;
}

// What the rows have in common, worked out once per frame by pair_list. It holds references to the
// view's context and palette, so it must not outlive the call that builds it.
struct RowContext {
    const ViewContext& view;
    const Palette& p;
    float ascender;
    float descender;
    std::optional<double> x_height;
    double overlap_scale;
    float answer_x;  // from the row's left edge
};

// The advance width in the given master, in font units. A missing glyph or layer counts as 0, so
// the row is still drawn, with the next glyph placed as if this one had no width.
float layer_width(const model::Font& font, std::string_view name, std::string_view master) {
    const model::Glyph* g = font.glyph(name);
    if (!g) return 0.f;
    auto it = g->layers.find(std::string(master));
    return it == g->layers.end() ? 0.f : static_cast<float>(it->second.width);
}

void draw_glyph(const ViewContext& c, std::string_view name, float x, float baseline, float s, ImU32 colour) {
    const model::Font& font = *c.font;
    const auto index = font.glyph_index(name);
    // A name the font no longer has, or a glyph without a mesh, leaves an empty place in the cell;
    // the rest of the row is unaffected.
    if (!index) return;
    const draw::SharedMesh mesh = c.meshes->plain(font, c.revision, *index, c.master_id);
    if (mesh) draw::place_mesh(ImGui::GetWindowDrawList(), *mesh, colour, x, baseline, s);
}

// The pair cell's glyphs, kerned, the em box 30 points high, and the name cut to what fits
// beside them.
void pair_cell(const RowContext& c, const ScanPair& pair, ImVec2 tl, bool selected, bool hovered) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float left = tl.x, top = tl.y, mid = top + 20.f;
    // This rectangle has to match the invisible button pair_row lays at the same offset, 170 by 34
    // points, so that what is seen is what can be clicked.
    const ImVec2 cell_min(left + 12.f, top + 3.f), cell_max(left + 12.f + 170.f, top + 37.f);
    const model::Font& font = *c.view.font;
    const std::string_view master = c.view.master_id;
    // The em box fills the cell's 34 points less 2 above and below. With an ascender of 800 and a
    // descender of -200 the scale is 30 / 1000 = 0.03, the baseline lies at top + 5 + 24 = top +
    // 29, and the descender ends at top + 35, 2 points above the cell's edge.
    const float s = (34.f - 4.f) / (c.ascender - c.descender);
    const float baseline = top + 3.f + 2.f + c.ascender * s;
    const float x0 = left + 12.f + 4.f;
    const float a1 = layer_width(font, pair.first, master), a2 = layer_width(font, pair.second, master);
    const float k = static_cast<float>(pair.kern);
    const ImU32 ink = c.p.u32(selected ? theme::StrongText : theme::Text);
    {
        // Glyphs may reach outside their em box or be very wide; the clip keeps them in the cell.
        // It is intersected with the current clip, so rows cut by the edge of the list stay cut.
        dl->PushClipRect(cell_min, cell_max, true);
        draw_glyph(c.view, pair.first, x0, baseline, s, ink);
        draw_glyph(c.view, pair.second, x0 + (a1 + k) * s, baseline, s, ink);
        dl->PopClipRect();
    }

    const std::string full = fmt::format("{} · {}", pair.first, pair.second);
    // The name starts 10 points after the glyphs, which count for at least 40 points, so names
    // after narrow pairs line up. Widths of 500 and 300 with a kern of -20 take 780 * 0.03 = 23.4
    // points, raised to 40, so the name starts at left + 66.
    const float name_x = x0 + std::max(s * (a1 + k + a2), 40.f) + 10.f;
    const float w = digit_width(Family::Monospace, 11.f);
    // The face is monospaced, so one digit's width stands for each character. With 116 points left
    // and digits 7 wide, 16 characters fit. Wide glyphs can make the room negative, which is
    // turned into 0 before the cast to an unsigned type.
    const float room = std::floor((cell_max.x - name_x) / w);
    const std::size_t fits = room > 0.f ? static_cast<std::size_t>(room) : 0;
    const std::string cut = cut_chars(full, fits);
    if (fits > 4)
        paint_text(dl, Family::Monospace, 11.f, c.p.u32(hovered ? theme::Accent : theme::SecondaryText),
                   ImVec2(name_x, mid), cut, true);
    // The full name is offered when it was cut, and also when fewer than 5 characters fit, since
    // the name is then not painted at all.
    if (hovered && (cut != full || fits < 5)) ImGui::SetTooltip("%s", full.c_str());
}

// Overlap, kerning, contact and state.
void pair_figures(const RowContext& c, const ScanPair& pair, ImVec2 tl, std::optional<FixKind> answer) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float left = tl.x, mid = tl.y + 20.f;
    // A pair as deep as the scale gets a bar of 70 points, one half as deep gets 35, and the
    // 2-point minimum keeps very small overlaps visible. The column offsets in this function must
    // follow those of the titles in pair_list.
    const float bar = std::max(static_cast<float>(pair.overlap / c.overlap_scale) * 70.f, 2.f);
    dl->AddRectFilled(ImVec2(left + 190.f, mid - 3.f), ImVec2(left + 190.f + bar, mid + 3.f), c.p.u32(theme::Warning));
    paint_text(dl, Family::Monospace, 11.f, c.p.u32(theme::Warning), ImVec2(left + 268.f, mid),
               overlap_text(pair.overlap), true);
    paint_text(dl, Family::Monospace, 11.f, c.p.u32(theme::SecondaryText), ImVec2(left + 330.f, mid),
               kern_text(pair.kern), true);
    paint_text(dl, Family::Proportional, 12.f, c.p.u32(theme::SecondaryText), ImVec2(left + 420.f, mid),
               contact_text(c.view.english, pair.contact_bottom, pair.contact_top, c.x_height), true);
    const model::Font& font = *c.view.font;
    const bool untouched = answer && quillery::collide::fix_untouched(font, Fix{pair.first, pair.second, *answer});
    const ImU32 state_colour = !answer    ? c.p.u32(theme::SecondaryText)
                               : untouched ? c.p.u32(theme::Warning)
                                           : c.p.u32(theme::Green);
    paint_text(dl, Family::Proportional, 12.f, state_colour, ImVec2(left + 600.f, mid), state_text(c.view.english, answer, untouched), true);
}

// The answer buttons of the row.
void pair_answers(const RowContext& c, std::size_t position, const ScanPair& pair, ImVec2 tl,
                  std::optional<FixKind> answer, ViewActions& out) {
    const float mid = tl.y + 20.f;
    // Both rows of buttons and pair cells are told apart by the row's position in the filtered
    // list; the "cl-answer" level keeps these ids apart from those of the pair cells.
    ImGui::PushID("cl-answer");
    ImGui::PushID(static_cast<int>(position));
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    float x = tl.x + c.answer_x;
    const std::string alternate = fmt::format("{}.short", pair.first);
    const std::pair<std::string_view, FixKind> buttons[] = {{"Ligature", FixKind::Ligature},
                                                            {alternate, FixKind::Alternate}};
    for (const auto& [text, kind] : buttons) {
        const bool active = answer == kind;
        if (answer_button(c.p, text, active, ImVec2(x, mid - 11.f))) {
            // The outer value says that a button was clicked and for which pair; the inner one is
            // the new answer, empty when the active button was clicked to withdraw it.
            out.answer = std::pair{NamePair{pair.first, pair.second}, active ? std::nullopt : std::optional(kind)};
        }
        // The second button starts 4 points after the measured right edge of the first, so no
        // button width is fixed here.
        x = ImGui::GetItemRectMax().x + 4.f;
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::SetCursorScreenPos(saved);
}

void pair_row(const RowContext& c, std::size_t position, const ScanPair& pair, ViewActions& out) {
    const std::optional<NamePair>& chosen = *c.view.selected;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 tl = ImGui::GetCursorScreenPos();
    const float left = tl.x, top = tl.y;
    // Takes the row's whole height before anything is drawn. A row out of sight can then return at
    // once and leave the cursor at top + 40, as the full path does; this relies on the zero item
    // spacing set by draw_view.
    ImGui::Dummy(ImVec2(width, 40.f));
    if (!ImGui::IsItemVisible()) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool selected = chosen && chosen->first == pair.first && chosen->second == pair.second;
    if (selected) dl->AddRectFilled(ImVec2(left, top), ImVec2(left + width, top + 40.f), c.p.u32(theme::SelectedRow));
    dl->AddLine(ImVec2(left, top + 39.5f), ImVec2(left + width, top + 39.5f), c.p.u32(theme::Rule));

    // The pair cell: what is clicked, focused and announced.
    ImGui::SetCursorScreenPos(ImVec2(left + 12.f, top + 3.f));
    ImGui::PushID("cl-pair");
    ImGui::PushID(static_cast<int>(position));
    const bool pressed = ImGui::InvisibleButton("##cell", ImVec2(170.f, 34.f));
    ImGui::PopID();
    ImGui::PopID();
    // Hover is asked about the last item, so this must stay before the answer buttons, which add
    // items of their own.
    const bool hovered = ImGui::IsItemHovered();
    const bool double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const std::string announced = fmt::format("{} {} {}", lang::tr(c.view.english, "Paire", "Pair"), pair.first, pair.second);
    common::record_last_item(common::Role::ListRow, announced, true, false, true);
    // The selected state is set on the element just recorded, so this has to come before pair_cell
    // and pair_figures, whose texts add elements of their own.
    if (common::Element* e = common::registry().latest()) e->selected = selected;

    pair_cell(c, pair, tl, selected, hovered);
    const std::optional<FixKind> answer = answer_of(c.view.font->fixes, pair.first, pair.second);
    pair_figures(c, pair, tl, answer);
    pair_answers(c, position, pair, tl, answer, out);

    // Opening takes precedence: if both were true in one frame, the pair would be opened and not
    // also selected.
    if (double_clicked) {
        out.open = NamePair{pair.first, pair.second};
    } else if (pressed) {
        out.select = NamePair{pair.first, pair.second};
    }
    ImGui::SetCursorScreenPos(ImVec2(left, top + 40.f));
}

// The header, which does not scroll, then the list, virtualised: only the rows in sight are
// laid out.
void pair_list(const ViewContext& context, ImVec2 origin, ImVec2 avail, float body_h, ViewActions& out) {
    const Palette& p = *context.palette;
    const ScanResult& result = *context.result;
    const model::Master* master = context.font->master(context.master_id);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float w = avail.x;
    // The answer column keeps 230 points at the right edge, but never starts before 760, which
    // leaves room for the state column at 600. A width of 1200 gives 970; a width of 900 gives 760
    // instead of 670.
    const float answer_x = std::max(w - 230.f, 760.f);
    dl->AddRectFilled(origin, ImVec2(origin.x + w, origin.y + 26.f), p.u32(theme::Panel));
    dl->AddLine(ImVec2(origin.x, origin.y + 25.5f), ImVec2(origin.x + w, origin.y + 25.5f), p.u32(theme::Border));
    const bool english = context.english;
    const std::pair<float, std::string_view> titles[] = {
        {12.f, lang::tr(english, "Paire", "Pair")},    {190.f, lang::tr(english, "Chevauchement", "Overlap")},
        {330.f, lang::tr(english, "Crénage", "Kern")}, {420.f, "Contact"},
        {600.f, lang::tr(english, "État", "State")},   {answer_x, lang::tr(english, "Réponse", "Answer")}};
    for (const auto& [x, title] : titles)
        paint_text(dl, Family::Semibold, 11.5f, p.u32(theme::SecondaryText), ImVec2(origin.x + x, origin.y + 13.f),
                   title, true);
    ImGui::Dummy(ImVec2(w, 26.f));

    // A master that is not found falls back to an em of 800 and -200, and to no x-height. The
    // first pair of the whole result, not of the filtered list, sets the full length of the bars,
    // so changing the filter does not rescale them. Taking front() needs a list that is not empty,
    // which draw_view checks, and the minimum of 1 avoids a division by zero.
    const RowContext c{context,
                       p,
                       master ? static_cast<float>(master->ascender) : 800.f,
                       master ? static_cast<float>(master->descender) : -200.f,
                       master ? std::optional(master->x_height) : std::nullopt,
                       std::max(result.pairs.front().overlap, 1.0),
                       answer_x};
    // These are indices into result.pairs, so they must have been made from this same result. The
    // list may be empty under a filter that matches nothing: the header then stands above an empty
    // list.
    const std::vector<std::size_t>& visible = *context.visible;
    // BeginChild reads a height of 0 as "all the room left" and a negative one as an offset from
    // the end, hence the minimum of 1 in a very low window.
    ImGui::BeginChild("##cl-list", ImVec2(w, std::max(body_h - 26.f, 1.f)), false);
    ImGuiListClipper clipper;
    // The clipper works out the rows in sight from this height alone, so it must equal the 40
    // points each pair_row takes, with no spacing between rows.
    clipper.Begin(static_cast<int>(visible.size()), 40.f);
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r)
            pair_row(c, static_cast<std::size_t>(r), result.pairs[visible[static_cast<std::size_t>(r)]], out);
    }
    clipper.End();
    ImGui::EndChild();
}

// The running scan's progress, or why there is no pair, in the middle of the area.
void empty_area(const ViewContext& context, ImVec2 origin, ImVec2 avail, float body_h) {
    const std::string message =
        context.task ? fmt::format("{}… {}", context.task->label,
                                   tache::progress_text(context.english, *context.task->progress, context.task->started))
                     : std::string(empty_message(context.english, context.result->scanned));
    ImFont* f = theme::font(Family::Proportional, 12.5f);
    // Measured here for the horizontal centring, while paint_text centres vertically. The face and
    // size must be the same in both calls or the message drifts sideways.
    const ImVec2 ts = f->CalcTextSizeA(12.5f, FLT_MAX, 0.f, message.c_str());
    paint_text(ImGui::GetWindowDrawList(), Family::Proportional, 12.5f, context.palette->u32(theme::SecondaryText),
               ImVec2(origin.x + (avail.x - ts.x) / 2.f, origin.y + body_h / 2.f), message, true);
    ImGui::Dummy(ImVec2(avail.x, body_h));
}

// The footer: what is left, what is settled, and what the kerning saves.
void footer(const ViewContext& context, ImVec2 at, float width) {
    const Palette& p = *context.palette;
    // Placed by its own coordinates, so the footer stays at the bottom wherever the list or the
    // message left the cursor.
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::TabStrip));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.f, 0.f));
    ImGui::BeginChild("##cl-footer", ImVec2(width, 24.f), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysUseWindowPadding);
    // The window's position ignores the padding, so the line runs from edge to edge while the text
    // starts 12 points in.
    const ImVec2 fo = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(fo.x, fo.y + 0.5f), ImVec2(fo.x + width, fo.y + 0.5f),
                                        p.u32(theme::Border));
    // Pushed inside the child and popped before it ends: the 18 points separate the items of the
    // footer and do not reach the layout around it.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18.f, 0.f));
    ImGui::SetCursorPosY((24.f - ImGui::GetTextLineHeight()) / 2.f);
    bool first = true;
    for (const std::string& item : footer_items(context.english, context.counts.found, context.counts.settled, context.result->cleared)) {
        if (!first) ImGui::SameLine();
        first = false;
        common::mono_label(p, item);
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

}  // namespace

// Returns what was asked for in this frame and changes neither the font nor the selection. The
// result, the font and the palette must not be null; the list of visible rows and the selection
// are read only when the result has pairs.
ViewActions draw_view(const ViewContext& context) {
    ViewActions out;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // The footer takes 24 points and the body the rest: 600 points give a body of 576, of which
    // the list keeps 550 under its 26-point header.
    const float body_h = std::max(avail.y - 24.f, 0.f);

    // Without spacing the fixed heights of header, rows and footer add up exactly; any vertical
    // spacing would shift the rows and upset the clipper's count.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
    if (!context.result->pairs.empty()) pair_list(context, origin, avail, body_h, out);
    else empty_area(context, origin, avail, body_h);
    footer(context, ImVec2(origin.x, origin.y + body_h), avail.x);
    ImGui::PopStyleVar();
    return out;
}

}  // namespace quillery::ui::collide
