// The inspector in the real window, played by interface scripts: a width typed in Metrics and
// a kerning value typed in Kerning reach the saved file, and undoing both brings back the
// original; the Properties tab in English and in French.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class InspectorScript : public test::GuiTest {};

// "A" and "V", squares 50..550 in a 600 advance, one master, no kerning.
std::filesystem::path inspector_script_write_fixture(const std::filesystem::path& file) {
    model::Font font;
    font.info.family = "Fixture";
    for (auto [name, code] : {std::pair{"A", 0x41u}, {"V", 0x56u}}) {
        auto g = model::Glyph::make(name, code);
        model::Layer layer;
        layer.width = 600;
        model::Contour square;
        square.closed = true;
        for (auto [x, y] : {std::pair{50.0, 0.0}, {50.0, 500.0}, {550.0, 500.0}, {550.0, 0.0}}) {
            model::Node n;
            n.x = x;
            n.y = y;
            square.nodes.push_back(n);
        }
        layer.contours.push_back(square);
        g.layers.emplace(font.masters.front().id, layer);
        font.add_glyph(std::move(g));
    }
    font.reindex();
    if (auto saved = project::save(font, file); !saved) throw std::runtime_error(saved.error().detail);
    return file;
}

TEST_F(InspectorScript, TypedWidthAndKerningAreSavedAndUndone) {
    test::TempDir dir;
    const auto fixture = inspector_script_write_fixture(dir / "fixture.quillery");
    const std::string script = "action text AV\n"
                               "wait 3\n"
                               "action savefont " + (dir / "start.quillery").string() + "\n"
                               // The Kerning header sits below the fold until Transform folds up.
                               "click \"Transform\"\n"
                               "wait 2\n"
                               "click \"Kerning\"\n"
                               "wait 3\n"
                               "dbl \"Width\"#2\n"
                               "wait 3\n"
                               "type 640\n"
                               "key Enter\n"
                               "wait 3\n"
                               "dbl \"A · V\"\n"
                               "wait 3\n"
                               "type -40\n"
                               "key Enter\n"
                               "wait 3\n"
                               "action savefont " + (dir / "edited.quillery").string() + "\n"
                               // The kerning field keeps the keyboard after Enter: the undo key goes to
                               // the application once the canvas has it.
                               "click \"Glyph canvas\"\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 2\n"
                               "key Z cmd\n"
                               "wait 3\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\n"
                               "wait 3\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto edited = project::load(dir / "edited.quillery");
    ASSERT_TRUE(edited) << run.run.err;
    const std::string master = edited->masters.front().id;
    EXPECT_DOUBLE_EQ(edited->glyph("A")->layers.at(master).width, 640.0) << run.run.err;
    EXPECT_DOUBLE_EQ(edited->kern_value(master, "A", "V"), -40.0) << run.run.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "undone.quillery"));
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), test::read_file(dir / "start.quillery"));
}

// Ctrl+Z pressed while the width field has the keyboard undoes the typed width, and leaving
// the field then does not type it again.
TEST_F(InspectorScript, CtrlZInTheWidthFieldUndoesTheFont) {
    test::TempDir dir;
    const auto fixture = inspector_script_write_fixture(dir / "fixture.quillery");
    const std::string script = "action text AV\nwait 3\n"
                               "action savefont " + (dir / "start.quillery").string() + "\n"
                               "dbl \"Width\"#2\nwait 3\ntype 640\nkey Enter\nwait 3\n"
                               "action savefont " + (dir / "edited.quillery").string() + "\n"
                               // Back in the field, its text still the typed width.
                               "dbl \"Width\"#2\nwait 3\n"
                               "key Z cmd\nwait 3\nkey Enter\nwait 2\nclick \"Glyph canvas\"\nwait 3\n"
                               "action savefont " + (dir / "undone.quillery").string() + "\nwait 2\n";
    const test::GuiRun run = test::run_interface_script(dir, script, {fixture.string()});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    auto edited = project::load(dir / "edited.quillery");
    ASSERT_TRUE(edited) << run.run.err;
    EXPECT_DOUBLE_EQ(edited->glyph("A")->layers.at(edited->masters.front().id).width, 640.0) << run.run.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "undone.quillery"));
    EXPECT_EQ(test::read_file(dir / "undone.quillery"), test::read_file(dir / "start.quillery"));
}

// The Properties tab on the demonstration font with every header open, in both languages;
// the screenshots are kept in QUILLERY_SHOTS when it names a folder.
TEST_F(InspectorScript, PropertiesInEnglishAndFrench) {
    struct Case {
        const char* lang;
        std::vector<const char*> headers;
        std::vector<const char*> texts;
    };
    const std::vector<Case> cases = {
        {"LANG=en_US.UTF-8",
         {"Metrics", "Transform", "Kerning", "Curvature", "Metrics", "Transform"},
         {"section-header \"Metrics\"", "section-header \"Transform\"", "button \"Fix direction\"", "label \"Whole layer\""}},
        {"LANG=fr_FR.UTF-8",
         {"Métriques", "Transformation", "Crénage", "Courbure", "Métriques", "Transformation"},
         {"section-header \"Métriques\"", "section-header \"Transformation\"", "button \"Corriger le sens\"",
          "label \"Calque entier\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        test::TempDir dir;
        // The closed headers lie below the panel's fold: the two open ones at the top are closed
        // first, so the others can be reached and opened, then opened again.
        std::string script = "action text n\nwait 3\n";
        // "Metrics" also names a display chip of the options bar: the header is the first match.
        for (const char* h : c.headers) script += std::string("click \"") + h + "\"#1\nwait 3\n";
        script += "wait 5\n";
        const test::GuiRun run = test::run_interface_script(dir, script, {"--demo"}, {c.lang});
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << "every header was reached\n" << run.run.err;
        ASSERT_TRUE(run.screenshot) << run.run.err;
        EXPECT_FALSE(test::is_blank(*run.screenshot));
        for (const char* text : c.texts) EXPECT_TRUE(run.has_widget(text)) << text << "\n" << run.widgets;
        for (const char* h : c.headers) {
            const std::string line = run.widget_line(std::string("section-header \"") + h + "\"");
            EXPECT_NE(line.find(" selected"), std::string::npos) << h << " is open\n" << run.widgets;
        }
        if (const char* keep = std::getenv("QUILLERY_SHOTS")) {
            std::filesystem::copy_file(dir / "screenshot.png",
                                       std::filesystem::path(keep) / (std::string("inspector-") + c.lang + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
}  // namespace quillery
