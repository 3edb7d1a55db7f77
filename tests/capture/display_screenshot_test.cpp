/*
 * Checks captureDisplay from end to end against a fake platform. The function fetches the content,
 * chooses the display, the size and the windows to leave out, takes the screenshot and hands the
 * image to the encoder it was given. The fake records the arguments of the screenshot call, and
 * the tests read them to see what was asked for. A step that fails makes its error the result.
 */
#include "capture/display_screenshot.h"
#include "capture/fake/fake_platform.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// Stands in for the PNG encoder: one byte per pixel row, so the size tells what was encoded.
Result<EncodedImage> rowsEncoder(const ImageView& image) {
    // An image of 480 rows gives 480 bytes, which a test can compare with the height it asked for.
    return EncodedImage(static_cast<std::size_t>(image.height), 0x42);
}

// The other fields keep their defaults, so the owning application alone decides whether the window
// is left out.
Window windowOf(std::uint32_t id, std::optional<Application> app) {
    Window window;
    window.id = id;
    window.owningApplication = std::move(app);
    return window;
}

// Windows 1 to 3 go by the application's name, and 4 by its identifier under another name. A name
// that merely contains Zentu (5, 6), a longer identifier (7), no application (8) and other letter
// case (9) stay in the picture.
TEST(DisplayScreenshot, LeavesOutExactlyTheHostsWindows) {
    fake::FakePlatform platform;
    platform.content.windows = {
        windowOf(1, Application{"Zentu", "z"}),
        windowOf(2, Application{"Zentu Agent", "agent"}),
        windowOf(3, Application{"Electron", "e"}),
        windowOf(4, Application{"Other", "com.zentu.app"}),
        windowOf(5, Application{"Visual Zentu", "v"}),
        windowOf(6, Application{"MyZentu", "m"}),
        windowOf(7, Application{"Other", "com.zentu.app.agent"}),
        windowOf(8, std::nullopt),
        windowOf(9, Application{"zentu", "lower"}),
    };
    ASSERT_TRUE(captureDisplay(platform, 1, std::nullopt, std::nullopt, rowsEncoder));
    std::vector<std::uint32_t> excluded;
    const auto calls = platform.screenshots();
    for (const Window& window : calls.at(0).excluded) {
        excluded.push_back(window.id);
    }
    EXPECT_EQ(excluded, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

// Id 9 matches no display, so the first one is taken, 640 by 480. Width and height are settled
// apart from each other: 800 with no height gives 800 by 480, without keeping the proportions.
TEST(DisplayScreenshot, ChoosesTheDisplayAndSizes) {
    const struct {
        std::uint32_t id;
        std::optional<std::int64_t> width, height;
        std::uint32_t display;
        std::int64_t expectedWidth, expectedHeight;
    } cases[] = {
        {2, std::nullopt, std::nullopt, 2, 320, 240},
        {9, std::nullopt, std::nullopt, 1, 640, 480},
        {1, 800, std::nullopt, 1, 800, 480},
        {1, std::nullopt, 100, 1, 640, 100},
        {1, 80, 60, 1, 80, 60},
    };
    for (const auto& c : cases) {
        // A new platform per row, so call 0 is this row's.
        fake::FakePlatform platform;
        const auto png = captureDisplay(platform, c.id, c.width, c.height, rowsEncoder);
        ASSERT_TRUE(png);
        const auto call = platform.screenshots().at(0);
        EXPECT_EQ(call.display.id, c.display);
        EXPECT_EQ(call.width, c.expectedWidth);
        EXPECT_EQ(call.height, c.expectedHeight);
        // Shows that the encoder was handed an image of that height, not merely that one was
        // requested.
        EXPECT_EQ(png->size(), static_cast<std::size_t>(c.expectedHeight));
    }
}

// On a display scaled by 1.5 (1280x720 in the layout, 1920x1080 of its own), an absent size is
// the layout's by default and the display's own pixels on request; a given size wins either way.
TEST(DisplayScreenshot, NativeSizeRuleTakesTheDisplaysOwnPixelsForAbsentSizes) {
    const struct {
        DefaultSize rule;
        std::optional<std::int64_t> width, height;
        std::int64_t expectedWidth, expectedHeight;
    } cases[] = {
        {DefaultSize::layout, std::nullopt, std::nullopt, 1280, 720},
        {DefaultSize::native, std::nullopt, std::nullopt, 1920, 1080},
        {DefaultSize::native, 800, std::nullopt, 800, 1080},
        {DefaultSize::native, std::nullopt, 600, 1920, 600},
        {DefaultSize::layout, 800, 600, 800, 600},
    };
    for (const auto& c : cases) {
        fake::FakePlatform platform;
        // A reference, so that the changes reach the platform's own display and not a copy.
        Display& scaled = platform.content.displays.at(0);
        scaled.width = 1280;
        scaled.height = 720;
        scaled.scale = 1.5;
        scaled.pixelWidth = 1920;
        scaled.pixelHeight = 1080;
        ASSERT_TRUE(captureDisplay(platform, 1, c.width, c.height, rowsEncoder, c.rule));
        const auto call = platform.screenshots().at(0);
        EXPECT_EQ(call.width, c.expectedWidth);
        EXPECT_EQ(call.height, c.expectedHeight);
    }
}

// Errors of the capture itself are in the ZentuCapture domain: 0 for no answer, 1 for no display,
// 2 for encoding. The content error keeps the domain and code it came with, X11 and 7.
TEST(DisplayScreenshot, ReportsEachFailureWithItsOwnError) {
    using Outcome = fake::FakePlatform::ContentOutcome;
    // The return type is spelled out because the body returns an Error, which must become a
    // Result.
    const auto failingEncoder = [](const ImageView&) -> Result<EncodedImage> {
        return Error::own("the compressor failed");
    };
    const struct {
        const char* name;
        Outcome outcome;
        bool noDisplays;
        bool encodeFails;
        std::uint32_t id;
        int code;
        std::string domain;
        std::string description;
    } cases[] = {
        {"neither content nor error", Outcome::neither, false, false, 1, 0, "ZentuCapture",
         "The operation couldn't be completed. (ZentuCapture error 0.)"},
        {"content error", Outcome::error, false, false, 1, 7, "X11", "the X server went away"},
        {"no display", Outcome::content, true, false, 4294967295u, 1, "ZentuCapture",
         "no display found for id 4294967295"},
        {"encoding", Outcome::content, false, true, 1, 2, "ZentuCapture",
         "PNG encode failed: the compressor failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform platform;
        platform.contentOutcome = c.outcome;
        // With an empty list there is no first display to fall back on, so an unknown id becomes
        // an error here.
        if (c.noDisplays) {
            platform.content.displays.clear();
        }
        const auto png =
            c.encodeFails
                ? captureDisplay(platform, c.id, std::nullopt, std::nullopt, failingEncoder)
                : captureDisplay(platform, c.id, std::nullopt, std::nullopt, rowsEncoder);
        ASSERT_FALSE(png);
        EXPECT_EQ(png.error().code, c.code);
        EXPECT_EQ(png.error().domain, c.domain);
        EXPECT_EQ(png.error().localizedDescription(), c.description);
    }
    // Content delivered beside an error is used.
    fake::FakePlatform platform;
    platform.contentOutcome = Outcome::contentAndError;
    EXPECT_TRUE(captureDisplay(platform, 1, std::nullopt, std::nullopt, rowsEncoder));
    // A code-0 error carries no description of its own.
    platform.contentOutcome = Outcome::neither;
    // localizedDescription then builds its text from the domain and the code, as in the first row
    // above.
    EXPECT_FALSE(
        captureDisplay(platform, 1, std::nullopt, std::nullopt, rowsEncoder).error().description);
}

// A size that is given is not swapped for the display's, even when it is 0 or negative. The error
// comes back without a prefix such as the one for encoding.
TEST(DisplayScreenshot, PassesPlatformErrorsThrough) {
    fake::FakePlatform platform;
    const auto png = captureDisplay(platform, 1, 0, -5, rowsEncoder);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error().localizedDescription(), "invalid output size 0x-5");
}

} // namespace
} // namespace zentu
