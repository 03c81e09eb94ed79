// A `--batch` export line reports the glyphs its own build could not merge, as the build's
// warnings say them, and nothing when every union succeeded. A union that the boolean facility
// refuses: the checked inking's fallback, and the glyph reported by the batch line and by the
// export window's log, for the TrueType, PostScript and sources roads, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/selftest/selftest.h"
#include "app/settings/settings.h"
#include "app/ui/export/export.h"
#include "app_test_util.h"
#include "core/brush/brush.h"
#include "core/brush/static_facility.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

TEST(BatchUnmerged, AnExportLineReportsOnlyItsOwnCompile) {
    test::HeadlessEnv env;
    model::Font font;
    font.info.family = "Batch";
    model::Glyph g = model::Glyph::make("l", 'l');
    model::Layer& layer = g.layers[font.masters.front().id];
    layer.width = 300;
    layer.ink = model::Brush::presets()[0];
    model::Contour stroke;
    stroke.nodes = {{100, 0, model::NodeKind::Move}, {100, 600, model::NodeKind::Line}};
    layer.contours = {stroke};
    font.add_glyph(std::move(g));
    font.reindex();
    const auto path = env.dir / "batch.quillery";
    ASSERT_TRUE(project::save(font, path));
    test::write_file(env.dir / "lines.txt", "export ttf\n");

    testing::internal::CaptureStdout();
    const auto ran = selftest::run_batch(false, path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_NE(out.find("Batch-"), std::string::npos) << out;
    EXPECT_EQ(out.find(" ! "), std::string::npos) << out;  // the ink merged: nothing to report
    EXPECT_TRUE(std::filesystem::exists(env.dir / "Batch-Regular.ttf"));
}

// One master; "x" is two crossing inked strokes, "o" a drawing without ink.
model::Font crossed_font() {
    model::Font font;
    font.info.family = "Crossed";
    auto stroke = [](double x0, double y0, double x1, double y1) {
        model::Contour c;
        c.nodes = {{x0, y0, model::NodeKind::Move}, {x1, y1, model::NodeKind::Line}};
        return c;
    };
    const std::string& m = font.masters.front().id;
    model::Glyph x = model::Glyph::make("x", 'x');
    x.layers[m].width = 500;
    x.layers[m].ink = model::Brush::presets()[0];
    x.layers[m].contours = {stroke(50, 0, 450, 500), stroke(50, 500, 450, 0)};
    font.add_glyph(std::move(x));
    model::Glyph o = model::Glyph::make("o", 'o');
    o.layers[m].width = 500;
    model::Contour box;
    box.closed = true;
    box.nodes = {{50, 0}, {50, 500}, {450, 500}, {450, 0}};
    o.layers[m].contours = {box, box};  // overlapping, but not inked: never united by the export
    font.add_glyph(std::move(o));
    font.reindex();
    return font;
}

// Every union refused; the other operations as the geometry does them.
const edit::BooleanFacility no_union = [](const geom::BezPath& a, const geom::BezPath& b, geom::FillRule f,
                                          geom::BoolOp op) -> std::expected<std::vector<geom::BezPath>, geom::BoolFailure> {
    if (op == geom::BoolOp::Union) return std::unexpected(geom::BoolFailure{"refused", "refused"});
    return geom::boolean_op(a, b, f, op);
};

model::Contour line(double x0, double y0, double x1, double y1) {
    model::Contour c;
    c.nodes = {{x0, y0, model::NodeKind::Move}, {x1, y1, model::NodeKind::Line}};
    return c;
}

// A union the facility refuses: the checked inking falls back to the cut pieces and says so,
// on the structural path (round brush) and on the sampled one (tapered), whether the facility
// is handed over or lent to the thread; once it is given back the same layer merges again,
// the silhouettes made through it never kept for later.
TEST(BatchUnmerged, CheckedInkingThroughAFailingUnion) {
    model::Brush round = model::Brush::presets()[0];
    round.taper = 0;
    round.melt = 0;
    model::Brush tapered = round;
    tapered.taper = 30;
    ASSERT_TRUE(brush::is_simple(round));
    ASSERT_FALSE(brush::is_simple(tapered));
    struct Case {
        const char* name;
        model::Brush brush;
        bool lent;
    };
    for (const Case& c : {Case{"round, handed over", round, false}, Case{"round, lent", round, true},
                          Case{"tapered, handed over", tapered, false}, Case{"tapered, lent", tapered, true}}) {
        SCOPED_TRACE(c.name);
        model::Layer l;
        l.ink = c.brush;
        l.contours = {line(0, 0, 300, 300), line(0, 300, 300, 0)};
        // The failing inking first, on an empty cache: nothing it made may serve the next one.
        brush::clear_silhouette_cache();
        std::pair<model::Layer, bool> failed;
        if (c.lent) {
            const brush::LentStaticFacility lent(no_union);
            failed = brush::ink_for_static_checked(l);
        } else {
            failed = brush::ink_for_static_checked(l, no_union);
        }
        EXPECT_FALSE(failed.second);
        EXPECT_EQ(failed.first.contours, brush::ink_structural_cuts(l).contours);
        EXPECT_GE(failed.first.contours.size(), 2u);
        const auto [again, merged] = brush::ink_for_static_checked(l);
        EXPECT_TRUE(merged);
        brush::clear_silhouette_cache();
        const auto [fresh, ok] = brush::ink_for_static_checked(l);
        ASSERT_TRUE(ok);
        ASSERT_EQ(fresh.contours.size(), 1u);
        EXPECT_EQ(again.contours, fresh.contours);
        // An empty facility is the default one.
        EXPECT_TRUE(brush::ink_for_static_checked(l, edit::BooleanFacility{}).second);
    }
}

// The export window's job writing `font`'s static masters into `folder`, in English.
ui::export_::ExportJob static_masters_job(model::Font font, const std::filesystem::path& folder) {
    namespace ex = ui::export_;
    ex::ExportJob job;
    job.font = std::move(font);
    job.channel = std::make_shared<ex::ExportChannel>();
    job.progress = std::make_shared<progress::Progress>();
    job.folder = folder;
    ex::ExportOptions options;
    options.static_masters = true;
    job.effective = ex::effective_switches(job.font, options, false);
    job.progress->total = ex::progress_total(job.font, options, job.effective);
    job.unit_text = "KB";
    job.language = "en";
    return job;
}

// Each road that writes the font says the glyph whose union failed, in the run's language:
// the batch's export lines (TrueType, PostScript, sources) and the export window's log (the
// same three), each once where it writes.
TEST(BatchUnmerged, AFailedUnionIsReportedInBothLanguages) {
    namespace ex = ui::export_;
    enum class Road { batch, window };
    struct Case {
        Road road;
        std::string format;  // "ttf", "otf" or "sources"
        bool english;
        std::string said;    // a line of the output
    };
    const std::string en_batch = "! 1 glyph(s) exported without merging overlaps (the union failed): x";
    const std::string fr_batch = "! 1 glyphe(s) exporté(s) sans fusion des chevauchements (l'union a échoué) : x";
    const std::string en_window = " : x exported without merging overlaps (overlapping contours, the union failed)";
    const std::string fr_window = " : x exporté(s) sans fusion des chevauchements (contours superposés, l’union a échoué)";
    const Case cases[] = {
        {Road::batch, "ttf", true, en_batch},
        {Road::batch, "ttf", false, fr_batch},
        // The OpenType road draws its outlines on a thread of its own; its TrueType build says the glyph.
        {Road::batch, "otf", true, en_batch},
        {Road::batch, "otf", false, fr_batch},
        {Road::batch, "sources", true, en_batch},
        {Road::batch, "sources", false, fr_batch},
        {Road::window, "ttf", true, "! Crossed-Regular.ttf" + en_window},
        {Road::window, "ttf", false, "! Crossed-Regular.ttf" + fr_window},
        {Road::window, "otf", true, "! Crossed-Regular.otf" + en_window},
        {Road::window, "otf", false, "! Crossed-Regular.otf" + fr_window},
        {Road::window, "sources", true, "! sources" + en_window},
        {Road::window, "sources", false, "! sources" + fr_window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.road == Road::batch ? "batch " : "window ") + c.format + (c.english ? " en" : " fr"));
        std::vector<std::string> lines;
        if (c.road == Road::batch) {
            test::HeadlessEnv env;
            settings::Settings s;
            s.lang = c.english ? settings::Lang::En : settings::Lang::Fr;
            ASSERT_TRUE(s.save());
            const auto path = env.dir / "crossed.quillery";
            ASSERT_TRUE(project::save(crossed_font(), path));
            test::write_file(env.dir / "lines.txt", "export " + c.format + "\n");
            std::string out;
            {
                const brush::LentStaticFacility failing(no_union);
                testing::internal::CaptureStdout();
                const auto ran = selftest::run_batch(false, path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
                out = testing::internal::GetCapturedStdout();
                ASSERT_TRUE(ran) << ran.error();
            }
            std::istringstream in(out);
            for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_not_of(' ')));
            EXPECT_TRUE(std::filesystem::exists(env.dir / (c.format == "sources" ? "Crossed-sources/Crossed-Regular.ufo"
                                                                                 : "Crossed-Regular." + c.format)));
        } else {
            test::TempDir dir;
            ex::ExportJob job = static_masters_job(crossed_font(), dir.path());
            ex::ExportOptions options;
            options.variable = false;
            options.static_instances = false;
            options.static_masters = c.format != "sources";
            options.outlines = c.format == "otf" ? 1 : 0;
            options.sources = c.format == "sources";
            job.effective = ex::effective_switches(job.font, options, false);
            job.progress->total = ex::progress_total(job.font, options, job.effective);
            job.outlines = options.outlines;
            job.language = c.english ? "en" : "fr";
            job.unmerged_text = ex::unmerged_text(c.english);
            auto channel = job.channel;
            {
                const brush::LentStaticFacility failing(no_union);
                ex::export_thread(std::move(job));
            }
            for (const auto& m : channel->take())
                if (!m.end) lines.push_back(m.line);
        }
        EXPECT_EQ(std::ranges::count(lines, c.said), 1) << testing::PrintToString(lines);
    }
}

TEST(BatchUnmerged, TheExportWindowLogNamesTheGlyphOfAFailedUnion) {
    test::TempDir dir;
    namespace ex = ui::export_;
    ex::ExportJob job = static_masters_job(crossed_font(), dir.path());
    job.unmerged_text = ex::unmerged_text(true);
    auto channel = job.channel;
    {
        const brush::LentStaticFacility failing(no_union);
        ex::export_thread(std::move(job));
    }
    std::vector<std::string> reports;
    for (const auto& m : channel->take())
        if (!m.end && m.line.find("without merging") != std::string::npos) reports.push_back(m.line);
    // Only the glyph whose strokes cross is named, once for each font written.
    ASSERT_FALSE(reports.empty());
    for (const std::string& line : reports) {
        EXPECT_TRUE(line.starts_with("! Crossed-")) << line;
        EXPECT_TRUE(line.ends_with(".ttf : x exported without merging overlaps (overlapping contours, the union failed)"))
            << line;
    }
}

// The export window's log says, for the file its build made, which glyphs the binary names
// otherwise than their production names say.
TEST(BatchUnmerged, TheExportWindowLogNamesTheGlyphsNamedOtherwise) {
    test::TempDir dir;
    namespace ex = ui::export_;
    model::Font font = crossed_font();
    font.glyph("o")->production = "x";  // the name of the glyph before it
    ex::ExportJob job = static_masters_job(std::move(font), dir.path());
    auto channel = job.channel;
    ex::export_thread(std::move(job));
    std::vector<std::string> reports;
    for (const auto& m : channel->take())
        if (!m.end && m.line.find("named otherwise") != std::string::npos) reports.push_back(m.line);
    EXPECT_EQ(reports, (std::vector<std::string>{"! Crossed-Regular.ttf : 1 glyph(s) named otherwise in the binary: o as "
                                                 "x.1 (the name x is already an earlier glyph’s)."}));
}

// The batch's export says, as it says an unmerged glyph, which glyphs the binary names otherwise
// than their production names say; and a refusal of the build names the file the font was
// opened from.
TEST(BatchExport, GlyphsNamedOtherwiseAndTheFileOfARefusal) {
    test::HeadlessEnv env;
    settings::Settings s;
    s.lang = settings::Lang::En;
    ASSERT_TRUE(s.save());
    model::Font font = crossed_font();
    font.glyph("o")->production = "x";  // the name of the glyph before it
    const auto path = env.dir / "renamed.quillery";
    ASSERT_TRUE(project::save(font, path));
    test::write_file(env.dir / "lines.txt", "export ttf\n");
    testing::internal::CaptureStdout();
    const auto ran = selftest::run_batch(false, path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_NE(out.find("\n     ! 1 glyph(s) named otherwise in the binary: o as x.1 (the name x is already an earlier glyph’s)."),
              std::string::npos)
        << out;

    font.glyph("o")->layers.begin()->second.width = 70000;
    const auto wide = env.dir / "wide.quillery";
    ASSERT_TRUE(project::save(font, wide));
    testing::internal::CaptureStdout();
    const auto refused = selftest::run_batch(false, wide.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    (void)testing::internal::GetCapturedStdout();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(wide.string() + " : "), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace quillery
