// The text of the preview: paragraphs and their direction, greedy wrapping with a stub
// measure, the waterfall's locations, the sample texts chosen for a font, the composed
// specimen sheet, the options row's instance match and squeeze, and the raster panel's
// pixel sizes and keys.
#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "app/ui/preview/preview.h"
#include "app/ui/raster/raster.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using ui::preview::Dir;
using ui::preview::Line;

// Every byte 10 points wide: widths are easy to read.
float ten_per_byte(std::string_view run) { return 10.f * static_cast<float>(run.size()); }

TEST(PreviewLayout, WrapsGreedilyAtSpaces) {
    struct Case {
        const char* text;
        float wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aa bb cc", 1000.f, {"aa bb cc"}},
        // 20 + 5 + 20 = 45 fits in 45, the third word does not.
        {"aa bb cc", 45.f, {"aa bb", "cc"}},
        {"aa bb cc", 44.f, {"aa", "bb", "cc"}},
        // A word wider than the width stands alone on its line.
        {"a enormousword b", 30.f, {"a", "enormousword", "b"}},
        // Runs of spaces and spaces at either end give no empty word.
        {"  aa   bb  ", 1000.f, {"aa bb"}},
        {"", 100.f, {""}},
        {"   ", 100.f, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::preview::wrap_paragraph(c.text, ten_per_byte, c.wrap, 5.f), c.lines) << c.text << " @" << c.wrap;
    }
}

TEST(PreviewLayout, ParagraphsAndTheirDirections) {
    const auto lines = ui::preview::layout_lines("Hello\r\n\nשלום עולם\n", Dir::Auto, ten_per_byte, 1000.f, 5.f);
    const std::vector<Line> expected = {{"Hello", Dir::Ltr}, {"", Dir::Ltr}, {"שלום עולם", Dir::Rtl}};
    EXPECT_EQ(lines, expected);
    // A fixed direction wins over the characters.
    const auto fixed = ui::preview::layout_lines("abc", Dir::Rtl, ten_per_byte, 1000.f, 5.f);
    EXPECT_EQ(fixed, (std::vector<Line>{{"abc", Dir::Rtl}}));
    // The empty text gives one empty line; digits alone are not strong.
    EXPECT_EQ(ui::preview::layout_lines("", Dir::Auto, ten_per_byte, 100.f, 5.f), (std::vector<Line>{{"", Dir::Ltr}}));
    EXPECT_EQ(ui::preview::paragraph_direction("123 سلام", Dir::Auto), Dir::Rtl);
    EXPECT_EQ(ui::preview::paragraph_direction("123", Dir::Auto), Dir::Ltr);
}

TEST(PreviewLayout, WaterfallStepsAndLocations) {
    const sfnt::CompiledAxis axis{"wght", 100.f, 400.f, 900.f};
    std::vector<std::string> labels;
    for (int i = 0; i <= 6; ++i) labels.push_back(fmt::format("{:.0f}", ui::preview::waterfall_value(axis, i)));
    EXPECT_EQ(labels, (std::vector<std::string>{"100", "233", "367", "500", "633", "767", "900"}));
    // Every step copies the other axes; the first axis takes the step's value.
    const auto locations = ui::preview::waterfall_locations({{"wght", 400.f}, {"wdth", 80.f}}, axis);
    ASSERT_EQ(locations.size(), 7u);
    EXPECT_FLOAT_EQ(locations[6][0].value, 900.f);
    EXPECT_FLOAT_EQ(locations[6][1].value, 80.f);
    // A location without the tag stays as it was.
    EXPECT_EQ(ui::preview::location_with({{"wdth", 1.f}}, "wght", 5.f), (ui::preview::AxisValues{{"wdth", 1.f}}));
}

TEST(PreviewLayout, MeasuringShapesEachRunOncePerContext) {
    auto bytes = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf");
    ASSERT_TRUE(bytes);
    auto compiled = sfnt::Compiled::create(ui::preview::Bytes(bytes->begin(), bytes->end()));
    ASSERT_TRUE(compiled);
    ui::preview::MeasureContext measure;
    measure.compiled = &*compiled;
    measure.scale = 0.1f;
    const float plain = ui::preview::measure_word(measure, "Type");
    EXPECT_GT(plain, 0.f);
    EXPECT_EQ(measure.cache.size(), 1u);
    // Tracking adds to every glyph's advance, so it changes the width.
    ui::preview::MeasureContext tracked = measure;
    tracked.cache.clear();
    tracked.tracking = 100.f;
    EXPECT_FLOAT_EQ(ui::preview::measure_word(tracked, "Type"), plain + 4 * 100.f * 0.1f);
    // The widest over locations; none gives 0.
    const std::vector<std::vector<sfnt::VariationSetting>> none;
    ui::preview::WidestContext widest{none, &*compiled, {}, Dir::Ltr, 0.f, 0.1f};
    EXPECT_EQ(ui::preview::measure_word_widest(widest, "Type"), 0.f);
}

model::Font font_with(std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    model::Font font;
    for (auto [first, last] : ranges) {
        for (char32_t c = first; c <= last; ++c) font.add_glyph(model::Glyph::make(fmt::format("u{:04X}", static_cast<unsigned>(c)), c));
    }
    font.reindex();
    return font;
}

TEST(PreviewSamples, ScriptChoice) {
    // 19 ASCII letters and 12 Cyrillic capitals: Cyrillic.
    auto cyrillic = ui::preview::script_samples(font_with({{'a', 's'}, {0x0410, 0x041B}}));
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->english_label, "Cyrillic script");
    EXPECT_EQ(cyrillic->letters.size(), 12u);
    // 20 ASCII letters: Latin, no sample.
    EXPECT_FALSE(ui::preview::script_samples(font_with({{'a', 't'}, {0x0410, 0x041B}})));
    // 15 Hebrew and 15 Greek: the later script of the table wins the tie.
    auto tie = ui::preview::script_samples(font_with({{0x05D0, 0x05DE}, {0x0391, 0x039F}}));
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->french_label, "Écriture grecque");
    // 9 and 9: no script reaches 10, the font's own letters are the sample.
    auto own = ui::preview::script_samples(font_with({{0x05D0, 0x05D8}, {0x0391, 0x0399}}));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->english_label, "Letters of the font");
    EXPECT_EQ(own->letters.size(), 18u);
    // Seven letters past U+00A9: five, a space, two.
    auto seven = ui::preview::script_samples(font_with({{0x00C0, 0x00C6}}));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->text, "ÀÁÂÃÄ ÅÆ");
    // Figures and punctuation only: nothing.
    EXPECT_FALSE(ui::preview::script_samples(font_with({{'0', '9'}, {'!', '/'}})));
}

TEST(PreviewSamples, GlyphsNotExportedDoNotCount) {
    model::Font font = font_with({{0x0391, 0x039F}});
    for (auto& glyph : font.glyphs) glyph.export_ = false;
    EXPECT_FALSE(ui::preview::script_samples(font));
}

TEST(PreviewSamples, SampleForFont) {
    const model::Font latin = font_with({{'a', 'z'}});
    EXPECT_FALSE(ui::preview::sample_for_font(latin, "The quick fox"));
    const model::Font greek = font_with({{0x0391, 0x03A1}});
    auto replaced = ui::preview::sample_for_font(greek, "The quick fox");
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->starts_with("Ξεσκεπάζω"));
    EXPECT_NE(replaced->find("\nΑ Β Γ"), std::string::npos);
}

TEST(PreviewSamples, HistoryTableHoldsItsLimits) {
    const auto rows = ui::preview::history();
    ASSERT_EQ(rows.size(), 26u);
    auto chars = [](std::string_view s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    for (const auto& row : rows) {
        for (std::string_view title : {row.french_title, row.english_title}) {
            EXPECT_GE(chars(title), 10u) << title;
            EXPECT_LE(chars(title), 29u) << title;
        }
        for (std::string_view text : {row.french_text, row.english_text}) {
            EXPECT_GE(text.size(), 90u) << text;
            EXPECT_LE(text.size(), 170u) << text;
        }
    }
    EXPECT_EQ(rows[22].english_title, "Cicero, pica, point");
    EXPECT_EQ(rows[25].french_title, "Diacritiques");
    EXPECT_EQ(std::string(ui::preview::history_title(true, 23)), "f ligatures");
}

TEST(PreviewSheet, LatinFontShowsTheHistory) {
    auto bytes = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf");
    ASSERT_TRUE(bytes);
    auto compiled = sfnt::Compiled::create(ui::preview::Bytes(bytes->begin(), bytes->end()));
    ASSERT_TRUE(compiled);
    model::Font font = font_with({{'A', 'Z'}, {'a', 'z'}});
    font.info.family = "Essai";
    ui::preview::SheetInput input;
    input.font = &font;
    input.master_id = font.masters.front().id;
    input.compiled = &*compiled;
    input.available_width = 300.f;
    input.english = true;
    const auto sheet = ui::preview::compose_sheet(input);
    EXPECT_EQ(sheet.page_width, 520.f);
    std::vector<std::string> labels;
    for (const auto& item : sheet.items) {
        if (item.kind == ui::preview::SheetItem::Kind::Text) labels.push_back(item.text);
    }
    ASSERT_EQ(labels.size(), 1u + 26u + 1u);
    EXPECT_EQ(labels[0], "ESSAI · REGULAR · 52 GLYPHS · SPECIMEN SET BY QUILLERY");
    EXPECT_EQ(labels[1], "GUTENBERG’S BIBLE, 1455 · 64\u00a0PX");
    // Sizes cycle 64, 48, 38, 30, 24, 19.
    EXPECT_EQ(labels[2], ui::preview::upper(std::string(ui::preview::history()[1].english_title)) + " · 48\u00a0PX");
    EXPECT_EQ(labels[7], ui::preview::upper(std::string(ui::preview::history()[6].english_title)) + " · 64\u00a0PX");
    EXPECT_EQ(labels.back(), "RUNNING PARAGRAPH · 15\u00a0PX");
    // Every glyph lies within the page's margins.
    for (const auto& item : sheet.items) {
        if (item.kind != ui::preview::SheetItem::Kind::Glyph) continue;
        EXPECT_GE(item.x, 60.f - 1e-3f);
        EXPECT_LE(item.x, sheet.page_width - 60.f + 1e-3f);
    }
    EXPECT_GT(sheet.page_height, 1000.f);
    input.available_width = 5000.f;
    EXPECT_EQ(ui::preview::compose_sheet(input).page_width, 1180.f);
}

const sfnt::Compiled& preview_layout_dejavu() {
    static const sfnt::Compiled font = [] {
        auto bytes = files::read_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!bytes) throw std::runtime_error("DejaVu Sans is not installed");
        return std::move(*sfnt::Compiled::create(ui::preview::Bytes(bytes->begin(), bytes->end())));
    }();
    return font;
}

TEST(PreviewSheet, BlocksBreakAtSpacesAndRightToLeftLinesSitFlushRight) {
    const sfnt::Compiled& font = preview_layout_dejavu();
    ui::preview::BlockContext block;
    block.compiled = &font;
    block.upm = static_cast<float>(font.units_per_em());
    block.content_width = 200.f;
    block.margin = 60.f;
    block.ascent_factor = 1.f;
    block.line_factor = 1.5f;
    std::vector<ui::preview::SheetItem> items;
    float y = 0.f;
    ui::preview::set_block(block, "דג סקרן שט בים מאוכזב ולפתע מצא חברה", items, y, false, 24.f);
    ASSERT_FALSE(items.empty());
    // Several lines, each 1.5 × size below the last; the rightmost glyph of every line
    // ends at the content's right edge.
    std::map<float, float> right_edge;  // baseline → furthest x
    for (const auto& item : items) right_edge[item.y] = std::max(right_edge[item.y], item.x);
    EXPECT_GE(right_edge.size(), 2u);
    EXPECT_FLOAT_EQ(y, 1.5f * 24.f * static_cast<float>(right_edge.size()));
    for (const auto& [baseline, x] : right_edge) {
        EXPECT_GT(x, 60.f + 200.f - 40.f) << baseline;
        EXPECT_LE(x, 60.f + 200.f) << baseline;
    }
    // Characters the font lacks vanish; a block of nothing adds nothing.
    items.clear();
    y = 10.f;
    ui::preview::set_block(block, "\U000F0000\U000F0001", items, y, false, 24.f);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(y, 10.f);
    // A title wider than the content shrinks to fit, never below 12 points.
    ui::preview::set_block(block, "Typographie", items, y, true, 112.f);
    ASSERT_FALSE(items.empty());
    EXPECT_LT(items.front().size, 112.f);
    EXPECT_GE(items.front().size, 12.f);
}

TEST(PreviewPanel, InstanceMatch) {
    const model::Location at400{{"wght", 400.0}};
    EXPECT_TRUE(ui::preview::instance_matches(at400, {{"wght", 400.3f}}));
    EXPECT_FALSE(ui::preview::instance_matches(at400, {{"wght", 400.6f}}));
    EXPECT_FALSE(ui::preview::instance_matches(at400, {}));
    EXPECT_FALSE(ui::preview::instance_matches(at400, {{"wdth", 400.f}}));
    EXPECT_TRUE(ui::preview::instance_matches({}, {}));
}

TEST(PreviewPanel, SqueezeGrowsAtOnceAndRelaxesSlowly) {
    // 30 points too wide: 34 at once, and the frame is laid out again.
    auto grown = ui::preview::next_squeeze(30.f, 0.f);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->value, 34.f);
    EXPECT_TRUE(grown->discard);
    // Once it fits it stays; it relaxes only when more than 60 points are free.
    EXPECT_FALSE(ui::preview::next_squeeze(-2.f, 34.f));
    EXPECT_FALSE(ui::preview::next_squeeze(-60.f, 34.f));
    auto relaxed = ui::preview::next_squeeze(-70.f, 34.f);
    ASSERT_TRUE(relaxed);
    EXPECT_EQ(relaxed->value, 24.f);
    EXPECT_FALSE(relaxed->discard);
    // Never above 260, never below 0.
    EXPECT_EQ(ui::preview::next_squeeze(500.f, 100.f)->value, 260.f);
    EXPECT_FALSE(ui::preview::next_squeeze(10.f, 260.f));
    EXPECT_EQ(ui::preview::next_squeeze(-500.f, 10.f)->value, 0.f);
}

TEST(RasterPanel, PixelSizes) {
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(ui::raster::pixel_sizes("12 12 9 12"), (V{12, 9, 12}));
    EXPECT_EQ(ui::raster::pixel_sizes("10px,11;12"), (V{10, 11, 12}));
    EXPECT_EQ(ui::raster::pixel_sizes("3 100 200"), (V{9, 11, 13, 16}));
    EXPECT_EQ(ui::raster::pixel_sizes(""), (V{9, 11, 13, 16}));
    EXPECT_EQ(ui::raster::pixel_sizes("10 11 12 13 14 15 16 17 18 19"), (V{10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(ui::raster::pixel_sizes("99999999999 12"), (V{12}));
}

TEST(RasterPanel, KeysAndLines) {
    const std::vector<sfnt::VariationSetting> at400{{"wght", 400.f}};
    const std::vector<sfnt::VariationSetting> at700{{"wght", 700.f}};
    const std::vector<sfnt::FeatureSetting> features{{"liga", true}, {"ss01", false}, {"kern", true}};
    const std::string key = ui::raster::raster_key(3, at400, features, 0.f, Dir::Auto, 420.f, "Hello");
    EXPECT_TRUE(key.starts_with("3|"));
    EXPECT_NE(key.find("|liga,kern|"), std::string::npos);
    EXPECT_NE(key.find("|auto|"), std::string::npos);
    EXPECT_NE(key, ui::raster::raster_key(3, at700, features, 0.f, Dir::Auto, 420.f, "Hello"));
    EXPECT_NE(key, ui::raster::raster_key(3, at400, features, 1.f, Dir::Auto, 420.f, "Hello"));
    EXPECT_NE(key, ui::raster::raster_key(3, at400, features, 0.f, Dir::Auto, 421.f, "Hello"));
    // Twenty lines: the first twelve.
    std::string text;
    for (int i = 0; i < 20; ++i) text += fmt::format("line {}\n", i);
    const std::string kept = ui::raster::first_lines(text);
    EXPECT_TRUE(kept.ends_with("line 11"));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 11);
    // A narrow panel still wraps at four ems.
    EXPECT_FLOAT_EQ(ui::raster::wrap_width(60.f, 1.f, 16, 1000.f), 4000.f);
}

TEST(RasterPanel, TextureIsPremultipliedWhite) {
    hint::LinesRaster raster;
    raster.width = 4;
    raster.height = 1;
    raster.coverage = {0.f, 0.5f, 1.5f, -1.f};
    const auto rgba = ui::raster::texture_rgba(raster);
    ASSERT_EQ(rgba.size(), 16u);
    EXPECT_EQ(rgba[4], 128);  // 127.5 rounds away from zero
    EXPECT_EQ(rgba[7], 128);
    EXPECT_EQ(rgba[8], 255);
    EXPECT_EQ(rgba[12], 0);
}

TEST(RasterPanel, HintJobFollowsTheCompiledFont) {
    auto bytes = files::read_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf");
    ASSERT_TRUE(bytes);
    ui::preview::PreviewState state;
    ASSERT_TRUE(ui::preview::install_compiled(true, state, ui::preview::Bytes(bytes->begin(), bytes->end())));
    state.compiled_revision = 4;
    // Not found: no job.
    ui::raster::start_hint_job(true, state, false, {}, {});
    EXPECT_FALSE(state.hint_job);
    int calls = 0;
    auto fail = [&](std::span<const std::uint8_t>) -> std::expected<ui::preview::Bytes, std::string> {
        ++calls;
        return std::unexpected(std::string("ttfautohint : bad font"));
    };
    ui::raster::start_hint_job(true, state, true, {}, fail);
    ASSERT_TRUE(state.hint_job);
    ui::preview::wait_for_workers();
    ui::raster::poll_hint_job(true, state);
    EXPECT_FALSE(state.hint_job);
    EXPECT_EQ(state.hinted_revision, 4u);
    EXPECT_EQ(state.hint_error, "ttfautohint : bad font");
    // The same revision does not start another job; a new one does.
    ui::raster::start_hint_job(true, state, true, {}, fail);
    EXPECT_FALSE(state.hint_job);
    state.compiled_revision = 5;
    ui::raster::start_hint_job(true, state, true, {}, [](std::span<const std::uint8_t> in) -> std::expected<ui::preview::Bytes, std::string> {
        return ui::preview::Bytes(in.begin(), in.end());
    });
    ui::preview::wait_for_workers();
    ui::raster::poll_hint_job(true, state);
    EXPECT_EQ(state.hinted_revision, 5u);
    EXPECT_FALSE(state.hint_error);
    ASSERT_TRUE(state.hinted_font);
    EXPECT_EQ(state.hinted_font->size(), bytes->size());
    EXPECT_EQ(calls, 1);
}

// A glyph whose one closed contour of 50,000 nodes winds 19 times round itself: its whole
// mesh held the Preview's frame for some twenty seconds. The Preview fills it within the
// cells' point budget, as the font view and the Board view do, by its thinned stand-in.
TEST(PreviewShapes, AWindingContourIsFilledWithinTheCellsBudget) {
    model::Font font;
    const std::string master = font.masters.front().id;
    model::Glyph g = model::Glyph::make("winding", 0xE000);
    model::Layer& layer = g.layers[master];
    layer.width = 1000;
    model::Contour c;
    c.closed = true;
    constexpr int nodes = 50000;
    for (int i = 0; i < nodes; ++i) {
        const double t = 2.0 * 3.141592653589793 * 19.0 * i / nodes;
        c.nodes.push_back(model::Node{500 + 400 * std::cos(t), 350 + 400 * std::sin(t), model::NodeKind::Line});
    }
    layer.contours.push_back(std::move(c));
    font.add_glyph(std::move(g));
    font.reindex();
    auto bytes = compile::compile(font);
    ASSERT_TRUE(bytes) << bytes.error().message_in(true);
    auto compiled = sfnt::Compiled::create(std::move(*bytes));
    ASSERT_TRUE(compiled);
    const auto shaped = compiled->shape_in("\uE000", {}, {});
    ASSERT_EQ(shaped.size(), 1u);
    const ui::draw::ColouredList shapes = ui::preview::compiled_glyph_shapes(*compiled, shaped.front().glyph, {}, 0.25f);
    ASSERT_EQ(shapes->size(), 1u);
    const ui::draw::FillMesh& mesh = shapes->front().mesh;
    EXPECT_FALSE(mesh.empty());
    EXPECT_LE(mesh.vertex_count(), ui::draw::GlyphMeshCache::cell_point_budget + 64);
}

}  // namespace
}  // namespace quillery
