// The preview's test sentences: how a sentence joins the sample, the dock's buttons (a
// sentence added, the pangram, kept out of settings.json for a font of another script), and
// the View menu's Test sentence entries, which replace the sample and show the Preview.
#include <gtest/gtest.h>

#include "app/app/menu_commands.h"
#include "app_test_util.h"
#include "app/app/commands/commands.h"
#include "app/ui/preview_session/preview_session.h"
#include "app/ui/preview/sentences.h"
#include "core/demo/demo.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery {
namespace {

namespace preview = ui::preview;

TEST(TestSentences, ASentenceJoinsTheSampleOnALineOfItsOwn) {
    struct Case {
        const char* sample;
        const char* joined;
    };
    const Case cases[] = {
        {"", "S."},
        {"  \n\t ", "S."},                    // a blank sample gives way
        {"Hamburg", "Hamburg\nS."},
        {"Hamburg  \n\n", "Hamburg\nS."},     // trailing white space dropped, one line feed
        {"  Hamburg\r\n", "  Hamburg\nS."},   // leading space kept
        {"a\n\nb", "a\n\nb\nS."},             // blank lines inside kept
    };
    for (const Case& c : cases) EXPECT_EQ(preview::with_sentence(c.sample, "S."), c.joined) << c.sample;
}

TEST(TestSentences, AllSentencesAreTheHistoryOneALineInTheInterfaceLanguage) {
    for (bool english : {true, false}) {
        const std::string all = preview::all_history_text(english);
        std::vector<std::string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        ASSERT_EQ(lines.size(), preview::history().size());
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const preview::HistoryRow& r = preview::history()[row];
            EXPECT_EQ(lines[row], english ? r.english_text : r.french_text) << row;
        }
    }
    EXPECT_EQ(std::string(preview::pangram(false)),
              "Hamburgefonstiv\nVoyez le brick géant que j’examine près du wharf");
    EXPECT_EQ(std::string(preview::pangram(true)),
              "Hamburgefonstiv\nSphinx of black quartz, judge my vow");
}

struct TestSentencesBench {
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit TestSentencesBench(bool english = true) {
        app.english = english;
        app.doc().font = demo::font();
    }
    std::filesystem::path settings_file() const { return env.dir / "config" / "quillery" / "settings.json"; }
    std::optional<std::string> saved() const {
        auto text = files::read_text(settings_file());
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }
    void fire(std::vector<std::string> path, std::string label) {
        app.menu_search.request = menus::MenuTarget{std::move(path), std::move(label)};
        app::menu_passes(app);
    }
};

// A font that draws Arabic letters only.
model::Font arabic_only() {
    model::Font font;
    for (std::uint32_t c = 0x0627; c <= 0x063A; ++c) font.add_glyph(model::Glyph::make(fmt::format("uni{:04X}", c), c));
    font.reindex();
    return font;
}

TEST(TestSentences, AddingASentenceDropsTheTemporarySampleAndSavesTheSample) {
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        TestSentencesBench b(english);
        b.app.settings.sample = "Hamburg \n";
        b.app.doc().preview.sample_override = "temporary";
        ui::preview::add_test_sentence(b.app, 1);
        const std::string sentence(english ? preview::history()[1].english_text : preview::history()[1].french_text);
        EXPECT_EQ(b.app.settings.sample, "Hamburg\n" + sentence);
        EXPECT_FALSE(b.app.doc().preview.sample_override);
        ASSERT_TRUE(b.saved());
        EXPECT_NE(b.saved()->find(sentence.substr(0, 20)), std::string::npos);
        // A row past the table changes nothing.
        ui::preview::add_test_sentence(b.app, preview::history().size());
        EXPECT_EQ(b.app.settings.sample, "Hamburg\n" + sentence);
    }
}

TEST(TestSentences, ThePangramIsTheSampleUnlessTheFontDrawsNoneOfItsLetters) {
    {
        TestSentencesBench b;
        b.app.settings.sample = "before";
        b.app.doc().preview.sample_override = "temporary";
        ui::preview::show_pangram(b.app);
        EXPECT_EQ(b.app.settings.sample, "Hamburgefonstiv\nSphinx of black quartz, judge my vow");
        EXPECT_FALSE(b.app.doc().preview.sample_override);
        ASSERT_TRUE(b.saved());
        EXPECT_NE(b.saved()->find("Sphinx of black quartz"), std::string::npos);
    }
    {
        TestSentencesBench b;
        b.app.doc().font = arabic_only();
        b.app.settings.sample = "before";
        const std::optional<std::string> file_before = b.saved();
        ui::preview::show_pangram(b.app);
        ASSERT_TRUE(b.app.doc().preview.sample_override);
        EXPECT_NE(b.app.doc().preview.sample_override->find("\u0627"), std::string::npos)
            << *b.app.doc().preview.sample_override;
        EXPECT_EQ(b.app.settings.sample, "before");
        EXPECT_EQ(b.saved(), file_before) << "settings.json is left untouched";
    }
}

TEST(TestSentences, TheViewMenusEntriesReplaceTheSampleAndShowThePreview) {
    {
        TestSentencesBench b;
        b.app.settings.sample = "Hamburg";
        b.app.doc().preview.sample_override = "temporary";
        b.app.doc().view = app::View::Edit;
        const std::string title(preview::history()[3].english_title);
        b.fire({"View", "Test sentence in the preview"}, title);
        EXPECT_EQ(b.app.settings.sample, preview::history()[3].english_text);
        EXPECT_FALSE(b.app.doc().preview.sample_override);
        EXPECT_EQ(b.app.doc().view, app::View::Preview);
        ASSERT_TRUE(b.saved());
        EXPECT_NE(b.saved()->find(std::string(preview::history()[3].english_text).substr(0, 20)), std::string::npos);

        b.app.doc().view = app::View::Font;
        b.fire({"View", "Test sentence in the preview"}, "All sentences");
        EXPECT_EQ(b.app.settings.sample, preview::all_history_text(true));
        EXPECT_EQ(b.app.doc().view, app::View::Preview);
    }
    {
        // Chosen in French, the sentence stays French once the interface speaks English.
        TestSentencesBench b(false);
        b.fire({"Affichage", "Phrase d’essai dans l’aperçu"}, std::string(preview::history()[0].french_title));
        EXPECT_EQ(b.app.settings.sample, preview::history()[0].french_text);
        b.app.english = true;
        app::menu_passes(b.app);
        EXPECT_EQ(b.app.settings.sample, preview::history()[0].french_text);
    }
    {
        // The script word names a row by its index; a row past the table does nothing.
        TestSentencesBench b;
        b.app.settings.sample = "kept";
        app::commands::fire(b.app, "view.test_sentence", app::Params{.source = app::Source::Script, .words = {"26"}});
        EXPECT_EQ(b.app.settings.sample, "kept");
        app::commands::fire(b.app, "view.test_sentence", app::Params{.source = app::Source::Script, .words = {"25"}});
        EXPECT_EQ(b.app.settings.sample, preview::history()[25].english_text);
    }
}

}  // namespace
}  // namespace quillery
