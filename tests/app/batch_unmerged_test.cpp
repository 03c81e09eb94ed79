// A `--batch` export line reports only the glyphs its own compile could not merge: names
// noted before the line are dropped, and the line leaves the list empty. A union that the
// boolean facility refuses: the checked inking's fallback, and the glyph reported by the
// batch line and by the export window's log.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <memory>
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
#include "support/language.h"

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

    brush::take_unmerged();
    brush::note_unmerged("ghost");  // noted by an earlier compile on this thread
    testing::internal::CaptureStdout();
    const auto ran = selftest::run_batch(path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_NE(out.find("Batch-"), std::string::npos) << out;
    EXPECT_EQ(out.find("ghost"), std::string::npos) << out;
    EXPECT_EQ(out.find(" ! "), std::string::npos) << out;  // the ink merged: nothing to report
    EXPECT_TRUE(brush::take_unmerged().empty());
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
                                          geom::BoolOp op) -> std::expected<std::vector<geom::BezPath>, std::string> {
    if (op == geom::BoolOp::Union) return std::unexpected(std::string("refused"));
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

TEST(BatchUnmerged, AFailedUnionIsReportedInBothLanguages) {
    struct Case {
        settings::Lang lang;
        std::string line;
        std::string format;  // the OpenType road draws its outlines on a thread of its own
    };
    for (const Case& c :
         {Case{settings::Lang::En, "! 1 glyph(s) exported without merging overlaps (the union failed): x", "ttf"},
          Case{settings::Lang::Fr, "! 1 glyphe(s) exporté(s) sans fusion des chevauchements (l'union a échoué) : x", "ttf"},
          Case{settings::Lang::En, "! 1 glyph(s) exported without merging overlaps (the union failed): x", "otf"}}) {
        test::HeadlessEnv env;
        settings::Settings s;
        s.lang = c.lang;
        ASSERT_TRUE(s.save());
        const auto path = env.dir / "crossed.quillery";
        ASSERT_TRUE(project::save(crossed_font(), path));
        test::write_file(env.dir / "lines.txt", "export " + c.format + "\n");
        std::string out;
        {
            const brush::LentStaticFacility failing(no_union);
            testing::internal::CaptureStdout();
            const auto ran = selftest::run_batch(path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
            out = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(ran) << ran.error();
        }
        EXPECT_NE(out.find(c.line), std::string::npos) << c.format << ": " << out;
        EXPECT_TRUE(brush::take_unmerged().empty());
        EXPECT_TRUE(std::filesystem::exists(env.dir / ("Crossed-Regular." + c.format)));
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

TEST(BatchUnmerged, TheExportWindowLogNamesTheGlyphOfAFailedUnion) {
    test::TempDir dir;
    namespace ex = ui::export_;
    ex::ExportJob job = static_masters_job(crossed_font(), dir.path());
    job.unmerged_text = test::speaking(true, [] { return ex::unmerged_text(); });
    auto channel = job.channel;
    brush::take_unmerged();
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
    const auto ran = selftest::run_batch(path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_NE(out.find("\n     ! 1 glyph(s) named otherwise in the binary: o as x.1 (the name x is already an earlier glyph’s)."),
              std::string::npos)
        << out;

    font.glyph("o")->layers.begin()->second.width = 70000;
    const auto wide = env.dir / "wide.quillery";
    ASSERT_TRUE(project::save(font, wide));
    testing::internal::CaptureStdout();
    const auto refused = selftest::run_batch(wide.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
    (void)testing::internal::GetCapturedStdout();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(wide.string() + " : "), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace quillery
