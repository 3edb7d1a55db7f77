#pragma once

// The newest frame of a stream, handed from the stream's thread to whoever asks. Frames come
// only when the screen changes, so the newest stays the answer while the screen is still; once the
// stream has failed, every wait ends with the failure.

#include "capture/image.h"
#include "capture/result.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

namespace zentu::pipewire {

// A frame and its number in the stream (1 for the first).
struct NumberedFrame {
    ImageRef image;
    std::uint64_t sequence = 0;
};

class FrameMailbox {
  public:
    // Makes `image` the newest frame.
    void deliver(ImageRef image);
    // Records why the stream ended; later frames are ignored.
    void fail(Error error);

    // A frame numbered after `sequence` (0: any frame), waiting at most `timeout`; the failure if
    // the stream ended, or `timeoutError` when no such frame came in time.
    Result<NumberedFrame> frameAfter(std::uint64_t sequence, std::chrono::milliseconds timeout,
                                     const Error& timeoutError) const;
    // A frame numbered after `sequence`, waiting until one comes, the stream fails, a stop is
    // requested or the deadline (if any) passes: the frame, the failure, or none.
    Result<std::optional<NumberedFrame>>
    waitForFrameAfter(std::uint64_t sequence, const std::stop_token& stop,
                      std::optional<std::chrono::steady_clock::time_point> deadline) const;
    // The failure, if the stream has ended.
    std::optional<Error> failure() const;

  private:
    mutable std::mutex mutex_;
    // condition_variable_any: its waits also end on a stop request.
    mutable std::condition_variable_any changed_;
    NumberedFrame newest_;
    std::optional<Error> failure_;
};

} // namespace zentu::pipewire
