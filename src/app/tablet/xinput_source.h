// The Linux source of pen events: the XInput 2 device events of the pens over the
// application's window (X11, and Wayland sessions through XWayland), read on a connection
// of the source's own by a thread of its own, so the toolkit's connection and event loop
// are untouched. Each pen event is decoded (xinput.h) and handed to the sink on the source's
// thread; the tablet handler's cells are atomic for that.
//
// Only the pens' own (slave) devices are listened to: the server hands a master pointer's
// event to the window's core clients only when no client took it as an XInput 2 event, so
// a selection of the master devices (or of all devices) would take the toolkit's clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tablet/tablet.h"

struct _XDisplay;

namespace quillery::app {

class XinputPenSource {
public:
    using Sink = std::function<void(const TabletEvent&)>;

    // Opens a connection to `display_name` (empty: the one $DISPLAY names), lists the
    // devices and listens to the pens' events over `window`; devices plugged in or changed
    // later are listed again. None, with nothing left open, when the display cannot be
    // opened or its server has no XInput 2.
    static std::unique_ptr<XinputPenSource> start(const std::string& display_name, unsigned long window, Sink sink);
    // Stops the thread and closes the connection.
    ~XinputPenSource();
    XinputPenSource(const XinputPenSource&) = delete;
    XinputPenSource& operator=(const XinputPenSource&) = delete;

    // The ids of the pen ends of the last device list.
    std::vector<int> pens() const;
    // The XInput version the server agreed to (2.0 or above).
    std::pair<int, int> version() const;

    struct Impl;

private:
    explicit XinputPenSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Every protocol error of `display` is counted and dropped instead of reaching the
// process-wide error handler, whose default ends the process: a window destroyed or a
// device unplugged between a listing and a request is no reason to end the application.
void drop_protocol_errors(_XDisplay* display);
// How many errors were dropped so, on every display, since the process started.
std::uint64_t dropped_protocol_errors();

}  // namespace quillery::app
