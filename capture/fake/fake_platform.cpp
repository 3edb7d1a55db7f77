/*
 * Answers platform calls in process from fields a test fills in beforehand, and keeps a record of
 * the calls for the test to read afterwards. createStream returns a FakeStream that the platform
 * also keeps, so the test can reach the same object through streams() and push frames or finish a
 * held stop. Frames go to the output given to addOutput, which therefore has to come before
 * startCapture. The mutex guards the records and the pointer; the other script fields are read
 * without it and must be set before other threads call in.
 */
#include "capture/fake/fake_platform.h"

#include <cstring>
#include <thread>

namespace zentu::fake {

// Null when Image::allocate refuses the size or finds no memory.
ImageRef solidImage(int width, int height, std::uint32_t rgb) {
    auto image = Image::allocate(width, height);
    if (!image) {
        return nullptr;
    }
    // Each cast keeps the low byte, so 0x336699 is stored as 99 66 33 00: B, G, R, X.
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(rgb),
                                   static_cast<std::uint8_t>(rgb >> 8),
                                   static_cast<std::uint8_t>(rgb >> 16), 0};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image->mutableRow(y);
        for (int x = 0; x < width; ++x) {
            std::memcpy(row + bytesPerPixel * static_cast<std::size_t>(x), pixel, bytesPerPixel);
        }
    }
    return image;
}

// A scripted refusal leaves the earlier output in place; otherwise the new output replaces it.
Status FakeStream::addOutput(std::shared_ptr<StreamOutput> output) {
    if (script_.addOutputError) {
        return *script_.addOutputError;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    output_ = std::move(output);
    return Done{};
}

// The delay also precedes a scripted failure. Opening frames are delivered on the calling thread,
// so the output sees them before this method returns.
std::optional<Error> FakeStream::startCapture() {
    std::this_thread::sleep_for(script_.startDelay);
    if (script_.startError) {
        return script_.startError;
    }
    for (int i = 0; i < script_.framesOnStart; ++i) {
        deliver(solidFrame(script_.frameColour));
    }
    return std::nullopt;
}

void FakeStream::stopCapture(Completion completion) {
    // Set before the completion is dealt with, so a test sees the request even when the stop is
    // never confirmed.
    stopRequested_ = true;
    if (script_.stopCompletes) {
        completion(script_.stopError);
        return;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    heldCompletion_ = std::move(completion);
}

// Moves the completion out, leaving the caller to run it: take it once per held stop.
Completion FakeStream::heldStopCompletion() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::move(heldCompletion_);
}

void FakeStream::deliver(ImageRef frame) {
    std::shared_ptr<StreamOutput> output;
    {
        // The lock covers only the copy. didOutputFrame runs without it, so the output may call
        // back into this stream without deadlock, and the copied pointer keeps the output alive
        // meanwhile.
        std::lock_guard<std::mutex> hold(mutex_);
        output = output_;
    }
    if (output) {
        output->didOutputFrame(std::move(frame));
    }
}

ImageRef FakeStream::solidFrame(std::uint32_t rgb) const {
    return solidImage(static_cast<int>(settings_.width), static_cast<int>(settings_.height), rgb);
}

FakePlatform::FakePlatform() {
    content.displays = {Display{1, "fake-1", 0, 0, 0, 640, 480, true},
                        Display{2, "fake-2", 0, 640, 0, 320, 240, false}};
}

std::uint32_t FakePlatform::mainDisplayId() {
    return mainDisplay;
}

ContentReply FakePlatform::shareableContent() {
    // Counted before the delay, so a test can tell that a query has begun while it is still
    // waiting.
    ++contentQueries_;
    std::this_thread::sleep_for(contentDelay);
    switch (contentOutcome) {
    case ContentOutcome::content:
        return ContentReply{content, std::nullopt};
    case ContentOutcome::error:
        return ContentReply{std::nullopt, contentError};
    case ContentOutcome::contentAndError:
        return ContentReply{content, contentError};
    case ContentOutcome::neither:
        break;
    }
    return ContentReply{};
}

std::vector<WindowListEntry> FakePlatform::onScreenWindowList() {
    return windowList;
}

Result<ImageRef> FakePlatform::screenshot(const Display& display,
                                          const std::vector<Window>& excluded, std::int64_t width,
                                          std::int64_t height) {
    {
        // Recorded before the checks, so refused grabs appear in screenshots() too.
        std::lock_guard<std::mutex> hold(mutex_);
        screenshots_.push_back(ScreenshotCall{display, excluded, width, height});
    }
    if (screenshotError) {
        return *screenshotError;
    }
    // This also limits each side to 16384, so the casts to int below lose nothing.
    if (Status size = checkOutputSize(width, height, maxOutputPixels); !size) {
        return size.error();
    }
    // Each display has its own colour, so a test can tell which one was captured.
    ImageRef image =
        solidImage(static_cast<int>(width), static_cast<int>(height), 0x100000u * display.id);
    if (!image) {
        return Error::own("out of memory");
    }
    return image;
}

Result<std::shared_ptr<LiveStream>> FakePlatform::createStream(const StreamSettings& settings,
                                                               std::shared_ptr<StreamOutput>) {
    if (createStreamError) {
        return *createStreamError;
    }
    if (Status size = checkOutputSize(settings.width, settings.height, maxOutputPixels); !size) {
        return size.error();
    }
    // The stream gets its own copy of streamScript; changing the field later affects only streams
    // created afterwards.
    auto stream = std::make_shared<FakeStream>(settings, streamScript);
    std::lock_guard<std::mutex> hold(mutex_);
    streams_.push_back(stream);
    return std::shared_ptr<LiveStream>(stream);
}

Status FakePlatform::postScroll(double x, double y, std::int32_t amount) {
    std::lock_guard<std::mutex> hold(mutex_);
    scrolls_.push_back(ScrollCall{x, y, amount});
    // The current call is already in the list, hence the strict comparison: with scrollFailsFrom =
    // 2, the third scroll makes the size 3 and is the first to fail.
    if (scrollError && scrolls_.size() > scrollFailsFrom) {
        return *scrollError;
    }
    return Done{};
}

Status FakePlatform::movePointer(double x, double y) {
    std::lock_guard<std::mutex> hold(mutex_);
    pointerMoves_.emplace_back(x, y);
    // A platform without a pointer stays without one. The position drops the fraction, 10.9
    // becoming 10, while pointerMoves_ keeps the exact values.
    if (pointer) {
        pointer->x = static_cast<std::int32_t>(x);
        pointer->y = static_cast<std::int32_t>(y);
    }
    return Done{};
}

std::optional<PointerPosition> FakePlatform::pointerPosition() {
    std::lock_guard<std::mutex> hold(mutex_);
    return pointer;
}

std::vector<std::pair<double, double>> FakePlatform::pointerMoves() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return pointerMoves_;
}

std::vector<FakePlatform::ScreenshotCall> FakePlatform::screenshots() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return screenshots_;
}

std::vector<FakePlatform::ScrollCall> FakePlatform::scrolls() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return scrolls_;
}

// Copies the list but shares the streams, so the test drives the same objects as the code under
// test.
std::vector<std::shared_ptr<FakeStream>> FakePlatform::streams() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return streams_;
}

} // namespace zentu::fake
