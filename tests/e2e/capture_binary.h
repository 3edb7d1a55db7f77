#pragma once

#include "tests/support/process.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::e2e {

// How one run of zentu-capture ended and what it wrote.
struct CaptureRun {
    std::optional<test::ExitStatus> status; // none: it did not end in time (it was killed)
    std::string out;
    std::string err;
};

// Where the build put zentu-capture.
std::string captureBinary();

// Starts zentu-capture with the arguments; DISPLAY is set to the display, or removed when none;
// WAYLAND_DISPLAY to `waylandDisplay`, removed when none. stdin stays open for the test to write.
std::unique_ptr<test::Process>
startCapture(const std::optional<std::string>& display, std::vector<std::string> arguments,
             const std::optional<std::string>& waylandDisplay = std::nullopt);

// Runs zentu-capture to its end with the given stdin and collects its output.
CaptureRun runCapture(const std::optional<std::string>& display, std::vector<std::string> arguments,
                      const std::string& input = {},
                      const std::optional<std::string>& waylandDisplay = std::nullopt,
                      std::chrono::milliseconds timeout = test::patience);

} // namespace zentu::e2e

// Every end-to-end test needs the binary: without it the test fails at once, saying so.
#define ZENTU_REQUIRE_CAPTURE_BINARY()                                                             \
    do {                                                                                           \
        if (::zentu::e2e::captureBinary().empty()) {                                               \
            FAIL() << "zentu-capture is not built in this tree (no app/ target)";                  \
        }                                                                                          \
    } while (false)
