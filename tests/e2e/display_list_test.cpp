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
