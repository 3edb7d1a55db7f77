#include "stream/stream_slots.h"

namespace zentu {

void StreamSlots::install(std::shared_ptr<LiveStream> stream,
                          std::shared_ptr<ScrollStreamDelegate> delegate) {
    Pair released;
    std::lock_guard<std::mutex> hold(mutex_);
    // The previous holders are released after the lock, through `released`.
    released.stream = std::exchange(activeStream_, std::move(stream));
    released.delegate = std::exchange(activeDelegate_, std::move(delegate));
}

StreamSlots::Pair StreamSlots::takeForStop() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!activeStream_) {
        return {};
    }
    Pair taken;
    taken.stream = std::move(activeStream_);
    taken.delegate = std::move(activeDelegate_);
    activeStream_.reset();
    activeDelegate_.reset();
    return taken;
}

std::shared_ptr<LiveStream> StreamSlots::activeStream() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return activeStream_;
}

std::shared_ptr<ScrollStreamDelegate> StreamSlots::activeDelegate() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return activeDelegate_;
}

} // namespace zentu
