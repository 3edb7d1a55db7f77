#pragma once

// The one owner of a file descriptor, and a pipe as a pair of them.

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zentu {

// Owns a descriptor (-1: none) and closes it when it goes; moves, never copies. Closing reports
// nothing: by then nobody is left to act on a failure.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up to a new owner (a library that closes it itself); -1 stays.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// The two ends of a pipe, each owned; close-on-exec, so a child the host starts later inherits
// neither.
struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;

    // A new pipe; both ends invalid when none can be had (errno says why).
    static Pipe create() noexcept {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    }
};

} // namespace zentu
