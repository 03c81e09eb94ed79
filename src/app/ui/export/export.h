// Export runs: the names of the files a run writes and the writing of one compiled font with its
// WOFF and WOFF2 packages, each step reported as one line of the run's log.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/hint/hint.h"
#include "core/model/model.h"
#include "core/progress/progress.h"

// `export_` stands for the module `export` (a reserved word in C++).
namespace quillery::ui::export_ {

// The state of a run that the writer reads and updates. Owned by the run for its whole length.
struct ExportWriter {
    progress::Progress* progress = nullptr;
    // Sends one line to the window's log; the window is asked to repaint after each line.
    std::function<void(std::string)> send;
    std::function<void()> repaint;
    std::filesystem::path folder;
    std::string unmerged_text;  // after the names of glyphs whose overlapping ink was not merged
    std::string unit_text;      // "Kio" or "KiB", in the language of the run's start
    int outlines = 0;           // 0 TrueType, 1 PostScript, 2 both
    bool woff = false;
    bool woff2 = false;
    // On when the user asked for hinting and the autohinter was found: static TrueType files
    // are autohinted with these settings before they are written.
    bool hinting = false;
    hint::HintSettings hint_settings;
    // Names already written in this run: a name that folds onto one of them takes
    // "-2", "-3", ... before its extension instead of overwriting it.
    std::set<std::string> written;
};

// The file-name form of a family, style or instance name: ASCII letters and digits, accented
// Latin letters folded to their base letters, hyphens kept, everything else dropped.
std::string file_stem(std::string_view text);

// The style part of a master's file name; "-Master" is added when an instance exported in the
// same run would take the same name.
std::string master_file_style(const model::Font& font, const model::Master& master, bool instances_exported);

// Writes one compiled font and its packages into the writer's folder, one log line a step.
void write_font_files(ExportWriter& writer, std::string file_name, std::expected<std::vector<std::uint8_t>, std::string> result);

}  // namespace quillery::ui::export_
