#include "tests/e2e_apps/real_apps.h"

#include "tests/e2e/capture_binary.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace zentu::e2e {
namespace {

// Two instances of one application may draw a glyph's anti-aliased edge a few levels apart (xterm:
// one pixel 9 levels off in a row of an otherwise equal line); the capture's own tolerance.
constexpr int antiAliasingTolerance = 24;

} // namespace

std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name) {
    const CaptureRun run = runCapture(display, {"--windowlist"});
    const auto windows = nlohmann::json::parse(run.out, nullptr, false);
    if (!windows.is_array()) {
        return std::nullopt;
    }
    for (const auto& window : windows) {
        if (window.value("name", "") == name) {
            return test::RootRect{
                static_cast<int>(window.value("x", 0.0)), static_cast<int>(window.value("y", 0.0)),
                static_cast<int>(window.value("w", 0.0)), static_cast<int>(window.value("h", 0.0))};
        }
    }
    return std::nullopt;
}

RowComparison compareRows(const test::DecodedImage& stitched, const test::DecodedImage& reference,
                          int referenceX, int referenceY, int rows) {
    RowComparison comparison;
    const int width = std::min(stitched.width, reference.width - referenceX);
    for (int y = 0; y < rows; ++y) {
        ++comparison.comparedRows;
        bool equal = y < stitched.height && referenceY + y < reference.height;
        for (int x = 0; x < width && equal; ++x) {
            equal = test::near(stitched.at(x, y), reference.at(referenceX + x, referenceY + y),
                               antiAliasingTolerance);
        }
        comparison.equalRows += equal ? 1 : 0;
        if (!equal) {
            auto& runs = comparison.differingRuns;
            if (!runs.empty() && runs.back().second + 1 == y) {
                runs.back().second = y;
            } else {
                runs.emplace_back(y, y);
            }
        }
    }
    return comparison;
}

} // namespace zentu::e2e
