/*
 * Pushes a whole buffer through a descriptor, calling write again with the remainder until nothing
 * is left.
 */
#include "capture/fd_write.h"

#include <cerrno>
#include <unistd.h>

namespace zentu {

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::string_view text) {
    return writeAll(fd, std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace zentu
