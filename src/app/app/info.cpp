// The font-info window: six tabs that edit the active font as a family. Every edit goes
// through the window's gesture step (one undo step per focus or drag, pushed at its first
// change) and is written into the font in the frame it is made.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/app/app.h"
#include "app/app/inspector.h"
#include "app/app/panels.h"
#include "app/lang/lang.h"
#include "app/platform/platform.h"
#include "app/ui/common/common.h"
#include "core/compile/compile.h"
#include "core/edit/edit.h"
#include "core/features/features.h"
#include "core/ufo/ufo.h"

namespace quillery::ui::info {

namespace {

using app::App;
namespace common = ui::common;
using common::Role;

struct Field {
    bool changed = false;
    bool active = false;
    bool deactivated = false;
    std::uint64_t id = 0;
};

// Ends the gesture of the last item when it is no longer active and reads its state.
Field finish(App& app, bool changed, std::string_view label, Role role = Role::TextField) {
    Field f;
    f.changed = changed;
    f.active = ImGui::IsItemActive();
    f.deactivated = ImGui::IsItemDeactivated();
    f.id = ImGui::GetItemID();
    common::record_last_item(role, label, true, role != Role::TextField, true);
    if (!f.active) app.end_field_gesture(f.id);
    return f;
}

Field text_input(App& app, std::string_view label, std::string& text, float width, const char* hint = nullptr) {
    ImGui::SetNextItemWidth(width);
    const std::string id = fmt::format("##{}", label);
    const bool changed = hint ? ImGui::InputTextWithHint(id.c_str(), hint, &text) : ImGui::InputText(id.c_str(), &text);
    return finish(app, changed, label);
}

Field drag_number(App& app, std::string_view label, double& value, float speed, std::optional<std::pair<double, double>> range,
                  const char* format, float width = 110.f) {
    ImGui::SetNextItemWidth(width);
    const std::string id = fmt::format("##{}", label);
    const double lo = range ? range->first : 0.0, hi = range ? range->second : 0.0;
    const bool changed = common::drag_scalar(id.c_str(), ImGuiDataType_Double, &value, speed, range ? &lo : nullptr,
                                           range ? &hi : nullptr, format,
                                           range ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None);
    return finish(app, changed, label, Role::TextField);
}

void tooltip(std::string_view text) {
    if (ImGui::IsItemHovered() && !text.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

bool button(std::string_view text, bool enabled = true) {
    if (!enabled) ImGui::BeginDisabled();
    const std::string id(text);
    const bool clicked = ImGui::Button(id.c_str());
    common::record_last_item(Role::Button, text, true, false, true);
    if (auto* e = common::registry().latest()) e->enabled = enabled;
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

void small_button_tip(std::string_view text, std::string_view tip, bool& clicked) {
    const std::string id = fmt::format("×##{}", tip);
    clicked = ImGui::SmallButton(id.c_str());
    common::record_last_item(Role::Button, tip, true, false, true);
    tooltip(tip);
    (void)text;
}

void label_in(theme::Rgba colour, std::string_view text) { common::note_label(colour, text); }

// ---- FONT ----

void text_field_row(App& app, std::string_view label, std::string model::Info::*field) {
    common::field_label(app.palette, label, 190.f);
    ImGui::SameLine();
    std::string copy = app.doc().font.info.*field;
    const Field f = text_input(app, label, copy, std::max(ImGui::GetContentRegionAvail().x, 60.f));
    if (f.changed) {
        app.info_checkpoint(f.id, true);
        app.doc().font.info.*field = copy;
        ui::side::field_edited(app);
    }
}

void version_row(App& app) {
    model::Info& info = app.doc().font.info;
    double values[3] = {static_cast<double>(info.version_major), static_cast<double>(info.version_minor),
                        static_cast<double>(info.upm)};
    const VersionField fields[3] = {VersionField::Major, VersionField::Minor, VersionField::Upm};
    const std::string formats[3] = {"version %.0f", ".%.0f", lang::tr("unités par cadratin %.0f", "units per em %.0f")};
    const std::string_view names[3] = {lang::tr("Version majeure", "Major version"), lang::tr("Version mineure",
                                                                                          "Minor version"),
                                       lang::tr("Unités par cadratin", "Units per em")};
    const std::pair<double, double> ranges[3] = {{0, 99}, {0, 999}, {16, 16384}};
    for (int i = 0; i < 3; ++i) {
        if (i) ImGui::SameLine();
        const Field f = drag_number(app, names[i], values[i], 0.25f, ranges[i], formats[i].c_str(), i == 2 ? 180.f : 110.f);
        if (f.changed) {
            app.info_checkpoint(f.id, true);
            model::Info& now = app.doc().font.info;
            now.version_major = clamp_version(fields[0], i == 0 ? values[0] : now.version_major);
            now.version_minor = clamp_version(fields[1], i == 1 ? values[1] : now.version_minor);
            now.upm = clamp_version(fields[2], i == 2 ? values[2] : now.upm);
            ui::side::field_edited(app);
        }
    }
}

void font_tab(App& app) {
    const auto& p = app.palette;
    using I = model::Info;
    common::section_title(p, lang::tr("NOMS", "NAMES"));
    text_field_row(app, lang::tr("Famille", "Family"), &I::family);
    text_field_row(app, lang::tr("Dessinateur", "Designer"), &I::designer);
    text_field_row(app, lang::tr("Site du dessinateur", "Designer URL"), &I::designer_url);
    text_field_row(app, lang::tr("Fonderie", "Manufacturer"), &I::manufacturer);
    text_field_row(app, lang::tr("Site de la fonderie", "Manufacturer URL"), &I::manufacturer_url);
    text_field_row(app, lang::tr("Identifiant fonderie (4 car.)", "Vendor ID (4 chars)"), &I::vendor_id);
    common::section_title(p, lang::tr("DROITS", "RIGHTS"));
    text_field_row(app, "Copyright", &I::copyright);
    text_field_row(app, lang::tr("Licence", "License"), &I::license);
    text_field_row(app, lang::tr("Adresse de la licence", "License URL"), &I::license_url);
    text_field_row(app, "Description", &I::description);
    common::section_title(p, lang::tr("VERSION ET UNITÉS", "VERSION AND UNITS"));
    version_row(app);
    label_in(p[theme::SecondaryText], lang::tr("Changer les unités par cadratin ne redimensionne pas les contours.",
                                               "Changing units per em does not rescale the outlines."));
}

// ---- MASTERS & AXES ----

void axis_row(App& app, std::size_t index, std::optional<std::size_t>& pending) {
    model::Axis copy = app.doc().font.axes[index];
    ImGui::PushID(static_cast<int>(index));
    bool changed = false;
    std::uint64_t gesture = 0;
    // The tag shows what is being typed while it is refused.
    std::string tag = app.info.axis_tag_edit && app.info.axis_tag_edit->first == index ? app.info.axis_tag_edit->second : copy.tag;
    const std::string tag_label = fmt::format("{} {}", lang::tr("Étiquette de l’axe", "Axis tag"), index + 1);
    Field f = text_input(app, tag_label, tag, 44.f);
    tooltip(lang::tr("Étiquette de l’axe", "Axis tag"));
    bool tag_typed = false;
    if (f.changed) {
        tag = cut_tag(tag);
        copy.tag = tag;
        tag_typed = true;
        changed = true;
        gesture = f.id;
    }
    if (f.deactivated && app.info.axis_tag_edit && app.info.axis_tag_edit->first == index) {
        app.info.axis_tag_edit.reset();
        app.info.axis_tag_error.clear();
    }
    ImGui::SameLine();
    f = text_input(app, fmt::format("{} {}", lang::tr("Nom de l’axe", "Axis name"), index + 1), copy.name, 110.f);
    tooltip(lang::tr("Nom de l’axe", "Axis name"));
    if (f.changed) changed = true, gesture = f.id;
    struct Bound {
        double* value;
        const char* prefix;
        std::string_view tip;
    };
    const Bound bounds[3] = {{&copy.min, "min %g", lang::tr("Minimum de l’axe", "Axis minimum")},
                             {&copy.default_, lang::tr("défaut %g", "default %g"), lang::tr("Défaut de l’axe",
                                                                                        "Axis default")},
                             {&copy.max, "max %g", lang::tr("Maximum de l’axe", "Axis maximum")}};
    for (const Bound& b : bounds) {
        ImGui::SameLine();
        f = drag_number(app, fmt::format("{} {}", b.tip, index + 1), *b.value, 1.f, std::nullopt, b.prefix, 100.f);
        tooltip(b.tip);
        if (f.changed) changed = true, gesture = f.id;
    }
    ImGui::SameLine();
    bool del = false;
    small_button_tip("×", fmt::format("{} {}", lang::tr("Supprimer l’axe",
                                                        "Delete the axis"), app.doc().font.axes[index].tag), del);
    if (del) pending = index;
    if (changed) {
        app.info_checkpoint(gesture, true);
        auto problem = apply_axis_edit(app.doc().font, index, copy);
        if (tag_typed) {
            if (problem) {
                app.info.axis_tag_edit = std::make_pair(index, tag);
                app.info.axis_tag_error = *problem;
            } else {
                app.info.axis_tag_edit.reset();
                app.info.axis_tag_error.clear();
            }
        }
        ui::side::field_edited(app);
    }
    ImGui::PopID();
}

void axis_mapping_row(App& app, std::size_t index) {
    ImGui::Dummy(ImVec2(50.f, 1.f));
    ImGui::SameLine();
    common::colored_label(app.palette[theme::SecondaryText], lang::tr("correspondance", "mapping"));
    ImGui::SameLine();
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImHashStr("axis-map", 0, static_cast<ImGuiID>(index));
    // The typed text lives in the toolkit's memory until the field loses focus.
    static std::map<ImGuiID, std::string> typed;
    std::string text = storage->GetBool(key, false) && typed.contains(key) ? typed[key]
                                                                           : mapping_joined(app.doc().font.axes[index].map);
    ImGui::SetNextItemWidth(220.f);
    const std::string id = fmt::format("##axis-map-{}", index);
    const bool changed = ImGui::InputTextWithHint(
        id.c_str(), lang::tr("utilisateur:dessin … (vide = identité)", "user:design … (empty = identity)"), &text);
    common::record_last_item(Role::TextField, fmt::format("{} {}", lang::tr("correspondance",
                                                                            "mapping"), index + 1), true, false,
                             true);
    tooltip(lang::tr("Table avar : chaque paire relie une valeur affichée à l'utilisateur à une valeur de dessin. Les masters et "
                     "les instances restent en valeurs utilisateur ; l'interpolation suit les valeurs de dessin, comme dans la "
                     "fonte exportée.",
                     "avar table: each pair links a value shown to the user to a design value. Masters and instances stay in "
                     "user values; interpolation follows design values, as in the exported font."));
    if (changed) {
        typed[key] = text;
        storage->SetBool(key, true);
    }
    if (ImGui::IsItemDeactivated()) {
        if (auto parsed = parse_mapping(text); parsed && *parsed != app.doc().font.axes[index].map) {
            app.checkpoint();
            app.doc().font.axes[index].map = std::move(*parsed);
            app.touch();
        }
        typed.erase(key);
        storage->SetBool(key, false);
    }
}

void axes_section(App& app) {
    const auto& p = app.palette;
    common::section_title(p, lang::tr("AXES DE VARIATION", "VARIATION AXES"));
    std::optional<std::size_t> pending;
    for (std::size_t i = 0; i < app.doc().font.axes.size(); ++i) {
        axis_row(app, i, pending);
        axis_mapping_row(app, i);
    }
    if (!app.info.axis_tag_error.empty()) label_in(p[theme::Error], app.info.axis_tag_error);
    if (pending) {
        app.checkpoint();
        delete_axis(app.doc().font, *pending);
        app.info.axis_tag_edit.reset();
        app.info.axis_tag_error.clear();
        app.touch();
    }
    bool first = true;
    for (const KnownAxis& k : known_axes()) {
        if (std::ranges::any_of(app.doc().font.axes, [&](const model::Axis& a) { return a.tag == k.tag; })) continue;
        if (!first) ImGui::SameLine();
        first = false;
        if (button(fmt::format("+ {}", k.name))) {
            app.checkpoint();
            add_known_axis(app.doc().font, k);
            app.touch();
        }
    }
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText], lang::tr("Un master doit se trouver à la valeur par défaut de chaque axe. Les autres se "
                                               "placent aux extrémités ou à des positions intermédiaires.",
                                               "One master must sit at the default value of every axis. The others go at the "
                                               "extremes or at intermediate positions."));
    ImGui::PopTextWrapPos();
}

void master_row(App& app, std::size_t index, std::optional<std::string>& pending) {
    model::Font& font = app.doc().font;
    const std::string id = font.masters[index].id;
    ImGui::PushID(id.c_str());
    std::string name = font.masters[index].name;
    Field f = text_input(app, fmt::format("{} {}", lang::tr("Nom du master", "Master name"), index + 1), name, 140.f);
    tooltip(lang::tr("Nom du master", "Master name"));
    if (f.changed) {
        app.info_checkpoint(f.id, true);
        app.doc().font.masters[index].name = name;
        ui::side::field_edited(app);
    }
    for (const model::Axis& axis : std::vector<model::Axis>(app.doc().font.axes)) {
        ImGui::SameLine();
        double v = position_on(app.doc().font.masters[index].location, axis);
        const std::string fmt_text = axis.tag + " %g";
        f = drag_number(app, fmt::format("{} {}", axis.tag, app.doc().font.masters[index].name), v, 1.f,
                        std::make_pair(std::min(axis.min, axis.max), std::max(axis.min, axis.max)), fmt_text.c_str(), 100.f);
        if (f.changed) {
            app.info_checkpoint(f.id, true);
            app.doc().font.masters[index].location[axis.tag] = v;
            ui::side::field_edited(app);
        }
    }
    if (app.doc().font.masters.size() > 1) {
        ImGui::SameLine();
        bool del = false;
        small_button_tip("×", fmt::format("{} {}", lang::tr("Supprimer le master",
                                                            "Delete the master"), app.doc().font.masters[index].name),
                         del);
        if (del) pending = id;
    }
    ImGui::PopID();
}

void master_metrics_row(App& app, std::size_t index) {
    struct M {
        double model::Master::*field;
        std::string_view label;
    };
    const M fields[] = {{&model::Master::ascender, lang::tr("ascendante", "ascender")},
                        {&model::Master::cap_height, lang::tr("capitales", "cap height")},
                        {&model::Master::x_height, lang::tr("hauteur d'x", "x-height")},
                        {&model::Master::descender, lang::tr("descendante", "descender")},
                        {&model::Master::line_gap, lang::tr("interligne", "line gap")},
                        {&model::Master::italic_angle, lang::tr("angle d'italique", "italic angle")}};
    ImGui::PushID(static_cast<int>(index) + 1000);
    bool first = true;
    const float right = ImGui::GetWindowContentRegionMax().x;
    for (const M& m : fields) {
        double v = app.doc().font.masters[index].*m.field;
        const std::string format = std::string(m.label) + " %g";
        // Wide enough for its label and value ("italic angle −12.5"), and on the next row
        // when the window has no room left for it on this one.
        const std::string shown = fmt::format("{} {:g}", m.label, v);
        const float width = std::max(120.f, ImGui::CalcTextSize(shown.c_str()).x + 2.f * ImGui::GetStyle().FramePadding.x + 8.f);
        if (!first) {
            ImGui::SameLine();
            if (ImGui::GetCursorPosX() + width > right) ImGui::NewLine();
        }
        first = false;
        const Field f = drag_number(app, fmt::format("{} {}", m.label, app.doc().font.masters[index].name), v, 1.f,
                                    std::nullopt, format.c_str(), width);
        if (f.changed) {
            app.info_checkpoint(f.id, true);
            app.doc().font.masters[index].*m.field = v;
            ui::side::field_edited(app);
        }
    }
    ImGui::PopID();
}

void masters_section(App& app) {
    common::section_title(app.palette, "MASTERS");
    std::optional<std::string> pending;
    for (std::size_t i = 0; i < app.doc().font.masters.size(); ++i) {
        master_row(app, i, pending);
        master_metrics_row(app, i);
        ImGui::Dummy(ImVec2(1.f, 8.f));
    }
    if (pending && app.doc().font.masters.size() >= 2) {
        app.checkpoint();
        delete_master(app.doc().font, *pending, app.doc().master_id);
        app.touch();
    }
    if (button(lang::tr("Ajouter un master (copie du master courant)", "Add a master (copy of the current master)"))) {
        app.checkpoint();
        const std::string source = app.doc().master_id;
        const model::Master* src = app.doc().font.master(source);
        const std::string source_name = src ? src->name : std::string();
        app.doc().master_id = app.doc().font.add_master("Bold", source);
        app.touch();
        if (auto text = new_master_status(app.doc().font, source_name)) app.status = *text;
    }
    ImGui::SameLine();
    if (button(lang::tr("Importer un UFO comme master…", "Import a UFO as master…"))) {
        auto picked = app.services.dialogs->pick_folder(lang::tr("Importer un UFO comme master…",
                                                                 "Import a UFO as master…"));
        if (!picked) app.report_error(picked.error());
        else if (auto folder = *picked) {
            app.import_ufo_master(*folder);
        }
    }
    ImGui::Dummy(ImVec2(1.f, 8.f));
}

void target_line_height_row(App& app) {
    common::colored_label(app.palette[theme::SecondaryText], lang::tr("interligne visé", "target line height"));
    ImGui::SameLine();
    double v = app.info.target_line_height > 0 ? app.info.target_line_height : 1.25;
    ImGui::SetNextItemWidth(110.f);
    if (common::drag_scalar("##target-line-height", ImGuiDataType_Double, &v, 0.01f, nullptr, nullptr, "%.2f em")) {
        app.info.target_line_height = std::clamp(v, 1.0, 2.0);
    }
    common::record_last_item(Role::TextField, lang::tr("interligne visé", "target line height"), true, true, true);
}

void apply_vertical_metrics_button(App& app, const vmetrics::Report& report) {
    const bool enabled = report_applicable(report);
    if (!enabled) ImGui::BeginDisabled();
    const std::string label = apply_label(report);
    const bool clicked = common::accent_button(app.palette, label).clicked;
    if (auto* e = common::registry().latest()) e->enabled = enabled;
    if (!enabled) ImGui::EndDisabled();
    tooltip(lang::tr("Écrit l'ascendante, la descendante et l'interligne recommandés dans chaque master (hhea et OS/2 typo à "
                     "l'export)",
                     "Writes the recommended ascender, descender and line gap into every master (hhea and OS/2 typo at export)"));
    if (clicked && enabled) {
        const std::size_t n = app.set_line_values(report.recommended.ascender, report.recommended.descender,
                                                  report.recommended.line_gap);
        app.status = applied_status(n);
    }
}

void vertical_metrics_section(App& app) {
    const auto& p = app.palette;
    common::section_title(p, lang::tr("MÉTRIQUES VERTICALES", "VERTICAL METRICS"));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText],
             lang::tr("Une fonte doit tenir seule à son interligne par défaut : hhea et OS/2 typo (drapeau USE_TYPO_METRICS levé "
                      "à l'export) sont lus tels quels par TextEdit, Keynote et les navigateurs en line-height: normal. "
                      "L'ascendante couvre donc la plus haute capitale accentuée, la descendante la plus basse descendante, et "
                      "l'interligne ajoute l'air pour arriver vers 1,2 à 1,3 em. Les styles d'une même famille partagent les "
                      "mêmes valeurs.",
                      "A font must stand on its own at its default line height: hhea and OS/2 typo (USE_TYPO_METRICS flag set at "
                      "export) are read as they are by TextEdit, Keynote and browsers at line-height: normal. So the ascender "
                      "covers the tallest accented capital, the descender the lowest descender, and the line gap adds the air "
                      "to reach about 1.2 to 1.3 em. The styles of one family share the same values."));
    ImGui::Dummy(ImVec2(1.f, 4.f));
    const vmetrics::Report report = app.measure_vertical_metrics();
    const model::Font& font = app.doc().font;
    for (const auto& m : report.masters)
        label_in(m.overlap() > 0 ? p[theme::Warning] : p[theme::Text], master_line(font, m, report.upm));
    if (!report.others.empty()) {
        std::string names;
        for (const auto& n : report.others) names += (names.empty() ? "" : ", ") + n;
        label_in(p[theme::SecondaryText],
                 fmt::format("{} {}", lang::tr("Autres styles ouverts de la famille, pris en compte :",
                                               "Other open styles of the family, taken into account:"),
                             names));
    }
    ImGui::Dummy(ImVec2(1.f, 4.f));
    target_line_height_row(app);
    label_in(report_warns(report) ? p[theme::Warning] : p[theme::Text], vertical_metrics_report(font, report));
    if (!report.masters.empty() && report.applied()) label_in(p[theme::Green], lang::tr("Déjà appliqué.",
                                                                                        "Already applied."));
    ImGui::PopTextWrapPos();
    apply_vertical_metrics_button(app, report);
}

// ---- INSTANCES ----

void instances_section(App& app) {
    const auto& p = app.palette;
    common::section_title(p, lang::tr("INSTANCES (STYLES EXPORTÉS)", "INSTANCES (EXPORTED STYLES)"));
    if (app.doc().font.axes.empty()) {
        ImGui::PushTextWrapPos(0.f);
        label_in(p[theme::SecondaryText], lang::tr("Ajoutez d'abord un axe et un second master : les instances sont des styles "
                                                   "interpolés entre les masters.",
                                                   "Add an axis and a second master first: instances are styles interpolated "
                                                   "between masters."));
        ImGui::PopTextWrapPos();
        return;
    }
    std::optional<std::size_t> pending;
    for (std::size_t i = 0; i < app.doc().font.instances.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        std::string name = app.doc().font.instances[i].name;
        Field f = text_input(app, fmt::format("{} {}", lang::tr("Nom de l’instance",
                                                                "Instance name"), i + 1), name, 160.f);
        tooltip(lang::tr("Nom de l’instance", "Instance name"));
        if (f.changed) {
            app.info_checkpoint(f.id, true);
            app.doc().font.instances[i].name = name;
            ui::side::field_edited(app);
        }
        for (const model::Axis& axis : std::vector<model::Axis>(app.doc().font.axes)) {
            ImGui::SameLine();
            const double lo = std::min(axis.min, axis.max), hi = std::max(axis.min, axis.max);
            double v = std::clamp(position_on(app.doc().font.instances[i].location, axis), lo, hi);
            ImGui::SetNextItemWidth(130.f);
            const std::string id = "##inst-" + axis.tag;
            const bool changed = ImGui::SliderScalar(id.c_str(), ImGuiDataType_Double, &v, &lo, &hi, (axis.tag + " %.0f").c_str());
            f = finish(app, changed, fmt::format("{} {}", axis.tag, app.doc().font.instances[i].name));
            if (f.changed) {
                app.info_checkpoint(f.id, true);
                app.doc().font.instances[i].location[axis.tag] = instance_value(v);
                ui::side::field_edited(app);
            }
        }
        ImGui::SameLine();
        bool del = false;
        small_button_tip("×", fmt::format("{} {}", lang::tr("Supprimer l’instance",
                                                            "Delete the instance"), app.doc().font.instances[i].name),
                         del);
        if (del) pending = i;
        ImGui::PopID();
    }
    if (pending) {
        app.checkpoint();
        app.doc().font.instances.erase(app.doc().font.instances.begin() + static_cast<std::ptrdiff_t>(*pending));
        app.touch();
    }
    if (auto warning = same_name_warning(app.doc().font)) {
        ImGui::PushTextWrapPos(0.f);
        label_in(p[theme::Warning], *warning);
        ImGui::PopTextWrapPos();
    }
    ImGui::Dummy(ImVec2(1.f, 6.f));
    if (button(lang::tr("Ajouter une instance", "Add an instance"))) {
        app.checkpoint();
        add_instance(app.doc().font);
        app.touch();
    }
    ImGui::SameLine();
    if (button(lang::tr("Une instance par master", "One instance per master"))) {
        app.one_instance_per_master();
    }
}

// ---- FEATURES ----

void features_tab(App& app) {
    const auto& p = app.palette;
    bool auto_features = app.doc().font.auto_features;
    if (ImGui::Checkbox(lang::tr("Générer les features d'après les noms des glyphes",
                                 "Generate features from glyph names"),
                        &auto_features)) {
        app.checkpoint();
        app.doc().font.auto_features = auto_features;
        features::regenerate(app.doc().font);
        app.touch();
    }
    common::record_last_item(Role::Toggle,
                             lang::tr("Générer les features d'après les noms des glyphes",
                                      "Generate features from glyph names"),
                             true, false, true);
    tooltip(lang::tr("f_i → liga · a.sc → smcp · A.sc → c2sc · .osf .lf .tf .tosf → onum lnum tnum pnum · .sups .subs .sinf .numr "
                     ".dnom → leurs features et frac · .case · .ss01…ss20 · .salt .swsh .titl .hist · .loclNLD → locl · "
                     "ordinaux. Le bloc est réécrit à chaque modification, en tête du code ; votre code suit, intact.",
                     "f_i → liga · a.sc → smcp · A.sc → c2sc · .osf .lf .tf .tosf → onum lnum tnum pnum · .sups .subs .sinf .numr "
                     ".dnom → their features and frac · .case · .ss01…ss20 · .salt .swsh .titl .hist · .loclNLD → locl · "
                     "ordinals. The block is rewritten after every change, at the top of the code; your code follows, untouched."));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText], lang::tr("Le crénage (kern) et le placement des signes (mark, mkmk) sont toujours générés "
                                               "à la compilation.",
                                               "Kerning (kern) and mark positioning (mark, mkmk) are always generated at build time."));
    ImGui::Dummy(ImVec2(1.f, 4.f));
    label_in(p[theme::SecondaryText], lang::tr("Code de fonctionnalités OpenType (syntaxe AFDKO .fea). Les features kern, mark "
                                               "et mkmk sont générées à la compilation : inutile de les écrire ici.",
                                               "OpenType feature code (AFDKO .fea syntax). The kern, mark and mkmk features are "
                                               "generated at build time: no need to write them here."));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(1.f, 4.f));
    if (button(lang::tr("Compiler et vérifier", "Build and check"))) {
        auto built = compile::compile(app.doc().font);
        if (built) app.info.last_build = size_text(built->size());
        else app.info.last_build = std::unexpected(built.error());
    }
    for (std::string_view tag : snippet_tags) {
        ImGui::SameLine();
        if (button(fmt::format("+ {}", tag))) {
            app.checkpoint();
            append_snippet(app.doc().font.features, tag);
            app.touch();
        }
    }
    if (app.info.last_build) {
        if (*app.info.last_build)
            label_in(p[theme::Accent], fmt::format("{} ({})", lang::tr("La fonte compile.",
                                                                       "The font builds."), **app.info.last_build));
        else {
            ImGui::PushFont(theme::font(theme::Family::Monospace, 10.5f));
            ImGui::PushTextWrapPos(0.f);
            ImGui::PushStyleColor(ImGuiCol_Text, p.u32(theme::Error));
            ImGui::TextUnformatted(app.info.last_build->error().c_str());
            ImGui::PopStyleColor();
            ImGui::PopTextWrapPos();
            ImGui::PopFont();
        }
    }
    const std::string generated = generated_part(app.doc().font);
    if (!generated.empty()) {
        const std::string header = generated_header(generated) + "###features-auto";
        if (ImGui::CollapsingHeader(header.c_str())) {
            ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
            ImGui::PushStyleColor(ImGuiCol_Text, p.u32(theme::SecondaryText));
            ImGui::TextUnformatted(generated.c_str());
            ImGui::PopStyleColor();
            ImGui::PopFont();
        }
        common::record_last_item(Role::SectionHeader, generated_header(generated), true, false, true);
    }
    std::string user = features::user_features(app.doc().font);
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    const bool changed = ImGui::InputTextMultiline("##feature-code", &user,
                                                   ImVec2(-1.f, ImGui::GetTextLineHeight() * 22.f + 8.f));
    ImGui::PopFont();
    const Field f = finish(app, changed, lang::tr("Code des features", "Feature code"));
    if (f.changed) {
        app.info_checkpoint(f.id, true);
        app.doc().font.features = user;
        features::regenerate(app.doc().font);
        app.info.last_build.reset();
        ui::side::field_edited(app);
    }
}

// ---- KERNING ----

// The proposed groups, ticked before they are applied.
void kern_groups_panel(App& app, bool running) {
    const auto& p = app.palette;
    using Mode = ui::info::KernPanelMode;
    common::small_mono_label(p, fmt::format("{} {}", app.info.kern_proposals.size(), lang::tr("GROUPES PROPOSÉS",
                                                                                         "PROPOSED GROUPS")));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::SecondaryText],
             lang::tr("D : côté droit du glyphe (premier de la paire, kern1) ; G : côté gauche (second, kern2). Les groupes "
                      "existants gardent leurs membres ; seuls les glyphes encore sans groupe sont proposés.",
                      "R: right side of the glyph (first of the pair, kern1); L: left side (second, kern2). Existing groups "
                      "keep their members; only glyphs without a group yet are proposed."));
    ImGui::PopTextWrapPos();
    common::colored_label(p[theme::Text], lang::tr("seuil de ressemblance (0 à 1)",
                                                   "similarity threshold (0 to 1)"));
    ImGui::SameLine();
    double s = app.info.kern_similarity;
    ImGui::SetNextItemWidth(90.f);
    if (common::drag_scalar("##similarity", ImGuiDataType_Double, &s, 0.005f, nullptr, nullptr, "%.2f")) {
        app.info.kern_similarity = std::clamp(s, 0.0, 1.0);
        app.info.kern_panel_restart = true;
    }
    common::record_last_item(Role::TextField, lang::tr("seuil de ressemblance (0 à 1)",
                                                       "similarity threshold (0 to 1)"), true,
                             true, true);
    ImGui::SameLine();
    if (button(lang::tr("Tout", "All")))
        for (auto& k : app.info.kern_proposals) k.ticked = true;
    ImGui::SameLine();
    if (button(lang::tr("Rien", "None")))
        for (auto& k : app.info.kern_proposals) k.ticked = false;
    const std::size_t n = static_cast<std::size_t>(std::ranges::count_if(app.info.kern_proposals, [](const auto& k) { return k.ticked; }));
    if (button(fmt::format("{} ({})", lang::tr("Appliquer",
                                               "Apply"), n), n > 0 && !running)) app.apply_kern_proposals();
    ImGui::SameLine();
    if (button(lang::tr("Fermer", "Close"))) app.info.kern_panel_mode = Mode::None;
    if (app.info.kern_proposals.empty() && !running)
        label_in(p[theme::SecondaryText], lang::tr("Rien à proposer : chaque glyphe a déjà ses groupes, ou aucun côté ne "
                                                   "ressemble à un autre à ce seuil.",
                                                   "Nothing to propose: every glyph already has its groups, or no side resembles "
                                                   "another at this threshold."));
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    for (std::size_t i = 0; i < app.info.kern_proposals.size() && i < 300; ++i) {
        auto& k = app.info.kern_proposals[i];
        const std::string text = proposal_row_text(k.group) + "##proposal" + std::to_string(i);
        ImGui::Checkbox(text.c_str(), &k.ticked);
        common::record_last_item(Role::Toggle, fmt::format("{} {}", lang::tr("Groupe",
                                                                             "Group"), display_name(k.group.name)),
                                 true, false, true);
    }
    ImGui::PopFont();
    if (std::ranges::any_of(app.info.kern_proposals, [](const auto& k) { return !k.group.existing.empty(); }))
        label_in(p[theme::Text], lang::tr("* membre déjà dans le groupe", "* member already in the group"));
}

void kern_panel(App& app) {
    const auto& p = app.palette;
    using Mode = ui::info::KernPanelMode;
    app.kern_panel_step();
    const bool running = task_progress(app);
    if (app.info.kern_panel_mode == Mode::None) return;
    if (app.info.kern_panel_mode == Mode::Groups) {
        kern_groups_panel(app, running);
        return;
    }
    common::small_mono_label(p, lang::tr("COMPRESSION EN CLASSES", "COMPRESSION INTO CLASSES"));
    common::colored_label(p[theme::Text], lang::tr("écart toléré sous une classe (unités)",
                                                   "tolerated gap under a class (units)"));
    ImGui::SameLine();
    double t = app.info.kern_tolerance;
    ImGui::SetNextItemWidth(90.f);
    if (common::drag_scalar("##tolerance", ImGuiDataType_Double, &t, 1.f, nullptr, nullptr, "%.0f")) {
        app.info.kern_tolerance = std::clamp(t, 0.0, 100.0);
        app.info.kern_panel_restart = true;
    }
    common::record_last_item(Role::TextField, lang::tr("écart toléré sous une classe (unités)",
                                                       "tolerated gap under a class (units)"),
                             true, true, true);
    const bool has_groups = std::ranges::any_of(app.doc().font.groups, [](const auto& g) { return g.first.starts_with("public.kern"); });
    if (!has_groups)
        label_in(p[theme::SecondaryText], lang::tr("Aucun groupe de crénage : proposez d'abord des groupes, ou saisissez-les dans "
                                                   "le panneau Glyphe.",
                                                   "No kerning groups: propose groups first, or type them in the Glyph panel."));
    if (!app.info.kern_plan) return;
    const kern::CompressPlan& plan = *app.info.kern_plan;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    ImGui::TextUnformatted(plan_summary(plan.report).c_str());
    ImGui::PopFont();
    if (button(lang::tr("Appliquer",
                        "Apply"), plan.report.classes + plan.report.removed > 0 && !running)) app.apply_kern_plan();
    ImGui::SameLine();
    if (button(lang::tr("Fermer", "Close"))) app.info.kern_panel_mode = Mode::None;
    if (!app.info.kern_plan) return;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    if (!plan.class_kerns.empty()) {
        common::small_mono_label(p, "CLASSES");
        for (std::size_t i = 0; i < plan.class_kerns.size() && i < 200; ++i) {
            const auto& c = plan.class_kerns[i];
            ImGui::TextUnformatted(class_line(display_name(c.left), display_name(c.right), c.value).c_str());
        }
        if (plan.class_kerns.size() > 200) ImGui::Text("… %zu", plan.class_kerns.size() - 200);
    }
    if (!plan.exception_pairs.empty()) {
        common::small_mono_label(p, lang::tr("EXCEPTIONS CONSERVÉES", "EXCEPTIONS KEPT"));
        for (std::size_t i = 0; i < plan.exception_pairs.size() && i < 200; ++i)
            ImGui::TextUnformatted(exception_line(plan.exception_pairs[i]).c_str());
        if (plan.exception_pairs.size() > 200) ImGui::Text("… %zu", plan.exception_pairs.size() - 200);
    }
    ImGui::PopFont();
}

// The master's pairs that pass the filter, each with its value and its delete button.
void kern_pairs(App& app, const std::string& master) {
    const auto& p = app.palette;
    const std::string filter = lower_filter(app.info.kern_filter);
    const auto pairs = master_pairs(app.doc().font, master);
    common::small_mono_label(p, fmt::format("{} {}", pairs.size(), lang::tr("PAIRES", "PAIRS")));
    std::optional<std::pair<std::string, std::string>> pending;
    std::size_t shown = 0;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    for (const PairRow& row : pairs) {
        if (shown >= 400) break;
        if (!pair_matches_filter(filter, row.first, row.second)) continue;
        ++shown;
        ImGui::PushID(static_cast<int>(shown));
        const std::string a = display_name(row.first), b = display_name(row.second);
        ImGui::TextUnformatted(a.c_str());
        ImGui::SameLine(150.f);
        ImGui::TextUnformatted(b.c_str());
        ImGui::SameLine(300.f);
        double v = row.value;
        ImGui::SetNextItemWidth(80.f);
        const bool changed = common::drag_scalar("##value", ImGuiDataType_Double, &v, 1.f, nullptr, nullptr, "%.0f");
        const Field f = finish(app, changed, fmt::format("{} {} {}", lang::tr("Crénage", "Kerning"), a, b));
        if (f.changed && v != 0) {
            app.info_checkpoint(f.id, true);
            app.doc().font.set_kern(master, row.first, row.second, v);
            ui::side::field_edited(app);
        }
        ImGui::SameLine();
        bool del = false;
        small_button_tip("×", fmt::format("{} {} {}", lang::tr("Supprimer la paire", "Delete the pair"), a, b), del);
        if (del) pending = std::make_pair(row.first, row.second);
        ImGui::PopID();
    }
    ImGui::PopFont();
    if (pending) {
        app.checkpoint();
        app.doc().font.set_kern(master, pending->first, pending->second, 0);
        app.touch();
    }
}

void kerning_tab(App& app) {
    const auto& p = app.palette;
    using Mode = ui::info::KernPanelMode;
    const std::string master = app.doc().master_id;
    common::section_title(p, kerning_title(app.doc().font, master));
    ImGui::PushTextWrapPos(0.f);
    label_in(p[theme::Text], lang::tr("Un nom précédé de @ désigne un groupe (côté droit du premier glyphe, côté gauche du "
                                      "second). Le crénage se règle aussi dans la vue Édition : outil Texte, Alt + flèches.",
                                      "A name starting with @ is a group (right side of the first glyph, left side of the second). "
                                      "Kerning is also set in the Edit view: Text tool, Alt + arrows."));
    ImGui::PopTextWrapPos();
    text_input(app, lang::tr("premier", "first"), app.info.kern_first, 110.f, lang::tr("premier", "first"));
    ImGui::SameLine();
    text_input(app, lang::tr("second", "second"), app.info.kern_second, 110.f, lang::tr("second", "second"));
    ImGui::SameLine();
    if (button(lang::tr("Ajouter la paire", "Add pair"))) {
        const std::string a = entry_name(app.info.kern_first, true), b = entry_name(app.info.kern_second, false);
        if (!a.empty() && !b.empty() && app.doc().font.master(master)) {
            app.checkpoint();
            app.doc().font.set_kern(master, a, b, -20);
            app.touch();
        }
    }
    ImGui::SameLine();
    text_input(app, lang::tr("filtrer", "filter"), app.info.kern_filter, 110.f, lang::tr("filtrer", "filter"));
    if (button(lang::tr("Nettoyer le crénage", "Clean up kerning"))) {
        app.clean_up_kerning();
    }
    tooltip(lang::tr("Retire les paires à zéro, celles dont un glyphe ou un groupe n'existe plus, les exceptions égales à leur "
                     "paire de groupes, et les paires plus petites que le seuil.",
                     "Removes zero pairs, pairs whose glyph or group no longer exists, exceptions equal to their group pair, and "
                     "pairs smaller than the threshold."));
    ImGui::SameLine();
    common::colored_label(p[theme::Text], lang::tr("seuil", "threshold"));
    ImGui::SameLine();
    double th = app.info.kern_clean_threshold;
    ImGui::SetNextItemWidth(80.f);
    if (common::drag_scalar("##clean-threshold", ImGuiDataType_Double, &th, 1.f, nullptr, nullptr, "%.0f"))
        app.info.kern_clean_threshold = std::clamp(th, 0.0, 100.0);
    common::record_last_item(Role::TextField, lang::tr("seuil", "threshold"), true, true, true);

    const bool groups_open = app.info.kern_panel_mode == Mode::Groups;
    const bool compress_open = app.info.kern_panel_mode == Mode::Compression;
    if (common::selectable_button(groups_open, lang::tr("Proposer des groupes…", "Propose groups…")).clicked) {
        app.info.kern_panel_mode = groups_open ? Mode::None : Mode::Groups;
        app.info.kern_panel_restart = true;
    }
    tooltip(lang::tr("Propose des groupes gauche et droit d'après les composants (À suit A) et les profils des côtés (lettres de "
                     "même silhouette) ; à cocher avant d'appliquer.",
                     "Proposes left and right groups from components (À follows A) and side profiles (letters with the same "
                     "silhouette); tick before applying."));
    ImGui::SameLine();
    if (common::selectable_button(compress_open, lang::tr("Compresser en classes…",
                                                          "Compress into classes…")).clicked) {
        app.info.kern_panel_mode = compress_open ? Mode::None : Mode::Compression;
        app.info.kern_panel_restart = true;
    }
    tooltip(lang::tr("Range les paires glyphe-glyphe sous les paires de groupes qui les couvrent ; les paires qui s'écartent de la "
                     "valeur commune restent en exceptions.",
                     "Moves glyph-glyph pairs under the group pairs that cover them; pairs that differ from the common value stay "
                     "as exceptions."));
    kern_panel(app);
    ImGui::Dummy(ImVec2(1.f, 4.f));
    kern_pairs(app, master);
}

void colours_tab(App& app) {
    common::section_title(app.palette, "PALETTES (CPAL)");
    // The same section as the side panel's, 420 points wide at most.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float work = window->WorkRect.Max.x;
    const float content = window->ContentRegionRect.Max.x;
    const float limit = ImGui::GetCursorScreenPos().x + 420.f;
    window->WorkRect.Max.x = std::min(work, limit);
    window->ContentRegionRect.Max.x = std::min(content, limit);
    ImGui::PushID("info-palettes");
    ui::side::palette_section(app);
    ImGui::PopID();
    window->WorkRect.Max.x = work;
    window->ContentRegionRect.Max.x = content;
}

void body(App& app) {
    switch (app.info.info_tab) {
        case InfoTab::Font: font_tab(app); break;
        case InfoTab::MastersAndAxes:
            axes_section(app);
            masters_section(app);
            vertical_metrics_section(app);
            break;
        case InfoTab::Instances: instances_section(app); break;
        case InfoTab::Features: features_tab(app); break;
        case InfoTab::Kerning: kerning_tab(app); break;
        case InfoTab::Colours: colours_tab(app); break;
    }
}

}  // namespace

void font_info_button_row(App& app, const vmetrics::Report& report) {
    apply_vertical_metrics_button(app, report);
    ImGui::SameLine();
    if (common::palette_button(app.palette, lang::tr("Infos de fonte…", "Font info…")).clicked) {
        app.info.show_info = true;
        app.info.info_tab = InfoTab::MastersAndAxes;
    }
}

void vertical_metrics_summary(App& app) {
    const vmetrics::Report report = app.measure_vertical_metrics();
    if (!report_warns(report)) return;
    ImGui::PushTextWrapPos(0.f);
    label_in(app.palette[theme::Warning],
             fmt::format("{} {}", lang::tr("Métriques verticales\u00a0:", "Vertical metrics:"),
                         vertical_metrics_report(app.doc().font, report)));
    ImGui::PopTextWrapPos();
    font_info_button_row(app, report);
    ImGui::Dummy(ImVec2(1.f, 6.f));
}

bool task_progress(App& app) {
    if (!app.info.info_task) return false;
    auto& t = app.info.info_task->tache;
    if (!tache::progress_ui(app.palette, t.label, *t.progress, t.started)) return true;
    const bool compression = app.info.info_task->kind == ui::info::KernPanelMode::Compression;
    app.cancel_info_task();
    if (compression && !app.info.kern_plan) app.info.kern_panel_mode = ui::info::KernPanelMode::None;
    return false;
}

void window(App& app, platform::Frame& frame) {
    if (!app.info.show_info) return;
    bool open = true;
    ImGui::SetNextWindowSize(ImVec2(720.f, 560.f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(620.f, 200.f), ImVec2(FLT_MAX, FLT_MAX));
    const std::string title = std::string(lang::tr("Infos de fonte", "Font info")) + "###font-info";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse)) {
        for (InfoTab tab : all_tabs) {
            if (tab != InfoTab::Font) ImGui::SameLine();
            if (common::chip(app.palette, tab_label(tab), app.info.info_tab == tab).clicked) app.info.info_tab = tab;
        }
        ImGui::Dummy(ImVec2(1.f, 3.f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(1.f, 3.f));
        ImGui::BeginChild("##info-body");
        body(app);
        ImGui::EndChild();
    }
    ImGui::End();
    if (!open) app.info.show_info = false;
    if (app.info.info_task) frame.request_repaint_after(std::chrono::milliseconds(100));
}

}  // namespace quillery::ui::info
