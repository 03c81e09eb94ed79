// The menu bar of the real window, driven by interface scripts on the demonstration font:
// each entry of one table fires three ways, by clicking through its menu path, through
// the menu search of the Help menu and by its key, and each way leaves the same drawing
// in the saved project and a step in the history.
#include <gtest/gtest.h>

#include "core/demo/demo.h"
#include "core/edit/edit.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/gui_support.h"

namespace quillery {
namespace {

class MenusScript : public test::GuiTest {};

const model::Layer& menus_script_layer_of(const model::Font& font, const char* glyph) {
    return font.glyph(glyph)->layers.at(font.masters.front().id);
}

// The first glyph of the demonstration font that Add anchors changes.
std::string glyph_missing_anchors() {
    const model::Font font = demo::font();
    const std::string& master = font.masters.front().id;
    for (const model::Glyph& g : font.glyphs) {
        auto it = g.layers.find(master);
        if (it == g.layers.end()) continue;
        for (const model::Anchor& a : glyphdata::default_anchors(font, g, master)) {
            const auto& have = it->second.anchors;
            if (std::none_of(have.begin(), have.end(), [&](const model::Anchor& b) { return b.name == a.name; }))
                return g.name;
        }
    }
    return {};
}

struct Row {
    std::string glyph;
    std::vector<std::string> path;  // top menu first, then submenus
    std::string label;
    std::string search;             // typed into the menu search
    std::string key;                // the script's key line, empty when the entry has none
    std::function<void(model::Layer&)> expected;  // what the command does to the glyph's layer
    bool whole_font = false;  // a whole-font step: its label does not name the glyph
};

std::vector<Row> rows() {
    return {
        {"H", {"Path"}, "Remove overlap", "remove overlap", "key O cmd shift",
         [](model::Layer& l) { ASSERT_TRUE(edit::remove_overlap(l)); }},
        {glyph_missing_anchors(), {"Glyph"}, "Add anchors", "anchors", "key U cmd",
         [](model::Layer& l) {
             const model::Font font = demo::font();
             for (auto& a : glyphdata::default_anchors(font, *font.glyph(glyph_missing_anchors()), font.masters.front().id)) {
                 const bool present = std::any_of(l.anchors.begin(), l.anchors.end(),
                                                  [&](const model::Anchor& b) { return b.name == a.name; });
                 if (!present) l.anchors.push_back(a);
             }
         },
         true},
        {"H", {"Path", "Flip"}, "Flip vertical", "flip vertical", "",
         [](model::Layer& l) {
             const auto bounds = edit::selection_bounds(l, {});
             ASSERT_TRUE(bounds);
             edit::transform(l, {}, geom::Affine{1, 0, 0, -1, 0, bounds->y0 + bounds->y1}, true);
             for (auto& c : l.contours)
                 for (auto& n : c.nodes) {
                     n.x = std::round(n.x) + 0.0;
                     n.y = std::round(n.y) + 0.0;
                 }
         }},
    };
}

enum class Way { Click, Search, Key };

std::string script_for(const Row& row, Way way, const std::filesystem::path& out) {
    std::string s = "action text " + row.glyph + "\nwait 3\n";
    switch (way) {
        case Way::Click:
            for (const std::string& title : row.path) s += "click \"" + title + "\"\nwait 3\n";
            s += "click \"" + row.label + "\"\nwait 3\n";
            break;
        case Way::Search: {
            std::string shown;
            for (const std::string& title : row.path) shown += title + " › ";
            shown += row.label;
            s += "click \"Help\"\nwait 3\ntype " + row.search + "\nwait 3\nclick \"" + shown + "\"\nwait 3\n";
            break;
        }
        case Way::Key: s += row.key + "\nwait 3\n"; break;
    }
    s += "action history\naction savefont " + out.string() + "\n";
    return s;
}

TEST_F(MenusScript, EachEntryFiresByClickSearchAndKey) {
    for (const Row& row : rows()) {
        model::Font reference = demo::font();
        ASSERT_FALSE(row.glyph.empty());
        model::Layer expected = menus_script_layer_of(reference, row.glyph.c_str());
        row.expected(expected);
        for (Way way : {Way::Click, Way::Search, Way::Key}) {
            if (way == Way::Key && row.key.empty()) continue;
            const char* name = way == Way::Click ? "click" : way == Way::Search ? "search" : "key";
            test::TempDir dir;
            const auto out = dir / "out.quillery";
            const test::GuiRun run = test::run_interface_script(dir, script_for(row, way, out), {"--demo"});
            ASSERT_EQ(run.run.status, 0) << run.run.err;
            EXPECT_EQ(run.run.err.find("introuvable"), std::string::npos) << row.label << " " << name << "\n" << run.run.err;
            // The step is labelled with the entry a menu fired; a key has no menu action.
            std::string step = way == Way::Key ? std::string("Edit") : row.label;
            if (!row.whole_font) step += " · " + row.glyph;
            step += "\n";
            EXPECT_NE(run.run.err.find("historique 1 (courant) : " + step), std::string::npos)
                << row.label << " " << name << "\n" << run.run.err;
            auto saved = project::load(out);
            ASSERT_TRUE(saved) << saved.error();
            model::Layer got = menus_script_layer_of(*saved, row.glyph.c_str());
            EXPECT_TRUE(project::same_saved(got, expected)) << row.label << " " << name;
            ASSERT_TRUE(run.screenshot);
            EXPECT_FALSE(test::is_blank(*run.screenshot));
        }
    }
}

TEST_F(MenusScript, TheOpenMenuShowsItsEntriesInFrench) {
    test::TempDir dir;
    const test::GuiRun run = test::run_interface_script(dir, "click \"Tracé\"\nwait 5\n", {"--demo"}, {"LANG=fr_FR.UTF-8"});
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    for (const char* label : {"Fusionner les chevauchements", "Courbure", "Miroir"})
        EXPECT_NE(run.widgets.find(label), std::string::npos) << label << "\n" << run.widgets;
}

}  // namespace
}  // namespace quillery
