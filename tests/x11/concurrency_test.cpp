// The platform is called from the command loop thread and from task threads at the same time.

#include "x11_fixture.h"

#include <atomic>
#include <thread>

namespace zentu::x11::testing {
namespace {

using ConcurrencyTest = X11Test;

TEST_F(ConcurrencyTest, FirstUseAndEveryCallMayOverlap) {
    startServer({"640x480x24"}, {"-br"});
    WindowRecipe recipe;
    recipe.width = 300;
    recipe.height = 300;
    recipe.colour = 0x00FF00;
    recipe.wmClass = std::make_pair("zentu", "Zentu");
    client->createWindow(recipe);
    Display display;
    display.width = 640;
    display.height = 480;

    std::atomic<int> failures{0};
    // Two capture threads share the grabber's segment; alternating output sizes make them
    // replace it while the other may be grabbing.
    const auto capture = [&](int offset) {
        for (int round = 0; round < 60; ++round) {
            const int width = (round + offset) % 2 ? 640 : 320;
            const Result<ImageRef> image = platform->screenshot(display, {}, width, width * 3 / 4);
            if (!image || (*image)->width() != width ||
                colourAt(**image, width / 8, width / 8) != 0x00FF00u ||
                colourAt(**image, width - 1, width * 3 / 4 - 1) != 0u) {
                ++failures;
            }
        }
    };
    {
        std::jthread first(capture, 0);
        std::jthread second(capture, 1);
        std::jthread queries([&] {
            for (int round = 0; round < 40; ++round) {
                const ContentReply reply = platform->shareableContent();
                if (!reply.content || reply.content->windows.size() != 1) {
                    ++failures;
                }
                if (platform->onScreenWindowList().size() != 1) {
                    ++failures;
                }
            }
        });
        for (int round = 0; round < 40; ++round) {
            if (!platform->postScroll(500, 400, -120) || !platform->isInputTrusted() ||
                platform->mainDisplayId() == 0) {
                ++failures;
            }
        }
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace zentu::x11::testing
