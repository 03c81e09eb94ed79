// The export window's contents: formats, folder, the files to come, the notices and, while a
// run goes on, its progress and log. The options are edited in place; everything else the
// window does is handed back as actions for the application to carry out.
#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/export/export.h"
#include "app/ui/export/summary.h"

namespace quillery::ui::export_ {

namespace {

namespace common = ui::common;
using theme::Family;


// A check box that the registry knows by its label, with its state.
bool check_box(std::string_view label, bool& value, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    // ImGui needs a null-terminated string, which a string_view does not promise.
    const std::string text(label);
    const bool changed = ImGui::Checkbox(text.c_str(), &value);
    common::record_last_item(common::Role::Toggle, label, true, false, true);
    // Set after the checkbox has run, so the registry holds the state as it is after a click in
    // this frame.
    if (common::Element* e = common::registry().latest()) e->selected = value;
    ImGui::EndDisabled();
    return changed;
}

void note(const theme::Palette& p, std::string_view text) { common::note_label(p[theme::SecondaryText], text); }
void warning(const theme::Palette& p, std::string_view text) { common::note_label(p[theme::Warning], text); }
void gap(float h) { ImGui::Dummy(ImVec2(0.f, h)); }

// A number field in pixels, bounded by `min` and `max`. `id` is the hidden ImGui identity, while
// `name` is what the registry knows the field by.
void size_field(const char* id, std::uint32_t& value, std::uint32_t min, std::uint32_t max, const char* tooltip,
                std::string_view name) {
    ImGui::SetNextItemWidth(70.f);
    // AlwaysClamp also holds a typed value to the bounds, not just a dragged one. The format must
    // stay an unsigned one to match the U32 type.
    common::drag_scalar(id, ImGuiDataType_U32, &value, 0.25f, &min, &max, "%u px", ImGuiSliderFlags_AlwaysClamp);
    common::record_last_item(common::Role::TextField, name, true, true, true);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
}

// Draws the format choices and edits `o` directly. Choices that depend on the font or on an
// installed tool are greyed out or hidden, but their stored values are not cleared.
void formats(const WindowContent& c, ExportOptions& o, const theme::Palette& p) {
    common::small_mono_label(p, "FORMATS");
    // A copy is shown so that the box looks unticked while the font cannot interpolate, yet the
    // stored choice survives and comes back once it can. `o.variable` is written only when the
    // user changes the box.
    bool variable = o.variable && c.interpolates;
    if (check_box(lang::tr(c.english, "Fonte variable (un seul fichier TTF)", "Variable font (single TTF file)"), variable,
                  c.interpolates))
        o.variable = variable;
    if (!c.interpolates)
        note(p, lang::tr(c.english, "Une fonte variable demande au moins un axe et deux masters (Infos de fonte).",
                         "A variable font needs at least one axis and two masters (Font info)."));
    // With no instance the box is disabled but still shows the stored value, unlike the variable
    // font's box above.
    check_box(fmt::format("{} ({})", lang::tr(c.english, "Instances statiques",
                                              "Static instances"), c.instances), o.static_instances,
              c.instances > 0);
    check_box(fmt::format("{} ({})", lang::tr(c.english, "Masters statiques", "Static masters"), c.masters), o.static_masters);
    if (!c.interpolates)
        note(p, lang::tr(c.english, "Avec un seul master, la fonte sort comme fichier statique : c'est le cas normal d'une fonte à une graisse.",
                         "With a single master the font comes out as a static file: the normal case for a one-weight font."));

    note(p, lang::tr(c.english, "Contours des fontes statiques", "Static font outlines"));
    // The position in this array is the value stored in `o.outlines`: 0 for TrueType, 1 for
    // PostScript, 2 for both. Reordering the labels would change what a stored choice means.
    const char* choices[] = {"TrueType (.ttf)", "PostScript (.otf, CFF)", lang::tr(c.english, "les deux", "both")};
    for (std::uint8_t k = 0; k < 3; ++k) {
        if (k > 0) ImGui::SameLine();
        if (common::selectable_button(o.outlines == k, choices[k]).clicked) o.outlines = k;
    }
    note(p, lang::tr(c.english, "Conditionnements web de chaque fichier", "Web packaging of each file"));
    check_box("WOFF", o.woff);
    ImGui::SameLine();
    check_box("WOFF2", o.woff2);
    note(p, lang::tr(c.english, "La fonte variable reste en TrueType (pas de CFF2). L'OTF garde les cubiques du dessin, arrondies à "
                                "l'unité, avec des indications (hints) PostScript.",
                     "The variable font stays TrueType (no CFF2). The OTF keeps the drawing's cubics, rounded to whole units, "
                     "with PostScript hints."));

    // As with the variable font, a copy is passed so that a missing ttfautohint does not alter the
    // choice: the box is greyed out and `o.hint` keeps its value.
    const bool found = c.hinter_path.has_value();
    bool hint = o.hint;
    if (check_box(lang::tr(c.english, "Hinting TrueType automatique des fontes statiques (ttfautohint)",
                           "Automatic TrueType hinting of static fonts (ttfautohint)"),
                  hint, found))
        o.hint = hint;
    // The settings need both the choice and the tool, since `o.hint` can still be true while
    // ttfautohint is not found.
    if (o.hint && found) {
        ImGui::Indent(22.f);
        note(p, lang::tr(c.english, "corps", "sizes"));
        ImGui::SameLine();
        size_field("##hint-min", o.hint_settings.min_size, 1, 200, lang::tr(c.english, "Corps minimal", "Smallest size"),
                   lang::tr(c.english, "Corps minimal", "Smallest size"));
        ImGui::SameLine();
        ImGui::TextUnformatted("–");
        ImGui::SameLine();
        size_field("##hint-max", o.hint_settings.max_size, 2, 400, lang::tr(c.english, "Corps maximal", "Largest size"),
                   lang::tr(c.english, "Corps maximal", "Largest size"));
        ImGui::SameLine();
        check_box(lang::tr(c.english, "fûts forts", "strong stems"), o.hint_settings.strong_stems);
        // The hover test is about the last item drawn, so it must come straight after the check
        // box; check_box draws nothing after its own.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", lang::tr(c.english, "Fûts arrondis au pixel entier, lisibles sans lissage (Windows GDI) ; plus lourd avec ClearType",
                                             "Stems snapped to whole pixels, crisp without anti-aliasing (Windows GDI); heavier with ClearType"));
        ImGui::SameLine();
        check_box(lang::tr(c.english, "caler la hauteur d'x", "snap x-height"), o.hint_settings.snap_x_height);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", lang::tr(c.english, "Aligne la hauteur d'x sur le pixel aux petits corps",
                                             "Aligns the x-height to the pixel grid at small sizes"));
        ImGui::Unindent(22.f);
    }
    if (found)
        note(p, fmt::format("{} {}", lang::tr(c.english, "ttfautohint :", "ttfautohint:"), *c.hinter_path));
    else
        note(p, lang::tr(c.english, "ttfautohint introuvable : les fontes partent sans instructions.",
                         "ttfautohint not found: fonts go out without instructions."));
    check_box(lang::tr(c.english, "Sources UFO + designspace", "UFO + designspace sources"), o.sources);
    gap(8.f);
}

// The finding of the font check `name`, if it found something.
const fontchecks::Finding* finding(const WindowContent& c, std::string_view name) {
    // The first match wins. The pointer refers to an element of `c.findings`, so it must not
    // outlive the content it came from.
    for (const fontchecks::Finding& f : c.findings)
        if (f.check == name) return &f;
    return nullptr;
}

std::string finding_words(bool english, const fontchecks::Finding& f) {
    return fontchecks::words(f, fontchecks::EXPORT_WINDOW, english);
}

// Draws what the user should know before and after a run: open contours, the file list, the last
// run's feature-code errors, name clashes and the remaining font checks. It changes no option and
// asks for no action.
void notices(const WindowContent& c, const ExportOptions& o, const theme::Palette& p) {
    // Open contours come first, above the file list; the loop near the end leaves this check out
    // so that it is not shown twice.
    if (const auto* open = finding(c, "open-contours")) {
        gap(6.f);
        warning(p, finding_words(c.english, *open));
        gap(8.f);
    }
    common::small_mono_label(p, lang::tr(c.english, "FICHIERS PRODUITS", "FILES PRODUCED"));
    // An empty plan means that no format is chosen, which is a different message from a run whose
    // planned files all failed.
    if (c.produced.empty()) {
        warning(p, lang::tr(c.english, "Rien n'est coché : cochez au moins un format.",
                            "Nothing is ticked: tick at least one format."));
    } else {
        // Once a run has ended, the files it could not write are no longer listed.
        const std::vector<std::string> listed = c.running ? c.produced : without_failed(c.produced, c.log);
        // The plan was not empty here, so nothing is left only when every planned file was taken
        // out as failed.
        if (listed.empty()) {
            warning(p, lang::tr(c.english, "Aucun fichier écrit par cet export.", "No file was written by this export."));
        } else {
            common::wrapped_label(Family::Monospace, 10.5f, p[theme::Text], produced_files_line(listed));
        }
    }
    // The feature code's errors of the last run, where reading stopped, above the log.
    if (!c.running) {
        // Read only once the run has ended: the writer logs a font's warnings before its size
        // line, so in the middle of a run a font that was merely warned would look stopped.
        const std::vector<FeatureError> errors = feature_errors(c.log);
        if (!errors.empty()) {
            gap(6.f);
            common::small_mono_label(p, lang::tr(c.english, "ERREURS DU CODE DE FEATURES", "FEATURE CODE ERRORS"));
            for (const FeatureError& e : errors) common::note_label(p[theme::Error], feature_error_text(c.english, e));
        }
    }
    if (!c.same_name.empty()) {
        std::string names;
        // Joined with commas, the first name without one: "Bold", then "Bold, Light".
        for (const std::string& n : c.same_name) names += (names.empty() ? "" : ", ") + n;
        warning(p, fmt::format("{} {}{} {}", lang::tr(c.english, "Master et instance de même nom",
                                                      "Master and instance with the same name"),
                               names, lang::colon(c.english),
                               lang::tr(c.english, "le fichier du master prend le suffixe -Master.",
                                        "the master's file gets the -Master suffix.")));
    }
    gap(8.f);
    // Interpolation problems matter only when the font interpolates. The loop below skips this
    // check in any case, so for other fonts it is not shown at all.
    if (const auto* issues = finding(c, "interpolation"); issues && c.interpolates) warning(p, finding_words(c.english, *issues));
    // A check without a place of its own below the others.
    for (const fontchecks::Finding& f : c.findings)
        if (f.check != "open-contours" && f.check != "interpolation" && f.check != "stale-anchors") warning(p, finding_words(c.english, f));
    // An optional callback that draws its own part of the window; it is tested first because an
    // empty one cannot be called.
    if (c.vertical_metrics) c.vertical_metrics();
    (void)o;
}

// Joined letters whose entry and exit anchors no longer sit on the drawing.
void stale_anchors(const WindowContent& c, const theme::Palette& p, WindowActions& actions) {
    const auto* stale = finding(c, "stale-anchors");
    // Without this finding neither the warning nor its two buttons take up room.
    if (!stale) return;
    warning(p, finding_words(c.english, *stale));
    // The buttons only raise flags in `actions`; the font is not touched while the window is being
    // drawn.
    if (common::palette_button(p, lang::tr(c.english, "Recalculer d’après le dessin", "Recompute from the drawing")).clicked)
        actions.refresh_anchors = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(c.english, "Retirer (lettres détachées)", "Remove (unjoined letters)")).clicked)
        actions.remove_anchors = true;
    gap(6.f);
}

// The last row: the export button, then either the run's progress or the button that opens the
// folder, and the log below.
void run_row(const WindowContent& c, const theme::Palette& p, WindowActions& actions) {
    // Exporting needs a chosen folder, no run under way and at least one planned file.
    const bool can_export = c.folder_text.has_value() && !c.running && !c.produced.empty();
    ImGui::BeginDisabled(!can_export);
    if (common::accent_button(p, lang::tr(c.english, "Exporter", "Export")).clicked && can_export) actions.export_clicked = true;
    ImGui::EndDisabled();
    if (c.running) {
        ImGui::SameLine();
        // progress_row draws the progress itself, and a true result is taken as the request to
        // cancel.
        if (c.progress_row && c.progress_row()) actions.cancel = true;
    } else if (!c.log.empty() && c.folder_text) {
        ImGui::SameLine();
        if (common::palette_button(p, lang::tr(c.english, "Ouvrir le dossier",
                                               "Open the folder")).clicked) actions.open_folder = true;
    }
    if (!c.log.empty()) {
        gap(6.f);
        // As high as its lines, at most 160 points; it follows the newest line while the
        // user has not scrolled up.
        const float line_h = 14.f + ImGui::GetStyle().ItemSpacing.y;
        // With an item spacing of 4 a line counts 18 points: 5 lines give 94, while 9 lines would
        // give 166 and are held to 160. A long line that wraps still counts as one, and the child
        // scrolls for the rest.
        const float h = std::min(160.f, static_cast<float>(c.log.size()) * line_h + 4.f);
        ImGui::BeginChild("##export-log", ImVec2(0.f, h), false);
        // Taken before the lines are drawn, when the maximum scroll still comes from the previous
        // frame. A reader who was at the bottom is thus recognised even when new lines arrive now;
        // the one point of slack absorbs rounding.
        const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.f;
        for (const std::string& line : c.log)
            common::wrapped_label(Family::Monospace, 10.5f, p[line.starts_with('!') ? theme::Error : theme::Text], line);
        // Scrolls to the cursor, which now stands after the last line, so this must follow the
        // loop and come before EndChild.
        if (at_end) ImGui::SetScrollHereY(1.f);
        ImGui::EndChild();
    }
}

}  // namespace

// Draws one frame of the window. Choices go straight into `options`, while requests such as
// choosing a folder, exporting or cancelling come back in the returned actions, which start afresh
// on each call. The caller must therefore act on them in the same frame.
WindowActions draw_window(const WindowContent& content, ExportOptions& options, const theme::Palette& p) {
    WindowActions actions;
    bool open = true;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Hung from near the top: the window grows downwards as the log fills.
    ImGui::SetNextWindowPos(ImVec2(viewport->GetCenter().x, viewport->Pos.y + 60.f), ImGuiCond_Appearing, ImVec2(0.5f, 0.f));
    // The width is fixed and a height of 0 fits the contents, set in each frame so that the window
    // follows fields and notices that come and go.
    ImGui::SetNextWindowSize(ImVec2(460.f, 0.f), ImGuiCond_Always);
    // ImGui takes the identity from "###" onwards, so the window stays the same one when the
    // language changes its title.
    const std::string title = std::string(lang::tr(content.english, "Exporter", "Export")) + "###export-window";
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings)) {
        // 0 wraps text at the window's right edge. The push and its pop must stay inside the same
        // branch.
        ImGui::PushTextWrapPos(0.f);
        formats(content, options, p);

        common::small_mono_label(p, lang::tr(content.english, "DOSSIER", "FOLDER"));
        if (common::palette_button(p, lang::tr(content.english, "Choisir…", "Choose…")).clicked) actions.choose_folder = true;
        ImGui::SameLine();
        if (content.folder_text)
            common::note_label(p[theme::Text], *content.folder_text);
        else
            common::note_label(p[theme::Text], lang::tr(content.english, "aucun dossier choisi", "no folder chosen"));

        // Drawn after formats() has edited `options`, but the file list comes from `content`, so a
        // box ticked in this frame shows in the list once the caller has prepared new content.
        notices(content, options, p);
        stale_anchors(content, p, actions);
        run_row(content, p, actions);
        ImGui::PopTextWrapPos();
    }
    // ImGui requires End even when Begin returned false, as for a window that is not visible.
    ImGui::End();
    // Begin clears `open` when the title bar's close button is clicked.
    actions.closed = !open;
    return actions;
}

}  // namespace quillery::ui::export_
