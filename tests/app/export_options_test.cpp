// The export window's options: the defaults of an opening, the folder it settles on, the
// files a run will write, the progress count and the words of an automation line.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ui/export/export.h"
#include "core/files/files.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
namespace ex = ui::export_;

// Relies on a new font already holding a master, because front() on an empty list is undefined. No
// axis is added, so the export functions treat the result as a font that does not interpolate.
model::Font one_master(const std::string& family, const std::string& master) {
    model::Font f;
    f.info.family = family;
    f.masters.front().name = master;
    return f;
}

// Two masters on a weight axis and the named instances.
model::Font family(const std::string& name, const std::vector<std::string>& instances,
                   const std::vector<std::string>& masters = {"Light", "Heavy"}) {
    model::Font f;
    f.info.family = name;
    f.axes.push_back(model::Axis{.tag = "wght", .name = "Weight", .min = 100, .default_ = 100, .max = 900});
    // Drops the master a new font starts with, so that the list holds exactly the names passed in.
    f.masters.clear();
    for (std::size_t i = 0; i < masters.size(); ++i) {
        model::Master m;
        m.id = "m" + std::to_string(i + 1);
        m.name = masters[i];
        // The first master sits at the axis minimum, which is also its default; any later one goes
        // to 900. A third master therefore shares the second one's location, which is enough for
        // tests that look at names.
        m.location["wght"] = i == 0 ? 100 : 900;
        f.masters.push_back(m);
    }
    // All instances share weight 400, so only their names tell them apart.
    for (const std::string& inst : instances) f.instances.push_back({inst, {{"wght", 400}}});
    return f;
}

TEST(ExportOptions, OpeningDefaultsFollowTheFontAndKeepTheRest) {
    struct Case {
        const char* name;
        model::Font font;
        bool variable, instances, masters;
    };
    const Case cases[] = {
        {"one master", one_master("My Font", "Book"), false, false, true},
        {"interpolating, three instances", family("F", {"Regular", "Medium", "Bold"}), true, true, false},
        {"interpolating, no instance", family("F", {}), true, false, false},
        {"two masters without an axis", [] {
             // Removing the axis leaves two masters and an instance in place, which shows that the
             // number of masters alone does not make a font variable.
             auto f = family("F", {"Regular"});
             f.axes.clear();
             return f;
         }(), false, false, true},
    };
    for (const Case& c : cases) {
        ex::ExportOptions o;
        // The three switches start at the opposite of what the row expects, so a function that
        // left one untouched would fail.
        o.variable = !c.variable;
        o.static_instances = !c.instances;
        o.static_masters = !c.masters;
        // Sources must be switched off by the opening, whereas the WOFF2, outline, hinting and
        // folder values set after it must survive.
        o.sources = true;
        o.woff2 = true;
        o.outlines = 2;
        o.hint = true;
        o.folder = "/somewhere";
        ex::apply_opening_defaults(o, c.font);
        EXPECT_EQ(o.variable, c.variable) << c.name;
        EXPECT_EQ(o.static_instances, c.instances) << c.name;
        EXPECT_EQ(o.static_masters, c.masters) << c.name;
        EXPECT_FALSE(o.sources) << c.name;
        EXPECT_TRUE(o.woff2 && o.hint && o.outlines == 2 && o.folder == fs::path("/somewhere")) << c.name;
    }
}

TEST(ExportOptions, OpeningFolderTakesTheFirstUsablePlace) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path downloads = home / "Downloads";
    const fs::path chosen = dir / "chosen";
    const fs::path remembered = dir / "remembered";
    const fs::path documents = dir / "documents";
    for (const fs::path& p : {downloads, chosen, remembered, documents}) fs::create_directories(p);
    const std::string document = (documents / "F.quillery").string();
    // Never created, so it stands for a folder that has disappeared.
    const fs::path gone = dir / "gone";

    struct Case {
        const char* name;
        std::optional<fs::path> current;
        std::string export_dir;
        std::optional<std::string> document;
        std::optional<fs::path> home;
        std::optional<fs::path> expected;
    };
    // Each row removes the places that the previous ones settled on, which fixes the order of
    // preference. In the third row there is no current folder and the remembered one is missing,
    // so the folder holding the document wins. The fifth row expects a home that does not exist,
    // since the last resort is returned without a check.
    const Case cases[] = {
        {"an existing folder stays", chosen, remembered.string(), document, home, chosen},
        {"then the remembered folder", gone, remembered.string(), document, home, remembered},
        {"then the document's folder", std::nullopt, gone.string(), document, home, documents},
        {"then Downloads", std::nullopt, "", std::nullopt, home, files::canonicalize(downloads)},
        {"then the home folder untested", std::nullopt, "", (gone / "F.quillery").string(), gone, gone},
        {"nothing without a home", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ex::opening_folder(c.current, c.export_dir, c.document, c.home), c.expected) << c.name;
}

TEST(ExportOptions, ShortFolder) {
    const fs::path home = "/home/ana";
    // The home folder must match as a whole path component, so "/home/anabel" is not shortened.
    // Lengths are in characters, not bytes, as the accented row shows, and its result also counts
    // "~/" among the 24 leading characters. A cut path is 24 + 1 + 30 = 55 characters long.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ana", "~"},
        {"/home/ana/Fonts/out", "~/Fonts/out"},
        {"/home/anabel/x", "/home/anabel/x"},
        {"/srv/export", "/srv/export"},
        // 56 characters stay whole; 57 keep 24 and 30 around the ellipsis.
        {"/srv/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "/srv/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"/srv/0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ",
         "/srv/0123456789abcdefghi…nopqrstuvwxyzABCDEFGHIJKLMNOPQ"},
        {"/home/ana/ééééééééééééééééééééééééééééééééééééééééééééééééééééééé",
         "~/éééééééééééééééééééééé…éééééééééééééééééééééééééééééé"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ex::short_folder(in, home), out) << in;
}

TEST(ExportOptions, ProducedFiles) {
    // Starts from the variable font and the instances with masters off, then lets the row alter
    // that, so a row states only its differences.
    auto opts = [](auto change) {
        ex::ExportOptions o;
        o.variable = true;
        o.static_instances = true;
        o.static_masters = false;
        change(o);
        return o;
    };
    const auto three = family("My Font", {"Regular", "Medium", "Bold"});
    struct Case {
        const char* name;
        model::Font font;
        ex::ExportOptions options;
        std::vector<std::string> expected;
    };
    // The expected order is the variable font, the instances, the masters, then the web fonts.
    // Outlines 1 gives .otf, 2 gives both, yet the variable font stays a single .ttf. Spaces leave
    // the family name: "My Font" becomes "MyFont". A master called Bold gains "-Master" only while
    // the instances are exported too. "Böld" folds to "Bold", so the second file becomes
    // F-Bold-2.ttf and its WOFF2 keeps that number. A switch the font cannot honour adds no file,
    // which leaves the one-master font with its sources alone.
    const Case cases[] = {
        {"one master", one_master("My Font", "Book"), opts([](auto& o) { ex::apply_opening_defaults(o, one_master("", "")); }),
         {"MyFont-Book.ttf"}},
        {"both outlines", three, opts([](auto& o) { o.outlines = 2; }),
         {"MyFont-Variable.ttf", "MyFont-Regular.ttf", "MyFont-Regular.otf", "MyFont-Medium.ttf", "MyFont-Medium.otf",
          "MyFont-Bold.ttf", "MyFont-Bold.otf"}},
        {"instances without the variable font", three, opts([](auto& o) { o.variable = false; }),
         {"MyFont-Regular.ttf", "MyFont-Medium.ttf", "MyFont-Bold.ttf"}},
        {"a master named like an instance", family("My Font", {"Bold"}, {"Light", "Bold"}),
         opts([](auto& o) { o.static_masters = true; }),
         {"MyFont-Variable.ttf", "MyFont-Bold.ttf", "MyFont-Light.ttf", "MyFont-Bold-Master.ttf"}},
        {"no suffix without the instances", family("My Font", {"Bold"}, {"Light", "Bold"}),
         opts([](auto& o) { o.static_masters = true, o.static_instances = false, o.variable = false; }),
         {"MyFont-Light.ttf", "MyFont-Bold.ttf"}},
        {"WOFF from the TrueType files only with both outlines", family("F", {"Bold"}),
         opts([](auto& o) { o.outlines = 2, o.woff = true; }),
         {"F-Variable.ttf", "F-Bold.ttf", "F-Bold.otf", "F-Variable.woff", "F-Bold.woff"}},
        {"WOFF from the OpenType files with PostScript outlines", family("F", {"Bold"}),
         opts([](auto& o) { o.outlines = 1, o.woff = true, o.woff2 = true, o.variable = false; }),
         {"F-Bold.otf", "F-Bold.woff", "F-Bold.woff2"}},
        {"names that fold alike are numbered as the run numbers them", family("F", {"Bold", "B\xC3\xB6ld"}),
         opts([](auto& o) { o.woff2 = true, o.variable = false; }),
         {"F-Bold.ttf", "F-Bold-2.ttf", "F-Bold.woff2", "F-Bold-2.woff2"}},
        {"sources and instances of a font that does not interpolate", one_master("F", "Book"),
         opts([](auto& o) { o.sources = true; }), {"F-sources/"}},
        {"nothing ticked", three, opts([](auto& o) { o.variable = o.static_instances = false; }), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ex::produced_files(c.font, c.options), c.expected) << c.name;
}

TEST(ExportOptions, ProducedFilesLineShowsEightNames) {
    std::vector<std::string> names;
    // Eight names are the most shown in full; the ninth turns into the "+1" count instead of being
    // printed.
    for (int i = 1; i <= 8; ++i) names.push_back("F" + std::to_string(i) + ".ttf");
    EXPECT_EQ(ex::produced_files_line(names), "F1.ttf  F2.ttf  F3.ttf  F4.ttf  F5.ttf  F6.ttf  F7.ttf  F8.ttf");
    names.push_back("F9.ttf");
    EXPECT_EQ(ex::produced_files_line(names), "F1.ttf  F2.ttf  F3.ttf  F4.ttf  F5.ttf  F6.ttf  F7.ttf  F8.ttf … +1");
    EXPECT_EQ(ex::produced_files_line({}), "");
}

TEST(ExportOptions, SameNameMasters) {
    // "B-old" is close to the instance Bold but keeps its hyphen, so it is no clash; only Regular
    // appears in both lists.
    auto f = family("F", {"Regular", "Bold"}, {"Regular", "Black", "B-old"});
    ex::ExportOptions o;
    o.static_masters = true;
    EXPECT_EQ(ex::same_name_masters(f, o), (std::vector<std::string>{"Regular"}));
    // Without instances there is nothing to clash with, so the same masters give an empty list.
    o.static_instances = false;
    EXPECT_TRUE(ex::same_name_masters(f, o).empty());
}

TEST(ExportOptions, ProgressTotals) {
    const auto three = family("F", {"Regular", "Medium", "Bold"});
    struct Case {
        const char* name;
        model::Font font;
        ex::ExportOptions options;
        std::uint64_t total;
    };
    // The variable font and the instances are on by default, which the count of 3 x 2 + 1 = 7
    // depends on.
    ex::ExportOptions both;
    both.outlines = 2;
    ex::ExportOptions sources_only;
    sources_only.variable = sources_only.static_instances = false;
    sources_only.sources = true;
    // Copied after the other switches were cleared, so dropping the sources leaves no output
    // selected. The next set builds on this one and must come after it: 2 masters x 2 outlines + 1
    // for the sources = 5.
    ex::ExportOptions nothing = sources_only;
    nothing.sources = false;
    ex::ExportOptions masters_and_sources = nothing;
    masters_and_sources.static_masters = true;
    masters_and_sources.sources = true;
    masters_and_sources.outlines = 2;
    const Case cases[] = {
        {"3 instances x 2 + variable", three, both, 7},
        {"sources only", three, sources_only, 1},
        {"nothing counts as one", three, nothing, 1},
        {"2 masters x 2 + sources", three, masters_and_sources, 5},
        {"instances of a font that does not interpolate", one_master("F", "Book"), both, 1},
    };
    for (const Case& c : cases) {
        // The total is taken from the switches the font can honour, not from the raw options. For
        // the one-master font, variable and instances both fall away, and the empty sum is raised
        // to 1, so the total is not zero.
        const auto e = ex::effective_switches(c.font, c.options, false);
        EXPECT_EQ(ex::progress_total(c.font, c.options, e), c.total) << c.name;
    }
}

TEST(ExportOptions, EffectiveHintingNeedsTheProgram) {
    ex::ExportOptions o;
    o.hint = true;
    const auto f = one_master("F", "Book");
    // The last argument says whether the hinting program is available; asking for hinting is not
    // enough without it.
    EXPECT_TRUE(ex::effective_switches(f, o, true).hinting);
    EXPECT_FALSE(ex::effective_switches(f, o, false).hinting);
}

TEST(ExportOptions, AutomationWords) {
    struct Case {
        std::vector<std::string> words;
        std::optional<std::string> folder;
        bool hint;
    };
    // "hint" is taken out wherever it stands, and the remaining words are joined with one space,
    // so a folder name with a space survives being split: "/tmp/a", "hint", "b" gives "/tmp/a b".
    // With no word left the folder is absent rather than an empty string.
    const Case cases[] = {
        {{"/tmp/out", "hint"}, "/tmp/out", true},
        {{"/tmp/out"}, "/tmp/out", false},
        {{}, std::nullopt, false},
        {{"hint"}, std::nullopt, true},
        {{"/tmp/My", "Fonts"}, "/tmp/My Fonts", false},
        {{"/tmp/a", "hint", "b"}, "/tmp/a b", false},
        {{"hint", "/tmp/x", "hint"}, "/tmp/x", true},
    };
    for (const Case& c : cases) {
        const auto r = ex::scenario_request(c.words);
        EXPECT_EQ(r.folder, c.folder) << testing::PrintToString(c.words);
        EXPECT_EQ(r.hint, c.hint) << testing::PrintToString(c.words);
    }
}

}  // namespace
}  // namespace quillery
