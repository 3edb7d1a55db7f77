#pragma once

#include "tests/support/process.h"

#include <memory>
#include <string>
#include <vector>

namespace zentu::test {

// A private Xvfb for one test suite, on a display number the server picks itself. It reports the
// number through a pipe once it accepts connections, so nothing sleeps. Started with -noreset, so
// RandR monitors set with xrandr survive the last client. The destructor stops the window manager
// and the server by their pids.
class XvfbServer {
  public:
    // Starts Xvfb with one screen per "WxHxD" entry, plus any extra arguments; throws
    // std::runtime_error when it does not come up.
    explicit XvfbServer(std::vector<std::string> screens = {"1024x768x24"},
                        std::vector<std::string> extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The display string for DISPLAY, ":N".
    const std::string& display() const { return display_; }
    // The server's process id, for tests that stop or kill the server on purpose.
    pid_t serverPid() const { return server_->pid(); }
    // Kills the server at once (SIGKILL) and reaps it, as a crash would end it.
    void kill();

    // Runs the openbox window manager on this display and waits until it has announced itself
    // (_NET_SUPPORTING_WM_CHECK on the root); throws std::runtime_error when it does not.
    void startWindowManager();
    // Stops the window manager, if one runs.
    void stopWindowManager();

  private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string display_;
};

// An X server started by startXServer, and the display it reported (":N"; empty when it reported
// none: it died first or took too long).
struct StartedXServer {
    std::unique_ptr<Process> process;
    std::string display;
};
// Starts an X server whose arguments ask it to write its display number to descriptor 3
// (-displayfd 3), with no stdin or stdout, and waits for the number, so nothing sleeps.
StartedXServer startXServer(ProcessOptions options);

// Runs /usr/bin/<argv[0]> with DISPLAY set to `display` for it alone, its output discarded, to
// its end; its exit code, or -1 when it could not run, was killed or did not end in time.
int runWithDisplay(const std::string& display, const std::vector<std::string>& argv);

// Starts picom on `display` with the xrender backend and the extra arguments, and waits until it
// owns the compositing selection of screen 0; throws std::runtime_error when it does not. The
// process ends (by its pid) when the returned object goes.
std::unique_ptr<Process> startCompositor(const std::string& display,
                                         const std::vector<std::string>& extraArguments = {});

// A display string no X server serves: no socket and no lock file exists for its number.
std::string unservedDisplay();

} // namespace zentu::test
