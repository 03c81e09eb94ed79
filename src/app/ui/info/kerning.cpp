// The KERNING tab: a pair's entry, the clean-up, the group proposals and the compression into
// classes with their background task, and the current master's pairs.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/lang/lang.h"
#include "app/ui/info/internal.h"
#include "core/model/board.h"

namespace quillery::ui::info {

namespace {

using common::Role;
using Mode = KernPanelMode;

// The proposed groups, ticked before they are applied.
void kern_groups_panel(Drawing& d, bool running) {
    // Threshold, ticks and panel mode are written straight into the state, while applying is a
    // request left in d.out, so the font does not change while the panel is being drawn.
    const bool english = d.context.english;
    const auto& p = d.palette();
    State& s = d.state;
    common::small_mono_label(p, fmt::format("{} {}", s.kern_proposals.size(), lang::tr(english, "GROUPES PROPOSÉS",
                                                                                       "PROPOSED GROUPS")));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText],
             lang::tr(english, "D : côté droit du glyphe (premier de la paire, kern1) ; G : côté gauche (second, kern2). Les groupes "
                               "existants gardent leurs membres ; seuls les glyphes encore sans groupe sont proposés.",
                      "R: right side of the glyph (first of the pair, kern1); L: left side (second, kern2). Existing groups "
                      "keep their members; only glyphs without a group yet are proposed."));
    ImGui::PopTextWrapPos();
    common::colored_label(p[theme::Text], lang::tr(english, "seuil de ressemblance (0 à 1)",
                                                   "similarity threshold (0 to 1)"));
    ImGui::SameLine();
    // The widget edits a local copy and gets no bounds, so the clamp below is what keeps the
    // stored threshold within 0 to 1: a drag to 1.3 is stored as 1.0.
    double similarity = s.kern_similarity;
    ImGui::SetNextItemWidth(90.f);
    if (common::drag_scalar("##similarity", ImGuiDataType_Double, &similarity, 0.005f, nullptr, nullptr, "%.2f")) {
        s.kern_similarity = std::clamp(similarity, 0.0, 1.0);
        // kern_panel_step has already run for this frame when the panel is drawn, so the restart
        // can be taken up in the next one at the earliest.
        s.kern_panel_restart = true;
    }
    common::record_last_item(Role::TextField, lang::tr(english, "seuil de ressemblance (0 à 1)",
                                                       "similarity threshold (0 to 1)"), true,
                             true, true);
    ImGui::SameLine();
    // All and None change the whole list, including proposals past the display limit below. They
    // come before the count so that the Apply button shows the new number in the same frame.
    if (button(lang::tr(english, "Tout", "All")))
        for (auto& k : s.kern_proposals) k.ticked = true;
    ImGui::SameLine();
    if (button(lang::tr(english, "Rien", "None")))
        for (auto& k : s.kern_proposals) k.ticked = false;
    // The checkboxes are drawn after this count, so a tick made there reaches the number on the
    // button one frame later.
    const std::size_t n = static_cast<std::size_t>(std::ranges::count_if(s.kern_proposals, [](const auto& k) { return k.ticked; }));
    if (button(fmt::format("{} ({})", lang::tr(english, "Appliquer", "Apply"), n), n > 0 && !running)) d.road(Road::ApplyProposals);
    ImGui::SameLine();
    // The rest of the panel is still drawn in this frame; while the mode stays None, kern_panel
    // then returns before reaching it.
    if (button(lang::tr(english, "Fermer", "Close"))) s.kern_panel_mode = Mode::None;
    // An empty list counts as a result once no task is running; during a run it may just mean that
    // the proposals have not arrived yet.
    if (s.kern_proposals.empty() && !running)
        label_in(p[theme::SecondaryText], lang::tr(english, "Rien à proposer : chaque glyphe a déjà ses groupes, ou aucun côté ne "
                                                            "ressemble à un autre à ce seuil.",
                                                   "Nothing to propose: every glyph already has its groups, or no side resembles "
                                                   "another at this threshold."));
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    // At most 300 rows are drawn, but the count covers the whole list: with 350 proposals, All
    // gives "Apply (350)" above 300 checkboxes.
    for (std::size_t i = 0; i < s.kern_proposals.size() && i < 300; ++i) {
        auto& k = s.kern_proposals[i];
        // ImGui hides what follows ## but counts it in the widget's ID, so two proposals with the
        // same text still get separate checkboxes.
        const std::string text = proposal_row_text(english, k.group) + "##proposal" + std::to_string(i);
        ImGui::Checkbox(text.c_str(), &k.ticked);
        common::record_last_item(Role::Toggle, fmt::format("{} {}", lang::tr(english, "Groupe",
                                                                             "Group"), display_name(k.group.name)),
                                 true, false, true);
    }
    ImGui::PopFont();
    // The legend explains the asterisk and looks at the whole list, so it can appear because of a
    // proposal beyond the 300 drawn.
    if (std::ranges::any_of(s.kern_proposals, [](const auto& k) { return !k.group.existing.empty(); }))
        label_in(p[theme::Text], lang::tr(english, "* membre déjà dans le groupe", "* member already in the group"));
}

// The class pairs and the exceptions of the plan, 200 of each at most.
void plan_lists(Drawing& d, const kern::CompressPlan& plan) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    // One font push covers both lists and is popped at the end; an early return added in between
    // would have to pop it too.
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    if (!plan.class_kerns.empty()) {
        common::small_mono_label(p, "CLASSES");
        for (std::size_t i = 0; i < plan.class_kerns.size() && i < 200; ++i) {
            const auto& c = plan.class_kerns[i];
            ImGui::TextUnformatted(class_line(display_name(c.left), display_name(c.right), c.value).c_str());
        }
        // What is left out is given as a number: 230 class pairs make 200 lines, then "… 30". The
        // test also keeps the unsigned subtraction from wrapping below zero.
        if (plan.class_kerns.size() > 200) ImGui::Text("… %zu", plan.class_kerns.size() - 200);
    }
    if (!plan.exception_pairs.empty()) {
        common::small_mono_label(p, lang::tr(english, "EXCEPTIONS CONSERVÉES", "EXCEPTIONS KEPT"));
        for (std::size_t i = 0; i < plan.exception_pairs.size() && i < 200; ++i)
            ImGui::TextUnformatted(exception_line(english, plan.exception_pairs[i]).c_str());
        if (plan.exception_pairs.size() > 200) ImGui::Text("… %zu", plan.exception_pairs.size() - 200);
    }
    ImGui::PopFont();
}

// Draws the tolerance first, then the plan held in the state if there is one. The plan is computed
// elsewhere; here a new tolerance just raises the restart flag, and an old plan stays on display
// as long as the state holds it.
void kern_compression_panel(Drawing& d, bool running) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    State& s = d.state;
    common::small_mono_label(p, lang::tr(english, "COMPRESSION EN CLASSES", "COMPRESSION INTO CLASSES"));
    common::colored_label(p[theme::Text], lang::tr(english, "écart toléré sous une classe (unités)",
                                                   "tolerated gap under a class (units)"));
    ImGui::SameLine();
    double t = s.kern_tolerance;
    ImGui::SetNextItemWidth(90.f);
    if (common::drag_scalar("##tolerance", ImGuiDataType_Double, &t, 1.f, nullptr, nullptr, "%.0f")) {
        // The drag itself is unbounded, so the limit is applied on storing: 120 becomes 100, and a
        // negative gap becomes 0.
        s.kern_tolerance = std::clamp(t, 0.0, 100.0);
        s.kern_panel_restart = true;
    }
    common::record_last_item(Role::TextField, lang::tr(english, "écart toléré sous une classe (unités)",
                                                       "tolerated gap under a class (units)"),
                             true, true, true);
    // Looks for the prefix shared by the UFO names for both sides, public.kern1 and public.kern2;
    // groups that serve other purposes do not count.
    const bool has_groups = std::ranges::any_of(d.font().groups, [](const auto& g) { return g.first.starts_with("public.kern"); });
    if (!has_groups)
        label_in(p[theme::SecondaryText], lang::tr(english, "Aucun groupe de crénage : proposez d'abord des groupes, ou saisissez-les dans "
                                                            "le panneau Glyphe.",
                                                   "No kerning groups: propose groups first, or type them in the Glyph panel."));
    // Without a plan there is neither an Apply nor a Close button; the panel can still be closed
    // with the button that opened it, or by cancelling its task.
    if (!s.kern_plan) return;
    const kern::CompressPlan& plan = *s.kern_plan;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    ImGui::TextUnformatted(plan_summary(english, plan.report).c_str());
    ImGui::PopFont();
    // Either figure is enough to enable the button: a plan with 0 classes and 3 removed pairs can
    // be applied, one with 0 and 0 cannot.
    if (button(lang::tr(english, "Appliquer", "Apply"), plan.report.classes + plan.report.removed > 0 && !running))
        d.road(Road::ApplyPlan);
    ImGui::SameLine();
    if (button(lang::tr(english, "Fermer", "Close"))) s.kern_panel_mode = Mode::None;
    plan_lists(d, plan);
}

// Advances the panel's work, draws the task's progress, then draws the open panel. The progress
// comes before the mode test for two reasons: it must show even when no panel is open, and a
// cancel in it can set the mode to None, which the test then sees in the same frame.
void kern_panel(Drawing& d) {
    kern_panel_step(d.context.english, d.state, d.font(), d.context.now);
    const bool running = task_progress(d);
    if (d.state.kern_panel_mode == Mode::None) return;
    if (d.state.kern_panel_mode == Mode::Groups) kern_groups_panel(d, running);
    else kern_compression_panel(d, running);
}

// The master's pairs that pass the filter, each with its value and its delete button.
void kern_pairs(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    const std::string filter = lower_filter(d.state.kern_filter);
    // A list held by this function for the whole loop. Edits are queued in d.out rather than
    // applied here, so the rows stay valid while they are drawn.
    const auto pairs = master_pairs(d.font(), d.context.now.master);
    common::small_mono_label(p, fmt::format("{} {}", pairs.size(), lang::tr(english, "PAIRES", "PAIRS")));
    // At most one deletion per frame, kept until the loop is over and the font is popped.
    std::optional<std::pair<std::string, std::string>> pending;
    std::size_t shown = 0;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    for (const PairRow& row : pairs) {
        // The limit counts rows that pass the filter, not rows examined, so a match far down a
        // long list is still found. The title above counts all the master's pairs, filtered or
        // not.
        if (shown >= 400) break;
        if (!pair_matches_filter(filter, row.first, row.second)) continue;
        ++shown;
        // The rank among the drawn rows goes into the ID and keeps the "##value" fields of
        // different rows apart.
        ImGui::PushID(static_cast<int>(shown));
        const std::string a = display_name(row.first), b = display_name(row.second);
        ImGui::TextUnformatted(a.c_str());
        ImGui::SameLine(150.f);
        ImGui::TextUnformatted(b.c_str());
        ImGui::SameLine(300.f);
        double v = row.value;
        ImGui::SetNextItemWidth(80.f);
        const bool changed = common::drag_scalar("##value", ImGuiDataType_Double, &v, 1.f, nullptr, nullptr, "%.0f");
        // A value of 0 removes the pair, in the field's own undo step, once the field lets go.
        const std::uint64_t id = ImGui::GetItemID();
        // Remembers the field while its value is 0 and forgets it when the drag moves on. From -20
        // through 0 to 5, the 0 is noted, then cleared, and the pair ends at 5 without being
        // removed.
        if (changed) d.state.kern_zero_field = v == 0 ? std::optional(id) : std::nullopt;
        // Comparing with the ID keeps another field's release from removing this pair. The block
        // stands before finish, which ends the gesture, so the removal still belongs to the
        // field's step.
        if (ImGui::IsItemDeactivated() && d.state.kern_zero_field == id) {
            d.state.kern_zero_field.reset();
            d.edit(id, SetKern{row.first, row.second, 0});
        }
        const Field f = finish(d, changed, fmt::format("{} {} {}", lang::tr(english, "Crénage", "Kerning"), a, b));
        // Zero is held back here because it would remove the pair, and with it the row, in the
        // middle of the drag.
        if (f.changed && v != 0) d.edit(f.id, SetKern{row.first, row.second, v});
        ImGui::SameLine();
        if (delete_button(fmt::format("{} {} {}", lang::tr(english, "Supprimer la paire", "Delete the pair"), a, b)))
            pending = std::make_pair(row.first, row.second);
        ImGui::PopID();
    }
    ImGui::PopFont();
    if (pending) d.edit(0, SetKern{pending->first, pending->second, 0});
}

// The entry of a new pair, the filter and the clean-up with its threshold.
void kern_entry_row(Drawing& d) {
    const bool english = d.context.english;
    State& s = d.state;
    // The typed names and the filter are window state, not font data, so the returned Field is
    // ignored and no edit is queued.
    text_input(d, lang::tr(english, "premier", "first"), s.kern_first, 110.f, lang::tr(english, "premier", "first"));
    ImGui::SameLine();
    text_input(d, lang::tr(english, "second", "second"), s.kern_second, 110.f, lang::tr(english, "second", "second"));
    ImGui::SameLine();
    if (button(lang::tr(english, "Ajouter la paire", "Add pair"))) {
        const std::string a = entry_name(s.kern_first, true), b = entry_name(s.kern_second, false);
        // Both names must be non-empty and the current master must exist; otherwise the click does
        // nothing. A new pair starts at -20, to be adjusted in the list, and the entry fields keep
        // their text.
        if (!a.empty() && !b.empty() && d.font().master(d.context.now.master)) d.edit(0, SetKern{a, b, -20});
    }
    ImGui::SameLine();
    // Drawn before kern_pairs, so the list is filtered with the new text in the same frame.
    text_input(d, lang::tr(english, "filtrer", "filter"), s.kern_filter, 110.f, lang::tr(english, "filtrer", "filter"));
    if (button(lang::tr(english, "Nettoyer le crénage", "Clean up kerning"))) d.road(Road::CleanUpKerning);
    tooltip(lang::tr(english, "Retire les paires à zéro, celles dont un glyphe ou un groupe n'existe plus, les exceptions égales à leur "
                              "paire de groupes, et les paires plus petites que le seuil.",
                     "Removes zero pairs, pairs whose glyph or group no longer exists, exceptions equal to their group pair, and "
                     "pairs smaller than the threshold."));
    ImGui::SameLine();
    row_caption(d.palette(), lang::tr(english, "seuil", "threshold"));
    ImGui::SameLine();
    double th = s.kern_clean_threshold;
    ImGui::SetNextItemWidth(80.f);
    // Unlike the two panel thresholds, this one raises no restart flag: it is merely kept for the
    // next clean-up request.
    if (common::drag_scalar("##clean-threshold", ImGuiDataType_Double, &th, 1.f, nullptr, nullptr, "%.0f"))
        s.kern_clean_threshold = std::clamp(th, 0.0, 100.0);
    common::record_last_item(Role::TextField, lang::tr(english, "seuil", "threshold"), true, true, true);
}

// The two buttons that open (or close) the proposal and compression panels.
void kern_panel_buttons(Drawing& d) {
    const bool english = d.context.english;
    State& s = d.state;
    // Both flags are read before either button is drawn, so a click on the first does not alter
    // how the second looks or toggles in this frame.
    const bool groups_open = s.kern_panel_mode == Mode::Groups;
    const bool compress_open = s.kern_panel_mode == Mode::Compression;
    if (common::selectable_button(groups_open, lang::tr(english, "Proposer des groupes…", "Propose groups…")).clicked) {
        // There is a single mode, so opening one panel closes the other, and a click on the open
        // panel's button sets None.
        s.kern_panel_mode = groups_open ? Mode::None : Mode::Groups;
        // Raised on closing as well as on opening. These buttons come before kern_panel in the
        // tab, so kern_panel_step is called with the new mode and flag in the same frame.
        s.kern_panel_restart = true;
    }
    tooltip(lang::tr(english, "Propose des groupes gauche et droit d'après les composants (À suit A) et les profils des côtés (lettres de "
                              "même silhouette) ; à cocher avant d'appliquer.",
                     "Proposes left and right groups from components (À follows A) and side profiles (letters with the same "
                     "silhouette); tick before applying."));
    ImGui::SameLine();
    if (common::selectable_button(compress_open, lang::tr(english, "Compresser en classes…",
                                                          "Compress into classes…")).clicked) {
        s.kern_panel_mode = compress_open ? Mode::None : Mode::Compression;
        s.kern_panel_restart = true;
    }
    tooltip(lang::tr(english, "Range les paires glyphe-glyphe sous les paires de groupes qui les couvrent ; les paires qui s'écartent de la "
                              "valeur commune restent en exceptions.",
                     "Moves glyph-glyph pairs under the group pairs that cover them; pairs that differ from the common value stay "
                     "as exceptions."));
}

}  // namespace

bool task_progress(Drawing& d) {
    const bool english = d.context.english;
    State& s = d.state;
    if (!s.info_task) return false;
    auto& t = s.info_task->tache;
    // A false result is handled as a cancel; until then the task counts as running and the caller
    // keeps its Apply button disabled.
    if (!tache::progress_ui(english, d.palette(), t.label, *t.progress, t.started)) return true;
    // Read before cancel_task, which is handed the whole state; neither the task nor the reference
    // t is used after that call.
    const bool compression = s.info_task->kind == Mode::Compression;
    cancel_task(s);
    // A cancelled compression that leaves no plan has nothing to list, so its panel closes. With a
    // plan still in the state it stays open, as does the groups panel.
    if (compression && !s.kern_plan) s.kern_panel_mode = Mode::None;
    return false;
}

void kerning_tab(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    common::section_title(p, kerning_title(english, d.font(), d.context.now.master));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::Text], lang::tr(english, "Un nom précédé de @ désigne un groupe (côté droit du premier glyphe, côté gauche du "
                                               "second). Le crénage se règle aussi dans la vue Édition : outil Texte, Alt + flèches.",
                                      "A name starting with @ is a group (right side of the first glyph, left side of the second). "
                                      "Kerning is also set in the Edit view: Text tool, Alt + arrows."));
    ImGui::PopTextWrapPos();
    // The order matters: the entry row sets the filter that kern_pairs reads, and the buttons set
    // the mode that kern_panel reads, both within the same frame.
    kern_entry_row(d);
    kern_panel_buttons(d);
    kern_panel(d);
    ImGui::Dummy(ImVec2(1.f, 4.f));
    kern_pairs(d);
}

}  // namespace quillery::ui::info
