// Services from outside the window: documents handed over by the desktop, requests of the
// companion application, the update check's answer and the crash reports window.
#include <cmath>
#include <filesystem>

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/fonts.h"
#include "app/app/panels.h"
#include "app/app/services.h"
#include "app/app/update_check.h"
#include "app/lang/lang.h"
#include "core/macopen/macopen.h"
#include "app/plantage/plantage.h"
#include "app/platform/platform.h"
#include "app/ui/companion/companion.h"
#include "app/ui/crashreports/crashreports.h"
#include "core/update/update.h"
#include "core/files/files.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace fs = std::filesystem;

namespace {

constexpr double companion_wait_seconds = 6.0;

bool same_path(const std::string& a, const std::string& b) {
    return files::canonicalize(fs::path(a)) == files::canonicalize(fs::path(b));
}

// The glyphs a request names, in its order: by name, else by the code at the same place.
std::vector<std::string> requested_glyphs(const model::Font& font, const passerelle::Request& request) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < request.names.size(); ++i) {
        std::optional<std::size_t> index = font.glyph_index(request.names[i]);
        if (!index && i < request.codes.size() && request.codes[i] != 0) index = font.glyph_for_char(request.codes[i]);
        if (index) out.push_back(font.glyphs[*index].name);
    }
    return out;
}

}  // namespace

void open_from_system(App& app) {
    for (const std::string& file : macopen::take_opened_files()) {
        if (app.automation.run()) {
            app.open_now(file);
        } else {
            app.open_in_background(file);
        }
    }
}

bool companion_step(App& app, double now, bool& focus) {
    focus = false;
    for (passerelle::Request& request : passerelle::take_requests(passerelle::Side::Application)) {
        app.companion_request = std::move(request);
        app.companion_arrival = now;
        app.companion_opening = false;
        app.companion_confirm.reset();
    }
    if (!app.companion_request) return false;
    const passerelle::Request& request = *app.companion_request;

    std::optional<std::size_t> found;
    if (request.file) {
        for (std::size_t i = 0; i < app.documents.size() && !found; ++i)
            if (app.documents[i].path && same_path(*app.documents[i].path, *request.file)) found = i;
    }
    if (!found) {
        const std::string key = passerelle::family_key(request.family);
        if (!key.empty()) {
            if (passerelle::family_key(app.doc().font.info.family) == key) found = app.active_index();
            for (std::size_t i = 0; i < app.documents.size() && !found; ++i)
                if (passerelle::family_key(app.documents[i].font.info.family) == key) found = i;
        }
    }

    if (found) {
        const passerelle::Request taken = std::move(*app.companion_request);
        app.companion_request.reset();
        app.companion_confirm.reset();
        app.show_welcome = false;
        if (*found != app.active_index()) app.switch_document(*found);
        const std::vector<std::string> glyphs = requested_glyphs(app.doc().font, taken);
        if (!glyphs.empty()) {
            app.doc().edit_view.set_glyphs(glyphs);
            app.doc().view = View::Edit;
            app.status = passerelle::found_text(taken, app.english);
        } else {
            app.status = passerelle::missing_text(taken, app.doc().font.info.family, app.english);
        }
        focus = true;
        return false;
    }

    // Opening the named source, once. A link may come from any page the user visits, so
    // outside automation runs the user says yes first.
    std::error_code ec;
    if (request.file && !app.companion_opening && !app.companion_confirm && passerelle::is_source_document(*request.file) &&
        fs::exists(*request.file, ec)) {
        if (app.automation.run() || automation_mode.load()) {
            app.companion_opening = true;
            app.open_now(*request.file);
            return true;
        }
        app.companion_confirm = *request.file;
        return false;
    }
    if (app.companion_confirm) return false;  // the question is up: the wait starts after it

    if (now - app.companion_arrival < companion_wait_seconds) return true;
    app.status = passerelle::timeout_text(request, app.english);
    app.companion_request.reset();
    app.companion_opening = false;
    return false;
}

void companion_requests(App& app, platform::Frame& frame) {
    bool focus = false;
    if (app::companion_step(app, ImGui::GetTime(), focus)) frame.request_repaint_after(std::chrono::milliseconds(200));
    if (focus && frame.native() != nullptr) glfwFocusWindow(frame.native());
}

namespace {

// The question before a companion request opens a file (app/ui/companion), and its answer.
void companion_confirmation(App& app) {
    if (!app.companion_confirm) return;
    const std::optional<bool> answer =
        ui::companion::draw({.palette = &app.palette, .english = app.english, .file = *app.companion_confirm}).open;
    if (!answer) return;
    const std::string file = std::move(*app.companion_confirm);
    app.companion_confirm.reset();
    if (*answer && app.companion_request) {
        app.companion_opening = true;
        app.companion_arrival = ImGui::GetTime();
        app.open_in_background(file);
    } else {
        app.companion_request.reset();
        app.status = lang::tr(app.english, "Le fichier n’a pas été ouvert.", "The file was not opened.");
    }
}

}  // namespace

void services_windows(App& app, platform::Frame& frame) {
    companion_confirmation(app);
    plantage::reports_window(app, frame);
    update::poll_message(app);
}

void launch_update_check(App& app) {
    if (!app.settings.update_check || app.automation.run() || automation_mode.load()) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
    if (!app.settings.update_check_due(static_cast<std::uint64_t>(seconds))) return;
    app.settings.update_last = static_cast<std::uint64_t>(seconds);
    (void)app.settings.save();
    update::start_check(platform::wake, false);
}

}  // namespace quillery::app

namespace quillery::update {

void poll_message(app::Session& session) {
    auto finished = take_finished();
    if (!finished) return;
    if (auto text = status_text(*finished, session.english)) session.status = std::move(*text);
}

}  // namespace quillery::update

namespace quillery::plantage {

namespace fs = std::filesystem;

void reports_window(app::Session& session, platform::Frame&) {
    if (!REPORTS_OPEN.load()) return;
    const std::vector<ReportEntry> reports = list_reports();
    const ui::crashreports::Actions actions =
        ui::crashreports::draw({.palette = &session.palette, .english = session.english, .reports = &reports});
    if (actions.close) REPORTS_OPEN.store(false);
    if (actions.open_folder) {
        const fs::path dir = reports_dir();
        std::error_code ec;
        fs::create_directories(dir, ec);
        files::reveal_in_finder(dir);
    }
    if (actions.send_latest && !reports.empty()) mail_link(reports.front().path, !session.english);
    if (actions.delete_all) {
        const fs::path dir = reports_dir();
        for (const std::string& name : report_names(dir)) {
            std::error_code ec;
            fs::remove(dir / name, ec);
        }
        clear_last_report();
        session.status = lang::tr(session.english, "Rapports de plantage supprimés.", "Crash reports deleted.");
    }
}

}  // namespace quillery::plantage
