// A few glyphs of Mulish skeletonised in every master by Path › Skeletonise the drawing, then
// exported as the editor leaves them, against other tools: fontmake builds a variable font
// from the sources that ots-sanitize accepts, fontTools finds nothing that does not
// interpolate, and the boxes fontTools measures in a static font are the exact boxes of the
// vertical reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app/skeletonise.h"
#include "app_test_util.h"
#include "core/brush/brush.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/ufo/ufo.h"
#include "support/source_peers.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> subset = {"l", "c", "o", "n", "v"};

// Mulish cut down to the subset: its axes and masters, no instances, features, groups or
// kerning that would name the glyphs left out.
std::optional<model::Font> mulish_subset() {
    auto full = glyphs::import((test::corpus_dir() / "mulish/Mulish.glyphs").string());
    if (!full) return std::nullopt;
    model::Font font;
    font.info = full->info;
    font.info.family = "Mulish Skeleton";
    font.axes = full->axes;
    font.masters = full->masters;
    for (model::Master& m : font.masters) m.kerning = {};
    for (const std::string& name : subset) {
        const model::Glyph* g = full->glyph(name);
        if (g == nullptr) return std::nullopt;
        model::Glyph copy = *g;
        for (auto& [id, layer] : copy.layers) layer.components.clear();
        font.glyphs.push_back(std::move(copy));
    }
    font.reindex();
    return font;
}

// The subset with every master skeletonised by the command: each master chosen in turn,
// every glyph selected in the Font view. Masters skeletonised apart do not share their
// strokes' structure, so, as a designer keeps masters compatible, the first master's strokes
// are then carried to the others, each of which keeps the brush its own skeletonising
// measured: one skeleton, a brush per master.
std::optional<model::Font> skeletonised() {
    auto font = mulish_subset();
    if (!font) return std::nullopt;
    test::HeadlessEnv env;
    test::HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    brush::install_inker();
    app.install_font(std::move(*font), std::nullopt);
    app.doc().view = app::View::Font;
    for (const model::Master& m : std::vector<model::Master>(app.doc().font.masters)) {
        app.doc().master_id = m.id;
        auto& chosen = app.doc().fontview_state.grid_selection;
        chosen.clear();
        for (std::size_t g = 0; g < app.doc().font.glyphs.size(); ++g) chosen.insert(g);
        app::skeletonise(app, skeletonize::preset(skeletonize::Mode::Editable));
    }
    model::Font out = app.doc().font;
    const std::string first = out.masters.front().id;
    for (model::Glyph& g : out.glyphs) {
        const model::Layer skeleton = g.layers.at(first);
        for (const model::Master& m : out.masters) {
            model::Layer& layer = g.layers.at(m.id);
            if (m.id == first || !layer.ink) continue;
            layer.contours = skeleton.contours;
            for (model::Contour& c : layer.contours) c.ink.reset();
        }
    }
    return out;
}

TEST(SkeletonPeers, TheSkeletonisedSubsetIsInkedInEveryMaster) {
    const auto font = skeletonised();
    ASSERT_TRUE(font) << "no Mulish in the corpus";
    ASSERT_GE(font->masters.size(), 2u);
    for (const model::Glyph& g : font->glyphs) {
        for (const model::Master& m : font->masters) {
            SCOPED_TRACE(g.name + " in " + m.name);
            const model::Layer& layer = g.layers.at(m.id);
            ASSERT_TRUE(layer.ink);
            EXPECT_TRUE(std::any_of(layer.contours.begin(), layer.contours.end(),
                                    [](const model::Contour& c) { return !c.closed; }));
        }
    }
}

TEST(SkeletonPeers, FontmakeBuildsAVariableFontThatInterpolates) {
    if (!test::source_peers_present()) GTEST_SKIP() << "fontmake or ots-sanitize is not installed";
    const auto font = skeletonised();
    ASSERT_TRUE(font) << "no Mulish in the corpus";
    test::TempDir dir;
    const auto written = ufo::export_sources(*font, (dir / "sources").string(), false);
    ASSERT_TRUE(written) << written.error();
    test::expect_builds_variable_with_peers(*written, dir / "MulishSkeleton-VF.ttf");
}

TEST(SkeletonPeers, StaticBoxesAreTheExactBoxesInEveryMaster) {
    if (!test::source_peers_present()) GTEST_SKIP() << "fontTools is not installed";
    const auto font = skeletonised();
    ASSERT_TRUE(font) << "no Mulish in the corpus";
    for (const model::Master& m : font->masters) {
        SCOPED_TRACE(m.name);
        const auto bytes = compile::compile_master(*font, m.id);
        ASSERT_TRUE(bytes) << bytes.error();
        test::TempDir dir;
        const fs::path ttf = dir / "static.ttf";
        ASSERT_TRUE(
            files::write_atomic(ttf, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
        test::expect_peer_boxes_exact(*font, m.id, ttf, subset);
    }
}

}  // namespace
}  // namespace quillery
