#pragma once

// Pixels whose last row ends right where an inaccessible page begins. libyuv is not built with
// the sanitizers, so a read or write past the end of an image inside it goes unseen by them; here
// it faults at once.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace zentu::fuzz {

class GuardedPixels {
  public:
    GuardedPixels(int width, int height) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        strideBytes_ = static_cast<std::size_t>(width) * 4;
        const std::size_t bytes = strideBytes_ * static_cast<std::size_t>(height);
        const std::size_t usable = (bytes + page - 1) / page * page;
        mappedBytes_ = usable + page;
        void* mapping = ::mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            __builtin_trap();
        }
        mapping_ = static_cast<std::uint8_t*>(mapping);
        ::mprotect(mapping_ + usable, page, PROT_NONE);
        pixels_ = mapping_ + usable - bytes;
    }
    ~GuardedPixels() { ::munmap(mapping_, mappedBytes_); }
    GuardedPixels(const GuardedPixels&) = delete;
    GuardedPixels& operator=(const GuardedPixels&) = delete;

    std::uint8_t* pixels() const { return pixels_; }
    std::size_t strideBytes() const { return strideBytes_; }

  private:
    std::uint8_t* mapping_ = nullptr;
    std::size_t mappedBytes_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::size_t strideBytes_ = 0;
};

} // namespace zentu::fuzz
