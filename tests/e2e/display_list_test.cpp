// --displaylist: one line of compact JSON, one object per display (RandR monitor) with id, name,
// x, y, w, h and primary.

#include "tests/e2e/capture_binary.h"
#include "tests/support/randr_monitors.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

namespace zentu::e2e {
namespace {

using nlohmann::json;

using Rect = std::tuple<int, int, int, int>; // x, y, w, h

// Runs --displaylist, checks the shape of every entry and that ids are unique; gives the
// rectangles in the order listed.
std::vector<Rect> listDisplays(const std::string& display) {
    const auto run = runCapture(display, {"--displaylist"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    const json list = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(list.is_array()) << run.out;
    std::vector<Rect> rects;
    std::set<std::uint64_t> ids;
    for (const auto& entry : list.is_array() ? list : json::array()) {
        EXPECT_TRUE(entry.is_object() && entry.contains("id") && entry["id"].is_number_unsigned() &&
                    entry.contains("name") && entry["name"].is_string() &&
                    entry.contains("primary") && entry["primary"].is_boolean())
            << entry.dump();
        EXPECT_TRUE(ids.insert(entry.value("id", std::uint64_t{0})).second)
            << "duplicate id in " << run.out;
        rects.emplace_back(entry.value("x", -1), entry.value("y", -1), entry.value("w", -1),
                           entry.value("h", -1));
    }
    return rects;
}

TEST(DisplayList, OneScreenIsOneDisplayCoveringIt) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    EXPECT_EQ(listDisplays(xvfb.display()), (std::vector<Rect>{{0, 0, 1024, 768}}));
}

TEST(DisplayList, TwoScreensAreTwoDisplays) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24", "640x480x24"});
    auto rects = listDisplays(xvfb.display());
    std::sort(rects.begin(), rects.end());
    EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 640, 480}, {0, 0, 800, 600}}));
}

// Two X screens both start at (0, 0): the list names each after its screen and says which root
// its coordinates are in; X11 has no scale, so each is at scale 1 in its root's pixels.
TEST(DisplayList, TwoScreensAreNamedApartWithTheirScreenScaleAndPixels) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24", "640x480x24"});
    const auto run = runCapture(xvfb.display(), {"--displaylist"});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const json list = json::parse(run.out);
    ASSERT_EQ(list.size(), 2u) << run.out;
    struct Expected {
        const char* name;
        int screen, pw, ph;
    };
    const Expected expected[] = {{"screen 0", 0, 800, 600}, {"screen 1", 1, 640, 480}};
    for (std::size_t index = 0; index < 2; ++index) {
        const json& entry = list[index];
        EXPECT_EQ(entry["name"], expected[index].name) << run.out;
        EXPECT_EQ(entry["screen"], expected[index].screen) << run.out;
        EXPECT_EQ(entry["scale"], 1.0) << run.out;
        EXPECT_EQ(entry["uiScale"], 1.0) << run.out;
        EXPECT_EQ(entry["pw"], expected[index].pw) << run.out;
        EXPECT_EQ(entry["ph"], expected[index].ph) << run.out;
    }
}

TEST(DisplayList, TwoRandrMonitorsOnOneScreenAreTwoDisplays) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    ASSERT_EQ(test::splitScreenIntoTwoMonitors(xvfb.display(), 1024, 768), "");
    auto rects = listDisplays(xvfb.display());
    std::sort(rects.begin(), rects.end());
    EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 512, 768}, {512, 0, 512, 768}}));
}

} // namespace
} // namespace zentu::e2e
