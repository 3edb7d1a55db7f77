/*
 * Lends a writer a descriptor backed by memory and reads back all that was written, without
 * disturbing later writes.
 */
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace zentu::testing {

// Collects what a writer sends to a descriptor, through an anonymous in-memory file.
class CapturedOutput {
  public:
    CapturedOutput() : fd_(::memfd_create("replies", 0)) {}
    ~CapturedOutput() { ::close(fd_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    int fd() const { return fd_; }
    std::vector<std::uint8_t> bytes() const {
        // Seeking to the end yields the size and leaves the offset where the next write appends.
        std::vector<std::uint8_t> all(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)));
        if (!all.empty()) {
            // pread leaves the offset alone, so bytes() can be called between writes.
            EXPECT_EQ(::pread(fd_, all.data(), all.size(), 0), static_cast<ssize_t>(all.size()));
        }
        return all;
    }

  private:
    int fd_;
};

} // namespace zentu::testing
