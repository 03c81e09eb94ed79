// The body of the Scripts menu: entries of the application's command table, handed to the
// road the menu pass holds, listed afresh each time.
#include "app/ui/menus/menus.h"
#include "app/ui/scripts/session_host.h"

namespace quillery::ui::scripts {

namespace {

void command_item(menus::MenuCtx& ctx, std::string_view id, std::vector<std::string> words = {},
                  std::string_view label = {}) {
    if (ctx.command) ctx.command(ctx, menus::CommandEntry{id, std::move(words), label, {}});
}

// One plug-in's submenu, titled with its name: an entry per script, which runs it.
void plugin_submenu(menus::MenuCtx& ctx, const Plugin& plugin) {
    menus::submenu(ctx, plugin.name, [&] {
        for (const PluginScript& script : plugin.scripts)
            command_item(ctx, "scripts.run_file", {script.path.string()}, script.label);
    });
}

}  // namespace

void menu_entries(app::Session&, menus::MenuCtx& ctx) {
    command_item(ctx, "scripts.window");
    command_item(ctx, "scripts.run_lua");
    const std::vector<fs::path> files = script_files(scripts_dir());
    if (!files.empty()) {
        menus::separator(ctx);
        for (const fs::path& file : files) command_item(ctx, "scripts.run_file", {file.string()}, file_stem_text(file));
    }
    const std::vector<Plugin> plugins = read_plugins();
    if (!plugins.empty()) {
        menus::separator(ctx);
        for (const Plugin& plugin : plugins) plugin_submenu(ctx, plugin);
    }
    menus::separator(ctx);
    command_item(ctx, "scripts.plugins_folder");
}

}  // namespace quillery::ui::scripts
