#pragma once

// A private Xvfb for one test, and the small process helpers the stream tests need.

#include <string>
#include <sys/types.h>
#include <vector>

namespace zentu::x11::test {

// Starts `Xvfb -displayfd` with the given screens ("WxHxD" each) and extra arguments, waits
// until it reports its display number (so it accepts connections) and points DISPLAY at it. The
// destructor ends the server by its pid. Throws std::runtime_error when the server does not come
// up.
class PrivateXvfb {
  public:
    explicit PrivateXvfb(const std::vector<std::string>& screens,
                         const std::vector<std::string>& extraArguments = {});
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    // ":N".
    const std::string& display() const { return display_; }
    // Kills the server at once (SIGKILL) and reaps it, as a crash would end it.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a program (searched in PATH, its output discarded) to its end; its exit code, or -1 when it
// could not run or was killed.
int runProgram(const std::vector<std::string>& argv);

} // namespace zentu::x11::test
