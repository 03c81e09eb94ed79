// The font-info window's drawing pieces shared by its tabs (not part of the module's
// interface).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/common/common.h"
#include "app/ui/info/info.h"

namespace quillery::ui::info {

// One frame of the window: what it is handed, what it keeps and what it asks.
struct Drawing {
    const Context& context;
    State& state;
    Actions& out;

    const model::Font& font() const { return *context.font; }
    const theme::Palette& palette() const { return *context.palette; }
    // A change in the step of the gesture of field `gesture`, or (0) in a step of its own.
    void edit(std::uint64_t gesture, Change change) { out.steps.emplace_back(Edit{gesture, std::move(change)}); }
    void road(Road road) { out.steps.emplace_back(road); }
};

// The last item's state once drawn.
struct Field {
    bool changed = false;
    bool active = false;
    bool deactivated = false;
    std::uint64_t id = 0;
};

// Reads the last item's state; its gesture ends when it is no longer active.
Field finish(Drawing& d, bool changed, std::string_view label, common::Role role = common::Role::TextField);
Field text_input(Drawing& d, std::string_view label, std::string& text, float width, const char* hint = nullptr);
Field drag_number(Drawing& d, std::string_view label, double& value, float speed,
                  std::optional<std::pair<double, double>> range, const char* format, float width = 110.f);
void tooltip(std::string_view text);
bool button(std::string_view text, bool enabled = true);
// "×" with `tip` as its tooltip and its recorded label.
bool delete_button(std::string_view tip);
void label_in(theme::Rgba colour, std::string_view text);
// A caption in the row of fields it stands before, centred on their height; the item after
// it on the same line keeps the row's top.
void row_caption(const theme::Palette& p, std::string_view text);

// The tabs and their sections.
void font_tab(Drawing& d);
void axes_section(Drawing& d);
void masters_section(Drawing& d);
void vertical_metrics_section(Drawing& d);
void apply_vertical_metrics_button(Drawing& d, const vmetrics::Report& report);
void instances_section(Drawing& d);
void features_tab(Drawing& d);
void kerning_tab(Drawing& d);
// The progress line of the running kerning task with its Cancel button; true while it runs.
bool task_progress(Drawing& d);

}  // namespace quillery::ui::info
