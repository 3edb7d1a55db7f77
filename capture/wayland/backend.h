#pragma once

// What differs between Wayland compositors: how the screen is copied and streamed, how input is
// injected and where the window list comes from. The displays (wl_output, xdg-output) are common
// to all and stay with the platform.

#include "capture/platform.h"
#include "capture/wayland/placed_window.h"
#include "capture/wayland/wayland_error.h"

#include <memory>
#include <string>
#include <vector>

namespace zentu::wayland {

class Connection;
class Outputs;

// One way of doing the compositor-specific operations. Every call is made under the platform's
// lock, on a connection and outputs refreshed for the command at hand.
class Backend {
  public:
    virtual ~Backend() = default;
    // The whole display in the buffer's own pixels (scaling is the platform's), or why not.
    virtual Result<ImageRef> grabDisplay(const Display& display) = 0;
    // A new idle stream, or why none can be made.
    virtual Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) = 0;
    // The windows back to front, each with an id that lasts as long as the window, or why there
    // is no list.
    virtual Result<std::vector<PlacedWindow>> windows() = 0;
    // The window the window list names `hostId`, its own pixels whatever covers it, with its
    // frame when `withFrame`; else why this desktop cannot and what a host can do instead.
    virtual Result<ImageRef> windowImage(const std::string& hostId, bool withFrame) = 0;
    // Done when input can be injected, else why not.
    virtual Status inputPermitted() = 0;
    // Turns the wheel at the layout point; returns once the compositor has taken the events.
    virtual Status scroll(double x, double y, std::int32_t amount) = 0;
    // The same with the horizontal wheel, or why this desktop offers none to a client.
    virtual Status scrollHorizontally(double /*x*/, double /*y*/, std::int32_t /*amount*/) {
        return waylandError("input was not delivered: this desktop turns no horizontal wheel for "
                            "this program");
    }
    // Moves the pointer to the layout point and leaves it there, without turning the wheel, or
    // why this desktop cannot (its pointer then goes where the wheel turns).
    virtual Status movePointer(double /*x*/, double /*y*/) {
        return waylandError("this desktop moves the pointer only where the wheel turns");
    }
    // Platform::stopWaitingForTheUser; the one call made without the platform's lock (it must
    // reach a wait that holds it).
    virtual void stopWaitingForTheUser() {}
    // Fills the report's backend name, the versions of what it uses, and its capabilities:
    // single shot, window list, input injection and streams. Shows no dialog, injects nothing.
    virtual void describe(CapabilityReport& report) = 0;
};

} // namespace zentu::wayland
