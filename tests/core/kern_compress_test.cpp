// Kerning compression: the class value chosen, what is absorbed, kept and written as an explicit
// zero, and a property check on a designer's kerning that every glyph pair keeps its value.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "core/kern/kern.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/model_test_util.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

// The public.kern2. prefix marks a group for the second side of a pair, as UFO names its kerning
// groups.
constexpr std::string_view K2V = "public.kern2.V";

model::Font letters(std::initializer_list<const char*> names) {
    model::Font f;
    for (const char* n : names) test::add(f, n);
    return f;
}

// first and second may each name a glyph or a group. They are bare pointers, so the text behind
// them must outlive the entry, as k2v does for its c_str() below.
struct Entry {
    const char* first;
    const char* second;
    double value;
};

TEST(KernCompress, Cases) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        std::vector<Entry> kerning;
        std::vector<kern::ClassKern> classes;
        std::vector<kern::PairRef> removed;
        // An exception holds the pair's own value and then the class value it overrides, as A T
        // does with 0 against -80.
        std::vector<kern::ExceptionPair> exceptions;
        std::vector<kern::PairRef> zeros;
        // The numbers are, in order, the entries before, the classes added, the exceptions, the
        // pairs removed and the entries after. The last follows from the lists as before - removed
        // + classes + zeros, for instance 3 - 3 + 1 + 1 = 2. A new zero counts among the
        // exceptions as well. A class value of 0 adds to neither the classes nor the entries
        // after.
        kern::CompressReport report;
    };
    const std::string k2v(K2V);
    // All cases run with threshold 3, so a class value of -80 takes in -78. In a group of four,
    // three pairs absorbed for one new zero turn 3 entries into 2. With two absorbed, Y and T
    // would both need a zero, and 2 entries would become 3.
    const Case cases[] = {
        {"no groups: nothing to fold", {}, {{"A", "V", -80}, {"A", "W", -80}}, {}, {}, {}, {}, {2, 0, 0, 0, 2}},
        {"three pairs within the threshold become one class entry",
         {{k2v, {"V", "W", "Y"}}},
         {{"A", "V", -80}, {"A", "W", -80}, {"A", "Y", -78}},
         {{"A", k2v, -80}},
         {{"A", "V"}, {"A", "W"}, {"A", "Y"}},
         {},
         {},
         {3, 1, 0, 3, 1}},
        {"a member without kerning gets an explicit zero",
         {{k2v, {"V", "W", "Y", "T"}}},
         {{"A", "V", -80}, {"A", "W", -80}, {"A", "Y", -78}},
         {{"A", k2v, -80}},
         {{"A", "V"}, {"A", "W"}, {"A", "Y"}},
         {{"A", "T", 0, -80}},
         {{"A", "T"}},
         {3, 1, 1, 3, 2}},
        {"absorbed pairs that do not outnumber the zeros leave the side pair alone",
         {{k2v, {"V", "W", "Y", "T"}}},
         {{"A", "V", -80}, {"A", "W", -80}},
         {},
         {},
         {},
         {},
         {2, 0, 0, 0, 2}},
        {"an existing class entry: pairs equal to it go, the others stay as exceptions",
         {{"public.kern1.A", {"A"}}, {k2v, {"V", "W", "Y", "T"}}},
         {{"public.kern1.A", k2v.c_str(), -80}, {"A", "V", -80}, {"A", "W", -50}},
         {},
         {{"A", "V"}},
         {{"A", "W", -50, -80}},
         {},
         {3, 0, 1, 1, 2}},
        {"a glyph's entry against the group decides all its pairs: nothing is absorbed",
         {{k2v, {"V", "W", "Y", "T"}}},
         {{"A", k2v.c_str(), -80}, {"A", "V", -80}, {"A", "W", -50}},
         {},
         {},
         {{"A", "V", -80, -80}, {"A", "W", -50, -80}},
         {},
         {3, 0, 2, 0, 3}},
        {"an equal score prefers the pair of the groups' first members",
         {{k2v, {"V", "W"}}},
         {{"A", "W", -60}, {"A", "V", -50}},
         {{"A", k2v, -50}},
         {{"A", "V"}},
         {{"A", "W", -60, -50}},
         {},
         {2, 1, 1, 1, 2}},
        {"a pair with a mixed entry is never absorbed",
         {{"public.kern1.A", {"A"}}, {k2v, {"V", "W", "Y"}}},
         {{"A", "V", -80}, {"A", "W", -80}, {"A", "Y", -78}, {"public.kern1.A", "W", -30}},
         {{"public.kern1.A", k2v, -80}},
         {{"A", "V"}, {"A", "Y"}},
         {{"A", "W", -80, -80}},
         {},
         {4, 1, 1, 2, 3}},
        {"a class value of 0 is recorded but neither stored nor counted",
         {{k2v, {"V", "W"}}},
         {{"A", "V", 0}, {"A", "W", 0}},
         {{"A", k2v, 0}},
         {{"A", "V"}, {"A", "W"}},
         {},
         {},
         {2, 0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        auto f = letters({"A", "V", "W", "Y", "T"});
        const std::string m = f.masters[0].id;
        for (const auto& [name, members] : c.groups) f.groups[name] = members;
        for (const auto& e : c.kerning) f.masters[0].kerning[e.first][e.second] = e.value;
        // Planning leaves f as it was; the plan is applied to the copy g, so f still gives the old
        // values for the comparison.
        const auto plan = kern::plan_compress(f, m, 3);
        EXPECT_EQ(plan.class_kerns, c.classes) << c.what;
        EXPECT_EQ(plan.removed_pairs, c.removed) << c.what;
        EXPECT_EQ(plan.exception_pairs, c.exceptions) << c.what;
        EXPECT_EQ(plan.zero_pairs, c.zeros) << c.what;
        EXPECT_EQ(plan.report, c.report) << c.what;
        // Applying gives exactly the announced number of entries, and no pair moves by more than
        // the threshold.
        auto g = f;
        kern::apply_compress(g, m, plan);
        std::uint64_t after = 0;
        for (const auto& [first, row] : g.masters[0].kerning) after += row.size();
        EXPECT_EQ(after, c.report.after) << c.what;
        // Pairs without kerning are checked too. Without its explicit zero A T would take -80 from
        // the class and miss 0 by far more than 3.
        for (const char* a : {"A"})
            for (const char* b : {"V", "W", "Y", "T"})
                EXPECT_NEAR(g.kern_value(m, a, b), f.kern_value(m, a, b), 3) << c.what << " " << a << b;
    }
    auto f = letters({"A"});
    // A master id that the font lacks gives an empty plan rather than an error.
    EXPECT_EQ(kern::plan_compress(f, "none", 3), kern::CompressPlan{});
}

TEST(KernCompress, ExplicitZerosSurviveSaveLoadAndUfoExport) {
    auto f = letters({"A", "V", "W", "Y", "T"});
    const std::string m = f.masters[0].id;
    f.groups[std::string(K2V)] = {"V", "W", "Y", "T"};
    for (const char* b : {"V", "W", "Y"}) f.set_kern(m, "A", b, -80);
    const auto report = kern::compress_kerning(f, m, 3);
    EXPECT_EQ(report.after, 2u);
    // The zero has to be a stored entry: dropped as an empty value anywhere on the way, it would
    // let A T fall back to the class value -80.
    ASSERT_EQ(f.masters[0].kerning.at("A").at("T"), 0.0);

    const auto text = project::to_json(f);
    ASSERT_TRUE(text) << text.error();
    const auto back = project::from_json(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->masters[0].kerning, f.masters[0].kerning);

    const auto ufo = ufo::to_ufo(f, f.masters[0], false);
    ASSERT_TRUE(ufo.kerning.contains("A"));
    ASSERT_TRUE(ufo.kerning.at("A").contains("T"));
    EXPECT_EQ(ufo.kerning.at("A").at("T"), 0.0);
    EXPECT_EQ(ufo.kerning.at("A").at(std::string(K2V)), -80.0);
}

// The compressed kerning exported as UFO and built by fontmake: HarfBuzz kerns each pair as the
// pairs were kerned before, the explicit zero included.
TEST(KernCompress, PeerBuildKernsAlike) {
    if (!std::filesystem::exists("/usr/bin/fontmake") || !std::filesystem::exists("/usr/bin/hb-shape"))
        GTEST_SKIP() << "fontmake or hb-shape missing";
    model::Font f;
    f.info.family = "Kern Zero";
    const std::string m = f.masters[0].id;
    const std::pair<const char*, std::uint32_t> glyphs[] = {{"A", 'A'}, {"V", 'V'}, {"W", 'W'}, {"Y", 'Y'}, {"T", 'T'}};
    for (const auto& [name, cp] : glyphs) {
        auto& l = test::add(f, name, cp).layers[m];
        // Each glyph gets the same square and the same width, so an advance can differ from 500
        // only through kerning.
        l.contours = {test::square(50, 0, 400)};
        l.width = 500;
    }
    f.groups[std::string(K2V)] = {"V", "W", "Y", "T"};
    const std::pair<const char*, double> before[] = {{"V", -80}, {"W", -80}, {"Y", -78}, {"T", 0}};
    for (const auto& [b, v] : before) f.set_kern(m, "A", b, v);
    const auto report = kern::compress_kerning(f, m, 3);
    ASSERT_EQ(report.classes, 1u);
    ASSERT_EQ(f.masters[0].kerning.at("A").at("T"), 0.0);

    test::TempDir dir;
    const auto ufo = ufo::export_sources(f, (dir / "src").string(), true);
    ASSERT_TRUE(ufo) << ufo.error();
    const auto built = test::run_program({test::fontmake_program(), "-u", *ufo, "-o", "ttf", "--output-path",
                                          (dir / "peer.ttf").string()});
    ASSERT_EQ(built.status, 0) << built.err;
    // The lone A gives the unkerned advance that the other four lines are measured against. Those
    // lines must keep the order of before, since the last loop pairs them by index.
    test::write_file(dir / "texts.txt", "A\nAV\nAW\nAY\nAT\n");
    const auto advances = test::run_program({"/usr/bin/hb-shape", (dir / "peer.ttf").string(),
                                             "--text-file=" + (dir / "texts.txt").string(), "--no-glyph-names",
                                             "--no-clusters"});
    ASSERT_EQ(advances.status, 0) << advances.err;
    std::vector<double> first_advance;
    std::stringstream lines(advances.out);
    for (std::string line; std::getline(lines, line);) {
        // With names and clusters off, a glyph is printed as its index, a plus sign and its
        // advance, so the first plus belongs to A. For [1+420|2+500] stod starts at 420 and stops
        // at the bar.
        const auto plus = line.find('+');
        ASSERT_NE(plus, std::string::npos) << line;
        first_advance.push_back(std::stod(line.substr(plus + 1)));
    }
    // One lone A and four pairs; with a shorter list first_advance[i + 1] would read past the end.
    ASSERT_EQ(first_advance.size(), 5u) << advances.out;
    // The kerning of a pair shows in the advance of its first glyph: 420 - 500 gives -80. Y was
    // -78 and now takes -80 from the class, which the tolerance of 3 allows.
    for (std::size_t i = 0; i < std::size(before); ++i)
        EXPECT_NEAR(first_advance[i + 1] - first_advance[0], before[i].second, 3) << "A" << before[i].first;
}

// Each master's class and mixed kerning flattened into glyph pairs (zeros kept), compressed
// again: every pair of grouped glyphs keeps its value within the threshold.
TEST(KernCompress, MulishPairsKeepTheirValues) {
    const auto path = test::corpus_dir() / "mulish/ufo/Mulish.designspace";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus missing";
    auto font = open::open_font(path);
    ASSERT_TRUE(font) << font.error();
    std::size_t kern_groups = 0;
    for (const auto& [name, members] : font->groups) kern_groups += kern::is_group_name(name) ? 1 : 0;
    RecordProperty("kerning_groups", static_cast<int>(kern_groups));
    constexpr double threshold = 2;
    for (const auto& master : font->masters) {
        const std::string& m = master.id;
        std::size_t zeros = 0;
        for (const auto& [first, row] : master.kerning)
            for (const auto& [second, v] : row) zeros += v == 0 ? 1 : 0;
        // Every glyph pair that an entry covers, with the value the font gives it (zeros kept).
        const auto source = font->kern_lookup(m);
        // Several entries can cover one glyph pair, such as a group entry and an exception to it,
        // and then pairs[a][b] is written more than once. The value is asked from source each time
        // instead of taken from v, so each write stores the same resolved value and the order of
        // the entries does not matter.
        model::KerningMap pairs;
        for (const auto& [first, row] : master.kerning)
            for (const auto& [second, v] : row)
                for (const auto& a : kern::side_members(*font, first))
                    for (const auto& b : kern::side_members(*font, second)) pairs[a][b] = source.value(a, b);
        // The copy keeps the groups, which compression needs to form classes; the kerning of this
        // master alone is replaced. The font itself stays unchanged for the next master.
        model::Font flat = *font;
        flat.master_mut(m)->kerning = pairs;
        const auto report = kern::compress_kerning(flat, m, threshold);
        std::size_t moved = 0, checked = 0;
        double worst = 0;
        // This lookup has to be made after compression, since it must answer from the compressed
        // kerning.
        const auto after = flat.kern_lookup(m);
        for (const auto& [a, row] : pairs)
            for (const auto& [b, v] : row) {
                const double d = std::fabs(after.value(a, b) - v);
                worst = std::max(worst, d);
                // A pair that differs by exactly the threshold does not count as moved.
                moved += d > threshold ? 1 : 0;
                ++checked;
            }
        EXPECT_EQ(moved, 0u) << master.name << ": worst difference " << worst;
        // Strictly fewer entries are required, so a master where nothing folds fails here.
        EXPECT_LT(report.after, report.before) << master.name;
        std::printf("[ mulish ] %s: %zu explicit zeros in the source; %zu pairs checked; %llu entries → %llu "
                    "(%llu classes, %llu exceptions, worst difference %g)\n",
                    master.name.c_str(), zeros, checked, static_cast<unsigned long long>(report.before),
                    static_cast<unsigned long long>(report.after), static_cast<unsigned long long>(report.classes),
                    static_cast<unsigned long long>(report.exceptions), worst);
    }
}

}  // namespace
}  // namespace quillery
