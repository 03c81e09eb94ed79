// A test-only program: opens the real window and draws one page of the widget helpers and
// icons, then writes a screenshot and the frame's element registry and closes.
//
//   quillery_window_harness --screenshot=out.png [--dump=elements.txt] [--light] [--icons] [--zoom=Z] [--frames=N]
//                           [--click=LABEL]... [--type=TEXT]...   (played in order first)
//                           [--script=FILE]   (an interface script, played before the screenshot)
//                           [--menus]   (the glyph context menu and the colour-layer row menu; what
//                                        they post is printed as "posted KEY GLYPH" / "move FROM TO")
//   quillery_window_harness --measure=N [--samples=S]   (median frame time over N frames)
//
// Without a display it reports the display failure as the program does and ends with 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/brush/brush.h"
#include "core/assets/assets.h"
#include "app/platform/platform.h"
#include "app/script/script.h"
#include "app/settings/settings.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"
#include "app/ui/fontview/fontview.h"
#include "app/ui/icons/icons.h"
#include "app/ui/side/side.h"
#include "harness/player.h"

namespace {

using namespace quillery;
namespace common = quillery::ui::common;
using ui::icons::Icon;

// Settings for one run, filled from the command line by main. An empty path means that output is
// not written, and the numbers here stand when their argument is absent.
struct Options {
    std::string screenshot;
    std::string dump;
    bool light = false;
    bool icons = false;
    bool menus = false;
    // Counts quiet frames, those drawn once all scripted input is finished, before the screenshot
    // is asked for. The parser keeps it at 2 or more.
    int frames = 30;
    int samples = 4;
    float zoom = 1.f;
};

// What the widgets of the sample page edit. draw_page rebuilds the page from scratch each frame,
// so selections and texts have to live here, in an object main keeps for the whole run.
struct PageState {
    std::size_t tab = 0;
    bool section_open = true;
    std::string family = "Quillery Sans";
    std::string feature_code = "feature liga { sub f i by fi; } liga;";
    std::string left_group = "public.kern1.round-left-side-very-long-group-name";
    std::string right_group = "O";
    std::string unit = "em";
    std::size_t selected_row = 1;
    int selected_tool = 0;
};

// Draws one full-viewport window: a tab strip, the icon toggles in two blocks, and a panel with
// the remaining helpers. Widgets take fields of s by reference or report a click that is stored in
// s, so a change made in one frame shapes the next.
void draw_page(PageState& s, const theme::Palette& p) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("page", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);

    const std::vector<std::string> tabs = {"Fonte", "Glyphe", "Aperçu", "Croisement", "Collisions"};
    common::tab_strip(p, tabs, s.tab);

    // Icons stand two to a row, because only odd indices continue the line. A group makes the
    // block one item, so that the next block can be set beside it.
    ImGui::BeginGroup();
    for (int i = 0; i < ui::icons::icon_count; ++i) {
        if (i % 2 != 0) ImGui::SameLine(0.f, 2.f);
        ImGui::PushID(i);
        const auto icon = static_cast<Icon>(i);
        if (common::icon_toggle(p, icon, s.selected_tool == i, "Outil " + std::to_string(i), 34.f).clicked) {
            s.selected_tool = i;
        }
        ImGui::PopID();
        // After icons 0 to 19, ten rows of two, the first group ends and a second starts to its
        // right. The split must follow an odd index, or the new block would open with a SameLine.
        // Each EndGroup here is paired with a BeginGroup, which leaves one group open for the call
        // after the loop.
        if (i == 19) {
            ImGui::EndGroup();
            ImGui::SameLine();
            ImGui::BeginGroup();
        }
    }
    ImGui::EndGroup();
    ImGui::SameLine(0.f, 16.f);

    // A height of 0 lets the panel take the rest of the window's height, while its width stays at
    // 380.
    ImGui::BeginChild("panel", ImVec2(380.f, 0.f));
    common::section_title(p, "Police");
    common::text_row(p, "Famille", s.family);
    common::mono_text_row(p, "Code", s.feature_code);
    common::hinted_text_row(p, "Groupe G", 2, s.right_group, s.left_group);
    common::section_header(p, "Crénage", s.section_open);
    // The rows exist only while the section is open, so a scripted click on "Agrave" finds nothing
    // when it is closed. A click stores the index after that row was drawn, and its own highlight
    // therefore appears one frame later.
    if (s.section_open) {
        const char* rows[][2] = {{"A", "U+0041"}, {"Agrave", "U+00C0"}, {"ampersand", "U+0026"}};
        for (std::size_t i = 0; i < 3; ++i) {
            if (common::list_row(p, s.selected_row == i, rows[i][0], rows[i][1]).clicked) s.selected_row = i;
        }
    }
    // Read after the family's text row, so this label already shows an edit which that row made in
    // the same frame.
    common::mono_label(p, "famille = " + s.family);
    common::strong_label(p, "Chasse 600");
    common::tinted_label(p, "Étiquette secondaire");
    common::mono_label(p, "uni00C0 · 600");
    common::small_mono_label(p, "0123456789");
    common::paragraph(p, "Les lettres de cette fonte sont dessinées sur une grille de 1000\u00a0unités\u00a0; "
                         "chaque glyphe garde ses propres approches.");
    common::note_label(p[theme::Warning], "Attention\u00a0: deux masters ont le même emplacement.");
    common::chip(p, "Droite", true);
    ImGui::SameLine();
    common::chip(p, "Gauche", false);
    ImGui::SameLine();
    common::accent_chip(p, "Auto", true);
    ImGui::SameLine();
    common::divider(p);
    ImGui::SameLine();
    // This call and the one for "pt" share s.unit, which makes them alternatives: the unit holds
    // one value at a time.
    common::selectable_string(s.unit, "em", "em");
    ImGui::SameLine();
    common::selectable_string(s.unit, "pt", "pt");
    common::accent_button(p, "Appliquer");
    ImGui::SameLine();
    common::palette_button(p, "Annuler");
    ImGui::SameLine();
    common::with_tooltip(common::icon_button(Icon::Close, p[theme::Text]), false, "Fermer");
    {
        // The braces end the canvas's life here, before the cursor position is read below to place
        // the colour swatches.
        common::FramedCanvas canvas(p, ImVec2(360.f, 90.f));
        const Icon big[] = {Icon::PenNib, Icon::Zoom, Icon::Eye, Icon::Ghost, Icon::Drop, Icon::ShapeBuilder};
        for (int i = 0; i < 6; ++i) {
            // Boxes are 60 wide but start 58 apart, so neighbours overlap by 2. The sixth starts
            // at 10 + 58 * 5 = 300 and ends at 360, exactly the canvas width; a wider step or a
            // seventh icon would run past it.
            const float x = canvas.min.x + 10.f + 58.f * static_cast<float>(i);
            ui::icons::paint_icon(canvas.painter, ImVec2(x, canvas.min.y + 15.f), ImVec2(x + 60.f, canvas.min.y + 75.f),
                                  big[i], p.u32(theme::Accent));
        }
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // One opaque and one half-transparent colour; the third swatch below gets no colour at all,
    // which covers the empty case.
    const theme::Rgba colours[] = {{255, 0, 0, 255}, {0, 120, 255, 128}};
    common::colour_swatch(dl, at, ImVec2(at.x + 22.f, at.y + 22.f), colours[0], p);
    common::colour_swatch(dl, ImVec2(at.x + 28.f, at.y), ImVec2(at.x + 50.f, at.y + 22.f), colours[1], p);
    common::colour_swatch(dl, ImVec2(at.x + 56.f, at.y), ImVec2(at.x + 78.f, at.y + 22.f), std::nullopt, p);
    // Drawing into the draw list does not move the layout cursor. This reserves the space of the
    // three swatches, which end at 56 + 22 = 78, so that the next label is placed below them.
    ImGui::Dummy(ImVec2(80.f, 22.f));
    common::tinted_label(p, common::palette_entry_label(false, colours, 1));
    ImGui::EndChild();
    ImGui::End();
}

// The bodies of the glyph context menu (glyph 5, marked green) and of three colour-layer
// row menus (bottom of three, top of three, the only one), side by side.
struct MenusState {
    // The glyph's current mark, handed to the menu each frame and replaced by the choice it posts.
    // An empty value means no mark.
    std::optional<std::uint8_t> mark = 3;
};

void draw_menus_page(MenusState& s, const theme::Palette& p, bool english) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("menus", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::BeginChild("glyph-menu", ImVec2(300.f, 260.f), true);
    // Starts empty in every frame, so a choice is printed and applied only in the frame that posts
    // it.
    std::optional<ui::fontview::MenuChoice> posted;
    ui::fontview::glyph_context_menu(english, 5, s.mark, p, posted);
    if (posted) {
        std::printf("posted %s %zu\n", posted->key.c_str(), posted->glyph);
        // Standard output is usually buffered in blocks when it is a pipe. Flushing makes the line
        // readable at once by a program that waits for it.
        std::fflush(stdout);
        s.mark = ui::fontview::mark_from_key(posted->key);
    }
    ImGui::EndChild();
    // Each pair is a row's index and the number of rows, with index 0 at the bottom: {2, 3} is the
    // top of three, and {0, 1} has no neighbour to change places with.
    const std::pair<std::size_t, std::size_t> rows[] = {{0, 3}, {2, 3}, {0, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        ImGui::SameLine();
        // The three child windows share the name "row-menu". Without a separate ID for each, ImGui
        // would treat them as one window and append all the bodies to it.
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginChild("row-menu", ImVec2(220.f, 80.f), true);
        std::optional<std::pair<std::size_t, std::size_t>> move;
        ui::side::colour_layer_row_menu(english, rows[i].first, rows[i].second, move);
        // The move is only reported. The rows are constants, so the menus look the same in the
        // next frame.
        if (move) {
            std::printf("move %zu %zu\n", move->first, move->second);
            std::fflush(stdout);
        }
        ImGui::EndChild();
        ImGui::PopID();
    }
    ImGui::End();
}

// Every icon large, numbered, to check the drawings by eye.
void draw_icon_sheet(const theme::Palette& p) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("icons", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    for (int i = 0; i < ui::icons::icon_count; ++i) {
        // Ten cells to a row, 120 by 130 each, which leaves room for the number under the 100 by
        // 100 box. Icon 23 falls in column 3 of row 2, at 360, 260 from the origin.
        const float x = origin.x + 120.f * static_cast<float>(i % 10);
        const float y = origin.y + 130.f * static_cast<float>(i / 10);
        // The frame has the same corners as the icon's box, so a drawing that leaves its box is
        // visible.
        dl->AddRect(ImVec2(x, y), ImVec2(x + 100.f, y + 100.f), p.u32(theme::Border));
        ui::icons::paint_icon(dl, ImVec2(x, y), ImVec2(x + 100.f, y + 100.f), static_cast<Icon>(i), p.u32(theme::StrongText));
        const std::string n = std::to_string(i);
        dl->AddText(ImVec2(x, y + 104.f), p.u32(theme::SecondaryText), n.c_str());
    }
    ImGui::End();
}

// Binary mode keeps line ends as they are in text. A file that cannot be opened leaves the stream
// failed, the write then does nothing, and the result is false.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Reads the arguments, sets up the callbacks, and hands control to the platform loop until a
// callback closes the frame. The callbacks capture these locals by reference, so whatever they use
// must be declared before them and outlive the loop.
int main(int argc, char** argv) {
    quillery::brush::install_inker();
    Options o;
    // Clicks and typed texts go into one list, so they are played in the order of the command
    // line, even when the two kinds alternate.
    std::vector<harness::Step> steps;
    std::string script_path;
    // 0 means no measuring; the parser raises any given count to at least 1, so --measure=0 still
    // measures one frame.
    int measure = 0;
    // Each substr length is that of its prefix and has to change with it. Numbers below their
    // minimum are raised, for example --frames=0 to 2 and --samples=-4 to 0. An argument that
    // matches no branch is ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--screenshot=")) o.screenshot = a.substr(13);
        else if (a.starts_with("--dump=")) o.dump = a.substr(7);
        else if (a == "--light") o.light = true;
        else if (a == "--icons") o.icons = true;
        else if (a == "--menus") o.menus = true;
        else if (a.starts_with("--frames=")) o.frames = std::max(2, std::stoi(a.substr(9)));
        else if (a.starts_with("--click=")) steps.push_back({harness::Step::Kind::Click, a.substr(8)});
        else if (a.starts_with("--type=")) steps.push_back({harness::Step::Kind::Type, a.substr(7)});
        else if (a.starts_with("--script=")) script_path = a.substr(9);
        else if (a.starts_with("--measure=")) measure = std::max(1, std::stoi(a.substr(10)));
        else if (a.starts_with("--samples=")) o.samples = std::max(0, std::stoi(a.substr(10)));
        else if (a.starts_with("--zoom=")) o.zoom = std::stof(a.substr(7));
    }
    const bool english = settings::language_from_environment() == settings::Language::En;

    platform::WindowOptions window;
    window.icon_png = assets::icon_png();
    window.unattended = true;
    window.samples = o.samples;
    PageState state;
    MenusState menus_state;
    theme::Palette palette = theme::palette(o.light);
    harness::Player player(std::move(steps));
    // Empty without --script, and the later uses test for that. A script that cannot be loaded
    // ends the program with 1 before any window opens.
    std::optional<script::Player> script_player;
    if (!script_path.empty()) {
        script_player = script::Player::load(script_path, !english);
        if (!script_player) {
            std::fprintf(stderr, "script: cannot read %s\n", script_path.c_str());
            return 1;
        }
    }
    // Carries the texts on screen from the end of one frame to the script's step before the next;
    // it is empty at the first step.
    std::vector<script::ScreenText> screen_texts;
    int status = 0;
    int quiet_frames = 0;  // frames drawn since the script finished
    std::vector<double> frame_ms;
    std::vector<double> ui_ms;  // building the interface alone, without rendering
    auto last_frame_start = std::chrono::steady_clock::now();

    platform::LoopCallbacks callbacks;
    callbacks.on_start = [&](platform::Frame& frame) {
        frame.set_zoom(o.zoom);
        theme::install_fonts(ImGui::GetCurrentContext(), frame.zoom() * frame.content_scale());
        theme::apply(ImGui::GetCurrentContext(), o.light);
    };
    // Supplies the input for the coming frame. The player looks up its targets in the elements of
    // the last finished frame, so a click can only hit something that has already been drawn.
    callbacks.on_raw_input = [&](platform::Frame& frame) {
        const auto now = std::chrono::steady_clock::now();
        // Times run from one frame's start to the next, so they include rendering and waiting.
        // Frame 0 has no predecessor: its interval would cover the window's opening and distort
        // the samples.
        if (frame.frame_number() > 0) {
            frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last_frame_start).count());
        }
        last_frame_start = now;
        player.raw_input();
        if (script_player) {
            script::RawInput input;
            script_player->step(input, screen_texts);
            script::deliver(input, *script_player, ImGui::GetIO());
        }
    };
    callbacks.on_frame = [&](platform::Frame& frame) {
        const auto ui_start = std::chrono::steady_clock::now();
        // Drawing has to stay between begin_frame and end_frame: the registry filled there is what
        // the player searches, the script's texts come from and the dump lists.
        common::registry().begin_frame();
        // With both --menus and --icons given, the menus page wins.
        if (o.menus) {
            draw_menus_page(menus_state, palette, english);
        } else if (o.icons) {
            draw_icon_sheet(palette);
        } else {
            draw_page(state, palette);
        }
        common::registry().end_frame();
        if (script_player && script_player->has_steps()) {
            screen_texts = script::screen_texts(common::registry().last_frame(), ImGui::GetCurrentContext());
        }
        ui_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ui_start).count());
        // Asks for another frame even when nothing changes. Clicks, settling, quiet frames and
        // measuring all advance by frames, and no user is there to cause one. It stands before the
        // early returns so that each path has it.
        frame.request_repaint();
        // A failed player never becomes done, so without this exit the screenshot branch would
        // wait forever.
        if (player.failed()) {
            std::fprintf(stderr, "script: %s\n", player.error().c_str());
            status = 1;
            frame.close();
            return;
        }
        // Measuring replaces the screenshot and the dump, and does not wait for scripted steps. As
        // frame 0 adds no interval, --measure=100 reports in the frame after the first hundred,
        // when ui_ms already holds 101 values.
        if (measure > 0) {
            if (static_cast<int>(frame_ms.size()) >= measure) {
                std::printf("median frame time: %.3f ms over %d frames (interface building %.3f ms)\n",
                            harness::median_ms(frame_ms), measure, harness::median_ms(ui_ms));
                frame.close();
            }
            return;
        }
        // Both kinds of script must be finished, including the player's settling frames after its
        // last step, before quiet frames are counted.
        if (!player.done() || (script_player && script_player->has_steps())) return;
        // The image arrives in a later frame than its request. With 30 frames, the 30th quiet one
        // asks for it, and the equality test keeps later frames from asking again while it is on
        // its way.
        if (auto shot = frame.take_screenshot()) {
            // Without a path the image is still awaited, because its arrival is what ends the run.
            // A failed write sets the exit status but does not prevent the dump.
            if (!o.screenshot.empty()) {
                if (auto written = platform::write_png(o.screenshot, *shot); !written) {
                    std::fprintf(stderr, "screenshot: %s\n", written.error().c_str());
                    status = 1;
                }
            }
            if (!o.dump.empty() && !write_text(o.dump, common::dump(common::registry().last_frame()))) status = 1;
            frame.close();
        } else if (++quiet_frames == o.frames) {
            frame.request_screenshot();
        }
    };
    auto result = platform::run(window, callbacks);
    // A display failure takes precedence over the status the callbacks set.
    if (!result) {
        platform::report_display_failure(english, result.error());
        return 1;
    }
    return status;
}
