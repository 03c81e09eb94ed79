// The XInput 2 pen source: one connection, one thread. The thread owns the connection
// once started; it sleeps in poll() on the connection and on a pipe that ends it.
#include "app/tablet/xinput_source.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Before the X11 headers, whose macros (ButtonPress, None, ...) would rename its words.
#include "app/tablet/xinput.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>

namespace quillery::app {

namespace {

// Reads pen events from an X server on a private connection and hands them, decoded, to a sink.
// Setup selects hierarchy changes on the root window, lists the devices, selects the pens' events
// and then starts the thread; from then on that thread alone uses the connection until it is
// joined. Each event is copied into plain data, run through the decoder and passed on, while a
// hierarchy or device change causes a new listing. Other threads share only the atomics and the
// mutex-guarded list of pen ids.
std::atomic<std::uint64_t> dropped_errors{0};

// Returning False tells Xlib the error is dealt with, so the process-wide handler is not called.
// Relaxed order is enough, as the counter orders no other data.
Bool drop_error(Display*, XErrorEvent*, xError*) {
    dropped_errors.fetch_add(1, std::memory_order_relaxed);
    return False;
}

// The connection is lost (the server ended): the thread stops reading and the connection
// is left unclosed, as nothing may be sent on it any more.
void on_connection_lost(Display*, void* data) { static_cast<std::atomic<bool>*>(data)->store(true); }

// An axis without a label has atom None, which is answered here without asking the server. Xlib
// allocates the name, so it is copied and then released with XFree.
std::string atom_name(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    if (name == nullptr) return {};
    std::string text(name);
    XFree(name);
    return text;
}

xinput::Use device_use(int use) {
    switch (use) {
        case XIMasterPointer: return xinput::Use::MasterPointer;
        case XIMasterKeyboard: return xinput::Use::MasterKeyboard;
        case XISlavePointer: return xinput::Use::SlavePointer;
        case XISlaveKeyboard: return xinput::Use::SlaveKeyboard;
        default: return xinput::Use::FloatingSlave;
    }
}

// Copies everything out of Xlib's block before freeing it, so the result holds no pointer into it.
// A failed query gives an empty list, which the decoder then takes as no devices.
std::vector<xinput::Device> list_devices(Display* display) {
    std::vector<xinput::Device> devices;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    if (info == nullptr) return devices;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& d = info[i];
        xinput::Device device;
        device.id = d.deviceid;
        device.name = d.name != nullptr ? d.name : "";
        device.use = device_use(d.use);
        device.enabled = d.enabled != False;
        for (int c = 0; c < d.num_classes; ++c) {
            // The type must be checked before the cast below: a device's classes also describe
            // buttons, keys and more, each with its own structure.
            if (d.classes[c] == nullptr || d.classes[c]->type != XIValuatorClass) continue;
            const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(d.classes[c]);
            device.valuators.push_back({v->number, atom_name(display, v->label), v->min, v->max, v->resolution, v->value});
        }
        devices.push_back(std::move(device));
    }
    XIFreeDeviceInfo(info);
    return devices;
}

std::optional<xinput::Event> plain_event(const XIDeviceEvent& e) {
    xinput::Event event;
    switch (e.evtype) {
        case XI_Motion: event.kind = xinput::EventKind::Motion; break;
        case XI_ButtonPress: event.kind = xinput::EventKind::Press; break;
        case XI_ButtonRelease: event.kind = xinput::EventKind::Release; break;
        default: return std::nullopt;
    }
    event.device = e.deviceid;
    event.button = e.detail;
    // The button mask is indexed by button number, so button 1 is bit 1, not bit 0.
    event.button1_down = e.buttons.mask_len > 0 && e.buttons.mask != nullptr && XIMaskIsSet(e.buttons.mask, 1);
    if (e.valuators.mask_len > 0 && e.valuators.mask != nullptr) {
        event.mask.assign(e.valuators.mask, e.valuators.mask + e.valuators.mask_len);
        int given = 0;
        // The values are packed, one for each set bit, and carry no length of their own, so the
        // bits are counted first. A mask byte of 00001101 gives valuators 0, 2 and 3, hence three
        // values to copy.
        for (int n = 0; n < e.valuators.mask_len * 8; ++n) {
            if (XIMaskIsSet(e.valuators.mask, n)) ++given;
        }
        if (e.valuators.values != nullptr) event.values.assign(e.valuators.values, e.valuators.values + given);
    }
    return event;
}

}  // namespace

void drop_protocol_errors(_XDisplay* display) {
    if (display == nullptr) return;
    for (int code = 1; code < 256; ++code) XESetWireToError(display, code, drop_error);
}

std::uint64_t dropped_protocol_errors() { return dropped_errors.load(); }

struct XinputPenSource::Impl {
    Display* display = nullptr;
    Window window = None;
    int opcode = 0;
    int major = 2;
    int minor = 0;
    int wake_read = -1;
    int wake_write = -1;
    std::atomic<bool> lost{false};
    Sink sink;
    xinput::PenDecoder decoder;
    mutable std::mutex pens_mutex;
    std::vector<int> pens;
    std::thread thread;

    // Also runs when start() gives up halfway, which is why each resource is tested first. The
    // byte in the pipe wakes poll(), and the join must come before the closes because the thread
    // uses the connection and the pipe. The sink must not destroy the source: the thread would be
    // joining itself.
    ~Impl() {
        if (thread.joinable()) {
            const char stop = 1;
            while (::write(wake_write, &stop, 1) < 0 && errno == EINTR) {
            }
            thread.join();
        }
        if (display != nullptr && !lost.load()) XCloseDisplay(display);
        if (wake_read >= 0) ::close(wake_read);
        if (wake_write >= 0) ::close(wake_write);
    }

    // Lists the devices again and listens to the pens over the window. A pen's selection
    // ends by itself when the device goes.
    void list_pens() {
        std::vector<int> found = decoder.set_devices(list_devices(display));
        if (!found.empty()) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_Motion);
            XISetMask(bits, XI_ButtonPress);
            XISetMask(bits, XI_ButtonRelease);
            XISetMask(bits, XI_DeviceChanged);
            std::vector<XIEventMask> masks;
            // All the masks point at the one bits array, which therefore has to live until
            // XISelectEvents returns.
            for (int id : found) masks.push_back({id, static_cast<int>(sizeof bits), bits});
            XISelectEvents(display, window, masks.data(), static_cast<int>(masks.size()));
            XFlush(display);
        }
        // The lock covers only the id list that pens() copies from other threads. The decoder
        // needs none: it is used before the thread starts and afterwards on that thread alone.
        std::lock_guard lock(pens_mutex);
        pens = std::move(found);
    }

    void handle(XEvent& event) {
        if (event.type != GenericEvent || event.xcookie.extension != opcode) return;
        if (XGetEventData(display, &event.xcookie) == False) return;
        const int type = event.xcookie.evtype;
        // These types are sorted out before the cast below, since their data is not an
        // XIDeviceEvent. Listing again also restarts each pen from the values the server now
        // gives.
        if (type == XI_HierarchyChanged || type == XI_DeviceChanged) {
            list_pens();
        } else if (auto plain = plain_event(*static_cast<const XIDeviceEvent*>(event.xcookie.data))) {
            if (auto pen = decoder.decode(*plain)) sink(*pen);
        }
        XFreeEventData(display, &event.xcookie);
    }

    void run() {
        const int connection = ConnectionNumber(display);
        while (!lost.load()) {
            // Xlib may already hold events it read during an earlier request, and poll() cannot
            // see those, so the queue is emptied before sleeping. XPending also flushes pending
            // requests and may find the connection lost, hence the second test below.
            while (!lost.load() && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (lost.load()) return;
            pollfd fds[2] = {{connection, POLLIN, 0}, {wake_read, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
        }
    }
};

XinputPenSource::XinputPenSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XinputPenSource::~XinputPenSource() = default;

std::unique_ptr<XinputPenSource> XinputPenSource::start(const std::string& display_name, unsigned long window, Sink sink) {
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (impl->display == nullptr) return nullptr;
    drop_protocol_errors(impl->display);
    // The handler keeps a pointer to the flag, so Impl must stay at one address; moving the
    // unique_ptr does not move it. Setting this handler also replaces Xlib's default reaction to a
    // lost connection, which is to exit the process.
    XSetIOErrorExitHandler(impl->display, on_connection_lost, &impl->lost);
    int event_base = 0;
    int error_base = 0;
    if (XQueryExtension(impl->display, "XInputExtension", &impl->opcode, &event_base, &error_base) == False ||
        XIQueryVersion(impl->display, &impl->major, &impl->minor) != Success || impl->major < 2)
        return nullptr;
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
    impl->wake_read = pipe_ends[0];
    impl->wake_write = pipe_ends[1];
    impl->window = window;
    impl->sink = std::move(sink);
    // Devices come and go (a tablet plugged in, a tool's device made when it first nears
    // the tablet): the hierarchy's changes are told on the root window, for all devices.
    unsigned char bits[XIMaskLen(XI_HierarchyChanged)] = {};
    XISetMask(bits, XI_HierarchyChanged);
    XIEventMask hierarchy{XIAllDevices, static_cast<int>(sizeof bits), bits};
    // Selected before the first listing, so a device that appears just after it still brings an
    // event and a new listing.
    XISelectEvents(impl->display, DefaultRootWindow(impl->display), &hierarchy, 1);
    impl->list_pens();
    XSync(impl->display, False);
    Impl* running = impl.get();
    impl->thread = std::thread([running] { running->run(); });
    return std::unique_ptr<XinputPenSource>(new XinputPenSource(std::move(impl)));
}

std::vector<int> XinputPenSource::pens() const {
    std::lock_guard lock(impl_->pens_mutex);
    return impl_->pens;
}

// Needs no lock: both numbers are written before the thread starts and not changed afterwards.
std::pair<int, int> XinputPenSource::version() const { return {impl_->major, impl_->minor}; }

}  // namespace quillery::app
