// Compression checked by fontTools on Mulish: the sources (their kerning spread into glyph
// pairs) exported before and after compressing every master, each glyph pair that an old glyph-pair entry or a new or changed entry covers
// resolved with fontTools' lookupKerningValue. With tolerance 0 every pair keeps its value;
// with tolerance 5 every pair stays within 5 units.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/open/open.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

constexpr const char* lookup_script = R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.ufoLib import UFOReader
from fontTools.ufoLib.kerning import lookupKerningValue

def read(path):
    r = UFOReader(path)
    return r.readKerning(), r.readGroups()

def maps(groups):
    first, second = {}, {}
    for name, members in groups.items():
        for g in members:
            if name.startswith("public.kern1."): first[g] = name
            if name.startswith("public.kern2."): second[g] = name
    return first, second

def members(side, groups):
    return groups.get(side, []) if side.startswith("public.kern") else [side]

before = DesignSpaceDocument.fromfile(sys.argv[1]).sources
after = DesignSpaceDocument.fromfile(sys.argv[2]).sources
for a, b in zip(before, after):
    kb, gb = read(a.path)
    ka, ga = read(b.path)
    fb, sb = maps(gb)
    fa, sa = maps(ga)
    pairs = set()
    for (l, r) in kb:
        if not l.startswith("public.kern") and not r.startswith("public.kern"): pairs.add((l, r))
    for (l, r), v in ka.items():
        if kb.get((l, r)) != v:
            for x in members(l, ga):
                for y in members(r, ga): pairs.add((x, y))
    worst = 0
    for p in pairs:
        x = lookupKerningValue(p, kb, gb, glyphToFirstGroup=fb, glyphToSecondGroup=sb)
        y = lookupKerningValue(p, ka, ga, glyphToFirstGroup=fa, glyphToSecondGroup=sa)
        worst = max(worst, abs(x - y))
    print(a.styleName, len(kb), len(ka), len(pairs), worst)
)";

TEST(KernPeer, MulishCompressionKeepsEveryPairForFontTools) {
    const auto ds = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(ds)) GTEST_SKIP() << "corpus missing";
    if (test::run_program({"/usr/bin/python3", "-c", "import fontTools.ufoLib"}).status != 0)
        GTEST_SKIP() << "fontTools missing";
    auto font = open::open_font(ds);
    ASSERT_TRUE(font) << font.error();
    // Mulish kerns glyphs against groups only: its entries are first spread into the glyph
    // pairs they cover, with the values the font gives them, which the compression then folds.
    for (auto& master : font->masters) {
        const auto lookup = font->kern_lookup(master.id);
        model::KerningMap pairs;
        for (const auto& [first, row] : master.kerning)
            for (const auto& [second, v] : row)
                for (const auto& a : kern::side_members(*font, first))
                    for (const auto& b : kern::side_members(*font, second)) pairs[a][b] = lookup.value(a, b);
        master.kerning = std::move(pairs);
    }
    test::TempDir dir;
    auto before = ufo::export_sources(*font, (dir / "before").string(), false);
    ASSERT_TRUE(before) << before.error();
    for (double tolerance : {0.0, 5.0}) {
        model::Font compressed = *font;
        std::uint64_t removed = 0;
        for (const auto& m : font->masters) removed += kern::compress_kerning(compressed, m.id, tolerance).removed;
        EXPECT_GT(removed, 0u) << "the compression has work to do on Mulish";
        const std::string folder = (dir / ("after" + std::to_string(static_cast<int>(tolerance)))).string();
        auto after = ufo::export_sources(compressed, folder, false);
        ASSERT_TRUE(after) << after.error();
        auto run = test::run_program({"/usr/bin/python3", "-c", lookup_script, *before, *after});
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream lines(run.out);
        std::string style;
        std::size_t entries_before = 0, entries_after = 0, pairs = 0;
        double worst = 0;
        int masters = 0;
        while (lines >> style >> entries_before >> entries_after >> pairs >> worst) {
            ++masters;
            std::printf("[ mulish ] tolerance %g, %s: %zu entries → %zu, %zu glyph pairs looked up, worst difference %g\n",
                        tolerance, style.c_str(), entries_before, entries_after, pairs, worst);
            EXPECT_GT(pairs, 0u);
            EXPECT_LE(worst, tolerance) << style;
        }
        EXPECT_EQ(masters, 3) << run.out;
    }
}

}  // namespace
}  // namespace quillery
