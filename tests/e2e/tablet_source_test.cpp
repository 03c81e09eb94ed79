// The XInput 2 pen source on a real X server (Xvfb: XInput 2, no tablet): it starts, finds
// no pen, leaves the tablet state alone as the pointer moves, survives its window's end
// and failing requests, and stops.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/test_support.h"

namespace quillery {
namespace {

class TabletSource : public test::GuiTest {};

TEST_F(TabletSource, LivesAndStopsOnAServerWithoutTablet) {
    const test::RunResult run = test::run_under_xvfb({QUILLERY_TABLET_HARNESS});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string expected_steps[] = {"xinput 2.", "pens 0\n", "start errors 0\n", "dropped 2 alive\n", "events 0\n",
                                          "stopped\n", "restarted\n", "state untouched\n"};
    std::size_t at = 0;
    for (const std::string& step : expected_steps) {
        const std::size_t found = run.out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after the earlier steps in:\n" << run.out;
        at = found + step.size();
    }
}

}  // namespace
}  // namespace quillery
