// The design-space model: order, regions, weights and values, by hand on small cases and
// against fontTools' variation model on the masters of real families.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>
#include <sstream>

#include "core/glyphs/glyphs.h"
#include "core/interp/interp.h"
#include "core/model/font.h"
#include "core/ufo/ufo.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using interp::Model;
using interp::NormLocation;
using interp::Region;
using interp::Triple;

// interpolate takes one vector of values per master, so each number gets a vector of its own: {7,
// 1} becomes {{7}, {1}}, and the result is read back at [0].
std::vector<std::vector<double>> one_value_each(std::initializer_list<double> v) {
    std::vector<std::vector<double>> out;
    for (double x : v) out.push_back({x});
    return out;
}

// With no masters the model is empty and interpolate gives an empty vector, whatever the place
// asked for. With one master at the default its values come back unchanged everywhere, here at
// -0.7.
TEST(InterpModel, EmptyAndSingleMaster) {
    Model none = Model::make({});
    EXPECT_TRUE(none.order.empty() && none.regions.empty() && none.weights.empty());
    EXPECT_TRUE(none.interpolate({}, {{"wght", 0.5}}).empty());

    // An empty location is the default: an axis that is left out counts as 0. In the same way an
    // empty region has no axis to limit it, so its master counts in full at every place.
    Model one = Model::make({NormLocation{}});
    EXPECT_EQ(one.regions, std::vector<Region>{Region{}});
    // The weights of a master name the masters before it whose contribution is taken off its
    // values. The first one has none before it.
    EXPECT_TRUE(one.weights[0].empty());
    EXPECT_EQ(one.interpolate({{3.0, 4.0}}, {{"wght", -0.7}}), (std::vector<double>{3.0, 4.0}));
}

TEST(InterpModel, OneAxisCases) {
    // The locations and values stand in the caller's order, and `order` lists indices into them.
    // The regions stand in the sorted order instead, so regions[k] belongs to locations[order[k]].
    struct Case {
        const char* what;
        std::vector<NormLocation> locations;
        std::vector<double> values;
        std::vector<std::size_t> order;
        std::vector<Region> regions;
        std::vector<std::pair<double, double>> samples;  // (location on wght, expected)
    };
    // The intermediate case in numbers: the master at 0.5 adds 20 over the default's 0. Its region
    // ends at 1, so the master at 1 adds its full 100. At 0.75 both regions stand at one half,
    // which gives 10 + 50 = 60. With two masters at one location, the second adds only what the
    // first left over, 50 - 10 = 40, and the sum there is 50.
    const std::vector<Case> cases = {
        {"default and +1", {{}, {{"wght", 1.0}}}, {10, 30}, {0, 1}, {{}, {{"wght", {0, 1, 1}}}}, {{0.5, 20}, {1.0, 30}, {0, 10}}},
        {"-1, 0, +1: the default first, the others keep the caller's order",
         {{{"wght", -1.0}}, {}, {{"wght", 1.0}}},
         {0, 10, 40},
         {1, 0, 2},
         {{}, {{"wght", {-1, -1, 0}}}, {{"wght", {0, 1, 1}}}},
         {{-0.5, 5}, {0.5, 25}, {-1, 0}}},
        {"intermediate master: 0.5 sorts before 1 and cuts its region",
         {{{"wght", 1.0}}, {}, {{"wght", 0.5}}},
         {100, 0, 20},
         {1, 2, 0},
         {{}, {{"wght", {0, 0.5, 1}}}, {{"wght", {0.5, 1, 1}}}},
         {{0.75, 60}, {0.25, 10}, {0.5, 20}, {1, 100}}},
        {"two masters at one location: the later one wins there",
         {{}, {{"wght", 1.0}}, {{"wght", 1.0}}},
         {0, 10, 50},
         {0, 1, 2},
         {{}, {{"wght", {0, 1, 1}}}, {{"wght", {0, 1, 1}}}},
         {{1.0, 50}}},
        {"no master at the default: zeros there",
         {{{"wght", -1.0}}, {{"wght", 1.0}}},
         {10, 30},
         {0, 1},
         {{{"wght", {-1, -1, 0}}}, {{"wght", {0, 1, 1}}}},
         {{0, 0}, {1, 30}, {-1, 10}}},
        {"masters that do not reach the ends: regions stop at the outermost master",
         {{}, {{"wght", 0.4}}},
         {0, 8},
         {0, 1},
         {{}, {{"wght", {0, 0.4, 0.4}}}},
         {{0.2, 4}, {0.4, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Model m = Model::make(c.locations);
        EXPECT_EQ(m.order, c.order);
        EXPECT_EQ(m.regions, c.regions);
        std::vector<std::vector<double>> values;
        for (double v : c.values) values.push_back({v});
        for (auto [at, want] : c.samples) {
            NormLocation loc;
            // The default is asked for with the empty location, the form normalize gives it, and
            // not with an explicit 0.
            if (at != 0) loc["wght"] = at;
            EXPECT_NEAR(m.interpolate(values, loc)[0], want, 1e-12) << at;
            // interpolate_one takes one plain number per master where interpolate takes a vector.
            // Both have to give the same value at each sample.
            EXPECT_NEAR(m.interpolate_one(c.values, loc), want, 1e-12) << at;
        }
    }
}

// In sorted order the default comes first, then the two masters on a single axis, then the corner.
// The corner adds only what the others do not explain: over the default's 1, wdth adds 4 and wght
// adds 2, so the corner's 7 leaves 0. At (0.5, 0.5) that makes 1 + 2 + 1 = 4, the mean of the four
// values.
TEST(InterpModel, CornerMasterWeightsAndSignedOrder) {
    const std::vector<NormLocation> locs = {{{"wdth", 1.0}, {"wght", 1.0}}, {}, {{"wght", 1.0}}, {{"wdth", 1.0}}};
    Model m = Model::make(locs);
    EXPECT_EQ(m.order, (std::vector<std::size_t>{1, 3, 2, 0}));  // wdth sorts before wght by tag
    ASSERT_EQ(m.weights.size(), 4u);
    // The first number of each pair is a position in the sorted order, not an index of the
    // caller's: 0 is the default, 1 the wdth master and 2 the wght master. All three count in full
    // at the corner, hence the weights of 1.
    EXPECT_EQ(m.weights[3], (std::vector<std::pair<std::size_t, double>>{{0, 1.0}, {1, 1.0}, {2, 1.0}}));
    auto values = one_value_each({7, 1, 3, 5});
    EXPECT_DOUBLE_EQ(m.interpolate(values, locs[0])[0], 7);
    EXPECT_DOUBLE_EQ(m.interpolate(values, {{"wdth", 0.5}, {"wght", 0.5}})[0], (7 + 1 + 3 + 5) / 4.0);

    // At one magnitude the negative side comes first; equal keys keep the caller's order.
    Model s = Model::make({{{"wght", 0.5}}, {{"wght", -0.5}}, {}});
    // The default was given last and still comes first, then -0.5 (index 1) before 0.5 (index 0).
    EXPECT_EQ(s.order, (std::vector<std::size_t>{2, 1, 0}));
    Model same = Model::make({{{"wght", 0.5}}, {}, {{"wght", 0.5}}});
    EXPECT_EQ(same.order, (std::vector<std::size_t>{1, 0, 2}));
}

// Each side of the default is scaled by its own length: 650 on wght is (650 - 400) / (900 - 400) =
// 0.5, and 75 on wdth is (75 - 100) / (100 - 75) = -1. A value past the end is held there, so 2000
// gives 1. Axes at their default and tags the font does not have are left out of the result, which
// lets equal places compare equal as maps.
TEST(InterpModel, Normalize) {
    model::Axis wght{"wght", "Weight", 100, 400, 900, {}};
    model::Axis wdth{"wdth", "Width", 75, 100, 100, {}};
    const std::vector<model::Axis> axes{wght, wdth};
    EXPECT_EQ(interp::normalize(axes, {{"wght", 400}, {"XXXX", 3}}), NormLocation{});
    EXPECT_EQ(interp::normalize(axes, {{"wght", 650}, {"wdth", 75}}), (NormLocation{{"wght", 0.5}, {"wdth", -1}}));
    EXPECT_EQ(interp::normalize(axes, {{"wght", 2000}}), (NormLocation{{"wght", 1}}));
}

// ---- against fontTools ----

struct PeerCase {
    std::string name;
    // The font's axes in their own order, handed to Model::make and to fontTools' axisOrder alike,
    // since that order helps decide how the masters sort.
    std::vector<std::string> tags;
    // Only the places come from the font. The test draws its own values for the masters.
    std::vector<NormLocation> locations;
    std::vector<NormLocation> instances;  // the family's named instances, sampled beside random places
};

// One location per master in the font's order, so an index in Model::order is also an index into
// font.masters.
std::vector<NormLocation> master_locations(const model::Font& f) {
    std::vector<NormLocation> out;
    for (const auto& m : f.masters) out.push_back(interp::normalize(f.axes, m.location));
    return out;
}

std::vector<NormLocation> instance_locations(const model::Font& f) {
    std::vector<NormLocation> out;
    for (const auto& i : f.instances) out.push_back(interp::normalize(f.axes, i.location));
    return out;
}

std::vector<std::string> tags_of(const model::Font& f) {
    std::vector<std::string> out;
    for (const auto& a : f.axes) out.push_back(a.tag);
    return out;
}

// Writes a location as a Python dict, with `{}` for the default. Seventeen significant digits
// bring any double back exactly, so Python works on the same bits as the model here. Python
// accepts the comma after the last entry.
std::string py_location(const NormLocation& l) {
    std::string s = "{";
    for (const auto& [t, v] : l) s += fmt::format("'{}': {:.17g},", t, v);
    return s + "}";
}

// Every value is fontTools' to the bit, as a build rounds it to whole units afterwards: a sum that
// fontTools leaves a hair below a half (383.49999999999994 at Noto Sans Hebrew's ExtraCondensed
// Light) rounds down there, and must here. Master values are whole units, as outlines are, and
// reals; places are the families' named instances and random ones.
TEST(InterpModel, SameValuesAsFontTools) {
    std::vector<PeerCase> cases;
    auto mulish = ufo::import_designspace((test::corpus_dir() / "mulish" / "ufo" / "Mulish.designspace").string());
    ASSERT_TRUE(mulish) << mulish.error();
    cases.push_back({"Mulish", tags_of(*mulish), master_locations(*mulish), instance_locations(*mulish)});
    for (const char* path : {"signika/Signika.glyphs", "noto-sans-hebrew/NotoSansHebrew.glyphs"}) {
        auto font = glyphs::import((test::corpus_dir() / path).string());
        ASSERT_TRUE(font) << font.error();
        // Two axes at least, so that the family brings products of scalars on several axes into
        // the comparison.
        ASSERT_GE(font->axes.size(), 2u) << path;
        cases.push_back({path, tags_of(*font), master_locations(*font), instance_locations(*font)});
    }
    // A made-up set with masters part way along an axis and one off both axes, at (-0.6, -0.3),
    // which makes for fractional weights.
    cases.push_back({"intermediate",
                     {"wdth", "wght"},
                     {{}, {{"wght", 1}}, {{"wght", -1}}, {{"wdth", -1}}, {{"wght", 0.4}}, {{"wght", 1}, {"wdth", -1}},
                      {{"wght", -0.6}, {"wdth", -0.3}}, {{"wght", 0.4}, {"wdth", -1}}},
                     {{{"wght", 0.0875}, {"wdth", -1}}, {{"wght", -0.0875}, {"wdth", -0.5}}}});

    // A fixed seed, so a failing sample comes up again on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-500, 500), coord(-1.2, 1.2);
    std::uniform_int_distribution<int> units(-800, 800);
    test::TempDir dir;
    // All cases go into one script, so Python starts once. Its output carries no labels: the
    // numbers are matched to the samples by their order alone.
    std::ostringstream py;
    py << "from fontTools.varLib.models import VariationModel\n";
    std::vector<std::vector<double>> expected_all;
    for (const auto& c : cases) {
        std::vector<std::vector<double>> values;
        // Two values per master, first a whole number and then a real one. The braces evaluate
        // from left to right, so the draws keep their order.
        for (std::size_t i = 0; i < c.locations.size(); ++i) values.push_back({double(units(rng)), value(rng)});
        // The masters' own places are sampled first, then the default, the named instances and
        // twelve random places.
        std::vector<NormLocation> samples = c.locations;
        samples.push_back({});
        samples.insert(samples.end(), c.instances.begin(), c.instances.end());
        for (int k = 0; k < 12; ++k) {
            NormLocation l;
            // The draws reach past the ends, to 1.2, and are cut back to 1. About one in six (0.4
            // of 2.4) therefore lands exactly on an end of an axis, where regions start and stop.
            for (const auto& t : c.tags) l[t] = std::clamp(coord(rng), -1.0, 1.0);
            samples.push_back(l);
        }
        Model m = Model::make(c.locations, c.tags);
        py << "m = VariationModel([";
        for (const auto& l : c.locations) py << py_location(l) << ",";
        py << "], axisOrder=[";
        for (const auto& t : c.tags) py << "'" << t << "',";
        py << "])\nvals = [";
        for (const auto& v : values) py << fmt::format("({:.17g}, {:.17g}),", v[0], v[1]);
        py << "]\n";
        for (const auto& s : samples) {
            // Prints two lines per sample, the whole-unit value and then the real one, the order
            // in which the loop below reads them. `repr` writes a float so that it reads back to
            // the same bits.
            py << "for x in (0, 1): print(repr(float(m.interpolateFromMasters(" << py_location(s) << ", [v[x] for v in vals]))))\n";
            // Added in step with the line written above, so that entry i here answers to the i-th
            // pair of numbers printed.
            expected_all.push_back(m.interpolate(values, s));
        }
    }
    test::write_file(dir / "peer.py", py.str());
    auto run = test::run_program({"/usr/bin/python3", (dir / "peer.py").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    for (std::size_t i = 0; i < expected_all.size(); ++i)
        for (int x = 0; x < 2; ++x) {
            double theirs = 0;
            // Stops at the first number that is missing, since every later one would fail as well.
            ASSERT_TRUE(in >> theirs) << "sample " << i;
            // An exact comparison on purpose: a tolerance would let through the last-bit
            // differences that change a rounding.
            EXPECT_EQ(expected_all[i][static_cast<std::size_t>(x)], theirs) << fmt::format("sample {}: {:.17g}", i, theirs);
        }
}

// The order of the masters and the region of each, as fontTools' variation model makes them,
// on the locations of one glyph: masters on two axes with intermediate layers among them (a
// layer on one axis does not cut the region of a corner master; a location on the points the
// single-axis masters mark sorts before one off them; the font's axis order before the tags).
TEST(InterpModel, SameRegionsAsFontTools) {
    struct Case {
        const char* what;
        std::vector<std::string> axis_order;
        std::vector<NormLocation> locations;
    };
    // In the third case the wght master (index 2) has to come before the wdth one (index 1),
    // because the axis order names wght first. By tag alone it would be the other way round.
    const std::vector<Case> cases = {
        {"six masters and an intermediate layer on weight",
         {"wght", "wdth"},
         {{{"wght", -1}}, {}, {{"wght", 1}}, {{"wght", -1}, {"wdth", -1}}, {{"wdth", -1}}, {{"wght", 1}, {"wdth", -1}},
          {{"wght", 0.6931}}}},
        {"an intermediate layer at a corner's weight and half its width",
         {"wght", "wdth"},
         {{}, {{"wght", 1}}, {{"wdth", -1}}, {{"wght", 1}, {"wdth", -1}}, {{"wght", 1}, {"wdth", -0.5}}, {{"wght", 0.4}, {"wdth", -0.5}}}},
        {"the axis order before the tags",
         {"wght", "wdth"},
         {{}, {{"wdth", -1}}, {{"wght", 1}}, {{"wdth", -1}, {"wght", 1}}, {{"wght", 0.5}, {"wdth", -0.3}}, {{"wght", -0.5}, {"wdth", -0.3}}}},
        {"on the masters' points first",
         {"wdth", "wght"},
         {{}, {{"wght", 1}}, {{"wght", -1}}, {{"wdth", -1}}, {{"wght", 0.3}, {"wdth", -1}}, {{"wght", 1}, {"wdth", -1}},
          {{"wght", -1}, {"wdth", -0.5}}}},
    };
    test::TempDir dir;
    std::ostringstream py;
    py << "from fontTools.varLib.models import VariationModel\n";
    for (const auto& c : cases) {
        py << "m = VariationModel([";
        for (const auto& l : c.locations) py << py_location(l) << ",";
        py << "], axisOrder=[";
        for (const auto& t : c.axis_order) py << "'" << t << "',";
        // reverseMapping holds the caller's index of each sorted master, which is what
        // Model::order holds.
        py << "])\nprint(' '.join(str(i) for i in m.reverseMapping))\n";
        // One line per master in sorted order: each axis of its region with lower, peak and upper.
        // The default's region has no axes and prints as an empty line.
        py << "for s in m.supports: print(' '.join('%s %.17g %.17g %.17g' % (a, *s[a]) for a in sorted(s)))\n";
    }
    test::write_file(dir / "peer.py", py.str());
    auto run = test::run_program({"/usr/bin/python3", (dir / "peer.py").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    // Reads in the order the script printed: for each case one line of indices, then one line per
    // region.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Model m = Model::make(c.locations, c.axis_order);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        std::string ours;
        for (std::size_t i = 0; i < m.order.size(); ++i) ours += (i ? " " : "") + std::to_string(m.order[i]);
        EXPECT_EQ(ours, line);
        for (std::size_t k = 0; k < m.regions.size(); ++k) {
            // Read by whole lines, as the default's empty line has to be taken as a region of its
            // own. Reading word by word would skip it and run into the next region.
            ASSERT_TRUE(std::getline(in, line));
            std::istringstream words(line);
            Region theirs;
            std::string tag;
            Triple t;
            while (words >> tag >> t.lower >> t.peak >> t.upper) theirs[tag] = t;
            EXPECT_EQ(m.regions[k], theirs) << "region " << k << ": " << line;
        }
    }
}

}  // namespace
}  // namespace quillery
