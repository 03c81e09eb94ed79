// The undo history of the Edit view's dock: ages, rows, the fold of older states and the
// header with its Undo and Redo buttons.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/side/side.h"

namespace quillery::ui::side {

namespace common = ui::common;

// Rows drawn directly; the older ones wait in a fold.
constexpr std::size_t shown_rows = 200;

// The limits are tested in rising order and each division drops the remainder: 59 gives "59 s",
// 125 gives "2 min", and 3725 gives 1 hour and 125 / 60 = 2 minutes, so "1 h 02". Hours are not
// folded into days.
std::string relative_time(bool english, std::uint64_t seconds) {
    if (seconds <= 4) return lang::tr(english, "à l’instant", "just now");
    if (seconds < 60) return fmt::format("{}\u00a0s", seconds);
    if (seconds < 3600) return fmt::format("{}\u00a0min", seconds / 60);
    return fmt::format("{}\u00a0h\u00a0{:02}", seconds / 3600, (seconds % 3600) / 60);
}

// Targets fall by one from row to row. With 3 undo and 2 redo entries the redo rows get 5 and 4,
// the undo rows 3, 2 and 1, and the opening row 0. A row's target is thus the undo length once
// that state is reached, and the current state is the row whose target equals the undo count. An
// age list shorter than its labels leaves the missing ages empty.
std::vector<HistoryRow> history_targets(bool english, const std::vector<std::string>& undo_labels,
                                        const std::vector<std::string>& undo_ages,
                                        const std::vector<std::string>& redo_labels,
                                        const std::vector<std::string>& redo_ages) {
    const std::size_t u = undo_labels.size();
    const std::size_t r = redo_labels.size();
    std::vector<HistoryRow> rows;
    // One more than the two lists together, for the opening row.
    rows.reserve(u + r + 1);
    // The redo list's first entry is the farthest state: it was undone first.
    for (std::size_t i = 0; i < r; ++i)
        rows.push_back(HistoryRow{redo_labels[i], i < redo_ages.size() ? redo_ages[i] : std::string(), u + r - i, true});
    // Counts down on an unsigned index, so the loop stops at 0 and reads entry `i - 1`. The target
    // is `i` because the state exists once that entry has been applied.
    for (std::size_t i = u; i > 0; --i)
        rows.push_back(
            HistoryRow{undo_labels[i - 1], i - 1 < undo_ages.size() ? undo_ages[i - 1] : std::string(), i, false});
    rows.push_back(HistoryRow{lang::tr(english, "Ouverture", "Opened"), {}, 0, false});
    return rows;
}

void history_list(bool english, const theme::Palette& p, std::size_t current, const HistoryRow& row,
                  std::optional<std::size_t>& requested) {
    // Rows of equal label and age are told apart by their target.
    ImGui::PushID(static_cast<int>(row.target));
    // Multiplies the alpha in force instead of replacing it, so a list that is already faded fades
    // further.
    if (row.redo) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.45f);
    const bool is_current = !row.redo && row.target == current;
    common::Response r = common::list_row(p, is_current, row.label, row.age);
    // Popped before the tooltip, which would otherwise be drawn as faint as the row.
    if (row.redo) ImGui::PopStyleVar();
    const std::string_view hint = is_current ? lang::tr(english, "État courant", "Current state")
                                  : row.redo ? lang::tr(english, "Rétablir jusqu’ici", "Redo up to here")
                                             : lang::tr(english, "Annuler jusqu’ici", "Undo back to here");
    // The length is passed along because a string view need not end in a null character.
    if (r.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(hint.size()), hint.data());
    // `requested` is written only on a click, so drawing the remaining rows does not erase a
    // request made by an earlier one.
    if (r.clicked && row.target != current) requested = row.target;
    ImGui::PopID();
}

// The two languages differ at zero: English uses the singular for 1 only, French for 0 and 1.
std::string older_states_title(bool english, std::size_t hidden) {
    if (english) return fmt::format("{}\u00a0{}", hidden, hidden == 1 ? "older state" : "older states");
    return fmt::format("{}\u00a0{}", hidden, hidden < 2 ? "état plus ancien" : "états plus anciens");
}

void history_rows(bool english, const std::vector<HistoryRow>& rows, std::size_t current, const theme::Palette& p, std::optional<std::size_t>& requested) {
    const std::size_t n = rows.size();
    // `rows` runs from the farthest redo state down to the opening, so these are the first rows of
    // that order, and a long redo list can push undo states into the fold.
    for (std::size_t i = 0; i < std::min(n, shown_rows); ++i) history_list(english, p, current, rows[i], requested);
    if (n <= shown_rows) return;
    // The fold is closed until the user opens it; the toolkit remembers its state.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The key is made from the window's current ID stack, so it must be computed at the same ID
    // level each frame for the fold to be found again.
    const ImGuiID key = ImGui::GetID("history-fold");
    bool open = storage->GetBool(key, false);
    common::section_header(p, older_states_title(english, n - shown_rows), open);
    // Stored after the header call, so whatever the header leaves in `open` is what the next frame
    // starts from, and this frame's rows below already follow it.
    storage->SetBool(key, open);
    if (!open) return;
    // Goes on exactly where the first loop stopped: with 250 rows the title counts 50 and this
    // draws indices 200 to 249.
    for (std::size_t i = shown_rows; i < n; ++i) history_list(english, p, current, rows[i], requested);
}

// The plural rule is applied to each count by itself. In French, 1 and 3 give "1 modification
// annulable · 3 rétablissables", while the English "redoable" does not vary.
std::string history_count_line(bool english, std::size_t undo, std::size_t redo) {
    if (english)
        return fmt::format("{}\u00a0{} · {}\u00a0redoable", undo, undo == 1 ? "undoable change" : "undoable changes", redo);
    return fmt::format("{}\u00a0{} · {}\u00a0{}", undo, undo < 2 ? "modification annulable" : "modifications annulables",
                       redo, redo < 2 ? "rétablissable" : "rétablissables");
}

// Performs neither action; it reports the clicks of this frame and leaves the history to the
// caller. Both flags stay false in a frame without a click.
HistoryAction undo_redo_row(bool english, const theme::Palette& p, std::size_t undo, std::size_t redo) {
    HistoryAction action;
    // Shared by both buttons so that the disabled state, the shortcut tooltip and the click test
    // stay alike.
    auto button = [&](std::string_view text, bool enabled, std::string_view shortcut) {
        ImGui::BeginDisabled(!enabled);
        common::Response r = common::palette_button(p, text);
        ImGui::EndDisabled();
        if (r.hovered) {
            const std::string hint = common::mac_shortcut(shortcut);
            ImGui::SetTooltip("%s", hint.c_str());
        }
        // Tests `enabled` again, so that an empty history cannot yield an action whatever the
        // response of the disabled button says.
        return enabled && r.clicked;
    };
    action.undo = button(lang::tr(english, "Annuler", "Undo"), undo > 0, "Ctrl+Z");
    ImGui::SameLine(0.f, 6.f);
    action.redo = button(lang::tr(english, "Rétablir", "Redo"), redo > 0, "Ctrl+Shift+Z");
    return action;
}

// The counts are those from before the click: in the frame of an Undo click the line still shows
// the old numbers, since the caller gets the action only after everything is drawn.
HistoryAction history_header(bool english, const theme::Palette& p, std::size_t undo, std::size_t redo) {
    ImGui::Indent(10.f);
    ImGui::Dummy(ImVec2(0.f, 8.f));
    const HistoryAction action = undo_redo_row(english, p, undo, redo);
    common::mono_label(p, history_count_line(english, undo, redo));
    common::paragraph(p, lang::tr(english, "Un clic sur une ligne revient à cet état\u00a0; les lignes grisées sont les "
                                           "opérations annulées.",
                                  "Click a line to return to that state; greyed lines are the undone operations."));
    ImGui::Dummy(ImVec2(0.f, 8.f));
    // Takes back the same 10 units as the indent above; unequal values would shift everything
    // drawn after the header.
    ImGui::Unindent(10.f);
    return action;
}

}  // namespace quillery::ui::side
