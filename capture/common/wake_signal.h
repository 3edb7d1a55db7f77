#pragma once

// A descriptor another thread makes readable to wake a thread blocked in poll().

#include "capture/common/file_descriptor.h"
#include "capture/result.h"

#include <memory>

namespace zentu {

// Owns an eventfd.
class WakeSignal {
  public:
    static Result<std::unique_ptr<WakeSignal>> create();

    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Readable from the first notify() on; safe from any thread, also from a signal-free stop
    // callback.
    void notify() const;
    // Makes it unreadable again, until the next notify(); true when it had been notified. For a
    // signal that is a hint to act now rather than a one-way stop.
    bool consume() const;
    int fd() const { return fd_.get(); }

  private:
    explicit WakeSignal(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

} // namespace zentu
