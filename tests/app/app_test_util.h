// A headless application for the tests: fake dialogs and clock, a private settings
// folder and backup folder.
#pragma once

#include <deque>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "app/app/app.h"
#include "app/app/panels.h"
#include "app/tablet/tablet.h"
#include "core/model/glyph.h"
#include "core/project/project.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace quillery::test {

struct FakeDialogs final : app::Dialogs {
    std::deque<std::expected<std::optional<std::string>, std::string>> files;
    std::deque<Answer> answers;
    std::vector<std::string> errors;
    std::vector<std::string> asked;
    bool ask = true;  // false: a system without dialogs, where the window asks itself
    // What the last file dialog was given: its starting folder, proposed name, title and filters.
    std::string last_folder;
    std::string last_proposed;
    std::string last_title;
    std::vector<app::FileFilter> last_filters;

    std::expected<std::optional<std::string>, std::string> open_file(const std::vector<app::FileFilter>& filters,
                                                                  const std::string& start_folder,
                                                                  std::string_view title) override {
        last_folder = start_folder;
        last_title = title;
        last_filters = filters;
        return next_file();
    }
    std::expected<std::optional<std::string>, std::string> save_file(const std::vector<app::FileFilter>&,
                                                                  std::string_view proposed,
                                                                  const std::string& start_folder) override {
        last_folder = start_folder;
        last_proposed = proposed;
        return next_file();
    }
    void error(std::string_view title, std::string_view) override { errors.emplace_back(title); }
    std::vector<std::string> infos;  // "title|text"
    void info(std::string_view title, std::string_view text) override {
        infos.push_back(std::string(title) + "|" + std::string(text));
    }
    bool can_ask() const override { return ask; }
    Answer confirm_unsaved(bool, std::string_view name) override {
        asked.emplace_back(name);
        if (answers.empty()) return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    std::expected<std::optional<std::string>, std::string> next_file() {
        if (files.empty()) return std::optional<std::string>{};
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

struct FakeClock final : app::Clock {
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point now() const override { return at; }
};

// Settings and backups go into a private folder for the life of the object. The automation
// flag, process-wide and never cleared by the program, is put back too: an App made with a
// script argument would otherwise keep later tests of the same process from saving settings.
class HeadlessEnv {
public:
    ~HeadlessEnv() { app::automation_mode.store(false); }

    HeadlessEnv()
        : guard({"XDG_CONFIG_HOME", "QUILLERY_SECOURS_DIR", "QUILLERY_SECOURS_TICK", "QUILLERY_PROFILE", "PATH"}) {
        // Entries that show a folder start the desktop's file manager: a do-nothing one comes
        // first in PATH, so firing every menu entry opens no window on a developer's desktop.
        std::filesystem::create_directories(dir / "bin");
        write_file(dir / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        const char* path = ::getenv("PATH");
        ::setenv("PATH", ((dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("QUILLERY_SECOURS_DIR", (dir / "secours").c_str(), 1);
        ::unsetenv("QUILLERY_SECOURS_TICK");
        ::unsetenv("QUILLERY_PROFILE");
    }

    struct Made {
        std::unique_ptr<app::App> app;
        FakeDialogs* dialogs;
        FakeClock* clock;
    };

    Made make(const std::vector<std::string>& args = {"quillery"}) {
        auto dialogs = std::make_unique<FakeDialogs>();
        auto clock = std::make_unique<FakeClock>();
        Made made{nullptr, dialogs.get(), clock.get()};
        app::App::Services services;
        services.dialogs = std::move(dialogs);
        services.clock = std::move(clock);
        auto settings = settings::Settings::make_default();
        settings.lang = settings::Lang::En;
        made.app = app::App::create(std::move(services), args, std::move(settings));
        return made;
    }

    TempDir dir;
    EnvGuard guard;
};

// A layer 600 units wide holding one closed 100-unit square from the origin.
inline model::Layer square_layer() {
    model::Layer layer;
    layer.width = 600;
    model::Contour square;
    square.closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}, {100.0, 0.0}}) {
        model::Node n;
        n.x = x;
        n.y = y;
        square.nodes.push_back(n);
    }
    layer.contours.push_back(square);
    return layer;
}

// A small project file: glyphs "A" (a square) and "B" (empty), one master.
inline std::filesystem::path write_sample(const std::filesystem::path& file) {
    model::Font font;
    font.info.family = "Sample";
    auto a = model::Glyph::make("A", 0x41);
    model::Layer layer = square_layer();
    a.layers.emplace(font.masters.front().id, layer);
    font.add_glyph(std::move(a));
    auto b = model::Glyph::make("B", 0x42);
    b.layers.emplace(font.masters.front().id, model::Layer{});
    font.add_glyph(std::move(b));
    font.reindex();
    auto saved = project::save(font, file);
    if (!saved) throw std::runtime_error(saved.error().detail);
    return file;
}

inline double first_x(const model::Font& font, std::string_view glyph = "A") {
    const model::Glyph* g = font.glyph(glyph);
    return g->layers.begin()->second.contours.at(0).nodes.at(0).x;
}

}  // namespace quillery::test
