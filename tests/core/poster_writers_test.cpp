// The SVG, PDF and PNG forms of posters, on pages set with the fake typesetter: the bytes the
// writers fix, the picture sizes, images, bleed and crop marks, and the pixel bound.
#include <gtest/gtest.h>

#include <regex>

#include <png.h>
#include <zlib.h>

#include "core/lang/lang.h"
#include "core/poster/poster.h"
#include "core/scan/scan.h"
#include "poster_fake.h"

namespace quillery {
namespace {

using poster::Poster;
using poster::PrintOptions;

// Bytes are copied one for one, NULs included, so an offset in the string is the same offset in
// the file. The xref checks depend on that.
std::string text_of(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The search resumes one character past the last hit, so overlapping matches count too.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// One grey byte per pixel, all alike. The encoder's result is dereferenced unchecked, so callers
// must pass a size it accepts.
std::vector<std::uint8_t> grey_png(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    return *scan::encode_grey_png({w, h, std::vector<std::uint8_t>(std::size_t{w} * h, value)});
}

// PNG bytes decoded to 8-bit RGBA by libpng; width and height beside.
struct Decoded {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    // Points at the four bytes R, G, B, A of one pixel, rows stored top to bottom without padding.
    // In a picture 300 wide, at(25, 50) is byte (50 * 300 + 25) * 4 = 60100. There is no bounds
    // check, and the pointer lasts only as long as the Decoded it came from.
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * w + x) * 4]; }
};
// Uses libpng's simplified reader in two steps: the first reads the header and the second converts
// the pixels. Failures are reported with EXPECT because ASSERT cannot be used in a function that
// returns a value.
Decoded decode(const std::vector<std::uint8_t>& png) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
    // The format must be set between the two reads: PNG_IMAGE_SIZE works out the buffer from it,
    // and the second read converts to it. Asking for RGBA gives a picture without alpha the value
    // 255 there.
    img.format = PNG_FORMAT_RGBA;
    Decoded d{img.width, img.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(img))};
    EXPECT_TRUE(png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr));
    return d;
}
// The IHDR fields without decoding: width, height, colour type.
std::array<std::uint32_t, 3> header(const std::vector<std::uint8_t>& png) {
    // PNG integers are big-endian. The first byte is widened before its shift because a byte above
    // 127 shifted by 24 would not fit an int; the smaller shifts fit.
    auto be = [&](std::size_t at) { return (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    // The signature takes 8 bytes and the chunk's length and type 8 more, so width starts at 16
    // and height at 20. Bit depth is byte 24 and colour type byte 25: 2 is RGB, 6 is RGB with
    // alpha.
    return {be(16), be(20), png[25]};
}

TEST(PosterNumbers, Forms) {
    // The shortest form uses no exponent, however large or small the value, and no trailing zeros.
    const std::pair<double, const char*> shortest[] = {{210, "210"}, {215.9, "215.9"}, {0.1, "0.1"}, {1e21, "1000000000000000000000"},
                                                       {1.5e-7, "0.00000015"}, {-3, "-3"}};
    for (auto [v, s] : shortest) EXPECT_EQ(poster::shortest(v), s);
    // Rounding works on the binary value: 0.0005 is stored slightly above the half and goes up.
    // Not-a-number becomes zero, so no "nan" gets into a document.
    const std::pair<double, const char*> fixed[] = {{12, "12.000"}, {0.35277777, "0.353"}, {595.2755905511812, "595.276"},
                                                    {0.0005, "0.001"}, {1.0005, "1.000"},  // 1.0005 is just below in binary
                                                    {NAN, "0.000"}};
    for (auto [v, s] : fixed) EXPECT_EQ(poster::fixed3(v), s) << v;
}

TEST(PosterSvg, Document) {
    test::FakeTypesetter ts;
    using E = poster::PathElement;
    const poster::Path square = {{E::move_to, {{0, 0}}}, {E::line_to, {{10, 0}}}, {E::line_to, {{10, 10}}}, {E::line_to, {{0, 10}}}, {E::close, {}}};
    // Elements follow each other without a separator, and closing writes a bare Z with no
    // coordinates.
    EXPECT_EQ(poster::svg_path_data(square), "M0.000 0.000L10.000 0.000L10.000 10.000L0.000 10.000Z");
    const poster::Path curves = {{E::move_to, {{1, 2}}}, {E::quad_to, {{3, 4}, {5, 6}}}, {E::curve_to, {{7, 8}, {9, 10}, {11, 12}}}};
    EXPECT_EQ(poster::svg_path_data(curves), "M1.000 2.000Q3.000 4.000 5.000 6.000C7.000 8.000 9.000 10.000 11.000 12.000");

    Poster p;
    p.background = {74, 200, 222};
    const std::string plain = poster::svg(p, ts, {});
    // The whole document is compared, so this also fixes the default page of 210 by 297 mm and the
    // attribute order. The fill is 74, 200, 222 in hexadecimal: 4a, c8, de.
    EXPECT_EQ(plain,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"210mm\" "
              "height=\"297mm\" viewBox=\"0 0 210 297\">\n<rect width=\"210\" height=\"297\" fill=\"#4ac8de\"/>\n</svg>\n");
    p.width = 215.9;
    EXPECT_NE(poster::svg(p, ts, {}).find("width=\"215.9mm\""), std::string::npos);

    // An image with no bytes is left out, which is why only two of the three are counted below.
    // The other two have opacities outside 0 to 1, which are clamped to 1.000 and 0.000.
    poster::ImageItem empty, bright, dark;
    bright.png = {1, 2, 3};  // not decoded: written as it is
    bright.opacity = 1.7;
    dark.png = {4, 5};
    dark.opacity = -0.2;
    p.images = {empty, bright, dark};
    poster::ShapeItem filled;
    poster::ShapeItem line;
    // A line is written with fill "none" although its fill is left at the default, the same
    // default that colours the other shape #111111.
    line.kind = poster::ShapeKind::Line;
    line.stroke = poster::Rgb{1, 2, 3};
    line.stroke_width = 0.3;
    poster::TextFrame blank;
    blank.text = "  ";
    p.items = {filled, line, poster::Item{blank}};
    const std::string doc = poster::svg(p, ts, {});
    EXPECT_EQ(count(doc, "<image "), 2u);
    EXPECT_NE(doc.find("opacity=\"1.000\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,AQID\"/>\n"), std::string::npos);
    // Two bytes leave a base64 group incomplete, hence the padding sign; the three bytes above
    // need none.
    EXPECT_NE(doc.find("opacity=\"0.000\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,BAU=\"/>\n"), std::string::npos);
    EXPECT_EQ(count(doc, "<path "), 2u);  // the blank frame has no outlines
    EXPECT_NE(doc.find("fill=\"#111111\" fill-rule=\"nonzero\"/>\n"), std::string::npos);
    EXPECT_NE(doc.find("fill=\"none\" fill-rule=\"nonzero\" stroke=\"#010203\" stroke-width=\"0.300\" stroke-linecap=\"round\"/>\n"),
              std::string::npos);
    // Items are written in order, and the blank frame after the line adds nothing, so the line's
    // path ends the document.
    EXPECT_TRUE(doc.ends_with("stroke-linecap=\"round\"/>\n</svg>\n"));

    // The options are given by position: bleed in mm, crop marks, guides. Guides share the
    // background's colour here, so the count looks for it as a stroke; the background uses it only
    // as a fill.
    const std::string guided = poster::svg(p, ts, {0, false, true});
    EXPECT_EQ(count(guided, "stroke=\"#4ac8de\""), 1u);
    EXPECT_TRUE(guided.ends_with("fill=\"none\" stroke=\"#4ac8de\" stroke-width=\"0.1\"/>\n</svg>\n"));

    // The transparent form lacks exactly the background line.
    std::string clear = poster::svg_transparent(p, ts, {});
    std::string with = doc;
    // The length removed comes from the expected line, newline included. If the background were
    // written differently, the remainder would no longer match.
    with.erase(with.find("<rect "), std::string("<rect width=\"215.9\" height=\"297\" fill=\"#4ac8de\"/>\n").size());
    EXPECT_EQ(clear, with);
}

// Every xref entry points at "N 0 obj"; returns the object count.
std::size_t check_xref(const std::string& pdf) {
    const std::size_t startxref = pdf.rfind("startxref\n");
    EXPECT_NE(startxref, std::string::npos);
    // The 10 skipped characters are "startxref\n"; stoul then stops at the end of the number.
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    // Skips the "0 N" line under "xref", leaving pos at the first entry.
    std::size_t pos = pdf.find('\n', xref + 5) + 1;
    // Position 7 is just past "xref\n0 ". The count there includes the free entry 0, so a table
    // headed "0 6" means 5 objects.
    const std::size_t n = std::stoul(pdf.substr(xref + 7)) - 1;
    EXPECT_EQ(pdf.substr(pos, 20), "0000000000 65535 f \n");
    for (std::size_t i = 1; i <= n; ++i) {
        // Entries are exactly 20 bytes long, so entry i is found by multiplication, without
        // searching for line ends.
        const std::string line = pdf.substr(pos + 20 * i, 20);
        EXPECT_TRUE(line.ends_with(" 00000 n \n")) << line;
        const std::size_t off = std::stoul(line.substr(0, 10));
        const std::string head = std::to_string(i) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(off, head.size(), head), 0) << i;
    }
    return n;
}

// Returns the unpacked stream of one object. The object is found by its text, so "4 0 obj" would
// also match the tail of an earlier "14 0 obj"; numbers below ten in short documents avoid this.
std::string inflate(const std::string& pdf, std::size_t object) {
    const std::string head = std::to_string(object) + " 0 obj\n";
    const std::size_t at = pdf.find(head);
    const std::size_t start = pdf.find("stream\n", at) + 7;
    const std::size_t end = pdf.find("\nendstream", start);
    std::string out(1 << 20, '\0');
    // On the way in, size is the room available, here 1 MiB; on the way out it is the real length.
    // A longer stream makes uncompress fail rather than overrun.
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(pdf.data() + start), end - start), Z_OK);
    out.resize(size);
    return out;
}

TEST(PosterPdf, Objects) {
    test::FakeTypesetter ts;
    Poster a4;
    a4.name = "Ét\u00E9";
    const Poster* one[] = {&a4};
    const std::string pdf = text_of(poster::pdf_pages(one, ts, {}));
    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // One page without images takes five objects: catalogue, page tree, page, its content and the
    // document information.
    EXPECT_EQ(check_xref(pdf), 5u);
    EXPECT_NE(pdf.find("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"), std::string::npos);
    EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>"), std::string::npos);
    EXPECT_NE(pdf.find("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.890] /Contents 4 0 R /Resources << >> >>"),
              std::string::npos);
    // The title is UTF-16, big-endian, in hexadecimal after the mark FEFF: É is 00C9, t is 0074, é
    // is 00E9.
    EXPECT_NE(pdf.find("5 0 obj\n<< /Title <FEFF00C9007400E9> /Producer (Quillery) /Creator (Quillery) >>"), std::string::npos);
    EXPECT_NE(pdf.find("trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\nstartxref\n"), std::string::npos);
    EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
    EXPECT_EQ(inflate(pdf, 4), "1.000 1.000 1.000 rg 0 0 595.276 841.890 re f\n");

    // Bleed: a larger media box and the trim box; crop marks drawn only with a bleed.
    const std::string bled = text_of(poster::pdf_pages(one, ts, {3, true, false}));
    // 3 mm is 3 * 72 / 25.4 = 8.504 points. The media box grows by twice that, 595.276 + 17.008 =
    // 612.283, and the trim box starts 8.504 in from its corner.
    EXPECT_NE(bled.find("/MediaBox [0 0 612.283 858.898] /TrimBox [8.504 8.504 603.780 850.394]"), std::string::npos);
    const std::string marks = inflate(bled, 4);
    // A mark runs from 1 mm to 4 mm outside the trim: 8.504 - 2.835 = 5.669 and 8.504 - 11.339 =
    // -2.835. With 3 mm of bleed its outer end therefore lies beyond the media box.
    EXPECT_NE(marks.find("0 G 0.25 w\n5.669 8.504 m -2.835 8.504 l S\n8.504 5.669 m 8.504 -2.835 l S\n"), std::string::npos);
    // Two marks at each of the four corners.
    EXPECT_EQ(count(marks, " l S\n"), 8u);
    const std::string unbled = text_of(poster::pdf_pages(one, ts, {0, true, false}));
    EXPECT_EQ(unbled.find("/TrimBox"), std::string::npos);
    EXPECT_EQ(inflate(unbled, 4).find(" G "), std::string::npos);

    // A name outside the BMP is written as its surrogate pair; no poster, an empty title.
    Poster emoji;
    emoji.name = "a\U0001F600";
    const Poster* e[] = {&emoji};
    // U+1F600 less 10000 is F600; its upper ten bits, 3D, give D83D and its lower ten, 200, give
    // DE00.
    EXPECT_NE(text_of(poster::pdf_pages(e, ts, {})).find("/Title <FEFF0061D83DDE00>"), std::string::npos);
    const std::string none = text_of(poster::pdf_pages({}, ts, {}));
    EXPECT_NE(none.find("<< /Type /Pages /Kids [] /Count 0 >>"), std::string::npos);
    EXPECT_NE(none.find("/Title <FEFF>"), std::string::npos);
    EXPECT_EQ(check_xref(none), 3u);
}

TEST(PosterPdf, ImagesAndPaths) {
    test::FakeTypesetter ts;
    Poster first, second;
    poster::ImageItem im;
    im.png = grey_png(2, 1, 100);
    im.x = 10, im.y = 20, im.w = 30, im.h = 40;
    im.opacity = 0.5;
    poster::ImageItem junk;
    junk.png = {1, 2, 3, 4};  // skipped, not counted
    // The junk stands between two good images to show that it uses up neither a name nor an object
    // number: they become Im1 and Im2, objects 5 and 6, and the second page starts at 7.
    first.images = {im, junk, im};
    poster::ShapeItem both;
    both.stroke = poster::Rgb{255, 0, 0};
    second.items = {both};
    const Poster* two[] = {&first, &second};
    const std::string pdf = text_of(poster::pdf_pages(two, ts, {}));
    EXPECT_EQ(check_xref(pdf), 9u);
    EXPECT_NE(pdf.find("<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>"), std::string::npos);
    EXPECT_NE(pdf.find("/Contents 4 0 R /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>"), std::string::npos);
    EXPECT_NE(pdf.find("7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.890] /Contents 8 0 R"), std::string::npos);
    EXPECT_NE(pdf.find("5 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                       "/Filter /FlateDecode /Length "),
              std::string::npos);
    // Grey 100 at half opacity over white: round(127.5 + 50) = 178.
    EXPECT_EQ(inflate(pdf, 5), std::string(6, static_cast<char>(178)));
    const std::string content = inflate(pdf, 4);
    // PDF measures y upwards from the bottom, so the image's lower edge is at 297 - 20 - 40 = 237
    // mm, or 671.811 points. The first and fourth numbers are its 30 and 40 mm size.
    EXPECT_NE(content.find("q 85.039 0 0 113.386 28.346 671.811 cm /Im1 Do Q\n"), std::string::npos);
    EXPECT_NE(content.find(" cm /Im2 Do Q\n"), std::string::npos);
    // Fill and stroke: the path twice.
    const std::string shapes = inflate(pdf, 8);
    EXPECT_NE(shapes.find("0.067 0.067 0.067 rg\n0.000 841.890 m\n113.386 841.890 l\n"), std::string::npos);
    // Painting with f uses the path up, so it must be written again before S. The stroke comes
    // second and lies over the fill; its default 0.3 mm is 0.850 points.
    EXPECT_NE(shapes.find("h\nf\n1.000 0.000 0.000 RG 0.850 w 1 J 1 j\n0.000 841.890 m\n"), std::string::npos);
    EXPECT_TRUE(shapes.ends_with("h\nS\n"));
}

TEST(PosterPdf, PathOperators) {
    using E = poster::PathElement;
    // A quadratic becomes a cubic with controls at 2/3 towards the control point.
    const poster::Path q = {{E::move_to, {{0, 0}}}, {E::quad_to, {{3, 3}, {6, 0}}}, {E::close, {}}};
    const double k = 72 / 25.4;
    // Heights are turned over within 10 mm, so y = 0 becomes 10. The controls are (2, 2) and (4,
    // 2), which come out at height 8.
    const std::string ops = poster::pdf_path_ops(q, 0, 10);
    EXPECT_EQ(ops, "0.000 " + poster::fixed3(10 * k) + " m\n" + poster::fixed3(2 * k) + " " + poster::fixed3(8 * k) + " " +
                       poster::fixed3(4 * k) + " " + poster::fixed3(8 * k) + " " + poster::fixed3(6 * k) + " " +
                       poster::fixed3(10 * k) + " c\nh\n");
}

TEST(PosterPng, SizesAndPixels) {
    test::FakeTypesetter ts;
    Poster a4;
    struct Case {
        double bleed, dpi;
        std::uint32_t w, h;
    };
    // Sizes round to the nearest pixel: 297 mm at 300 dpi is 3507.9, so 3508. Bleed counts on both
    // sides, 210 + 6 = 216 mm giving 2551, and a negative bleed counts as none.
    const Case sizes[] = {{0, 300, 2480, 3508}, {3, 300, 2551, 3579}, {-3, 25.4, 210, 297}};
    for (const auto& c : sizes) {
        const auto png = poster::png_opts(a4, ts, {c.bleed, false, false}, c.dpi, true);
        ASSERT_TRUE(png);
        EXPECT_EQ(header(*png), (std::array<std::uint32_t, 3>{c.w, c.h, 2}));
    }
    Poster speck;
    speck.width = speck.height = 0.01;
    // 0.01 mm at 300 dpi is about 0.12 pixel; a side is never less than one pixel.
    EXPECT_EQ(header(*poster::png_opts(speck, ts, {}, 300, true)), (std::array<std::uint32_t, 3>{1, 1, 2}));
    EXPECT_EQ(header(*poster::png_transparent(speck, ts, 300, true)), (std::array<std::uint32_t, 3>{1, 1, 6}));

    // At 25.4 dpi a pixel is a millimetre. A colour picture comes out grey; grey 100 at half
    // opacity over white gives (100 + 255) / 2; bytes that are no image are skipped.
    Poster red;
    red.width = red.height = 2;
    red.background = {255, 0, 0};
    Poster p;
    p.width = 4, p.height = 2;
    poster::ImageItem photo;
    photo.png = *poster::png_opts(red, ts, {}, 25.4, true);
    photo.w = photo.h = 2;
    poster::ImageItem half;
    half.png = grey_png(1, 1, 100);
    // The single grey pixel is stretched over the right half of the page, so the far corner (3, 1)
    // must show it too.
    half.x = 2, half.w = 2, half.h = 2;
    half.opacity = 0.5;
    poster::ImageItem junk;
    junk.png = {'n', 'o', 'p', 'e'};
    p.images = {photo, half, junk};
    const Decoded d = decode(*poster::png_opts(p, ts, {}, 25.4, true));
    EXPECT_EQ(std::vector<std::uint8_t>(d.at(0, 0), d.at(0, 0) + 3), (std::vector<std::uint8_t>{54, 54, 54}));
    EXPECT_EQ(std::vector<std::uint8_t>(d.at(3, 1), d.at(3, 1) + 3), (std::vector<std::uint8_t>{178, 178, 178}));
    const Decoded t = decode(*poster::png_transparent(p, ts, 25.4, true));
    // Without a page beneath, the grey stays 100 unmixed and the opacity goes into alpha: 127.5
    // rounds to 128.
    EXPECT_EQ(std::vector<std::uint8_t>(t.at(3, 1), t.at(3, 1) + 4), (std::vector<std::uint8_t>{100, 100, 100, 128}));

    // Half a pixel of black over nothing: alpha 128, colour black; the rest stays 0, 0, 0, 0.
    Poster clear;
    clear.width = 2, clear.height = 1;
    poster::ShapeItem bar;
    bar.w = 0.5, bar.h = 1;
    bar.fill = poster::Rgb{0, 0, 0};
    clear.items = {bar};
    const auto rgba = *poster::rgba_transparent(clear, ts, 25.4, true);
    EXPECT_EQ(rgba.rgba, (std::vector<std::uint8_t>{0, 0, 0, 128, 0, 0, 0, 0}));

    // That transparent picture placed on a white page: its own alpha is dropped, so both pixels
    // show their stored black; only the item's opacity would let the page through.
    Poster page;
    page.width = 2, page.height = 1;
    poster::ImageItem placed;
    placed.png = *poster::png_transparent(clear, ts, 25.4, true);
    placed.w = 2, placed.h = 1;
    page.images = {placed};
    const Decoded on_page = decode(*poster::png_opts(page, ts, {}, 25.4, true));
    EXPECT_EQ(on_page.rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(PosterPng, GuidesCropMarksAndBound) {
    test::FakeTypesetter ts;
    Poster p;
    p.width = p.height = 20;
    p.margins = {5, 5, 5, 5};
    p.grid.baseline = 0;
    p.grid.columns = 1;
    // 10 pixels per mm: the guide along the left margin at x = 5 mm is cyan, crop marks black.
    const double dpi = 254;
    // The limits are loose because a thin line may cover only part of a pixel: half covered, the
    // red of #4ac8de over white is about 165, still below 200, while blue stays above it.
    const Decoded guides = decode(*poster::png_opts(p, ts, {0, false, true}, dpi, true));
    const std::uint8_t* g = guides.at(50, 100);
    EXPECT_LT(g[0], 200);
    EXPECT_GT(g[2], 200);
    EXPECT_EQ(guides.at(20, 100)[0], 255);
    // Crop marks: none without bleed even when asked; with 5 mm of bleed they stand 1–4 mm out.
    const Decoded no_bleed = decode(*poster::png_opts(p, ts, {0, true, false}, dpi, true));
    // Every byte must be 255, alpha included. ASSERT stops at the first wrong one instead of
    // reporting up to 160,000.
    for (std::size_t i = 0; i < no_bleed.rgba.size(); ++i) ASSERT_EQ(no_bleed.rgba[i], 255) << i;
    // The bleed shifts the page, so the trim corner lies at pixel (50, 50) and the picture is 20 +
    // 2 * 5 = 30 mm wide, or 300 pixels.
    const Decoded marked = decode(*poster::png_opts(p, ts, {5, true, false}, dpi, true));
    EXPECT_EQ(marked.w, 300u);
    EXPECT_LT(marked.at(25, 50)[0], 200);   // (2.5, 5) mm: half of the top-left horizontal mark
    EXPECT_EQ(marked.at(45, 50)[0], 255);   // 0.5 mm from the trim corner: clear
    EXPECT_EQ(marked.at(150, 150)[0], 255);

    // Above 100 million pixels nothing is drawn: an A4 page at 1200 dpi is 139 million. The
    // refusal is worded in the language asked.
    Poster a4;
    for (const bool english : {true, false}) {
        const std::string said = english ? "image too large: lower the resolution" : "image trop grande : baissez la résolution";
        // All three pixel outputs must refuse with the same words.
        EXPECT_EQ(poster::png_opts(a4, ts, {}, 1200, english).error(), said);
        EXPECT_EQ(poster::png_transparent(a4, ts, 1200, english).error(), said);
        EXPECT_EQ(poster::rgba_transparent(a4, ts, 1200, english).error(), said);
    }
    // Comparisons with not-a-number are false, so a plain "larger than the bound" test would let
    // it pass; it has to be refused as well.
    EXPECT_FALSE(poster::png_opts(a4, ts, {}, NAN, true));
}

}  // namespace
}  // namespace quillery
