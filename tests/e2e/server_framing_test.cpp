// Server mode: one reply frame per command line, in order, written at once; blank lines get
// none; the last line needs no line feed; end of input ends the server with status 0.

#include "tests/e2e/capture_binary.h"
#include "tests/support/reply_frames.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

// The length 5 is given because the bytes hold NULs: built from the pointer alone, the string
// would end at the first one and be empty.
const std::string okFrame("\x00\x00\x00\x01\x01", 5);
const std::string diagnosticPrefix = "zentu-capture: ";

// One Xvfb serves a whole suite, while each test starts its own server process. The parameterised
// suite below inherits these hooks, so it sets up and drops a display of its own through the same
// static pointer.
class ServerFraming : public testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = std::make_unique<test::XvfbServer>(); }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

// Reply kinds written as letters, in order: O ok, E error, D data.
std::string replyKinds(const std::vector<std::string>& payloads) {
    std::string kinds;
    for (const auto& payload : payloads) {
        // A payload that is neither ok nor error counts as D, so an unexpected kind still takes
        // its place in the string and shows up as a mismatch.
        kinds += test::isOkReply(payload) ? 'O' : test::isErrorReply(payload) ? 'E' : 'D';
    }
    return kinds;
}

// Counts the lines that begin with the prefix; one further along a line does not count. For
// "zentu-capture: a\nx" the first line counts, start moves to 17, "x" does not match, and the
// result is 1.
std::size_t diagnosticLines(const std::string& err) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < err.size();) {
        const auto end = err.find('\n', start);
        // compare() clips to the text that is left, so a short last line is merely unequal. The
        // prefix holds no line feed, so a match cannot run over into the next line.
        count += err.compare(start, diagnosticPrefix.size(), diagnosticPrefix) == 0;
        // Without a final line feed the scan must jump to the end: npos + 1 would wrap to 0 and
        // start over for good.
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return count;
}

// Compares the raw bytes, not a decoded payload, so the frame's own layout is checked too.
TEST_F(ServerFraming, ScrollAnswersExactlyTheFiveOkBytes) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--server"}, "scroll\n");
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, okFrame);
    EXPECT_EQ(run.err, "");
}

TEST_F(ServerFraming, EmptyInputEndsTheServerWithStatusZero) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {"--server"}, "");
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.out, "");
}

// Each reply must reach the pipe before the next command is written: a host waits for it.
TEST_F(ServerFraming, EachReplyArrivesWhileInputStaysOpen) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto server = startCapture(xvfb->display(), {"--server"});
    for (const char* line : {"scroll\n", "\n", "   \n", "streamstop\n", "scroll 5 5 120\n"}) {
        ASSERT_TRUE(server->writeStdin(line));
        // No read for a blank line, as waiting for a reply that must not come would stall the
        // test.
        if (std::string(line).find_first_not_of(" \n") == std::string::npos) {
            continue;
        }
        const auto reply = test::readReplyFrame(*server);
        ASSERT_TRUE(reply) << "no reply to " << line;
        EXPECT_TRUE(test::isOkReply(*reply)) << "reply to " << line;
    }
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    // A reply to a blank line would be taken for that of the next command, also ok, and pass
    // unnoticed above; the surplus frame is then left over here.
    EXPECT_EQ(server->readStdoutToEnd(), "") << "a blank line was answered";
}

struct FramingCase {
    const char* label;
    std::string input;
    std::string kinds; // expected reply kinds, in order
};
// GoogleTest finds this by argument type and prints the label in place of the struct's contents.
void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.label;
}

class ServerFramingCases : public ServerFraming, public testing::WithParamInterface<FramingCase> {};

TEST_P(ServerFramingCases, RepliesInOrder) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& c = GetParam();
    const auto run = runCapture(xvfb->display(), {"--server"}, c.input);
    EXPECT_EQ(run.status, test::exitCode(0));
    const auto payloads = test::splitReplyFrames(run.out);
    ASSERT_TRUE(payloads) << "stdout ends inside a frame: " << run.out.size() << " bytes";
    EXPECT_EQ(replyKinds(*payloads), c.kinds);
    // Every error reply comes with its diagnostic line; nothing else is written to stderr.
    const auto errors = static_cast<std::size_t>(std::count(c.kinds.begin(), c.kinds.end(), 'E'));
    EXPECT_EQ(diagnosticLines(run.err), errors) << run.err;
    // A count of zero would also accept lines without the prefix, so here the whole text must be
    // empty.
    if (errors == 0) {
        EXPECT_EQ(run.err, "");
    }
}

// In the first case seven lines, five of them blank, give two replies. The failing commands are
// each followed by a scroll, so "EO" also shows that the server goes on after an error.
INSTANTIATE_TEST_SUITE_P(
    Lines, ServerFramingCases,
    testing::Values(
        FramingCase{"BlankLinesGetNoReply", "\n\n   \nscroll\n \n\nscroll\n", "OO"},
        FramingCase{"LastLineWithoutLineFeed", "scroll\nscroll", "OO"},
        FramingCase{"CarriageReturnBeforeLineFeedIsPartOfTheTerminator", "scroll\r\nstreamstop\r\n",
                    "OO"},
        FramingCase{"SpacesAroundAndBetweenArguments", "   scroll   10    20   -120   \n", "O"},
        FramingCase{"StreamstopWithoutStreamIsOk", "streamstop\nstreamstop\n", "OO"},
        FramingCase{"FourthScrollArgumentIgnored", "scroll 1 2 -120 extra words\n", "O"},
        FramingCase{"ScrollframesetprevWithoutStreamFails", "scrollframesetprev\nscroll\n", "EO"},
        FramingCase{"StreamframeWithoutStreamFails", "streamframe\nscroll\n", "EO"},
        FramingCase{"ScrollframeWithoutStreamFails", "scrollframe\nscroll\n", "EO"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zentu::e2e
