// "scroll X Y AMOUNT" through the virtual pointer: the clicks reach the window under the layout
// point, as many as the amount makes and in its direction, before the ok reply.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/reply_frames.h"

#include <map>

namespace zentu::wayland_e2e {
namespace {

class WlrootsScroll : public WlrootsTest {};

// Both windows are opened without a size, so each is tiled and fills its output; any point inside
// an output therefore lies over that output's window.
TEST_F(WlrootsScroll, ClicksReachTheWindowUnderThePointWithCountAndDirection) {
    const OutputLayout& first = twoOutputs()[0];
    const OutputLayout& second = twoOutputs()[1];
    const std::unique_ptr<test::Process> left =
        openWindow(first.name, {}, first.width, first.height);
    const std::unique_ptr<test::Process> right =
        openWindow(second.name, {}, second.width, second.height);
    const std::unique_ptr<test::Process> server = startServer();
    // Holds plain pointers to the two window processes, which the unique_ptrs above keep alive for
    // the whole test.
    struct Case {
        const char* name;
        test::Process* window;
        int x, y, amount;
        int step; // per click: +1 down (towards later content), -1 up
        int clicks;
    };
    // One click stands for 120 units: -240 gives 2, and -400 gives 3 with the remaining 40
    // dropped, while -1 still gives 1. A negative amount turns down, which the window reports as
    // +1. The second output's point adds its x and y because the command takes layout coordinates,
    // not ones relative to an output.
    const Case cases[] = {
        {"-240 is two clicks down", left.get(), 640, 360, -240, 1, 2},
        {"120 is one click up", left.get(), 10, 700, 120, -1, 1},
        {"-1 is still one click", left.get(), 100, 100, -1, 1, 1},
        {"-400 on the second output", right.get(), second.x + 500, second.y + 300, -400, 1, 3},
    };
    // The windows keep their totals from case to case, so the expected value must be carried along
    // too: left goes to 2, back to 1, then to 2, and right ends at 3.
    std::map<test::Process*, int> totals;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->writeStdin("scroll " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                       " " + std::to_string(c.amount) + "\n"));
        // Each command's reply is taken before the next command goes out, so a reply can't be
        // mistaken for that of a later case.
        const std::optional<std::string> reply = test::readReplyFrame(*server);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(test::isOkReply(*reply));
        for (int click = 0; click < c.clicks; ++click) {
            totals[c.window] += c.step;
            const std::optional<std::string> line = awaitLine(*c.window, "wheel ");
            ASSERT_TRUE(line) << "click " << click + 1 << " of " << c.clicks;
            EXPECT_EQ(*line, "wheel " + std::to_string(c.step) + " total " +
                                 std::to_string(totals[c.window]));
        }
    }
    // A marker click shows that no window got more than it was sent.
    ASSERT_TRUE(server->writeStdin("scroll 640 360 120\n"));
    ASSERT_TRUE(test::readReplyFrame(*server));
    // Left stands at 2 here, so the marker must read "wheel -1 total 1"; an unexpected earlier
    // click would put its own line first or shift the total.
    EXPECT_EQ(awaitLine(*left, "wheel "),
              "wheel -1 total " + std::to_string(totals[left.get()] - 1));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    EXPECT_EQ(server->stderrSoFar(), "");
}

TEST_F(WlrootsScroll, OneClickCarriesTheContinuousValueOfARealWheel) {
    const OutputLayout& first = twoOutputs()[0];
    const std::unique_ptr<test::Process> window =
        openWindow(first.name, {}, first.width, first.height);
    // The command is the whole input, and its end makes the server exit, so the click has been
    // sent by the time this returns. The downward turn gives a positive axis value.
    const CaptureRun run = capture({"--server"}, "scroll 300 300 -120\n");
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(awaitLine(*window, "axis "), "axis 15");
}

TEST_F(WlrootsScroll, AccessibilityIsTrustedWithTheVirtualPointer) {
    const CaptureRun run = capture({"--check-accessibility"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "trusted\n");
}

} // namespace
} // namespace zentu::wayland_e2e
