// On a compositor without the wlroots globals (weston) every mode fails with one line naming
// what is missing, never a crash or an empty picture.

#include "tests/e2e_wayland/compositor_session.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/reply_frames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::wayland_e2e {
namespace {

// The session is static, so the whole suite shares one weston, started before the first test and
// dropped after the last. SetUp turns a missing session into a failure or a skip before a test
// body runs.
class MissingGlobals : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A thrown start error ends up in the same place as a null result: session stays empty and
        // the reason is in why, for SetUp to judge.
        try {
            session = CompositorSession::startWeston(&why);
        } catch (const std::exception& error) {
            why = error.what();
        }
    }
    // Without the reset the session would live on until static destruction at the end of the
    // process.
    static void TearDownTestSuite() { session.reset(); }
    void SetUp() override {
        if (!session) {
            // A skip is left only for a machine where weston is not found and no compositor is
            // required. A weston that is found but does not start is a failure. Either way the
            // test body does not run, so capture() can dereference session unchecked.
            if (!findProgram("weston").empty() || compositorRequired()) {
                FAIL() << "no headless weston: " << why;
            }
            GTEST_SKIP() << "skipping: " << why;
        }
    }
    CaptureRun capture(std::vector<std::string> args, const std::string& input = {}) {
        return runCapture(*session, std::move(args), input);
    }
    static inline std::unique_ptr<CompositorSession> session;
    static inline std::string why;
};

TEST_F(MissingGlobals, EachModeSaysWhatIsMissingInOneLine) {
    // This is compared with the whole of stderr, final newline included, so an extra line fails
    // the test as much as a wrong one.
    const std::string screencopy =
        "zentu-capture: cannot take a screenshot: this compositor offers no "
        "zwlr_screencopy_manager_v1 (wlroots compositors such as sway offer it)\n";
    const CaptureRun shot = capture({});
    EXPECT_EQ(shot.status, test::exitCode(1));
    EXPECT_EQ(shot.out, "");
    EXPECT_EQ(shot.err, screencopy);

    // Listing windows still succeeds here: stdout stays a valid, empty JSON array and the reason
    // goes to stderr alone.
    const CaptureRun list = capture({"--windowlist"});
    EXPECT_EQ(list.status, test::exitCode(0));
    EXPECT_EQ(list.out, "[]\n");
    EXPECT_EQ(list.err, "zentu-capture: cannot list windows: this compositor offers no "
                        "zwlr_foreign_toplevel_manager_v1 (wlroots compositors such as sway "
                        "offer it)\n");

    const CaptureRun trusted = capture({"--check-accessibility"});
    EXPECT_EQ(trusted.out, "not-trusted\n");
    EXPECT_EQ(trusted.err, "zentu-capture: cannot inject input: this compositor offers no "
                           "zwlr_virtual_pointer_manager_v1 (wlroots compositors such as sway "
                           "offer it)\n");

    // The displays come from the core globals, which weston offers.
    const CaptureRun displays = capture({"--displaylist"});
    EXPECT_EQ(displays.status, test::exitCode(0));
    EXPECT_NE(displays.out.find("\"primary\":true"), std::string::npos) << displays.out;

    // Both commands arrive as one input that then ends. The scroll is answered with ok although
    // nothing can be scrolled, so stderr is the only place that tells of it.
    const CaptureRun server =
        capture({"--server"}, "scroll 10 10 -120\nstreamstart 0 0 0 10 10 10 10\n");
    const std::optional<std::vector<std::string>> replies = test::splitReplyFrames(server.out);
    ASSERT_TRUE(replies);
    // This has to be an assertion that stops the test, because the line below indexes the replies.
    ASSERT_EQ(replies->size(), 2u);
    EXPECT_TRUE(test::isOkReply((*replies)[0]));
    EXPECT_NE(server.err.find("zentu-capture: cannot scroll: this compositor offers no "
                              "zwlr_virtual_pointer_manager_v1"),
              std::string::npos)
        << server.err;
    EXPECT_NE(server.err.find("cannot stream the screen: this compositor offers no "
                              "zwlr_screencopy_manager_v1"),
              std::string::npos)
        << server.err;
}

// The capability report says the same, each missing capability naming its global.
TEST_F(MissingGlobals, CapabilityReportNamesEachMissingGlobal) {
    const CaptureRun run = capture({"--capabilities"});
    EXPECT_EQ(run.status, test::exitCode(0));
    // Parsing may throw here, unlike in the helpers that pass false: a report that is not JSON
    // fails the test.
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["backend"], "wlroots");
    EXPECT_FALSE(report["versions"].contains("zwlr_screencopy_manager_v1"));
    // A global that weston does have must be listed, which shows that the absence checked above is
    // not just an empty list.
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
        // Only the global's name is looked for, so the wording around it may change. A reason that
        // is not a string makes get throw, which fails the test too.
        EXPECT_NE(capabilities[name]["reason"].get<std::string>().find(global), std::string::npos)
            << name << ": " << capabilities[name];
    }
}

} // namespace
} // namespace zentu::wayland_e2e
