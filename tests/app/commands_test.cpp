// The command table: what the menus, the keys and the script lines reach through it, and
// that a disabled command runs from none of them.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/app/automation_hooks.h"
#include "app/app/menu_commands.h"
#include "app_test_util.h"
#include "app/app/commands/commands.h"
#include "core/demo/demo.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using app::Command;
using app::Params;
namespace commands = app::commands;

// A menu entry as the search lists it, with the command it fires.
struct Listed {
    menus::MenuEntry entry;
    std::string command;
};

std::vector<Listed> collect(app::App& app) {
    std::vector<menus::MenuEntry> entries;
    std::vector<std::string> ids;
    commands::list_menus(app, entries, ids);
    std::vector<Listed> out;
    for (std::size_t i = 0; i < entries.size(); ++i) out.push_back({entries[i], ids[i]});
    return out;
}

struct Bench {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit Bench(bool english = true) {
        app.english = english;
        app.settings.recent = {"/tmp/commands › recent.quillery"};
        app.doc().font = demo::font();
    }
};

TEST(CommandTable, IdsAndScriptWordsAreUnique) {
    std::set<std::string_view> ids, words;
    for (const Command& c : commands::table()) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_TRUE(c.run) << c.id;
        if (!c.word.empty()) {
            EXPECT_TRUE(words.insert(c.word).second) << c.word;
        }
        // A label is given in both languages or in neither.
        EXPECT_EQ(c.english.empty(), c.french.empty()) << c.id;
    }
}

TEST(CommandTable, EveryMenuEntryNamesACommandAndEveryLabelledCommandHasAnEntry) {
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        Bench b(english);
        std::set<std::string> shown;
        for (const auto& [entry, id] : collect(b.app)) {
            const Command* command = commands::find(id);
            ASSERT_NE(command, nullptr) << menus::menu_action_text(entry.path, entry.label);
            shown.insert(id);
            // The entry shows the command's label and shortcut text, or what it holds
            // (a path, a script's name, a count after the label).
            const std::string_view label = commands::label(english, *command);
            if (!label.empty()) {
                EXPECT_TRUE(entry.label.starts_with(label)) << entry.label;
            }
            if (!command->state) {
                EXPECT_EQ(entry.shortcut, command->shortcut) << entry.label;
            }
        }
        for (const Command& c : commands::table()) {
            if (c.english.empty() || c.keyboard_only) continue;
            EXPECT_TRUE(shown.contains(std::string(c.id))) << c.id << " has a label but no menu entry";
        }
    }
}

TEST(CommandTable, EveryShortcutIsShownInItsMenuEntry) {
    Bench b;
    std::map<std::string, std::vector<std::string>> shortcuts_by_command;
    for (const auto& [entry, id] : collect(b.app)) shortcuts_by_command[id].push_back(entry.shortcut);
    for (const Command& c : commands::table()) {
        if (c.shortcut.empty()) continue;
        SCOPED_TRACE(std::string(c.id));
        if (c.keyboard_only) {
            EXPECT_FALSE(shortcuts_by_command.contains(std::string(c.id)));
            EXPECT_TRUE(commands::chord(c.shortcut)) << "a key no menu shows must be a Ctrl chord";
            continue;
        }
        // A switch's menu entry is a check box, which shows its state and not its key.
        if (c.state) continue;
        const auto& shown = shortcuts_by_command[std::string(c.id)];
        ASSERT_FALSE(shown.empty());
        for (const std::string& text : shown) EXPECT_EQ(text, c.shortcut);
    }
}

TEST(CommandTable, EveryScriptWordNamesACommand) {
    // The words interface scripts are written with.
    const char* words[] = {
        "view", "export", "svg", "text", "compare", "a11y", "update", "open", "openasync", "save", "dropmaster",
        "note", "show", "sample", "melt", "brush", "brace", "color", "auto", "savefont", "tab", "family",
        "addglyph", "panic", "filter", "font", "language", "background", "realign", "metrickey", "components",
        "component", "select", "align", "seam", "curvature", "star", "forms", "anchors", "join",
        "join_selected_ends", "guide", "cap", "cancel_task", "build_composites", "smooth_line_curve_joins",
        "balance_handles", "harmonize_nodes", "distribute_contours", "duplicate_contours", "scale_selection",
        "rotate_selection", "dock", "script", "kerning", "vmetrics", "palette", "cmd", "history",
    };
    for (const char* word : words) EXPECT_NE(commands::find_word(commands::table(), word), nullptr) << word;
    EXPECT_EQ(commands::find_word(commands::table(), "nonsense"), nullptr);
    EXPECT_EQ(commands::find_word(commands::table(), ""), nullptr);
}

TEST(CommandTable, ShortcutTextsReadAsChords) {
    using C = commands::Chord;
    const std::pair<const char*, std::optional<C>> rows[] = {
        {"Ctrl+Z", C{GLFW_KEY_Z, false, false}},
        {"Ctrl+Shift+Z", C{GLFW_KEY_Z, true, false}},
        {"Ctrl+Alt+Shift+T", C{GLFW_KEY_T, true, true}},
        {"Ctrl+Alt+D", C{GLFW_KEY_D, false, true}},
        {"Ctrl+=", C{GLFW_KEY_EQUAL, false, false}},
        {"Ctrl+-", C{GLFW_KEY_MINUS, false, false}},
        {"Ctrl+;", C{GLFW_KEY_SEMICOLON, false, false}},
        {"Ctrl+Shift+]", C{GLFW_KEY_RIGHT_BRACKET, true, false}},
        {"Ctrl+7", C{GLFW_KEY_7, false, false}},
        {"End", std::nullopt},
        {"Home", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl+Shift+", std::nullopt},
        {"Ctrl+F5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(commands::chord(text), expected) << text;
}

// One frame with Ctrl (and the modifiers asked) held and `key` newly down, in which the
// shortcut handler walks `in`; whether the press was still there for what comes after.
bool press(app::App& app, std::span<const Command> in, int key, bool shift = false, bool alt = false) {
    test::HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    io.KeysDown[key] = true;
    bool left = false;
    ui.frame([&] {
        commands::handle_keys(app, in);
        left = ImGui::IsKeyPressed(key, false);
    });
    return left;
}

TEST(CommandTable, ADisabledCommandRunsFromNoRoad) {
    Bench b;
    bool allowed = false;
    int runs = 0;
    std::vector<std::string> seen;
    std::vector<Command> table;
    table.push_back({.id = "test.probe", .english = "Probe", .french = "Sonde", .shortcut = "Ctrl+J",
                     .enabled = [&](const app::App&) { return allowed; },
                     .run = [&](app::App&, const Params& p) {
                         ++runs;
                         seen = p.words;
                     },
                     .word = "probe"});
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "enabled" : "disabled");
        allowed = on;
        runs = 0;
        // A disabled command leaves the press to whatever is drawn after.
        EXPECT_EQ(press(b.app, table, GLFW_KEY_J), !on);
        commands::run_line(b.app, table, "probe  one two");
        EXPECT_EQ(commands::fire(b.app, table.front(), Params{}), on);
        EXPECT_EQ(runs, on ? 3 : 0);
        if (on) {
            EXPECT_EQ(seen, (std::vector<std::string>{}));
        }
    }
    allowed = true;
    commands::run_line(b.app, table, "probe  one two");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

TEST(CommandTable, ALongerChordIsTestedFirstAndConsumesThePress) {
    Bench b;
    std::vector<std::string> fired;
    std::vector<Command> table;
    // Listed shorter first: the handler still tests the chord with more modifiers first.
    for (const char* shortcut : {"Ctrl+J", "Ctrl+Shift+J", "Ctrl+Alt+J"}) {
        table.push_back({.id = shortcut, .shortcut = shortcut,
                         .run = [&fired, shortcut](app::App&, const Params& p) {
                             EXPECT_EQ(p.source, app::Source::Key);
                             fired.push_back(shortcut);
                         }});
    }
    const struct {
        bool shift, alt;
        const char* expected;
    } rows[] = {{false, false, "Ctrl+J"}, {true, false, "Ctrl+Shift+J"}, {false, true, "Ctrl+Alt+J"},
                {true, true, "Ctrl+Alt+J"}};
    for (const auto& row : rows) {
        fired.clear();
        EXPECT_FALSE(press(b.app, table, GLFW_KEY_J, row.shift, row.alt));
        EXPECT_EQ(fired, (std::vector<std::string>{row.expected}));
    }
}

TEST(CommandTable, RealKeysReachTheirCommands) {
    Bench b;
    // One font: the keys that move between fonts are disabled and leave the press alone.
    EXPECT_TRUE(press(b.app, commands::table(), GLFW_KEY_RIGHT_BRACKET, true));
    b.app.add_document(demo::font(), std::nullopt);
    ASSERT_EQ(b.app.documents.size(), 2u);
    const std::size_t before = b.app.active_index();
    EXPECT_FALSE(press(b.app, commands::table(), GLFW_KEY_RIGHT_BRACKET, true));
    EXPECT_NE(b.app.active_index(), before);
    // The key toggles the window its menu entry opens.
    EXPECT_FALSE(press(b.app, commands::table(), GLFW_KEY_I));
    EXPECT_TRUE(b.app.info.show_info);
    EXPECT_FALSE(press(b.app, commands::table(), GLFW_KEY_I));
    EXPECT_FALSE(b.app.info.show_info);
    // The Board view has Ctrl+D for itself.
    b.app.doc().view = app::View::Board;
    const std::size_t glyphs = b.app.doc().font.glyphs.size();
    EXPECT_TRUE(press(b.app, commands::table(), GLFW_KEY_D));
    EXPECT_EQ(b.app.doc().font.glyphs.size(), glyphs);
    // Ctrl+Shift+G opens the window its entry shows it for.
    b.app.doc().view = app::View::Edit;
    EXPECT_FALSE(press(b.app, commands::table(), GLFW_KEY_G, true));
    EXPECT_TRUE(b.app.add_glyphs.open);
    EXPECT_EQ(b.app.doc().view, app::View::Font);
}

// A text field has the keyboard: Ctrl+Z and Ctrl+Shift+Z take the press before the field
// sees it and undo and redo the font, and the field lets go of its copy of the text; the
// chords no shortcut uses (select all, cut, paste, copy, the field's own redo) stay the field's.
TEST(CommandTable, FromATextFieldCtrlZUndoesTheFontAndTheEditingChordsStayTheField) {
    Bench b;
    app::scenario_step(b.app, "addglyph zed.test");
    ASSERT_TRUE(b.app.doc().font.glyph_index("zed.test"));
    const std::size_t steps = b.app.doc().undo.size();
    test::HeadlessUi ui;
    ImGuiIO& io = ImGui::GetIO();
    // The field reads the letters as the window's keyboard gives them.
    for (const auto& [imgui_key, glfw_key] : {std::pair{ImGuiKey_A, GLFW_KEY_A}, {ImGuiKey_C, GLFW_KEY_C},
                                             {ImGuiKey_V, GLFW_KEY_V}, {ImGuiKey_X, GLFW_KEY_X},
                                             {ImGuiKey_Y, GLFW_KEY_Y}, {ImGuiKey_Z, GLFW_KEY_Z}})
        io.KeyMap[imgui_key] = glfw_key;
    std::string text = "width";
    bool focus = true, active = false, deactivated = false;
    const auto frame = [&] {
        ui.frame([&] {
            commands::handle_keys(b.app, commands::table());
            if (focus) ImGui::SetKeyboardFocusHere();
            focus = false;
            ImGui::InputText("##field", &text);
            active = ImGui::IsItemActive();
            deactivated = ImGui::IsItemDeactivated();
        });
        b.app.text_input_focused = io.WantTextInput;
    };
    const auto chord = [&](int key, bool shift = false) {
        io.KeyCtrl = true;
        io.KeyShift = shift;
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        io.KeyCtrl = io.KeyShift = false;
        frame();
    };
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(active);
    ASSERT_TRUE(b.app.text_input_focused);
    // Focused, the field's text is all selected: the typing replaces it.
    io.AddInputCharactersUTF8("widths");
    frame();
    ASSERT_EQ(text, "widths");

    // Select all and cut, paste twice: the field's own work, the font untouched.
    chord(GLFW_KEY_A);
    chord(GLFW_KEY_X);
    EXPECT_EQ(text, "");
    chord(GLFW_KEY_V);
    chord(GLFW_KEY_V);
    EXPECT_EQ(text, "widthswidths");
    chord(GLFW_KEY_C);
    chord(GLFW_KEY_Y);
    EXPECT_TRUE(active);
    EXPECT_EQ(b.app.doc().undo.size(), steps);
    EXPECT_TRUE(b.app.doc().font.glyph_index("zed.test"));

    // Ctrl+Z undoes the added glyph, not the typing; the field lets go of the keyboard without
    // being seen to, so nothing takes its text as typed.
    io.KeyCtrl = true;
    io.KeysDown[GLFW_KEY_Z] = true;
    frame();
    EXPECT_FALSE(b.app.doc().font.glyph_index("zed.test"));
    EXPECT_EQ(text, "widthswidths");
    EXPECT_FALSE(active);
    EXPECT_FALSE(deactivated);
    io.KeysDown[GLFW_KEY_Z] = false;
    io.KeyCtrl = false;
    frame();
    frame();
    EXPECT_FALSE(b.app.text_input_focused);

    // Back in the field, Ctrl+Shift+Z redoes it.
    focus = true;
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(b.app.text_input_focused);
    chord(GLFW_KEY_Z, true);
    EXPECT_TRUE(b.app.doc().font.glyph_index("zed.test"));
    EXPECT_EQ(text, "widthswidths");
}

// A dialog that hands over a chosen folder.
struct FolderDialogs final : app::Dialogs {
    std::expected<std::optional<std::string>, std::string> folder;
    std::string title;
    std::vector<std::string> errors;
    std::expected<std::optional<std::string>, std::string> pick_folder(std::string_view asked) override {
        title = asked;
        return folder;
    }
    std::expected<std::optional<std::string>, std::string> open_file(const std::vector<app::FileFilter>&, const std::string&,
                                                                  std::string_view) override {
        return std::optional<std::string>{};
    }
    std::expected<std::optional<std::string>, std::string> save_file(const std::vector<app::FileFilter>&,
                                                                  std::string_view, const std::string&) override {
        return std::optional<std::string>{};
    }
    void error(std::string_view title_text, std::string_view) override { errors.emplace_back(title_text); }
    Answer confirm_unsaved(bool, std::string_view) override { return Answer::Cancel; }
};

TEST(CommandTable, TheEntriesTheMenusLacked) {
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        // Path › Simplify path… and Redraw scan… open the same dialogs as their Filters entries.
        for (const auto& [label, kind] : {std::pair{english ? "Simplify path…" : "Simplifier le tracé…",
                                                    ui::filters::FilterKind::Simplify},
                                          std::pair{english ? "Redraw scan…" : "Redessiner le scan…",
                                                    ui::filters::FilterKind::Redraw}}) {
            for (const char* menu : {"Path", "Filters"}) {
                Bench b(english);
                const std::string title = english ? menu : std::string(menu) == "Path" ? "Tracé" : "Filtres";
                b.app.menu_search.request = menus::MenuTarget{{title}, label};
                app::menu_passes(b.app);
                EXPECT_EQ(b.app.filter_state.kind, kind) << title << " › " << label;
            }
        }
        // File › Open UFO folder…: the folder chosen opens as a file chosen in Open… does.
        Bench b(english);
        auto dialogs = std::make_unique<FolderDialogs>();
        FolderDialogs& d = *dialogs;
        b.app.services.dialogs = std::move(dialogs);
        const std::string open_label = english ? "Open UFO folder…" : "Ouvrir un dossier UFO…";
        const std::vector<std::string> file = {english ? "File" : "Fichier"};
        d.folder = std::optional<std::string>{};
        b.app.menu_search.request = menus::MenuTarget{file, open_label};
        app::menu_passes(b.app);
        EXPECT_EQ(d.title, english ? "Choose a .ufo folder" : "Choisir un dossier .ufo");
        EXPECT_EQ(b.app.documents.size(), 1u) << "a cancelled choice opens nothing";
        d.folder = std::unexpected(std::string("no folder picker"));
        b.app.menu_search.request = menus::MenuTarget{file, open_label};
        app::menu_passes(b.app);
        EXPECT_EQ(d.errors, (std::vector<std::string>{"Quillery"})) << "a dialog that cannot appear says so";
        // A folder that holds no font: the opening reports its error, as for any path.
        app::automation_mode.store(true);
        d.folder = std::optional<std::string>{b.env.dir.path().string()};
        testing::internal::CaptureStderr();
        b.app.menu_search.request = menus::MenuTarget{file, open_label};
        app::menu_passes(b.app);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("erreur"), std::string::npos) << err;
        EXPECT_EQ(b.app.documents.size(), 1u);
    }
}

}  // namespace
}  // namespace quillery
