#pragma once

#include "capture/image.h"
#include "capture/result.h"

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
};

} // namespace zentu
