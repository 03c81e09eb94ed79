// The scripts and plug-ins folders of the support folder: where they lie, what they list,
// and the `plugin.txt` description of a plug-in. Nothing here reports an error: what cannot
// be read gives fewer entries.
#include <algorithm>

#include "app/settings/settings.h"
#include "app/ui/scripts/scripts.h"
#include "core/files/files.h"

namespace quillery::ui::scripts {

namespace {

// A failure to create the folder is dropped and the path returned all the same; the listing
// functions then find nothing there. An existing folder is left as it is.
fs::path made_folder(const char* name) {
    fs::path folder = settings::app_support_dir() / name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// Returns a view into the argument, so the caller's text must outlive it. "  a b " gives "a b";
// blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

bool names_regular_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);  // follows links
}

}  // namespace

fs::path scripts_dir() { return made_folder("scripts"); }
fs::path plugins_dir() { return made_folder("plugins"); }

std::string file_name_text(const fs::path& path) { return settings::lossy_utf8(path.filename().native()); }

std::string file_stem_text(const fs::path& path) { return settings::lossy_utf8(path.stem().native()); }

std::vector<fs::path> script_files(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // ".lua" alone is a hidden name without extension; the test is on the exact lower case.
        if (it->path().extension() == ".lua") out.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting keeps the list stable from one refresh to
    // the next.
    std::sort(out.begin(), out.end());
    return out;
}

void refresh_list(ScriptsState& state) {
    state.script_files = script_files(scripts_dir());
    state.list_fresh = true;
}

// Reads `key=value` lines. The folder's name stands in until a `name` line replaces it, and the
// last such line wins. Keys are case-sensitive; lines without "=" and unknown keys are skipped.
Plugin parse_plugin(const fs::path& folder, std::string_view text) {
    Plugin plugin;
    plugin.name = settings::lossy_utf8(folder.filename().native());
    std::size_t start = 0;
    // The bound is inclusive so that an empty text, or the empty rest after a final line feed,
    // still counts as a last line; the `last` flag ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        const auto equals = line.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view key = trimmed(line.substr(0, equals));
            const std::string_view rest = line.substr(equals + 1);
            if (key == "name") {
                plugin.name = std::string(trimmed(rest));
            } else if (key == "script") {
                std::string label;
                std::string file;
                // A second "=" separates label from file: "script=Clean up=clean.lua" gives the
                // label "Clean up" and the file "clean.lua". Further equals signs belong to the
                // file. Without a second one the file serves as label, less its ending:
                // "clean.lua" is shown as "clean".
                if (const auto second = rest.find('='); second != std::string_view::npos) {
                    label = trimmed(rest.substr(0, second));
                    file = trimmed(rest.substr(second + 1));
                } else {
                    file = trimmed(rest);
                    label = file;
                    while (label.ends_with(".lua")) label.resize(label.size() - 4);
                }
                const fs::path path = folder / file;  // an absolute file replaces the folder
                // The empty test comes first because joining an empty name gives the folder
                // itself. An entry whose file doesn't exist is left out.
                if (!file.empty() && names_regular_file(path)) plugin.scripts.push_back({std::move(label), path});
            }
        }
        if (last) break;
    }
    return plugin;
}

// Collects and sorts the subfolders first, then parses each, so plug-ins come in path order and
// not by their displayed name. A folder that can't be opened gives an empty list.
std::vector<Plugin> read_plugins_in(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (!ec) {
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code kind;
            // Has its own error code, so an entry that can't be examined is skipped without ending
            // the iteration, which watches `ec`.
            if (fs::is_directory(it->path(), kind)) folders.push_back(it->path());
        }
    }
    std::sort(folders.begin(), folders.end());
    std::vector<Plugin> out;
    for (const fs::path& plugin_folder : folders) {
        auto text = files::read_text(plugin_folder / "plugin.txt");
        if (!text) continue;
        Plugin plugin = parse_plugin(plugin_folder, *text);
        // A plug-in left without a single usable script is dropped, even if its description was
        // readable.
        if (!plugin.scripts.empty()) out.push_back(std::move(plugin));
    }
    return out;
}

std::vector<Plugin> read_plugins() { return read_plugins_in(plugins_dir()); }

}  // namespace quillery::ui::scripts
