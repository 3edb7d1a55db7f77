#pragma once

// A live stream of one rectangle of a Wayland output: one capture thread runs the backend's capture
// loop (screencopy on wlroots compositors, the portal's PipeWire stream elsewhere), which takes
// the rectangle whenever it changed (at most once per minimum frame interval), scales it to the
// output size and hands each frame to the outputs as a new image.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/stream_source.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace zentu::wayland {

// The capture thread's work: hands frames to the state until a stop or a failure; settles the
// start; gives the error that ended a running stream. The wake signal fires on a stop.
using CaptureLoop =
    std::function<std::optional<Error>(std::stop_token, StreamState&, const WakeSignal&)>;

// One live stream and its capture thread.
class WaylandLiveStream final : public LiveStream {
  public:
    WaylandLiveStream(StreamSettings settings, std::shared_ptr<StreamOutput> delegate,
                      CaptureLoop loop);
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
    CaptureLoop loop_;
    std::mutex threadMutex_;
    bool started_ = false;
    bool stopRequested_ = false;
    std::jthread thread_;
};

// Checks the settings and makes an idle stream running `loop`, or says why the settings cannot be
// streamed.
Result<std::shared_ptr<LiveStream>> createWaylandLiveStream(const StreamSettings& settings,
                                                            std::shared_ptr<StreamOutput> delegate,
                                                            CaptureLoop loop);

} // namespace zentu::wayland
