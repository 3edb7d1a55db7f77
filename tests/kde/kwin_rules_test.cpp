// The KWin backend's pure rules: which raw screenshots it reads and how, the stacking order, and
// the advice it gives when KWin has not authorised it.

#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin/poll_pace.h"
#include "capture/wayland/kwin/raw_frame.h"
#include "capture/wayland/kwin/window_order.h"

#include <gtest/gtest.h>

namespace zentu::kwin {
namespace {

struct RawFrameCase {
    const char* name;
    RawFrameLayout layout;
    // The order taken, or the error text.
    std::optional<ChannelOrder> order;
    std::string error;
};

TEST(RawFrame, FormatsAndSizesAreCheckedBeforeAnyByteIsRead) {
    const RawFrameCase cases[] = {
        {"rgb32", {1280, 720, 5120, 4}, ChannelOrder::bgra, ""},
        {"argb32 premultiplied", {1280, 720, 5120, 6}, ChannelOrder::bgra, ""},
        {"rgba8888", {2, 2, 8, 17}, ChannelOrder::rgba, ""},
        {"padded rows", {3, 1, 16, 5}, ChannelOrder::bgra, ""},
        {"rgb888 is not 32-bit",
         {4, 4, 12, 13},
         std::nullopt,
         "KWin sent a screenshot in Qt image format 13, which this program cannot read"},
        {"stride shorter than a row",
         {10, 10, 39, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 10x10 (stride 39)"},
        {"empty",
         {0, 720, 0, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 0x720 (stride 0)"},
        {"beyond the image limits",
         {20000, 10, 80000, 4},
         std::nullopt,
         "KWin sent a screenshot of an unusable size 20000x10 (stride 80000)"},
    };
    for (const RawFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ChannelOrder> order = checkRawFrame(c.layout);
        if (c.order) {
            ASSERT_TRUE(order) << order.error().localizedDescription();
            EXPECT_EQ(*order, *c.order);
        } else {
            ASSERT_FALSE(order);
            EXPECT_EQ(order.error().localizedDescription(), c.error);
        }
    }
}

TEST(RawFrame, RgbaRowsHaveRedAndBlueSwappedAndBgraRowsAreCopied) {
    const std::uint8_t rgba[] = {0x11, 0x22, 0x33, 0xFF, 0xA0, 0xB0, 0xC0, 0x80};
    std::uint8_t out[8] = {};
    convertRow(ChannelOrder::rgba, rgba, out, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8),
              (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0xFF, 0xC0, 0xB0, 0xA0, 0x80}));
    convertRow(ChannelOrder::bgra, rgba, out, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(rgba, rgba + 8));
}

TEST(StackingOrder, SplitsAtSemicolonsAndSkipsEmptyParts) {
    EXPECT_EQ(splitStackingOrder("{a};{b};{c}"), (std::vector<std::string>{"{a}", "{b}", "{c}"}));
    EXPECT_EQ(splitStackingOrder(";{a};;{b};"), (std::vector<std::string>{"{a}", "{b}"}));
    EXPECT_TRUE(splitStackingOrder("").empty());
}

TEST(StackingOrder, WindowsFollowTheOrderAndUnplacedOnesComeLast) {
    std::vector<PlasmaWindow> windows(4);
    windows[0].uuid = "{new}";
    windows[1].uuid = "{top}";
    windows[2].uuid = "{bottom}";
    windows[3].uuid = "{newer}";
    std::vector<std::string> uuids;
    for (const PlasmaWindow& window :
         stackedBackToFront(windows, {"{bottom}", "{gone}", "{top}"})) {
        uuids.push_back(window.uuid);
    }
    EXPECT_EQ(uuids, (std::vector<std::string>{"{bottom}", "{top}", "{new}", "{newer}"}));
}

TEST(PollPace, SlowsWhileStillUpToTheIdleIntervalAndQuickensAtAChange) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        milliseconds fastest, lastWait;
        bool changed;
        milliseconds expected;
    } const cases[] = {
        {"a change", milliseconds(100), milliseconds(800), true, milliseconds(100)},
        {"still", milliseconds(100), milliseconds(100), false, milliseconds(150)},
        {"still longer", milliseconds(100), milliseconds(150), false, milliseconds(225)},
        {"at the cap", milliseconds(100), milliseconds(800), false, screenshotIdleInterval},
        {"beyond the cap", milliseconds(100), milliseconds(5000), false, screenshotIdleInterval},
        {"host asks for fewer frames than the cap", milliseconds(2000), milliseconds(2000), false,
         milliseconds(2000)},
        {"a wait shorter than the fastest", milliseconds(100), milliseconds(10), false,
         milliseconds(100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextPollWait(c.fastest, c.lastWait, c.changed), c.expected) << c.name;
    }
}

TEST(Authorisation, AdviceNamesTheExecutableAndBothKeys) {
    EXPECT_EQ(howToAuthorise("/opt/zentu/zentu-capture"),
              "a .desktop file in ~/.local/share/applications or /usr/share/applications with "
              "Exec=/opt/zentu/zentu-capture, X-KDE-Wayland-Interfaces=org_kde_plasma_window_"
              "management,org_kde_kwin_fake_input,zkde_screencast_unstable_v1 and "
              "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 authorises it (the "
              "package installs one; /opt/zentu/zentu-capture --install-kde-authorisation writes "
              "one naming this path)");
    EXPECT_NE(howToAuthorise("").find("Exec=this program's executable,"), std::string::npos);
}

} // namespace
} // namespace zentu::kwin
