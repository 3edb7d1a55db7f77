#pragma once

#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>

namespace zentu {

// Takes an image's rows top to bottom, in bands, as a screenshot is grabbed: what consumes the
// pixels (an encoder) then needs no copy of the whole frame.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // The image's size, once, before any rows.
    virtual Status begin(int width, int height) = 0;
    // The next rows, as wide as the image; their memory may be reused once this returns.
    virtual Status addRows(const ImageView& rows) = 0;
    // The same rows in memory the caller lets the sink write over until this returns
    // (`writable` is rows.pixels): a sink that changes rows before passing them on then needs no
    // copy. By default the same as addRows.
    virtual Status addWritableRows(std::uint8_t* writable, const ImageView& rows) {
        (void)writable;
        return addRows(rows);
    }
};

} // namespace zentu
