// The Filters, Automations and Scripts families: the filter dialogs, the automation
// windows, the command console, joined scripts' anchors and forms, and Lua scripts.
#include "app/app/app.h"
#include "app/app/dock.h"
#include "app/app/filters.h"
#include "app/ui/fontbrush/glue.h"
#include "app/app/glyph_commands.h"
#include "app/app/keys_backgrounds.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"

namespace quillery::app::commands {

namespace {

// The filter dialogs in the order of their kinds.
struct FilterEntry {
    // The three texts are views of string literals, which last as long as the program, so the
    // table owns no memory.
    std::string_view id;
    std::string_view english;
    std::string_view french;
};
// The position of a row is its filter kind: add_filters passes the index to kind_from_byte. Trace
// the background image, for instance, is at index 7, the number glyph.image.trace also passes.
// Moving a row would put its label on another filter. The explicit size rejects surplus rows at
// compile time, but a missing row would leave an entry with empty texts.
constexpr FilterEntry filter_entries[ui::filters::filter_kind_count] = {
    {"filters.round_corners", "Round corners…", "Arrondir les coins…"},
    {"filters.offset_curve", "Offset curve…", "Décaler le contour…"},
    {"filters.fit_curve", "Fit curve…", "Ajuster les courbes…"},
    {"filters.simplify_path", "Simplify path…", "Simplifier le tracé…"},
    {"filters.redraw_scan", "Redraw scan…", "Redessiner le scan…"},
    {"filters.transform", "Transform…", "Transformer…"},
    {"filters.interpolate_background", "Interpolate with background…", "Interpoler avec l’arrière-plan…"},
    {"filters.trace_background", "Trace the background image…", "Vectoriser l’image de fond…"},
    {"filters.warp", "Warp…", "Déformer…"},
    {"filters.envelope", "Envelope…", "Enveloppe…"},
};

// A row carries its own kind, unlike a FilterEntry, so these rows can be reordered without
// changing what they open.
struct AutomationEntry {
    std::string_view id;
    std::string_view english;
    std::string_view french;
    // Passed to ui::filters::open when the command runs; the position in the table plays no part.
    ui::filters::AutomationKind kind;
};
using ui::filters::AutomationKind;
// The font brush and the weight axis from the brush join once they are built.
constexpr AutomationEntry automation_entries[] = {
    {"automations.weight", "Bolder or lighter master…", "Master plus gras ou plus maigre…", AutomationKind::Weight},
    {"automations.italic", "Italic master…", "Master italique…", AutomationKind::Italic},
    {"automations.width", "Condensed or extended master…", "Master condensé ou étendu…", AutomationKind::Width},
    {"automations.small_caps", "Small caps…", "Petites capitales…", AutomationKind::SmallCaps},
    {"automations.tabular_figures", "Tabular figures", "Chiffres tabulaires", AutomationKind::TabularFigures},
    {"automations.small_forms", "Superiors, inferiors, fractions…", "Exposants, indices, fractions…",
     AutomationKind::SmallForms},
    {"automations.spacing", "Automatic spacing…", "Espacement automatique…", AutomationKind::Spacing},
    {"automations.kerning", "Automatic kerning…", "Crénage automatique…", AutomationKind::Kerning},
};

}  // namespace

// Registers the two tables through loops and the remaining commands one by one, all into the
// caller's list. Several entries have a word and no label: they are the typed forms, and they read
// their arguments from Params, where words holds what follows the command word.
void add_filters(std::vector<Command>& out) {
    // The counter serves both as table index and as the byte given to kind_from_byte, hence its
    // type.
    for (std::uint8_t k = 0; k < ui::filters::filter_kind_count; ++k) {
        const FilterEntry& f = filter_entries[k];
        // Only k is captured, by value, since the loop is over when the command runs. The host is
        // asked for at that moment, from the App the command is given.
        out.push_back({.id = f.id, .english = f.english, .french = f.french, .run = [k](App& app, const Params&) {
                           ui::filters::open_filter(app::filter_host(app), ui::filters::kind_from_byte(k));
                       }});
    }
    // Stands outside the table because it has no filter kind: it calls its own function and does
    // not go through open_filter.
    out.push_back({.id = "filters.tangent_nodes", .english = "Add 45° tangent nodes",
                   .french = "Ajouter les nœuds tangents à 45°",
                   .run = [](App& app, const Params&) { app::add_tangent_nodes_command(app); }});
    // "filter round 20": a filter applied with a value, without its dialog.
    out.push_back({.id = "filters.apply", .run = [](App& app, const Params& p) { ui::filters::filter_command(app::filter_host(app), p.words); },
                   .word = "filter"});

    for (const AutomationEntry& a : automation_entries) {
        // A copy of the kind is what the lambda keeps, so it does not refer to the loop's row.
        const AutomationKind kind = a.kind;
        // All automations share app.automation_form; the captured kind is what tells one entry
        // from another.
        out.push_back({.id = a.id, .english = a.english, .french = a.french,
                       .run = [kind](App& app, const Params&) { ui::filters::open(app, app.automation_form, kind); }});
    }
    // "auto weight": the window of the automation the word names (automatic spacing for
    // a word that names none).
    out.push_back({.id = "automations.open", .run = [](App& app, const Params& p) {
                       // A bare "auto" has no words, and front() on an empty vector is undefined,
                       // so the empty case is turned into an empty string first.
                       const std::string second = p.words.empty() ? std::string() : p.words.front();
                       // Opens the same form as the entries of the table, with the kind looked up
                       // from the word instead of captured.
                       ui::filters::open(app, app.automation_form, ui::filters::automation_kind_named(second));
                   },
                   .word = "auto"});
    // The key toggles the window the entry opens.
    out.push_back({.id = "automations.console", .english = "Command console…", .french = "Console de commandes…",
                   .shortcut = "Ctrl+Shift+K", .run = [](App& app, const Params& p) {
                       // The flag is inverted for a key press only. Choosing the entry while the
                       // console is open sets true again and so keeps it open.
                       app.console.open = p.source == Source::Key ? !app.console.open : true;
                   }});
    // One console line: typed in the window, or "cmd …" in a script, which opens the window.
    out.push_back({.id = "automations.console_line", .run = [](App& app, const Params& p) {
                       // A line typed in the console window is run from p.line, as it stands, and
                       // the window's open flag is left alone.
                       if (p.source == Source::Console) {
                           app::run_console(app, p.line);
                           // Without this return the line would be run a second time from its
                           // words below.
                           return;
                       }
                       // From other sources the window may be closed, so it is opened before the
                       // line runs.
                       app.console.open = true;
                       // Only the words after "cmd" are joined and run: "cmd filter round 20"
                       // hands on the words filter, round and 20.
                       app::run_console(app, joined_words(p.words));
                   },
                   .word = "cmd"});
    // Of the three connection anchor commands, this is the one with a word for scripts;
    // recomputing and removing have none.
    out.push_back({.id = "automations.place_connection_anchors", .english = "Place connection anchors (entry, exit)",
                   .french = "Poser les ancres de liaison (entry, exit)",
                   .run = [](App& app, const Params&) { app::place_connection_anchors(app); }, .word = "anchors"});
    out.push_back({.id = "automations.refresh_connection_anchors",
                   .english = "Recompute connection anchors from the drawing",
                   .french = "Recalculer les ancres de liaison d’après le dessin",
                   .run = [](App& app, const Params&) { app::refresh_connection_anchors(app); }});
    out.push_back({.id = "automations.remove_connection_anchors",
                   .english = "Remove connection anchors (unjoined letters)",
                   .french = "Retirer les ancres de liaison (lettres détachées)",
                   .run = [](App& app, const Params&) { app::remove_connection_anchors(app); }});
    out.push_back({.id = "automations.font_brush", .english = "Font brush…", .french = "Pinceau de la fonte…",
                   .run = [](App& app, const Params& params) {
                       // A script's words are carried out as a brush command. Any other source,
                       // Source::Console among them, opens the window instead, and the words are
                       // not used.
                       if (params.source == Source::Script) ui::fontbrush::run_command(app, app.fontbrush, params.words);
                       else ui::fontbrush::open(app, app.fontbrush);
                   },
                   .word = "fontbrush"});
    // Params is ignored, so words typed after "weightaxis" have no effect.
    out.push_back({.id = "automations.weight_axis", .english = "Weight axis from the brush",
                   .french = "Axe de graisse depuis le pinceau",
                   .run = [](App& app, const Params&) { app::weight_axis_from_brush(app); }, .word = "weightaxis"});
    out.push_back({.id = "automations.init_fina_forms", .english = "Create initial and final forms",
                   .french = "Créer les formes initiales et finales",
                   .run = [](App& app, const Params&) { app::add_init_fina_forms(app); }, .word = "forms"});

    out.push_back({.id = "scripts.window", .english = "Scripts window…", .french = "Fenêtre Scripts…",
                   .run = [](App& app, const Params&) { app.scripts.window_open = true; }});
    out.push_back({.id = "scripts.run_lua", .english = "Run a Lua script…", .french = "Exécuter un script Lua…",
                   .run = [](App& app, const Params&) {
                       // Held as a reference so that the dialog and the run below use the same
                       // host.
                       ui::scripts::Host& host = app.scripts_host();
                       auto chosen = host.choose_open_path(ui::scripts::scripts_dir());
                       // Three outcomes: a failed dialog is reported, a dialog closed without a
                       // choice does nothing, and a chosen path is run.
                       if (!chosen) {
                           app.report_error(chosen.error());
                       } else if (*chosen) {
                           // The first star unwraps the dialog's result, the second the optional
                           // path; both were tested in the branches above.
                           ui::scripts::run_file(app.scripts, host, **chosen, {});
                       }
                   }});
    // A script of the scripts folder or of a plug-in: its entry is labelled with its name
    // and hands over its path.
    out.push_back({.id = "scripts.run_file", .run = [](App& app, const Params& p) {
                       // Guards front() below, which is undefined on an empty vector. Only the
                       // first word is read, so a path containing spaces must arrive as one word;
                       // file.open_path, by contrast, joins its words.
                       if (p.words.empty()) return;
                       ui::scripts::run_file(app.scripts, app.scripts_host(), p.words.front(), {});
                   }});
    out.push_back({.id = "scripts.plugins_folder", .english = "Open the plugins folder",
                   .french = "Ouvrir le dossier des greffons",
                   .run = [](App& app, const Params&) { app.scripts_host().reveal(ui::scripts::plugins_dir()); }});
    // "script PATH [answers]", "script window", "script stop": read from the line as typed.
    out.push_back({.id = "scripts.script_line", .run = [](App& app, const Params& p) {
                       // p.words lacks the command word, while scripts_command is given a list
                       // that starts with it, so it is put back: "script stop" arrives as {"stop"}
                       // and leaves as {"script", "stop"}.
                       std::vector<std::string> words{"script"};
                       // With no words nothing is appended, and a bare "script" is passed on as
                       // the single word.
                       words.insert(words.end(), p.words.begin(), p.words.end());
                       // Both forms go along: the separate words, and the line for what splitting
                       // into words would lose.
                       app.scripts_command(words, p.line);
                   },
                   .word = "script"});
}

}  // namespace quillery::app::commands
