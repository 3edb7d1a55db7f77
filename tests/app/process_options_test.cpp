/*
 * Runs argument lists through scanOptions and checks the OptionScan that comes back: its action
 * says whether something such as help must be answered at once, and its options hold the values
 * and modes read on the way. The tests are mostly tables, so a new rule is a new row. Between them
 * they fix what happens to a repeated, malformed or missing value, and which words count as values
 * instead of options.
 */
#include "app/process_options.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

using Args = std::vector<std::string>;
// No --display-id: the main display, asked of the platform only once it is connected.
constexpr std::optional<std::uint32_t> mainDisplay;

// A word counts as a number when the whole of it parses and fits: 4294967295 is the largest 32-bit
// id, 4294967296 is too large, and "1.5" and " 480" are refused. A bad second value acts
// differently by option. After "5", "abc" leaves the display id at 5, but after "800" it clears
// the width. A second --width with no word after it keeps 640.
TEST(OptionScan, ReadsValuesStrictlyAndFallsBackSilently) {
    const std::optional<std::int64_t> none;
    const struct {
        Args args;
        // Unsigned, so "-1" leaves the main display while "-0" reads as 0.
        std::optional<std::uint32_t> displayId;
        // Signed: the scan accepts "-5" as a height and does not judge whether a size makes sense.
        std::optional<std::int64_t> width, height;
    } cases[] = {
        {{"zentu-capture"}, mainDisplay, none, none},
        {{"p", "--display-id", "5", "--display-id", "abc"}, 5, none, none},
        {{"p", "--width", "800", "--width", "abc"}, mainDisplay, none, none},
        {{"p", "--display-id", "-0"}, 0, none, none},
        {{"p", "--display-id", "-1"}, mainDisplay, none, none},
        {{"p", "--display-id", "4294967296"}, mainDisplay, none, none},
        {{"p", "--display-id", "1.5"}, mainDisplay, none, none},
        {{"p", "--display-id", "4294967295"}, 4294967295u, none, none},
        {{"p", "--width", "+640", "--height", "-5"}, mainDisplay, 640, -5},
        {{"p", "--width", "640", "--width"}, mainDisplay, 640, none},
        {{"p", "--height", " 480"}, mainDisplay, none, none},
        {{"p", "--width=640", "-width", "640", "--WIDTH", "9"}, mainDisplay, none, none},
        {{"p", "--display-id"}, mainDisplay, none, none},
    };
    for (const auto& c : cases) {
        const OptionScan scan = scanOptions(c.args);
        EXPECT_EQ(scan.action, ImmediateAction::none);
        EXPECT_EQ(scan.options.displayId, c.displayId);
        EXPECT_EQ(scan.options.outputWidth, c.width);
        EXPECT_EQ(scan.options.outputHeight, c.height);
    }
}

// --pixels takes exactly "native" or "layout"; another word, or none, keeps the earlier choice.
TEST(OptionScan, PixelsWordChoosesTheDefaultSizeAndIgnoresOtherWords) {
    // Unset is a third state beside native and layout, so no choice can be told from a choice of
    // layout.
    const std::optional<DefaultSize> none;
    const struct {
        Args args;
        std::optional<DefaultSize> pixels;
    } cases[] = {
        {{"p"}, none},
        {{"p", "--pixels", "native"}, DefaultSize::native},
        {{"p", "--pixels", "layout"}, DefaultSize::layout},
        {{"p", "--pixels", "native", "--pixels", "Native"}, DefaultSize::native},
        {{"p", "--pixels", "layout", "--pixels", "2"}, DefaultSize::layout},
        {{"p", "--pixels", "native", "--pixels"}, DefaultSize::native},
        {{"p", "--pixels", "--server"}, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanOptions(c.args).options.pixels, c.pixels) << c.args.back();
    }
    // The word after --pixels is its value, never a mode.
    EXPECT_FALSE(scanOptions({"p", "--pixels", "--server"}).options.isServerMode);
}

// --direction takes exactly "down" or "right"; another word, or none, keeps the earlier choice.
TEST(OptionScan, DirectionWordChoosesTheWayThroughTheContent) {
    const struct {
        Args args;
        // Not optional, unlike pixels: without a usable word the result is down. The rows with a
        // refused second word start from right, so a reset to down would show.
        ScrollDirection direction;
    } cases[] = {
        {{"p"}, ScrollDirection::down},
        {{"p", "--direction", "right"}, ScrollDirection::right},
        {{"p", "--direction", "right", "--direction", "down"}, ScrollDirection::down},
        {{"p", "--direction", "right", "--direction", "left"}, ScrollDirection::right},
        {{"p", "--direction", "right", "--direction", "Right"}, ScrollDirection::right},
        {{"p", "--direction", "up"}, ScrollDirection::down},
        {{"p", "--direction"}, ScrollDirection::down},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanOptions(c.args).options.scrollDirection, c.direction) << c.args.back();
    }
}

// An action ends the scan, a mode does not. With --server before --check-accessibility the mode is
// already set when the action is met; the other way round --server is not read and stays false.
// --server and --windowlist are separate flags and can both be set.
TEST(OptionScan, SelectsModesAndImmediateActionsInOrder) {
    const struct {
        Args args;
        ImmediateAction action;
        bool server, windowList;
    } cases[] = {
        {{"p", "--server"}, ImmediateAction::none, true, false},
        {{"p", "--windowlist", "--server"}, ImmediateAction::none, true, true},
        {{"p", "--server", "--check-accessibility"},
         ImmediateAction::checkAccessibility,
         true,
         false},
        {{"p", "--check-accessibility", "--server"},
         ImmediateAction::checkAccessibility,
         false,
         false},
        // A value position is never an option.
        {{"p", "--display-id", "--check-accessibility"}, ImmediateAction::none, false, false},
        {{"p", "--width", "--server"}, ImmediateAction::none, false, false},
        {{"p", "--Server", "---server", "--server=1", "-server"},
         ImmediateAction::none,
         false,
         false},
        {{"p", "--help", "--server"}, ImmediateAction::help, false, false},
        {{"p", "--version"}, ImmediateAction::version, false, false},
    };
    for (const auto& c : cases) {
        const OptionScan scan = scanOptions(c.args);
        EXPECT_EQ(scan.action, c.action);
        EXPECT_EQ(scan.options.isServerMode, c.server);
        EXPECT_EQ(scan.options.isWindowListMode, c.windowList);
    }
    // The table shows that --server was taken as the width's value; this shows that the same word,
    // being no number, leaves the width unset.
    const OptionScan widthThenServer = scanOptions({"p", "--width", "--server"});
    EXPECT_EQ(widthThenServer.options.outputWidth, std::nullopt);
}

// The form of the text is not checked, and the last value wins: "a.b" then "c.d" gives "c.d".
TEST(OptionScan, AppIdIsTakenAsGivenAndNeverMadeUp) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> appId;
    };
    const Case cases[] = {
        {{"p"}, std::nullopt},
        {{"p", "--server"}, std::nullopt},
        {{"p", "--app-id", "com.zentu.app"}, "com.zentu.app"},
        {{"p", "--app-id", "com.zentu.app", "--server"}, "com.zentu.app"},
        {{"p", "--server", "--app-id", "org.example.Host"}, "org.example.Host"},
        // The portal judges the name; an option word after it is a value too.
        {{"p", "--app-id", "--server"}, "--server"},
        {{"p", "--app-id", "a.b", "--app-id", "c.d"}, "c.d"},
        // An empty or missing value registers nothing.
        {{"p", "--app-id", ""}, std::nullopt},
        {{"p", "--app-id"}, std::nullopt},
        {{"p", "--app-id=com.zentu.app"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The whole list is printed, since three rows end in --server and the last word would not
        // tell them apart.
        EXPECT_EQ(scanOptions(c.args).options.appId, c.appId) << testing::PrintToString(c.args);
    }
    EXPECT_FALSE(scanOptions({"p", "--app-id", "--server"}).options.isServerMode);
}

} // namespace
} // namespace zentu
