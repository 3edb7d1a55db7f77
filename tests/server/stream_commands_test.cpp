/*
 * Exercises the parsing of streamstart and then the start, frame and stop commands over the fake
 * platform. A start replies at once and installs its stream from a task, so tests wait for the
 * slots or for a log line before checking the result. Frames then pass from the fake stream into
 * the frame store, streamframe encodes the newest one, and streamstop empties the slots. Stream
 * scripts are set before the start that is meant to use them.
 */
#include "server/command_server.h"
#include "server/stream_start.h"
#include "server_fixture.h"

namespace zentu::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// After the command word and display come x and y, the source size and the output size: the start
// test reads back a source width of 400 and an output width of 800.
const std::vector<std::string> validStart{"streamstart", "1", "0", "0", "400", "300", "800", "600"};

TEST(StreamStartArguments, NeedSevenParsableValues) {
    EXPECT_TRUE(parseStreamStart(validStart));
    auto withExtra = validStart;
    withExtra.push_back("ignored");
    EXPECT_TRUE(parseStreamStart(withExtra));
    const auto parsed =
        parseStreamStart({"streamstart", "-0", "0x10", "-1.5", "inf", "1e2", "+8", "-6"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->displayId, 0u);
    EXPECT_EQ(parsed->x, 16.0);
    EXPECT_EQ(parsed->width, 8);
    EXPECT_EQ(parsed->height, -6);
    // Starts at 1 because token 0 is the command word. Each pass spoils one value and leaves the
    // rest valid, so a failure names the token that was let through.
    for (std::size_t drop = 1; drop < validStart.size(); ++drop) {
        auto broken = validStart;
        broken[drop] = "x";
        EXPECT_FALSE(parseStreamStart(broken)) << "token " << drop;
    }
    EXPECT_FALSE(parseStreamStart({validStart.begin(), validStart.end() - 1}));
    // Display -1 is refused although "-0" passes as 0, and an output width of 1.5 is refused
    // although coordinates may have fractions.
    EXPECT_FALSE(parseStreamStart({"streamstart", "-1", "0", "0", "1", "1", "1", "1"}));
    EXPECT_FALSE(parseStreamStart({"streamstart", "1", "0", "0", "1", "1", "1.5", "1"}));
}

using StreamCommandTest = ServerFixture;

TEST_F(StreamCommandTest, StartAnswersOkAtOnceThenInstallsTheStreamAndLogs) {
    // The second identifier begins with the whole of the first, so matching by prefix would
    // exclude both. Only the exact match may be counted and passed to the stream.
    platform.content.applications = {{"Zentu", "com.zentu.app"}, {"Other", "com.zentu.app.agent"}};
    // Plants leftovers of an earlier scroll session. They are checked right after dispatch,
    // without waiting for the stream, so the reset has to be finished by the time the command
    // returns.
    analysis.previousFrameImage = fake::solidImage(1, 1, 0);
    analysis.cachedHeaderHeight = 12;
    analysis.cachedScrollbarWidth = 3;
    analysis.headerDetectionDone = true;
    dispatchCommand(context, validStart);
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload}));
    EXPECT_EQ(analysis.previousFrameImage, nullptr);
    EXPECT_EQ(analysis.cachedHeaderHeight, -1);
    EXPECT_EQ(analysis.cachedScrollbarWidth, -1);
    EXPECT_FALSE(analysis.headerDetectionDone);
    ASSERT_TRUE(waitForInstalledStream());
    // A filled slot does not prove that the log line is already written, so both are awaited
    // before the whole log is compared.
    ASSERT_TRUE(waitForLog("stream started"));
    EXPECT_EQ(log.text(), "zentu-capture: excluding 1 zentu app(s) from stream\n"
                          "zentu-capture: stream started (800\xC3\x97"
                          "600)\n");
    const auto stream = platform.streams().at(0);
    EXPECT_EQ(stream->settings().display.id, 1u);
    EXPECT_EQ(stream->settings().excludedApplications,
              (std::vector<Application>{{"Zentu", "com.zentu.app"}}));
    EXPECT_EQ(stream->settings().sourceWidth, 400);
    EXPECT_EQ(stream->settings().width, 800);
}

TEST_F(StreamCommandTest, BadArgumentsLeaveARunningStreamRunning) {
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    auto broken = validStart;
    // Token 7 is the output height. The arguments have to be checked before the old stream is
    // touched, or a mistyped command would end a working stream.
    broken[7] = "tall";
    dispatchCommand(context, broken);
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload, Bytes{}}));
    EXPECT_NE(slots.activeStream(), nullptr);
    EXPECT_FALSE(platform.streams()[0]->stopRequested());
    EXPECT_NE(log.text().find("zentu-capture: streamstart: bad args\n"), std::string::npos);
}

TEST_F(StreamCommandTest, UnknownDisplayStreamsTheFirstAndAnEmptyListIsReported) {
    auto start = validStart;
    start[1] = "99";
    dispatchCommand(context, start);
    ASSERT_TRUE(waitForInstalledStream());
    EXPECT_EQ(platform.streams().at(0)->settings().display.id, 1u);

    platform.content.displays.clear();
    dispatchCommand(context, start);
    ASSERT_TRUE(waitForLog("zentu-capture: streamstart: display not found\n"));
    // The second start has removed the first stream by the time it fails, so nothing is left
    // installed.
    EXPECT_EQ(slots.activeStream(), nullptr);
    // Both starts answer ok, even the one that finds no display: the reply does not wait for the
    // outcome, which reaches the host only through the log.
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload, okPayload}));
}

TEST_F(StreamCommandTest, AStartThatFailsAtAnyStepLogsWhyAndInstallsNothing) {
    const Error why = Error::own("invalid output size 0x600");
    const struct {
        const char* name;
        std::function<void(fake::FakePlatform&)> script;
        std::string line;
    } cases[] = {
        {"content", [](auto& p) { p.contentOutcome = fake::FakePlatform::ContentOutcome::error; },
         "zentu-capture: streamstart failed: the X server went away\n"},
        {"create", [&](auto& p) { p.createStreamError = why; },
         "zentu-capture: streamstart failed: invalid output size 0x600\n"},
        {"output", [&](auto& p) { p.streamScript.addOutputError = why; },
         "zentu-capture: streamstart failed: invalid output size 0x600\n"},
        {"start", [&](auto& p) { p.streamScript.startError = why; },
         "zentu-capture: streamstart failed: invalid output size 0x600\n"},
    };
    // Each case has its own platform, log and slots, so one scripted failure cannot leak into the
    // next. startStream is called directly, without a task, and the checks follow with no waiting,
    // so it must have finished by the time it returns.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::FakePlatform failing;
        c.script(failing);
        RecordingDiagnostics startLog;
        StreamSlots startSlots;
        const auto request = parseStreamStart(validStart);
        startStream(failing, startLog, startSlots, *request);
        EXPECT_EQ(startSlots.activeStream(), nullptr);
        EXPECT_NE(startLog.text().find(c.line), std::string::npos) << startLog.text();
        EXPECT_EQ(startLog.text().find("stream started"), std::string::npos);
    }
}

TEST_F(StreamCommandTest, StreamFrameReturnsTheNewestFrameAsPngOrJpeg) {
    dispatchCommand(context, validStart);
    // No wait is needed after the start, because streamframe itself waits for a stream and its
    // first frame.
    dispatchCommand(context, {"streamframe"});
    dispatchCommand(context, {"streamframe", "jpeg", "extra"});
    dispatchCommand(context, {"streamframe", "JPEG"});
    const auto frames = replyFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1][0], 0x89); // PNG
    EXPECT_EQ(frames[2][0], 0xFF); // JPEG
    EXPECT_EQ(frames[2][1], 0xD8);
    // The format word is case sensitive: "JPEG" is not recognised and gives a PNG, while the extra
    // token after "jpeg" above is ignored.
    EXPECT_EQ(frames[3][0], 0x89);
}

// A host polling an idle screen gets the frame it already had without a second encode; a new
// frame, or the other format, is encoded afresh.
TEST_F(StreamCommandTest, AnUnchangedFrameIsEncodedOncePerFormat) {
    int pngEncodes = 0;
    int jpegEncodes = 0;
    const FrameEncoders standard = FrameEncoders::standard();
    // The wrapper holds its own copy of the standard encoder and only counts the calls, so the
    // replies are still real images that can be compared below.
    context.encoders.png = [&pngEncodes, png = standard.png](const ImageView& image) {
        ++pngEncodes;
        return png(image);
    };
    context.encoders.jpeg = [&jpegEncodes, jpeg = standard.jpeg](const ImageView& image) {
        ++jpegEncodes;
        return jpeg(image);
    };
    // An automatic first frame could be encoded too and upset the counts.
    platform.streamScript.framesOnStart = 0;
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    const auto stream = platform.streams().at(0);
    stream->deliver(stream->solidFrame(0x112233));
    for (const char* format : {"png", "png", "jpeg", "jpeg"}) {
        dispatchCommand(context, {"streamframe", format});
    }
    EXPECT_EQ(pngEncodes, 1);
    EXPECT_EQ(jpegEncodes, 1);
    stream->deliver(stream->solidFrame(0x445566));
    dispatchCommand(context, {"streamframe"});
    // With no format given the frame is sent as PNG, so this is the second PNG encode, caused by
    // the new frame.
    EXPECT_EQ(pngEncodes, 2);

    const auto frames = replyFrames();
    ASSERT_EQ(frames.size(), 6u);
    // Index 0 is the reply to streamstart. Then come two PNGs, two JPEGs and the PNG of the second
    // frame.
    EXPECT_EQ(frames[1], frames[2]);
    EXPECT_EQ(frames[3], frames[4]);
    EXPECT_NE(frames[1], frames[3]);
    EXPECT_NE(frames[1], frames[5]);
}

TEST_F(StreamCommandTest, StreamFrameTimesOutTellingWhetherAStreamWasInstalled) {
    const auto started = Clock::now();
    dispatchCommand(context, {"streamframe"});
    const double waited = Seconds(Clock::now() - started).count();
    // Only a lower bound is checked, so a slow machine cannot fail the test; it shows that the
    // command waits for a stream instead of giving up at once.
    EXPECT_GE(waited, 3.9);
    EXPECT_EQ(log.text(), "zentu-capture: streamframe: timeout (stream=false)\n");

    // Installed, but no frame arrives.
    platform.streamScript.framesOnStart = 0;
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    dispatchCommand(context, {"streamframe"});
    EXPECT_NE(log.text().find("zentu-capture: streamframe: timeout (stream=true)\n"),
              std::string::npos);
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{Bytes{}, okPayload, Bytes{}}));
}

TEST_F(StreamCommandTest, AFrameThatNeverEncodesTimesOutAfterTheShortBudget) {
    context.encoders.png = [](const ImageView&) -> Result<EncodedImage> {
        return Error::own("no encoder");
    };
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    const auto started = Clock::now();
    dispatchCommand(context, {"streamframe"});
    const double waited = Seconds(Clock::now() - started).count();
    // A frame is there but cannot be encoded, so the wait must end well before the 3.9 seconds or
    // more spent when no stream is installed.
    EXPECT_LT(waited, 2.0);
    EXPECT_NE(log.text().find("streamframe: timeout (stream=true)"), std::string::npos);
}

TEST_F(StreamCommandTest, StopClearsTheSlotsAndAStopThatNeverCompletesIsBounded) {
    // Stopping with nothing installed logs nothing and is still answered with ok.
    dispatchCommand(context, {"streamstop"});
    EXPECT_EQ(log.text(), "");

    platform.streamScript.stopCompletes = false;
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    const auto started = Clock::now();
    dispatchCommand(context, {"streamstop"});
    const double waited = Seconds(Clock::now() - started).count();
    // The stop waits about three seconds for a completion that is being held back, then gives up
    // and empties both slots anyway, so the next start is not blocked.
    EXPECT_GE(waited, 2.9);
    EXPECT_EQ(slots.activeStream(), nullptr);
    EXPECT_EQ(slots.activeFrameStore(), nullptr);

    // A following start proceeds normally.
    platform.streamScript.stopCompletes = true;
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    // The four replies are the idle stop, the start, the stop that ran out of time and the second
    // start.
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload, okPayload, okPayload, okPayload}));
    // The held completion may still come, late, with nobody waiting.
    if (auto late = platform.streams().at(0)->heldStopCompletion()) {
        // This runs long after the stop has returned, so whatever the completion touches has to
        // outlive that wait.
        late(std::nullopt);
    }
}

TEST_F(StreamCommandTest, StopErrorsAreDropped) {
    platform.streamScript.stopError = Error::own("already stopped");
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    const std::string before = log.text();
    dispatchCommand(context, {"streamstop"});
    // The second stop finds empty slots and answers ok as well. Neither the scripted error nor the
    // repeat may add to the log.
    dispatchCommand(context, {"streamstop"});
    EXPECT_EQ(log.text(), before);
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{okPayload, okPayload, okPayload}));
}

TEST_F(StreamCommandTest, AStartThatCompletesAfterALaterStopStillInstalls) {
    // The delay keeps the slots empty while the stop is handled. A stop acts only on an installed
    // stream and does not cancel a start under way, so the stream appears afterwards without a
    // stop request.
    platform.streamScript.startDelay = std::chrono::milliseconds(300);
    dispatchCommand(context, validStart);
    dispatchCommand(context, {"streamstop"}); // nothing installed yet: returns at once
    EXPECT_EQ(slots.activeStream(), nullptr);
    ASSERT_TRUE(waitForInstalledStream());
    EXPECT_FALSE(platform.streams().at(0)->stopRequested());
}

TEST_F(StreamCommandTest, FrameStoreKeepsOnlyTheNewestFrameAndReadersKeepTheirs) {
    platform.streamScript.framesOnStart = 0;
    dispatchCommand(context, validStart);
    ASSERT_TRUE(waitForInstalledStream());
    const auto store = slots.activeFrameStore();
    const auto stream = platform.streams().at(0);
    EXPECT_EQ(store->frameCount(), 0);
    EXPECT_EQ(store->latestImage(), nullptr);

    stream->deliver(stream->solidFrame(0x112233));
    // Holding this image must keep its pixels intact when the store moves on. If the store wrote
    // the next frame into the same buffer, the first byte would change from 0x33 to 0x66.
    const ImageRef first = store->latestImage();
    stream->deliver(stream->solidFrame(0x445566));
    // A missing frame is dropped.
    stream->deliver(nullptr);
    EXPECT_EQ(store->frameCount(), 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixels()[0], 0x33); // still the first frame's blue byte
    EXPECT_EQ(store->latestImage()->pixels()[0], 0x66);

    store->didStopWithError(Error::own("lost connection to the X server"));
    EXPECT_NE(log.text().find("zentu-capture: stream error: lost connection to the X server\n"),
              std::string::npos);
    // A stream error is logged but does not count as a frame.
    EXPECT_EQ(store->frameCount(), 2);
}

} // namespace
} // namespace zentu::testing
