// What sway and its clients throw at the server: the compositor killed under a stream, during a
// single shot and between commands, then started again; a window closing under a scrolling
// capture. Every command is answered in order (errors with their reason on stderr), nothing
// waits past its bound, the first command once the compositor is back works, and the server ends
// with status 0 at the end of its input. Each case that kills sway runs its own.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::wayland_e2e {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const std::vector<OutputLayout>& oneOutput() {
    static const std::vector<OutputLayout> outputs = {{"HEADLESS-1", 640, 480, 0, 0}};
    return outputs;
}

// A sway of its own with one 640x480 output, and a server on it.
class SwayFault : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        sway_ = CompositorSession::startSway(oneOutput(), &why);
        if (!sway_) {
            if (compositorRequired()) {
                FAIL() << why;
            }
            GTEST_SKIP() << why;
        }
        const CaptureRun list = runCapture(*sway_, {"--displaylist"});
        const auto displays = nlohmann::json::parse(list.out, nullptr, false);
        ASSERT_TRUE(displays.is_array() && !displays.empty()) << list.out << list.err;
        displayId_ = std::to_string(displays[0]["id"].get<std::uint32_t>());
    }

    std::unique_ptr<test::Process> startServer() const {
        return sway_->start(sway_->captureBinary(), {"--server"});
    }
    static std::string command(test::Process& server, const std::string& line) {
        const std::optional<std::string> reply = test::sendCommand(server, line);
        EXPECT_TRUE(reply) << "no reply to " << line << "; stderr: " << server.stderrSoFar();
        return reply.value_or("");
    }
    // A capture request of the whole output at half size: a PNG of 320x240 when it works.
    bool captureWorks(test::Process& server) const {
        const auto image = test::decodePng(command(server, displayId_ + " 320 240"));
        return image && image->width == 320 && image->height == 240;
    }
    void killSway() const { ASSERT_EQ(::kill(sway_->compositorPid(), SIGKILL), 0); }
    void restartSway() const {
        std::string why;
        ASSERT_TRUE(sway_->restartSway(&why)) << why;
    }
    static void expectCleanEnd(test::Process& server) {
        server.closeStdin();
        EXPECT_EQ(server.waitExit(), test::exitCode(0)) << server.stderrSoFar();
    }

    std::unique_ptr<CompositorSession> sway_;
    std::string displayId_;
};

TEST_F(SwayFault, CompositorKilledUnderAStreamIsReportedAndTheServerCarriesOn) {
    const auto server = startServer();
    ASSERT_TRUE(
        test::isOkReply(command(*server, "streamstart " + displayId_ + " 0 0 640 480 320 240")));
    const std::string lastFrame = command(*server, "streamframe");
    ASSERT_TRUE(test::decodePng(lastFrame)) << server->stderrSoFar();

    killSway();
    EXPECT_TRUE(server->awaitStderr("zentu-capture: stream error: ")) << server->stderrSoFar();
    // The frame store keeps its last frame; every command is answered.
    EXPECT_EQ(command(*server, "streamframe"), lastFrame);
    EXPECT_TRUE(test::isOkReply(command(*server, "scroll 10 10 -120")));
    const auto started = Clock::now();
    EXPECT_TRUE(test::isErrorReply(command(*server, displayId_)));
    EXPECT_LT(secondsSince(started), 3.0); // at most the 1 s stop, then a failing capture

    restartSway();
    EXPECT_TRUE(captureWorks(*server)) << server->stderrSoFar();
    ASSERT_TRUE(
        test::isOkReply(command(*server, "streamstart " + displayId_ + " 0 0 640 480 320 240")));
    const auto frame = test::decodePng(command(*server, "streamframe"));
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(frame->width, 320);
    EXPECT_TRUE(test::isOkReply(command(*server, "streamstop")));
    expectCleanEnd(*server);
}

TEST_F(SwayFault, CompositorKilledDuringASingleShotFailsItWithItsReason) {
    // A stopped compositor holds the shot mid-way; killing it must end the shot with a reason.
    // The lost connection is said first, then why the X11 fallback could not serve either.
    ASSERT_EQ(::kill(sway_->compositorPid(), SIGSTOP), 0);
    const auto shot = sway_->start(sway_->captureBinary(), {});
    shot->closeStdin();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    killSway();
    const auto started = Clock::now();
    const std::string out = shot->readStdoutToEnd();
    EXPECT_EQ(shot->waitExit(), test::exitCode(1));
    EXPECT_LT(secondsSince(started), 5.0);
    EXPECT_EQ(out, "");
    const std::string& err = shot->stderrSoFar();
    EXPECT_EQ(err.rfind("zentu-capture: the Wayland connection failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("\nzentu-capture: cannot open X display"), std::string::npos) << err;
}

TEST_F(SwayFault, CompositorKilledBetweenCommandsGivesErrorsUntilItIsBack) {
    const auto server = startServer();
    EXPECT_TRUE(captureWorks(*server)) << server->stderrSoFar();

    killSway();
    const auto started = Clock::now();
    EXPECT_TRUE(test::isErrorReply(command(*server, displayId_ + " 320 240")));
    EXPECT_TRUE(test::isOkReply(command(*server, "scroll 10 10 -120")));
    EXPECT_TRUE(test::isErrorReply(command(*server, "streamframe")));
    EXPECT_LT(secondsSince(started), 10.0); // the capture fails at once; the frame waits 4 s
    EXPECT_NE(server->stderrSoFar().find("connecting again failed: "), std::string::npos)
        << server->stderrSoFar();

    restartSway();
    EXPECT_TRUE(captureWorks(*server)) << server->stderrSoFar();
    expectCleanEnd(*server);
}

using WlrootsClientFault = WlrootsTest;

// The page's client ends after the first wheel turn reached it: what was stitched until then is
// answered (or the reason it could not be), and the server goes on.
TEST_F(WlrootsClientFault, WindowClosingDuringAScrollCaptureIsAnsweredAndTheServerGoesOn) {
    const OutputLayout& first = twoOutputs()[0];
    auto page = openWindow(first.name, {"--page", "8000:40"}, first.width, first.height);
    const auto server = startServer();
    const std::string id = std::to_string(
        nlohmann::json::parse(capture({"--displaylist"}).out)[0]["id"].get<std::uint32_t>());
    ASSERT_TRUE(server->writeStdin("scrollcapture " + id + " 0 0 " + std::to_string(first.width) +
                                   " " + std::to_string(first.height) + "\n"));
    ASSERT_TRUE(awaitLine(*page, "axis")) << server->stderrSoFar();
    ASSERT_EQ(::kill(page->pid(), SIGKILL), 0);
    const std::optional<std::string> reply = test::readReplyFrame(*server, 4 * test::patience);
    ASSERT_TRUE(reply) << server->stderrSoFar();
    if (!test::isErrorReply(*reply)) {
        const auto stitched = test::decodePng(*reply);
        ASSERT_TRUE(stitched) << server->stderrSoFar();
        EXPECT_EQ(stitched->width, first.width);
    }
    const auto image = test::decodePng(test::sendCommand(*server, id + " 320 180").value_or(""));
    ASSERT_TRUE(image) << server->stderrSoFar();
    EXPECT_EQ(image->width, 320);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0)) << server->stderrSoFar();
}

} // namespace
} // namespace zentu::wayland_e2e
