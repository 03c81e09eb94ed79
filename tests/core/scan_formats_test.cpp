// Grey decoding of every format against files PIL writes, the size limit read from headers, and
// the stored picture of a placed image.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include <gtest/gtest.h>

#include "core/scan/scan.h"
#include "support/test_support.h"

namespace quillery::scan {
namespace {

namespace fs = std::filesystem;

const std::string PEERS = std::string(QUILLERY_SOURCE_DIR) + "/tests/support/scan_peers.py";

bool have_pil() {
    return test::run_program({"/usr/bin/python3", "-c", "import PIL, numpy"}).status == 0;
}

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    const std::string s = test::read_file(p);
    return {s.begin(), s.end()};
}

TEST(ScanFormats, EveryFormatDecodesAsPilReadsIt) {
    if (!have_pil()) GTEST_SKIP() << "PIL is not installed";
    test::TempDir dir;
    const auto run = test::run_program({"/usr/bin/python3", PEERS, "decode", dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string name, path;
    std::uint32_t w = 0, h = 0;
    int cases = 0;
    while (lines >> name >> path >> w >> h) {
        ++cases;
        const auto grey = decode_grey(bytes_of(path));
        ASSERT_TRUE(grey) << name << ": " << grey.error();
        EXPECT_EQ(grey->width, w) << name;
        EXPECT_EQ(grey->height, h) << name;
        const auto want = bytes_of(dir / (name + ".grey"));
        ASSERT_EQ(grey->pixels.size(), want.size()) << name;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < want.size(); ++i) differ += grey->pixels[i] != want[i];
        EXPECT_EQ(differ, 0u) << name << ": " << differ << " of " << want.size() << " pixels differ";
    }
    EXPECT_EQ(cases, 14);
}

void be32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<std::uint8_t>(v >> s));
}
void le(std::vector<std::uint8_t>& o, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> png_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> o{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
    be32(chunk, w);
    be32(chunk, h);
    chunk.insert(chunk.end(), {8, 0, 0, 0, 0});
    be32(o, 13);
    o.insert(o.end(), chunk.begin(), chunk.end());
    be32(o, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    // An empty image-data chunk: the header is read whole, the data is missing.
    const std::uint8_t idat[] = {'I', 'D', 'A', 'T'};
    be32(o, 0);
    o.insert(o.end(), idat, idat + 4);
    be32(o, static_cast<std::uint32_t>(crc32(0, idat, 4)));
    return o;
}

std::vector<std::uint8_t> bmp_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> o{'B', 'M'};
    le(o, 54, 4), le(o, 0, 4), le(o, 54, 4);
    le(o, 40, 4), le(o, w, 4), le(o, h, 4), le(o, 1, 2), le(o, 24, 2), le(o, 0, 4), le(o, 0, 4);
    le(o, 2835, 4), le(o, 2835, 4), le(o, 0, 4), le(o, 0, 4);
    o.resize(o.size() + 64, 0);
    return o;
}

std::vector<std::uint8_t> tiff_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> o{'I', 'I', 42, 0};
    le(o, 8, 4);
    const std::uint16_t tags[][3] = {{256, 4, 0}, {257, 4, 0}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                     {273, 4, 200}, {277, 3, 1}, {278, 4, 1}, {279, 4, 0}};
    le(o, 9, 2);
    for (const auto& t : tags) {
        le(o, t[0], 2), le(o, t[1], 2), le(o, 1, 4);
        le(o, t[0] == 256 ? w : t[0] == 257 ? h : t[0] == 279 ? w : t[2], 4);
    }
    le(o, 0, 4);
    o.resize(256, 0);
    return o;
}

std::vector<std::uint8_t> jpeg_header(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> o{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, static_cast<std::uint8_t>(h >> 8),
                                static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w),
                                1, 1, 0x11, 0};
    o.insert(o.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
    o.resize(o.size() + 64, 0);
    return o;
}

// A header claiming a huge picture is refused from the header: nothing of that size is asked for
// (10 GB of grey would not be there to ask for).
TEST(ScanFormats, HugeHeadersAreRefusedBeforeDecoding) {
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases{
        {"png", png_header(100000, 100000)},
        {"bmp", bmp_header(100000, 100000)},
        {"tiff", tiff_header(100000, 100000)},
        {"jpeg", jpeg_header(65000, 65000)},
    };
    for (const auto& [name, bytes] : cases) {
        const auto grey = decode_grey(bytes);
        ASSERT_FALSE(grey) << name;
        EXPECT_EQ(grey.error(), "image too large to decode") << name;
    }
    // Just under the limit the same headers are read on and fail on their missing data instead.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
             {"png", png_header(4000, 4000)}, {"bmp", bmp_header(4000, 4000)}, {"tiff", tiff_header(4000, 4000)}}) {
        const auto grey = decode_grey(bytes);
        ASSERT_FALSE(grey) << name;
        EXPECT_NE(grey.error(), "image too large to decode");
    }
}

TEST(ScanFormats, StoredPictureMustMatchItsRecord) {
    GreyImage g{6, 4, std::vector<std::uint8_t>(24, 77)};
    ScanImage image{6, 4, *encode_grey_png(g), 0, 4, 1, std::nullopt};
    ASSERT_TRUE(image.decode());
    EXPECT_EQ(*image.decode(), g);
    ScanImage wrong = image;
    wrong.w = 7;
    EXPECT_FALSE(wrong.decode());
    ScanImage broken = image;
    broken.png.resize(10);
    EXPECT_FALSE(broken.decode());
}

}  // namespace
}  // namespace quillery::scan
