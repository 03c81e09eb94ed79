// What the whole-file writers and the project save do with the target: a device, pipe,
// socket or folder is refused and left as it was, a name at the system's length limit is
// written, and the temporaries of writers that were killed are cleared from the folder.
#include <algorithm>
#include <cerrno>
#include <filesystem>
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
            for (bool english : {false, true}) {
                const lang::LanguageGuard language(english);
                auto saved = project::save(model::Font{}, path);
                ASSERT_FALSE(saved) << c.what << " " << path;
                EXPECT_EQ(saved.error(), english ? c.reason_en : c.reason_fr) << c.what << " " << path;
            }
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
    for (bool english : {false, true}) {
        const lang::LanguageGuard language(english);
        auto saved = project::save(model::Font{}, dir / too_long);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), english ? "file name too long" : "nom de fichier trop long");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Temporaries of both writers, for any file of the folder: those whose process has ended go at
// the next write into the folder, those of a live process and other names stay.
TEST(FileTargets, TemporariesOfEndedWritersAreClearedFromTheFolder) {
    const std::string dead = "4194300";  // above any process id the system hands out
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> stale = {
        "." + std::string("Other.ttf.") + dead + ".0.tmp",
        ".a.b." + dead + ".17.tmp",
        "Other." + dead + "-3.quillery.tmp",
        "x.y." + dead + "-0.quillery.tmp",
    };
    const std::vector<std::string> kept = {
        ".Other.ttf." + alive + ".0.tmp",
        "Other." + alive + "-3.quillery.tmp",
        "Other.ttf." + dead + ".0.tmp",      // no leading point: not a temporary of ours
        "." + dead + ".0.tmp",               // no file name before the process id
        ".Other.ttf.x" + dead + ".0.tmp",
        "Other." + dead + "-3.quillery",
        "Other." + dead + ".quillery.tmp",
        "notes.txt",
    };
    struct Case {
        const char* writer;
        bool (*write)(const fs::path& folder);
    } cases[] = {
        {"write_atomic", [](const fs::path& folder) { return files::write_atomic(folder / "A.ttf", "x").has_value(); }},
        {"project::save", [](const fs::path& folder) { return project::save(model::Font{}, folder / "A.quillery").has_value(); }},
        {"remove_stale_temporaries", [](const fs::path& folder) {
             files::remove_stale_temporaries(folder);
             return true;
         }},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const auto& name : stale) test::write_file(dir / name, "half a file");
        fs::create_directory(dir / ("Dossier.ufo." + dead + "-1.quillery.tmp"));
        test::write_file(dir / ("Dossier.ufo." + dead + "-1.quillery.tmp") / "inside", "x");
        for (const auto& name : kept) test::write_file(dir / name, "not ours to remove");
        ASSERT_TRUE(c.write(dir.path())) << c.writer;
        std::vector<std::string> left = files_targets_names(dir.path());
        std::erase_if(left, [](const std::string& n) { return n == "A.ttf" || n == "A.quillery"; });
        std::vector<std::string> want = kept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want) << c.writer;
    }
}

}  // namespace
}  // namespace quillery
