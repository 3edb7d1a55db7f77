/*
 * Table tests that pin down how parseScrollCapture and parseWindowScrollCapture turn a command's
 * tokens into a request or refuse them. A row holds the tokens and the expected outcome; the
 * parameterized body parses the tokens, compares success first, and looks into the request only
 * when there is one. The two tables expect different treatment of an unknown trailing word: the
 * display form ignores "Layout" and stays native, while the window form refuses the whole command.
 */
#include "server/scroll_capture_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu {
namespace {

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> tokens;
    // When this is false the body compares nothing further, so refused rows can hold 0 as
    // maxSteps.
    bool parses;
    // The count after fallback and cap, not the token as written: "99999999999" is expected to
    // become 100000.
    int maxSteps;
    DefaultSize pixels = DefaultSize::native;
};

class ScrollCaptureArguments : public testing::TestWithParam<ArgumentsCase> {};

// Accepted rows must all use display 3, x 10.5 and height 600, because the body compares these
// with literals. Exact comparison of x works because 10.5 has an exact binary form.
TEST_P(ScrollCaptureArguments, RequiredNumbersAndOptionalSteps) {
    const ArgumentsCase& c = GetParam();
    const auto request = parseScrollCapture(c.tokens);
    // A mismatch ends the test here, so a request that should have been refused is not also
    // compared with the row's unused values.
    ASSERT_EQ(request.has_value(), c.parses);
    if (request) {
        EXPECT_EQ(request->displayId, 3u);
        EXPECT_EQ(request->x, 10.5);
        EXPECT_EQ(request->h, 600);
        EXPECT_EQ(request->maxSteps, c.maxSteps);
        EXPECT_EQ(request->pixels, c.pixels);
    }
}

// An optional step token that is not wholly a number counts as absent: "12x" gives 100, not 12. A
// bad required token refuses the command instead, as with display "-3" or the comma in "10,5". Row
// names become test names, so within a table they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureArguments,
    testing::Values(
        ArgumentsCase{"defaultSteps", {"scrollcapture", "3", "10.5", "0", "800", "600"}, true, 100},
        ArgumentsCase{
            "givenSteps", {"scrollcapture", "3", "10.5", "0", "800", "600", "12"}, true, 12},
        ArgumentsCase{"unparsableStepsFallBack",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "12x"},
                      true,
                      100},
        ArgumentsCase{
            "zeroStepsFallBack", {"scrollcapture", "3", "10.5", "0", "800", "600", "0"}, true, 100},
        ArgumentsCase{"hugeStepsCapped",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "99999999999"},
                      true,
                      100000},
        ArgumentsCase{"layoutWord",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "layout"},
                      true,
                      100,
                      DefaultSize::layout},
        ArgumentsCase{"layoutAfterSteps",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "12", "layout"},
                      true,
                      12,
                      DefaultSize::layout},
        ArgumentsCase{"nativeWord",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "native"},
                      true,
                      100,
                      DefaultSize::native},
        ArgumentsCase{"otherWordKeepsNative",
                      {"scrollcapture", "3", "10.5", "0", "800", "600", "Layout"},
                      true,
                      100,
                      DefaultSize::native},
        ArgumentsCase{"missingHeight", {"scrollcapture", "3", "10.5", "0", "800"}, false, 0},
        ArgumentsCase{"badDisplay", {"scrollcapture", "-3", "10.5", "0", "800", "600"}, false, 0},
        ArgumentsCase{"badNumber", {"scrollcapture", "3", "10,5", "0", "800", "600"}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowArgumentsCase {
    const char* name;
    std::vector<std::string> tokens;
    bool parses;
    // Rows that give no step count, or give 0, rely on this default as their expected value.
    int maxSteps = 100;
    DefaultSize pixels = DefaultSize::native;
};

class WindowScrollCaptureArguments : public testing::TestWithParam<WindowArgumentsCase> {};

// The id is compared as text, and follow has to stay false for every accepted row.
TEST_P(WindowScrollCaptureArguments, IdThenOptionalStepsAndSize) {
    const WindowArgumentsCase& c = GetParam();
    const auto request = parseWindowScrollCapture(c.tokens);
    ASSERT_EQ(request.has_value(), c.parses);
    if (request) {
        EXPECT_EQ(request->windowId, "2097153");
        EXPECT_EQ(request->maxSteps, c.maxSteps);
        EXPECT_EQ(request->pixels, c.pixels);
        EXPECT_FALSE(request->follow);
    }
}

// Steps and size word are accepted in either order ("layout 7" and "7 native"), but a further
// token after both refuses the command.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowScrollCaptureArguments,
    testing::Values(
        WindowArgumentsCase{"idAlone", {"windowscrollcapture", "2097153"}, true},
        WindowArgumentsCase{"steps", {"windowscrollcapture", "2097153", "12"}, true, 12},
        WindowArgumentsCase{
            "zeroStepsMeanTheDefault", {"windowscrollcapture", "2097153", "0"}, true},
        WindowArgumentsCase{
            "hugeStepsCapped", {"windowscrollcapture", "2097153", "99999999999"}, true, 100000},
        WindowArgumentsCase{"layoutThenSteps",
                            {"windowscrollcapture", "2097153", "layout", "7"},
                            true,
                            7,
                            DefaultSize::layout},
        WindowArgumentsCase{
            "stepsThenNative", {"windowscrollcapture", "2097153", "7", "native"}, true, 7},
        WindowArgumentsCase{"noId", {"windowscrollcapture"}, false},
        WindowArgumentsCase{"unknownWord", {"windowscrollcapture", "2097153", "Layout"}, false},
        WindowArgumentsCase{
            "tooMany", {"windowscrollcapture", "2097153", "7", "native", "8"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu
