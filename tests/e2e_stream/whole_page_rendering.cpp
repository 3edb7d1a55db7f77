/*
 * Screenshots a window on its own virtual screen and crops the shot in memory, so the reference
 * passes through the same capture binary as the pages judged against it.
 */
#include "whole_page_rendering.h"

#include "tests/e2e/capture_binary.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

namespace zentu::e2e {

test::DecodedImage wholePageRendering(const std::string& screenSize,
                                      const std::vector<std::string>& windowArguments, int width,
                                      int height) {
    // Declared before the window so that it is destroyed after it.
    test::XvfbServer screen({screenSize});
    test::TestWindow window(screen.display(), windowArguments);
    const CaptureRun shot = runCapture(screen.display(), {});
    EXPECT_EQ(shot.status, test::exitCode(0)) << shot.err;
    auto shown = test::decodePng(shot.out);
    EXPECT_TRUE(shown);
    test::DecodedImage reference;
    // ASSERT macros need a void function, so a failed decode is recorded above and an empty image
    // returned.
    if (!shown) {
        return reference;
    }
    reference.width = width;
    reference.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Skips the window's +10+10 placement: for width 2062 the last column read is 2071, so
            // the screen must be wider than that.
            const test::Rgb pixel = shown->at(10 + x, 10 + y);
            reference.rgba.insert(reference.rgba.end(), {pixel.r, pixel.g, pixel.b, 255});
        }
    }
    return reference;
}

} // namespace zentu::e2e
