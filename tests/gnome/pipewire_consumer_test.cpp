// The PipeWire consumer alone, reading mutter's own screen-cast streams (no portal, no dialog).

#include "capture/wayland/pipewire/pipewire_error.h"
#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"

#include <gtest/gtest.h>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

class PipeWireConsumerOnMutter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { desktop_ = new GnomeSession(640, 480); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }

    static GnomeSession* desktop_;
};
GnomeSession* PipeWireConsumerOnMutter::desktop_ = nullptr;

TEST_F(PipeWireConsumerOnMutter, NegotiatesSharedMemoryFramesOfTheMonitorSize) {
    MutterRemote remote;
    Result<ImageRef> frame = remote.consumer().newestFrame(patience);
    ASSERT_TRUE(frame) << frame.error().localizedDescription();
    EXPECT_EQ((*frame)->width(), 640);
    EXPECT_EQ((*frame)->height(), 480);
    const std::optional<pipewire::FixedFormat> format = remote.consumer().format();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->width, 640u);
    EXPECT_EQ(format->height, 480u);
    EXPECT_EQ(remote.consumer().droppedBuffers(), 0u);
    // Mutter's default backdrop is a dark blue: no channel mix-up (red and blue swapped would
    // make it brown).
    const std::uint32_t centre = pixelAt(**frame, 320, 240);
    EXPECT_GT(centre & 0xff, (centre >> 16) & 0xff) << std::hex << centre;
}

TEST_F(PipeWireConsumerOnMutter, FramesComeOnChangeAndTheNewestStaysWhileTheScreenIsStill) {
    MutterRemote remote(true);
    remote.moveTo(100, 100);
    const pipewire::NumberedFrame still = remote.settledFrame(500ms);

    // A still screen sends nothing new, and the newest frame keeps being the answer.
    Result<pipewire::NumberedFrame> idle = remote.consumer().frames().frameAfter(
        still.sequence, 1000ms, Error{"test", 0, "no new frame"});
    EXPECT_FALSE(idle);
    Result<ImageRef> newest = remote.consumer().newestFrame(0ms);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->get(), still.image.get());

    // Moving the drawn pointer changes the screen: a new frame comes, with the change in it.
    remote.moveTo(400, 300);
    Result<pipewire::NumberedFrame> moved =
        remote.consumer().frames().frameAfter(still.sequence, patience, Error{"test", 0, "none"});
    ASSERT_TRUE(moved) << moved.error().localizedDescription();
    ASSERT_TRUE(remote.waitForFrame(
        [&](const Image& image) {
            return pixelAt(image, 402, 302) != pixelAt(*still.image, 402, 302);
        },
        patience));
}

TEST_F(PipeWireConsumerOnMutter, StreamEndedByTheDesktopIsAFailure) {
    MutterRemote remote;
    ASSERT_TRUE(remote.consumer().newestFrame(patience));
    remote.stop();
    Result<pipewire::NumberedFrame> after = remote.consumer().frames().frameAfter(
        ~std::uint64_t{0} - 1, patience, Error{"test", 0, "the stream went on"});
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().domain, pipewire::pipeWireDomain);
    EXPECT_TRUE(remote.consumer().frames().failure());
}

TEST_F(PipeWireConsumerOnMutter, UnknownNodeDeliversNothingAndTimesOut) {
    Result<std::unique_ptr<pipewire::PipeWireConsumer>> consumer =
        pipewire::PipeWireConsumer::connect(FileDescriptor(), 999999, "the test");
    ASSERT_TRUE(consumer) << consumer.error().localizedDescription();
    Result<ImageRef> frame = (*consumer)->newestFrame(1000ms);
    ASSERT_FALSE(frame);
}

} // namespace
} // namespace zentu::test
