// The non-spacing marks of a .glyphs source: the binary gives them no advance, as fontmake
// and the format's own exporter do, while the source keeps their drawn width; a font whose
// "DisableAllAutomaticBehaviour" parameter is set keeps the widths in the binary too.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/compile/compile.h"
#include "core/glyphdata/glyphdata.h"
#include "core/glyphs/glyphs.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

struct GlyphsMarksGlyph {
    const char* name;
    std::uint32_t unicode;  // 0: none
    double light_width, bold_width;
    bool nonspacing;  // what the binary of a .glyphs source gives no advance
    const char* stated = "";  // the category and subcategory the source states, as the file writes them
};

// Combining marks found by their code point, by a name that overrides the code point it is given
// (hungarumlautcomb encoding the spacing U+02DD), by a ligature's first part, by a name with a
// script suffix, and by a suffixed name; beside them a spacing accent, a letter and a spacing
// combining mark (U+0903), which keep their widths. A stated category and subcategory come before
// the data's: a mark of no character stated Mark and Nonspacing has no advance, one stated Mark
// alone, or a combining mark stated Letter, keeps its width.
const GlyphsMarksGlyph GLYPHS_MARKS_GLYPHS[] = {
    {"a", 0x61, 500, 560, false},
    {"acutecomb", 0x301, 133, 150, true},
    {"cedillacomb", 0x327, 822, 830, true},
    {"hungarumlautcomb", 0x2DD, 280, 312, true},
    {"brevecomb_acutecomb", 0, 417, 473, true},
    {"brevecomb-cy", 0, 10, 11, true},
    {"acutecomb.case", 0, 140, 160, true},
    {"acute", 0xB4, 300, 320, false},
    {"uni0903", 0x903, 200, 210, false},
    {"ringmark", 0, 220, 230, true, "category = Mark; subCategory = Nonspacing;"},
    {"ringmark.alt", 0, 220, 230, false, "category = Mark;"},
    {"gravecomb", 0x300, 190, 200, false, "category = Letter;"},
};

// A format 3 family of two masters on wght (Light at 300, the default; Bold at 700), each glyph
// a triangle with the anchors mark positioning needs, and `font_parameters` among the font's
// custom parameters.
std::string glyphs_marks_fixture(const std::string& font_parameters) {
    std::string glyphs;
    for (const auto& g : GLYPHS_MARKS_GLYPHS) {
        const bool mark = std::string_view(g.name).find("comb") != std::string_view::npos;
        std::string layers;
        for (const auto& [id, width] : {std::pair{"L", g.light_width}, std::pair{"B", g.bold_width}}) {
            const std::string anchor = mark ? "{name = _top; pos = (0,500);}" : fmt::format("{{name = top; pos = ({},500);}}", width / 2);
            layers += fmt::format("{{layerId = {}; width = {}; anchors = ({}); shapes = ({{closed = 1; nodes = "
                                  "((-60,500,l),(60,500,l),(0,650,l));}});}},\n",
                                  id, width, anchor);
        }
        glyphs += fmt::format("{{glyphname = \"{}\"; {}{}layers = (\n{});}},\n", g.name,
                              g.unicode ? fmt::format("unicode = {};", g.unicode) : "", g.stated, layers);
    }
    return fmt::format("{{\n.formatVersion = 3;\naxes = ({{name = Weight; tag = wght;}});\ncustomParameters = ({});\n"
                       "familyName = Marks;\nfontMaster = ({{id = L; name = Light; axesValues = (300);}},"
                       "{{id = B; name = Bold; axesValues = (700);}});\nglyphs = (\n{});\n"
                       "instances = ({{name = Light; axesValues = (300);}}, {{name = Bold; axesValues = (700); weightClass = 700;}});\n"
                       "unitsPerEm = 1000;\n}}\n",
                       font_parameters, glyphs);
}

constexpr const char* GLYPHS_MARKS_OFF = "{name = DisableAllAutomaticBehaviour; value = 1;}";

// The fixture glyph's name in the binaries, which name glyphs by their production names.
std::string glyphs_marks_binary_name(const std::string& name) {
    static const std::map<std::string, std::string> names = [] {
        model::Font f;
        std::vector<std::string> order;
        for (const auto& g : GLYPHS_MARKS_GLYPHS) {
            f.glyphs.push_back(model::Glyph::make(g.name, g.unicode ? std::optional<std::uint32_t>(g.unicode) : std::nullopt));
            order.push_back(g.name);
        }
        f.reindex();
        const auto binary = compile::binary_glyph_names(order, [&](const std::string& n) -> std::optional<std::string> {
            std::string p = glyphdata::production_name(f, *f.glyph(n));
            return p == n ? std::nullopt : std::optional<std::string>(p);
        });
        std::map<std::string, std::string> out;
        for (std::size_t i = 0; i < order.size(); ++i) out.emplace(order[i], binary[i]);
        return out;
    }();
    return names.at(name);
}

std::optional<std::uint32_t> glyphs_marks_gid(const sfnt::Reader& reader, std::string_view name) {
    const std::string binary = glyphs_marks_binary_name(std::string(name));
    for (std::uint32_t gid = 0; gid < reader.glyph_count(); ++gid)
        if (reader.glyph_name(gid) == binary) return gid;
    return std::nullopt;
}

// The advance of each fixture glyph in the binary at the Light and the Bold master.
std::vector<std::pair<double, double>> glyphs_marks_advances(const compile::Bytes& bytes) {
    std::vector<std::pair<double, double>> out;
    auto reader = sfnt::Reader::open(bytes);
    EXPECT_TRUE(reader) << reader.error();
    if (!reader) return out;
    const auto bold = reader->normalize(std::vector<sfnt::VariationSetting>{{"wght", 700.0f}});
    for (const auto& g : GLYPHS_MARKS_GLYPHS) {
        const auto gid = glyphs_marks_gid(*reader, g.name);
        EXPECT_TRUE(gid) << g.name;
        if (!gid) return {};
        out.emplace_back(reader->advance(*gid), reader->advance(*gid, bold));
    }
    return out;
}

// The binary's advances against the glyphs' own: none for the non-spacing marks where `zeroed`.
void expect_glyphs_marks_advances(const compile::Bytes& bytes, bool zeroed, const std::string& what) {
    SCOPED_TRACE(what);
    const auto advances = glyphs_marks_advances(bytes);
    ASSERT_EQ(advances.size(), std::size(GLYPHS_MARKS_GLYPHS));
    for (std::size_t i = 0; i < advances.size(); ++i) {
        const auto& g = GLYPHS_MARKS_GLYPHS[i];
        const bool none = zeroed && g.nonspacing;
        EXPECT_EQ(advances[i].first, none ? 0 : g.light_width) << g.name;
        EXPECT_EQ(advances[i].second, none ? 0 : g.bold_width) << g.name;
    }
}

// The model's drawn widths, untouched; or, with `zeroed`, none for the non-spacing marks.
void expect_glyphs_marks_widths(const model::Font& font, const std::string& what, bool zeroed = false) {
    SCOPED_TRACE(what);
    for (const auto& g : GLYPHS_MARKS_GLYPHS) {
        const model::Glyph* glyph = font.glyph(g.name);
        ASSERT_NE(glyph, nullptr) << g.name;
        ASSERT_EQ(glyph->layers.size(), 2u) << g.name;
        const bool none = zeroed && g.nonspacing;
        EXPECT_EQ(glyph->layers.at(font.masters[0].id).width, none ? 0 : g.light_width) << g.name;
        EXPECT_EQ(glyph->layers.at(font.masters[1].id).width, none ? 0 : g.bold_width) << g.name;
    }
}

TEST(GlyphsMarks, NonspacingMarksAreClassedByStatedCategoryThenNameThenCodePoint) {
    auto f = glyphs::import_text(glyphs_marks_fixture(""), "Marks.glyphs");
    ASSERT_TRUE(f) << f.error();
    for (const auto& g : GLYPHS_MARKS_GLYPHS) {
        const model::Glyph* glyph = f->glyph(g.name);
        ASSERT_NE(glyph, nullptr) << g.name;
        EXPECT_EQ(glyphdata::is_nonspacing_mark(*glyph), g.nonspacing) << g.name;
    }
    // A glyph known by its code point alone.
    model::Glyph unnamed;
    unnamed.name = "mymark";
    EXPECT_FALSE(glyphdata::is_nonspacing_mark(unnamed));
    unnamed.unicodes = {0x0308};
    EXPECT_TRUE(glyphdata::is_nonspacing_mark(unnamed));
}

// The variable font, a static instance and the binary of the project saved and reopened give the
// marks no advance; the source keeps the drawn widths through the project and the .glyphs file,
// and the UFO sources written from it hold them with no advance. The off switch keeps the advances and survives the .glyphs
// file we write.
TEST(GlyphsMarks, CompiledMarksHaveNoAdvanceWhileTheSourceKeepsTheirWidth) {
    struct Case {
        const char* what;
        const char* parameters;
        bool zeroed;
    };
    const Case cases[] = {
        {"a .glyphs source", "", true},
        {"automatic behaviour turned off", GLYPHS_MARKS_OFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = glyphs::import_text(glyphs_marks_fixture(c.parameters), "Marks.glyphs");
        ASSERT_TRUE(f) << f.error();
        expect_glyphs_marks_widths(*f, "opened");
        auto variable = compile::compile(*f);
        ASSERT_TRUE(variable) << variable.error();
        expect_glyphs_marks_advances(*variable, c.zeroed, "variable");
        auto bold = compile::compile_instance(*f, f->instances.back());
        ASSERT_TRUE(bold) << bold.error();
        auto reader = sfnt::Reader::open(*bold);
        ASSERT_TRUE(reader);
        for (const auto& g : GLYPHS_MARKS_GLYPHS) {
            const auto gid = glyphs_marks_gid(*reader, g.name);
            ASSERT_TRUE(gid) << g.name;
            EXPECT_EQ(reader->advance(*gid), c.zeroed && g.nonspacing ? 0 : g.bold_width) << "static Bold " << g.name;
        }

        auto text = project::to_json(*f);
        ASSERT_TRUE(text) << text.error();
        auto reopened = project::from_json(*text);
        ASSERT_TRUE(reopened) << reopened.error();
        expect_glyphs_marks_widths(*reopened, "project reopened");
        auto again = compile::compile(*reopened);
        ASSERT_TRUE(again) << again.error();
        expect_glyphs_marks_advances(*again, c.zeroed, "variable of the reopened project");

        auto rewritten = glyphs::import_text(glyphs::to_text(*f), "Marks.glyphs");
        ASSERT_TRUE(rewritten) << rewritten.error();
        expect_glyphs_marks_widths(*rewritten, ".glyphs written and read");
        auto from_rewritten = compile::compile(*rewritten);
        ASSERT_TRUE(from_rewritten) << from_rewritten.error();
        expect_glyphs_marks_advances(*from_rewritten, c.zeroed, "variable of the .glyphs written");

        // UFO sources hold the marks as a conversion of the source to UFOs writes them, with no
        // advance unless turned off: a UFO source's widths stay in its binary, which is the
        // source's.
        const test::TempDir dir;
        auto designspace = ufo::export_sources(*f, (dir / "ufo").string(), false);
        ASSERT_TRUE(designspace) << designspace.error();
        auto from_ufo = open::open_font(*designspace);
        ASSERT_TRUE(from_ufo) << from_ufo.error();
        expect_glyphs_marks_widths(*from_ufo, "UFO sources written and read", c.zeroed);
        auto ufo_variable = compile::compile(*from_ufo);
        ASSERT_TRUE(ufo_variable) << ufo_variable.error();
        expect_glyphs_marks_advances(*ufo_variable, c.zeroed, "variable of the UFO sources");
    }
}

// A project saved before the marks' advances were given up reads as before: no source said
// anything, and the widths stay in the binary.
TEST(GlyphsMarks, OlderProjectsKeepTheAdvances) {
    auto f = glyphs::import_text(glyphs_marks_fixture(""), "Marks.glyphs");
    ASSERT_TRUE(f) << f.error();
    f->info.tables->zero_mark_widths.reset();
    auto text = project::to_json(*f);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->find("zero_mark_widths"), std::string::npos);
    auto reopened = project::from_json(*text);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_FALSE(reopened->info.tables->zero_mark_widths.has_value());
    auto bytes = compile::compile(*reopened);
    ASSERT_TRUE(bytes) << bytes.error();
    expect_glyphs_marks_advances(*bytes, false, "variable");
}

bool glyphs_marks_peers_present() {
    return fs::exists("/usr/bin/hb-shape") && test::run_program({"/usr/bin/python3", "-c", "import fontmake"}).status == 0;
}

// fontmake builds the same fixture with the same advances, and the marks attach to their base
// the same way: hb-shape gives the same glyphs, offsets and advances at both masters.
TEST(GlyphsMarks, AdvancesAndMarkPositioningMatchFontmake) {
    if (!glyphs_marks_peers_present()) GTEST_SKIP() << "fontmake or hb-shape missing";
    const test::TempDir dir;
    const fs::path source = dir / "Marks.glyphs";
    test::write_file(source, glyphs_marks_fixture(""));
    auto f = glyphs::import(source.string());
    ASSERT_TRUE(f) << f.error();
    auto ours = compile::compile(*f);
    ASSERT_TRUE(ours) << ours.error();
    const fs::path ours_path = dir / "ours.ttf", peer_path = dir / "peer.ttf";
    test::write_file(ours_path, std::string(ours->begin(), ours->end()));
    const auto built = test::run_program({"/usr/bin/python3", "-m", "fontmake", "-g", source.string(), "-o", "variable",
                                          "--master-dir", (dir / "master_ufo").string(),
                                          "--instance-dir", (dir / "instance_ufo").string(), "--output-path",
                                          peer_path.string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const std::string peer = test::read_file(peer_path);
    expect_glyphs_marks_advances(compile::Bytes(peer.begin(), peer.end()), true, "fontmake's variable font");

    for (const char* text : {"a\u0301", "a\u0327\u0301", "\u0301a", "a\u00B4"}) {
        for (const char* variations : {"wght=300", "wght=700"}) {
            auto shape = [&](const fs::path& font) {
                auto r = test::run_program({"/usr/bin/hb-shape", font.string(), std::string("--variations=") + variations,
                                            std::string("--text=") + text});
                EXPECT_EQ(r.status, 0) << r.err;
                return r.out;
            };
            EXPECT_EQ(shape(ours_path), shape(peer_path)) << text << " at " << variations;
        }
    }
}

}  // namespace
}  // namespace quillery
