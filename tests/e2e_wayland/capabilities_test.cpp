// The capability report on a headless sway: the wlroots backend, the globals it uses at the
// versions sway offers, everything but leaving the host's windows out working without a dialog.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/reply_frames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::wayland_e2e {
namespace {

class WlrootsCapabilities : public WlrootsTest {};

TEST_F(WlrootsCapabilities, SwayOffersEverythingButLeavingHostWindowsOut) {
    const CaptureRun run = capture({"--capabilities"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.err, "");
    // Kept in the test's XML output (--gtest_output), for the documentation's examples.
    RecordProperty("report", run.out);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["platform"], "wayland");
    EXPECT_EQ(report["backend"], "wlroots");
    for (const char* global :
         {"zwlr_screencopy_manager_v1", "zwlr_foreign_toplevel_manager_v1",
          "zwlr_virtual_pointer_manager_v1", "wl_output", "wl_shm", "zxdg_output_manager_v1"}) {
        ASSERT_TRUE(report["versions"].contains(global)) << global << " " << run.out;
        EXPECT_GE(std::stoi(report["versions"][global].get<std::string>()), 1) << global;
    }
    const nlohmann::json& capabilities = report["capabilities"];
    for (const char* name : {"singleShot", "windowList", "displayList", "inputInjection", "streams",
                             "scrollCapture"}) {
        EXPECT_EQ(capabilities[name]["works"], true) << name << " " << run.out;
        EXPECT_EQ(capabilities[name]["needsDialog"], false) << name;
        EXPECT_EQ(capabilities[name]["grantRemembered"], false) << name;
    }
    EXPECT_EQ(capabilities["excludeHostWindows"]["works"], false);
    EXPECT_EQ(capabilities["excludeHostWindows"]["reason"],
              "this compositor cannot leave the host's windows out");
    // A window by its id where sway offers toplevel image capture (1.12 on), with the reason
    // where it does not.
    const bool offered =
        report["versions"].contains("ext_foreign_toplevel_image_capture_source_manager_v1");
    for (const char* name : {"windowCapture", "windowStreams"}) {
        EXPECT_EQ(capabilities[name]["works"], offered) << name << " " << run.out;
        EXPECT_EQ(capabilities[name].contains("reason"), !offered) << name;
    }
}

TEST_F(WlrootsCapabilities, ServerCommandAnswersTheSameReport) {
    const CaptureRun option = capture({"--capabilities"});
    const CaptureRun server = capture({"--server"}, "capabilities\n");
    const std::optional<std::vector<std::string>> replies = test::splitReplyFrames(server.out);
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_EQ((*replies)[0] + "\n", option.out);
}

} // namespace
} // namespace zentu::wayland_e2e
