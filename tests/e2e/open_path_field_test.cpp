// File › Open on a machine without zenity: the window says so and offers a path field, and the
// path typed there opens the file.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A folder of links to every program of /usr/bin but zenity, to stand for PATH.
fs::path path_without_zenity(const test::TempDir& dir) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/bin", ec)) {
        if (e.path().filename() == "zenity") continue;
        fs::create_symlink(e.path(), bin / e.path().filename(), ec);
    }
    return bin;
}

class OpenPathField : public test::GuiTest {};

TEST_F(OpenPathField, OpenWithoutZenityOpensTheTypedPath) {
    test::TempDir dir;
    const fs::path source = test::corpus_dir() / "mulish" / "ufo" / "Mulish-Black.ufo";
    const std::string path_env = "PATH=" + path_without_zenity(dir).string();
    // The shortcut brings the field up, and says why.
    const test::GuiRun asked = test::run_interface_script(dir, "wait 10\nkey O cmd\nwaitfor \"Path\"\nwait 5\n", {}, {path_env});
    ASSERT_TRUE(asked.screenshot) << asked.run.err;
    EXPECT_TRUE(asked.has_widget("text-field \"Path\"")) << asked.widgets;
    EXPECT_NE(asked.widgets.find("zenity is not installed"), std::string::npos) << asked.widgets;
    struct Case {
        const char* language;
        const char* field;
        const char* button;
    };
    for (const Case& c : {Case{"en_US.UTF-8", "Path", "Open"}, Case{"fr_FR.UTF-8", "Chemin", "Ouvrir"}}) {
        const std::string script = std::string("wait 10\nkey O cmd\nwaitfor \"") + c.field + "\"\nclick \"" + c.field +
                                   "\"\ntext " + source.string() + "\nwait 5\nclick \"" + c.button + "\"\nwait 60\n";
        const test::GuiRun run = test::run_interface_script(dir, script, {}, {path_env, std::string("LANG=") + c.language});
        ASSERT_TRUE(run.screenshot) << run.run.err;
        // The field is gone and the font is open: its family names the document.
        EXPECT_FALSE(run.has_widget(std::string("text-field \"") + c.field + "\"")) << run.widgets;
        EXPECT_NE(run.widgets.find("Mulish"), std::string::npos) << c.language << "\n" << run.widgets << run.run.err;
    }
}

}  // namespace
}  // namespace quillery
