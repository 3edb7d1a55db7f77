#include "tests/e2e_wayland/wlroots_fixture.h"

namespace zentu::wayland_e2e {

void WlrootsTest::SetUpTestSuite() {
    try {
        session = CompositorSession::startSway(twoOutputs(), &whyNoSession);
    } catch (const std::exception& error) {
        whyNoSession = error.what();
    }
}

void WlrootsTest::SetUp() {
    if (!session) {
        // Only a machine without sway may skip, and never CI, which installs it.
        if (swayInstalled() || compositorRequired()) {
            FAIL() << "no headless sway: " << whyNoSession;
        }
        GTEST_SKIP() << "skipping the wlroots tests: " << whyNoSession;
    }
}

std::unique_ptr<test::Process> WlrootsTest::openWindow(const std::string& outputName,
                                                       std::vector<std::string> args, int width,
                                                       int height) {
    // Sway opens new windows on the focused output, so the focus must move before the client
    // starts.
    session->swaymsg({"focus", "output", outputName});
    std::unique_ptr<test::Process> window = session->start(session->clientBinary(), args);
    const std::string drawn = "drawn " + std::to_string(width) + " " + std::to_string(height);
    // Waits for the requested size, since a tiled window may first draw at another one. A timeout
    // records a failure but still returns the process.
    const std::optional<std::string> line = awaitLine(*window, drawn);
    EXPECT_TRUE(line) << "the test window did not show at " << width << "x" << height << ": "
                      << window->stderrSoFar();
    return window;
}

CaptureRun WlrootsTest::capture(std::vector<std::string> args, const std::string& input) {
    return runCapture(*session, std::move(args), input);
}

CaptureRun runCapture(const CompositorSession& session, std::vector<std::string> args,
                      const std::string& input) {
    const std::unique_ptr<test::Process> process = session.start(session.captureBinary(), args);
    process->writeStdin(input);
    process->closeStdin();
    CaptureRun run;
    // A scrolling capture writes its PNG only once the page is whole, which on a loaded machine
    // can take longer than a process's usual patience: what came after that would be lost.
    constexpr std::chrono::milliseconds wholeRunPatience{180000};
    run.out = process->readStdoutToEnd(wholeRunPatience);
    run.status = process->waitExit(wholeRunPatience);
    run.err = process->stderrSoFar();
    return run;
}

std::unique_ptr<test::Process> WlrootsTest::startServer() {
    return session->start(session->captureBinary(), {"--server"});
}

} // namespace zentu::wayland_e2e
