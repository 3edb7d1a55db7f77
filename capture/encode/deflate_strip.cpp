#include "capture/encode/deflate_strip.h"

#include "capture/encode/isal_level.h"
#include "capture/encode/uninitialized_bytes.h"

#include <algorithm>
#include <isa-l/igzip_lib.h>
#include <limits>

namespace zentu::png {

namespace {

// Room for incompressible input, generously: stored blocks add five bytes per 64 KiB, and the
// headers of a dynamic block and the flush marker a few hundred more. Pages never written are
// never touched.
std::size_t worstCaseBytes(std::size_t input) {
    return input + input / 4096 * 5 + 4096;
}

} // namespace

StripDeflater::StripDeflater(int level)
    : level_(std::clamp(level, 0, ISAL_DEF_MAX_LEVEL)), stream_(std::make_unique<isal_zstream>()),
      levelBufferBytes_(isalLevelBufferBytes(level_)) {
    if (levelBufferBytes_ > 0) {
        // Zeroed once: ISA-L's match finder reads hash entries it has not written (valgrind shows
        // it), which would make the output depend on whatever the memory held before. Entries a
        // strip before left only point at matches that are checked before use.
        levelBuffer_ = std::make_unique<std::uint8_t[]>(levelBufferBytes_);
    }
}

StripDeflater::~StripDeflater() = default;

bool StripDeflater::compress(const std::uint8_t* input, std::size_t size, bool last,
                             std::vector<std::uint8_t>& out) {
    if (size > std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    const std::size_t room = worstCaseBytes(size);
    if (outputBytes_ < room) {
        output_ = uninitializedBytes(room);
        outputBytes_ = room;
    }
    isal_zstream& stream = *stream_;
    isal_deflate_stateless_init(&stream);
    stream.level = static_cast<std::uint32_t>(level_);
    stream.level_buf = levelBuffer_.get();
    stream.level_buf_size = static_cast<std::uint32_t>(levelBufferBytes_);
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = last ? NO_FLUSH : FULL_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    // ISA-L takes a non-const pointer but does not write through it.
    stream.next_in = const_cast<std::uint8_t*>(input);
    stream.avail_in = static_cast<std::uint32_t>(size);
    stream.next_out = output_.get();
    stream.avail_out = static_cast<std::uint32_t>(room);
    if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0) {
        return false;
    }
    out.assign(output_.get(), output_.get() + (room - stream.avail_out));
    return true;
}

} // namespace zentu::png
