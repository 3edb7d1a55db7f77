/*
 * Starts a screen-cast session for whole monitors and opens the PipeWire remote that carries its
 * streams. The session is created, its sources are selected and then Start waits for the user, in
 * that order, because the options given with the selection decide what the dialog offers. If a
 * later step fails, the local session object is destroyed on return, which closes the session on
 * the portal. Opening the remote needs only the portal session, so the RemoteDesktop session uses
 * the same function.
 */
#include "capture/wayland/portal/screen_cast_session.h"

#include "capture/wayland/dbus/bus_error.h"
#include "capture/wayland/portal/portal_error.h"

#include <fcntl.h>
#include <unistd.h>

namespace zentu::portal {

namespace {

// CreateSession and SelectSources answer without asking the user.
constexpr std::chrono::milliseconds quickAnswer{10000};

} // namespace

Result<ScreenCastSession> ScreenCastSession::start(PortalBus& bus,
                                                   const std::optional<std::string>& restoreToken,
                                                   std::chrono::milliseconds dialogTimeout) {
    Result<PortalSession> session = PortalSession::create(bus, screenCastInterface, quickAnswer);
    if (!session) {
        return session.error();
    }
    dbus::Options sources = {{"types", monitorSource},
                             {"multiple", true},
                             {"cursor_mode", hiddenCursor},
                             {"persist_mode", persistUntilRevoked}};
    // The token is optional: without one the option is left out altogether, not sent empty.
    if (restoreToken) {
        sources.push_back({"restore_token", *restoreToken});
    }
    Result<PortalResults> selected = bus.request(screenCastInterface, "SelectSources",
                                                 sessionArgument(*session), sources, quickAnswer);
    if (!selected) {
        return selected.error();
    }
    Result<PortalResults> started = session->start(screenCastInterface, dialogTimeout);
    if (!started) {
        return started.error();
    }
    // A successful Start may still carry no stream; it is turned into an error here, so a session
    // returned from this function has at least one.
    if (started->streams.empty()) {
        return portalError("the desktop shared no monitor");
    }
    return ScreenCastSession(std::move(session.value()), std::move(started->streams),
                             std::move(started->restoreToken));
}

// The arguments are the session handle and an empty options dictionary, which the method requires
// even when there is nothing to ask for.
Result<FileDescriptor> openSessionPipeWireRemote(const PortalSession& session) {
    Result<dbus::MessagePtr> reply = session.bus().call(
        portalPath, screenCastInterface, "OpenPipeWireRemote", [&](sd_bus_message* message) {
            const int result = sessionArgument(session)(message);
            return result < 0 ? result : dbus::appendOptions(message, {});
        });
    if (!reply) {
        return reply.error();
    }
    // Reading the handle only borrows it: the number stays valid as long as the reply lives, which
    // is until this function returns.
    int fd = -1;
    const int result = sd_bus_message_read_basic(reply->get(), 'h', &fd);
    if (result < 0) {
        return dbus::errnoError("cannot read the PipeWire descriptor", result);
    }
    // The descriptor belongs to the message: keep a copy of our own.
    FileDescriptor owned(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    // The copy is numbered 3 or higher, so it cannot land on standard input, output or error even
    // if one of them is closed, and close-on-exec keeps it out of programs started later.
    if (!owned.valid()) {
        return dbus::errnoError("cannot keep the PipeWire descriptor", errno);
    }
    return owned;
}

} // namespace zentu::portal
