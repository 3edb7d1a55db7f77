#pragma once

// A RemoteDesktop portal session: the pointer and the monitors' streams, which give the positions
// that absolute pointer motion is measured in. From version 2 of the interface its grant can be
// remembered, so one session serves captures and the pointer alike; on version 1 a combined
// session hands out no restore token, so the pointer gets a session of its own beside the
// screen-cast session (combining them would ask the user on every run).

#include "capture/common/file_descriptor.h"
#include "capture/common/wheel_steps.h"
#include "capture/wayland/portal/pointer_path.h"
#include "capture/wayland/portal/portal_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu::portal {

// How a desktop's RemoteDesktop passes NotifyPointerAxisDiscrete on to applications.
enum class DiscreteAxis {
    // As wheel clicks (GNOME): one call carries every click.
    clicks,
    // As one smooth axis event of that very value (KDE: two clicks moved a page about 2 pixels):
    // one call per click, with the value applications read as one notch.
    smoothValue,
};

// How a desktop's RemoteDesktop takes the pointer: its wheel clicks and its points.
struct PointerHandling {
    DiscreteAxis wheel = DiscreteAxis::clicks;
    StreamPointSpace points = StreamPointSpace::streamPixels;
};

inline constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
inline constexpr std::uint32_t pointerDevice = 2;

// What a RemoteDesktop session asks the portal for.
struct RemoteDesktopRequest {
    // The RemoteDesktop interface's version: from 2 on the grant is asked to be remembered until
    // revoked, and `restoreToken` may stand in for the dialog.
    std::uint32_t portalVersion = 1;
    std::optional<std::string> restoreToken;
    // The monitor streams are captured too: their frames leave the cursor out.
    bool forCapture = false;
};

class RemoteDesktopSession {
  public:
    // Asks for the pointer and the monitors; waits at most `dialogTimeout` for the user.
    static Result<RemoteDesktopSession> start(PortalBus& bus, const RemoteDesktopRequest& request,
                                              std::chrono::milliseconds dialogTimeout);

    // True when the user let the pointer be driven ("Allow remote interaction" on).
    bool pointerGranted() const { return (devices_ & pointerDevice) != 0; }
    const std::vector<GrantedStream>& streams() const { return streams_; }
    const std::optional<std::string>& restoreToken() const { return restoreToken_; }
    const PortalSession& session() const { return session_; }
    // A descriptor for the PipeWire remote that carries the monitor streams; the caller owns it.
    Result<FileDescriptor> openPipeWireRemote() const;

    // Moves the pointer along `path` on the stream's monitor, then turns the wheel by `steps`
    // discrete clicks (positive: down, towards later content; right on the horizontal axis), as
    // the desktop needs them.
    Status scroll(const GrantedStream& stream, const PointerPath& path, std::int32_t steps,
                  DiscreteAxis handling, WheelAxis axis = WheelAxis::vertical) const;

  private:
    // Calls a pointer method with the session, empty options and then `values`.
    Status notify(const char* method, const ArgumentWriter& values) const;
    Status movePointer(const GrantedStream& stream, const PointerPath& path) const;

    RemoteDesktopSession(PortalSession session, std::uint32_t devices,
                         std::vector<GrantedStream> streams, std::optional<std::string> token)
        : session_(std::move(session)), devices_(devices), streams_(std::move(streams)),
          restoreToken_(std::move(token)) {}

    PortalSession session_;
    std::uint32_t devices_;
    std::vector<GrantedStream> streams_;
    std::optional<std::string> restoreToken_;
};

} // namespace zentu::portal
