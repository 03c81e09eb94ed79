// The report of an opened .glyphs file on the real window: longer than the status line, it is
// cut there, and the pointer over it shows it whole in a tooltip.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/gui_support.h"

namespace quillery {
namespace {

class ImportReportScript : public test::GuiTest {};

TEST_F(ImportReportScript, TheCutReportIsShownWholeUnderThePointer) {
    const std::filesystem::path mulish = test::corpus_dir() / "mulish" / "Mulish.glyphs";
    if (!std::filesystem::exists(mulish)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "wait 3\nmove 120 850\nwait 40\n", {mulish.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_TRUE(run.screenshot) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
        std::filesystem::copy_file(dir / "screenshot.png", std::filesystem::path(keep) / "import-report.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The report the opening printed is the status entry's name, whole, beside the cut text it shows.
    const std::size_t at = run.run.err.find("import : ");
    ASSERT_NE(at, std::string::npos) << run.run.err;
    const std::string report = run.run.err.substr(at + 9, run.run.err.find('\n', at) - at - 9);
    const std::string line = run.widget_line("label \"" + report + "\"");
    ASSERT_FALSE(line.empty()) << report << "\n" << run.widgets;
    EXPECT_NE(line.find(" shows=\"Mulish.glyphs"), std::string::npos) << line;
    EXPECT_NE(line.find("…"), std::string::npos) << line;
    EXPECT_NE(report.find("are not kept."), std::string::npos) << report;
}

}  // namespace
}  // namespace quillery
