// `save` and `export` of the batch language and of Lua, the process killed at random moments:
// every target is afterwards the old file or the new one, whole, and the temporaries that the
// killed writers left are cleared by the next write into the folder.
//
// QUILLERY_SAVE_KILLS sets the number of kills (a small number by default, so that the suite
// stays short; a thousand and more for a thorough run, which prints its figures).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/model/model.h"
#include "core/project/project.h"
#include "support/test_support.h"

extern char** environ;

namespace quillery {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Enough glyphs that writing the project and the font takes a while to be killed in.
model::Font save_kills_font(const std::string& family, double width) {
    model::Font font;
    font.info.family = family;
    const std::string& m = font.masters.front().id;
    for (int i = 0; i < 1500; ++i) {
        model::Glyph g = model::Glyph::make("g" + std::to_string(i), static_cast<std::uint32_t>(0x4E00 + i));
        model::Layer& layer = g.layers[m];
        layer.width = width;
        for (int k = 0; k < 4; ++k) {
            model::Contour c;
            c.closed = true;
            const double x = 20 + 100 * k, y = (i % 7) * 10.0;
            c.nodes = {{x, y}, {x + 80, y}, {x + 80, y + 600}, {x, y + 600}};
            layer.contours.push_back(std::move(c));
        }
        font.add_glyph(std::move(g));
    }
    font.reindex();
    return font;
}

pid_t save_kills_spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> argv_c, env_c;
    for (const auto& a : argv) argv_c.push_back(const_cast<char*>(a.c_str()));
    argv_c.push_back(nullptr);
    for (const auto& e : environment) env_c.push_back(const_cast<char*>(e.c_str()));
    env_c.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv_c[0], &actions, nullptr, argv_c.data(), env_c.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int save_kills_wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<std::string> save_kills_temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".tmp")) found.push_back(name);
    }
    return found;
}

TEST(SaveKills, EveryKilledSaveOrExportLeavesTheOldFileOrTheNewOne) {
    int kills = 48;
    if (const char* asked = std::getenv("QUILLERY_SAVE_KILLS")) kills = std::max(4, std::atoi(asked));
    test::TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    // A fixed date in the font header: each whole export of a font gives the same bytes.
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (dir / "config").string(), "SOURCE_DATE_EPOCH=1700000000"};
    const fs::path fonts[2] = {dir / "a.quillery", dir / "b.quillery"};
    ASSERT_TRUE(project::save(save_kills_font("Avant", 500), fonts[0]));
    ASSERT_TRUE(project::save(save_kills_font("Apres", 520), fonts[1]));
    const fs::path project_target = out / "cible.quillery", font_target = out / "cible.ttf";
    test::write_file(dir / "lines.txt", "save cible.quillery\nexport ttf cible.ttf\n");
    test::write_file(dir / "script.lua", "save(\"" + project_target.string() + "\")\nexport_ttf(\"" +
                                             font_target.string() + "\")\n");
    // The two roads, each run on either font.
    auto command = [&](int road, int which) -> std::vector<std::string> {
        if (road == 0)
            return {test::quillery_exe(), "--batch", fonts[which].string(), (dir / "lines.txt").string(), out.string()};
        return {test::quillery_exe(), "--lua", (dir / "script.lua").string(), fonts[which].string()};
    };

    // What a whole run writes, for each road and font: the files a kill may leave.
    std::vector<std::string> valid_projects, valid_fonts;
    long long longest_us = 0;
    for (int road = 0; road < 2; ++road) {
        for (int which = 0; which < 2; ++which) {
            const auto start = Clock::now();
            const int status = save_kills_wait(save_kills_spawn(command(road, which), env));
            longest_us = std::max<long long>(
                longest_us, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "road " << road << " font " << which;
            valid_projects.push_back(*files::read_bytes(project_target));
            valid_fonts.push_back(*files::read_bytes(font_target));
        }
    }
    ASSERT_NE(valid_projects[0], valid_projects[1]);
    ASSERT_NE(valid_fonts[0], valid_fonts[1]);

    std::mt19937 rng(20261227);
    std::uniform_int_distribution<long long> moment(0, longest_us);
    int old_or_new[2][2] = {{0, 0}, {0, 0}};  // [project, font][kept the old, has the new]
    int finished = 0, rounds_leaving_temporaries = 0, temporaries_cleared = 0;
    std::vector<std::string> left_before;
    for (int round = 0; round < kills; ++round) {
        const int road = round % 2, which = (round / 2) % 2;
        const std::string old_project = *files::read_bytes(project_target), old_font = *files::read_bytes(font_target);
        const pid_t pid = save_kills_spawn(command(road, which), env);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(rng)));
        ::kill(pid, SIGKILL);
        const int status = save_kills_wait(pid);
        if (WIFEXITED(status)) ++finished;

        const std::string project_now = *files::read_bytes(project_target), font_now = *files::read_bytes(font_target);
        ASSERT_TRUE(std::find(valid_projects.begin(), valid_projects.end(), project_now) != valid_projects.end())
            << "round " << round << ": the project holds " << project_now.size() << " bytes of no whole save";
        ASSERT_TRUE(std::find(valid_fonts.begin(), valid_fonts.end(), font_now) != valid_fonts.end())
            << "round " << round << ": the font holds " << font_now.size() << " bytes of no whole export";
        ++old_or_new[0][project_now != old_project];
        ++old_or_new[1][font_now != old_font];

        // The temporaries of the rounds before were those of dead writers: the run cleared them
        // when it got as far as its first write into the folder.
        const std::vector<std::string> left = save_kills_temporaries(out);
        for (const std::string& name : left_before)
            if (std::find(left.begin(), left.end(), name) == left.end()) ++temporaries_cleared;
        if (!left.empty()) ++rounds_leaving_temporaries;
        left_before = left;
    }
    ASSERT_TRUE(project::load(project_target)) << "the project reopens";

    // The next save into the folder leaves nothing but the targets.
    const int status = save_kills_wait(save_kills_spawn(command(0, 0), env));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(save_kills_temporaries(out), std::vector<std::string>{});
    std::printf("%d kills (%d runs had finished): project kept the old file %d times, had the new one %d; font old %d, "
                "new %d; %d kills left temporaries, %d of them cleared by a later run\n",
                kills, finished, old_or_new[0][0], old_or_new[0][1], old_or_new[1][0], old_or_new[1][1],
                rounds_leaving_temporaries, temporaries_cleared);
}

}  // namespace
}  // namespace quillery
