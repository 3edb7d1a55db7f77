#pragma once

// One open X connection with what was learnt about the server when it opened: its screens, the
// extensions present, the interned atoms and whether its pixel layout can be copied as BGRX.

#include "capture/content.h"
#include "capture/result.h"
#include "capture/x11/atoms.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Which extensions the server offers, at the versions this program uses.
struct Extensions {
    bool randr = false;         // RandR 1.2 or later: CRTCs, primary output
    bool randrMonitors = false; // RandR 1.5 or later: GetMonitors
    bool shm = false;           // MIT-SHM: grabs into shared memory
    bool shmFd = false;         // MIT-SHM 1.2: segments passed as file descriptors (memfd)
    bool xtest = false;         // XTEST: synthetic pointer and wheel input
    bool composite = false;     // Composite 0.2 or later: window pixmaps under covering windows
    // The name and version ("1.6") of each of these the server answered for, for the report.
    std::vector<std::pair<std::string, std::string>> versions;
};

// Owns an xcb connection; closes it on destruction.
class Connection {
  public:
    // Opens the display named by DISPLAY (xcb reads it) and learns the server's features.
    static Result<std::unique_ptr<Connection>> open();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // The xcb connection, for requests; owned by this object.
    xcb_connection_t* get() const { return connection_; }
    // The screen xcb chose from DISPLAY (":0.1" gives 1).
    int defaultScreen() const { return defaultScreen_; }
    // Every screen of the connection, by number; the pointers live as long as the connection.
    const std::vector<xcb_screen_t*>& screens() const { return screens_; }
    // The extensions the server offers at the versions this program uses.
    const Extensions& extensions() const { return extensions_; }
    // The atoms interned when the connection opened.
    const Atoms& atoms() const { return atoms_; }
    // Done when grabbed rows are BGRX as zentu::Image stores them, else what differs.
    const Status& pixelFormat() const { return pixelFormat_; }
    // Done when the display can be grabbed on this connection: the pixel format is one we grab
    // and the display's screen exists ("display 66 is on screen 2, which does not exist").
    Status checkCapturable(const Display& display) const;
    // Done while the connection works, else the lost-connection error.
    Status alive() const;
    // Frees whatever arrived unasked (errors of unchecked requests), so nothing piles up.
    void discardEvents() const;

  private:
    Connection(xcb_connection_t* connection, int defaultScreen);

    xcb_connection_t* connection_;
    int defaultScreen_;
    std::vector<xcb_screen_t*> screens_;
    Extensions extensions_;
    Atoms atoms_;
    Status pixelFormat_ = Done{};
};

} // namespace zentu::x11
