// File-system services: canonical paths, the folder write test, bookmarks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/files.h"
#include "support/test_support.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

TEST(FilesServices, CanonicalizeAndWriteTest) {
    test::TempDir dir;
    EXPECT_EQ(files::canonicalize(dir / "missing"), dir / "missing");
    fs::create_directories(dir / "a");
    fs::create_symlink(dir / "a", dir / "link");
    EXPECT_EQ(files::canonicalize(dir / "link" / ".." / "a"), fs::canonical(dir / "a"));

    EXPECT_TRUE(files::can_write_dir(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "a" / ".quillery-essai-ecriture"));
    EXPECT_FALSE(files::can_write_dir(dir / "missing"));
    test::write_file(dir / "file", "x");
    EXPECT_FALSE(files::can_write_dir(dir / "file"));
    if (::geteuid() != 0) {
        ::chmod((dir / "a").c_str(), 0555);
        EXPECT_FALSE(files::can_write_dir(dir / "a"));
        ::chmod((dir / "a").c_str(), 0755);
    }
    EXPECT_EQ(files::bookmark_data("/tmp/x"), std::optional<std::string>(""));
    EXPECT_EQ(files::bookmark_data("/tmp/\xff"), std::nullopt);
}

}  // namespace
}  // namespace quillery
