#pragma once

// One connection to a Wayland compositor and the globals it offers. A global is a service the
// compositor announces by interface name and version (an output, the shared-memory factory, the
// screencopy manager ...); a client binds the ones it uses.

#include "capture/result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_interface;

namespace zentu::wayland {

// One announced global.
struct Global {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
};

// Owns a libwayland connection and its registry; disconnects on destruction. Not thread-safe: one
// thread at a time uses it.
class Connection {
  public:
    // Connects to the compositor WAYLAND_DISPLAY names (in XDG_RUNTIME_DIR) and learns its
    // globals. Fails when WAYLAND_DISPLAY is unset or empty: libwayland would otherwise try
    // "wayland-0" on its own.
    static Result<std::unique_ptr<Connection>> open();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    wl_display* display() const { return display_; }

    // The globals announced and not yet withdrawn, as of the last round trip.
    const std::vector<Global>& globals() const { return globals_; }
    // The newest announced global of that interface; null when there is none.
    const Global* find(std::string_view interface) const;
    // Binds a global at min(its version, maxVersion); null when the interface is not offered.
    void* bind(const wl_interface& interface, std::uint32_t maxVersion,
               std::uint32_t* boundVersion = nullptr) const;
    // Binds the global with this registry name.
    void* bindName(const Global& global, const wl_interface& interface,
                   std::uint32_t maxVersion) const;

    // Sends every queued request and waits until the compositor has handled them and every event
    // they caused has been dispatched.
    Status roundtrip() const;
    // Dispatches events as they come until `done()` is true or the connection fails.
    template <class Predicate> Status dispatchUntil(Predicate done) const {
        while (!done()) {
            if (Status one = dispatchOnce(); !one) {
                return one;
            }
        }
        return Done{};
    }
    // Sends queued requests and waits for at least one event batch, dispatching it.
    Status dispatchOnce() const;
    // Sends queued requests, then waits until events arrive (and dispatches them), `wakeFd`
    // becomes readable, or the timeout passes (negative: no timeout).
    Status dispatchOrWake(int wakeFd, int timeoutMilliseconds) const;
    // Done while the connection works, else why it broke (a protocol error names the object).
    Status alive() const;

  private:
    explicit Connection(wl_display* display);
    static void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry*, std::uint32_t name);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
};

} // namespace zentu::wayland
