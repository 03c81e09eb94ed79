// The main window drawing frame after frame: the median time of 300 frames, each one drawn
// at once after the other (the window asks for repaints), measured from one frame's start
// to the next, rendering and buffer swap included, and apart from it the frame's build
// (`App::update`). Idle on the demonstration font; idle in the Edit view on a glyph of
// 1,000 nodes; zooming and panning every frame on Signika's glyph with the most nodes; the
// font overview of Signika scrolled one row per frame, and its list sorted by name; the
// Scripts window while a script runs; the Collisions view over Mulish's scan, and the Edit
// view of Signika's "n" with the proof strip and the spacing table above the canvas; the
// Crossing view of Mulish × Signika scrolled; a liquid stroke drawn on the demonstration font;
// the Font view of a new handwritten font, every glyph empty and shown by its ghost; the
// Preview of Mulish, built, with a 12-line sample and the raster panel, as a waterfall and as a
// specimen sheet; the Poster view of Mulish's type card front, its glyph meshes cached after
// the first frame; the Edit view of a glyph of 40 inked brush strokes; the Font view of Mulish's
// letters and figures, every one skeletonised and inked (the time of the first frames' builds,
// which ink every cell, is reported as first_update_ms); the Writing grid window on a photo of
// a filled sheet; a board of 300 items; a board showing a glyph whose one contour winds 19 times
// round; the Scanned-specimen window over a sheet 2,400 pixels
// wide holding 2,000 marks, its texture made once; the Lab on Mulish in its generative mode
// while the previews of every drawn glyph are computed, and the Lab's module editor on a 64 × 64
// grid; a brush stroke drawn on the demonstration font's O, its capture already holding 100,
// 1,000 or 5,000 samples.
// A node dragged in a glyph of 20 live bridges, and a touch every frame on the demonstration
// font with a live bridge in every glyph.
// Needs a display: `make bench` runs it under xvfb-run when there is none.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/app/app.h"
#include "app/app/dock.h"
#include "app/app/fonts.h"
#include "app/app/frame_parts.h"
#include "app/ghosts/ghosts.h"
#include "app/ui/grid/glue.h"
#include "app/ui/board/commands.h"
#include "app/ui/lab/module_mode.h"
#include "app/ui/lab/gen_mode.h"
#include "app/ui/liquidtool/liquidtool.h"
#include "app/ui/poster/glue.h"
#include "app/app/skeletonise.h"
#include "app/app/specimen_host.h"
#include "app/app/panels.h"
#include "app/platform/platform.h"
#include "app/script/script.h"
#include "app/ui/common/common.h"
#include "app/theme/theme.h"
#include "core/brush/brush.h"
#include "core/collide/collide.h"
#include "core/compile/compile.h"
#include "core/edit/edit.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/progress/progress.h"
#include "core/scan/scan.h"
#include "core/seam/seam.h"
#include "core/glyphs/glyphs.h"
#include "core/model/glyph.h"
#include "core/modules/modules.h"
#include "core/morph/morph.h"
#include "core/open/open.h"

namespace {

using namespace quillery;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// How a benchmark reads its corpus font: the .glyphs importer, the window's opening by
// extension, or the command line's opening.
enum class Reader { Import, Load, Open };

// The corpus font at `relative` (to the corpus folder), or none when it cannot be read: the
// benchmark is then skipped with "no <family> in the corpus".
std::optional<model::Font> corpus_font(benchmark::State& state, std::string_view family, std::string_view relative,
                                       Reader reader) {
    const std::string path = std::string(QUILLERY_CORPUS_DIR) + "/" + std::string(relative);
    std::expected<model::Font, files::ReadError> font = reader == Reader::Import ? glyphs::import(path)
                                                        : reader == Reader::Load ? app::load_font_file(path)
                                                                                 : open::open_font(path);
    if (!font) {
        state.SkipWithError(("no " + std::string(family) + " in the corpus").c_str());
        return std::nullopt;
    }
    return std::move(*font);
}

// Runs the window for 300 measured frames: `setup` prepares the application once it exists,
// `step` changes it before each frame's build. The slowest build of the first five frames,
// left out of the medians, is reported as first_update_ms, the slowest build of all as
// slowest_update_ms.
void run_frames(benchmark::State& state, const std::function<void(app::App&)>& setup,
                const std::function<void(app::App&, std::size_t)>& step) {
    constexpr std::size_t frames = 300;
    // Never touch the user's settings or backups.
    app::automation_mode = true;
    char folder[] = "/tmp/quillery-bench-frame-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("QUILLERY_SECOURS_DIR", (std::string(folder) + "/secours").c_str(), 1);
    for (auto _ : state) {
        std::unique_ptr<app::App> application;
        std::vector<double> frame_ms;
        std::vector<double> update_ms;
        double first_update_ms = 0.0;
        auto last = std::chrono::steady_clock::now();
        platform::WindowOptions options;
        options.unattended = true;
        options.vsync = false;  // the frame's own cost, not the display's rate
        platform::LoopCallbacks callbacks;
        callbacks.on_start = [&](platform::Frame& frame) {
            application = app::App::create({}, {"quillery", "--demo"});
            application->apply_start_options({"quillery", "--demo"});
            theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
            theme::apply(ImGui::GetCurrentContext(), false);
            setup(*application);
        };
        callbacks.on_raw_input = [&](platform::Frame& frame) {
            const auto now = std::chrono::steady_clock::now();
            // The first frames build the font texture and settle the layout.
            if (frame.frame_number() > 5) frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            application->raw_input_hook(frame);
        };
        callbacks.on_frame = [&](platform::Frame& frame) {
            step(*application, frame.frame_number());
            const auto start = std::chrono::steady_clock::now();
            application->update(frame);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (frame.frame_number() > 5) update_ms.push_back(ms);
            else first_update_ms = std::max(first_update_ms, ms);
            frame.request_repaint();
            if (frame_ms.size() >= frames) frame.close();
        };
        auto ran = platform::run(options, callbacks);
        if (!ran) {
            state.SkipWithError("no display: run under xvfb-run -a");
            return;
        }
        application->on_window_exit();
        state.SetIterationTime(median(frame_ms) / 1000.0);
        state.counters["median_frame_ms"] = median(frame_ms);
        state.counters["median_update_ms"] = median(update_ms);
        state.counters["first_update_ms"] = first_update_ms;
        state.counters["slowest_update_ms"] =
            std::max(first_update_ms, update_ms.empty() ? 0.0 : *std::max_element(update_ms.begin(), update_ms.end()));
        state.counters["frames"] = static_cast<double>(frame_ms.size());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_IdleFrame_DemoFont(benchmark::State& state) {
    run_frames(state, [](app::App&) {}, [](app::App&, std::size_t) {});
}
BENCHMARK(BM_IdleFrame_DemoFont)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A glyph of 1,000 nodes: 250 small squares in a grid, in the Edit view.
void BM_IdleFrame_Edit1000Nodes(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            model::Font& font = a.doc().font;
            model::Glyph g = model::Glyph::make("many");
            model::Layer& layer = g.layers[a.doc().master_id];
            layer.width = 1000;
            for (int i = 0; i < 250; ++i) {
                const double x = 40.0 * (i % 25), y = 40.0 * (i / 25) - 100.0;
                layer.contours.push_back(edit::rect(x, y, x + 30, y + 30));
            }
            font.add_glyph(std::move(g));
            font.reindex();
            a.doc().edit_view.set_glyphs({"many", "H", "O"});
            a.doc().view = app::View::Edit;
            ++a.revision;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_IdleFrame_Edit1000Nodes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Edit view showing a glyph of 40 skeleton strokes inked with the round "Pinceau" brush
// (its outline is inked once and kept while nothing changes).
void BM_IdleFrame_Edit40InkedStrokes(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            brush::install_inker();
            model::Font& font = a.doc().font;
            model::Glyph g = model::Glyph::make("strokes");
            model::Layer& layer = g.layers[a.doc().master_id];
            layer.width = 1000;
            layer.ink = brush::Brush::presets()[2];
            for (int i = 0; i < 40; ++i) {
                const double x = 20.0 + 24.0 * i;
                model::Contour stroke;
                stroke.nodes.push_back(model::Node{x, 0.0, model::NodeKind::Move});
                stroke.nodes.push_back(model::Node{x + 40.0, 350.0, model::NodeKind::Line});
                stroke.nodes.push_back(model::Node{x, 700.0, model::NodeKind::Line});
                layer.contours.push_back(stroke);
            }
            font.add_glyph(std::move(g));
            font.reindex();
            a.doc().edit_view.set_glyphs({"strokes"});
            a.doc().view = app::View::Edit;
            ++a.revision;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_IdleFrame_Edit40InkedStrokes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Edit view with the dock's History tab shown over a full history: 250 console lines (the
// history keeps 200), 20 of them undone, so the list holds 201 rows and its fold.
void BM_IdleFrame_EditDockHistory(benchmark::State& state) {
    run_frames(
        state,
        [&](app::App& a) {
            a.doc().edit_view.set_glyphs({"n"});
            a.doc().view = app::View::Edit;
            a.dock.bottom_tab[app::dock_slot(app::View::Edit)] = 1;
            for (int i = 0; i < 250; ++i) app::run_console(a, i % 2 == 0 ? "transform rotate 1" : "transform rotate -2");
            a.go_to_history(180);
            state.SetLabel(std::to_string(a.doc().undo.size()) + " undo, " + std::to_string(a.doc().redo.size()) +
                           " redo");
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_IdleFrame_EditDockHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Scripts window open over the demonstration font, the API help in its editor, while a
// script that never ends runs on its worker: the spinner, the seconds and the polling of the
// run every frame.
void BM_ScriptsWindowWhileRunning(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            a.scripts.window_open = true;
            a.scripts.editor_text = ui::scripts::api_help_text(true);
            ui::scripts::run(a.scripts, a.scripts_host(), "while true do end", "Script", {}, std::nullopt);
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_ScriptsWindowWhileRunning)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A pointer that waits until the canvas has shown its camera (from the eighth frame), rests
// one frame on the glyph point (x, y), then is held down from that very place and sweeps right
// and back: `step` points a frame over `period` frames, rising `wobble`-wise by up to 6 points.
std::function<void(app::App&, platform::Frame&)> canvas_sweep(float x, float y, int period, float step, bool wobble) {
    return [=, start = std::optional<ImVec2>(), n = 0](app::App&, platform::Frame&) mutable {
        ImGuiIO& io = ImGui::GetIO();
        if (!start) {
            const auto camera = script::canvas_camera(ui::common::registry().last_frame());
            if (!camera || ++n < 8) return;
            start = ImVec2(camera->x + x * camera->zoom, camera->y - y * camera->zoom);
            io.MousePos = *start;
            io.MouseDown[0] = false;
            n = 0;
            return;
        }
        const int k = n++ % period;
        const float dx = step * static_cast<float>(k < period / 2 ? k : period - k);
        io.MousePos = ImVec2(start->x + dx, start->y + (wobble ? static_cast<float>(k % 7) : 0.f));
        io.MouseDown[0] = true;
    };
}

// The same glyph with one of its nodes dragged every frame: hit-test, move with snapping,
// touch and redraw. The pointer is written before each frame as the script player writes
// it, at the node's place on the canvas the frame before showed.
void BM_DragNodeFrame_Edit1000Nodes(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            model::Font& font = a.doc().font;
            model::Glyph g = model::Glyph::make("many");
            model::Layer& layer = g.layers[a.doc().master_id];
            layer.width = 1000;
            for (int i = 0; i < 250; ++i) {
                const double x = 40.0 * (i % 25), y = 40.0 * (i / 25) - 100.0;
                layer.contours.push_back(edit::rect(x, y, x + 30, y + 30));
            }
            font.add_glyph(std::move(g));
            font.reindex();
            a.doc().edit_view.set_glyphs({"many"});
            a.doc().view = app::View::Edit;
            ++a.revision;
            // The node (520, 300) of the 13th square, swept 40 points right and back.
            a.automation.hooks.raw_input = canvas_sweep(520.f, 300.f, 80, 1.f, false);
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_DragNodeFrame_Edit1000Nodes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Signika's glyph with the most nodes, zoomed and panned every frame.
void BM_ZoomPanFrame_SignikaBusiestGlyph(benchmark::State& state) {
    auto font = corpus_font(state, "Signika", "signika/Signika.glyphs", Reader::Import);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            const model::Font& f = a.doc().font;
            std::string busiest;
            std::size_t most = 0;
            for (const model::Glyph& g : f.glyphs) {
                auto it = g.layers.find(a.doc().master_id);
                if (it == g.layers.end()) continue;
                std::size_t n = 0;
                for (const model::Contour& c : it->second.contours) n += c.nodes.size();
                if (n > most) {
                    most = n;
                    busiest = g.name;
                }
            }
            state.SetLabel(busiest + ", " + std::to_string(most) + " nodes");
            a.doc().edit_view.set_glyphs({busiest});
            a.doc().view = app::View::Edit;
        },
        [](app::App& a, std::size_t n) {
            ui::editview::EditView& v = a.doc().edit_view;
            const float factor = (n / 40) % 2 == 0 ? 1.02f : 1.f / 1.02f;
            ui::editview::zoom_about(v, factor, v.half_size);
            v.pan.x += (n / 25) % 2 == 0 ? 3.f : -3.f;
        });
}
BENCHMARK(BM_ZoomPanFrame_SignikaBusiestGlyph)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);


// Signika's 1,415 glyphs in the overview: the grid's cursor moves one row down every frame
// (the grid follows it), or the list sorted by name.
void overview_frames(benchmark::State& state, bool list) {
    auto font = corpus_font(state, "Signika", "signika/Signika.glyphs", Reader::Import);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.settings.font_list = list;
            if (list) {
                a.doc().fontview_state.list_sort_column = settings::ListColumn::Name;
                a.doc().fontview_state.list_sort_direction = 0;
            }
        },
        [list](app::App& a, std::size_t frame) {
            if (list) return;
            auto& s = a.doc().fontview_state;
            const std::size_t columns = ui::fontview::grid_geometry(a.settings.cell, 1400.f - 38.f - 284.f, 1, 4.f, false).columns;
            s.focused_glyph = std::min(frame * columns, a.doc().font.glyphs.size() - 1);
            s.scroll_to_focus = true;
        });
}
void BM_OverviewGridScrolled_Signika(benchmark::State& state) { overview_frames(state, false); }
BENCHMARK(BM_OverviewGridScrolled_Signika)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_OverviewListByName_Signika(benchmark::State& state) { overview_frames(state, true); }
BENCHMARK(BM_OverviewListByName_Signika)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Export window open over Mulish's designspace: the produced-files list and the notices
// (open contours, same-name masters, glyphs that cannot be interpolated) are made again every
// frame. Idle, and while a run goes on (a run of the three masters' TrueType files, started
// again whenever one ends).
void export_frames(benchmark::State& state, bool running) {
    auto font = corpus_font(state, "Mulish", "mulish/ufo/Mulish.designspace", Reader::Load);
    if (!font) return;
    char out[] = "/tmp/quillery-bench-export-XXXXXX";
    if (::mkdtemp(out) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::size_t runs = 0;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.export_state.open = true;
        },
        [&](app::App& a, std::size_t) {
            if (!running || a.export_state.run || !a.export_state.prepared) return;
            a.export_state.options.folder = out;
            a.export_state.options.variable = a.export_state.options.static_instances = false;
            a.export_state.options.static_masters = true;
            a.export_state.options.outlines = 0;
            ui::export_::begin_export(app::export_host(a));
            ++runs;
        });
    if (running) state.counters["runs"] = static_cast<double>(runs);
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}
void BM_ExportWindowIdle_Mulish(benchmark::State& state) { export_frames(state, false); }
BENCHMARK(BM_ExportWindowIdle_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_ExportWindowRunning_Mulish(benchmark::State& state) { export_frames(state, true); }
BENCHMARK(BM_ExportWindowRunning_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);


// The font-info window open on Mulish's KERNING tab (1,865 pairs in its first master, 400
// rows laid out) and on MASTERS & AXES (axes, three masters, the cached vertical metrics).
void info_frames(benchmark::State& state, ui::info::InfoTab tab) {
    auto font = corpus_font(state, "Mulish", "mulish/ufo/Mulish.designspace", Reader::Open);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.info.show_info = true;
            a.info.info_tab = tab;
        },
        [](app::App&, std::size_t) {});
}
void BM_InfoWindow_MulishKerning(benchmark::State& state) { info_frames(state, ui::info::InfoTab::Kerning); }
BENCHMARK(BM_InfoWindow_MulishKerning)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_InfoWindow_MulishMastersAndAxes(benchmark::State& state) { info_frames(state, ui::info::InfoTab::MastersAndAxes); }
BENCHMARK(BM_InfoWindow_MulishMastersAndAxes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Collisions view over the whole scan of Mulish's first master, made before the frames
// and installed as the shown result, so no scan runs while they are measured.
void BM_CollisionsView_Mulish(benchmark::State& state) {
    auto font = corpus_font(state, "Mulish", "mulish/ufo/Mulish.designspace", Reader::Load);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().view = app::View::Collisions;
            progress::Progress progress;
            auto scanned = collide::scan_with(a.doc().font, a.doc().master_id, progress, collide::ignore_batch, 0.0);
            if (!scanned) return;
            state.SetLabel(std::to_string(scanned->pairs.size()) + " pairs");
            ui::collide::CollideState& st = a.collide;
            st.result = std::make_shared<collide::ScanResult>(std::move(*scanned));
            st.shown_master = a.doc().master_id;
            st.shown_revision = a.revision;
            st.shown_tolerance = st.tolerance;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_CollisionsView_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Signika's "n" in the Edit view with the proofs above the canvas.
void BM_ProofsAboveCanvas_Signika(benchmark::State& state) {
    auto font = corpus_font(state, "Signika", "signika/Signika.glyphs", Reader::Import);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().edit_view.set_glyphs({"n"});
            a.doc().view = app::View::Edit;
            a.settings.show_witness = true;
            a.settings.witness_table = true;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_ProofsAboveCanvas_Signika)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Crossing view of Mulish × Signika scrolled by the wheel every frame: only the visible
// rows are built, their thumbnails made once and reused.
void BM_ScrolledFrame_CrossingMulishSignika(benchmark::State& state) {
    auto a = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Open);
    if (!a) return;
    auto b = corpus_font(state, "Signika", "signika/Signika.glyphs", Reader::Open);
    if (!b) return;
    model::Font crossed = morph::cross_fonts(*a, *b).font;
    run_frames(
        state,
        [&](app::App& app) {
            app.install_font(std::move(crossed), std::nullopt);
            app.doc().view = app::View::Cross;
            app.automation.hooks.raw_input = [n = 0](app::App&, platform::Frame&) mutable {
                ImGuiIO& io = ImGui::GetIO();
                const ImGuiViewport* viewport = ImGui::GetMainViewport();
                io.MousePos = ImVec2(viewport->Pos.x + viewport->Size.x * 0.4f, viewport->Pos.y + viewport->Size.y * 0.5f);
                // Down a row at a time, back up after 120 frames.
                io.MouseWheel = (++n / 120) % 2 == 0 ? -1.f : 1.f;
            };
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_ScrolledFrame_CrossingMulishSignika)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A liquid stroke drawn across the demonstration font's O, a node added and the preview
// rebuilt as the pen moves: the pointer held down and swept right and back every frame.
void BM_LiquidStrokeFrame_Demo(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& app) {
            app.doc().edit_view.set_glyphs({"O"});
            app::ensure_liquid_glyph_open(app);
            app.automation.hooks.raw_input = canvas_sweep(100.f, 200.f, 200, 2.f, true);
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_LiquidStrokeFrame_Demo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The font the New handwritten font assistant makes (every glyph empty) in the Font view,
// each cell showing the ghost of its glyph from the built-in reference font; the cursor moves
// a row down every frame, so new ghosts are meshed as the grid scrolls.
void BM_FontViewGhosts_Handwritten(benchmark::State& state) {
    run_frames(
        state,
        [&](app::App& a) {
            app::create_handwritten_font(a);
            if (!app::set_reference_font(a, std::nullopt)) {
                state.SkipWithError("no built-in reference font (fonts-inter)");
                return;
            }
            a.settings.show_ghost = true;
            a.settings.font_list = false;
            a.doc().view = app::View::Font;
            state.SetLabel(std::to_string(a.doc().font.glyphs.size()) + " glyphs");
        },
        [&state, last = std::size_t{0}, most = std::size_t{0}](app::App& a, std::size_t frame) mutable {
            // How many ghosts the busiest frame had to propose and mesh.
            most = std::max(most, a.ghost_cache.proposals - last);
            last = a.ghost_cache.proposals;
            state.counters["most_ghosts_in_a_frame"] = static_cast<double>(most);
            auto& s = a.doc().fontview_state;
            const std::size_t columns = ui::fontview::grid_geometry(a.settings.cell, 1400.f - 38.f - 284.f, 1, 4.f, false).columns;
            const std::size_t rows = (a.doc().font.glyphs.size() + columns - 1) / columns;
            // Down through the font and back up, so warm frames reuse the meshes made before.
            const std::size_t k = rows == 0 ? 0 : frame % (2 * rows);
            const std::size_t row = k < rows ? k : 2 * rows - 1 - k;
            s.focused_glyph = std::min(row * columns, a.doc().font.glyphs.size() - 1);
            s.scroll_to_focus = true;
        });
}
BENCHMARK(BM_FontViewGhosts_Handwritten)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mulish's letters and figures (A–Z, a–z, 0–9) in its first master, every one skeletonised
// (as Path › Skeletonise the drawing does) and inked with one brush, shown in the Font view:
// every cell draws an inked outline. The slowest of the first frames' builds, where the cells
// are inked for the first time, is reported apart as first_update_ms.
void BM_FontView_FullyInked(benchmark::State& state) {
    auto mulish = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Import);
    if (!mulish) return;
    model::Font font;
    font.info = mulish->info;
    font.masters = {mulish->masters.front()};
    font.masters.front().kerning = {};
    const std::string layer_id = font.masters.front().id;
    for (const model::Glyph& g : mulish->glyphs) {
        const bool letter = g.name.size() == 1 && std::isalnum(static_cast<unsigned char>(g.name[0]));
        auto it = g.layers.find(layer_id);
        if (!letter || it == g.layers.end() || it->second.contours.empty()) continue;
        model::Glyph kept = g;
        kept.layers = {{layer_id, it->second}};
        kept.layers.at(layer_id).components.clear();
        font.glyphs.push_back(std::move(kept));
    }
    font.reindex();
    std::vector<app::StrokeJob> jobs;
    for (std::size_t g = 0; g < font.glyphs.size(); ++g) jobs.push_back({g, font.glyphs[g].layers.at(layer_id)});
    const model::Master& master = font.masters.front();
    const app::SkeletonOutcome outcome =
        app::run_skeleton_job(jobs, skeletonize::preset(skeletonize::Mode::Editable),
                              skeletonize::raster_scale(master.ascender, master.descender), app::skeleton_workers(),
                              progress::none());
    for (const app::SkeletonItem& item : outcome.items) font.glyphs[item.glyph].layers.at(layer_id) = item.layer;
    std::size_t inked = 0;
    for (const model::Glyph& g : font.glyphs) inked += g.layers.at(layer_id).ink ? 1 : 0;
    state.SetLabel(std::to_string(inked) + " of " + std::to_string(font.glyphs.size()) + " glyphs inked");
    run_frames(
        state,
        [&](app::App& a) {
            brush::install_inker();
            a.install_font(font, std::nullopt);
            a.settings.font_list = false;
            a.doc().view = app::View::Font;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_FontView_FullyInked)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mulish's variable font in the Preview, built before the first frame (the build's own time is
// the compiler's benchmark): twelve lines of sample text and the raster panel at its pixel
// sizes; the waterfall of its weight axis; the specimen sheet.
enum class PreviewMode { Text, Waterfall, Sheet };

void preview_frames(benchmark::State& state, PreviewMode mode) {
    auto font = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Import);
    if (!font) return;
    auto bytes = compile::compile(*font);
    if (!bytes) {
        state.SkipWithError(bytes.error().message_in(false).c_str());
        return;
    }
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().view = app::View::Preview;
            ui::preview::PreviewState& p = a.doc().preview;
            std::string text;
            for (int line = 0; line < 12; ++line) {
                if (line) text += '\n';
                text += "Sphinx of black quartz, judge my vow 0123456789 fi fl";
            }
            p.sample_override = text;
            p.screen_rendering = mode == PreviewMode::Text;
            p.waterfall = mode == PreviewMode::Waterfall;
            p.specimen_sheet = mode == PreviewMode::Sheet;
            if (!ui::preview::install_compiled(a.english, p, std::move(*bytes))) {
                state.SkipWithError("the compiled font does not load");
                return;
            }
            p.compiled_revision = a.revision;
        },
        [](app::App&, std::size_t) {});
}
void BM_PreviewView_Mulish(benchmark::State& state) { preview_frames(state, PreviewMode::Text); }
BENCHMARK(BM_PreviewView_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_PreviewWaterfall_Mulish(benchmark::State& state) { preview_frames(state, PreviewMode::Waterfall); }
BENCHMARK(BM_PreviewWaterfall_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_PreviewSheet_Mulish(benchmark::State& state) { preview_frames(state, PreviewMode::Sheet); }
BENCHMARK(BM_PreviewSheet_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The front of Mulish's A5 type card in the Poster view, the font built before the first frame.
void BM_PosterView_Mulish(benchmark::State& state) {
    auto font = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Import);
    if (!font) return;
    auto bytes = compile::compile(*font);
    if (!bytes) {
        state.SkipWithError(bytes.error().message_in(false).c_str());
        return;
    }
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().view = app::View::Poster;
            ui::preview::PreviewState& p = a.doc().preview;
            if (!ui::preview::install_compiled(a.english, p, std::move(*bytes))) {
                state.SkipWithError("the compiled font does not load");
                return;
            }
            p.compiled_revision = a.revision;
            ui::poster::add_card_posters(a, a.poster_state, ui::poster::NewPoster{ui::poster::NewPoster::Kind::TypeCard, 0, 0, false});
            // The card is a change of the font: it counts as built, so no build starts.
            p.compiled_revision = a.revision;
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_PosterView_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Writing grid window on a photo of a filled sheet seen straight at 12 px/mm (2520 × 3564
// pixels, shown subsampled by 2), a bar written in each of its 135 cells: the overlays of every
// cell, the strip of read cells and the panel, the cells read once before the frames.
// Recorded on 2026-12-18 under xvfb-run (load average 24 from other builds): median App::update
// 0.65 ms (goal: under 4 ms), median frame 117 ms, against 0.62 ms and 83 ms idle on the
// demonstration font in the same run.
void BM_GridWindow_FilledPhoto(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            const grid::Grid sheet = grid::Grid::make(a.doc().font, a.doc().master_id);
            auto photo = std::make_shared<scan::Specimen>(std::vector<std::uint8_t>(2520 * 3564, 255), 2520, 3564, false);
            for (const grid::GridCell& c : sheet.cells)
                for (std::uint64_t y = static_cast<std::uint64_t>((c.baseline_y - 6) * 12);
                     y < static_cast<std::uint64_t>(c.baseline_y * 12); ++y)
                    for (std::uint64_t x = static_cast<std::uint64_t>((c.inner.x0 + 3) * 12);
                         x < static_cast<std::uint64_t>((c.inner.x0 + 5) * 12); ++x)
                        photo->pixels[y * photo->w + x] = 20;
            ui::grid::GridWindowState& w = a.grid_window;
            w.image = photo;
            grid::Detection d;
            d.homography = {12, 0, 0, 0, 12, 0, 0, 0, 1};
            d.corners = {geom::Point{162, 162}, geom::Point{2358, 162}, geom::Point{162, 3402}, geom::Point{2358, 3402}};
            d.px_per_mm = 12;
            d.code_ok = true;
            d.code = sheet.id;
            d.threshold = 128;
            w.detection = d;
            w.sheet_name = "filled.png";
            w.open = true;
            ui::grid::refresh_reading(a, a.grid_window);
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_GridWindow_FilledPhoto)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The Scanned-specimen window over a sheet of 2,400 × 1,800 pixels holding 50 × 40 marks (a
// letter-sized stroke box with a counter), read and shown before the first measured frame. The
// counter `texture_uploads` counts the textures the window made during the run.
void BM_SpecimenWindow_2400pxSheet(benchmark::State& state) {
    constexpr std::uint32_t W = 2400, H = 1800;
    scan::GreyImage sheet{W, H, std::vector<std::uint8_t>(std::size_t{W} * H, 255)};
    for (std::uint32_t row = 0; row < 40; ++row)
        for (std::uint32_t col = 0; col < 50; ++col) {
            const std::uint32_t x0 = 12 + col * 48, y0 = 10 + row * 45;
            for (std::uint32_t y = y0; y < y0 + 30; ++y)
                for (std::uint32_t x = x0; x < x0 + 24; ++x) {
                    const bool counter = x >= x0 + 6 && x < x0 + 18 && y >= y0 + 6 && y < y0 + 24;
                    if (!counter) sheet.pixels[std::size_t{y} * W + x] = 20;
                }
        }
    const auto png = scan::encode_grey_png(sheet);
    if (!png) {
        state.SkipWithError(png.error().c_str());
        return;
    }
    const std::string path = "/tmp/quillery-bench-specimen-sheet.png";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png->data(), 1, png->size(), out);
        std::fclose(out);
    } else {
        state.SkipWithError("cannot write the sheet");
        return;
    }
    const std::uint64_t* texture = nullptr;
    std::size_t uploads = 0, marks = 0;
    run_frames(
        state,
        [&](app::App& a) {
            a.show_welcome = false;
            if (auto error = ui::specimen::open_specimen(a, a.specimen, path)) {
                state.SkipWithError(error->c_str());
                return;
            }
            ui::specimen::settle_specimen_job(app::specimen_host(a));
            marks = a.specimen.marks.size();
        },
        [&](app::App& a, std::size_t) {
            if (a.specimen.texture.get() != texture && a.specimen.texture) {
                texture = a.specimen.texture.get();
                ++uploads;
            }
        });
    state.counters["marks"] = static_cast<double>(marks);
    state.counters["texture_uploads"] = static_cast<double>(uploads);
    std::remove(path.c_str());
}
BENCHMARK(BM_SpecimenWindow_2400pxSheet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// A brush stroke being drawn across the demonstration font's O: the pointer held down and
// swept right and back every frame, the capture holding the argument's number of samples
// (a zigzag over the glyph) from its first frame, so that each frame adds one to a long
// stroke and the canvas draws its preview again.
void BM_BrushStrokeFrame_Demo(benchmark::State& state) {
    const auto seeded = static_cast<std::size_t>(state.range(0));
    std::size_t captured = 0;
    run_frames(
        state,
        [](app::App& a) {
            a.doc().edit_view.set_glyphs({"O"});
            app::ensure_liquid_glyph_open(a);
            a.doc().edit_view.tool = ui::editview::Tool::Brush;
            a.automation.hooks.raw_input = canvas_sweep(100.f, 300.f, 200, 2.f, true);
        },
        [&, seeded_once = false](app::App& a, std::size_t) mutable {
            ui::editview::EditView& view = a.doc().edit_view;
            if (view.drag != ui::editview::DragKind::BrushStroke) return;
            if (!seeded_once) {
                // The samples drawn before the press, 3 units apart on a zigzag over the O.
                std::vector<ui::editview::BrushSample> before;
                before.reserve(seeded);
                for (std::size_t i = 0; i < seeded; ++i) {
                    const double along = 3.0 * static_cast<double>(i);
                    const double row = std::floor(along / 500.0);
                    const double x = std::fmod(along, 500.0);
                    before.push_back({std::nullopt, 50.0 + (static_cast<int>(row) % 2 == 0 ? x : 500.0 - x),
                                      std::fmod(40.0 * row, 700.0), 0.5 + 0.5 * std::sin(along / 40.0)});
                }
                view.stroke_samples.insert(view.stroke_samples.begin(), before.begin(), before.end());
                seeded_once = true;
            }
            captured = view.stroke_samples.size();
        });
    state.counters["samples_at_end"] = static_cast<double>(captured);
}
BENCHMARK(BM_BrushStrokeFrame_Demo)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two strokes leaning towards each other at (x, y), their tops joined by a live bridge of
// curvature continuity: one contour, one seam of id `id`, appended to `layer`.
void add_bridged_pair(model::Layer& layer, double x, double y, std::uint32_t id) {
    model::Layer pair;
    for (const auto& [x0, y0, x1, y1] : {std::array{x, y, x + 20, y + 100}, std::array{x + 60, y + 100, x + 80, y}}) {
        model::Contour c;
        c.nodes = {model::Node{x0, y0, model::NodeKind::Move}, model::Node{x1, y1, model::NodeKind::Line}};
        pair.contours.push_back(std::move(c));
    }
    const seam::Params params{seam::Continuity::Curvature, 0.45, 0.2, true};
    if (!seam::sew_bridge(pair, 0, 1, 1, 0, id, params)) std::abort();
    for (model::Contour& c : pair.contours) layer.contours.push_back(std::move(c));
    for (model::Seam& s : pair.seams) layer.seams.push_back(std::move(s));
}

// The start node of the eighth pair, (300, 200), dragged 40 points right and back every frame
// in a glyph of 20 bridged pairs: each frame's touch solves the glyph's live seams again.
void BM_DragNodeFrame_TwentyLiveSeams(benchmark::State& state) {
    std::size_t moved = 0;
    run_frames(
        state,
        [](app::App& a) {
            model::Font& font = a.doc().font;
            model::Glyph g = model::Glyph::make("seams");
            model::Layer& layer = g.layers[a.doc().master_id];
            layer.width = 800;
            for (std::uint32_t i = 0; i < 20; ++i) add_bridged_pair(layer, 150.0 * (i % 5), 200.0 * (i / 5), i + 1);
            font.add_glyph(std::move(g));
            font.reindex();
            a.doc().edit_view.set_glyphs({"seams"});
            a.doc().view = app::View::Edit;
            ++a.revision;
            // Pressed on the node itself, then swept 40 points right and back.
            a.automation.hooks.raw_input = canvas_sweep(300.f, 200.f, 80, 1.f, false);
        },
        [&](app::App& a, std::size_t) {
            // Frames in which the dragged node stood away from its place: the drag took hold.
            const model::Glyph* g = a.doc().font.glyph("seams");
            if (g == nullptr) return;
            const model::Node& n = g->layers.at(a.doc().master_id).contours[7].nodes[0];
            if (n.x != 300.0 || n.y != 200.0) ++moved;
        });
    state.counters["frames_moved"] = static_cast<double>(moved);
}
BENCHMARK(BM_DragNodeFrame_TwentyLiveSeams)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The demonstration font and 500 more glyphs, a live bridge in every one, touched as a whole
// before each frame: the touch's own median beside the frame's.
void BM_TouchFrame_LiveSeamInEveryGlyph(benchmark::State& state) {
    std::vector<double> touch_ms;
    run_frames(
        state,
        [&](app::App& a) {
            model::Font& font = a.doc().font;
            for (int i = 0; i < 500; ++i) {
                model::Glyph g = model::Glyph::make("bridged" + std::to_string(i));
                g.layers[a.doc().master_id].width = 600;
                font.add_glyph(std::move(g));
            }
            font.reindex();
            for (model::Glyph& g : font.glyphs)
                if (auto it = g.layers.find(a.doc().master_id); it != g.layers.end()) add_bridged_pair(it->second, 0, -300, 1000);
            a.doc().edit_view.set_glyphs({"n"});
            a.doc().view = app::View::Edit;
            a.touch();
            state.SetLabel(std::to_string(font.glyphs.size()) + " glyphs");
        },
        [&](app::App& a, std::size_t) {
            const auto start = std::chrono::steady_clock::now();
            a.touch();
            touch_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        });
    state.counters["median_touch_ms"] = median(touch_ms);
}
BENCHMARK(BM_TouchFrame_LiveSeamInEveryGlyph)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Board view idle over a board of 300 items on Mulish: 200 glyph copies (the font's
// glyphs in turn), 99 text lines and one picture, fitted into the canvas.
void BM_IdleFrame_Board300Items_Mulish(benchmark::State& state) {
    auto font = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Load);
    if (!font) return;
    const std::string picture = "/tmp/quillery-bench-board-picture.png";
    platform::Image image{200, 120, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t v = static_cast<std::uint8_t>((x * 255) / image.width);
            image.rgba.insert(image.rgba.end(), {v, v, v, 255});
        }
    if (!platform::write_png(picture, image)) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().view = app::View::Board;
            ui::board::ensure_board(a);
            ui::board::place_image(a, picture, geom::Point{-3000.0, 0.0});
            model::Font& f = a.doc().font;
            board::Board& b = ui::board::current_board(a);
            const std::string master = a.doc().master_id;
            for (int i = 0; i < 200; ++i) {
                const std::string& name = f.glyphs[static_cast<std::size_t>(i * 7) % f.glyphs.size()].name;
                b.items.push_back(board::GlyphCopy{name, master, 800.0 * (i % 20), -1000.0 * (i / 20), 1.0, false});
            }
            for (int i = 0; i < 99; ++i)
                b.items.push_back(board::TextLine{"Hamburgefonstiv", master, 200.0, 0.0, -11000.0 - 300.0 * i, false});
            a.board.fit_request = true;
            a.touch();
        },
        [](app::App&, std::size_t) {});
    state.counters["items"] = 300;
}
BENCHMARK(BM_IdleFrame_Board300Items_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Board view on a glyph of one closed contour that winds round itself: a circle of
// `state.range(0)` nodes turning 19 times (U+E000), placed once as a glyph copy and once in a
// text line. The slowest build (slowest_update_ms) is the frame that makes the glyph's mesh.
void BM_BoardFrame_WindingContour(benchmark::State& state) {
    const auto nodes = static_cast<int>(state.range(0));
    bool stand_in = false;  // whether the glyph is drawn by the cells' thinned stand-in
    run_frames(
        state,
        [&](app::App& a) {
            a.show_welcome = false;
            model::Font& font = a.doc().font;
            model::Glyph g = model::Glyph::make("winding", 0xE000);
            model::Layer& layer = g.layers[a.doc().master_id];
            layer.width = 1000;
            model::Contour c;
            c.closed = true;
            for (int i = 0; i < nodes; ++i) {
                const double t = 2.0 * 3.141592653589793 * 19.0 * i / nodes;
                c.nodes.push_back(model::Node{500 + 400 * std::cos(t), 350 + 400 * std::sin(t), model::NodeKind::Line});
            }
            layer.contours.push_back(std::move(c));
            font.add_glyph(std::move(g));
            font.reindex();
            a.doc().view = app::View::Board;
            ui::board::ensure_board(a);
            board::Board& b = ui::board::current_board(a);
            b.items.push_back(board::GlyphCopy{"winding", a.doc().master_id, 0.0, 0.0, 1.0, false});
            b.items.push_back(board::TextLine{"\uE000", a.doc().master_id, 1000.0, 1200.0, 0.0, false});
            a.board.fit_request = true;
            a.touch();
        },
        [&](app::App& a, std::size_t) {
            if (const auto glyph = a.doc().font.glyph_index("winding"))
                stand_in = a.glyph_meshes.stand_in(*glyph, a.doc().master_id);
        });
    state.counters["nodes"] = nodes;
    state.counters["stand_in"] = stand_in ? 1 : 0;
}
BENCHMARK(BM_BoardFrame_WindingContour)->Arg(6000)->Arg(12000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Lab's generative mode on Mulish: every drawn glyph and the seventeen style tiles are
// computed on the workers while the frames are drawn; a new seed every 100 frames cancels the
// running computation and starts another, so the workers never rest.
void BM_LabPreviewsComputing_Mulish(benchmark::State& state) {
    auto font = corpus_font(state, "Mulish", "mulish/Mulish.glyphs", Reader::Import);
    if (!font) return;
    run_frames(
        state,
        [&](app::App& a) {
            a.install_font(std::move(*font), std::nullopt);
            a.show_welcome = false;
            a.doc().view = app::View::Lab;
            a.lab.generative = true;
        },
        [&state, computing = std::size_t{0}](app::App& a, std::size_t frame) mutable {
            if (frame % 100 == 0) ui::generative::lab_state(a.lab).params.seed = 7 + frame;
            if (const auto& w = ui::generative::lab_state(a.lab).worker; w && !w->finished()) ++computing;
            state.counters["frames_while_computing"] = static_cast<double>(computing);
        });
}
BENCHMARK(BM_LabPreviewsComputing_Mulish)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Lab's module editor on a grid of 64 columns and 64 rows, the demonstration font's A lit
// in a checkerboard of 2 × 2 blocks (2,048 cells) and B and C in a few cells for the strip.
void BM_LabModuleEditor64x64_Demo(benchmark::State& state) {
    run_frames(
        state,
        [](app::App& a) {
            a.show_welcome = false;
            a.doc().view = app::View::Lab;
            a.lab.generative = false;
            modules::ModuleGrid& grid = ui::lab::grid_mut(a);
            grid.cols = 64;
            grid.rows = 64;
            grid.below = 0;
            model::Font& font = a.doc().font;
            for (const char* name : {"A", "B", "C"}) {
                model::Glyph* g = font.glyph(name);
                if (!g) continue;
                g->modules.clear();
                for (std::uint8_t c = 0; c < 64; ++c)
                    for (std::uint8_t r = 0; r < 64; ++r)
                        if (std::string_view(name) == "A" ? ((c / 2 + r / 2) % 2 == 0) : (c < 3 && r < 8))
                            g->modules.emplace_back(c, r);
            }
            a.lab.glyph = "A";
            a.touch();
        },
        [](app::App&, std::size_t) {});
}
BENCHMARK(BM_LabModuleEditor64x64_Demo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
