// The small services of the command-line modes: the glyph-list equality of the self-test, the
// list and map notations and the inspection report.
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/selftest/selftest.h"
#include "app_test_util.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

TEST(SameGlyphs, EveryFieldCountsAndNaNNeverEquals) {
    model::Font font;
    auto a = model::Glyph::make("A", 0x41);
    a.layers.emplace(font.masters.front().id, test::square_layer());
    model::LiquidStroke stroke;
    stroke.nodes.push_back({});
    a.liquid.push_back(stroke);
    const std::vector<model::Glyph> base{a, model::Glyph::make("B")};
    using Change = std::function<void(std::vector<model::Glyph>&)>;
    const std::pair<const char*, Change> changes[] = {
        {"name", [](auto& g) { g[1].name = "C"; }},
        {"code points", [](auto& g) { g[0].unicodes.push_back(0x61); }},
        {"mark", [](auto& g) { g[1].mark = 0; }},
        {"export", [](auto& g) { g[1].export_ = false; }},
        {"note", [](auto& g) { g[0].note = "n"; }},
        {"layer node", [](auto& g) { g[0].layers.begin()->second.contours[0].nodes[0].x = 1; }},
        {"layer key", [](auto& g) { g[1].layers.emplace("m02", model::Layer{}); }},
        {"liquid NaN", [](auto& g) { g[0].liquid[0].nodes[0].x = std::nan(""); }},
    };
    EXPECT_TRUE(selftest::same_glyphs(base, base));
    EXPECT_TRUE(selftest::same_glyphs({}, {}));
    for (const auto& [what, change] : changes) {
        std::vector<model::Glyph> other = base;
        change(other);
        EXPECT_FALSE(selftest::same_glyphs(base, other)) << what;
        EXPECT_FALSE(selftest::same_glyphs(other, base)) << what;
    }
}

TEST(InspectReport, LinesOfASmallFamily) {
    model::Font font;
    font.info.family = "Fixture \"Sans\"";
    font.axes = {model::Axis{"wght", "Weight", 400, 400, 712.5, {}}};
    font.masters[0].location["wght"] = 400;
    const std::string regular = font.masters[0].id;
    const std::string bold = font.add_master("Bold", regular);
    font.master_mut(bold)->location["wght"] = 712.5;
    font.master_mut(bold)->ascender = 812.5;
    font.masters[0].kerning["A"]["B"] = -20;
    font.masters[0].kerning["A"]["C"] = -10;
    font.masters[0].kerning["B"]["A"] = 5;
    font.instances = {{"Regular", {{"wght", 400}}}, {"Bo\\ld", {{"wght", 712.5}}}};
    font.groups["public.kern1.A"] = {"A"};
    font.features = "feature liga {\n} liga;\n";

    auto a = model::Glyph::make("A", 0x41);
    a.layers.emplace(regular, test::square_layer());
    model::Layer two = test::square_layer();
    two.contours.push_back(two.contours[0]);
    a.layers.emplace(bold, two);
    font.add_glyph(std::move(a));
    auto b = model::Glyph::make("B", 0x42);
    b.layers.emplace(regular, model::Layer{});
    b.layers.emplace(bold, model::Layer{});
    font.add_glyph(std::move(b));
    auto c = model::Glyph::make("C", 0x43);
    model::Layer composed;
    composed.components.push_back(model::Component{});
    composed.components[0].base = "A";
    c.layers.emplace(regular, composed);
    c.layers.emplace(bold, composed);
    font.add_glyph(std::move(c));
    font.reindex();
    font.load_notes.repaired = 3;
    font.load_notes.repairs = {{model::ImportNotes::Repair::Record::layer, "A", "Bold", model::ImportNotes::Repair::nodes},
                               {model::ImportNotes::Repair::Record::master, "Regular", "", model::ImportNotes::Repair::kerning}};
    font.load_notes.broken_cycles = {"X → Y → X"};

    const std::string report = selftest::inspect_report(font);
    const std::string head =
        "  3 valeur(s) non finie(s) réparée(s) à la lecture (A dans Bold\u00a0: nœuds\u00a0; master Regular\u00a0: crénage) : "
        "réenregistrer pour fixer le fichier\n"
        "  composants en cycle rompus à la lecture : X → Y → X (le dernier composant de la boucle est retiré ; "
        "réenregistrer pour fixer le fichier)\n"
        "Fixture \"Sans\" — 3 glyphes (1 vides, 1 avec composants), UPM 1000\n"
        "  master Regular {\"wght\": 400.0} : asc 800 cap 700 x 500 desc -200, 3 paires de crénage\n"
        "  master Bold {\"wght\": 712.5} : asc 812.5 cap 700 x 500 desc -200, 0 paires de crénage\n"
        "  axes [\"wght 400..400..712.5\"]\n"
        "  instances [\"Regular\", \"Bo\\\\ld\"]\n"
        "  groupes 1 · features 2 lignes\n"
        "  métriques verticales";
    EXPECT_TRUE(report.starts_with(head)) << report;
    EXPECT_NE(report.find("\n  1 glyphe(s) non interpolable(s), par ex. A : "), std::string::npos) << report;
}

TEST(InspectReport, StaleConnectionAnchorsListTwelveNames) {
    for (const std::size_t count : {12u, 13u}) {
        model::Font font;
        for (std::size_t i = 0; i < count; ++i) {
            auto g = model::Glyph::make(fmt::format("g{:02}", i));
            model::Layer layer = test::square_layer();
            model::Anchor entry;
            entry.name = "entry";
            entry.x = 5000;
            entry.y = 50;
            layer.anchors.push_back(entry);
            g.layers.emplace(font.masters.front().id, layer);
            font.add_glyph(std::move(g));
        }
        font.reindex();
        const std::string report = selftest::inspect_report(font);
        const std::string names = "g00 g01 g02 g03 g04 g05 g06 g07 g08 g09 g10 g11";
        const std::string line = fmt::format(
            "\n  ancres de liaison périmées sur {} glyphe(s) ({}{}) : la feature curs placera mal les lettres. "
            "`--batch \"anchors refresh\"` les recalcule, `--batch \"anchors off\"` les retire (lettres détachées).\n",
            count, names, count == 13 ? " …" : "");
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
}

TEST(InspectReport, NotationsOfListsAndLocations) {
    EXPECT_EQ(selftest::list_form(std::vector<std::string>{}), "[]");
    EXPECT_EQ(selftest::list_form(std::vector<std::string>{"a\"b", "c\\"}), "[\"a\\\"b\", \"c\\\\\"]");
    EXPECT_EQ(selftest::map_form({}), "{}");
    EXPECT_EQ(selftest::map_form({{"wght", 700}, {"wdth", -12.5}, {"opsz", 0}}),
              "{\"opsz\": 0.0, \"wdth\": -12.5, \"wght\": 700.0}");
}

}  // namespace
}  // namespace quillery
