#pragma once

// One headless sway with two outputs per test program, and helpers to open windows of the
// tests' own client on a chosen output and to talk to zentu-capture on it.

#include "tests/e2e_wayland/compositor_session.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::wayland_e2e {

// How one run of zentu-capture ended and what it wrote.
struct CaptureRun {
    std::optional<test::ExitStatus> status;
    std::string out;
    std::string err;
};

// Runs zentu-capture on the session to its end, with `input` on its stdin.
CaptureRun runCapture(const CompositorSession& session, std::vector<std::string> args,
                      const std::string& input = {});

class WlrootsTest : public testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { session.reset(); }
    void SetUp() override;

    // Opens a window of the test client on the output and waits until it shows at `width` x
    // `height` (tiled windows fill their output). The window closes when the process goes.
    std::unique_ptr<test::Process> openWindow(const std::string& outputName,
                                              std::vector<std::string> args, int width, int height);
    // Runs zentu-capture to its end.
    CaptureRun capture(std::vector<std::string> args, const std::string& input = {});
    // Starts zentu-capture --server.
    std::unique_ptr<test::Process> startServer();

    static inline std::unique_ptr<CompositorSession> session;
    static inline std::string whyNoSession;
};

using test::awaitLine;

} // namespace zentu::wayland_e2e
