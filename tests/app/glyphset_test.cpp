// The commands that add, copy and remove glyphs, the overview's suggestion cards that call
// them, and the scripts' `language` command.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/app/glyphset.h"
#include "app/ui/fontview/fontview.h"
#include "app_test_util.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace fv = ui::fontview;

// a, f, i, l drawn; acutecomb drawn with a top anchor; A and agrave composed; "b" with a
// recipe-free drawing.
model::Font letters() {
    model::Font font;
    const std::string m = font.masters.front().id;
    auto drawn = [&](std::string name, std::optional<std::uint32_t> cp) {
        auto g = model::Glyph::make(std::move(name), cp);
        g.layers.emplace(m, test::square_layer());
        font.add_glyph(std::move(g));
    };
    drawn("A", 0x41);
    drawn("a", 0x61);
    drawn("f", 0x66);
    drawn("i", 0x69);
    drawn("l", 0x6C);
    drawn("acutecomb", 0x301);
    font.reindex();
    return font;
}

std::vector<std::string> order(const model::Font& font) {
    std::vector<std::string> out;
    for (const model::Glyph& g : font.glyphs) out.push_back(g.name);
    return out;
}

std::string glyphset_text_of(const model::Font& font) { return project::to_json(font).value_or(""); }

struct GlyphsetBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit GlyphsetBench(bool english = true) {
        app.english = english;
        app.doc().font = letters();
        app.doc().view = app::View::Font;
    }
    void select(std::initializer_list<const char*> names) {
        auto& selection = app.doc().fontview_state.grid_selection;
        selection.clear();
        for (const char* n : names) selection.insert(*app.doc().font.glyph_index(n));
    }
    std::size_t steps() const { return app.doc().undo.size(); }
};

TEST(GlyphSet, DuplicatesFollowTheirSourcesAndLoseTheirCodePoints) {
    GlyphsetBench b;
    b.select({"A", "a"});
    const std::string before = glyphset_text_of(b.app.doc().font);
    app::duplicate_glyphs(b.app);
    EXPECT_EQ(order(b.app.doc().font), (std::vector<std::string>{"A", "A.1", "a", "a.1", "f", "i", "l", "acutecomb"}));
    EXPECT_TRUE(b.app.doc().fontview_state.grid_selection.empty());
    const model::Glyph* copy = b.app.doc().font.glyph("A.1");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->unicodes.empty());
    EXPECT_EQ(copy->layers, b.app.doc().font.glyph("A")->layers);
    EXPECT_EQ(b.app.doc().font.glyph_for_char(0x41), b.app.doc().font.glyph_index("A"));
    ASSERT_EQ(b.steps(), 1u);

    b.select({"A"});
    app::duplicate_glyphs(b.app);
    EXPECT_EQ(order(b.app.doc().font),
              (std::vector<std::string>{"A", "A.2", "A.1", "a", "a.1", "f", "i", "l", "acutecomb"}));
    ASSERT_TRUE(b.app.undo_step());
    ASSERT_TRUE(b.app.undo_step());
    EXPECT_EQ(glyphset_text_of(b.app.doc().font), before);

    // A copy of a copy takes its own suffix.
    b.app.doc().font.add_glyph(model::Glyph::make("a.1"));
    b.app.doc().font.reindex();
    b.select({"a.1"});
    app::duplicate_glyphs(b.app);
    EXPECT_NE(b.app.doc().font.glyph("a.1.1"), nullptr);
}

TEST(GlyphSet, AlternatesAndLigaturesWithTheirStatus) {
    struct Case {
        bool english;
        const char* ligature_status;  // nothing to add
        const char* alternate_status;
    };
    const Case cases[] = {
        {true, "0\u00a0ligatures added: letters side by side, the join is still to draw",
         "1\u00a0alternate created, to be modified so that it differs: a.alt2"},
        {false, "0\u00a0ligature ajoutée\u00a0: lettres côte à côte, la jonction reste à dessiner",
         "1\u00a0alternative créée, à modifier pour qu’elle diffère\u00a0: a.alt2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        GlyphsetBench b(c.english);
        app::add_usual_ligatures(b.app, {"f_i", "f_l"});
        EXPECT_NE(b.app.doc().font.glyph("f_i"), nullptr);
        EXPECT_EQ(b.steps(), 1u);
        // Asking again finds them there: the count says so and no step is kept.
        app::add_usual_ligatures(b.app, {"f_i", "f_l"});
        EXPECT_EQ(b.app.status, c.ligature_status);
        EXPECT_EQ(b.steps(), 1u);

        // The overview's selection stays on the glyphs the user chose, though they moved on.
        b.select({"f"});
        app::add_alternates(b.app, {"a"});
        app::add_alternates(b.app, {"a", "nosuchglyph"});
        ASSERT_EQ(b.app.doc().fontview_state.grid_selection.size(), 1u);
        EXPECT_EQ(b.app.doc().font.glyphs[*b.app.doc().fontview_state.grid_selection.begin()].name, "f");
        EXPECT_EQ(b.app.status, c.alternate_status);
        const auto names = order(b.app.doc().font);
        const auto at = [&](const char* n) { return std::ranges::find(names, n) - names.begin(); };
        EXPECT_EQ(at("a.alt2"), at("a") + 1);
        EXPECT_EQ(at("a.alt1"), at("a") + 2);
        EXPECT_EQ(b.steps(), 3u);
    }
}

TEST(GlyphSet, CommandsWithNothingToWorkOnLeaveEverythingAlone) {
    GlyphsetBench b;
    b.app.doc().font.add_glyph(model::Glyph::make("a.sc"));
    b.app.doc().font.reindex();
    b.app.status = "before";
    const std::string before = glyphset_text_of(b.app.doc().font);
    const std::vector<std::function<void()>> commands = {
        [&] { b.select({"a.sc"}); app::create_alternates_for_targets(b.app); },
        [&] { b.select({}); app::delete_glyphs(b.app); },
        [&] { b.select({}); app::duplicate_glyphs(b.app); },
        [&] { b.select({}); app::build_composites(b.app, false); },
        [&] { app::add_usual_ligatures(b.app, {}); },
        [&] { app::add_alternates(b.app, {}); },
        [&] { app::add_accented_letters(b.app, {}); },
        // The Edit view's targets are not the overview's selection.
        [&] { b.app.doc().view = app::View::Edit; b.select({}); app::delete_glyphs(b.app); },
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        commands[i]();
        EXPECT_EQ(glyphset_text_of(b.app.doc().font), before);
        EXPECT_EQ(b.steps(), 0u);
        EXPECT_EQ(b.app.status, "before");
    }
}

TEST(GlyphSet, CompositesAccentedLettersAndDeletion) {
    GlyphsetBench b;
    // aacute gets composed from a and acutecomb, and its components are aligned.
    app::add_accented_letters(b.app, {0xE1});
    const model::Glyph* aacute = b.app.doc().font.glyph("aacute");
    ASSERT_NE(aacute, nullptr);
    const model::Layer& layer = aacute->layers.at(b.app.doc().master_id);
    ASSERT_EQ(layer.components.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(layer.components, [](const model::Component& c) { return c.aligned; }));
    EXPECT_EQ(b.app.status, "1\u00a0accented letter composed");

    // Building every empty composite passes over a drawn glyph that has a recipe.
    auto drawn_with_recipe = model::Glyph::make("eacute", 0xE9);
    drawn_with_recipe.layers.emplace(b.app.doc().master_id, test::square_layer());
    b.app.doc().font.add_glyph(std::move(drawn_with_recipe));
    auto empty = model::Glyph::make("Aacute", 0xC1);
    empty.layers.emplace(b.app.doc().master_id, model::Layer{});
    b.app.doc().font.add_glyph(std::move(empty));
    b.app.doc().font.reindex();
    app::build_composites(b.app, true);
    EXPECT_EQ(b.app.status, "1\u00a0composite built");
    EXPECT_FALSE(b.app.doc().font.glyph("Aacute")->layers.at(b.app.doc().master_id).components.empty());
    EXPECT_TRUE(b.app.doc().font.glyph("eacute")->layers.at(b.app.doc().master_id).components.empty());

    // Deleting a glyph used as a component removes that component where it was used.
    b.select({"acutecomb"});
    app::delete_glyphs(b.app);
    EXPECT_EQ(b.app.doc().font.glyph("acutecomb"), nullptr);
    for (const model::Component& c : b.app.doc().font.glyph("aacute")->layers.at(b.app.doc().master_id).components)
        EXPECT_NE(c.base, "acutecomb");
    EXPECT_TRUE(b.app.doc().fontview_state.grid_selection.empty());
}

TEST(SuggestionCards, WhichCardsTheirTextsAndTheirCommands) {
    GlyphsetBench b;
    b.app.english = true;
    const fv::GlyphSuggestions& s = b.app.session().suggestions();
    // á, à… can be composed; f_i and f_l have their letters.
    EXPECT_FALSE(s.composable.empty());
    EXPECT_TRUE(std::ranges::find(s.ligatures, "f_i") != s.ligatures.end());
    EXPECT_TRUE(s.any_drawn);

    auto cards = fv::suggestion_cards(true, s, 0);
    ASSERT_EQ(cards.size(), 2u);  // composable letters, then ligatures; no alternates with composables
    EXPECT_EQ(cards[0].kind, fv::SuggestionKind::Composable);
    EXPECT_EQ(cards[1].kind, fv::SuggestionKind::Ligatures);
    EXPECT_TRUE(std::ranges::find(cards[1].items, "fi") != cards[1].items.end());

    // The cache holds until the revision moves.
    const fv::GlyphSuggestions* first = &b.app.session().suggestions();
    EXPECT_EQ(first, &b.app.session().suggestions());
    app::add_accented_letters(b.app, std::vector(s.composable));
    EXPECT_TRUE(b.app.session().suggestions().composable.empty());

    // Titles, singular and plural, in both languages.
    fv::GlyphSuggestions one;
    one.waiting = 1;
    one.marks = {"acutecomb", "gravecomb", "a", "b", "c", "d", "e", "f", "g", "h"};
    one.alternates = {"l"};
    one.any_drawn = true;
    const auto en = fv::suggestion_cards(true, one, 0);
    ASSERT_EQ(en.size(), 2u);
    EXPECT_EQ(en[0].title, "1 accented letter is waiting for its marks");
    EXPECT_EQ(en[0].items.front(), "acute");
    EXPECT_EQ(en[0].items.back(), "… +2");
    EXPECT_EQ(en[1].title, "1\u00a0doubled character without an alternate");
    EXPECT_EQ(en[1].items, std::vector<std::string>{"l"});
    const auto fr = fv::suggestion_cards(false, one, 3);
    EXPECT_EQ(fr[0].title, "1\u00a0lettre accentuée attend ses signes");
    EXPECT_EQ(fr[1].title, "1\u00a0caractère doublé sans alternative");
    // The marks card waits for the unfiltered view or the ghosts filter.
    EXPECT_EQ(fv::suggestion_cards(true, one, 5).size(), 1u);
    one.alternates = {"l", "s"};
    EXPECT_EQ(fv::suggestion_cards(false, one, 0)[1].title, "2\u00a0caractères doublés sans alternative");

    struct Filter {
        std::uint8_t kind, arg;
        bool shown;
    };
    for (const Filter& f : {Filter{0, 9, true}, Filter{1, 0, true}, Filter{1, 1, true}, Filter{1, 5, false},
                            Filter{2, 0, false}, Filter{3, 0, true}, Filter{5, 0, true}, Filter{8, 0, false}})
        EXPECT_EQ(fv::filter_allows_suggestions(f.kind, f.arg), f.shown) << int(f.kind) << "," << int(f.arg);

    std::vector<std::string> many(30, "x");
    std::string expected = "x";
    for (int i = 1; i < 24; ++i) expected += " x";
    EXPECT_EQ(fv::card_items_line(many), expected + " … +6");
}

TEST(SuggestionCards, ShowTheMarksAddsThemAndFiltersTheOverview) {
    GlyphsetBench b(false);
    app::add_charset_glyphs(b.app, {"gravecomb", "acutecomb", "nothing-here"});
    EXPECT_NE(b.app.doc().font.glyph("gravecomb"), nullptr);
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.app.doc().fontview_state.glyph_filter, 1);
    EXPECT_EQ(b.app.doc().fontview_state.glyph_filter_arg, 5);
    EXPECT_EQ(b.app.status,
              "Dessinez les signes (ou adoptez leurs fantômes)\u00a0: les lettres accentuées seront proposées ensuite.");
    // Every mark present: no step, the filter and the hint all the same.
    b.app.doc().fontview_state.glyph_filter = 0;
    app::add_charset_glyphs(b.app, {"gravecomb"});
    EXPECT_EQ(b.steps(), 1u);
    EXPECT_EQ(b.app.doc().fontview_state.glyph_filter, 1);
}

TEST(LanguageCommand, ReportsCoverageAndAddsALanguage) {
    GlyphsetBench b;
    testing::internal::CaptureStderr();
    ui::fontview::language_command(b.app, {"add", "klingon"});
    ui::fontview::language_command(b.app, {"add", "français"});
    ui::fontview::language_command(b.app, {});
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("language : langue inconnue « klingon »\n"), std::string::npos) << out;
    EXPECT_NE(out.find("language add french : "), std::string::npos) << out;
    EXPECT_NE(out.find(" glyphe(s) ajouté(s), dont "), std::string::npos) << out;
    EXPECT_NE(out.find("\nlanguage english : "), std::string::npos) << out;
}

}  // namespace
}  // namespace quillery
