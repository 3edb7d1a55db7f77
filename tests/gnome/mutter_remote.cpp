/*
 * Opens a remote-desktop session in mutter over the session bus, ties a screen cast of the monitor
 * to it, and reads that cast's frames through a PipeWire consumer while pointer input goes back
 * over the same bus. The share dialog's helper builds on this: it reads the dialog's state from
 * pixel colours at fixed offsets from the monitor's centre, then clicks until a later frame shows
 * the expected change. Failed D-Bus calls throw, while a dialog that does not react in time comes
 * back as false or an empty layout. The helper keeps a reference to the session object, which must
 * outlive it.
 */
#include "tests/gnome/mutter_remote.h"

#include "tests/support/process.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace zentu::test {

namespace {

// Mutter uses one name for the service and for its main interface, so CreateSession passes this
// constant twice.
constexpr const char* remoteService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* remoteSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* castService = "org.gnome.Mutter.ScreenCast";
constexpr const char* castSessionInterface = "org.gnome.Mutter.ScreenCast.Session";
// Bounds the wait for the stream's node and each of the dialog's waits and click loops, but not
// settledFrame, which goes by the shared `patience`.
constexpr std::chrono::milliseconds patienceForMutter{15000};
// Linux input event code of the left button (BTN_LEFT).
constexpr int leftButton = 0x110;

[[noreturn]] void fail(const std::string& what, const dbus::BusError& error) {
    throw std::runtime_error(what + ": " +
                             (error.message() != nullptr ? error.message() : "failed"));
}

// The path read from the message points into the message itself; returning a std::string copies it
// before the caller's temporary MessagePtr lets the reply go.
std::string readPath(sd_bus_message* reply, const std::string& what) {
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0) {
        throw std::runtime_error("cannot read the reply of " + what);
    }
    return path;
}

// Runs inside sd_bus_process, with `userdata` pointing at the node id. A signal that cannot be
// read leaves the id at 0, so the constructor keeps waiting.
int keepNodeId(sd_bus_message* message, void* userdata, sd_bus_error*) {
    std::uint32_t node = 0;
    if (sd_bus_message_read(message, "u", &node) >= 0) {
        *static_cast<std::uint32_t*>(userdata) = node;
    }
    return 0;
}

// Low red is what tells full blue from pale blue: 0x3584e4 passes with red 0x35 and blue 0xe4,
// while 0x9ac2f2 fails because its red, 0x9a, is not below 0x80. Green is not looked at.
bool isSaturatedBlue(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xff) < 0x80 && (rgb & 0xff) > 0xc0;
}

} // namespace

std::uint32_t pixelAt(const Image& image, int x, int y) {
    // Pixels are four bytes, stored blue, green, red, so bytes ff 00 00 come out as 0x0000ff. The
    // point must lie inside the image.
    const std::uint8_t* pixel = image.view().row(y) + static_cast<std::size_t>(x) * 4;
    return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

// The order matters: the remote session comes first because the cast needs its id, and the
// recorded stream's path is needed before its signal can be matched. Any step that fails throws,
// so a constructed object has a node id and a consumer.
MutterRemote::MutterRemote(bool cursorInFrames) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        throw std::runtime_error("cannot reach the session bus");
    }
    bus_.reset(raw);
    dbus::BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus_.get(), remoteService, "/org/gnome/Mutter/RemoteDesktop",
                           remoteService, "CreateSession", error.get(), &reply, "") < 0) {
        fail("RemoteDesktop.CreateSession", error);
    }
    remoteSession_ = readPath(dbus::MessagePtr(reply).get(), "RemoteDesktop.CreateSession");
    char* sessionId = nullptr;
    if (sd_bus_get_property_string(bus_.get(), remoteService, remoteSession_.c_str(),
                                   remoteSessionInterface, "SessionId", error.get(),
                                   &sessionId) < 0) {
        fail("RemoteDesktop SessionId", error);
    }
    // sd-bus hands over an allocated string that the caller must free, so it is copied first.
    const std::string id = sessionId;
    std::free(sessionId);

    reply = nullptr;
    // The session id links the cast to the remote-desktop session, which is why only the latter
    // gets a Start and a Stop here.
    if (sd_bus_call_method(bus_.get(), castService, "/org/gnome/Mutter/ScreenCast", castService,
                           "CreateSession", error.get(), &reply, "a{sv}", 1,
                           "remote-desktop-session-id", "s", id.c_str()) < 0) {
        fail("ScreenCast.CreateSession", error);
    }
    castSession_ = readPath(dbus::MessagePtr(reply).get(), "ScreenCast.CreateSession");
    reply = nullptr;
    // cursor-mode 0: the cursor stays out of the frames; 1: it is drawn into them.
    if (sd_bus_call_method(bus_.get(), castService, castSession_.c_str(), castSessionInterface,
                           "RecordMonitor", error.get(), &reply, "sa{sv}", "", 1, "cursor-mode",
                           "u", cursorInFrames ? 1u : 0u) < 0) {
        fail("ScreenCast.RecordMonitor", error);
    }
    stream_ = readPath(dbus::MessagePtr(reply).get(), "ScreenCast.RecordMonitor");

    sd_bus_slot* rawSlot = nullptr;
    // Watched before Start, since the node is announced once the stream starts and a later match
    // could miss it. The callback writes straight into nodeId_, whose 0 means not announced yet.
    if (sd_bus_match_signal(bus_.get(), &rawSlot, nullptr, stream_.c_str(),
                            "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", keepNodeId,
                            &nodeId_) < 0) {
        throw std::runtime_error("cannot watch the stream's node");
    }
    const dbus::SlotPtr slot(rawSlot);
    callSession("Start", "");
    const auto deadline = std::chrono::steady_clock::now() + patienceForMutter;
    while (nodeId_ == 0 && std::chrono::steady_clock::now() < deadline) {
        // A positive result means something was handled and more may be queued, so the loop goes
        // round without sleeping. Otherwise it waits at most 100,000 microseconds (0.1 s) before
        // looking at the deadline again.
        if (sd_bus_process(bus_.get(), nullptr) > 0) {
            continue;
        }
        sd_bus_wait(bus_.get(), 100'000);
    }
    if (nodeId_ == 0) {
        throw std::runtime_error("mutter announced no PipeWire stream");
    }
    Result<std::unique_ptr<pipewire::PipeWireConsumer>> consumer =
        pipewire::PipeWireConsumer::connect(FileDescriptor(), nodeId_, "the test");
    if (!consumer) {
        throw std::runtime_error(consumer.error().localizedDescription());
    }
    consumer_ = std::move(consumer.value());
}

MutterRemote::~MutterRemote() {
    // The consumer goes first, so that it is no longer reading when Stop ends its stream. Stop is
    // called directly and its result ignored, because callSession throws and a destructor must
    // not.
    consumer_.reset();
    if (!stopped_) {
        dbus::BusError error;
        sd_bus_call_method(bus_.get(), remoteService, remoteSession_.c_str(),
                           remoteSessionInterface, "Stop", error.get(), nullptr, "");
    }
}

void MutterRemote::stop() {
    callSession("Stop", "");
    // Set only once the call has succeeded; if it threw, the destructor tries Stop again.
    stopped_ = true;
}

// `types` is a D-Bus signature, and the variadic arguments must match it exactly in number and C
// type: a double for "d", an int for "i". The compiler does not check this.
void MutterRemote::callSession(const char* method, const char* types, ...) {
    dbus::BusError error;
    va_list arguments;
    va_start(arguments, types);
    const int result =
        sd_bus_call_methodv(bus_.get(), remoteService, remoteSession_.c_str(),
                            remoteSessionInterface, method, error.get(), nullptr, types, arguments);
    va_end(arguments);
    if (result < 0) {
        fail(std::string("RemoteDesktop.Session.") + method, error);
    }
}

// The timeout covers the whole search, not each frame: with 1500 ms, a frame rejected after 600 ms
// leaves 900 ms for the next. Starting from sequence 0 lets the frame already held count, so a
// condition that holds on a still screen is met without any new frame.
bool MutterRemote::waitForFrame(const std::function<bool(const Image&)>& wanted,
                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint64_t seen = 0;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        Result<pipewire::NumberedFrame> frame =
            consumer_->frames().frameAfter(seen, left, Error{"test", 0, std::string("no frame")});
        if (!frame) {
            return false;
        }
        if (wanted(*frame->image)) {
            return true;
        }
        seen = frame->sequence;
    }
}

// Each newer frame restarts the quiet period. A screen that never rests does not fail the test:
// once `patience` has passed, the newest frame so far is returned.
pipewire::NumberedFrame MutterRemote::settledFrame(std::chrono::milliseconds quiet) {
    const pipewire::FrameMailbox& frames = consumer_->frames();
    Result<pipewire::NumberedFrame> newest = frames.frameAfter(0, patience, Error{});
    if (!newest) {
        ADD_FAILURE() << "mutter sent no frame";
        return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        Result<pipewire::NumberedFrame> later =
            frames.frameAfter(newest->sequence, quiet, Error{"test", 0, "quiet"});
        if (!later) {
            break;
        }
        newest = later;
    }
    return newest.value();
}

void MutterRemote::moveTo(double x, double y) {
    // The stream's path goes along with the point, so the coordinates are relative to that stream.
    callSession("NotifyPointerMotionAbsolute", "sdd", stream_.c_str(), x, y);
}

void MutterRemote::click(double x, double y) {
    moveTo(x, y);
    // Let the client see the pointer arrive before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    callSession("NotifyPointerButton", "ib", leftButton, 1);
    callSession("NotifyPointerButton", "ib", leftButton, 0);
}

void MutterRemote::scroll(int clicks) {
    // Axis 0 is vertical.
    callSession("NotifyPointerAxisDiscrete", "ui", 0u, clicks);
}

namespace {

// xdg-desktop-portal-gnome 43: one dialog of monitor rows, the switch below them.
constexpr DialogLayout gnome43 = {.share = {213, -127},
                                  .cancel = {-210, -127},
                                  .shareEnabled = {180, -127},
                                  .monitor = {0, 26},
                                  .interaction = {190, 72},
                                  .interactionOn = {175, 72},
                                  .monitorPreselected = false};
// xdg-desktop-portal-gnome 48: a taller dialog with "Remember This Selection" and the switch in
// the first rows and monitor tiles below, the only monitor already picked.
constexpr DialogLayout gnome48 = {.share = {282, -227},
                                  .cancel = {-280, -227},
                                  .shareEnabled = {250, -227},
                                  .monitor = {0, 110},
                                  .interaction = {255, -93},
                                  .interactionOn = {236, -93},
                                  .monitorPreselected = true};

// Needs both red and blue high, so a blue button or a dark desktop does not count as the dialog's
// body.
bool isLight(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xff) > 0xe0 && (rgb & 0xff) > 0xe0;
}

} // namespace

// One light spot is enough, so this works before the layout is known. It also means that anything
// else light at either spot reads as an open dialog.
bool ShareDialog::isOpen(const Image& image) const {
    // The dialog's light body sits where the desktop behind it is dark: below the monitor rows of
    // the smaller dialog, or near the bottom-left corner of the larger one.
    return isLight(colourAt(image, {0, 120})) || isLight(colourAt(image, {-300, 220}));
}

std::optional<DialogLayout> ShareDialog::awaitLayout() {
    if (!appears(patienceForMutter)) {
        return std::nullopt;
    }
    // The dialog may still be growing into place: tell the layouts apart on a later frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::optional<DialogLayout> layout;
    // The predicate accepts the first frame it is given and is used only to read the layout from
    // it. If no frame comes, the layout stays empty and the callers give up.
    remote_.waitForFrame(
        [&](const Image& image) {
            // Only the larger dialog reaches this spot, so a light colour there settles the
            // layout.
            layout = isLight(colourAt(image, {-300, 220})) ? gnome48 : gnome43;
            return true;
        },
        patienceForMutter);
    return layout;
}

bool ShareDialog::isBlueAt(const Image& image, DialogLayout::Offset offset) const {
    return isSaturatedBlue(colourAt(image, offset));
}

std::uint32_t ShareDialog::colourAt(const Image& image, DialogLayout::Offset offset) const {
    // On a 2560 x 1440 monitor at scale 2 the centre is (1280, 720), so offset (-300, 220) reads
    // the pixel at (680, 1160).
    return pixelAt(image, centreX_ + offset.dx * scale_, centreY_ + offset.dy * scale_);
}

bool ShareDialog::appears(std::chrono::milliseconds timeout) {
    return remote_.waitForFrame([&](const Image& image) { return isOpen(image); }, timeout);
}

bool ShareDialog::isGone(std::chrono::milliseconds timeout) {
    // The frame already held is judged first, so a call made before the dialog has appeared
    // returns true at once.
    return remote_.waitForFrame([&](const Image& image) { return !isOpen(image); }, timeout);
}

// `done` must be false before the first click, because the frame held from before the click is
// tested too. The deadline is checked only between rounds: with each taking about 1.6 s (0.1 s in
// the click, 1.5 s waiting), the tenth and last click falls near 14.4 s and the loop ends near 16
// s.
bool ShareDialog::clickUntil(DialogLayout::Offset at,
                             const std::function<bool(const Image&)>& done) {
    // A click that lands while the dialog is still mapping is lost: click again when nothing
    // changed after a while. Rows and switches toggle, so only once the click surely failed.
    const auto deadline = std::chrono::steady_clock::now() + patienceForMutter;
    while (std::chrono::steady_clock::now() < deadline) {
        remote_.click(centreX_ + at.dx * scale_, centreY_ + at.dy * scale_);
        if (remote_.waitForFrame(done, std::chrono::milliseconds(1500))) {
            return true;
        }
    }
    return false;
}

bool ShareDialog::clickAndWaitUntilClosed(DialogLayout::Offset at) {
    return clickUntil(at, [&](const Image& image) { return !isOpen(image); });
}

bool ShareDialog::shareMonitor() {
    const std::optional<DialogLayout> layout = awaitLayout();
    if (!layout) {
        return false;
    }
    // The monitor, until Share turns from pale to full blue (enabled); then Share.
    const auto shareEnabled = [&](const Image& image) {
        return isBlueAt(image, layout->shareEnabled);
    };
    // A monitor that is already picked must not be clicked, as that could unpick it; waiting for
    // the blue button is enough.
    if (layout->monitorPreselected) {
        if (!remote_.waitForFrame(shareEnabled, patienceForMutter)) {
            return false;
        }
    } else if (!clickUntil(layout->monitor, shareEnabled)) {
        return false;
    }
    return clickAndWaitUntilClosed(layout->share);
}

// Picks no monitor itself. Share is clicked only after a frame has shown the switch on.
bool ShareDialog::shareWithInteraction() {
    const std::optional<DialogLayout> layout = awaitLayout();
    if (!layout) {
        return false;
    }
    // The switch, until its track turns blue; then Share.
    return clickUntil(layout->interaction,
                      [&](const Image& image) { return isBlueAt(image, layout->interactionOn); }) &&
           clickAndWaitUntilClosed(layout->share);
}

bool ShareDialog::cancel() {
    const std::optional<DialogLayout> layout = awaitLayout();
    return layout && clickAndWaitUntilClosed(layout->cancel);
}

} // namespace zentu::test
