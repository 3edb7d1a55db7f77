#pragma once

// The part of a live stream its capture thread shares with the stream object. The thread holds
// it by shared reference, so the stream object may go away (even from a callback running on the
// capture thread) while the thread finishes.

#include "capture/image.h"
#include "capture/platform.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zentu {

// Settings, outputs, start outcome and stop completions of one stream, under one mutex that is
// never held while an output or a completion runs.
class StreamState {
  public:
    StreamState(StreamSettings settings, std::shared_ptr<StreamOutput> delegate)
        : settings_(std::move(settings)), delegate_(std::move(delegate)) {}

    // What the stream captures; fixed for its life.
    const StreamSettings& settings() const { return settings_; }

    // Adds a receiver of frames; it gets every frame from the next one on.
    void addOutput(std::shared_ptr<StreamOutput> output);

    // Hands a frame to every output.
    void deliver(std::shared_ptr<Image> frame);

    // Tells the delegate (else every output) that the running stream ended with `error`.
    void reportStopError(const Error& error);

    // The capture thread's start outcome: none once the first frame is out, else the error.
    void settleStart(std::optional<Error> error);
    // Blocks until the start outcome is settled, and gives it.
    std::optional<Error> awaitStart();
    // What a capture loop returns when `error` ends it: a start still pending fails with it (the
    // stream never ran, so nothing is left to report), a running stream ends with it.
    std::optional<Error> endWith(Error error);

    // Takes the completion to run when the capture thread has ended; false, leaving it with the
    // caller, when the thread has ended already.
    bool addCompletion(Completion& completion);

    // Called by the capture thread as its last step: from now on the stream counts as stopped,
    // and every queued completion runs, on this thread.
    void finish();

  private:
    const StreamSettings settings_;
    const std::shared_ptr<StreamOutput> delegate_;
    std::mutex mutex_;
    std::condition_variable startSettled_;
    std::vector<std::shared_ptr<StreamOutput>> outputs_;
    bool startIsSettled_ = false;
    std::optional<Error> startError_;
    bool finished_ = false;
    std::vector<Completion> completions_;
};

} // namespace zentu
