// The rules of glyph names, each asked the same names: what the project holds, what a binary
// spells out, the portable forms of scripts and of the board, what a UFO contents list may give as
// a glyph's file and what the UFO writer names that file. Then a UFO whose contents list
// names a file it must not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/compile/compile.h"
#include "core/files/read_error.h"
#include "core/lua/lua.h"
#include "core/model/glyph.h"
#include "core/model/glyph_names.h"
#include "core/planche/planche.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using ReadKind = files::ReadError::Kind;

TEST(GlyphNameRules, EachRuleAnswersTheSameNames) {
    struct Row {
        std::string name;
        bool project;                 // model::valid_glyph_name
        bool binary;                  // no export refusal (post names of 255 bytes at most)
        bool board;                   // a name the board gives a glyph it makes
        bool script;                  // Lua's check of a new name
        std::optional<ReadKind> listed;   // as the file name of a contents list
        std::string written;          // the file the UFO writer gives the glyph
    };
    const std::string nul("a\0b", 3);
    const Row rows[] = {
        {"a", true, true, true, true, std::nullopt, "a.glif"},
        {"A.sc", true, true, true, true, std::nullopt, "A_.sc.glif"},
        {"uni0041_alt-2", true, true, true, true, std::nullopt, "uni0041_alt-2.glif"},
        {".notdef", true, true, true, true, std::nullopt, "_notdef.glif"},
        {".null", true, true, false, true, std::nullopt, "_null.glif"},
        {"", false, false, false, false, ReadKind::invalid_file_name, ".glif"},
        {std::string(63, 'a'), true, true, true, true, std::nullopt, std::string(63, 'a') + ".glif"},
        {std::string(64, 'a'), true, true, false, false, std::nullopt, std::string(64, 'a') + ".glif"},
        {std::string(255, 'b'), true, true, false, false, std::nullopt, std::string(250, 'b') + ".glif"},
        {std::string(256, 'b'), true, false, false, false, std::nullopt, std::string(250, 'b') + ".glif"},
        {"tab\there", false, false, false, false, std::nullopt, "tab_here.glif"},
        {nul, false, false, false, false, ReadKind::invalid_file_name, "a_b.glif"},
        {"del\x7f", false, false, false, false, std::nullopt, "del_.glif"},
        {"caf\xc3\xa9", true, true, false, false, std::nullopt, "caf\xc3\xa9.glif"},
        {"\xc3\x89toile", true, true, false, false, std::nullopt, "\xc3\x89_toile.glif"},
        {"bad\xff", false, false, false, false, std::nullopt, "bad\xff.glif"},
        {"cut\xc3", false, false, false, false, std::nullopt, "cut\xc3.glif"},
        {"surrogate\xed\xa0\x80", false, false, false, false, std::nullopt, "surrogate\xed\xa0\x80.glif"},
        {"overlong\xc0\xaf", false, false, false, false, std::nullopt, "overlong_.glif"},
        {"a b", true, true, false, false, std::nullopt, "a b.glif"},
        {".alt", true, true, false, false, std::nullopt, "_alt.glif"},
        {"1a", true, true, false, false, std::nullopt, "1a.glif"},
        {"-a", true, true, false, true, std::nullopt, "-a.glif"},
        {".", true, true, false, false, ReadKind::invalid_file_name, "_.glif"},
        {"..", true, true, false, false, ReadKind::file_outside_folder, "_..glif"},
        {"../up", true, true, false, false, ReadKind::file_outside_folder, "_._up.glif"},
        {"a/b", true, true, false, false, ReadKind::file_outside_folder, "a_b.glif"},
        {"/etc/passwd", true, true, false, false, ReadKind::file_outside_folder, "_etc_passwd.glif"},
        {"a\\b", true, true, false, false, std::nullopt, "a_b.glif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "name of " << row.name.size() << " bytes: " << row.name);
        EXPECT_EQ(model::valid_glyph_name(row.name), row.project);
        EXPECT_EQ(model::binary_glyph_name(row.name), row.binary);
        EXPECT_EQ(!compile::glyph_name_refusal(true, row.name), row.binary);
        EXPECT_EQ(board::valid_glyph_name(row.name), row.board);
        EXPECT_EQ(lua::check_glyph_name(row.name, true).has_value(), row.script);
        EXPECT_EQ(ufo::listed_file_fault(row.name), row.listed);
        const std::string written = ufo::user_name_to_file_name(row.name, {}, "", ".glif");
        EXPECT_EQ(written, row.written);
        // What the writer names, its reader reads.
        EXPECT_EQ(ufo::listed_file_fault(written), std::nullopt);
        // What the project holds, its file keeps.
        if (row.project) {
            model::Font font;
            font.add_glyph(model::Glyph::make(row.name));
            std::string text;
            project::write_font(text, font);
            EXPECT_TRUE(project::check_reopens(text));
        }
    }
}

// A UFO with one glyph "a" whose layer's contents list is `contents` (a dictionary body); its
// glyphs folder holds a.glif and b.glif, and a readable glyph file lies beside the UFO.
fs::path glyph_names_ufo(const fs::path& dir, const std::string& contents) {
    const fs::path ufo = dir / "font.ufo";
    fs::remove_all(ufo);
    fs::create_directories(ufo / "glyphs" / "sub");
    test::write_file(ufo / "metainfo.plist", test::plist_file("<dict><key>formatVersion</key><integer>3</integer></dict>"));
    test::write_file(ufo / "glyphs" / "contents.plist", test::plist_file("<dict>" + contents + "</dict>"));
    for (const fs::path& glif : {ufo / "glyphs" / "a.glif", ufo / "glyphs" / "b.glif", ufo / "glyphs" / "sub" / "a.glif",
                                 dir / "outside.glif"})
        test::write_file(glif, "<?xml version=\"1.0\"?>\n<glyph name=\"a\" format=\"2\"><advance width=\"321\"/></glyph>");
    return ufo;
}

TEST(GlyphNameRules, ContentsListsThatLeaveTheFolderOrRepeatAreRefused) {
    test::TempDir dir;
    const std::string outside = (dir / "outside.glif").string();
    struct Case {
        std::string what;
        std::string contents;
        ReadKind kind;
        std::string english;  // the fault, after the contents list's path
        std::string french;
    };
    const Case cases[] = {
        {"climbs out", "<key>a</key><string>../../outside.glif</string>", ReadKind::file_outside_folder,
         "file outside its folder: ../../outside.glif", "fichier hors de son dossier : ../../outside.glif"},
        {"absolute path", "<key>a</key><string>" + outside + "</string>", ReadKind::file_outside_folder,
         "file outside its folder: " + outside, "fichier hors de son dossier : " + outside},
        {"subfolder", "<key>a</key><string>sub/a.glif</string>", ReadKind::file_outside_folder,
         "file outside its folder: sub/a.glif", "fichier hors de son dossier : sub/a.glif"},
        {"parent", "<key>a</key><string>..</string>", ReadKind::file_outside_folder, "file outside its folder: ..",
         "fichier hors de son dossier : .."},
        {"empty file name", "<key>a</key><string></string>", ReadKind::invalid_file_name, "invalid file name",
         "nom de fichier invalide"},
        {"file name not a string", "<key>a</key><integer>1</integer>", ReadKind::invalid_file_name, "invalid file name",
         "nom de fichier invalide"},
        {"empty glyph name", "<key></key><string>a.glif</string>", ReadKind::invalid_glyph_name,
         "glyph \xe2\x80\x9c\xe2\x80\x9d: invalid glyph name", "nom de glyphe invalide"},
        {"glyph twice", "<key>a</key><string>a.glif</string><key>a</key><string>b.glif</string>", ReadKind::duplicate_glyph,
         "duplicate glyph: a", "glyphe en double : a"},
        {"file twice", "<key>a</key><string>a.glif</string><key>b</key><string>a.glif</string>",
         ReadKind::file_listed_twice, "glyph file listed twice: a.glif", "fichier de glyphe listé deux fois : a.glif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ufo = glyph_names_ufo(dir.path(), c.contents);
        const auto read = ufo::read_ufo(ufo.string());
        ASSERT_FALSE(read);
        // Refused from the list itself: each file it names reads as glyph "a".
        EXPECT_EQ(read.error().kind, c.kind);
        EXPECT_EQ(read.error().file, (ufo / "glyphs" / "contents.plist").string());
        const std::string where = (ufo / "glyphs" / "contents.plist").string() + " : ";
        EXPECT_EQ(read.error().message_in(true), where + c.english);
        EXPECT_TRUE(read.error().message_in(false).starts_with(where)) << read.error().message_in(false);
        EXPECT_NE(read.error().message_in(false).find(c.french), std::string::npos) << read.error().message_in(false);
    }
    // The same folder with a plain list reads.
    const auto plain = ufo::read_ufo(glyph_names_ufo(dir.path(), "<key>a</key><string>a.glif</string>").string());
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_EQ(plain->layers.at(0).glyphs.size(), 1u);
    EXPECT_EQ(plain->layers.at(0).glyphs[0].name, "a");
}

// A glyph file that is a link is read where it leads inside the UFO, and refused as a list entry
// naming "../" is when it leads out of it.
TEST(GlyphNameRules, GlyphFilesLinkedOutOfTheUfoAreRefused) {
    test::TempDir dir;
    struct Case {
        std::string what;
        fs::path target;  // what glyphs/link.glif points at
        bool read;
    };
    const Case cases[] = {
        {"a sibling", "b.glif", true},
        {"a file of a subfolder", "sub/a.glif", true},
        {"the UFO's own folder, by a detour", "../glyphs/b.glif", true},
        {"beside the UFO", "../../outside.glif", false},
        {"beside the UFO, by its whole path", dir / "outside.glif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path ufo = glyph_names_ufo(dir.path(), "<key>a</key><string>link.glif</string>");
        fs::create_symlink(c.target, ufo / "glyphs" / "link.glif");
        const auto read = ufo::read_ufo(ufo.string());
        if (c.read) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(read->layers.at(0).glyphs.at(0).width, 321);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, ReadKind::file_outside_folder);
        const std::string file = (ufo / "glyphs" / "link.glif").string();
        EXPECT_EQ(read.error().file, file);
        EXPECT_EQ(read.error().message_in(true), file + " : file outside its folder: link.glif");
    }
}

}  // namespace
}  // namespace quillery
