// WOFF and WOFF2 against the peer tools: ots-sanitize must accept what we unpack and pack, and
// woff2_decompress must read our WOFF2 files to the tables we read ourselves.
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "core/cff/cff.h"
#include "core/files/files.h"
#include "core/woff/woff.h"
#include "support/font_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

using cff::Bytes;
namespace fs = std::filesystem;

Bytes read(const fs::path& path) {
    const auto bytes = files::read_bytes(path);
    if (!bytes) return {};
    return Bytes(bytes->begin(), bytes->end());
}

void write(const fs::path& path, const Bytes& bytes) {
    test::write_file(path, std::string(bytes.begin(), bytes.end()));
}

fs::path corpus(const std::string& name) { return test::corpus_dir() / "source-sans" / name; }

// Peer tools from their Debian packages; run_program takes a path, not a name to look up.
std::string peer_tool(const std::string& name) { return "/usr/bin/" + name; }

bool ots_accepts(const fs::path& path) {
    const auto r = test::run_program({peer_tool("ots-sanitize"), path.string()});
    return r.status == 0;
}

// woff2_decompress writes "<stem>.ttf" beside its input.
Bytes peer_decompress(const fs::path& woff2) {
    const auto r = test::run_program({peer_tool("woff2_decompress"), woff2.string()});
    if (r.status != 0) return {};
    return read(fs::path(woff2).replace_extension(".ttf"));
}

std::map<std::string, Bytes> tables(const Bytes& font) {
    std::map<std::string, Bytes> out;
    const auto parsed = cff::parse_sfnt(font);
    if (!parsed) return out;
    for (const auto& t : parsed->tables) out[cff::tag_text(t.tag)] = t.bytes;
    return out;
}

// Table by table: equal bytes, except that glyf and loca are compared glyph by glyph (readers
// write glyphs in their own encoding and loca format) and head without its checksum adjustment
// and loca format.
void expect_same_tables(const Bytes& a, const Bytes& b, const std::string& what) {
    auto ta = tables(a), tb = tables(b);
    ASSERT_FALSE(ta.empty()) << what;
    std::vector<std::string> tags_a, tags_b;
    for (const auto& [tag, bytes] : ta) tags_a.push_back(tag);
    for (const auto& [tag, bytes] : tb) tags_b.push_back(tag);
    ASSERT_EQ(tags_a, tags_b) << what;
    const bool long_a = ta.contains("head") && test::rd16(ta["head"], 50) == 1;
    const bool long_b = tb.contains("head") && test::rd16(tb["head"], 50) == 1;
    for (auto& [tag, bytes] : ta) {
        if (tag == "loca") continue;
        if (tag == "glyf") {
            bool ok_a = false, ok_b = false;
            const auto ga = test::decode_glyf(bytes, ta["loca"], long_a, ok_a);
            const auto gb = test::decode_glyf(tb[tag], tb["loca"], long_b, ok_b);
            ASSERT_TRUE(ok_a && ok_b) << what;
            ASSERT_EQ(ga.size(), gb.size()) << what;
            for (std::size_t i = 0; i < ga.size(); ++i) ASSERT_EQ(ga[i], gb[i]) << what << ": glyph " << i;
            continue;
        }
        Bytes x = bytes, y = tb[tag];
        if (tag == "head" && x.size() >= 54 && y.size() >= 54) {
            for (std::size_t i : {8, 9, 10, 11, 50, 51}) x[i] = y[i] = 0;
        }
        EXPECT_EQ(x, y) << what << ": table " << tag;
    }
}

TEST(WoffPeers, CorpusWoffUnpacksToTheFontItWasMadeFrom) {
    test::TempDir dir;
    const auto font = woff::unwoff1(read(corpus("SourceSans3-Regular.otf.woff")));
    ASSERT_TRUE(font) << woff::text(font.error(), false);
    write(dir / "unpacked.otf", *font);
    EXPECT_TRUE(ots_accepts(dir / "unpacked.otf"));
    expect_same_tables(*font, read(corpus("SourceSans3-Regular.otf")), "SourceSans3-Regular.otf.woff");
}

TEST(WoffPeers, CorpusWoff2UnpacksLikeWoff2Decompress) {
    for (const std::string name : {"SourceSans3-Regular.ttf.woff2", "SourceSans3VF-Upright.ttf.woff2"}) {
        test::TempDir dir;
        const auto font = woff::unwoff2(read(corpus(name)));
        ASSERT_TRUE(font) << name << ": " << woff::text(font.error(), false);
        write(dir / "ours.ttf", *font);
        EXPECT_TRUE(ots_accepts(dir / "ours.ttf")) << name;
        write(dir / "peer.woff2", read(corpus(name)));
        const Bytes peer = peer_decompress(dir / "peer.woff2");
        ASSERT_FALSE(peer.empty()) << name;
        expect_same_tables(*font, peer, name);
    }
}

TEST(WoffPeers, OurWoff2IsAcceptedReadAlikeAndAsSmallAsWoff2Compress) {
    for (const std::string name : {"SourceSans3-Regular.ttf", "SourceSans3VF-Upright.ttf", "SourceSans3-Regular.otf"}) {
        test::TempDir dir;
        const Bytes original = read(corpus(name));
        const auto packed = woff::woff2(original);
        ASSERT_TRUE(packed) << name << ": " << woff::text(packed.error(), false);
        write(dir / "ours.woff2", *packed);
        EXPECT_TRUE(ots_accepts(dir / "ours.woff2")) << name;

        const auto ours = woff::unwoff2(*packed);
        ASSERT_TRUE(ours) << name << ": " << woff::text(ours.error(), false);
        const Bytes peer = peer_decompress(dir / "ours.woff2");
        ASSERT_FALSE(peer.empty()) << name;
        expect_same_tables(*ours, peer, name + " read by both");
        expect_same_tables(*ours, original, name + " against the original");

        write(dir / "peer.ttf", original);
        ASSERT_EQ(test::run_program({peer_tool("woff2_compress"), (dir / "peer.ttf").string()}).status, 0);
        const auto peer_size = read(dir / "peer.woff2").size();
        ASSERT_GT(peer_size, 0u);
        std::cout << name << ": ours " << packed->size() << " bytes, woff2_compress " << peer_size << " bytes\n";
        EXPECT_LE(static_cast<double>(packed->size()), 1.01 * static_cast<double>(peer_size)) << name;
    }
}

TEST(WoffPeers, OurWoffIsAcceptedAndUnpacksToTheOriginalTables) {
    for (const std::string name : {"SourceSans3-Regular.ttf", "SourceSans3-Regular.otf"}) {
        test::TempDir dir;
        const Bytes original = read(corpus(name));
        const auto packed = woff::woff1(original);
        ASSERT_TRUE(packed) << name << ": " << woff::text(packed.error(), false);
        write(dir / "ours.woff", *packed);
        EXPECT_TRUE(ots_accepts(dir / "ours.woff")) << name;
        const auto back = woff::unwoff1(*packed);
        ASSERT_TRUE(back) << woff::text(back.error(), false);
        expect_same_tables(*back, original, name);
    }
}

}  // namespace
}  // namespace quillery
