#pragma once

// What the ScreenCast and RemoteDesktop portal sessions share: a session object on the portal
// that lives until it is closed, and that the portal (or the user, by stopping the share) may
// close first.

#include "capture/result.h"
#include "capture/wayland/portal/portal_bus.h"

#include <string>

namespace zentu::portal {

class PortalSession {
  public:
    // Creates a session through `interface`.CreateSession; waits at most `timeout`.
    static Result<PortalSession> create(PortalBus& bus, const char* interface,
                                        std::chrono::milliseconds timeout);
    PortalSession(PortalSession&& other) noexcept;
    PortalSession& operator=(PortalSession&&) = delete;
    // Closes the session on the portal, which ends its streams and input grant.
    ~PortalSession();

    // Starts the session through `interface`.Start: the point where the desktop shows its dialog
    // (unless a restore token stands in for it). Waits at most `dialogTimeout` for the user.
    Result<PortalResults> start(const char* interface,
                                std::chrono::milliseconds dialogTimeout) const;

    const std::string& handle() const { return handle_; }
    PortalBus& bus() const { return *bus_; }
    // True once the portal said the session closed (the user stopped sharing, or the portal
    // went away). Seen when the bus is next dispatched.
    bool closedByDesktop() const { return *closed_; }

  private:
    PortalSession(PortalBus& bus, std::string handle);

    PortalBus* bus_;
    std::string handle_;
    std::unique_ptr<bool> closed_;
    dbus::SlotPtr closedWatch_;
};

// Appends the session handle as the call's first argument.
ArgumentWriter sessionArgument(const PortalSession& session);

} // namespace zentu::portal
