// Export file naming and the writing of one compiled font with its packages, line by line.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ui/export/export.h"
#include "core/compile/compile.h"
#include "core/model/glyph.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using ui::export_::ExportWriter;

TEST(ExportNaming, FileStem) {
    // Accents are folded to plain letters, ß becomes "ss", and spaces, "&" and "." are dropped,
    // while hyphens stay, even doubled. Greek letters have no counterpart here, so a name made of
    // them alone gives an empty stem. Some literals are split in two because a letter such as "c"
    // or "e" right after a hex escape would be read as part of it.
    const std::pair<const char*, const char*> cases[] = {
        {"Ma Fonte", "MaFonte"},
        {"\xC3\x9Cn\xC3\xAF" "code-Sans", "Unicode-Sans"},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", ""},
        {"A--B", "A--B"},
        {"Stra\xC3\x9F" "e & Co.", "StrasseCo"},
        {"Bold Italic", "BoldItalic"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ui::export_::file_stem(in), out) << in;
}

// "-Master" is added when an instance has the same name, which would otherwise give both the same
// file name. With the last argument false the instances are not considered and the name stays
// plain.
TEST(ExportNaming, MasterStyleYieldsToAnInstanceOfTheSameName) {
    model::Font f;
    f.masters.front().name = "Bold";
    f.instances.push_back({"Regular", {}});
    f.instances.push_back({"Bold", {}});
    EXPECT_EQ(ui::export_::master_file_style(f, f.masters.front(), true), "Bold-Master");
    EXPECT_EQ(ui::export_::master_file_style(f, f.masters.front(), false), "Bold");
    f.masters.front().name = "Black";
    EXPECT_EQ(ui::export_::master_file_style(f, f.masters.front(), true), "Black");
}

// The writer points to this object's progress and its callbacks capture this, so a WriterRun must
// stay where it was built: a copy would still report into the first one.
struct WriterRun {
    progress::Progress progress;
    std::vector<std::string> lines;
    int repaints = 0;
    ExportWriter writer;
    explicit WriterRun(const fs::path& folder) {
        writer.progress = &progress;
        writer.send = [this](std::string line) { lines.push_back(std::move(line)); };
        writer.repaint = [this] { ++repaints; };
        writer.folder = folder;
        // Differs from the "KB" of the run tests, showing that the size lines take their unit from
        // the writer.
        writer.unit_text = "KiB";
        writer.english = true;
    }
};

compile::Bytes small_font() {
    model::Font f;
    f.info.family = "Writer";
    auto& g = f.glyphs[f.add_glyph(model::Glyph::make("a", 0x61))];
    g.layers["m01"].width = 500;
    model::Contour c;
    c.closed = true;
    // The cast is needed: a braced initialiser refuses to narrow an int variable to double.
    for (auto [x, y] : {std::pair{0, 0}, {400, 0}, {400, 400}, {0, 400}}) c.nodes.push_back({.x = double(x), .y = double(y)});
    g.layers["m01"].contours.push_back(c);
    f.reindex();
    auto r = compile::compile(f);
    // ASSERT cannot be used in a function that returns a value, so a failed compile is recorded
    // here and empty bytes are returned, which the caller can test for.
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(compile::Bytes{});
}

TEST(ExportWriting, SizesFailuresAndPackages) {
    test::TempDir dir;
    WriterRun run(dir.path());
    // With hinting and packages off the bytes are written as they come, so plain zeros will do for
    // a font.
    ui::export_::write_font_files(run.writer, "Big.ttf", compile::Bytes(3000, 0));
    ui::export_::write_font_files(run.writer, "Small.otf", compile::Bytes(200, 0));
    ui::export_::write_font_files(run.writer, "Broken.ttf", std::unexpected(std::string("code de features : x")));
    const std::vector<std::string> expected = {
        "Big.ttf  (3\u00A0KiB)",
        "Small.otf  (0\u00A0KiB)",
        "! Broken.ttf : code de features : x",
    };
    ASSERT_EQ(run.lines.size(), expected.size());
    // Sizes are whole units and are not rounded up: 3000 bytes show as 3, 200 bytes as 0.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(run.lines[i].starts_with(expected[i])) << run.lines[i];
    // A font that failed counts as done as well, or the progress would never reach its total.
    EXPECT_EQ(run.progress.done.load(), 3u);
    // One repaint for each line sent.
    EXPECT_EQ(run.repaints, static_cast<int>(run.lines.size()));
    EXPECT_EQ(fs::file_size(dir / "Big.ttf"), 3000u);
    EXPECT_FALSE(fs::exists(dir / "Broken.ttf"));
}

// The glyphs a compile could not merge, among its warnings, are said together on that font's
// line, before its other warnings and a failure; a font whose build warned of none says none.
TEST(ExportWriting, UnmergedGlyphsAreReportedWithTheirFontOnly) {
    test::TempDir dir;
    WriterRun run(dir.path());
    run.writer.unmerged_text = "exported without merging overlaps (overlapping contours, the union failed)";
    auto unmerged = [](const char* glyph) { return compile::Error{.kind = compile::Error::Kind::overlaps_not_merged, .glyph = glyph}; };
    const compile::Error other = compile::Error::worded("w");
    // The two unmerged glyphs are gathered into one line, "a b.alt", although another warning
    // stands between them; that one follows on its own line, then the size.
    ui::export_::write_font_files(run.writer, "F-Regular.ttf", compile::Bytes(100, 0), {}, {unmerged("a"), other, unmerged("b.alt")});
    // No warnings are passed here, and none may be left over from the font before.
    ui::export_::write_font_files(run.writer, "F-Bold.ttf", compile::Bytes(100, 0));
    ui::export_::write_font_files(run.writer, "F-Black.ttf", std::unexpected(std::string("x")), {}, {unmerged("c")});
    const std::vector<std::string> expected = {
        "! F-Regular.ttf : a b.alt exported without merging overlaps (overlapping contours, the union failed)",
        "! F-Regular.ttf : w",
        "F-Regular.ttf  (0\u00A0KiB)",
        "F-Bold.ttf  (0\u00A0KiB)",
        "! F-Black.ttf : c exported without merging overlaps (overlapping contours, the union failed)",
        "! F-Black.ttf : x",
    };
    EXPECT_EQ(run.lines, expected);
}

// With hinting on, only static TrueType files go through the autohinter (a stand-in here that
// appends a mark, or fails); a failure is one "!" line and the font is written unhinted.
TEST(ExportWriting, HintingOnlyStaticTrueType) {
    test::TempDir dir;
    // PATH is changed below for the whole process; the guard puts it back when the test ends.
    test::EnvGuard env({"PATH"});
    fs::create_directories(dir / "bin");
    // The program is found through PATH and gets the input as its fourth argument and the output
    // as its fifth. The usual system folders stay on PATH because the script calls head and cp.
    const fs::path program = dir / "bin" / "ttfautohint";
    // The input's first byte chooses: 'F' fails, anything else is "hinted".
    test::write_file(program,
                     "#!/bin/sh\nif [ \"$(head -c1 \"$4\")\" = F ]; then echo '  refused  ' >&2; exit 2; fi\n"
                     "cp \"$4\" \"$5\" && printf H >> \"$5\"\n");
    // Without the execute permission the script could not be started.
    fs::permissions(program, fs::perms::owner_all);
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    fs::create_directories(dir / "out");
    WriterRun run(dir / "out");
    run.writer.hinting = true;
    const compile::Bytes font(2000, 'x');
    ui::export_::write_font_files(run.writer, "F-Regular.ttf", font);
    // The same bytes as the call before: the file name alone keeps variable and .otf fonts away
    // from the hinter.
    ui::export_::write_font_files(run.writer, "F-Variable.ttf", font);
    ui::export_::write_font_files(run.writer, "F-Regular.otf", font);
    ui::export_::write_font_files(run.writer, "F-Bold.ttf", compile::Bytes(2000, 'F'));
    // 2001 is the 2000 bytes and the one-byte mark; a size of 2000 means the font was written
    // unhinted.
    EXPECT_EQ(fs::file_size(dir / "out" / "F-Regular.ttf"), 2001u);
    EXPECT_EQ(fs::file_size(dir / "out" / "F-Variable.ttf"), 2000u);
    EXPECT_EQ(fs::file_size(dir / "out" / "F-Regular.otf"), 2000u);
    EXPECT_EQ(fs::file_size(dir / "out" / "F-Bold.ttf"), 2000u);
    // Four size lines and one hinting failure, which comes just before the size line of its own
    // font. The hinter's message is trimmed of the spaces around it.
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[3], "! hinting F-Bold.ttf : ttfautohint : refused");
    EXPECT_TRUE(run.lines[4].starts_with("F-Bold.ttf  (2")) << run.lines[4];
}

TEST(ExportWriting, PackagesFollowTheOutlineChoice) {
    // A compiled font rather than filler bytes, since packaging has to read its tables.
    compile::Bytes font = small_font();
    ASSERT_FALSE(font.empty());
    struct Case {
        int outlines;
        const char* file;
        bool packaged;
    };
    // When both formats are exported, F-Regular.ttf and F-Regular.otf would share the package name
    // F-Regular.woff, so the TrueType file alone is packaged. With OpenType alone, the .otf is.
    const Case cases[] = {{0, "F-Regular.ttf", true}, {1, "F-Regular.otf", true}, {2, "F-Regular.otf", false}, {2, "F-Regular.ttf", true}};
    for (const auto& c : cases) {
        // A new folder for each case, or a package left by an earlier one would satisfy the check.
        test::TempDir dir;
        WriterRun run(dir.path());
        run.writer.outlines = c.outlines;
        run.writer.woff = run.writer.woff2 = true;
        ui::export_::write_font_files(run.writer, c.file, font);
        EXPECT_EQ(fs::exists(dir / "F-Regular.woff"), c.packaged) << c.outlines << " " << c.file;
        EXPECT_EQ(fs::exists(dir / "F-Regular.woff2"), c.packaged) << c.outlines << " " << c.file;
        for (const auto& l : run.lines) EXPECT_FALSE(l.starts_with("!")) << l;
    }
}

TEST(ExportWriting, NamesThatFoldTogetherAreNumbered) {
    compile::Bytes font = small_font();
    test::TempDir dir;
    // One writer for all four styles: it remembers the names it has given out, and a new one would
    // start the numbering again.
    WriterRun run(dir.path());
    run.writer.woff2 = true;
    // "Demi Bold" and "DemiBold" fold to the same style part.
    for (const char* style : {"Demi Bold", "DemiBold", "Demi-Bold", "Demi  Bold"})
        ui::export_::write_font_files(run.writer, "F-" + ui::export_::file_stem(style) + ".ttf", font);
    // The first style keeps the plain name, the second becomes -2 and the fourth -3. "Demi-Bold"
    // keeps its hyphen, so it is a different name and takes no number. Packages carry the number
    // of their font.
    for (const char* name : {"F-DemiBold.ttf", "F-DemiBold-2.ttf", "F-Demi-Bold.ttf", "F-DemiBold-3.ttf", "F-DemiBold.woff2",
                             "F-DemiBold-2.woff2", "F-DemiBold-3.woff2"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    ASSERT_GE(run.lines.size(), 4u);
    // Index 2, as the first font and its package take the two lines before it.
    EXPECT_TRUE(run.lines[2].starts_with("F-DemiBold-2.ttf  (")) << run.lines[2];
}

TEST(ExportWriting, AVanishedFolderFailsEachWriteAndTheRunGoesOn) {
    test::TempDir dir;
    // The folder is never created, and the writer does not make it.
    WriterRun run(dir / "gone");
    run.writer.woff = true;
    compile::Bytes font = small_font();
    ui::export_::write_font_files(run.writer, "A.ttf", font);
    ui::export_::write_font_files(run.writer, "B.ttf", font);
    // Two fonts with a WOFF each: the package is still attempted after its font could not be
    // written, and each of the four writes reports its own failure.
    ASSERT_EQ(run.lines.size(), 4u);
    for (const auto& l : run.lines) EXPECT_TRUE(l.starts_with("! ")) << l;
    EXPECT_TRUE(run.lines[0].starts_with("! A.ttf : ")) << run.lines[0];
    EXPECT_TRUE(run.lines[3].starts_with("! B.woff : ")) << run.lines[3];
}

}  // namespace
}  // namespace quillery
