#pragma once

#include <xcb/xcb.h>

namespace zentu::x11 {

// Holds the X server for one connection: while it lives the server serves no other client, so a
// picture taken in several requests shows one moment. Keep it short; it is released on
// destruction, and by the server when the connection ends.
class ServerGrab {
  public:
    explicit ServerGrab(xcb_connection_t* connection) : connection_(connection) {
        xcb_grab_server(connection_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;
    ~ServerGrab() {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }

  private:
    xcb_connection_t* connection_;
};

} // namespace zentu::x11
