// What the whole-file writers and the project save do with the target: a device, pipe,
// socket or folder is refused and left as it was, a name at the system's length limit is
// written, and the temporaries of writers that were killed are cleared from the folder.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/lang/lang.h"
#include "core/model/font.h"
#include "core/project/project.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// The kind of what stands at the path, links not followed; 0 when nothing does.
unsigned files_targets_kind(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
}

std::vector<std::string> files_targets_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the special file; false when the system does not let this process make it.
bool files_targets_make(const fs::path& path, unsigned kind) {
    switch (kind) {
        case S_IFDIR: return fs::create_directory(path);
        case S_IFIFO: return ::mkfifo(path.c_str(), 0666) == 0;
        case S_IFCHR: return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;  // as /dev/full
        case S_IFSOCK: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.native().size() >= sizeof address.sun_path) return false;
            std::copy(path.native().begin(), path.native().end(), address.sun_path);
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
    }
    return false;
}

TEST(FileTargets, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        unsigned kind;
        std::error_code code;
        const char* reason_fr;
        const char* reason_en;
    } cases[] = {
        {"folder", S_IFDIR, std::make_error_code(std::errc::is_a_directory), "c’est un dossier", "it is a folder"},
        {"pipe", S_IFIFO, lang::make_error_code(lang::IoError::not_regular), "ce n’est pas un fichier ordinaire",
         "not a regular file"},
        {"device", S_IFCHR, lang::make_error_code(lang::IoError::not_regular), "ce n’est pas un fichier ordinaire",
         "not a regular file"},
        {"socket", S_IFSOCK, lang::make_error_code(lang::IoError::not_regular), "ce n’est pas un fichier ordinaire",
         "not a regular file"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path target = dir / "t";
        if (!files_targets_make(target, c.kind)) {
            ASSERT_EQ(c.kind, unsigned(S_IFCHR)) << c.what;  // only a device node needs rights
            continue;
        }
        const fs::path link = dir / "link";
        fs::create_symlink(target, link);
        for (const fs::path& path : {target, link}) {
            auto written = files::write_atomic(path, "new bytes");
            ASSERT_FALSE(written) << c.what << " " << path;
            EXPECT_EQ(written.error(), c.code) << c.what << " " << path;
            auto saved = project::save(model::Font{}, path);
            ASSERT_FALSE(saved) << c.what << " " << path;
            EXPECT_EQ(saved.error(), (lang::Text{c.reason_en, c.reason_fr})) << c.what << " " << path;
            EXPECT_EQ(files_targets_kind(target), c.kind) << c.what << " " << path;
            EXPECT_EQ(files_targets_kind(link), unsigned(S_IFLNK)) << c.what << " " << path;
            EXPECT_EQ(files_targets_names(dir.path()), (std::vector<std::string>{"link", "t"})) << c.what;
        }
    }
}

TEST(FileTargets, ANameAtTheLengthLimitIsWrittenAndOnePastItRefused) {
    test::TempDir dir;
    for (const std::string& name : {std::string(255, 'a'), std::string(251, 'b') + ".ttf",
                                    std::string(244, 'c') + "é.quillery"}) {
        ASSERT_EQ(name.size(), 255u);
        auto written = files::write_atomic(dir / name, "bytes");
        ASSERT_TRUE(written) << name << ": " << written.error().message();
        EXPECT_EQ(*files::read_bytes(dir / name), "bytes");
        auto saved = project::save(model::Font{}, dir / name);
        ASSERT_TRUE(saved) << name << ": " << saved.error();
        EXPECT_TRUE(project::load(dir / name)) << name;
        fs::remove(dir / name);
        EXPECT_TRUE(fs::is_empty(dir.path())) << name << ": a temporary was left";
    }
    const std::string too_long(256, 'd');
    auto written = files::write_atomic(dir / too_long, "bytes");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::make_error_code(std::errc::filename_too_long));
    auto saved = project::save(model::Font{}, dir / too_long);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), (lang::Text{"file name too long", "nom de fichier trop long"}));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The sweep of temporaries before a write into a folder removes only what this program left
// there for the very file being written: a regular file of its own temporary name (the whole
// name, our marker, a writer that has ended, this user's), or a staged folder of that name
// with the staged marker inside. Every look-alike stays, whatever the writer.
TEST(FileTargets, OnlyTheTargetsOwnTemporariesOfEndedWritersAreSwept) {
    const long dead = 4194300;  // above any process id the system hands out
    const long alive = static_cast<long>(::getppid());
    struct Writer {
        const char* what;
        std::string target;
        bool (*write)(const fs::path& file);
    } writers[] = {
        {"write_atomic", "A.ttf", [](const fs::path& file) { return files::write_atomic(file, "x").has_value(); }},
        {"write_atomic (settings)", "settings.json",
         [](const fs::path& file) { return files::write_atomic(file, "{}", 0600).has_value(); }},
        {"project::save", "A.quillery", [](const fs::path& file) { return project::save(model::Font{}, file).has_value(); }},
        {"project::save of a file named like the look-alikes", "budget.quillery",
         [](const fs::path& file) { return project::save(model::Font{}, file).has_value(); }},
        {"write_atomic of a file named like the look-alikes", "thesis.txt",
         [](const fs::path& file) { return files::write_atomic(file, "x").has_value(); }},
        {"remove_stale_temporaries", "A.ttf", [](const fs::path& file) {
             files::remove_stale_temporaries(file);
             return true;
         }},
    };
    for (const auto& w : writers) {
        const std::string& t = w.target;
        const std::string stem = fs::path(t).stem().string();
        auto ours = [&](long pid, unsigned serial) { return files::temporary_name(t, pid, serial); };
        // Regular files that must stay, each with the reason.
        const std::vector<std::pair<std::string, const char*>> kept = {
            {".thesis.txt.3999999.0.tmp", "a user's hidden file of the old temporary form"},
            {"budget.3999999-0.quillery.tmp", "a user's file of the old project-temporary form"},
            {"." + t + "." + std::to_string(dead) + ".0.tmp", "the target's name but not our marker"},
            {stem + "." + std::to_string(dead) + "-0.quillery.tmp", "the target's stem but not our marker"},
            {files::temporary_name("Other.ttf", dead, 0), "another file's temporary"},
            {files::temporary_name(t + ".bak", dead, 0), "a longer file's temporary"},
            {ours(alive, 0), "a live writer's"},
            {"." + t + ".quillery-0" + std::to_string(dead) + "-0.tmp", "a leading zero: not a name we make"},
            {ours(dead, 0) + ".jpg", "more after the suffix"},
            {"x" + ours(dead, 0), "more before the point"},
            {"." + t + ".quillery-" + std::to_string(dead) + ".tmp", "no serial"},
            {"." + t + ".quillery--0.tmp", "no process id"},
            {"." + t + ".quillery-" + std::to_string(dead) + "-0.TMP", "another suffix"},
            {"notes.txt", "any other name"},
        };
        test::TempDir dir;
        const fs::path target = dir / t;
        for (const auto& [name, why] : kept) test::write_file(dir / name, "not ours to remove");
        // Entries of our own name that are not ours to remove: a folder without the marker
        // (and a photo inside), a folder of the old form, a link, another user's file.
        const fs::path plain_folder = dir / ours(dead, 1), old_folder = dir / ("Dossier.ufo." + std::to_string(dead) + "-1.quillery.tmp");
        for (const auto& folder : {plain_folder, old_folder}) {
            fs::create_directory(folder);
            test::write_file(folder / "photo.jpg", "a photo");
        }
        test::write_file(dir / "precious.txt", "precious");
        fs::create_symlink(dir / "precious.txt", dir / ours(dead, 2));
        const fs::path theirs = dir / ours(dead, 3);
        test::write_file(theirs, "another user's");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        // Ours, left by writers that died: two temporaries and a marked staged folder.
        const std::vector<std::string> removed = {ours(dead, 0), ours(dead, 17), ours(dead, 5)};
        test::write_file(dir / removed[0], "half a file");
        test::write_file(dir / removed[1], "half a file");
        fs::create_directory(dir / removed[2]);
        ASSERT_TRUE(files::mark_staged(dir / removed[2]));
        fs::create_directories(dir / removed[2] / "glyphs");
        test::write_file(dir / removed[2] / "glyphs" / "a.glif", "x");

        ASSERT_TRUE(w.write(target)) << w.what;
        for (const auto& [name, why] : kept)
            EXPECT_EQ(test::read_file(dir / name), "not ours to remove") << w.what << ": " << name << " (" << why << ")";
        for (const auto& folder : {plain_folder, old_folder})
            EXPECT_EQ(test::read_file(folder / "photo.jpg"), "a photo") << w.what << ": " << folder;
        EXPECT_TRUE(fs::is_symlink(dir / ours(dead, 2))) << w.what;
        EXPECT_EQ(test::read_file(dir / "precious.txt"), "precious") << w.what;
        EXPECT_TRUE(fs::exists(theirs)) << w.what;
        for (const auto& name : removed) EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << w.what << ": " << name;
    }
}

// A temporary's name is the file's whole name with our marker, cut short (never inside a
// character) when it would pass the system's limit, and read back only for that file.
TEST(FileTargets, TemporaryNamesAreReadBackOnlyForTheirOwnFile) {
    EXPECT_EQ(files::temporary_name("Font.quillery", 4021, 3), ".Font.quillery.quillery-4021-3.tmp");
    EXPECT_EQ(files::temporary_writer(".Font.quillery.quillery-4021-3.tmp", "Font.quillery"), std::optional<long>(4021));
    EXPECT_EQ(files::temporary_writer(".Font.quillery.quillery-4021-3.tmp", "Font"), std::nullopt);
    EXPECT_EQ(files::temporary_writer(".Font.quillery.quillery-4021-3.tmp", "Font.quillery.quillery-4021-3"), std::nullopt);
    std::string accented;
    for (int i = 0; i < 120; ++i) accented += "é";
    for (const std::string& long_name : {std::string(250, 'a') + ".ttf", accented + ".ttf"}) {
        const std::string name = files::temporary_name(long_name, 4194300, 4294967295u);
        EXPECT_LE(name.size(), 255u) << long_name;
        EXPECT_TRUE(files::is_valid_utf8(name)) << name;
        EXPECT_EQ(files::temporary_writer(name, long_name), std::optional<long>(4194300)) << long_name;
        EXPECT_EQ(files::temporary_writer(name, long_name.substr(0, 100)), std::nullopt) << long_name;
    }
}

}  // namespace
}  // namespace quillery
