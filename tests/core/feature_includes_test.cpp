// Feature code that includes files: the statement kept as the source writes it, the file read
// where the source's folder puts it, by the build, the project, the exports and the faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/cff/cff.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/fea/fea.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const std::string statement = "include(features/shared.fea);";
const std::string shared = "languagesystem DFLT dflt;\n\nfeature liga {\n    sub o n by n;\n} liga;\n";
// A line of `shared` that no code of the font's own holds.
const std::string shared_line = "sub o n by n;";

enum class Kind { glyphs, ufo };

// A source of the demo font in `folder`, its feature code the include of `included`, placed at
// features/shared.fea beside the source (no file when `included` is empty).
fs::path write_source(const fs::path& folder, Kind kind, const std::string& included = shared) {
    model::Font font = demo::font();
    font.features = statement + "\n";
    fs::create_directories(folder);
    fs::create_directories(folder / "features");
    if (!included.empty()) test::write_file(folder / "features" / "shared.fea", included);
    if (kind == Kind::glyphs) {
        const fs::path path = folder / "Fixture.glyphs";
        EXPECT_TRUE(glyphs::write(font, path));
        return path;
    }
    auto path = ufo::export_sources(font, folder.string(), false);
    EXPECT_TRUE(path) << path.error();
    return path.value_or("");
}

// The tags of the tables of `a` that `b` holds otherwise, in directory order.
std::string differing_tables(const compile::Bytes& a, const compile::Bytes& b) {
    const auto fa = sfnt::FontRef::open(a), fb = sfnt::FontRef::open(b);
    if (!fa || !fb) return "unreadable";
    std::string out = fa->table_count() == fb->table_count() ? "" : "(table count) ";
    for (std::size_t i = 0; i < fa->table_count() && 12 + 16 * i + 4 <= a.size(); ++i) {
        const std::string tag(reinterpret_cast<const char*>(a.data()) + 12 + 16 * i, 4);
        cff::Tag t{};
        std::copy(tag.begin(), tag.end(), t.begin());
        const auto ta = fa->table(t), tb = fb->table(t);
        if (!ta || !tb || !std::equal(ta->begin(), ta->end(), tb->begin(), tb->end())) out += tag + " ";
    }
    return out;
}

bool has_table(const compile::Bytes& bytes, const char (&tag)[5]) {
    auto font = sfnt::FontRef::open(bytes);
    return font && font->table(cff::make_tag(tag)).has_value();
}

// The source keeps the statement, not the file's text; the build reads the file; the project
// keeps the reference and the folder, and builds the same font when it is read back.
TEST(FeatureIncludes, SourcesKeepTheIncludeTheBuildAndTheProjectRead) {
    // Builds compared byte for byte: one build time for all.
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    for (Kind kind : {Kind::glyphs, Kind::ufo}) {
        SCOPED_TRACE(kind == Kind::glyphs ? ".glyphs" : "UFO");
        test::TempDir dir;
        const fs::path path = write_source(dir / "src", kind);
        auto font = open::open_font(path);
        ASSERT_TRUE(font) << font.error().message_in(false);
        ASSERT_TRUE(font->glyph("o") && font->glyph("n"));
        EXPECT_NE(font->features.find(statement), std::string::npos) << font->features;
        EXPECT_EQ(font->features.find(shared_line), std::string::npos) << font->features;
        EXPECT_EQ(fs::path(font->include_folder), fs::canonical(dir / "src"));
        EXPECT_TRUE(font->load_notes.unread_includes.empty());
        const auto built = compile::compile(*font);
        ASSERT_TRUE(built) << built.error();
        EXPECT_TRUE(has_table(*built, "GSUB"));

        const auto text = project::to_json(*font);
        ASSERT_TRUE(text) << text.error();
        EXPECT_NE(text->find("include(features/shared.fea)"), std::string::npos);
        EXPECT_EQ(text->find(shared_line), std::string::npos);
        const auto back = project::from_json(*text);
        ASSERT_TRUE(back) << back.error().message_in(false);
        EXPECT_EQ(back->features, font->features);
        EXPECT_EQ(back->include_folder, font->include_folder);
        const auto rebuilt = compile::compile(*back);
        ASSERT_TRUE(rebuilt) << rebuilt.error();
        EXPECT_EQ(*rebuilt, *built);
    }
}

// Each export writes the statement back and the file beside it, where a build of the export
// reads it; the source's own file is left as it is.
TEST(FeatureIncludes, ExportsWriteTheIncludeWithTheFileBeside) {
    test::TempDir dir;
    auto font = open::open_font(write_source(dir / "src", Kind::glyphs));
    ASSERT_TRUE(font) << font.error().message_in(false);
    for (Kind kind : {Kind::glyphs, Kind::ufo}) {
        SCOPED_TRACE(kind == Kind::glyphs ? ".glyphs" : "UFO");
        const fs::path out = dir / (kind == Kind::glyphs ? "glyphs-out" : "ufo-out");
        fs::path written;
        std::string code;
        if (kind == Kind::glyphs) {
            written = out / "Exported.glyphs";
            fs::create_directories(out);
            ASSERT_TRUE(glyphs::write(*font, written));
            code = test::read_file(written);
        } else {
            auto path = ufo::export_sources(*font, out.string(), false);
            ASSERT_TRUE(path) << path.error();
            written = *path;
            // The default master's UFO holds the code (the first one written when the font has
            // a designspace).
            for (const auto& entry : fs::directory_iterator(out))
                if (entry.path().extension() == ".ufo" && code.empty()) code = test::read_file(entry.path() / "features.fea");
        }
        EXPECT_NE(code.find("include(features/shared.fea)"), std::string::npos) << code;
        EXPECT_EQ(code.find(shared_line), std::string::npos) << code;
        EXPECT_EQ(test::read_file(out / "features" / "shared.fea"), shared);
        auto again = open::open_font(written);
        ASSERT_TRUE(again) << again.error().message_in(false);
        EXPECT_EQ(fs::path(again->include_folder), fs::canonical(out));
        const auto built = compile::compile(*again);
        ASSERT_TRUE(built) << built.error();
        EXPECT_TRUE(has_table(*built, "GSUB"));
    }
    EXPECT_EQ(test::read_file(dir / "src" / "features" / "shared.fea"), shared);
}

// A fault in an included file is named by that file and its own line, in both languages.
TEST(FeatureIncludes, AFaultInAnIncludedFileNamesTheFileAndItsLine) {
    struct Case {
        const char* name;
        std::string included;
        std::size_t line;
    };
    const Case cases[] = {
        {"a rule cut short", "languagesystem DFLT dflt;\n\nfeature liga {\n    sub o by ;\n} liga;\n", 4},
        {"a glyph the font lacks", "languagesystem DFLT dflt;\n\n\nfeature liga {\n    sub o by nosuchglyph;\n} liga;\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto font = open::open_font(write_source(dir / "src", Kind::glyphs, c.included));
        ASSERT_TRUE(font) << font.error().message_in(false);
        const auto built = compile::compile(*font);
        ASSERT_FALSE(built);
        const compile::Error& e = built.error();
        EXPECT_EQ(e.kind, compile::Error::Kind::included_feature_code) << e;
        EXPECT_EQ(e.name, "features/shared.fea");
        EXPECT_EQ(e.line, c.line);
        const std::string line = std::to_string(c.line);
        EXPECT_TRUE(e.message_in(true).starts_with("feature code: included file features/shared.fea, line " + line + ": "))
            << e.message_in(true);
        EXPECT_TRUE(e.message_in(false).starts_with("code de features : fichier inclus features/shared.fea, ligne " + line + " : "))
            << e.message_in(false);
    }
}

// A file that is not where the source's folder puts it is said when the source is read and when
// the project is, the statement kept; the build names it.
TEST(FeatureIncludes, AMissingIncludedFileIsSaid) {
    test::TempDir dir;
    const fs::path path = write_source(dir / "src", Kind::glyphs);
    const fs::path looked = fs::canonical(dir / "src") / "features" / "shared.fea";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error().message_in(false);
    const auto text = project::to_json(*font);
    ASSERT_TRUE(text) << text.error();
    test::write_file(dir / "Fixture.quillery", *text);
    fs::remove(dir / "src" / "features" / "shared.fea");

    auto missing = open::open_font(path);
    ASSERT_TRUE(missing) << missing.error().message_in(false);
    auto reopened = open::open_font(dir / "Fixture.quillery");
    ASSERT_TRUE(reopened) << reopened.error().message_in(false);
    for (const model::Font* f : {&*missing, &*reopened}) {
        EXPECT_NE(f->features.find(statement), std::string::npos);
        ASSERT_EQ(f->load_notes.unread_includes.size(), 1u);
        // The sentence leads the notes (what the source does not keep follows).
        EXPECT_TRUE(open::notes_summary(f->load_notes, true)
                        .starts_with("The feature code includes features/shared.fea, which cannot be read (not found at " +
                                     looked.string() + "): the code keeps the include, and the build needs the file."))
            << open::notes_summary(f->load_notes, true);
        EXPECT_TRUE(open::notes_summary(f->load_notes, false)
                        .starts_with("Le code de features inclut features/shared.fea, qui ne peut pas être lu (introuvable à " +
                                     looked.string() + ")\u00a0: le code garde l’inclusion, et la compilation a besoin du fichier."))
            << open::notes_summary(f->load_notes, false);
        const auto built = compile::compile(*f);
        ASSERT_FALSE(built);
        EXPECT_NE(built.error().message_in(true).find("features/shared.fea"), std::string::npos) << built.error().message_in(true);
        EXPECT_NE(built.error().message_in(true).find("not found at " + looked.string()), std::string::npos) << built.error().message_in(true);
    }
}

// The corpus family whose code includes its features file: the font keeps the statement, not the
// file's 81 KB, and builds from it the font that the file's text in the statement's place gives.
TEST(FeatureIncludes, TheCorpusFamilyKeepsItsInclude) {
    const fs::path source = test::corpus_dir() / "noto-sans-bengali" / "NotoSansBengali.glyphspackage";
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not there";
    test::EnvGuard env({"SOURCE_DATE_EPOCH"});
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    auto font = open::open_font(source);
    ASSERT_TRUE(font) << font.error().message_in(false);
    EXPECT_NE(font->features.find("include(features/NotoSansBengali.fea);"), std::string::npos);
    // The file's features (its rlig among them) are not in the font's code.
    EXPECT_EQ(font->features.find("feature rlig"), std::string::npos);
    EXPECT_LT(font->features.size(), 40'000u);
    EXPECT_TRUE(font->load_notes.unread_includes.empty());
    const auto built = compile::compile(*font);
    ASSERT_TRUE(built) << built.error();
    EXPECT_TRUE(has_table(*built, "GSUB"));
    EXPECT_TRUE(has_table(*built, "GPOS"));
    // The same font as one whose code holds the file's text in its place.
    model::Font pasted = *font;
    pasted.features = fea::expand_includes(font->features, {}, fea::include_resolver(font->include_folder)).text;
    pasted.include_folder.clear();
    ASSERT_NE(pasted.features.find("feature rlig"), std::string::npos);
    const auto same = compile::compile(pasted);
    ASSERT_TRUE(same) << same.error();
    EXPECT_TRUE(*same == *built) << differing_tables(*same, *built);
}

}  // namespace
}  // namespace quillery
