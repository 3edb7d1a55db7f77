// Option handling seen from outside: --help and --version, which mode wins, and that a value
// option swallows the word after it.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

// One virtual X server with a single 640x480 screen serves the whole suite; the tests open no
// windows on it.
class Options : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
    }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

TEST_F(Options, VersionNamesTheProjectVersion) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--version"});
    EXPECT_EQ(run.status, test::exitCode(0));
    // Only the presence of the version is required, so the text around it may change.
    EXPECT_NE(run.out.find(ZENTU_VERSION), std::string::npos) << run.out;
}

TEST_F(Options, HelpNamesEveryMode) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--help"});
    EXPECT_EQ(run.status, test::exitCode(0));
    for (const char* option : {"--server", "--windowlist", "--displaylist", "--check-accessibility",
                               "--display-id", "--width", "--height"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from " << run.out;
    }
}

// A compositor socket that cannot exist: WAYLAND_DISPLAY may be an absolute path.
constexpr const char* deadCompositor = "/nonexistent/zentu-wayland-0";

// The failed Wayland connection must not fail the run: the list still comes from the X server,
// recognisable by its 640x480 screen, and the exit status stays 0. The error output is compared
// whole, so any further message fails the test too.
TEST_F(Options, ACompositorThatDoesNotAnswerIsNamedBeforeX11Serves) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--displaylist"}, {}, deadCompositor);
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_NE(run.out.find("\"w\":640,\"h\":480"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, std::string("zentu-capture: cannot connect to the Wayland compositor ") +
                           deadCompositor + ": No such file or directory; capturing through X11\n");
}

// With no DISPLAY and a dead compositor, any attempt to connect would have something to complain
// about, so an empty error output is the evidence that none was made.
TEST_F(Options, HelpAndVersionConnectToNoDisplay) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    for (const char* option : {"--help", "--version"}) {
        const auto run = runCapture(std::nullopt, {option}, {}, deadCompositor);
        EXPECT_EQ(run.status, test::exitCode(0)) << option;
        EXPECT_FALSE(run.out.empty()) << option;
        EXPECT_EQ(run.err, "") << option << ": nothing is connected, so nothing fails";
    }
}

// stdin stays open in these runs: a server that started by mistake would never end.
TEST_F(Options, WindowListWinsOverServer) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto process = startCapture(xvfb->display(), {"--server", "--windowlist"});
    EXPECT_EQ(process->waitExit(), test::exitCode(0));
    // An empty list is expected because the suite's screen has no windows, and it also shows that
    // the mode really ran.
    EXPECT_EQ(process->readStdoutToEnd(), "[]\n");
}

// The word is used up as the value of --width, so no server mode is chosen; although it is no
// number, the run still ends normally with a single picture.
TEST_F(Options, ServerAfterWidthIsTakenAsTheWidthValue) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto process = startCapture(xvfb->display(), {"--width", "--server"});
    EXPECT_EQ(process->waitExit(), test::exitCode(0)) << process->stderrSoFar();
    EXPECT_TRUE(test::hasPngSignature(process->readStdoutToEnd())) << "single-shot PNG expected";
}

TEST_F(Options, UnknownDisplayIdStillCapturesTheFirstDisplay) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--display-id", "123456"});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    // The image has to exist before its size is read, so a failed decode ends the test here.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
}

// None of the four spellings may select the server. With no mode chosen the program takes one
// screenshot and exits, even though stdin is still open.
TEST_F(Options, OptionsDifferingInCaseOrDashesAreIgnored) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto process =
        startCapture(xvfb->display(), {"--Server", "-server", "--server=1", "---server"});
    EXPECT_EQ(process->waitExit(), test::exitCode(0)) << process->stderrSoFar();
    EXPECT_TRUE(test::hasPngSignature(process->readStdoutToEnd())) << "single-shot PNG expected";
}

} // namespace
} // namespace zentu::e2e
