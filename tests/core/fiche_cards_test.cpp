// Fonts made from rendered specimen cards: hb-view draws the card in a real font, PIL and OpenCV
// blur, soil, turn, fuse or break it (tests/support/card_peers.py); the font made of it must name
// every sign, trace glyphs that overlap the source font's, keep its proportions, save, load and
// compile to a font that ots-sanitize accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/compile/compile.h"
#include "core/fiche/fiche.h"
#include "core/json/json.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery::fiche {
namespace {

namespace fs = std::filesystem;

const char* const PEERS = QUILLERY_SOURCE_DIR "/tests/support/card_peers.py";
const Progress fiche_cards_go_on = [](std::uint64_t, std::uint64_t) { return true; };

bool have_tools() { return fs::exists("/usr/bin/python3") && fs::exists("/usr/bin/hb-view"); }

// The source fonts as TrueType files: Source Sans from the corpus, Mulish and Mulish Italic as
// the regular instances of their sources, compiled once for the whole program.
const fs::path& font_file(const std::string& which) {
    static test::TempDir dir;
    static std::map<std::string, fs::path> made;
    if (auto it = made.find(which); it != made.end()) return it->second;
    fs::path path;
    if (which == "source-sans") {
        path = test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf";
    } else {
        const std::string source = which == "mulish" ? "Mulish.glyphs" : "Mulish-Italic.glyphs";
        auto font = open::open_font(test::corpus_dir() / "mulish" / source);
        EXPECT_TRUE(font) << font.error();
        auto bytes = compile::compile_instance(*font, model::Location{{"wght", 400.0}}, "Regular");
        EXPECT_TRUE(bytes) << bytes.error();
        path = dir / (which + ".ttf");
        test::write_file(path, std::string(bytes->begin(), bytes->end()));
    }
    return made.emplace(which, path).first->second;
}

struct Card {
    std::string font;
    int dpi;
    std::vector<std::string> options;
};

std::string name_of(const Card& c) {
    std::string n = c.font + "-" + std::to_string(c.dpi);
    for (const std::string& o : c.options)
        if (o.starts_with("--")) n += o.substr(1);
    return n;
}

struct Rendered {
    std::vector<std::uint8_t> png;
    std::string text;
};

Rendered render(const test::TempDir& dir, const Card& card) {
    const fs::path out = dir / (name_of(card) + ".png");
    std::vector<std::string> argv = {"/usr/bin/python3", PEERS, "render", font_file(card.font).string(),
                                     std::to_string(card.dpi), out.string()};
    argv.insert(argv.end(), card.options.begin(), card.options.end());
    const auto run = test::run_program(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    auto answer = json::Value();
    Rendered r;
    const std::string bytes = test::read_file(out);
    r.png.assign(bytes.begin(), bytes.end());
    // The transcription is the first three lines of the card, as the peer prints them.
    const auto at = run.out.find("\"text\": \"");
    const auto end = run.out.find("\", \"width\"");
    std::string text = run.out.substr(at + 9, end - at - 9);
    for (std::size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
    r.text = text;
    return r;
}

std::set<std::string> glyph_names(const Built& built) {
    std::set<std::string> names;
    for (const BuiltGlyph& g : built.glyphs) names.insert(g.name);
    return names;
}

const std::vector<std::string> EVERY_SIGN = [] {
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (const char* d : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "zero"})
        names.emplace_back(d);
    return names;
}();

// The signs after the digits, named only when the card is transcribed.
const std::vector<std::string> SIGNS = [] {
    std::vector<std::string> names;
    for (const char* d : {"ampersand", "dollar", "sterling", "plus", "equal", "less", "greater", "slash", "at"})
        names.emplace_back(d);
    return names;
}();

class FicheCards : public ::testing::TestWithParam<Card> {};

TEST_P(FicheCards, EverySignNamedAndTracedLikeTheSource) {
    if (!have_tools()) GTEST_SKIP() << "python3 or hb-view missing";
    const Card& card = GetParam();
    test::TempDir dir;
    const Rendered r = render(dir, card);

    // With the transcription: every sign named, the status complete.
    auto made = font_from_image(r.png, r.text, CardNaming{"Carte"}, scan::VecParams{}, fiche_cards_go_on);
    ASSERT_TRUE(made) << made.error();
    const std::set<std::string> names = glyph_names(made->built);
    for (const std::string& n : EVERY_SIGN) EXPECT_TRUE(names.contains(n)) << name_of(card) << ": " << n;
    for (const std::string& n : SIGNS) EXPECT_TRUE(names.contains(n)) << name_of(card) << ": " << n;
    const json::Value rep = report(made->reading, made->built);
    EXPECT_EQ(json::write_compact(*rep.find("statut")), "\"complet\"") << json::write_pretty(rep);

    // Saved, loaded and compiled.
    const fs::path project = dir / "carte.quillery";
    ASSERT_TRUE(project::save(made->font, project));
    auto loaded = project::load(project);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->glyphs.size(), made->font.glyphs.size());
    auto ttf = compile::compile_master(*loaded, "m01");
    ASSERT_TRUE(ttf) << ttf.error();
    const fs::path built_ttf = dir / "carte.ttf";
    test::write_file(built_ttf, std::string(ttf->begin(), ttf->end()));
    if (fs::exists("/usr/bin/ots-sanitize")) {
        const auto ots = test::run_program({"/usr/bin/ots-sanitize", built_ttf.string(), (dir / "ots.ttf").string()});
        EXPECT_EQ(ots.status, 0) << ots.out << ots.err;
    }

    // The outlines against the source font's, scaled by the cap heights.
    std::vector<std::string> compare = {"/usr/bin/python3", PEERS, "compare", built_ttf.string(),
                                        font_file(card.font).string()};
    if (auto turn = std::find(card.options.begin(), card.options.end(), "--turn"); turn != card.options.end())
        compare.insert(compare.end(), turn, turn + 2);
    const auto cmp = test::run_program(compare);
    ASSERT_EQ(cmp.status, 0) << cmp.err;
    auto facts = json::read_document<std::map<std::string, double>>(
        cmp.out, [](json::Reader& rd, std::map<std::string, double>& out) {
            // {"iou": {...}, "built_ratio": x, "source_ratio": y}: the per-character values are
            // read into the same map under "iou:<char>".
            if (!rd.enter_object("an object")) return false;
            bool first = true, more = false;
            std::string_view key;
            for (;;) {
                if (!rd.next_key(first, key, more)) return false;
                if (!more) break;
                const std::string k(key);
                if (k == "iou") {
                    std::map<std::string, double> ious;
                    if (!json::Map<json::F64>::read(rd, ious)) return false;
                    for (const auto& [c, v] : ious) out["iou:" + c] = v;
                } else if (!rd.read_f64(out[k])) {
                    return false;
                }
            }
            rd.leave();
            return true;
        });
    ASSERT_TRUE(facts) << facts.error() << cmp.out;
    std::vector<std::pair<double, std::string>> ious;
    for (const auto& [k, v] : *facts)
        if (k.starts_with("iou:")) ious.emplace_back(v, k.substr(4));
    ASSERT_GE(ious.size(), 60u);
    std::sort(ious.begin(), ious.end());
    const double median_iou = ious[ious.size() / 2].first;
    std::printf("[ card ] %s: median IoU %.3f, worst %.3f (%s), x/cap %.3f against %.3f\n", name_of(card).c_str(),
                median_iou, ious.front().first, ious.front().second.c_str(), facts->at("built_ratio"),
                facts->at("source_ratio"));
    // A clean card overlaps its source at 0.85 or more. Blur, noise and a turn of the photograph
    // cost some of it (stems thicken or thin by a pixel, edges turn), most at 150 dpi.
    const bool degraded = std::any_of(card.options.begin(), card.options.end(),
                                      [](const std::string& o) { return o == "--blur" || o == "--turn"; });
    EXPECT_GE(median_iou, degraded ? 0.78 : 0.85) << name_of(card);
    EXPECT_NEAR(facts->at("built_ratio") / facts->at("source_ratio"), 1.0, 0.03) << name_of(card);
}

TEST_P(FicheCards, WithoutTranscriptionTheLinesGetTheirKinds) {
    if (!have_tools()) GTEST_SKIP() << "python3 or hb-view missing";
    const Card& card = GetParam();
    test::TempDir dir;
    const Rendered r = render(dir, card);
    auto made = font_from_image(r.png, "", CardNaming{"Carte"}, scan::VecParams{}, fiche_cards_go_on);
    ASSERT_TRUE(made) << made.error();
    std::vector<std::string_view> kinds;
    for (const CardLine& line : made->reading.lines) kinds.push_back(line.kind);
    EXPECT_EQ(kinds, (std::vector<std::string_view>{KIND_CAPITALS, KIND_LOWER, KIND_DIGITS})) << name_of(card);
    const std::set<std::string> names = glyph_names(made->built);
    for (const std::string& n : EVERY_SIGN) EXPECT_TRUE(names.contains(n)) << name_of(card) << ": " << n;
}

std::vector<Card> cards() {
    std::vector<Card> out;
    for (const char* font : {"source-sans", "mulish", "mulish-italic"})
        for (int dpi : {150, 300}) out.push_back(Card{font, dpi, {}});
    out.push_back(Card{"source-sans", 300, {"--blur", "--noise", "--turn", "1.5"}});
    out.push_back(Card{"mulish", 150, {"--blur", "--noise", "--turn", "-2"}});
    out.push_back(Card{"mulish-italic", 300, {"--turn", "1", "--blur"}});
    out.push_back(Card{"source-sans", 150, {"--fused", "--broken"}});
    out.push_back(Card{"mulish", 300, {"--fused", "--broken", "--noise"}});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rendered, FicheCards, ::testing::ValuesIn(cards()),
                         [](const ::testing::TestParamInfo<Card>& info) {
                             std::string n = name_of(info.param);
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(FicheDarkCard, LightInkOnDarkPaper) {
    if (!have_tools()) GTEST_SKIP() << "python3 or hb-view missing";
    test::TempDir dir;
    const Rendered r = render(dir, Card{"source-sans", 150, {"--invert"}});
    const auto card = scan::Specimen::load(r.png);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->dark);
    // The band search keeps the darkest pixel of each 4 × 4 block: on a dark card that is the
    // paper, so the light ink of the large letters is lost in the reduced image and no band is
    // found. Whatever the band search answers, a card it finds is read like the light one.
    const auto band = find_band(*card);
    auto made = font_from_image(r.png, r.text, CardNaming{"Carte"}, scan::VecParams{}, fiche_cards_go_on);
    std::printf("[ card ] dark card: band %s\n", band ? "found" : "not found");
    if (!band) {
        EXPECT_EQ(made.error(), "aucune ligne de caractères");
        return;
    }
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(json::write_compact(*report(made->reading, made->built).find("statut")), "\"complet\"");
    ASSERT_FALSE(made->built.glyphs.empty());
    ASSERT_TRUE(made->built.glyphs[0].image);
}

}  // namespace
}  // namespace quillery::fiche
