// The program run with no locale at all (the POSIX one a fresh container starts with): file
// names and texts are UTF-8 bytes, read and written as in a run with a UTF-8 locale.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> without_locale(const fs::path& dir) {
    return {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "XDG_CONFIG_HOME=" + (dir / "config").string()};
}

TEST(NoLocale, FileNamesAndTextsStayUtf8) {
    test::TempDir dir;
    model::Font font;
    font.info.family = "Crème brûlée";
    auto& e = font.glyphs[font.add_glyph(model::Glyph::make("eacute", 0xE9))];
    e.layers["m01"].width = 500;
    font.reindex();
    const fs::path source = dir.path() / "Fonte d’été.quillery";
    ASSERT_TRUE(project::save(font, source));
    test::write_file(dir.path() / "lignes.txt", "save Résultat-ü.quillery\n");

    const auto batch = test::run_program(
        {test::quillery_exe(), "--batch", source.string(), (dir.path() / "lignes.txt").string(), dir.path().string()},
        without_locale(dir.path()));
    ASSERT_EQ(batch.status, 0) << batch.err;
    const fs::path saved_path = dir.path() / "Résultat-ü.quillery";
    EXPECT_NE(batch.out.find(saved_path.string()), std::string::npos) << batch.out;
    auto saved = project::load(saved_path);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->info.family, "Crème brûlée");
    ASSERT_NE(saved->glyph("eacute"), nullptr);

    const auto inspect = test::run_program({test::quillery_exe(), "--inspect", saved_path.string()},
                                           without_locale(dir.path()));
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("Crème brûlée"), std::string::npos) << inspect.out;

    // A name that is not there is named as given, bytes and all.
    const auto missing = test::run_program({test::quillery_exe(), "--inspect", (dir.path() / "Absente é.ufo").string()},
                                           without_locale(dir.path()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Absente é.ufo"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace quillery
