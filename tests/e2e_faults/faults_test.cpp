// What the host, the user and the X server throw at the server: the X server killed under a
// stream and under a capture, the host closing its end of the reply pipe, input ending in the
// middle of a command, sizes that cannot be allocated, and a storm of stream starts and stops.
// The server must keep answering, stay within the documented waits and end with status 0 at the
// end of its input.

#include "tests/e2e_stream/server_session.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zentu::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The highest resident memory of a process so far, in KiB.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

TEST(Faults, TheXServerDyingUnderAStreamIsReportedAndTheServerGoesOn) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
    test::TestWindow window(xvfb->display(), {"--geometry", "200x200+0+0", "--color", "3060C0"});
    const std::uint32_t id = displayIds(xvfb->display()).at(0);
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(
        server.command("streamstart " + std::to_string(id) + " 0 0 200 200 200 200")));
    ASSERT_TRUE(server.frame());

    ASSERT_EQ(::kill(xvfb->serverPid(), SIGKILL), 0);
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: stream error: "));
    // The frame store keeps its last frame; the server keeps answering every command.
    EXPECT_TRUE(server.frame());
    EXPECT_TRUE(test::isOkReply(server.command("scroll 10 10 -120")));
    const auto started = Clock::now();
    EXPECT_TRUE(test::isErrorReply(server.command(std::to_string(id))));
    EXPECT_LT(secondsSince(started), 3.0); // at most the 1 s stop, then a failing capture
    EXPECT_TRUE(test::isOkReply(server.command("streamstop")));
    EXPECT_TRUE(test::isOkReply(server.command("streamstart 1 0 0 10 10 10 10")));
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: streamstart failed: "));
    server.process().closeStdin();
    EXPECT_EQ(server.process().waitExit(std::chrono::milliseconds(5000)), test::exitCode(0));
}

TEST(Faults, TheXServerDyingDuringACaptureGivesAnErrorReply) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    const std::uint32_t id = displayIds(xvfb.display()).at(0);
    ServerSession server(xvfb.display());
    ASSERT_TRUE(test::isOkReply(server.command("scroll 1 1 0"))); // connected and warmed up
    // A stopped server holds the capture mid-way; killing it must end the capture with an error.
    ASSERT_EQ(::kill(xvfb.serverPid(), SIGSTOP), 0);
    ASSERT_TRUE(server.process().writeStdin(std::to_string(id) + "\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(xvfb.serverPid(), SIGKILL), 0);
    const auto reply = test::readReplyFrame(server.process());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(test::isErrorReply(*reply));
    EXPECT_TRUE(test::isOkReply(server.command("scroll")));
    server.process().closeStdin();
    EXPECT_EQ(server.process().waitExit(std::chrono::milliseconds(5000)), test::exitCode(0));
}

TEST(Faults, TheHostClosingItsEndOfTheRepliesEndsTheServerPromptly) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"320x240x24"});
    auto server = startCapture(xvfb.display(), {"--server"});
    ASSERT_TRUE(server->writeStdin("scroll 1 1 0\n"));
    ASSERT_TRUE(test::isOkReply(test::readReplyFrame(*server).value_or("")));
    // The test stops reading: closing its read end makes every further reply fail to write.
    server->closeStdout();
    const auto started = Clock::now();
    for (int i = 0; i < 50 && server->writeStdin("1 32 24\n", std::chrono::milliseconds(500));
         ++i) {
    }
    const auto status = server->waitExit(std::chrono::milliseconds(5000));
    ASSERT_TRUE(status) << "the server kept running with nobody reading its replies";
    EXPECT_LT(secondsSince(started), 6.0);
}

TEST(Faults, InputEndingDuringACommandStillAnswersItThenExits) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"320x240x24"});
    auto server = startCapture(xvfb.display(), {"--server"});
    ASSERT_TRUE(server->writeStdin("scrollframe"));
    server->closeStdin(); // mid-command: the last line has no line feed and the wait has begun
    const auto reply = test::readReplyFrame(*server);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(test::isErrorReply(*reply));
    EXPECT_EQ(server->waitExit(std::chrono::milliseconds(5000)), test::exitCode(0));
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: scrollframe: timeout (stream=false)\n"),
              std::string::npos);
}

TEST(Faults, SizesThatCannotBeAllocatedAreRefusedWithoutTheMemory) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"320x240x24"});
    const std::uint32_t id = displayIds(xvfb.display()).at(0);
    ServerSession server(xvfb.display());
    const std::string displayWord = std::to_string(id);
    for (const std::string& size : {std::string("0 -5"), std::string("9223372036854775807 2"),
                                    std::string("100000 100000"), std::string("16384 16385")}) {
        EXPECT_TRUE(test::isErrorReply(server.command(displayWord + " " + size))) << size;
    }
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: invalid output size 0x-5\n"),
              std::string::npos)
        << server.stderrSoFar();
    EXPECT_TRUE(test::isOkReply(
        server.command("streamstart " + displayWord + " 0 0 10 10 2000000 2000000")));
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: streamstart failed: "));
    EXPECT_TRUE(test::hasPngSignature(server.command(displayWord + " 64 48")));
    // Nothing near the refused sizes was ever touched: the peak stays that of a small capture.
    EXPECT_LT(peakResidentKiB(server.process().pid()), 200 * 1024);
}

TEST(Faults, AStormOfStartsAndStopsLeavesAWorkingServer) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"320x240x24"});
    test::TestWindow window(xvfb.display(), {"--geometry", "100x100+0+0", "--color", "C03060"});
    const std::uint32_t id = displayIds(xvfb.display()).at(0);
    ServerSession server(xvfb.display());
    const std::string start = "streamstart " + std::to_string(id) + " 0 0 100 100 50 50\n";
    // 500 starts and 500 stops, with frame requests between them, all written at once; every
    // line gets its reply, in order.
    std::string storm;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        storm += start;
        expected.push_back("ok");
        if (i % 10 == 0) {
            storm += "streamframe jpeg\nscrollframe\n";
            expected.push_back("frame");
            expected.push_back("frame");
        }
        storm += "streamstop\n";
        expected.push_back("ok");
    }
    // A jthread joins even when an assertion below ends the test early.
    std::jthread writer([&] { server.process().writeStdin(storm, std::chrono::minutes(5)); });
    std::size_t frames = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto reply = test::readReplyFrame(server.process(), std::chrono::seconds(30));
        ASSERT_TRUE(reply) << "reply " << i << " missing";
        if (expected[i] == "ok") {
            ASSERT_TRUE(test::isOkReply(*reply)) << "reply " << i;
        } else {
            frames += !reply->empty();
        }
    }
    writer.join(); // all written before the last checks
    EXPECT_GT(frames, 0u);
    // Afterwards the server streams as if nothing happened, without a pile of descriptors.
    ASSERT_TRUE(test::isOkReply(server.command(start.substr(0, start.size() - 1))));
    EXPECT_TRUE(server.frame());
    const auto fds = std::distance(std::filesystem::directory_iterator(
                                       "/proc/" + std::to_string(server.process().pid()) + "/fd"),
                                   std::filesystem::directory_iterator());
    EXPECT_LT(fds, 32);
    server.process().closeStdin();
    EXPECT_EQ(server.process().waitExit(std::chrono::milliseconds(5000)), test::exitCode(0));
}

} // namespace
} // namespace zentu::e2e
