#pragma once

// A private Xvfb for one test: started on a free display number, stopped (by its pid) when the
// object goes.

#include <string>
#include <sys/types.h>
#include <vector>

namespace zentu::x11::testing {

class XvfbServer {
  public:
    // Starts Xvfb with the given screens ("1024x768x24" each) and waits until it reports its
    // display number (-displayfd), so no sleep is needed.
    explicit XvfbServer(const std::vector<std::string>& screens = {"1024x768x24"},
                        const std::vector<std::string>& extraArguments = {});
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // ":N", empty when the server did not start.
    const std::string& display() const { return display_; }
    // Ends the server now (to test a connection that breaks).
    void stop();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program running on a display (a window manager) for one test, ended by its pid.
class DisplayProgram {
  public:
    DisplayProgram(const std::string& display, const std::vector<std::string>& argv);
    DisplayProgram(const DisplayProgram&) = delete;
    DisplayProgram& operator=(const DisplayProgram&) = delete;
    ~DisplayProgram();
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// Runs a program with DISPLAY set for it alone and returns its exit status (-1 if it could not
// run).
int runWithDisplay(const std::string& display, const std::vector<std::string>& argv);

} // namespace zentu::x11::testing
