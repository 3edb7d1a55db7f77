// Against a real reparenting window manager (openbox): clients inside frames, decorations in the
// bounds, menus the manager never lists, and a left-out window taking its decorations with it.

#include "x11_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace zentu::x11::testing {
namespace {

constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t magenta = 0xFF00FF;

class WindowManagerTest : public X11Test {
  protected:
    // Windows that exist before the manager starts are all managed by its start-up scan; a window
    // mapped while it is still starting can be missed, which would make the test flaky. The
    // shared start (XvfbServer::startWindowManager) is not used: with the probe window it maps
    // and destroys, this test, which compares every pixel of the screen, found stray grey pixels
    // near the top-left corner in about one run in five.
    void startWindowManager() {
        zentu::test::ProcessOptions options;
        options.argv = {"/usr/bin/openbox", "--sm-disable"};
        options.environment = {{"DISPLAY", server->display()}};
        options.stdinMode = options.stdoutMode = options.stderrMode =
            zentu::test::StreamMode::discard;
        windowManager = std::make_unique<zentu::test::Process>(options);
    }

    void TearDown() override {
        platform.reset();
        client.reset();
        windowManager.reset();
        X11Test::TearDown();
    }

    // Polls a condition the window manager makes true in its own time; gives up after ten
    // seconds so a broken setup fails instead of hanging.
    static bool waitUntil(const std::function<bool()>& condition) {
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::optional<Window> listed(const ShareableContent& content, xcb_window_t id) {
        for (const Window& window : content.windows) {
            if (window.id == id) {
                return window;
            }
        }
        return std::nullopt;
    }

    std::pair<int, int> rootPosition(xcb_window_t window) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            client->get(), xcb_translate_coordinates(client->get(), window, client->root(), 0, 0),
            nullptr);
        std::pair<int, int> position{reply->dst_x, reply->dst_y};
        std::free(reply);
        return position;
    }

    std::unique_ptr<zentu::test::Process> windowManager;
};

TEST_F(WindowManagerTest, FramedClientsAndMenusAreListedAndLeftOutWhole) {
    startServer({"1024x768x24"}, {"-br"});
    WindowRecipe recipe;
    recipe.x = 200;
    recipe.y = 150;
    recipe.width = 300;
    recipe.height = 200;
    recipe.colour = green;
    recipe.wmClass = std::make_pair("framed", "Zentu");
    recipe.netWmName = "Framed one";
    const xcb_window_t framed = client->createWindow(recipe);
    startWindowManager();

    ShareableContent content;
    std::optional<Window> window;
    ASSERT_TRUE(waitUntil([&] {
        content = platform->shareableContent().content.value_or(ShareableContent{});
        window = listed(content, framed);
        return window && window->onScreen && (window->width > 300 || window->height > 200);
    })) << "openbox did not frame the window";
    EXPECT_EQ(window->title, "Framed one");
    const auto [clientX, clientY] = rootPosition(framed);
    EXPECT_LE(window->x, clientX);
    EXPECT_LE(window->y, clientY);
    EXPECT_GE(window->x + window->width, clientX + 300);
    EXPECT_GE(window->y + window->height, clientY + 200);

    // A menu of the host, mapped now: the manager does not list it, the content does.
    WindowRecipe menuSpec;
    menuSpec.x = 10;
    menuSpec.y = 10;
    menuSpec.width = 120;
    menuSpec.height = 60;
    menuSpec.colour = magenta;
    menuSpec.overrideRedirect = true;
    menuSpec.wmClass = std::make_pair("zentu", "Zentu");
    menuSpec.types = {"POPUP_MENU"};
    const xcb_window_t menu = client->createWindow(menuSpec);
    content = platform->shareableContent().content.value_or(ShareableContent{});
    ASSERT_TRUE(listed(content, menu));
    EXPECT_EQ(listed(content, menu)->layer, 101);
    ASSERT_EQ(content.windows.back().id, menu);

    const std::vector<WindowListEntry> list = platform->onScreenWindowList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].layer, 101);
    EXPECT_EQ(list[1].ownerName, "Zentu");

    // Left out, the client with its frame and the menu are gone: only the black root remains.
    Result<ImageRef> image = platform->screenshot(
        content.displays.at(0), {*listed(content, framed), *listed(content, menu)}, 1024, 768);
    ASSERT_TRUE(image) << image.error().localizedDescription();
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            ASSERT_EQ(colourAt(**image, x, y), 0u) << x << "," << y;
        }
    }
    // Kept, they are there.
    Result<ImageRef> kept = platform->screenshot(content.displays.at(0), {}, 1024, 768);
    ASSERT_TRUE(kept);
    EXPECT_EQ(colourAt(**kept, clientX + 150, clientY + 100), green);
    EXPECT_EQ(colourAt(**kept, 20, 20), magenta);
}

} // namespace
} // namespace zentu::x11::testing
