#pragma once

// A private Xvfb, the test's own X client on it, and the platform under test pointed at it.

#include "capture/image.h"
#include "capture/platform.h"
#include "capture/x11/x11_platform.h"
#include "test_client.h"
#include "tests/support/xvfb_server.h"

#include <cstdlib>
#include <exception>
#include <gtest/gtest.h>
#include <memory>

namespace zentu::x11::testing {

class X11Test : public ::testing::Test {
  protected:
    // Starts the server; the platform reads DISPLAY through xcb when it first connects, so the
    // variable is set in this test process only.
    void startServer(const std::vector<std::string>& screens = {"1024x768x24"},
                     const std::vector<std::string>& extraArguments = {}) {
        try {
            server = std::make_unique<zentu::test::XvfbServer>(screens, extraArguments);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        setenv("DISPLAY", server->display().c_str(), 1);
        client = std::make_unique<TestClient>(server->display());
        ASSERT_TRUE(client->ok());
        platform = makeX11Platform();
    }

    void TearDown() override {
        platform.reset();
        client.reset();
        server.reset();
    }

    std::unique_ptr<zentu::test::XvfbServer> server;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<Platform> platform;
};

// The colour of a pixel as 0xRRGGBB.
inline std::uint32_t colourAt(const Image& image, int x, int y) {
    const std::uint8_t* pixel = image.pixels() + static_cast<std::size_t>(y) * image.strideBytes() +
                                static_cast<std::size_t>(x) * 4;
    return static_cast<std::uint32_t>(pixel[2]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 |
           pixel[0];
}

} // namespace zentu::x11::testing
