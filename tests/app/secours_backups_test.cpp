// The backup folder's services: interval, names, meta writing, scan, labels and texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/secours/secours.h"
#include "core/files/files.h"
#include "core/model/font.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

struct BackupFolder {
    test::TempDir dir;
    test::EnvGuard guard{"QUILLERY_SECOURS_DIR", "QUILLERY_SECOURS_TICK", "HOME"};
    BackupFolder() { ::setenv("QUILLERY_SECOURS_DIR", (dir / "secours").c_str(), 1); }
};

TEST(SecoursBackups, TickIntervalFromTheEnvironment) {
    test::EnvGuard guard{"QUILLERY_SECOURS_TICK"};
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"", 60}, {"abc", 60}, {"-5", 60}, {"+", 60}, {" 30", 60}, {"18446744073709551616", 60},
        {"0", 1}, {"+30", 30}, {"7", 7},
    };
    ::unsetenv("QUILLERY_SECOURS_TICK");
    EXPECT_EQ(secours::tick_secs(), 60u);
    for (const auto& [text, secs] : cases) {
        ::setenv("QUILLERY_SECOURS_TICK", text, 1);
        EXPECT_EQ(secours::tick_secs(), secs) << "'" << text << "'";
    }
}

TEST(SecoursBackups, NamesAndLabels) {
    BackupFolder folder;
    EXPECT_EQ(secours::copy_path(31).filename(), "000000000000001f.quillery");
    EXPECT_EQ(secours::meta_path(31).filename(), "000000000000001f.json");
    EXPECT_EQ(secours::marker_path(123).filename(), "plantage-123");
    EXPECT_EQ(secours::reports_dir(), folder.dir / "plantages");
    model::Font font;
    font.info.family = "Serif";
    ASSERT_TRUE(secours::write_copy(false, 1000000, font, std::nullopt));
    ASSERT_TRUE(secours::write_copy(false, 31, font, std::string("/x/y.quillery")));
    EXPECT_EQ(secours::list_copies(), (std::vector<std::string>{"Serif (001f)", "Serif (4240)"}));
}

TEST(SecoursBackups, APathThatIsNotUtf8StillLeavesAnOfferedCopy) {
    BackupFolder folder;
    model::Font font;
    font.info.family = "Broken";
    ASSERT_TRUE(secours::write_copy(false, 7, font, std::string("/tmp/caf\xe9.quillery")));
    auto meta = secours::read_meta(false, *files::read_text(secours::meta_path(7)));
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->path) << "written as never saved rather than not at all";
}

TEST(SecoursBackups, ScanOffersEndedRunsDeletesOrphansAndStaleMarkers) {
    BackupFolder folder;
    const fs::path dir = folder.dir / "secours";
    fs::create_directories(dir);
    // A process id that cannot exist: the kernel's limit is far below.
    const std::uint32_t gone = 2000000000u;
    auto meta_file = [&](std::uint64_t id, std::uint64_t saved, std::uint32_t pid, bool with_copy) {
        secours::Meta m{id, "F", std::nullopt, saved, pid};
        test::write_file(secours::meta_path(id), secours::meta_text(m));
        if (with_copy) test::write_file(secours::copy_path(id), "{}");
    };
    meta_file(1, 100, gone, true);
    meta_file(2, 200, gone, true);
    meta_file(3, 300, gone, false);
    meta_file(4, 400, static_cast<std::uint32_t>(::getpid()), true);  // this run, still going
    meta_file(5, 500, 0, true);  // no pid: only once old
    for (const char* name : {"plantage-123", "plantage-", "plantage-abc", "plantage-12x"})
        test::write_file(dir / name, "1");
    test::write_file(secours::marker_path(static_cast<std::uint32_t>(::getpid())), "1");

    auto entries = secours::scan_recoverable();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].meta.id, 2u) << "newest first";
    EXPECT_EQ(entries[1].meta.id, 1u);
    EXPECT_FALSE(fs::exists(secours::meta_path(3))) << "orphaned meta";
    EXPECT_FALSE(fs::exists(dir / "plantage-123"));
    for (const char* name : {"plantage-", "plantage-abc", "plantage-12x"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(secours::marker_path(static_cast<std::uint32_t>(::getpid()))));

    // Once old, a meta without pid is offered; one of this live program never is.
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(200);
    fs::last_write_time(secours::meta_path(5), old);
    fs::last_write_time(secours::meta_path(4), old);
    entries = secours::scan_recoverable();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].meta.id, 5u);
}

TEST(SecoursBackups, AgeAndPathTexts) {
    const std::tuple<std::uint64_t, const char*, const char*> ages[] = {
        {59, "just now", "à l’instant"},
        {60, "1 min ago", "il y a 1\u00a0min"},
        {3599, "59 min ago", "il y a 59\u00a0min"},
        {3600, "1 h ago", "il y a 1\u00a0h"},
        {172799, "47 h ago", "il y a 47\u00a0h"},
        {172800, "2 days ago", "il y a 2\u00a0jours"},
    };
    for (const auto& [age, en, fr] : ages) {
        EXPECT_EQ(secours::age_text(true, 1000000 - age, 1000000), en) << age;
        EXPECT_EQ(secours::age_text(false, 1000000 - age, 1000000), fr) << age;
    }
    EXPECT_EQ(secours::age_text(true, 2000, 1000), "just now") << "a time in the future";

    test::EnvGuard guard{"HOME"};
    ::setenv("HOME", "/home/ana", 1);
    secours::Meta meta;
    EXPECT_EQ(secours::path_text(true, meta), "never saved");
    EXPECT_EQ(secours::path_text(false, meta), "jamais enregistrée");
    meta.path = "/home/ana/Fonts/Serif.quillery";
    EXPECT_EQ(secours::path_text(true, meta), "~/Fonts/Serif.quillery");
    meta.path = "/home/anabel/x.quillery";
    EXPECT_EQ(secours::path_text(true, meta), "/home/anabel/x.quillery");
    meta.path = "/srv/cafe\u0301.quillery";
    EXPECT_EQ(secours::path_text(true, meta), "/srv/caf\u00e9.quillery");
    meta.path = "/" + std::string(49, 'a');
    EXPECT_EQ(secours::path_text(true, meta), "/" + std::string(20, 'a') + "\u2026" + std::string(21, 'a'));
}

}  // namespace
}  // namespace quillery
