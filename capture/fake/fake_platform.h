#pragma once

#include "capture/platform.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace zentu::fake {

// A scripted stream for tests: it can fail at each step, start late, never confirm a stop, and
// delivers frames only when the test asks.
class FakeStream final : public LiveStream {
  public:
    struct Script {
        std::optional<Error> addOutputError;
        std::optional<Error> startError;
        std::chrono::milliseconds startDelay{0};
        bool stopCompletes = true;
        std::optional<Error> stopError;
        // Frames delivered (solid BGRX of this colour) as soon as capture starts.
        int framesOnStart = 1;
        std::uint32_t frameColour = 0x336699;
    };

    FakeStream(StreamSettings settings, Script script)
        : settings_(std::move(settings)), script_(std::move(script)) {}

    Status addOutput(std::shared_ptr<StreamOutput> output) override;
    std::optional<Error> startCapture() override;
    void stopCapture(Completion completion) override;

    // Hands one frame (may be null) to the registered output, as the capture thread would.
    void deliver(ImageRef frame);
    // A solid frame (0xRRGGBB) of the stream's output size.
    ImageRef solidFrame(std::uint32_t rgb) const;
    const StreamSettings& settings() const { return settings_; }
    bool stopRequested() const { return stopRequested_; }
    // The completion of a stop that was held back (stopCompletes = false).
    Completion heldStopCompletion();

  private:
    StreamSettings settings_;
    Script script_;
    std::mutex mutex_;
    std::shared_ptr<StreamOutput> output_;
    std::atomic<bool> stopRequested_{false};
    Completion heldCompletion_;
};

// An in-process platform whose displays, windows, content replies, grabs and streams a test
// scripts. Every call is recorded.
class FakePlatform final : public Platform {
  public:
    // What the content query answers.
    enum class ContentOutcome { content, error, contentAndError, neither };

    FakePlatform();

    std::uint32_t mainDisplayId() override;
    ContentReply shareableContent() override;
    void keepWindowContents() override { ++keepWindowContentsCalls_; }
    std::vector<WindowListEntry> onScreenWindowList() override;
    Result<ImageRef> screenshot(const Display& display, const std::vector<Window>& excluded,
                                std::int64_t width, std::int64_t height) override;
    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override;
    bool isInputTrusted() override { return trusted; }
    Status postScroll(double x, double y, std::int32_t amount) override;
    Status movePointer(double x, double y) override;
    std::optional<PointerPosition> pointerPosition() override;
    CapabilityReport capabilities() override { return report; }

    // Script, set before the code under test runs.
    CapabilityReport report = reportOf("fake", "fake");
    std::uint32_t mainDisplay = 1;
    ShareableContent content;
    ContentOutcome contentOutcome = ContentOutcome::content;
    Error contentError{"X11", 7, std::string("the X server went away")};
    std::chrono::milliseconds contentDelay{0};
    std::vector<WindowListEntry> windowList;
    std::optional<Error> screenshotError;
    std::optional<Error> createStreamError;
    FakeStream::Script streamScript;
    bool trusted = true;
    // What every scroll answers from this one on (counted from 0); none: delivered.
    std::optional<Error> scrollError;
    std::size_t scrollFailsFrom = 0;
    // Where the pointer is; movePointer moves it.
    std::optional<PointerPosition> pointer;
    // Output sizes above this many pixels are refused like sizes that cannot be allocated.
    std::int64_t maxOutputPixels = maxImagePixels;

    // Records.
    struct ScreenshotCall {
        Display display;
        std::vector<Window> excluded;
        std::int64_t width, height;
    };
    struct ScrollCall {
        double x, y;
        std::int32_t amount;
    };
    std::vector<ScreenshotCall> screenshots() const;
    std::vector<ScrollCall> scrolls() const;
    // The points movePointer was called with, in order.
    std::vector<std::pair<double, double>> pointerMoves() const;
    std::vector<std::shared_ptr<FakeStream>> streams() const;
    int contentQueries() const { return contentQueries_; }
    int keepWindowContentsCalls() const { return keepWindowContentsCalls_; }

  private:
    mutable std::mutex mutex_;
    std::vector<ScreenshotCall> screenshots_;
    std::vector<ScrollCall> scrolls_;
    std::vector<std::pair<double, double>> pointerMoves_;
    std::vector<std::shared_ptr<FakeStream>> streams_;
    std::atomic<int> contentQueries_{0};
    std::atomic<int> keepWindowContentsCalls_{0};
};

// A solid BGRX image of the given size and colour (0xRRGGBB).
ImageRef solidImage(int width, int height, std::uint32_t rgb);

} // namespace zentu::fake
