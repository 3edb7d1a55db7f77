/*
 * Binds a capture loop to one thread and lets callers start and stop it. startCapture launches
 * runCaptureThread once and waits on the shared state until the start is settled; the thread runs
 * the loop, reports an error that ended it and marks the state finished. stopCapture and the
 * destructor request a stop through the thread's token, which fires the wake signal. threadMutex_
 * guards the thread and the two flags.
 */
#include "capture/wayland/stream/wayland_live_stream.h"

#include "capture/common/wake_signal.h"
#include "capture/x11/stream/stream_geometry.h"

#include <pthread.h>
#include <stop_token>

namespace zentu::wayland {

namespace {

// Holds its own references to state and loop, since a detached thread can outlive the stream
// object.
void runCaptureThread(std::stop_token stop, std::shared_ptr<StreamState> state, CaptureLoop loop) {
    // The name shows in debuggers and `top -H`.
    pthread_setname_np(pthread_self(), "zentu.stream");
    std::optional<Error> error;
    {
        Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
        if (!wake) {
            state->settleStart(wake.error());
        } else {
            const WakeSignal& wakeSignal = **wake;
            // Runs at once if the stop came earlier, so none is lost. It is destroyed before the
            // wake signal it refers to.
            const std::stop_callback wakeOnStop(stop, [&wakeSignal] { wakeSignal.notify(); });
            // The connection and buffers are gone once this returns, before anyone hears that
            // the stream ended.
            error = loop(stop, *state, wakeSignal);
        }
    }
    if (error) {
        state->reportStopError(*error);
    }
    state->finish();
}

} // namespace

WaylandLiveStream::WaylandLiveStream(StreamSettings settings,
                                     std::shared_ptr<StreamOutput> delegate, CaptureLoop loop)
    : state_(std::make_shared<StreamState>(std::move(settings), std::move(delegate))),
      loop_(std::move(loop)) {}

WaylandLiveStream::~WaylandLiveStream() {
    std::lock_guard<std::mutex> hold(threadMutex_);
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    // A thread cannot join itself, and the jthread member would try to on destruction unless
    // detached here.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    thread_.join();
}

Status WaylandLiveStream::addOutput(std::shared_ptr<StreamOutput> output) {
    if (!output) {
        return Error{"Wayland", -1, "cannot add a missing stream output"};
    }
    state_->addOutput(std::move(output));
    return Done{};
}

std::optional<Error> WaylandLiveStream::startCapture() {
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        if (stopRequested_) {
            return Error{"Wayland", -1, "the stream was stopped before it started"};
        }
        if (started_) {
            return Error{"Wayland", -1, "the stream was started before"};
        }
        started_ = true;
        thread_ = std::jthread(runCaptureThread, state_, loop_);
    }
    // Waits without the lock, so stopCapture can take it while the start is pending.
    return state_->awaitStart();
}

void WaylandLiveStream::stopCapture(Completion completion) {
    bool running = false;
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        stopRequested_ = true;
        if (thread_.joinable()) {
            thread_.request_stop();
            // A finished thread stays joinable until joined, so the state's answer decides whether
            // the completion still has to run here.
            running = state_->addCompletion(completion);
        }
    }
    if (!running && completion) {
        completion(std::nullopt);
    }
}

Result<std::shared_ptr<LiveStream>> createWaylandLiveStream(const StreamSettings& settings,
                                                            std::shared_ptr<StreamOutput> delegate,
                                                            CaptureLoop loop) {
    if (Status checked = x11::checkStreamSettings(settings); !checked) {
        return checked.error();
    }
    return std::shared_ptr<LiveStream>(
        std::make_shared<WaylandLiveStream>(settings, std::move(delegate), std::move(loop)));
}

} // namespace zentu::wayland
