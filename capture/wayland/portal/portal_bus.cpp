/*
 * Talks to the portal over one sd-bus connection in two ways: plain calls, whose reply is the
 * answer, and requests, whose answer is a later Response signal. request() sends the call, waits,
 * then reads the Response, which a match callback stores in the PendingRequest while awaitResponse
 * runs sd_bus_process. Calls to portal methods get their message from newCall. The give-up signal
 * ends a wait for the user's answer, but does not cut short a plain call.
 */
#include "capture/wayland/portal/portal_bus.h"

#include "capture/common/interruptible_wait.h"
#include "capture/wayland/dbus/bus_error.h"
#include "capture/wayland/dbus/session_bus.h"
#include "capture/wayland/portal/portal_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string_view>

namespace zentu::portal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* requestInterface = "org.freedesktop.portal.Request";
// How long a method that answers at once may take before the call counts as failed.
constexpr std::uint64_t callTimeoutMicroseconds = 10'000'000;

// Keeps the Response signal of one request when it arrives.
int keepResponse(sd_bus_message* message, void* userdata, sd_bus_error*) {
    // Takes a reference of its own, since sd-bus drops its one after the callback. The non-null
    // pointer is also what ends the loop in awaitResponse.
    static_cast<dbus::MessagePtr*>(userdata)->reset(sd_bus_message_ref(message));
    return 0;
}

// Called for nonzero codes only: 1 is worded as the user's refusal, 2 and any other value as the
// portal's ending. The code itself is kept in the error.
Error responseError(std::uint32_t code) {
    // 1: the user cancelled the dialog; 2: the request ended some other way (e.g. the portal
    // could not show the dialog).
    std::string text = notGrantedText;
    text += code == 1 ? " (the user refused)" : " (the portal ended the request)";
    return portalError(std::move(text), ErrorKind::notGranted, static_cast<int>(code));
}

// The outcome a Response carries: 0 is success with its results; 1 the user cancelled the
// dialog; 2 the request ended some other way (e.g. the portal could not show the dialog).
Result<PortalResults> readResponse(sd_bus_message* response) {
    // The code must be read first: reading moves the message on to the results, which readResults
    // takes from there.
    std::uint32_t code = 0;
    const int result = sd_bus_message_read(response, "u", &code);
    if (result < 0) {
        return dbus::errnoError("cannot read the portal's answer", result);
    }
    if (code != 0) {
        return responseError(code);
    }
    return readResults(response);
}

} // namespace

std::string requestPath(std::string_view uniqueName, std::string_view handleToken) {
    // Object paths allow neither colons nor dots, so the leading colon is dropped and dots become
    // underscores: ":1.42" with token "zentu1" ends in "/request/1_42/zentu1". The result must
    // equal the path the portal builds, or the Response is missed.
    std::string sender(uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0));
    for (char& c : sender) {
        if (c == '.') {
            c = '_';
        }
    }
    return std::string(portalPath) + "/request/" + sender + "/" + std::string(handleToken);
}

// Opens a connection of its own, closed on return, and asks two questions: can the bus start the
// portal, and if that is not confirmed, does it already run? The second finds a portal that was
// started without being activatable.
bool portalReachable() {
    const Result<dbus::BusPtr> bus = dbus::openSessionBus("the portal");
    if (!bus) {
        return false;
    }
    dbus::BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", error.get(), &reply,
                           "") >= 0) {
        const dbus::MessagePtr names(reply);
        char** list = nullptr;
        if (sd_bus_message_read_strv(reply, &list) >= 0 && list != nullptr) {
            bool found = false;
            // Runs to the end even after a match, because each string, like the array itself,
            // belongs to the caller and must be freed.
            for (char** name = list; *name != nullptr; ++name) {
                found = found || std::string_view(*name) == portalService;
                std::free(*name);
            }
            std::free(list);
            if (found) {
                return true;
            }
        }
    }
    // The first reply has been released by now, so the pointer is cleared, and the second call
    // gets an error object that the first has not filled.
    reply = nullptr;
    dbus::BusError ownerError;
    if (sd_bus_call_method(bus->get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", ownerError.get(), &reply, "s",
                           portalService) < 0) {
        return false;
    }
    const dbus::MessagePtr owned(reply);
    // sd-bus writes a D-Bus boolean into an int; a bool here would be too small.
    int hasOwner = 0;
    return sd_bus_message_read(reply, "b", &hasOwner) >= 0 && hasOwner != 0;
}

Result<std::unique_ptr<PortalBus>>
PortalBus::connectToSessionBus(std::shared_ptr<const WakeSignal> giveUp) {
    Result<dbus::BusPtr> bus = dbus::openSessionBus("the portal");
    if (!bus) {
        return bus.error();
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<PortalBus>(new PortalBus(std::move(bus.value()), std::move(giveUp)));
}

bool PortalBus::givenUp() const {
    if (!giveUp_) {
        return false;
    }
    pollfd signal{giveUp_->fd(), POLLIN, 0};
    // A zero timeout makes this a look, not a wait. The signal is not read, so it stays set and
    // later checks see it too.
    return ::poll(&signal, 1, 0) > 0 && (signal.revents & POLLIN) != 0;
}

// Success says only that waiting is over, not why: the bus, the signal, the limit or an
// interrupted poll may have ended it. The caller must check its own conditions again.
Status PortalBus::waitForBus(std::chrono::microseconds limit) const {
    const int fd = sd_bus_get_fd(bus());
    if (fd < 0) {
        return dbus::errnoError("lost the session bus while waiting for the desktop", fd,
                                ErrorKind::displayGone);
    }
    // Asked anew for each wait, because sd-bus wants to write as well as read while it has unsent
    // data.
    const int events = sd_bus_get_events(bus());
    if (events < 0) {
        return dbus::errnoError("lost the session bus while waiting for the desktop", events,
                                ErrorKind::displayGone);
    }
    // sd-bus may want to run again by a time of its own (a method call's timeout), given on the
    // monotonic clock in microseconds: steady_clock's clock.
    std::uint64_t busDeadline = 0;
    // UINT64_MAX means sd-bus has no deadline. Otherwise the wait is cut to it: a deadline of
    // 5,000,000 at time 4,800,000 leaves 200,000 microseconds, so a limit of one second becomes
    // 200 ms. A deadline already past gives zero, and poll returns at once.
    if (sd_bus_get_timeout(bus(), &busDeadline) >= 0 && busDeadline != UINT64_MAX) {
        const std::chrono::microseconds untilBus =
            std::chrono::microseconds(busDeadline) -
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
        limit = std::min(limit, std::max(untilBus, std::chrono::microseconds::zero()));
    }
    // poll skips an entry whose descriptor is -1, so no separate case is needed without a give-up
    // signal.
    pollfd watched[2] = {{fd, static_cast<short>(events), 0},
                         {giveUp_ ? giveUp_->fd() : -1, POLLIN, 0}};
    if (::poll(watched, 2, pollMillisecondsUntil(Clock::now() + limit)) < 0 && errno != EINTR) {
        return dbus::errnoError("lost the session bus while waiting for the desktop", -errno,
                                ErrorKind::displayGone);
    }
    return Done{};
}

Result<dbus::MessagePtr> PortalBus::newCall(const char* path, const char* interface,
                                            const char* method, const ArgumentWriter& arguments) {
    sd_bus_message* raw = nullptr;
    int result =
        sd_bus_message_new_method_call(bus(), &raw, portalService, path, interface, method);
    // Owned before any check, so the message is released also when writing its arguments fails.
    dbus::MessagePtr message(raw);
    if (result >= 0) {
        result = arguments(message.get());
    }
    if (result < 0) {
        return dbus::errnoError("cannot build " + std::string(interface) + "." + method, result);
    }
    return message;
}

Result<dbus::MessagePtr> PortalBus::call(const char* path, const char* interface,
                                         const char* method, const ArgumentWriter& arguments) {
    const std::string what = std::string(interface) + "." + method;
    Result<dbus::MessagePtr> message = newCall(path, interface, method, arguments);
    if (!message) {
        return message;
    }
    dbus::BusError error;
    sd_bus_message* reply = nullptr;
    // Blocks for up to 10 seconds. Signals that arrive meanwhile, such as an early Response, are
    // queued by sd-bus until sd_bus_process runs.
    int result = sd_bus_call(bus(), message->get(), callTimeoutMicroseconds, error.get(), &reply);
    if (result < 0) {
        return dbus::busCallError(what, result, error);
    }
    return dbus::MessagePtr(reply);
}

Status PortalBus::send(const char* path, const char* interface, const char* method,
                       const ArgumentWriter& arguments) {
    Result<dbus::MessagePtr> message = newCall(path, interface, method, arguments);
    if (!message) {
        return message.error();
    }
    // Marks the call as needing no reply, so the portal need not send one.
    int result = sd_bus_message_set_expect_reply(message->get(), 0);
    if (result >= 0) {
        result = sd_bus_send(bus(), message->get(), nullptr);
    }
    if (result >= 0) {
        // sd_bus_send may only queue the message; flushing writes it out even if nobody processes
        // the bus afterwards.
        result = sd_bus_flush(bus());
    }
    if (result < 0) {
        return dbus::errnoError("cannot send " + std::string(interface) + "." + method, result);
    }
    return Done{};
}

Result<PortalResults> PortalBus::request(const char* interface, const char* method,
                                         const ArgumentWriter& leadingArguments,
                                         dbus::Options options, std::chrono::milliseconds timeout) {
    // Checked before sending, so no dialog opens after the user's answer has been given up.
    if (givenUp()) {
        return portalError(stoppedWaitingText, ErrorKind::stoppedWaiting);
    }
    Result<std::unique_ptr<PendingRequest>> pending =
        sendRequest(interface, method, leadingArguments, std::move(options));
    if (!pending) {
        return pending.error();
    }
    if (Status answered = awaitResponse(**pending, timeout); !answered) {
        return answered.error();
    }
    // Reached only once awaitResponse has succeeded, so the response is not null.
    return readResponse((*pending)->response.get());
}

Result<std::unique_ptr<PortalBus::PendingRequest>>
PortalBus::sendRequest(const char* interface, const char* method,
                       const ArgumentWriter& leadingArguments, dbus::Options options) {
    const char* uniqueName = nullptr;
    const int named = sd_bus_get_unique_name(bus(), &uniqueName);
    if (named < 0) {
        return dbus::errnoError("cannot learn this program's bus name", named);
    }
    const std::string token = newToken();
    // On the heap because the match stores the address of response: returning the pointer leaves
    // the object where it is.
    auto pending = std::make_unique<PendingRequest>();
    // Subscribed before the call, so an answer that comes at once is not lost.
    if (Status watched = subscribe(*pending, requestPath(uniqueName, token)); !watched) {
        return watched.error();
    }
    // Must be the token the watched path was built from.
    options.push_back({"handle_token", token});
    Result<dbus::MessagePtr> reply =
        call(portalPath, interface, method, [&](sd_bus_message* message) {
            const int written = leadingArguments(message);
            return written < 0 ? written : dbus::appendOptions(message, options);
        });
    if (!reply) {
        return reply.error();
    }
    // Points into the reply message, so it is valid only while reply lives; subscribe takes a
    // copy.
    const char* handle = nullptr;
    const int read = sd_bus_message_read(reply->get(), "o", &handle);
    if (read < 0) {
        return dbus::errnoError("cannot read the portal's request handle", read);
    }
    // A portal older than the handle_token convention picks its own path: watch that one.
    if (pending->path != handle) {
        if (Status watched = subscribe(*pending, handle); !watched) {
            return watched.error();
        }
    }
    return pending;
}

Status PortalBus::subscribe(PendingRequest& pending, std::string path) {
    sd_bus_slot* slot = nullptr;
    // Returns once the bus has accepted the match, which is what lets sendRequest rely on it
    // before calling. The path is moved away only afterwards, as c_str() is used here.
    const int result = sd_bus_match_signal(bus(), &slot, nullptr, path.c_str(), requestInterface,
                                           "Response", keepResponse, &pending.response);
    if (result < 0) {
        return dbus::errnoError("cannot watch the portal's answer", result);
    }
    pending.path = std::move(path);
    // Drops an earlier match only now that the new one is in place.
    pending.watch.reset(slot);
    return Done{};
}

Status PortalBus::awaitResponse(PendingRequest& pending, std::chrono::milliseconds timeout) {
    // A fixed end time, so other bus traffic that wakes the loop does not lengthen the wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!pending.response) {
        const int processed = sd_bus_process(bus(), nullptr);
        if (processed < 0) {
            return dbus::errnoError("lost the session bus while waiting for the desktop", processed,
                                    ErrorKind::displayGone);
        }
        // That step may have delivered the Response, so the loop condition is tested before
        // waiting. It also empties sd-bus's own queue first: poll cannot see messages already read
        // from the socket.
        if (processed > 0) {
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        // Read once, so the test and the error chosen below agree. If time has run out as well,
        // giving up is the reason reported.
        const bool givingUp = givenUp();
        if (left.count() <= 0 || givingUp) {
            cancel(pending);
            return givingUp ? portalError(stoppedWaitingText, ErrorKind::stoppedWaiting)
                            : portalError(notGrantedText, ErrorKind::notGranted);
        }
        if (Status waited = waitForBus(left); !waited) {
            return waited.error();
        }
    }
    return Done{};
}

void PortalBus::cancel(const PendingRequest& pending) {
    // Nobody answered (or nobody needs the answer): closing the request takes its dialog away.
    // Nothing waits for the portal to act on it; a failure leaves a dialog that times out on its
    // own, and the caller's error already says why the request ended.
    send(pending.path.c_str(), requestInterface, "Close", [](sd_bus_message*) { return 0; });
}

Result<std::uint32_t> PortalBus::interfaceVersion(const char* interface) {
    dbus::BusError error;
    std::uint32_t version = 0;
    // The type code must fit the variable behind the pointer: 'u' stores 32 unsigned bits.
    const int result = sd_bus_get_property_trivial(bus(), portalService, portalPath, interface,
                                                   "version", error.get(), 'u', &version);
    if (result < 0) {
        return dbus::busCallError(std::string("the version of ") + interface, result, error);
    }
    return version;
}

Status PortalBus::dispatchPending() {
    int result = 0;
    // One call handles a single step, so it is repeated until 0 says nothing is left; the work
    // happens in the condition and in the match callbacks.
    while ((result = sd_bus_process(bus(), nullptr)) > 0) {
    }
    if (result < 0) {
        return dbus::errnoError("lost the session bus", result, ErrorKind::displayGone);
    }
    return Done{};
}

} // namespace zentu::portal
