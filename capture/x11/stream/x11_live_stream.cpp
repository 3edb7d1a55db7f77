#include "capture/x11/stream/x11_live_stream.h"

#include "capture/common/wake_signal.h"
#include "capture/x11/stream/capture_loop.h"
#include "capture/x11/stream/capture_session.h"
#include "capture/x11/stream/stream_geometry.h"

#include <pthread.h>
#include <stop_token>

namespace zentu::x11 {

namespace {

// The capture thread: set up, first frame, loop, release, then report the end.
std::optional<Error> captureUntilStopped(const std::stop_token& stop, StreamState& state) {
    Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
    if (!wake) {
        state.settleStart(wake.error());
        return std::nullopt;
    }
    const WakeSignal& wakeSignal = **wake;
    const std::stop_callback wakeOnStop(stop, [&wakeSignal] { wakeSignal.notify(); });

    Result<std::unique_ptr<CaptureSession>> session = CaptureSession::open(state.settings());
    if (!session) {
        state.settleStart(session.error());
        return std::nullopt;
    }
    const CaptureSession::Clock::time_point firstGrab = CaptureSession::Clock::now();
    Result<std::shared_ptr<Image>> first = (*session)->captureFrame();
    if (!first) {
        state.settleStart(first.error());
        return std::nullopt;
    }
    state.deliver(std::move(first.value()));
    state.settleStart(std::nullopt);

    return runCaptureLoop(
        stop, **session, wakeSignal, state.settings().minimumFrameIntervalSeconds, firstGrab,
        [&state](std::shared_ptr<Image> frame) { state.deliver(std::move(frame)); });
}

void runCaptureThread(const std::stop_token& stop, const std::shared_ptr<StreamState>& state) {
    // The name shows in debuggers and `top -H`; it is the label of the stream's sample queue.
    pthread_setname_np(pthread_self(), "zentu.stream");
    // The session (connection, shared memory, damage object) is gone once this returns, before
    // anyone hears that the stream ended.
    const std::optional<Error> error = captureUntilStopped(stop, *state);
    if (error) {
        state->reportStopError(*error);
    }
    state->finish();
}

} // namespace

X11LiveStream::X11LiveStream(StreamSettings settings, std::shared_ptr<StreamOutput> delegate)
    : state_(std::make_shared<StreamState>(std::move(settings), std::move(delegate))) {}

X11LiveStream::~X11LiveStream() {
    std::lock_guard<std::mutex> hold(threadMutex_);
    if (!thread_.joinable()) {
        return;
    }
    thread_.request_stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Joining itself would deadlock; the thread holds the shared state it needs and ends
        // right after the callback that got here returns.
        thread_.detach();
        return;
    }
    thread_.join();
}

Status X11LiveStream::addOutput(std::shared_ptr<StreamOutput> output) {
    if (!output) {
        return Error::platform("cannot add a missing stream output");
    }
    state_->addOutput(std::move(output));
    return Done{};
}

std::optional<Error> X11LiveStream::startCapture() {
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        if (stopRequested_) {
            return Error::platform("the stream was stopped before it started");
        }
        if (started_) {
            return Error::platform("the stream was started before");
        }
        started_ = true;
        thread_ = std::jthread(runCaptureThread, state_);
    }
    return state_->awaitStart();
}

void X11LiveStream::stopCapture(Completion completion) {
    bool running = false;
    {
        std::lock_guard<std::mutex> hold(threadMutex_);
        // A stream stopped before it started stays stopped: a later start is refused.
        stopRequested_ = true;
        if (thread_.joinable()) {
            thread_.request_stop();
            running = state_->addCompletion(completion);
        }
    }
    if (!running && completion) {
        completion(std::nullopt);
    }
}

Result<std::shared_ptr<LiveStream>> createX11LiveStream(const StreamSettings& settings,
                                                        std::shared_ptr<StreamOutput> delegate) {
    if (Status checked = checkStreamSettings(settings); !checked) {
        return checked.error();
    }
    return std::shared_ptr<LiveStream>(
        std::make_shared<X11LiveStream>(settings, std::move(delegate)));
}

} // namespace zentu::x11
