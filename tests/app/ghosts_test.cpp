// Ghosts of empty glyphs: the cache the views share, their captions, their adoption as
// drawings (one undo step, a note of source and licence) and the choice of the reference font.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/app/fonts.h"
#include "app/ghosts/ghosts.h"
#include "app/app/panels.h"
#include "app/ui/side/side.h"
#include "app_test_util.h"
#include "core/compile/compile.h"
#include "core/model/glyph.h"
#include "core/propose/propose.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using test::HeadlessEnv;

// Paths are given relative to the test corpus, so the tests do not depend on the working
// directory.
std::filesystem::path corpus(const std::string& rel) { return test::corpus_dir() / rel; }

// Mulish with the named glyphs emptied in every master.
model::Font mulish_without(std::initializer_list<std::string_view> names) {
    // The file is read once for the whole run, because parsing it for each test would be slow. A
    // failed load throws and so fails the test that asked.
    static const model::Font whole = [] {
        auto f = app::load_font_file(corpus("mulish/Mulish.glyphs").string());
        if (!f) throw std::runtime_error(f.error().message_in(true));
        return std::move(*f);
    }();
    // Each caller gets its own copy, so emptying glyphs never reaches the shared font.
    model::Font font = whole;
    for (std::string_view n : names) {
        // The names must be glyphs of the font.
        model::Glyph* g = font.glyph(n);
        // Contours and components both go, since a glyph built from components alone would still
        // count as drawn. The layers themselves stay, with their widths.
        for (auto& [id, layer] : g->layers) {
            layer.contours.clear();
            layer.components.clear();
        }
    }
    return font;
}

// Throws instead of returning a marker value, so a misspelt name stops the test rather than
// passing as an index past the end.
std::size_t index_of(const model::Font& font, std::string_view name) {
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (font.glyphs[i].name == name) return i;
    throw std::runtime_error("no glyph " + std::string(name));
}

// The cache serves one font revision and one master at a time. Its proposals counter rises when
// the proposer is really asked, which lets the test tell a hit from new work.
TEST(GhostCache, OneProposalPerGlyphMasterAndRevision) {
    const model::Font font = mulish_without({"d", "z"});
    const std::string m0 = font.masters.at(0).id;
    const std::size_t d = index_of(font, "d"), z = index_of(font, "z");
    ui::side::GhostMeshCache cache;

    // Without a reference, "d" is still proposed from the font's own "b".
    const ui::draw::SharedGhost first = ui::side::ghost_mesh(cache, font, 7, m0, d, nullptr, false);
    ASSERT_TRUE(first);
    // The font's "b" is mirrored to make "d"; that source needs no reference font.
    EXPECT_EQ(first->proposal->source, (propose::ProposalSource{propose::ProposalSource::Mirror, "b", 0}));
    EXPECT_FALSE(first->mesh.empty());
    // Shared pointers are compared here, so the same object must come back, not an equal one.
    EXPECT_EQ(ui::side::ghost_mesh(cache, font, 7, m0, d, nullptr, false), first) << "the same shared ghost";
    EXPECT_EQ(cache.proposals, 1u);

    // Nothing to propose, and past the end: remembered as no ghost.
    EXPECT_FALSE(ui::side::ghost_mesh(cache, font, 7, m0, z, nullptr, false));
    EXPECT_FALSE(ui::side::ghost_mesh(cache, font, 7, m0, font.glyphs.size() + 3, nullptr, false));
    EXPECT_FALSE(ui::side::ghost_mesh(cache, font, 7, m0, z, nullptr, false));
    EXPECT_FALSE(ui::side::ghost_mesh(cache, font, 7, m0, font.glyphs.size() + 3, nullptr, false));
    // Four calls raise the counter by one. "z" was asked for once and its empty answer kept, and
    // the index past the end never reaches the proposer.
    EXPECT_EQ(cache.proposals, 2u);

    // A drawn glyph has a ghost only when forced, cached apart.
    const std::size_t n = index_of(font, "n");
    EXPECT_FALSE(ui::side::ghost_mesh(cache, font, 7, m0, n, nullptr, false));
    // The last argument forces a ghost for a glyph that has a drawing. The refusal cached just
    // above must not answer this call, which is why forced and unforced entries are separate.
    const ui::draw::SharedGhost forced = ui::side::ghost_mesh(cache, font, 7, m0, n, nullptr, true);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->proposal->source, (propose::ProposalSource{propose::ProposalSource::Rotated, "u", 0}));

    // A new revision or another master asks again (and measures the stem again).
    const ui::draw::SharedGhost later = ui::side::ghost_mesh(cache, font, 8, m0, d, nullptr, false);
    ASSERT_TRUE(later);
    // The test still holds the first ghost, so its memory cannot be reused and a different pointer
    // really means a new object.
    EXPECT_NE(later, first);
    EXPECT_TRUE(first->proposal) << "a holder keeps its ghost past the emptying";
    if (font.masters.size() > 1) {
        const std::string m1 = font.masters.at(1).id;
        // The counter is read just before the change of master, so the check measures that one
        // call.
        const std::size_t before = cache.proposals;
        ASSERT_TRUE(ui::side::ghost_mesh(cache, font, 8, m1, d, nullptr, false));
        EXPECT_EQ(cache.master, m1);
        EXPECT_EQ(cache.proposals, before + 1);
    }
}

// The overview's ghosts are made within the frame budget its cells use: hits are free, a
// glyph with nothing to propose is an answer too, and a put-off ghost is not proposed.
TEST(GhostCache, OverviewGhostsShareTheCellBudget) {
    const model::Font font = mulish_without({"d", "q", "u", "z"});
    const std::string m0 = font.masters.at(0).id;
    // "d", "q" and "u" can be drawn from letters that remain in the font; "z" has no such source
    // and stands for the empty answer.
    const std::size_t d = index_of(font, "d"), q = index_of(font, "q"), u = index_of(font, "u"), z = index_of(font, "z");
    ui::side::GhostMeshCache cache;
    ui::draw::GlyphMeshCache meshes;
    using Clock = ui::draw::GlyphMeshCache::Clock;
    const Clock::time_point t0{};
    // 30 ms lies past the 24 ms in which misses are made freely. At this time a frame is granted
    // four builds and no more.
    const Clock::time_point late = t0 + std::chrono::milliseconds(30);
    // The result has three states: no value when the ghost is put off, a null ghost when there is
    // nothing to propose, and a ghost otherwise. A caller must not treat the first two alike,
    // because only the first asks for another frame.
    auto within = [&](std::size_t glyph, Clock::time_point now) {
        return ui::side::ghost_mesh_within(cache, meshes, now, font, 7, m0, glyph, nullptr);
    };

    // A slow frame: two cells, then two ghosts make the four builds; the fifth waits.
    meshes.begin_budget(t0);
    ASSERT_TRUE(meshes.cell_shapes(font, 7, index_of(font, "a"), m0, late));
    ASSERT_TRUE(meshes.cell_shapes(font, 7, index_of(font, "b"), m0, late));
    const auto first_d = within(d, late);
    ASSERT_TRUE(first_d && *first_d);
    // The optional is written out with a null ghost inside; a bare nullopt would mean the
    // opposite, a ghost still to come.
    EXPECT_EQ(within(z, late), std::optional<ui::draw::SharedGhost>(nullptr)) << "no ghost: an answer, not a wait";
    EXPECT_EQ(within(q, late), std::nullopt);
    EXPECT_FALSE(meshes.cell_shapes(font, 7, index_of(font, "c"), m0, late)) << "the cells wait as well";
    // "d" and "z" were asked for. "q" was turned away before the proposer, which is the costly
    // part.
    EXPECT_EQ(cache.proposals, 2u) << "a put-off ghost is not proposed";
    EXPECT_EQ(within(d, late), first_d) << "hits are free";
    EXPECT_EQ(within(z, late), std::optional<ui::draw::SharedGhost>(nullptr));

    // The next frame goes on; within its first 24 ms every miss is made.
    meshes.begin_budget(late);
    for (std::size_t g : {q, u}) {
        const auto ghost = within(g, late + std::chrono::milliseconds(20));
        ASSERT_TRUE(ghost && *ghost) << font.glyphs[g].name;
        // Both paths fill the same cache. This call is a hit and leaves the counter alone, so the
        // total below stays at four: "d", "z", "q" and "u".
        EXPECT_EQ(*ghost, ui::side::ghost_mesh(cache, font, 7, m0, g, nullptr, false)) << "the canvas' own ghost";
    }
    EXPECT_EQ(meshes.built_in_budget(), 2u);
    EXPECT_EQ(cache.proposals, 4u);
}

// A clock that moves 10 ms each time it is read: every frame of the overview is slow.
struct SlowFrames final : app::Clock {
    // Mutable because now() is const and still has to move the time on.
    mutable std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point now() const override { return at += std::chrono::milliseconds(10); }
};

// A new font of empty letters with ghosts from the built-in reference: its first overview
// frame makes four of them and asks for another frame; the later frames make the rest, four
// at a time, then ask for nothing more. The Edit view's ghost does not wait for them.
TEST(GhostCache, TheOverviewMakesItsGhostsOverSeveralFrames) {
    model::Font font;
    const std::string m = font.masters.front().id;
    // "a" to "v" are 22 letters, too many for one frame at four ghosts each.
    for (char32_t c = U'a'; c <= U'v'; ++c) {
        auto g = model::Glyph::make(std::string(1, static_cast<char>(c)), c);
        // The layer exists but has no contours, so each letter is empty yet has a width in this
        // master.
        g.layers.emplace(m, model::Layer{.width = 500});
        font.add_glyph(std::move(g));
    }
    // The count is taken before the font is moved into the app.
    const std::size_t letters = font.glyphs.size();
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    app.install_font(std::move(font), std::nullopt);
    // The clock is replaced before the first frame, so that frame is slow as well.
    app.services.clock = std::make_unique<SlowFrames>();
    test::HeadlessUi ui;

    std::vector<std::size_t> made_per_frame;
    // The bound only guards against an overview that keeps asking for frames. 22 letters less the
    // one made for the Edit view are 21, which at four a frame take at least six frames, far below
    // 66.
    for (int frame = 0; frame < 3 * static_cast<int>(letters); ++frame) {
        const std::size_t before = app.ghost_cache.proposals;
        // The overview sets this flag when ghosts are still waiting, so it has to be lowered
        // before each frame to show that frame's own request.
        app.fontview_repaint = false;
        ui.frame([&] { ui::fontview::show(app); });
        // Counted before the Edit view's ghost is made below, so that one does not add to the
        // first frame's four.
        made_per_frame.push_back(app.ghost_cache.proposals - before);
        if (frame == 0) {
            // The frame's budget is spent; the Edit view's ghost of a waiting letter is made at once.
            ASSERT_FALSE(app.ghost_cache.entries.contains((letters - 1) * 2));
            EXPECT_TRUE(app::ghost_of(app, letters - 1, false));
        }
        if (!app.fontview_repaint) break;
    }
    ASSERT_FALSE(app.fontview_repaint) << "the frames never ended";
    // The Edit view and the overview share the cache: the last letter was made early for the one
    // and is not proposed again for the other.
    EXPECT_EQ(app.ghost_cache.proposals, letters) << "one proposal per letter, the Edit view's included";
    ASSERT_GE(made_per_frame.size(), 3u);
    EXPECT_EQ(made_per_frame.front(), 4u);
    for (std::size_t n : made_per_frame) EXPECT_LE(n, 4u);
    ui.frame([&] { ui::fontview::show(app); });
    EXPECT_EQ(app.ghost_cache.proposals, letters) << "a frame after the last draws them all from the cache";
    EXPECT_FALSE(app.fontview_repaint);
    for (std::size_t g = 0; g < letters; ++g) {
        // An unforced ghost is stored under twice its glyph index.
        const auto it = app.ghost_cache.entries.find(g * 2);
        ASSERT_NE(it, app.ghost_cache.entries.end()) << app.doc().font.glyphs[g].name;
        EXPECT_TRUE(it->second) << app.doc().font.glyphs[g].name << " has a ghost from the reference";
    }

}

TEST(GhostCaption, WhereTheProposalComesFrom) {
    using S = propose::ProposalSource;
    struct Case {
        S source;
        std::string english, french;
    };
    const Case cases[] = {
        {{S::Composed, {}, 0}, "composed from the font", "composé depuis la fonte"},
        {{S::Mirror, "d", 0}, "mirror of d", "miroir de d"},
        {{S::Rotated, "n", 0}, "n rotated", "n retourné"},
        {{S::FromReference, {}, 400.4f}, "reference, weight 400", "référence, graisse 400"},
        {{S::FromReference, {}, 650.5f}, "reference, weight 651", "référence, graisse 651"},
        {{S::Scan, {}, 0}, "specimen scan", "scan du spécimen"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::proposal_label(true, c.source), c.english);
        EXPECT_EQ(ui::proposal_label(false, c.source), c.french);
    }
}

// An app on a font, the given glyphs selected in the overview.
struct GhostsBench {
    // The order of the members matters: the environment makes the app, and the reference binds to
    // it. They are destroyed in reverse, so the app goes before the environment it was made from.
    HeadlessEnv env;
    HeadlessEnv::Made made = env.make();
    app::App& app = *made.app;
    GhostsBench(model::Font font, std::initializer_list<std::string_view> selected) {
        // The font is installed before the selection is filled, because the selection holds
        // indexes into the installed font and belongs to that document.
        app.install_font(std::move(font), std::nullopt);
        for (std::string_view n : selected) app.doc().fontview_state.grid_selection.insert(index_of(app.doc().font, n));
    }
};

TEST(AdoptGhosts, EveryMasterInOneStepBackToTheOriginal) {
    GhostsBench bench(mulish_without({"d", "q", "u"}), {"d", "q", "u"});
    app::App& app = bench.app;
    // The reference is never asked: the font's own letters propose all three.
    app.reference_restored = true;
    // The expected drawings are computed from this untouched copy. Adopting changes the document's
    // font, and a letter just adopted could otherwise serve as the source of the next.
    const model::Font before = app.doc().font;
    const std::string text = project::to_json(before).value();
    std::vector<std::pair<std::string, model::Layer>> expected;
    for (std::string_view n : {"d", "q", "u"}) {
        for (const model::Master& m : before.masters) {
            // The stem is measured per master, as its weight differs between them; a master where
            // none can be measured is passed on as absent rather than as zero.
            auto stem = propose::stem_width(before, m.id);
            auto p = propose::propose_glyph(before, m.id, n, stem ? propose::MasterStem::known(*stem)
                                                                  : propose::MasterStem::absent(),
                                            nullptr, false);
            ASSERT_TRUE(p) << n;
            // Glyph name and master id are joined by a slash. The names used here contain none, so
            // splitting at the first slash gives both parts back.
            expected.emplace_back(std::string(n) + "/" + m.id, p->layer);
        }
    }
    const std::size_t steps = app.doc().undo.size();
    app::adopt_ghosts(app);
    // The status counts layers, not glyphs: three letters in two masters would be six ghosts.
    const std::size_t layers = 3 * before.masters.size();
    EXPECT_EQ(app.status, fmt::format("{}\u00a0ghosts adopted", layers));
    // All glyphs and masters share one step, so a single undo takes the whole adoption back.
    EXPECT_EQ(app.doc().undo.size(), steps + 1);
    for (const auto& [key, layer] : expected) {
        const auto slash = key.find('/');
        const model::Glyph* g = app.doc().font.glyph(key.substr(0, slash));
        // The comparison covers what a saved file would hold, so state kept only in memory cannot
        // make it fail.
        EXPECT_TRUE(project::same_saved(g->layers.at(key.substr(slash + 1)), layer)) << key;
        EXPECT_TRUE(g->note.empty()) << "no note for the font's own drawings";
    }
    ASSERT_TRUE(app.undo_step());
    // Comparing the whole JSON text shows that undo restores everything that is saved, beyond the
    // three letters.
    EXPECT_EQ(project::to_json(app.doc().font).value(), text);
}

TEST(AdoptGhosts, AReferenceDrawingCarriesItsSourceAndLicenceOnce) {
    GhostsBench bench(mulish_without({"x"}), {"x"});
    app::App& app = bench.app;
    ASSERT_TRUE(app::set_reference_font(app, corpus("source-sans/SourceSans3-Regular.ttf.woff2").string())) << app.status;
    const std::string licence = app.reference->licence;
    // The licence must be longer than the 60 characters the note keeps, or the cut below would not
    // be tested.
    ASSERT_GT(licence.size(), 60u);
    // A note the user wrote comes first and is kept; the source line is added after it with a dot
    // between.
    app.doc().font.glyph("x")->note = "à revoir";
    app::adopt_ghosts(app);
    const model::Glyph* x = app.doc().font.glyph("x");
    EXPECT_FALSE(x->layers.begin()->second.contours.empty());
    const std::string line = fmt::format("After Source Sans 3 ({}), to be redrawn", licence.substr(0, 60));
    EXPECT_EQ(x->note, "à revoir \u00b7 " + line);

    // Emptied again and adopted again: the note already names the font.
    for (auto& [id, layer] : app.doc().font.glyph("x")->layers) layer.contours.clear();
    app::adopt_ghosts(app);
    // The letter is still selected, so it is drawn again, but the line is not added twice.
    EXPECT_EQ(app.doc().font.glyph("x")->note, "à revoir \u00b7 " + line);
}

TEST(AdoptGhosts, NothingToAdoptLeavesNoStep) {
    // Both selected letters are drawn, so neither has a ghost. Adopting then reports zero and
    // records no undo step, which would otherwise be an undo that changes nothing.
    GhostsBench bench(mulish_without({}), {"a", "b"});
    app::App& app = bench.app;
    app.reference_restored = true;  // no reference at all
    const std::size_t steps = app.doc().undo.size();
    app::adopt_ghosts(app);
    EXPECT_EQ(app.status, "0\u00a0ghosts adopted");
    EXPECT_EQ(app.doc().undo.size(), steps);
    app.english = false;
    app::adopt_ghosts(app);
    // French takes the singular for zero, unlike the English text above.
    EXPECT_EQ(app.status, "0\u00a0fantôme adopté");
}

// A TrueType font of the model: an H and an x when asked, its licence text given.
std::string reference_bytes(bool letters, const std::string& licence, const std::string& family = "Essai") {
    model::Font font;
    font.info.family = family;
    font.info.license = licence;
    const std::string m = font.masters.front().id;
    for (auto [name, cp] : {std::pair{"H", 0x48u}, {"x", 0x78u}, {"A", 0x41u}}) {
        // The name is a character pointer, so it is compared with a std::string to compare the
        // text and not the addresses.
        if (!letters && name != std::string("A")) continue;
        auto g = model::Glyph::make(name, cp);
        g.layers.emplace(m, test::square_layer());
        font.add_glyph(std::move(g));
    }
    font.reindex();
    auto bytes = compile::compile(font);
    if (!bytes) throw std::runtime_error(bytes.error().message_in(true));
    return std::string(bytes->begin(), bytes->end());
}

// A file that serves replaces the reference, the setting and the cached ghosts together. A refused
// one changes nothing but the status line.
TEST(ReferenceFont, FilesThatServeAndFilesThatAreRefused) {
    GhostsBench bench(mulish_without({}), {});
    app::App& app = bench.app;
    const std::filesystem::path dir = bench.env.dir.path();
    std::filesystem::copy_file(corpus("source-sans/SourceSans3-Regular.ttf.woff2"), dir / "Ref.WOFF2");
    // The font inside has both letters, but it is packed as WOFF under a .ttf name, and it is
    // refused for that.
    std::filesystem::copy_file(corpus("source-sans/SourceSans3-Regular.otf.woff"), dir / "woff-named.ttf");
    test::write_file(dir / "letterless.ttf", reference_bytes(false, ""));
    test::write_file(dir / "garbage.otf", "not a font at all");

    ASSERT_TRUE(app::set_reference_font(app, (dir / "Ref.WOFF2").string())) << "the extension is compared in lower case";
    EXPECT_EQ(app::reference_name(app), "Source Sans 3");
    EXPECT_TRUE(app.status.starts_with("Ghosts after: Source Sans 3 (")) << app.status;
    EXPECT_EQ(app.settings.ghost_font, (dir / "Ref.WOFF2").string());
    // The pointer is kept, so the checks below can tell that a refusal leaves the very same
    // reference in place instead of loading it again.
    const auto kept = app.reference;
    const std::uint64_t revision = app.revision;
    // Puts an entry in the cache; otherwise the checks that a refusal does not empty it would
    // prove nothing.
    app::ghost_of(app, 0, false);
    ASSERT_FALSE(app.ghost_cache.entries.empty());

    for (const char* refused : {"woff-named.ttf", "letterless.ttf", "garbage.otf", "missing.ttf"}) {
        // Cleared first, so the message must come from this call and not from the file before.
        app.status.clear();
        EXPECT_FALSE(app::set_reference_font(app, (dir / refused).string())) << refused;
        EXPECT_EQ(app.status, "This font cannot serve as a reference (unreadable, or without H and x).") << refused;
        EXPECT_EQ(app.reference, kept) << refused;
        EXPECT_EQ(app.settings.ghost_font, (dir / "Ref.WOFF2").string()) << refused;
        EXPECT_EQ(app.revision, revision) << refused;
        EXPECT_FALSE(app.ghost_cache.entries.empty()) << refused;
    }

    // No path means the built-in font. The setting is emptied, the ghosts of the old reference are
    // dropped and the revision rises so that views draw again, but the document itself is not
    // modified: the reference is no part of it.
    ASSERT_TRUE(app::set_reference_font(app, std::nullopt));
    EXPECT_EQ(app.settings.ghost_font, "") << "the built-in font at the next start";
    EXPECT_EQ(app::reference_name(app), "Inter");
    EXPECT_EQ(app.status, "Ghosts after: Inter (OFL)");
    EXPECT_TRUE(app.ghost_cache.entries.empty());
    EXPECT_EQ(app.revision, revision + 1);
    EXPECT_FALSE(app.doc().modified);
}

// The caption is at most 60 characters long, the ellipsis included: 60 stay whole, while 61 become
// 59 and the ellipsis. The name of the SIL licence is found inside a longer text, whatever its
// case, and shortened to OFL.
TEST(ReferenceFont, LicenceOnTheStatusLine) {
    const std::string sixty(60, 'a'), sixty_one(61, 'b');
    EXPECT_EQ(app::reference_licence_caption("Licensed under the SIL OPEN FONT LICENSE, Version 1.1"), "OFL");
    EXPECT_EQ(app::reference_licence_caption(sixty), sixty);
    EXPECT_EQ(app::reference_licence_caption(sixty_one), std::string(59, 'b') + "\u2026");
    // Characters, not bytes.
    const std::string accented = std::string(58, 'c') + "éé";
    // 58 letters and two accented ones are 60 characters but 62 bytes, so a limit in bytes would
    // already cut here.
    EXPECT_EQ(app::reference_licence_caption(accented), accented);
    EXPECT_EQ(app::reference_licence_caption(accented + "é"), std::string(58, 'c') + "é\u2026");

    GhostsBench bench(mulish_without({}), {});
    const std::filesystem::path file = bench.env.dir / "ref.ttf";
    test::write_file(file, reference_bytes(true, sixty_one, "Essai"));
    ASSERT_TRUE(app::set_reference_font(bench.app, file.string())) << bench.app.status;
    EXPECT_EQ(bench.app.status, "Ghosts after: Essai (" + std::string(59, 'b') + "\u2026)");
    // The same path is written again with an empty licence. The file must be read afresh for the
    // name to appear without parentheses.
    test::write_file(file, reference_bytes(true, "", "Essai"));
    ASSERT_TRUE(app::set_reference_font(bench.app, file.string()));
    EXPECT_EQ(bench.app.status, "Ghosts after: Essai");
}

// The reference is loaded on first need, from the path in the settings. When that file is gone the
// built-in font steps in, so a ghost can still be made.
TEST(ReferenceFont, RestoredFromTheSettingsElseBuiltIn) {
    HeadlessEnv env;
    auto made = env.make();
    EXPECT_FALSE(made.app->reference) << "nothing is read before a ghost is wanted";
    made.app->settings.ghost_font = (env.dir / "gone.ttf").string();
    ASSERT_TRUE(app::ghost_reference(*made.app));
    EXPECT_EQ(app::reference_name(*made.app), "Inter");

    auto other = env.make({"quillery", "--ghost-font=" + corpus("source-sans/SourceSans3-Regular.ttf").string()});
    // The option names a file that exists, and its font is in place without a ghost having been
    // asked for.
    other.app->apply_start_options({"quillery", "--ghost-font=" + corpus("source-sans/SourceSans3-Regular.ttf").string()});
    EXPECT_EQ(app::reference_name(*other.app), "Source Sans 3");
}

// The free collection with a stand-in `curl` that serves one font file.
TEST(ReferenceFont, CollectionEntriesDownloadAndReport) {
    GhostsBench bench(mulish_without({}), {});
    app::App& app = bench.app;
    const std::filesystem::path bin = bench.env.dir / "bin";
    const std::filesystem::path served = bench.env.dir / "served.ttf";
    std::filesystem::copy_file(corpus("source-sans/SourceSans3-Regular.ttf"), served);
    // The script remembers the argument after -o as the target; once the loop ends, the last
    // argument is left, taken as the address. An address ending in .ttf gets the served font and
    // prints 200, anything else prints 404, so no network is needed.
    test::write_file(bin / "curl", "#!/bin/sh\nprev=\"\"; for a in \"$@\"; do if [ \"$prev\" = \"-o\" ]; then dest=\"$a\"; fi; "
                                   "prev=\"$a\"; done\ncase \"$prev\" in *.ttf) cp \"" + served.string() +
                                   "\" \"$dest\"; printf 200;; *) printf 404;; esac\n");
    ::chmod((bin / "curl").c_str(), 0755);

    // The collection has 14 entries, numbered 0 to 13.
    app::set_collection_reference(app, 14);
    EXPECT_EQ(app.reference, nullptr) << "past the last entry nothing happens";
    app::set_collection_reference(app, 0);
    EXPECT_EQ(app::reference_name(app), "Source Sans 3");
    // After a download the status also gives the licence and the entry's page, which a file picked
    // by hand does not show.
    EXPECT_EQ(app.status, fmt::format("Reference: Source Sans 3 \u00b7 {} \u00b7 {}", app.reference->licence_short(false),
                                      app::FREE_COLLECTION[0].page));
    // The download is kept under the application's support folder, by the file name of its entry.
    EXPECT_TRUE(std::filesystem::exists(settings::app_support_dir() / "references" / app::FREE_COLLECTION[0].file));

    // A collection file that cannot serve: the refusal stays in view.
    test::write_file(served, std::string(4000, 'z'));
    app::set_collection_reference(app, 1);
    EXPECT_EQ(app.status, "This font cannot serve as a reference (unreadable, or without H and x).");
    // The reference from the first entry stays in use after the refusal.
    EXPECT_EQ(app::reference_name(app), "Source Sans 3");
}

}  // namespace
}  // namespace quillery
