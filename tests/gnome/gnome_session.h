#pragma once

#include "tests/support/process.h"

#include <memory>
#include <string>
#include <vector>

namespace zentu::test {

// A private GNOME-like desktop for one test suite: its own session bus (dbus-daemon), PipeWire
// and WirePlumber, mutter headless on a virtual monitor of the given size, and the desktop portal
// with its GNOME and GTK backends, all sharing a private XDG_RUNTIME_DIR. The constructor points
// this test process at them (DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
// XDG_STATE_HOME), so the code under test finds them as it would on a desktop. The destructor
// stops every process it started, by process id, and removes the directories.
class GnomeSession {
  public:
    // How mutter lays out scaled monitors: in their own pixels (its default), or in logical
    // pixels (the experimental feature "scale-monitor-framebuffer").
    enum class Layout { physical, logical };
    // Where mutter puts new windows: by its own placement (near the corner on an empty desktop,
    // as mutter 43 does), or in the middle of the monitor (as newer mutter does).
    enum class Placement { automatic, centred };

    // Throws std::runtime_error when a part does not come up.
    GnomeSession(int monitorWidth, int monitorHeight, Layout layout = Layout::physical,
                 Placement placement = Placement::automatic);
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    int monitorWidth() const { return width_; }
    int monitorHeight() const { return height_; }
    // The session's private directory (removed with the session), for files a test's clients read.
    const std::string& directory() const { return root_; }
    // Where the restore tokens of the code under test go ($XDG_STATE_HOME/zentu-capture).
    std::string tokenDirectory() const;
    // The environment every child of the session gets, for starting the binary under test.
    const std::map<std::string, std::optional<std::string>>& environment() const {
        return environment_;
    }

    // Stops the portal and starts it again (a fresh portal forgets every session, as after a
    // restart of the desktop).
    void restartPortal();
    // PipeWire's process id, for a test that kills it (by this id only).
    pid_t pipeWirePid() const;
    // After the test killed PipeWire: stops WirePlumber, and starts both again on the same
    // socket. Throws std::runtime_error when PipeWire does not come back.
    void restartPipeWire();

  private:
    Process& start(std::vector<std::string> argv);
    void startPortal();
    void stopAll();

    int width_;
    int height_;
    std::string root_;
    std::map<std::string, std::optional<std::string>> environment_;
    std::unique_ptr<Process> bus_;
    // Started in order (PipeWire, WirePlumber, mutter), stopped in reverse.
    std::vector<std::unique_ptr<Process>> services_;
    std::vector<std::unique_ptr<Process>> portal_;
};

} // namespace zentu::test
