#pragma once

#include "capture/common/file_descriptor.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu {

// Bytes kept outside the process's own memory: an anonymous memory file (memfd) that grows by
// appends and can be patched in place, then copied out whole. A long image's compressed data
// waits here until its length is known, so the address space holds none of it.
class SpoolFile {
  public:
    // An empty spool, or why the system gave none.
    static Result<SpoolFile> create();

    // Appends the bytes at the end.
    Status append(const std::uint8_t* bytes, std::size_t count);
    // Overwrites bytes already written, from `offset` on.
    Status overwrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);

    // Bytes appended so far.
    std::uint64_t size() const { return size_; }

    // All the bytes, read back into memory.
    Result<std::vector<std::uint8_t>> readAll() const;
    // Writes all the bytes to the descriptor (a pipe, a file, a socket), in pieces, never all in
    // memory at once.
    Status copyTo(int fd) const;

  private:
    explicit SpoolFile(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

} // namespace zentu
