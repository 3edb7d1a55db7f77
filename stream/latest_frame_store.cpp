/*
 * Swaps arriving frames into one slot under a mutex and counts them, so readers never meet a
 * half-replaced reference.
 */
#include "stream/latest_frame_store.h"

namespace zentu {

void LatestFrameStore::didOutputFrame(ImageRef frame) {
    if (!frame) {
        return;
    }
    const std::lock_guard hold(mutex_);
    latestImage_ = std::move(frame);
    ++frameCount_;
}

void LatestFrameStore::didStopWithError(const Error& error) {
    log_.line("stream error: " + error.localizedDescription());
}

ImageRef LatestFrameStore::latestImage() const {
    const std::lock_guard hold(mutex_);
    return latestImage_;
}

// Locks separately from latestImage, so a frame can arrive between the two calls.
std::int64_t LatestFrameStore::frameCount() const {
    const std::lock_guard hold(mutex_);
    return frameCount_;
}

} // namespace zentu
