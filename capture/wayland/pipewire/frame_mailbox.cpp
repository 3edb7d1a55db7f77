/*
 * Holds one frame and at most one failure under a mutex, and wakes waiting readers when either is
 * set. A new frame replaces the last, so a slow reader skips frames instead of queueing them.
 * Readers pass the number of the frame they last saw and get a copy of the newest entry; reading
 * does not remove it.
 */
#include "capture/wayland/pipewire/frame_mailbox.h"

namespace zentu::pipewire {

void FrameMailbox::deliver(ImageRef image) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (failure_) {
            return;
        }
        // Numbers rise by one per delivery, so a reader that saw 4 and now gets 7 has missed two
        // frames.
        newest_ = NumberedFrame{std::move(image), newest_.sequence + 1};
    }
    changed_.notify_all();
}

void FrameMailbox::fail(Error error) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (failure_) {
            return;
        }
        failure_ = std::move(error);
    }
    changed_.notify_all();
}

Result<NumberedFrame> FrameMailbox::frameAfter(std::uint64_t sequence,
                                               std::chrono::milliseconds timeout,
                                               const Error& timeoutError) const {
    std::unique_lock<std::mutex> hold(mutex_);
    const bool ready = changed_.wait_for(
        hold, timeout, [&] { return failure_.has_value() || newest_.sequence > sequence; });
    // The failure outranks a frame: even an unread newer one is no longer handed out.
    if (failure_) {
        return *failure_;
    }
    if (!ready) {
        return timeoutError;
    }
    return newest_;
}

Result<std::optional<NumberedFrame>> FrameMailbox::waitForFrameAfter(
    std::uint64_t sequence, const std::stop_token& stop,
    std::optional<std::chrono::steady_clock::time_point> deadline) const {
    std::unique_lock<std::mutex> hold(mutex_);
    const auto arrived = [&] { return failure_.has_value() || newest_.sequence > sequence; };
    const bool ready = deadline ? changed_.wait_until(hold, stop, *deadline, arrived)
                                : changed_.wait(hold, stop, arrived);
    if (failure_) {
        return *failure_;
    }
    if (!ready) {
        return std::optional<NumberedFrame>();
    }
    return std::optional<NumberedFrame>(newest_);
}

std::optional<Error> FrameMailbox::failure() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return failure_;
}

} // namespace zentu::pipewire
