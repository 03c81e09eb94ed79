// Services in the real window under Xvfb: the crash reports window, and a second start
// handing a file and then a companion link to the instance already running.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

class ServicesWindow : public test::GuiTest {};

struct Harnessed {
    test::RunResult run;
    std::optional<platform::Image> image;
    std::string widgets;
    bool has(const std::string& start) const {
        std::istringstream in(widgets);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(start)) return true;
        return false;
    }
};

Harnessed services_window_run_harness(const test::TempDir& dir, std::vector<std::string> args) {
    std::vector<std::string> program = {QUILLERY_FRAME_HARNESS, "--shot=" + (dir / "shot.png").string(),
                                        "--widgets=" + (dir / "widgets.txt").string()};
    program.insert(program.end(), args.begin(), args.end());
    Harnessed h;
    h.run = test::run_under_xvfb(program, {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                           "QUILLERY_SECOURS_DIR=" + (dir / "secours").string(), "LANG=en_US.UTF-8",
                                           "LC_ALL", "LANGUAGE"});
    h.image = test::read_png(dir / "shot.png");
    if (auto text = files::read_text(dir / "widgets.txt")) h.widgets = *text;
    return h;
}

TEST_F(ServicesWindow, CrashReportsListedNewestFirstAndDeleted) {
    test::TempDir dir;
    const auto reports = dir / "plantages";
    std::filesystem::create_directories(reports);
    test::write_file(reports / "2026-11-02_093015.txt", "Quillery 1.3.0\nErreur : index hors limites\n");
    test::write_file(reports / "2026-12-01_181204.txt", "Quillery 1.3.0\nErreur : division par zéro\n");
    test::write_file(reports / "notes.md", "kept");

    const Harnessed shown = services_window_run_harness(dir, {"--crash-reports", "--demo"});
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    EXPECT_TRUE(shown.has("label \"2026-12-01 18:12\"")) << shown.widgets;
    EXPECT_TRUE(shown.has("label \"2026-11-02 09:30\"")) << shown.widgets;
    EXPECT_LT(shown.widgets.find("2026-12-01 18:12"), shown.widgets.find("2026-11-02 09:30")) << "newest first";
    EXPECT_NE(shown.widgets.find("division par zéro"), std::string::npos) << shown.widgets;
    EXPECT_TRUE(shown.has("button \"Send the latest to Marblecove\"")) << shown.widgets;
    EXPECT_TRUE(shown.has("button \"Open the folder\""));
    ASSERT_TRUE(shown.image);
    EXPECT_FALSE(test::is_blank(*shown.image));

    const Harnessed deleted = services_window_run_harness(dir, {"--crash-reports", "--demo", "--click=Delete all"});
    ASSERT_EQ(deleted.run.status, 0) << deleted.run.err;
    EXPECT_NE(deleted.run.out.find("status=Crash reports deleted."), std::string::npos) << deleted.run.out;
    EXPECT_FALSE(std::filesystem::exists(reports / "2026-12-01_181204.txt"));
    EXPECT_FALSE(std::filesystem::exists(reports / "2026-11-02_093015.txt"));
    EXPECT_TRUE(std::filesystem::exists(reports / "notes.md")) << "only reports are deleted";
    // The window stays open and now says the list is empty, without the send button.
    EXPECT_TRUE(deleted.has("paragraph \"No crash recorded.\"") || deleted.widgets.find("No crash recorded.") != std::string::npos)
        << deleted.widgets;
    EXPECT_FALSE(deleted.has("button \"Send the latest to Marblecove\"")) << deleted.widgets;
    EXPECT_TRUE(deleted.has("button \"Delete all\""));
}

// Two starts on one display: the first plays a script that waits for the handed-over
// file and then for the companion link; the second start hands over a file and exits 0,
// the third a link naming glyphs of that font.
TEST_F(ServicesWindow, SecondStartHandsItsFileAndLinkOver) {
    test::TempDir dir;
    const auto run_dir = dir / "run";
    std::filesystem::create_directories(run_dir);
    ::chmod(run_dir.c_str(), 0700);
    const auto handed = dir / "Handed.quillery";
    {
        model::Font font;
        font.info.family = "Handed";
        for (auto [name, code] : {std::pair{"A", 0x41u}, {"B", 0x42u}}) {
            auto glyph = model::Glyph::make(name, code);
            glyph.layers.emplace(font.masters.front().id, model::Layer{});
            font.add_glyph(std::move(glyph));
        }
        font.reindex();
        ASSERT_TRUE(project::save(font, handed));
    }
    test::write_file(dir / "script.txt", "waitfor \"Handed.quillery\" 6000\n"
                                         "waitfor \"From Quillery Control: B A\" 6000\n");
    const std::string shell =
        "\"$Q\" --script=\"$D/script.txt\" --screenshot=\"$D/shot.png\" --dump >\"$D/first.out\" 2>\"$D/first.err\" &\n"
        "first=$!\n"
        "n=0\n"
        "while [ -z \"$(ls \"$XDG_RUNTIME_DIR\")\" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
        "timeout 60 \"$Q\" \"$F\"; echo \"second=$?\"\n"
        "timeout 60 \"$Q\" \"$URL\"; echo \"third=$?\"\n"
        "wait $first; echo \"first=$?\"\n";
    const std::string url = "quillery://glyphes?fichier=" + handed.string() + "&famille=Handed&noms=B+A";
    const test::RunResult run = test::run_under_xvfb(
        {"/bin/sh", "-c", shell},
        {"Q=" + test::quillery_exe(), "D=" + dir.path().string(), "F=" + handed.string(), "URL=" + url,
         "XDG_RUNTIME_DIR=" + run_dir.string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
         "QUILLERY_WIDGETS_DUMP=" + (dir / "widgets.txt").string(), "QUILLERY_SECOURS_DIR", "LANG=en_US.UTF-8",
         "LC_ALL", "LANGUAGE"});
    const std::string first_err = files::read_text(dir / "first.err").value_or("");
    ASSERT_EQ(run.status, 0) << run.out << run.err << first_err;
    EXPECT_NE(run.out.find("second=0"), std::string::npos) << run.out << first_err;
    EXPECT_NE(run.out.find("third=0"), std::string::npos) << run.out << first_err;
    EXPECT_NE(run.out.find("first=0"), std::string::npos) << run.out << first_err;
    EXPECT_EQ(first_err.find("introuvable"), std::string::npos) << first_err;

    const std::string widgets = files::read_text(dir / "widgets.txt").value_or("");
    auto line = [&](const std::string& start) {
        std::istringstream in(widgets);
        for (std::string l; std::getline(in, l);)
            if (l.starts_with(start + " ")) return l;
        return std::string();
    };
    EXPECT_TRUE(line("tab \"Handed.quillery\"").ends_with(" selected")) << widgets;
    EXPECT_TRUE(line("tab \"Edit\"").ends_with(" selected")) << widgets;
    EXPECT_NE(widgets.find("\"From Quillery Control: B A\""), std::string::npos) << widgets;
    // The edit line holds the glyphs in the order asked.
    const std::string dump = files::read_text(dir / "first.out").value_or("");
    EXPECT_NE(dump.find("texte"), std::string::npos) << dump;
    EXPECT_NE(dump.find("texte [\"B\", \"A\"]"), std::string::npos) << dump;
    // The listener removed its socket on the way out.
    EXPECT_TRUE(std::filesystem::is_empty(run_dir));
}

}  // namespace
}  // namespace quillery
