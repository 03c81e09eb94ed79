// The Collisions view: the pairs of the shown scan with their kerning, depth, contact zone and
// answer, the answers themselves (ligature or shortened alternate), opening a pair in the glyph
// editor, and the sections that go with the view in the dock.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app/app.h"
#include "app/app/collide.h"
#include "app/app/font_edit.h"
#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"
#include "core/features/features.h"
#include "core/model/model.h"

namespace quillery::ui::collide {

namespace {

using theme::Family;
using theme::Palette;

using NamePair = std::pair<std::string, std::string>;

// A text painted at a point and listed with the frame's widgets, so the dump shows it.
void paint_text(ImDrawList* dl, Family family, float size, ImU32 colour, ImVec2 at, std::string_view text,
                bool centre_y) {
    // The text goes straight to the draw list and never becomes an ImGui item, so its box is
    // measured and recorded by hand. With centre_y, at.y is the middle of the line and moves up by
    // half the height before both painting and recording, which keeps the recorded box on the
    // painted text.
    ImFont* font = theme::font(family, size);
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size());
    if (centre_y) at.y -= ts.y / 2.f;
    dl->AddText(font, size, at, colour, text.data(), text.data() + text.size());
    common::Element e;
    e.role = common::Role::Label;
    e.label = std::string(text);
    e.min = at;
    e.max = ImVec2(at.x + ts.x, at.y + ts.y);
    // Visibility is tested against the current window, so the draw list passed in has to be that
    // window's own.
    e.visible = ImGui::GetCurrentWindow()->ClipRect.Overlaps(ImRect(e.min, e.max));
    e.window = ImGui::GetCurrentWindow()->Name;
    common::registry().record(std::move(e));
}

// The width of "0" in the face, at least 1.
float digit_width(Family family, float size) {
    const ImVec2 ts = theme::font(family, size)->CalcTextSizeA(size, FLT_MAX, 0.f, "0");
    // pair_row divides by this width, so the floor of 1 also keeps that division from meeting
    // zero.
    return std::max(ts.x, 1.f);
}

// The first `n` characters, "…" added when the text was longer.
std::string cut_chars(std::string_view text, std::size_t n) {
    std::size_t at = 0, count = 0;
    while (at < text.size() && count < n) {
        // One step takes a lead byte, then the UTF-8 continuation bytes (10xxxxxx) after it, so a
        // cut cannot fall inside a character. For "é·b" and n = 1, at goes from 0 to 2 and the
        // result is "é…".
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++count;
    }
    // A text of exactly n characters comes back whole. The ellipsis is added on top of the n
    // characters, so a cut text is n + 1 long, and n = 0 turns a non-empty text into a lone "…".
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}


// One answer button of a pair: active when it stands for the pair's answer. True when clicked.
bool answer_button(const Palette& p, std::string_view text, bool active, ImVec2 at) {
    // The button is placed in absolute screen coordinates and leaves the layout cursor moved;
    // pair_row saves the cursor before its buttons and puts it back after them.
    ImGui::SetCursorScreenPos(at);
    const common::StyledText styled{text, active ? p[theme::OnAccent] : p[theme::Text], Family::Proportional, 12.5f};
    const std::optional<theme::Rgba> fill = active ? std::optional(p[theme::Accent]) : std::nullopt;
    const theme::Rgba stroke = active ? p[theme::Accent] : p[theme::Border];
    return common::custom_button(styled, fill, stroke, p[theme::Hover]).clicked;
}

// What the rows of one frame ask for. The rows only write here; view acts once the list is closed,
// because applying an answer or opening a pair changes the font or the view that the remaining
// rows are still being drawn from.
struct RowOutputs {
    std::optional<NamePair> select;
    // The outer optional says that an answer button was clicked. The inner one is the new answer,
    // and empty there means the pair's present answer is withdrawn.
    std::optional<std::pair<NamePair, std::optional<FixKind>>> answer;
    std::optional<NamePair> open;
};

// What the rows share during one frame. The references point at the app and at locals of view, so
// a context must not outlive the call that built it.
struct RowContext {
    app::App& app;
    const Palette& p;
    const ScanResult& result;
    const AnsweredSet& answered;
    float ascender;
    float descender;
    std::optional<double> x_height;
    // The overlap that fills the 70-point bar. view passes the first pair's overlap, raised to at
    // least 1 so that the division in pair_row stays defined.
    double overlap_scale;
    float answer_x;  // from the row's left edge
};

// Advance width of a glyph in one master, in font units. A missing glyph or a missing layer counts
// as 0, so a pair whose glyph has gone can still be laid out.
float layer_width(const model::Font& font, std::string_view name, std::string_view master) {
    const model::Glyph* g = font.glyph(name);
    if (!g) return 0.f;
    auto it = g->layers.find(std::string(master));
    return it == g->layers.end() ? 0.f : static_cast<float>(it->second.width);
}

// Paints one glyph with its origin at x on the baseline, s being points per font unit. An unknown
// name or an absent mesh paints nothing, and the rest of the row goes on.
void draw_glyph(app::App& app, std::string_view name, float x, float baseline, float s, ImU32 colour) {
    const model::Font& font = app.doc().font;
    const auto index = font.glyph_index(name);
    if (!index) return;
    const draw::SharedMesh mesh = app.glyph_meshes.plain(font, app.revision, *index, app.doc().master_id);
    if (mesh) draw::place_mesh(ImGui::GetWindowDrawList(), *mesh, colour, x, baseline, s);
}

// Draws one row at fixed offsets from its left edge and reports clicks through out. position is
// the row's place in the filtered list and serves for widget IDs; the pair itself is identified by
// its two names.
void pair_row(RowContext& c, std::size_t position, const ScanPair& pair, RowOutputs& out) {
    CollideState& st = c.app.collide;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 tl = ImGui::GetCursorScreenPos();
    const float left = tl.x, top = tl.y;
    // The Dummy reserves the full 40 points first, so a row out of sight can return at once with
    // the cursor already on the next row. The height has to match the one given to the clipper in
    // view.
    ImGui::Dummy(ImVec2(width, 40.f));
    if (!ImGui::IsItemVisible()) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool selected = st.selected && st.selected->first == pair.first && st.selected->second == pair.second;
    const float mid = top + 20.f;
    if (selected) dl->AddRectFilled(ImVec2(left, top), ImVec2(left + width, top + 40.f), c.p.u32(theme::SelectedRow));
    dl->AddLine(ImVec2(left, top + 39.5f), ImVec2(left + width, top + 39.5f), c.p.u32(theme::Rule));

    // The pair cell: what is clicked, focused and announced.
    const ImVec2 cell_min(left + 12.f, top + 3.f), cell_max(left + 12.f + 170.f, top + 37.f);
    ImGui::SetCursorScreenPos(cell_min);
    // The same position is pushed again for the answer buttons, so the "cl-pair" and "cl-answer"
    // scopes keep the two sets of IDs apart.
    ImGui::PushID("cl-pair");
    ImGui::PushID(static_cast<int>(position));
    const bool pressed = ImGui::InvisibleButton("##cell", ImVec2(170.f, 34.f));
    ImGui::PopID();
    ImGui::PopID();
    // Hover and the recorded element both refer to the last ImGui item, so these calls must come
    // before another item is submitted.
    const bool hovered = ImGui::IsItemHovered();
    // ImGui reports a double click on the second press, while InvisibleButton fires on release.
    // The first click therefore selects the pair and the second press opens it.
    const bool double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const std::string announced = fmt::format("{} {} {}", lang::tr("Paire", "Pair"), pair.first, pair.second);
    common::record_last_item(common::Role::ListRow, announced, true, false, true);
    if (common::Element* e = common::registry().latest()) e->selected = selected;

    // The two glyphs, kerned, the em box 30 points high.
    const model::Font& font = c.app.doc().font;
    const std::string& master = c.app.doc().master_id;
    // The cell is 34 points high with 2 left free above and below. With ascender 800 and descender
    // -200, s is 30 / 1000 = 0.03 and the baseline lands at top + 5 + 24 = top + 29.
    const float s = (34.f - 4.f) / (c.ascender - c.descender);
    const float baseline = top + 3.f + 2.f + c.ascender * s;
    const float x0 = left + 12.f + 4.f;
    const float a1 = layer_width(font, pair.first, master), a2 = layer_width(font, pair.second, master);
    const float k = static_cast<float>(pair.kern);
    const ImU32 ink = c.p.u32(selected ? theme::StrongText : theme::Text);
    {
        // Wide glyphs are cut at the cell's edge so they cannot run into the overlap column.
        dl->PushClipRect(cell_min, cell_max, true);
        draw_glyph(c.app, pair.first, x0, baseline, s, ink);
        // The second glyph starts at the first one's advance plus the kerning: with a1 = 600, k =
        // -50 and s = 0.03, that is 16.5 points after x0.
        draw_glyph(c.app, pair.second, x0 + (a1 + k) * s, baseline, s, ink);
        dl->PopClipRect();
    }

    // The name, cut to what fits beside the glyphs.
    const std::string full = fmt::format("{} · {}", pair.first, pair.second);
    // The glyphs take at least 40 points, so names after narrow pairs start at the same x. If the
    // pair is 31.5 points wide, 40 is used and the name starts at left + 66, which leaves 116
    // points: 19 characters when a digit is 6 wide.
    const float name_x = x0 + std::max(s * (a1 + k + a2), 40.f) + 10.f;
    const float w = digit_width(Family::Monospace, 11.f);
    const float room = std::floor((cell_max.x - name_x) / w);
    // Glyphs wider than the cell make room negative, and a negative float must not be converted to
    // an unsigned count, so it becomes 0.
    const std::size_t fits = room > 0.f ? static_cast<std::size_t>(room) : 0;
    const std::string cut = cut_chars(full, fits);
    // With room for fewer than five characters no name is painted; the tooltip below then gives it
    // in full on hover.
    if (fits > 4)
        paint_text(dl, Family::Monospace, 11.f, c.p.u32(hovered ? theme::Accent : theme::SecondaryText),
                   ImVec2(name_x, mid), cut, true);
    if (hovered && (cut != full || fits < 5)) ImGui::SetTooltip("%s", full.c_str());

    // Overlap, kerning, contact and state.
    const float bar = std::max(static_cast<float>(pair.overlap / c.overlap_scale) * 70.f, 2.f);
    dl->AddRectFilled(ImVec2(left + 190.f, mid - 3.f), ImVec2(left + 190.f + bar, mid + 3.f), c.p.u32(theme::Warning));
    paint_text(dl, Family::Monospace, 11.f, c.p.u32(theme::Warning), ImVec2(left + 268.f, mid),
               overlap_text(pair.overlap), true);
    paint_text(dl, Family::Monospace, 11.f, c.p.u32(theme::SecondaryText), ImVec2(left + 330.f, mid),
               kern_text(pair.kern), true);
    paint_text(dl, Family::Proportional, 12.f, c.p.u32(theme::SecondaryText), ImVec2(left + 420.f, mid),
               contact_text(pair.contact_bottom, pair.contact_top, c.x_height), true);
    const std::optional<FixKind> answer = answer_of(font.fixes, pair.first, pair.second);
    // fix_untouched is asked only when there is an answer, since the Fix is built by dereferencing
    // it. The colour below follows the same three cases: no answer, untouched, and answered
    // otherwise.
    const bool untouched = answer && quillery::collide::fix_untouched(font, Fix{pair.first, pair.second, *answer});
    const ImU32 state_colour = !answer    ? c.p.u32(theme::SecondaryText)
                               : untouched ? c.p.u32(theme::Warning)
                                           : c.p.u32(theme::Green);
    paint_text(dl, Family::Proportional, 12.f, state_colour, ImVec2(left + 600.f, mid), state_text(answer, untouched),
               true);

    // The answers.
    ImGui::PushID("cl-answer");
    ImGui::PushID(static_cast<int>(position));
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    float x = left + c.answer_x;
    const std::string alternate = fmt::format("{}.short", pair.first);
    const std::pair<std::string_view, FixKind> buttons[] = {{"Ligature", FixKind::Ligature},
                                                            {alternate, FixKind::Alternate}};
    for (const auto& [text, kind] : buttons) {
        // An empty answer equals neither kind, so both buttons are then inactive. Clicking the
        // active button sends an empty answer, which makes each button a toggle.
        const bool active = answer == kind;
        if (answer_button(c.p, text, active, ImVec2(x, mid - 11.f))) {
            out.answer = std::pair{NamePair{pair.first, pair.second}, active ? std::nullopt : std::optional(kind)};
        }
        // The next button starts 4 points after the right edge of the one just drawn, so the
        // spacing follows the length of the glyph name.
        x = ImGui::GetItemRectMax().x + 4.f;
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::SetCursorScreenPos(saved);

    // Opening wins over selecting if both are reported in one frame.
    if (double_clicked) {
        out.open = NamePair{pair.first, pair.second};
    } else if (pressed) {
        out.select = NamePair{pair.first, pair.second};
    }
    // Whatever was drawn inside the row, the cursor ends exactly one row height lower, as the
    // clipper expects.
    ImGui::SetCursorScreenPos(ImVec2(left, top + 40.f));
}

// The frame around each dock section: 10 points aside, 8 above and below.
template <typename Body>
void section_frame(Body&& body) {
    // ImGui adds ItemSpacing.y after an item, so it is taken off the Dummy to leave 8 points in
    // total: with a spacing of 4, the Dummy is 4 high.
    ImGui::Dummy(ImVec2(0.f, 8.f - ImGui::GetStyle().ItemSpacing.y));
    ImGui::Indent(10.f);
    // The wrap position is measured in window coordinates, hence the cursor's x plus the width.
    // The left indent is already out of the available width, so only the right margin is
    // subtracted, and the text keeps at least 40 points.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f));
    body();
    ImGui::PopTextWrapPos();
    ImGui::Unindent(10.f);
    ImGui::Dummy(ImVec2(0.f, 8.f - ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace

// One line per answer in the font's own order, for example "f·i Ligature"; a font without answers
// gives an empty list.
std::vector<std::string> collision_fix_lines(const model::Font& font) {
    std::vector<std::string> out;
    for (const Fix& f : font.fixes)
        out.push_back(fmt::format("{}·{} {}", f.first, f.second, f.kind == FixKind::Ligature ? "Ligature" : "Alternate"));
    return out;
}

// Sets the pair's answer, or passes an empty kind to withdraw it, as one font command. Both the
// list rows and the dock's chips come through here.
void apply_fix(app::App& app, std::string_view first, std::string_view second, std::optional<FixKind> kind) {
    CollideState& st = app.collide;
    // Both flags are read before the command runs, because the command can move app.revision and
    // the comparison would then say nothing about the result as it stood before the answer.
    const bool current = st.shown_revision == app.revision;
    const bool scanning = st.task.has_value();
    // The whole-font step joins the history only when the answer changed the font.
    const bool changed = app.run_font_command([&](app::FontEdit& edit) -> std::expected<std::string, std::string> {
        quillery::collide::set_fix(edit.whole(), first, second, kind);
        return app.status;
    });
    // Glyphs may have come or gone: the editor's line keeps those that exist.
    app::Document& d = app.doc();
    editview::EditView& ev = d.edit_view;
    side::retain_existing_glyphs(ev.edit_line, d.font);
    // The line is pruned first, then the indices are fitted to its new length. current must name
    // an entry, so a line cut from 3 to 2 glyphs turns 2 into 1; cursor may also stand after the
    // last glyph, so it can equal the size.
    ev.current = ev.edit_line.empty() ? 0 : std::min(ev.current, ev.edit_line.size() - 1);
    ev.cursor = std::min(ev.cursor, ev.edit_line.size());
    ev.clear_selection();
    d.fontview_state.grid_selection.clear();
    // An answer given over a current result leaves it current: the list keeps its pairs.
    if (changed && current && !scanning) st.shown_revision = app.revision;
}

// Fills the editor with the line that suits the pair's present answer. Names without a glyph are
// dropped, and if none is left both the editor's line and the current view stay as they are.
void open_pair(app::App& app, std::string_view first, std::string_view second) {
    const model::Font& font = app.doc().font;
    std::vector<std::string> names;
    for (const std::string& name : editor_line(font, first, second, answer_of(font.fixes, first, second))) {
        if (const auto index = font.glyph_index(name)) names.push_back(font.glyphs[*index].name);
    }
    if (names.empty()) return;
    app.doc().edit_view.set_glyphs(std::move(names));
    app.doc().view = app::View::Edit;
}

// Finds the selection by name in the current result and returns a copy, so callers can go on using
// it after apply_fix. It is empty without a selection or a result, or when the pair is no longer
// listed.
std::optional<ScanPair> selected_pair(const app::App& app) {
    const CollideState& st = app.collide;
    if (!st.selected || !st.result) return std::nullopt;
    for (const ScanPair& p : st.result->pairs)
        if (p.first == st.selected->first && p.second == st.selected->second) return p;
    return std::nullopt;
}

// Draws the view in a fixed order: scan state, selection, filtered list or message, then the
// clicks gathered from the rows, then the footer. The footer's counts are taken before the clicks
// are applied, so an answer shows in them on the next frame.
void view(app::App& app) {
    scan_task(app);
    CollideState& st = app.collide;
    if (st.task) st.repaint_soon = true;
    // The local shared pointer keeps this result alive for the whole call even if the state takes
    // another one. An empty result replaces a null one, so the code below needs no null test.
    const std::shared_ptr<const ScanResult> result = st.result ? st.result : std::make_shared<const ScanResult>();
    const model::Font& font = app.doc().font;
    const AnsweredSet answered = answered_set(font.fixes);
    const Summary counts = summarize(result.get(), font.fixes);

    // The selection stays while its pair is in the result; otherwise the first pair.
    const bool kept = st.selected && std::ranges::any_of(result->pairs, [&](const ScanPair& p) {
                          return p.first == st.selected->first && p.second == st.selected->second;
                      });
    // The test is on names and on the unfiltered pairs, so a selection survives a new scan that
    // still finds it and may be hidden by the filter.
    if (!kept) {
        if (!result->pairs.empty()) st.selected = NamePair{result->pairs.front().first, result->pairs.front().second};
        else st.selected.reset();
    }
    // These are indices into result->pairs: row r shows pairs[visible[r]], so r alone must not be
    // used to index the pairs.
    const std::vector<std::size_t> visible = visible_indices(answered, result->pairs, st.filter);

    const Palette& p = app.palette;
    const model::Master* master = font.master(app.doc().master_id);
    // Without a master, the fallback metrics still give the rows a non-zero height to divide by.
    const float ascender = master ? static_cast<float>(master->ascender) : 800.f;
    const float descender = master ? static_cast<float>(master->descender) : -200.f;
    const std::optional<double> x_height = master ? std::optional(master->x_height) : std::nullopt;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float body_h = std::max(avail.y - 24.f, 0.f);

    // Zero spacing makes the 26-point header, the list, its 40-point rows and the 24-point footer
    // touch exactly; the sums below depend on it.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.f, 0.f));
    if (!result->pairs.empty()) {
        // The header, which does not scroll.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const float w = avail.x;
        // The answers sit 230 points from the right edge but never before 760, clear of the state
        // column at 600: a width of 1200 gives 970, a width of 900 gives 760.
        const float answer_x = std::max(w - 230.f, 760.f);
        dl->AddRectFilled(origin, ImVec2(origin.x + w, origin.y + 26.f), p.u32(theme::Panel));
        dl->AddLine(ImVec2(origin.x, origin.y + 25.5f), ImVec2(origin.x + w, origin.y + 25.5f), p.u32(theme::Border));
        // The offsets repeat those used in pair_row, so a column has to be moved in both places.
        const std::pair<float, std::string_view> titles[] = {
            {12.f, lang::tr("Paire", "Pair")},        {190.f, lang::tr("Chevauchement", "Overlap")},
            {330.f, lang::tr("Crénage", "Kern")},     {420.f, "Contact"},
            {600.f, lang::tr("État", "State")},       {answer_x, lang::tr("Réponse", "Answer")}};
        for (const auto& [x, title] : titles)
            paint_text(dl, Family::Semibold, 11.5f, p.u32(theme::SecondaryText), ImVec2(origin.x + x, origin.y + 13.f),
                       title, true);
        ImGui::Dummy(ImVec2(w, 26.f));

        // The list, virtualised: only the rows in sight are laid out.
        RowOutputs out;
        RowContext c{app,      p,         *result,   answered, ascender, descender, x_height,
                     std::max(result->pairs.front().overlap, 1.0), answer_x};
        // BeginChild reads a height of 0 as "all the space left", so a window too short for the
        // list gets 1 point.
        ImGui::BeginChild("##cl-list", ImVec2(w, std::max(body_h - 26.f, 1.f)), false);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(visible.size()), 40.f);
        while (clipper.Step()) {
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r)
                pair_row(c, static_cast<std::size_t>(r), result->pairs[visible[static_cast<std::size_t>(r)]], out);
        }
        clipper.End();
        ImGui::EndChild();

        // Requests are applied after EndChild, when no row is using the data any more. Answering a
        // pair also selects it, so the dock shows the pair just changed.
        if (out.select) st.selected = *out.select;
        if (out.answer) {
            st.selected = out.answer->first;
            apply_fix(app, out.answer->first.first, out.answer->first.second, out.answer->second);
        }
        if (out.open) open_pair(app, out.open->first, out.open->second);
    } else {
        // This branch depends on the unfiltered result: a running scan shows its progress,
        // otherwise the message depends on how many pairs were scanned. A filter that hides all
        // pairs leaves the header above an empty list.
        const std::string message = st.task ? fmt::format("{}… {}", st.task->label,
                                                          tache::progress_text(*st.task->progress, st.task->started))
                                            : std::string(empty_message(result->scanned));
        ImFont* f = theme::font(Family::Proportional, 12.5f);
        const ImVec2 ts = f->CalcTextSizeA(12.5f, FLT_MAX, 0.f, message.c_str());
        paint_text(ImGui::GetWindowDrawList(), Family::Proportional, 12.5f, p.u32(theme::SecondaryText),
                   ImVec2(origin.x + (avail.x - ts.x) / 2.f, origin.y + body_h / 2.f), message, true);
        ImGui::Dummy(ImVec2(avail.x, body_h));
    }

    // The footer: what is left, what is settled, and what the kerning saves.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + body_h));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::TabStrip));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.f, 0.f));
    // ImGui ignores WindowPadding in a child without a border unless AlwaysUseWindowPadding is
    // set; the 12-point side margin needs that flag.
    ImGui::BeginChild("##cl-footer", ImVec2(avail.x, 24.f), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_AlwaysUseWindowPadding);
    const ImVec2 fo = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(fo.x, fo.y + 0.5f), ImVec2(fo.x + avail.x, fo.y + 0.5f),
                                        p.u32(theme::Border));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18.f, 0.f));
    ImGui::SetCursorPosY((24.f - ImGui::GetTextLineHeight()) / 2.f);
    bool first = true;
    for (const std::string& item : footer_items(counts.found, counts.settled, result->cleared)) {
        if (!first) ImGui::SameLine();
        first = false;
        common::mono_label(p, item);
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // This pops the zero ItemSpacing pushed before the header; the footer's own styles are popped
    // first, in reverse order.
    ImGui::PopStyleVar();
}

// ---- The dock's sections ----

void pair_section(app::App& app) {
    scan_task(app);
    const Palette& p = app.palette;
    section_frame([&] {
        const std::optional<ScanPair> pair = selected_pair(app);
        if (!pair) {
            common::tinted_label(p, lang::tr("Aucune collision.", "No collision."));
            return;
        }
        const model::Font& font = app.doc().font;
        const model::Master* master = font.master(app.doc().master_id);
        const std::optional<FixKind> answer = answer_of(font.fixes, pair->first, pair->second);
        common::strong_label(p, fmt::format("{} · {}", pair->first, pair->second));
        common::mono_label(p, fmt::format("{} {}", lang::tr("Chevauchement", "Overlap"), overlap_text(pair->overlap)));
        common::mono_label(p, fmt::format("{} {}", lang::tr("Sans crénage", "Without kerning"),
                                          overlap_text(pair->bare_overlap)));
        common::mono_label(p, fmt::format("{} {}", lang::tr("Crénage", "Kern"), kern_text(pair->kern)));
        common::tinted_label(p, contact_text(pair->contact_bottom, pair->contact_top,
                                             master ? std::optional(master->x_height) : std::nullopt));
        const bool untouched = answer && quillery::collide::fix_untouched(font, Fix{pair->first, pair->second, *answer});
        common::tinted_label(p, state_text(answer, untouched));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        const std::string alternate = fmt::format("{}.short##pair-tab", pair->first);
        // Empty means no chip was clicked. The conditionals below yield an optional<FixKind>, so
        // even an empty answer fills the outer optional, and withdrawing stays distinct from doing
        // nothing.
        std::optional<std::optional<FixKind>> chosen;
        if (common::accent_chip(p, "Ligature##pair-tab", answer == FixKind::Ligature).clicked)
            chosen = answer == FixKind::Ligature ? std::nullopt : std::optional(FixKind::Ligature);
        ImGui::SameLine();
        if (common::accent_chip(p, alternate, answer == FixKind::Alternate).clicked)
            chosen = answer == FixKind::Alternate ? std::nullopt : std::optional(FixKind::Alternate);
        // Applied after both chips are drawn, so they show the same answer throughout the frame.
        if (chosen) apply_fix(app, pair->first, pair->second, *chosen);
        if (common::palette_button(p, lang::tr("Ouvrir en édition", "Open in edit")).clicked)
            open_pair(app, pair->first, pair->second);
    });
}

void languages_section(app::App& app) {
    scan_task(app);
    const Palette& p = app.palette;
    section_frame([&] {
        const std::optional<ScanPair> pair = selected_pair(app);
        if (!pair) {
            common::tinted_label(p, lang::tr("Aucune collision.", "No collision."));
            return;
        }
        const std::optional<FixKind> answer = answer_of(app.doc().font.fixes, pair->first, pair->second);
        common::strong_label(p, fmt::format("{} · {}", pair->first, pair->second));
        for (const std::string& line : languages_note(pair->first, pair->second, answer)) common::paragraph(p, line);
    });
}

void features_section(app::App& app) {
    const Palette& p = app.palette;
    // The code is derived from the font alone, so this section needs no scan.
    const std::string code = quillery::collide::feature_code(app.doc().font);
    if (code.empty()) {
        section_frame([&] {
            common::paragraph(p, lang::tr("Rien encore : choisissez une réponse pour une paire.",
                                          "Nothing yet: pick an answer for a pair."));
        });
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Field));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.f, 10.f));
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    const ImVec2 ts = mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, code.c_str());
    // The box follows the text up to 260 points, then scrolls. The 22 covers the 10-point padding
    // above and below plus 2 to spare: 100 points of text give a box of 122.
    ImGui::BeginChild("##cl-code", ImVec2(0.f, std::min(ts.y + 22.f, 260.f)), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_HorizontalScrollbar);
    common::mono_label(p, code);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    section_frame([&] {
        common::paragraph(p, lang::tr("Bloc écrit en tête du code de features (Infos de fonte) et recompilé pour "
                                      "l'aperçu ; le reste du code est conservé. Les carets ne sont pas encore écrits "
                                      "dans la table GDEF.",
                                      "Block written at the top of the feature code (Font info) and rebuilt for the "
                                      "preview; the rest of the code is kept. Carets are not written to the GDEF "
                                      "table yet."));
    });
}

void log_section(app::App& app) {
    scan_task(app);
    const Palette& p = app.palette;
    const Summary counts = summary(app);
    section_frame([&] {
        common::mono_label(p, fmt::format("{} {} · {} {} · {} {} · {} ms", counts.scanned,
                                          lang::tr("paires balayées", "pairs scanned"), counts.found,
                                          lang::tr("collisions", "collisions"), counts.settled,
                                          lang::tr("réglées", "settled"), app.collide.last_ms));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        common::strong_label(p, lang::tr("Réponses", "Answers"));
        const model::Font& font = app.doc().font;
        if (font.fixes.empty()) common::tinted_label(p, lang::tr("Aucune pour l'instant.", "None yet."));
        for (const Fix& f : font.fixes) {
            const bool untouched = quillery::collide::fix_untouched(font, f);
            common::mono_label(p, fmt::format("{}·{} → {} ({})", f.first, f.second,
                                              quillery::collide::fix_glyph_name(f), state_text(f.kind, untouched)));
        }
        ImGui::Dummy(ImVec2(0.f, 4.f));
        common::strong_label(p, lang::tr("Passent grâce au crénage", "Clear thanks to kerning"));
        // There may be no result yet. A null result and an empty list show the same line, and the
        // loop keeps its own null test.
        const ScanResult* result = app.collide.result.get();
        if (!result || result->cleared.empty()) common::tinted_label(p, lang::tr("Aucune paire.", "No pair."));
        if (result)
            for (const ScanPair& c : result->cleared) common::mono_label(p, cleared_pair_text(c));
    });
}

}  // namespace quillery::ui::collide

namespace quillery::ui::board {

void collide_options(app::App& app, platform::Frame& frame) {
    using collide::CollideFilter;
    const theme::Palette& p = app.palette;
    collide::scan_task(app);
    app::Document& d = app.doc();
    const model::Master* current = d.font.master(d.master_id);
    // The labels sit on the line of the fields' text.
    const float row_y = ImGui::GetCursorPosY();
    // Plain text has no frame, so it is lowered by the frame padding to meet the fields' text.
    // SameLine sets the cursor's height again, so the return to row_y has to come after it.
    const auto label = [&](std::string_view text) {
        ImGui::SetCursorPosY(row_y + ImGui::GetStyle().FramePadding.y);
        common::tinted_label(p, text);
        ImGui::SameLine();
        ImGui::SetCursorPosY(row_y);
    };
    label(lang::tr("Master", "Master"));
    ImGui::SetNextItemWidth(110.f);
    const std::string closed = fmt::format("{}{} {}", lang::tr("Master", "Master"), lang::tr("\u00a0:", ":"),
                                           current ? current->name : std::string());
    if (ImGui::BeginCombo("##cl-master", closed.c_str())) {
        for (const model::Master& m : d.font.masters) {
            // The master's id after "##" separates masters that share a name. Choosing the current
            // master again does nothing, so the editor's selection is cleared only on a real
            // change.
            if (ImGui::Selectable((m.name + "##" + m.id).c_str(), m.id == d.master_id) && m.id != d.master_id) {
                d.master_id = m.id;
                d.edit_view.clear_selection();
            }
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, closed, true, false, true);
    ImGui::SameLine();
    label(lang::tr("Tolérance", "Tolerance"));
    ImGui::SetNextItemWidth(64.f);
    const std::string tol = fmt::format("{:.0f} u", app.collide.tolerance);
    if (ImGui::BeginCombo("##cl-tol", tol.c_str())) {
        // The exact comparison works because these small whole numbers are exact in a double; a
        // tolerance outside the list leaves no entry marked.
        for (const double t : {0.0, 5.0, 10.0, 20.0}) {
            if (ImGui::Selectable(fmt::format("{:.0f} u", t).c_str(), t == app.collide.tolerance))
                app.collide.tolerance = t;
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button, fmt::format("{} {}", lang::tr("Tolérance", "Tolerance"), tol), true,
                             false, true);
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    ImGui::SameLine();
    // Called again because the two combos above may just have changed the master or the tolerance;
    // the counts are read after it.
    collide::scan_task(app);
    const collide::Summary counts = collide::summary(app);
    // The counts are unsigned, so the subtraction is capped: 12 found and 5 settled give 7 to do,
    // while 0 found and 2 settled give 0 instead of wrapping round.
    const std::tuple<std::string_view, std::uint64_t, CollideFilter> chips[] = {
        {lang::tr("Toutes", "All"), counts.found, CollideFilter::All},
        {lang::tr("À traiter", "To do"), counts.found - std::min(counts.found, counts.settled), CollideFilter::Unsettled},
        {lang::tr("Réglées", "Settled"), counts.settled, CollideFilter::Settled}};
    for (const auto& [name, count, value] : chips) {
        if (common::chip(p, fmt::format("{} {}", name, count), app.collide.filter == value).clicked)
            app.collide.filter = value;
        ImGui::SameLine();
    }
    // The last chip's SameLine leaves the cursor on the row, and a width of 0 gives the status
    // whatever remains of it.
    ImGui::BeginChild("##cl-status", ImVec2(0.f, ImGui::GetFrameHeight() + 4.f), false, ImGuiWindowFlags_NoScrollbar);
    collide::scan_status(app, frame, p, counts.scanned);
    ImGui::EndChild();
}

}  // namespace quillery::ui::board
