#pragma once

// A live stream run by one capture thread. The platform gives the thread's work (its capture
// loop); this class starts the thread, waits for the first frame, and stops and joins it.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/stream_source.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace zentu {

// The capture thread's work: hands frames to the state until a stop or a failure, settles the
// start (with the first frame or the error that kept it from coming), and gives the error that
// ended a running stream. The wake signal fires when a stop is requested. Whatever the loop
// opened (connections, buffers) is released before it returns, so before anyone hears that the
// stream ended.
using CaptureLoop =
    std::function<std::optional<Error>(const std::stop_token&, StreamState&, const WakeSignal&)>;

// One live stream and its capture thread.
class ThreadedLiveStream final : public LiveStream {
  public:
    // An idle stream; `delegate` (may be null) is told when the stream ends with an error.
    ThreadedLiveStream(StreamSettings settings, std::shared_ptr<StreamOutput> delegate,
                       CaptureLoop loop);
    // Stops the capture thread and waits for it, unless it runs on that very thread (a callback
    // dropped the last reference): then the thread is left to finish on its own.
    ~ThreadedLiveStream() override;

    ThreadedLiveStream(const ThreadedLiveStream&) = delete;
    ThreadedLiveStream& operator=(const ThreadedLiveStream&) = delete;

    // Adds a receiver of frames, before or while the stream runs.
    Status addOutput(std::shared_ptr<StreamOutput> output) override;
    // Starts the capture thread and blocks until the first frame is out or the start failed.
    std::optional<Error> startCapture() override;
    // Asks the capture thread to stop and returns at once; the completion runs when the thread
    // has released what it opened (at once when it is not running).
    void stopCapture(Completion completion) override;

  private:
    std::shared_ptr<StreamState> state_;
    CaptureLoop loop_;
    // Guards the thread and the two flags against a stop from another thread during the start.
    std::mutex threadMutex_;
    bool started_ = false;
    bool stopRequested_ = false;
    std::jthread thread_;
};

// Checks the settings and makes an idle stream running `loop`, or says why the settings cannot be
// streamed ("invalid output size 0x600").
Result<std::shared_ptr<LiveStream>> createThreadedLiveStream(const StreamSettings& settings,
                                                             std::shared_ptr<StreamOutput> delegate,
                                                             CaptureLoop loop);

} // namespace zentu
