// Shaping through the compiled font beside HarfBuzz called directly on the same font, with the
// same runs and features (one buffer per run), static and at wght 700. The goal is at most 1.2
// times HarfBuzz's time: what the compiled font adds (directional runs, feature checks, a
// variation instance per call, the glyph records) must stay small next to shaping itself.
#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/sfnt/sfnt.h"

namespace {

using namespace quillery;

// A path that cannot be opened gives an empty vector rather than an error, so a missing file only
// shows in make, through the result of Compiled::create.
std::vector<std::uint8_t> read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The escapes are raw UTF-8 bytes, with some accents given as separate combining marks after their
// base letter. A hex escape takes in every hex digit that follows it, so a digit or a letter from
// a to f right after one needs the literal split there.
const std::vector<std::string> latin_texts = {
    "Office affluent flyer, fjord: WAVE AVATAR Tokyo ffi. Cafe\xCC\x81 nai\xCC\x88ve ga\xCC\x8A\xCC\x81rd 1/2",
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5, "
    "\xCE\x91\xCE\xA5\xCE\xA4\xCE\x9F\xCE\x9A\xCE\x99\xCE\x9D\xCE\x97\xCE\xA4\xCE\x9F",
    "\xD0\xA1\xD1\x8A\xD0\xB5\xD0\xB4\xD0\xB8\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\xD1\x82\xD0\xBE "
    "\xD0\xB1\xD0\xB3\xD0\xB4\xD0\xB6\xD0\xB7\xD0\xB8\xD0\xB9\xD0\xBA\xD0\xBB\xD0\xBF\xD1\x82\xD1\x86\xD1\x88",
    "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t: \xE1\xBA\xA4 \xE1\xBA\xA6 \xE1\xBA\xA8 \xE1\xBA\xAA \xE1\xBA\xAC A\xCC\x82\xCC\x81",
    "The quick brown fox jumps over the lazy dog; AVOW Tj Te Yo.",
};

// Right-to-left words stand among Latin words and digits, so that one text can give several
// directional runs and raw_runs more than one buffer.
const std::vector<std::string> mixed_texts = {
    "The word \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2026 and \xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D, fine!",
    "Read \xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD9\xA1\xD9\xA2\xD9\xA3 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 45",
    "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 office 12 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87",
};

const std::vector<sfnt::FeatureSetting> features = {{"liga", true}, {"kern", true}, {"ss01", false}};

// A null font marks a fixture that failed to load. raw and texts are then null as well, so each
// benchmark checks font before it touches the others.
struct Fixture {
    std::unique_ptr<sfnt::Compiled> font;
    hb_font_t* raw = nullptr;  // at the bench's location
    std::vector<sfnt::VariationSetting> variations;
    const std::vector<std::string>* texts = nullptr;
};

// The address of texts is kept, so the vector must outlive the fixture. A weight of 0 leaves
// variations empty and the font at its default location.
Fixture make(const std::filesystem::path& path, float weight, const std::vector<std::string>& texts) {
    Fixture f;
    auto compiled = sfnt::Compiled::create(read(path));
    if (!compiled) return f;
    f.font = std::make_unique<sfnt::Compiled>(std::move(*compiled));
    // The sub-font shares the parent's face but holds its own variation settings, so setting the
    // weight on it leaves the font inside Compiled as it was.
    f.raw = hb_font_create_sub_font(static_cast<hb_font_t*>(f.font->reader().shaping_font()));
    // Without its own OpenType functions a sub-font asks its parent for metrics, and the advances
    // would then be those of the parent's location, not of the weight set below.
    hb_ot_font_set_funcs(f.raw);
    if (weight > 0) {
        f.variations = {{"wght", weight}};
        const hb_variation_t v{HB_TAG('w', 'g', 'h', 't'), weight};
        hb_font_set_variations(f.raw, &v, 1);
    }
    f.texts = &texts;
    return f;
}

std::filesystem::path source_sans_file(const char* name) { return std::filesystem::path(QUILLERY_CORPUS_DIR) / "source-sans" / name; }

// The first call builds all three fixtures, before the caller's timed loop starts. The index must
// be 0 to 2, in the same order as labels; a font missing on this machine skips only its own rows.
Fixture& fixture(int which) {
    static Fixture fixtures[] = {
        make(source_sans_file("SourceSans3-Regular.ttf"), 0, latin_texts),
        make(source_sans_file("SourceSans3VF-Upright.ttf"), 700, latin_texts),
        make("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, mixed_texts),
    };
    return fixtures[which];
}

const char* const labels[] = {"static", "wght700", "mixed"};

// HarfBuzz alone, as the compiled font would call it: the same runs and features, one buffer per
// run, the glyphs copied out.
void raw_runs(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    if (!f.font) return state.SkipWithError("font missing");
    state.SetLabel(labels[state.range(0)]);
    // Features and runs are prepared before the loop, so the timing covers buffers, shaping and
    // copying but not the directional analysis, which runs_only measures.
    const std::vector<sfnt::ShaperFeature> converted = sfnt::shaper_features(features);
    std::vector<hb_feature_t> feats;
    for (const auto& c : converted) feats.push_back({c.tag, c.value, c.start, c.end});
    std::vector<bidi::Runs> runs;
    for (const std::string& t : *f.texts) runs.push_back(bidi::runs(t, bidi::Dir::Auto));
    for (auto _ : state) {
        for (std::size_t i = 0; i < f.texts->size(); ++i) {
            const std::string& text = (*f.texts)[i];
            std::vector<sfnt::ShapedGlyph> out;
            for (const bidi::Run& run : runs[i].runs) {
                hb_buffer_t* b = hb_buffer_create();
                // The whole text goes in with an offset and a length, so HarfBuzz sees the
                // characters around the run and clusters stay byte offsets into the full text. A
                // run from 9 to 17 passes offset 9 and length 8, and its clusters start from 9,
                // not 0.
                hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.start),
                                   static_cast<int>(run.end - run.start));
                hb_buffer_set_direction(b, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                if (run.script == bidi::script_arabic) hb_buffer_set_script(b, HB_SCRIPT_ARABIC);
                if (run.script == bidi::script_hebrew) hb_buffer_set_script(b, HB_SCRIPT_HEBREW);
                // Guessing fills in only what is still unset, so the direction and script set
                // above stand. It must come before hb_shape, which needs a direction.
                hb_buffer_guess_segment_properties(b);
                hb_shape(f.raw, b, feats.data(), static_cast<unsigned>(feats.size()));
                unsigned n = 0;
                const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
                const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
                // After shaping, codepoint holds a glyph index, not a character. Both arrays
                // belong to the buffer, so they are copied before it is destroyed.
                for (unsigned g = 0; g < n; ++g)
                    out.push_back({double(pos[g].x_advance), double(pos[g].x_offset), double(pos[g].y_offset),
                                   info[g].codepoint, info[g].cluster});
                hb_buffer_destroy(b);
            }
            benchmark::DoNotOptimize(out);
        }
    }
}

// The counterpart of raw_runs, except that the directional runs are found again inside each timed
// call and the variations are passed each time.
void shape_line(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    if (!f.font) return state.SkipWithError("font missing");
    state.SetLabel(labels[state.range(0)]);
    for (auto _ : state)
        for (const std::string& text : *f.texts)
            benchmark::DoNotOptimize(f.font->shape_line(text, features, f.variations, std::nullopt, bidi::Dir::Auto));
}

// One buffer per text whatever its directions, as the yardstick for shape_in. On the mixed texts
// this is different work from raw_runs, so the two rows should not be read against each other
// there.
void raw_whole(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    if (!f.font) return state.SkipWithError("font missing");
    state.SetLabel(labels[state.range(0)]);
    const std::vector<sfnt::ShaperFeature> converted = sfnt::shaper_features(features);
    std::vector<hb_feature_t> feats;
    for (const auto& c : converted) feats.push_back({c.tag, c.value, c.start, c.end});
    for (auto _ : state) {
        for (const std::string& text : *f.texts) {
            hb_buffer_t* b = hb_buffer_create();
            hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
            // One direction and one script are guessed for the whole text, from the first
            // character that has a definite script.
            hb_buffer_guess_segment_properties(b);
            hb_shape(f.raw, b, feats.data(), static_cast<unsigned>(feats.size()));
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
            // With a single buffer the glyph count is known here, so the vector is allocated once,
            // where raw_runs grows its own across runs.
            std::vector<sfnt::ShapedGlyph> out(n);
            for (unsigned g = 0; g < n; ++g)
                out[g] = {double(pos[g].x_advance), double(pos[g].x_offset), double(pos[g].y_offset), info[g].codepoint,
                          info[g].cluster};
            hb_buffer_destroy(b);
            benchmark::DoNotOptimize(out);
        }
    }
}

// No direction is passed here, unlike in shape_line.
void shape_in(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    if (!f.font) return state.SkipWithError("font missing");
    state.SetLabel(labels[state.range(0)]);
    for (auto _ : state)
        for (const std::string& text : *f.texts)
            benchmark::DoNotOptimize(f.font->shape_in(text, features, f.variations, std::nullopt));
}

// The directional runs alone: the part of shape_line that HarfBuzz does not do.
void runs_only(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    // The analysis itself needs no font; the check keeps this row skipped together with the
    // shaping rows of the same fixture.
    if (!f.font) return state.SkipWithError("font missing");
    state.SetLabel(labels[state.range(0)]);
    for (auto _ : state)
        for (const std::string& text : *f.texts) benchmark::DoNotOptimize(bidi::runs(text, bidi::Dir::Auto));
}

// The arguments 0, 1 and 2 index both the fixtures and labels, so a new fixture needs a label and
// a wider range on all five lines.
BENCHMARK(runs_only)->DenseRange(0, 2);
BENCHMARK(raw_runs)->DenseRange(0, 2);
BENCHMARK(shape_line)->DenseRange(0, 2);
BENCHMARK(raw_whole)->DenseRange(0, 2);
BENCHMARK(shape_in)->DenseRange(0, 2);

}  // namespace
