// The Scripts window: a toolbar, the scripts folder's list, the code editor and the output
// pane. The widgets only record what the user asked; the requests are carried out after the
// window is drawn.
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "app/lang/lang.h"
#include "app/ui/common/common.h"
#include "app/ui/scripts/scripts.h"
#include "core/files/files.h"

namespace quillery::ui::scripts {

namespace {

// Serves both as the width of the list's child window and as the wrapping width of the note shown
// when the folder is empty; the two should change together.
constexpr float folder_column_width = 170.f;

// Passes both ends of the text, as a string view need not end in a null character. It draws
// straight into the window and takes no room in the layout.
void write_hint(ImVec2 at, theme::Rgba colour, std::string_view text) {
    ImGui::GetWindowDrawList()->AddText(at, colour.u32(), text.data(), text.data() + text.size());
}

}  // namespace

// The result is itself a script that can be run: all the reference lines are Lua comments, and the
// sample after the blank line counts the glyphs that are not empty in the first master. A line
// added to the reference must keep its leading "--".
std::string api_help_text(bool english) {
    std::string t;
    auto line = [&](std::string_view text) {
        t += text;
        t += '\n';
    };
    line(lang::tr(english, "-- API Lua de Quillery (le script s'applique d'un bloc, Ctrl+Z l'annule)",
                  "-- Quillery Lua API (a script applies as one step, Ctrl+Z undoes it)"));
    line(lang::tr(english, "-- font.family, font.upm, font.axes[i].tag/min/default/max, font.masters[i].id/name/ascender…, font.glyphs = noms",
                  "-- font.family, font.upm, font.axes[i].tag/min/default/max, font.masters[i].id/name/ascender…, font.glyphs = names"));
    line("-- glyph(name) -> {name, unicode, note, export, mark, layers}");
    line("-- layer(name, master) -> {width, contours, empty} ; contour = {closed, nodes = {{x, y, kind, smooth, star}…}}");
    line("-- set_width(name, master, w) ; set_contours(name, master, contours)");
    line("-- add_glyph(name [, unicode]) ; remove_glyph(name) ; rename_glyph(old, new) ; set_unicode(name, cp|nil)");
    line("-- set_note(name, text) ; set_mark(name, 0..7|nil) ; set_export(name, bool)");
    line("-- kern(master, left, right, value) ; kerning(master) -> {left = {right = value}}");
    line("-- anchors(name, master) -> {top = {x =, y =}} ; set_anchor(name, master, \"top\", x, y) ; components(name, master)");
    line(lang::tr(english, "-- guides(name, master) ; set_guides(name, master, {{x=, y=, angle=}…}) ; master_guides(m) ; set_master_guides(m, liste)",
                  "-- guides(name, master) ; set_guides(name, master, {{x=, y=, angle=}…}) ; master_guides(m) ; set_master_guides(m, list)"));
    line("-- notes(name, master) ; set_notes(name, master, {{x=, y=, text=}…})");
    line("-- axes() ; add_axis{tag=, name=, min=, default=, max=} ; masters() ; add_master{name=, position={wght=700}}");
    line("-- set_master(id, {name=, x_height=, …, position=}) ; instances() ; add_instance{name=, position=} ; remove_instance(name)");
    line(lang::tr(english, "-- features() -> code de l'utilisateur ; set_features(code)",
                  "-- features() -> the user's code ; set_features(code)"));
    line(lang::tr(english, "-- selection() -> noms sélectionnés ; current_master() ; ui.ask(texte, défaut) ; ui.choose(titre, liste) ; ui.message(texte)",
                  "-- selection() -> selected names ; current_master() ; ui.ask(text, default) ; ui.choose(title, list) ; ui.message(text)"));
    line(lang::tr(english, "-- batch(\"select upper\") puis batch(\"round 12\") : toutes les commandes batch (voir la console)",
                  "-- batch(\"select upper\") then batch(\"round 12\"): every batch command (see the console)"));
    line(lang::tr(english, "-- compile() -> octets du TTF ; export_ttf(path) ; save(path) ; print(...) ; lang = \"fr\" ou \"en\" (interface)",
                  "-- compile() -> TTF bytes ; export_ttf(path) ; save(path) ; print(...) ; lang = \"fr\" or \"en\" (interface)"));
    line(lang::tr(english, "-- Bibliothèque de scripts prêts à l'emploi : https://quillery.app/scripts/",
                  "-- Library of ready-made scripts: https://quillery.app/scripts/"));
    line("");
    // Lua arrays count from 1, so this is the first master.
    line("local m = font.masters[1].id");
    line("local n = 0");
    line("for _, name in ipairs(font.glyphs) do");
    line("  local l = layer(name, m)");
    line("  if l and not l.empty then n = n + 1 end");
    line("end");
    line(lang::tr(english, "print(font.family, n .. \" glyphes dessinés dans \" .. m)",
                  "print(font.family, n .. \" glyphs drawn in \" .. m)"));
    return t;
}

// Compares contents rather than tracking edits: typing a letter and deleting it again leaves the
// text counted as saved.
bool editor_unsaved(const ScriptsState& state) { return state.editor_text != state.saved_text; }

// Reads the new text before deciding whether to ask, so the question is raised only for a file
// that could be read, and confirming it installs the text read at that moment without reading the
// file again.
void replace_editor(bool english, ScriptsState& state, std::optional<fs::path> file, bool confirmed) {
    std::string text;
    if (file) {
        auto read = files::read_text(*file);
        if (!read) return;  // an unreadable file leaves the editor as it is, silently
        text = std::move(*read);
    } else {
        text = api_help_text(english);
    }
    // An empty editor is replaced without asking, even when the saved text was not empty. With "a"
    // saved, an editor holding "ab" raises the question and one holding "" does not.
    if (!confirmed && editor_unsaved(state) && !state.editor_text.empty()) {
        state.pending_replace = PendingReplace{std::move(file), std::move(text)};
        return;
    }
    // A direct replacement also drops an older question, whose text would otherwise still be
    // waiting to overwrite the new one.
    state.pending_replace.reset();
    state.editor_text = text;
    // Moves the text only after the line above has copied it; the two must be equal for the editor
    // to count as saved.
    state.saved_text = std::move(text);
    // The API help has no file, so this clears the current one and the next save proposes
    // "script.lua".
    state.current_file = std::move(file);
}

std::expected<void, std::string> write_safely(bool english, const fs::path& path, std::string_view text) {
    if (auto written = files::write_atomic(path, text); !written)
        return std::unexpected(lang::io_reason(written.error(), english));
    return {};
}

// The dialog has three outcomes: an error, which is reported, no path when cancelled, which ends
// quietly, and a path. The state changes only after the write succeeded, so after a failure the
// text still counts as unsaved.
void save_editor(ScriptsState& state, Host& host) {
    std::string proposed = "script.lua";
    if (state.current_file && state.current_file->has_filename()) proposed = file_name_text(*state.current_file);
    auto chosen = host.choose_save_path(scripts_dir(), proposed);
    if (!chosen) {
        host.report_error(chosen.error());
        return;
    }
    if (!*chosen) return;
    const fs::path path(**chosen);
    if (auto written = write_safely(host.english(), path, state.editor_text); !written) {
        host.report_error(written.error());
        return;
    }
    state.current_file = path;
    state.saved_text = state.editor_text;
    // Lists the folder again so that a script newly saved there shows up.
    refresh_list(state);
}

// Runs after the widgets are drawn, so nothing they read changes under them. The order counts when
// several requests meet: a refusal goes before a confirmation and wins over it, and loading or
// saving goes before running, which then takes the editor text as it stands.
void carry_out(ScriptsState& state, Host& host, const WindowActions& actions) {
    if (actions.stop) request_stop(state, host);
    if (actions.replace_refused) state.pending_replace.reset();
    if (actions.replace_confirmed && state.pending_replace) {
        // Moved out first, because the reset destroys the stored value.
        PendingReplace pending = std::move(*state.pending_replace);
        state.pending_replace.reset();
        state.editor_text = pending.text;
        state.saved_text = std::move(pending.text);
        state.current_file = std::move(pending.file);
    }
    // Passing false lets an unsaved text raise the question instead of being lost; the same holds
    // for opening a file.
    if (actions.api_help) replace_editor(host.english(), state, std::nullopt, false);
    if (actions.open_file) replace_editor(host.english(), state, *actions.open_file, false);
    if (actions.save) save_editor(state, host);
    // Runs the editor's text, not the file on disk, under a fixed name and without a script
    // folder. A stop asked in this frame does not clear `state.run`, so a new run has to wait
    // until the polling has ended the old one.
    if (actions.run && !state.run) run(state, host, state.editor_text, "Script", {}, std::nullopt);
    if (actions.open_folder) host.reveal(scripts_dir());
}

namespace {

// An accent button in the window's colours.
common::Response accent(const theme::Palette& p, std::string_view text) {
    const theme::Rgba fill = p[theme::Accent];
    return common::custom_button({text, p[theme::OnAccent]}, fill, fill, fill.scaled(0.85f));
}

// Takes the state as const and only fills `actions`. Stop and Run take the same place, depending
// on whether a run is active.
void toolbar(const ScriptsState& state, Host& host, const theme::Palette& p, WindowActions& actions) {
    const bool english = host.english();
    if (state.run) {
        common::spinner(14.f, p[theme::SecondaryText]);
        ImGui::SameLine();
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(host.now() - state.run->start_time).count();
        std::string label = lang::tr(english, "Script en cours…", "Script running…");
        // The cast drops fractions: 0.9 s shows no count and 1.9 s shows "1 s".
        if (seconds >= 1) label += fmt::format(" {} s", seconds);
        common::colored_label(p[theme::Text], label);
        ImGui::SameLine();
        if (common::with_tooltip(accent(p, lang::tr(english, "Arrêter", "Stop")), false,
                                 lang::tr(english, "Arrêter le script en cours (rien n'est appliqué)",
                                          "Stop the running script (nothing is applied)"))
                .clicked)
            actions.stop = true;
    } else {
        if (common::with_tooltip(accent(p, lang::tr(english, "Exécuter", "Run")), false, lang::tr(english, "Ctrl+Entrée",
                                                                                                  "Ctrl+Return")).clicked)
            actions.run = true;
    }
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Enregistrer dans le dossier…",
                                           "Save to the folder…")).clicked) actions.save = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Ouvrir le dossier", "Open the folder")).clicked) actions.open_folder = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Aide de l'API", "API help")).clicked) actions.api_help = true;
    if (state.current_file) {
        ImGui::SameLine();
        common::tinted_label(p, file_name_text(*state.current_file));
    }
}

void folder_column(bool english, const ScriptsState& state, const theme::Palette& p, WindowActions& actions) {
    common::tinted_label(p, lang::tr(english, "Dossier des scripts", "Scripts folder"));
    if (state.script_files.empty()) {
        // The wrap position is an x coordinate in the window, not a width, hence the cursor's own
        // x added to it.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + folder_column_width);
        common::note_label(p[theme::FaintMark], lang::tr(english, "vide : enregistrez un script ici, il apparaîtra aussi dans le menu Scripts",
                                                         "empty: save a script here, it will also show in the Scripts menu"));
        ImGui::PopTextWrapPos();
        return;
    }
    for (const fs::path& file : state.script_files) {
        // The full path serves as the ID because the label is not sure to be unique: it lacks the
        // extension, and invalid UTF-8 in it is replaced.
        ImGui::PushID(file.c_str());
        const bool selected = state.current_file && *state.current_file == file;
        // The path is copied into the request, so it stays valid if the list is rebuilt before the
        // request is carried out.
        if (common::selectable_button(selected, file_stem_text(file)).clicked) actions.open_file = file;
        ImGui::PopID();
    }
}

// Drawn in each frame while a replacement is pending; neither button touches the state, they leave
// that to `carry_out`.
void replace_question(bool english, const theme::Palette& p, WindowActions& actions) {
    common::colored_label(p[theme::Warning], lang::tr(english, "Le texte de l'éditeur n'est pas enregistré : le remplacer ?",
                                                      "The editor's text is not saved: replace it?"));
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Remplacer", "Replace")).clicked) actions.replace_confirmed = true;
    ImGui::SameLine();
    if (common::palette_button(p, lang::tr(english, "Le garder", "Keep it")).clicked) actions.replace_refused = true;
}

void editor_column(bool english, ScriptsState& state, const theme::Palette& p, WindowActions& actions) {
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.5f));
    // Room for 16 lines of the monospace font, which must already be pushed for the line height to
    // be the right one.
    const float height = ImGui::GetTextLineHeight() * 16.f + ImGui::GetStyle().FramePadding.y * 2.f;
    if (state.focus_editor) {
        // A question of the script takes the keyboard instead.
        if (!(state.run && state.run->pending_request)) ImGui::SetKeyboardFocusHere();
        state.focus_editor = false;
    }
    // Taken before the field is drawn, since drawing it moves the cursor; the hint below needs the
    // field's own corner.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InputTextMultiline("##script-editor", &state.editor_text, ImVec2(width, height));
    // Both queries concern the last item, so they must directly follow the field.
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    if (state.editor_text.empty() && !active) {
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        write_hint(ImVec2(at.x + pad.x, at.y + pad.y), p[theme::FaintMark], "print(font.family, #font.glyphs)");
    }
    ImGui::PopFont();
    common::record_last_item(common::Role::TextField, lang::tr(english, "Code Lua du script",
                                                               "Lua code of the script"), true, false,
                             true);
    // In a multi-line field Ctrl+Return ends the edit instead of breaking the line.
    const ImGuiIO& io = ImGui::GetIO();
    // The false argument ignores key repeat, so holding the keys down does not start one run after
    // another.
    const bool ctrl_return = io.KeyCtrl && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                                            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));
    // `deactivated` is accepted too because Ctrl+Return may already have ended the edit when this
    // is reached; testing `active` alone would miss the shortcut.
    if ((active || deactivated) && ctrl_return && !state.run) {
        actions.run = true;
        state.focus_editor = true;  // the user goes on typing where they were
    }
    ImGui::Dummy(ImVec2(0.f, 4.f));
    common::tinted_label(p, lang::tr(english, "Sortie", "Output"));
    ImGui::PushFont(theme::font(theme::Family::Monospace, 11.f));
    const float text_height = ImGui::CalcTextSize(state.output_text.c_str(), nullptr, false, width).y;
    // The pane grows with the output up to 140 pixels and scrolls beyond that: a text 200 pixels
    // high gets 140. The lower bound in the call below keeps at least one line visible.
    const float pane = std::min(140.f, text_height + ImGui::GetStyle().WindowPadding.y * 2.f + 2.f);
    if (ImGui::BeginChild("##script-output", ImVec2(width, std::max(pane, ImGui::GetTextLineHeight() + 4.f)), false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        const theme::Rgba colour = state.output_is_error ? p[theme::Error] : p[theme::Text];
        ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
        // Printed without format handling, so a percent sign in a script's output appears as it
        // is.
        ImGui::TextUnformatted(state.output_text.c_str());
        ImGui::PopStyleColor();
        common::record_last_item(common::Role::Paragraph, state.output_text, false, false, false);
    }
    // ImGui wants this call whatever BeginChild returned, so it stays outside the condition.
    ImGui::EndChild();
    ImGui::PopFont();
}

}  // namespace

// One frame in a fixed order: poll the run, draw the window, draw the question, then carry out the
// requests. Polling first lets a result that has just arrived show in this same frame. With the
// window closed, the polling and the question still go on, so a run started from the menu works
// without it.
bool window(ScriptsState& state, Host& host, const theme::Palette& p) {
    const bool running = poll(state, host);
    if (!state.window_open) {
        // Marks the list as stale while the window is closed, so that the folder is read again
        // when it opens.
        state.list_fresh = false;
        answer_dialog(state, host, p);
        return running || state.run.has_value();
    }
    if (!state.list_fresh) refresh_list(state);
    WindowActions actions;
    ImGui::SetNextWindowSize(ImVec2(720.f, 520.f), ImGuiCond_FirstUseEver);
    // The part after "###" alone makes the window's ID, so the visible title can change without
    // losing its place and size. The close button clears `window_open`, which takes effect in the
    // next frame.
    if (ImGui::Begin("Scripts###scripts-window", &state.window_open)) {
        toolbar(state, host, p, actions);
        if (state.pending_replace) replace_question(host.english(), p, actions);
        ImGui::BeginChild("##scripts-folder", ImVec2(folder_column_width, 0.f), false);
        folder_column(host.english(), state, p, actions);
        ImGui::EndChild();
        ImGui::SameLine(0.f, 6.f);
        const ImVec2 top = ImGui::GetCursorScreenPos();
        const float column_height = std::max(ImGui::GetContentRegionAvail().y, 1.f);
        ImGui::GetWindowDrawList()->AddLine(top, ImVec2(top.x, top.y + column_height), p[theme::Border].u32());
        // Reserves the room of the line drawn above, as the draw list does not move the layout;
        // the editor column is then placed beside it.
        ImGui::Dummy(ImVec2(1.f, column_height));
        ImGui::SameLine(0.f, 6.f);
        // The group keeps the column's left edge: without it, each item after the first would
        // start again at the left of the window, under the folder list.
        ImGui::BeginGroup();
        editor_column(host.english(), state, p, actions);
        ImGui::EndGroup();
    }
    // Needed even when Begin returned false for a collapsed window.
    ImGui::End();
    // After the window: a window appearing takes the front, and the question must stay above it.
    answer_dialog(state, host, p);
    carry_out(state, host, actions);
    // `carry_out` may have started a run after the polling found none, hence the second test: the
    // caller must keep repainting for it.
    return running || state.run.has_value();
}

}  // namespace quillery::ui::scripts
