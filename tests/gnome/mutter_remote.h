#pragma once

#include "capture/wayland/dbus/bus_owners.h"
#include "capture/wayland/pipewire/pipewire_consumer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zentu::test {

// Mutter's own remote-desktop D-Bus API (org.gnome.Mutter.RemoteDesktop), which needs no consent
// dialog: a remote-desktop session with a screen-cast stream of the primary monitor. The test
// sees the screen through that stream and moves, clicks and scrolls the pointer in monitor
// pixels, as a user at the machine would. Its frames come through the PipeWire consumer under
// test, with the cursor left out.
class MutterRemote {
  public:
    // Throws std::runtime_error when mutter does not grant the session. With `cursorInFrames`
    // the pointer is drawn into the frames, so moving it changes them.
    explicit MutterRemote(bool cursorInFrames = false);
    ~MutterRemote();
    MutterRemote(const MutterRemote&) = delete;
    MutterRemote& operator=(const MutterRemote&) = delete;

    // The PipeWire node of the monitor stream, and the consumer reading it.
    std::uint32_t nodeId() const { return nodeId_; }
    pipewire::PipeWireConsumer& consumer() { return *consumer_; }

    // Waits at most `timeout` for a frame that satisfies `wanted`; true when one came.
    bool waitForFrame(const std::function<bool(const Image&)>& wanted,
                      std::chrono::milliseconds timeout);

    // The newest frame once none has come for `quiet`: the screen has settled. Fails the test and
    // gives an empty frame when none came at all.
    pipewire::NumberedFrame settledFrame(std::chrono::milliseconds quiet);

    void moveTo(double x, double y);
    void click(double x, double y);
    // Wheel clicks at the pointer; positive is down.
    void scroll(int clicks);

    // Ends this session, as the user would by stopping the share; its stream ends with it.
    void stop();

  private:
    void callSession(const char* method, const char* types, ...);

    dbus::BusPtr bus_;
    std::string remoteSession_;
    std::string castSession_;
    std::string stream_;
    std::uint32_t nodeId_ = 0;
    bool stopped_ = false;
    std::unique_ptr<pipewire::PipeWireConsumer> consumer_;
};

// The colour at (x, y) as 0xRRGGBB.
std::uint32_t pixelAt(const Image& image, int x, int y);

// Where a share dialog's controls sit, as offsets from the monitor's centre. The GNOME backend
// centres its dialog on the monitor at a fixed size, but the size and the order of its rows
// changed between its versions (43 in Debian 12, 48 in Debian 13).
struct DialogLayout {
    struct Offset {
        int dx = 0, dy = 0;
    };
    Offset share, cancel;
    // A point of the Share button that is full blue only while the button is enabled.
    Offset shareEnabled;
    // A point on the first monitor's row or tile.
    Offset monitor;
    // The "Allow remote interaction" switch, and a point of its track that turns blue when on.
    Offset interaction, interactionOn;
    // Whether the only monitor starts selected, so Share is enabled at once.
    bool monitorPreselected = false;
};

// Answers the desktop portal's dialogs the way a user would, by clicking them through mutter,
// whichever of the known layouts shows. Each waits for the dialog to show and to go away; false
// when it did not.
class ShareDialog {
  public:
    // `scale` is the monitor's: the dialog is drawn that many times larger about the centre.
    ShareDialog(MutterRemote& remote, int monitorWidth, int monitorHeight, int scale = 1)
        : remote_(remote), centreX_(monitorWidth / 2), centreY_(monitorHeight / 2), scale_(scale) {}

    // Shares the monitor with "Allow remote interaction" left as it starts (off): picks the
    // monitor where it is not picked already, then Share.
    bool shareMonitor();
    // Switches "Allow remote interaction" on (it starts off), then Share.
    bool shareWithInteraction();
    // Either dialog: Cancel.
    bool cancel();
    // True when a dialog shows now or within `timeout`.
    bool appears(std::chrono::milliseconds timeout);
    // True when no dialog shows now or within `timeout`.
    bool isGone(std::chrono::milliseconds timeout);

  private:
    bool isOpen(const Image& image) const;
    // Waits for the dialog and learns its layout from the frame that shows it.
    std::optional<DialogLayout> awaitLayout();
    bool isBlueAt(const Image& image, DialogLayout::Offset offset) const;
    // The colour of the monitor at an offset from its centre, the offset as drawn at scale 1.
    std::uint32_t colourAt(const Image& image, DialogLayout::Offset offset) const;
    // Clicks at an offset from the centre until a frame shows `done`; false when none did.
    bool clickUntil(DialogLayout::Offset at, const std::function<bool(const Image&)>& done);
    bool clickAndWaitUntilClosed(DialogLayout::Offset at);

    MutterRemote& remote_;
    int centreX_;
    int centreY_;
    int scale_;
};

} // namespace zentu::test
