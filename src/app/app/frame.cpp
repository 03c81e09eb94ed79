// The frame of the main window: the per-frame update around the frame drawing, the
// panels and the central view, the close walk, and the interface zoom.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/theme/scripts.h"
#include "app/app/app.h"
#include "app/ui/board/commands.h"
#include "app/ui/cross/glue.h"
#include "app/app/entry.h"
#include "app/app/filters.h"
#include "app/ui/fontbrush/glue.h"
#include "app/ui/handwritten/window.h"
#include "app/ghosts/ghosts.h"
#include "app/app/menu_commands.h"
#include "app/app/panels.h"
#include "app/ui/svgimport/glue.h"
#include "app/app/frame_parts.h"
#include "app/ui/lab/gen_mode.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/ui/poster/glue.h"
#include "app/ui/preview_session/preview_session.h"
#include "app/app/commands/commands.h"
#include "app/app/services.h"
#include "app/app/specimen_host.h"
#include "core/assets/assets.h"
#include "app/platform/platform.h"
#include "app/platform/textures.h"
#include "app/platform/native.h"
#include "app/tablet/xinput_source.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/shell/shell.h"
#include "app/ui/statusbar/statusbar.h"
#include "core/board/board.h"
#include "core/brush/brush.h"
#include "core/demo/demo.h"
#include "core/glyphdata/glyphdata.h"
#include "core/model/glyph.h"

namespace quillery::app {

namespace common = ui::common;
using theme::Palette;

// Grey textures for the OpenGL renderer: the grey level in every colour channel, opaque.
std::unique_ptr<ui::draw::ImageCache> gl_image_cache() {
    auto make = [](const ui::draw::ImageCache::Grey& image, const std::string&) -> ImTextureID {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.w) * image.h * 4);
        for (std::size_t i = 0; i < image.pixels.size() && 4 * i + 3 < rgba.size(); ++i) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = image.pixels[i];
            rgba[4 * i + 3] = 255;
        }
        const std::uint32_t texture = platform::upload_rgba_texture(rgba, static_cast<unsigned>(image.w),
                                                                    static_cast<unsigned>(image.h), platform::Sampling::linear);
        return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    };
    auto free = [](ImTextureID id) {
        platform::free_texture(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)));
    };
    return std::make_unique<ui::draw::ImageCache>(make, free);
}

void top_bar_strip(const Palette& p, App& app) {
    ui::shell::rule(p, ui::shell::Edge::Bottom);
    top_bar(app, p);
}

void status_bar_strip(const Palette& p, App& app) {
    ui::shell::rule(p, ui::shell::Edge::Top);
    ui::statusbar::Context context{
        .palette = &p, .english = app.english, .font = &app.doc().font, .status = app.status};
    const std::string layer_id = app.doc().view == View::Edit ? app.edit_layer_id() : std::string();
    if (app.doc().view == View::Edit) {
        const ui::editview::EditView& edit_view = app.doc().edit_view;
        ui::statusbar::EditFigures edit{.zoom = edit_view.zoom, .master_id = app.doc().master_id, .layer_id = layer_id};
        if (edit_view.pointer) edit.pointer = std::pair{edit_view.pointer->x, edit_view.pointer->y};
        if (auto glyph = app.open_glyph()) {
            const auto& layers = app.doc().font.glyphs[*glyph].layers;
            if (auto it = layers.find(layer_id); it != layers.end()) edit.layer = &it->second;
        }
        context.edit = edit;
    }
    if (const auto& task = app.background.task) {
        context.task = ui::statusbar::Task{task->tache.label, task->tache.progress.get(), task->tache.started};
    }
    if (const auto& opening = app.background.opening_task) {
        context.opening = ui::statusbar::Task{opening->label, opening->progress.get(), opening->started};
    }
    if (app.slowest_frame_ms > 25.f && !app.automation.record_path) context.slow_frame_ms = app.slowest_frame_ms;
    if (auto stage = ui::specimen::specimen_stage(app.english, app.specimen))
        context.specimen = ui::statusbar::Stage{std::get<0>(*stage), std::get<1>(*stage), std::get<2>(*stage)};
    const ui::statusbar::Actions actions = ui::statusbar::draw(context);
    if (actions.cancel_specimen) ui::specimen::cancel_specimen(app.specimen);
    if (actions.cancel_task && app.background.task) app.cancel_task();
    if (actions.cancel_opening && app.background.opening_task) app.background.opening_task->cancel();
}

ui::editview::CanvasContext edit_canvas_context(App& app) {
    ui::editview::CanvasContext context;
    context.font = &app.doc().font;
    context.master_id = app.doc().master_id;
    context.layer_id = app.edit_layer_id();
    context.revision = app.revision;
    context.settings = &app.settings;
    context.palette = &app.palette;
    context.meshes = &app.glyph_meshes;
    context.ghost = [&app](std::size_t glyph, bool drawn) { return app::ghost_of(app, glyph, drawn); };
    context.reference = app::ghost_reference(app);
    // The Paste an SVG window answers Enter and Escape itself: the canvas must not act on them too.
    context.keyboard_taken = app.text_input_focused || app.svg_paste.open;
    if (!app.image_textures) app.image_textures = gl_image_cache();
    context.images = app.image_textures.get();
    context.english = app.english;
    return context;
}

void context_bar_frame(App& app, platform::Frame& frame) {
    // Each view's own controls fill this row.
    if (app.doc().view == View::Font) ui::fontview::top_bar(app);
    if (app.doc().view == View::Cross) ui::cross::options_bar(app, app.cross_view);
    if (app.doc().view == View::Collisions) ui::board::collide_options(app, app.collide, frame);
    if (app.doc().view == View::Edit) {
        // The glyph editor's tool options (the Liquid tool's own while it is chosen).
        const ui::editview::EditView& view = app.doc().edit_view;
        if (view.tool == ui::editview::Tool::Liquid && !view.board_mode) ui::liquid::options_frame(app);
        else edit_tool_options(app, edit_canvas_context(app));
    }
    if (app.doc().view == View::Board) {
        // While the board is lent to the glyph editor, the editor's own tool options.
        if (app.board_mounted) edit_tool_options(app, ui::board::free_drawing_context(app));
        else ui::board::options_bar(app);
    }
    if (app.doc().view == View::Preview) ui::preview::options_row(app);
    if (app.doc().view == View::Poster) ui::poster::posters_panel(app, app.poster_state);
    if (app.doc().view == View::Lab) ui::lab::options_bar(app, app.lab);
}

void tool_column(App& app) { ui::fontview::toolbar(app); }

bool App::welcome_state() const { return show_welcome && doc().view == View::Font && !holds_something(); }

void App::track_frame_time(float ms) {
    frame_window_ms += ms;
    if (frame_window_ms > 2000.f) {
        slowest_frame_ms = ms;
        frame_window_ms = 0.f;
    } else if (ms > slowest_frame_ms) {
        slowest_frame_ms = ms;
        frame_window_ms = 0.f;
    }
}

void App::central_view(bool welcome) {
    // The welcome screen and the views come with their own modules; until then the area
    // says which view it is and draws nothing else.
    const View shown = welcome ? View::Font : doc().view;
    if (welcome) {
        ui::welcome::show(*this);
        return;
    }
    if (shown == View::Font) {
        ui::fontview::show(*this);
        return;
    }
    if (shown == View::Edit) {
        // The proofs sit above the canvas, the table under them; the canvas takes what is left.
        if (settings.show_witness && !doc().edit_view.text_mode) {
            ui::witness::proof_strip(*this);
            if (settings.show_witness && settings.witness_table) ui::witness::spacing_panel(*this, witness_table);
        }
        edit_view_area(*this, edit_canvas_context(*this));
        return;
    }
    if (shown == View::Board) {
        ui::board::view(*this, [this](ui::editview::CanvasContext context) { edit_view_area(*this, std::move(context)); });
        return;
    }
    if (shown == View::Collisions) {
        ui::collide::view(*this, collide);
        return;
    }
    if (shown == View::Cross) {
        ui::cross::view(*this, cross_view);
        return;
    }
    if (shown == View::Lab) {
        ui::lab::view(*this, lab);
        return;
    }
    if (shown == View::Preview) {
        ui::preview::show(*this);
        return;
    }
    if (shown == View::Poster) {
        ui::poster::view(*this, poster_state);
        return;
    }
    common::empty_view(palette, view_label(english, shown));
}

void App::raw_input_hook(platform::Frame& frame) {
    // Undo steps are labelled with the last action of their own frame only; the frame
    // begins here, before the script's action lines of this frame run.
    frame_start = services.clock->now();
    background.last_input = services.clock->now();
    if (automation.run()) automation_mode.store(true);
    text_input_focused = ImGui::GetIO().WantTextInput;
    if (automation.hooks.raw_input) run_guarded([&] { automation.hooks.raw_input(*this, frame); });
}

void App::update(platform::Frame& frame) {
    background.last_input = services.clock->now();
    board::unmount_all(doc().font);
    common::registry().begin_frame();
    // A failing piece leaves the toolkit's stacks as it left them: what it opened is
    // closed so the frame still ends cleanly.
    auto guarded = [&](const std::function<void()>& piece) {
        if (run_guarded(piece)) return;
        ImGui::ErrorCheckEndFrameRecover(nullptr);
        frame.request_repaint();
    };
    // Characters typed in this frame are drawn by the field that takes them.
    theme::note_typed_characters();
    guarded([&] { ui::board::mount_for_frame(*this); });
    guarded([&] { frame_ui(frame); });
    guarded([&] { ui::board::unmount_after_frame(*this); });
    board::unmount_all(doc().font);
    guarded([&] {
        if (!background.recovered.empty() && !background.internal_error_pending) recovery_window(*this);
        if (background.internal_error_pending) internal_error_window(*this);
    });
    guarded([&] { app::services_windows(*this, frame); });
    // The frame's widgets are all recorded: the registry's last frame is this one.
    common::registry().end_frame();
    if (automation.hooks.after_update) guarded([&] { automation.hooks.after_update(*this, frame); });
    backup_step();
    // An idle window sleeps until input: it still wakes once per backup interval, so the
    // copies and their metadata keep saying that this run holds them.
    frame.request_repaint_after(std::chrono::seconds(secours::tick_secs()));
}

namespace {

// The fixed panels of the window (app/ui/shell), each with its content.
void frame_panels(App& app, platform::Frame& frame, const Palette& p, bool welcome) {
    const ui::shell::Context context{.palette = &p,
                                     .welcome = welcome,
                                     .tool_rail = app.doc().view == View::Font,
                                     .top_bar = [&] { top_bar_strip(p, app); },
                                     .options_strip = [&] { context_bar_frame(app, frame); },
                                     .status_bar = [&] { status_bar_strip(p, app); },
                                     .tool_column = [&] { tool_column(app); },
                                     .dock = [&] { dock_panel(p, app); },
                                     .central = [&] { app.central_view(welcome); }};
    ui::shell::draw(context);
}

// The interface zoom the window allows, with the size the settings remember.
void frame_zoom(App& app, platform::Frame& frame) {
    // Interface zoom: never more than lets the 1100 × 680 layout fit, never below 0.5.
    const auto [screen_w, screen_h] = frame.window_size();
    const float zoom = ui::shell::fitted_zoom(app.zoom_request.value_or(frame.zoom()), screen_w, screen_h);
    app.zoom_request.reset();
    if (zoom != frame.zoom()) {
        frame.set_zoom(zoom);
        frame.rebuild_font_texture();
    }
    app.ui_zoom = zoom;
    app.settings.track_ui_zoom(zoom);
    if (screen_w > 0 && screen_h > 0) app.settings.track_window_size(static_cast<float>(screen_w), static_cast<float>(screen_h));
}

}  // namespace

void App::frame_ui(platform::Frame& frame) {
    if (automation.hooks.frame_start) automation.hooks.frame_start(*this, frame);

    // A menu entry the search chose last frame fires now; the search's index follows.
    app::menu_passes(*this);

    // Frame time and the slowest frame of the last two seconds.
    track_frame_time(ImGui::GetIO().DeltaTime * 1000.f);

    // Close request: every modified document is asked about, in list order.
    if (frame.close_requested()) {
        frame.cancel_close();
        if (request_close()) frame.close();
    }

    // Files dropped on the window.
    for (const std::string& file : frame.take_dropped_files()) {
        open_path(file);
    }

    // Files sent by the desktop, then the companion's requests.
    app::open_from_system(*this);
    app::companion_requests(*this, frame);

    // Background work: the current task and the opening task.
    if (background.task) frame.request_repaint_after(std::chrono::milliseconds(50));
    poll_current();
    if (background.opening_task) frame.request_repaint_after(std::chrono::milliseconds(50));
    poll_open_task();

    handle_shortcuts();

    // View fix-ups.
    if (doc().view == View::Cross && !doc().font.cross) {
        doc().view = View::Font;
    } else if (doc().view != View::Font) {
        show_welcome = false;
    }

    // Panels.
    const bool welcome = welcome_state();
    const Palette p = palette;
    frame_panels(*this, frame, p, welcome);
    if (fontview_repaint) {
        fontview_repaint = false;
        frame.request_repaint();
    }
    if (doc().view == View::Board && board.meshes_pending) frame.request_repaint();
    if (ui::generative::has_lab_state(lab)) {
        ui::generative::LabGenState& gen = ui::generative::lab_state(lab);
        if (gen.repaint_after) frame.request_repaint_after(*gen.repaint_after);
        gen.repaint_after.reset();
    }
    if (collide.repaint_soon) {
        collide.repaint_soon = false;
        frame.request_repaint_after(std::chrono::milliseconds(100));
    }

    ui::svgimport::dialog(*this, svg_paste);
    ui::export_::window(app::export_host(*this), frame);
    ui::specimen::specimen_window(app::specimen_host(*this), frame);
    ui::grid::window(*this, grid_window, frame);
    ui::filters::filter_dialog(app::filter_host(*this));
    ui::fontbrush::frame_window(*this, fontbrush);
    console_window(*this);
    if (ui::scripts::window(scripts, scripts_host(), p)) frame.request_repaint_after(ui::scripts::repaint_period);
    ui::addglyphs::show(*this, add_glyphs);
    if (ui::handwritten::handwritten_font_window(*this, handwritten)) create_handwritten_font(*this);
    ui::filters::window(*this, automation_form);
    ui::info::window(*this, frame);
    ui::editview::compare_window(english, doc().edit_view, doc().font, p);

    if (unsaved_question && unsaved_question_window(*this)) frame.close();
    if (open_path_field) open_path_window(*this);

    // Automation: screenshots, recordings and the scripted players read the finished frame.
    if (automation.hooks.after_widgets) automation.hooks.after_widgets(*this, frame);

    ui::shell::focus_ring(p);
    // Text of a script whose interface face is not baked yet was shown: the fonts are baked
    // again, with it, before the next frame, which comes at once to draw it.
    if (theme::take_rebake_request()) {
        frame.rebuild_font_texture();
        frame.request_repaint();
    }
    frame_zoom(*this, frame);
}

void App::on_window_exit() {
    session_.save_settings();
    on_exit();
}

void App::apply_start_options(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--demo") {
            install_font(demo::font(), std::nullopt);
        } else if (arg.starts_with("--view=")) {
            if (auto v = view_from_option(std::string_view(arg).substr(7))) doc().view = *v;
        } else if (arg.starts_with("--ghost-font=")) {
            app::set_reference_font(*this, arg.substr(13));
        } else if (arg == "--cursive") {
            handwritten.open = true;
        } else if (arg == "--info") {
            info.show_info = true;
        } else if (arg == "--console") {
            console.open = true;
            console.focus_input = true;
        } else if (arg.starts_with("--var=") || arg == "--cascade") {
            ui::preview::start_option(*this, arg);
        } else if (arg.starts_with("--text=")) {
            ui::preview::start_option(*this, arg);
            ui::editview::EditView& edit_view = doc().edit_view;
            edit_view.set_glyphs(ui::editview::glyph_names_for_text(arg.substr(7), doc().font));
            ui::editview::shape_edit_text(edit_view, doc().font);
        } else if (arg.starts_with("--sample=")) {
            ui::preview::start_option(*this, arg);
        } else if (ui::specimen::specimen_start_option(app::specimen_host(*this), arg)) {
        } else if (arg == "--skeleton") {
            settings.brush_skeleton = true;
        } else if (arg.starts_with("--brush=")) {
            // A preset by its name (ASCII letters in either case), else by its index.
            const std::string_view value = std::string_view(arg).substr(8);
            const std::vector<brush::Brush> presets = brush::Brush::presets();
            std::optional<std::size_t> chosen;
            for (std::size_t i = 0; i < presets.size() && !chosen; ++i) {
                const std::string& name = presets[i].name;
                if (name.size() == value.size() && std::equal(name.begin(), name.end(), value.begin(), [](char a, char b) {
                        auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                        return low(a) == low(b);
                    })) {
                    chosen = i;
                }
            }
            if (!chosen) {
                if (auto n = commands::unsigned_index(value); n && *n < presets.size()) chosen = static_cast<std::size_t>(*n);
            }
            if (chosen) {
                settings.brush = presets[*chosen];
                settings.brush_preset = *chosen;
            }
        } else if (arg.starts_with("--pressure=")) {
            const std::string_view value = std::string_view(arg).substr(11);
            settings.pressure = value == "fixed"   ? settings::Pressure::Fixed
                                : value == "speed" ? settings::Pressure::Speed
                                                   : settings::Pressure::Auto;
        } else if (arg.starts_with("--size=")) {
            // The whole value must read as a finite number; anything else gives the default.
            const std::string value = arg.substr(7);
            char* end = nullptr;
            const float size = value.empty() ? NAN : std::strtof(value.c_str(), &end);
            settings.preview_size = std::isfinite(size) && end && *end == '\0' ? size : 72.f;
        } else if (arg.starts_with("--filter=")) {
            // "name" or "name:number"; a number that does not read counts as absent.
            const std::string value = arg.substr(9);
            const auto colon = value.find(':');
            std::vector<std::string> words{value.substr(0, colon)};
            if (colon != std::string::npos) words.push_back(value.substr(colon + 1));
            ui::filters::filter_command(app::filter_host(*this), words);
        } else if (arg.starts_with("--charset=")) {
            glyphdata::add_charset(doc().font, glyphdata::charset(arg.substr(10)));
            doc().font.reindex();
            ++revision;
        }
    }
}

int run_window(const std::vector<std::string>& args) {
    settings::Settings loaded = settings::Settings::load();
    const bool english = loaded.lang == settings::Lang::En;
    platform::WindowOptions options;
    options.width = static_cast<int>(std::lround(std::clamp(loaded.window_w, 1.f, 16384.f)));
    options.height = static_cast<int>(std::lround(std::clamp(loaded.window_h, 1.f, 16384.f)));
    options.icon_png = assets::icon_png();
    options.unattended = automation_mode.load();
    // The test suite's interface scripts look at the window only through its screenshots.
    if (const char* only_shots = std::getenv("QUILLERY_PAINT_ONLY_SHOTS"))
        options.paint_only_shots = options.unattended && std::string_view(only_shots) == "1";

    std::unique_ptr<App> app;
    // The pen tablet's events over the window, read on a connection of their own; none
    // where the window is not an X11 one or the server has no XInput 2. It stops once the
    // window is gone: what it might still ask about the window fails harmlessly.
    std::unique_ptr<XinputPenSource> pen_source;
    platform::LoopCallbacks callbacks;
    callbacks.on_start = [&](platform::Frame& frame) {
        app = App::create({}, args, std::move(loaded));
        if (auto native = platform::x11_window(frame.native())) {
            pen_source = XinputPenSource::start(native->display, native->window, [](const TabletEvent& event) {
                (void)tablet_event_handler(event, std::chrono::steady_clock::now());
            });
        }
        install_automation(*app, args);
        const bool light = app->settings.theme == settings::Theme::Light;
        frame.set_zoom(app->ui_zoom);
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
        theme::apply(ImGui::GetCurrentContext(), light);
        app->palette = theme::palette(light);
        app::launch_update_check(*app);
        // Start options act on the font named on the command line once it is open.
        if (!app->background.opening_task) {
            app->apply_start_options(args);
            app->background.pending_args.reset();
        }
    };
    callbacks.on_rebuild_fonts = [&](platform::Frame& frame) {
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
    };
    callbacks.on_raw_input = [&](platform::Frame& frame) { app->raw_input_hook(frame); };
    callbacks.on_frame = [&](platform::Frame& frame) { app->update(frame); };
    auto ran = platform::run(options, callbacks);
    pen_source.reset();
    if (app) app->on_window_exit();
    if (!ran) {
        // The window may never have opened: the message speaks the saved settings' language.
        platform::report_display_failure(english, ran.error());
        return 1;
    }
    return 0;
}

}  // namespace quillery::app
