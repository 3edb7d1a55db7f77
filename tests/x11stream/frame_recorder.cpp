/*
 * Collects frames and errors from a stream under one mutex and lets a test thread block until a
 * condition on them holds. Each delivery updates the state, then wakes the waiters, which test the
 * state again.
 */
#include "tests/x11stream/frame_recorder.h"

namespace zentu::x11::test {

void FrameRecorder::didOutputFrame(ImageRef frame) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ++frameCount_;
        latest_ = std::move(frame);
    }
    changed_.notify_all();
}

void FrameRecorder::didStopWithError(const Error& error) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        errors_.push_back(error.localizedDescription());
    }
    changed_.notify_all();
}

std::int64_t FrameRecorder::frameCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return frameCount_;
}

ImageRef FrameRecorder::latestFrame() {
    // The result is null until a first frame has arrived.
    std::lock_guard<std::mutex> hold(mutex_);
    return latest_;
}

std::vector<std::string> FrameRecorder::errors() {
    std::lock_guard<std::mutex> hold(mutex_);
    return errors_;
}

bool FrameRecorder::waitForFrame(const std::function<bool(const Image&)>& ready) {
    std::unique_lock<std::mutex> hold(mutex_);
    // A frame that is already there counts at once, but frames replaced between two checks are not
    // seen. `ready` runs with the mutex held, so it must not call back into the recorder.
    return changed_.wait_for(hold, patience, [&] { return latest_ && ready(*latest_); });
}

bool FrameRecorder::waitForError() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, patience, [&] { return !errors_.empty(); });
}

std::uint32_t colorAt(const Image& image, int x, int y) {
    const std::uint8_t* pixel = image.view().row(y) + static_cast<std::size_t>(x) * 4;
    return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

} // namespace zentu::x11::test
