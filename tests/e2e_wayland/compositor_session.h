#pragma once

// A private headless compositor for the Wayland end-to-end tests, and the children that run on
// it. wlroots compositors refuse to run as root, so when the tests run as root (CI) the session
// runs everything as an unprivileged user it creates if needed ("zentu-wayland"), with a runtime
// directory of that user's own (mode 0700). The binaries under test are copied into that
// directory, so the user can run them wherever the build tree lies. Everything started is ended
// by its process id.

#include "tests/support/process.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentu::wayland_e2e {

// One output the session sets up: connector name, mode (its own pixels), position in the layout
// (logical pixels) and scale.
struct OutputLayout {
    std::string name;
    int width = 0, height = 0, x = 0, y = 0;
    double scale = 1.0;

    // The output's size in the layout: its mode divided by its scale.
    int layoutWidth() const { return static_cast<int>(width / scale); }
    int layoutHeight() const { return static_cast<int>(height / scale); }
};

// The two outputs of the wlroots suite: different sizes, side by side, the second lower.
const std::vector<OutputLayout>& twoOutputs();

class CompositorSession {
  public:
    // Headless sway with the outputs; none, with the reason in *why, when sway is not installed
    // (a CI run then fails instead of skipping).
    static std::unique_ptr<CompositorSession> startSway(const std::vector<OutputLayout>& outputs,
                                                        std::string* why);
    // Headless weston, which offers none of the wlroots globals.
    static std::unique_ptr<CompositorSession> startWeston(std::string* why);
    ~CompositorSession();
    CompositorSession(const CompositorSession&) = delete;
    CompositorSession& operator=(const CompositorSession&) = delete;

    // Starts a program on the compositor as the session's user, with WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR and (on sway) SWAYSOCK set and DISPLAY removed. `program` is a path: a
    // binary of the build is copied into the runtime directory first.
    std::unique_ptr<test::Process> start(const std::string& program, std::vector<std::string> args,
                                         test::ProcessOptions base = {}) const;
    // What a program on the compositor finds in its environment: WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR, HOME and SWAYSOCK set (or removed), DISPLAY removed.
    std::map<std::string, std::optional<std::string>> environment() const;
    // Runs a program to its end and gives its stdout; none when it failed.
    std::optional<std::string> run(const std::string& program, std::vector<std::string> args) const;
    // Runs `swaymsg` with the arguments; none when it failed.
    std::optional<std::string> swaymsg(std::vector<std::string> args) const;

    // The compositor's process id, for tests that kill it (by this id only).
    pid_t compositorPid() const;
    // Starts sway again, with the same outputs and display name, after the test killed it;
    // false, with the reason in *why, when it does not come up. Programs started before keep
    // the SWAYSOCK of the compositor that ended.
    bool restartSway(std::string* why);

    // The zentu-capture binary under test, the test client and the keyboard client, as the
    // session's user runs them.
    std::string captureBinary() const;
    std::string clientBinary() const;
    std::string keyboardBinary() const;

    // The session user's runtime directory, also its HOME; removed with the session.
    const std::string& runtimeDirectory() const { return runtimeDir_; }

  private:
    CompositorSession() = default;
    bool prepareUser(std::string* why);
    bool launchSway(std::string* why);
    bool waitForSockets(bool wantSwaySocket, std::string* why);
    std::string installed(const std::string& path) const;
    std::vector<std::string> asUser(std::vector<std::string> argv) const;

    std::optional<uid_t> uid_;
    gid_t gid_ = 0;
    std::string runtimeDir_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    std::vector<OutputLayout> swayOutputs_;
    std::unique_ptr<test::Process> compositor_;
};

// The full path of a program on PATH (or in the system directories); empty when there is none.
std::string findProgram(const std::string& program);

// Whether sway and swaymsg are installed.
bool swayInstalled();

// Whether a missing compositor must fail the test instead of skipping it: on CI it must.
bool compositorRequired();

} // namespace zentu::wayland_e2e
