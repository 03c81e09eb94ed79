/*
 * Holds the page and selection arithmetic behind a poster editor, plus the button row that drives
 * its zoom. Paper sizes are matched without regard to orientation, and a row index into
 * PAPER_FORMATS links looking up a size, labelling it and applying it. Selection handles share one
 * numbering: handle_points lays them out, handle_at turns a pointer position into a number, and
 * resized turns that number into moved edges. Apart from set_paper and zoom_group, which write
 * through their reference arguments, the functions return new values and keep no state.
 */
#include "app/ui/poster/poster.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/lang/lang.h"
#include "core/lang/lang.h"
#include "app/ui/common/common.h"

namespace quillery::ui::poster {

// A square page counts as portrait, since the comparison is strict.
bool landscape(const Poster& poster) { return poster.width > poster.height; }

// Sorting both sides first lets 297 × 210 match a 210 × 297 row. Each side may differ by up to
// 0.05, which absorbs rounding, and the first matching row wins.
std::optional<std::size_t> paper_row(double width, double height) {
    const double short_side = std::min(width, height);
    const double long_side = std::max(width, height);
    for (std::size_t i = 0; i < PAPER_FORMATS.size(); ++i) {
        const PaperFormat& f = PAPER_FORMATS[i];
        if (std::abs(short_side - std::min(f.width, f.height)) <= 0.05 &&
            std::abs(long_side - std::max(f.width, f.height)) <= 0.05)
            return i;
    }
    return std::nullopt;
}

std::string paper_label(bool english, double width, double height) {
    if (auto row = paper_row(width, height)) return std::string(PAPER_FORMATS[*row].label);
    return lang::tr(english, "Libre", "Custom");
}

std::optional<std::size_t> paper_named(std::string_view word) {
    // The longest known name has six letters, so this cap rejects no valid word and only bounds
    // the copy below.
    if (word.size() > 15) return std::nullopt;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string folded;
    for (char c : word) folded.push_back(lower(c));
    // The result is a position in this list, so it serves as a PAPER_FORMATS row only while both
    // keep the same order.
    static constexpr std::array<std::string_view, 4> names{"a3", "a4", "a5", "letter"};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (folded == names[i]) return i;
    return std::nullopt;
}

// An out-of-range row leaves the poster untouched; otherwise only width and height change.
void set_paper(Poster& poster, std::size_t row, bool wide) {
    if (row >= PAPER_FORMATS.size()) return;
    const PaperFormat& f = PAPER_FORMATS[row];
    const double short_side = std::min(f.width, f.height);
    const double long_side = std::max(f.width, f.height);
    poster.width = wide ? long_side : short_side;
    poster.height = wide ? short_side : long_side;
}

namespace {

// The shift that puts the nearer of two edges on its position, if either has one.
double edge_shift(std::optional<double> a, double at_a, std::optional<double> b, double at_b) {
    // Shifts are signed: with +3 for a and -1 for b, the result is -1. On a tie a wins.
    const std::optional<double> da = a ? std::optional<double>(*a - at_a) : std::nullopt;
    const std::optional<double> db = b ? std::optional<double>(*b - at_b) : std::nullopt;
    if (da && db) return std::abs(*db) < std::abs(*da) ? *db : *da;
    if (da) return *da;
    if (db) return *db;
    return 0.0;
}

}  // namespace

PageRect snap_rect(const Poster& poster, const PageRect& rect, double tolerance) {
    using quillery::poster::snap_x;
    using quillery::poster::snap_y;
    // Both edges on an axis receive the same shift, so snapping moves the rectangle without
    // changing its size.
    const double dx = edge_shift(snap_x(poster, rect.x0, tolerance), rect.x0, snap_x(poster, rect.x1, tolerance), rect.x1);
    const double dy = edge_shift(snap_y(poster, rect.y0, tolerance), rect.y0, snap_y(poster, rect.y1, tolerance), rect.y1);
    return {rect.x0 + dx, rect.y0 + dy, rect.x1 + dx, rect.y1 + dy};
}

// Points run from the (x0, y0) corner along the y0 edge and on around the outline: even numbers
// are corners, odd ones edge midpoints. Changing this order breaks the tests in resized.
std::array<std::array<double, 2>, 8> handle_points(const PageRect& s) {
    const double mx = (s.x0 + s.x1) / 2, my = (s.y0 + s.y1) / 2;
    return {{{s.x0, s.y0}, {mx, s.y0}, {s.x1, s.y0}, {s.x1, my}, {s.x1, s.y1}, {mx, s.y1}, {s.x0, s.y1}, {s.x0, my}}};
}

std::optional<int> handle_at(const PageRect& screen, double x, double y) {
    const auto points = handle_points(screen);
    for (int i = 0; i < 8; ++i) {
        // When handles lie close together on a small rectangle, the lowest number within reach
        // wins.
        if (std::hypot(points[i][0] - x, points[i][1] - y) <= 6.0) return i;
    }
    return std::nullopt;
}

// Corners move two edges and midpoints one: handle 0 at (5, 7) sets x0 to 5 and y0 to 7, while
// handle 1 sets y0 alone. Edges are not reordered, so dragging handle 3 past x0 yields x1 < x0.
PageRect resized(const PageRect& start, int handle, double x, double y) {
    PageRect r = start;
    const bool left = handle == 0 || handle == 6 || handle == 7;
    const bool right = handle == 2 || handle == 3 || handle == 4;
    const bool top = handle == 0 || handle == 1 || handle == 2;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    if (left) r.x0 = x;
    if (right) r.x1 = x;
    if (top) r.y0 = y;
    if (bottom) r.y1 = y;
    return r;
}

float clamp_zoom(float zoom) {
    // NaN fails every comparison, so it would pass through the min and max below unchanged.
    if (std::isnan(zoom)) return MIN_ZOOM;
    return std::min(std::max(zoom, MIN_ZOOM), MAX_ZOOM);
}

float fit_zoom(float area_width, float area_height, double page_width, double page_height) {
    // The 80 is the total margin per axis. An 880 × 680 area with a 200 × 300 page gives 4 across
    // and 2 down, so 2 is used before clamping.
    const double across = (area_width - 80.0) / page_width;
    const double down = (area_height - 80.0) / page_height;
    // A zero page side with exactly 80 of area gives 0/0, so the other axis decides; if both are
    // NaN, clamp_zoom returns MIN_ZOOM.
    const double z = std::isnan(across) ? down : std::isnan(down) ? across : std::min(across, down);
    return clamp_zoom(static_cast<float>(z));
}

std::string zoom_percent(float zoom) {
    // A zoom equal to POINTS_PER_MM reads as 100 %.
    return fmt::format("{:.0f} %", static_cast<double>(zoom) / POINTS_PER_MM * 100.0);
}

void zoom_group(bool english, const theme::Palette& p, float& zoom, bool& fitted, bool& export_open) {
    const auto tr = [english](const char* fr, const char* en) { return lang::tr(english, fr, en); };
    if (common::accent_button(p, tr("Exporter…", "Export…")).clicked) export_open = true;
    ImGui::SameLine();
    if (common::with_tooltip(common::palette_button(p, "+"), false, tr("Agrandir", "Zoom in")).clicked)
        zoom = std::min(zoom * 1.25f, MAX_ZOOM);
    ImGui::SameLine();
    const float line_y = ImGui::GetCursorPosY();
    // The label is lowered by 6 to sit beside the taller buttons; line_y is restored afterwards so
    // the next button returns to the row's height.
    ImGui::SetCursorPosY(line_y + 6.f);
    common::mono_label(p, zoom_percent(zoom));
    ImGui::SameLine();
    ImGui::SetCursorPosY(line_y);
    if (common::with_tooltip(common::palette_button(p, "\u2212"), false, tr("Réduire", "Zoom out")).clicked)
        zoom = std::max(zoom / 1.25f, MIN_ZOOM);
    ImGui::SameLine();
    // Clicking only clears the flag; zoom itself is not recalculated here.
    if (common::with_tooltip(common::palette_button(p, tr("Ajuster", "Fit")), false, "Cmd+0").clicked) fitted = false;
}

}  // namespace quillery::ui::poster
