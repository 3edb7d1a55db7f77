#pragma once

#include "capture/diagnostics.h"
#include "capture/stream_source.h"

#include <cstdint>
#include <mutex>

namespace zentu {

// The frame store of one live stream: it receives the stream's frames on the capture thread and
// keeps only the newest one, with the number of frames stored. Readers take their own reference,
// which stays valid when newer frames replace it.
class LatestFrameStore final : public StreamOutput {
  public:
    explicit LatestFrameStore(DiagnosticSink& log) : log_(log) {}

    // Stores the frame; a missing frame is dropped.
    void didOutputFrame(ImageRef frame) override;
    // Reports the stream's end on standard error; the stored frame stays readable.
    void didStopWithError(const Error& error) override;

    ImageRef latestImage() const;
    std::int64_t frameCount() const;

  private:
    DiagnosticSink& log_;
    // Guards the two fields below; held only to swap or read them.
    mutable std::mutex mutex_;
    ImageRef latestImage_;
    std::int64_t frameCount_ = 0;
};

} // namespace zentu
