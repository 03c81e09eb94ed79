// The sidebearings the font list shows against fontTools' BoundsPen: every glyph of the
// three Mulish UFO masters, components resolved, within 0.01 unit. Opening a font places
// its aligned components anew; the measure is compared on the file's geometry, so every
// component gets back the transform its file gives it before measuring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/ui/fontview/fontview.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// One line per source and glyph with an outline: source index, glyph name, lsb, rsb.
const char* BOUNDS_SCRIPT = R"(
import sys, os
from fontTools.designspaceLib import DesignSpaceDocument
from fontTools.pens.boundsPen import BoundsPen
import ufoLib2
doc = DesignSpaceDocument.fromfile(sys.argv[1])
base = os.path.dirname(sys.argv[1])
index = 0
for s in doc.sources:
    if s.layerName:
        continue
    f = ufoLib2.Font.open(os.path.join(base, s.filename), lazy=False)
    for g in f:
        pen = BoundsPen(f)
        g.draw(pen)
        if pen.bounds is None:
            continue
        x0, y0, x1, y1 = pen.bounds
        print(index, g.name, repr(float(x0)), repr(float(g.width - x1)))
    index += 1
)";

TEST(FontviewPeers, MulishSidebearingsEqualBoundsPen) {
    const fs::path designspace = test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace";
    if (!fs::exists(designspace)) GTEST_SKIP() << "Mulish sources missing from the corpus";
    const auto run = test::run_program({"/usr/bin/python3", "-c", BOUNDS_SCRIPT, designspace.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    auto font = ufo::import_designspace(designspace.string());
    ASSERT_TRUE(font) << font.error();
    ASSERT_EQ(font->masters.size(), 3u);

    std::map<std::pair<std::size_t, std::string>, std::pair<double, double>> theirs;
    std::istringstream in(run.out);
    std::size_t source = 0;
    std::string name;
    double lsb = 0.0, rsb = 0.0;
    while (in >> source >> name >> lsb >> rsb) theirs[{source, name}] = {lsb, rsb};
    ASSERT_GT(theirs.size(), 3000u);

    // The file's component transforms, master by master (sources in document order).
    auto document = ufo::read_designspace(designspace.string());
    ASSERT_TRUE(document);
    std::vector<std::string> files;
    for (const ufo::DsSource& source : document->sources)
        if (!source.layer) files.push_back(source.filename);
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        EXPECT_NE(files[m].find(font->masters[m].name), std::string::npos) << files[m];
        const auto ufo_file = ufo::read_ufo((designspace.parent_path() / files[m]).string());
        ASSERT_TRUE(ufo_file) << ufo_file.error();
        const std::string& id = font->masters[m].id;
        for (model::Glyph& g : font->glyphs) {
            const ufo::UfoGlyph* source = ufo_file->layers.front().find(g.name);
            auto layer = g.layers.find(id);
            if (!source || layer == g.layers.end() || source->components.size() != layer->second.components.size()) continue;
            for (std::size_t k = 0; k < source->components.size(); ++k) {
                const double* x = source->components[k].xform;
                layer->second.components[k].xform = {x[0], x[1], x[2], x[3], x[4], x[5]};
            }
        }
    }
    std::size_t compared = 0, composites = 0;
    for (std::size_t m = 0; m < font->masters.size(); ++m) {
        const std::string& id = font->masters[m].id;
        for (const model::Glyph& g : font->glyphs) {
            auto layer = g.layers.find(id);
            if (layer == g.layers.end()) continue;
            const auto ours = ui::fontview::measure_sidebearings(*font, layer->second, id);
            auto it = theirs.find({m, g.name});
            if (it == theirs.end()) {
                EXPECT_FALSE(ours) << g.name << " in master " << m;
                continue;
            }
            ASSERT_TRUE(ours) << g.name << " in master " << m;
            EXPECT_NEAR(ours->first, it->second.first, 0.01) << g.name << " lsb in master " << m;
            EXPECT_NEAR(ours->second, it->second.second, 0.01) << g.name << " rsb in master " << m;
            ++compared;
            if (!layer->second.components.empty()) ++composites;
        }
    }
    EXPECT_EQ(compared, theirs.size());
    EXPECT_GT(composites, 100u);
}

}  // namespace
}  // namespace quillery
