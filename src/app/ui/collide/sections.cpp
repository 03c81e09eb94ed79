// The sections that go with the Collisions view in the dock (the selected pair, its languages,
// the generated feature code, the log) and the view's group of the options bar.
#include <algorithm>
#include <tuple>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/ui/collide/collide.h"
#include "app/ui/common/common.h"
#include "core/features/features.h"
#include "core/model/font.h"

namespace quillery::ui::collide {

namespace {

using theme::Family;
using theme::Palette;

// The frame around each dock section: 10 points aside, 8 above and below.
template <typename Body>
void section_frame(Body&& body) {
    // ImGui adds ItemSpacing.y after an item, so the spacer is made shorter by that amount. With a
    // spacing of 4, a spacer of 4 plus the spacing gives the 8 points above the body. The closing
    // spacer counts on the spacing left by the body's last item in the same way.
    ImGui::Dummy(ImVec2(0.f, 8.f - ImGui::GetStyle().ItemSpacing.y));
    ImGui::Indent(10.f);
    // The wrap position is an x inside the window, not a width, hence the cursor's x added to the
    // room. It is read after Indent, so the room already excludes the left margin: 290 points left
    // give text 280 wide. In a very narrow dock the text keeps 40 points.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - 10.f, 40.f));
    // The bodies passed in are lambdas, so an early return inside one comes back here and the wrap
    // position and the indent are still undone.
    body();
    ImGui::PopTextWrapPos();
    ImGui::Unindent(10.f);
    ImGui::Dummy(ImVec2(0.f, 8.f - ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace

// ---- The dock's sections ----

PairActions draw_pair(const PairContext& context) {
    // The section reads the font and changes nothing in it. Clicks come back in the returned
    // actions, which stay at their defaults in a frame without a click.
    const Palette& p = *context.palette;
    const bool english = context.english;
    PairActions out;
    section_frame([&] {
        const std::optional<ScanPair>& pair = context.pair;
        // With no pair selected the section shows one line and no buttons. The font is
        // dereferenced after this test, so it is needed only when there is a pair.
        if (!pair) {
            common::tinted_label(p, lang::tr(english, "Aucune collision.", "No collision."));
            return;
        }
        const model::Font& font = *context.font;
        const std::optional<FixKind> answer = answer_of(font.fixes, pair->first, pair->second);
        common::strong_label(p, fmt::format("{} · {}", pair->first, pair->second));
        common::mono_label(
            p, fmt::format("{} {}", lang::tr(english, "Chevauchement", "Overlap"), overlap_text(pair->overlap)));
        common::mono_label(p, fmt::format("{} {}", lang::tr(english, "Sans crénage", "Without kerning"),
                                          overlap_text(pair->bare_overlap)));
        common::mono_label(p, fmt::format("{} {}", lang::tr(english, "Crénage", "Kern"), kern_text(pair->kern)));
        common::tinted_label(p, contact_text(english, pair->contact_bottom, pair->contact_top, context.x_height));
        // The answer is tested first because the Fix is built from its value; a pair without an
        // answer is never looked up and counts as not untouched.
        const bool untouched = answer && quillery::collide::fix_untouched(font, Fix{pair->first, pair->second, *answer});
        common::tinted_label(p, state_text(english, answer, untouched));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        // The part after "##" goes into the widget's id but is not shown: for a first glyph "f"
        // the chip reads "f.short".
        const std::string alternate = fmt::format("{}.short##pair-tab", pair->first);
        // The chips work as toggles. Clicking the one that stands for the current answer assigns
        // an empty optional, which withdraws the answer; clicking the other assigns its kind,
        // replacing the current one. With Ligature as the answer, a click on Ligature gives
        // nullopt and a click on the alternate gives Alternate.
        if (common::accent_chip(p, "Ligature##pair-tab", answer == FixKind::Ligature).clicked)
            out.answer = answer == FixKind::Ligature ? std::nullopt : std::optional(FixKind::Ligature);
        ImGui::SameLine();
        if (common::accent_chip(p, alternate, answer == FixKind::Alternate).clicked)
            out.answer = answer == FixKind::Alternate ? std::nullopt : std::optional(FixKind::Alternate);
        if (common::palette_button(p, lang::tr(english, "Ouvrir en édition", "Open in edit")).clicked) out.open = true;
    });
    return out;
}

// Finds the answer in the font's fixes by the two names, as draw_pair does, so that both sections
// describe the same state of the pair. Like it, it needs the font only when a pair is selected.
void draw_languages(const PairContext& context) {
    const Palette& p = *context.palette;
    const bool english = context.english;
    section_frame([&] {
        const std::optional<ScanPair>& pair = context.pair;
        if (!pair) {
            common::tinted_label(p, lang::tr(english, "Aucune collision.", "No collision."));
            return;
        }
        const std::optional<FixKind> answer = answer_of(context.font->fixes, pair->first, pair->second);
        common::strong_label(p, fmt::format("{} · {}", pair->first, pair->second));
        for (const std::string& line : languages_note(english, pair->first, pair->second, answer)) common::paragraph(p, line);
    });
}

void draw_features(bool english, const Palette& p, std::string_view code) {
    // The empty case returns before any style is pushed, so it has nothing to pop.
    if (code.empty()) {
        section_frame([&] {
            common::paragraph(p, lang::tr(english, "Rien encore : choisissez une réponse pour une paire.",
                                          "Nothing yet: pick an answer for a pair."));
        });
        return;
    }
    // A child window takes its background and padding when it begins, so both are pushed before
    // BeginChild and popped, in reverse order, after EndChild. The code block is drawn outside
    // section_frame and so spans the whole width of the dock.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, p.u32(theme::Field));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10.f, 10.f));
    ImFont* mono = theme::font(Family::Monospace, 11.f);
    // Measured without wrapping, since long lines scroll sideways instead of folding. The end
    // pointer is passed because a string_view need not end with a null character.
    const ImVec2 ts = mono->CalcTextSizeA(11.f, FLT_MAX, 0.f, code.data(), code.data() + code.size());
    // The 22 points cover the padding of 10 above and below, plus 2 spare. Text 150 points high
    // gives a box of 172; text 300 high is held at 260 and scrolls. A child without a border
    // ignores the padding unless AlwaysUseWindowPadding is set.
    ImGui::BeginChild("##cl-code", ImVec2(0.f, std::min(ts.y + 22.f, 260.f)), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_HorizontalScrollbar);
    common::mono_label(p, code);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    section_frame([&] {
        common::paragraph(p, lang::tr(english, "Bloc écrit en tête du code de features (Infos de fonte) et recompilé pour "
                                               "l'aperçu ; le reste du code est conservé. Les carets ne sont pas encore écrits "
                                               "dans la table GDEF.",
                                      "Block written at the top of the feature code (Font info) and rebuilt for the "
                                      "preview; the rest of the code is kept. Carets are not written to the GDEF "
                                      "table yet."));
    });
}

// The answers come from the font and the cleared pairs from the scan's result, so the answers are
// listed even when there is no result. The counts and the font must be there in both cases.
void draw_log(const LogContext& context) {
    const Palette& p = *context.palette;
    const bool english = context.english;
    const Summary& counts = context.counts;
    section_frame([&] {
        common::mono_label(p, fmt::format("{} {} · {} {} · {} {} · {} ms", counts.scanned,
                                          lang::tr(english, "paires balayées", "pairs scanned"), counts.found,
                                          lang::tr(english, "collisions", "collisions"), counts.settled,
                                          lang::tr(english, "réglées", "settled"), context.last_ms));
        ImGui::Dummy(ImVec2(0.f, 4.f));
        common::strong_label(p, lang::tr(english, "Réponses", "Answers"));
        const model::Font& font = *context.font;
        if (font.fixes.empty()) common::tinted_label(p, lang::tr(english, "Aucune pour l'instant.", "None yet."));
        for (const Fix& f : font.fixes) {
            const bool untouched = quillery::collide::fix_untouched(font, f);
            common::mono_label(p, fmt::format("{}·{} → {} ({})", f.first, f.second,
                                              quillery::collide::fix_glyph_name(f), state_text(english, f.kind, untouched)));
        }
        ImGui::Dummy(ImVec2(0.f, 4.f));
        common::strong_label(p, lang::tr(english, "Passent grâce au crénage", "Clear thanks to kerning"));
        const ScanResult* result = context.result;
        // No result and a result without cleared pairs read the same. The loop below tests the
        // pointer again because this line does not leave the body.
        if (!result || result->cleared.empty()) common::tinted_label(p, lang::tr(english, "Aucune paire.", "No pair."));
        if (result)
            for (const ScanPair& c : result->cleared) common::mono_label(p, cleared_pair_text(c));
    });
}

// ---- The options bar ----

OptionsActions draw_options(const OptionsContext& context) {
    const Palette& p = *context.palette;
    const bool english = context.english;
    const model::Font& font = *context.font;
    OptionsActions out;
    // May be null when the id names no master of the font; the closed field then shows its prefix
    // with an empty name.
    const model::Master* current = font.master(context.master_id);
    // The labels sit on the line of the fields' text.
    const float row_y = ImGui::GetCursorPosY();
    // Text starts at the cursor while a field's text starts FramePadding.y lower, so the label is
    // moved down by that much. The cursor then has to go back to row_y, or the field after the
    // label would be lowered as well.
    const auto label = [&](std::string_view text) {
        ImGui::SetCursorPosY(row_y + ImGui::GetStyle().FramePadding.y);
        common::tinted_label(p, text);
        ImGui::SameLine();
        ImGui::SetCursorPosY(row_y);
    };
    label(lang::tr(english, "Master", "Master"));
    ImGui::SetNextItemWidth(110.f);
    const std::string closed = fmt::format("{}{} {}", lang::tr(english, "Master", "Master"),
                                           lang::colon(english), current ? current->name : std::string());
    if (ImGui::BeginCombo("##cl-master", closed.c_str())) {
        for (const model::Master& m : font.masters) {
            const std::string_view shown = out.master ? std::string_view(*out.master) : context.master_id;
            // The id after "##" keeps two masters of the same name apart. Choosing the master
            // already shown reports nothing, so a value in out.master always means a change.
            if (ImGui::Selectable((m.name + "##" + m.id).c_str(), m.id == shown) && m.id != shown) out.master = m.id;
        }
        ImGui::EndCombo();
    }
    // Recorded outside the if, so the field is listed whether its popup is open or closed.
    common::record_last_item(common::Role::Button, closed, true, false, true);
    ImGui::SameLine();
    label(lang::tr(english, "Tolérance", "Tolerance"));
    ImGui::SetNextItemWidth(64.f);
    const std::string tol = fmt::format("{:.0f} u", context.tolerance);
    if (ImGui::BeginCombo("##cl-tol", tol.c_str())) {
        for (const double t : {0.0, 5.0, 10.0, 20.0}) {
            // The comparison is exact: a tolerance of 7 marks no entry, though the closed field
            // still reads "7 u". Unlike the masters above, choosing the current value again is
            // reported.
            if (ImGui::Selectable(fmt::format("{:.0f} u", t).c_str(), t == out.tolerance.value_or(context.tolerance)))
                out.tolerance = t;
        }
        ImGui::EndCombo();
    }
    common::record_last_item(common::Role::Button,
                             fmt::format("{} {}", lang::tr(english, "Tolérance", "Tolerance"), tol), true, false, true);
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    // Leaves the cursor on this row, so what the caller draws next continues the bar.
    ImGui::SameLine();
    return out;
}

FiltersActions draw_filters(const FiltersContext& context) {
    const Palette& p = *context.palette;
    const bool english = context.english;
    const Summary& counts = context.counts;
    FiltersActions out;
    const std::tuple<std::string_view, std::uint64_t, CollideFilter> chips[] = {
        {lang::tr(english, "Toutes", "All"), counts.found, CollideFilter::All},
        {lang::tr(english, "À traiter", "To do"), counts.found - std::min(counts.found, counts.settled),
         CollideFilter::Unsettled},
        {lang::tr(english, "Réglées", "Settled"), counts.settled, CollideFilter::Settled}};
    for (const auto& [name, count, value] : chips) {
        // A filter clicked in this frame already counts for the chips drawn after it; those drawn
        // before keep the look of the old filter until the next frame.
        if (common::chip(p, fmt::format("{} {}", name, count), out.filter.value_or(context.filter) == value).clicked)
            out.filter = value;
        ImGui::SameLine();
    }
    // The last chip's SameLine puts this child on the chips' row. A width of 0 takes the rest of
    // that row, and a status too long for it is clipped instead of widening the bar.
    ImGui::BeginChild("##cl-status", ImVec2(0.f, ImGui::GetFrameHeight() + 4.f), false, ImGuiWindowFlags_NoScrollbar);
    out.cancel = draw_status(english, p, context.task, counts.scanned, context.last_ms);
    ImGui::EndChild();
    return out;
}

// Without a task it shows the last scan's figures and returns false, as there is nothing to stop.
// With one it passes on the result of progress_ui, which draw_filters hands over as the cancel
// request. A task must carry a progress object, since it is dereferenced here.
bool draw_status(bool english, const Palette& palette, const std::optional<Running>& task,
                 std::uint64_t scanned, std::uint64_t last_ms) {
    if (!task) {
        common::mono_label(palette, scan_line(english, scanned, last_ms));
        return false;
    }
    return tache::progress_ui(english, palette, task->label, *task->progress, task->started);
}

}  // namespace quillery::ui::collide
