// Crash capture and reports: the last action, locations, reports and their reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "app/plantage/plantage.h"
#include "core/edit/edit.h"
#include "core/files/files.h"
#include "core/panic/panic.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A label keeps what follows the last separator, without the ellipsis or outer blanks; a script
// entry gets a prefix with a no-break space. Choosing a tool gives no label, nor does an entry
// left empty once its ellipsis is gone.
TEST(Plantage, LastActionLabels) {
    // Taken before the first action is set, so the time limit excludes none of the rows and the
    // text alone decides the result.
    const auto before = std::chrono::steady_clock::now();
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Édition › Aligner › Aligner à gauche…", "Aligner à gauche"},
        {"Scripts › mon script", "Script\u00a0: mon script"},
        {"scénario : bold 20 ", "bold 20"},
        {"outil Plume", std::nullopt},
        {"panneau › Supprimer", "Supprimer"},
        {"Fichier › …", std::nullopt},
    };
    for (const auto& [text, label] : cases) {
        plantage::set_last_action(text);
        EXPECT_EQ(plantage::last_action_since(before), label) << text;
    }
    EXPECT_EQ(plantage::last_action_since(std::chrono::steady_clock::now() + std::chrono::seconds(1)), std::nullopt);
}

TEST(Plantage, PanicsAreRecordedWithTheirPlaceExceptInsideAGuardedBooleanAttempt) {
    // The hook must be in place before a panic is reported, and the record is then emptied so that
    // an earlier test's panic can't be read here.
    plantage::install_hook();
    (void)plantage::take_caught();
    panic::report({"contour perdu", "/home/u/q/app/src/ui/side.cpp", 12});
    // Taking the record also empties it; the check for nothing after the guarded panic relies on
    // that.
    EXPECT_EQ(plantage::take_caught(), "contour perdu (app/src/ui/side.cpp:12)");
    {
        const edit::SweepGuard guard;
        panic::report({"tentative ratée", "/x/src/edit/sweep.cpp", 40});
    }
    EXPECT_EQ(plantage::take_caught(), std::nullopt);
    // A panic on another thread is recorded too: the guard belongs to the thread that set it.
    const edit::SweepGuard guard;
    // The join comes before the read, so the other thread has finished recording by then.
    std::thread([] { panic::report({"ailleurs", "b.cpp", 1}); }).join();
    EXPECT_EQ(plantage::take_caught(), "ailleurs (b.cpp:1)");
}

TEST(Plantage, LocationsTextsAndEncoding) {
    // The text starts one folder above the last "src". Without a "src" the last two components
    // stay, and backslashes become slashes.
    EXPECT_EQ(plantage::location_text("/home/u/q/app/src/ui/side.cpp"), "app/src/ui/side.cpp");
    EXPECT_EQ(plantage::location_text("/a/src/b/src/c.cpp"), "b/src/c.cpp");
    EXPECT_EQ(plantage::location_text("/opt/build/x.cpp"), "build/x.cpp");
    EXPECT_EQ(plantage::location_text("src/x.cpp"), "src/x.cpp");
    EXPECT_EQ(plantage::location_text("C:\\w\\src\\a.cpp"), "w/src/a.cpp");
    // Encoding works on UTF-8 bytes, so "é" becomes two escapes, while letters, digits and "-._~"
    // pass through.
    EXPECT_EQ(plantage::percent_encode("é &a-._~Z9"), "%C3%A9%20%26a-._~Z9");
    // A path is cut to its last component and loses a trailing slash; a lone "/" or "~" and the
    // double space survive.
    EXPECT_EQ(plantage::clean_paths("ouvrir /home/u/f.quillery  et ~/x/ puis / ~"), "ouvrir f.quillery  et x puis / ~");
    // The time of day is in UTC: this value lies 22530 seconds after midnight, which is 6 h 15 min
    // 30 s.
    EXPECT_EQ(plantage::stamp(1797315330), "2026-12-15_061530");
}

TEST(Plantage, ReportsAreWrittenReadAndKeptToTwenty) {
    test::TempDir dir;
    test::EnvGuard guard{"QUILLERY_SECOURS_DIR"};
    ::setenv("QUILLERY_SECOURS_DIR", (dir / "secours").c_str(), 1);
    const fs::path reports = dir / "plantages";
    fs::create_directories(reports);
    // Names sort by age, and 10 + i keeps the number at two digits. With the new report there are
    // 26, of which 20 may stay.
    for (int i = 0; i < 25; ++i) test::write_file(reports / ("2000-01-01_0000" + std::to_string(10 + i) + ".txt"), "x");
    test::write_file(reports / "keep.log", "x");
    plantage::set_last_action("Fichier › Ouvrir /home/u/secret/f.quillery");
    plantage::on_panic("index out of range", "/w/quillery/src/app/app/frame.cpp", 12);
    auto written = plantage::write_report({"Serif", {}, std::nullopt, 3});
    ASSERT_TRUE(written);
    EXPECT_EQ(plantage::report_names(reports).size(), 20u);
    EXPECT_TRUE(fs::exists(reports / "keep.log"));
    const std::string text = *files::read_text(*written);
    EXPECT_NE(text.find("\nErreur : index out of range (quillery/src/app/app/frame.cpp:12)\n"), std::string::npos);
    EXPECT_NE(text.find("\nDernière action : Fichier › Ouvrir f.quillery\n"), std::string::npos);
    EXPECT_NE(text.find("\nFonte : Serif · 3 glyphes · jamais enregistrée\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nCopies de secours : aucune\n"));
    EXPECT_TRUE(fs::exists(dir / "secours" / ("plantage-" + std::to_string(::getpid()))));
    // The first report used up the recorded panic, so this one falls back to the "non relevé"
    // summary checked below.
    auto second = plantage::write_report({"Serif", {"Serif (0001)"}, std::string("f.quillery"), 3});
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *written) << "two reports of one second keep their own files";
    EXPECT_EQ(plantage::latest_report_path(), second);
    auto entry = plantage::report_entry(reports, second->filename().string());
    EXPECT_EQ(entry.summary, "erreur interne (message non relevé)");
}

TEST(Plantage, ReportEntries) {
    test::TempDir dir;
    test::write_file(dir / "2026-12-15_050243.txt", "Quillery\r\nErreur : boom\r\n");
    test::write_file(dir / "notes.txt", "first line\nsecond\n");
    test::write_file(dir / "a_12.txt", "");
    auto e = plantage::report_entry(dir.path(), "2026-12-15_050243.txt");
    // Only a name shaped like a stamp becomes a date and time; other names lose just their
    // extension.
    EXPECT_EQ(e.label, "2026-12-15 05:02");
    // The summary is the text after "Erreur :", without the carriage return. A file with no such
    // line gives its first line, and an empty or missing one gives an empty summary.
    EXPECT_EQ(e.summary, "boom");
    e = plantage::report_entry(dir.path(), "notes.txt");
    EXPECT_EQ(e.label, "notes");
    EXPECT_EQ(e.summary, "first line");
    e = plantage::report_entry(dir.path(), "a_12.txt");
    EXPECT_EQ(e.label, "a_12");
    EXPECT_EQ(e.summary, "");
    EXPECT_EQ(plantage::report_entry(dir.path(), "missing.txt").summary, "");
}

}  // namespace
}  // namespace quillery
