// quillery --batch: a commands file applied to a font, its printed lines, its save and export
// lines, and what the peers make of the files it writes.
#include <filesystem>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "app/selftest/selftest.h"
#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A square drawn clockwise in A, two overlapping squares in B.
model::Font small_font() {
    model::Font font;
    font.info.family = "Essai Batch";
    auto square = [](double x, double y, double s, bool clockwise) {
        model::Contour c;
        c.closed = true;
        for (auto [px, py] : {std::pair{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}) {
            model::Node n;
            n.x = px;
            n.y = py;
            c.nodes.push_back(n);
        }
        if (clockwise) std::reverse(c.nodes.begin(), c.nodes.end());
        return c;
    };
    auto& a = font.glyphs[font.add_glyph(model::Glyph::make("A", 0x41))];
    a.layers["m01"].width = 600;
    a.layers["m01"].contours = {square(100, 0, 400, true)};
    auto& b = font.glyphs[font.add_glyph(model::Glyph::make("B", 0x42))];
    b.layers["m01"].width = 600;
    b.layers["m01"].contours = {square(100, 0, 300, false), square(250, 100, 300, false)};
    font.reindex();
    return font;
}

struct Ran {
    int status;
    std::string out;
    std::string err;
};

Ran run_batch(const fs::path& dir, const std::string& commands, const std::string& language,
              const std::vector<std::string>& extra = {}) {
    test::write_file(dir / "c.txt", commands);
    std::vector<std::string> argv{test::quillery_exe(), "--batch", (dir / "f.quillery").string(),
                                  (dir / "c.txt").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto r = test::run_program(argv, {"LANG=" + language, "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    return {r.status, r.out, r.err};
}

TEST(BatchMode, LinesMessagesAndSaves) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    const std::string before = *files::read_bytes(dir / "f.quillery");

    // Only blank lines: nothing printed, nothing written.
    Ran r = run_batch(dir.path(), "\n   \r\n\t\n", "fr_FR.UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    // A relative name with a folder part lands in that folder of the output folder.
    fs::create_directories(dir / "sub");
    r = run_batch(dir.path(),
                  "select B\r\n# a comment\noverlap\ncorrect\nselect all\ncorrect\nsave\nsave sub/b.quillery\n",
                  "en_US.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string d = dir.path().string();
    EXPECT_EQ(r.out, "  1  select B  →  1 glyph(s) targeted\n"
                     "  3  overlap  →  1 layer(s), overlaps removed\n"
                     "  4  correct  →  1 layer(s), direction corrected\n"
                     "  5  select all  →  2 glyph(s) targeted\n"
                     "  6  correct  →  2 layer(s), direction corrected\n"
                     "enregistré " + d + "/sortie.quillery\n"
                     "enregistré " + d + "/sub/b.quillery\n");
    // The font file itself is never rewritten; the saved project reopens with the changes.
    EXPECT_EQ(*files::read_bytes(dir / "f.quillery"), before);
    auto saved = project::load(dir / "sortie.quillery");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->glyph("B")->layers.at("m01").contours.size(), 1u);
    EXPECT_GT(saved->glyph("A")->layers.at("m01").contours[0].area(), 0);
    EXPECT_EQ(*files::read_bytes(dir / "sub" / "b.quillery"), *files::read_bytes(dir / "sortie.quillery"));

    // The first failing line ends the run in the settings' language; earlier saves stay.
    fs::remove(dir / "sortie.quillery");
    r = run_batch(dir.path(), "save\nfit 150\nsave other.quillery\n", "fr_FR.UTF-8");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ligne 2 : fit pct : 150 hors bornes (0 à 100)\n");
    EXPECT_TRUE(fs::exists(dir / "sortie.quillery"));
    EXPECT_FALSE(fs::exists(dir / "other.quillery"));

    r = run_batch(dir.path(), "\n\n\n\n\n\nexport pdf\n", "fr_FR.UTF-8");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ligne 7 : export ttf|otf|woff|woff2|variable|sources\n");

    // An output folder of its own, made with its parents.
    r = run_batch(dir.path(), "save x.quillery\n", "fr_FR.UTF-8", {(dir / "out" / "deep").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "deep" / "x.quillery"));
}

TEST(BatchMode, SaveThatCannotCompleteKeepsTheOldProject) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    test::write_file(dir / "c.txt", "save p.quillery\n");
    // A project anyone may rewrite, in a folder where the writer may create nothing, with
    // writes cut short after 100 bytes: rewriting it in place would leave it truncated.
    const std::string old = "{\"format\": \"quillery/1\", \"glyphs\": []}";
    test::write_file(dir / "p.quillery", old);
    fs::permissions(dir / "p.quillery", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const char* f : {"f.quillery", "c.txt"})
        fs::permissions(dir / f, fs::perms::others_read, fs::perm_options::add);
    const int status = test::run_as_ordinary_user(
        [&] {
            return selftest::run_batch(false, (dir / "f.quillery").string(), (dir / "c.txt").string(), std::nullopt)
                .has_value();
        },
        100, false);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(*files::read_bytes(dir / "p.quillery"), old);
}

// A command file that is not UTF-8 text is refused where it stops being text: the line and
// the column of that line in characters, and the byte itself, in the run's language.
TEST(BatchMode, CommandsThatAreNotTextNameTheLineAndTheByte) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    test::write_file(dir / "c.txt", "select all\nfit 40\ntransform slant \xC3\xA9\xff" "2\n");
    const std::string commands = (dir / "c.txt").string();
    const std::pair<bool, std::string> cases[] = {
        {true, commands + ": line 3, column 18: byte 0xff is not UTF-8 text"},
        {false, commands + " : ligne 3, colonne 18 : l’octet 0xff n’est pas du texte UTF-8"},
    };
    for (const auto& [english, text] : cases) {
        const auto ran = selftest::run_batch(english, (dir / "f.quillery").string(), commands, std::nullopt);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error(), text);
    }
}

// A source that does not read is named with the place of its fault: a designspace, a project,
// a command file with a byte order mark read past.
TEST(BatchMode, SourcesThatDoNotReadAreNamed) {
    test::TempDir dir;
    test::write_file(dir / "c.txt", "\xEF\xBB\xBFselect all\n");
    test::write_file(dir / "d.designspace", "<?xml version=\"1.0\"?>\n<designspace>\n<axes><axis =/>");
    test::write_file(dir / "p.quillery", "{\n  \"format\": ]");
    for (const char* name : {"d.designspace", "p.quillery"}) {
        const std::string font = (dir / name).string();
        const auto ran = selftest::run_batch(true, font, (dir / "c.txt").string(), std::nullopt);
        ASSERT_FALSE(ran) << name;
        EXPECT_NE(ran.error().find(font), std::string::npos) << ran.error();
        EXPECT_NE(ran.error().find(std::string(name) == "p.quillery" ? "line 2" : "(line 3, column"), std::string::npos)
            << ran.error();
    }
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    const auto ran = selftest::run_batch(true, (dir / "f.quillery").string(), (dir / "c.txt").string(), std::nullopt);
    EXPECT_TRUE(ran) << ran.error();
}

TEST(BatchMode, ExportsCompiledFontsAndSources) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    Ran r = run_batch(dir.path(), "export\nexport woff2\nexport ttf named.ttf\nexport sources whatever\n", "en_US.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string d = dir.path().string();
    EXPECT_TRUE(r.out.starts_with("  1  export  →  written " + d + "/EssaiBatch-Regular.ttf (")) << r.out;
    EXPECT_NE(r.out.find("  4  export sources → " + d + "/EssaiBatch-sources\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "EssaiBatch-Regular.woff2"));
    EXPECT_TRUE(fs::exists(dir / "named.ttf"));
    EXPECT_TRUE(fs::is_directory(dir / "EssaiBatch-sources"));
    r = run_batch(dir.path(), "export otf\n", "en_US.UTF-8");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files::read_bytes(dir / "EssaiBatch-Regular.otf")->substr(0, 4), "OTTO");
}

// Scripts change the font through batch(): the change is saved; a failing line ends the run
// with the runner's text and writes nothing.
TEST(BatchMode, ScriptsChangeTheFontThroughBatch) {
    test::TempDir dir;
    ASSERT_TRUE(project::save(small_font(), dir / "f.quillery"));
    const std::vector<std::string> env = {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()};
    test::write_file(dir / "s.lua", "print(batch('select B')) print(batch('overlap'))");
    auto r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), (dir / "f.quillery").string(),
                                (dir / "out.quillery").string()},
                               env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 glyph(s) targeted\n1 layer(s), overlaps removed\n");
    auto saved = project::load(dir / "out.quillery");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->glyph("B")->layers.at("m01").contours.size(), 1u);

    test::write_file(dir / "s.lua", "batch('correct') batch('transform twist')");
    r = test::run_program({test::quillery_exe(), "--lua", (dir / "s.lua").string(), (dir / "f.quillery").string(),
                           (dir / "out2.quillery").string()},
                          env);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("the script stopped on an error: transform rotate|scale|slant value\n")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out2.quillery"));
}

// A real font: the saved project reopens, ufoLib2 reads the exported sources and fontmake
// builds them.
TEST(BatchMode, CorpusFontThroughPeers) {
    const fs::path source = test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace";
    if (!fs::exists(source)) GTEST_SKIP() << "Mulish sources missing from the corpus";
    test::TempDir dir;
    test::write_file(dir / "c.txt", "select upper\noverlap\ncorrect\nselect all\ncorrect\nsave m.quillery\n"
                                    "export sources\n");
    auto r = test::run_program({test::quillery_exe(), "--batch", source.string(), (dir / "c.txt").string(),
                                dir.path().string()},
                               {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  2  overlap  →  "), std::string::npos) << r.out;
    auto reopened = project::load(dir / "m.quillery");
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_GT(reopened->glyphs.size(), 100u);

    fs::path designspace;
    for (const auto& e : fs::directory_iterator(dir / "Mulish-sources"))
        if (e.path().extension() == ".designspace") designspace = e.path();
    ASSERT_FALSE(designspace.empty());
    // The commands reshaped the first master alone, so the masters no longer interpolate: each
    // source is read, and the reshaped one is built as a static font.
    auto read = test::run_program(
        {"/usr/bin/python3", "-c",
         "import sys, os, ufoLib2\nfrom fontTools.designspaceLib import DesignSpaceDocument\n"
         "doc = DesignSpaceDocument.fromfile(sys.argv[1])\n"
         "paths = [os.path.join(os.path.dirname(sys.argv[1]), s.filename) for s in doc.sources if not s.layerName]\n"
         "print(sum(len(ufoLib2.Font.open(p)) for p in paths))\nprint(paths[0])",
         designspace.string()});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_GT(std::stoul(read.out), 100u);
    const std::string first_ufo = read.out.substr(read.out.find('\n') + 1, read.out.size() - read.out.find('\n') - 2);
    if (!fs::exists("/usr/bin/fontmake")) GTEST_SKIP() << "fontmake is not installed; the compile check was skipped";
    auto built = test::run_program({test::fontmake_program(), "-u", first_ufo, "-o", "ttf", "--output-path",
                                    (dir / "first.ttf").string()});
    ASSERT_EQ(built.status, 0) << built.err.substr(built.err.size() > 4000 ? built.err.size() - 4000 : 0);
    EXPECT_TRUE(fs::exists(dir / "first.ttf"));
}

TEST(BatchMode, SkeletonizeTheBoldMasterOfMulish) {
    const fs::path source = test::corpus_dir() / "mulish" / "Mulish.glyphs";
    if (!fs::exists(source)) GTEST_SKIP() << "Mulish is missing from the corpus";
    test::TempDir dir;
    test::write_file(dir / "c.txt", "master Bold\nskeletonize faithful\nsave skel.quillery\n");
    auto r = test::run_program({test::quillery_exe(), "--batch", source.string(), (dir / "c.txt").string(),
                                dir.path().string()},
                               {"LANG=en_US.UTF-8", "LC_ALL", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find(" glyph(s) skeletonised, "), std::string::npos) << r.out;
    auto reopened = project::load(dir / "skel.quillery");
    ASSERT_TRUE(reopened) << reopened.error();
    std::string bold;
    for (const auto& m : reopened->masters)
        if (m.name == "Bold") bold = m.id;
    ASSERT_FALSE(bold.empty());
    // Every drawn Bold layer is inked now, its former drawing behind it; the other masters are
    // untouched.
    std::size_t inked = 0;
    for (const auto& g : reopened->glyphs) {
        auto it = g.layers.find(bold);
        if (it == g.layers.end() || !it->second.ink) continue;
        ++inked;
        EXPECT_EQ(it->second.ink->name, "Squelette") << g.name;
        EXPECT_FALSE(it->second.background.empty()) << g.name;
        for (const auto& [key, layer] : g.layers)
            if (key != bold) { EXPECT_FALSE(layer.ink.has_value()) << g.name; }
    }
    EXPECT_GT(inked, 100u);
}

}  // namespace
}  // namespace quillery
