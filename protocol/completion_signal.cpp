/*
 * A one-way latch: done_ is set under the mutex and never cleared, so a wait that starts after
 * notify() returns at once.
 */
#include "protocol/completion_signal.h"

namespace zentu {

void CompletionSignal::notify() {
    const std::lock_guard hold(mutex_);
    done_ = true;
    changed_.notify_all();
}

void CompletionSignal::wait() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return done_; });
}

bool CompletionSignal::waitFor(std::chrono::duration<double> limit) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, limit, [this] { return done_; });
}

} // namespace zentu
