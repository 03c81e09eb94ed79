// Building glyphs from a read card (measures, side bearings, crops, loose signs, metrics), the
// fonts made of them, the card report and the transcription file of a card image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/fiche/fiche.h"
#include "core/files/files.h"
#include "core/model/glyph.h"
#include "support/env_guard.h"
#include "support/fiche_support.h"
#include "support/test_support.h"

namespace quillery::fiche {
namespace {

using test::block;

// A read card of one line of block signs (40 px tall, baseline at y = 140), named by `names`
// (an empty name: no name).
CardReading card_line(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& columns,
                      const std::vector<std::string>& names) {
    CardReading r;
    CardLine line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        r.blobs.push_back(block(columns[i].first, 100, columns[i].second, 140));
        line.signs.push_back(Sign{{i}, columns[i].first, columns[i].second, 100, 140});
        if (i < names.size() && !names[i].empty()) {
            NamedSign n;
            n.text = n.glyph = names[i];
            if (names[i].size() == 1) n.ch = static_cast<char32_t>(names[i][0]);
            n.sign = i;
            line.named.push_back(n);
        }
    }
    line.kind = KIND_TRANSCRIBED;
    r.lines.push_back(std::move(line));
    return r;
}

const Progress go_on = [](std::uint64_t, std::uint64_t) { return true; };

TEST(FicheBuild, FitBase) {
    using P = std::vector<std::pair<double, double>>;
    struct Row {
        const char* what;
        P points;
        double alpha, beta;
    };
    const Row rows[] = {
        {"none", {}, 0.0, 0.0},
        {"one", {{5, 7}}, 7.0, 0.0},
        {"one x", {{3, 10}, {3, 12}, {3, 14}}, 12.0, 0.0},
        {"slope", {{0, 10}, {10, 11}, {20, 12}, {30, 13}}, 10.0, 0.1},
        // A descending tail far below the others is dropped.
        {"tail", {{0, 100}, {10, 100}, {20, 100}, {30, 130}, {40, 100}, {50, 100}}, 100.0, 0.0},
    };
    for (const Row& r : rows) {
        const auto [a, b] = fit_base(r.points);
        EXPECT_NEAR(a, r.alpha, 1e-9) << r.what;
        EXPECT_NEAR(b, r.beta, 1e-9) << r.what;
    }
}

TEST(FicheBuild, CardWithoutLines) {
    const auto built = build_with(CardReading{}, nullptr, scan::VecParams{}, false, 0, go_on);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->glyphs.empty());
    EXPECT_TRUE(built->loose.empty());
    EXPECT_EQ(built->class_scales, (std::vector<double>{700.0}));
    EXPECT_EQ(built->cap_height, 720.0);
    EXPECT_EQ(built->x_height, 475.0);
    EXPECT_EQ(built->ascender, 948.0);
    EXPECT_EQ(built->descender, -352.0);
    EXPECT_EQ(built->line_gap, 0.0);
}

TEST(FicheBuild, GlyphsSideBearingsAndLooseSigns) {
    // Two words: [a b] and [a c] (the second a is a loose sign), plus an unnamed sign.
    const CardReading r = card_line({{100, 130}, {138, 168}, {260, 290}, {300, 330}, {338, 368}},
                                    {"a", "b", "a", "c", ""});
    const auto built = build_with(r, nullptr, scan::VecParams{}, false, 0, go_on);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->glyphs.size(), 3u);
    EXPECT_EQ(built->glyphs[0].name, "a");
    EXPECT_EQ(built->glyphs[1].name, "b");
    EXPECT_EQ(built->glyphs[2].name, "c");
    EXPECT_EQ(built->glyphs[0].ch, U'a');
    ASSERT_EQ(built->loose.size(), 2u);
    EXPECT_EQ(std::get<board::Drawing>(built->loose[0]).name, "ligne 1 · signe 3");
    EXPECT_EQ(std::get<board::Drawing>(built->loose[1]).name, "ligne 1 · signe 5");
    EXPECT_FALSE(std::get<board::Drawing>(built->loose[0]).locked);

    // No measure: 700 units for the median sign height of 40 px.
    const double c = 700.0 / 40.0;
    EXPECT_DOUBLE_EQ(built->scale, c);
    // Gaps inside the words are 8, 10 and 8 px: the typical gap is 8. The first sign opens its
    // line: half the typical gap on its left; on its right half the gap to b.
    const model::Layer& a = built->glyphs[0].layer;
    const double lsb = std::round(4 * c), rsb = std::round(8 * 0.5 * c);
    EXPECT_EQ(a.width, std::round(30 * c + lsb + rsb));
    const geom::Rect box = geom::bbox(a.outline());
    EXPECT_NEAR(box.x0, lsb, 1.0);
    EXPECT_NEAR(box.y0, 0.0, 1.0);
    EXPECT_NEAR(box.y1, 40 * c, 1.0);
    for (const model::Contour& k : a.contours)
        for (const model::Node& n : k.nodes) EXPECT_EQ(n.x, std::round(n.x));
    // A loose sign lands where it was on the card: x · c, −y · c.
    const geom::Rect loose = geom::bbox(std::get<board::Drawing>(built->loose[0]).layer.outline());
    EXPECT_NEAR(loose.x0, 260 * c, 1.0);
    EXPECT_NEAR(loose.y1, -100 * c, 1.0);
}

TEST(FicheBuild, SideBearingsNeverBelowFive) {
    // Touching signs (negative gap) in one word, and a sign alone on its line with no gap at all.
    const CardReading r = card_line({{100, 131}, {130, 160}}, {"n", "o"});
    const auto built = build_with(r, nullptr, scan::VecParams{}, false, 0, go_on);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->glyphs.size(), 2u);
    const model::Layer& o = built->glyphs[1].layer;
    EXPECT_NEAR(geom::bbox(o.outline()).x0, 5.0, 1.0);
    const double c = built->scale;
    EXPECT_EQ(o.width, std::round(30 * c + 5 + 5));
}

TEST(FicheBuild, NamedOnlyAndProgress) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> cols;
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < 14; ++i) {
        cols.emplace_back(100 + 40 * i, 130 + 40 * i);
        names.push_back(i == 2 ? "" : std::string(1, static_cast<char>('a' + i)));
    }
    CardReading r = card_line(cols, names);
    r.lines.push_back(r.lines[0]);  // a second line: its first sign still reports progress
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    const auto built = build_with(r, nullptr, scan::VecParams{}, true, 10,
                                  [&](std::uint64_t done, std::uint64_t total) {
                                      calls.emplace_back(done, total);
                                      return true;
                                  });
    ASSERT_TRUE(built);
    EXPECT_EQ(built->glyphs.size(), 10u);
    EXPECT_TRUE(built->loose.empty());
    EXPECT_EQ(built->glyphs[2].name, "d");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (std::pair<std::uint64_t, std::uint64_t>{13, 28}));

    std::uint64_t seen = 0;
    EXPECT_FALSE(build_with(r, nullptr, scan::VecParams{}, false, 0, [&](std::uint64_t done, std::uint64_t) {
        seen = done;
        return done < 3;
    }));
    EXPECT_EQ(seen, 3u);
}

TEST(FicheBuild, CropsOfTheCard) {
    // A sign touching the left edge of a dark card.
    scan::Specimen card{std::vector<std::uint8_t>(200 * 200, 20), 200, 200, true};
    for (std::uint64_t y = 100; y < 140; ++y)
        for (std::uint64_t x = 0; x < 30; ++x) card.pixels[y * 200 + x] = 230;
    const CardReading r = card_line({{0, 30}, {40, 70}}, {"l", "i"});
    const auto built = build_with(r, &card, scan::VecParams{}, false, 0, go_on);
    ASSERT_TRUE(built);
    ASSERT_TRUE(built->glyphs[0].image);
    const scan::ScanImage& img = *built->glyphs[0].image;
    const double c = built->scale;
    EXPECT_EQ(img.w, 35u);  // 5 px of margin (40 / 8), on the right only
    EXPECT_EQ(img.h, 50u);
    EXPECT_DOUBLE_EQ(img.scale, c);
    const double lsb = geom::bbox(built->glyphs[0].layer.outline()).x0;
    EXPECT_NEAR(img.x, lsb, 1.0);  // the crop starts at the sign's left edge
    EXPECT_NEAR(img.y, (140.0 - 95.0) * c, 1e-9);
    // Inverted: the ink comes out dark on light paper.
    auto grey = scan::decode_grey(img.png);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->pixels[10 * 35 + 5], 25);
    EXPECT_EQ(grey->pixels[0], 235);
}

TEST(FicheBuild, MeasuresFromNamedLetters) {
    test::EnvGuard guard({"FICHE_DEBUG"});
    // x-height letters 25 px, ascender letters 40 px, capitals 36 px, descender letters dropping
    // 10 px, on one baseline (y = 140).
    CardReading r;
    CardLine line;
    const struct {
        const char* name;
        std::uint64_t top, bottom;
    } letters[] = {{"n", 115, 140}, {"x", 115, 140}, {"b", 100, 140}, {"l", 100, 140}, {"H", 104, 140},
                   {"E", 104, 140}, {"p", 115, 150}, {"u", 115, 140}, {"a", 115, 140}};
    std::uint64_t x = 100;
    for (std::size_t i = 0; i < std::size(letters); ++i) {
        r.blobs.push_back(block(x, letters[i].top, x + 25, letters[i].bottom));
        line.signs.push_back(Sign{{i}, x, x + 25, letters[i].top, letters[i].bottom});
        NamedSign n;
        n.text = n.glyph = letters[i].name;
        n.sign = i;
        line.named.push_back(n);
        x += 33;
    }
    r.lines.push_back(line);
    ::setenv("FICHE_DEBUG", "1", 1);
    ::testing::internal::CaptureStderr();
    const auto built = build_with(r, nullptr, scan::VecParams{}, false, 0, go_on);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ligne 0 : 9 signes, 9 nommés, grands 40 px, graisse 14.6, corps 0\n");
    ASSERT_TRUE(built);
    // s = 1000 / (40 + 10)
    EXPECT_EQ(built->scale, 20.0);
    EXPECT_EQ(built->cap_height, 720.0);
    EXPECT_EQ(built->x_height, 500.0);
    // The tallest and deepest glyphs plus 10: 810 above, 210 below; 1020 < 1250, so the 280
    // units up to 1300 are shared 60 % above and 40 % below.
    EXPECT_EQ(built->ascender, 978.0);
    EXPECT_EQ(built->descender, -322.0);
}

TEST(FicheFont, IntoFont) {
    const auto empty = build_with(CardReading{}, nullptr, scan::VecParams{}, false, 0, go_on);
    model::Font font = into_font(*empty, CardNaming{"", "Moi", "", "", ""});
    ASSERT_EQ(font.glyphs.size(), 2u);
    EXPECT_EQ(font.glyphs[0].name, ".notdef");
    EXPECT_EQ(font.glyphs[0].layers.at("m01").width, 500.0);
    EXPECT_EQ(font.glyphs[1].name, "space");
    EXPECT_EQ(font.glyphs[1].unicodes, (std::vector<std::uint32_t>{0x20}));
    EXPECT_EQ(font.glyphs[1].layers.at("m01").width, 250.0);
    EXPECT_TRUE(font.boards.empty());
    EXPECT_EQ(font.info.family, "");
    EXPECT_EQ(font.info.designer, "Moi");
    EXPECT_EQ(font.info.copyright, model::Info{}.copyright);
    EXPECT_EQ(font.info.version_major, 1);
    EXPECT_EQ(font.info.upm, 1000);
    ASSERT_EQ(font.masters.size(), 1u);
    EXPECT_EQ(font.masters[0].ascender, 948.0);
    EXPECT_EQ(font.masters[0].descender, -352.0);
    EXPECT_EQ(font.masters[0].cap_height, 720.0);

    const CardReading r = card_line({{100, 130}, {140, 170}, {180, 210}}, {"a", "", "b"});
    const auto built = build_with(r, nullptr, scan::VecParams{}, false, 0, go_on);
    font = into_font(*built, CardNaming{"Carte", "", "", "© moi", "OFL"});
    ASSERT_EQ(font.glyphs.size(), 4u);
    EXPECT_EQ(font.glyph_for_char('b'), std::optional<std::size_t>(3));
    EXPECT_EQ(font.info.copyright, "© moi");
    ASSERT_EQ(font.boards.size(), 1u);
    EXPECT_EQ(font.boards[0].name, LEFTOVERS_BOARD);
    EXPECT_EQ(font.boards[0].items.size(), 1u);
}

TEST(FicheFont, InstallIntoAnOpenFont) {
    const CardReading r = card_line({{100, 130}, {140, 170}, {180, 210}}, {"a", "", "q"});
    const auto built = build_with(r, nullptr, scan::VecParams{}, false, 0, go_on);
    ASSERT_TRUE(built);
    model::Font font;
    font.add_glyph(model::Glyph::make("a.alt", 'a'));
    model::Glyph space = model::Glyph::make("space");  // no code point
    font.add_glyph(std::move(space));
    font.glyphs[0].layers.at("m01").anchors.push_back(model::Anchor{"top", 10, 20});
    font.reindex();
    EXPECT_EQ(install(font, "m01", *built, true), 2u);
    EXPECT_FALSE(font.glyph_index("a"));
    EXPECT_EQ(font.glyphs[0].layers.at("m01").contours, built->glyphs[0].layer.contours);
    EXPECT_EQ(font.glyphs[0].layers.at("m01").anchors.size(), 1u);  // the rest of the layer stays
    ASSERT_TRUE(font.glyph_index("q"));
    EXPECT_EQ(font.glyph("q")->unicodes, (std::vector<std::uint32_t>{'q'}));
    EXPECT_EQ(std::count_if(font.glyphs.begin(), font.glyphs.end(),
                            [](const model::Glyph& g) { return g.name == "space"; }),
              1);
    EXPECT_EQ(font.masters[0].ascender, built->ascender);
    EXPECT_EQ(font.boards.size(), 1u);
    // Twice: one board, with the second build's leftovers; a build without leftovers removes it.
    install(font, "m01", *built, false);
    EXPECT_EQ(font.boards.size(), 1u);
    const auto clean = build_with(card_line({{100, 130}}, {"a"}), nullptr, scan::VecParams{}, false, 0, go_on);
    install(font, "m01", *clean, false);
    EXPECT_TRUE(font.boards.empty());
    // A font with no space at all gets one.
    model::Font bare;
    install(bare, "m01", *clean, false);
    ASSERT_TRUE(bare.glyph_index("space"));
    EXPECT_EQ(bare.glyph("space")->layers.at("m01").width, 250.0);
}

TEST(FicheReport, KeysAndStatus) {
    Built built;
    CardReading reading;
    json::Value v = report(reading, built);
    EXPECT_EQ(v.find("statut")->data, json::Value("rien de nommé").data);
    EXPECT_EQ(json::write_compact(*v.find("glyphes")), "[]");
    EXPECT_EQ(json::write_compact(*v.find("nb_glyphes")), "0");

    const auto names = [](std::string_view letters) {
        Built b;
        for (char c : letters) b.glyphs.push_back(BuiltGlyph{std::string(1, c), c, {}, {}});
        return b;
    };
    struct Row {
        std::string letters;
        const char* status;
    };
    const std::string caps = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", lower = "abcdefghijklmnopqrstuvwxyz";
    const Row rows[] = {{caps + lower, "complet"}, {caps, "capitales seules"}, {lower, "partiel"},
                        {caps.substr(1) + lower, "partiel"}};
    for (const Row& r : rows)
        EXPECT_EQ(json::write_compact(*report(reading, names(r.letters)).find("statut")),
                  "\"" + std::string(r.status) + "\"")
            << r.letters;
    // ff is not f.
    Built ligature = names(caps + lower.substr(0, 5) + lower.substr(6));
    ligature.glyphs.push_back(BuiltGlyph{"ff", std::nullopt, {}, {}});
    EXPECT_EQ(json::write_compact(*report(reading, ligature).find("statut")), "\"capitales seules\"");
}

TEST(FicheReport, WholeObject) {
    CardReading reading;
    CardLine line;
    line.signs.resize(3);
    line.kind = KIND_TRANSCRIBED;
    line.reading = LineReading{0, "abc", 0.5, {"c"}, 1, true};
    reading.lines.push_back(line);
    reading.unplaced_text.emplace_back(0, "xyz");
    reading.untranscribed.push_back(BandReport{20, 18, 1, 2, 3, 4});
    reading.cuts = 2;
    Built built;
    built.glyphs.push_back(BuiltGlyph{"a", U'a', {}, {}});
    built.class_scales = {12.5, std::nan("")};
    built.scale = std::numeric_limits<double>::infinity();
    built.ascender = 900, built.descender = -300, built.cap_height = 700, built.x_height = 500;
    EXPECT_EQ(json::write_compact(report(reading, built)),
              R"({"alignement":[{"cost":0.5,"flagged":true,"missing":["c"],"text":"abc","text_line":0,"unnamed":1}],)"
              R"("coupes":2,"echelle_unites_par_px":null,"echelles_par_corps":[12.5,null],"glyphes":["a"],)"
              R"("lignes":[3],"lignes_du_texte_non_placees":[{"ligne":1,"texte":"xyz"}],)"
              R"("lignes_non_transcrites":[{"signs":20,"tall":18,"x0":1,"x1":3,"y0":2,"y1":4}],)"
              R"("metriques":{"ascender":900.0,"cap_height":700.0,"descender":-300.0,"line_gap":0.0,"x_height":500.0},)"
              R"("nb_glyphes":1,"restes":0,"sortes":["transcrit"],"statut":"partiel"})");
}

TEST(FicheReport, PrettyJsonFile) {
    json::Value v = json::Value::object();
    v["b"] = json::Value::array();
    v["a"].push(1);
    v["a"].push(json::Value::object());
    v["c"]["z"] = "é";
    v["c"]["y"] = std::nan("");
    EXPECT_EQ(json::write_pretty(v),
              "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": [],\n  \"c\": {\n    \"y\": null,\n    \"z\": \"é\"\n  }\n}");
    test::TempDir dir;
    ASSERT_TRUE(json::write_pretty_file(dir / "card.rapport.json", v));
    EXPECT_EQ(test::read_file(dir / "card.rapport.json"), json::write_pretty(v) + "\n");
    EXPECT_FALSE(json::write_pretty_file(dir / "missing" / "x.json", v));
}

TEST(FicheReport, TranscriptionFile) {
    test::TempDir dir;
    const auto set = dir.path() / "cards" / "set";
    std::filesystem::create_directories(set);
    const auto image = set / "card7.png";
    EXPECT_FALSE(text_for(image));
    test::write_file(dir.path() / "cards" / "transcription.txt", "grand");
    EXPECT_EQ(text_for(image)->path, dir.path() / "cards" / "transcription.txt");
    test::write_file(set / "transcription.txt", "dossier");
    EXPECT_EQ(text_for(image)->text, "dossier");
    test::write_file(set / "card7.txt", "bad \xff utf-8");
    EXPECT_EQ(text_for(image)->text, "dossier");  // not text: passed over
    test::write_file(set / "card7.txt", "abc\n");
    const auto found = text_for(image);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, set / "card7.txt");
    EXPECT_EQ(found->text, "abc\n");
}

TEST(FicheFont, FromImageErrors) {
    // Not an image, a blank sheet, and a progress that stops at once.
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    EXPECT_FALSE(font_from_image(junk, "", CardNaming{}, scan::VecParams{}, go_on));
    scan::GreyImage blank{300, 200, std::vector<std::uint8_t>(300 * 200, 255)};
    const auto png = scan::encode_grey_png(blank);
    EXPECT_EQ(font_from_image(*png, "", CardNaming{}, scan::VecParams{}, go_on).error(), "aucune ligne de caractères");
    const scan::Specimen card = test::card_of_rows({20}, 48, false);
    scan::GreyImage grey{static_cast<std::uint32_t>(card.w), static_cast<std::uint32_t>(card.h), card.pixels};
    const auto card_png = scan::encode_grey_png(grey);
    EXPECT_EQ(font_from_image(*card_png, "nnnnnnnnnnnnnnnnnnnn", CardNaming{}, scan::VecParams{},
                              [](std::uint64_t, std::uint64_t) { return false; })
                  .error(),
              "interrompu");
    const auto made = font_from_image(*card_png, "nnnnnnnnnnnnnnnnnnnn", CardNaming{"Arches"}, scan::VecParams{}, go_on);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->font.info.family, "Arches");
    EXPECT_EQ(made->built.glyphs.size(), 1u);  // twenty signs named n: one glyph, the rest loose
    EXPECT_EQ(made->built.loose.size(), 19u);
}

}  // namespace
}  // namespace quillery::fiche
