// The export window in the real program under Xvfb: Ctrl+E opens it, the outline and package
// buttons are clicked, an automation line starts the run, and the folder then holds exactly
// the planned files, each accepted by ots-sanitize; the run's log is echoed to standard error.
// On Mulish the progress widget's Cancel stops the run between two files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/cff/cff.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "app/theme/theme.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
        if (!fs::exists("/usr/bin/ots-sanitize")) GTEST_SKIP() << "opentype-sanitizer is not installed";
        fs::create_directories(out);
    }
    test::TempDir dir;
    const fs::path out = dir / "out";
};

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::set<std::string> table_tags(const fs::path& file) {
    std::set<std::string> tags;
    const auto bytes = files::read_bytes(file);
    if (!bytes) return tags;
    const auto parsed = cff::parse_sfnt(cff::Bytes(bytes->begin(), bytes->end()));
    if (!parsed) return tags;
    for (const auto& t : parsed->tables) tags.insert(cff::tag_text(t.tag));
    return tags;
}

// The log lines the window echoed ("export : …"), in order.
std::vector<std::string> echoed(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("export : ") && !line.starts_with("export : dossier ")) lines.push_back(line.substr(9));
    return lines;
}

// Every font and package: TrueType, OpenType, variable, WOFF2.
void expect_sane(const fs::path& folder) {
    for (const std::string& name : names_in(folder)) {
        const auto r = test::run_program({"/usr/bin/ots-sanitize", (folder / name).string()});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
    }
}

// Both outline kinds, WOFF2, and the masters that the automation line adds.
std::set<std::string> planned(const std::string& stem, const std::vector<std::string>& instances,
                              const std::vector<std::string>& master_styles) {
    std::set<std::string> out = {stem + "-Variable.ttf", stem + "-Variable.woff2"};
    for (const auto& style : instances)
        for (const char* ext : {".ttf", ".otf", ".woff2"}) out.insert(stem + "-" + style + ext);
    for (const auto& style : master_styles)
        for (const char* ext : {".ttf", ".otf", ".woff2"}) out.insert(stem + "-" + style + ext);
    return out;
}

const char* const both_and_woff2 =
    "key E cmd\n"
    "waitfor \"FILES PRODUCED\"\n"
    "click \"both\"\n"
    "click \"WOFF2\"\n"
    "wait 3\n";

TEST_F(ExportWindow, DemoFontBothOutlinesAndWoff2) {
    const std::string script = std::string(both_and_woff2) + "action export " + out.string() +
                               "\nwaitfor \"Open the folder\" 20000\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fs::copy_file(dir / "screenshot.png", fs::temp_directory_path() / "quillery-export-window.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(names_in(out), planned("QuilleryDemo", {"Regular", "Medium", "Bold"}, {"Regular-Master", "Bold-Master"}))
        << run.run.err;
    expect_sane(out);
    const auto variable = table_tags(out / "QuilleryDemo-Variable.ttf");
    EXPECT_TRUE(variable.contains("fvar") && variable.contains("gvar"));
    EXPECT_TRUE(table_tags(out / "QuilleryDemo-Medium.otf").contains("CFF "));
    const auto lines = echoed(run.run.err);
    EXPECT_EQ(lines.size(), 17u) << run.run.err;
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with('!')) << line;
    EXPECT_NE(run.run.err.find("export : dossier " + out.string() + "\n"), std::string::npos) << run.run.err;
    // The window as it ends: both outline kinds chosen, WOFF2 ticked, the log shown.
    EXPECT_TRUE(run.widget_line("toggle \"both\"").ends_with(" selected")) << run.widgets;
    EXPECT_TRUE(run.widget_line("toggle \"WOFF2\"").ends_with(" selected")) << run.widgets;
    EXPECT_TRUE(run.has_widget("button \"Open the folder\"")) << run.widgets;
}

TEST_F(ExportWindow, HintedStaticTrueTypeFiles) {
    if (!fs::exists("/usr/bin/ttfautohint")) GTEST_SKIP() << "ttfautohint is not installed";
    const std::string script = "key E cmd\nwaitfor \"FILES PRODUCED\"\naction export " + out.string() +
                               " hint\nwaitfor \"Open the folder\" 20000\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    const std::set<std::string> expected = {"QuilleryDemo-Variable.ttf", "QuilleryDemo-Regular.ttf",
                                            "QuilleryDemo-Medium.ttf",   "QuilleryDemo-Bold.ttf",
                                            "QuilleryDemo-Regular-Master.ttf", "QuilleryDemo-Bold-Master.ttf"};
    ASSERT_EQ(names_in(out), expected) << run.run.err;
    for (const std::string& name : expected) {
        const auto tags = table_tags(out / name);
        const bool hinted = tags.contains("fpgm") && tags.contains("prep");
        EXPECT_EQ(hinted, name != "QuilleryDemo-Variable.ttf") << name;
    }
    expect_sane(out);
    for (const std::string& line : echoed(run.run.err)) EXPECT_FALSE(line.starts_with('!')) << line;
}

const fs::path export_window_mulish = fs::path(QUILLERY_CORPUS_DIR) / "mulish" / "ufo" / "Mulish.designspace";
const std::vector<std::string> mulish_instances = {"ExtraLight", "Light", "Regular", "Medium", "SemiBold",
                                                   "Bold", "ExtraBold", "Black", "ExtraBlack"};

TEST_F(ExportWindow, MulishDesignspace) {
    if (!fs::exists(export_window_mulish)) GTEST_SKIP() << "the corpus has no Mulish";
    const std::string script = std::string(both_and_woff2) + "action export " + out.string() +
                               "\nwaitfor \"Open the folder\" 200000\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {export_window_mulish.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_EQ(names_in(out), planned("Mulish", mulish_instances, {"ExtraLight-Master", "Bold-Master", "Black-Master"}))
        << run.run.err;
    expect_sane(out);
    const auto variable = table_tags(out / "Mulish-Variable.ttf");
    EXPECT_TRUE(variable.contains("fvar") && variable.contains("gvar"));
    for (const std::string& line : echoed(run.run.err)) EXPECT_FALSE(line.starts_with('!')) << line;
}

TEST_F(ExportWindow, MulishCancelStopsBetweenFilesAndANewRunStarts) {
    if (!fs::exists(export_window_mulish)) GTEST_SKIP() << "the corpus has no Mulish";
    const fs::path again = dir / "again";
    fs::create_directories(again);
    const std::string script = std::string(both_and_woff2) + "action export " + out.string() +
                               "\nwaitfor \"*KB)\" 200000\nclick \"Cancel\"\nwaitfor \"Open the folder\" 200000\n"
                               "action export " + again.string() + "\nwaitfor \"Cancel\" 2000\nwait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {export_window_mulish.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    fs::copy_file(dir / "screenshot.png", fs::temp_directory_path() / "quillery-export-running.png",
                  fs::copy_options::overwrite_existing);
    // The first run's last line is the cancellation line; the second run may already have
    // written a file when the program ends, so only what the log says before it started counts.
    const auto second = run.run.err.find("export : dossier " + again.string());
    ASSERT_NE(second, std::string::npos) << run.run.err;
    const auto lines = echoed(run.run.err.substr(0, second));
    ASSERT_FALSE(lines.empty()) << run.run.err;
    EXPECT_EQ(lines.back(), "! export cancelled: the files already written stay in the folder.") << run.run.err;
    // The written files are the first ones of the planned order, each font with its package.
    std::vector<std::string> order = {"Mulish-Variable.ttf", "Mulish-Variable.woff2"};
    for (const auto& style : mulish_instances)
        for (const char* ext : {".ttf", ".woff2", ".otf"}) order.push_back("Mulish-" + style + ext);
    const auto written = names_in(out);
    ASSERT_FALSE(written.empty());
    EXPECT_LT(written.size(), order.size()) << "the run stopped early";
    EXPECT_EQ(written, std::set<std::string>(order.begin(), order.begin() + std::min(written.size(), order.size())));
    // The second run started: the progress widget showed again.
    EXPECT_TRUE(run.has_widget("button \"Cancel Export\"")) << run.widgets;
    expect_sane(out);
}

// Feature code that does not parse: every font of the run fails, the window's summary says
// where the code stopped (file, line, column) and which fonts it stopped, and the list of
// files produced no longer names the fonts that were not written.
TEST_F(ExportWindow, FeatureErrorsAreSummedUpAndFailedFontsAreNotListed) {
    model::Font font = demo::font();
    font.features = "languagesystem DFLT dflt;\n\nfeature liga {\n    sub H by ;\n} liga;\n";
    const fs::path file = dir / "broken.quillery";
    ASSERT_TRUE(project::save(font, file));
    const std::string script = "key E cmd\nwaitfor \"FILES PRODUCED\"\naction export " + out.string() +
                               "\nwaitfor \"Open the folder\" 20000\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {file.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "export-feature-errors.png",
                      fs::copy_options::overwrite_existing);
    EXPECT_TRUE(names_in(out).empty()) << run.run.err;
    EXPECT_TRUE(run.has_widget("label \"FEATURE CODE ERRORS\"")) << run.widgets;
    const std::string summary = run.widget_line("label \"features.fea, line 4, column 14:");
    ASSERT_FALSE(summary.empty()) << run.widgets;
    EXPECT_NE(summary.find("QuilleryDemo-Variable.ttf"), std::string::npos) << summary;
    EXPECT_EQ(run.widgets.find("label \"QuilleryDemo-Variable.ttf"), std::string::npos) << run.widgets;
    EXPECT_TRUE(run.has_widget("label \"No file was written by this export.\""));
}

// An aalt that names a feature the code lacks: both files are written and listed, the log says
// what their code left out, in the window's language, and the summary counts no error.
TEST_F(ExportWindow, AWarningOfTheFeatureCodeIsLoggedAndTheFontIsWritten) {
    const fs::path file = dir / "Warned.glyphs";
    test::write_file(file, R"({
.formatVersion = 3;
familyName = Warned;
features = (
{automatic = 1; code = "feature salt;\nfeature half;\n"; tag = aalt;},
{code = "sub a by b;"; tag = salt;}
);
fontMaster = ({id = m; name = Regular;});
glyphs = (
{glyphname = a; layers = ({layerId = m; width = 500;}); unicode = 97;},
{glyphname = b; layers = ({layerId = m; width = 500;}); unicode = 98;}
);
unitsPerEm = 1000;
})");
    const std::string script = "key E cmd\nwaitfor \"FICHIERS PRODUITS\"\nclick \"les deux\"\nwait 3\naction export " +
                               out.string() + "\nwaitfor \"Ouvrir le dossier\" 20000\nwait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {file.string()}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(dir / "screenshot.png", fs::path(keep) / "export-feature-warning.png", fs::copy_options::overwrite_existing);
    EXPECT_EQ(names_in(out), (std::set<std::string>{"Warned-Regular.ttf", "Warned-Regular.otf"}));
    expect_sane(out);
    const std::string warning = "code de features : feature aalt, ligne 2 : la feature half n’est pas définie";
    std::vector<std::string> warned;
    for (const std::string& line : echoed(run.run.err))
        if (line.starts_with("! ")) warned.push_back(line);
    EXPECT_EQ(warned, (std::vector<std::string>{"! Warned-Regular.ttf : " + warning, "! Warned-Regular.otf : " + warning}))
        << run.run.err;
    EXPECT_TRUE(run.has_widget("label \"! Warned-Regular.ttf : " + warning + "\"")) << run.widgets;
    EXPECT_FALSE(run.has_widget("label \"ERREURS DU CODE DE FEATURES\"")) << run.widgets;
}

// The rectangle of a widget line of the dump ("kind \"label\" x y w h ..."), in points.
struct DumpRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};
DumpRect export_dump_rect(const std::string& line) {
    DumpRect r;
    const auto close = line.find("\" ");
    if (close != std::string::npos) std::sscanf(line.c_str() + close + 2, "%f %f %f %f", &r.x, &r.y, &r.w, &r.h);
    return r;
}

// The Export window opened over the font grid keeps the grid's drawing under it: the cell the
// arrows moved the grid's focus and selection to, under the window, shows through nowhere (its
// pixels there are those of the same window over a grid whose focus is elsewhere), while the
// same cell without the window draws its accent border there.
TEST(ExportWindowOverGrid, TheFocusedCellIsDrawnUnderTheWindow) {
    if (!test::xvfb_available()) GTEST_SKIP() << "xvfb-run is not installed";
    test::TempDir bare_dir, over_dir, elsewhere_dir;
    const std::string to_n = "click \"o\"\nkey ArrowRight\nkey ArrowRight\nwait 3\n";
    const std::string open_export = "waitfor \"H\"\nkey E cmd\nwaitfor \"FILES PRODUCED\"\n";
    const test::GuiRun bare = test::run_interface_script(bare_dir, "waitfor \"H\"\n" + to_n, {"--demo"});
    const test::GuiRun over = test::run_interface_script(over_dir, open_export + to_n, {"--demo"});
    const test::GuiRun elsewhere = test::run_interface_script(elsewhere_dir, open_export + "click \"o\"\nwait 3\n", {"--demo"});
    for (const test::GuiRun* run : {&bare, &over, &elsewhere}) {
        ASSERT_EQ(run->run.status, 0) << run->run.err;
        ASSERT_TRUE(run->screenshot) << run->run.err;
    }
    if (const char* keep = std::getenv("QUILLERY_SHOTS"))
        fs::copy_file(over_dir / "screenshot.png", fs::path(keep) / "export-over-grid.png", fs::copy_options::overwrite_existing);
    const std::string cell_line = over.widget_line("list-row \"n  U+006E\"");
    ASSERT_FALSE(cell_line.empty()) << over.widgets;
    EXPECT_NE(cell_line.find(" selected"), std::string::npos) << cell_line;
    EXPECT_NE(bare.widget_line("list-row \"n  U+006E\"").find(" selected"), std::string::npos) << bare.widgets;
    EXPECT_NE(elsewhere.widget_line("list-row \"o  U+006F\"").find(" selected"), std::string::npos) << elsewhere.widgets;

    // The cell lies inside the window: between its first section title and its Export button,
    // and across its widest line.
    const DumpRect cell = export_dump_rect(cell_line);
    const DumpRect top = export_dump_rect(over.widget_line("label \"FORMATS\""));
    const DumpRect bottom = export_dump_rect(over.widget_line("button \"Export\""));
    const DumpRect wide = export_dump_rect(over.widget_line("label \"The variable font stays TrueType"));
    ASSERT_GT(cell.w, 0.f) << cell_line;
    ASSERT_TRUE(top.w > 0.f && bottom.w > 0.f && wide.w > 0.f) << over.widgets;
    ASSERT_TRUE(cell.x - 4.f > wide.x && cell.x + cell.w + 4.f < wide.x + wide.w && cell.y - 4.f > top.y &&
                cell.y + cell.h + 4.f < bottom.y)
        << cell_line;

    // The screenshots are in points at the window's scale of 1 on Xvfb. The band 4 points either
    // side of the cell's edge holds its frame and the focus ring; the window's own widgets there
    // (its accent-filled choices among them) are the same in both runs with the window.
    const theme::Rgba accent = theme::palette(false)[theme::Accent];
    const std::array<std::uint8_t, 3> accent_rgb = {accent.r, accent.g, accent.b};
    std::size_t band = 0, accent_without_window = 0, differing = 0;
    const int x0 = static_cast<int>(cell.x) - 4, x1 = static_cast<int>(cell.x + cell.w) + 4;
    const int y0 = static_cast<int>(cell.y) - 4, y1 = static_cast<int>(cell.y + cell.h) + 4;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (x > x0 + 8 && x < x1 - 8 && y > y0 + 8 && y < y1 - 8) continue;
            ++band;
            if (test::pixel(*bare.screenshot, x, y) == accent_rgb) ++accent_without_window;
            if (test::pixel(*over.screenshot, x, y) != test::pixel(*elsewhere.screenshot, x, y)) ++differing;
        }
    }
    EXPECT_GT(accent_without_window, band / 10) << "the selected cell's border, drawn where no window covers it";
    EXPECT_EQ(differing, 0u) << "of " << band << " pixels around the cell";
}

}  // namespace
}  // namespace quillery
