// The capability report on a headless sway: the wlroots backend, the globals it uses at the
// versions sway offers, everything but leaving the host's windows out working without a dialog;
// and on weston, which lacks the wlroots globals, each capability missing with the global named.

#include "tests/e2e_wayland/compositor_session.h"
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
}

TEST_F(WlrootsCapabilities, ServerCommandAnswersTheSameReport) {
    const CaptureRun option = capture({"--capabilities"});
    const CaptureRun server = capture({"--server"}, "capabilities\n");
    const std::optional<std::vector<std::string>> replies = test::splitReplyFrames(server.out);
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_EQ((*replies)[0] + "\n", option.out);
}

class WestonCapabilities : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            session = CompositorSession::startWeston(&why);
        } catch (const std::exception& error) {
            why = error.what();
        }
    }
    static void TearDownTestSuite() { session.reset(); }
    void SetUp() override {
        if (!session) {
            if (!findProgram("weston").empty() || compositorRequired()) {
                FAIL() << "no headless weston: " << why;
            }
            GTEST_SKIP() << "skipping: " << why;
        }
    }
    static inline std::unique_ptr<CompositorSession> session;
    static inline std::string why;
};

TEST_F(WestonCapabilities, EachMissingGlobalIsNamed) {
    const CaptureRun run = runCapture(*session, {"--capabilities"});
    EXPECT_EQ(run.status, test::exitCode(0));
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["backend"], "wlroots");
    EXPECT_FALSE(report["versions"].contains("zwlr_screencopy_manager_v1"));
    EXPECT_TRUE(report["versions"].contains("wl_output"));
    const nlohmann::json& capabilities = report["capabilities"];
    EXPECT_EQ(capabilities["displayList"]["works"], true);
    const std::pair<const char*, const char*> missing[] = {
        {"singleShot", "zwlr_screencopy_manager_v1"},
        {"streams", "zwlr_screencopy_manager_v1"},
        {"windowList", "zwlr_foreign_toplevel_manager_v1"},
        {"inputInjection", "zwlr_virtual_pointer_manager_v1"},
        {"scrollCapture", "zwlr_screencopy_manager_v1"},
    };
    for (const auto& [name, global] : missing) {
        EXPECT_EQ(capabilities[name]["works"], false) << name;
        EXPECT_NE(capabilities[name]["reason"].get<std::string>().find(global), std::string::npos)
            << name << ": " << capabilities[name];
    }
}

} // namespace
} // namespace zentu::wayland_e2e
