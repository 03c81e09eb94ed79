// `save` and `export` of the batch language and of Lua, the process killed at random moments:
// every target is afterwards the old file or the new one, whole, and the temporaries that the
// killed writers left are cleared by the next write of the same file. In a folder that takes
// no new file, a kill during the rewrite in place never loses the previous version.
//
// QUILLERY_SAVE_KILLS sets the number of kills (a small number by default, so that the suite
// stays short; a thousand and more for a thorough run, which prints its figures).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/model/font.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"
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

// A run of `argv` as an ordinary user (root passes every permission check, so the child gives
// up its rights before it starts the program), its standard error into `err` when given.
pid_t save_kills_spawn_unprivileged(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                                    const fs::path& err = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> argv_c, env_c;
    for (const auto& a : argv) argv_c.push_back(const_cast<char*>(a.c_str()));
    argv_c.push_back(nullptr);
    for (const auto& e : environment) env_c.push_back(const_cast<char*>(e.c_str()));
    env_c.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    const int error_fd = err.empty() ? null : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(error_fd, 2);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::execve(argv_c[0], argv_c.data(), env_c.data());
    ::_exit(127);
}

// A folder that takes no new file (mode 0555, the target in it writable): the save cannot go
// through a temporary and rewrites the target in place. Killed at random moments around that
// write, by both roads (`--lua … OUT` and the script's own `save`), the target is the old file,
// the new one, or, killed in the middle of the rewrite, damaged with its previous version whole
// in the backups folder that the run named before it began. No kill loses the previous version.
TEST(SaveKills, KillsDuringARewriteInPlaceNeverLoseThePreviousVersion) {
    int kills = 40;
    if (const char* asked = std::getenv("QUILLERY_SAVE_KILLS")) kills = std::max(4, std::atoi(asked));
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path locked = dir / "locked", keep = dir / "secours", config = dir / "config";
    for (const auto& folder : {locked, keep, config}) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0777);
    }
    const fs::path target = locked / "cible.quillery";
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.string(), "QUILLERY_SECOURS_DIR=" + keep.string(),
                                          "LANG=fr_FR.UTF-8", "LC_ALL"};
    const model::Font made[2] = {save_kills_font("Avant", 500), save_kills_font("Apres", 520)};
    const fs::path fonts[2] = {dir / "a.quillery", dir / "b.quillery"};
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(project::save(made[i], fonts[i]));
    const std::string& master = made[0].masters.front().id;
    // Road 0: the script changes the font and the command line saves it to OUT; road 1: the
    // script saves the font itself.
    test::write_file(dir / "move.lua", "local l = layer('g0', '" + master + "') "
                                       "for _, c in ipairs(l.contours) do for _, n in ipairs(c.nodes) do n.x = n.x + 3 end end "
                                       "set_contours('g0', '" + master + "', l.contours)");
    test::write_file(dir / "save.lua", "save(\"" + target.string() + "\")");
    auto command = [&](int road, int which) -> std::vector<std::string> {
        if (road == 0)
            return {test::quillery_exe(), "--lua", (dir / "move.lua").string(), fonts[which].string(), target.string()};
        return {test::quillery_exe(), "--lua", (dir / "save.lua").string(), fonts[which].string()};
    };
    auto reset = [&](const std::string& bytes) {
        ::chmod(locked.c_str(), 0755);
        test::write_file(target, bytes);
        ::chmod(target.c_str(), 0666);
        ::chmod(locked.c_str(), 0555);
    };
    auto copies = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(keep))
            if (entry.path().filename().string().starts_with("cible.precedente-")) found.push_back(*files::read_bytes(entry.path()));
        return found;
    };
    reset(*files::read_bytes(fonts[0]));

    // Whole runs: what each road writes, and the line that says where the previous version is.
    std::vector<std::string> valid;
    long long shortest_us = std::numeric_limits<long long>::max();
    for (int road = 0; road < 2; ++road) {
        for (int which = 0; which < 2; ++which) {
            const auto start = Clock::now();
            const int status = save_kills_wait(save_kills_spawn_unprivileged(command(road, which), env, dir / "err.txt"));
            shortest_us = std::min<long long>(
                shortest_us, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            const std::string err = test::read_file(dir / "err.txt");
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "road " << road << ": " << status << " " << err;
            EXPECT_NE(err.find("la version précédente est gardée dans " + keep.string() + "/cible.precedente-"), std::string::npos)
                << err;
            EXPECT_TRUE(project::load(target)) << "road " << road;
            valid.push_back(*files::read_bytes(target));
            EXPECT_EQ(copies().size(), 0u) << "a copy is removed once the new version is whole";
        }
    }
    ASSERT_NE(valid[0], valid[1]);
    EXPECT_EQ(std::vector<std::string>{"cible.quillery"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(locked)) names.push_back(entry.path().filename().string());
        return names;
    }());

    // No folder to keep the previous version in: refused with the reason, the target untouched.
    {
        test::write_file(dir / "not-a-folder", "x");
        const std::string before = *files::read_bytes(target);
        std::vector<std::string> blocked = env;
        blocked[1] = "QUILLERY_SECOURS_DIR=" + (dir / "not-a-folder" / "secours").string();
        for (int road = 0; road < 2; ++road) {
            const int status = save_kills_wait(save_kills_spawn_unprivileged(command(road, 1), blocked, dir / "err.txt"));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            const std::string err = test::read_file(dir / "err.txt");
            EXPECT_NE(err.find("la version précédente n’a pas pu être copiée dans"), std::string::npos) << err;
            EXPECT_NE(err.find("rien n’a été écrit"), std::string::npos) << err;
            EXPECT_EQ(*files::read_bytes(target), before);
        }
    }

    // Aimed at the write: each kill waits for the copy of the previous version to appear in
    // the backups folder (the rewrite starts right after it), then a random moment within a
    // window that narrows whenever the rewrite had already finished and widens whenever it
    // had not begun.
    std::mt19937 rng(20261229);
    double window_us = 4000;
    int kept_old = 0, has_new = 0, damaged_with_copy = 0, lost = 0, copy_seen = 0;
    auto copy_named = [&] {
        for (const auto& entry : fs::directory_iterator(keep))
            if (entry.path().filename().string().starts_with("cible.precedente-")) return true;
        return false;
    };
    for (int round = 0; round < kills; ++round) {
        const int road = round % 2, which = (round / 2) % 2;
        const std::string old = *files::read_bytes(target);
        for (const auto& entry : fs::directory_iterator(keep)) fs::remove_all(entry.path());
        const pid_t pid = save_kills_spawn_unprivileged(command(road, which), env);
        ASSERT_GT(pid, 0);
        int status = 0;
        bool ended = false;
        while (!copy_named()) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        if (!ended) {
            ++copy_seen;
            std::uniform_real_distribution<double> moment(0, window_us);
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(moment(rng))));
            ::kill(pid, SIGKILL);
            status = save_kills_wait(pid);
        }
        const std::string now = *files::read_bytes(target);
        if (now != old && std::find(valid.begin(), valid.end(), now) != valid.end()) window_us = std::max(50.0, window_us * 0.8);
        else if (now == old) window_us = std::min(20000.0, window_us * 1.2);
        if (now == old) {
            ++kept_old;
        } else if (std::find(valid.begin(), valid.end(), now) != valid.end()) {
            ++has_new;
        } else {
            const std::vector<std::string> found = copies();
            if (std::find(found.begin(), found.end(), old) != found.end()) {
                ++damaged_with_copy;
            } else {
                ++lost;
                ADD_FAILURE() << "round " << round << ": the target holds " << now.size()
                              << " bytes of no whole save and no copy of the previous version was kept";
            }
            reset(old);  // as the designer would, from the copy
        }
    }
    EXPECT_EQ(lost, 0);
    std::printf("%d kills in a folder that takes no new file (%d after the copy of the previous version was made): target "
                "kept the old file %d times, had the new one %d, was damaged mid-rewrite %d times with its previous version "
                "whole in the backups folder; %d lost\n",
                kills, copy_seen, kept_old, has_new, damaged_with_copy, lost);
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace quillery
