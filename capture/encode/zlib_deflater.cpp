#include "capture/encode/zlib_deflater.h"

#include "capture/encode/isal_level.h"
#include "capture/encode/uninitialized_bytes.h"

#include <algorithm>
#include <isa-l/igzip_lib.h>
#include <limits>

namespace zentu::png {

ZlibDeflater::ZlibDeflater(int level)
    // The stream holds ISA-L's history window (about 80 KiB): it lives on the heap, not on the
    // caller's stack.
    : stream_(std::make_unique<isal_zstream>()) {
    isal_deflate_init(stream_.get());
    stream_->level = static_cast<std::uint32_t>(std::clamp(level, 0, ISAL_DEF_MAX_LEVEL));
    const std::size_t bufferBytes = isalLevelBufferBytes(static_cast<int>(stream_->level));
    if (bufferBytes > 0) {
        // Zeroed: ISA-L's match finder reads hash entries it has not written (valgrind shows it),
        // which would make the output depend on whatever the memory held before.
        levelBuffer_ = std::make_unique<std::uint8_t[]>(bufferBytes);
        stream_->level_buf = levelBuffer_.get();
        stream_->level_buf_size = static_cast<std::uint32_t>(bufferBytes);
    }
    stream_->gzip_flag = IGZIP_ZLIB;
    outputPiece_ = uninitializedBytes(outputPieceBytes);
}

ZlibDeflater::~ZlibDeflater() = default;

bool ZlibDeflater::write(const std::uint8_t* input, std::size_t size, bool last,
                         std::vector<std::uint8_t>& out) {
    constexpr std::size_t maxPiece = std::numeric_limits<std::uint32_t>::max() / 2;
    do {
        const std::size_t piece = std::min(size, maxPiece);
        // ISA-L takes a non-const pointer but does not write through it.
        stream_->next_in = const_cast<std::uint8_t*>(input);
        stream_->avail_in = static_cast<std::uint32_t>(piece);
        stream_->end_of_stream = last && piece == size;
        input += piece;
        size -= piece;
        // Drain the compressor until it has taken all the input and, at the end, written the
        // whole trailer.
        do {
            stream_->next_out = outputPiece_.get();
            stream_->avail_out = static_cast<std::uint32_t>(outputPieceBytes);
            const int status = isal_deflate(stream_.get());
            out.insert(out.end(), outputPiece_.get(),
                       outputPiece_.get() + (outputPieceBytes - stream_->avail_out));
            if (status != COMP_OK) {
                return false;
            }
        } while (stream_->avail_in > 0 ||
                 (stream_->end_of_stream && stream_->internal_state.state != ZSTATE_END));
    } while (size > 0);
    return true;
}

} // namespace zentu::png
