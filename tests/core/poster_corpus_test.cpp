// Cards, specimens and the poster writers on real fonts (Mulish and Signika compiled by us,
// Source Sans 3 as shipped, DejaVu Sans cut down to a few scripts), checked as properties and
// against independent programs: qpdf, poppler, librsvg, cairo and hb-view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <map>

#include <png.h>

#include "core/compile/compile.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/open/open.h"
#include "core/poster/card/card.h"
#include "core/poster/poster.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using poster::Poster;
using poster::TextFrame;

// Source Sans 3 draws the umlauts, so its card sets the German paragraphs; the sentences shown at
// the two smallest sizes leave only reused ones for the larger sizes, which are set flush left.
constexpr const char* GOLDEN_TRACE =
    "bloc 6 pt : étirement 0.21 cadratin, JustifyAll\n"
    "bloc 8 pt : étirement 0.44 cadratin, JustifyAll\n"
    "bloc 9 pt : étirement 10.24 cadratin, Left\n"
    "bloc 10 pt : étirement 10.44 cadratin, Left\n"
    "bloc 12 pt : étirement 10.44 cadratin, Left\n";

// What the card tests need from one corpus font: the typesetter that shapes and draws it, and the
// facts the card builder prints about it, read from the first master.
struct CardFont {
    std::string name;
    std::shared_ptr<const poster::Typesetter> font;
    poster::card::CardInfo info;
};

// Takes the bytes by value and moves them on, so a caller with a large buffer can hand it over.
// Bytes that do not make a font give null, which corpus_font tests for.
std::shared_ptr<const sfnt::Compiled> compiled(std::vector<std::uint8_t> bytes) {
    auto c = sfnt::Compiled::create(std::move(bytes));
    if (!c) return nullptr;
    return std::make_shared<const sfnt::Compiled>(std::move(*c));
}

// Fonts are opened and compiled once for the whole file.
const CardFont* corpus_font(const std::string& which) {
    // A font that is absent or does not open or compile is stored as null, so it is tried once and
    // later callers get the same null, which the tests turn into a skip. The unique_ptr keeps each
    // CardFont at one address, and the returned pointer stays good for later tests.
    static std::map<std::string, std::unique_ptr<CardFont>> cache;
    if (auto it = cache.find(which); it != cache.end()) return it->second.get();
    const std::map<std::string, std::string> paths = {{"Mulish", "mulish/Mulish.glyphs"},
                                                      {"Signika", "signika/Signika.glyphs"},
                                                      {"SourceSans3", "source-sans/SourceSans3-Regular.ttf"}};
    // The name must be one of the three keys above: at() throws std::out_of_range for another one,
    // before the cache gains an entry for it.
    const fs::path path = test::corpus_dir() / paths.at(which);
    std::unique_ptr<CardFont> out;
    if (fs::exists(path)) {
        auto model = open::open_font(path);
        if (model && !model->masters.empty()) {
            std::shared_ptr<const sfnt::Compiled> c;
            // The shipped font goes to the shaper byte for byte, while the .glyphs sources are
            // first compiled from their first master. The model is opened in both cases because
            // the card info is read from it.
            if (which == "SourceSans3") {
                const std::string bytes = test::read_file(path);
                c = compiled(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            } else if (auto bytes = compile::compile_master(*model, model->masters.front().id)) {
                c = compiled(std::move(*bytes));
            }
            if (c) {
                out = std::make_unique<CardFont>();
                out->name = which;
                out->font = std::make_shared<poster::CompiledTypesetter>(c);
                out->info = poster::card::CardInfo::from_font(*model, model->masters.front().id, c->features(), true);
            }
        }
    }
    // The map takes ownership, also of a null, and the caller only borrows.
    return (cache[which] = std::move(out)).get();
}

// DejaVu Sans that draws only the characters a test allows: the others shape to glyph 0, as in
// a font cut down to a subset.
class Subset final : public poster::Typesetter {
public:
    Subset(std::function<bool(char32_t)> keep) : inner_(sfnt::default_compiled()), keep_(std::move(keep)) {}
    double units_per_em() const override { return inner_.units_per_em(); }
    std::pair<double, double> vertical_metrics() const override { return inner_.vertical_metrics(); }
    std::vector<sfnt::ShapedGlyph> shape(std::string_view text, std::span<const sfnt::FeatureSetting> f,
                                         std::span<const sfnt::VariationSetting> v) const override {
        // The whole text is shaped with the full font first. Only glyph numbers change afterwards,
        // so advances and clusters stay those of DejaVu Sans.
        auto glyphs = inner_.shape(text, f, v);
        for (auto& g : glyphs) {
            std::u32string c;
            // The loop body runs at most once. Its condition covers a cluster at the end of the
            // text, which leaves c empty and so counts as not drawn.
            for (std::size_t i = g.cluster; i < text.size();) {  // the cluster's first character
                const auto b = static_cast<unsigned char>(text[i]);
                // The lead byte gives the length of the UTF-8 sequence, and the mask keeps its
                // payload bits. For "é", bytes C3 A9, the length is 2, C3 & 1F is 3, and (3 << 6)
                // | 29 gives E9.
                const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
                for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
                c.push_back(cp);
                break;
            }
            // A ligature or a base with marks is judged by its first character alone, so all
            // glyphs of one cluster share the same fate.
            if (c.empty() || !keep_(c[0])) g.glyph = 0;
        }
        return glyphs;
    }
    sfnt::Path outline(std::uint32_t glyph, std::span<const sfnt::VariationSetting> v) const override { return inner_.outline(glyph, v); }

private:
    poster::CompiledTypesetter inner_;
    std::function<bool(char32_t)> keep_;
};

// Every glyph set on the page is a real one, and every frame and shape lies inside the page.
void check_page(const Poster& page, const poster::Typesetter& font, const std::string& what) {
    // Adds the card's label and the page's name to each failure reported below, since one test
    // checks many pages.
    SCOPED_TRACE(what + ": " + page.name);
    for (const poster::Item& item : page.items) {
        if (const auto* f = std::get_if<TextFrame>(&item)) {
            // The tolerance lets a frame touch the edge: sums such as x + w may miss the exact
            // page size by a rounding error.
            EXPECT_GE(f->x, -1e-9) << f->text;
            EXPECT_GE(f->y, -1e-9) << f->text;
            EXPECT_LE(f->x + f->w, page.width + 1e-9) << f->text;
            EXPECT_LE(f->y + f->h, page.height + 1e-9) << f->text;
            // The frame is laid out again with the font passed in, which must be the one the page
            // was built for. Glyph 0 is what Subset returns for a refused character, so a card
            // that sets text its font cannot draw fails here.
            for (const auto& line : poster::layout_text(*f, page, font).lines)
                for (const auto& g : line.glyphs) EXPECT_NE(g.glyph, 0u) << f->text;
        } else {
            const auto& s = std::get<poster::ShapeItem>(item);
            EXPECT_GE(s.x, 0);
            EXPECT_LE(s.x + s.w, page.width + 1e-9);
            EXPECT_LE(s.y + s.h, page.height + 1e-9);
        }
    }
}

// Builds five pages: front and back at both card sizes, then the specimen. The vector owns them,
// and the labels end up in failure messages.
std::vector<std::pair<std::string, Poster>> all_pages(const poster::card::CardInfo& info, const poster::Typesetter& font) {
    std::vector<std::pair<std::string, Poster>> out;
    for (bool a4 : {false, true}) {
        // The binding is not const, so that both posters can be moved out of the returned pair.
        auto [f, b] = poster::card::type_card(info, font, a4);
        out.emplace_back(a4 ? "A4 front" : "A5 front", std::move(f));
        out.emplace_back(a4 ? "A4 back" : "A5 back", std::move(b));
    }
    out.emplace_back("specimen", poster::card::specimen(info, font));
    return out;
}

TEST(PosterCorpus, CardsOnRealFonts) {
    for (const char* name : {"Mulish", "Signika", "SourceSans3"}) {
        const CardFont* f = corpus_font(name);
        // GTEST_SKIP returns from the test, so the first absent font ends the loop; failures
        // already recorded for earlier fonts remain.
        if (!f) GTEST_SKIP() << "corpus missing";
        for (const auto& [what, page] : all_pages(f->info, *f->font)) check_page(page, *f->font, std::string(name) + " " + what);
        // These fonts draw every sample: Font faces throughout, the full table.
        const auto [front, back] = poster::card::type_card(f->info, *f->font, false);
        // Counts the frames set in the font itself and not in a label face. A card that falls back
        // to labels too readily would drop below the limit.
        std::size_t font_frames = 0;
        for (const auto& item : front.items)
            if (const auto* t = std::get_if<TextFrame>(&item); t && t->face == poster::Face::Font) ++font_frames;
        EXPECT_GE(font_frames, 4u) << name;
        EXPECT_GE(front.items.size(), 40u) << name;
    }
}

TEST(PosterCorpus, CardsOnSubsets) {
    // The Latin and capitals sets end before U+0250. The Greek set names the space separately
    // because it lies outside U+0370 to U+03FF. The capitals set refuses "é" (E9) but keeps "É"
    // (C9).
    const auto latin = [](char32_t c) { return c < 0x250; };
    const auto greek = [](char32_t c) { return c == ' ' || (c >= 0x370 && c < 0x400); };
    const auto no_lower = [](char32_t c) { return !(c >= 'a' && c <= 'z') && !(c >= 0xDF && c <= 0xFF) && c < 0x250; };
    // Filled in by hand because the typesetter wraps the default font and not a corpus one, so
    // this test runs without the corpus.
    poster::card::CardInfo info;
    info.family = "DejaVu Sans";
    info.style = "Book";
    info.version = "2.037";
    info.upm = 2048;
    info.cap_height = 1493;
    info.english = true;
    // All three subsets get this same list, U+0020 to U+03FF, which claims more than any of them
    // draws. A card that took the list at its word would set glyph 0 and fail in check_page.
    for (char32_t c = 0x20; c < 0x400; ++c) info.code_points.push_back(c);
    const std::pair<const char*, std::function<bool(char32_t)>> subsets[] = {{"Latin", latin}, {"Greek", greek}, {"capitals", no_lower}};
    for (const auto& [name, keep] : subsets) {
        const Subset font(keep);
        for (const auto& [what, page] : all_pages(info, font)) check_page(page, font, std::string(name) + " " + what);
        const auto [front, back] = poster::card::type_card(info, font, false);
        // The table is recognised by the exact wording of its heading, so a change of that text in
        // the card has to be made here too.
        const bool table = std::any_of(front.items.begin(), front.items.end(), [](const poster::Item& i) {
            const auto* t = std::get_if<TextFrame>(&i);
            return t && t->text == "Characters per line:";
        });
        // The name is turned into a std::string because == on two char pointers would compare
        // addresses and not letters.
        EXPECT_EQ(table, std::string(name) == "Latin") << name;  // only a font with lower case has the table
        // Only the Latin subset draws the whole family name; the others fall back to the bold label.
        const auto& family = std::get<TextFrame>(front.items[0]);
        // Relies on the family name being the first item of the front; std::get throws if a shape
        // comes first. With capitals only, "DejaVu Sans" loses "e", "j" and "a", so one drawable
        // initial is not enough to keep the font's own face.
        EXPECT_EQ(family.face, std::string(name) == "Latin" ? poster::Face::Font : poster::Face::LabelBold) << name;
    }
}

// The trace of the running-text blocks of one card, as the card builder writes it.
TEST(PosterCorpus, CardTraceGolden) {
    const CardFont* f = corpus_font("SourceSans3");
    if (!f) GTEST_SKIP() << "corpus missing";
    // A variable set with setenv lasts for the whole process, so the guard is given its name
    // before the change.
    test::EnvGuard keep({"QUILLERY_CARD_TRACE"});
    ::setenv("QUILLERY_CARD_TRACE", "1", 1);
    // A copy, because the cached CardFont is shared with the other tests and the language must
    // change for this one alone.
    poster::card::CardInfo french = f->info;
    french.english = false;
    // The font is already loaded at this point, so the capture holds only what building the card
    // writes. The comparison is exact: one further line on stderr would fail it.
    testing::internal::CaptureStderr();
    poster::card::type_card(french, *f->font, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GOLDEN_TRACE);
}

// ---- Peers ----

bool poster_corpus_have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// Pixels are packed without padding, three bytes each, so pixel (x, y) starts at (y * w + x) * 3.
// A width of 0 marks a picture that could not be read.
struct Image {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
};
Image read_png(const std::string& bytes) {
    // libpng's simplified interface wants the struct zeroed and the version set before the first
    // call.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return out;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. Grey, palette and alpha files all come out as three
    // bytes per pixel.
    img.format = PNG_FORMAT_RGB;
    // Transparent pixels are shown over white, as a page is.
    png_color white{255, 255, 255};
    out.w = img.width;
    out.h = img.height;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means tightly packed rows, as Image expects. On failure a fresh empty
    // Image is returned, so the size already stored in out cannot pass for a good read.
    if (!png_image_finish_read(&img, &white, out.rgb.data(), 0, nullptr)) return {};
    return out;
}

// Mean absolute difference per channel over the common area, on the 0–255 scale.
std::array<double, 3> mean_difference(const Image& a, const Image& b) {
    // Renderers may round the page size differently by a pixel, so only the shared area is
    // compared, and each picture is indexed with its own width.
    const std::uint32_t w = std::min(a.w, b.w), h = std::min(a.h, b.h);
    std::array<double, 3> sum{};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += std::abs(int(a.rgb[(std::size_t{y} * a.w + x) * 3 + c]) - int(b.rgb[(std::size_t{y} * b.w + x) * 3 + c]));
    // The area is computed in double and so cannot overflow 32 bits. For an unreadable picture the
    // division is 0 / 0, and the resulting NaN fails the callers' EXPECT_LE.
    for (double& s : sum) s /= double(w) * h;
    return sum;
}

// Copies by iterators, so zero bytes inside PDF and PNG data are kept.
std::string bytes_of(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(PosterPeers, PdfSvgAndPng) {
    if (!poster_corpus_have("qpdf") || !poster_corpus_have("pdftoppm") || !poster_corpus_have("rsvg-convert") || !poster_corpus_have("pdffonts")) GTEST_SKIP() << "peers missing";
    test::TempDir dir;
    for (const char* name : {"Mulish", "SourceSans3"}) {
        const CardFont* f = corpus_font(name);
        if (!f) GTEST_SKIP() << "corpus missing";
        auto [front, back] = poster::card::type_card(f->info, *f->font, false);
        const Poster sheet = poster::card::specimen(f->info, *f->font);
        // The order fixes the page numbers in the PDF: the specimen is page 1 and the front page
        // 2, as the size checks below expect.
        const Poster* pages[] = {&sheet, &front, &back};
        const fs::path pdf = dir / (std::string(name) + ".pdf");
        test::write_file(pdf, bytes_of(poster::pdf_pages(pages, *f->font, {3, true, false})));
        auto check = test::run_program({"/usr/bin/qpdf", "--check", pdf.string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const auto info = test::run_program({"/usr/bin/pdfinfo", "-f", "1", "-l", "3", pdf.string()});
        // The sizes include 3 mm on each side, from the 3 in the options. A4 gives (210 + 6) * 72
        // / 25.4 = 612.283 and (297 + 6) * 72 / 25.4 = 858.898 points; the A5 front is 148 mm
        // high, so 154 mm gives 436.535.
        EXPECT_NE(info.out.find("Page    1 size:  612.283 x 858.898 pts"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Page    2 size:  612.283 x 436.535 pts"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Title:           Sp"), std::string::npos) << info.out;
        const auto fonts = test::run_program({"/usr/bin/pdffonts", pdf.string()});
        // Two lines are the column titles and the rule under them. No font is listed because the
        // text is drawn as outlines, which is also why pdftotext below finds nothing but white
        // space.
        EXPECT_EQ(std::count(fonts.out.begin(), fonts.out.end(), '\n'), 2) << fonts.out;  // the header alone
        const auto text = test::run_program({"/usr/bin/pdftotext", pdf.string(), "-"});
        EXPECT_TRUE(std::all_of(text.out.begin(), text.out.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\f'; }))
            << text.out.substr(0, 200);

        // The same pages drawn three ways at 150 dpi: poppler from our PDF, librsvg from our SVG
        // and our own PNG.
        for (const Poster* page : std::array<const Poster*, 2>{&sheet, &front}) {
            const fs::path one = dir / "one.pdf", svg = dir / "page.svg";
            const Poster* single[] = {page};
            // The PDF, the SVG and our PNG all get default options, so that the three pictures
            // show the same area.
            test::write_file(one, bytes_of(poster::pdf_pages(single, *f->font, {})));
            test::write_file(svg, poster::svg(*page, *f->font, {}));
            // The file names are reused for each page, so a program that failed unnoticed would
            // leave the previous page's picture to be compared; hence ASSERT. With -singlefile
            // pdftoppm adds no page number and writes poppler.png.
            ASSERT_EQ(test::run_program({"/usr/bin/pdftoppm", "-r", "150", "-png", "-singlefile", one.string(), (dir / "poppler").string()}).status, 0);
            ASSERT_EQ(test::run_program({"/usr/bin/rsvg-convert", "-d", "150", "-p", "150", "-o", (dir / "rsvg.png").string(), svg.string()}).status, 0);
            const Image ours = read_png(bytes_of(*poster::png_opts(*page, *f->font, {}, 150, true)));
            const Image poppler = read_png(test::read_file(dir / "poppler.png"));
            const Image rsvg = read_png(test::read_file(dir / "rsvg.png"));
            ASSERT_GT(ours.w, 0u);
            // At 150 dpi, 210 mm is 1240.16 pixels, which one program may round down and another
            // up.
            EXPECT_LE(std::abs(int(ours.w) - int(poppler.w)), 1);
            EXPECT_LE(std::abs(int(ours.w) - int(rsvg.w)), 1);
            for (const auto& [peer, img] : {std::pair{"/usr/bin/pdftoppm", &poppler}, std::pair{"/usr/bin/rsvg-convert", &rsvg}}) {
                const auto d = mean_difference(ours, *img);
                // The limit is 5.1 levels of 255 on average. That leaves room for different
                // antialiasing at edges, while black in place of white on more than 2% of the area
                // exceeds it.
                for (int c = 0; c < 3; ++c) EXPECT_LE(d[c], 0.02 * 255) << name << " " << page->name << " against " << peer;
            }
        }
    }
}

TEST(PosterPeers, PdfXrefWithImages) {
    if (!poster_corpus_have("qpdf")) GTEST_SKIP() << "qpdf missing";
    test::TempDir dir;
    const CardFont* f = corpus_font("Mulish");
    if (!f) GTEST_SKIP() << "corpus missing";
    // Two posters, the first with an image: qpdf reads the pictures and the numbering.
    Poster a, b;
    // The emoji lies past U+FFFF: four bytes in UTF-8 and the surrogate pair D83D DE00 in UTF-16,
    // so the name exercises the longer form in either encoding.
    a.name = "Affiche \U0001F600";
    poster::ImageItem im;
    Poster tile;
    tile.width = tile.height = 5;
    tile.background = {200, 30, 30};
    // Lengths are in millimetres, so 25.4 dpi means one pixel per millimetre and the tile becomes
    // a picture of 5 by 5 pixels, stretched to 50 mm below.
    im.png = *poster::png_opts(tile, *f->font, {}, 25.4, true);
    im.x = im.y = 20;
    im.w = im.h = 50;
    a.images = {im, im};
    const Poster* pages[] = {&a, &b};
    const fs::path pdf = dir / "two.pdf";
    test::write_file(pdf, bytes_of(poster::pdf_pages(pages, *f->font, {})));
    const auto check = test::run_program({"/usr/bin/qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const auto json = test::run_program({"/usr/bin/qpdf", "--show-xref", pdf.string()});
    // qpdf prints object and generation number, so this line shows that the numbering reaches at
    // least object 9 with the pictures among the objects.
    EXPECT_NE(json.out.find("9/0: uncompressed"), std::string::npos) << json.out;
    // Optional: without pngcheck the PDF checks above still count. Both PNG writers use the same
    // file name, so each check has to follow its own write.
    if (poster_corpus_have("pngcheck")) {
        const fs::path png = dir / "page.png";
        test::write_file(png, bytes_of(*poster::png_opts(a, *f->font, {3, true, true}, 20, true)));
        EXPECT_EQ(test::run_program({"/usr/bin/pngcheck", png.string()}).status, 0);
        test::write_file(png, bytes_of(*poster::png_transparent(a, *f->font, 20, true)));
        EXPECT_EQ(test::run_program({"/usr/bin/pngcheck", png.string()}).status, 0);
    }
}

// Cairo strokes the same painted paths with round joins and caps: a peer for our stroke outlines.
TEST(PosterPeers, StrokesAgainstCairo) {
    // Cairo is needed as a Python module, which only an import can confirm; looking for a program
    // on the path would not tell.
    if (test::run_program({"/usr/bin/python3", "-c", "import cairo"}).status != 0) GTEST_SKIP() << "python3-cairo missing";
    test::TempDir dir;
    Poster p;
    p.width = 100;
    p.height = 60;
    poster::ShapeItem ellipse;
    ellipse.kind = poster::ShapeKind::Ellipse;
    ellipse.x = 5, ellipse.y = 5, ellipse.w = 40, ellipse.h = 25;
    // Strokes alone are compared, as the script does not fill. The other three shapes start as
    // copies of this one and inherit the missing fill and the black stroke.
    ellipse.fill.reset();
    ellipse.stroke = poster::Rgb{0, 0, 0};
    ellipse.stroke_width = 1.2;
    poster::ShapeItem line = ellipse;
    line.kind = poster::ShapeKind::Line;
    line.x = 50, line.y = 10, line.w = 40, line.h = 35;
    line.stroke_width = 2;
    poster::ShapeItem box = ellipse;
    box.kind = poster::ShapeKind::Rect;
    box.x = 10, box.y = 38, box.w = 30, box.h = 15;
    box.stroke_width = 0.8;
    poster::ShapeItem zigzag = ellipse;
    zigzag.kind = poster::ShapeKind::Path;
    zigzag.x = 55, zigzag.y = 40, zigzag.w = 40, zigzag.h = 15;
    // The nodes are in page millimetres and span x 55 to 95 and y 40 to 55, exactly the box given
    // to the item above.
    model::Contour c;
    for (auto [x, y] : {std::pair{55.0, 55.0}, {65.0, 40.0}, {75.0, 55.0}, {85.0, 40.0}, {95.0, 55.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        // The first node opens the contour and the rest draw lines to it in turn; the test works
        // because it runs before the push.
        n.kind = c.nodes.empty() ? model::NodeKind::Move : model::NodeKind::Line;
        c.nodes.push_back(n);
    }
    // Left open so that both ends show their round caps; the five points give four segments and
    // three sharp joins.
    c.closed = false;
    zigzag.path = {c};
    zigzag.stroke_width = 1.5;
    p.items = {ellipse, line, box, zigzag};
    // The surface size is written out for this page: 100 mm at 150 dpi is 590.55 pixels, taken as
    // 591, and 60 mm is 354.33, taken as 354. Another page size needs new numbers here. The factor
    // k turns millimetres into pixels.
    std::string script =
        "import cairo, re, sys\n"
        "s = cairo.ImageSurface(cairo.FORMAT_RGB24, 591, 354)\n"
        "cr = cairo.Context(s)\ncr.set_source_rgb(1, 1, 1)\ncr.paint()\n"
        "k = 150 / 25.4\ncr.scale(k, k)\ncr.set_line_cap(cairo.LINE_CAP_ROUND)\ncr.set_line_join(cairo.LINE_JOIN_ROUND)\n"
        "cr.set_source_rgb(0, 0, 0)\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    width, d = line.split(' ', 1)\n"
        "    for cmd, args in re.findall(r'([MLCQZ])([^MLCQZ]*)', d):\n"
        "        n = [float(v) for v in args.split()]\n"
        "        if cmd == 'M': cr.move_to(*n)\n"
        "        elif cmd == 'L': cr.line_to(*n)\n"
        "        elif cmd == 'C': cr.curve_to(*n)\n"
        "        elif cmd == 'Z': cr.close_path()\n"
        "    cr.set_line_width(float(width))\n    cr.stroke()\n"
        "s.write_to_png(sys.argv[1])\n";
    const poster::CompiledTypesetter ts(sfnt::default_compiled());
    // One line per path, the stroke width, a space and the path data, which the script splits at
    // the first space. The width is read without a test, so each path must have a stroke, as the
    // shapes above do.
    std::string input;
    for (const auto& pp : poster::render_paths(p, ts))
        input += poster::fixed3(pp.stroke->width) + " " + poster::svg_path_data(pp.path) + "\n";
    test::write_file(dir / "paths.txt", input);
    test::write_file(dir / "draw.py", script);
    // Run through a shell because the script reads the paths from standard input.
    const auto run = test::run_program({"/bin/sh", "-c", "/usr/bin/python3 " + (dir / "draw.py").string() + " " + (dir / "cairo.png").string() +
                                                             " < " + (dir / "paths.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image peer = read_png(test::read_file(dir / "cairo.png"));
    const Image ours = read_png(bytes_of(*poster::png_opts(p, ts, {}, 150, true)));
    // Equal sizes are required and not just wanted: the loop below uses one index for both
    // pictures.
    ASSERT_EQ(ours.w, peer.w);
    ASSERT_EQ(ours.h, peer.h);
    double ink = 0, diff = 0;
    // One channel is enough, since black on white gives equal red, green and blue.
    for (std::size_t i = 0; i < ours.rgb.size(); i += 3) {
        ink += 255 - peer.rgb[i];
        diff += std::abs(int(ours.rgb[i]) - int(peer.rgb[i]));
    }
    // Without this two blank pictures would pass, as 0 <= 0 holds below.
    EXPECT_GT(ink, 0);
    // Measured against the ink and not the page, whose white area would hide an error. If the
    // strokes come to 1000 full black pixels, the pictures may differ by the worth of 10.
    EXPECT_LE(diff, 0.01 * ink);
}

// Source Sans 3 set and rasterised by us against hb-view of the same bytes at the same size.
TEST(PosterPeers, TextAgainstHbView) {
    if (!poster_corpus_have("hb-view")) GTEST_SKIP() << "hb-view missing";
    // The same file corpus_font loads without recompiling, so both programs work from identical
    // outlines and metrics.
    const fs::path font = test::corpus_dir() / "source-sans/SourceSans3-Regular.ttf";
    if (!fs::exists(font)) GTEST_SKIP() << "corpus missing";
    test::TempDir dir;
    // At 1000 pixels per em every advance and the baseline fall on whole pixels, so hb-view's
    // rounding of glyph positions to pixels moves nothing.
    const std::string text = "Quag&35";
    const auto run = test::run_program({"/usr/bin/hb-view", "--font-size=1000", "--margin=0", "--background=#ffffff", "--foreground=#000000",
                                        "--output-format=png", "--output-file=" + (dir / "hb.png").string(), font.string(), text});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image peer = read_png(test::read_file(dir / "hb.png"));
    ASSERT_GT(peer.w, 0u);
    const CardFont* f = corpus_font("SourceSans3");
    if (!f) GTEST_SKIP() << "corpus missing";
    // At 72 dpi a point is a pixel: a 1000 pt frame gives 1000 pixels per em. The two pictures
    // are compared at the whole-pixel offsets around the one that lines up their ink boxes.
    auto mask = [](const Image& im, long x, long y) {
        // Darker than half counts as ink. This hard edge only serves to find the ink boxes; the
        // score uses coverage.
        return x >= 0 && y >= 0 && x < long(im.w) && y < long(im.h) && im.rgb[(std::size_t(y) * im.w + std::size_t(x)) * 3] < 128;
    };
    // Ink as coverage, 0 to 1, so that the edges count by how much they are covered.
    auto ink = [](const Image& im, long x, long y) {
        // Outside the picture is blank paper, so shifted coordinates may run past the peer's
        // edges.
        if (x < 0 || y < 0 || x >= long(im.w) || y >= long(im.h)) return 0.0;
        return (255 - im.rgb[(std::size_t(y) * im.w + std::size_t(x)) * 3]) / 255.0;
    };
    // Scans the whole picture, since the leftmost ink need not be in the topmost inked row. A
    // blank picture gives its own width and height.
    auto top_left = [&](const Image& im) {
        long x0 = long(im.w), y0 = long(im.h);
        for (long y = 0; y < long(im.h); ++y)
            for (long x = 0; x < long(im.w); ++x)
                if (mask(im, x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                }
        return std::pair{x0, y0};
    };
    const auto [px0, py0] = top_left(peer);
    Poster p;
    // Page lengths are millimetres, so pixels at 72 dpi are multiplied by 25.4 / 72. The 40 extra
    // pixels leave room around the text, which starts 10 pixels in.
    p.width = (peer.w + 40) * 25.4 / 72;
    p.height = (peer.h + 40) * 25.4 / 72;
    p.grid.baseline = 0;
    TextFrame t;
    t.x = t.y = 10 * 25.4 / 72;
    t.w = p.width;
    t.h = p.height;
    t.size = 1000;
    t.leading = 1200;
    t.text = text;
    t.color = {0, 0, 0};
    p.items = {t};
    const Image ours = read_png(bytes_of(*poster::png_opts(p, *f->font, {}, 72, true)));
    const auto [ox0, oy0] = top_left(ours);
    double best = 0;
    // Tries nine offsets, because antialiased edges near the half-covered threshold can put an ink
    // box one pixel off.
    for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) {
            // Added to a position in our picture, this gives the peer's. If the peer's ink starts
            // at 60 and ours at 70, sx is -10 for dx = 0, and our column 70 is compared with its
            // column 60.
            const long sx = px0 - ox0 + dx, sy = py0 - oy0 + dy;
            double both = 0, either = 0;
            for (long y = 0; y < long(ours.h); ++y)
                for (long x = 0; x < long(ours.w); ++x) {
                    const double a = ink(ours, x, y), b = ink(peer, x + sx, y + sy);
                    // Shared ink over total ink: coverages of 0.5 and 0.6 add 0.5 here and 0.6 to
                    // the other sum. The quotient reaches 1 only when the coverages agree
                    // throughout.
                    both += std::min(a, b);
                    either += std::max(a, b);
                }
            // With no ink in either picture best stays 0, so blank output fails the test.
            if (either > 0) best = std::max(best, both / either);
        }
    EXPECT_GE(best, 0.98);
}

}  // namespace
}  // namespace quillery
