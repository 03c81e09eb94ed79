// Files the window cannot open, named on its command line: the reader's refusal reaches the
// designer in the window's language, worded when it is shown, whichever thread read the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gui_support.h"

namespace quillery {
namespace {

class OpenRefusedScript : public test::GuiTest {};

TEST_F(OpenRefusedScript, TheReadersRefusalIsInTheWindowsLanguage) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* lang;
        const char* said;
    };
    const std::vector<Case> cases{
        {"empty.quillery", "", "en_US.UTF-8", "Couldn’t open “empty.quillery” : empty file"},
        {"empty.quillery", "", "fr_FR.UTF-8", "Impossible d’ouvrir «\u00a0empty.quillery\u00a0» : fichier vide"},
        {"short.woff", std::string("wOFF") + std::string(10, '\0'), "en_US.UTF-8", "Couldn’t open “short.woff” : not a WOFF file"},
        {"short.woff", std::string("wOFF") + std::string(10, '\0'), "fr_FR.UTF-8",
         "Impossible d’ouvrir «\u00a0short.woff\u00a0» : pas un fichier WOFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.lang);
        test::TempDir dir;
        test::write_file(dir / c.file, c.bytes);
        const test::GuiRun run =
            test::run_interface_script(dir, "wait 3\n", {(dir / c.file).string()}, {std::string("LANG=") + c.lang});
        ASSERT_TRUE(run.screenshot) << run.run.err;
        EXPECT_NE(run.run.err.find(c.said), std::string::npos) << run.run.err;
    }
}

}  // namespace
}  // namespace quillery
