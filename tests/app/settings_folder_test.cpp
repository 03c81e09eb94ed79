// The application-support folder, whole-file writing, recent files and bookmarks.
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/settings.h"
#include "core/files/files.h"
#include "support/test_support.h"
#include "support/env_guard.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;
using settings::Settings;
using testing::ElementsAre;

TEST(SupportFolder, FollowsXdgConfigHomeThenHome) {
    test::TempDir tmp;
    test::EnvGuard env({"XDG_CONFIG_HOME", "HOME"});
    ::setenv("XDG_CONFIG_HOME", (tmp / "xdg").c_str(), 1);
    ::setenv("HOME", (tmp / "home").c_str(), 1);
    EXPECT_EQ(settings::app_support_dir(), tmp / "xdg" / "quillery");
    // Asking for the folder also creates it, along with missing parents, so callers can write into
    // the result straight away.
    EXPECT_TRUE(fs::is_directory(tmp / "xdg" / "quillery"));

    // Empty or relative values are not a configuration home: the home folder's .config is.
    for (const char* value : {"", "relative/config"}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        // A relative value would make the folder depend on the current directory, so it is treated
        // like an empty one.
        EXPECT_EQ(settings::app_support_dir(), tmp / "home" / ".config" / "quillery") << value;
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings::app_support_dir(), tmp / "home" / ".config" / "quillery");
    EXPECT_TRUE(fs::is_directory(tmp / "home" / ".config" / "quillery"));
}

// The earlier settings are looked for in a sibling folder under the same configuration home, and
// the copy is made as a side effect of asking for the folder. What decides is whether our own
// settings.json exists, not what it holds.
TEST(SupportFolder, CopiesTheEarlierSettingsOnlyWhileNoneExist) {
    test::TempDir tmp;
    test::EnvGuard env({"XDG_CONFIG_HOME"});
    ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    fs::create_directories(tmp / "sorrelwyn");
    test::write_file(tmp / "sorrelwyn" / "settings.json", "{\"theme\":\"Light\"}");
    test::write_file(tmp / "sorrelwyn" / "other.txt", "x");

    fs::path folder = settings::app_support_dir();
    EXPECT_EQ(files::read_bytes(folder / "settings.json").value(), "{\"theme\":\"Light\"}");
    // Just settings.json is taken over; the rest of the earlier folder stays where it is.
    EXPECT_FALSE(fs::exists(folder / "other.txt"));
    EXPECT_TRUE(fs::exists(tmp / "sorrelwyn" / "settings.json"));  // the earlier file stays
    EXPECT_EQ(Settings::load().theme, settings::Theme::Light);      // and its values are used

    // Once a file of our own exists the two live apart.
    test::write_file(folder / "settings.json", "{}");
    // Called for its side effect. The file now holds an empty object, which reads as defaults, and
    // even that must not be overwritten by the earlier settings.
    settings::app_support_dir();
    EXPECT_EQ(files::read_bytes(folder / "settings.json").value(), "{}");

    // Deleted later while the earlier one still exists: copied again.
    fs::remove(folder / "settings.json");
    settings::app_support_dir();
    EXPECT_EQ(files::read_bytes(folder / "settings.json").value(), "{\"theme\":\"Light\"}");
}

TEST(AtomicWrite, ReplacesWholeOrLeavesTheOldFile) {
    test::TempDir tmp;
    fs::path file = tmp / "settings.json";
    test::write_file(file, "old");
    // Mode 0640, chosen to differ from the 0600 passed below so that it shows which of the two
    // wins.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(files::write_atomic(file, "new contents", 0600).has_value());
    EXPECT_EQ(files::read_bytes(file).value(), "new contents");
    // The mode argument applies to new files. When a file is replaced, the new one must take over
    // the old mode, since the rename puts a different file in its place.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(files::write_atomic(tmp / "fresh.json", "x", 0600).has_value());
    EXPECT_EQ(fs::status(tmp / "fresh.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Removed so that the count further down expects a single entry.
    fs::remove(tmp / "fresh.json");

    // A folder that cannot take the temporary file: the old bytes stay, the error comes back.
    if (::geteuid() != 0) {
        // Creating a file needs write permission on the folder, while read and execute still allow
        // looking inside. Changing the mode of the file itself would not stop a rename over it.
        fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
        auto result = files::write_atomic(file, "lost");
        // Restored before the assertion, which would otherwise leave the test with a folder that
        // can't be emptied.
        fs::permissions(tmp.path(), fs::perms::owner_all);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), std::errc::permission_denied);
        EXPECT_EQ(files::read_bytes(file).value(), "new contents");
    }
    // No temporary file is left behind, on success or failure.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
    // The one entry is settings.json; a forgotten temporary file from either write or from the
    // refused one would raise the count.
    EXPECT_EQ(entries, 1);

    // A target that is a folder fails at the rename and the temporary goes away.
    fs::create_directories(tmp / "dir");
    // The temporary file can be written here, so this reaches the later failure: a regular file
    // cannot be renamed over a folder.
    EXPECT_FALSE(files::write_atomic(tmp / "dir", "x").has_value());
    entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
    // Just settings.json and the folder itself.
    EXPECT_EQ(entries, 2);
}

TEST(LossyUtf8, ReplacesEachMaximalInvalidSequence) {
    // A sequence that starts well and is cut short counts once, so E2 82 gives one mark. Where the
    // second byte does not fit the lead, the lead stands alone and each following byte is stray:
    // ED A0 80 gives three marks, F4 90 80 80, beyond U+10FFFF, gives four. The literals are split
    // before "b" and "A" because a hex escape would swallow those letters as further digits.
    const std::pair<std::string, std::string> cases[] = {
        {"plain/path é", "plain/path é"},
        {"a\xff" "b", "a\uFFFD" "b"},
        {"\xe2\x82", "\uFFFD"},              // a cut-short sequence is one replacement
        {"\xe2\x82" "A", "\uFFFD" "A"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},        // overlong lead bytes are never valid
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogates: the lead byte refuses A0
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xf0\x9f\x98\x80\xff", "\xf0\x9f\x98\x80\uFFFD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(settings::lossy_utf8(in), out) << in;
}

TEST(RecentFiles, NewestFirstWithoutDuplicatesAtMostTen) {
    test::TempDir tmp;
    Settings s;
    for (int i = 0; i < 11; ++i) {
        fs::path file = tmp / ("f" + std::to_string(i) + ".quillery");
        // The files have to exist, since a missing path is stored as given and would not match the
        // canonical paths expected below.
        test::write_file(file, "");
        s.push_recent(file);
    }
    // Eleven pushes with room for ten: f10 is in front and f0, the oldest, has fallen off the end.
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.front(), (fs::canonical(tmp.path()) / "f10.quillery").string());
    EXPECT_EQ(s.recent.back(), (fs::canonical(tmp.path()) / "f1.quillery").string());

    // Already in the list, so it moves to the front and nothing drops off. Comparison happens
    // after resolving, which the temporary folder's own path may need.
    s.push_recent(tmp / "f5.quillery");
    EXPECT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.front(), (fs::canonical(tmp.path()) / "f5.quillery").string());
    EXPECT_EQ(std::count(s.recent.begin(), s.recent.end(), s.recent.front()), 1);
}

TEST(RecentFiles, LinksResolveAndMissingPathsStayAsGiven) {
    test::TempDir tmp;
    fs::path target = tmp / "real.quillery";
    test::write_file(target, "");
    fs::create_symlink(target, tmp / "link.quillery");
    fs::create_directories(tmp / "sub");
    Settings s;
    // Both the ".." step and the link are resolved, so one file reached by different routes takes
    // a single entry.
    s.push_recent(tmp / "sub" / ".." / "link.quillery");
    EXPECT_THAT(s.recent, ElementsAre(fs::canonical(target).string()));
    s.push_recent("no/such/../file.quillery");
    EXPECT_EQ(s.recent.front(), "no/such/../file.quillery");
    // The byte 0xff is replaced because a settings file that is not valid UTF-8 is refused as a
    // whole when loaded; one odd file name would cost the user every setting.
    s.push_recent(tmp / "bad\xff.quillery");
    EXPECT_EQ(s.recent.front(), (tmp / "bad\uFFFD.quillery").string());
    EXPECT_TRUE(s.bookmarks.empty());  // no sandbox on this platform
}

// A sandbox stand-in: bookmark data is the path's bytes in hex, and resolution maps
// stored data to what the test says the system would answer.
class FakeAccess final : public settings::Access {
public:
    bool is_sandboxed = true;
    std::optional<fs::path> home_dir = fs::path("/home/ada");
    // Keyed by the decoded bytes. An entry holding nullopt means that resolving fails; bytes with
    // no entry resolve to themselves as a path, with the flag false.
    std::map<std::vector<std::uint8_t>, std::optional<Resolved>> answers;
    // Records the bytes of each resolve() call in order. It is mutable because the overridden
    // method is const.
    mutable std::vector<std::vector<std::uint8_t>> resolved_calls;

    bool sandboxed() const override { return is_sandboxed; }
    std::optional<fs::path> home() const override { return home_dir; }
    std::optional<std::string> bookmark_data(const fs::path& path) const override {
        if (path.native().find("refused") != std::string::npos) return std::nullopt;
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        // High half first, so "j" (0x6A) becomes "6a". The unsigned loop variable matters: a
        // negative char would index outside the digits.
        for (unsigned char c : path.native()) hex += {digits[c >> 4], digits[c & 15]};
        return hex;
    }
    std::optional<Resolved> resolve(std::span<const std::uint8_t> bytes) const override {
        std::vector<std::uint8_t> key(bytes.begin(), bytes.end());
        resolved_calls.push_back(key);
        auto it = answers.find(key);
        if (it == answers.end()) {
            return Resolved{std::string(key.begin(), key.end()), false};
        }
        return it->second;
    }
};

// The same encoding as FakeAccess::bookmark_data, so tests can state the data they expect or
// plant: "/j" gives "2f6a".
std::string hex_of(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

TEST(Bookmarks, MadeOnlyInASandboxForPathsOutsideHome) {
    FakeAccess access;
    Settings s;
    s.remember_access("/home/ada/fonts/a.quillery", access);
    // The text "/home/adam" begins with "/home/ada", so the home check must compare whole path
    // components; a plain prefix test would skip this file.
    s.remember_access("/home/adam/b.quillery", access);  // a sibling, not inside
    s.remember_access("/Volumes/x/c.quillery", access);
    // The system gives no data for this path, and then no entry is added rather than one with
    // empty data.
    s.remember_access("/Volumes/refused/d.quillery", access);
    using P = std::pair<std::string, std::string>;
    EXPECT_THAT(s.bookmarks, ElementsAre(P{"/Volumes/x/c.quillery", hex_of("/Volumes/x/c.quillery")},
                                         P{"/home/adam/b.quillery", hex_of("/home/adam/b.quillery")}));
    // Remembering a path again moves it to the front without a second entry.
    s.remember_access("/home/adam/b.quillery", access);
    EXPECT_EQ(s.bookmarks.size(), 2u);
    EXPECT_EQ(s.bookmarks.front().first, "/home/adam/b.quillery");

    for (int i = 0; i < 41; ++i) s.remember_access("/data/f" + std::to_string(i), access);
    // The limit is 40. With 41 new paths, f0 and both earlier bookmarks are pushed out.
    ASSERT_EQ(s.bookmarks.size(), 40u);
    EXPECT_EQ(s.bookmarks.front().first, "/data/f40");
    EXPECT_EQ(s.bookmarks.back().first, "/data/f1");

    // Without a home folder every path gets one.
    access.home_dir.reset();
    Settings t;
    t.remember_access("/home/ada/a", access);
    EXPECT_EQ(t.bookmarks.size(), 1u);

    // Outside a sandbox nothing changes, neither when files open nor at start.
    access.is_sandboxed = false;
    Settings u;
    // "zz" is not hex and would be dropped by a restore inside a sandbox, so its survival shows
    // that the list was left alone.
    u.bookmarks = {{"/x", "zz"}};
    u.push_recent("/Volumes/x/e.quillery", access);
    u.restore_access(access);
    EXPECT_THAT(u.bookmarks, ElementsAre(P{"/x", "zz"}));
    EXPECT_TRUE(access.resolved_calls.empty());
}

TEST(Bookmarks, RestoreDropsDeadEntriesRewritesMovedOnesAndSaves) {
    test::TempDir tmp;
    test::EnvGuard env({"XDG_CONFIG_HOME"});
    ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    const fs::path file = tmp / "quillery" / "settings.json";
    using P = std::pair<std::string, std::string>;
    FakeAccess access;
    auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // A bookmark is dropped when resolving fails and also when it succeeds without a path. A
    // different path rewrites the entry, and a true flag asks for fresh data.
    access.answers[bytes("/gone")] = std::nullopt;
    access.answers[bytes("/nopath")] = settings::Access::Resolved{std::nullopt, false};
    access.answers[bytes("/old")] = settings::Access::Resolved{"/moved", false};
    access.answers[bytes("/stale")] = settings::Access::Resolved{"/stale", true};

    Settings s;
    // The second and third entries decode to no bytes at all, from an empty string and from a pair
    // that is not hex, and are dropped as well.
    s.bookmarks = {{"/kept", hex_of("/kept")}, {"/x", ""}, {"/y", "zz"}, {"/gone", hex_of("/gone")},
                   {"/nopath", hex_of("/nopath")}, {"/old", hex_of("/old")}, {"/stale", hex_of("/stale")}};
    s.restore_access(access);
    // The moved entry has its new path but keeps the old data, as its flag was false. The stale
    // one gets new data, which looks the same because the fake derives it from the same path.
    EXPECT_THAT(s.bookmarks, ElementsAre(P{"/kept", hex_of("/kept")}, P{"/moved", hex_of("/old")},
                                         P{"/stale", hex_of("/stale")}));
    EXPECT_TRUE(fs::exists(file));

    // Nothing changed (the stale bookmark was renewed): nothing saved.
    access.answers[bytes("/stale")] = settings::Access::Resolved{"/stale", false};
    // With the file gone, its absence after the second restore proves that no save took place.
    fs::remove(file);
    s.restore_access(access);
    EXPECT_EQ(s.bookmarks.size(), 3u);
    EXPECT_FALSE(fs::exists(file));

    // Mixed-case digits decode; a lone digit at the end and pairs that are not hex are skipped.
    access.resolved_calls.clear();
    Settings t;
    // Read in pairs: 2F and 6A give "/j", then zz and z1 are skipped, and the last "a" has no
    // partner.
    t.bookmarks = {{"/a", "2F6Azzz1a"}};
    t.restore_access(access);
    ASSERT_EQ(access.resolved_calls.size(), 1u);
    EXPECT_EQ(access.resolved_calls[0], bytes("/j"));
    EXPECT_TRUE(fs::exists(file));  // the path changed from /a to /j
}

TEST(ListColumns, KeyWordsAndToggling) {
    test::TempDir tmp;
    test::EnvGuard env({"XDG_CONFIG_HOME"});
    ::setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    // The order must follow the numeric values of ListColumn, since the loop casts the index.
    // These words are what the settings file stores, so changing one would leave columns hidden in
    // existing files unrecognised. The array also has to hold at least list_column_count entries.
    const char* words[] = {"preview", "name", "unicode", "width", "lsb", "rsb",
                           "nodes", "contours", "components", "mark", "note", "export"};
    for (int i = 0; i < settings::list_column_count; ++i) {
        auto column = static_cast<settings::ListColumn>(i);
        EXPECT_EQ(settings::list_column_key(column), words[i]);
        EXPECT_EQ(settings::parse_list_column(words[i]), column);
    }
    // Matching is exact: no other case, no surrounding spaces, no longer words.
    for (const char* bad : {"Width", "", "widths", " width"}) EXPECT_EQ(settings::parse_list_column(bad), std::nullopt);

    using settings::ListColumn;
    Settings s;
    // The second argument says whether the column is to be shown, so false adds its key to the
    // hidden list.
    s.toggle_list_column(ListColumn::Width, false);
    s.toggle_list_column(ListColumn::Note, false);
    s.toggle_list_column(ListColumn::Width, false);  // hiding twice keeps one entry, moved last
    EXPECT_THAT(s.list_hidden, ElementsAre("note", "width"));
    s.toggle_list_column(ListColumn::Name, false);   // the name column cannot be hidden
    EXPECT_THAT(s.list_hidden, ElementsAre("note", "width"));
    s.list_hidden.push_back("name");                  // as a hand-edited file may hold
    s.list_hidden.push_back("note");
    // The list is now note, width, name, note. Showing a column must remove its key wherever it
    // stands, including both copies of "note", and must work for the name column although that one
    // can't be hidden.
    s.toggle_list_column(ListColumn::Name, true);
    s.toggle_list_column(ListColumn::Note, true);
    EXPECT_THAT(s.list_hidden, ElementsAre("width"));
    s.toggle_list_column(ListColumn::Export, true);  // not hidden: unchanged, still saved
    EXPECT_THAT(s.list_hidden, ElementsAre("width"));
    // toggle_list_column() writes the file itself; the test never calls save().
    EXPECT_EQ(Settings::load().list_hidden, s.list_hidden);
}

}  // namespace
}  // namespace quillery
