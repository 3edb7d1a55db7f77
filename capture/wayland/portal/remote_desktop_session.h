#pragma once

// A RemoteDesktop portal session for the pointer, kept apart from the screen-cast session: on a
// RemoteDesktop portal of version 1 a combined session hands out no restore token, so combining
// them would ask the user on every run. Its own monitor streams give the positions that absolute
// pointer motion is measured in.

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
    // one call per click, with the value a real click gives.
    smoothValue,
};

inline constexpr const char* remoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
inline constexpr std::uint32_t pointerDevice = 2;

class RemoteDesktopSession {
  public:
    // Asks for the pointer and the monitors. `portalVersion` is the RemoteDesktop interface's
    // version: from 2 on the grant can persist, and `restoreToken` may stand in for the dialog.
    static Result<RemoteDesktopSession> start(PortalBus& bus, std::uint32_t portalVersion,
                                              const std::optional<std::string>& restoreToken,
                                              std::chrono::milliseconds dialogTimeout);

    // True when the user let the pointer be driven ("Allow remote interaction" on).
    bool pointerGranted() const { return (devices_ & pointerDevice) != 0; }
    const std::vector<GrantedStream>& streams() const { return streams_; }
    const std::optional<std::string>& restoreToken() const { return restoreToken_; }
    const PortalSession& session() const { return session_; }

    // Moves the pointer to (x, y) of the stream's monitor, in its pixels, then turns the wheel by
    // `steps` discrete clicks (positive: down, towards later content), as the desktop needs them.
    Status scroll(const GrantedStream& stream, double x, double y, std::int32_t steps,
                  DiscreteAxis handling) const;

  private:
    // Calls a pointer method with the session, empty options and then `values`.
    Status notify(const char* method, const ArgumentWriter& values) const;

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
