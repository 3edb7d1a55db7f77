// Bad input never stops the server: after each odd line the server still answers the next
// command, and it ends with status 0 at the end of input.

#include "tests/e2e/capture_binary.h"
#include "tests/support/reply_frames.h"
#include "tests/support/xvfb_server.h"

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

struct BadLine {
    const char* label;
    std::string line;
    bool okReply; // the line itself must get the ok reply (else any single reply will do)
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
    if (c.okReply) {
        EXPECT_TRUE(test::isOkReply(*reply));
    }
    ASSERT_TRUE(server->writeStdin("scroll 1 1 120\n"));
    const auto next = test::readReplyFrame(*server);
    ASSERT_TRUE(next) << "no reply to the following scroll";
    EXPECT_TRUE(test::isOkReply(*next));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadInputLines,
    testing::Values(BadLine{"OneMegabyteWord", std::string(1 << 20, 'a'), false},
                    BadLine{"OneMegabyteOfScrollArguments",
                            "scroll" + std::string(1 << 20, ' ') + "1", true},
                    BadLine{"NulBytesInCommandWord", std::string("scr\0oll 1 2", 11), false},
                    BadLine{"NulBytesInArguments", std::string("scroll 1\0 2\0 -120", 17), true},
                    BadLine{"InvalidUtf8", "\xff\xfe\xc3\x28 \x80", false},
                    BadLine{"InvalidUtf8Arguments", "scroll \xff\xfe \xc3\x28 \x80", true},
                    BadLine{"NumbersOutOfRange", "scroll 1e999 nan 99999999999", true},
                    BadLine{"Infinities", "scroll inf -infinity -2147483648", true},
                    BadLine{"HugeCoordinates", "scroll 1e300 -1e300 -120", true},
                    BadLine{"HexFloatCoordinates", "scroll 0x1p4 0x10 -120", true},
                    BadLine{"TabsOnly", "\t\t", false},
                    BadLine{"HugeCaptureSize", "0 99999999999 99999999999", false},
                    BadLine{"NegativeCaptureSize", "0 -5 -5", false}),
    [](const auto& info) { return std::string(info.param.label); });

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
