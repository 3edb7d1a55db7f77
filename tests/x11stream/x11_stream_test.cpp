/*
 * Tests the live X11 stream end to end against a private server. Windows of flat, known colours
 * are drawn by a separate client, a stream captures a rectangle of the screen, and the recorder's
 * frames are checked pixel by pixel. The tests cover scaling, change detection, leaving out the
 * host application's windows, choosing a display, and how a stream stops, fails and is destroyed.
 * Tests that expect a change wait on the recorder; those that expect none sleep briefly and
 * compare frame counts.
 */
#include "capture/x11/connection.h"
#include "capture/x11/displays.h"
#include "capture/x11/stream/x11_live_stream.h"
#include "tests/support/descriptors.h"
#include "tests/support/stream_settings.h"
#include "tests/x11stream/frame_recorder.h"
#include "tests/x11stream/private_xvfb.h"
#include "tests/x11stream/test_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>

namespace zentu::x11 {
namespace {

using zentu::test::openDescriptorCount;
using zentu::test::streamSettings;

using test::colorAt;
using test::FrameRecorder;
using test::patience;
using test::TestWindows;
using test::WindowRecipe;

// In each channel these four differ from one another by at least 17 levels, far above the
// tolerance of 3 used below, and none is black, which stands for areas outside the display.
constexpr std::uint32_t red = 0xdd2211;
constexpr std::uint32_t green = 0x22bb33;
constexpr std::uint32_t blue = 0x1133ee;
constexpr std::uint32_t orange = 0xff8800;

const Application hostApplication{"Zentu", "com.zentu.app"};

// The whole of screen 0 of the test server as one display.
Display wholeScreen() {
    // The size matches screen 0 of the fixture. The test without DAMAGE uses it on a smaller
    // server too, where its 200x200 rectangle still lies on the screen.
    return Display{1, "screen", 0, 0, 0, 1600, 600, true};
}

WindowRecipe solidWindow(int x, int y, int width, int height, std::uint32_t color, int screen = 0) {
    WindowRecipe recipe;
    recipe.screen = screen;
    recipe.x = x;
    recipe.y = y;
    recipe.width = width;
    recipe.height = height;
    recipe.colorRgb = color;
    return recipe;
}

// Compares channel by channel, since a difference of the whole numbers would weigh red far more
// than blue. 0xdd2211 and 0xdb2211 differ by 221 - 219 = 2 in red, so they match at tolerance 3
// but not at 1.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xff) -
                     static_cast<int>((b >> shift) & 0xff)) > tolerance) {
            return false;
        }
    }
    return true;
}

// True when every pixel has the colour, each channel within `tolerance` levels.
bool isUniform(const Image& image, std::uint32_t rgb, int tolerance = 0) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!near(colorAt(image, x, y), rgb, tolerance)) {
                return false;
            }
        }
    }
    return true;
}

// Looks for an exact match, so a blended pixel is missed. The tests that use it stream at the
// rectangle's own size, where no scaling mixes colours.
bool contains(const Image& image, std::uint32_t rgb) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (colorAt(image, x, y) == rgb) {
                return true;
            }
        }
    }
    return false;
}

// A started stream with a recorder as its output and delegate.
struct RunningStream {
    std::shared_ptr<FrameRecorder> recorder = std::make_shared<FrameRecorder>();
    std::shared_ptr<LiveStream> stream;
};

// Failures are recorded here but do not end the calling test. If creation fails, the stream stays
// null, so callers assert on it before use.
RunningStream startStream(const StreamSettings& settings) {
    RunningStream running;
    Result<std::shared_ptr<LiveStream>> created = createX11LiveStream(settings, running.recorder);
    if (!created) {
        ADD_FAILURE() << created.error().localizedDescription();
        return running;
    }
    running.stream = std::move(created.value());
    EXPECT_TRUE(running.stream->addOutput(running.recorder).ok());
    const std::optional<Error> started = running.stream->startCapture();
    // The message is evaluated only when the expectation fails, so the empty optional of a good
    // start is not dereferenced.
    EXPECT_FALSE(started) << started->localizedDescription();
    return running;
}

// Stops the stream and waits for its completion; false when it never came.
bool stopAndWait(LiveStream& stream) {
    // The semaphore is shared with the completion, so one that arrives after the wait has given up
    // still finds it alive.
    auto stopped = std::make_shared<std::binary_semaphore>(0);
    stream.stopCapture([stopped](std::optional<Error>) { stopped->release(); });
    return stopped->try_acquire_for(patience);
}

class X11StreamTest : public ::testing::Test {
  protected:
    // Screen 0 is wide enough for two monitors side by side; screen 1 is a second X screen.
    X11StreamTest() : xvfb_({"1600x600x24", "640x480x24"}) {}

    // The order matters: the server must be up and DISPLAY set before windows_ connects.
    // Destruction runs the other way, so the client disconnects before the server ends.
    test::PrivateXvfb xvfb_;
    TestWindows windows_;
};

TEST_F(X11StreamTest, FramesHaveTheOutputSizeAndShowTheWindow) {
    windows_.open(solidWindow(100, 100, 200, 150, red));
    // Same size, half, double, and a mixed case that shrinks the width from 200 to 64 while
    // enlarging the height from 150 to 200.
    const std::pair<int, int> outputSizes[] = {{200, 150}, {100, 75}, {400, 300}, {64, 200}};
    for (const auto& [width, height] : outputSizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        RunningStream running =
            startStream(streamSettings(wholeScreen(), 100, 100, 200, 150, width, height));
        ASSERT_TRUE(running.stream);
        // The start returns once the first frame is out.
        const ImageRef frame = running.recorder->latestFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), width);
        EXPECT_EQ(frame->height(), height);
        // libyuv's interpolating filters (used when enlarging) weigh in 1/128 steps and may
        // darken a flat colour by a level or two.
        EXPECT_TRUE(isUniform(*frame, red, 3));
        EXPECT_TRUE(stopAndWait(*running.stream));
    }
}

TEST_F(X11StreamTest, ChangedContentShowsInALaterFrameAndOldFramesStayAsTheyWere) {
    const xcb_window_t window = windows_.open(solidWindow(100, 100, 200, 150, red));
    RunningStream running = startStream(streamSettings(wholeScreen(), 100, 100, 200, 150, 100, 75));
    ASSERT_TRUE(running.stream);
    // Holding this reference while later frames arrive shows that the stream does not write new
    // content into a frame it has already handed out.
    const ImageRef first = running.recorder->latestFrame();

    windows_.fill(window, green);
    EXPECT_TRUE(
        running.recorder->waitForFrame([](const Image& frame) { return isUniform(frame, green); }));
    EXPECT_TRUE(isUniform(*first, red));
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST_F(X11StreamTest, StaticScreenAndChangesOutsideTheRectangleDeliverNoFrames) {
    windows_.open(solidWindow(100, 100, 200, 150, red));
    // It covers x from 400 to 499, while the captured rectangle ends before x = 300.
    const xcb_window_t outside = windows_.open(solidWindow(400, 100, 100, 100, blue));
    RunningStream running =
        startStream(streamSettings(wholeScreen(), 100, 100, 200, 150, 200, 150));
    ASSERT_TRUE(running.stream);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The single frame is the one delivered by the start. The sleep gives unwanted frames time to
    // show up.
    EXPECT_EQ(running.recorder->frameCount(), 1);
    windows_.fill(outside, green);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(running.recorder->frameCount(), 1);
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST_F(X11StreamTest, RepaintingALeftOutWindowAndItsShadowBandKeepsAStaticScreenIdle) {
    // The repaint draws into a pixmap of the stream's own: that must never count as a change of
    // the screen, or a static screen would be grabbed over and over.
    windows_.announceCompositingManager();
    windows_.open(solidWindow(100, 100, 200, 150, red));
    // The host window lies wholly inside the captured rectangle, so it has to be painted over in
    // the frame.
    WindowRecipe hostSpec = solidWindow(150, 150, 60, 50, blue);
    hostSpec.wmInstance = hostApplication.bundleIdentifier;
    windows_.open(hostSpec);
    RunningStream running =
        startStream(streamSettings(wholeScreen(), 100, 100, 200, 150, 200, 150, {hostApplication}));
    ASSERT_TRUE(running.stream);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(running.recorder->frameCount(), 1);
    // Without this check, a stream that ignored the exclusion would also pass, since it too would
    // stay idle.
    EXPECT_FALSE(contains(*running.recorder->latestFrame(), blue));
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST_F(X11StreamTest, RectangleReachingOutsideTheDisplayIsBlackThere) {
    windows_.open(solidWindow(0, 0, 1600, 600, red));
    // Half of the rectangle lies left of the display's origin.
    RunningStream running = startStream(streamSettings(wholeScreen(), -50, 0, 100, 100, 100, 100));
    ASSERT_TRUE(running.stream);
    const ImageRef frame = running.recorder->latestFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(colorAt(*frame, 10, 50), 0u);
    EXPECT_EQ(colorAt(*frame, 49, 50), 0u);
    EXPECT_EQ(colorAt(*frame, 50, 50), red);
    EXPECT_EQ(colorAt(*frame, 99, 99), red);
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST_F(X11StreamTest, RectangleOfAnotherDisplayShowsThatDisplay) {
    // Two monitors side by side on screen 0, and the second X screen.
    ASSERT_EQ(zentu::test::runWithDisplay(xvfb_.display(), {"xrandr", "--setmonitor", "zentu-left",
                                                            "800/211x600/158+0+0", "screen"}),
              0);
    ASSERT_EQ(zentu::test::runWithDisplay(xvfb_.display(), {"xrandr", "--setmonitor", "zentu-right",
                                                            "800/211x600/158+800+0", "none"}),
              0);
    windows_.open(solidWindow(0, 0, 800, 600, red));
    windows_.open(solidWindow(800, 0, 800, 600, blue));
    windows_.open(solidWindow(0, 0, 640, 480, green, 1));

    Result<std::unique_ptr<Connection>> connection = Connection::open();
    ASSERT_TRUE(connection.ok());
    const std::vector<Display> displays = listDisplays(**connection);
    struct Case {
        const char* what;
        int screen;
        std::int32_t x;
        std::uint32_t color;
    };
    // clang-format off
    const Case cases[] = {
        {"left monitor",  0, 0,   red},
        {"right monitor", 0, 800, blue},
        {"second screen", 1, 0,   green},
    };
    // clang-format on
    for (const Case& example : cases) {
        SCOPED_TRACE(example.what);
        // Displays are matched by screen and position, so the test does not depend on the order of
        // the list.
        const auto display = std::find_if(displays.begin(), displays.end(), [&](const Display& d) {
            return d.screen == example.screen && d.x == example.x;
        });
        ASSERT_NE(display, displays.end());
        // The rectangle is relative to the display. For the right monitor it begins at x = 900 of
        // the root; taken as a root position, it would show the red window instead.
        RunningStream running = startStream(streamSettings(*display, 100, 100, 200, 200, 100, 100));
        ASSERT_TRUE(running.stream);
        EXPECT_TRUE(isUniform(*running.recorder->latestFrame(), example.color));
        EXPECT_TRUE(stopAndWait(*running.stream));
    }
}

// One way of marking a window as the host's, and whether that window exists before the stream
// starts or has to be noticed while it runs.
struct ExclusionCase {
    const char* what;
    std::string wmInstance;
    std::optional<std::string> gtkApplicationId;
    bool openedBeforeStart;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ExclusionCase& example, std::ostream* out) {
    *out << example.what;
}

class X11StreamExclusionTest : public X11StreamTest,
                               public ::testing::WithParamInterface<ExclusionCase> {};

TEST_P(X11StreamExclusionTest, HostWindowIsLeftOutAndWhatLiesBeneathShows) {
    const ExclusionCase& example = GetParam();
    // Covers 150 to 249 on both axes of the root, inside the window beneath, which is larger on
    // every side.
    WindowRecipe hostSpec = solidWindow(150, 150, 100, 100, blue);
    hostSpec.wmInstance = example.wmInstance;
    hostSpec.gtkApplicationId = example.gtkApplicationId;
    const xcb_window_t beneath = windows_.open(solidWindow(100, 100, 300, 200, red));
    if (example.openedBeforeStart) {
        windows_.open(hostSpec);
    }
    RunningStream running =
        startStream(streamSettings(wholeScreen(), 100, 100, 300, 200, 300, 200, {hostApplication}));
    ASSERT_TRUE(running.stream);
    if (!example.openedBeforeStart) {
        windows_.open(hostSpec);
    }
    // Another application's window on top stays in the frames.
    windows_.open(solidWindow(300, 250, 50, 30, green));
    // Drawn after the stream began, so the server holds this content under the host's window.
    windows_.fill(beneath, orange);

    // Frame points are root points minus 100. (100, 100) is root (200, 200), under the host
    // window; (10, 10) is root (110, 110), where only the window beneath lies; (210, 160) is root
    // (310, 260), in the green window. Waiting for all three together makes sure that the frame is
    // newer than every change above.
    EXPECT_TRUE(running.recorder->waitForFrame([](const Image& frame) {
        return colorAt(frame, 100, 100) == orange && colorAt(frame, 10, 10) == orange &&
               colorAt(frame, 210, 160) == green;
    }));
    const ImageRef frame = running.recorder->latestFrame();
    EXPECT_FALSE(contains(*frame, blue));
    EXPECT_TRUE(stopAndWait(*running.stream));
}

INSTANTIATE_TEST_SUITE_P(
    , X11StreamExclusionTest,
    ::testing::Values(ExclusionCase{"by WM_CLASS instance", "com.zentu.app", std::nullopt, true},
                      ExclusionCase{"by _GTK_APPLICATION_ID, opened while streaming", "zentu",
                                    "com.zentu.app", false}),
    [](const ::testing::TestParamInfo<ExclusionCase>& info) {
        // Test names may hold only letters, digits and underscores, so `what` cannot serve here.
        // The names must also differ: a further case needs a name of its own, not just these two
        // branches.
        return info.param.gtkApplicationId ? std::string("GtkApplicationIdOpenedLater")
                                           : std::string("WmClassInstance");
    });

TEST_F(X11StreamTest, HostWindowMovedWhileStreamingIsLeftOutAtItsNewPlace) {
    WindowRecipe hostSpec = solidWindow(120, 120, 80, 80, blue);
    hostSpec.wmInstance = hostApplication.bundleIdentifier;
    const xcb_window_t beneath = windows_.open(solidWindow(100, 100, 300, 200, red));
    const xcb_window_t host = windows_.open(hostSpec);
    RunningStream running =
        startStream(streamSettings(wholeScreen(), 100, 100, 300, 200, 300, 200, {hostApplication}));
    ASSERT_TRUE(running.stream);
    // The painter knows where the host was; the move must make it read the windows again.
    windows_.move(host, 280, 180);
    windows_.fill(beneath, orange);
    EXPECT_TRUE(running.recorder->waitForFrame([](const Image& frame) {
        // (40, 40) is root (140, 140), at the old place, and (220, 120) is root (320, 220), at the
        // new one. Orange at both means that nothing is left out where the host used to be and
        // that it is left out where it is now.
        return colorAt(frame, 40, 40) == orange && colorAt(frame, 220, 120) == orange;
    }));
    EXPECT_FALSE(contains(*running.recorder->latestFrame(), blue));
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST(X11StreamWithoutDamageTest, GrabsEveryIntervalAndStillShowsChanges) {
    // A server of its own, because the extension can be turned off only when the server starts.
    const test::PrivateXvfb xvfb({"640x480x24"}, {"-extension", "DAMAGE"});
    TestWindows windows;
    const xcb_window_t window = windows.open(solidWindow(0, 0, 200, 200, red));
    RunningStream running = startStream(streamSettings(wholeScreen(), 0, 0, 200, 200, 100, 100));
    ASSERT_TRUE(running.stream);
    windows.fill(window, green);
    EXPECT_TRUE(
        running.recorder->waitForFrame([](const Image& frame) { return isUniform(frame, green); }));
    EXPECT_TRUE(stopAndWait(*running.stream));
}

TEST_F(X11StreamTest, StopRunsTheCompletionOnceAndReleasesEverything) {
    windows_.open(solidWindow(0, 0, 300, 300, red));
    // Counted after the fixture's server and client are up, so that their descriptors appear on
    // both sides of the comparison.
    const int descriptorsBefore = openDescriptorCount();
    std::atomic<int> completions = 0;
    std::binary_semaphore stopped(0);
    {
        RunningStream running =
            startStream(streamSettings(wholeScreen(), 0, 0, 300, 300, 150, 150));
        ASSERT_TRUE(running.stream);
        running.stream->stopCapture([&](std::optional<Error> error) {
            EXPECT_FALSE(error);
            // The count goes up before the release, so the test thread sees it once the wait
            // succeeds. Capturing locals by reference relies on that wait.
            ++completions;
            stopped.release();
        });
        ASSERT_TRUE(stopped.try_acquire_for(patience));
        // The completion marks the end of delivery: the count taken here must still hold after the
        // second stop.
        const std::int64_t framesAtStop = running.recorder->frameCount();
        // A second stop of a stopped stream completes at once.
        running.stream->stopCapture([&](std::optional<Error>) { ++completions; });
        EXPECT_EQ(running.recorder->frameCount(), framesAtStop);
    }
    // Nothing waits for the second completion after its call, so this also requires it to have run
    // before that call returned.
    EXPECT_EQ(completions, 2);
    // The connection, its shared memory and the wake descriptor are gone.
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(X11StreamTest, DestroyingTheStreamRightAfterStopStillCompletes) {
    // Shared ownership lets the completion use the semaphore whatever becomes of the test's own
    // references.
    auto stopped = std::make_shared<std::binary_semaphore>(0);
    RunningStream running = startStream(streamSettings(wholeScreen(), 0, 0, 100, 100, 100, 100));
    ASSERT_TRUE(running.stream);
    running.stream->stopCapture([stopped](std::optional<Error>) { stopped->release(); });
    // Gives up the test's reference while the stop may still be under way. The completion must run
    // all the same.
    running.stream.reset();
    EXPECT_TRUE(stopped->try_acquire_for(patience));
}

TEST_F(X11StreamTest, CompletionDroppingTheLastReferenceEndsOnTheCaptureThread) {
    auto stopped = std::make_shared<std::binary_semaphore>(0);
    RunningStream running = startStream(streamSettings(wholeScreen(), 0, 0, 100, 100, 100, 100));
    ASSERT_TRUE(running.stream);
    // Taken before the pointer is moved into the completion, so the call does not go through a
    // pointer that is being emptied.
    LiveStream& stream = *running.stream;
    // The completion holds the only reference: the stream is destroyed on its own capture thread.
    stream.stopCapture([held = std::move(running.stream), stopped](std::optional<Error>) mutable {
        // Resetting before the release means the wait succeeds only after the destructor has
        // returned. A stream that joined its own thread there would not get that far.
        held.reset();
        stopped->release();
    });
    EXPECT_TRUE(stopped->try_acquire_for(patience));
}

TEST_F(X11StreamTest, StopBeforeStartCompletesAtOnceAndStartIsRefused) {
    Result<std::shared_ptr<LiveStream>> created =
        createX11LiveStream(streamSettings(wholeScreen(), 0, 0, 100, 100, 100, 100), nullptr);
    ASSERT_TRUE(created.ok());
    // A plain bool is enough because the completion is expected to run inside the call, on this
    // thread.
    bool completed = false;
    (*created)->stopCapture([&](std::optional<Error>) { completed = true; });
    EXPECT_TRUE(completed);
    // A returned value is an error here, so a stop is final even when it comes before the start.
    EXPECT_TRUE((*created)->startCapture().has_value());
}

TEST_F(X11StreamTest, DisplayOnAMissingScreenFailsTheStart) {
    Display missing = wholeScreen();
    // The fixture's server has screens 0 and 1 only. Creation still succeeds, since the screen is
    // first looked up by the start.
    missing.screen = 5;
    auto recorder = std::make_shared<FrameRecorder>();
    Result<std::shared_ptr<LiveStream>> created =
        createX11LiveStream(streamSettings(missing, 0, 0, 100, 100, 100, 100), recorder);
    ASSERT_TRUE(created.ok());
    const std::optional<Error> started = (*created)->startCapture();
    ASSERT_TRUE(started.has_value());
    EXPECT_NE(started->localizedDescription().find("screen 5"), std::string::npos);
    // A start failure is the start's answer, not a stop notice.
    EXPECT_TRUE(recorder->errors().empty());
    // Even after a failed start, a stop has to run its completion, so callers can clean up in one
    // way.
    EXPECT_TRUE(stopAndWait(**created));
}

TEST_F(X11StreamTest, LosingTheServerEndsTheStreamWithAnError) {
    const xcb_window_t window = windows_.open(solidWindow(0, 0, 200, 200, red));
    RunningStream running = startStream(streamSettings(wholeScreen(), 0, 0, 200, 200, 100, 100));
    ASSERT_TRUE(running.stream);
    windows_.fill(window, green);
    // Seeing green proves that the stream was running and following changes before the server is
    // taken away.
    ASSERT_TRUE(
        running.recorder->waitForFrame([](const Image& frame) { return isUniform(frame, green); }));

    // Ends the server at once with SIGKILL and reaps it. The connection of windows_ breaks as
    // well, so no window may be touched from here on.
    xvfb_.kill();
    ASSERT_TRUE(running.recorder->waitForError());
    EXPECT_EQ(running.recorder->errors().size(), 1u);
    EXPECT_TRUE(stopAndWait(*running.stream));
    running.stream.reset();
    // The loss is reported exactly once: neither the stop nor the destruction of the stream may
    // add a second error.
    EXPECT_EQ(running.recorder->errors().size(), 1u);
}

} // namespace
} // namespace zentu::x11
