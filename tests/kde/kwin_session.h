#pragma once

#include "tests/support/process.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::test {

// A private headless KDE Plasma session for one test suite: its own session bus (dbus-daemon),
// PipeWire and WirePlumber, and KWin on its virtual backend with `outputCount` outputs of the
// given size side by side, all sharing a private XDG_RUNTIME_DIR and home. KWin runs from a copy
// of its binary: Debian installs it with a file capability that an exec outside the capability
// bounding set (a container, CI) is refused for. The constructor points this test process at
// the session (DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, WAYLAND_DISPLAY, XDG_DATA_HOME ...);
// the destructor stops every process it started, by process id, and removes the directories.
class KWinSession {
  public:
    // Throws std::runtime_error when a part does not come up.
    // `scale` is KWin's scale for every output (its --scale).
    KWinSession(int outputWidth, int outputHeight, int outputCount = 1, double scale = 1.0);
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    int outputWidth() const { return width_; }
    int outputHeight() const { return height_; }
    // The environment every child of the session gets, for starting the binary under test.
    const std::map<std::string, std::optional<std::string>>& environment() const {
        return environment_;
    }

    // Writes a .desktop file in the session's applications folder (what the package installs
    // in /usr/share/applications) that names `executable` with the keys KWin reads; KWin
    // notices it within a few seconds.
    void authorise(const std::string& executable);
    // Removes that file again.
    void revokeAuthorisation();

    // Starts the desktop portal with its KDE backend (and the permission store), for a binary
    // KWin has not authorised; the destructor stops them with the rest.
    void startPortal();

  private:
    Process& start(std::vector<std::string> argv);
    void stopAll();

    int width_;
    int height_;
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> environment_;
    std::unique_ptr<Process> bus_;
    // Started in order, stopped in reverse.
    std::vector<std::unique_ptr<Process>> services_;
};

} // namespace zentu::test
