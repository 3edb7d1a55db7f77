/*
 * Drives a RemoteDesktop portal session from its creation to single wheel clicks. Starting it
 * creates the session, selects devices and then monitors on it, and only then calls Start, since
 * the selections have to be in place when the desktop asks the user. The granted stream's node id
 * later tells the portal which monitor a pointer position refers to. Scrolling first moves the
 * pointer and then turns the wheel, each through a D-Bus call that waits for its reply, so the
 * first failure stops the rest.
 */
#include "capture/wayland/portal/remote_desktop_session.h"

#include "capture/common/wheel_steps.h"
#include "capture/wayland/portal/portal_error.h"
#include "capture/wayland/portal/screen_cast_session.h"

#include <cstdlib>
#include <string>

namespace zentu::portal {

namespace {

// Bounds the calls made before Start; the wait for the user has its own, separate timeout.
constexpr std::chrono::milliseconds quickAnswer{10000};
// The axes of NotifyPointerAxisDiscrete.
constexpr std::uint32_t verticalAxis = 0;
constexpr std::uint32_t horizontalAxis = 1;

} // namespace

Result<RemoteDesktopSession> RemoteDesktopSession::start(PortalBus& bus,
                                                         const RemoteDesktopRequest& request,
                                                         std::chrono::milliseconds dialogTimeout) {
    Result<PortalSession> session = PortalSession::create(bus, remoteDesktopInterface, quickAnswer);
    if (!session) {
        return session.error();
    }
    dbus::Options devices = {{"types", pointerDevice}};
    // With version 1 only the device types are sent, and a restore token in the request is
    // ignored.
    if (request.portalVersion >= 2) {
        devices.push_back({"persist_mode", persistUntilRevoked});
        if (request.restoreToken) {
            devices.push_back({"restore_token", *request.restoreToken});
        }
    }
    Result<PortalResults> selected = bus.request(remoteDesktopInterface, "SelectDevices",
                                                 sessionArgument(*session), devices, quickAnswer);
    if (!selected) {
        return selected.error();
    }
    // The monitors are chosen through the ScreenCast interface on the same session; the grant is
    // remembered through SelectDevices alone (the portal refuses persistence here).
    dbus::Options sources = {{"types", monitorSource}, {"multiple", true}};
    if (request.forCapture) {
        sources.push_back({"cursor_mode", hiddenCursor});
    }
    selected = bus.request(screenCastInterface, "SelectSources", sessionArgument(*session), sources,
                           quickAnswer);
    if (!selected) {
        return selected.error();
    }
    Result<PortalResults> started = session->start(remoteDesktopInterface, dialogTimeout);
    if (!started) {
        return started.error();
    }
    // A reply without a devices entry counts as 0, so the pointer reads as not granted. An empty
    // stream list is no error here either; the caller has to look at both before scrolling.
    return RemoteDesktopSession(std::move(session.value()), started->devices.value_or(0),
                                std::move(started->streams), std::move(started->restoreToken));
}

Result<FileDescriptor> RemoteDesktopSession::openPipeWireRemote() const {
    return openSessionPipeWireRemote(session_);
}

// Builds the arguments in the order the pointer methods share and stops at the first append that
// fails. The reply's content is dropped; only its success matters.
Status RemoteDesktopSession::notify(const char* method, const ArgumentWriter& values) const {
    Result<dbus::MessagePtr> reply = session_.bus().call(
        portalPath, remoteDesktopInterface, method, [&](sd_bus_message* message) {
            int result = sessionArgument(session_)(message);
            if (result >= 0) {
                result = dbus::appendOptions(message, {});
            }
            return result < 0 ? result : values(message);
        });
    if (!reply) {
        return reply.error();
    }
    return Done{};
}

Status RemoteDesktopSession::movePointer(const GrantedStream& stream,
                                         const PointerPath& path) const {
    Status moved = notify("NotifyPointerMotionAbsolute", [&](sd_bus_message* message) {
        // The values go through C varargs, so their types must match the signature string exactly:
        // one 32-bit unsigned and two doubles.
        return sd_bus_message_append(message, "udd", stream.nodeId, path.x, path.y);
    });
    if (!moved) {
        // The new text names the point that was refused, while the kind is carried over so a
        // caller can still tell the failures apart.
        return portalError("the portal did not move the pointer to " + std::to_string(path.x) +
                               "," + std::to_string(path.y) +
                               " of the monitor's stream: " + moved.error().localizedDescription(),
                           moved.error().kind);
    }
    // An exact comparison will do: any remainder other than zero, however small, needs the second,
    // relative motion.
    if (path.dx == 0 && path.dy == 0) {
        return moved;
    }
    // The rest of the way, beyond the points the portal accepts: in layout pixels.
    return notify("NotifyPointerMotion", [&](sd_bus_message* message) {
        return sd_bus_message_append(message, "dd", path.dx, path.dy);
    });
}

Status RemoteDesktopSession::scroll(const GrantedStream& stream, const PointerPath& path,
                                    std::int32_t steps, DiscreteAxis handling,
                                    WheelAxis axis) const {
    // The portal numbers the axes 0 for vertical and 1 for horizontal, so the program's own enum
    // is translated, not cast.
    const std::uint32_t portalAxis = axis == WheelAxis::horizontal ? horizontalAxis : verticalAxis;
    // The move comes first because the wheel acts on whatever lies under the pointer; if it fails,
    // no click is sent.
    if (Status moved = movePointer(stream, path); !moved) {
        return moved;
    }
    // Three clicks down go out as a single call carrying 3.
    if (handling == DiscreteAxis::clicks) {
        return notify("NotifyPointerAxisDiscrete", [&](sd_bus_message* message) {
            return sd_bus_message_append(message, "ui", portalAxis, steps);
        });
    }
    // The method takes a 32-bit integer, so a fraction in the value per click would be cut off
    // here.
    const auto perClick = static_cast<std::int32_t>(smoothAxisValuePerWheelClick);
    // The sign of the steps picks the direction and their size the number of calls: -3 makes three
    // calls of -perClick each, and 0 makes none.
    for (std::int32_t click = 0; click < std::abs(steps); ++click) {
        Status turned = notify("NotifyPointerAxisDiscrete", [&](sd_bus_message* message) {
            return sd_bus_message_append(message, "ui", portalAxis,
                                         steps < 0 ? -perClick : perClick);
        });
        // Clicks sent before a failure stay delivered, so an error here can follow a partial
        // scroll.
        if (!turned) {
            return turned;
        }
    }
    return Done{};
}

} // namespace zentu::portal
