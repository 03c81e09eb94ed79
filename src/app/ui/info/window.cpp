// The font-info window: its tab chips, the FONT and COLOURS tabs, the field helpers every tab
// uses, and the export window's vertical-metrics warning.
#include <algorithm>
#include <cfloat>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/info/internal.h"
#include "core/model/board.h"

namespace quillery::ui::info {

using common::Role;

// Must be called right after the widget, because the queries below ask ImGui about the last item
// submitted. Another item in between would hand its state and id to this field.
Field finish(Drawing& d, bool changed, std::string_view label, Role role) {
    Field f;
    f.changed = changed;
    f.active = ImGui::IsItemActive();
    f.deactivated = ImGui::IsItemDeactivated();
    f.id = ImGui::GetItemID();
    common::record_last_item(role, label, true, role != Role::TextField, true);
    // Sent on each frame in which the field is not active, not just on the frame of release. It
    // carries the same id that the rows pass to d.edit, which ties the end of the gesture to that
    // field's edits.
    if (!f.active) d.out.steps.emplace_back(EndGesture{f.id});
    return f;
}

Field text_input(Drawing& d, std::string_view label, std::string& text, float width, const char* hint) {
    ImGui::SetNextItemWidth(width);
    // Text after "##" is part of the id but is not shown. The label therefore has to be unique
    // within its id scope, and the id changes with the language when the label is translated.
    const std::string id = fmt::format("##{}", label);
    // A null hint selects the plain input; otherwise the hint shows while the field is empty.
    const bool changed = hint ? ImGui::InputTextWithHint(id.c_str(), hint, &text) : ImGui::InputText(id.c_str(), &text);
    return finish(d, changed, label);
}

Field drag_number(Drawing& d, std::string_view label, double& value, float speed,
                  std::optional<std::pair<double, double>> range, const char* format, float width) {
    ImGui::SetNextItemWidth(width);
    const std::string id = fmt::format("##{}", label);
    // The limits are locals because the widget takes them by address. Without a range null
    // pointers are passed, which leaves the value unbounded.
    const double lo = range ? range->first : 0.0, hi = range ? range->second : 0.0;
    // AlwaysClamp holds typed numbers to the range too, where a drag alone would already stop at
    // the limits.
    const bool changed = common::drag_scalar(id.c_str(), ImGuiDataType_Double, &value, speed, range ? &lo : nullptr,
                                             range ? &hi : nullptr, format,
                                             range ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None);
    return finish(d, changed, label, Role::TextField);
}

void tooltip(std::string_view text) {
    // The view need not end in a zero byte, so its length is passed along, and the fixed "%.*s"
    // keeps a percent sign in the text from being read as a format. It concerns the last item, so
    // call it right after the widget.
    if (ImGui::IsItemHovered() && !text.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

bool button(std::string_view text, bool enabled) {
    // Begin and End must be paired, and both tests read the same unchanged argument.
    if (!enabled) ImGui::BeginDisabled();
    const std::string id(text);
    const bool clicked = ImGui::Button(id.c_str());
    // Recorded as soon as the button is drawn, while it is still the last item; the line below
    // then sets the enabled state on that newest entry, if there is one.
    common::record_last_item(Role::Button, text, true, false, true);
    if (auto* e = common::registry().latest()) e->enabled = enabled;
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

bool delete_button(std::string_view tip) {
    // The tip is hidden in the id, so several × buttons in one list stay distinct as long as their
    // tips differ.
    const std::string id = fmt::format("×##{}", tip);
    const bool clicked = ImGui::SmallButton(id.c_str());
    common::record_last_item(Role::Button, tip, true, false, true);
    tooltip(tip);
    return clicked;
}

void label_in(theme::Rgba colour, std::string_view text) { common::note_label(colour, text); }

namespace {

// ---- FONT ----

void text_field_row(Drawing& d, std::string_view label, std::string model::Info::*field) {
    common::field_label(d.palette(), label, 190.f);
    ImGui::SameLine();
    // The widget edits a copy, so the font itself is not touched while drawing. A change leaves
    // through d.edit with the member to set and the new text.
    std::string copy = d.font().info.*field;
    // Takes the rest of the row, but at least 60 points, so the field stays usable in a narrow
    // window.
    const Field f = text_input(d, label, copy, std::max(ImGui::GetContentRegionAvail().x, 60.f));
    if (f.changed) d.edit(f.id, SetInfoText{field, copy});
}

void version_row(Drawing& d) {
    const bool english = d.context.english;
    const model::Info& info = d.font().info;
    // The drag field works on doubles, so the three numbers are converted and edited as copies.
    double values[3] = {static_cast<double>(info.version_major), static_cast<double>(info.version_minor),
                        static_cast<double>(info.upm)};
    // This array and the four around it share one index, so a row of values, fields, formats,
    // names and ranges has to be kept in the same order.
    const VersionField fields[3] = {VersionField::Major, VersionField::Minor, VersionField::Upm};
    // The minor version in its three digits, as the version reads (2.021).
    const std::string formats[3] = {"version %.0f", ".%03.0f",
                                    lang::tr(english, "unités par cadratin %.0f", "units per em %.0f")};
    const std::string_view names[3] = {lang::tr(english, "Version majeure", "Major version"),
                                       lang::tr(english, "Version mineure", "Minor version"),
                                       lang::tr(english, "Unités par cadratin", "Units per em")};
    // The same limits as in clamp_version; a change to one needs the same change to the other, or
    // the field would offer values that are then cut.
    const std::pair<double, double> ranges[3] = {{0, 99}, {0, 999}, {16, 16384}};
    for (int i = 0; i < 3; ++i) {
        if (i) ImGui::SameLine();
        const Field f = drag_number(d, names[i], values[i], 0.25f, ranges[i], formats[i].c_str(), i == 2 ? 180.f : 110.f);
        if (f.changed) d.edit(f.id, SetVersion{fields[i], values[i]});
    }
}

void colours_tab(Drawing& d) {
    common::section_title(d.palette(), "PALETTES (CPAL)");
    // The same section as the side panel's, 420 points wide at most.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Both right edges are saved because they belong to the window, not to this tab, and have to
    // be put back after the section is drawn.
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    const float limit = ImGui::GetCursorScreenPos().x + 420.f;
    // The smaller edge is taken, so a window narrower than 420 points is not widened past its own
    // border.
    window->WorkRect.Max.x = std::min(work, limit);
    window->ContentRegionRect.Max.x = std::min(content, limit);
    // Gives the shared section an id scope of its own here, so its widgets do not clash with
    // others in this window.
    ImGui::PushID("info-palettes");
    // The section comes from the caller as a callback; when none is set, the title stands alone.
    if (d.context.palettes) d.context.palettes();
    ImGui::PopID();
    // Without this, whatever is drawn later in the same window would still be held to the narrow
    // width.
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
}

void body(Drawing& d) {
    // One tab is drawn per frame; the masters tab stacks its three sections from top to bottom.
    switch (d.state.info_tab) {
        case InfoTab::Font: font_tab(d); break;
        case InfoTab::MastersAndAxes:
            axes_section(d);
            masters_section(d);
            vertical_metrics_section(d);
            break;
        case InfoTab::Instances: instances_section(d); break;
        case InfoTab::Features: features_tab(d); break;
        case InfoTab::Kerning: kerning_tab(d); break;
        case InfoTab::Colours: colours_tab(d); break;
    }
}

}  // namespace

// Each text row names its member of the font info by pointer, so another text field takes one more
// line here and no new edit code. The numbers go through version_row because they need ranges.
void font_tab(Drawing& d) {
    const bool english = d.context.english;
    const auto& p = d.palette();
    using I = model::Info;
    common::section_title(p, lang::tr(english, "NOMS", "NAMES"));
    text_field_row(d, lang::tr(english, "Famille", "Family"), &I::family);
    text_field_row(d, lang::tr(english, "Dessinateur", "Designer"), &I::designer);
    text_field_row(d, lang::tr(english, "Site du dessinateur", "Designer URL"), &I::designer_url);
    text_field_row(d, lang::tr(english, "Fonderie", "Manufacturer"), &I::manufacturer);
    text_field_row(d, lang::tr(english, "Site de la fonderie", "Manufacturer URL"), &I::manufacturer_url);
    text_field_row(d, lang::tr(english, "Identifiant fonderie (4 car.)", "Vendor ID (4 chars)"), &I::vendor_id);
    common::section_title(p, lang::tr(english, "DROITS", "RIGHTS"));
    text_field_row(d, "Copyright", &I::copyright);
    text_field_row(d, lang::tr(english, "Licence", "License"), &I::license);
    text_field_row(d, lang::tr(english, "Adresse de la licence", "License URL"), &I::license_url);
    text_field_row(d, "Description", &I::description);
    common::section_title(p, lang::tr(english, "VERSION ET UNITÉS", "VERSION AND UNITS"));
    version_row(d);
    label_in(p[theme::SecondaryText],
             lang::tr(english, "Changer les unités par cadratin ne redimensionne pas les contours.",
                      "Changing units per em does not rescale the outlines."));
}

Actions draw(const Context& context, State& state) {
    const bool english = context.english;
    Actions out;
    // A closed window returns before a Begin is issued, with no steps.
    if (!state.show_info) return out;
    Drawing d{context, state, out};
    bool open = true;
    // FirstUseEver applies the size when ImGui has none stored, so a size chosen by the user is
    // kept.
    ImGui::SetNextWindowSize(ImVec2(720.f, 560.f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(620.f, 200.f), ImVec2(FLT_MAX, FLT_MAX));
    // ImGui takes the id from the part after "###", so the window keeps its place and size when
    // the title changes with the language.
    const std::string title = std::string(lang::tr(english, "Infos de fonte", "Font info")) + "###font-info";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        for (InfoTab tab : all_tabs) {
            // Each chip but the first joins the row of the one before, which relies on Font
            // leading the list.
            if (tab != InfoTab::Font) ImGui::SameLine();
            // The choice is stored at once, so the body below already shows the new tab in the
            // frame of the click.
            if (common::chip(d.palette(), tab_label(english, tab), state.info_tab == tab).clicked) state.info_tab = tab;
        }
        ImGui::Dummy(ImVec2(1.f, 3.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(1.f, 3.f));
        // The body scrolls in a child window, so the chips stay in view. EndChild is required
        // whatever BeginChild returns.
        ImGui::BeginChild("##info-body");
        body(d);
        ImGui::EndChild();
    }
    // End stands outside the if because ImGui requires it even when Begin returns false.
    ImGui::End();
    // ImGui clears open when the close button is clicked; the state is updated after End, and the
    // next call returns early.
    if (!open) state.show_info = false;
    return out;
}

Actions vertical_metrics_summary(const Context& context, State& state) {
    const bool english = context.english;
    Actions out;
    Drawing d{context, state, out};
    const vmetrics::Report report =
        measure_vertical_metrics(state, d.font(), context.family, context.now.revision, context.documents);
    // Nothing is drawn unless lines overlap or the masters disagree, so a caller can call this
    // without a test of its own.
    if (!report_warns(report)) return out;
    // Position 0 wraps the text at the window's right edge. The setting lasts until the matching
    // pop, so the two must stay paired around the label.
    ImGui::PushTextWrapPos(0.f);
    label_in(d.palette()[theme::Warning],
             fmt::format("{} {}", lang::tr(english, "Métriques verticales\u00a0:", "Vertical metrics:"),
                         vertical_metrics_report(english, d.font(), report)));
    ImGui::PopTextWrapPos();
    // Uses the report just shown, so what the button applies is what the text recommends.
    apply_vertical_metrics_button(d, report);
    ImGui::SameLine();
    if (common::palette_button(d.palette(), lang::tr(english, "Infos de fonte…", "Font info…")).clicked) {
        // Opens the window on the tab that holds the vertical metrics section, where the same
        // subject can be settled in full.
        state.show_info = true;
        state.info_tab = InfoTab::MastersAndAxes;
    }
    ImGui::Dummy(ImVec2(1.f, 6.f));
    return out;
}

}  // namespace quillery::ui::info
