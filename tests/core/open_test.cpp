// Opening files: the one road from a path to a finished font, on hostile inputs and on the
// notes every reader leaves.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/files/read_error.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The corpus UFO is a folder, not a single file. Its presence decides whether the hostile cases
// run at all, and the cases spoil copies of it, so the corpus itself stays as it was.
fs::path mulish_bold() { return test::corpus_dir() / "mulish" / "ufo" / "Mulish-Bold.ufo"; }

// A copy of a real UFO to spoil.
fs::path copy_ufo(const test::TempDir& dir) {
    const fs::path to = dir / "x.ufo";
    // The recursive option matters because a UFO keeps its glyph files in subfolders. Without it
    // only the files at the top would be copied, and the cases that replace glyphs/A_.glif would
    // have nothing to replace.
    fs::copy(mulish_bold(), to, fs::copy_options::recursive);
    return to;
}

void replace_with_link(const fs::path& file, const fs::path& target) {
    // The old file goes first because create_symlink fails when its link path already exists. Note
    // the argument order: this helper takes the file to replace and then the target, while
    // create_symlink takes the target first.
    fs::remove(file);
    fs::create_symlink(target, file);
}

// g0 uses g1, which uses g2, … down to the last glyph, whose own component closes a loop of
// two with the one before it: only a walk to the very end finds the cycle.
fs::path component_chain(const test::TempDir& dir, int count) {
    model::Font font;
    font.glyphs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto g = model::Glyph::make("g" + std::to_string(i));
        model::Component c;
        // Each glyph but the last points forward and the last points back. With a count of 3 the
        // bases are g1, g2 and g1, so g1 and g2 form the loop. The count must be at least 2, since
        // a single glyph would name the base g-1, which does not exist.
        c.base = "g" + std::to_string(i + 1 < count ? i + 1 : i - 1);
        g.layers["m01"].components = {c};
        font.glyphs.push_back(std::move(g));
    }
    const fs::path path = dir / "chain.quillery";
    // EXPECT is used rather than ASSERT because a fatal assertion returns from its function
    // without a value, which does not compile in a function returning a path. The path is
    // therefore returned even when saving failed, and the opening that follows then fails too.
    EXPECT_TRUE(project::save(font, path));
    return path;
}

struct Hostile {
    const char* name;
    // Builds the input inside the temporary folder of its own case and returns the path to open.
    // That path may be a file, a folder, a link or a FIFO.
    std::function<fs::path(const test::TempDir&)> make;
    // Either the start of the error, or (empty) a font whose notes `check` looks at.
    std::string error_has;
    // Called only when error_has is empty, and then it must be set: calling an empty std::function
    // throws. The rows that expect an error leave it as {}.
    std::function<void(const model::Font&)> check;
};

TEST(OpenFont, HostileInputsEndWithTheirMessage) {
    // A missing corpus skips the whole table, including the rows that build their input without
    // it, because GTEST_SKIP returns from the test.
    if (!fs::exists(mulish_bold())) GTEST_SKIP() << "corpus missing";
    const std::vector<Hostile> cases = {
        {"FIFO in place of a glyph file",
         [](const test::TempDir& dir) {
             const fs::path ufo = copy_ufo(dir);
             fs::remove(ufo / "glyphs" / "A_.glif");
             // The glyph file has to be removed beforehand, as mkfifo fails on an existing name.
             // Opening a FIFO for reading normally blocks until a writer appears, so a reader that
             // opened it without looking at its type would hang here instead of failing.
             EXPECT_EQ(::mkfifo((ufo / "glyphs" / "A_.glif").c_str(), 0600), 0);
             return ufo;
         },
         "A_.glif : ce n’est pas un fichier ordinaire", {}},
        // A glyph file linked out of the UFO is refused before it is opened.
        {"glyph file linked to /dev/zero",
         [](const test::TempDir& dir) {
             const fs::path ufo = copy_ufo(dir);
             // Reading /dev/zero never reaches an end, so a reader that loaded the whole file
             // would not come back. The expected text speaks of the place of the file, not of its
             // type.
             replace_with_link(ufo / "glyphs" / "A_.glif", "/dev/zero");
             return ufo;
         },
         "A_.glif : fichier hors de son dossier : A_.glif", {}},
        {"font info linked to /dev/urandom",
         [](const test::TempDir& dir) {
             const fs::path ufo = copy_ufo(dir);
             // This is also a link to a device outside the UFO, but the expected text names the
             // type of the file, unlike the glyph row above. A change to the order of the checks
             // in a reader can therefore change which message appears.
             replace_with_link(ufo / "fontinfo.plist", "/dev/urandom");
             return ufo;
         },
         "fontinfo.plist : ce n’est pas un fichier ordinaire", {}},
        {"glyph folder linked to itself",
         [](const test::TempDir& dir) {
             const fs::path ufo = copy_ufo(dir);
             // The folder holds files, so remove_all is needed: a plain remove fails on a folder
             // that is not empty.
             fs::remove_all(ufo / "glyphs");
             // A relative link target is resolved from the folder holding the link, so "glyphs"
             // inside the UFO leads back to the link itself. Following it can never arrive at a
             // folder.
             fs::create_symlink("glyphs", ufo / "glyphs");
             return ufo;
         },
         "glyphs : liens symboliques en boucle", {}},
        {"FIFO named .glyphs",
         [](const test::TempDir& dir) {
             // Here the FIFO is the very path handed to open_font, not a file inside a font
             // folder. No writer ever opens it, so the case ends only if the reader does not wait
             // for one.
             EXPECT_EQ(::mkfifo((dir / "f.glyphs").c_str(), 0600), 0);
             return dir / "f.glyphs";
         },
         "Échec de lecture", {}},
        {"FIFO named .designspace",
         [](const test::TempDir& dir) {
             EXPECT_EQ(::mkfifo((dir / "f.designspace").c_str(), 0600), 0);
             return dir / "f.designspace";
         },
         "lecture du designspace impossible\u00a0: ", {}},
        {"project linked to /dev/zero",
         [](const test::TempDir& dir) {
             // The name of the link carries the project extension while its target has none. The
             // case thus reaches the project reader and checks the refusal of an endless device
             // there.
             fs::create_symlink("/dev/zero", dir / "z.quillery");
             return dir / "z.quillery";
         },
         "ce n’est pas un fichier ordinaire", {}},
        {"100,000-glyph component chain",
         [](const test::TempDir& dir) { return component_chain(dir, 100000); },
         "",
         [](const model::Font& font) {
             // A cycle is not an error: the font opens with every glyph kept, and the loop is
             // reported in its notes.
             EXPECT_EQ(font.glyphs.size(), 100000u);
             // The note names only the glyphs of the loop, with the first repeated at the end to
             // show it closing. The 99,998 glyphs that merely lead into it are not listed.
             EXPECT_EQ(font.load_notes.broken_cycles, std::vector<std::string>{"g99998 \u2192 g99999 \u2192 g99998"});
         }},
        {"JSON array that is no project",
         [](const test::TempDir& dir) {
             // The text is valid JSON, so the refusal comes from what it holds and not from a
             // parsing fault.
             test::write_file(dir / "a.quillery", "[]");
             return dir / "a.quillery";
         },
         "ce n’est pas un .quillery", {}},
        {"non-finite coordinates in a format 3 .glyphs",
         [](const test::TempDir& dir) {
             test::write_file(dir / "n.glyphs", R"({
.formatVersion = 3;
fontMaster = ({id = M;});
glyphs = ({glyphname = A; layers = ({layerId = M; width = 500;
  shapes = ({closed = 1; nodes = ((nan,0,l),(10,inf,l),(1e999,-1e999,l),(5,5,l));});});});
unitsPerEm = 1000;
})");
             return dir / "n.glyphs";
         },
         "",
         [](const model::Font& font) {
             // The count is of values, not of nodes: nan is one, inf is one, and 1e999 with -1e999
             // make two, as both lie beyond the range of a double. The node at 5,5 adds nothing.
             EXPECT_EQ(font.load_notes.repaired, 4u);
             EXPECT_TRUE(font.is_finite());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new folder, so the fixed names used by the builders, such as x.ufo,
        // cannot meet a file left by the case before.
        test::TempDir dir;
        const fs::path path = c.make(dir);
        const auto font = open::open_font(path);
        if (!c.error_has.empty()) {
            // A fatal assertion here ends the whole test, not just this case, so the later rows do
            // not run. It has to be fatal because the next line reads the error, which exists only
            // when opening failed.
            ASSERT_FALSE(font) << "opened";
            // The argument false asks for the French wording, the language of the expected texts.
            // The search is for a part of the message, since text such as a file path may stand
            // before it.
            EXPECT_NE(font.error().message_in(false).find(c.error_has), std::string::npos) << font.error();
        } else {
            ASSERT_TRUE(font) << font.error();
            c.check(*font);
        }
    }
}

// The project format's own rules: the writer always stores its tag first, so a JSON text
// without a project tag was never written by us. Files the format accepts still open.
TEST(OpenFont, OnlyProjectTextsOpenAsProjects) {
    struct Case {
        const char* text;
        bool opens;
    } cases[] = {
        {"[]", false},
        {"{}", false},
        {R"({"a":1})", false},
        {R"({"format":"notquillery"})", false},
        {R"({"info":{},"format":"quillery/1"})", true},  // tag after another key
        {R"({"format":"quillery/1"})", true},
        {R"({"format":"quillery/2.5"})", true},  // newer: opens, the window warns
        {R"({"format":"sorrelwyn/1"})", true},
        {R"(["quillery/1"])", true},  // the array form
    };
    // The rows show that valid JSON is not enough and that the tag must begin with an accepted
    // name: "notquillery" is refused although it ends with one. The place of the tag is free when
    // reading, and the array form needs its tag as well, since [] is refused.
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "p.quillery", c.text);
        const auto font = open::open_font(dir / "p.quillery");
        EXPECT_EQ(font.has_value(), c.opens) << c.text;
        // The expectation above does not stop the test, so a text that opened against its row
        // still gets here. The second condition keeps error() from being read on a result that
        // holds a font.
        if (!c.opens && !font) {
            EXPECT_EQ(font.error().message_in(true), "not a .quillery") << c.text;
        }
    }
    // One bad byte is a bad byte, not a foreign file; the reason names where.
    test::TempDir dir;
    test::write_file(dir / "b.quillery", "{\"format\":\"quillery/1\",\"features\":\"\xff\"}");
    // Columns are counted from 1. The text up to the opening quote of the features value takes 35
    // characters, so the byte 0xFF stands in column 36.
    EXPECT_EQ(open::open_font(dir / "b.quillery").error().message_in(true), "invalid UTF-8 text at line 1, column 36");
}

TEST(OpenFont, DetailsFollowTheLanguage) {
    test::TempDir dir;
    // A file holding only blanks counts as empty: the expected message is the one for an empty
    // file, not a JSON parsing fault.
    test::write_file(dir / "e.quillery", "  ");
    // The parenthesis after fontMaster is never closed, which is the fault the message has to
    // name.
    test::write_file(dir / "bad.glyphs", "{unitsPerEm = 1000; fontMaster = (");
    // The text starts with the WOFF2 signature but has no usable header behind it. The file made
    // further down has a full header, so its fault shows up only at the Brotli stream.
    test::write_file(dir / "bad.woff2", "wOF2 and nothing else");
    // The first four bytes are read as a big-endian version number: a, b, c and d are 0x61, 0x62,
    // 0x63 and 0x64, which gives the 0x61626364 of the message.
    test::write_file(dir / "bad.ttf", "abcdefgh");
    // The project and font faults a designer meets, each named with its place and value.
    test::write_file(dir / "upm0.quillery", R"({"format":"quillery/1","info":{"upm":0}})");
    test::write_file(dir / "upm.quillery", R"({"format":"quillery/1","info":{"upm":20000}})");
    // The byte ! is at offset 2 of the Base64 text, counted from 0. Column 95 in the message is
    // not that byte but the closing quote of the string, which is where the JSON reader stands
    // once it has read the value.
    test::write_file(dir / "png.quillery",
                     R"({"format":"quillery/1","glyphs":[{"name":"A","layers":{"m01":{"image":{"w":1,"h":1,"png":"AA!A","x":0,"y":0,"scale":1}}}}]})");
    test::write_file(dir / "code.quillery", R"({"format":"quillery/1","glyphs":[{"name":"A","unicodes":[-1]}]})");
    {
        // A WOFF2 header and one table of 4 bytes, whose Brotli stream (8 bytes at byte 50) is noise.
        std::string w = "wOF2";
        // Appends a number with its highest byte first, the byte order of font files. For
        // 0x00010000 it writes 00 01 00 00.
        const auto be32 = [&](std::uint32_t v) {
            for (int k = 3; k >= 0; --k) w.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
        };
        be32(0x00010000);
        be32(0);
        // The explicit length is needed because the literal contains zero bytes. Built from the
        // bare literal, the string would stop before the first byte, and all the following fields
        // would shift.
        w += std::string("\x00\x01\x00\x00", 4);  // one table, reserved
        be32(1u << 20);
        // The compressed size must agree with the 8 bytes of noise appended at the end, so that
        // the fault found is the content of the stream and not its length.
        be32(8);
        // These six zero words fill the rest of the header: 24 bytes are written before them, so
        // the header ends at byte 48.
        for (int i = 0; i < 6; ++i) be32(0);
        // The only table entry takes two bytes, a flag byte and a length of 4. It moves the start
        // of the stream from byte 48 to byte 50, the offset the message must give.
        w += std::string("\x00\x04", 2);
        w += std::string(8, '\xff');
        test::write_file(dir / "noise.woff2", w);
    }
    // README and missing.ufo are never written. Their rows show that a path without an extension
    // is refused as a format, and an absent UFO as not being a folder.
    struct Case {
        fs::path path;
        const char* fr;
        const char* en;
    } cases[] = {
        {dir / "e.quillery", "fichier vide", "empty file"},
        {dir / "README", "format non reconnu", "unrecognised format"},
        {dir / "missing.ufo", "pas un dossier UFO", "not a UFO folder"},
        {dir / "bad.glyphs", "«\u00a0)\u00a0» manquant", "Missing ')'"},
        {dir / "bad.woff2", "pas un fichier WOFF2", "not a WOFF2 file"},
        {dir / "bad.ttf", "Version sfnt invalide 0x61626364 : ni TrueType, ni OpenType", "Invalid sfnt version 0x61626364"},
        {dir / "upm0.quillery", "valeur invalide : entier `0`, attendu : des unités par cadratin de 16 à 16384",
         "invalid value: integer `0`, expected units per em from 16 to 16384"},
        {dir / "upm.quillery", "valeur invalide : entier `20000`, attendu : des unités par cadratin de 16 à 16384",
         "invalid value: integer `20000`, expected units per em from 16 to 16384"},
        {dir / "png.quillery",
         "texte Base64 invalide : l’octet `!` (33) à la position 2 n’est pas un caractère Base64 à la ligne 1, colonne 95",
         "invalid Base64 text: byte `!` (33) at offset 2 is not a Base64 character at line 1 column 95"},
        {dir / "code.quillery", "valeur invalide : entier `-1`, attendu : un entier de 0 à 4294967295",
         "invalid value: integer `-1`, expected u32"},
        {dir / "noise.woff2", "données WOFF2 corrompues : leur flux Brotli, à l'octet 50 du fichier, ne se décode pas (code ",
         "corrupt WOFF2 data: its Brotli stream, at byte 50 of the file, does not decode (code "},
    };
    for (const auto& c : cases) {
        // The file is opened again for each language. The next test instead words a single fault
        // in both.
        for (const bool english : {false, true}) {
            const auto font = open::open_font(c.path);
            ASSERT_FALSE(font) << c.path;
            EXPECT_NE(font.error().message_in(english).find(english ? c.en : c.fr), std::string::npos) << c.path << ": " << font.error();
        }
    }
}

// A reader's fault is kept as data and worded where it is shown: read once with the French
// flag, it reads in either language, its file and values in place.
TEST(OpenFont, AFaultIsWordedInTheLanguageWhereItIsShown) {
    test::TempDir dir;
    test::write_file(dir / "e.quillery", "  ");
    test::write_file(dir / "upm0.quillery", R"({"format":"quillery/1","info":{"upm":0}})");
    test::write_file(dir / "bad.glyphs", "{unitsPerEm = 1000; fontMaster = (");
    test::write_file(dir / "none.glyphs", "{unitsPerEm = 1000;}");
    fs::create_directories(dir / "bare.ufo");
    test::write_file(dir / "empty.designspace",
                     R"(<designspace format="4.1"><axes><axis name="Weight" tag="wght" default="0"/></axes></designspace>)");
    // Some messages carry the full path of the file, which differs on each run because the folder
    // is temporary. The expected texts are therefore built from the same path.
    const std::string bare = (dir / "bare.ufo").string();
    const std::string bad = (dir / "bad.glyphs").string();
    struct Case {
        fs::path path;
        std::string fr;
        std::string en;
    } cases[] = {
        {dir / "e.quillery", "fichier vide", "empty file"},
        {dir / "upm0.quillery",
         "fichier tronqué ou invalide (valeur invalide : entier `0`, attendu : des unités par cadratin de 16 à 16384 à la ligne 1, colonne ",
         "truncated or invalid file (invalid value: integer `0`, expected units per em from 16 to 16384 at line 1 column "},
        {dir / "README", "format non reconnu", "unrecognised format"},
        {dir / "bare.ufo", bare + " : metainfo.plist manquant", bare + " : missing metainfo.plist"},
        {dir / "missing.ufo", (dir / "missing.ufo").string() + " : pas un dossier UFO",
         (dir / "missing.ufo").string() + " : not a UFO folder"},
        {dir / "empty.designspace", "designspace sans source", "designspace without sources"},
        {dir / "bad.glyphs", "Lecture impossible de " + bad + "\u00a0: «\u00a0)\u00a0» manquant (ligne 1, colonne ",
         "Unable to parse " + bad + ": Missing ')' (line 1, column "},
        {dir / "none.glyphs", "fichier Glyphs sans master", "Glyphs file without a master"},
    };
    for (const auto& c : cases) {
        // Declared outside the inner block so that the fault outlives the font result it came
        // from. Both wordings are made after that result is gone, so the fault has to carry its
        // path and values itself.
        std::optional<files::ReadError> fault;
        {
            auto font = open::open_font(c.path);
            ASSERT_FALSE(font) << c.path;
            fault = std::move(font.error());
        }
        // The message must begin with the expected text, which is stricter than the search in the
        // test above. Several rows stop just before a column number, so that number is left open.
        EXPECT_TRUE(fault->message_in(false).starts_with(c.fr)) << c.path << ": " << fault->message_in(false);
        EXPECT_TRUE(fault->message_in(true).starts_with(c.en)) << c.path << ": " << fault->message_in(true);
    }
}

TEST(OpenFont, EveryReaderRepairsAndReportsNonFiniteNumbers) {
    test::TempDir dir;
    // Format 2 reads the same words the same way.
    test::write_file(dir / "two.glyphs", R"({
fontMaster = ({id = M;});
glyphs = ({glyphname = A; layers = ({layerId = M; width = 500;
  paths = ({closed = 1; nodes = ("nan 0 LINE", "10 -inf LINE", "5 5 LINE");});});});
unitsPerEm = 1000;
})");
    // A project text stores a non-finite number as null.
    test::write_file(dir / "p.quillery",
                     R"({"format":"quillery/1","glyphs":[{"name":"A","layers":{"m01":{"width":null}}}]})");
    // Both files hold faults that can be repaired, so each must open, count at least one repair
    // and end up with finite numbers only.
    for (const char* name : {"two.glyphs", "p.quillery"}) {
        const auto font = open::open_font(dir / name);
        ASSERT_TRUE(font) << name << ": " << font.error();
        EXPECT_GT(font->load_notes.repaired, 0u) << name;
        EXPECT_TRUE(font->is_finite()) << name;
    }
}

TEST(OpenFont, NotesSummaryInBothLanguages) {
    model::ImportNotes notes;
    EXPECT_EQ(open::notes_summary(notes, true), "");
    notes.repaired = 3;
    notes.broken_cycles = {"A \u2192 A"};
    EXPECT_EQ(open::notes_summary(notes, true), "") << "repairs and cycles have messages of their own";
    notes.quadratic_paths = {"A (m01)"};
    // The three values are the rule, the axis and the number of conditions that name it. They
    // appear in the summary in another order: rule, number, axis.
    notes.dropped_conditions = {{"r", "Weight", 2}};
    // The parts are joined in a fixed order, quadratic paths before dropped conditions. The three
    // repairs and the cycle are still set in the notes but do not show.
    EXPECT_EQ(open::notes_summary(notes, true),
              "Quadratic paths converted to cubic curves: A (m01). Rule “r”: 2 condition(s) name the axis Weight, which the document "
              "does not declare; their sets were left out.");
    EXPECT_EQ(open::notes_summary(notes, false),
              "Chemins quadratiques convertis en courbes cubiques\u00a0: A (m01). Règle «\u00a0r\u00a0»\u00a0: 2 condition(s) nomment "
              "l’axe Weight, que le document ne déclare pas\u00a0; leurs jeux sont écartés.");
}

// The repair of values that are not finite names what it repaired: the glyph and its master,
// the master, and which of their values, whatever the file's kind.
TEST(OpenFont, TheRepairNamesWhatItRepaired) {
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        const char* english;
    };
    std::string nine = R"({"format":"quillery/1","glyphs":[)";
    // The comma is written before each glyph except the first, since JSON allows none after the
    // last. Doubled braces are how fmt writes a single one.
    for (int i = 0; i < 9; ++i) nine += fmt::format(R"({}{{"name":"g{}","layers":{{"m01":{{"width":null}}}}}})", i ? "," : "", i);
    nine += "]}";
    const Case cases[] = {
        {"a .glyphs file's nodes", "n.glyphs", R"({
.formatVersion = 3;
fontMaster = ({id = M; name = Light;});
glyphs = ({glyphname = A; layers = ({layerId = M; width = 500;
  shapes = ({closed = 1; nodes = ((nan,0,l),(10,10,l),(5,5,l),(0,10,l));});});},
  {glyphname = B; layers = ({layerId = M; width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(10,inf,l),(5,5,l));});});});
unitsPerEm = 1000;
})",
         "A in Light: nodes; B in Light: nodes"},
        {"a project's width, metric and kerning", "p.quillery",
         R"({"format":"quillery/1","masters":[{"id":"m01","name":"Regular","ascender":null,"kerning":{"A":{"A":null}}}],)"
         R"("glyphs":[{"name":"A","layers":{"m01":{"width":null}}}]})",
         "A in Regular: advance width; master Regular: metrics, kerning"},
        {"more records than are named", "nine.quillery", nine,
         "g0 in Regular: advance width; g1 in Regular: advance width; g2 in Regular: advance width; g3 in Regular: advance "
         "width; g4 in Regular: advance width; g5 in Regular: advance width; g6 in Regular: advance width; g7 in Regular: "
         "advance width; …"},
    };
    // The expected texts show the shape of the list: records are separated by semicolons, and
    // several values of one record by commas. Glyphs come before masters even though the project
    // text gives its masters first. Of nine records eight are named, g0 to g7, and an ellipsis
    // stands for the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_file(dir / c.file, c.text);
        const auto font = open::open_font(dir / c.file);
        ASSERT_TRUE(font) << font.error();
        EXPECT_GT(font->load_notes.repaired, 0u);
        EXPECT_EQ(open::repairs_text(font->load_notes, true), c.english);
    }
    // In French, as the message of the opening words it.
    model::ImportNotes notes;
    // A record holds its kind, its name, its master and the values repaired. An axis belongs to no
    // master, so its French text goes straight from the name to the values.
    notes.repairs = {{model::ImportNotes::Repair::Record::layer, "A", "Regular", model::ImportNotes::Repair::nodes},
                     {model::ImportNotes::Repair::Record::axis, "wght", "", model::ImportNotes::Repair::map}};
    EXPECT_EQ(open::repairs_text(notes, false), "A dans Regular\u00a0: nœuds\u00a0; axe wght\u00a0: correspondance");
}

TEST(OpenFont, ExtensionRules) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {{"a/B.QuIlLeRy", "quillery"}, {".ufo", ""}, {"..", ""}, {"README", ""}, {"x.tar.gz", "gz"}, {"d.x/f", ""},
                 {"dir/F.glyphspackage/", "glyphspackage"}, {"F.ufo//", "ufo"}, {"/", ""}};
    // Only the last part of the path counts, in lower case and after its last dot: x.tar.gz gives
    // gz. Trailing slashes are ignored, so a font folder written as F.ufo// is still recognised.
    for (const auto& c : cases) EXPECT_EQ(open::extension_of(c.path), c.ext) << c.path;
}

// The kinds the Open dialog offers are exactly the extensions a reader takes: each listed
// extension reaches its reader (an empty file is refused by it, never as an unknown format),
// and a few that are not listed are unknown.
TEST(OpenFont, TheKindsThatOpenAreTheReadersExtensions) {
    test::TempDir dir;
    const std::string unknown = "unrecognised format";
    std::vector<std::string> listed;
    for (const open::FileKind& kind : open::file_kinds()) {
        EXPECT_FALSE(kind.label.empty());
        for (std::string_view ext : kind.extensions) listed.emplace_back(ext);
    }
    // The flat list must match the kinds in content and in order, so an extension added to only
    // one of them fails here.
    EXPECT_EQ(open::openable_extensions(), listed);
    for (const std::string& ext : listed) {
        const fs::path path = dir.path() / ("empty." + ext);
        test::write_file(path, "");
        auto opened = open::open_font(path);
        ASSERT_FALSE(opened.has_value()) << ext;
        // Refusal alone proves little, because an empty file is no font for any reader. What
        // counts is that the message is not the one for an unknown format, which would mean that
        // no reader took the extension.
        EXPECT_EQ(opened.error().message_in(true).find(unknown), std::string::npos) << ext << ": " << opened.error();
    }
    for (const char* ext : {"fea", "plist", "svg", "png", "json"}) {
        const fs::path path = dir.path() / (std::string("empty.") + ext);
        test::write_file(path, "");
        auto opened = open::open_font(path);
        ASSERT_FALSE(opened.has_value()) << ext;
        EXPECT_NE(opened.error().message_in(true).find(unknown), std::string::npos) << ext << ": " << opened.error();
        // Guards the other direction: an extension used here as an unknown one must not be offered
        // in the list.
        EXPECT_EQ(std::ranges::find(listed, std::string(ext)), listed.end()) << ext;
    }
}

}  // namespace
}  // namespace quillery
