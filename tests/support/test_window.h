#pragma once

#include "tests/support/process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zentu::test {

// One window of zentu-testwin on the test's display, alive while this object lives. The
// constructor returns once the window is mapped and drawn.
class TestWindow {
  public:
    // Starts zentu-testwin with the given options (see zentu-testwin --help) and waits for its
    // "ready" line; throws std::runtime_error with the client's stderr when it does not come.
    TestWindow(const std::string& display, std::vector<std::string> arguments);
    // Ends the client by its pid.
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // The X id of the client's window.
    std::uint32_t id() const { return id_; }
    // Repaints the window in one colour (0xRRGGBB); true once the server has drawn it.
    bool setColor(std::uint32_t rgb);
    // Unmaps the window; true once the server has done it.
    bool hide();
    // The next line the client printed ("button ...", "scrolled ..."); none after the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = patience);
    // The client process, for anything else.
    Process& process() { return *process_; }

  private:
    std::unique_ptr<Process> process_;
    std::uint32_t id_ = 0;
};

// Where the build put zentu-testwin.
std::string testWindowBinary();

} // namespace zentu::test
