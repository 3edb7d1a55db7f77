// Bad input never stops the server: after each odd line the server still answers the next
// command, and it ends with status 0 at the end of input.

#include "tests/e2e/capture_binary.h"
#include "tests/support/reply_frames.h"
#include "tests/support/xvfb_server.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

class BadInput : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
    }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

// The reply a bad line itself must get.
enum class Expect { ok, error, any };

struct BadLine {
    const char* label;
    std::string line;
    Expect reply;
};
void PrintTo(const BadLine& c, std::ostream* out) {
    *out << c.label;
}

class BadInputLines : public BadInput, public testing::WithParamInterface<BadLine> {};

TEST_P(BadInputLines, ServerAnswersItAndKeepsGoing) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& c = GetParam();
    auto server = startCapture(xvfb->display(), {"--server"});
    ASSERT_TRUE(server->writeStdin(c.line + "\n"));
    const auto reply = test::readReplyFrame(*server);
    ASSERT_TRUE(reply) << "no reply; stderr: " << server->stderrSoFar();
    if (c.reply == Expect::ok) {
        EXPECT_TRUE(test::isOkReply(*reply));
    } else if (c.reply == Expect::error) {
        EXPECT_TRUE(test::isErrorReply(*reply));
    }
    ASSERT_TRUE(server->writeStdin("scroll 1 1 120\n"));
    const auto next = test::readReplyFrame(*server);
    ASSERT_TRUE(next) << "no reply to the following scroll";
    EXPECT_TRUE(test::isOkReply(*next));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

// Lines longer than 64 KiB are refused whole (LongLine below); one just within takes its course.
const std::size_t longestLine = 64 * 1024;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, BadInputLines,
    testing::Values(
        BadLine{"OneMegabyteWord", std::string(1 << 20, 'a'), Expect::error},
        BadLine{"OneMegabyteOfScrollArguments", "scroll" + std::string(1 << 20, ' ') + "1", Expect::error},
        BadLine{"ScrollArgumentsUpToTheLimit", "scroll" + std::string(longestLine - 7, ' ') + "1", Expect::ok},
        BadLine{"NulBytesInCommandWord", std::string("scr\0oll 1 2", 11), Expect::any},
        BadLine{"NulBytesInArguments", std::string("scroll 1\0 2\0 -120", 17), Expect::ok},
        BadLine{"InvalidUtf8", "\xff\xfe\xc3\x28 \x80", Expect::any},
        BadLine{"InvalidUtf8Arguments", "scroll \xff\xfe \xc3\x28 \x80", Expect::ok},
        BadLine{"NumbersOutOfRange", "scroll 1e999 nan 99999999999", Expect::ok},
        BadLine{"Infinities", "scroll inf -infinity -2147483648", Expect::ok},
        BadLine{"HugeCoordinates", "scroll 1e300 -1e300 -120", Expect::ok},
        BadLine{"HexFloatCoordinates", "scroll 0x1p4 0x10 -120", Expect::ok},
        BadLine{"TabsOnly", "\t\t", Expect::any},
        BadLine{"HugeCaptureSize", "0 99999999999 99999999999", Expect::any},
        BadLine{"NegativeCaptureSize", "0 -5 -5", Expect::any}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

// The peak resident memory of a process, in bytes (VmHWM of /proc/PID/status); 0 when unknown.
std::size_t peakResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
        }
    }
    return 0;
}

// 300 MiB without a line feed, of digits, so a line taken whole would be a capture request of
// display 0: the server must neither store it nor capture, but answer one error reply once the
// line ends, say why on standard error, and take the next command.
TEST_F(BadInput, ALineBeyondTheLimitIsDiscardedAndAnsweredWithOneError) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto server = startCapture(xvfb->display(), {"--server"});
    const std::string chunk(1 << 20, '0');
    const int chunks = 300;
    for (int i = 0; i < chunks; ++i) {
        ASSERT_TRUE(server->writeStdin(chunk)) << "the server stopped reading after " << i
                                               << " MiB; stderr: " << server->stderrSoFar();
    }
    ASSERT_TRUE(server->writeStdin("\nscroll 1 1 120\n"));
    const auto reply = test::readReplyFrame(*server);
    ASSERT_TRUE(reply) << "no reply; stderr: " << server->stderrSoFar();
    EXPECT_TRUE(test::isErrorReply(*reply));
    const auto next = test::readReplyFrame(*server);
    ASSERT_TRUE(next) << "no reply to the following scroll";
    EXPECT_TRUE(test::isOkReply(*next));
    // Far below the 300 MiB the line had; the limit and one read buffer are all it may keep.
    const std::size_t peak = peakResidentBytes(server->pid());
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, std::size_t{100} << 20) << "peak resident memory " << peak << " bytes";
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    EXPECT_EQ(server->stderrSoFar(),
              "zentu-capture: command line too long (" +
                  std::to_string(static_cast<std::size_t>(chunks) * chunk.size()) + " bytes)\n");
}

class NoDisplay : public testing::TestWithParam<bool> {};

// Without any X server the server still runs: scroll answers ok, a capture answers the error
// reply with its diagnostic line, and the end of input ends it with status 0.
TEST_P(NoDisplay, ServerStillAnswers) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const std::optional<std::string> display =
        GetParam() ? std::optional<std::string>(test::unservedDisplay()) : std::nullopt;
    const auto run =
        runCapture(display, {"--server"}, "scroll\nscroll 10 10 -120\n0\nstreamstop\n");
    EXPECT_EQ(run.status, test::exitCode(0));
    const auto payloads = test::splitReplyFrames(run.out);
    ASSERT_TRUE(payloads && payloads->size() == 4) << run.out.size() << " bytes of replies";
    EXPECT_TRUE(test::isOkReply((*payloads)[0]));
    EXPECT_TRUE(test::isOkReply((*payloads)[1]));
    EXPECT_TRUE(test::isErrorReply((*payloads)[2]));
    EXPECT_TRUE(test::isOkReply((*payloads)[3]));
    EXPECT_EQ(run.err.rfind("zentu-capture: ", 0), 0u) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplay, testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "UnservedDisplay" : "DisplayUnset");
});

} // namespace
} // namespace zentu::e2e
