// The export window's summary of a finished run, read from its log: the feature-code errors
// with their file, line and column and the fonts they stopped, and the planned files the run
// could not write left out of the list of files produced.
#include <gtest/gtest.h>

#include "app/ui/export/summary.h"
#include "core/compile/compile.h"
#include "core/demo/demo.h"
#include "core/model/font.h"

namespace quillery {
namespace {

namespace ex = ui::export_;
using Errors = std::vector<ex::FeatureError>;

// Errors come out in the order they first appear. Lines with the same place and message become one
// error, whose fonts are gathered in log order.
TEST(ExportSummary, FeatureErrorsSayWhereTheyStoppedOncePerError) {
    struct Case {
        const char* what;
        std::vector<std::string> log;
        Errors errors;
    };
    // Three shapes of line are read in either language: a line and column in words, which name no
    // file and are put down to features.fea; a "file:line:column:" prefix; and a file name alone,
    // which gives 0 for both numbers. A font that also has a size line was written, so its message
    // is a warning and is left out.
    const Case cases[] = {
        {"a syntax error stops every font",
         {"! Demo-Variable.ttf : code de features, ligne 4, colonne 14 : expected a glyph — « sub a by ; »",
          "Demo-Regular.otf  (12\u00a0KB)", "! Demo-Bold.otf : code de features, ligne 4, colonne 14 : expected a glyph — « sub a by ; »"},
         {{"features.fea", 4, 14, "expected a glyph — « sub a by ; »", {"Demo-Variable.ttf", "Demo-Bold.otf"}}}},
        {"the compiler's own position",
         {"! Demo-Variable.ttf : code de features : features.fea:12:5: glyph \"nosuch\" is not in the font"},
         {{"features.fea", 12, 5, "glyph \"nosuch\" is not in the font", {"Demo-Variable.ttf"}}}},
        // The log is written in the interface's language.
        {"a syntax error logged in English",
         {"! Demo-Variable.ttf : feature code, line 4, column 14: expected a glyph — “sub a by ;”",
          "! Demo-Bold.otf : feature code: features.fea:12:5: glyph \"nosuch\" is not in the font"},
         {{"features.fea", 4, 14, "expected a glyph — “sub a by ;”", {"Demo-Variable.ttf"}},
          {"features.fea", 12, 5, "glyph \"nosuch\" is not in the font", {"Demo-Bold.otf"}}}},
        {"an included file without a position",
         {"! Demo-Variable.ttf : code de features : ../shared.fea : absent"},
         {{"../shared.fea", 0, 0, "absent", {"Demo-Variable.ttf"}}}},
        {"two errors", {"! A.ttf : code de features : features.fea:1:2: x", "! B.ttf : code de features : features.fea:3:4: y"},
         {{"features.fea", 1, 2, "x", {"A.ttf"}}, {"features.fea", 3, 4, "y", {"B.ttf"}}}},
        // What the compiler passed over in a font it built is said as its errors are.
        {"a warning of a font written",
         {"! Demo-Regular.ttf : code de features : feature aalt, ligne 2 : la feature half n’est pas définie",
          "Demo-Regular.ttf  (12\u00a0KB)", "! Demo-Bold.ttf : code de features : features.fea:1:2: x"},
         {{"features.fea", 1, 2, "x", {"Demo-Bold.ttf"}}}},
        {"other failures and written files are no feature errors",
         {"Demo-Regular.ttf  (12\u00a0KB)", "! Demo-Bold.ttf : chasse négative ou hors des 16 bits : a",
          "! hinting Demo-Regular.ttf : ttfautohint failed", "! sources : disque plein",
          "! export cancelled: the files already written stay in the folder."},
         {}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since all of them share one expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ex::feature_errors(c.log), c.errors);
    }
    const ex::FeatureError shown{"features.fea", 4, 14, "expected a glyph", {"A.ttf", "B.otf"}};
    EXPECT_EQ(ex::feature_error_text(true, shown),
              "features.fea, line 4, column 14: expected a glyph (A.ttf, B.otf)");
    // French puts a no-break space before the colon, English none.
    EXPECT_EQ(ex::feature_error_text(false, shown),
              "features.fea, ligne 4, colonne 14\u00a0: expected a glyph (A.ttf, B.otf)");
    // A line and column of 0 mean that no position is known, and the text then leaves both out.
    EXPECT_EQ(ex::feature_error_text(true, {"../shared.fea", 0, 0, "absent", {"A.ttf"}}),
              "../shared.fea: absent (A.ttf)");
}

// The real compiler's message for broken feature code reads back with its position.
TEST(ExportSummary, TheCompilersFeatureErrorReadsBack) {
    model::Font font = demo::font();
    // The fault is on the fourth line, the empty second one included. Four spaces and "sub H by "
    // fill columns 1 to 13, so the semicolon standing where a glyph is expected is at column 14.
    font.features = "languagesystem DFLT dflt;\n\nfeature liga {\n    sub H by ;\n} liga;\n";
    const auto built = compile::compile(font);
    // Fatal, because error() may be read only when the compile has failed.
    ASSERT_FALSE(built);
    // The log line is rebuilt as the run writes it, with the mark and the file name before the
    // compiler's English message.
    const std::vector<std::string> log = {"! Demo-Variable.ttf : " + built.error().message_in(true)};
    const Errors errors = ex::feature_errors(log);
    // Fatal too: the checks below index the first error.
    ASSERT_EQ(errors.size(), 1u) << built.error();
    EXPECT_EQ(errors[0].file, "features.fea");
    EXPECT_EQ(errors[0].line, 4u);
    EXPECT_EQ(errors[0].column, 14u);
    EXPECT_FALSE(errors[0].message.empty());
}

TEST(ExportSummary, AFontTheRunCouldNotWriteIsNoLongerListed) {
    const std::vector<std::string> produced = {"Demo-Variable.ttf", "Demo-Regular.ttf", "Demo-Variable.woff2",
                                               "Demo-Regular.woff2", "Demo-sources/"};
    struct Case {
        const char* what;
        std::vector<std::string> log;
        std::vector<std::string> listed;
    };
    // A file is dropped when a "!" line names it and no size line does. A package also goes with
    // its font: the variable WOFF2 has no line of its own in the second case. Files the log does
    // not mention stay, so an empty log keeps the whole list. A hinting line does not count
    // against the font it names.
    const Case cases[] = {
        {"no run yet", {}, produced},
        {"the variable font failed: no font, no package",
         {"! Demo-Variable.ttf : code de features : features.fea:1:2: x", "Demo-Regular.ttf  (40\u00a0KB)",
          "Demo-Regular.woff2  (20\u00a0KB)"},
         {"Demo-Regular.ttf", "Demo-Regular.woff2", "Demo-sources/"}},
        {"a note before a written font keeps it",
         {"! Demo-Variable.ttf : a b exported without merging overlaps", "Demo-Variable.ttf  (40\u00a0KB)"}, produced},
        {"a package that failed", {"! Demo-Regular.woff2 : zlib"},
         {"Demo-Variable.ttf", "Demo-Regular.ttf", "Demo-Variable.woff2", "Demo-sources/"}},
        {"a hinting failure writes the font unhinted", {"! hinting Demo-Regular.ttf : failed", "Demo-Regular.ttf  (40\u00a0KB)"},
         produced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as vectors, so the files that remain must keep the order of the announced list.
        EXPECT_EQ(ex::without_failed(produced, c.log), c.listed);
    }
}

}  // namespace
}  // namespace quillery
