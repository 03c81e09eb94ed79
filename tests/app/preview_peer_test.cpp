// The preview against peer tools: its lines and sheet blocks shaped glyph for glyph as
// hb-shape shapes the same bytes with the same features and variations, and the real
// ttfautohint on compiled Mulish giving a hinted raster that differs from the unhinted one.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ui/preview/preview.h"
#include "app/ui/raster/raster.h"
#include "core/compile/compile.h"
#include "core/files/files.h"
#include "core/hint/hint.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using ui::preview::Bytes;

const Bytes& compiled_mulish() {
    static const Bytes bytes = [] {
        auto font = open::open_font((test::corpus_dir() / "mulish" / "Mulish.glyphs").string());
        if (!font) return Bytes{};
        auto built = compile::compile(*font);
        return built ? *built : Bytes{};
    }();
    return bytes;
}

Bytes file_bytes(const fs::path& path) {
    auto bytes = files::read_bytes(path);
    return bytes ? Bytes(bytes->begin(), bytes->end()) : Bytes{};
}

// hb-shape's glyph ids and advances, in its output order.
std::vector<std::pair<std::uint32_t, int>> hb_shape(const fs::path& font, const std::string& text,
                                                    const std::string& features, const std::string& variations,
                                                    const std::string& direction) {
    std::vector<std::string> argv;
    argv = {"/usr/bin/hb-shape", "--no-glyph-names", "--no-clusters", "--features=" + features, font.string(), text};
    if (!variations.empty()) argv.insert(argv.begin() + 1, "--variations=" + variations);
    if (!direction.empty()) argv.insert(argv.begin() + 1, "--direction=" + direction);
    // hb-shape reads its arguments in the locale's encoding, whatever the tests before left set.
    const test::RunResult run = test::run_program(argv, {"LC_ALL=C.UTF-8"});
    std::vector<std::pair<std::uint32_t, int>> out;
    // "[12+560|13@10,0+500|...]"
    std::string s = run.out;
    s.erase(std::remove(s.begin(), s.end(), '['), s.end());
    s.erase(std::remove(s.begin(), s.end(), ']'), s.end());
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, '|');) {
        if (item.empty() || item == "\n") continue;
        const auto plus = item.find('+');
        const std::uint32_t glyph = static_cast<std::uint32_t>(std::stoul(item.substr(0, item.find_first_of("@+"))));
        out.emplace_back(glyph, plus == std::string::npos ? 0 : std::stoi(item.substr(plus + 1)));
    }
    return out;
}

std::string hb_features(const std::vector<sfnt::FeatureSetting>& features) {
    std::string out;
    for (const auto& f : features) {
        // hb-shape's option cannot carry a tag with a space (DejaVu's " RQD").
        if (f.tag.find(' ') != std::string::npos) continue;
        // A feature on by default is hb-shape's default too; asked for over the whole text
        // it would force joining forms (fina, init...) on every letter.
        const auto defaults = ui::preview::default_features();
        if (f.on && std::find(defaults.begin(), defaults.end(), f.tag) != defaults.end()) continue;
        if (!out.empty()) out += ',';
        out += (f.on ? "+" : "-") + f.tag;
    }
    return out;
}

struct PeerCase {
    const char* name;
    fs::path file;  // written from `bytes` when empty
    std::string text;
    std::vector<std::pair<std::string, float>> axes;
    std::string direction;  // hb-shape's, "" to let it guess
};

TEST(PreviewPeers, LinesShapeAsHbShapeShapesThem) {
    if (!fs::exists("/usr/bin/hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    test::TempDir dir;
    const Bytes& mulish = compiled_mulish();
    ASSERT_FALSE(mulish.empty());
    ASSERT_TRUE(files::write_atomic(dir / "mulish.ttf", std::string_view(reinterpret_cast<const char*>(mulish.data()), mulish.size())));
    const fs::path source = test::corpus_dir() / "source-sans" / "SourceSans3VF-Upright.ttf";
    const fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const PeerCase cases[] = {
        {"mulish", dir / "mulish.ttf", "Office fluffy Wave ffi", {{"wght", 800.f}}, "ltr"},
        {"source sans 700", source, "Affluent flow Tornado", {{"wght", 700.f}}, "ltr"},
        {"arabic", dejavu, "نص حكيم له سر", {}, "rtl"},
        {"hebrew", dejavu, "דג סקרן שט בים", {}, "rtl"},
    };
    for (const PeerCase& c : cases) {
        ui::preview::PreviewState state;
        ASSERT_TRUE(ui::preview::install_compiled(true, state, file_bytes(c.file))) << c.name;
        for (const auto& [tag, value] : c.axes) {
            for (auto& entry : state.axis_values)
                if (entry.first == tag) entry.second = value;
        }
        // A feature switched off by the user and one switched on.
        if (state.features.contains("liga")) state.features["liga"] = c.name != std::string("source sans 700");
        if (state.features.contains("ss01")) state.features["ss01"] = true;
        const auto features = ui::preview::feature_list(state);
        const auto location = ui::preview::location_of(state.axis_values);
        std::string variations;
        for (const auto& v : location) variations += (variations.empty() ? "" : ",") + v.tag + "=" + fmt::format("{}", v.value);
        const auto line = state.compiled->shape_line(c.text, features, location, std::nullopt, ui::preview::Dir::Auto);
        std::vector<std::pair<std::uint32_t, int>> ours;
        for (const auto& g : line.glyphs) ours.emplace_back(g.glyph, static_cast<int>(std::lround(g.x_advance)));
        EXPECT_EQ(ours, hb_shape(c.file, c.text, hb_features(features), variations, c.direction)) << c.name;
    }
}

TEST(PreviewPeers, RealAutohinterChangesTheSmallRaster) {
    if (!hint::ttfautohint_path()) GTEST_SKIP() << "ttfautohint is not installed";
    const Bytes& mulish = compiled_mulish();
    ASSERT_FALSE(mulish.empty());
    auto compiled = sfnt::Compiled::create(mulish);
    ASSERT_TRUE(compiled);
    auto hinted = hint::ttfautohint_with(mulish, hint::HintSettings{});
    ASSERT_TRUE(hinted) << hinted.error();
    const auto line = compiled->shape_line("Hamburgefonstiv", {}, {}, std::nullopt, ui::preview::Dir::Ltr);
    const std::vector<std::vector<sfnt::ShapedGlyph>> lines{line.glyphs};
    auto plain = hint::render_lines_dir(mulish, lines, {false}, 11.f, 0.f, {}, false);
    auto with = hint::render_lines_dir(*hinted, lines, {false}, 11.f, 0.f, {}, true);
    ASSERT_TRUE(plain && with);
    EXPECT_NE(ui::raster::texture_rgba(*plain), ui::raster::texture_rgba(*with));
}

TEST(PreviewPeers, WithoutTheAutohinterNoJobStarts) {
    ui::preview::PreviewState state;
    ASSERT_TRUE(ui::preview::install_compiled(true, state, file_bytes(test::corpus_dir() / "source-sans" / "SourceSans3-Regular.ttf")));
    ui::raster::start_hint_job(true, state, false, {}, {});
    EXPECT_FALSE(state.hint_job);
    EXPECT_FALSE(state.hinted_revision);
}

}  // namespace
}  // namespace quillery
