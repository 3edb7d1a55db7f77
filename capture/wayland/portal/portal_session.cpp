#include "capture/wayland/portal/portal_session.h"

#include "capture/wayland/portal/portal_error.h"

namespace zentu::portal {

namespace {

int markClosed(sd_bus_message*, void* userdata, sd_bus_error*) {
    *static_cast<bool*>(userdata) = true;
    return 0;
}

} // namespace

PortalSession::PortalSession(PortalBus& bus, std::string handle)
    : bus_(&bus), handle_(std::move(handle)), closed_(std::make_unique<bool>(false)) {
    sd_bus_slot* slot = nullptr;
    // Without the watch the session still works; its end then shows as a failed stream.
    if (sd_bus_match_signal(bus.bus(), &slot, nullptr, handle_.c_str(),
                            "org.freedesktop.portal.Session", "Closed", markClosed,
                            closed_.get()) >= 0) {
        closedWatch_.reset(slot);
    }
}

PortalSession::PortalSession(PortalSession&& other) noexcept
    : bus_(other.bus_), handle_(std::move(other.handle_)), closed_(std::move(other.closed_)),
      closedWatch_(std::move(other.closedWatch_)) {
    other.handle_.clear();
}

PortalSession::~PortalSession() {
    if (handle_.empty() || !closed_ || *closed_) {
        return;
    }
    // The portal acts on the calls of one connection in order, so a session started after this
    // one is closed finds it gone; waiting for the answer would only keep the program from its
    // next step (or from exiting) while the desktop tears the cast down.
    bus_->send(handle_.c_str(), "org.freedesktop.portal.Session", "Close",
               [](sd_bus_message*) { return 0; });
}

Result<PortalSession> PortalSession::create(PortalBus& bus, const char* interface,
                                            std::chrono::milliseconds timeout) {
    Result<PortalResults> created = bus.request(
        interface, "CreateSession", [](sd_bus_message*) { return 0; },
        {{"session_handle_token", bus.newToken()}}, timeout);
    if (!created) {
        return created.error();
    }
    if (!created->sessionHandle) {
        return portalError(std::string(interface) + " created a session without a handle");
    }
    return PortalSession(bus, *created->sessionHandle);
}

Result<PortalResults> PortalSession::start(const char* interface,
                                           std::chrono::milliseconds dialogTimeout) const {
    return bus_->request(
        interface, "Start",
        [&](sd_bus_message* message) {
            const int result = sd_bus_message_append_basic(message, 'o', handle_.c_str());
            // No parent window: this helper has none the portal could know.
            return result < 0 ? result : sd_bus_message_append_basic(message, 's', "");
        },
        {}, dialogTimeout);
}

ArgumentWriter sessionArgument(const PortalSession& session) {
    return [&session](sd_bus_message* message) {
        return sd_bus_message_append_basic(message, 'o', session.handle().c_str());
    };
}

} // namespace zentu::portal
