// The automation hooks of the frame: the script player's input, the screenshot of
// automated runs with its state dump, slow-frame reports and the accessibility survey.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/automation_hooks.h"
#include "app/platform/platform.h"
#include "app/ui/common/common.h"
#include "core/brush/brush.h"
#include "core/collide/collide.h"
#include "core/model/glyph.h"
#include "core/progress/progress.h"

namespace quillery::app {

namespace {

// The frame at which the screenshot is asked for.
constexpr std::uint32_t screenshot_frame = 30;
// Frames or commands slower than this are reported during scripted screenshot runs.
constexpr float slow_ms = 20.f;

// Whether the preview's build has yet to finish: a build runs, or neither a compiled font nor
// the message of a failed build is there.
bool build_pending(const ui::preview::PreviewState& preview) {
    return preview.build || (!preview.compiled && !preview.build_error);
}

void print_err(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

long rounded(double v) { return std::isfinite(v) ? std::lround(v) : 0; }

// A list of texts as the dump writes lists: ["a", "b"].
std::string text_list(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

char node_letter(model::NodeKind kind) {
    switch (kind) {
        case model::NodeKind::Move: return 'M';
        case model::NodeKind::Line: return 'L';
        case model::NodeKind::Curve: return 'C';
        case model::NodeKind::Off: return 'o';
    }
    return 'L';
}

// Tests of the interface read the widgets of the screenshot's frame from the file that
// QUILLERY_WIDGETS_DUMP names: the toolkit keeps no tree of its own to ask.
void write_widgets_dump(const Environment& environment, std::span<const ui::common::Element> elements) {
    const auto path = environment.get("QUILLERY_WIDGETS_DUMP");
    if (!path || path->empty()) return;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out << ui::common::dump(elements);
    if (!out) print_err(fmt::format("liste des éléments non écrite : {}\n", *path));
}

}  // namespace

void script_raw_input(App& app, ImGuiIO& io) {
    Automation& a = app.automation;
    if (!a.script_player) return;
    script::RawInput input;
    a.script_player->step(input, a.script_elements);
    script::deliver(input, *a.script_player, io);
    for (const std::string& line : a.script_player->take_actions()) {
        const auto start = std::chrono::steady_clock::now();
        // A failing command is an internal error like one of the frame's: reported, not fatal.
        (void)app.run_guarded([&] { app::scenario_step(app, line); });
        const auto end = std::chrono::steady_clock::now();
        const float ms = end > start ? std::chrono::duration<float, std::milli>(end - start).count() : 0.f;
        if (a.screenshot && ms > slow_ms) {
            a.slowest_command_ms = std::isnan(a.slowest_command_ms) ? ms : std::max(a.slowest_command_ms, ms);
            print_err(fmt::format("image lente : {:.0f} ms pendant « action {} »\n", ms, line));
        }
    }
}

void accessibility_request(Automation& automation) {
    // The registry records every widget of every frame, so arming needs nothing of the toolkit.
    if (automation.a11y_survey == 1) automation.a11y_survey = 2;
}

void accessibility_update(App& app, std::span<const ui::common::Element> last_frame) {
    if (app.automation.a11y_survey != 2) return;
    std::vector<ui::common::VisibleText> texts;
    texts.reserve(app.automation.script_elements.size());
    for (const script::ScreenText& t : app.automation.script_elements) {
        texts.push_back({t.text, ImVec2(t.min_x, t.min_y), ImVec2(t.max_x, t.max_y)});
    }
    const ui::common::SurveyResult result = ui::common::survey_unnamed_controls(last_frame, texts);
    std::string out = fmt::format("accessibilité ({}) : {} contrôles, {} sans nom, {} éléments internes écartés\n",
                                  view_name(app.doc().view), result.controls, result.lines.size(), result.internal);
    for (const std::string& line : result.lines) out += line + "\n";
    print_err(out);
    app.automation.a11y_survey = 0;
}

namespace {

// After the frame time `ms` is known: the slow-frame report of scripted screenshot runs.
void slow_frame_report(Automation& a, float ms) {
    if (!a.screenshot || !a.script_player || !a.script_player->has_steps()) return;
    a.slowest_scenario_frame_ms = std::max(a.slowest_scenario_frame_ms, ms);
    if (ms > slow_ms) {
        print_err(fmt::format("image lente : {:.0f} ms après « {} »\n", ms, a.script_player->description));
    }
}

}  // namespace

void automation_hooks(App& app, platform::Frame& frame, std::span<const ui::common::Element> elements,
                           ImGuiContext* context) {
    Automation& a = app.automation;
    const bool playing = a.script_player && a.script_player->has_steps();
    if (playing) {
        a.script_elements = script::screen_texts(elements, context);
        a.script_player->canvas = script::canvas_camera(elements);
        frame.request_repaint();
    }
    if (!a.screenshot) return;

    if (auto image = frame.take_screenshot()) {
        if (auto written = platform::write_png(*a.screenshot, *image); !written) {
            print_err(fmt::format("capture d'écran non écrite : {}\n", written.error()));
        }
        if (a.dump_state) {
            std::string dump = app::state_dump(app);
            if (a.slowest_scenario_frame_ms > 0.f) {
                dump += fmt::format("image la plus lente pendant le scénario : {:.0f} ms\n", a.slowest_scenario_frame_ms);
            }
            std::fwrite(dump.data(), 1, dump.size(), stdout);
            std::fflush(stdout);
        }
        // The run ends without questions about unsaved changes.
        for (Document& d : app.documents) d.modified = false;
        frame.close();
        return;
    }

    if (a.frame_count < UINT32_MAX) ++a.frame_count;
    frame.request_repaint();
    if (a.frame_count == screenshot_frame) {
        // The picture waits for the script, and in the Preview view for the build the view
        // shows, or it would catch the placeholder.
        const bool building = app.doc().view == View::Preview && build_pending(app.doc().preview);
        if (playing || building) {
            a.frame_count = screenshot_frame - 1;
        } else {
            frame.request_screenshot();
            write_widgets_dump(*app.services.environment, elements);
        }
    }
}

namespace {

// Halves away from zero; the infinite bounds of a contact that passes nowhere stay as they are.
double whole(double v) { return std::isfinite(v) ? std::round(v) : v; }

// The Collisions view's part of the dump: a scan of the current master made for the dump.
std::string collision_dump(bool english, const model::Font& font, const std::string& master, double tolerance) {
    progress::Progress progress;
    auto scanned = collide::scan_with(font, master, progress, collide::ignore_batch, tolerance);
    if (!scanned) return fmt::format("balayage {} : {}\n", master, scanned.error().text(english));
    const collide::ScanResult& r = *scanned;
    std::string out = fmt::format("balayage {} : {} paires, {} collisions, {} sauvées par le crénage ; réponses {}\n",
                                  master, r.scanned, r.pairs.size(), r.cleared.size(),
                                  text_list(ui::collide::collision_fix_lines(font)));
    for (std::size_t i = 0; i < std::min<std::size_t>(r.pairs.size(), 12); ++i) {
        const collide::ScanPair& p = r.pairs[i];
        out += fmt::format("  {}·{} {:.0f} u (sans crénage {:.0f}, crénage {:+.0f}) y {:.0f}…{:.0f}\n", p.first, p.second,
                           whole(p.overlap), whole(p.bare_overlap), whole(p.kern), whole(p.contact_bottom),
                           whole(p.contact_top));
    }
    return out;
}

}  // namespace

std::string state_dump(const App& app) {
    const model::Font& font = app.doc().font;
    const ui::editview::EditView& edit_view = app.doc().edit_view;
    std::string out;
    if (app.doc().view == View::Collisions) out += collision_dump(app.english, font, app.doc().master_id, app.collide.tolerance);
    for (const model::Rule& rule : font.rules) {
        std::string firsts;
        for (const auto& [from, to] : rule.subs) {
            if (!firsts.empty()) firsts += ' ';
            firsts += from;
        }
        out += fmt::format("règle {} : {} de {} à {}, {} substitution(s) : {}\n", rule.name, rule.axis, rule.min,
                           rule.max, rule.subs.size(), firsts);
    }

    const auto glyph_index = app.open_glyph();
    if (!glyph_index) return out;
    const model::Glyph& glyph = font.glyphs[*glyph_index];
    const auto layer = glyph.layers.find(app.doc().master_id);
    if (layer == glyph.layers.end()) return out;
    for (const model::Contour& contour : layer->second.contours) {
        std::string line = contour.closed ? "fermé " : "ouvert";
        if (contour.ink) {
            line += fmt::format(" [{} {}–{}]", contour.ink->name, rounded(contour.ink->min), rounded(contour.ink->max));
        }
        for (const model::Node& node : contour.nodes) {
            line += fmt::format(" {}{},{}{}", node_letter(node.kind), rounded(node.x), rounded(node.y),
                                node.smooth ? "s" : "");
        }
        out += line + "\n";
    }
    std::string selection = "{";
    for (auto it = edit_view.selected_nodes.begin(); it != edit_view.selected_nodes.end(); ++it) {
        if (it != edit_view.selected_nodes.begin()) selection += ", ";
        selection += fmt::format("({}, {})", it->first, it->second);
    }
    selection += "}";
    const std::size_t shown = std::min<std::size_t>(edit_view.edit_line.size(), 12);
    out += fmt::format("chasse {} · sélection {} · glyphe actif {} ({}) · texte {}\n", layer->second.width, selection,
                       glyph.name, edit_view.current,
                       text_list(std::span(edit_view.edit_line.data(), shown)));
    if (layer->second.ink) {
        for (const model::Contour& contour : brush::inked(layer->second).contours) {
            std::string line = fmt::format("encré {} {} nœuds :", contour.closed ? "fermé " : "OUVERT", contour.nodes.size());
            for (const model::Node& node : contour.nodes)
                line += fmt::format(" {}{},{}", node.kind == model::NodeKind::Off ? "o" : "N", rounded(node.x), rounded(node.y));
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace quillery::app

namespace quillery::app {

namespace {

// The window as the recorder sees it.
class FrameGui final : public record::Gui {
public:
    explicit FrameGui(platform::Frame& frame) : frame_(frame) {}
    void request_repaint() override { frame_.request_repaint(); }
    std::vector<std::pair<std::uint64_t, record::Image>> take_screenshots() override {
        return frame_.take_numbered_screenshots();
    }
    void request_screenshot(std::uint64_t number) override { frame_.request_numbered_screenshot(number); }

private:
    platform::Frame& frame_;
};

// The recording's input clock (before each frame) and its capture (once the frame's
// interface is drawn; the window closes when the film is done).
void record_input_clock(Automation& automation, ImGuiIO& io) {
    if (!automation.recorder) return;
    // The film's clock, not the wall's: animations move 1/30 s per frame however slow the
    // capture makes the run.
    io.DeltaTime = 1.f / 30.f;
    ++automation.recorder->frame_count;
}

void record_frame(App& app, platform::Frame& frame) {
    if (!app.automation.recorder) return;
    FrameGui gui(frame);
    script::Player* player = app.automation.script_player ? &*app.automation.script_player : nullptr;
    if (!record::capture_frame(*app.automation.recorder, gui, player)) return;
    // The film is done: the window closes without asking about unsaved changes.
    for (Document& d : app.documents) d.modified = false;
    frame.close();
}

}  // namespace

void install_automation(App& app, const std::vector<std::string>&) {
    if (app.automation.record_path && !app.automation.recorder) {
        if (auto started = record::start(*app.automation.record_path)) {
            app.automation.recorder.emplace(std::move(*started));
        } else {
            print_err(fmt::format("{}\n", started.error()));
        }
    }
    if (!app.automation.script_player && !app.automation.screenshot && !app.automation.recorder) return;
    FrameHooks& hooks = app.automation.hooks;
    hooks.raw_input = [](App& a, platform::Frame&) {
        record_input_clock(a.automation, ImGui::GetIO());
        app::script_raw_input(a, ImGui::GetIO());
    };
    hooks.frame_start = [](App& a, platform::Frame&) {
        app::accessibility_request(a.automation);
        slow_frame_report(a.automation, ImGui::GetIO().DeltaTime * 1000.f);
    };
    hooks.after_widgets = [](App& a, platform::Frame& frame) {
        app::automation_hooks(a, frame, ui::common::registry().current(), ImGui::GetCurrentContext());
        record_frame(a, frame);
    };
    // The registry's last frame is the one just drawn: the survey reads it.
    hooks.after_update = [](App& a, platform::Frame&) { app::accessibility_update(a, ui::common::registry().last_frame()); };
}

}  // namespace quillery::app
