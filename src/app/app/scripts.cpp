// The application's side of the scripts run from the interface: what a run reads of the
// active document and how its result becomes one undo step, and the Scripts menu.
#include <map>
#include <utility>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/app/commands/commands.h"
#include "app/lang/lang.h"
#include "core/files/files.h"

namespace quillery::app {

namespace {

namespace fs = std::filesystem;

// The entries of the edit line that name a glyph the script renamed take its new name, as
// after a rename in the inspector. A glyph of `before` whose name `after` lacks was renamed
// when the glyph at its place in `after` has a name `before` lacks; failing that (glyphs
// added or removed around it), when one glyph of such a new name is the same but for its name.
void follow_renames(std::vector<std::string>& line, const model::Font& before, const model::Font& after) {
    std::map<std::string, std::string, std::less<>> renamed;
    for (std::string& entry : line) {
        if (after.glyph_index(entry) || renamed.contains(entry)) continue;
        const auto at = before.glyph_index(entry);
        if (!at) continue;
        const auto is_new = [&](const model::Glyph& g) { return !before.glyph_index(g.name); };
        const model::Glyph* found = nullptr;
        if (*at < after.glyphs.size() && is_new(after.glyphs[*at])) {
            found = &after.glyphs[*at];
        } else {
            model::Glyph unnamed = before.glyphs[*at];
            for (const model::Glyph& g : after.glyphs) {
                if (!is_new(g)) continue;
                unnamed.name = g.name;
                if (unnamed == g) {
                    found = &g;
                    break;
                }
            }
        }
        if (found) renamed.emplace(entry, found->name);
    }
    for (std::string& entry : line)
        if (auto it = renamed.find(entry); it != renamed.end()) entry = it->second;
}

class AppScriptsHost final : public ui::scripts::Host {
public:
    explicit AppScriptsHost(App& app) : app_(app) {}

    ui::scripts::Clock::time_point now() const override { return app_.services.clock->now(); }
    const model::Font& font() const override { return app_.doc().font; }

    std::vector<std::string> selection() const override {
        std::vector<std::string> names;
        const model::Font& font = app_.doc().font;
        for (std::size_t index : app_.targets())
            if (index < font.glyphs.size()) names.push_back(font.glyphs[index].name);
        return names;
    }

    std::string current_master() const override { return app_.doc().master_id; }
    ui::scripts::StartRevision revision() const override { return {app_.active_id, app_.revision}; }
    void set_status(std::string text) override { app_.status = std::move(text); }
    void report_error(std::string_view message) override { app_.report_error(message); }

    void install_result(model::Font font) override {
        app_.checkpoint();
        Document& doc = app_.doc();
        const model::Font before = std::exchange(doc.font, std::move(font));
        doc.font.reindex();
        follow_renames(doc.edit_view.edit_line, before, doc.font);
        if (!doc.font.master_mut(doc.master_id))
            doc.master_id = doc.font.masters.empty() ? std::string() : doc.font.masters.front().id;
        doc.edit_view.sync_with_font(doc.font);
        app_.touch();
    }

    std::expected<std::optional<std::string>, std::string> choose_open_path(const fs::path& folder) override {
        return app_.services.dialogs->open_file({FileFilter{"Lua", {"lua"}}}, folder.string());
    }
    std::expected<std::optional<std::string>, std::string> choose_save_path(const fs::path& folder,
                                                                         std::string_view proposed_name) override {
        return app_.services.dialogs->save_file({FileFilter{"Lua", {"lua"}}}, proposed_name, folder.string());
    }
    void reveal(const fs::path& path) override { files::reveal_in_finder(path); }

private:
    App& app_;
};

}  // namespace

ui::scripts::Host& App::scripts_host() {
    if (!scripts_host_) scripts_host_ = std::make_unique<AppScriptsHost>(*this);
    return *scripts_host_;
}

void App::scripts_command(const std::vector<std::string>& words, std::string_view line) {
    if (words.size() < 2) {
        std::fputs("script : chemin, window ou stop attendu\n", stderr);
        return;
    }
    const std::string& second = words[1];
    if (second == "window") {
        scripts.window_open = true;
    } else if (second == "stop") {
        ui::scripts::request_stop(scripts, scripts_host());
    } else {
        // The answers are the raw text after the path, split at "|".
        std::string_view rest = line;
        const std::size_t command_at = rest.find(words[0]);
        rest.remove_prefix(command_at + words[0].size());
        rest.remove_prefix(rest.find(second) + second.size());
        std::deque<std::string> answers;
        auto trim = [](std::string_view text) {
            constexpr std::string_view space = " \t\n\r\v\f";
            const auto first = text.find_first_not_of(space);
            if (first == std::string_view::npos) return std::string();
            return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
        };
        const std::string all = trim(rest);
        if (!all.empty()) {
            std::size_t start = 0;
            while (true) {
                const std::size_t bar = all.find('|', start);
                answers.push_back(trim(std::string_view(all).substr(start, bar == std::string::npos ? std::string::npos
                                                                                                 : bar - start)));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
        ui::scripts::run_file(scripts, scripts_host(), second, std::move(answers));
    }
}

}  // namespace quillery::app

namespace quillery::menus {

void plugins_submenu(MenuCtx& ctx, const ui::scripts::Plugin& plugin) {
    submenu(ctx, plugin.name, [&] {
        for (const ui::scripts::PluginScript& script : plugin.scripts)
            command_item(ctx, "scripts.run_file", {script.path.string()}, script.label);
    });
}

}  // namespace quillery::menus

namespace quillery::ui::scripts {

void menu_entries(app::Session&, menus::MenuCtx& ctx) {
    quillery::menus::command_item(ctx, "scripts.window");
    quillery::menus::command_item(ctx, "scripts.run_lua");
    const std::vector<fs::path> files = script_files(scripts_dir());
    if (!files.empty()) {
        menus::separator(ctx);
        for (const fs::path& file : files)
            quillery::menus::command_item(ctx, "scripts.run_file", {file.string()}, file_stem_text(file));
    }
    const std::vector<Plugin> plugins = read_plugins();
    if (!plugins.empty()) {
        menus::separator(ctx);
        for (const Plugin& plugin : plugins) quillery::menus::plugins_submenu(ctx, plugin);
    }
    menus::separator(ctx);
    quillery::menus::command_item(ctx, "scripts.plugins_folder");
}

}  // namespace quillery::ui::scripts
