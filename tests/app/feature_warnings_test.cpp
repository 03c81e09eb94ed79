// What the feature compiler passes over and builds on without (an aalt that names a feature the
// code does not define) is said where the build is reported: the export window's log, the
// batch's export line and --inspect, placed in the source's piece of code.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/selftest/selftest.h"
#include "app/settings/settings.h"
#include "app/ui/export/export.h"
#include "app/ui/export/summary.h"
#include "app_test_util.h"
#include "core/glyphs/glyphs.h"
#include "core/lang/lang.h"

namespace quillery {
namespace {

// One master; salt turns a into b, and the automatic aalt names salt and half, which the code
// does not define (its second line).
constexpr const char* WARNED_SOURCE = R"({
.formatVersion = 3;
familyName = Warned;
features = (
{automatic = 1; code = "feature salt;\nfeature half;\n"; tag = aalt;},
{code = "sub a by b;"; tag = salt;}
);
fontMaster = ({id = m; name = Regular;});
glyphs = (
{glyphname = a; layers = ({layerId = m; width = 500;}); unicode = 97;},
{glyphname = b; layers = ({layerId = m; width = 500;}); unicode = 98;}
);
unitsPerEm = 1000;
})";

constexpr const char* WARNING_EN = "feature code: feature aalt, line 2: feature half has not been defined";
constexpr const char* WARNING_FR = "code de features : feature aalt, ligne 2 : la feature half n’est pas définie";

// The export window's log says it, in the run's language, for each file whose build said it:
// the TrueType and the CFF binaries alike.
TEST(FeatureWarnings, TheExportWindowLogSaysWhatTheFeatureCodeLeftOut) {
    auto font = glyphs::import_text(WARNED_SOURCE, "Warned.glyphs", 1);
    ASSERT_TRUE(font) << font.error();
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "en" : "fr");
        test::TempDir dir;
        namespace ex = ui::export_;
        ex::ExportJob job;
        job.font = *font;
        job.channel = std::make_shared<ex::ExportChannel>();
        job.progress = std::make_shared<progress::Progress>();
        job.folder = dir.path();
        job.outlines = 2;
        ex::ExportOptions options;
        options.static_masters = true;
        job.effective = ex::effective_switches(job.font, options, false);
        job.progress->total = ex::progress_total(job.font, options, job.effective);
        job.unit_text = "KB";
        job.language = english ? "en" : "fr";
        auto channel = job.channel;
        ex::export_thread(std::move(job));
        std::vector<std::string> lines, warned;
        for (const auto& m : channel->take())
            if (!m.end) lines.push_back(m.line);
        for (const std::string& line : lines)
            if (line.find("aalt") != std::string::npos) warned.push_back(line);
        const std::string words = english ? WARNING_EN : WARNING_FR;
        EXPECT_EQ(warned, (std::vector<std::string>{"! Warned-Regular.ttf : " + words, "! Warned-Regular.otf : " + words}));
        // Written fonts: the window's summary lists no error of their code.
        EXPECT_EQ(ex::feature_errors(lines), std::vector<ex::FeatureError>{});
        EXPECT_TRUE(std::filesystem::exists(dir / "Warned-Regular.ttf"));
        EXPECT_TRUE(std::filesystem::exists(dir / "Warned-Regular.otf"));
    }
}

// The batch's export line says it below the file written, each format once; --inspect says it
// in its report, both in the language of the compiler's own words.
TEST(FeatureWarnings, TheBatchAndInspectSayWhatTheFeatureCodeLeftOut) {
    test::HeadlessEnv env;
    settings::Settings s;
    s.lang = settings::Lang::En;
    ASSERT_TRUE(s.save());
    const auto path = env.dir / "Warned.glyphs";
    test::write_file(path, WARNED_SOURCE);
    test::write_file(env.dir / "lines.txt", "export ttf\nexport otf\nexport variable\n");
    {
        testing::internal::CaptureStdout();
        const auto ran = selftest::run_batch(true, path.string(), (env.dir / "lines.txt").string(), env.dir.path().string());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ran) << ran.error();
        for (const char* file : {"Warned-Regular.ttf", "Warned-Regular.otf", "Warned-Variable.ttf"}) {
            const std::size_t at = out.find(file);
            ASSERT_NE(at, std::string::npos) << out;
            const std::size_t end = out.find('\n', out.find('\n', at) + 1);
            EXPECT_EQ(out.substr(out.find('\n', at), end - out.find('\n', at)), std::string("\n     ! ") + WARNING_EN) << out;
        }
        EXPECT_EQ(out.find(WARNING_FR), std::string::npos) << out;
    }

    // The program's own language for the compiler's words: French, as its report.
    testing::internal::CaptureStdout();
    const auto inspected = selftest::run_inspect(false, path.string(), (env.dir / "inspected.ttf").string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(inspected) << inspected.error();
    EXPECT_NE(out.find(std::string("\n  ") + WARNING_FR + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("compilé : "), std::string::npos) << out;
}

}  // namespace
}  // namespace quillery
