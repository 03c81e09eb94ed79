// A test-only program: the XInput 2 pen source's life on the X server that $DISPLAY names
// (the tests run it under Xvfb, which has XInput 2 and no tablet). It opens a window, starts
// the source over it, moves the pointer across it, sends the server requests that fail on a
// connection whose errors are dropped, destroys the window under the running source, stops
// it, and starts and stops it again over the gone window. One line a step on standard output:
//
//   xinput 2.N        the version the server agreed to ("no source" when none started)
//   pens N            the pen ends found
//   start errors N    protocol errors while the source started
//   dropped N alive   errors dropped on the trapped connection, which still answers
//   events N          pen events that reached the handler
//   stopped           the source stopped over its gone window
//   restarted         a source started and stopped over the gone window
//   state untouched   the tablet state holds no pen event
//
// Ends with 1 without a display, 2 when no source starts, 0 otherwise.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "app/tablet/tablet.h"
#include "app/tablet/xinput_source.h"

namespace {

using namespace quillery;

std::atomic<int> events{0};

std::unique_ptr<app::XinputPenSource> start_on(Display* display, Window window) {
    return app::XinputPenSource::start(DisplayString(display), window, [](const app::TabletEvent& event) {
        events.fetch_add(1);
        (void)app::tablet_event_handler(event, std::chrono::steady_clock::now());
    });
}

// Selects motion of the core pointer on a window that does not exist and asks for a device
// that does not exist, on a connection of its own; answers whether it still answers after.
bool failing_requests_are_dropped() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    app::drop_protocol_errors(display);
    unsigned char bits[XIMaskLen(XI_Motion)] = {};
    XISetMask(bits, XI_Motion);
    XIEventMask mask{2, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, 0x7ffffff, &mask, 1);
    int count = 0;
    XIDeviceInfo* none = XIQueryDevice(display, 250, &count);
    if (none != nullptr) XIFreeDeviceInfo(none);
    XSync(display, False);
    XIDeviceInfo* all = XIQueryDevice(display, XIAllDevices, &count);
    const bool alive = all != nullptr && count > 0;
    if (all != nullptr) XIFreeDeviceInfo(all);
    XCloseDisplay(display);
    return alive;
}

}  // namespace

int main() {
    app::install_tablet_monitor();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::puts("no display");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    auto source = start_on(display, window);
    if (!source) {
        std::puts("no source");
        XCloseDisplay(display);
        return 2;
    }
    std::printf("xinput %d.%d\n", source->version().first, source->version().second);
    std::printf("pens %zu\n", source->pens().size());
    std::printf("start errors %llu\n", static_cast<unsigned long long>(app::dropped_protocol_errors()));

    for (int step = 0; step < 20; ++step) {
        XWarpPointer(display, None, window, 0, 0, 0, 0, 10 + step * 10, 10 + step * 5);
        XSync(display, False);
    }
    const auto before = app::dropped_protocol_errors();
    const bool alive = failing_requests_are_dropped();
    std::printf("dropped %llu%s\n", static_cast<unsigned long long>(app::dropped_protocol_errors() - before),
                alive ? " alive" : "");

    XDestroyWindow(display, window);
    XSync(display, False);
    // The source's thread has had the pointer's moves and the window's end to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("events %d\n", events.load());
    source.reset();
    std::puts("stopped");

    if (auto again = start_on(display, window)) {
        again.reset();
        std::puts("restarted");
    }
    if (!app::tablet_state().last_event_ms) std::puts("state untouched");
    XCloseDisplay(display);
    return 0;
}
