/*
 * Filters stream samples, converts the usable ones to images and swaps the result into one locked
 * slot that readers copy from.
 */
#include "stream/scroll_stream_delegate.h"

namespace zentu {

void ScrollStreamDelegate::didOutputSample(const StreamSample& sample) {
    if (sample.type != SampleType::screen || !sample.pixelBuffer) {
        return;
    }
    ImageRef image = converter_.toImage(*sample.pixelBuffer);
    // A failed conversion leaves the earlier image and the count as they were, so the count tracks
    // stored frames, not delivered samples.
    if (!image) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock);
    _latestImage = std::move(image);
    ++_frameCount;
}

void ScrollStreamDelegate::didStopWithError(const Error& error) {
    log_.line("stream error: " + error.localizedDescription());
}

ImageRef ScrollStreamDelegate::latestImage() {
    std::lock_guard<std::mutex> hold(lock);
    return _latestImage;
}

std::int64_t ScrollStreamDelegate::frameCount() {
    std::lock_guard<std::mutex> hold(lock);
    return _frameCount;
}

} // namespace zentu
