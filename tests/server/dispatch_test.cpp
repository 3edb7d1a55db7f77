/*
 * The tests hand token lists to the dispatcher and then look at three traces: the calls a fake
 * platform recorded, the framed replies, and the text on the diagnostics log. The fixture keeps
 * these for the whole test, so a table of commands can run first and be checked afterwards by
 * position. The tests on the command loop go further out: they write raw text into a pipe and run
 * the server until its input ends or its replies can no longer be written.
 */
#include "server/command_server.h"
#include "server/scroll_command.h"
#include "server_fixture.h"

#include <csignal>
#include <fcntl.h>

namespace zentu::testing {
namespace {

// The size test comes first so that std::equal never reads past a short payload. It is strict: the
// eight signature bytes alone do not count as a picture, and neither does the empty payload of a
// failed capture.
bool isPng(const Bytes& payload) {
    static const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return payload.size() > signature.size() &&
           std::equal(signature.begin(), signature.end(), payload.begin());
}

using DispatchTest = ServerFixture;

TEST_F(DispatchTest, CommandWordsAreMatchedExactlyAndAnythingElseIsACaptureRequest) {
    const struct {
        std::vector<std::string> tokens;
        bool scrolls;
        bool captures;
    } cases[] = {
        {{"scroll"}, true, false},      {{"SCROLL"}, false, true},
        {{"scroll\t1"}, false, true},   {{"streamstrat"}, false, true},
        {{"streamstop"}, false, false}, {{"scrollframesetprev"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens[0]);
        // The platform's records grow over the whole table, so each case is judged by the
        // difference from the counts just before it.
        const auto scrollsBefore = platform.scrolls().size();
        const auto capturesBefore = platform.screenshots().size();
        dispatchCommand(context, c.tokens);
        EXPECT_EQ(platform.scrolls().size() - scrollsBefore, c.scrolls ? 1u : 0u);
        EXPECT_EQ(platform.screenshots().size() - capturesBefore, c.captures ? 1u : 0u);
    }
}

// Each argument falls back by itself: "abc" gives x 0 while 200 and 120 are still taken. An amount
// that is not a whole number (3.5) or is one past the 32-bit range (2147483648) becomes -400,
// while the lowest value, -2147483648, is accepted. It is spelled -2147483647 - 1 because C++ has
// no negative literals and 2147483648 does not fit an int. Words after the third argument are
// ignored.
TEST(ScrollArguments, FallBackOneByOne) {
    const struct {
        std::vector<std::string> tokens;
        double x, y;
        std::int32_t amount;
    } cases[] = {
        {{"scroll"}, 0, 0, -400},
        {{"scroll", "100", "200"}, 100, 200, -400},
        {{"scroll", "100", "200", "120"}, 100, 200, 120},
        {{"scroll", "abc", "200", "120"}, 0, 200, 120},
        {{"scroll", "1", "2", "3.5"}, 1, 2, -400},
        {{"scroll", "1", "2", "2147483648"}, 1, 2, -400},
        {{"scroll", "1", "2", "-2147483648"}, 1, 2, -2147483647 - 1},
        {{"scroll", "12.5", "-3e2", "7", "extra", "more"}, 12.5, -300, 7},
    };
    for (const auto& c : cases) {
        const ScrollRequest request = parseScroll(c.tokens);
        EXPECT_EQ(request.x, c.x);
        EXPECT_EQ(request.y, c.y);
        EXPECT_EQ(request.amount, c.amount);
    }
}

TEST_F(DispatchTest, ScrollPostsTheEventAndAnswersOkWithNothingOnStandardError) {
    dispatchCommand(context, {"scroll", "100", "200", "-240"});
    // With trusted off the scroll is still posted, answered ok and kept out of the log.
    platform.trusted = false;
    dispatchCommand(context, {"scroll"});
    const auto scrolls = platform.scrolls();
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0].x, 100);
    EXPECT_EQ(scrolls[0].y, 200);
    EXPECT_EQ(scrolls[0].amount, -240);
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload, okPayload}));
    EXPECT_EQ(log.text(), "");
}

// An undelivered wheel turn still answers ok, as hosts expect of "scroll", and says why on
// standard error.
TEST_F(DispatchTest, UndeliveredScrollAnswersOkAndSaysWhy) {
    // Only the message reaches the log, after the program's prefix; the domain "Wayland" and the
    // code 0 do not appear there.
    platform.scrollError = Error{"Wayland", 0, std::string("input was not delivered: no grant")};
    dispatchCommand(context, {"scroll", "1", "2", "-120"});
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload}));
    EXPECT_EQ(log.text(), "zentu-capture: input was not delivered: no grant\n");
}

TEST_F(DispatchTest, CaptureRequestReadsDisplayAndSizes) {
    // The main display is the second one so that two fallbacks can be told apart: a word that is
    // no number ("streamstrat") takes the main display, 2, while a number matching no display (77)
    // takes display 1. A size that cannot be read falls back alone, so "x", "720" gives 640 by
    // 720.
    platform.mainDisplay = 2;
    const struct {
        std::vector<std::string> tokens;
        std::uint32_t display;
        std::int64_t width, height;
    } cases[] = {
        {{"1"}, 1, 640, 480},
        {{"1", "800", "600"}, 1, 800, 600},
        {{"1", "x", "720"}, 1, 640, 720},
        {{"2", "100"}, 2, 100, 240},
        {{"streamstrat"}, 2, 320, 240},
        {{"-0"}, 1, 640, 480}, // id 0 matches nothing: the first display
        {{"77", "10", "10", "ignored"}, 1, 10, 10},
    };
    for (const auto& c : cases) {
        dispatchCommand(context, c.tokens);
    }
    const auto calls = platform.screenshots();
    const auto frames = replyFrames();
    // One call and one reply per command, in order, is what lets index i pair them with the case
    // below; the assertions also keep that loop inside both vectors.
    ASSERT_EQ(calls.size(), std::size(cases));
    ASSERT_EQ(frames.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].tokens[0]);
        EXPECT_EQ(calls[i].display.id, cases[i].display);
        EXPECT_EQ(calls[i].width, cases[i].width);
        EXPECT_EQ(calls[i].height, cases[i].height);
        EXPECT_TRUE(isPng(frames[i]));
    }
    EXPECT_EQ(log.text(), "");
}

// nativecapture takes the capture request's words after it; absent sizes are the display's own
// pixels (display 1 scaled by 2 here), given ones win.
TEST_F(DispatchTest, NativeCaptureTakesTheDisplaysOwnPixelsForAbsentSizes) {
    platform.mainDisplay = 1;
    // A reference, so the platform's own display changes. Display 2 stays as it was and still
    // gives 320 by 240, and the last case shows that a plain capture of display 1 keeps 640 by 480
    // despite the scale.
    Display& scaled = platform.content.displays.at(0);
    scaled.scale = 2.0;
    scaled.pixelWidth = 1280;
    scaled.pixelHeight = 960;
    const struct {
        std::vector<std::string> tokens;
        std::uint32_t display;
        std::int64_t width, height;
    } cases[] = {
        {{"nativecapture"}, 1, 1280, 960},
        {{"nativecapture", "1"}, 1, 1280, 960},
        {{"nativecapture", "1", "800"}, 1, 800, 960},
        {{"nativecapture", "2"}, 2, 320, 240},
        {{"nativecapture", "x", "x", "600"}, 1, 1280, 600},
        {{"1"}, 1, 640, 480},
    };
    for (const auto& c : cases) {
        dispatchCommand(context, c.tokens);
    }
    const auto calls = platform.screenshots();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].display.id, cases[i].display);
        EXPECT_EQ(calls[i].width, cases[i].width);
        EXPECT_EQ(calls[i].height, cases[i].height);
    }
    EXPECT_EQ(log.text(), "");
}

// The width and height in a PNG's header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const Bytes& png) {
    // PNG stores numbers with the high byte first, so 00 00 02 58 reads as 600. Each byte is
    // widened to 32 unsigned bits before the shift, as a plain int could overflow at 24.
    const auto word = [&png](std::size_t at) {
        return std::uint32_t{png.at(at)} << 24 | std::uint32_t{png.at(at + 1)} << 16 |
               std::uint32_t{png.at(at + 2)} << 8 | png.at(at + 3);
    };
    // The signature takes 8 bytes and the header chunk's length and type 8 more, which puts the
    // width at 16 and the height at 20.
    return {word(16), word(20)};
}

// regioncapture on a display scaled by 2: its region's size in the layout by default, every pixel
// of it with the word "native" (in place of the width or after the sizes).
TEST_F(DispatchTest, RegionCaptureGivesTheRegionsOwnPixelsWithNative) {
    Display& scaled = platform.content.displays.at(0);
    scaled.scale = 2.0;
    scaled.pixelWidth = 1280;
    scaled.pixelHeight = 960;
    // At scale 2 the 300 by 200 region holds 600 by 400 pixels. A "-" leaves the width to "native"
    // while the given height of 50 wins, and "Native" is not the word, so that case keeps the
    // layout size.
    const struct {
        std::vector<std::string> tokens;
        std::uint32_t width, height;
    } cases[] = {
        {{"regioncapture", "10", "20", "300", "200"}, 300, 200},
        {{"regioncapture", "10", "20", "300", "200", "native"}, 600, 400},
        {{"regioncapture", "10", "20", "300", "200", "100", "50", "native"}, 100, 50},
        {{"regioncapture", "10", "20", "300", "200", "-", "50", "native"}, 600, 50},
        {{"regioncapture", "10", "20", "300", "200", "Native"}, 300, 200},
    };
    for (const auto& c : cases) {
        dispatchCommand(context, c.tokens);
    }
    const auto frames = replyFrames();
    ASSERT_EQ(frames.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Stops at a failed capture's empty reply, on which pngSize would throw.
        ASSERT_TRUE(isPng(frames[i]));
        EXPECT_EQ(pngSize(frames[i]), std::make_pair(cases[i].width, cases[i].height));
    }
    // The display is grabbed at its own pixels, whatever size the region comes at.
    for (const auto& call : platform.screenshots()) {
        EXPECT_EQ(std::make_pair(call.width, call.height),
                  std::make_pair(std::int64_t{1280}, std::int64_t{960}));
    }
}

TEST_F(DispatchTest, FailedCaptureAnswersTheErrorReplyWithItsReason) {
    platform.screenshotError = Error::own("lost connection to the X server");
    dispatchCommand(context, {"1"});
    // A failure still sends one frame, with nothing in it, so the host gets a reply to its
    // command.
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{Bytes{}}));
    EXPECT_EQ(log.text(), "zentu-capture: lost connection to the X server\n");
}

TEST_F(DispatchTest, CaptureRequestStopsAnOrphanedStreamFirst) {
    dispatchCommand(context, {"streamstart", "1", "0", "0", "400", "300", "800", "600"});
    // The stream must be in its slot before the capture is dispatched, or there would be no orphan
    // to stop.
    ASSERT_TRUE(waitForInstalledStream());
    dispatchCommand(context, {"1"});
    EXPECT_EQ(slots.activeStream(), nullptr);
    EXPECT_EQ(slots.activeFrameStore(), nullptr);
    ASSERT_EQ(platform.streams().size(), 1u);
    EXPECT_TRUE(platform.streams()[0]->stopRequested());
    const auto frames = replyFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], okPayload);
    EXPECT_TRUE(isPng(frames[1]));
    const std::string text = log.text();
    EXPECT_NE(text.find("zentu-capture: stopping orphaned stream before capture\n"),
              std::string::npos);
}

// Runs the whole loop over a pipe of command text.
std::pair<Bytes, std::string> runServerOn(fake::FakePlatform& platform, const std::string& input) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // All the input is written before anyone reads, so it must fit in the pipe's buffer or this
    // write would block for good. Closing the write end afterwards is what gives the server its
    // end of input.
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    CapturedOutput output;
    RecordingDiagnostics log;
    ScrollAnalysisState analysis;
    ServerEnvironment environment{platform, fds[0], output.fd(), log, analysis};
    runServer(environment);
    ::close(fds[0]);
    return {output.bytes(), log.text()};
}

TEST(CommandLoop, BlankLinesGetNoReplyAndALastLineWithoutLineFeedCounts) {
    fake::FakePlatform platform;
    const auto [bytes, text] =
        runServerOn(platform, "\n   \nscroll 1 2\r\n\n  scroll   5  6  7  \nscroll");
    // Six lines go in and three are empty or only spaces, which leaves three replies. The last
    // "scroll" is ended by the end of input alone.
    EXPECT_EQ(splitFrames(bytes), (std::vector<Bytes>{okPayload, okPayload, okPayload}));
    const auto scrolls = platform.scrolls();
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[1].x, 5);
    EXPECT_EQ(scrolls[1].amount, 7);
    EXPECT_EQ(text, "");
    // The warm-up asked for the content once and started keeping window contents.
    EXPECT_EQ(platform.contentQueries(), 1);
    EXPECT_EQ(platform.keepWindowContentsCalls(), 1);
}

TEST(CommandLoop, EndOfInputWithAStreamRunningReturns) {
    fake::FakePlatform platform;
    const auto [bytes, text] = runServerOn(platform, "streamstart 1 0 0 10 10 10 10\n");
    // Reaching this line is the main check: a server that waited for the stream to end by itself
    // would hang above.
    EXPECT_EQ(splitFrames(bytes), (std::vector<Bytes>{okPayload}));
}

} // namespace
} // namespace zentu::testing

namespace zentu::testing {
namespace {

TEST(CommandLoop, EndsWhenTheHostClosesItsEndOfTheReplies) {
    // Writing to a pipe without a reader raises SIGPIPE, which would kill the test process.
    // Ignored, it lets the write fail with an error the server can act on.
    std::signal(SIGPIPE, SIG_IGN);
    int commands[2];
    int replies[2];
    ASSERT_EQ(::pipe(commands), 0);
    ASSERT_EQ(::pipe(replies), 0);
    ::close(replies[0]);
    const std::string input = "scroll\nscroll\nscroll\n";
    ASSERT_EQ(::write(commands[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    fake::FakePlatform platform;
    RecordingDiagnostics log;
    ScrollAnalysisState analysis;
    ServerEnvironment environment{platform, commands[0], replies[1], log, analysis};
    // Input stays open: only the failed reply can end the loop.
    runServer(environment);
    // The first scroll is posted before its reply fails; the two lines still waiting are never
    // carried out.
    EXPECT_EQ(platform.scrolls().size(), 1u);
    EXPECT_EQ(log.text(), "zentu-capture: standard output closed by the host; ending the server\n");
    ::close(commands[0]);
    ::close(commands[1]);
    ::close(replies[1]);
}

} // namespace
} // namespace zentu::testing
