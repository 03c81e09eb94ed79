// Pressure and end caps of skeleton nodes.
#include "app/ui/editview/pressure.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/lang/lang.h"

namespace quillery::ui::editview {

namespace {

double within(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

double pressure_width(const model::Brush& brush, double w) {
    const double p = std::isfinite(w) ? within(w, 0.0, 1.0) : 1.0;
    const double gamma = std::isnan(brush.gamma) ? 0.1 : std::max(brush.gamma, 0.1);
    const double width = brush.min + std::pow(p, gamma) * (brush.max - brush.min);
    return std::isnan(width) || width < 1.0 ? 1.0 : width;
}

double wheel_pressure(double w, double s) {
    const double base = std::isfinite(w) ? w : 1.0;
    const double steps = std::round(within(2.0 * std::abs(s), 1.0, 5.0));
    const double step = std::copysign(steps * 0.02, s);
    return std::round(100.0 * within(base + step, 0.0, 1.0)) / 100.0;
}

double cut_angle(double degrees) {
    double a = std::fmod(degrees, 180.0);
    if (a < 0) a += 180.0;
    return a >= 180.0 ? 0.0 : a;
}

bool starts_burst(std::optional<std::chrono::steady_clock::time_point> last, std::chrono::steady_clock::time_point now) {
    return !last || now - *last > std::chrono::seconds(1);
}

std::string pressure_status(bool english, double w, double width, std::size_t nodes) {
    // French keeps the singular below 2, English for 1 only.
    const char* noun = nodes == 1 ? lang::tr(english, "nœud", "node") : nodes == 0 ? lang::tr(english, "nœud", "nodes") : lang::tr(english, "nœuds", "nodes");
    return fmt::format("{} {:.0f}{} · {} {:.0f} ({}\u00a0{})", lang::tr(english, "Pression", "Pressure"), 100.0 * w,
                       lang::tr(english, "\u00a0%", "%"), lang::tr(english, "largeur", "width"), width, nodes, noun);
}

}  // namespace quillery::ui::editview
