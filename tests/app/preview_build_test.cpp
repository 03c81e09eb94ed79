// The preview build: its lifecycle with a compiler handed in by the test (edits during a
// build, failures, axes and features of the new font, workers that end without a word),
// the build status texts, and the preview state across document switches.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/ui/preview/preview.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "support/headless_ui.h"
#include "support/test_support.h"
#include "app_test_util.h"

namespace quillery {
namespace {

using ui::preview::BuildResult;
using ui::preview::PreviewState;

ui::preview::Bytes corpus_bytes(const char* name) {
    auto bytes = files::read_bytes(test::corpus_dir() / "source-sans" / name);
    if (!bytes) throw std::runtime_error(std::string("missing corpus font ") + name);
    return ui::preview::Bytes(bytes->begin(), bytes->end());
}

const ui::preview::Bytes& variable_font() {
    static const auto bytes = corpus_bytes("SourceSans3VF-Upright.ttf");
    return bytes;
}
const ui::preview::Bytes& static_font() {
    static const auto bytes = corpus_bytes("SourceSans3-Regular.ttf");
    return bytes;
}

// A compiler the test drives: it answers what `next` holds, and waits while `held` is set.
struct Compiler {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    BuildResult next = std::unexpected(std::string("nothing to build"));
    int calls = 0;

    ui::preview::CompileFn fn() {
        return [this](const model::Font&) {
            std::unique_lock lock(mutex);
            ++calls;
            changed.wait(lock, [&] { return !held; });
            return next;
        };
    }
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    void answer(BuildResult result) {
        std::lock_guard lock(mutex);
        next = std::move(result);
    }
};

// One frame of a view that follows the build rule, then waits for the worker to finish.
void frame_and_finish(PreviewState& state, const model::Font& font, std::uint64_t revision, Compiler& compiler) {
    ui::preview::follow_build(true, state, font, revision, {}, compiler.fn());
    ui::preview::wait_for_workers();
}

TEST(PreviewBuild, EditDuringBuildInstallsTheOlderFontThenCatchesUp) {
    model::Font font;
    PreviewState state;
    Compiler compiler;
    compiler.answer(static_font());
    compiler.hold();
    ui::preview::follow_build(true, state, font, 3, {}, compiler.fn());
    ASSERT_TRUE(state.build);
    EXPECT_EQ(state.build_revision, 3u);
    // Edits raise the revision; the running build is not replaced.
    ui::preview::follow_build(true, state, font, 4, {}, compiler.fn());
    ui::preview::follow_build(true, state, font, 5, {}, compiler.fn());
    EXPECT_EQ(ui::preview::running_workers(), 1u);
    compiler.release();
    ui::preview::wait_for_workers();
    EXPECT_EQ(compiler.calls, 1);
    // The next frame installs the build of revision 3 and starts one for revision 5.
    ui::preview::follow_build(true, state, font, 5, {}, compiler.fn());
    ASSERT_TRUE(state.compiled);
    EXPECT_EQ(state.compiled_revision, 3u);
    EXPECT_TRUE(state.build);
    EXPECT_EQ(state.build_revision, 5u);
    ui::preview::wait_for_workers();
    ui::preview::follow_build(true, state, font, 5, {}, compiler.fn());
    EXPECT_EQ(state.compiled_revision, 5u);
    EXPECT_FALSE(state.build);
    EXPECT_EQ(compiler.calls, 2);
    // Built and current: no work until the font changes.
    ui::preview::follow_build(true, state, font, 5, {}, compiler.fn());
    EXPECT_FALSE(state.build);
}

TEST(PreviewBuild, FailureKeepsTheOldFontAndWaitsForTheNextChange) {
    model::Font font;
    PreviewState state;
    Compiler compiler;
    compiler.answer(static_font());
    frame_and_finish(state, font, 2, compiler);
    ui::preview::poll_build(true, state);
    ASSERT_TRUE(state.compiled);
    const auto* first = state.compiled.get();

    compiler.answer(std::unexpected(std::string("composant cyclique : a")));
    frame_and_finish(state, font, 3, compiler);
    ui::preview::follow_build(true, state, font, 3, {}, compiler.fn());
    EXPECT_EQ(state.compiled.get(), first);
    EXPECT_EQ(state.build_error, "composant cyclique : a");
    EXPECT_EQ(state.compiled_revision, 3u);
    EXPECT_FALSE(state.build);
    EXPECT_EQ(ui::preview::build_status_text(true, state), "build failed");
    EXPECT_EQ(ui::preview::build_status_text(false, state), "échec de la compilation");
    EXPECT_EQ(compiler.calls, 2);

    // Bytes that cannot be loaded fail too, with the reader's text.
    compiler.answer(ui::preview::Bytes{0, 1, 2, 3});
    frame_and_finish(state, font, 4, compiler);
    ui::preview::poll_build(true, state);
    ASSERT_TRUE(state.build_error);
    EXPECT_NE(*state.build_error, "composant cyclique : a");
    EXPECT_EQ(state.compiled.get(), first);

    // Mended: the next revision builds and the error goes.
    compiler.answer(static_font());
    frame_and_finish(state, font, 5, compiler);
    ui::preview::poll_build(true, state);
    EXPECT_FALSE(state.build_error);
    EXPECT_NE(state.compiled.get(), first);
}

TEST(PreviewBuild, AxisValuesFollowTheFontAndKeepTheUsersChoices) {
    PreviewState state;
    ASSERT_TRUE(ui::preview::install_compiled(true, state, static_font()));
    EXPECT_TRUE(state.axis_values.empty());
    // A new axis appears at its default value.
    ASSERT_TRUE(ui::preview::install_compiled(true, state, variable_font()));
    ASSERT_EQ(state.axis_values.size(), 1u);
    EXPECT_EQ(state.axis_values[0].first, "wght");
    EXPECT_FLOAT_EQ(state.axis_values[0].second, 200.f);
    // The user's value survives a rebuild; an entry of an axis the font lacks goes.
    state.axis_values[0].second = 650.f;
    state.axis_values.emplace_back("wdth", 80.f);
    ASSERT_TRUE(ui::preview::install_compiled(true, state, variable_font()));
    EXPECT_EQ(state.axis_values, (ui::preview::AxisValues{{"wght", 650.f}}));
    // Requested values are imposed after every build, only on axes the font has.
    state.requested_axes = {{"wght", 700.f}, {"opsz", 12.f}};
    ASSERT_TRUE(ui::preview::install_compiled(true, state, variable_font()));
    EXPECT_EQ(state.axis_values, (ui::preview::AxisValues{{"wght", 700.f}}));
    // A static font removes the axis.
    ASSERT_TRUE(ui::preview::install_compiled(true, state, static_font()));
    EXPECT_TRUE(state.axis_values.empty());
}

TEST(PreviewBuild, FeatureSwitchesStartByTheDefaultListAndKeepTheUsersChoices) {
    PreviewState state;
    ASSERT_TRUE(ui::preview::install_compiled(true, state, variable_font()));
    EXPECT_TRUE(state.features.at("liga"));
    EXPECT_TRUE(state.features.at("kern"));
    EXPECT_FALSE(state.features.at("ss01"));
    EXPECT_FALSE(state.features.at("smcp"));
    state.features["liga"] = false;
    state.features["ss01"] = true;
    state.features["gone"] = true;  // a feature the new font no longer has stays in the map
    ASSERT_TRUE(ui::preview::install_compiled(true, state, static_font()));
    EXPECT_FALSE(state.features.at("liga"));
    EXPECT_TRUE(state.features.at("ss01"));
    EXPECT_TRUE(state.features.at("gone"));
    EXPECT_EQ(ui::preview::default_features().size(), 48u);
}

TEST(PreviewBuild, NewFontEmptiesTheGlyphCaches) {
    PreviewState state;
    state.text_meshes[3] = nullptr;
    state.waterfall_meshes[{3, 1}] = nullptr;
    state.sheet_meshes[{3, 12}] = nullptr;
    state.raster_cache["k"] = nullptr;
    ASSERT_TRUE(ui::preview::install_compiled(true, state, static_font()));
    EXPECT_TRUE(state.text_meshes.empty());
    EXPECT_TRUE(state.waterfall_meshes.empty());
    EXPECT_TRUE(state.sheet_meshes.empty());
    EXPECT_TRUE(state.raster_cache.empty());
}

TEST(PreviewBuild, AWorkerThatEndsWithoutAResultIsAFailure) {
    PreviewState state;
    state.build = std::make_shared<tache::Channel<ui::preview::Built>>();
    state.build_revision = 7;
    ui::preview::poll_build(true, state);
    EXPECT_TRUE(state.build);  // still running
    state.build->sender_gone = true;
    ui::preview::poll_build(true, state);
    EXPECT_FALSE(state.build);
    EXPECT_EQ(state.compiled_revision, 7u);
    ASSERT_TRUE(state.build_error);
    EXPECT_FALSE(state.build_error->empty());

    // A compiler that throws ends as a failure with its cause, never as a build for ever.
    model::Font font;
    ui::preview::follow_build(true, state, font, 8, {}, [](const model::Font&) -> BuildResult {
        throw std::runtime_error("boom");
    });
    ui::preview::wait_for_workers();
    ui::preview::poll_build(true, state);
    EXPECT_FALSE(state.build);
    ASSERT_TRUE(state.build_error);
    EXPECT_NE(state.build_error->find("boom"), std::string::npos);
}

TEST(PreviewBuild, EditorRoadStartsOnlyWithoutFontBuildOrError) {
    model::Font font;
    PreviewState state;
    Compiler compiler;
    compiler.answer(std::unexpected(std::string("no")));
    ui::preview::follow_build_once(true, state, font, 2, {}, compiler.fn());
    ui::preview::wait_for_workers();
    ui::preview::follow_build_once(true, state, font, 3, {}, compiler.fn());
    EXPECT_TRUE(state.build_error);
    EXPECT_FALSE(state.build);  // an error: the editor does not try again by itself
    EXPECT_EQ(compiler.calls, 1);
}

TEST(PreviewBuild, SupersededBuildsAreWaitedForAtTheEnd) {
    model::Font font;
    Compiler compiler;
    compiler.answer(static_font());
    compiler.hold();
    {
        PreviewState a;
        ui::preview::spawn_build(true, a, font, 1, {}, compiler.fn());
        ui::preview::spawn_build(true, a, font, 2, {}, compiler.fn());  // the first one's result goes nowhere
        EXPECT_EQ(a.build_revision, 2u);
    }  // the state is dropped while both still compile
    EXPECT_EQ(ui::preview::running_workers(), 2u);
    compiler.release();
    ui::preview::wait_for_workers();
    EXPECT_EQ(ui::preview::running_workers(), 0u);
}

TEST(PreviewStatus, SummaryTexts) {
    struct Case {
        bool english;
        bool variable;
        std::size_t glyphs;
        std::size_t bytes;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, 1, 1536, "Static TTF · 1\u00a0glyph · 2\u00a0KB · 12\u00a0ms"},
        {true, true, 0, 1024, "Variable TTF · 0\u00a0glyphs · 1\u00a0KB · 12\u00a0ms"},
        {false, false, 1, 1536, "TTF statique · 1\u00a0glyphe · 2\u00a0ko · 12\u00a0ms"},
        {false, true, 0, 100, "TTF variable · 0\u00a0glyphe · 0\u00a0ko · 12\u00a0ms"},
        {false, true, 2, 2047, "TTF variable · 2\u00a0glyphes · 2\u00a0ko · 12\u00a0ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::preview::build_summary(c.english, c.variable, c.glyphs, c.bytes, 12),
                  c.expected);
    }
    PreviewState state;
    EXPECT_EQ(ui::preview::build_status_text(true, state), "compiling…");
    EXPECT_EQ(ui::preview::waiting_label(true, std::nullopt), "Compiling the font…");
    EXPECT_EQ(ui::preview::waiting_label(false, std::string("x")),
              "La fonte ne compile pas\u00a0: voir l’onglet Compilation.");
}

// The Build section while a build runs, then after it failed: the compiling indicator in
// the interface language, then the error whole, in a field no wider than the section, one
// line of it per line of the field.
TEST(PreviewBuild, TheBuildSectionShowsTheRunningBuildAndTheWholeError) {
    const theme::Palette p = theme::palette(false);
    const std::string error = "features, line 2: glyph \"a_ligature_glyph_whose_name_is_long_and_missing\" is not in "
                              "the font; glyph \"another_glyph_name_that_is_not_there\" is not in the font either";
    for (bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "French");
        model::Font font;
        PreviewState state;
        Compiler compiler;
        compiler.answer(std::unexpected(error));
        compiler.hold();
        ui::preview::follow_build(english, state, font, 1, {}, compiler.fn());
        ASSERT_TRUE(state.build);
        test::HeadlessUi ui;
        const auto draw = [&] {
            ImGui::SetCursorPosX(20.f);
            ImGui::BeginChild("dock", ImVec2(300.f, 400.f));
            ui::preview::dock_lower(english, p, state);
            ImGui::EndChild();
        };
        ui.frame(draw);
        EXPECT_TRUE(ui.element(ui::common::Role::Label, english ? "Compiling…" : "Compilation en cours…"))
            << ui::common::dump(ui::common::registry().last_frame());
        compiler.release();
        ui::preview::wait_for_workers();
        ui::preview::poll_build(english, state);
        ASSERT_EQ(state.build_error, error);
        ui.frame(draw);
        ui.frame(draw);
        const ui::common::Element* field =
            ui.element(ui::common::Role::TextField, english ? "Build error" : "Erreur de compilation");
        ASSERT_TRUE(field) << ui::common::dump(ui::common::registry().last_frame());
        EXPECT_EQ(field->painted, error);
        EXPECT_LE(field->max.x, 20.f + 300.f - 10.f + 0.5f);
        EXPECT_GE(field->min.x, 20.f + 10.f - 0.5f);
        // Wrapped: several lines high, where one line of the monospace face is under 20 points.
        EXPECT_GT(field->max.y - field->min.y, 3 * 14.f);
    }
}

TEST(PreviewDocuments, StateTravelsWithItsDocumentAndSwitchingRebuilds) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    auto one_glyph = [] {
        model::Font font;
        font.add_glyph(model::Glyph::make("A", 0x41));
        font.reindex();
        return font;
    };
    app.add_document(one_glyph(), std::string("/tmp/a.quillery"));
    app.add_document(one_glyph(), std::string("/tmp/b.quillery"));
    ASSERT_GE(app.documents.size(), 2u);
    const std::size_t second = app.active_index();
    app.doc().preview.tracking = 25.f;
    app.doc().preview.compiled_revision = app.revision;  // as if built
    const std::size_t first = second == 0 ? 1 : 0;
    app.switch_document(first);
    EXPECT_EQ(app.doc().preview.tracking, 0.f);
    app.switch_document(second);
    EXPECT_EQ(app.doc().preview.tracking, 25.f);
    // Making a document active raised the revision: its preview is stale and builds again.
    EXPECT_NE(app.doc().preview.compiled_revision, app.revision);
}

TEST(PreviewDocuments, InstallingAFontKeepsFourSettings) {
    PreviewState state;
    state.direction = ui::preview::Dir::Rtl;
    state.waterfall = true;
    state.screen_rendering = true;
    state.requested_axes = {{"wght", 700.f}};
    state.tracking = 40.f;
    state.specimen_sheet = true;
    state.sample_override = "x";
    state.compiled_revision = 9;
    const PreviewState fresh = state.fresh();
    EXPECT_EQ(fresh.direction, ui::preview::Dir::Rtl);
    EXPECT_TRUE(fresh.waterfall);
    EXPECT_TRUE(fresh.screen_rendering);
    EXPECT_EQ(fresh.requested_axes, state.requested_axes);
    EXPECT_EQ(fresh.tracking, 0.f);
    EXPECT_FALSE(fresh.specimen_sheet);
    EXPECT_FALSE(fresh.sample_override);
    EXPECT_EQ(fresh.compiled_revision, 0u);
}

}  // namespace
}  // namespace quillery
