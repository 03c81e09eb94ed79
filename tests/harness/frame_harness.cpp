// A test-only program: opens the real main window of the application on a state built
// from the given arguments, plays clicks on widgets found by their label, can ask the
// window to close, then writes a screenshot, the frame's widget registry and a line of
// state, and ends.
//
//   quillery_frame_harness [--shot=out.png] [--widgets=elements.txt] [--click=LABEL]... [--key=ctrl+n]...
//                          [--close] [--modify] [--answer=save|dontsave|cancel]... [--frames=N]
//                          [--fail] [--no-dialogs] [--crash-reports]
//                          [application arguments: --demo, --view=edit, a file, ...]
//
// --close (the window's close button) and --modify (the active document gets unsaved
// changes) happen at their place among the clicks; --fail makes the
// first frame's drawing throw, as a failing panel would; --no-dialogs stands for a system
// without dialog program, where the window asks its questions itself; --crash-reports
// opens the crash reports window, as its Help entry does.
// The unsaved-changes questions are answered from the --answer list (Cancel when it runs
// out) and each question is written to standard error. Ends with 1 on a display failure
// or when a click finds no widget.
#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "core/brush/brush.h"
#include "app/app/app.h"
#include "app/plantage/plantage.h"
#include "app/platform/platform.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "harness/player.h"

namespace {

using namespace quillery;

class ScriptedDialogs final : public app::Dialogs {
public:
    ScriptedDialogs(std::deque<Answer> answers, bool can_ask) : answers_(std::move(answers)), can_ask_(can_ask) {}
    bool can_ask() const override { return can_ask_; }
    std::expected<std::optional<std::string>, std::string> open_file(const std::vector<app::FileFilter>&, const std::string&,
                                                                  std::string_view) override {
        return std::optional<std::string>{};
    }
    std::expected<std::optional<std::string>, std::string> save_file(const std::vector<app::FileFilter>&,
                                                                  std::string_view, const std::string&) override {
        return std::optional<std::string>{};
    }
    void error(std::string_view title, std::string_view text) override {
        std::fprintf(stderr, "error dialog: %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
    }
    Answer confirm_unsaved(bool, std::string_view name) override {
        std::fprintf(stderr, "question: %.*s\n", static_cast<int>(name.size()), name.data());
        if (answers_.empty()) return Answer::Cancel;
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }

private:
    std::deque<Answer> answers_;
    bool can_ask_ = true;
};

// The current master's place in the font's list, counted from 1 (0 when none).
std::size_t master_number(const app::App& a) {
    for (std::size_t i = 0; i < a.doc().font.masters.size(); ++i)
        if (a.doc().font.masters[i].id == a.doc().master_id) return i + 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    quillery::brush::install_inker();
    std::string shot;
    std::string widgets;
    bool fail = false;
    bool dialogs = true;
    int frames = 10;
    std::deque<app::Dialogs::Answer> answers;
    std::vector<harness::Step> steps;
    std::vector<std::string> app_args = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--shot=")) shot = a.substr(7);
        else if (a.starts_with("--widgets=")) widgets = a.substr(10);
        else if (a.starts_with("--click=")) steps.push_back({harness::Step::Kind::Click, a.substr(8)});
        else if (a.starts_with("--key=")) steps.push_back({harness::Step::Kind::Key, a.substr(6)});
        else if (a == "--close") steps.push_back({harness::Step::Kind::Hook, "close"});
        else if (a == "--modify") steps.push_back({harness::Step::Kind::Hook, "modify"});
        else if (a == "--fail") fail = true;
        else if (a == "--no-dialogs") dialogs = false;
        else if (a == "--crash-reports") plantage::REPORTS_OPEN.store(true);
        else if (a.starts_with("--frames=")) frames = std::max(2, std::stoi(a.substr(9)));
        else if (a == "--answer=save") answers.push_back(app::Dialogs::Answer::Save);
        else if (a == "--answer=dontsave") answers.push_back(app::Dialogs::Answer::DontSave);
        else if (a == "--answer=cancel") answers.push_back(app::Dialogs::Answer::Cancel);
        else app_args.push_back(a);
    }
    // A test never writes the user's settings.
    app::automation_mode = true;

    platform::WindowOptions options;
    options.unattended = true;
    options.samples = 0;
    std::unique_ptr<app::App> state;
    harness::Player player(std::move(steps));
    int status = 0;
    int quiet = 0;
    bool shot_requested = false;

    platform::LoopCallbacks callbacks;
    callbacks.on_start = [&](platform::Frame& frame) {
        app::App::Services services;
        services.dialogs = std::make_unique<ScriptedDialogs>(std::move(answers), dialogs);
        state = app::App::create(std::move(services), app_args);
        frame.set_zoom(state->ui_zoom);
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
        theme::apply(ImGui::GetCurrentContext(), false);
        if (!state->background.opening_task) state->apply_start_options(app_args);
        state->automation.hooks.raw_input = [&](app::App& a, platform::Frame& f) {
            player.raw_input();
            const std::string hook = player.take_hook();
            if (hook == "close") glfwSetWindowShouldClose(f.native(), GLFW_TRUE);
            if (hook == "modify") a.doc().modified = true;
        };
        state->automation.hooks.after_widgets = [&](app::App&, platform::Frame& f) {
            f.request_repaint();
            if (fail) {
                fail = false;
                ImGui::Begin("half-drawn window");
                throw std::runtime_error("a panel failed");
            }
            if (player.failed() || !player.done()) return;
            if (shot_requested || ++quiet < frames) return;
            shot_requested = true;
            f.request_screenshot();
        };
    };
    callbacks.on_rebuild_fonts = [&](platform::Frame& frame) {
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
    };
    callbacks.on_raw_input = [&](platform::Frame& frame) { state->raw_input_hook(frame); };
    callbacks.on_frame = [&](platform::Frame& frame) {
        state->update(frame);
        if (player.failed()) {
            std::fprintf(stderr, "script: %s\n", player.error().c_str());
            status = 1;
            frame.close();
            return;
        }
        if (auto image = frame.take_screenshot()) {
            if (!shot.empty() && !platform::write_png(shot, *image)) status = 1;
            if (!widgets.empty()) {
                std::ofstream out(widgets, std::ios::binary);
                out << ui::common::dump(ui::common::registry().last_frame());
            }
            // What the frame left behind, for the tests to read.
            std::printf("view=%.*s documents=%zu active=%zu modified=%d internal_error=%d zoom=%.3f master=%zu status=%s\n",
                        static_cast<int>(app::view_name(state->doc().view).size()), app::view_name(state->doc().view).data(),
                        state->documents.size(), state->active_index(), state->doc().modified ? 1 : 0,
                        state->background.internal_error_pending ? 1 : 0, frame.zoom(), master_number(*state), state->status.c_str());
            for (app::Document& d : state->documents) d.modified = false;
            frame.close();
        }
    };
    auto ran = platform::run(options, callbacks);
    if (state) {
        if (!shot_requested) std::printf("closed modified=%d\n", state->doc().modified ? 1 : 0);
        state->on_window_exit();
    }
    if (!ran) {
        platform::report_display_failure(true, ran.error());
        return 1;
    }
    return status;
}
