#pragma once

// A ScreenCast portal session of whole monitors: the user picks them in the desktop's dialog (or
// a restore token picks them again without one), and each becomes a PipeWire stream.

#include "capture/common/file_descriptor.h"
#include "capture/wayland/portal/portal_session.h"

#include <optional>
#include <string>
#include <vector>

namespace zentu::portal {

// A descriptor for the PipeWire remote that carries the monitor streams of a ScreenCast or
// RemoteDesktop session; the caller owns it.
Result<FileDescriptor> openSessionPipeWireRemote(const PortalSession& session);

class ScreenCastSession {
  public:
    // Asks for every monitor the user picks, cursor left out, to be remembered until revoked
    // (persist mode 2). With a restore token the portal may skip its dialog. Waits at most
    // `dialogTimeout` for the user.
    static Result<ScreenCastSession> start(PortalBus& bus,
                                           const std::optional<std::string>& restoreToken,
                                           std::chrono::milliseconds dialogTimeout);

    const std::vector<GrantedStream>& streams() const { return streams_; }
    // The token that restores this grant in a later run (each restore hands out a new one).
    const std::optional<std::string>& restoreToken() const { return restoreToken_; }
    const PortalSession& session() const { return session_; }

    // A descriptor for the PipeWire remote that carries the streams; the caller owns it.
    Result<FileDescriptor> openPipeWireRemote() const {
        return openSessionPipeWireRemote(session_);
    }

  private:
    ScreenCastSession(PortalSession session, std::vector<GrantedStream> streams,
                      std::optional<std::string> restoreToken)
        : session_(std::move(session)), streams_(std::move(streams)),
          restoreToken_(std::move(restoreToken)) {}

    PortalSession session_;
    std::vector<GrantedStream> streams_;
    std::optional<std::string> restoreToken_;
};

// The portal interface and the source and cursor values it uses.
inline constexpr const char* screenCastInterface = "org.freedesktop.portal.ScreenCast";
inline constexpr std::uint32_t monitorSource = 1;
inline constexpr std::uint32_t hiddenCursor = 1;
inline constexpr std::uint32_t persistUntilRevoked = 2;

} // namespace zentu::portal
