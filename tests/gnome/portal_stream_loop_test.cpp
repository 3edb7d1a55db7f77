// The live-stream loop of the portal path, fed by a consumer of mutter's own screen cast: the
// rectangle cut out and scaled, frames only when the rectangle changed, the end of the stream.

#include "capture/wayland/pipewire/pipewire_stream_loop.h"
#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"
#include "tests/support/stream_settings.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

// Keeps every frame a stream hands out.
class FrameRecorder final : public StreamOutput {
  public:
    void didOutputFrame(ImageRef frame) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            frames_.push_back(std::move(frame));
        }
        changed_.notify_all();
    }
    void didStopWithError(const Error&) override {}

    // Waits until more than `count` frames came; the newest then, or null.
    ImageRef frameBeyond(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!changed_.wait_for(hold, timeout, [&] { return frames_.size() > count; })) {
            return nullptr;
        }
        return frames_.back();
    }
    std::size_t count() {
        std::lock_guard<std::mutex> hold(mutex_);
        return frames_.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ImageRef> frames_;
};

// Runs the loop on a thread of its own until the test ends or the stream does.
class RunningLoop {
  public:
    RunningLoop(const pipewire::PipeWireConsumer& consumer, StreamSettings settings)
        : state_(std::move(settings), nullptr), recorder_(std::make_shared<FrameRecorder>()) {
        state_.addOutput(recorder_);
        ended_ = std::async(std::launch::async, [this, &consumer] {
            return pipewire::runPipeWireStreamLoop(stopper_.get_token(), state_, *wake_, consumer,
                                                   patience);
        });
    }
    ~RunningLoop() {
        stopper_.request_stop();
        wake_->notify();
        if (ended_.valid()) {
            ended_.wait();
        }
    }
    std::optional<Error> awaitStart() { return state_.awaitStart(); }
    FrameRecorder& recorder() { return *recorder_; }
    // The error that ended the loop, once it has ended.
    std::optional<Error> awaitEnd(std::chrono::milliseconds timeout) {
        if (ended_.wait_for(timeout) != std::future_status::ready) {
            return Error{"test", 0, std::string("the loop still runs")};
        }
        return ended_.get();
    }

  private:
    StreamState state_;
    std::shared_ptr<FrameRecorder> recorder_;
    std::stop_source stopper_;
    // Fired with the stop, as the live stream's own thread does.
    std::unique_ptr<WakeSignal> wake_ = WakeSignal::create().value();
    std::future<std::optional<Error>> ended_;
};

// The rectangle (x, y, width, height) of the harness's 640x480 virtual monitor.
StreamSettings rectangleOf(int x, int y, int width, int height, int outputWidth, int outputHeight) {
    return streamSettings(Display{1, "Virtual-1", 0, 0, 0, 640, 480, true}, x, y, width, height,
                          outputWidth, outputHeight);
}

class PortalStreamLoopOnMutter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { desktop_ = new GnomeSession(640, 480); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    static GnomeSession* desktop_;
};
GnomeSession* PortalStreamLoopOnMutter::desktop_ = nullptr;

TEST_F(PortalStreamLoopOnMutter, CutsOutTheRectangleAndScalesIt) {
    MutterRemote remote;
    Result<ImageRef> screen = remote.consumer().newestFrame(patience);
    ASSERT_TRUE(screen);
    {
        RunningLoop loop(remote.consumer(), rectangleOf(300, 200, 200, 150, 200, 150));
        ASSERT_FALSE(loop.awaitStart());
        const ImageRef frame = loop.recorder().frameBeyond(0, patience);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width(), 200);
        ASSERT_EQ(frame->height(), 150);
        for (const auto& [x, y] : {std::pair{0, 0}, {199, 0}, {0, 149}, {199, 149}, {100, 75}}) {
            EXPECT_EQ(pixelAt(*frame, x, y), pixelAt(**screen, 300 + x, 200 + y))
                << "at " << x << "," << y;
        }
    }
    RunningLoop halved(remote.consumer(), rectangleOf(0, 0, 640, 480, 320, 240));
    ASSERT_FALSE(halved.awaitStart());
    const ImageRef frame = halved.recorder().frameBeyond(0, patience);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 320);
    EXPECT_EQ(frame->height(), 240);
}

TEST_F(PortalStreamLoopOnMutter, SendsAFrameOnlyWhenItsRectangleChanged) {
    MutterRemote remote(true);
    remote.moveTo(500, 400);
    RunningLoop loop(remote.consumer(), rectangleOf(0, 0, 200, 150, 200, 150));
    ASSERT_FALSE(loop.awaitStart());
    // Let the start settle, then count.
    std::this_thread::sleep_for(1000ms);
    const std::size_t settled = loop.recorder().count();
    // The pointer moves outside the rectangle: the monitor changed, the rectangle did not.
    remote.moveTo(560, 420);
    ASSERT_TRUE(remote.waitForFrame([](const Image&) { return true; }, patience));
    EXPECT_FALSE(loop.recorder().frameBeyond(settled, 1000ms));
    // Into the rectangle: a frame comes.
    remote.moveTo(100, 80);
    EXPECT_TRUE(loop.recorder().frameBeyond(settled, patience));
}

TEST_F(PortalStreamLoopOnMutter, EndOfTheScreenCastEndsTheStreamWithAnError) {
    MutterRemote remote;
    RunningLoop loop(remote.consumer(), rectangleOf(0, 0, 640, 480, 640, 480));
    ASSERT_FALSE(loop.awaitStart());
    remote.stop();
    const std::optional<Error> ended = loop.awaitEnd(patience);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->localizedDescription(), "the screen-cast stream ended");
}

} // namespace
} // namespace zentu::test
