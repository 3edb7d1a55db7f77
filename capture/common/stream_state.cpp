/*
 * Passes frames, the start outcome and the end of a stream between its capture thread and its
 * callers. The start is settled once, by settleStart or endWith, which releases awaitStart; finish
 * then closes the list of completions. Lists are copied or swapped out under the mutex and used
 * after it is released.
 */
#include "capture/common/stream_state.h"

namespace zentu {

void StreamState::addOutput(std::shared_ptr<StreamOutput> output) {
    std::lock_guard<std::mutex> hold(mutex_);
    outputs_.push_back(std::move(output));
}

void StreamState::deliver(std::shared_ptr<Image> frame) {
    std::vector<std::shared_ptr<StreamOutput>> outputs;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The copy also keeps each output alive through its callback, and an output added
        // meanwhile waits for the next frame.
        outputs = outputs_;
    }
    const ImageRef image = std::move(frame);
    // Outputs run without the lock: one may stop or even drop the stream from its callback.
    for (const std::shared_ptr<StreamOutput>& output : outputs) {
        output->didOutputFrame(image);
    }
}

void StreamState::reportStopError(const Error& error) {
    // Read without the lock because the pointer is const and set at construction.
    if (delegate_) {
        delegate_->didStopWithError(error);
        return;
    }
    std::vector<std::shared_ptr<StreamOutput>> outputs;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        outputs = outputs_;
    }
    for (const std::shared_ptr<StreamOutput>& output : outputs) {
        output->didStopWithError(error);
    }
}

void StreamState::settleStart(std::optional<Error> error) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The first outcome wins; a later call changes nothing and wakes nobody.
        if (startIsSettled_) {
            return;
        }
        startIsSettled_ = true;
        startError_ = std::move(error);
    }
    startSettled_.notify_all();
}

std::optional<Error> StreamState::endWith(Error error) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Tested and set under one lock, so an error goes either to awaitStart or back to the
        // capture loop, never to both.
        if (startIsSettled_) {
            return error;
        }
        startIsSettled_ = true;
        startError_ = std::move(error);
    }
    startSettled_.notify_all();
    return std::nullopt;
}

std::optional<Error> StreamState::awaitStart() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The flag is never reset, so a call made after the start was settled returns at once with the
    // same outcome.
    startSettled_.wait(hold, [this] { return startIsSettled_; });
    return startError_;
}

bool StreamState::addCompletion(Completion& completion) {
    std::lock_guard<std::mutex> hold(mutex_);
    // finish sets this flag and takes the list under the same lock, so a completion is either
    // queued in time to run or refused, never lost.
    if (finished_) {
        return false;
    }
    completions_.push_back(std::move(completion));
    return true;
}

void StreamState::finish() {
    std::vector<Completion> completions;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        finished_ = true;
        completions.swap(completions_);
    }
    for (Completion& completion : completions) {
        if (completion) {
            completion(std::nullopt);
        }
    }
}

} // namespace zentu
