#pragma once

#include "capture/image.h"
#include "capture/row_sink.h"

#include <memory>

namespace zentu {

// A row sink that copies the rows it takes into one image of the whole size (made once, as a
// screenshot's: Image::allocateOnce), for a caller that needs the frame whole.
class ImageAssembler final : public RowSink {
  public:
    Status begin(int width, int height) override;
    Status addRows(const ImageView& rows) override;

    // The image once every row has come (none before begin).
    std::shared_ptr<Image> take() { return std::move(image_); }

  private:
    std::shared_ptr<Image> image_;
    int filled_ = 0;
};

} // namespace zentu
