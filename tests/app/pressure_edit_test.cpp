// Pressure and end caps of skeleton nodes: the width a pressure gives, the wheel's steps, the
// stored cut angle, the bursts that share one undo step and the status line in both languages.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/ui/editview/pressure.h"
#include "core/model/layer.h"

namespace quillery {
namespace {

namespace ev = ui::editview;

model::Brush brush(double min, double max, double gamma) {
    model::Brush b;
    b.min = min;
    b.max = max;
    b.gamma = gamma;
    return b;
}

TEST(PressureEdit, WidthAtAPressure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        model::Brush brush;
        double w;
        double width;
    };
    const Case cases[] = {
        {brush(10, 60, 1), 1.0, 60},   // a node without pressure shows 100 %: "= 60"
        {brush(10, 60, 1), nan, 60},   // a pressure that is no number counts as full
        {brush(10, 60, 1), 0.5, 35},
        {brush(10, 60, 2), 0.5, 22.5},
        {brush(10, 60, 0), 0.5, 10 + std::pow(0.5, 0.1) * 50},  // gamma at least 0.1
        {brush(10, 60, 1), 7, 60},     // kept within 0..1
        {brush(10, 60, 1), -3, 10},
        {brush(0.2, 0.5, 1), 0.5, 1},  // never below 1
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ev::pressure_width(c.brush, c.w), c.width) << c.w;
}

TEST(PressureEdit, WheelStepsAndCutAngles) {
    struct Wheel {
        double w, s, result;
    };
    const Wheel wheel[] = {
        {1.0, -1, 0.96},   // two steps of 0.02 for a notch (s = 1)
        {0.5, 0.1, 0.52},  // at least one step
        {0.5, 10, 0.6},    // at most five
        {0.99, 1, 1.0},    // never above 1
        {0.01, -3, 0.0},   // never below 0
        {0.333, 0.5, 0.35},  // two decimals
        {std::numeric_limits<double>::quiet_NaN(), -1, 0.96},  // absent or no number: 1
    };
    for (const Wheel& c : wheel) EXPECT_DOUBLE_EQ(ev::wheel_pressure(c.w, c.s), c.result) << c.w << " " << c.s;
    const std::pair<double, double> angles[] = {{-30, 150}, {200, 20}, {180, 0}, {360, 0}, {-180, 0}, {45, 45}, {-0.5, 179.5}};
    for (const auto& [typed, stored] : angles) EXPECT_DOUBLE_EQ(ev::cut_angle(typed), stored) << typed;
}

TEST(PressureEdit, BurstsWithinASecondShareOneStep) {
    using namespace std::chrono_literals;
    const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
    struct Case {
        std::optional<std::chrono::steady_clock::time_point> last;
        std::chrono::steady_clock::time_point now;
        bool new_step;
    };
    const Case cases[] = {
        {std::nullopt, t0, true},
        {t0, t0 + 300ms, false},
        {t0, t0 + 1000ms, false},
        {t0, t0 + 1001ms, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ev::starts_burst(c.last, c.now), c.new_step);
    // A burst of notches a few hundred milliseconds apart: one step however long it lasts.
    std::optional<std::chrono::steady_clock::time_point> last;
    int steps = 0;
    for (auto t = t0; t < t0 + 5s; t += 400ms) {
        if (ev::starts_burst(last, t)) ++steps;
        last = t;
    }
    EXPECT_EQ(steps, 1);
}

TEST(PressureEdit, StatusLine) {
    struct Case {
        bool english;
        double w, width;
        std::size_t nodes;
        const char* text;
    };
    const Case cases[] = {
        {true, 0.6, 36.4, 1, "Pressure 60% · width 36 (1\u00a0node)"},
        {true, 0.6, 36.4, 0, "Pressure 60% · width 36 (0\u00a0nodes)"},
        {false, 0.6, 36.4, 1, "Pression 60\u00a0% · largeur 36 (1\u00a0nœud)"},
        {false, 1.0, 60, 2, "Pression 100\u00a0% · largeur 60 (2\u00a0nœuds)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ev::pressure_status(c.english, c.w, c.width, c.nodes), c.text);
}

}  // namespace
}  // namespace quillery
