// The progress line of background tasks: its text in both languages, and the line itself
// with what it announces and its Cancel button.
#include <chrono>

#include <gtest/gtest.h>

#include "app/tache/tache.h"
#include "support/headless_ui.h"

namespace quillery {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string text_for(bool english, std::uint64_t done, std::uint64_t total, Clock::duration elapsed) {
    progress::Progress p;
    p.done = done;
    p.total = total;
    const Clock::time_point now = Clock::now();
    return tache::progress_text(english, p, now - elapsed, now);
}

TEST(ProgressText, CountsPercentAndTimeLeft) {
    const std::chrono::nanoseconds estimate_125s{125'000'000'000LL * 21 / 29};  // 125 s left
    struct Case {
        bool english;
        std::uint64_t done, total;
        Clock::duration elapsed;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, 0, 60s, "…"},
        {false, 7, 0, 60s, "…"},
        {true, 21, 50, 0s, "42% · 21 / 50"},
        {false, 21, 50, 0s, "42\u00a0% · 21 / 50"},
        {true, 53, 100, 1s, "53% · 53 / 100"},
        {true, 2, 3, 1s, "66% · 2 / 3"},
        {true, 150, 100, 60s, "100% · 100 / 100"},  // an overshooting worker: no time left
        {true, 21, 50, 5s, "42% · 21 / 50"},          // exactly 5 s: not yet
        {true, 0, 50, 60s, "0% · 0 / 50"},            // nothing done: no division by zero
        {true, 21, 50, estimate_125s, "42% · 21 / 50 · left 2\u00a0min 05\u00a0s"},
        {false, 21, 50, estimate_125s, "42\u00a0% · 21 / 50 · reste 2\u00a0min 05\u00a0s"},
        {true, 99, 100, 39600ms, "99% · 99 / 100 · left 1\u00a0s"},   // 0.4 s shows as 1 s
        {true, 1, 2, 59500ms, "50% · 1 / 2 · left 1\u00a0min 00\u00a0s"},  // 59.5 s rounds to 60
        {true, 1, 2, 6s, "50% · 1 / 2 · left 6\u00a0s"},
        {true, 1, UINT64_MAX, 10s, "0% · 1 / 18446744073709551615 · left 307445734561825860\u00a0min 15\u00a0s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_for(c.english, c.done, c.total, c.elapsed), c.expected)
            << c.done << "/" << c.total << (c.english ? " en" : " fr");
    }
    progress::Progress p;
    p.done = 1;
    p.total = 2;
    const Clock::time_point now = Clock::now();
    EXPECT_EQ(tache::progress_text(true, p, now + 60s, now), "50% · 1 / 2") << "a start in the future is no time";
}

TEST(ProgressLine, AnnouncesTheTaskAndCancels) {
    test::HeadlessUi ui;
    const theme::Palette palette = theme::palette(false);
    progress::Progress p;
    p.done = 21;
    p.total = 50;
    const auto start = Clock::now();
    bool cancelled = false;
    auto body = [&] { cancelled |= tache::progress_ui(true, palette, "Measuring sidebearings", p, start); };
    ui.frame(body);
    const auto* label = ui.element(ui::common::Role::Label, "Measuring sidebearings: 42% · 21 / 50");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->painted, "Measuring sidebearings");
    EXPECT_NE(ui.element(ui::common::Role::Label, "42% · 21 / 50"), nullptr);
    const auto* cancel = ui.element(ui::common::Role::Button, "Cancel Measuring sidebearings");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->painted, "Cancel");
    EXPECT_GT(cancel->min.x, label->max.x) << "one line, left to right";
    EXPECT_NEAR(cancel->min.y, label->min.y, 6.f);
    EXPECT_FALSE(cancelled);
    ui.click(test::HeadlessUi::centre(*cancel), body);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(p.cancelled()) << "the caller sets the flag";

    // A total not known yet: a spinner, and the label announced with "…".
    progress::Progress waiting;
    ui.frame([&] { tache::progress_ui(false, palette, "Ouverture de", waiting, start); });
    EXPECT_NE(ui.element(ui::common::Role::Label, "Ouverture de…"), nullptr);
    EXPECT_NE(ui.element(ui::common::Role::Button, "Annuler Ouverture de"), nullptr);
    EXPECT_EQ(tache::progress_bar_name(false, "Export", "50\u00a0% · 1 / 2"), "Export\u00a0: 50\u00a0% · 1 / 2");
}

TEST(ProgressLine, CancelKeepsItsPlaceAsTheWorkStartsAndNumbersChange) {
    // A designer aims at Cancel while the task starts: the spinner gives way to the bar and the
    // counts grow, and the button must stay under the pointer.
    test::HeadlessUi ui;
    const theme::Palette palette = theme::palette(false);
    struct Case {
        std::uint64_t done, total;
    };
    const Case cases[] = {{0, 0}, {1, 9999}, {9998, 9999}};
    ui::common::Element first{};
    for (const Case& c : cases) {
        progress::Progress p;
        p.done = c.done;
        p.total = c.total;
        ui.frame([&] { tache::progress_ui(true, palette, "Task", p, Clock::now()); });
        const auto* cancel = ui.element(ui::common::Role::Button, "Cancel Task");
        ASSERT_NE(cancel, nullptr) << c.done << "/" << c.total;
        if (c.total == 0) {
            first = *cancel;
            continue;
        }
        const ImVec2 aimed = test::HeadlessUi::centre(first);
        EXPECT_TRUE(aimed.x > cancel->min.x && aimed.x < cancel->max.x && aimed.y > cancel->min.y && aimed.y < cancel->max.y)
            << c.done << "/" << c.total << ": Cancel moved from x " << first.min.x << " to " << cancel->min.x;
    }
    // Once the total is known, the counts never move it at all.
    float cancel_x[2] = {};
    for (int i = 0; i < 2; ++i) {
        progress::Progress p;
        p.done = i == 0 ? 1 : 9998;
        p.total = 9999;
        ui.frame([&] { tache::progress_ui(true, palette, "Task", p, Clock::now()); });
        const auto* cancel = ui.element(ui::common::Role::Button, "Cancel Task");
        ASSERT_NE(cancel, nullptr);
        cancel_x[i] = cancel->min.x;
    }
    EXPECT_EQ(cancel_x[0], cancel_x[1]);
}

}  // namespace
}  // namespace quillery
