// What the platform does without a display, or when the display goes away.

#include "capture/x11/x11_platform.h"
#include "x11_fixture.h"

#include <sys/stat.h>

namespace zentu::x11::testing {
namespace {

// A display number with no server behind it: no socket in /tmp/.X11-unix.
std::string deadDisplay() {
    for (int number = 99;; ++number) {
        struct stat info {};
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (stat(socket.c_str(), &info) != 0 && stat(lock.c_str(), &info) != 0) {
            return ":" + std::to_string(number);
        }
    }
}

void expectEveryCallDegrades(Platform& platform, const std::string& text) {
    EXPECT_EQ(platform.mainDisplayId(), 0u);
    const ContentReply reply = platform.shareableContent();
    EXPECT_FALSE(reply.content);
    ASSERT_TRUE(reply.error);
    EXPECT_NE(reply.error->localizedDescription().find(text), std::string::npos)
        << reply.error->localizedDescription();
    EXPECT_TRUE(platform.onScreenWindowList().empty());
    Display display;
    display.width = 100;
    display.height = 100;
    const Result<ImageRef> image = platform.screenshot(display, {}, 100, 100);
    ASSERT_FALSE(image);
    EXPECT_NE(image.error().localizedDescription().find(text), std::string::npos);
    EXPECT_FALSE(platform.isInputTrusted());
    const Status scrolled = platform.postScroll(10, 10, -400);
    ASSERT_FALSE(scrolled);
    EXPECT_NE(scrolled.error().localizedDescription().find(text), std::string::npos);
}

TEST(X11Connection, DeadDisplayGivesValuesNotCrashes) {
    setenv("DISPLAY", deadDisplay().c_str(), 1);
    const std::unique_ptr<Platform> platform = makeX11Platform();
    expectEveryCallDegrades(*platform, "cannot open X display");
}

TEST(X11Connection, UnsetDisplayGivesValuesNotCrashes) {
    unsetenv("DISPLAY");
    const std::unique_ptr<Platform> platform = makeX11Platform();
    expectEveryCallDegrades(*platform, "cannot open X display");
}

using LostConnectionTest = X11Test;

TEST_F(LostConnectionTest, ServerGoneLaterGivesTheLostConnectionError) {
    startServer();
    ASSERT_TRUE(platform->shareableContent().content);
    client.reset();
    server->kill();
    // The first call after the loss may still find the socket writable; from the first failed
    // read on, the connection reports the error.
    platform->shareableContent();
    expectEveryCallDegrades(*platform, "lost connection to the X server");
}

} // namespace
} // namespace zentu::x11::testing
