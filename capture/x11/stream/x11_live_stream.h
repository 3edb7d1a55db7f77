#pragma once

// A live stream of one rectangle of a display on X11: one capture thread with its own X
// connection grabs the rectangle whenever XDamage reports a change in it (at most once per
// minimum frame interval), leaves out the excluded applications' windows, scales to the output
// size and hands each frame to the outputs as a new image.

#include "capture/common/stream_state.h"
#include "capture/platform.h"

#include <memory>
#include <mutex>
#include <thread>

namespace zentu::x11 {

// One live stream and its capture thread.
class X11LiveStream final : public LiveStream {
  public:
    // An idle stream; `delegate` (may be null) is told when the stream ends with an error.
    X11LiveStream(StreamSettings settings, std::shared_ptr<StreamOutput> delegate);
    // Stops the capture thread and waits for it, unless it runs on that very thread (a callback
    // dropped the last reference): then the thread is left to finish on its own.
    ~X11LiveStream() override;

    // Adds a receiver of frames, before or while the stream runs.
    Status addOutput(std::shared_ptr<StreamOutput> output) override;
    // Starts the capture thread and blocks until the first frame is out or the start failed.
    std::optional<Error> startCapture() override;
    // Asks the capture thread to stop and returns at once; the completion runs when the thread
    // has released its X resources (at once when it is not running).
    void stopCapture(Completion completion) override;

  private:
    std::shared_ptr<StreamState> state_;
    // Guards the thread and the two flags against a stop from another thread during the start.
    std::mutex threadMutex_;
    bool started_ = false;
    bool stopRequested_ = false;
    std::jthread thread_;
};

// Checks the settings and makes an idle stream, or says why the settings cannot be streamed
// ("invalid output size 0x600").
Result<std::shared_ptr<LiveStream>> createX11LiveStream(const StreamSettings& settings,
                                                        std::shared_ptr<StreamOutput> delegate);

} // namespace zentu::x11
