// The MASTERS & AXES and INSTANCES tabs: the axes with their mappings, the masters with their
// positions and metrics, the family's vertical metrics, and the instances.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/info/internal.h"
#include "core/model/board.h"

namespace quillery::ui::info {

// Lowers ImGui's cursor, draws the text, then takes the same amount off the saved line position.
// The cursor is moved through the internal window structure, which is why imgui_internal.h is
// needed.
void row_caption(const theme::Palette& p, std::string_view text) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // With a frame height of 23 the text drops by (23 - 11) / 2 = 6. A frame lower than 11 would
    // give a negative drop, so it is held at 0.
    const float drop = std::max((ImGui::GetFrameHeight() - 11.f) / 2.f, 0.f);
    window->DC.CursorPos.y += drop;
    common::colored_label(p[theme::SecondaryText], text);
    // SameLine takes its height from CursorPosPrevLine, not from CursorPos, so this is the value
    // to correct for the next item.
    window->DC.CursorPosPrevLine.y -= drop;
}

namespace {

using common::Role;

// ---- MASTERS & AXES ----

// The axis tag as typed; true when it was edited. A refused tag shows what is being typed.
bool axis_tag_field(Drawing& d, std::size_t index, model::Axis& copy, std::string& tag, std::uint64_t& gesture) {
    const bool english = d.context.english;
    State& s = d.state;
    // While an edit is pending for this axis, its text is shown instead of the font's tag;
    // otherwise the field would jump back to the old tag at each frame.
    tag = s.axis_tag_edit && s.axis_tag_edit->first == index ? s.axis_tag_edit->second : copy.tag;
    const std::string tag_label = fmt::format("{} {}", lang::tr(english, "Étiquette de l’axe", "Axis tag"), index + 1);
    const Field f = text_input(d, tag_label, tag, 44.f);
    tooltip(lang::tr(english, "Étiquette de l’axe", "Axis tag"));
    bool typed = false;
    if (f.changed) {
        // The caller's tag and the copied axis both receive the cut text, so the edit built in
        // axis_row carries the same tag in both places.
        tag = cut_tag(tag);
        copy.tag = tag;
        typed = true;
        gesture = f.id;
    }
    // Leaving the field drops the pending text and its error, and the font's own tag shows again.
    // The index test keeps another axis's field from clearing them.
    if (f.deactivated && s.axis_tag_edit && s.axis_tag_edit->first == index) {
        s.axis_tag_edit.reset();
        s.axis_tag_error.clear();
    }
    return typed;
}

// Lets the fields write into a copy of the axis and sends that copy as one EditAxis if something
// changed. The font itself is read-only here, and a deletion is handed back through pending.
void axis_row(Drawing& d, std::size_t index, std::optional<std::size_t>& pending) {
    const bool english = d.context.english;
    model::Axis copy = d.font().axes[index];
    ImGui::PushID(static_cast<int>(index));
    // Takes the ID of the field that changed, so that successive changes from one drag or one
    // typing session share a gesture.
    std::uint64_t gesture = 0;
    std::string tag;
    const bool tag_typed = axis_tag_field(d, index, copy, tag, gesture);
    bool changed = tag_typed;
    ImGui::SameLine();
    Field f = text_input(d, fmt::format("{} {}", lang::tr(english, "Nom de l’axe", "Axis name"), index + 1), copy.name,
                         110.f);
    tooltip(lang::tr(english, "Nom de l’axe", "Axis name"));
    if (f.changed) changed = true, gesture = f.id;
    struct Bound {
        double* value;
        const char* prefix;
        std::string_view tip;
    };
    // The labels double as number formats: a minimum of 100 reads "min 100" inside the field.
    const Bound bounds[3] = {{&copy.min, "min %g", lang::tr(english, "Minimum de l’axe", "Axis minimum")},
                             {&copy.default_, lang::tr(english, "défaut %g", "default %g"),
                              lang::tr(english, "Défaut de l’axe", "Axis default")},
                             {&copy.max, "max %g", lang::tr(english, "Maximum de l’axe", "Axis maximum")}};
    for (const Bound& b : bounds) {
        ImGui::SameLine();
        // No range is given, so the minimum may be set above the maximum. master_row and
        // instance_row therefore sort the two before using them as limits.
        f = drag_number(d, fmt::format("{} {}", b.tip, index + 1), *b.value, 1.f, std::nullopt, b.prefix, 100.f);
        tooltip(b.tip);
        if (f.changed) changed = true, gesture = f.id;
    }
    ImGui::SameLine();
    // The label uses the tag stored in the font, not the copy, which may already hold a tag being
    // typed.
    if (delete_button(
            fmt::format("{} {}", lang::tr(english, "Supprimer l’axe", "Delete the axis"), d.font().axes[index].tag)))
        pending = index;
    // The whole axis is sent, but the separate tag is filled in just when the tag field was
    // edited; a new name or bound leaves it empty.
    if (changed) d.edit(gesture, EditAxis{index, copy, tag_typed ? std::optional<std::string>(tag) : std::nullopt});
    ImGui::PopID();
}

void axis_mapping_row(Drawing& d, std::size_t index) {
    const bool english = d.context.english;
    ImGui::Dummy(ImVec2(50.f, 1.f));
    ImGui::SameLine();
    row_caption(d.palette(), lang::tr(english, "correspondance", "mapping"));
    ImGui::SameLine();
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The axis index seeds the hash, which gives each axis its own key. The same key serves the
    // editing flag in ImGui's storage and the text in typed_mappings.
    const ImGuiID key = ImHashStr("axis-map", 0, static_cast<ImGuiID>(index));
    // The typed text is kept until the field loses focus.
    auto& typed = d.state.typed_mappings;
    const auto& map = d.font().axes[index].map;
    // Both the flag and the text must be there; otherwise the field shows the font's mapping. Text
    // in progress is never rebuilt from parsed pairs, so an unfinished "100:" survives from frame
    // to frame.
    std::string text = storage->GetBool(key, false) && typed.contains(key) ? typed[key] : mapping_joined(map);
    // As wide as its pairs, from 220 points to the rest of the line.
    const float needed = ImGui::CalcTextSize(text.c_str()).x + 2.f * ImGui::GetStyle().FramePadding.x + 8.f;
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // does not allow. With 180 points left the field is 220 wide and overruns; with 600 left and
    // 400 needed it is 400.
    ImGui::SetNextItemWidth(std::clamp(needed, 220.f, std::max(220.f, ImGui::GetContentRegionAvail().x)));
    const std::string id = fmt::format("##axis-map-{}", index);
    const bool changed = ImGui::InputTextWithHint(
        id.c_str(), lang::tr(english, "utilisateur:dessin … (vide = identité)", "user:design … (empty = identity)"),
        &text);
    common::record_last_item(Role::TextField, fmt::format("{} {}", lang::tr(english, "correspondance",
                                                                            "mapping"), index + 1), true, false,
                             true);
    tooltip(lang::tr(english, "Table avar : chaque paire relie une valeur affichée à l'utilisateur à une valeur de dessin. Les masters et "
                              "les instances restent en valeurs utilisateur ; l'interpolation suit les valeurs de dessin, comme dans la "
                              "fonte exportée.",
                     "avar table: each pair links a value shown to the user to a design value. Masters and instances stay in "
                     "user values; interpolation follows design values, as in the exported font."));
    if (changed) {
        typed[key] = text;
        storage->SetBool(key, true);
    }
    // The mapping is parsed once, when the field lets go, so the typing makes a single step. Text
    // that does not parse, or gives the mapping the font already has, queues nothing; in each case
    // the typed text is dropped and the font's mapping shows again.
    if (ImGui::IsItemDeactivated()) {
        if (auto parsed = parse_mapping(text); parsed && *parsed != map) d.edit(0, SetAxisMapping{index, std::move(*parsed)});
        typed.erase(key);
        storage->SetBool(key, false);
    }
}

void master_row(Drawing& d, std::size_t index, std::optional<std::string>& pending) {
    const bool english = d.context.english;
    const model::Font& font = d.font();
    const model::Master& master = font.masters[index];
    // The ID comes from the master's own id, not from its index, so the row's fields keep their
    // identity when a master before it is deleted.
    ImGui::PushID(master.id.c_str());
    std::string name = master.name;
    Field f =
        text_input(d, fmt::format("{} {}", lang::tr(english, "Nom du master", "Master name"), index + 1), name, 140.f);
    tooltip(lang::tr(english, "Nom du master", "Master name"));
    // Sent at each change under the field's gesture, which lets the keystrokes of one entry form
    // one step.
    if (f.changed) d.edit(f.id, SetMasterName{index, name});
    for (const model::Axis& axis : font.axes) {
        ImGui::SameLine();
        double v = position_on(master.location, axis);
        const std::string fmt_text = axis.tag + " %g";
        // The limits are sorted because the axis bounds are free: a minimum of 900 and a maximum
        // of 100 still give the range 100 to 900.
        f = drag_number(d, fmt::format("{} {}", axis.tag, master.name), v, 1.f,
                        std::make_pair(std::min(axis.min, axis.max), std::max(axis.min, axis.max)), fmt_text.c_str(), 100.f);
        if (f.changed) d.edit(f.id, SetMasterPosition{index, axis.tag, v});
    }
    // The last master gets no delete button; masters_section checks the number again before
    // queuing the deletion.
    if (font.masters.size() > 1) {
        ImGui::SameLine();
        if (delete_button(
                fmt::format("{} {}", lang::tr(english, "Supprimer le master", "Delete the master"), master.name)))
            pending = master.id;
    }
    ImGui::PopID();
}

void master_metrics_row(Drawing& d, std::size_t index) {
    const bool english = d.context.english;
    // Pairs a label with a pointer to the member it stands for. The same pointer reads the value
    // and tells SetMasterMetric which one to write, so a further metric needs one more line in the
    // table.
    struct M {
        double model::Master::*field;
        std::string_view label;
    };
    const M fields[] = {{&model::Master::ascender, lang::tr(english, "ascendante", "ascender")},
                        {&model::Master::cap_height, lang::tr(english, "capitales", "cap height")},
                        {&model::Master::x_height, lang::tr(english, "hauteur d'x", "x-height")},
                        {&model::Master::descender, lang::tr(english, "descendante", "descender")},
                        {&model::Master::line_gap, lang::tr(english, "interligne", "line gap")},
                        {&model::Master::italic_angle, lang::tr(english, "angle d'italique", "italic angle")}};
    const model::Master& master = d.font().masters[index];
    // The offset keeps master 0 from pushing the same integer as axis 0 does in axis_row.
    ImGui::PushID(static_cast<int>(index) + 1000);
    bool first = true;
    // Measured from the window's left edge, as GetCursorPosX is, so the two can be compared below.
    const float right = ImGui::GetWindowContentRegionMax().x;
    for (const M& m : fields) {
        double v = master.*m.field;
        const std::string format = std::string(m.label) + " %g";
        // Wide enough for its label and value ("italic angle −12.5"), and on the next row
        // when the window has no room left for it on this one.
        const std::string shown = fmt::format("{} {:g}", m.label, v);
        // With a text 130 wide and a padding of 4 this gives 130 + 8 + 8 = 146; shorter texts get
        // 120.
        const float width = std::max(120.f, ImGui::CalcTextSize(shown.c_str()).x + 2.f * ImGui::GetStyle().FramePadding.x + 8.f);
        if (!first) {
            // SameLine comes first so that the cursor stands where the field would begin. At 500
            // with a width of 146 and a right edge at 600, it would end at 646, so it moves to a
            // new row. The first field skips this, having no neighbour to follow.
            ImGui::SameLine();
            if (ImGui::GetCursorPosX() + width > right) ImGui::NewLine();
        }
        first = false;
        const Field f = drag_number(d, fmt::format("{} {}", m.label, master.name), v, 1.f, std::nullopt, format.c_str(), width);
        if (f.changed) d.edit(f.id, SetMasterMetric{index, m.field, v});
    }
    ImGui::PopID();
}

void target_line_height_row(Drawing& d) {
    const bool english = d.context.english;
    row_caption(d.palette(), lang::tr(english, "interligne visé", "target line height"));
    ImGui::SameLine();
    // A stored value of 0 or less stands for no choice yet and shows as 1.25. Showing it does not
    // store it: the state changes when the field is dragged, and then stays within 1 and 2.
    double v = d.state.target_line_height > 0 ? d.state.target_line_height : 1.25;
    ImGui::SetNextItemWidth(110.f);
    if (common::drag_scalar("##target-line-height", ImGuiDataType_Double, &v, 0.01f, nullptr, nullptr, "%.2f em")) {
        d.state.target_line_height = std::clamp(v, 1.0, 2.0);
    }
    common::record_last_item(Role::TextField, lang::tr(english, "interligne visé", "target line height"), true, true,
                             true);
}

// ---- INSTANCES ----

void instance_row(Drawing& d, std::size_t i, std::optional<std::size_t>& pending) {
    const bool english = d.context.english;
    const model::Font& font = d.font();
    const model::Instance& instance = font.instances[i];
    ImGui::PushID(static_cast<int>(i));
    std::string name = instance.name;
    Field f = text_input(d, fmt::format("{} {}", lang::tr(english, "Nom de l’instance", "Instance name"), i + 1), name,
                         160.f);
    tooltip(lang::tr(english, "Nom de l’instance", "Instance name"));
    if (f.changed) d.edit(f.id, SetInstanceName{i, name});
    for (const model::Axis& axis : font.axes) {
        ImGui::SameLine();
        const double lo = std::min(axis.min, axis.max), hi = std::max(axis.min, axis.max);
        // An instance outside the axis range is shown at the nearest limit: 950 on an axis from
        // 100 to 900 appears as 900. Its stored position stays as it is until the slider is moved.
        double v = std::clamp(position_on(instance.location, axis), lo, hi);
        ImGui::SetNextItemWidth(130.f);
        // The axis tag tells the sliders of one row apart; the pushed index tells the rows apart.
        const std::string id = "##inst-" + axis.tag;
        // The position as it is (wdth 62.5); a change rounds it to a whole number.
        const bool changed = ImGui::SliderScalar(id.c_str(), ImGuiDataType_Double, &v, &lo, &hi, (axis.tag + " %g").c_str());
        // Must directly follow the slider, because it reads the state of the last item drawn.
        f = finish(d, changed, fmt::format("{} {}", axis.tag, instance.name));
        if (f.changed) d.edit(f.id, SetInstancePosition{i, axis.tag, instance_value(v)});
    }
    ImGui::SameLine();
    if (delete_button(
            fmt::format("{} {}", lang::tr(english, "Supprimer l’instance", "Delete the instance"), instance.name)))
        pending = i;
    ImGui::PopID();
}

}  // namespace

void axes_section(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    common::section_title(p, lang::tr(english, "AXES DE VARIATION", "VARIATION AXES"));
    std::optional<std::size_t> pending;
    for (std::size_t i = 0; i < d.font().axes.size(); ++i) {
        axis_row(d, i, pending);
        axis_mapping_row(d, i);
    }
    if (!d.state.axis_tag_error.empty()) label_in(p[theme::Error], d.state.axis_tag_error);
    // Queued after the loop, so an edit made to an axis in the same frame comes before the
    // deletion and its index still fits the list.
    if (pending) d.edit(0, DeleteAxis{*pending});
    bool first = true;
    for (const KnownAxis& k : known_axes()) {
        // A known axis whose tag the font already has is not offered again.
        if (std::ranges::any_of(d.font().axes, [&](const model::Axis& a) { return a.tag == k.tag; })) continue;
        // Follows the buttons drawn, not the loop: if the first known axis is skipped, the second
        // one starts the line.
        if (!first) ImGui::SameLine();
        first = false;
        if (button(fmt::format("+ {}", k.name))) d.edit(0, AddKnownAxis{k});
    }
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText], lang::tr(english, "Un master doit se trouver à la valeur par défaut de chaque axe. Les autres se "
                                                        "placent aux extrémités ou à des positions intermédiaires.",
                                               "One master must sit at the default value of every axis. The others go at the "
                                               "extremes or at intermediate positions."));
    ImGui::PopTextWrapPos();
}

void masters_section(Drawing& d) {
    const bool english = d.context.english;
    common::section_title(d.palette(), "MASTERS");
    std::optional<std::string> pending;
    for (std::size_t i = 0; i < d.font().masters.size(); ++i) {
        master_row(d, i, pending);
        master_metrics_row(d, i);
        ImGui::Dummy(ImVec2(1.f, 8.f));
    }
    // The deletion names the master by id, so it does not depend on positions in the list. The
    // count is tested again so that a request cannot empty it.
    if (pending && d.font().masters.size() >= 2) d.edit(0, DeleteMaster{*pending});
    if (button(lang::tr(english, "Ajouter un master (copie du master courant)",
                        "Add a master (copy of the current master)")))
        d.edit(0, AddMaster{});
    ImGui::SameLine();
    if (button(lang::tr(english, "Importer un UFO comme master…", "Import a UFO as master…")))
        d.road(Road::ImportUfoMaster);
    ImGui::Dummy(ImVec2(1.f, 8.f));
}

void apply_vertical_metrics_button(Drawing& d, const vmetrics::Report& report) {
    const bool english = d.context.english;
    // Fixed once for the whole function, so BeginDisabled and EndDisabled stay paired.
    const bool enabled = report_applicable(report);
    if (!enabled) ImGui::BeginDisabled();
    const std::string label = apply_label(english, report);
    const bool clicked = common::accent_button(d.palette(), label).clicked;
    // The accent button is not told that it is disabled, so the entry it has just recorded is
    // corrected here, if there is one.
    if (auto* e = common::registry().latest()) e->enabled = enabled;
    if (!enabled) ImGui::EndDisabled();
    tooltip(lang::tr(english, "Écrit l'ascendante, la descendante et l'interligne recommandés dans chaque master (hhea et OS/2 typo à "
                              "l'export)",
                     "Writes the recommended ascender, descender and line gap into every master (hhea and OS/2 typo at export)"));
    // Carries the three recommended values themselves, so what is applied is what this report
    // showed, not the result of a later measurement.
    if (clicked && enabled)
        d.out.steps.emplace_back(ApplyVerticalMetrics{report.recommended.ascender, report.recommended.descender,
                                                      report.recommended.line_gap});
}

void vertical_metrics_section(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    common::section_title(p, lang::tr(english, "MÉTRIQUES VERTICALES", "VERTICAL METRICS"));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText],
             lang::tr(english, "Une fonte doit tenir seule à son interligne par défaut : hhea et OS/2 typo (drapeau USE_TYPO_METRICS levé "
                               "à l'export) sont lus tels quels par TextEdit, Keynote et les navigateurs en line-height: normal. "
                               "L'ascendante couvre donc la plus haute capitale accentuée, la descendante la plus basse descendante, et "
                               "l'interligne ajoute l'air pour arriver vers 1,2 à 1,3 em. Les styles d'une même famille partagent les "
                               "mêmes valeurs.",
                      "A font must stand on its own at its default line height: hhea and OS/2 typo (USE_TYPO_METRICS flag set at "
                      "export) are read as they are by TextEdit, Keynote and browsers at line-height: normal. So the ascender "
                      "covers the tallest accented capital, the descender the lowest descender, and the line gap adds the air "
                      "to reach about 1.2 to 1.3 em. The styles of one family share the same values."));
    ImGui::Dummy(ImVec2(1.f, 4.f));
    const Context& c = d.context;
    // One report feeds the master lines, the verdict and the button. It is taken before the target
    // field is drawn, so a new target can count in it from the next frame on.
    const vmetrics::Report report = measure_vertical_metrics(d.state, d.font(), c.family, c.now.revision, c.documents);
    const model::Font& font = d.font();
    // A master whose overlap is above 0 is shown in the warning colour; exactly 0 is still plain.
    for (const auto& m : report.masters)
        label_in(m.overlap() > 0 ? p[theme::Warning] : p[theme::Text], master_line(english, font, m, report.upm));
    if (!report.others.empty()) {
        std::string names;
        // The separator goes in front of each name but the first: "Bold", then "Bold, Italic".
        for (const auto& n : report.others) names += (names.empty() ? "" : ", ") + n;
        label_in(p[theme::SecondaryText],
                 fmt::format("{} {}", lang::tr(english, "Autres styles ouverts de la famille, pris en compte :",
                                               "Other open styles of the family, taken into account:"),
                             names));
    }
    ImGui::Dummy(ImVec2(1.f, 4.f));
    target_line_height_row(d);
    label_in(report_warns(report) ? p[theme::Warning] : p[theme::Text], vertical_metrics_report(english, font, report));
    // A report without masters does not get the green line, whatever applied() says.
    if (!report.masters.empty() && report.applied()) label_in(p[theme::Green], lang::tr(english, "Déjà appliqué.",
                                                                                        "Already applied."));
    ImGui::PopTextWrapPos();
    apply_vertical_metrics_button(d, report);
}

void instances_section(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    common::section_title(p, lang::tr(english, "INSTANCES (STYLES EXPORTÉS)", "INSTANCES (EXPORTED STYLES)"));
    // Without an axis there is nothing to place an instance on, so the section stops here: no
    // rows, no warning and no add buttons, even if the font holds instances.
    if (d.font().axes.empty()) {
        ImGui::PushTextWrapPos(0.f);
        label_in(p[theme::SecondaryText], lang::tr(english, "Ajoutez d'abord un axe et un second master : les instances sont des styles "
                                                            "interpolés entre les masters.",
                                                   "Add an axis and a second master first: instances are styles interpolated "
                                                   "between masters."));
        ImGui::PopTextWrapPos();
        return;
    }
    std::optional<std::size_t> pending;
    for (std::size_t i = 0; i < d.font().instances.size(); ++i) instance_row(d, i, pending);
    // The row hands back an index, so the deletion waits until the rows are drawn and is queued
    // behind their edits.
    if (pending) d.edit(0, DeleteInstance{*pending});
    // The text is present just when there is something to report; it wraps at the window's edge
    // like the other long texts.
    if (auto warning = same_name_warning(english, d.font())) {
        ImGui::PushTextWrapPos(0.f);
        label_in(p[theme::Warning], *warning);
        ImGui::PopTextWrapPos();
    }
    ImGui::Dummy(ImVec2(1.f, 6.f));
    if (button(lang::tr(english, "Ajouter une instance", "Add an instance"))) d.edit(0, AddInstance{});
    ImGui::SameLine();
    // Goes out as a road, like the UFO import, whereas adding a single instance is an ordinary
    // edit in a step of its own.
    if (button(lang::tr(english, "Une instance par master", "One instance per master")))
        d.road(Road::OneInstancePerMaster);
}

}  // namespace quillery::ui::info
