// A save or export line of `--batch`, and the compiled file of `--inspect`, that cannot be
// written: the message names the file and gives the reason in the saved settings' language,
// never the bare system text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/selftest/selftest.h"
#include "app/settings/settings.h"
#include "app_test_util.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

// A folder on a file system of its own, 64 KiB, filled to the last byte; unmounted at the end.
// Not ready where this process may not mount.
class FullDisk {
public:
    explicit FullDisk(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) return;
        mounted_ = true;
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    ~FullDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool ready() const { return mounted_; }

private:
    fs::path folder_;
    bool mounted_ = false;
};

model::Font batch_write_errors_font() {
    model::Font font;
    font.info.family = "Essai";
    model::Glyph g = model::Glyph::make("A", 'A');
    model::Layer& layer = g.layers[font.masters.front().id];
    layer.width = 600;
    model::Contour box;
    box.closed = true;
    box.nodes = {{100, 0}, {500, 0}, {500, 700}, {100, 700}};
    layer.contours = {box};
    font.add_glyph(std::move(g));
    font.reindex();
    return font;
}

TEST(BatchWriteErrors, SaveExportAndInspectNameTheFileAndSpeakTheSettingsLanguage) {
    test::HeadlessEnv env;
    const fs::path font_path = env.dir / "essai.quillery";
    ASSERT_TRUE(project::save(batch_write_errors_font(), font_path));
    const fs::path out = env.dir / "out";
    fs::create_directories(out / "dossier.quillery");
    fs::create_directories(out / "dossier.ttf");
    ASSERT_EQ(::mkfifo((out / "tube.quillery").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((out / "tube.ttf").c_str(), 0644), 0);
    const FullDisk full(env.dir / "plein");
    if (!full.ready()) std::printf("no tmpfs can be mounted here: the full-disk rows are not run\n");

    struct Case {
        const char* what;
        std::string save_name, export_name;  // as written on the line
        bool needs_full_disk;
        const char* reason_fr;
        const char* reason_en;
    };
    const std::string long_name(256, 'n');
    const std::vector<Case> cases = {
        // Root may write anywhere but on a file system that refuses new files, as sysfs does.
        {"read-only folder", "/sys/essai.quillery", "/sys/essai.ttf", false, "accès refusé", "permission denied"},
        {"full disk", (env.dir / "plein" / "essai.quillery").string(), (env.dir / "plein" / "essai.ttf").string(), true,
         "disque plein", "disk full"},
        {"long name", long_name + ".quillery", long_name + ".ttf", false, "nom de fichier trop long", "file name too long"},
        {"folder in the way", "dossier.quillery", "dossier.ttf", false, "c’est un dossier", "it is a folder"},
        {"pipe", "tube.quillery", "tube.ttf", false, "ce n’est pas un fichier ordinaire", "not a regular file"},
    };
    for (const Case& c : cases) {
        if (c.needs_full_disk && !full.ready()) continue;
        for (const settings::Lang language : {settings::Lang::Fr, settings::Lang::En}) {
            settings::Settings s;
            s.lang = language;
            ASSERT_TRUE(s.save());
            const bool english = language == settings::Lang::En;
            const std::string reason = english ? c.reason_en : c.reason_fr;
            const auto in_folder = [&](const std::string& name) {
                return name.starts_with("/") ? fs::path(name) : out / name;
            };
            struct Line {
                std::string text;
                fs::path target;
            } lines[] = {{"save " + c.save_name, in_folder(c.save_name)},
                         {"export ttf " + c.export_name, in_folder(c.export_name)}};
            for (const Line& line : lines) {
                test::write_file(env.dir / "lines.txt", "\n" + line.text + "\n");
                testing::internal::CaptureStdout();
                const auto ran = selftest::run_batch(false, font_path.string(), (env.dir / "lines.txt").string(), out.string());
                testing::internal::GetCapturedStdout();
                ASSERT_FALSE(ran) << c.what << ": " << line.text;
                EXPECT_EQ(ran.error(), "ligne 2 : " + line.target.string() + " : " + reason) << c.what;
            }
            testing::internal::CaptureStdout();
            const std::string inspect_target = lines[1].target.string();
            const auto inspected = selftest::run_inspect(false, font_path.string(), inspect_target);
            testing::internal::GetCapturedStdout();
            ASSERT_FALSE(inspected) << c.what;
            EXPECT_EQ(inspected.error(), inspect_target + " : " + reason) << c.what;
        }
    }
    // The special files are left as they were.
    EXPECT_TRUE(fs::is_fifo(out / "tube.quillery"));
    EXPECT_TRUE(fs::is_fifo(out / "tube.ttf"));
    EXPECT_TRUE(fs::is_directory(out / "dossier.quillery"));
    EXPECT_TRUE(fs::is_empty(out / "dossier.ttf"));
}

}  // namespace
}  // namespace quillery
