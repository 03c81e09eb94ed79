// The companion bridge: hand-off links written and read back, source documents, the
// texts of the request handling, and launches through a desktop entry that records what
// it is given.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/files/files.h"
#include "core/macopen/macopen.h"
#include "core/passerelle/passerelle.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace {

using namespace quillery;
using passerelle::Request;
using passerelle::Side;

// Letters, digits, the signs - _ . ~ and the slash pass unchanged, which keeps file paths readable
// in a link. Everything else is escaped byte by byte, so é, two bytes in UTF-8, becomes two
// escapes. The plus sign must be escaped because the reading side turns a bare one into a space.
TEST(PasserelleEncode, BytesOutsideTheSafeSetAreEscaped) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"Az09-_.~/", "Az09-_.~/"}, {"a b", "a%20b"},   {"é", "%C3%A9"},
        {"a+b", "a%2Bb"},           {"&=?#%", "%26%3D%3F%23%25"}, {std::string("\0\x7f", 2), "%00%7F"},
    };
    for (const auto& row : rows) EXPECT_EQ(passerelle::encode(row.in), row.out) << row.in;
}

// Codes are written in hexadecimal, 65 as 41, in the order of the names, with 0 for a glyph that
// has none. A list of zeros alone is left out. Without names there is no link at all. Names are
// joined by spaces, so a name that contains one, such as "a b", would be read back as two.
TEST(PasserelleSend, HandOffLinks) {
    const struct {
        Request request;
        std::optional<std::string> url;
    } rows[] = {
        {{"/x/Sans.quillery", "Sans", {"A", "B"}, {65, 0}},
         "quillery-control://glyphes?fichier=/x/Sans.quillery&famille=Sans&noms=A%20B&codes=41%200"},
        {{"/x/Sans.quillery", "Sans", {"A", "B"}, {0, 0}}, "quillery-control://glyphes?fichier=/x/Sans.quillery&famille=Sans&noms=A%20B"},
        {{std::nullopt, "", {"é", "a b"}, {0x1F600, 0}}, "quillery-control://glyphes?noms=%C3%A9%20a%20b&codes=1F600%200"},
        {{"/x/Sans.quillery", "Sans", {}, {}}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(passerelle::request_url(Side::Companion, row.request), row.url);
}

// The side picks the scheme, which must match exactly and be followed by ://, while the word after
// it is free. Of two noms the later wins, but an empty fichier does not replace an earlier one.
// Codes alone make no request. A code that is not hexadecimal or exceeds 32 bits becomes 0 and
// keeps its place, so the codes stay aligned with the names. Broken escapes remain as text, and
// bytes that are not UTF-8 become U+FFFD.
TEST(PasserelleParse, ReceivedLinks) {
    const struct {
        Side side;
        std::string url;
        std::optional<Request> request;
    } rows[] = {
        {Side::Application, "quillery://anything?noms=a+b%20c", Request{std::nullopt, "", {"a", "b", "c"}, {}}},
        {Side::Application, "quillery://glyphes?codes=41", std::nullopt},
        {Side::Application, "quillery-control://glyphes?noms=a", std::nullopt},
        {Side::Companion, "quillery-control://glyphes?noms=a", Request{std::nullopt, "", {"a"}, {}}},
        {Side::Application, "quillery:glyphes?noms=a", std::nullopt},
        {Side::Application, "QUILLERY://glyphes?noms=a", std::nullopt},
        {Side::Application, "quillery://glyphes?fichier=&noms=a", Request{std::nullopt, "", {"a"}, {}}},
        {Side::Application, "quillery://glyphes?fichier=/a.ufo&fichier=&noms=a", Request{"/a.ufo", "", {"a"}, {}}},
        {Side::Application, "quillery://glyphes?famille=X&famille&noms=a", Request{std::nullopt, "", {"a"}, {}}},
        {Side::Application, "quillery://glyphes?noms=a&codes=41%20zz%201F600",
         Request{std::nullopt, "", {"a"}, {0x41, 0, 0x1F600}}},
        {Side::Application, "quillery://glyphes?noms=a&codes=+41 100000000 -1", Request{std::nullopt, "", {"a"}, {0x41, 0, 0}}},
        {Side::Application, "quillery://glyphes?noms=x%4", Request{std::nullopt, "", {"x%4"}, {}}},
        {Side::Application, "quillery://glyphes?noms=%G1y", Request{std::nullopt, "", {"%G1y"}, {}}},
        {Side::Application, "quillery://glyphes?noms=%FFz", Request{std::nullopt, "", {"\uFFFDz"}, {}}},
        {Side::Application, "quillery://glyphes?noms=a&noms=b%E2%80%83c&NOMS=d", Request{std::nullopt, "", {"b", "c"}, {}}},
        {Side::Application, "quillery://glyphes?fichier=%2Fx%2FSans.glyphs&famille=My+Sans",
         Request{"/x/Sans.glyphs", "My Sans", {}, {}}},
        {Side::Application, "quillery://glyphes", std::nullopt},
        {Side::Application, "quillery://glyphes?&&=&noms=&a=b", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(passerelle::parse_request(row.side, row.url), row.request) << row.url;
}

TEST(PasserelleParse, WrittenLinksReadBack) {
    // The values are chosen to need escaping: spaces and é in the path, and a plus sign in the
    // family. The names contain no spaces, as those would not survive the trip, and the 0 in the
    // middle checks that a missing code keeps its place.
    const Request sent{"/x/Les fontes/Sans é.quillery", "Sans + Co", {"A", "a.sc", "é"}, {65, 0, 0xE9}};
    const auto url = passerelle::request_url(Side::Application, sent);
    ASSERT_TRUE(url);
    EXPECT_EQ(passerelle::parse_request(Side::Application, *url), sent);
}

TEST(PasserelleSources, ByExtension) {
    const struct {
        const char* path;
        bool source;
    } rows[] = {
        {"Sans.ufo", true},      {".ufo", false},           {"Sans.UFO", true},        {"Sans.glyphspackage", true},
        {"Sans.ttf", false},     {"/a/b/Sans.designspace", true}, {"Sans.quillery", true}, {"x.sorrelwyn", true},
        {"Sans.glyphs/", false}, {"..", false},             {"/", false},              {"Sans", false},
    };
    // The extension is compared without regard to case, and a compiled font such as a TTF is no
    // source. Unlike open::extension_of, this check does not look past a trailing slash:
    // Sans.glyphs/ is refused.
    for (const auto& row : rows) EXPECT_EQ(passerelle::is_source_document(row.path), row.source) << row.path;
}

TEST(PasserelleTexts, FoundMissingTimeout) {
    const Request r{"/x/Sans Pro.glyphs", "", {"a", "b"}, {}};
    EXPECT_EQ(passerelle::found_text(r, true), "From Quillery Control: a b");
    EXPECT_EQ(passerelle::found_text(r, false), "Depuis Quillery Control\u00a0: a b");
    EXPECT_EQ(passerelle::missing_text(r, "Sans", true), "\u201ca b\u201d is not in Sans.");
    EXPECT_EQ(passerelle::missing_text(r, "Sans", false), "\u00ab\u00a0a b\u00a0\u00bb est introuvable dans Sans.");
    // The request has no family here, so the text falls back on the file name without its
    // extension. Once a family is given, as in the copy below, it takes precedence.
    EXPECT_EQ(passerelle::timeout_text(r, true), "Open the source of \u201cSans Pro\u201d in Quillery to edit \u201ca b\u201d.");
    Request with_family = r;
    with_family.family = "Mulish";
    EXPECT_EQ(passerelle::timeout_text(with_family, false),
              "Ouvrez la source de \u00ab\u00a0Mulish\u00a0\u00bb dans Quillery pour modifier \u00ab\u00a0a b\u00a0\u00bb.");
    // The key ignores case, spaces and hyphens, so differently written forms of a family compare
    // equal. Accents are kept: Élan 2 becomes élan2.
    EXPECT_EQ(passerelle::family_key("My Sans-Serif"), passerelle::family_key("my sans serif"));
    EXPECT_EQ(passerelle::family_key("Élan 2"), "élan2");
    EXPECT_EQ(passerelle::family_key("--"), "");
}

TEST(PasserelleTake, OnlyTheSidesLinksInArrivalOrder) {
    // The queue of opened links is shared by the whole process, so anything left by an earlier
    // test would appear among the requests taken here.
    macopen::clear_queues_for_tests();
    macopen::open_urls({"quillery://glyphes?noms=a", "https://example.com", "quillery-control://glyphes?noms=b",
                        "quillery://glyphes?noms=c"},
                       {}, {});
    const auto requests = passerelle::take_requests(Side::Application);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].names, std::vector<std::string>{"a"});
    EXPECT_EQ(requests[1].names, std::vector<std::string>{"c"});
    // Taking the requests of one side empties the whole queue. The web address and the link meant
    // for the other side are dropped, not kept for a later call.
    EXPECT_TRUE(macopen::take_opened_urls().empty());
}

// A desktop entry of the companion in a private data folder, whose program records the
// arguments of every launch, one launch a line.
class FakeCompanion {
public:
    // The guard receives the three variable names before any of them is changed. The system data
    // folders are pointed at a folder that is never created, so the entry written here is the only
    // one to be found.
    FakeCompanion() : guard_({"XDG_DATA_HOME", "XDG_DATA_DIRS", "QUILLERY_PASSERELLE_CONTROL"}) {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
        ::setenv("QUILLERY_PASSERELLE_CONTROL", "test.Control", 1);
        std::filesystem::create_directories(dir / "data" / "applications");
        // The shell repeats the printf format for each argument, so every argument ends with a
        // bar, and echo then ends the line. Two launches with one argument each give two lines,
        // while one launch with two arguments would give a single line with two bars.
        test::write_file(dir / "record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log().string() + "'\necho >> '" +
                                                 log().string() + "'\n");
        ::chmod((dir / "record.sh").c_str(), 0755);
        test::write_file(dir / "data" / "applications" / "test.Control.desktop",
                         "[Desktop Entry]\nType=Application\nName=Control\nExec=" + (dir / "record.sh").string() +
                             " %u\n");
    }
    std::filesystem::path log() const { return dir / "launches.txt"; }
    // The log does not exist until the first launch, so a failed read has to count as no launches
    // rather than as an error.
    std::string launches() const { return files::read_text(log()).value_or(""); }
    // Declared before the guard and therefore destroyed after it, since members are destroyed in
    // reverse order. The folder is still there while the guard is being taken down.
    test::TempDir dir;

private:
    test::EnvGuard guard_;
};

TEST(PasserelleLaunch, SendOpensTheFileThenTheLink) {
    // The launch goes through the gio tool, so without it there is nothing to test.
    if (!std::filesystem::exists("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
    FakeCompanion companion;
    ASSERT_EQ(passerelle::desktop_file(Side::Companion), companion.dir / "data" / "applications" / "test.Control.desktop");
    const Request request{"/x/Sans.quillery", "Sans", {"A", "B"}, {65, 0}};
    const auto sent = passerelle::send_to_control(Side::Companion, request, true);
    ASSERT_TRUE(sent.has_value()) << sent.error().message;
    // Two lines mean two separate launches, and their order matters: the companion gets the
    // document before the link that refers to its glyphs.
    EXPECT_EQ(companion.launches(),
              "/x/Sans.quillery|\n"
              "quillery-control://glyphes?fichier=/x/Sans.quillery&famille=Sans&noms=A%20B&codes=41%200|\n");

    // Without names only the file is opened.
    std::filesystem::remove(companion.log());
    ASSERT_TRUE(passerelle::send_to_control(Side::Companion, {"/x/Sans.quillery", "Sans", {}, {}}, true).has_value());
    EXPECT_EQ(companion.launches(), "/x/Sans.quillery|\n");
}

TEST(PasserelleLaunch, MissingEntryIsNotInstalled) {
    FakeCompanion companion;
    test::EnvGuard guard({"QUILLERY_PASSERELLE_CONTROL"});
    // The last name would lead back to the existing entry if it were simply joined to the
    // applications folder. It must still count as not installed: the setting is a name, not a
    // path.
    for (const char* id : {"absent.Control", "", "../applications/test.Control"}) {
        ::setenv("QUILLERY_PASSERELLE_CONTROL", id, 1);
        const auto sent = passerelle::send_to_control(Side::Companion, {"/x/a.ufo", "", {"a"}, {}}, true);
        ASSERT_FALSE(sent.has_value()) << id;
        EXPECT_EQ(sent.error().kind, passerelle::SendError::Kind::NotInstalled) << id;
    }
    EXPECT_EQ(companion.launches(), "");
}

TEST(PasserelleLaunch, FailingLaunchCarriesTheToolsMessage) {
    if (!std::filesystem::exists("/usr/bin/gio")) GTEST_SKIP() << "gio is not installed";
    FakeCompanion companion;
    // Replaces the working entry with one whose program does not exist. The entry is still found,
    // so the error must be a failed launch and not a missing installation.
    test::write_file(companion.dir / "data" / "applications" / "test.Control.desktop",
                     "[Desktop Entry]\nType=Application\nName=Control\nExec=/nonexistent/program %u\n");
    const auto sent = passerelle::launch(Side::Companion, "quillery-control://glyphes?noms=a");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().kind, passerelle::SendError::Kind::Failed);
    // Only the presence of a message is checked, because its wording belongs to the tool and can
    // vary between systems.
    EXPECT_FALSE(sent.error().message.empty());
}

}  // namespace
