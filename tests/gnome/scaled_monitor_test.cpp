// The display list on mutter with its monitor at scale 2, in both of its layout modes: in the
// physical mode the layout is the monitor's own pixels (scale 1 from layout to pixels, the
// interface drawn at 2); in the logical mode the layout is half the pixels each way. mutter 43
// (Debian 12) lays out physically unless the experimental feature "scale-monitor-framebuffer" is
// on; mutter 48 (Debian 13) logically either way: the mode mutter reports decides.

#include "tests/gnome/display_config.h"
#include "tests/gnome/gnome_session.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::test {
namespace {

using Json = nlohmann::json;

struct LayoutCase {
    const char* name;
    GnomeSession::Layout layout;
    // Whether mutter must lay out logically with these settings whatever its version.
    bool logicalForSure;
};

class ScaledMonitorOnGnome : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScaledMonitorOnGnome, DisplayListCarriesTheLayoutScaleAndPixels) {
    const LayoutCase& c = GetParam();
    GnomeSession session(2560, 1440, c.layout);
    ASSERT_TRUE(applyMonitorScale(2.0));
    const Json display = displayAtInterfaceScale(ZENTU_CAPTURE_BINARY, 2.0);
    const int mode = mutterLayoutMode();
    ASSERT_TRUE(mode == 1 || mode == 2) << mode;
    if (c.logicalForSure) {
        EXPECT_EQ(mode, 1);
    }
    const bool logical = mode == 1;
    EXPECT_EQ(display["w"], logical ? 1280 : 2560) << display.dump();
    EXPECT_EQ(display["h"], logical ? 720 : 1440) << display.dump();
    EXPECT_EQ(display["scale"], logical ? 2.0 : 1.0) << display.dump();
    EXPECT_EQ(display["pw"], 2560) << display.dump();
    EXPECT_EQ(display["ph"], 1440) << display.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Mutter, ScaledMonitorOnGnome,
    ::testing::Values(LayoutCase{"defaultSettings", GnomeSession::Layout::physical, false},
                      LayoutCase{"scaleMonitorFramebuffer", GnomeSession::Layout::logical, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::test
