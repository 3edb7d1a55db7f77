#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct isal_zstream;

namespace zentu::png {

// A zlib stream (header, deflate data, Adler-32 trailer) compressed by ISA-L, appended to a byte
// buffer piece by piece. Fast levels only: 0 to 3, where 1 is ISA-L's own default.
class ZlibDeflater {
  public:
    // Throws std::bad_alloc when its working memory cannot be had.
    explicit ZlibDeflater(int level);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    // Compresses size bytes of input and appends what comes out to out; last ends the stream.
    // False when the compressor reports an error.
    bool write(const std::uint8_t* input, std::size_t size, bool last,
               std::vector<std::uint8_t>& out);

  private:
    std::unique_ptr<isal_zstream> stream_;
    std::unique_ptr<std::uint8_t[]> levelBuffer_;
    // Compressed bytes pass through here on their way to the caller's buffer, which then grows
    // only by what was written.
    static constexpr std::size_t outputPieceBytes = std::size_t{128} * 1024;
    std::unique_ptr<std::uint8_t[]> outputPiece_;
};

} // namespace zentu::png
