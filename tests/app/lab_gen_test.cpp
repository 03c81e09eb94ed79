// The Lab's generative mode through the application: the hash its keys use, which changes make
// which previews stale, the "lab" script words with their refused and saturated numbers,
// applying with its one step and status lines, and the preview computation on a real font
// (results in their cells, the debounce on the injected clock, cancelling, and no thread left
// once the application is gone); the options bar's apply controls, seed and progress, and the
// one Lab glyph of both modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <latch>
#include <sstream>
#include <thread>

#include "app/ui/lab/gen_mode.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/ui/lab/gen.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using test::HeadlessEnv;
namespace gen = ui::generative;
using generative::GenStyle;

model::Contour lab_gen_square(double x, double y, double size) {
    model::Contour c;
    c.closed = true;
    for (auto [px, py] : {std::pair{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}})
        c.nodes.push_back({px, py, model::NodeKind::Line});
    return c;
}

// Glyphs "a" and "b" (a 400-unit square each) and "c" (empty), in `masters` masters m01, m02, ...
model::Font family(std::size_t masters) {
    model::Font font;
    for (std::size_t i = 1; i < masters; ++i) {
        model::Master m = font.masters.front();
        m.id = "m0" + std::to_string(i + 1);
        m.name = "Master " + std::to_string(i + 1);
        font.masters.push_back(m);
    }
    for (const char* name : {"a", "b", "c"}) {
        auto g = model::Glyph::make(name, static_cast<std::uint32_t>(name[0]));
        for (const auto& m : font.masters) {
            g.layers[m.id].width = 500;
            if (name[0] != 'c') g.layers[m.id].contours = {lab_gen_square(50, 0, 400)};
        }
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

// Every layer's drawing and background, glyph by glyph: what restyling may change.
std::vector<std::vector<model::Contour>> drawings(const model::Font& font) {
    std::vector<std::vector<model::Contour>> out;
    for (const model::Glyph& g : font.glyphs)
        for (const auto& [id, layer] : g.layers) {
            out.push_back(layer.contours);
            out.push_back(layer.background);
        }
    return out;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

struct LabGenBench {
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;

    explicit LabGenBench(model::Font font, bool english = true) {
        app.english = english;
        app.install_font(std::move(font), std::nullopt);
        app.doc().master_id = app.doc().font.masters.front().id;
        app.doc().view = app::View::Lab;
    }
    // One "lab" line, as the script player hands it over.
    void lab(const std::string& line) {
        const std::vector<std::string> words = words_of(line);
        ui::lab::run_command(app, app.lab, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    gen::LabGenState& state() { return gen::lab_state(app.lab); }
    std::chrono::steady_clock::time_point& clock() { return made.clock->at; }
};

// Which previews a change makes stale: a glyph cell of a glyph that is not the Lab glyph,
// and a style tile (which shows the Lab glyph).
TEST(LabKeys, EachChangeMakesStaleExactlyThePreviewsItAffects) {
    // Three previews: the cell of a glyph that is not the Lab glyph, the tile of another style
    // (its defaults with the working seed and variation) and the tile of the working style.
    struct Case {
        const char* change;
        std::string setup;  // a "lab" line run before the keys are taken, or nothing
        std::function<void(LabGenBench&)> apply;
        bool glyph_cell_stale;
        bool other_tile_stale;
        bool own_tile_stale;
    };
    const std::vector<Case> cases = {
        {"model value of another style", "", [](LabGenBench& b) { b.lab("lab gen inflate set pressure 0.3"); }, false, false,
         false},
        {"model value of Inflate", "lab gen model inflate", [](LabGenBench& b) { b.lab("lab gen inflate set pressure 0.3"); },
         true, false, true},
        {"seed", "", [](LabGenBench& b) { b.lab("lab gen seed 8"); }, true, true, true},
        {"spacing", "", [](LabGenBench& b) { b.lab("lab gen set spacing 33"); }, true, false, true},
        {"Lab glyph", "", [](LabGenBench& b) { b.app.lab.glyph = "a"; }, false, true, true},
        {"font edit", "", [](LabGenBench& b) { b.app.touch(); }, true, true, true},
        {"source switch", "", [](LabGenBench& b) { b.state().from_background = false; }, true, true, true},
        {"master", "", [](LabGenBench& b) { b.app.doc().master_id = "m02"; }, true, true, true},
    };
    const gen::CellKey glyph_cell = gen::CellKey::glyph(0);  // "a"
    const gen::CellKey other_tile = gen::CellKey::of_style(GenStyle::Halftone);
    for (const Case& c : cases) {
        LabGenBench b(family(2));
        b.app.lab.glyph = "b";
        if (!c.setup.empty()) b.lab(c.setup);
        const gen::CellKey own_tile = gen::CellKey::of_style(b.state().params.kind);
        auto key = [&](gen::CellKey k) { return gen::thumb_key(b.app, b.app.lab, gen::drawing_key(b.app, b.app.lab), k); };
        const std::uint64_t glyph_before = key(glyph_cell);
        const std::uint64_t other_before = key(other_tile);
        const std::uint64_t own_before = key(own_tile);
        c.apply(b);
        EXPECT_EQ(key(glyph_cell) != glyph_before, c.glyph_cell_stale) << c.change;
        EXPECT_EQ(key(other_tile) != other_before, c.other_tile_stale) << c.change;
        EXPECT_EQ(key(own_tile) != own_before, c.own_tile_stale) << c.change;
    }
}

// The state keeps the cells' keys, the drawn glyphs and each source outline's fill between
// frames: after every change, what it keeps equals what it makes with nothing kept.
TEST(LabKeys, KeptKeysDrawnGlyphsAndSourcesFollowEveryChange) {
    struct Case {
        const char* change;
        std::function<void(LabGenBench&)> setup;  // before anything is kept
        std::function<void(LabGenBench&)> apply;
    };
    const auto nothing = [](LabGenBench&) {};
    const auto draw_c = [](LabGenBench& b) {
        b.app.doc().font.glyph("c")->layers[b.app.doc().master_id].contours = {lab_gen_square(0, 0, 300)};
        b.app.touch();
    };
    const std::vector<Case> cases = {
        {"seed", nothing, [](LabGenBench& b) { b.lab("lab gen seed 8"); }},
        {"spacing", nothing, [](LabGenBench& b) { b.lab("lab gen set spacing 33"); }},
        {"Inflate model", [](LabGenBench& b) { b.lab("lab gen model inflate"); },
         [](LabGenBench& b) { b.lab("lab gen inflate set pressure 0.3"); }},
        {"negative zero", [](LabGenBench& b) { b.state().params.angle = 0.0; },
         [](LabGenBench& b) { b.state().params.angle = -0.0; }},
        {"Lab glyph", nothing, [](LabGenBench& b) { b.app.lab.glyph = "a"; }},
        {"glyph drawn", nothing, draw_c},
        {"glyph emptied", nothing,
         [](LabGenBench& b) {
             b.app.doc().font.glyph("a")->layers[b.app.doc().master_id].contours.clear();
             b.app.touch();
         }},
        {"glyph added", nothing,
         [](LabGenBench& b) {
             auto g = model::Glyph::make("d", 'd');
             g.layers[b.app.doc().master_id].contours = {lab_gen_square(0, 0, 200)};
             b.app.doc().font.add_glyph(std::move(g));
             b.app.doc().font.reindex();
             b.app.touch();
         }},
        {"source switch", nothing, [](LabGenBench& b) { b.state().from_background = false; }},
        {"master", draw_c, [](LabGenBench& b) { b.app.doc().master_id = "m02"; }},
    };
    for (const Case& c : cases) {
        LabGenBench b(family(2));
        b.app.lab.glyph = "b";
        b.state();  // made by the view's first frame; what it keeps lives there
        c.setup(b);
        auto snapshot = [&b] {
            std::vector<std::uint64_t> keys;
            for (std::size_t g = 0; g < b.app.doc().font.glyphs.size(); ++g)
                keys.push_back(gen::thumb_key(b.app, b.app.lab, gen::drawing_key(b.app, b.app.lab), gen::CellKey::glyph(g)));
            for (GenStyle s : gen::STYLE_ORDER)
                keys.push_back(gen::thumb_key(b.app, b.app.lab, gen::drawing_key(b.app, b.app.lab), gen::CellKey::of_style(s)));
            return std::pair{keys, gen::drawn_glyphs(b.app, b.app.lab)};
        };
        const auto before = snapshot();
        // The source of "b" with a fill the view made for it.
        gen::source_entry(b.app, b.app.lab, 1).fill.meshes.emplace_back(1.f, ui::draw::FillMesh{});
        const std::uint64_t drawing_before = gen::drawing_key(b.app, b.app.lab);
        c.apply(b);
        const auto kept = snapshot();
        b.state().memo = {};
        EXPECT_EQ(kept, snapshot()) << c.change;
        EXPECT_NE(kept, before) << c.change;
        const gen::LabGenState::Source& source = gen::source_entry(b.app, b.app.lab, 1);
        geom::BezPath b_now;
        for (const model::Contour& contour :
             generative::source_contours(b.app.doc().font, 1, b.app.doc().master_id, b.state().from_background))
            contour.append_to(b_now);
        EXPECT_EQ(source.path.elements, b_now.elements) << c.change;
        // A source made again for another drawing comes without the old one's fill.
        EXPECT_EQ(source.fill.meshes.size(), gen::drawing_key(b.app, b.app.lab) == drawing_before ? 1u : 0u) << c.change;
    }
}

// ---- Script words ----

TEST(LabScript, GenWordsSetTheWorkingStyleAndRefuseWhatTheyCannotRead) {
    using P = gen::GenParams;
    struct Case {
        std::vector<std::string> lines;
        std::function<bool(const P&)> holds;
        const char* what;
    };
    const P stripes = gen::LabGenState().params;
    const std::vector<Case> cases = {
        {{"lab gen seed 12", "lab gen seed -3"}, [](const P& p) { return p.seed == 7; }, "negative seed gives 7"},
        {{"lab gen seed 12", "lab gen seed"}, [](const P& p) { return p.seed == 7; }, "absent seed gives 7"},
        {{"lab gen seed +12"}, [](const P& p) { return p.seed == 12; }, "leading plus"},
        {{"lab gen seed 18446744073709551615"}, [](const P& p) { return p.seed == 18446744073709551615ULL; }, "largest"},
        {{"lab gen seed 12", "lab gen seed 18446744073709551616"}, [](const P& p) { return p.seed == 7; }, "overflow"},
        {{"lab gen seed 12", "lab gen seed 1e3"}, [](const P& p) { return p.seed == 7; }, "not digits"},
        {{"lab gen set angle 30", "lab gen set angle"}, [](const P& p) { return p.angle == 0; }, "absent value is 0"},
        {{"lab gen set angle 30", "lab gen set angle x"}, [](const P& p) { return p.angle == 0; }, "unreadable is 0"},
        {{"lab gen set angle 30", "lab gen set angle nan"}, [](const P& p) { return p.angle == 30; }, "NaN keeps"},
        {{"lab gen set angle inf"}, [](const P& p) { return p.angle == 180; }, "inf saturates high"},
        {{"lab gen set angle -inf"}, [](const P& p) { return p.angle == -180; }, "-inf saturates low"},
        {{"lab gen set spacing 1e999"}, [](const P& p) { return p.spacing == 200; }, "overflowing number saturates"},
        {{"lab gen set thickness 12.5"}, [](const P& p) { return p.thickness == 12.5; }, "thickness"},
        {{"lab gen set variation 1"}, [&](const P& p) { return p == stripes; }, "unknown setting"},
        {{"lab gen seed 9", "lab gen model rings"},
         [](const P& p) { return p.kind == GenStyle::Rings && p.seed == 9 && p.spacing == P::defaults(GenStyle::Rings).spacing; },
         "model keeps the seed"},
        {{"lab gen model echoes"}, [&](const P& p) { return p == stripes; }, "display name is no identifier"},
        {{"lab gen model HALFTONE"}, [](const P& p) { return p.kind == GenStyle::Halftone; }, "case ignored"},
        {{"lab gen set angle 30", "lab gen model"}, [](const P& p) { return p.angle == 30; }, "no model name"},
        {{"lab gen inflate preset bubble", "lab gen inflate preset rubberflop"},
         [](const P& p) { return p.model == generative::InflateModel{}; }, "Rubber flop is the default model"},
        {{"lab gen inflate preset net"},
         [](const P& p) { return p.model.amount == 34 && p.model.tip == 3 && p.kind == GenStyle::Stripes; },
         "preset leaves the style"},
        {{"lab gen inflate set pressure nan"}, [](const P& p) { return p.model.pressure == 1.2; }, "model NaN keeps"},
        {{"lab gen inflate set pressure inf"}, [](const P& p) { return p.model.pressure == 2; }, "model inf saturates"},
        {{"lab gen inflate set softness"}, [](const P& p) { return p.model.softness == 0; }, "model absent is 0"},
        {{"lab gen inflate set colour 3"}, [&](const P& p) { return p == stripes; }, "unknown model key"},
    };
    for (const Case& c : cases) {
        LabGenBench b(family(1));
        for (const std::string& line : c.lines) b.lab(line);
        EXPECT_TRUE(c.holds(b.state().params)) << c.what;
        EXPECT_TRUE(b.app.doc().undo.empty()) << c.what;
    }
}

TEST(LabScript, ModeWordsChooseTheLabMode) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"lab mode gen"}, true},
        {{"lab mode generative"}, true},
        {{"lab mode gen", "lab mode"}, false},
        {{"lab mode gen", "lab mode modules"}, false},
        {{"lab mode gen", "lab mode liquid"}, true},
    };
    for (const auto& [lines, generative_mode] : cases) {
        LabGenBench b(family(1));
        for (const std::string& line : lines) b.lab(line);
        EXPECT_EQ(b.app.lab.generative, generative_mode) << lines.back();
    }
}

// ---- Applying ----

TEST(LabApply, ApplyToAllCountsTheGlyphsAndTheOtherMastersInOneStep) {
    struct Case {
        std::size_t masters;
        bool all_masters;
        bool english;
        std::string status;
    };
    const std::string fr_name(generative::style_name(1, false));
    const std::vector<Case> cases = {
        {1, true, true, "2 glyph(s) in Stripes"},
        {2, false, true, "2 glyph(s) in Stripes"},
        {2, true, true, "2 glyph(s) in Stripes · 2 drawing(s) in 1\u00a0other master"},
        {3, true, true, "2 glyph(s) in Stripes · 4 drawing(s) in 2\u00a0other masters"},
        {2, true, false, "2 glyphe(s) en " + fr_name + " · 2 dessin(s) dans 1\u00a0autre master"},
    };
    for (const Case& c : cases) {
        LabGenBench b(family(c.masters), c.english);
        b.state().all_masters = c.all_masters;
        const model::Font before = b.app.doc().font;
        b.lab("lab gen apply-all");
        EXPECT_EQ(b.app.status, c.status);
        ASSERT_EQ(b.app.doc().undo.size(), 1u) << c.status;
        const model::Glyph& a = b.app.doc().font.glyphs[0];
        EXPECT_EQ(a.layers.at("m01").background, before.glyphs[0].layers.at("m01").contours) << c.status;
        EXPECT_NE(a.layers.at("m01").contours, before.glyphs[0].layers.at("m01").contours) << c.status;
        if (c.masters > 1) {
            EXPECT_EQ(a.layers.at("m02").contours != before.glyphs[0].layers.at("m02").contours, c.all_masters);
        }
        b.app.undo_step();
        EXPECT_EQ(drawings(b.app.doc().font), drawings(before)) << c.status;
    }
}

TEST(LabApply, AnApplyThatChangesNothingSaysSoAndLeavesNoStep) {
    // Nothing drawn in the master: apply-all counts 0; the empty glyph cannot be restyled.
    model::Font font = family(1);
    for (auto& g : font.glyphs) g.layers["m01"].contours.clear();
    LabGenBench b(std::move(font));
    const model::Font before = b.app.doc().font;
    b.lab("lab gen apply-all");
    EXPECT_EQ(b.app.status, "0 glyph(s) in Stripes");
    EXPECT_TRUE(b.app.doc().undo.empty());
    b.app.lab.glyph = "c";
    b.lab("lab gen apply");
    EXPECT_EQ(b.app.status, "c : nothing to restyle in this master");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_EQ(drawings(b.app.doc().font), drawings(before));
}

TEST(LabApply, ApplyToGlyphWritesTheStoredPreviewWhenItIsCurrent) {
    LabGenBench b(family(1));
    b.app.lab.glyph = "a";
    // A stored result for "a" under its current key: what the grid shows is what is written.
    gen::Result shown;
    shown.key = gen::CellKey::glyph(0);
    shown.thumb = gen::thumb_key(b.app, b.app.lab, gen::drawing_key(b.app, b.app.lab), shown.key);
    shown.contours = {lab_gen_square(0, 0, 77)};
    shown.source = b.app.doc().font.glyphs[0].layers.at("m01").contours;
    b.state().thumbs[shown.key] = shown;
    b.lab("lab gen apply");
    EXPECT_EQ(b.app.status, "a : Stripes applied, the original is in the background");
    EXPECT_EQ(b.app.doc().font.glyphs[0].layers.at("m01").contours, shown.contours);
    EXPECT_EQ(b.app.doc().undo.size(), 1u);

    // Once stale (the font changed), the style is computed on the spot instead.
    b.app.lab.glyph = "b";
    shown.key = gen::CellKey::glyph(1);
    b.state().thumbs[shown.key] = shown;  // made under an older key
    b.app.touch();
    b.lab("lab gen apply");
    const auto& written = b.app.doc().font.glyphs[1].layers.at("m01").contours;
    EXPECT_NE(written, shown.contours);
    EXPECT_EQ(written, generative::generate(shown.source, gen::GenParams::for_glyph(b.state().params, "b")));
}

// ---- The preview computation ----

// Mulish cut down to a few glyphs without components.
std::optional<model::Font> mulish(bool whole = false) {
    const std::filesystem::path file = test::corpus_dir() / "mulish/Mulish.glyphs";
    if (!std::filesystem::exists(file)) return std::nullopt;
    auto opened = open::open_font(file.string());
    if (!opened) return std::nullopt;
    model::Font font = std::move(*opened);
    if (whole) return font;
    std::vector<std::string> others;
    for (const auto& g : font.glyphs)
        if (g.name != "A" && g.name != "O" && g.name != "a" && g.name != "e" && g.name != "n") others.push_back(g.name);
    font.remove_glyphs(others);
    return font;
}

// Frames until nothing is left to compute; the clock moves past every debounce.
void run_to_completion(LabGenBench& b) {
    while (true) {
        gen::update_previews(b.app, b.app.lab);
        if (!b.state().worker && !b.state().pending_since) return;
        b.clock() += std::chrono::milliseconds(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(LabPreviews, EveryResultLandsInItsOwnCellWhateverOrderTheWorkersFinishIn) {
    std::optional<model::Font> font = mulish();
    if (!font) GTEST_SKIP() << "corpus absent";
    LabGenBench b(std::move(*font));
    b.lab("lab gen model halftone");
    b.app.lab.glyph = "e";
    b.state().params.variation = 0.5;  // every glyph gets parameters of its own
    run_to_completion(b);
    const model::Font& f = b.app.doc().font;
    const std::string master = b.app.doc().master_id;
    const std::vector<std::size_t> drawn = gen::drawn_glyphs(b.app, b.app.lab);
    ASSERT_EQ(drawn.size(), 5u);
    for (std::size_t g : drawn) {
        const auto it = b.state().thumbs.find(gen::CellKey::glyph(g));
        ASSERT_NE(it, b.state().thumbs.end()) << f.glyphs[g].name;
        const auto source = generative::source_contours(f, g, master, true);
        EXPECT_EQ(it->second.contours, generative::generate(source, gen::GenParams::for_glyph(b.state().params, f.glyphs[g].name)))
            << f.glyphs[g].name;
        EXPECT_TRUE(gen::is_current(b.app, b.app.lab, gen::drawing_key(b.app, b.app.lab), it->first));
    }
    const std::size_t e = *f.glyph_index("e");
    const auto e_source = generative::source_contours(f, e, master, true);
    for (GenStyle s : {GenStyle::Stripes, GenStyle::Rings, GenStyle::Pixels}) {
        const auto it = b.state().thumbs.find(gen::CellKey::of_style(s));
        ASSERT_NE(it, b.state().thumbs.end());
        EXPECT_EQ(it->second.contours,
                  generative::generate(e_source, gen::GenParams::for_glyph(gen::style_params(b.state().params, s), "e")))
            << static_cast<int>(s);
    }
    EXPECT_EQ(b.state().thumbs.size(), 5u + 17u);
}

TEST(LabPreviews, AChangeRestartsOnlyAfterTheParametersStayStillFor140Ms) {
    std::optional<model::Font> font = mulish();
    if (!font) GTEST_SKIP() << "corpus absent";
    LabGenBench b(std::move(*font));
    EXPECT_EQ(gen::update_previews(b.app, b.app.lab), std::chrono::milliseconds(140));
    EXPECT_FALSE(b.state().worker);
    b.clock() += std::chrono::milliseconds(139);
    EXPECT_EQ(gen::update_previews(b.app, b.app.lab), std::chrono::milliseconds(1));
    EXPECT_FALSE(b.state().worker);
    b.clock() += std::chrono::milliseconds(1);
    gen::update_previews(b.app, b.app.lab);
    ASSERT_TRUE(b.state().worker);
    const std::uint64_t first_run = b.state().worker->run_key();

    // A slider moves: the running computation is cancelled at once, the next waits.
    b.lab("lab gen set spacing 40");
    gen::update_previews(b.app, b.app.lab);
    EXPECT_FALSE(b.state().worker);
    b.clock() += std::chrono::milliseconds(100);
    b.lab("lab gen set spacing 41");  // still moving: the wait starts again
    gen::update_previews(b.app, b.app.lab);
    b.clock() += std::chrono::milliseconds(139);
    gen::update_previews(b.app, b.app.lab);
    EXPECT_FALSE(b.state().worker);
    b.clock() += std::chrono::milliseconds(1);
    gen::update_previews(b.app, b.app.lab);
    ASSERT_TRUE(b.state().worker);
    EXPECT_NE(b.state().worker->run_key(), first_run);
    EXPECT_EQ(b.state().worker->run_key(), gen::run_key(b.app, b.app.lab));
}

TEST(LabPreviews, ACancelledComputationStopsAfterTheJobInHand) {
    std::optional<model::Font> font = mulish(true);
    if (!font) GTEST_SKIP() << "corpus absent";
    LabGenBench b(std::move(*font));
    b.app.lab.glyph = "A";
    std::vector<gen::Job> jobs;
    for (std::size_t g = 0; g < b.app.doc().font.glyphs.size(); ++g)
        if (auto job = gen::cell_params(b.app, b.app.lab, gen::CellKey::glyph(g))) jobs.push_back(*job);
    ASSERT_GT(jobs.size(), 50u);
    const std::size_t total = jobs.size();
    // The first result's repaint request holds its worker until the view has cancelled.
    std::latch first_result(1);
    std::latch cancelled(1);
    std::atomic<bool> seen{false};
    gen::Worker worker(std::move(jobs), std::make_shared<const model::Font>(b.app.doc().font), b.app.doc().master_id,
                       true, 1, 1, [&] {
                           if (seen.exchange(true)) return;
                           first_result.count_down();
                           cancelled.wait();
                       });
    first_result.wait();
    worker.cancel();
    cancelled.count_down();
    while (!worker.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.done(), 1u) << "of " << total;
    EXPECT_EQ(worker.drain().size(), 1u);
}

TEST(LabPreviews, NoPreviewThreadOutlivesTheApplication) {
    std::optional<model::Font> font = mulish(true);
    if (!font) GTEST_SKIP() << "corpus absent";
    const std::size_t before = gen::live_preview_threads();
    {
        LabGenBench b(std::move(*font));
        b.lab("lab gen model voronoi");
        gen::update_previews(b.app, b.app.lab);
        b.clock() += std::chrono::milliseconds(140);
        gen::update_previews(b.app, b.app.lab);
        ASSERT_TRUE(b.state().worker);
        // A second computation replaces the first, which is cancelled but may still be winding down.
        b.lab("lab gen seed 99");
        gen::update_previews(b.app, b.app.lab);
        b.clock() += std::chrono::milliseconds(140);
        gen::update_previews(b.app, b.app.lab);
        ASSERT_TRUE(b.state().worker);
        EXPECT_GT(gen::live_preview_threads(), before);
        b.made.app.reset();
    }
    EXPECT_EQ(gen::live_preview_threads(), before);
}

TEST(LabPreviews, AWaitingApplyToAllRunsOnceThePreviewsAreCompleteAndIsDroppedByAChange) {
    std::optional<model::Font> font = mulish();
    if (!font) GTEST_SKIP() << "corpus absent";
    {
        LabGenBench b(std::move(*font));
        b.state().apply_pending = gen::params_key(b.app, b.app.lab);
        gen::update_previews(b.app, b.app.lab);
        EXPECT_TRUE(b.state().apply_pending) << "previews missing: it waits";
        EXPECT_TRUE(b.app.doc().undo.empty());
        run_to_completion(b);
        EXPECT_FALSE(b.state().apply_pending);
        EXPECT_EQ(b.app.doc().undo.size(), 1u);
        EXPECT_EQ(b.app.status.rfind("5 glyph(s) in Stripes", 0), 0u) << b.app.status;
        // What was written is what the grid showed.
        const std::size_t a = *b.app.doc().font.glyph_index("a");
        const auto& layer = b.app.doc().font.glyphs[a].layers.at(b.app.doc().master_id);
        EXPECT_EQ(layer.contours,
                  generative::generate(layer.background, gen::GenParams::for_glyph(b.state().params, "a")));
    }
    std::optional<model::Font> again = mulish();
    LabGenBench b(std::move(*again));
    b.state().apply_pending = gen::params_key(b.app, b.app.lab);
    gen::update_previews(b.app, b.app.lab);
    b.lab("lab gen seed 40");
    run_to_completion(b);
    EXPECT_FALSE(b.state().apply_pending);
    EXPECT_TRUE(b.app.doc().undo.empty()) << "the parameters changed before the previews were complete";
}

TEST(LabPreviews, TheLabGlyphIsKeptByNameWhenGlyphsMove) {
    LabGenBench b(family(1));
    b.app.lab.glyph = "b";
    b.app.doc().font.remove_glyphs({"a"});
    b.app.doc().font.reindex();
    b.app.touch();
    EXPECT_EQ(ui::lab::ensure_lab_glyph(b.app, b.app.lab), std::optional<std::size_t>(0));
    EXPECT_EQ(b.app.lab.glyph, std::optional<std::string>("b"));
    // A name that left the font falls back to the first glyph.
    b.app.doc().font.remove_glyphs({"b"});
    b.app.doc().font.reindex();
    EXPECT_EQ(ui::lab::ensure_lab_glyph(b.app, b.app.lab), std::optional<std::size_t>(0));
    EXPECT_EQ(b.app.lab.glyph, std::optional<std::string>("c"));
}

// ---- Painting helpers ----

TEST(LabPanels, GhostFillScalesEveryComponentToATenth) {
    const std::vector<std::pair<theme::Rgba, theme::Rgba>> cases = {
        {{255, 255, 255, 255}, {26, 26, 26, 26}},
        {{0, 0, 0, 255}, {0, 0, 0, 26}},
        {{14, 15, 250, 100}, {1, 2, 25, 10}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ui::lab::scaled_components(in, 0.1), out);
}

TEST(LabPanels, ThumbnailFitCentresTheAdvanceAndTheEm) {
    struct Case {
        float w, h;
        double advance;
        float scale, origin_x, baseline;
    };
    // Em 1000 (800 / −200). Tall box: the height decides; wide glyph: the width decides.
    const Case cases[] = {
        {200, 100, 500, 0.1f, 75.f, 80.f},
        {100, 1000, 1000, 0.1f, 0.f, 530.f},
        {100, 100, 100, 0.1f, 45.f, 80.f},  // never narrower than half an em
    };
    for (const Case& c : cases) {
        const ui::lab::Fit f = ui::lab::thumbnail_fit(ImVec2(0, 0), c.w, c.h, 800, -200, c.advance);
        EXPECT_FLOAT_EQ(f.scale, c.scale);
        EXPECT_FLOAT_EQ(f.origin_x, c.origin_x);
        EXPECT_FLOAT_EQ(f.baseline, c.baseline);
    }
}

// ---- The options bar in generative mode ----

// The options bar alone, frame by frame, on a display wide enough for all its controls; the
// preview computation only moves when a test says so.
struct Bar {
    LabGenBench& b;
    test::HeadlessUi ui;
    explicit Bar(LabGenBench& bench) : b(bench) { ImGui::GetIO().DisplaySize = ImVec2(1600.f, 200.f); }
    void frame() {
        ui.frame([&] { ui::lab::options_bar(b.app, b.app.lab); });
    }
    const ui::common::Element* find(ui::common::Role role, std::string_view label) {
        frame();
        return ui.element(role, label);
    }
    bool shows(ui::common::Role role, std::string_view label) { return find(role, label) != nullptr; }
    void click(ui::common::Role role, std::string_view label) {
        const ui::common::Element* e = find(role, label);
        ASSERT_NE(e, nullptr) << label;
        ui.click(test::HeadlessUi::centre(*e), [&] { ui::lab::options_bar(b.app, b.app.lab); });
        ImGui::GetIO().MousePos = ImVec2(-1.f, -1.f);
    }
};
using Role = ui::common::Role;

// "Apply to all" while the previews are still to compute waits for them and says so; the bar
// then offers "Cancel apply" and "applying when done", and cancelling drops the wait without a
// word; with nothing computing, the same button applies at once in one step.
TEST(LabOptionsBar, ApplyToAllWaitsForTheComputationAndCancelDropsIt) {
    LabGenBench b(family(1));
    b.app.lab.generative = true;
    Bar bar(b);
    gen::update_previews(b.app, b.app.lab);  // the parameters are new: the computation waits 140 ms
    ASSERT_TRUE(gen::computing(b.app.lab));
    const model::Font before = b.app.doc().font;
    EXPECT_TRUE(bar.shows(Role::Label, "\u2026")) << "no jobs yet: no count";
    EXPECT_FALSE(bar.shows(Role::Button, "Cancel apply"));

    bar.click(Role::Button, "Apply to all 2 drawn");
    EXPECT_EQ(b.state().apply_pending, std::optional<std::uint64_t>(gen::params_key(b.app, b.app.lab)));
    EXPECT_EQ(b.app.status, "Applying as soon as the computation ends");
    EXPECT_TRUE(b.app.doc().undo.empty());
    EXPECT_EQ(drawings(b.app.doc().font), drawings(before));
    EXPECT_TRUE(bar.shows(Role::Button, "Cancel apply"));
    EXPECT_TRUE(bar.shows(Role::Label, "applying when done"));
    EXPECT_FALSE(bar.shows(Role::Button, "Apply to all 2 drawn"));

    b.app.status = "kept";
    bar.click(Role::Button, "Cancel apply");
    EXPECT_FALSE(b.state().apply_pending);
    EXPECT_EQ(b.app.status, "kept") << "cancelling says nothing";
    EXPECT_TRUE(bar.shows(Role::Button, "Apply to all 2 drawn"));
    EXPECT_FALSE(bar.shows(Role::Label, "applying when done"));

    // Once the previews are all computed, nothing runs or waits: it applies in the click's frame.
    run_to_completion(b);
    ASSERT_FALSE(gen::computing(b.app.lab));
    EXPECT_FALSE(bar.shows(Role::Label, "\u2026")) << "no progress while nothing computes";
    bar.click(Role::Button, "Apply to all 2 drawn");
    EXPECT_FALSE(b.state().apply_pending);
    EXPECT_EQ(b.app.status, "2 glyph(s) in Stripes");
    EXPECT_EQ(b.app.doc().undo.size(), 1u);
    EXPECT_NE(drawings(b.app.doc().font), drawings(before));
}

// A waiting apply that the bar set is carried out by the view once the previews are complete.
TEST(LabOptionsBar, AWaitingApplyRunsWhenThePreviewsAreComplete) {
    LabGenBench b(family(2));
    b.app.lab.generative = true;
    Bar bar(b);
    gen::update_previews(b.app, b.app.lab);
    bar.click(Role::Toggle, "All masters");
    EXPECT_FALSE(b.state().all_masters);
    bar.click(Role::Button, "Apply to all 2 drawn");
    ASSERT_TRUE(b.state().apply_pending);
    run_to_completion(b);
    EXPECT_FALSE(b.state().apply_pending);
    EXPECT_EQ(b.app.status, "2 glyph(s) in Stripes") << "the other master left alone";
    EXPECT_EQ(b.app.doc().undo.size(), 1u);
}

// What each mode's bar offers: "All masters" only in generative mode and with two masters or
// more; the seed, "Shuffle" and "Apply to glyph" in generative mode; the grid's steppers only in
// module mode.
TEST(LabOptionsBar, EachModeShowsItsOwnControls) {
    struct Case {
        std::size_t masters;
        bool generative;
        bool all_masters, seed, steppers;
    };
    const Case cases[] = {
        {1, true, false, true, false},
        {2, true, true, true, false},
        {1, false, false, false, true},
        {2, false, false, false, true},
    };
    for (const Case& c : cases) {
        LabGenBench b(family(c.masters));
        b.app.lab.generative = c.generative;
        Bar bar(b);
        const std::string where = std::to_string(c.masters) + (c.generative ? " generative" : " modules");
        EXPECT_EQ(bar.shows(Role::Toggle, "All masters"), c.all_masters) << where;
        EXPECT_EQ(bar.shows(Role::TextField, "Seed"), c.seed) << where;
        EXPECT_EQ(bar.shows(Role::Button, "Shuffle"), c.seed) << where;
        EXPECT_EQ(bar.shows(Role::Label, "Columns"), c.steppers) << where;
        EXPECT_TRUE(bar.shows(Role::Button, "Apply to glyph")) << where;
        // The apply controls fill the bar from its right edge: "Apply to glyph" last on the
        // right, "Apply to all" on its left, then "All masters".
        const std::string all = c.generative ? "Apply to all 2 drawn" : "Apply to all 0 drawn";
        const ui::common::Element* glyph = bar.find(Role::Button, "Apply to glyph");
        const float glyph_x = glyph ? glyph->min.x : 0.f;
        const ui::common::Element* all_button = bar.find(Role::Button, all);
        ASSERT_NE(all_button, nullptr) << where;
        EXPECT_LT(all_button->max.x, glyph_x) << where;
        if (c.all_masters) {
            const float all_x = all_button->min.x;
            const ui::common::Element* masters = bar.find(Role::Toggle, "All masters");
            ASSERT_NE(masters, nullptr) << where;
            EXPECT_LT(masters->max.x, all_x) << where;
        }
    }
}

// "Apply to glyph" in generative mode restyles the Lab glyph in one step; "Shuffle" draws a new
// seed below 10,000.
TEST(LabOptionsBar, ApplyToGlyphAndShuffle) {
    LabGenBench b(family(1));
    b.app.lab.generative = true;
    b.app.lab.glyph = "b";
    Bar bar(b);
    bar.click(Role::Button, "Apply to glyph");
    EXPECT_EQ(b.app.status, "b : Stripes applied, the original is in the background");
    EXPECT_EQ(b.app.doc().undo.size(), 1u);
    EXPECT_FALSE(b.app.doc().font.glyphs[1].layers.at("m01").background.empty());
    EXPECT_TRUE(b.app.doc().font.glyphs[0].layers.at("m01").background.empty());

    for (int i = 0; i < 3; ++i) {
        b.state().params.seed = 123456789;
        bar.click(Role::Button, "Shuffle");
        EXPECT_LT(b.state().params.seed, 10'000u);
    }
}

TEST(LabOptionsBar, ShuffleSeedAndProgress) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    const std::vector<std::pair<system_clock::time_point, std::uint64_t>> seeds = {
        {epoch, 0},
        {epoch + seconds(1) + nanoseconds(5), 5},
        {epoch + nanoseconds(12'345), 2'345},
        {epoch + seconds(1'765'000'000) + nanoseconds(987'654'321), 4'321},
        {epoch - seconds(1), 1},
    };
    for (const auto& [at, seed] : seeds)
        EXPECT_EQ(gen::shuffle_seed(at), seed) << duration_cast<nanoseconds>(at.time_since_epoch()).count();

    struct Progress {
        std::size_t done, total;
        float fraction;
        const char* label;
    };
    for (const Progress& p : std::vector<Progress>{{0, 0, 0.f, "\u2026"}, {3, 0, 0.f, "\u2026"}, {3, 12, 0.25f, "3 / 12"},
                                                   {12, 12, 1.f, "12 / 12"}, {15, 12, 1.f, "12 / 12"}}) {
        EXPECT_FLOAT_EQ(ui::lab::progress_fraction(p.done, p.total), p.fraction) << p.done << "/" << p.total;
        EXPECT_EQ(ui::lab::progress_label(p.done, p.total), p.label) << p.done << "/" << p.total;
    }
}

// ---- One Lab glyph for both modes ----

// The glyph chosen in one mode is the glyph of the other; the generative mode moves it to the
// first drawn glyph when it has no drawing, and the module mode then works on that one too.
TEST(LabGlyph, BothModesWorkOnOneGlyph) {
    struct Case {
        std::vector<std::string> lines;
        std::string glyph;
    };
    const std::vector<Case> cases = {
        {{"lab glyph b", "lab mode gen"}, "b"},
        {{"lab mode gen", "lab glyph b", "lab mode modules"}, "b"},
        {{"lab glyph c", "lab mode gen", "frame"}, "a"},
        {{"lab glyph c", "lab mode gen", "frame", "lab mode modules"}, "a"},
        {{"lab glyph b", "lab mode gen", "frame", "lab mode modules", "lab cells ##"}, "b"},
    };
    for (const Case& c : cases) {
        LabGenBench b(family(1));
        for (const std::string& line : c.lines) {
            if (line == "frame") gen::update_previews(b.app, b.app.lab);
            else b.lab(line);
        }
        const std::string where = c.lines.back() + " after " + c.lines.front();
        ASSERT_EQ(gen::lab_glyph(b.app, b.app.lab), b.app.doc().font.glyph_index(c.glyph)) << where;
        EXPECT_EQ(ui::lab::ensure_lab_glyph(b.app, b.app.lab), b.app.doc().font.glyph_index(c.glyph)) << where;
        if (c.lines.back() == "lab cells ##") { EXPECT_EQ(b.app.doc().font.glyph(c.glyph)->modules.size(), 2u) << where; }
        gen::lab_state(b.app.lab).stop();
    }
}

}  // namespace
}  // namespace quillery
