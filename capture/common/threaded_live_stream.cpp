/*
 * Runs a capture loop on a thread of its own behind the start and stop calls of a live stream.
 * startCapture launches the thread and blocks until the shared state has a start outcome;
 * stopCapture only asks for the end, and the completion follows once the thread finishes. A stream
 * runs at most once, and threadMutex_ guards the thread handle and the two flags that ensure this.
 */
#include "capture/common/threaded_live_stream.h"

#include "capture/common/stream_geometry.h"

#include <pthread.h>

namespace zentu {

namespace {

Error streamError(std::string text) {
    return Error::own(std::move(text));
}

void runCaptureThread(const std::stop_token& stop, const std::shared_ptr<StreamState>& state,
                      const CaptureLoop& loop) {
    // The name shows in debuggers and `top -H`.
    pthread_setname_np(pthread_self(), "zentu.stream");
    std::optional<Error> error;
    {
        Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
        if (!wake) {
            // `error` stays empty here, so the failure reaches the caller of startCapture and is
            // not reported a second time as a stop.
            state->settleStart(wake.error());
        } else {
            const WakeSignal& wakeSignal = **wake;
            // Wakes a loop that is waiting when the stop request comes; if stop was requested
            // already, it notifies at once. Declared after the signal, it is destroyed first, so
            // no callback can touch a dead signal.
            const std::stop_callback wakeOnStop(stop, [&wakeSignal] { wakeSignal.notify(); });
            // The loop has to settle the start, through settleStart or endWith, because
            // startCapture waits for that without a time limit.
            error = loop(stop, *state, wakeSignal);
        }
    }
    if (error) {
        state->reportStopError(*error);
    }
    // Comes after the error report, so stop completions run when the outputs have already heard of
    // the failure.
    state->finish();
}

} // namespace

ThreadedLiveStream::ThreadedLiveStream(StreamSettings settings,
                                       std::shared_ptr<StreamOutput> delegate, CaptureLoop loop)
    : state_(std::make_shared<StreamState>(std::move(settings), std::move(delegate))),
      loop_(std::move(loop)) {}

ThreadedLiveStream::~ThreadedLiveStream() {
    std::lock_guard<std::mutex> hold(threadMutex_);
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Joining itself would deadlock; the thread holds the shared state and its own copy of
        // the loop, and ends right after the callback that got here returns.
        thread_.detach();
        return;
    }
    thread_.join();
}

Status ThreadedLiveStream::addOutput(std::shared_ptr<StreamOutput> output) {
    if (!output) {
        return streamError("cannot add a missing stream output");
    }
    state_->addOutput(std::move(output));
    return Done{};
}

std::optional<Error> ThreadedLiveStream::startCapture() {
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        if (stopRequested_) {
            return streamError("the stream was stopped before it started");
        }
        if (started_) {
            return streamError("the stream was started before");
        }
        // Never cleared, so a stream whose start failed cannot be started again.
        started_ = true;
        // std::jthread passes its own stop token as the first argument and copies the state
        // pointer and the loop, so the thread uses nothing of this object.
        thread_ = std::jthread(runCaptureThread, state_, loop_);
    }
    // Waits with threadMutex_ released, so stopCapture can still get in while the start is
    // pending.
    return state_->awaitStart();
}

void ThreadedLiveStream::stopCapture(Completion completion) {
    bool running = false;
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        // A stream stopped before it started stays stopped: a later start is refused.
        stopRequested_ = true;
        // A thread that has ended stays joinable until joined, so addCompletion has to tell
        // whether it still runs.
        if (thread_.joinable()) {
            thread_.request_stop();
            running = state_->addCompletion(completion);
        }
    }
    // With no thread, or one already finished, the completion was not taken and runs here on the
    // caller's thread; otherwise finish runs it on the capture thread.
    if (!running && completion) {
        completion(std::nullopt);
    }
}

Result<std::shared_ptr<LiveStream>> createThreadedLiveStream(const StreamSettings& settings,
                                                             std::shared_ptr<StreamOutput> delegate,
                                                             CaptureLoop loop) {
    // Checked before the stream exists, so bad settings fail at creation and not at the start.
    if (Status checked = checkStreamSettings(settings); !checked) {
        return checked.error();
    }
    return std::shared_ptr<LiveStream>(
        std::make_shared<ThreadedLiveStream>(settings, std::move(delegate), std::move(loop)));
}

} // namespace zentu
