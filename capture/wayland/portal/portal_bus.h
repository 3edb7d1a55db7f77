#pragma once

// The session bus connection to the desktop portal, and the portal's request pattern: a call
// returns a Request object at once, and the answer (after the user's dialog, if any) comes later
// as that object's Response signal.

#include "capture/common/wake_signal.h"
#include "capture/result.h"
#include "capture/wayland/dbus/bus_owners.h"
#include "capture/wayland/dbus/vardict.h"
#include "capture/wayland/portal/portal_results.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zentu::portal {

inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

// Appends a call's arguments that come before its options; a negative errno on failure.
using ArgumentWriter = std::function<int(sd_bus_message*)>;

// One connection to the session bus, used from one thread at a time.
class PortalBus {
  public:
    // Connects to the user's session bus (DBUS_SESSION_BUS_ADDRESS, else the user's default).
    // Once `giveUp` is notified (from any thread), waits for the user's answer end at once.
    static Result<std::unique_ptr<PortalBus>>
    connectToSessionBus(std::shared_ptr<const WakeSignal> giveUp = nullptr);

    sd_bus* bus() const { return bus_.get(); }

    // Calls a portal method whose answer comes as a Response signal, and waits for it at most
    // `timeout`. The options get a handle_token of their own. A refusal, an answer other than
    // success, or no answer in time (or before the give-up signal) is an error value; a request
    // left unanswered is closed, so its dialog goes away.
    Result<PortalResults> request(const char* interface, const char* method,
                                  const ArgumentWriter& leadingArguments, dbus::Options options,
                                  std::chrono::milliseconds timeout);

    // Calls a method that answers at once, and gives its reply.
    Result<dbus::MessagePtr> call(const char* path, const char* interface, const char* method,
                                  const ArgumentWriter& arguments);

    // Calls a method whose answer nobody needs: the call is written out before this returns,
    // without waiting for the portal to act on it.
    Status send(const char* path, const char* interface, const char* method,
                const ArgumentWriter& arguments);

    // The "version" property of a portal interface; 0 when the portal does not offer it.
    Result<std::uint32_t> interfaceVersion(const char* interface);

    // A token no earlier call on this connection used, for request and session handles.
    std::string newToken() { return "zentu" + std::to_string(++nextToken_); }

    // Lets sd-bus handle whatever has arrived (signals for match slots), without waiting.
    Status dispatchPending();

  private:
    // A request on its way: the path its Response comes on, the match watching it, and the
    // Response once it came. Held by pointer: the match keeps the address of `response`.
    struct PendingRequest {
        std::string path;
        dbus::SlotPtr watch;
        dbus::MessagePtr response;
    };

    // The request pattern's steps: call the method with a handle_token, watching the path the
    // Response will come on; wait for it; close a request nobody answered.
    Result<std::unique_ptr<PendingRequest>> sendRequest(const char* interface, const char* method,
                                                        const ArgumentWriter& leadingArguments,
                                                        dbus::Options options);
    // Watches `path` for the request's Response (replacing an earlier watch).
    Status subscribe(PendingRequest& pending, std::string path);
    // Waits for the Response until `timeout` passes or the give-up signal comes; then closes the
    // request and says which of the two ended it.
    Status awaitResponse(PendingRequest& pending, std::chrono::milliseconds timeout);
    // Closes the request, so its dialog goes away, without waiting for the portal to act.
    void cancel(const PendingRequest& pending);

    // A method call to the portal with its arguments written, not yet sent.
    Result<dbus::MessagePtr> newCall(const char* path, const char* interface, const char* method,
                                     const ArgumentWriter& arguments);

    PortalBus(dbus::BusPtr bus, std::shared_ptr<const WakeSignal> giveUp)
        : bus_(std::move(bus)), giveUp_(std::move(giveUp)) {}

    bool givenUp() const;
    // Waits until the bus has something to process, the give-up signal comes or `limit` passes.
    Status waitForBus(std::chrono::microseconds limit) const;

    dbus::BusPtr bus_;
    std::shared_ptr<const WakeSignal> giveUp_;
    std::uint64_t nextToken_ = 0;
};

// True when the session bus can be reached and the desktop portal runs on it or can be started
// through it.
bool portalReachable();

// The object path of the Request a call with `handleToken` creates for the sender whose unique
// bus name is `uniqueName` (":1.42" gives ".../request/1_42/<token>").
std::string requestPath(std::string_view uniqueName, std::string_view handleToken);

} // namespace zentu::portal
