// Documents and links handed over from outside: the queues, the hand-over message and
// how a second start's arguments become items.
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/macopen/macopen.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
using macopen::Item;

// A file already named on the command line must not be opened a second time, however its path is
// spelled.
TEST(MacopenQueues, FilesNamedOnTheCommandLineAreSkipped) {
    test::TempDir dir;
    test::write_file(dir / "Sans.quillery", "{}");
    test::write_file(dir / "Other.ufo", "");
    std::filesystem::create_symlink(dir / "Sans.quillery", dir / "link.quillery");
    const std::string sans = (dir / "Sans.quillery").string();
    // The queues outlive a single test, so leftovers from an earlier one would end up in the
    // results below.
    macopen::clear_queues_for_tests();
    int woken = 0;
    // The command line names the file relative to the current folder.
    const auto cwd = std::filesystem::current_path();
    // Makes the bare "Sans.quillery" argument resolve to the file in the temporary folder. The old
    // folder is put back right after the call, since it is shared by the whole process.
    std::filesystem::current_path(dir.path());
    // The first three entries reach the same file through a symbolic link, a doubled slash and a
    // file link, and all are skipped. Two files and two links remain, yet the callback runs once
    // for the whole batch.
    macopen::open_urls({(dir / "link.quillery").string(), dir.path().string() + "//Sans.quillery",
                        "file://" + sans, "quillery://glyphes?noms=a", (dir / "Other.ufo").string(),
                        "file:///tmp/a%20b.ufo", "https://example.com/x"},
                       {"quillery", "Sans.quillery"}, [&] { ++woken; });
    std::filesystem::current_path(cwd);
    EXPECT_EQ(macopen::take_opened_files(), (std::vector<std::string>{(dir / "Other.ufo").string(), "/tmp/a b.ufo"}));
    EXPECT_EQ(macopen::take_opened_urls(), (std::vector<std::string>{"quillery://glyphes?noms=a", "https://example.com/x"}));
    EXPECT_EQ(woken, 1);
    // Taking the files also empties their queue.
    EXPECT_TRUE(macopen::take_opened_files().empty());

    // Three files in one request keep their order; nothing to queue wakes nobody.
    macopen::open_urls({"/c.ufo", "/a.ufo", "/b.ufo"}, {"quillery"}, [&] { ++woken; });
    EXPECT_EQ(macopen::take_opened_files(), (std::vector<std::string>{"/c.ufo", "/a.ufo", "/b.ufo"}));
    macopen::open_urls({sans}, {"quillery", sans}, [&] { ++woken; });
    // The count was 1, the batch of three made it 2, and the skipped file adds nothing.
    EXPECT_EQ(woken, 2);
}

// A message is a header line, then one line per item: F and an absolute path, or U and a link.
TEST(MacopenMessage, RoundTripAndRefusals) {
    const std::vector<Item> items = {{true, "/x/Sans é.ufo"}, {false, "quillery://glyphes?noms=a%20b"}};
    const std::string message = macopen::encode_message(items);
    EXPECT_EQ(macopen::decode_message(message), items);
    // The header alone is a valid message with no items, which is different from a refusal.
    EXPECT_EQ(macopen::decode_message("quillery-open 1\n"), std::vector<Item>{});

    const std::string header = "quillery-open 1\n";
    // One bad line refuses the whole message. The row with a zero byte gives its length, 6,
    // because a plain literal would be cut at that byte.
    const std::string refused[] = {
        "",
        "quillery-open 2\nF/a\n",
        header + "F/a",                        // no line end
        header + "Frelative/a\n",              // a file must be absolute
        header + "Unot a link\n",
        header + "X/a\n",
        header + "F\n",
        header + std::string("F/a\0b\n", 6),
        header + "F/a\rb\n",
        header + "F/\xff\n",
        header + "F/" + std::string(macopen::max_message_bytes, 'a') + "\n",
    };
    for (const auto& m : refused) EXPECT_FALSE(macopen::decode_message(m).has_value()) << m;
    std::string many = header;
    // The `<=` adds one item more than max_items.
    for (std::size_t i = 0; i <= macopen::max_items; ++i) many += "F/a\n";
    EXPECT_FALSE(macopen::decode_message(many).has_value());
}

// Relative paths are completed from the current folder and their dot parts folded. The last two
// arguments, a line break and invalid UTF-8, can't travel in a message and are dropped, leaving
// four items that survive the round trip.
TEST(MacopenMessage, SecondStartArguments) {
    test::TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const auto items = macopen::items_from_arguments(
        {"Sans.ufo", "../x/./B.glyphs", "file:///a%20b/C.quillery", "quillery://glyphes?noms=a", "a\nb", "\xff"});
    std::filesystem::current_path(cwd);
    const auto base = dir.path();
    EXPECT_EQ(items, (std::vector<Item>{{true, (base / "Sans.ufo").string()},
                                        {true, (base.parent_path() / "x" / "B.glyphs").string()},
                                        {true, "/a b/C.quillery"},
                                        {false, "quillery://glyphes?noms=a"}}));
    EXPECT_EQ(macopen::decode_message(macopen::encode_message(items)), items);
}

TEST(MacopenLinks, FileLinksAndSchemes) {
    EXPECT_EQ(macopen::file_url_path("file:///a/b%2Fc"), "/a/b/c");
    EXPECT_EQ(macopen::file_url_path("file://localhost/a"), "/a");
    EXPECT_EQ(macopen::file_url_path("file://otherhost/a"), std::nullopt);
    EXPECT_EQ(macopen::file_url_path("file:///a%00b"), std::nullopt);
    EXPECT_TRUE(macopen::is_url("quillery://x"));
    EXPECT_TRUE(macopen::is_url("quillery-control://x"));
    EXPECT_FALSE(macopen::is_url("/tmp/a://b"));
    EXPECT_FALSE(macopen::is_url("://x"));
    EXPECT_FALSE(macopen::is_url("1a://x"));
}

}  // namespace
