// Designspace rules shaped against fontmake: small families on two axes whose rules use several
// condition sets, open ends, conditions on both axes, overlapping regions, rules of one region and
// rules processed last. The designspace is opened as a designer opens it and exported; at points
// inside, outside and on each boundary, hb-shape gives the same glyphs in our variable font as in
// fontmake's, and our static instance there draws what the variable font shows. Every glyph has
// its own advance, the same in every master, so an advance tells which drawing a glyph shows.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <future>
#include <map>

#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "core/ufo/ufo.h"
#include "model_test_util.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The glyphs of every case: name, code point, advance.
struct RulesPeerGlyph {
    const char* name;
    std::optional<std::uint32_t> cp;
    double width;
};
const RulesPeerGlyph RULES_PEER_GLYPHS[] = {
    {"a", 0x61, 500}, {"b", 0x62, 510}, {"c", 0x63, 520}, {"a.alt", {}, 600},
    {"b.alt", {}, 610}, {"c.alt", {}, 620}, {"a.alt2", {}, 700},
};

// Four masters at the corners of wght 100..900 × wdth 50..100, no rules.
model::Font rules_peer_font() {
    model::Font font;
    font.info.family = "Rules";
    font.axes.push_back(model::Axis{"wght", "Weight", 100, 100, 900, {}});
    font.axes.push_back(model::Axis{"wdth", "Width", 50, 50, 100, {}});
    font.masters[0].name = "LightCond";
    font.masters[0].location = {{"wght", 100}, {"wdth", 50}};
    const std::pair<const char*, model::Location> others[] = {
        {"BoldCond", {{"wght", 900}, {"wdth", 50}}},
        {"LightWide", {{"wght", 100}, {"wdth", 100}}},
        {"BoldWide", {{"wght", 900}, {"wdth", 100}}},
    };
    for (const auto& [name, location] : others) {
        const std::string id = font.add_master(name, font.masters.front().id);
        font.master_mut(id)->location = location;
    }
    for (const auto& g : RULES_PEER_GLYPHS) {
        model::Glyph& glyph = test::add(font, g.name, g.cp);
        for (const auto& m : font.masters) {
            model::Layer& layer = glyph.layers[m.id];
            layer.width = g.width;
            layer.contours = {test::square(50, 0, 100 + m.location.at("wght") / 10)};
        }
    }
    return font;
}

struct RulesPeerCase {
    const char* name;
    const char* rules;  // the designspace's rules element
};
const RulesPeerCase RULES_PEER_CASES[] = {
    {"condition sets are alternatives",
     R"(<rules><rule name="either"><conditionset><condition name="Weight" minimum="600" maximum="900"/></conditionset>)"
     R"(<conditionset><condition name="Width" minimum="50" maximum="60"/></conditionset><sub name="a" with="a.alt"/></rule></rules>)"},
    {"one end open",
     R"(<rules><rule name="from"><conditionset><condition name="Weight" minimum="500"/></conditionset><sub name="a" with="a.alt"/></rule>)"
     R"(<rule name="upto"><conditionset><condition name="Width" maximum="70"/></conditionset><sub name="b" with="b.alt"/></rule></rules>)"},
    {"conditions on two axes",
     R"(<rules><rule name="both"><conditionset><condition name="Weight" minimum="600" maximum="900"/>)"
     R"(<condition name="Width" minimum="50" maximum="70"/></conditionset><sub name="c" with="c.alt"/></rule></rules>)"},
    {"overlapping rules each apply",
     R"(<rules><rule name="heavy"><conditionset><condition name="Weight" minimum="400" maximum="900"/></conditionset><sub name="a" with="a.alt"/></rule>)"
     R"(<rule name="narrow"><conditionset><condition name="Width" minimum="50" maximum="75"/></conditionset><sub name="b" with="b.alt"/></rule>)"
     R"(<rule name="black"><conditionset><condition name="Weight" minimum="700" maximum="900"/></conditionset>)"
     R"(<sub name="a.alt" with="a.alt2"/><sub name="c" with="c.alt"/></rule></rules>)"},
    {"rules of one region join",
     R"(<rules><rule name="first"><conditionset><condition name="Weight" minimum="500" maximum="900"/></conditionset><sub name="a" with="a.alt"/></rule>)"
     R"(<rule name="second"><conditionset><condition name="Weight" minimum="500" maximum="900"/></conditionset>)"
     R"(<sub name="a.alt" with="a.alt2"/><sub name="a" with="c"/><sub name="b" with="b.alt"/></rule></rules>)"},
    {"processed last",
     R"(<rules processing="last"><rule name="late"><conditionset><condition name="Weight" minimum="500" maximum="900"/></conditionset>)"
     R"(<sub name="a" with="a.alt"/></rule></rules>)"},
};

const double RULES_PEER_WEIGHTS[] = {100, 399, 400, 450, 499, 500, 600, 650, 700, 800, 900};
const double RULES_PEER_WIDTHS[] = {50, 55, 60, 61, 70, 71, 75, 76, 90, 100};

const fs::path& rules_peer_dir() {
    static test::TempDir dir;
    return dir.path();
}

// The designspace of a case beside its UFOs: the sources our export writes, with the case's rules.
fs::path rules_peer_designspace(std::size_t index) {
    const fs::path folder = rules_peer_dir() / fmt::format("case{}", index);
    auto written = ufo::export_sources(rules_peer_font(), folder.string(), true);
    if (!written) return {};
    std::string doc = test::read_file(*written);
    const auto at = doc.find("<sources>");
    if (at == std::string::npos) return {};
    doc.insert(at, std::string(RULES_PEER_CASES[index].rules) + "\n");
    test::write_file(*written, doc);
    return *written;
}

struct RulesPeerBuild {
    fs::path designspace, ours, peer;
    std::string error;
    model::Font font;  // the designspace as opened
};

const std::vector<RulesPeerBuild>& rules_peer_builds() {
    static const std::vector<RulesPeerBuild> builds = [] {
        std::vector<RulesPeerBuild> out(std::size(RULES_PEER_CASES));
        std::vector<std::future<test::RunResult>> peers;
        for (std::size_t i = 0; i < out.size(); ++i) {
            RulesPeerBuild& b = out[i];
            b.designspace = rules_peer_designspace(i);
            b.peer = b.designspace.parent_path() / "peer.ttf";
            b.ours = b.designspace.parent_path() / "ours.ttf";
            peers.push_back(std::async(std::launch::async, test::run_program,
                                       std::vector<std::string>{test::fontmake_program(), "-m", b.designspace.string(), "-o", "variable",
                                                                "--output-path", b.peer.string()},
                                       std::vector<std::string>{}));
            auto font = files::worded(ufo::import_designspace(b.designspace.string()), false);
            if (!font) {
                b.error = font.error();
                continue;
            }
            b.font = std::move(*font);
            auto bytes = compile::compile(b.font);
            if (!bytes) {
                b.error = bytes.error().message_in(false);
                continue;
            }
            test::write_file(b.ours, std::string(bytes->begin(), bytes->end()));
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            auto r = peers[i].get();
            if (r.status != 0 && out[i].error.empty()) out[i].error = "fontmake: " + r.err;
        }
        return out;
    }();
    return builds;
}

// hb-shape of "abc" at a location, with the features given: the glyph names, or with
// `advances` the advances alone (a static instance's glyphs keep their own names).
std::string rules_peer_shape(const fs::path& font, const std::string& variations, const std::string& features = "",
                             bool advances = false) {
    std::vector<std::string> argv{"/usr/bin/hb-shape", "--no-clusters"};
    if (!variations.empty()) argv.push_back("--variations=" + variations);
    argv.push_back(advances ? "--no-glyph-names" : "--no-positions");
    if (!features.empty()) argv.push_back("--features=" + features);
    argv.insert(argv.end(), {font.string(), "abc"});
    auto r = test::run_program(argv);
    if (r.status != 0) return "hb-shape failed: " + r.err;
    if (!advances) return r.out;
    // "[4+600|2+510]": the advances after each "+".
    std::string out;
    for (std::size_t at = r.out.find('+'); at != std::string::npos; at = r.out.find('+', at + 1)) {
        std::size_t end = at + 1;
        while (end < r.out.size() && (std::isdigit(static_cast<unsigned char>(r.out[end])) || r.out[end] == '-')) ++end;
        out += r.out.substr(at + 1, end - at - 1) + " ";
    }
    return out;
}

class RulesPeer : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RulesPeer, VariableAndStaticFontsShapeAsFontmakes) {
    const RulesPeerBuild& b = rules_peer_builds()[GetParam()];
    ASSERT_TRUE(b.error.empty()) << b.error;
    int differing = 0;
    for (double w : RULES_PEER_WEIGHTS)
        for (double d : RULES_PEER_WIDTHS) {
            const std::string at = fmt::format("wght={},wdth={}", w, d);
            SCOPED_TRACE(at);
            const std::string peer = rules_peer_shape(b.peer, at);
            const std::string ours = rules_peer_shape(b.ours, at);
            EXPECT_EQ(ours, peer);
            // The static instance there shows the drawings the variable font shows: the same advances.
            auto bytes = compile::compile_instance(b.font, model::Location{{"wght", w}, {"wdth", d}}, "At");
            ASSERT_TRUE(bytes) << bytes.error();
            const fs::path instance = b.designspace.parent_path() / "instance.ttf";
            test::write_file(instance, std::string(bytes->begin(), bytes->end()));
            const std::string variable_advances = rules_peer_shape(b.peer, at, "", true);
            const std::string static_advances = rules_peer_shape(instance, "", "", true);
            EXPECT_EQ(static_advances, variable_advances);
            differing += ours != peer || static_advances != variable_advances;
        }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Compile, RulesPeer, ::testing::Range<std::size_t>(0, std::size(RULES_PEER_CASES)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = RULES_PEER_CASES[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Rules processed last go in "rclt": turning that feature off leaves the glyphs alone in both
// fonts, turning "rvrn" off does not.
TEST(RulesPeer, RulesProcessedLastGoInRclt) {
    const RulesPeerBuild& b = rules_peer_builds().back();
    ASSERT_TRUE(b.error.empty()) << b.error;
    for (const fs::path& font : {b.ours, b.peer}) {
        SCOPED_TRACE(font.string());
        EXPECT_NE(rules_peer_shape(font, "wght=700,wdth=50").find("a.alt"), std::string::npos);
        EXPECT_NE(rules_peer_shape(font, "wght=700,wdth=50", "-rvrn").find("a.alt"), std::string::npos);
        EXPECT_EQ(rules_peer_shape(font, "wght=700,wdth=50", "-rclt").find("a.alt"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillery
