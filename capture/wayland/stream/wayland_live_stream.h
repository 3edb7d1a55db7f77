#pragma once

// A live stream of one rectangle of a Wayland output: one capture thread with its own connection
// copies the rectangle through screencopy whenever the compositor reports a change in it (at most
// once per minimum frame interval), scales it to the output size and hands each frame to the
// outputs as a new image.

#include "capture/common/stream_state.h"
#include "capture/stream_source.h"

#include <memory>
#include <mutex>
#include <thread>

namespace zentu::wayland {

// One live stream and its capture thread.
class WaylandLiveStream final : public LiveStream {
  public:
    WaylandLiveStream(StreamSettings settings, std::shared_ptr<StreamOutput> delegate);
    // Stops the capture thread and waits for it, unless it runs on that very thread (a callback
    // dropped the last reference): then the thread is left to finish on its own.
    ~WaylandLiveStream() override;

    Status addOutput(std::shared_ptr<StreamOutput> output) override;
    // Starts the capture thread and blocks until the first frame is out or the start failed.
    std::optional<Error> startCapture() override;
    // Asks the capture thread to stop and returns at once; the completion runs when the thread
    // has released its connection (at once when it is not running).
    void stopCapture(Completion completion) override;

  private:
    std::shared_ptr<StreamState> state_;
    std::mutex threadMutex_;
    bool started_ = false;
    bool stopRequested_ = false;
    std::jthread thread_;
};

// Checks the settings and makes an idle stream, or says why the settings cannot be streamed.
Result<std::shared_ptr<LiveStream>> createWaylandLiveStream(const StreamSettings& settings,
                                                            std::shared_ptr<StreamOutput> delegate);

} // namespace zentu::wayland
