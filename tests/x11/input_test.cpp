// Scroll injection and the trust answer on a real X server.

#include "x11_fixture.h"

#include <cstdlib>
#include <poll.h>

namespace zentu::x11::testing {
namespace {

struct Click {
    std::uint8_t button;
    int x, y;
    bool operator==(const Click&) const = default;
};

class ScrollTest : public X11Test {
  protected:
    // A window that reports wheel presses, covering the whole screen.
    void makeTarget() {
        WindowRecipe recipe;
        recipe.width = 1024;
        recipe.height = 768;
        recipe.wmClass = std::make_pair("target", "Target");
        target = client->createWindow(recipe);
        const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_change_window_attributes(client->get(), target, XCB_CW_EVENT_MASK, &events);
        client->sync();
    }

    // The presses that arrive until `count` have come; stops early (and fails) if the server sends
    // nothing for five seconds, so a lost event cannot hang the test.
    std::vector<Click> presses(std::size_t count) {
        std::vector<Click> clicks;
        while (clicks.size() < count) {
            xcb_generic_event_t* event = xcb_poll_for_event(client->get());
            if (!event) {
                pollfd descriptor{xcb_get_file_descriptor(client->get()), POLLIN, 0};
                if (poll(&descriptor, 1, 5000) <= 0) {
                    break;
                }
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS) {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                clicks.push_back({press->detail, press->event_x, press->event_y});
            }
            std::free(event);
        }
        return clicks;
    }

    std::pair<int, int> pointer() {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
            client->get(), xcb_query_pointer(client->get(), client->root()), nullptr);
        std::pair<int, int> position{reply->root_x, reply->root_y};
        std::free(reply);
        return position;
    }

    xcb_window_t target = XCB_NONE;
};

TEST_F(ScrollTest, InputIsTrustedWithXtest) {
    startServer();
    EXPECT_TRUE(platform->isInputTrusted());
}

TEST_F(ScrollTest, WheelClicksArriveAtThePointAndThePointerReturns) {
    startServer();
    makeTarget();
    xcb_warp_pointer(client->get(), XCB_NONE, client->root(), 0, 0, 0, 0, 700, 500);
    client->sync();

    EXPECT_TRUE(platform->postScroll(100.4, 199.6, -400)); // 3 clicks down
    EXPECT_TRUE(platform->postScroll(300, 50, 120));       // 1 click up
    EXPECT_TRUE(platform->postScroll(10, 10, 0));          // nothing
    EXPECT_TRUE(platform->postScroll(20, 30, 1));          // at least one click
    const std::vector<Click> clicks = presses(5);
    EXPECT_EQ(clicks, (std::vector<Click>{
                          {5, 100, 200}, {5, 100, 200}, {5, 100, 200}, {4, 300, 50}, {4, 20, 30}}));
    client->sync();
    EXPECT_EQ(pointer(), (std::pair<int, int>{700, 500}));
}

TEST_F(ScrollTest, HugeAmountIsCapped) {
    startServer();
    makeTarget();
    platform->postScroll(5, 5, -2000000000);
    platform->postScroll(6, 6, 120); // a marker after the capped burst
    const std::vector<Click> clicks = presses(102);
    ASSERT_EQ(clicks.size(), 101u);
    EXPECT_EQ(clicks.back(), (Click{4, 6, 6}));
}

TEST_F(ScrollTest, MovedPointerStaysWhereItWasMoved) {
    startServer();
    makeTarget();
    ASSERT_TRUE(platform->movePointer(640.4, 20.6));
    EXPECT_TRUE(platform->postScroll(100, 200, -120));
    client->sync();
    EXPECT_EQ(pointer(), (std::pair<int, int>{640, 21}));
}

// A server without XTEST takes no wheel: the scroll says so instead of passing for delivered.
TEST_F(ScrollTest, WithoutXtestTheScrollSaysItWasNotDelivered) {
    startServer({"1024x768x24"}, {"-extension", "XTEST"});
    const Status scrolled = platform->postScroll(10, 10, -120);
    ASSERT_FALSE(scrolled);
    EXPECT_EQ(scrolled.error().localizedDescription(),
              "input was not delivered: the X server has no XTEST extension");
    EXPECT_FALSE(platform->movePointer(10, 10));
}

} // namespace
} // namespace zentu::x11::testing
