/*
 * Runs the capture binary against a display and turns its output into values for tests: a decoded
 * screenshot, or a window's rectangle found by name in a JSON list.
 */
#include "tests/e2e_apps/real_apps.h"

#include "tests/e2e/capture_binary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::e2e {

test::DecodedImage rootScreenshot(const std::string& display) {
    const CaptureRun run = runCapture(display, {});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    return test::decodePng(run.out).value_or(test::DecodedImage{});
}

std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name) {
    const CaptureRun run = runCapture(display, {"--windowlist"});
    // With exceptions off, malformed or empty output parses to a discarded value, which fails the
    // array check below and gives nullopt.
    const auto windows = nlohmann::json::parse(run.out, nullptr, false);
    if (!windows.is_array()) {
        return std::nullopt;
    }
    for (const auto& window : windows) {
        if (window.value("name", "") == name) {
            // Fractions are cut toward zero, so 10.9 becomes 10; a missing key counts as 0.
            return test::RootRect{
                static_cast<int>(window.value("x", 0.0)), static_cast<int>(window.value("y", 0.0)),
                static_cast<int>(window.value("w", 0.0)), static_cast<int>(window.value("h", 0.0))};
        }
    }
    return std::nullopt;
}

} // namespace zentu::e2e
