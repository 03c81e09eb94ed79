// The progress line every view shows for its background task.
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "app/tache/tache.h"
#include "app/theme/theme.h"
#include "app/ui/common/common.h"

namespace quillery::tache {

namespace {

// Words a task's progress and draws it as one line with a Cancel button. The counts are atomics
// that a worker may be changing, so they are loaded into locals and the done count is capped at
// the total before use. A total of zero means not yet known: it gives a spinner in place of the
// bar and keeps the divisions from dividing by zero.
constexpr std::string_view nbsp = "\u00a0";

// Minutes are not split into hours: 59 gives "59 s", 125 gives "2 min 05 s" and 3600 gives "60 min
// 00 s".
std::string duration_text(std::uint64_t seconds) {
    if (seconds < 60) return fmt::format("{}{}s", seconds, nbsp);
    return fmt::format("{}{}min {:02}{}s", seconds / 60, nbsp, seconds % 60, nbsp);
}

}  // namespace

std::string progress_text(bool english, const Progress& progress, std::chrono::steady_clock::time_point start,
                          std::chrono::steady_clock::time_point now) {
    const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
    std::uint64_t done = progress.done.load(std::memory_order_relaxed);
    if (total == 0) return "…";
    // A worker may overshoot, or the two counts may be read at different instants.
    done = std::min(done, total);
    // The product is taken in 128 bits because done * 100 can overflow 64. The division rounds
    // down, so 199 of 200 shows 99% and only a finished count shows 100%.
    const auto percent = static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * 100 / total);
    std::string text = fmt::format("{}{}% · {} / {}", percent, lang::tr(english, nbsp, ""), done, total);

    const double elapsed = now > start ? std::chrono::duration<double>(now - start).count() : 0.0;
    if (elapsed > 5.0 && done > 0 && done < total) {
        // Assumes the average pace so far holds: 21 of 50 after 10 s leaves 29 × 10 / 21, about
        // 13.8, shown as 14 s.
        const double remaining = static_cast<double>(total - done) * (elapsed / static_cast<double>(done));
        double rounded = std::round(remaining);  // halves away from zero
        if (!(rounded >= 1.0)) rounded = 1.0;
        // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such estimates
        // are capped first.
        const std::uint64_t seconds = rounded >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                        : static_cast<std::uint64_t>(rounded);
        text += fmt::format(" · {} {}", lang::tr(english, "reste", "left"), duration_text(seconds));
    }
    return text;
}

std::string progress_waiting_name(std::string_view label) { return fmt::format("{}…", label); }

std::string progress_bar_name(bool english, std::string_view label, std::string_view text) {
    return fmt::format("{}{} {}", label, lang::colon(english), text);
}

bool progress_ui(bool english, const theme::Palette& palette, std::string_view label, const Progress& progress,
                 std::chrono::steady_clock::time_point start) {
    namespace common = ui::common;
    const std::string text = progress_text(english, progress, start);
    const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
    const std::uint64_t done = std::min(progress.done.load(std::memory_order_relaxed), total);
    // Names the element registered last, so it must be called right after the label is drawn,
    // before another widget registers.
    auto name_last = [](std::string_view name) {
        if (common::Element* e = common::registry().latest()) common::announce(*e, name, common::Role::Label);
    };
    constexpr float bar_width = 120.f;
    // Cancel keeps its place when the total becomes known: the spinner's line leaves the room
    // the bar and the widest progress text take, so a click aimed at it while the work starts
    // does not land on the bar.
    float cancel_x = 0.f;
    if (total == 0) {
        const std::string waiting = progress_waiting_name(label);
        common::colored_label(palette[theme::Text], waiting);
        name_last(waiting);
        ImGui::SameLine();
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // With the cursor at 90, a spacing of 8 and a text width of 200, Cancel goes to 90 + 120 +
        // 8 + 200 + 8 = 426.
        cancel_x = ImGui::GetCursorPosX() + bar_width + spacing + common::progress_label_width(english) + spacing;
        common::spinner(12.f, palette[theme::Accent]);
    } else {
        common::colored_label(palette[theme::Text], label);
        name_last(progress_bar_name(english, label, text));
        ImGui::SameLine();
        common::progress_bar(palette, static_cast<float>(static_cast<double>(done) / static_cast<double>(total)),
                             ImVec2(bar_width, 6.f), palette[theme::Accent]);
        ImGui::SameLine();
        common::progress_label(english, palette, text);
    }
    ImGui::SameLine();
    // Only ever moves the cursor to the right. With a known total cancel_x is still 0, so Cancel
    // simply follows the text.
    if (ImGui::GetCursorPosX() < cancel_x) ImGui::SetCursorPosX(cancel_x);
    // The label goes into the button's id, so the Cancel buttons of several tasks stay distinct;
    // lines in the same ID scope need different labels. Both ends are passed because a string_view
    // need not end in a null.
    ImGui::PushID(label.data(), label.data() + label.size());
    const common::Response cancel = common::palette_button(palette, lang::tr(english, "Annuler", "Cancel"));
    ImGui::PopID();
    if (common::Element* e = common::registry().find(cancel.id)) {
        common::announce(*e, fmt::format("{} {}", lang::tr(english, "Annuler", "Cancel"), label));
    }
    return cancel.clicked;
}

// An empty item as wide as the indent, followed by SameLine with no spacing, shifts the line by
// exactly that width.
bool progress_ui(bool english, const theme::Palette& palette, std::string_view label, const Progress& progress,
                 std::chrono::steady_clock::time_point start, float indent) {
    ImGui::Dummy(ImVec2(indent, 1.f));
    ImGui::SameLine(0.f, 0.f);
    return progress_ui(english, palette, label, progress, start);
}

}  // namespace quillery::tache
