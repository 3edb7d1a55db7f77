#include "capture/common/wake_signal.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zentu {

Result<std::unique_ptr<WakeSignal>> WakeSignal::create() {
    FileDescriptor fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.valid()) {
        return Error::own(std::string("cannot create an eventfd: ") + std::strerror(errno));
    }
    return std::unique_ptr<WakeSignal>(new WakeSignal(std::move(fd)));
}

void WakeSignal::notify() const {
    const std::uint64_t one = 1;
    // Nothing to do on failure: the counter can only be full, and then it is readable already.
    [[maybe_unused]] const ssize_t written = write(fd_.get(), &one, sizeof one);
}

bool WakeSignal::consume() const {
    std::uint64_t count = 0;
    // Non-blocking: fails with EAGAIN when nothing was notified.
    return read(fd_.get(), &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

} // namespace zentu
