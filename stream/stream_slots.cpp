/*
 * Moves the stream and its frame store in and out of the slots as a pair under one lock, so
 * takeForStop cannot catch install halfway.
 */
#include "stream/stream_slots.h"

namespace zentu {

void StreamSlots::install(std::shared_ptr<LiveStream> stream,
                          std::shared_ptr<LatestFrameStore> frameStore) {
    // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
    // released first, then the old stream and store.
    Pair released;
    const std::lock_guard hold(mutex_);
    // The previous holders are released after the lock, through `released`.
    released.stream = std::exchange(activeStream_, std::move(stream));
    released.frameStore = std::exchange(activeFrameStore_, std::move(frameStore));
}

StreamSlots::Pair StreamSlots::takeForStop() {
    const std::lock_guard hold(mutex_);
    if (!activeStream_) {
        return {};
    }
    Pair taken;
    taken.stream = std::exchange(activeStream_, nullptr);
    taken.frameStore = std::exchange(activeFrameStore_, nullptr);
    return taken;
}

std::shared_ptr<LiveStream> StreamSlots::activeStream() const {
    const std::lock_guard hold(mutex_);
    return activeStream_;
}

std::shared_ptr<LatestFrameStore> StreamSlots::activeFrameStore() const {
    const std::lock_guard hold(mutex_);
    return activeFrameStore_;
}

} // namespace zentu
