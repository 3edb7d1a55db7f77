// The capability report: how a scrolling capture's entry follows from streams and the wheel, and
// the JSON line hosts read.

#include "capture/capability_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu {
namespace {

struct ScrollCaptureCase {
    const char* name;
    Capability streams;
    Capability input;
    Capability expected;
};

// The fields are works, needsDialog, grantRemembered and reason, in that order.
const Capability remembered{true, false, true, {}};
// Works, but with a reason of its own. The scrolling rows that use it expect an empty reason, so
// the reason of a working part is not handed on.
const Capability asked{true, true, false, "asked"};

class ScrollCaptureFrom : public testing::TestWithParam<ScrollCaptureCase> {};

// The capture works when both parts do, and needs a dialog when either does. In the rows below it
// counts as remembered when the screen's grant is kept and neither part asks.
TEST_P(ScrollCaptureFrom, FollowsStreamsAndInput) {
    const ScrollCaptureCase& c = GetParam();
    const Capability got = scrollCaptureFrom(c.streams, c.input);
    EXPECT_EQ(got.works, c.expected.works);
    EXPECT_EQ(got.needsDialog, c.expected.needsDialog);
    EXPECT_EQ(got.grantRemembered, c.expected.grantRemembered);
    EXPECT_EQ(got.reason, c.expected.reason);
}

// When both parts are missing, the stream is the one named: noStream expects "no stream: no
// screencopy" and nothing about the pointer.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureFrom,
    testing::Values(
        ScrollCaptureCase{"bothWork", works(), works(), works()},
        ScrollCaptureCase{"noWheel", works(), missing("no XTEST"),
                          Capability{false, false, false, "no wheel: no XTEST"}},
        ScrollCaptureCase{"noStream", missing("no screencopy"), missing("no pointer"),
                          Capability{false, false, false, "no stream: no screencopy"}},
        // A dialog for either part is a dialog for the capture.
        ScrollCaptureCase{"wheelAsked", works(), asked, Capability{true, true, false, {}}},
        ScrollCaptureCase{"bothRemembered", remembered, remembered,
                          Capability{true, false, true, {}}},
        // A remembered screen with a pointer asked each time is not a remembered capture.
        ScrollCaptureCase{"screenRememberedWheelAsked", remembered, asked,
                          Capability{true, true, false, {}}},
        // A grant kept for the screen where the wheel needs none: remembered.
        ScrollCaptureCase{"screenRememberedWheelFree", remembered, works(),
                          Capability{true, false, true, {}}}),
    [](const testing::TestParamInfo<ScrollCaptureCase>& info) { return info.param.name; });

// Three of the nine capabilities are set. The list of names below still expects all nine, so a
// host can look one up without first testing for the key.
TEST(CapabilityReportJson, OneLineWithEveryCapabilityAndReasonsOnlyWhereGiven) {
    CapabilityReport report = reportOf("wayland", "gnome portal");
    report.versions = {{"org.freedesktop.portal.ScreenCast", "5"}, {"wl_output", "4"}};
    report.singleShot = remembered;
    report.excludeHostWindows = missing("this compositor cannot leave the host's windows out");
    report.inputInjection = asked;

    const std::string line = capabilityReportJson(report);
    // A line break inside the report would split it for a host that reads by line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // ordered_json keeps the members as they stand in the text; plain json would sort them by key,
    // and the order checked below would be lost.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(json["platform"], "wayland");
    EXPECT_EQ(json["backend"], "gnome portal");
    EXPECT_EQ(json["versions"].dump(),
              R"({"org.freedesktop.portal.ScreenCast":"5","wl_output":"4"})");
    std::vector<std::string> names;
    for (const auto& [name, entry] : json["capabilities"].items()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"singleShot", "excludeHostWindows", "windowList",
                                               "displayList", "inputInjection", "streams",
                                               "scrollCapture", "windowCapture", "windowStreams"}));
    // An empty reason is left out of the entry, not written as an empty string.
    EXPECT_EQ(json["capabilities"]["singleShot"].dump(),
              R"({"works":true,"needsDialog":false,"grantRemembered":true})");
    EXPECT_EQ(json["capabilities"]["inputInjection"]["reason"], "asked");
    EXPECT_EQ(json["capabilities"]["excludeHostWindows"]["works"], false);
}

// By default nlohmann's dump throws on bytes that are not UTF-8, which would cost the host the
// whole report. 0xFF and 0xFE cannot occur in UTF-8, and each gives a replacement character of its
// own, hence two in a row below.
TEST(CapabilityReportJson, BytesThatAreNoUtf8AreReplacedNotThrown) {
    CapabilityReport report = reportOf("x11", "x11");
    report.windowList = missing("window \xff\xfe named badly");
    const std::string line = capabilityReportJson(report);
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    // U+FFFD REPLACEMENT CHARACTER, as UTF-8.
    EXPECT_NE(line.find("window \xef\xbf\xbd\xef\xbf\xbd named"), std::string::npos) << line;
}

} // namespace
} // namespace zentu
