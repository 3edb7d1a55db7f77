#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct isal_zstream;

namespace zentu::png {

// Compresses one strip of a zlib stream's data as raw deflate, so strips compressed apart (on
// several threads) join into one valid stream: every strip but the last ends in a full flush,
// byte-aligned and with no back-reference into the strip before it; the last one ends the
// stream. Reuses its working memory from strip to strip; one per thread.
class StripDeflater {
  public:
    // ISA-L level 0 to 3. Throws std::bad_alloc when its working memory cannot be had.
    explicit StripDeflater(int level);
    ~StripDeflater();
    StripDeflater(const StripDeflater&) = delete;
    StripDeflater& operator=(const StripDeflater&) = delete;

    // The compressed bytes of `size` bytes of input, in `out` (resized to fit); false when the
    // compressor fails.
    bool compress(const std::uint8_t* input, std::size_t size, bool last,
                  std::vector<std::uint8_t>& out);

  private:
    int level_;
    // ISA-L's state (about 80 KiB, its history window) lives on the heap, not on a thread's stack.
    std::unique_ptr<isal_zstream> stream_;
    std::unique_ptr<std::uint8_t[]> levelBuffer_;
    std::size_t levelBufferBytes_ = 0;
    // Compressed bytes land here first (stateless compression needs room for the worst case),
    // then go to the caller's buffer at their real size: the pages written stay the same ones
    // from strip to strip, where a worst-case buffer per strip would fault in fresh ones.
    std::unique_ptr<std::uint8_t[]> output_;
    std::size_t outputBytes_ = 0;
};

// The two bytes that open a zlib stream of deflate data with a 32 KiB window.
inline constexpr std::uint8_t zlibHeader[2] = {0x78, 0x01};

} // namespace zentu::png
