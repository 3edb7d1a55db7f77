#pragma once

#include "capture/diagnostics.h"
#include "capture/image_converter.h"
#include "capture/platform.h"

#include <cstdint>
#include <mutex>

namespace zentu {

// The frame store of one live stream: it receives the stream's samples on the capture thread and
// keeps only the newest frame, as a shared image, with the number of frames stored. Readers take
// their own reference, which stays valid when newer frames replace it.
class ScrollStreamDelegate final : public StreamOutput {
  public:
    ScrollStreamDelegate(const ImageConverter& converter, DiagnosticSink& log)
        : converter_(converter), log_(log) {}

    // Stores a screen sample's frame; other samples, and buffers that do not convert, are dropped.
    void didOutputSample(const StreamSample& sample) override;
    // Reports the stream's end on standard error; the stored frame stays readable.
    void didStopWithError(const Error& error) override;

    ImageRef latestImage();
    std::int64_t frameCount();

  private:
    const ImageConverter& converter_;
    DiagnosticSink& log_;
    // Guards the two fields below; held only to swap or read them, never while converting.
    std::mutex lock;
    ImageRef _latestImage;
    std::int64_t _frameCount = 0;
};

} // namespace zentu
