// The OpenType road against independent readers: every master of the demonstration font and of
// Mulish compiled to CFF-flavoured OpenType passes ots-sanitize, and fontTools reads back each
// charstring as our outline rounded to whole units, the Private DICT as the font's hint values
// and each glyph's hstem/vstem as its stems.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <fmt/format.h>

#include "core/align/align.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/hint_ps/hint_ps.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/tables.h"
#include "core/sfnt/sfnt.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// programs started afterwards read a complete file. Binary mode keeps newline bytes from being
// translated on platforms that do so.
void write_bytes(const fs::path& path, const compile::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Turns a path into a JSON array with one entry per element: a letter followed by its coordinates.
// Coordinates go out unrounded, so a line to (10.5, 20.25) becomes ["L",10.5,20.25]; an empty path
// gives [].
std::string json_path(const cff::Path& path) {
    std::string out = "[";
    for (const auto& e : path) {
        // The opening bracket already counts as one character, so a longer string means an element
        // has been written and needs a comma after it.
        if (out.size() > 1) out += ",";
        switch (e.kind) {
        case cff::PathElement::move_to: out += fmt::format("[\"M\",{},{}]", e.p[0].x, e.p[0].y); break;
        case cff::PathElement::line_to: out += fmt::format("[\"L\",{},{}]", e.p[0].x, e.p[0].y); break;
        case cff::PathElement::quad_to: out += fmt::format("[\"Q\",{},{},{},{}]", e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y); break;
        case cff::PathElement::curve_to:
            out += fmt::format("[\"C\",{},{},{},{},{},{}]", e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case cff::PathElement::close: out += "[\"Z\"]"; break;
        }
    }
    return out + "]";
}

template <class List>
std::string json_pairs(const List& list) {
    std::string out = "[";
    // The size is read before the append, so the first pair gets no comma: (1,2) and (3,4) become
    // [[1,2],[3,4]], and an empty list stays [].
    for (const auto& [a, b] : list) out += fmt::format("{}[{},{}]", out.size() > 1 ? "," : "", a, b);
    return out + "]";
}
std::string json_numbers(const std::vector<std::int32_t>& list) { return fmt::format("[{}]", fmt::join(list, ",")); }
// An absent value is written as null, which keeps it distinct from a hint of 0.
std::string json_optional(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "null"; }

cff::Path to_cff(const geom::BezPath& path) {
    cff::Path out;
    using K = geom::PathEl::Kind;
    for (const auto& e : path.elements) {
        // Reads a point only when called, so each case below touches just the points its kind
        // uses: one for a line, three for a cubic.
        auto p = [&](int i) { return cff::Point{e.p[i].x, e.p[i].y}; };
        switch (e.kind) {
        case K::MoveTo: out.push_back({cff::PathElement::move_to, {p(0)}}); break;
        case K::LineTo: out.push_back({cff::PathElement::line_to, {p(0)}}); break;
        case K::QuadTo: out.push_back({cff::PathElement::quad_to, {p(0), p(1)}}); break;
        case K::CubicTo: out.push_back({cff::PathElement::curve_to, {p(0), p(1), p(2)}}); break;
        case K::ClosePath: out.push_back({cff::PathElement::close, {}}); break;
        }
    }
    return out;
}

// What the font should hold: the compiled glyph order, each glyph's outline from the model (from
// the TrueType binary for glyphs the model lacks), its stems, and the font-wide hints.
std::string expected_json(const model::Font& single) {
    auto resolved = align::resolved(single);
    // This reference may point into `resolved`, which therefore has to live until the function
    // returns. With no resolved copy, the input font is used as it is.
    const model::Font& font = resolved ? *resolved : single;
    auto ttf = compile::build_ttf(font);
    // ASSERT macros need a function returning void, so failures here are recorded with EXPECT and
    // the function then returns an empty string.
    EXPECT_TRUE(ttf) << ttf.error();
    if (!ttf) return {};
    auto compiled = sfnt::Compiled::create(*ttf);
    EXPECT_TRUE(compiled);
    if (!compiled) return {};
    // The binaries name the glyphs by their production names; the same build with them turned
    // off gives the glyphs' own names, in the same order.
    model::Font own_names = font;
    own_names.info.tables->production_names = false;
    auto own_ttf = compile::build_ttf(own_names);
    EXPECT_TRUE(own_ttf) << own_ttf.error();
    if (!own_ttf) return {};
    auto own = sfnt::Compiled::create(*own_ttf);
    EXPECT_TRUE(own);
    // The loop below uses one index for both name lists, so unequal lengths would pair the wrong
    // names or read past the end.
    if (!own || own->glyph_names().size() != compiled->glyph_names().size()) return {};
    // Only the first master is described; both kinds of font passed in come from single_master.
    const std::string& m = font.masters.front().id;
    std::vector<cff::GlyphOutline> outlines;
    for (std::size_t k = 0; k < compiled->glyph_names().size(); ++k) {
        const std::string& name = compiled->glyph_names()[k];
        const model::Glyph* g = font.glyph(own->glyph_names()[k]);
        // The model is searched by the glyph's own name, but the outline is stored under the
        // production name at the same index, the one the binary carries. A glyph without a layer
        // for this master takes the compiled outline too, and testing for the layer first keeps
        // at() from throwing.
        if (g && g->layers.contains(m)) outlines.push_back({name, to_cff(compile::glyph_outline(font, g->layers.at(m), m, 0))});
        else outlines.push_back({name, compiled->outline(static_cast<std::uint32_t>(k))});
    }
    // The font-wide hints take the whole outline list, so they wait until the loop above has
    // filled it; stems are then found glyph by glyph.
    auto hints = hint_ps::font_hints(font, m, outlines);
    std::string glyphs;
    for (const auto& g : outlines) {
        auto stems = hint_ps::glyph_hints(g.path);
        glyphs += fmt::format("{}{{\"name\":\"{}\",\"path\":{},\"h\":{},\"v\":{}}}", glyphs.empty() ? "" : ",\n", g.name, json_path(g.path),
                              json_pairs(stems.h_stems), json_pairs(stems.v_stems));
    }
    // Doubled braces are literal braces to fmt; single pairs are the placeholders.
    return fmt::format(
        "{{\"private\":{{\"blue_values\":{},\"other_blues\":{},\"std_hw\":{},\"std_vw\":{},\"stem_snap_h\":{},\"stem_snap_v\":{}}},\n"
        "\"glyphs\":[{}]}}",
        json_pairs(hints.blue_values), json_pairs(hints.other_blues), json_optional(hints.std_hw), json_optional(hints.std_vw),
        json_numbers(hints.stem_snap_h), json_numbers(hints.stem_snap_v), glyphs);
}

bool peers_present() { return fs::exists("/usr/bin/ots-sanitize") && fs::exists("/usr/bin/python3"); }

TEST(CompileOtfPeers, MastersReadBackByFontTools) {
    if (!peers_present()) GTEST_SKIP() << "ots-sanitize or python3 missing";
    test::TempDir dir;
    std::vector<std::pair<std::string, model::Font>> fonts;
    model::Font demo = demo::font();
    // The prefix keeps the two families' files apart in the shared directory, even where both have
    // a master of the same name.
    for (const auto& m : demo.masters) fonts.emplace_back("Demo-" + m.name, compile::single_master(demo, m.id));
    auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(mulish) << mulish.error();
    for (const auto& m : mulish->masters) fonts.emplace_back("Mulish-" + m.name, compile::single_master(*mulish, m.id));
    for (const auto& [name, font] : fonts) {
        SCOPED_TRACE(name);
        auto otf = compile::otf_from_compiled(font);
        ASSERT_TRUE(otf) << otf.error();
        const fs::path path = dir / (name + ".otf");
        write_bytes(path, *otf);
        auto ots = test::run_program({"/usr/bin/ots-sanitize", path.string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
        test::write_file(dir / (name + ".json"), expected_json(font));
        auto check = test::run_program({"/usr/bin/python3", (fs::path(QUILLERY_SOURCE_DIR) / "tests/support/check_otf.py").string(),
                                         path.string(), (dir / (name + ".json")).string()});
        // A non-zero status ends the test and shows the error stream. Text on standard output
        // fails only the current font, and the loop goes on to the next.
        ASSERT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, "");
    }
}

std::string shape(const fs::path& font, const fs::path& texts) {
    auto r = test::run_program({"/usr/bin/hb-shape", font.string(), "--text-file=" + texts.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// fontmake's CFF fonts from the UFO sources that our export writes for each Mulish master: the
// same character map and advances, glyph boxes within one unit, and the same shaping.
TEST(CompileOtfPeers, MulishMatchesFontmake) {
    if (!fs::exists("/usr/bin/fontmake") || !fs::exists("/usr/bin/hb-shape") || !peers_present())
        GTEST_SKIP() << "fontmake, hb-shape, ots-sanitize or python3 missing";
    test::TempDir dir;
    auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(mulish) << mulish.error();
    struct Case {
        std::string name;
        fs::path ours, peer;
        // A future from std::async waits in its destructor. As `cases` is declared after `dir`, an
        // early return from a failed ASSERT lets running builds finish before the directory object
        // is destroyed.
        std::future<test::RunResult> run;
    };
    std::vector<Case> cases;
    for (const auto& m : mulish->masters) {
        model::Font single = compile::single_master(*mulish, m.id);
        Case c{"Mulish-" + m.name, dir / ("Mulish-" + m.name + "-ours.otf"), dir / ("Mulish-" + m.name + "-peer.otf"), {}};
        auto otf = compile::otf_from_compiled(single);
        ASSERT_TRUE(otf) << otf.error();
        write_bytes(c.ours, *otf);
        auto ufo = ufo::export_sources(single, (dir / (c.name + "-src")).string(), true);
        ASSERT_TRUE(ufo) << ufo.error();
        // The async policy starts each build at once, so builds overlap while the loop prepares
        // the next master; a deferred one would run only at get(). The empty last argument is
        // spelled out because default arguments do not apply through a function pointer.
        c.run = std::async(std::launch::async, test::run_program,
                           std::vector<std::string>{test::fontmake_program(), "-u", *ufo, "-o", "otf",
                                                    "--output-path", c.peer.string()},
                           std::vector<std::string>{});
        // The future makes Case move-only, so it must be moved in, and the loop below takes
        // references.
        cases.push_back(std::move(c));
    }
    const fs::path texts = fs::path(QUILLERY_FIXTURES_DIR) / "compile" / "texts.txt";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // get() waits for the build and may be called only once per future. The peer font is read
        // only after this status check.
        auto r = c.run.get();
        ASSERT_EQ(r.status, 0) << r.err;
        auto cmp = test::run_program({"/usr/bin/python3", (fs::path(QUILLERY_SOURCE_DIR) / "tests/support/compare_otf.py").string(),
                                      c.ours.string(), c.peer.string()});
        ASSERT_EQ(cmp.status, 0) << cmp.err;
        EXPECT_EQ(cmp.out, "");
        // Compares the complete hb-shape output for the same texts, so any difference in what it
        // prints fails the master.
        EXPECT_EQ(shape(c.ours, texts), shape(c.peer, texts));
    }
}

}  // namespace
}  // namespace quillery
