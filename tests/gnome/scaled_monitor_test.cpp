// The display list on mutter with its monitor at scale 2, in both of its layout modes: in the
// physical mode the layout is the monitor's own pixels (scale 1 from layout to pixels, the
// interface drawn at 2); in the logical mode the layout is half the pixels each way. mutter 43
// (Debian 12) lays out physically unless the experimental feature "scale-monitor-framebuffer" is
// on; mutter 48 (Debian 13) logically either way: the mode mutter reports decides.

#include "tests/gnome/gnome_session.h"
#include "tests/support/process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

namespace zentu::test {
namespace {

using Json = nlohmann::json;

// What a program run to its end wrote on stdout; empty when it failed.
std::string outputOf(std::vector<std::string> argv) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.stdinMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    Process process(options);
    std::string out = process.readStdoutToEnd();
    return process.waitExit() == exitCode(0) ? out : std::string();
}

std::vector<std::string> displayConfig(const std::string& method) {
    return {"/usr/bin/gdbus",
            "call",
            "--session",
            "-d",
            "org.gnome.Mutter.DisplayConfig",
            "-o",
            "/org/gnome/Mutter/DisplayConfig",
            "-m",
            "org.gnome.Mutter.DisplayConfig." + method};
}

// Puts mutter's one monitor at the scale, for the session (method 1: temporary); false when
// mutter refused.
bool applyScale(double scale) {
    const std::string state = outputOf(displayConfig("GetCurrentState"));
    std::smatch serial, connector, mode;
    if (!std::regex_search(state, serial, std::regex(R"(^\(uint32 (\d+),)")) ||
        !std::regex_search(state, connector, std::regex(R"(\(\('([^']+)', 'MetaVendor')")) ||
        !std::regex_search(state, mode, std::regex(R"(\('(\d+x\d+@[0-9.]+)')"))) {
        return false;
    }
    std::vector<std::string> call = displayConfig("ApplyMonitorsConfig");
    call.insert(call.end(), {serial[1].str(), "1",
                             "[(0, 0, " + std::to_string(scale) + ", 0, true, [('" +
                                 connector[1].str() + "', '" + mode[1].str() + "', @a{sv} {})])]",
                             "@a{sv} {}"});
    return !outputOf(call).empty();
}

// The layout mode mutter reports (1 logical, 2 physical); 0 when it says none.
int layoutMode() {
    std::smatch mode;
    const std::string state = outputOf(displayConfig("GetCurrentState"));
    return std::regex_search(state, mode, std::regex(R"('layout-mode': <uint32 (\d+)>)"))
               ? std::stoi(mode[1].str())
               : 0;
}

// The one display, once it shows the interface scale asked for.
Json displayAtInterfaceScale(double scale) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Json displays;
    while (std::chrono::steady_clock::now() < deadline) {
        displays = Json::parse(outputOf({ZENTU_CAPTURE_BINARY, "--displaylist"}), nullptr, false);
        if (displays.is_array() && displays.size() == 1 && displays[0]["uiScale"] == scale) {
            return displays[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the display list never showed scale " << scale << ": " << displays.dump();
    return Json::object();
}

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
    ASSERT_TRUE(applyScale(2.0));
    const Json display = displayAtInterfaceScale(2.0);
    const int mode = layoutMode();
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
