// The scripts and plug-ins folders on private folders: which files are scripts and in what
// order, and what `plugin.txt` makes of a plug-in.
#include <gtest/gtest.h>

#include "app/ui/scripts/scripts.h"
#include "app_test_util.h"

namespace quillery {
namespace {

namespace scripts = ui::scripts;
namespace fs = std::filesystem;

// Reduces paths to file names, keeping their order, so expectations do not depend on where the
// temporary folder lies.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

TEST(ScriptFolders, ScriptFilesAreLowerCaseLuaInPathOrder) {
    test::TempDir dir;
    // Just the last ending counts, and in lower case: "d.LUA" and "e.lua.bak" are left out,
    // "f.tar.lua" stays, and ".lua" is out as a name with nothing before the ending. "B.lua" sorts
    // before "a.lua" because capitals come first in byte order.
    for (const char* name : {"b.lua", "B.lua", "a.lua", "c.txt", ".lua", "d.LUA", "e.lua.bak", "f.tar.lua"})
        test::write_file(dir / name, "");
    fs::create_directories(dir / "folder.lua");  // the entry's type is not looked at
    EXPECT_EQ(names(scripts::script_files(dir.path())),
              (std::vector<std::string>{"B.lua", "a.lua", "b.lua", "f.tar.lua", "folder.lua"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(scripts::script_files(dir / "missing").empty());
    // One ending is taken off, so inner dots survive.
    EXPECT_EQ(scripts::file_stem_text(dir / "f.tar.lua"), "f.tar");
}

TEST(ScriptFolders, FoldersLieInTheSupportFolderAndComeBackWhenDeleted) {
    // Sends the support folder to a private place; it must exist before scripts_dir() is asked.
    test::HeadlessEnv env;
    const fs::path folder = scripts::scripts_dir();
    EXPECT_EQ(folder, env.dir / "config" / "quillery" / "scripts");
    EXPECT_TRUE(fs::is_directory(folder));
    // Plays a user who deletes the folder while the application runs. refresh_list() has to bring
    // it back and end with an empty list.
    fs::remove_all(folder);
    scripts::ScriptsState state;
    scripts::refresh_list(state);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(state.script_files.empty());
    // An empty list still counts as fresh.
    EXPECT_TRUE(state.list_fresh);
    EXPECT_EQ(scripts::plugins_dir(), env.dir / "config" / "quillery" / "plugins");
}

TEST(ScriptFolders, PluginTextGivesNameAndScripts) {
    test::TempDir dir;
    // The files must exist on disk, because an entry whose script is missing is dropped.
    // "missing.lua" in the table is deliberately not created.
    for (const char* name : {"tidy.lua", "a=b.lua", "x.lua.lua", "round.lua"}) test::write_file(dir / name, "");
    struct Case {
        const char* text;
        // An empty name means that the folder's own name is expected.
        const char* name;
        std::vector<std::pair<std::string, std::string>> scripts;  // label, file name
    };
    // The first "=" ends the key and the next one, if there is one, ends the label, so "script = x
    // = a=b.lua" gives the label "x" and the file "a=b.lua". Without a label the file name serves,
    // and repeated endings all go: "x.lua.lua" gives "x". Keys are case-sensitive, the last name
    // wins, and carriage returns are trimmed.
    const Case cases[] = {
        {"script = Tidy = tidy.lua", "", {{"Tidy", "tidy.lua"}}},
        {"script = tidy.lua", "", {{"tidy", "tidy.lua"}}},
        {"  script=x.lua.lua  ", "", {{"x", "x.lua.lua"}}},
        {"script = x = a=b.lua", "", {{"x", "a=b.lua"}}},
        {"name = Tools\r\nscript = tidy.lua\r\nscript = R = round.lua", "Tools", {{"tidy", "tidy.lua"}, {"R", "round.lua"}}},
        {"name = First\nname = Second\nscript = tidy.lua", "Second", {{"tidy", "tidy.lua"}}},
        {"# comment\nScript = tidy.lua\nNAME = X\nscript = missing.lua\nscript tidy.lua", "", {}},
        {"script = tidy.lua\nscript = round.lua", "", {{"tidy", "tidy.lua"}, {"round", "round.lua"}}},  // last line, no LF
    };
    for (const Case& c : cases) {
        // The description is passed as text; the folder serves to find the script files and to
        // supply the name when the text gives none.
        const scripts::Plugin plugin = scripts::parse_plugin(dir.path(), c.text);
        EXPECT_EQ(plugin.name, *c.name ? std::string(c.name) : dir.path().filename().string()) << c.text;
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& s : plugin.scripts) got.emplace_back(s.label, s.path.filename().string());
        EXPECT_EQ(got, c.scripts) << c.text;
    }
}

TEST(ScriptFolders, PluginsWithoutDescriptionOrScriptsAreLeftOut) {
    test::TempDir dir;
    // Made before "a-plugin" so that creation order cannot pass for sorting. The order follows the
    // folders, not the shown names: by name, "Second" would come before "a-plugin" in byte order.
    fs::create_directories(dir / "b-plugin");
    test::write_file(dir / "b-plugin" / "plugin.txt", "name = Second\nscript = go.lua\n");
    test::write_file(dir / "b-plugin" / "go.lua", "");
    fs::create_directories(dir / "a-plugin");
    test::write_file(dir / "a-plugin" / "plugin.txt", "script = one.lua\nscript = Two = two.lua\n");
    test::write_file(dir / "a-plugin" / "one.lua", "");
    test::write_file(dir / "a-plugin" / "two.lua", "");
    // Holds a script but no description, so it is no plug-in.
    fs::create_directories(dir / "no-description");
    test::write_file(dir / "no-description" / "x.lua", "");
    // Has a description, but its one script does not exist, which leaves nothing to list.
    fs::create_directories(dir / "only-missing");
    test::write_file(dir / "only-missing" / "plugin.txt", "script = gone.lua\n");
    // A loose file beside the plug-in folders is passed over even though its text would be a valid
    // description.
    test::write_file(dir / "loose.txt", "script = x.lua\n");
    const auto plugins = scripts::read_plugins_in(dir.path());
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[0].name, "a-plugin");
    ASSERT_EQ(plugins[0].scripts.size(), 2u);
    EXPECT_EQ(plugins[0].scripts[1].label, "Two");
    EXPECT_EQ(plugins[1].name, "Second");
    EXPECT_TRUE(scripts::read_plugins_in(dir / "missing").empty());
}

}  // namespace
}  // namespace quillery
