// Every word of the interface scripts fired in one long run on the demonstration font, with
// what each line printed and a dump of the state it left, compared with the transcript kept
// in the fixtures. Any change in what a line does shows up as a difference in that transcript.
// QUILLERY_WRITE_REPLAY=1 writes the transcript instead, after a change meant to alter it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/app/automation_hooks.h"
#include "app_test_util.h"
#include "core/demo/demo.h"
#include "core/model/glyph.h"
#include "core/project/project.h"

namespace quillery {
namespace {

namespace fs = std::filesystem;

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

template <class Range>
std::string joined(const Range& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{}", item);
    }
    return out;
}

std::string selection_text(const std::set<std::pair<std::size_t, std::size_t>>& selection) {
    std::string out;
    for (const auto& [c, n] : selection) out += fmt::format("({},{})", c, n);
    return out;
}

std::string dump(const app::App& app) {
    const app::Document& d = app.doc();
    const auto json = project::to_json(d.font);
    std::string out;
    out += fmt::format("  documents {} · active {} · view {} · modified {}\n", app.documents.size(), app.active_index(),
                       app::view_name(d.view), d.modified);
    out += fmt::format("  family {} · path {} · master {} · layer {}\n", d.font.info.family, d.path.value_or("-"),
                       d.master_id, d.layer_override.value_or("-"));
    out += fmt::format("  font {:016x} · glyphs {}\n", json ? fnv1a(*json) : 0, d.font.glyphs.size());
    std::vector<std::string> undo, redo;
    for (const app::UndoEntry& e : d.undo) undo.push_back(e.label);
    for (const app::UndoEntry& e : d.redo) redo.push_back(e.label);
    out += fmt::format("  undo [{}] · redo [{}]\n", joined(undo), joined(redo));
    out += fmt::format("  status {}\n", app.status);
    const ui::editview::EditView& v = d.edit_view;
    out += fmt::format("  line [{}] current {} · selection {} · note {} · solid {} · side {} · compare {}\n",
                       joined(v.edit_line), v.current, selection_text(v.selected_nodes), v.note_text, v.solid_black,
                       v.side_by_side, v.compare_text.value_or("-"));
    out += fmt::format("  chosen [{}]\n", joined(d.fontview_state.grid_selection));
    const settings::Settings& s = app.settings;
    out += fmt::format(
        "  show fill {} ghost {} rulers {} guides {} grid {} coords {} metrics {} witness {} table {} background {} "
        "comb {} tunni {}\n",
        s.show_fill, s.show_ghost, s.show_rulers, s.show_guides, s.show_grid, s.show_coords, s.show_metrics,
        s.show_witness, s.witness_table, s.show_background, s.show_comb, s.show_tunni);
    out += fmt::format("  sample {} · brush {} melt {} skeleton {} · seam {} · harmonize {} {} · list {}\n", s.sample,
                       s.brush_preset, s.brush.melt, s.brush_skeleton, s.seam_continuity, s.harmonize_handles,
                       s.harmonize_fidelity, s.font_list);
    out += fmt::format("  info {} tab {} · console {} log {} · dock [{}] [{}] · filter {} · automation {} · a11y {}\n",
                       app.info.show_info, static_cast<int>(app.info.info_task ? -1 : static_cast<int>(app.info.info_tab)),
                       app.console.open, app.console.log.size(), joined(app.dock.top_tab),
                       joined(app.dock.bottom_tab), static_cast<int>(app.filter_state.kind),
                       static_cast<int>(app.automation_form.kind), app.automation.a11y_survey);
    out += fmt::format("  export {} · svg {} · add glyphs {} · task {}\n", app.export_state.open, app.svg_paste.open,
                       app.add_glyphs.open, app.background.task.has_value());
    std::istringstream lines(app::state_dump(app));
    for (std::string line; std::getline(lines, line);) out += "  | " + line + "\n";
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Every word at least once, most with the variants of their arguments; the order builds a
// state each next line can act on (a selection before the commands that use one).
const char* const script_lines[] = {
    "text H",
    "view font",
    "view preview",
    "view collisions",
    "view lab",
    "view poster",
    "view planche",
    "view edit",
    "compare O N",
    "text HON",
    "text H",
    "note  a   short note",
    "show fill off",
    "show fill",
    "show guides off",
    "show coords",
    "show rulers",
    "show metrics off",
    "show ghost",
    "show witness",
    "show spacing off",
    "show background",
    "show solid",
    "show solid off",
    "show nothing",
    "sample Hamburgefonstiv",
    "melt 0.3",
    "melt",
    "brush crayon",
    "brush 2 skeleton",
    "seam continuity 1",
    "seam select 0 0",
    "seam select 0 2",
    "align left",
    "align vcenter",
    "align distv",
    "align sideways",
    "seam slide 10",
    "curvature comb",
    "curvature tunni off",
    "curvature harmonize handles 50",
    "curvature balance",
    "curvature line",
    "curvature",
    "harmonize_nodes",
    "balance_handles",
    "smooth_line_curve_joins",
    "color select 0",
    "star",
    "scale_selection 1.5",
    "rotate_selection 0.25",
    "scale_selection wide",
    "duplicate_contours",
    "distribute_contours h",
    "distribute_contours v",
    "guide local",
    "guide global v",
    "cap cut 30",
    "cap round",
    "join",
    "join_selected_ends",
    "cancel_task",
    "metrickey gauche O",
    "metrickey droite =H",
    "metrickey chasse 600",
    "components",
    "component",
    "component align off 0",
    "component align",
    "background",
    "background swap",
    "background clear",
    "realign",
    "brace 550",
    "brace",
    "color make",
    "select H O N",
    "build_composites",
    "build_composites empty",
    "forms",
    "anchors",
    "addglyph zzz",
    "addglyph zzz",
    "family Replay Sans",
    "font list",
    "font sort name desc",
    "font list off",
    "language coverage",
    "language add French",
    "kerning groups",
    "vmetrics info",
    "filter round 20",
    "filter simplify 2",
    "filter nonsense 1",
    "auto weight",
    "auto nonsense",
    "palette",
    "cmd help",
    "cmd select upper",
    "cmd smooth",
    "dock 2",
    "dock bottom 1",
    "dock",
    "history",
    "history 3",
    "history",
    "dropmaster Bold",
    "dropmaster Nobody",
    "a11y",
    "update",
    "update later",
    "svg",
    "export",
    "script stop",
    "save <dir>/copy.quillery",
    "savefont <dir>/font.quillery",
    "open <dir>/sample.quillery",
    "tab next",
    "tab prev",
    "tab 2",
    "tab 0",
    "openasync <dir>/sample.quillery",
    "tab close",
    "panic",
    "nonsense words",
    "",
};

TEST(ScenarioReplay, EveryWordLeavesTheStateItLeftBefore) {
    test::HeadlessEnv env;
    auto made = env.make();
    app::App& app = *made.app;
    // The lines run as in an automated run: files open at once, errors go to standard error.
    app::automation_mode.store(true);
    app.install_font(demo::font(), std::nullopt);
    const std::string dir = env.dir.path().string();
    test::write_sample(env.dir.path() / "sample.quillery");

    std::string transcript;
    for (std::string line : script_lines) {
        replace_all(line, "<dir>", dir);
        testing::internal::CaptureStderr();
        std::string thrown;
        try {
            app::scenario_step(app, line);
        } catch (const std::exception& e) {
            thrown = e.what();
        }
        std::string printed = testing::internal::GetCapturedStderr();
        std::string entry = fmt::format("> {}\n", line);
        if (!thrown.empty()) entry += fmt::format("  thrown {}\n", thrown);
        std::istringstream err(printed);
        for (std::string l; std::getline(err, l);) entry += "  ! " + l + "\n";
        entry += dump(app);
        replace_all(entry, dir, "<dir>");
        transcript += entry;
    }

    const fs::path golden = fs::path(QUILLERY_FIXTURES_DIR) / "scenario_replay.txt";
    if (const char* write = std::getenv("QUILLERY_WRITE_REPLAY"); write && std::string_view(write) == "1") {
        std::ofstream(golden, std::ios::binary) << transcript;
        GTEST_SKIP() << "written " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Line by line, so that a difference names the script line it follows.
    std::istringstream want(expected), got(transcript);
    std::string w, g, last_line;
    std::size_t number = 0;
    while (true) {
        const bool more_w = static_cast<bool>(std::getline(want, w));
        const bool more_g = static_cast<bool>(std::getline(got, g));
        if (!more_w && !more_g) break;
        ++number;
        if (g.starts_with("> ")) last_line = g;
        ASSERT_EQ(g, w) << "transcript line " << number << ", after " << last_line;
    }
}

}  // namespace
}  // namespace quillery
