// File › Review in Quillery Control on a headless application, with a companion whose desktop
// entry records what `gio launch` hands it: the document saved first, a cancelled Save as
// handing nothing over, the first target glyph and its code, and the three outcomes' texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app_test_util.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/update/update.h"
#include "support/collide_fixture.h"

namespace quillery {
namespace {

// Stands for the installed companion: a desktop entry in a private data folder whose program logs
// its arguments. Tests read launches() to see what was handed over and in which order.
class FakeCompanion {
public:
    // The guard takes the three names before the body changes them. XDG_DATA_DIRS points at a
    // folder that is never created, so applications installed on the machine cannot be found in
    // place of the fake one.
    FakeCompanion() : guard_({"XDG_DATA_HOME", "XDG_DATA_DIRS", "QUILLERY_PASSERELLE_CONTROL"}) {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
        ::setenv("QUILLERY_PASSERELLE_CONTROL", "test.Control", 1);
        std::filesystem::create_directories(dir / "data" / "applications");
        // Each argument is followed by a bar and each launch by a line break, so a launch with one
        // argument reads "argument|" on its own line. Appending keeps successive launches in
        // order.
        test::write_file(dir / "record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log().string() + "'\necho >> '" +
                                                 log().string() + "'\n");
        ::chmod((dir / "record.sh").c_str(), 0755);
        entry("Exec=" + (dir / "record.sh").string() + " %u");
    }
    // The file name must match the identifier set in QUILLERY_PASSERELLE_CONTROL. Calling it again
    // replaces the entry, which lets a test swap in a program that cannot start.
    void entry(const std::string& exec) {
        test::write_file(dir / "data" / "applications" / "test.Control.desktop",
                         "[Desktop Entry]\nType=Application\nName=Control\n" + exec + "\n");
    }
    std::filesystem::path log() const { return dir / "launches.txt"; }
    // No log yet means nothing was launched, so a missing file reads as an empty text.
    std::string launches() const { return files::read_text(log()).value_or(""); }
    test::TempDir dir;

private:
    // Declared after dir and so destroyed before it: the folder outlasts the guard.
    test::EnvGuard guard_;
};

class Review : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
        made = env.make();
        app().doc().font = test::collide_fixture();
        app().doc().font.info.family = "Sans";
        // A glyph made from a name alone, with no code point, for the case where the link carries
        // no code.
        model::Glyph bare = model::Glyph::make("T.alt");
        bare.layers[app().doc().font.masters[0].id].width = 600;
        app().doc().font.add_glyph(std::move(bare));
        // index() looks glyphs up by name, so the index is rebuilt after the addition.
        app().doc().font.reindex();
        app().doc().master_id = app().doc().font.masters.front().id;
        app().doc().view = app::View::Font;
    }
    // Drops the application while the companion and the environment still exist; member
    // destruction alone would remove the companion first. It also runs after a skip, when no
    // application was made.
    void TearDown() override { made.app.reset(); }
    app::App& app() { return *made.app; }
    // The name must exist in the font: the lookup result is dereferenced unchecked.
    std::size_t index(std::string_view name) { return *app().doc().font.glyph_index(name); }

    test::HeadlessEnv env;
    test::HeadlessEnv::Made made;
    // Built with the fixture, before SetUp() runs, so the variables are already set when the
    // application is made.
    FakeCompanion companion;
};

TEST_F(Review, SavesFirstAndHandsOverTheFirstTargetGlyph) {
    const auto path = env.dir / "Sans.quillery";
    app().doc().path = path.string();
    app().doc().modified = true;
    // Two glyphs are selected, with o written first, yet the link expected below names T alone.
    app().doc().fontview_state.grid_selection = {index("o"), index("T")};
    app().review_in_companion();
    EXPECT_TRUE(std::filesystem::exists(path)) << "the modified document is saved first";
    EXPECT_FALSE(app().doc().modified);
    // Two launches in this order: the file itself, then the link pointing into it. The code is in
    // hexadecimal: T is U+0054, hence 54.
    EXPECT_EQ(companion.launches(), path.string() + "|\nquillery-control://glyphes?fichier=" + path.string() +
                                        "&famille=Sans&noms=T&codes=54|\n");
    EXPECT_EQ(app().status, "Sent to Quillery Control: Sans.quillery");

    // A glyph without code point goes with 0, which the link leaves out when no name has a
    // code; nothing selected hands over the file alone.
    std::filesystem::remove(companion.log());
    app().doc().fontview_state.grid_selection = {index("T.alt")};
    app().english = false;
    app().review_in_companion();
    // The bar right after the name shows that the link ends there, with no codes parameter.
    EXPECT_NE(companion.launches().find("&noms=T.alt|"), std::string::npos) << companion.launches();
    EXPECT_EQ(app().status, "Confié à Quillery Control\u00a0: Sans.quillery");
    app().english = true;
    std::filesystem::remove(companion.log());
    app().doc().fontview_state.grid_selection.clear();
    app().review_in_companion();
    // A single launch: without a glyph there is no link to follow the file.
    EXPECT_EQ(companion.launches(), path.string() + "|\n");
}

TEST_F(Review, ACancelledSaveAsHandsNothingOver) {
    // Without a path the document has to go through Save as before it can be handed over.
    app().doc().path.reset();
    app().status = "before";
    app().review_in_companion();  // the fake Save as dialog answers with no file
    EXPECT_EQ(companion.launches(), "");
    // Cancelling is not an error, so the earlier message stays in place.
    EXPECT_EQ(app().status, "before");
}

TEST_F(Review, NotInstalledAndFailedOutcomesInBothLanguages) {
    app().doc().path = (env.dir / "Sans.quillery").string();
    // Saved under a known path first, so the outcomes below come from the launch and not from a
    // Save as dialog.
    ASSERT_TRUE(app().save());
    ::setenv("QUILLERY_PASSERELLE_CONTROL", "absent.Control", 1);
    const std::string site(update::product_site());
    app().english = true;
    app().review_in_companion();
    const std::string english = "Quillery Control is not installed on this computer. It is the free tool for reviewing "
                                "fonts, glyph by glyph and join by join: download it from " + site + ", Tools page.";
    EXPECT_EQ(app().status, english);
    // The absence is told twice, in the status and in an information dialog; the fake dialogs join
    // title and message with a bar.
    ASSERT_EQ(made.dialogs->infos.size(), 1u);
    EXPECT_EQ(made.dialogs->infos[0], "Quillery|" + english);
    app().english = false;
    app().review_in_companion();
    EXPECT_EQ(app().status, "Quillery Control n’est pas installé sur cet ordinateur. C’est l’outil gratuit de relecture "
                            "des fontes, glyphe par glyphe et liaison par liaison\u00a0: il se télécharge sur " + site +
                                ", page Outils.");

    ::setenv("QUILLERY_PASSERELLE_CONTROL", "test.Control", 1);
    // The entry is found this time but its program does not exist, which separates a failed launch
    // from a companion that is not installed.
    companion.entry("Exec=/nonexistent/program %u");
    app().english = true;
    app().review_in_companion();
    // The reason after the prefix comes from outside the test, so only the prefix and the presence
    // of some text after it are checked.
    EXPECT_TRUE(app().status.starts_with("Quillery Control: ")) << app().status;
    EXPECT_GT(app().status.size(), std::string("Quillery Control: ").size());
    EXPECT_EQ(made.dialogs->errors.size(), 1u);
    app().english = false;
    app().review_in_companion();
    // The French prefix has a no-break space before the colon, unlike the English one.
    EXPECT_TRUE(app().status.starts_with("Quillery Control\u00a0: ")) << app().status;
}

}  // namespace
}  // namespace quillery
